// The benchmarks' large meet, grown at a tiny size: what the benchmarks rely on (the sizes, a
// meet the session can open, relations intact, the same meet from the same seed) and that the
// rows hang together as a real meet's do.
#include "largemeet.h"

#include "books/fairplayawards.h"
#include "books/orderbook.h"
#include "books/resultsbook.h"
#include "books/statsengine.h"
#include "core/aes.h"
#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "meetdb/meetdbfiles.h"
#include "setup/subevents.h"
#include "support/entryformwalk.h"
#include "support/meetdbtest.h"
#include "support/meetdbtestfiles.h"
#include "support/msgboxhook.h"
#include "support/sqlrows.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace meetdbtest;

namespace {

class LargeMeetTest : public testing::Test {
protected:
    QString write(quint32 seed, const QString &name)
    {
        largemeet::Options options;
        options.dataDir = largemeet::defaultDataDir();
        options.softVersion = QStringLiteral(MEET_SOFT_VERSION);
        options.seed = seed;
        options.sizes = largemeet::Sizes::tiny();
        const QString path = m_dir.filePath(name);
        QString error;
        EXPECT_TRUE(largemeet::writeLargeMeetMaster(aES(), path, options, &error)) << error.toStdString();
        return path;
    }
    // The tiny large meet as a plain database (no trailer), for the program's own logic.
    static void buildDatabase(const QString &path)
    {
        largemeet::Options options;
        options.dataDir = largemeet::defaultDataDir();
        options.softVersion = QStringLiteral(MEET_SOFT_VERSION);
        options.sizes = largemeet::Sizes::tiny();
        QString error;
        ASSERT_TRUE(largemeet::buildLargeMeetDatabase(path, QStringLiteral("pw"), options, &error)) << error.toStdString();
    }
    // The rows of a query as "a|b" texts.
    static QStringList rows(const QString &master, const QString &sql)
    {
        return masterRows(master, sql);
    }
    // Every row of every table but the password record, whose salt is drawn afresh each time.
    static QStringList meetContent(const QString &master)
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("content.db"));
        QStringList content;
        if (!copyDatabasePart(master, copy)) {
            ADD_FAILURE() << "cannot read " << master.toStdString();
            return content;
        }
        withDatabase(copy, [&](const QSqlDatabase &db) {
            QSqlQuery tables(db);
            EXPECT_TRUE(tables.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")));
            while (tables.next()) {
                const QString table = tables.value(0).toString();
                if (table.compare(DbPasswordTable, Qt::CaseInsensitive) == 0)
                    continue;
                content << table << tableRows(db, table);
            }
        });
        return content;
    }
    static int number(const QString &master, const QString &sql)
    {
        const QStringList r = masterRows(master, sql);
        return r.isEmpty() ? -1 : r.first().toInt();
    }

    QTemporaryDir m_dir;
};

// A round (r) of the rounds step: not of a relay the team entries brought, nor of a combined
// event (its total and its sub-events' rounds).
#define LARGE_MEET_GROWN_ROUND \
    "r.roundID < 9 AND NOT EXISTS (SELECT 1 FROM tb_Group g JOIN tb_JBevent j ON j.eventID = r.eventID " \
    "JOIN tb_evID v ON v.evID = j.evID WHERE g.gID = r.gID AND v.mltperson = 1 AND g.gName LIKE '%片区%')"

TEST_F(LargeMeetTest, ReachesEverySizeAsAMasterTheSessionOpens)
{
    const QString master = write(1, QStringLiteral("large.ZD"));
    const largemeet::Sizes sizes = largemeet::Sizes::tiny();
    // The team entries come on top of the sizes: a relay per grown family and sex, and a team
    // of each of their units.
    const int relays = number(master, QStringLiteral("SELECT count(*) FROM tb_Event e JOIN tb_Group g ON g.gID = e.gID "
                                                     "JOIN tb_JBevent j ON j.eventID = e.eventID JOIN tb_evID v ON v.evID = j.evID "
                                                     "WHERE v.mltperson = 1 AND g.gName LIKE '%片区%'"));
    const int teams = number(master, QStringLiteral("SELECT count(*) FROM tb_Ath a JOIN tb_Team t ON t.tID = a.tID "
                                                    "JOIN tb_Group g ON g.gID = t.gID WHERE a.athID < 0 AND g.gName LIKE '%片区%'"));
    EXPECT_GT(relays, 0);
    EXPECT_GT(teams, 0);
    const struct {
        const char *sql;
        int expected;
    } counts[] = {
        {"SELECT count(*) FROM tb_Group WHERE gID > 0", sizes.groups},
        {"SELECT count(*) FROM tb_Team", sizes.teams},
        {"SELECT count(*) FROM tb_Ath WHERE athID > 0", sizes.athletes},
        {"SELECT count(*) FROM tb_Event WHERE sel = 1", sizes.groupEvents + relays},
        // The team entries' relays and the combined events get their rounds on top, and their
        // start lists.
        {"SELECT count(*) FROM tb_ER r WHERE " LARGE_MEET_GROWN_ROUND, sizes.rounds},
        {"SELECT count(*) FROM tb_Sign", sizes.entries + teams},
        {"SELECT count(*) FROM tb_Result r WHERE " LARGE_MEET_GROWN_ROUND, sizes.results},
        // Finals as well as first rounds.
        {"SELECT count(DISTINCT roundID) FROM tb_Result r WHERE " LARGE_MEET_GROWN_ROUND, 2},
    };
    for (const auto &c : counts)
        EXPECT_EQ(number(master, QString::fromUtf8(c.sql)), c.expected) << c.sql;

    EXPECT_TRUE(isCompleteDatabase(master));
    EXPECT_EQ(rows(master, QStringLiteral("SELECT count(*) FROM pragma_foreign_key_check")), QStringList{QStringLiteral("0")});
    const auto trailer = readDbTrailer(aES(), master);
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->gameName, largemeet::LargeMeetName);
    EXPECT_EQ(rows(master, QStringLiteral("SELECT vval FROM tb_sys WHERE Type = '规程' AND Name = 'GameName'")),
              QStringList{largemeet::LargeMeetName});
    EXPECT_EQ(loginOn(master, trailer->password), DbLogin::Accepted);
}

// The sex a group takes athletes of, from its limits per unit; Null for a group that limits
// both sexes or neither.
#define LARGE_MEET_GROUP_SEX \
    "(CASE WHEN IFNULL(g.LRS0, 0) > 0 AND IFNULL(g.LRS1, 0) <= 0 THEN '男' " \
    "WHEN IFNULL(g.LRS1, 0) > 0 AND IFNULL(g.LRS0, 0) <= 0 THEN '女' END)"

TEST_F(LargeMeetTest, GrownRowsHangTogetherAsAMeetsDo)
{
    const QString master = write(1, QStringLiteral("large.ZD"));
    // Both shapes of groups grow: families (a main group over a boys' and a girls' sub-group)
    // and groups of their own.
    EXPECT_GT(number(master, QStringLiteral("SELECT count(*) FROM tb_Group m WHERE m.gName LIKE '%片区%' AND m.gID = m.GgID "
                                            "AND EXISTS (SELECT 1 FROM tb_Group g WHERE g.GgID = m.gID AND g.gID <> m.gID "
                                            "AND " LARGE_MEET_GROUP_SEX " = '男') AND EXISTS (SELECT 1 FROM tb_Group g "
                                            "WHERE g.GgID = m.gID AND g.gID <> m.gID AND " LARGE_MEET_GROUP_SEX " = '女')")),
              0);
    EXPECT_GT(number(master, QStringLiteral("SELECT count(*) FROM tb_Group m WHERE m.gName LIKE '%片区%' AND m.gID = m.GgID "
                                            "AND NOT EXISTS (SELECT 1 FROM tb_Group s WHERE s.GgID = m.gID AND s.gID <> m.gID)")),
              0);
    // Each query lists what breaks a rule; none may.
    const char *broken[] = {
        // A sub-group belongs to a main group.
        "SELECT gID FROM tb_Group g WHERE gID > 0 AND GgID NOT IN (SELECT gID FROM tb_Group WHERE GgID = gID)",
        // An athlete is of the sex its group takes, which the group's limits per unit name (men's
        // in a boys' group, women's in a girls' group); a group limiting neither takes none (team
        // entries aside). Its individual events are of that sex.
        "SELECT a.athID FROM tb_Ath a JOIN tb_Team t ON t.tID = a.tID JOIN tb_Group g ON g.gID = t.gID "
        "WHERE a.athID > 0 AND a.sex IS NOT " LARGE_MEET_GROUP_SEX,
        "SELECT e.gID, e.eventID FROM tb_Event e JOIN tb_Group g ON g.gID = e.gID JOIN tb_JBevent j ON j.eventID = e.eventID "
        "JOIN tb_evID v ON v.evID = j.evID WHERE e.sel = 1 AND v.mltperson = 0 AND substr(v.sex, 1, 1) IS NOT " LARGE_MEET_GROUP_SEX,
        // The entry form takes a family's athletes in its sub-groups only: a main group with
        // sub-groups holds neither athletes nor individual events.
        "SELECT g.gID FROM tb_Group g WHERE g.gID = g.GgID AND EXISTS (SELECT 1 FROM tb_Group s WHERE s.GgID = g.gID "
        "AND s.gID <> g.gID) AND (EXISTS (SELECT 1 FROM tb_Ath a JOIN tb_Team t ON t.tID = a.tID WHERE t.gID = g.gID "
        "AND a.athID > 0) OR EXISTS (SELECT 1 FROM tb_Event e JOIN tb_JBevent j ON j.eventID = e.eventID "
        "JOIN tb_evID v ON v.evID = j.evID WHERE e.gID = g.gID AND e.sel = 1 AND v.mltperson = 0))",
        // A bib number lies in its team's block, and a team number in its group's thousand.
        "SELECT a.athID FROM tb_Ath a JOIN tb_Team t ON t.tID = a.tID "
        "WHERE a.athID > 0 AND (a.athID < CAST(t.sHM AS INTEGER) OR a.athID > CAST(t.eHM AS INTEGER))",
        "SELECT tID FROM tb_Team WHERE tID / 1000 <> gID",
        // Entries are for events the athlete's group holds.
        "SELECT s.athID FROM tb_Sign s JOIN tb_Ath a ON a.athID = s.athID JOIN tb_Team t ON t.tID = a.tID "
        "WHERE s.athID > 0 AND (s.gID <> t.gID OR NOT EXISTS (SELECT 1 FROM tb_Event e "
        "WHERE e.gID = s.gID AND e.eventID = s.eventID AND e.sel = 1))",
        // A result belongs to an entry, and is as long as its event's mask (a row with a status
        // word has none).
        // (A sub-event round's entry is the combined event's: its number is the round's, its sex
        // digit the sub-event's plus three.)
        "SELECT r.athID FROM tb_Result r WHERE NOT EXISTS (SELECT 1 FROM tb_Sign s "
        "WHERE s.athID = r.athID AND s.gID = r.gID AND (s.eventID = r.eventID OR (r.roundID >= 10 "
        "AND s.eventID % 100 = r.roundID AND (s.eventID / 100) % 10 = (r.eventID / 100) % 10 + 3)))",
        "SELECT r.athID FROM tb_Result r JOIN tb_JBevent j ON j.eventID = r.eventID JOIN tb_evID v ON v.evID = j.evID "
        "WHERE IFNULL(r.result, '') <> '' AND length(r.result) <> length(v.RF)",
        // A final after a first round holds no one who had no first-round result, and no final
        // more than eight.
        "SELECT r.athID FROM tb_Result r WHERE r.roundID = 6 AND EXISTS (SELECT 1 FROM tb_ER h WHERE h.gID = r.gID "
        "AND h.eventID = r.eventID AND h.roundID = 0) AND NOT EXISTS (SELECT 1 FROM tb_Result x "
        "WHERE x.gID = r.gID AND x.eventID = r.eventID AND x.roundID = 0 AND x.athID = r.athID)",
        "SELECT gID FROM tb_Result WHERE roundID = 6 GROUP BY gID, eventID HAVING count(*) > 8",
        // Every group has its grade codes, as the groups window gives them.
        "SELECT gID FROM tb_Group g WHERE gID > 0 AND NOT EXISTS (SELECT 1 FROM tb_DJscore d WHERE d.gID = g.gID)",
    };
    for (const char *sql : broken)
        EXPECT_EQ(rows(master, QString::fromUtf8(sql)), QStringList()) << sql;
}

// The timetable step leaves a three-day meet whose every track and field round has a unit, a
// position and a start, and whose events run their rounds in order.
TEST_F(LargeMeetTest, EveryRoundIsPlacedInTheThreeDaysInOrder)
{
    const QString master = write(1, QStringLiteral("timetable.ZD"));
    EXPECT_EQ(number(master, QStringLiteral("SELECT count(*) FROM tb_GC WHERE gcID BETWEEN 1 AND 6")), 6);
    EXPECT_EQ(number(master, QStringLiteral("SELECT count(*) FROM tb_GC WHERE gcID > 6")), 0);
    EXPECT_GT(number(master, QStringLiteral("SELECT count(*) FROM tb_ER WHERE gcID > 0")), 0);
    const char *broken[] = {
        // A track or field round without a unit, a position or a start of its day.
        "SELECT r.gID FROM tb_ER r JOIN vw_XM v ON v.gID = r.gID AND v.eventID = r.eventID WHERE v.TF IN ('径赛', '田赛') "
        "AND (IFNULL(r.gcID, 0) NOT BETWEEN 1 AND 6 OR IFNULL(r.timeID, 0) < 1 OR r.bsTime NOT GLOB '[0-2][0-9]:[0-5][0-9]')",
        // A final before its first round.
        "SELECT f.gID FROM tb_ER f JOIN tb_ER h ON h.gID = f.gID AND h.eventID = f.eventID AND h.roundID < f.roundID "
        "WHERE f.gcID < h.gcID OR (f.gcID = h.gcID AND f.timeID <= h.timeID)",
    };
    for (const char *sql : broken)
        EXPECT_EQ(rows(master, QString::fromUtf8(sql)), QStringList()) << sql;
}

// Every family holds a relay for each sex it has a group for, and every unit of those groups
// enters one team through a team-entry athlete below every other id, as the entry form makes
// them; the team-entry counter lies below them all.
TEST_F(LargeMeetTest, EveryUnitEntersARelayTeam)
{
    const QString master = write(1, QStringLiteral("large.ZD"));
    const char *broken[] = {
        // A family without a team event.
        "SELECT g.GgID FROM tb_Group g WHERE g.gID > 0 AND NOT EXISTS (SELECT 1 FROM tb_Group f "
        "JOIN tb_Event e ON e.gID = f.gID JOIN tb_JBevent j ON j.eventID = e.eventID JOIN tb_evID v ON v.evID = j.evID "
        "WHERE f.GgID = g.GgID AND e.sel = 1 AND v.mltperson = 1)",
        // A unit of a group holding a relay without its one team, or with another.
        "SELECT t.tID FROM tb_Team t JOIN tb_Event e ON e.gID = t.gID JOIN tb_JBevent j ON j.eventID = e.eventID "
        "JOIN tb_evID v ON v.evID = j.evID WHERE v.mltperson = 1 AND e.sel = 1 AND (SELECT count(*) FROM tb_Ath a "
        "JOIN tb_Sign s ON s.athID = a.athID WHERE a.tID = t.tID AND a.athID < 0 AND s.gID = t.gID "
        "AND s.eventID = e.eventID) <> 1",
        // A unit row with two team-entry athletes of one sex and letter: the entry form finds one.
        "SELECT tID FROM tb_Ath WHERE athID < 0 GROUP BY tID, sex, IFNULL(eTeam, '') HAVING count(*) > 1",
        // A team-entry athlete with a name, a letter, the other sex than its relay, or without an entry.
        "SELECT a.athID FROM tb_Ath a WHERE a.athID < 0 AND (a.name <> '' OR a.eTeam <> '' OR NOT EXISTS "
        "(SELECT 1 FROM tb_Sign s JOIN tb_JBevent j ON j.eventID = s.eventID JOIN tb_evID v ON v.evID = j.evID "
        "WHERE s.athID = a.athID AND substr(v.sex, 1, 1) = a.sex))",
    };
    for (const char *sql : broken)
        EXPECT_EQ(rows(master, QString::fromUtf8(sql)), QStringList()) << sql;
    EXPECT_EQ(rows(master, QStringLiteral("SELECT CAST(vval AS INTEGER) = (SELECT min(athID) - 1 FROM tb_Ath) FROM tb_sys "
                                          "WHERE Type = 'TMaID' AND Name = 'TMaID'")),
              QStringList{QStringLiteral("1")});
}

// The entry form shows the large meet whole, as the entries' benchmark times it: every unit of
// every main group with all its athletes, teams and entries, and showing them deletes nothing
// and asks nothing.
TEST_F(LargeMeetTest, TheEntryFormShowsEveryUnitWhole)
{
    const QString path = m_dir.filePath(QStringLiteral("large.db"));
    ASSERT_NO_FATAL_FAILURE(buildDatabase(path));
    withDatabase(path, [&](const QSqlDatabase &db) {
        const QString counts = QStringLiteral("SELECT (SELECT count(*) FROM tb_Ath), (SELECT count(*) FROM tb_Sign), "
                                              "(SELECT count(*) FROM tb_Result)");
        const QStringList before = sqlRows(db, counts);
        MsgBoxHook boxes;
        const EntryFormWalk walk = walkEntryForm(db);
        EXPECT_TRUE(walk.misses.isEmpty()) << walk.misses.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(walk.athletes, sqlValue(db, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID > 0")).toInt());
        EXPECT_EQ(sqlRows(db, counts), before);
        EXPECT_TRUE(boxes.shown().isEmpty());
    });
}

// The officials fill every class as the officials editor leaves them (the working bodies in
// several departments), the day rows follow the meet's dates, and the ceremonies, the daily
// timetable and every day have lines: the order book's chapters have something in each part.
TEST_F(LargeMeetTest, OfficialsFillEveryClassAndEveryDayHasItsLines)
{
    const QString master = write(1, QStringLiteral("large.ZD"));
    EXPECT_EQ(rows(master, QStringLiteral("SELECT DISTINCT cID FROM tb_per ORDER BY cID")), (QStringList{"0", "1", "2", "3"}));
    EXPECT_GE(number(master, QStringLiteral("SELECT count(*) FROM tb_per")), largemeet::Sizes::tiny().officials);
    EXPECT_GE(number(master, QStringLiteral("SELECT count(DISTINCT j.dep) FROM tb_per p JOIN tb_job j ON j.cID = p.cID AND j.R = p.R "
                                            "WHERE p.cID = 1")),
              2);
    EXPECT_GT(number(master, QStringLiteral("SELECT count(*) FROM tb_per WHERE cID >= 2 AND jlID > 0")), 0);
    // Two-character names with two blanks inside, as the editor stores them.
    EXPECT_EQ(rows(master, QStringLiteral("SELECT name FROM tb_per WHERE length(name) < 3")), QStringList());
    // The day rows from two days before the first day to the day after the last.
    const QStringList dates = rows(master, QStringLiteral("SELECT (SELECT vval FROM tb_sys WHERE Name = 'dateS') || '|' || "
                                                          "(SELECT vval FROM tb_sys WHERE Name = 'dateE')"));
    ASSERT_EQ(dates.size(), 1);
    const QDate start = QDate::fromString(dates.first().section(QLatin1Char('|'), 0, 0).left(10), Qt::ISODate);
    const QDate end = QDate::fromString(dates.first().section(QLatin1Char('|'), 1, 1).left(10), Qt::ISODate);
    ASSERT_TRUE(start.isValid() && end.isValid());
    EXPECT_EQ(number(master, QStringLiteral("SELECT count(*) FROM tb_wr WHERE ID > 2")), start.daysTo(end) + 4);
    EXPECT_EQ(rows(master, QStringLiteral("SELECT ID FROM tb_wr w WHERE NOT EXISTS (SELECT 1 FROM tb_wrd d WHERE d.ID = w.ID)")),
              QStringList());
}

// Every unit has leaders and coaches, alike on each of its rows; some are women, some leaders
// also coach, some units bring a doctor: the order book's rosters and counts see each kind.
TEST_F(LargeMeetTest, UnitsHaveTheirStaff)
{
    const QString master = write(1, QStringLiteral("large.ZD"));
    EXPECT_EQ(number(master, QStringLiteral("SELECT count(*) FROM tb_Team WHERE IFNULL(Leader, '') = '' OR IFNULL(coacher, '') = ''")), 0);
    EXPECT_GT(number(master, QStringLiteral("SELECT count(*) FROM tb_Team WHERE coacher LIKE '%(兼)%'")), 0);
    EXPECT_GT(number(master, QStringLiteral("SELECT count(*) FROM tb_Team WHERE Leader LIKE '%(女)%' OR coacher LIKE '%(女)%'")), 0);
    const int doctors = number(master, QStringLiteral("SELECT count(*) FROM tb_Team WHERE IFNULL(Doctor, '') <> ''"));
    EXPECT_GT(doctors, 0);
    EXPECT_LT(doctors, number(master, QStringLiteral("SELECT count(*) FROM tb_Team")));
    // A unit's rows in the groups of its family share their staff.
    EXPECT_EQ(number(master, QStringLiteral("SELECT count(*) FROM (SELECT g.GgID, t.tID % 1000 FROM tb_Team t JOIN tb_Group g ON g.gID = t.gID "
                                            "GROUP BY g.GgID, t.tID % 1000 HAVING count(DISTINCT t.Leader || '/' || t.coacher) > 1)")),
              0);
}

// The order book as booksbench writes it: every chapter ticked, the older layout numbers of the
// sample confirmed as the fullest layouts, and every chapter the program writes is in the book
// (none left out for a missing part of the meet).
TEST_F(LargeMeetTest, TheOrderBookHasEveryChapter)
{
    const QString path = m_dir.filePath(QStringLiteral("large.db"));
    ASSERT_NO_FATAL_FAILURE(buildDatabase(path));
    withDatabase(path, [&](const QSqlDatabase &db) {
        DataAccess da(db);
        QString error;
        EXPECT_EQ(sqlRows(db, QStringLiteral("SELECT DISTINCT chSel FROM tb_book WHERE bID = 1")), QStringList{QStringLiteral("1")});
        EXPECT_EQ(sqlRows(db, QStringLiteral("SELECT Parameter, fName FROM tb_book WHERE bID = 1 AND Parameter <> 0 ORDER BY chP")),
                  (QStringList{QStringLiteral("32|号码＋姓名＋项目"), QStringLiteral("60|号码＋姓名＋单位")}));
        AppContext ctx;
        ctx.setAppPath(m_dir.filePath(QStringLiteral("app")));
        ctx.CurGameName = largemeet::LargeMeetName;
        ctx.BibClothDigits = 4;
        QFile file(m_dir.filePath(QStringLiteral("book.xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        MarkupWriter out(file);
        OrderBookNotes notes;
        MsgBoxHook boxes;
        ASSERT_TRUE(WriteOrderBookMarkup(out, ctx, da, readBookPaper(da).code, bookTableOpen(true), {}, &notes, &error))
            << error.toStdString();
        ASSERT_TRUE(out.finish(&error)) << error.toStdString();
        EXPECT_TRUE(notes.leftOut.isEmpty()) << notes.leftOut.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString markup = fromGb18030(file.readAll());
        for (const QString &title : {RosterChapterName, ScheduleChapterName, HeatChapterName, CountChapterName})
            EXPECT_TRUE(markup.contains(QStringLiteral("<t v='%1'>").arg(title))) << title.toStdString();
        // The officials, the days and the ceremonies head their sections inside the chapter.
        for (const QString &heading : {QStringLiteral("组委会"), QStringLiteral("大会活动日程"), QStringLiteral("开幕式")})
            EXPECT_TRUE(markup.contains(QStringLiteral("v='%1'").arg(heading))) << heading.toStdString();
    });
}

// The awards as the results book's benchmark reads them: some units and athletes awarded, some
// main-group units' coaches chosen from their own lists at their places there; the book with
// every chapter ticked writes the statistics, both award chapters and the announcements.
TEST_F(LargeMeetTest, TheResultsBookHasItsAwardsAndEveryChapter)
{
    const QString path = m_dir.filePath(QStringLiteral("large.db"));
    ASSERT_NO_FATAL_FAILURE(buildDatabase(path));
    withDatabase(path, [&](const QSqlDatabase &db) {
        DataAccess da(db);
        EXPECT_EQ(sqlRows(db, QStringLiteral("SELECT DISTINCT chSel FROM tb_book WHERE bID = 2")), QStringList{QStringLiteral("1")});
        const int teams = sqlRows(db, QStringLiteral("SELECT tID FROM tb_Team")).size();
        const int awarded = sqlRows(db, QStringLiteral("SELECT tID FROM tb_Team WHERE sel = 1")).size();
        EXPECT_GT(awarded, 0);
        EXPECT_LT(awarded, teams);
        EXPECT_FALSE(sqlRows(db, QStringLiteral("SELECT athID FROM tb_Ath WHERE sel = 1 AND athID > 0")).isEmpty());
        EXPECT_FALSE(sqlRows(db, QStringLiteral("SELECT tID FROM tb_ExCoach")).isEmpty());
        QStringList strayCoaches;
        for (const QString &row : sqlRows(db, QStringLiteral("SELECT C.Coach, C.Pos, T.coacher, G.GgID = G.gID FROM tb_ExCoach AS C"
                                                              " JOIN tb_Team AS T ON T.tID = C.tID JOIN tb_Group AS G ON G.gID = T.gID"))) {
            const QStringList f = row.split(QLatin1Char('|'));
            if (f.value(3) != QStringLiteral("1") || splitCoachList(f.value(2)).value(f.value(1).toInt()) != f.value(0))
                strayCoaches << row;
        }
        EXPECT_TRUE(strayCoaches.isEmpty()) << strayCoaches.join(QLatin1Char('\n')).toStdString();

        StatsEngine engine(da);
        QString error;
        ASSERT_TRUE(engine.run(true, &error)) << error.toStdString();
        AppContext ctx;
        ctx.CurGameName = largemeet::LargeMeetName;
        ctx.BibClothDigits = 4;
        QFile file(m_dir.filePath(QStringLiteral("results.xml")));
        MarkupWriter out(file);
        MsgBoxHook boxes;
        ASSERT_TRUE(OpenSubEventNames(&da, true));
        ASSERT_TRUE(WriteResultsBookMarkup(out, ctx, engine, QStringLiteral("A4"), BookAnnouncements{true, {}}, {}, &error))
            << error.toStdString();
        OpenSubEventNames(nullptr, false);
        const QString markup = out.text();
        out.discard();
        for (const QString &title : {QStringLiteral("体育道德风尚奖"), QStringLiteral("优秀教练员"), QStringLiteral("成绩公告"),
                                     QStringLiteral("破纪录统计表")})
            EXPECT_TRUE(markup.contains(QStringLiteral("<t v='%1'>").arg(title))) << title.toStdString();
        for (const QString &table : {QStringLiteral("团体总分统计表"), QStringLiteral("男子总分统计表"), QStringLiteral("女子奖牌统计表"),
                                     QStringLiteral("项目名次统计表")})
            EXPECT_TRUE(markup.contains(table + QStringLiteral("'>"))) << table.toStdString();
    });
}

TEST_F(LargeMeetTest, TheSeedDecidesTheMeet)
{
    const QString first = write(7, QStringLiteral("first.ZD"));
    const QString again = write(7, QStringLiteral("again.ZD"));
    const QString other = write(8, QStringLiteral("other.ZD"));
    const QStringList content = meetContent(first);
    ASSERT_GT(content.size(), largemeet::Sizes::tiny().results);
    EXPECT_EQ(content, meetContent(again));
    // The same password and key, enciphered alike.
    EXPECT_EQ(readAll(first).right(DbTrailerSize), readAll(again).right(DbTrailerSize));
    const QString names = QStringLiteral("SELECT a.name FROM tb_Ath a JOIN tb_Team t ON t.tID = a.tID "
                                         "JOIN tb_Group g ON g.gID = t.gID WHERE g.gName LIKE '%片区%' ORDER BY a.athID");
    EXPECT_NE(rows(first, names), rows(other, names));
}

} // namespace
