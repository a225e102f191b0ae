// The folders under src/ are layers: a file includes only from its own layer or a lower one,
// and the folders of one layer never include each other in a loop. This test reads the includes
// of every source file and names each one that breaks the order, and each folder that is in no
// layer.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The layers, bottom to top. Folders of one layer may use one another, but not in a loop; a
// folder under src/ that no layer lists is an error, so a new folder must be placed here.
const QList<QStringList> kLayers = {
    {QStringLiteral("core")},
    {QStringLiteral("platform")},
    {QStringLiteral("meetdb")},
    // The subsystems.
    {QStringLiteral("setup"), QStringLiteral("entries"), QStringLiteral("scheduling"), QStringLiteral("results"),
     QStringLiteral("documents"), QStringLiteral("online")},
    // Above the subsystems, beside each other: what turns the meet into books and cards, and the
    // online and network services.
    {QStringLiteral("books"), QStringLiteral("services")},
    {QStringLiteral("app")},
};

// The rank of each folder: its layer's place in kLayers, from 1.
QHash<QString, int> folderRanks()
{
    QHash<QString, int> ranks;
    for (qsizetype i = 0; i < kLayers.size(); ++i)
        for (const QString &folder : kLayers.at(i))
            ranks.insert(folder, int(i + 1));
    return ranks;
}

struct Include {
    QString file;   // relative to src/
    QString target; // as written between the quotes
};

QString topFolder(const QString &path)
{
    return path.section(QLatin1Char('/'), 0, 0);
}

QList<Include> readIncludes(const QString &srcDir)
{
    static const QRegularExpression kInclude(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    QList<Include> out;
    const QDir root(srcDir);
    QDirIterator it(srcDir, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString rel = root.relativeFilePath(path);
        while (!f.atEnd()) {
            const auto m = kInclude.match(QString::fromUtf8(f.readLine()));
            if (m.hasMatch())
                out.append({rel, m.captured(1)});
        }
    }
    return out;
}

// The folders of its layer a folder reaches through its includes, transitively.
QSet<QString> reach(const QMap<QString, QSet<QString>> &edges, const QString &from)
{
    QSet<QString> seen;
    QStringList todo = edges.value(from).values();
    while (!todo.isEmpty()) {
        const QString next = todo.takeLast();
        if (seen.contains(next))
            continue;
        seen.insert(next);
        todo += edges.value(next).values();
    }
    return seen;
}

// Every include that breaks the layer order, and every folder without a layer, one line each,
// sorted.
QStringList layerViolations(const QString &srcDir)
{
    static const QHash<QString, int> kRank = folderRanks();
    QStringList out;
    for (const QString &folder : QDir(srcDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!kRank.contains(folder))
            out << QStringLiteral("%1/ is in no layer: give it one in tests/layers").arg(folder);
    const QList<Include> includes = readIncludes(srcDir);
    QMap<QString, QSet<QString>> levelEdges;
    for (const Include &inc : includes) {
        const QString from = topFolder(inc.file);
        const QString to = topFolder(inc.target);
        if (!kRank.contains(from) || !kRank.contains(to) || !inc.target.contains(QLatin1Char('/')))
            continue;
        if (kRank.value(to) > kRank.value(from))
            out << QStringLiteral("%1 includes \"%2\": %3 is above %4").arg(inc.file, inc.target, to, from);
        else if (kRank.value(to) == kRank.value(from) && from != to)
            levelEdges[from].insert(to);
    }
    for (const Include &inc : includes) {
        const QString from = topFolder(inc.file);
        const QString to = topFolder(inc.target);
        if (levelEdges.value(from).contains(to) && reach(levelEdges, to).contains(from))
            out << QStringLiteral("%1 includes \"%2\": %3 and %4 include each other").arg(inc.file, inc.target, from, to);
    }
    out.sort();
    return out;
}

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST(Layers, SourceTreeKeepsTheLayerOrder)
{
    const QStringList found = layerViolations(QStringLiteral(MEET_SOURCE_DIR "/src"));
    EXPECT_TRUE(found.isEmpty()) << joined(found).toStdString();
}

// A small tree with upward includes (the books and the services from a subsystem), loops between
// two subsystems and between the books and the services, and a folder in no layer: the check
// names each, and passes the includes that go down or stay level (the books' of the subsystems,
// the program shell's of the books and the services).
TEST(Layers, PlantedUpwardIncludesLoopAndFolderWithoutLayerAreNamed)
{
    const QString tree = QStringLiteral(MEET_SOURCE_DIR "/tests/layers/cases/planted/src");
    ASSERT_TRUE(QDir(tree).exists());
    EXPECT_EQ(joined(layerViolations(tree)).toStdString(),
              joined({QStringLiteral("books/orderbook.h includes \"services/signup.h\": books and services include each other"),
                      QStringLiteral("core/text.h includes \"meetdb/session.h\": meetdb is above core"),
                      QStringLiteral("entries/bibs.h includes \"results/ranking.h\": entries and results include each other"),
                      QStringLiteral("misc/ is in no layer: give it one in tests/layers"),
                      QStringLiteral("results/ranking.h includes \"books/orderbook.h\": books is above results"),
                      QStringLiteral("results/ranking.h includes \"entries/bibs.h\": results and entries include each other"),
                      QStringLiteral("results/ranking.h includes \"services/signup.h\": services is above results"),
                      QStringLiteral("services/signup.h includes \"books/orderbook.h\": services and books include each other")})
                  .toStdString());
}
