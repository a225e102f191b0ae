// The folders under src/ are layers: a file includes only from its own layer or a lower one,
// and the subsystem folders never include each other in a loop. This test reads the includes
// of every source file and names each one that breaks the order.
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

// Bottom to top. Folders of one rank may use one another, but not in a loop: the subsystems
// share a rank, and so do the two subsystems above them (books and services).
const QHash<QString, int> kRank = {
    {QStringLiteral("core"), 1},       {QStringLiteral("platform"), 2},   {QStringLiteral("meetdb"), 3},
    {QStringLiteral("setup"), 4},      {QStringLiteral("entries"), 4},    {QStringLiteral("scheduling"), 4},
    {QStringLiteral("results"), 4},    {QStringLiteral("documents"), 4},  {QStringLiteral("online"), 4},
    {QStringLiteral("books"), 5},      {QStringLiteral("services"), 5},   {QStringLiteral("app"), 6},
};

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

// The folders a folder reaches through its includes, transitively.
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

// Every include that breaks the layer order, one line each, sorted.
QStringList layerViolations(const QString &srcDir)
{
    const QList<Include> includes = readIncludes(srcDir);
    QStringList out;
    QMap<QString, QSet<QString>> subsystemEdges;
    for (const Include &inc : includes) {
        const QString from = topFolder(inc.file);
        const QString to = topFolder(inc.target);
        if (!kRank.contains(from) || !kRank.contains(to) || !inc.target.contains(QLatin1Char('/')))
            continue;
        if (kRank.value(to) > kRank.value(from))
            out << QStringLiteral("%1 includes \"%2\": %3 is above %4").arg(inc.file, inc.target, to, from);
        else if (kRank.value(from) == kRank.value(to) && from != to)
            subsystemEdges[from].insert(to);
    }
    for (const Include &inc : includes) {
        const QString from = topFolder(inc.file);
        const QString to = topFolder(inc.target);
        if (subsystemEdges.value(from).contains(to) && reach(subsystemEdges, to).contains(from))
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

// A small tree with upward includes and loops between two folders of one rank (two subsystems;
// books and services above them): the check names each file and its include, and passes the
// includes that go down or stay level.
TEST(Layers, PlantedUpwardIncludeAndLoopAreNamed)
{
    const QString tree = QStringLiteral(MEET_SOURCE_DIR "/tests/layers/cases/planted/src");
    ASSERT_TRUE(QDir(tree).exists());
    EXPECT_EQ(joined(layerViolations(tree)).toStdString(),
              joined({QStringLiteral("books/orderbook.h includes \"services/signup.h\": books and services include each other"),
                      QStringLiteral("core/text.h includes \"meetdb/session.h\": meetdb is above core"),
                      QStringLiteral("entries/bibs.h includes \"results/ranking.h\": entries and results include each other"),
                      QStringLiteral("results/ranking.h includes \"entries/bibs.h\": results and entries include each other"),
                      QStringLiteral("results/ranking.h includes \"services/signup.h\": services is above results"),
                      QStringLiteral("services/signup.h includes \"books/orderbook.h\": services and books include each other")})
                  .toStdString());
}
