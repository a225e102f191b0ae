// A whole meet day on the sample meet, run by a child process that is killed with SIGKILL in
// the middle: after a heat it had reported saved, or at a moment of its session's save drawn
// from the seed. The next start recovers the meet through the program's own recovery, the day
// goes on from what the child reported saved, and the final master is checked by plain SQL,
// each check failing under its own name: among them the combined events' points against the
// public formula, the meet's custom table and the place count (one meet runs without one
// standard table), and the place points of a final level at its last scoring place.
// The staff's documents go with the day: the order book after the rounds (a third child dies
// inside its build, at a chapter drawn from the seed, and the next start builds it again), the
// awards and the results book after the totals. Each book is converted by the build's
// converter, printed through LibreOffice and opened by it, and its document.xml is read back
// against the final master by plain SQL.
#include "meetday.h"

#include "app/splashloader.h"
#include "core/aes.h"
#include "core/sealed.h"
#include "core/fileutil.h"
#include "masterdbgenerator.h"
#include "meetdb/connection.h"
#include "meetdb/interruptedsave.h"
#include "meetdb/meetdb.h"
#include "meetdb/meetdbfiles.h"
#include "documents/docbridge.h"
#include "platform/settingsstore.h"
#include "stocktemplates.h"
#include "support/officepdf.h"
#include "templatebuilder.h"
#include "support/sourcetree.h"
#include "support/tempappfolder.h"
#include "support/testchild.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

namespace {

constexpr quint32 kDaySeed = 86;

// The environment that hands the child its folder, its report and where it dies.
const char *const kAppEnv = "MEETDAY_APP";
const char *const kSettingsEnv = "MEETDAY_SETTINGS";
const char *const kReportEnv = "MEETDAY_REPORT";
const char *const kKillEnv = "MEETDAY_KILL"; // "heat:N", "save:N" (the Nth stage the save reaches) or "book:N" (chapter)
const char *const kConverterEnv = "MEETDAY_CONVERTER";

AppContext dayContext(const QString &appPath)
{
    AppContext ctx;
    ctx.setAppPath(appPath);
    ctx.SoftVer = QStringLiteral(MEET_SOFT_VERSION);
    ctx.CachePath = appPath + QStringLiteral("/DAT/");
    return ctx;
}

// The bridge of the day: it runs the build's converter through a small script that keeps a copy
// of each markup file beside the books (the bridge deletes its own), prints through LibreOffice
// into the day's folder and notes what it opened.
class DayBridge : public BridgeMessages {
public:
    DayBridge(AppContext &ctx, const QString &converter)
        : m_printFolder(QFileInfo(converter).path() + QStringLiteral("/printed")), bridge(ctx, *this, hooks())
    {
        bridge.setConverterPath(converter);
    }
    // The script around the build's converter, in folder; its kept markup files go to
    // folder/markup named after the document they became.
    static QString writeConverter(const QString &folder)
    {
        const QString path = folder + QStringLiteral("/converter.sh");
        QFile f(path);
        if (!QDir().mkpath(folder + QStringLiteral("/markup")) || !f.open(QIODevice::WriteOnly))
            return QString();
        const QByteArray keep = QFile::encodeName(folder + QStringLiteral("/markup"));
        const QByteArray script = "#!/bin/sh\ncp \"$1\" \"" + keep + "/$(basename \"$3\" .DAT).xml\" || exit 9\nexec \""
                                  MEET_CONVERTER_EXE "\" \"$@\"\n";
        if (f.write(script) != script.size())
            return QString();
        f.close();
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    static QString keptMarkup(const QString &converter, const QString &document)
    {
        return QFileInfo(converter).path() + QStringLiteral("/markup/") + QFileInfo(document).fileName() + QStringLiteral(".xml");
    }
    void show(int entry, const QString &params, bool) override { shown << QString::number(entry) + params; }
    QString printFolder() const { return m_printFolder; }

    QStringList shown, opened, printed;

private:
    BridgeHooks hooks()
    {
        BridgeHooks h;
        h.open = [this](const QString &path) {
            opened << path;
            return true;
        };
        // LibreOffice headless (the test binary's shared program) prints the file to a PDF
        // file in the day's folder. Its --print-to-file needs an installed printer and writes
        // nothing on a machine without one (a build machine has none), so the print goes to
        // the PDF writer.
        h.print = [this](const QString &path) {
            const QString soffice = officeProgram();
            if (soffice.isEmpty() || !QDir().mkpath(m_printFolder) || !officeConvertToPdf(soffice, {path}, m_printFolder, nullptr))
                return false;
            printed << m_printFolder + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".pdf");
            return true;
        };
        return h;
    }
    QString m_printFolder;

public:
    DocBridge bridge;
};

// The program folder's document files as the build lays them down: the stock templates and the
// default template.
bool writeDayTemplates(const QString &appPath, QString *error)
{
    return writeStockTemplates(appPath, sourceTreePath(QStringLiteral("tools/masterdb/data")), error)
           && writeDefaultTemplate(appPath + QStringLiteral("/DAT/J000.DAT"), error);
}

// The day's report: a line per phase done and per result of a heat saved, each on the disk
// before the day goes on (what the operator was told is saved).
class DayReport {
public:
    explicit DayReport(const QString &path) : m_file(path) {}
    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Append); }
    void add(const QStringList &lines)
    {
        for (const QString &l : lines)
            m_file.write(l.toUtf8() + '\n');
        m_file.flush();
        ::fsync(m_file.handle());
    }

private:
    QFile m_file;
};

struct ReportRead {
    QStringList phases;
    QSet<QString> heats;
    QList<meetday::TypedResult> results;
    QHash<QString, QString> log; // the last value of each count
    QStringList boxes;
};

ReportRead readReport(const QString &path)
{
    ReportRead out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(QStringLiteral("phase ")))
            out.phases << line.mid(6);
        else if (line.startsWith(QStringLiteral("log ")))
            out.log.insert(line.mid(4).section(QLatin1Char('='), 0, 0), line.mid(4).section(QLatin1Char('='), 1));
        else if (line.startsWith(QStringLiteral("box ")) && !out.boxes.contains(line.mid(4)))
            out.boxes << line.mid(4);
        else if (line.startsWith(QStringLiteral("heat ")))
            out.heats.insert(line.mid(5));
        else if (meetday::TypedResult t; meetday::TypedResult::fromLine(line, &t))
            out.results << t;
    }
    return out;
}

// Reports a heat: its rows, then its key (a heat counts as reported only with its key).
meetday::HeatSaved reportHeats(DayReport &report, const std::function<void()> &after = {})
{
    return [&report, after](const QList<meetday::TypedResult> &heat) {
        QStringList lines;
        for (const meetday::TypedResult &t : heat)
            lines << t.line();
        if (!heat.isEmpty())
            lines << QStringLiteral("heat ")
                         + meetday::MeetDay::heatKey(heat.first().gID, heat.first().eventID, heat.first().roundID,
                                                     heat.first().sgID);
        report.add(lines);
        if (after)
            after();
    };
}

// The first half of the day, in the child: phases 1 to 4 and the results of the first rounds,
// then the session's save; it dies where MEETDAY_KILL says.
int firstHalf()
{
    const QString appPath = qEnvironmentVariable(kAppEnv);
    AppContext ctx = dayContext(appPath);
    SettingsStore settings(qEnvironmentVariable(kSettingsEnv));
    DayReport report(qEnvironmentVariable(kReportEnv));
    const QStringList kill = qEnvironmentVariable(kKillEnv).split(QLatin1Char(':'));
    const int killAt = kill.value(1).toInt();
    if (!report.open())
        return 3;
    MeetDb db(ctx, settings, ctx);
    if (!db.ABC(QString()))
        return 4;
    meetday::MeetDay day(db.data(), ctx, kDaySeed);
    DayBridge books(ctx, qEnvironmentVariable(kConverterEnv));
    QString error;
    const auto phase = [&](const char *name, bool ok) {
        if (!ok) {
            std::fprintf(stderr, "meetday child: %s: %s\n", name, qUtf8Printable(error));
            return false;
        }
        QStringList lines{QStringLiteral("phase ") + QString::fromLatin1(name)};
        for (const QString &l : day.log().lines())
            lines << QStringLiteral("log ") + l;
        for (const QString &b : day.log().boxes)
            lines << QStringLiteral("box ") + QString(b).replace(QLatin1Char('\n'), QLatin1Char(' '));
        report.add(lines);
        return true;
    };
    if (!phase("setup", day.setup(&error)) || !phase("entries", day.entries(&error)) || !phase("bibs", day.bibs(&error))
        || !phase("rounds", day.rounds(&error)))
        return 5;
    // The order book, killed at a chapter of its build when so asked.
    int chapters = 0;
    const bool killInBook = kill.value(0) == QStringLiteral("book");
    if (!phase("order book", day.orderBook(books.bridge, [&](const QString &) {
                   if (killInBook && ++chapters == killAt)
                       ::kill(::getpid(), SIGKILL);
               }, &error)))
        return 8;
    int heats = 0;
    const bool killInHeats = kill.value(0) == QStringLiteral("heat");
    if (!phase("first rounds", day.typeHeats({}, reportHeats(report, [&] {
                                                     if (killInHeats && ++heats == killAt)
                                                         ::kill(::getpid(), SIGKILL);
                                                 }),
                                                 &error)))
        return 6;
    int stages = 0;
    db.setStageHook([&](int) {
        if (!killInHeats && ++stages == killAt)
            ::kill(::getpid(), SIGKILL);
        return StageFault::None;
    });
    db.ClassTerminate();
    // A heat or a save stage that never came: the test says so.
    return 7;
}
const TestChild kFirstHalf("meetday-first-half", firstHalf);

// ---- The independent checks: plain SQL on a copy of the final master's database ----

class MasterRows {
public:
    explicit MasterRows(const QString &master)
    {
        m_copy = m_dir.filePath(QStringLiteral("final.db"));
        QString why;
        m_ok = copyDatabasePart(master, m_copy, &why);
        if (m_ok) {
            m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("meetday-checks"));
            m_db.setDatabaseName(m_copy);
            m_ok = m_db.open();
        }
    }
    ~MasterRows()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("meetday-checks"));
    }
    bool ok() const { return m_ok; }
    QSqlDatabase &db() { return m_db; }
    // Rows of a query as "a|b|c"; a failing query is one row naming its error.
    QStringList rows(const QString &sql, const QVariantList &binds = {})
    {
        QSqlQuery q(m_db);
        q.prepare(sql);
        for (const QVariant &b : binds)
            q.addBindValue(b);
        if (!q.exec())
            return {QStringLiteral("query failed: ") + q.lastError().text()};
        QStringList out;
        while (q.next()) {
            QStringList fields;
            for (int c = 0; c < q.record().count(); ++c)
                fields << q.value(c).toString();
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }

private:
    QTemporaryDir m_dir;
    QString m_copy;
    QSqlDatabase m_db;
    bool m_ok = false;
};

// Each check: its name and the rows that break it (none: it holds).
void expectNoRows(const char *check, const QStringList &rows)
{
    EXPECT_TRUE(rows.isEmpty()) << "check \"" << check << "\" fails on " << rows.size() << " rows, first: "
                                << rows.mid(0, 5).join(QStringLiteral("; ")).toStdString();
}

void runIndependentChecks(const QString &master, const ReportRead &report)
{
    MasterRows m(master);
    ASSERT_TRUE(m.ok());

    // 1. Every result typed and reported saved is in its heat.
    QStringList missing;
    for (const meetday::TypedResult &t : report.results) {
        const QStringList got = m.rows(QStringLiteral("SELECT IFNULL(result, ''), IFNULL(remark, '') FROM tb_Result WHERE gID = ? "
                                                      "AND eventID = ? AND roundID = ? AND sgID = ? AND athID = ?"),
                                       {t.gID, t.eventID, t.roundID, t.sgID, t.athID});
        const QString want = t.result + QLatin1Char('|');
        if (got.size() != 1 || !got.first().startsWith(want) || !got.first().contains(t.remark))
            missing << t.line() + QStringLiteral(" -> ") + got.join(QLatin1Char(','));
    }
    expectNoRows("results reported saved are stored", missing);

    // 2. Places follow the results within each heat: an ordinary row's place is one more than
    //    the ordinary rows of its heat that did better, so rows level in every respect share a
    //    place and the next place leaves room for them. Level results are parted by the
    //    terminals' details: on the track the precise time (a time without one counts as its
    //    slowest thousandth), in the horizontal jumps and throws the next best attempts (more
    //    valid attempts beat fewer), in the vertical jumps the failures at the best height, then
    //    the failures up to it.
    {
        struct Entry {
            QString row;
            int pos = 0;
            QList<qint64> key; // smaller is better, element by element
        };
        const auto digits = [](const QString &text) {
            qint64 value = 0;
            for (const QChar c : text)
                if (c.isDigit())
                    value = value * 10 + c.digitValue();
            return value;
        };
        const auto markText = [](const QString &text) {
            static const QRegularExpression kMark(QStringLiteral("^[0-9][0-9:.]*$"));
            return kMark.match(text).hasMatch() && text.contains(QRegularExpression(QStringLiteral("[1-9]")));
        };
        QHash<QString, QList<Entry>> heats;
        for (const QString &line : m.rows(QStringLiteral(
                 "SELECT R.gID, R.eventID, R.roundID, R.sgID, R.athID, R.result, IFNULL(R.Aff, ''), R.pos, V.TF, "
                 " CASE WHEN (V.TF = '径赛') = (IFNULL(V.bm, 0) = 0) THEN 1 ELSE 0 END, V.event, IFNULL(S.WH, '') "
                 "FROM tb_Result R JOIN tb_Ath A ON A.athID = R.athID JOIN tb_JBevent J ON J.eventID = R.eventID "
                 "JOIN tb_evID V ON V.evID = J.evID LEFT JOIN tb_SG S ON S.gID = R.gID AND S.eventID = R.eventID "
                 " AND S.roundID = R.roundID AND S.sgID = R.sgID "
                 "WHERE IFNULL(R.result, '') <> '' AND R.roundID < 9 AND R.sgID < 100 AND A.name NOT LIKE '%◆' "
                 "AND A.name NOT LIKE '%★' AND V.TF IN ('径赛', '田赛')"))) {
            const QStringList f = line.split(QLatin1Char('|'));
            const QString Aff = f.at(6);
            const qint64 sign = f.at(9) == QStringLiteral("1") ? 1 : -1;
            Entry e{f.mid(0, 8).join(QLatin1Char('|')), f.at(7).toInt(), {sign * digits(f.at(5))}};
            if (f.at(8) == QStringLiteral("径赛")) {
                e.key << (Aff.isEmpty() ? digits(f.at(5)) * 10 + 9 : digits(Aff));
            } else if (f.at(10).contains(QStringLiteral("跳高"))) {
                const QStringList marks = Aff.section(QLatin1Char('$'), 1).split(QLatin1Char('^'));
                qsizetype best = -1;
                for (qsizetype i = 0; i < marks.size(); ++i)
                    if (marks.at(i).contains(QLatin1Char('O')))
                        best = i;
                if (Aff.indexOf(QLatin1Char('$')) > 0 && !f.at(11).isEmpty() && best >= 0) {
                    qint64 failures = 0;
                    for (qsizetype i = 0; i <= best; ++i)
                        failures += marks.at(i).count(QLatin1Char('X'));
                    e.key << marks.at(best).count(QLatin1Char('X')) << failures;
                }
            } else if (!Aff.isEmpty()) {
                QList<qint64> valid;
                for (const QString &a : Aff.section(QLatin1Char('$'), 0, 0).split(QLatin1Char('^')))
                    if (markText(a))
                        valid << sign * digits(a);
                std::sort(valid.begin(), valid.end());
                if (!valid.isEmpty())
                    e.key = valid;
            }
            heats[f.mid(0, 4).join(QLatin1Char('|'))].append(e);
        }
        const auto better = [](const QList<qint64> &a, const QList<qint64> &b) {
            for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
                if (a.at(i) != b.at(i))
                    return a.at(i) < b.at(i);
            return a.size() > b.size();
        };
        QStringList wrong;
        for (const QList<Entry> &heat : std::as_const(heats))
            for (const Entry &e : heat) {
                int place = 1;
                for (const Entry &x : heat)
                    place += better(x.key, e.key) ? 1 : 0;
                if (e.pos != place)
                    wrong << e.row + QStringLiteral(" expected %1").arg(place);
            }
        wrong.sort();
        expectNoRows("heat places follow results, ties shared", wrong);
    }

    // 3. No lane or order used twice in a heat, no athlete twice in a round.
    expectNoRows("no lane or order twice in a heat",
                 m.rows(QStringLiteral("SELECT gID, eventID, roundID, sgID, LO, count(*) FROM tb_Result WHERE sgID < 100 "
                                       "GROUP BY gID, eventID, roundID, sgID, LO HAVING count(*) > 1")));
    expectNoRows("no athlete twice in a round",
                 m.rows(QStringLiteral("SELECT gID, eventID, roundID, athID, count(*) FROM tb_Result "
                                       "GROUP BY gID, eventID, roundID, athID HAVING count(*) > 1")));

    // 4. Every athlete keeps the group's limit of events (its combined extra on top).
    expectNoRows("entries keep the limits",
                 m.rows(QStringLiteral(
                     "SELECT S.athID, S.gID, count(*), G.aLES0, G.aLES1 FROM tb_Sign S JOIN tb_Ath A ON A.athID = S.athID "
                     "JOIN tb_Group G ON G.gID = S.gID JOIN tb_Event E ON E.gID = S.gID AND E.eventID = S.eventID "
                     "WHERE S.athID > 0 AND IFNULL(E.re, 0) = 0 AND A.name NOT LIKE '%◆' GROUP BY S.athID, S.gID "
                     "HAVING count(*) > CASE WHEN A.sex = '男' THEN IFNULL(G.aLES0, 0) ELSE IFNULL(G.aLES1, 0) END "
                     " + IFNULL(G.qndxN, 0) AND CASE WHEN A.sex = '男' THEN IFNULL(G.aLES0, 0) ELSE IFNULL(G.aLES1, 0) END > 0")));

    expectNoRows("units keep their entries per event",
                 m.rows(QStringLiteral(
                     "SELECT S.gID, S.eventID, A.tID, A.sex, count(*) FROM tb_Sign S JOIN tb_Ath A ON A.athID = S.athID "
                     "JOIN tb_Group G ON G.gID = S.gID JOIN tb_Event E ON E.gID = S.gID AND E.eventID = S.eventID "
                     "WHERE S.athID > 0 AND A.name NOT LIKE '%◆' AND IFNULL(E.eaLRS, '') = '' GROUP BY S.gID, S.eventID, A.tID, A.sex "
                     "HAVING count(*) > CASE WHEN A.sex = '男' THEN IFNULL(NULLIF(G.eLRS0, 0), 99) ELSE IFNULL(NULLIF(G.eLRS1, 0), 99) END")));

    // 5. A team's total is its rows' place points plus its record and grade points and its
    //    base score, less its no-show deduction, rounded to hundredths once (a shared place's
    //    thirds add up first); the place points of a final follow its places (a better place
    //    never scores less, a tie scores alike).
    expectNoRows("team totals are place points plus base scores",
                 m.rows(QStringLiteral(
                     "SELECT T.tID, T.psScore, T.allScore, (SELECT IFNULL(sum(R.score), 0) FROM tb_Result R JOIN tb_Ath A "
                     " ON A.athID = R.athID WHERE A.tID = T.tID) AS rows FROM tb_Team T WHERE T.gID > 0 "
                     "AND (abs(IFNULL(T.psScore, 0) - (SELECT IFNULL(sum(R.score), 0) FROM tb_Result R JOIN tb_Ath A "
                     " ON A.athID = R.athID WHERE A.tID = T.tID)) > 0.001 OR abs(IFNULL(T.allScore, 0) - round(IFNULL(T.psScore, 0) "
                     " + IFNULL(T.reScore, 0) + IFNULL(T.djScore, 0) + IFNULL(T.deScore, 0) - IFNULL(T.dncScore, 0), 2)) > 0.001)")));
    expectNoRows("place points follow the places",
                 m.rows(QStringLiteral(
                     "SELECT R.gID, R.eventID, R.roundID, R.athID, R.mpos, R.score, X.athID, X.mpos, X.score FROM tb_Result R "
                     "JOIN tb_Result X ON X.gID = R.gID AND X.eventID = R.eventID AND X.roundID = R.roundID "
                     "WHERE R.mpos BETWEEN 1 AND 899 AND X.mpos BETWEEN 1 AND 899 AND R.score > 0 "
                     "AND ((R.mpos < X.mpos AND R.score < X.score) OR (R.mpos = X.mpos AND R.score <> X.score))")));

    // The place points of every scoring round follow the rules: the final of an event (its
    //    last round) and a combined total score its places by the event's own rule where it
    //    has one (four "、" parts or more, the last the points), else by its group's, times the
    //    event's multiplier; a tie shares the points of the places it takes.
    {
        // Per group event: its points and the places it scores for its entries (N1 places;
        // below N5 entries the entries less N2, at most N1), counted as the rounds were set:
        // an entrant placed late or withdrawn afterwards does not change how many places score.
        QHash<QString, int> lateChanges; // "gID|eventID" → entries added after the rounds were set
        const auto eventOf = [&](const char *name) {
            const qint64 gerID = report.log.value(QString::fromLatin1(name)).toLongLong();
            return QStringLiteral("%1|%2").arg(gerID / 1000000).arg(gerID / 100 % 10000);
        };
        ++lateChanges[eventOf("lateRound")];
        ++lateChanges[eventOf("lateRelayRound")];
        --lateChanges[eventOf("withdrawnRound")];
        struct Rule {
            QList<double> points;
            int places = 0;
        };
        QHash<QString, Rule> rule; // "gID|eventID"
        QHash<QString, double> multiplier;
        const auto pointsOf = [](const QString &text) {
            QList<double> points;
            for (const QString &p : text.split(QRegularExpression(QStringLiteral("[,、]")), Qt::SkipEmptyParts))
                points << p.toDouble();
            return points;
        };
        for (const QString &row : m.rows(QStringLiteral(
                 "SELECT E.gID, E.eventID, IFNULL(E.epScore, ''), IFNULL(G.pScore, ''), IFNULL(E.jfBS, 1), IFNULL(G.FDC, ''), "
                 "(SELECT count(*) FROM tb_Sign S WHERE S.gID = E.gID AND S.eventID = E.eventID AND "
                 " CASE WHEN IFNULL(V.mltperson, 0) = 1 THEN S.athID < 0 ELSE S.athID > 0 END) "
                 "FROM tb_Event E JOIN tb_Group G ON G.gID = E.gID JOIN tb_JBevent J ON J.eventID = E.eventID "
                 "JOIN tb_evID V ON V.evID = J.evID"))) {
            const QStringList f = row.split(QLatin1Char('|'));
            const QString key = f.at(0) + QLatin1Char('|') + f.at(1);
            const QStringList own = f.at(2).split(QChar(0x3001));
            QStringList fdc = f.at(5).split(QChar(0x3001));
            Rule r;
            if (own.size() >= 4) {
                r.points = pointsOf(own.last());
                fdc = own.mid(0, own.size() >= 5 ? 4 : 3);
            } else {
                r.points = pointsOf(f.at(3));
            }
            const int n1 = fdc.value(0).toInt(), n2 = fdc.value(1).toInt();
            const int n5 = fdc.size() >= 4 ? fdc.at(3).toInt() : n1;
            const int entries = f.at(6).toInt() - lateChanges.value(key);
            r.places = entries < n5 ? std::min(n1, entries - n2) : n1;
            rule.insert(key, r);
            multiplier.insert(key, f.at(4).toDouble());
        }
        QStringList wrong;
        QHash<QString, QList<QStringList>> rounds;
        for (const QString &row : m.rows(QStringLiteral(
                 "SELECT R.gID, R.eventID, R.roundID, R.athID, R.mpos, IFNULL(R.score, 0) FROM tb_Result R JOIN tb_Ath A "
                 "ON A.athID = R.athID WHERE A.name NOT LIKE '%◆' AND A.name NOT LIKE '%★' AND R.mpos BETWEEN 1 AND 899 "
                 "AND (R.roundID = 9 OR R.roundID = (SELECT max(E.roundID) FROM tb_ER E WHERE E.gID = R.gID "
                 "AND E.eventID = R.eventID AND E.roundID < 9))")))
            rounds[row.section(QLatin1Char('|'), 0, 2)].append(row.split(QLatin1Char('|')));
        int lastPlaceTies = 0;
        for (auto it = rounds.cbegin(); it != rounds.cend(); ++it) {
            const QString key = it.key().section(QLatin1Char('|'), 0, 1);
            const Rule scoring = rule.value(key);
            QHash<int, int> atPlace;
            for (const QStringList &r : *it)
                ++atPlace[r.at(4).toInt()];
            // Level at the last scoring place: the points of that place shared with the places
            // after it, which score nothing.
            if (it.key().section(QLatin1Char('|'), 2, 2) != QStringLiteral("9") && atPlace.value(scoring.places) > 1)
                ++lastPlaceTies;
            for (const QStringList &r : *it) {
                const int place = r.at(4).toInt();
                const int level = atPlace.value(place);
                double sum = 0;
                for (int p = place; p < place + level; ++p)
                    sum += p <= scoring.places && p <= scoring.points.size() ? scoring.points.at(p - 1) : 0;
                const double expected = sum / level * multiplier.value(key, 1);
                if (std::abs(expected - r.at(5).toDouble()) > 0.01)
                    wrong << r.join(QLatin1Char('|')) + QStringLiteral(" expected %1").arg(expected);
            }
        }
        expectNoRows("place points follow the rules", wrong);
        EXPECT_GT(lastPlaceTies, 0) << "check \"a final level at its last scoring place\"";
    }

    // 6. The medal table: each team's first, second and third places are the rows of the
    //    finals (the last round of an event, and the combined totals) its athletes placed in.
    expectNoRows("the medal table counts places 1 to 3",
                 m.rows(QStringLiteral(
                     "SELECT T.tID, T.Poss, P.k, P.n FROM tb_Team T JOIN (SELECT A.tID AS tID, R.mpos AS k, count(*) AS n "
                     " FROM tb_Result R JOIN tb_Ath A ON A.athID = R.athID WHERE R.mpos BETWEEN 1 AND 3 AND R.score > 0 "
                     " GROUP BY A.tID, R.mpos) AS P ON P.tID = T.tID "
                     "WHERE CAST(substr(T.Poss, 3 * P.k - 2, 2) AS INTEGER) <> P.n")));
    expectNoRows("no medal counted without its place",
                 m.rows(QStringLiteral(
                     "SELECT T.tID, T.Poss, K.k FROM tb_Team T CROSS JOIN (SELECT 1 AS k UNION SELECT 2 UNION SELECT 3) K "
                     "WHERE T.gID > 0 AND CAST(substr(IFNULL(T.Poss, ''), 3 * K.k - 2, 2) AS INTEGER) > 0 AND NOT EXISTS "
                     " (SELECT 1 FROM tb_Result R JOIN tb_Ath A ON A.athID = R.athID WHERE A.tID = T.tID AND R.mpos = K.k "
                     " AND R.score > 0)")));

    // 7. The records set at the meet hold its best marks: no result of an event in a group that
    //    set a record of a category beats the best record row of that category and event.
    expectNoRows("records set at the meet are the best marks",
                 m.rows(QStringLiteral(
                     "SELECT J.reID, J.eventID, R.gID, R.athID, R.result FROM (SELECT DISTINCT reID, eventID, gID FROM tb_recordTJ) J "
                     "JOIN tb_Result R ON R.eventID = J.eventID AND R.gID = J.gID JOIN tb_JBevent B ON B.eventID = R.eventID "
                     "JOIN tb_evID V ON V.evID = B.evID JOIN tb_Ath A ON A.athID = R.athID "
                     "WHERE IFNULL(R.result, '') <> '' AND A.name NOT LIKE '%◆' AND NOT EXISTS (SELECT 1 FROM tb_recordTJ X "
                     " WHERE X.reID = J.reID AND X.eventID = J.eventID AND CASE WHEN (V.TF = '径赛') = (IFNULL(V.bm, 0) = 0) "
                     " THEN X.result <= R.result ELSE X.result >= R.result END)")));
}

// The points of the public combined-events formula for a mark (the standard tables are made
// from it, exact at the mask's resolution): floor(A·(B − T)^C) for a time T in seconds,
// floor(A·(M − B)^C) for a jump in centimetres or a throw in metres, at most 1500.
struct FormulaRow {
    QString unit; // "s", "cm" or "m"
    double A = 0, B = 0, C = 0;
};

double formulaPoints(const FormulaRow &f, const QString &mark)
{
    const qsizetype dot = mark.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(mark.size() - dot - 1);
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // The mark in units of its last place (a time's minutes turned into seconds).
    qint64 units = 0;
    for (const QString &part : mark.section(QLatin1Char('.'), 0, 0).split(QLatin1Char(':')))
        units = units * 60 + part.toLongLong();
    units = units * scale + (dot < 0 ? 0 : mark.mid(dot + 1).toLongLong());
    const qint64 zero = std::llround(f.B * double(scale));
    const qint64 distance = f.unit == QStringLiteral("s") ? zero - units : f.unit == QStringLiteral("cm") ? units * 100 - zero : units - zero;
    if (distance <= 0)
        return 0;
    return std::min<double>(1500, std::floor(f.A * std::pow(double(distance) / double(scale), f.C) + 1e-9));
}

// The combined events' points: each sub-event result scored by the meet's choice (its scoring
// option QNF): by the sub-event's custom table where it chose one, else by the standard table of
// its scoring event where the program folder has one (the public formula), else by place count
// (N entrants: place p scores N − p + 1); and each total the weighted sum of its sub-events.
void checkCombinedPoints(const QString &master, const QString &appPath, bool tableMissing)
{
    MasterRows m(master);
    ASSERT_TRUE(m.ok());
    QHash<QString, FormulaRow> formula; // "M|跳远"
    {
        QFile tsv(sourceTreePath(QStringLiteral("tools/masterdb/data/combined_scoring.tsv")));
        ASSERT_TRUE(tsv.open(QIODevice::ReadOnly));
        for (const QByteArray &raw : tsv.readAll().split('\n')) {
            const QStringList f = QString::fromUtf8(raw).split(QLatin1Char('\t'));
            if (raw.startsWith('#') || f.size() < 11 || f.at(0) == QStringLiteral("sex"))
                continue;
            formula.insert(f.at(0) + QLatin1Char('|') + f.at(4), FormulaRow{f.at(6), f.at(8).toDouble(), f.at(9).toDouble(), f.at(10).toDouble()});
        }
    }
    const int mode = m.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'QNF'")).value(0).section(QLatin1Char(','), 0, 0).toInt();
    const bool specialApart = m.rows(QStringLiteral("SELECT Name FROM tb_sys WHERE Type = '号码'")).value(0).section(QLatin1Char('|'), 2, 2)
                              != QStringLiteral("2");
    QStringList wrong;
    int byTable = 0, byCustom = 0, byPlaces = 0;
    // Per sub-event round: how it scores.
    const QStringList rounds = m.rows(QStringLiteral(
        "SELECT DISTINCT R.gID, R.eventID, R.roundID, C.zdBZ, C.SSevID, (SELECT count(*) FROM tb_comCF F WHERE F.evID = C.SSevID), "
        " V.sex, V.event, CASE WHEN (V.TF = '径赛') = (IFNULL(V.bm, 0) = 0) THEN 1 ELSE 0 END, E.gN "
        "FROM tb_Result R JOIN tb_comsubevent C ON C.subevID = R.eventID - 1000 "
        " AND C.evID = ((R.eventID / 100) % 10 + 3) * 100 + R.roundID "
        "JOIN tb_evID V ON V.evID = C.SSevID JOIN tb_ER E ON E.gID = R.gID AND E.eventID = R.eventID AND E.roundID = R.roundID "
        "WHERE R.roundID >= 10"));
    ASSERT_FALSE(rounds.isEmpty()) << "check \"sub-event rounds scored\"";
    for (const QString &round : rounds) {
        const QStringList f = round.split(QLatin1Char('|'));
        const int SSevID = f.at(4).toInt();
        const bool custom = f.at(3).toInt() == 1 && f.at(5).toInt() > 4;
        const bool standard = QFile::exists(appPath + QStringLiteral("/DAT/%1%2.Dat").arg(SSevID).arg(0))
                              || QFile::exists(appPath + QStringLiteral("/DAT/%1%2.Dat").arg(SSevID).arg(1));
        const bool smallerWins = f.at(8) == QStringLiteral("1");
        const FormulaRow row = formula.value((f.at(6) == QStringLiteral("女子") ? QStringLiteral("W|") : QStringLiteral("M|")) + f.at(7));
        QList<std::pair<qint64, double>> customRows;
        for (const QString &c : m.rows(QStringLiteral("SELECT lCJ, cDF FROM tb_comCF WHERE evID = ? ORDER BY cDF DESC"), {SSevID}))
            customRows.append({c.section(QLatin1Char('|'), 0, 0).toLongLong(), c.section(QLatin1Char('|'), 1, 1).toDouble()});
        const QStringList rows = m.rows(QStringLiteral("SELECT R.athID, IFNULL(R.result, ''), R.pos, R.mpos, IFNULL(R.point, 0), A.name "
                                                       "FROM tb_Result R JOIN tb_Ath A ON A.athID = R.athID "
                                                       "WHERE R.gID = ? AND R.eventID = ? AND R.roundID = ?"),
                                        {f.at(0), f.at(1), f.at(2)});
        int entrants = 0;
        for (const QString &r : rows) {
            const QString name = r.section(QLatin1Char('|'), 5);
            entrants += name.endsWith(QStringLiteral("◆")) || (specialApart && name.endsWith(QStringLiteral("★"))) ? 0 : 1;
        }
        for (const QString &r : rows) {
            const QStringList x = r.split(QLatin1Char('|'));
            const QString mark = x.at(1);
            const bool hasMark = !mark.isEmpty() && mark != QStringLiteral("NM") && mark.contains(QRegularExpression(QStringLiteral("[1-9]")));
            double expected = 0;
            if (mode == 0 && custom) {
                ++byCustom;
                const qint64 digits = QString(mark).remove(QLatin1Char('.')).remove(QLatin1Char(':')).toLongLong();
                for (const auto &[limit, points] : customRows)
                    if (hasMark && (smallerWins ? limit >= digits : limit <= digits)) {
                        expected = points;
                        break;
                    }
            } else if (mode == 0 && standard) {
                ++byTable;
                ASSERT_GT(row.A, 0) << "no coefficients for " << f.at(7).toStdString();
                expected = hasMark ? formulaPoints(row, mark) : 0;
            } else {
                ++byPlaces;
                const int place = (f.at(9).toInt() > 1 ? x.at(3) : x.at(2)).toInt();
                expected = place >= 1 && place <= entrants ? entrants - place + 1 : 0;
            }
            if (std::abs(expected - x.at(4).toDouble()) > 0.01)
                wrong << round + QLatin1Char(' ') + r + QStringLiteral(" expected %1").arg(expected);
        }
    }
    expectNoRows("sub-event points by table, custom table or place count", wrong);
    EXPECT_GT(byTable, 0) << "check \"sub-events scored by the standard tables\"";
    EXPECT_GT(byCustom, 0) << "check \"a sub-event scored by its custom table\"";
    EXPECT_EQ(byPlaces > 0, tableMissing) << "check \"place count where the table is missing\"";

    // The total of each athlete: the sub-event points, each times its weight.
    expectNoRows("combined totals are the weighted sums of their sub-events",
                 m.rows(QStringLiteral(
                     "SELECT T.gID, T.eventID, T.athID, T.result, (SELECT IFNULL(sum(S.point * IFNULL(C.DfXs, 1)), 0) FROM tb_Result S "
                     " JOIN tb_comsubevent C ON C.evID = T.eventID - 1000 AND C.subevID = S.eventID - 1000 "
                     " WHERE S.gID = T.gID AND S.athID = T.athID AND S.roundID = T.eventID % 100) AS sum "
                     "FROM tb_Result T WHERE T.roundID = 9 AND abs(IFNULL(CAST(T.result AS REAL), 0) - (SELECT IFNULL(sum(S.point "
                     " * IFNULL(C.DfXs, 1)), 0) FROM tb_Result S JOIN tb_comsubevent C ON C.evID = T.eventID - 1000 "
                     " AND C.subevID = S.eventID - 1000 WHERE S.gID = T.gID AND S.athID = T.athID "
                     " AND S.roundID = T.eventID % 100)) > 0.005")));
    EXPECT_GT(m.rows(QStringLiteral("SELECT count(*) FROM tb_comsubevent C WHERE C.DfXs <> 1 AND EXISTS (SELECT 1 FROM tb_Result R "
                                    "WHERE R.eventID = 1000 + C.subevID AND R.roundID >= 10 AND R.point > 0)")).value(0).toInt(),
              0)
        << "check \"a sub-event weighted in its total\"";
}

// What the phases before the kill did, as the child reported it and as the final master holds
// it: each check named.
void checkPhases(const QString &master, const ReportRead &first)
{
    MasterRows m(master);
    ASSERT_TRUE(m.ok());
    const auto log = [&](const char *name) { return first.log.value(QString::fromLatin1(name)); };
    const auto number = [&](const QString &sql) { return m.rows(sql).value(0).toLongLong(); };

    // 1. Two competition days with their units, and the entry deadline before them.
    EXPECT_EQ(m.rows(QStringLiteral("SELECT DISTINCT gday FROM tb_GC WHERE gcID > 0 ORDER BY 1")).join(QLatin1Char(',')),
              QStringLiteral("2026-05-14,2026-05-15"))
        << "check \"two competition days\"";
    EXPECT_EQ(m.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'DateBM'")).join(QLatin1Char(',')), QStringLiteral("2026-05-04"))
        << "check \"the entry deadline\"";

    // 2. Every unit's workbook imported; the bad one refused whole and named in the box.
    EXPECT_GT(log("workbooksWritten").toInt(), 0);
    EXPECT_EQ(log("workbooksImported"), log("workbooksWritten")) << "check \"every good workbook imported\"";
    const QString refused = log("refusedWorkbook");
    ASSERT_FALSE(refused.isEmpty());
    const QStringList naming = first.boxes.filter(refused);
    EXPECT_EQ(naming.size(), 1) << "check \"the bad workbook is named\": " << first.boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM tb_Ath WHERE birth = '生日不详'")), 0)
        << "check \"the bad workbook changed nothing\"";

    // 3. Bib numbers by unit ranges: no athlete of another unit inside a unit's numbers.
    expectNoRows("bib numbers by unit ranges",
                 m.rows(QStringLiteral(
                     "WITH U AS (SELECT A.athID, G.GgID * 1000 + A.tID % 1000 AS unit FROM tb_Ath A JOIN tb_Team T ON T.tID = A.tID "
                     " JOIN tb_Group G ON G.gID = T.gID WHERE A.athID > 0), "
                     "R AS (SELECT unit, min(athID) AS lo, max(athID) AS hi FROM U GROUP BY unit) "
                     "SELECT R.unit, R.lo, R.hi, U.athID, U.unit FROM R JOIN U ON U.athID BETWEEN R.lo AND R.hi AND U.unit <> R.unit")));
    EXPECT_GT(log("numberedAthletes").toInt(), 0);
    const qint64 ownRule = log("ownRuleEvent").toLongLong();
    EXPECT_EQ(m.rows(QStringLiteral("SELECT epScore FROM tb_Event WHERE gID = %1 AND eventID = %2").arg(ownRule / 10000).arg(ownRule % 10000))
                  .join(QLatin1Char(',')),
              meetday::OwnRuleText)
        << "check \"one group's event scores by its own rule\"";

    // 4. Rounds, grouping, the late entry and the withdrawal, the timetable and its clashes.
    EXPECT_GT(log("roundsGrouped").toInt(), 0);
    const qint64 late = log("lateEntrant").toLongLong();
    const qint64 lateRound = log("lateRound").toLongLong();
    ASSERT_NE(late, 0) << "check \"a late entry\"";
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM tb_Result WHERE athID = %1 AND gID = %2 AND eventID = %3 AND roundID = %4")
                         .arg(late).arg(lateRound / 1000000).arg(lateRound / 100 % 10000).arg(lateRound % 100)),
              1)
        << "check \"the late entrant runs\"";
    const qint64 gone = log("withdrawn").toLongLong();
    const qint64 goneRound = log("withdrawnRound").toLongLong();
    ASSERT_NE(gone, 0) << "check \"a withdrawal\"";
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM tb_Result WHERE athID = %1 AND gID = %2 AND eventID = %3 AND roundID = %4")
                         .arg(gone).arg(goneRound / 1000000).arg(goneRound / 100 % 10000).arg(goneRound % 100)),
              0)
        << "check \"the withdrawn athlete is out\"";
    // A relay team placed late runs in its round under its unit's placeholder.
    const qint64 relay = log("lateRelay").toLongLong();
    const qint64 relayRound = log("lateRelayRound").toLongLong();
    ASSERT_LT(relay, 0) << "check \"a relay placed late\"";
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM tb_Result R JOIN tb_Sign S ON S.athID = R.athID AND S.gID = R.gID "
                                    "AND S.eventID = R.eventID WHERE R.athID = %1 AND R.gID = %2 AND R.eventID = %3 AND R.roundID = %4")
                         .arg(relay).arg(relayRound / 1000000).arg(relayRound / 100 % 10000).arg(relayRound % 100)),
              1)
        << "check \"the late relay runs, entered\"";
    // A replacement: the team mate holds the place (heat and lane) and the entry; the replaced
    // athlete is out of the round and its entry.
    const qint64 in = log("replacement").toLongLong();
    const qint64 out = log("replaced").toLongLong();
    const qint64 replaceRound = log("replaceRound").toLongLong();
    ASSERT_GT(in, 0) << "check \"a replacement\"";
    const QString where = QStringLiteral("gID = %1 AND eventID = %2").arg(replaceRound / 1000000).arg(replaceRound / 100 % 10000);
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM tb_Result WHERE athID = %1 AND %2 AND roundID = %3").arg(in).arg(where).arg(replaceRound % 100)),
              1)
        << "check \"the replacement competes\"";
    EXPECT_EQ(number(QStringLiteral("SELECT count(*) FROM tb_Sign WHERE athID = %1 AND %2").arg(in).arg(where)), 1)
        << "check \"the replacement is entered\"";
    EXPECT_EQ(number(QStringLiteral("SELECT (SELECT count(*) FROM tb_Result WHERE athID = %1 AND %2) + (SELECT count(*) FROM tb_Sign "
                                    "WHERE athID = %1 AND %2)").arg(out).arg(where)),
              0)
        << "check \"the replaced athlete is out\"";
    expectNoRows("every round placed in a unit with a start time",
                 m.rows(QStringLiteral("SELECT gID, eventID, roundID, gcID, bsTime FROM tb_ER WHERE roundID <> 9 "
                                       "AND (IFNULL(gcID, 0) NOT IN (SELECT gcID FROM tb_GC WHERE gcID > 0) OR IFNULL(bsTime, '') = '')")));
    EXPECT_FALSE(log("clashes").isEmpty()) << "check \"the entry clashes counted\"";

    // 5. What the generator was to give: winds over +2.0, hand times, no-shows,
    //    disqualifications, no marks and ties; combined events scored; a record broken.
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_SG WHERE WH LIKE '+%' AND CAST(substr(WH, 2) AS REAL) > 2.0")), 0)
        << "check \"a wind over +2.0\"";
    for (const char *word : {"DNS", "DQ"})
        EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Result WHERE remark LIKE '%%1%'").arg(QString::fromLatin1(word))), 0)
            << "check \"" << word << " typed\"";
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Result WHERE remark LIKE '%NM%' OR remark LIKE '%DNF%'")), 0)
        << "check \"no marks typed\"";
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Result R JOIN tb_Result X ON X.gID = R.gID AND X.eventID = R.eventID "
                                    "AND X.roundID = R.roundID AND X.sgID = R.sgID AND X.athID < R.athID AND X.result = R.result "
                                    "WHERE IFNULL(R.result, '') <> '' AND R.pos = X.pos")),
              0)
        << "check \"ties share a place\"";
    // Every heat typed was finished in result entry ("编排 完成").
    expectNoRows("every heat finished",
                 m.rows(QStringLiteral("SELECT S.gID, S.eventID, S.roundID, S.sgID, S.state FROM tb_SG S WHERE S.sgID < 100 "
                                       "AND S.roundID <> 9 AND IFNULL(S.state, '') <> 'CJ' AND EXISTS (SELECT 1 FROM tb_Result R "
                                       "WHERE R.gID = S.gID AND R.eventID = S.eventID AND R.roundID = S.roundID AND R.sgID = S.sgID)")));
    // The terminals' details: precise times, attempts, heights by a height plan; ties they part.
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Result R JOIN tb_JBevent J ON J.eventID = R.eventID JOIN tb_evID V "
                                    "ON V.evID = J.evID WHERE V.TF = '径赛' AND length(R.Aff) = length(R.result) + 1")),
              0)
        << "check \"precise times\"";
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Result WHERE Aff LIKE '%^%^%' AND Aff NOT LIKE 'H$%'")), 0)
        << "check \"attempts\"";
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Result R JOIN tb_SG S ON S.gID = R.gID AND S.eventID = R.eventID "
                                    "AND S.roundID = R.roundID AND S.sgID = R.sgID WHERE R.Aff LIKE 'H$%' AND S.WH LIKE '%|%'")),
              0)
        << "check \"heights by a height plan\"";
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Result R JOIN tb_Result X ON X.gID = R.gID AND X.eventID = R.eventID "
                                    "AND X.roundID = R.roundID AND X.sgID = R.sgID AND X.athID < R.athID AND X.result = R.result "
                                    "WHERE IFNULL(R.result, '') <> '' AND R.pos <> X.pos AND R.sgID < 100")),
              0)
        << "check \"ties parted by the details\"";
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Result WHERE roundID = 9 AND IFNULL(result, '') <> ''")), 0)
        << "check \"combined events scored\"";
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_recordTJ")), 0) << "check \"a record broken\"";
    EXPECT_GT(number(QStringLiteral("SELECT count(*) FROM tb_Team WHERE IFNULL(allScore, 0) > 0")), 0) << "check \"team totals\"";
}

// ---- The books, read back from what the converter and LibreOffice made of them ----

// What a Word document shows: its paragraphs with their styles, and its tables' rows.
struct DocumentText {
    QList<std::pair<QString, QString>> paragraphs; // style id, text
    QList<QStringList> rows;                        // cell texts (a cell's paragraphs joined by "/")
    QStringList lines;                              // each row's cells joined by "|", each paragraph outside tables
    QStringList lineHeading;                        // the Heading 1 each line stands under ("" before the first)
    QStringList headings() const
    {
        QStringList out;
        for (const auto &[style, text] : paragraphs)
            if (style == QStringLiteral("1"))
                out << text;
        return out;
    }
    // The lines under the headings that pass under.
    QStringList linesUnder(const std::function<bool(const QString &heading)> &under) const
    {
        QStringList out;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (!lineHeading.at(i).isEmpty() && under(lineHeading.at(i)))
                out << lines.at(i);
        return out;
    }
    QStringList linesUnder(const QString &heading) const
    {
        return linesUnder([&heading](const QString &h) { return h == heading; });
    }
};

DocumentText readDocumentXml(const QByteArray &xml)
{
    DocumentText doc;
    QXmlStreamReader r(xml);
    QString style, text, cell;
    QStringList row;
    QString heading;
    int tables = 0;
    const auto addLine = [&](const QString &line) {
        doc.lines << line;
        doc.lineHeading << heading;
    };
    while (!r.atEnd()) {
        r.readNext();
        const QStringView name = r.name();
        if (r.isStartElement()) {
            if (name == u"p")
                style.clear(), text.clear();
            else if (name == u"pStyle")
                style = r.attributes().value(QStringLiteral("w:val")).toString();
            else if (name == u"t")
                text += r.readElementText();
            else if (name == u"tab")
                text += QLatin1Char(' ');
            else if (name == u"tbl")
                ++tables;
            else if (name == u"tr")
                row.clear();
            else if (name == u"tc")
                cell.clear();
        } else if (r.isEndElement()) {
            if (name == u"p") {
                doc.paragraphs.append({style, text});
                if (style == QStringLiteral("1"))
                    heading = text;
                if (tables > 0)
                    cell += (cell.isEmpty() ? QString() : QStringLiteral("/")) + text;
                else
                    addLine(text);
            } else if (name == u"tc") {
                row << cell;
            } else if (name == u"tr") {
                doc.rows << row;
                addLine(row.join(QLatin1Char('|')));
            } else if (name == u"tbl") {
                --tables;
            }
        }
    }
    return doc;
}

// A book as the staff get it: its markup opened by LibreOffice, printed through the bridge.
struct BookRead {
    DocumentText doc;
    int pages = -1;
    bool officeInstalled = false;
};

BookRead readBook(DayBridge &books, const QString &converter, const QString &appPath, const QString &document, const char *kind)
{
    BookRead out;
    const QString kept = DayBridge::keptMarkup(converter, document);
    EXPECT_TRUE(QFile::exists(kept)) << "check \"" << kind << " converted\": no markup at " << kept.toStdString();
    const QString templ = appPath + QStringLiteral("/DAT/J000.DAT");
    const OfficeOpened opened = openedByOffice(kept, templ);
    EXPECT_TRUE(opened.reason.isEmpty()) << kind << ": " << opened.reason.toStdString();
    out.doc = readDocumentXml(opened.documentXml);
    out.pages = opened.pages;
    out.officeInstalled = opened.officeInstalled;
    // Printed as the print button does: converted again and handed to the office program.
    const QString markup = QFileInfo(converter).path() + QStringLiteral("/print-") + QString::fromLatin1(kind) + QStringLiteral(".xml");
    QFile::remove(markup);
    EXPECT_TRUE(QFile::copy(kept, markup));
    const QString target = QFileInfo(converter).path() + QStringLiteral("/") + QFileInfo(document).fileName();
    if (out.officeInstalled) {
        EXPECT_NE(books.bridge.ConvertXmlDoc(QString::fromLatin1(kind), markup, target, templ, 2), 0)
            << "check \"" << kind << " printed\": " << books.shown.join(QLatin1Char(';')).toStdString();
        const QString printed = books.printed.isEmpty() ? QString() : books.printed.last();
        EXPECT_TRUE(printed.contains(QFileInfo(target).completeBaseName()) && QFileInfo(printed).size() > 0)
            << "check \"" << kind << " printed into the day's folder\": " << printed.toStdString();
    }
    return out;
}


// The chapters the Heading 1 paragraphs stand for, in order, a chapter once however many
// headings it has; headingChapter names the chapter of a heading ("" for none).
QStringList chaptersOfHeadings(const QStringList &headings, const std::function<QString(const QString &)> &headingChapter)
{
    QStringList out;
    for (const QString &h : headings) {
        const QString chapter = headingChapter(h);
        const QString shown = chapter.isEmpty() ? QStringLiteral("?") + h : chapter;
        if (out.isEmpty() || out.last() != shown)
            out << shown;
    }
    return out;
}

// A bib as the books print it: the meet's six digits.
QString printedBib(const QString &athID)
{
    return athID.rightJustified(6, QLatin1Char('0'));
}

// The heats of the chapter: under a round's line ("…人|…组|…"), the heats one after the other,
// a heat's rows of lanes (or orders, eight to a line) each with its row of bibs under it; the
// first row of a heat is marked "N组" when the round has more than one. "heat|lane|bib" for each
// filled cell.
QSet<QString> heatLaneBibs(const QStringList &lines)
{
    static const QRegularExpression heat(QStringLiteral("^\\d+组$"));
    static const QRegularExpression round(QStringLiteral("\\d+人\\|\\d+组\\|"));
    static const QRegularExpression number(QStringLiteral("^\\d*$"));
    const auto allMatch = [](const QStringList &cells, const QRegularExpression &re) {
        return cells.size() > 1 && std::all_of(cells.cbegin() + 1, cells.cend(), [&](const QString &c) { return re.match(c).hasMatch(); })
               && std::any_of(cells.cbegin() + 1, cells.cend(), [](const QString &c) { return !c.isEmpty(); });
    };
    QSet<QString> out;
    QString current = QStringLiteral("1组");
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (round.match(lines.at(i)).hasMatch()) {
            current = QStringLiteral("1组");
            continue;
        }
        const QStringList lanes = lines.at(i).split(QLatin1Char('|'));
        const QStringList bibs = lines.at(i + 1).split(QLatin1Char('|'));
        if (!allMatch(lanes, number) || !allMatch(bibs, number))
            continue;
        if (heat.match(lanes.first()).hasMatch())
            current = lanes.first();
        for (qsizetype k = 1; k < lanes.size() && k < bibs.size(); ++k)
            if (!lanes.at(k).isEmpty() && !bibs.at(k).isEmpty())
                out.insert(current + QLatin1Char('|') + lanes.at(k) + QLatin1Char('|') + bibs.at(k));
        ++i;
    }
    return out;
}

void checkBothBooks(MasterRows &m, const BookRead &book, const char *name, const QStringList &chapters,
                    const std::function<QString(const QString &)> &headingChapter)
{
    EXPECT_EQ(chaptersOfHeadings(book.doc.headings(), headingChapter).join(QStringLiteral(" / ")).toStdString(),
              chapters.join(QStringLiteral(" / ")).toStdString())
        << "check \"" << name << ": a Heading 1 per chapter in the list's order\"";
    if (book.officeInstalled)
        EXPECT_GE(book.pages, chapters.size()) << "check \"" << name << ": a page per chapter at least\"";
    expectNoRows("the meet keeps no advancement texts' column",
                 m.rows(QStringLiteral("SELECT name FROM pragma_table_info('tb_ER') WHERE name = 'LQ'")));
}

// The order book against the final master: the chapters, the rosters, the heats of the first
// rounds, the schedule, the officials and the daily timetable as typed.
void checkOrderBook(const QString &master, const BookRead &book)
{
    MasterRows m(master);
    ASSERT_TRUE(m.ok());
    const QStringList chapters = m.rows(QStringLiteral("SELECT chName FROM tb_book WHERE bID = 1 AND chSel = 1 ORDER BY chP"));
    ASSERT_EQ(chapters.size(), 12) << "check \"every chapter of the order book ticked\"";
    // Chapters that print sections of their own: the officials by class (the arbitration's
    // posts each), the activities and the timetable, the two ceremonies, a category of records
    // each.
    QHash<QString, QString> sections;
    for (const char *h : {"组委会", "工作机构", "仲裁及评委", "裁判名单"})
        sections.insert(QString::fromUtf8(h), QStringLiteral("组委会、工作机构、仲裁裁判等"));
    for (const QString &job : m.rows(QStringLiteral("SELECT job FROM tb_job WHERE cID = 2")))
        sections.insert(job, QStringLiteral("组委会、工作机构、仲裁裁判等"));
    for (const char *h : {"大会活动日程", "作息时间表"})
        sections.insert(QString::fromUtf8(h), QStringLiteral("活动日程、作息时间"));
    for (const char *h : {"开幕式", "闭幕式"})
        sections.insert(QString::fromUtf8(h), QStringLiteral("开闭幕式"));
    for (const QString &category : m.rows(QStringLiteral("SELECT name FROM tb_record")))
        sections.insert(category, QStringLiteral("最高纪录表"));
    const auto chapterOf = [&](const QString &h) { return chapters.contains(h) ? h : sections.value(h); };
    checkBothBooks(m, book, "order book", chapters, chapterOf);
    const auto under = [&](const char *chapter) {
        return book.doc.linesUnder([&](const QString &h) { return chapterOf(h) == QString::fromUtf8(chapter); });
    };

    // Every athlete with an entry in the rosters: bib, then name.
    {
        const QString roster = under("代表队名单").join(QLatin1Char('\n'));
        QStringList missing;
        for (const QString &a : m.rows(QStringLiteral("SELECT DISTINCT A.athID, A.name FROM tb_Ath A JOIN tb_Sign S ON S.athID = A.athID "
                                                      "WHERE A.athID > 0 ORDER BY A.athID"))) {
            const QString cells = printedBib(a.section(QLatin1Char('|'), 0, 0)) + QLatin1Char('|') + a.section(QLatin1Char('|'), 1);
            if (!roster.contains(cells))
                missing << a;
        }
        expectNoRows("order book: every athlete entered in the rosters with the bib", missing);
    }
    // Every heat of a first round with its athletes' lanes (or orders) and bibs; a relay runs
    // under its team's name, without a bib.
    {
        const QSet<QString> printed = heatLaneBibs(under("竞赛分组表"));
        QStringList missing;
        for (const QString &r : m.rows(QStringLiteral(
                 "SELECT R.gID, R.eventID, R.roundID, R.sgID, R.LO, R.athID FROM tb_Result R JOIN tb_ER E ON E.gID = R.gID "
                 "AND E.eventID = R.eventID AND E.roundID = R.roundID WHERE R.athID > 0 AND R.sgID < 100 AND IFNULL(E.gcID, 0) > 0 "
                 "AND R.roundID = (SELECT min(X.roundID) FROM tb_ER X WHERE X.gID = R.gID AND X.eventID = R.eventID "
                 "AND X.roundID <> 9 AND IFNULL(X.gcID, 0) > 0)"))) {
            const QStringList f = r.split(QLatin1Char('|'));
            if (!printed.contains(f.at(3) + QStringLiteral("组|") + f.at(4) + QLatin1Char('|') + printedBib(f.at(5))))
                missing << r;
        }
        expectNoRows("order book: every first-round heat with its lanes and bibs", missing);
    }
    // Every round placed in a unit in the schedule, in the order of the units and of the start
    // times within a unit's track or field events.
    {
        const QStringList lines = under("竞赛日程表");
        QStringList missing, disordered;
        struct Placed {
            int gcID;
            QString TF, time;
            qsizetype line;
            QString row;
        };
        QList<Placed> placed;
        for (const QString &r : m.rows(QStringLiteral(
                 "SELECT G.gName, V.event, E.roundName, E.bsTime, E.gcID, V.TF FROM tb_ER E JOIN tb_Group G ON G.gID = E.gID "
                 "JOIN tb_JBevent J ON J.eventID = E.eventID JOIN tb_evID V ON V.evID = J.evID WHERE IFNULL(E.gcID, 0) > 0 "
                 "AND E.roundID <> 9 ORDER BY E.gcID, E.bsTime"))) {
            const QStringList f = r.split(QLatin1Char('|'));
            // A combined event's sub-event round ("2/4") shows under the combined event's name.
            const QString event = f.at(2).contains(QLatin1Char('/')) ? QLatin1Char('_') + f.at(1) + QLatin1Char('|')
                                                                     : QLatin1Char(' ') + f.at(1) + QLatin1Char('|') + f.at(2) + QLatin1Char('|');
            qsizetype at = -1;
            for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
                if (lines.at(i).contains(f.at(0) + QLatin1Char(' ')) && lines.at(i).contains(event)
                    && lines.at(i).endsWith(QLatin1Char('|') + f.at(3)))
                    at = i;
            if (at < 0)
                missing << r;
            else
                placed.append({f.at(4).toInt(), f.at(5), f.at(3), at, r});
        }
        for (const Placed &a : std::as_const(placed))
            for (const Placed &b : std::as_const(placed))
                if ((a.gcID < b.gcID || (a.gcID == b.gcID && a.TF == b.TF && a.time < b.time)) && a.line > b.line)
                    disordered << a.row + QStringLiteral(" after ") + b.row;
        expectNoRows("order book: every placed round in the schedule", missing);
        expectNoRows("order book: the schedule in unit and start order", disordered.mid(0, 20));
    }
    // The officials and the schedule lines as the staff typed them: in the meet, and printed.
    {
        const QString officials = under("组委会、工作机构、仲裁裁判等").join(QLatin1Char('\n'));
        QStringList wrong;
        for (const meetday::DayOfficial &o : meetday::dayOfficials()) {
            const QStringList stored = m.rows(QStringLiteral("SELECT p.sex FROM tb_per p JOIN tb_job j ON j.cID = p.cID AND j.R = p.R "
                                                             "WHERE p.cID = ? AND IFNULL(j.dep, '') = ? AND j.job = ? AND p.name = ?"),
                                              {o.cID, o.dep.isEmpty() ? QStringLiteral("") : o.dep, o.job, o.name});
            if (stored != QStringList{o.woman ? QStringLiteral("1") : QStringLiteral("0")}
                || !officials.contains(o.name + (o.woman ? QStringLiteral("(女)") : QString())))
                wrong << o.name + QStringLiteral(": ") + stored.join(QLatin1Char(','));
        }
        expectNoRows("order book: the officials as typed", wrong);
        const QString schedule = (under("活动日程、作息时间") + under("开闭幕式")).join(QLatin1Char('\n'));
        QStringList lines;
        for (const meetday::DayScheduleLine &l : meetday::dayScheduleLines()) {
            const QStringList stored = m.rows(QStringLiteral("SELECT count(*) FROM tb_wrd WHERE ID = ? AND sTime = ? AND sDet = ?"),
                                              {l.ID, l.sTime, l.sDet});
            const QString cells = l.ID == 2 ? l.sTime + QLatin1Char('|') + l.sDet + QLatin1Char('|')
                                            : QLatin1Char('|') + l.sDet + QLatin1Char('|') + l.sTime;
            if (stored != QStringList{QStringLiteral("1")} || !schedule.contains(cells))
                lines << l.sTime + QLatin1Char(' ') + l.sDet;
        }
        expectNoRows("order book: the ceremonies and the daily timetable as typed", lines);
    }
}

// The results book against the final master: the chapters, the totals and medal tables, the
// records, the placings of the main groups and the award chapters.
void checkResultsBook(const QString &master, const BookRead &book)
{
    MasterRows m(master);
    ASSERT_TRUE(m.ok());
    // The chapters by their ID, each heading ending in its table's name (the totals and medals
    // by sex under the sex's name); the announcements after them.
    const QHash<int, QStringList> endings = {
        {1, {QStringLiteral("体育道德风尚奖")}}, {2, {QStringLiteral("团体总分统计表")}},
        {3, {QStringLiteral("男子总分统计表"), QStringLiteral("女子总分统计表")}}, {4, {QStringLiteral("团体奖牌统计表")}},
        {5, {QStringLiteral("男子奖牌统计表"), QStringLiteral("女子奖牌统计表")}}, {6, {QStringLiteral("破纪录统计表")}},
        {7, {QStringLiteral("达等级统计表")}}, {8, {QStringLiteral("项目名次统计表")}}, {9, {QStringLiteral("优秀教练员")}},
        {10, {QStringLiteral("成绩公告")}}};
    QStringList chapters = m.rows(QStringLiteral("SELECT ID FROM tb_book WHERE bID = 2 AND chSel = 1 ORDER BY chP"));
    ASSERT_EQ(chapters.size(), 9) << "check \"every chapter of the results book ticked\"";
    chapters << QStringLiteral("10");
    const auto chapterOf = [&](const QString &h) {
        for (auto it = endings.cbegin(); it != endings.cend(); ++it)
            for (const QString &e : it.value())
                if (h.endsWith(e))
                    return QString::number(it.key());
        return QString();
    };
    checkBothBooks(m, book, "results book", chapters, chapterOf);
    const auto cellsOf = [](const QStringList &lines) {
        QList<QStringList> out;
        for (const QString &l : lines)
            out << l.split(QLatin1Char('|'));
        return out;
    };
    // Each group's totals table: a unit's total as the team rows hold it.
    {
        QStringList wrong;
        for (const QString &t : m.rows(QStringLiteral("SELECT G.gName, T.tName, T.allScore FROM tb_Team T JOIN tb_Group G ON G.gID = T.gID "
                                                      "WHERE T.gID > 0 AND IFNULL(T.allScore, 0) > 0"))) {
            const QStringList f = t.split(QLatin1Char('|'));
            const QString total = QString::number(f.at(2).toDouble(), 'g', 10);
            const QList<QStringList> rows = cellsOf(book.doc.linesUnder(f.at(0) + QStringLiteral("团体总分统计表")));
            if (std::none_of(rows.cbegin(), rows.cend(), [&](const QStringList &r) { return r.value(1) == f.at(1) && r.value(2) == total; }))
                wrong << t;
        }
        expectNoRows("results book: the totals tables hold the team totals", wrong);
    }
    // Each group's medal table: a unit's first, second and third places of the finals.
    {
        QStringList wrong;
        for (const QString &t : m.rows(QStringLiteral(
                 "SELECT G.gName, T.tName, sum(R.mpos = 1), sum(R.mpos = 2), sum(R.mpos = 3) FROM tb_Result R JOIN tb_Ath A "
                 "ON A.athID = R.athID JOIN tb_Team T ON T.tID = A.tID JOIN tb_Group G ON G.gID = T.gID "
                 "WHERE R.mpos BETWEEN 1 AND 3 AND R.score > 0 GROUP BY T.tID"))) {
            const QStringList f = t.split(QLatin1Char('|'));
            const auto shown = [](const QString &n) { return n == QStringLiteral("0") ? QString() : n; };
            const QList<QStringList> rows = cellsOf(book.doc.linesUnder(f.at(0) + QStringLiteral("团体奖牌统计表")));
            if (std::none_of(rows.cbegin(), rows.cend(), [&](const QStringList &r) {
                    return r.value(1) == f.at(1) && r.value(2) == shown(f.at(2)) && r.value(3) == shown(f.at(3)) && r.value(4) == shown(f.at(4));
                }))
                wrong << t;
        }
        expectNoRows("results book: the medal tables count places 1 to 3", wrong);
    }
    // Every record set at the meet: its athlete (or relay team) and mark.
    {
        const QList<QStringList> rows = cellsOf(book.doc.linesUnder(QStringLiteral("破纪录统计表")));
        QStringList missing;
        for (const QString &r : m.rows(QStringLiteral("SELECT CASE WHEN TJ.athID > 0 THEN A.name ELSE '' END, T.tName, TJ.result "
                                                      "FROM tb_recordTJ TJ JOIN tb_Ath A ON A.athID = TJ.athID JOIN tb_Team T ON T.tID = A.tID"))) {
            const QStringList f = r.split(QLatin1Char('|'));
            if (std::none_of(rows.cbegin(), rows.cend(), [&](const QStringList &c) {
                    return c.value(5) == f.at(0) && c.value(6) == f.at(1) && c.value(8) == f.at(2);
                }))
                missing << r;
        }
        EXPECT_FALSE(m.rows(QStringLiteral("SELECT 1 FROM tb_recordTJ")).isEmpty()) << "check \"a record set at the meet\"";
        expectNoRows("results book: every record set in 破纪录统计表", missing);
    }
    // The main groups' placings: in each final (and combined total) every place the table has
    // columns for (up to 12) holds its athlete or relay team, with the unit.
    {
        QStringList wrong;
        int placings = 0;
        for (const QString &r : m.rows(QStringLiteral(
                 "SELECT G.gName, V.event, R.mpos, CASE WHEN R.athID > 0 THEN A.name ELSE '' END, T.tName FROM tb_Result R "
                 "JOIN tb_Ath A ON A.athID = R.athID JOIN tb_Team T ON T.tID = A.tID JOIN tb_Group G ON G.gID = R.gID "
                 "JOIN tb_JBevent J ON J.eventID = R.eventID JOIN tb_evID V ON V.evID = J.evID "
                 "WHERE G.GgID = G.gID AND R.mpos BETWEEN 1 AND 12 AND R.score > 0 AND R.sgID < 100 "
                 "AND (R.roundID = 9 OR R.roundID = (SELECT max(E.roundID) FROM tb_ER E WHERE E.gID = R.gID "
                 "AND E.eventID = R.eventID AND E.roundID < 9)) AND A.name NOT LIKE '%◆' AND A.name NOT LIKE '%★'"))) {
            const QStringList f = r.split(QLatin1Char('|'));
            const QList<QStringList> rows = cellsOf(book.doc.linesUnder(f.at(0) + QStringLiteral("项目名次统计表")));
            if (rows.isEmpty()) {
                wrong << r + QStringLiteral(" (no table)");
                continue;
            }
            qsizetype places = 0;
            for (const QStringList &c : rows)
                places = std::max(places, c.filter(QRegularExpression(QStringLiteral("^第.+名$"))).size());
            const int place = f.at(2).toInt();
            if (place > places)
                continue;
            ++placings;
            if (std::none_of(rows.cbegin(), rows.cend(), [&](const QStringList &c) {
                    return c.value(0) == f.at(1) && c.value(place + 1).contains(f.at(3)) && c.value(place + 1).contains(f.at(4));
                }))
                wrong << r;
        }
        EXPECT_GT(placings, 0);
        expectNoRows("results book: the main groups' placings", wrong);
    }
    // The sportsmanship awards and the best coaches as chosen.
    {
        const QString fairPlay = book.doc.linesUnder(QStringLiteral("体育道德风尚奖")).join(QLatin1Char('\n'));
        const QString coaches = book.doc.linesUnder(QStringLiteral("优秀教练员")).join(QLatin1Char('\n'));
        QStringList missing;
        const QStringList teams = m.rows(QStringLiteral("SELECT tName FROM tb_Team WHERE sel = 1"));
        const QStringList athletes = m.rows(QStringLiteral("SELECT name FROM tb_Ath WHERE sel = 1 AND athID > 0"));
        const QStringList chosen = m.rows(QStringLiteral("SELECT T.tName, C.Coach FROM tb_ExCoach C JOIN tb_Team T ON T.tID = C.tID"));
        EXPECT_FALSE(teams.isEmpty() || athletes.isEmpty() || chosen.isEmpty()) << "check \"awards and coaches chosen\"";
        for (const QString &t : teams + athletes)
            if (!fairPlay.contains(t))
                missing << t;
        for (const QString &c : chosen)
            if (!coaches.contains(c.section(QLatin1Char('|'), 0, 0) + QStringLiteral("：|")) || !coaches.contains(c.section(QLatin1Char('|'), 1)))
                missing << c;
        expectNoRows("results book: the chosen units, athletes and coaches", missing);
    }
}

class MeetDayTest : public testing::TestWithParam<const char *> {};

TEST_P(MeetDayTest, TheDayKilledInTheMiddleGoesOnFromWhatWasSavedAndEveryCheckHolds)
{
    QTemporaryDir machine;
    ASSERT_TRUE(machine.isValid());
    TempAppFolder app;
    AppContext ctx = dayContext(app.path());
    // The program folder as the build lays it down: the sample meet's master and its data.
    masterdb::BuildOptions options;
    options.dataDir = sourceTreePath(QStringLiteral("tools/masterdb/data"));
    options.softVersion = QStringLiteral(MEET_SOFT_VERSION);
    QRandomGenerator passwords(kDaySeed);
    options.random = &passwords;
    QString report, error;
    ASSERT_TRUE(masterdb::generateProgramFolder(aES(), app.path(), options, &report, &error)) << error.toStdString();
    ASSERT_TRUE(writeDayTemplates(app.path(), &error)) << error.toStdString();
    const QString converter = DayBridge::writeConverter(machine.filePath(QStringLiteral("books")));
    ASSERT_FALSE(converter.isEmpty());
    // The meet killed while it saves (its first half runs whole) has lost the standard tables of
    // the 400 m: the four-event competition's 400 m is scored by place count, and the operator
    // is told when the round is chosen.
    const bool withoutTable = QString::fromLatin1(GetParam()) == QStringLiteral("save");
    if (withoutTable)
        for (const char *table : {"DAT/1040.Dat", "DAT/1041.Dat"}) {
            const QString path = app.path() + QLatin1Char('/') + QString::fromLatin1(table);
            ASSERT_TRUE(QFile::exists(path) || QString::fromLatin1(table).endsWith(QStringLiteral("1.Dat"))) << table;
            QFile::remove(path);
        }
    ASSERT_TRUE(SetFileDate(ctx.MasterDbFile, QDateTime::currentDateTime().addSecs(-3600)));
    const QString settingsFile = machine.filePath(QStringLiteral("settings.ini"));
    const QString reportFile = machine.filePath(QStringLiteral("day.txt"));
    // What the start writes for the program folder: the sealed path of its master.
    ASSERT_TRUE(SettingsStore(settingsFile).SaveAppSetting(RegConnName, SealStr(RegConnPrefix + ctx.MasterDbFile)));

    // The kill: after a heat drawn from the seed, or at a stage of the save drawn from it.
    QRandomGenerator draw(kDaySeed);
    const QString mode = QString::fromLatin1(GetParam());
    const int killAt = mode == QStringLiteral("heat") ? draw.bounded(1, 40)
                       : mode == QStringLiteral("book")  ? draw.bounded(2, 12)
                                                         : draw.bounded(1, 22);
    const QString kill = mode + QLatin1Char(':') + QString::number(killAt);
    QProcess child;
    QProcessEnvironment env;
    env.insert(QString::fromLatin1(kAppEnv), app.path());
    env.insert(QString::fromLatin1(kSettingsEnv), settingsFile);
    env.insert(QString::fromLatin1(kReportEnv), reportFile);
    env.insert(QString::fromLatin1(kKillEnv), kill);
    env.insert(QString::fromLatin1(kConverterEnv), converter);
    startTestChild(child, QStringLiteral("meetday-first-half"), env);
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray childErrors = child.readAllStandardError();
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit)
        << "the child was to die at " << kill.toStdString() << ", it ended with " << child.exitCode() << ": "
        << childErrors.toStdString();
    ReportRead first = readReport(reportFile);
    ASSERT_TRUE(first.phases.contains(QStringLiteral("rounds"))) << first.phases.join(QLatin1Char(',')).toStdString();

    // The next start: the program's own recovery of an interrupted save and a left session.
    SettingsStore settings(settingsFile);
    RestoreInterruptedSave(ctx);
    const Recovery recovered = RecoverLeftSession(ctx, programLeftSessionServices(ctx, settings));
    // Whichever files the kill left (a resumable working copy, a complete ".ZD1", or a master
    // already replaced), the start leaves a meet that opens; a save it could not make is a fault.
    EXPECT_NE(recovered, Recovery::NotSaved);

    // The day goes on from what was reported saved.
    DayBridge books(ctx, converter);
    QString orderBookFile, resultsBookFile;
    {
        MeetDb db(ctx, settings, ctx);
        ASSERT_TRUE(db.ABC(QString()));
        meetday::MeetDay day(db.data(), ctx, kDaySeed);
        // A book that died in its build is built again.
        if (mode == QStringLiteral("book")) {
            EXPECT_FALSE(first.phases.contains(QStringLiteral("order book")));
            ASSERT_TRUE(day.orderBook(books.bridge, {}, &error)) << error.toStdString();
        }
        DayReport more(reportFile);
        ASSERT_TRUE(more.open());
        QSet<QString> done = first.heats;
        const meetday::HeatSaved saved = reportHeats(more);
        const meetday::HeatSaved note = [&](const QList<meetday::TypedResult> &heat) {
            saved(heat);
            done.insert(meetday::MeetDay::heatKey(heat.first().gID, heat.first().eventID, heat.first().roundID,
                                                  heat.first().sgID));
        };
        ASSERT_TRUE(day.typeHeats(done, note, &error)) << error.toStdString();
        ASSERT_TRUE(day.rankRounds(&error)) << error.toStdString();
        // Qualifiers into their next rounds, typed and ranked, until the finals are run.
        for (;;) {
            const std::optional<int> advanced = day.advance(&error);
            ASSERT_TRUE(advanced) << error.toStdString();
            if (*advanced == 0)
                break;
            ASSERT_TRUE(day.typeHeats(done, note, &error)) << error.toStdString();
            ASSERT_TRUE(day.rankRounds(&error)) << error.toStdString();
        }
        ASSERT_TRUE(day.totals(&error)) << error.toStdString();
        ASSERT_TRUE(day.awards(&error)) << error.toStdString();
        ASSERT_TRUE(day.resultsBook(books.bridge, &error)) << error.toStdString();
        orderBookFile = day.log().orderBookFile;
        resultsBookFile = day.log().resultsBookFile;
        // The second half typed what was left, with every kind of row the generator makes.
        const meetday::DayLog &second = day.log();
        EXPECT_GT(second.heatsTyped, 0);
        EXPECT_GT(second.roundsAdvanced, 0) << "check \"qualifiers advanced\"";
        EXPECT_GT(first.log.value(QStringLiteral("handTimes")).toInt() + second.handTimes, 0) << "check \"hand times\"";
        EXPECT_GT(first.log.value(QStringLiteral("ties")).toInt() + second.ties, 0) << "check \"ties typed\"";
        EXPECT_GT(first.log.value(QStringLiteral("heatsDelivered")).toInt() + second.heatsDelivered, 0)
            << "check \"heats delivered by the terminals, checked in the review list\"";
        EXPECT_GT(second.viewsRanked, 0) << "check \"rounds ranked whole\"";
        const QStringList boxes = first.boxes + second.boxes;
        EXPECT_EQ(!boxes.filter(QStringLiteral("全能查分文件丢失")).isEmpty(), withoutTable)
            << "check \"the operator told of a missing scoring table\"";
        db.setSaveFailureBox(false);
        db.ClassTerminate();
        ASSERT_TRUE(db.DbSaved());
    }
    const ReportRead all = readReport(reportFile);
    EXPECT_GT(all.heats.size(), first.heats.size() - 1);
    checkPhases(ctx.MasterDbFile, first);
    runIndependentChecks(ctx.MasterDbFile, all);
    checkCombinedPoints(ctx.MasterDbFile, app.path(), withoutTable);
    const QString orderFile = orderBookFile.isEmpty() ? first.log.value(QStringLiteral("orderBookFile")) : orderBookFile;
    const BookRead order = readBook(books, converter, app.path(), orderFile, "order");
    const BookRead results = readBook(books, converter, app.path(), resultsBookFile, "results");
    EXPECT_TRUE(books.opened.contains(resultsBookFile)) << "check \"the results book opened after its build\"";
    checkOrderBook(ctx.MasterDbFile, order);
    checkResultsBook(ctx.MasterDbFile, results);
}

INSTANTIATE_TEST_SUITE_P(Kill, MeetDayTest, testing::Values("heat", "save", "book"));

} // namespace
