// The schema upgrade at every meet entry: steps chosen by the stored stamp and run in order, each
// in one transaction with its stamp; a failing step undone and reported while the meet still
// opens; the repairs of every open; and the combined-event totals' competition units.
#include "support/meetdbtest.h"
#include "support/msgboxhook.h"

#include "core/dataaccess.h"
#include "meetdb/schemacreate.h"
#include "meetdb/tablerebuild.h"
#include "meetdb/upgrade.h"

#include <QSqlQuery>
#include <stdexcept>

namespace {

// The version given to LiveUpDateDB by the fixture's upgrade helpers. ProgramVersionTest fills in
// its own UpgradeOptions, because there the version is the thing that varies.
const QString kSoftVer = QStringLiteral("2025.3.25");

// Builds a step that records its stamp when it completes. The stamp text is the name without its
// first four characters, so "UpDB090414" gives "090414" with its leading zero, which the number
// 90414 cannot carry. The name must therefore begin with a four-character prefix. Steps that write
// no stamp are built by hand in the tests.
UpgradeStep testStep(qint64 stamp, const QString &name, std::function<StepResult(UpgradeContext &)> run,
                     StepKeys keys = StepKeys::Enforced)
{
    return UpgradeStep{stamp, name.mid(4), name, true, keys, std::move(run)};
}

// Names a parameterised case by its label.
template <class Case>
std::string caseLabel(const testing::TestParamInfo<Case> &info)
{
    return info.param.label;
}

} // namespace

// Joins the DataAccess under test to the database the fixture's queries read, so the checks see
// the same connection the upgrade worked on. The message box hook is a member, so it is in place
// for the whole test and a test can also assert that no box appeared.
class UpgradeTest : public MeetDbTest {
protected:
    void SetUp() override
    {
        MeetDbTest::SetUp();
        m_da.setDatabase(db());
    }

    // Makes one meet entry with the given step table. An empty list is useful in itself: no step
    // runs, and what remains is the work done at every open, which is how the repair tests below
    // isolate it.
    UpgradeOutcome upgrade(const QList<UpgradeStep> &steps, const SubEventRoutines &subEvents = {})
    {
        UpgradeOptions options;
        options.SoftVer = kSoftVer;
        options.steps = steps;
        options.subEvents = subEvents;
        return LiveUpDateDB(m_da, options);
    }
    // The program's own table.
    UpgradeOutcome upgrade() { return upgrade(upgradeSteps()); }

    // Deletes the old row first, so that one stamp row at most is left. A null string means no
    // stamp row at all; an empty but non-null string would still write a row.
    void setStamp(const QString &stamp)
    {
        exec({"DELETE FROM tb_sys WHERE Type = 'LUDB'"});
        if (!stamp.isNull())
            exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('LUDB', 'Ver', '%1')").arg(stamp)});
    }
    QString stamp() { return value("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'").toString(); }
    // A missing column comes back as a text instead of ending the test, so the comparison fails
    // with "<missing>" beside the type that was expected.
    QString declaredType(const QString &table, const QString &column)
    {
        const auto c = liveColumn(db(), table, column);
        return c ? jetTypeText(c->type) : QStringLiteral("<missing>");
    }
    // In SQLite this setting belongs to the connection and not to the file, so it has to be asked
    // on the connection the upgrade used.
    bool foreignKeysOn() { return value("PRAGMA foreign_keys").toInt() == 1; }
    // Finds out by trying: SQLite cannot begin a transaction inside another, so a refused begin
    // means one is still open. When the begin succeeds it is rolled back at once, and the probe
    // leaves nothing open behind it.
    bool inTransaction() { return !db().transaction() || !db().rollback(); }

    DataAccess m_da;
    MsgBoxHook m_boxes;
};

// --- Steps chosen by the stamp -------------------------------------------------------------

TEST_F(UpgradeTest, ADatabaseOneStepOlderIsBroughtToTheCurrentStamp)
{
    fillSmallMeet();
    // Takes the table back to the layout before step 20250219, which adds this column. The stamp
    // 20230910 set next lies below 20250219, so both parts of that step are due.
    exec({"ALTER TABLE tb_Team DROP COLUMN bcPWS"});
    setStamp("20230910");
    const QStringList teams = rows("SELECT tID, gID, tName FROM tb_Team ORDER BY tID");

    const UpgradeOutcome out = upgrade();

    EXPECT_FALSE(out.failed) << out.error.toStdString();
    EXPECT_EQ(out.storedStamp, 20230910);
    // The step 20250219 comes in two parts under one stamp. UpDB20250325 runs too but records
    // nothing, which is why the stamp checked next is 20250219 and not 20250325.
    EXPECT_EQ(out.stepsRun, QStringList({"UpDB20250219Schema", "UpDB20250219", "UpDB20250325"}));
    EXPECT_EQ(stamp(), "20250219");
    EXPECT_EQ(declaredType("tb_Team", "bcPWS"), "TEXT(8)");
    EXPECT_EQ(rows("SELECT tID, gID, tName, bcPWS FROM tb_Team ORDER BY tID"),
              QStringList({"1001|1|一中|", "2001|2|一中|"}));
    EXPECT_EQ(rows("SELECT tID, gID, tName FROM tb_Team ORDER BY tID"), teams);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(UpgradeTest, ACurrentDatabaseRunsOnlyTheWorkOfEveryOpen)
{
    fillSmallMeet();
    setStamp("20250219");
    // The counting step carries exactly the stored stamp. Only steps above the stored stamp are
    // due, so an equal one must not run, and the counter stays at 0 through both opens.
    int olderRuns = 0;
    QList<UpgradeStep> steps = {testStep(20250219, "UpDB20250219", [&](UpgradeContext &) {
        ++olderRuns;
        return StepResult::done();
    })};
    steps << upgradeSteps();

    const UpgradeOutcome first = upgrade(steps);
    // The listings are taken between the two opens and not before the first, since the first open
    // may still add settings rows of its own, such as the program version. From then on another
    // open must change neither schema nor settings.
    const QString schema = schemaListing(db());
    const QStringList settings = tableRows(db(), "tb_sys");
    const UpgradeOutcome second = upgrade(steps);

    EXPECT_EQ(olderRuns, 0);
    EXPECT_EQ(first.stepsRun, QStringList{"UpDB20250325"});
    EXPECT_EQ(second.stepsRun, QStringList{"UpDB20250325"});
    EXPECT_EQ(stamp(), "20250219");
    EXPECT_EQ(schemaListing(db()), schema);
    EXPECT_EQ(tableRows(db(), "tb_sys"), settings);
    EXPECT_TRUE(foreignKeysOn());
    // The every-open repairs: the placeholder counter lies below the team-entry athlete -1.
    EXPECT_EQ(second.NextTmpAthID, -2);
}

struct StampCase {
    const char *label;
    QString stored;            // null: no stamp row
    QStringList seen;          // each step as it starts: its name and the stamp row it finds
    QString finalStamp;
};

class StampDispatchTest : public UpgradeTest, public testing::WithParamInterface<StampCase> {};

TEST_P(StampDispatchTest, RunsTheStepsAboveTheStoredStampInOrder)
{
    setStamp(GetParam().stored);
    QStringList seen;
    // Each recorded step notes the stamp row it finds when it starts. An entry such as
    // "090414:090323" therefore proves two things: the steps ran in order, and the stamp of the
    // one before was already stored. The name is captured by value because the inner function
    // outlives the call that made it.
    const auto recorder = [&](const QString &name) {
        return [&seen, this, name](UpgradeContext &) {
            const QVariant row = value("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'");
            seen << name + ":" + (row.isNull() ? QStringLiteral("-") : row.toString());
            return StepResult::done();
        };
    };
    QList<UpgradeStep> steps;
    // Number and text are given apart because the early stamps begin with a zero: the row holds
    // "090323", while the comparison works with 90323.
    const std::pair<qint64, const char *> stamps[] = {
        {90323, "090323"}, {90414, "090414"}, {100423, "100423"}, {101018, "101018"}, {20250219, "20250219"}};
    for (const auto &[stampValue, text] : stamps)
        steps << testStep(stampValue, QStringLiteral("UpDB") + text, recorder(text));
    // Modelled on the step of every open: it has the highest stamp but writes none. The next entry
    // thus finds 20250219 stored and runs it again.
    steps << UpgradeStep{20250325, "20250325", "UpDB20250325", false, StepKeys::Suspended, recorder("20250325")};

    upgrade(steps);

    EXPECT_EQ(seen, GetParam().seen);
    EXPECT_EQ(stamp(), GetParam().finalStamp);
}

// The last step runs in most cases because its 20250325 is above the 20250219 stored by then. A
// stored 20260101 is above that too, so in that case not even the step of every open runs and the
// stamp stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Stamps, StampDispatchTest,
    testing::Values(
        StampCase{"NoStampRowRunsEveryStep", QString(),
                  {"090323:-", "090414:090323", "100423:090414", "101018:100423", "20250219:101018",
                   "20250325:20250219"},
                  "20250219"},
        // A first-layout stamp is deleted before the steps and written afresh by the next one.
        StampCase{"BaselineStampIsRewritten", "090323",
                  {"090414:-", "100423:090414", "101018:100423", "20250219:101018", "20250325:20250219"},
                  "20250219"},
        // 110423 stands for 100423: step 100423 is skipped, every later step runs.
        StampCase{"MistakenStampCountsAs100423", "110423",
                  {"101018:100423", "20250219:101018", "20250325:20250219"}, "20250219"},
        StampCase{"CurrentStampRunsTheEveryOpenStep", "20250219", {"20250325:20250219"}, "20250219"},
        // Six-digit stamps are below every eight-digit one.
        StampCase{"SixDigitStampIsBelowEightDigitOnes", "190102", {"20250219:190102", "20250325:20250219"},
                  "20250219"},
        StampCase{"NewerProgramsStampRunsNothing", "20260101", {}, "20260101"}),
    caseLabel<StampCase>);

// A step may come in parts of one stamp: only the last part records it.
TEST_F(UpgradeTest, StepTableIsInStampOrderAndOnlyTheLastStepOrAFirstPartWritesNoStamp)
{
    const QList<UpgradeStep> &steps = upgradeSteps();
    // With an empty table both loops below would pass without checking anything.
    ASSERT_FALSE(steps.isEmpty());
    for (qsizetype i = 1; i < steps.size(); ++i) {
        // Two neighbours may share a stamp only when the earlier one does not write it. If the
        // first part recorded the stamp and the second then failed, the next open would find the
        // stamp stored and skip the second part for good.
        const bool partOfOne = steps.at(i - 1).stamp == steps.at(i).stamp && !steps.at(i - 1).writesStamp;
        if (!partOfOne)
            EXPECT_LT(steps.at(i - 1).stamp, steps.at(i).stamp) << steps.at(i).name.toStdString();
    }
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const UpgradeStep &step = steps.at(i);
        EXPECT_EQ(stampNumber(step.stampText), step.stamp) << step.name.toStdString();
        const bool last = i == steps.size() - 1;
        // A first part is recognised by its successor, which has the same stamp and writes it.
        // Such a part and the last step of the table must write no stamp, and every other step
        // must.
        const bool firstPart = !last && steps.at(i + 1).stamp == step.stamp && steps.at(i + 1).writesStamp;
        EXPECT_EQ(step.writesStamp, !last && !firstPart) << step.name.toStdString();
    }
}

// --- Failing and refusing steps --------------------------------------------------------------

struct FailureCase {
    const char *label;
    // Whether foreign keys are enforced or suspended while the failing step runs. They must be on
    // again afterwards in both cases.
    StepKeys keys;
    // True when the step fails by an exception, false when it returns a failed result. Both must
    // end in the same box with the same text.
    bool throws;
};

class FailingStepTest : public UpgradeTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailingStepTest, ShowsItsBoxUndoesItselfAndTheMeetStillOpens)
{
    fillSmallMeet();
    setStamp("20230910");
    bool laterStepRan = false;
    const FailureCase c = GetParam();
    const QList<UpgradeStep> steps = {
        testStep(20250219, "UpDB20250219",
                 [c](UpgradeContext &ctx) {
                     // Both statements succeed before the step fails, so there is real work to
                     // undo: an added row and an emptied athlete table. The checks below expect no
                     // 'half' row and all 3 athletes.
                     ctx.da.ExecSql("INSERT INTO tb_sys (Type, Name, vval) VALUES ('half', 'done', '1')");
                     ctx.da.ExecSql("DELETE FROM tb_Ath");
                     if (c.throws)
                         throw std::runtime_error("disk on fire");
                     return StepResult::failed("disk on fire");
                 },
                 c.keys),
        UpgradeStep{20250325, "20250325", "UpDB20250325", false, StepKeys::Enforced, [&](UpgradeContext &) {
                        // A failure ends the run of steps, so this later one must not start. A
                        // refusal is different: there the following steps still run, as the next
                        // test shows.
                        laterStepRan = true;
                        return StepResult::done();
                    }},
    };

    const UpgradeOutcome out = upgrade(steps);

    EXPECT_TRUE(out.failed);
    EXPECT_FALSE(out.damagedDb);
    // Asserted rather than expected, because first() on an empty list is not allowed.
    ASSERT_EQ(m_boxes.shown().size(), 1);
    const ShownBox box = m_boxes.shown().first();
    EXPECT_EQ(box.title, "运动会数据升级出现未知错误-8");
    EXPECT_EQ(box.style, MsgCritical);
    EXPECT_EQ(box.prompt, "UpDB20250219: disk on fire\r\n\r\n请联系软件企业微信客服解决问题。");
    EXPECT_FALSE(laterStepRan);
    EXPECT_EQ(stamp(), "20230910");
    EXPECT_EQ(count("tb_sys", "Type = 'half'"), 0);
    EXPECT_EQ(count("tb_Ath"), 3);
    // The meet opens all the same: the connection is usable, nothing left open, relations on.
    EXPECT_FALSE(inTransaction());
    // SQLite ignores a change of this setting inside an open transaction. Where the step ran with
    // relations suspended, they can only come back on once its transaction has ended.
    EXPECT_TRUE(foreignKeysOn());
    EXPECT_TRUE(m_da.ExecSql("UPDATE tb_Team SET tName = '二中' WHERE tID = 1001"));
}

INSTANTIATE_TEST_SUITE_P(Failures, FailingStepTest,
                         testing::Values(FailureCase{"ReportedFailure", StepKeys::Enforced, false},
                                         FailureCase{"ThrownError", StepKeys::Enforced, true},
                                         FailureCase{"FailureWhileRelationsSuspended", StepKeys::Suspended, false}),
                         caseLabel<FailureCase>);

// The refused step's row is undone and no failure is reported, yet the next step writes 140224. As
// that is above 101018, later opens no longer try the refused step.
TEST_F(UpgradeTest, ARefusedStepKeepsNothingAndTheNextStepsRun)
{
    setStamp("100423");
    const QList<UpgradeStep> steps = {
        testStep(101018, "UpDB101018",
                 [](UpgradeContext &ctx) {
                     ctx.da.ExecSql("INSERT INTO tb_sys (Type, Name, vval) VALUES ('half', 'done', '1')");
                     return StepResult::refused();
                 }),
        testStep(140224, "UpDB140224", [](UpgradeContext &) { return StepResult::done(); }),
    };

    const UpgradeOutcome out = upgrade(steps);

    EXPECT_FALSE(out.failed);
    EXPECT_EQ(out.stepsRefused, QStringList{"UpDB101018"});
    EXPECT_EQ(out.stepsRun, QStringList{"UpDB140224"});
    EXPECT_EQ(count("tb_sys", "Type = 'half'"), 0);
    EXPECT_EQ(stamp(), "140224");
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

TEST_F(UpgradeTest, UnreadableSettingsMeanADamagedCopyAndNothingRuns)
{
    // Without this table there is no stamp to choose steps by. The outcome reports damagedDb, no
    // step starts and no box is shown.
    exec({"DROP TABLE tb_sys"});
    bool ran = false;
    const UpgradeOutcome out = upgrade({testStep(20250219, "UpDB20250219", [&](UpgradeContext &) {
        ran = true;
        return StepResult::done();
    })});
    EXPECT_TRUE(out.damagedDb);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(m_boxes.shown().isEmpty());
}

// --- The program version ---------------------------------------------------------------------

struct VersionCase {
    const char *label;
    QString stored;   // null: no zevVer row
    QString softVer;
    QString expected;
};

class ProgramVersionTest : public UpgradeTest, public testing::WithParamInterface<VersionCase> {};

TEST_P(ProgramVersionTest, KeepsTheNewestVersionThatOpenedTheFile)
{
    if (!GetParam().stored.isNull())
        exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('zevVer', 'zevVer', '%1')")
                  .arg(GetParam().stored)});
    // The options are built here because the fixture's helpers fix the version. The step list is
    // empty, so the version row must be kept up to date at every open and not by a step.
    UpgradeOptions options;
    options.SoftVer = GetParam().softVer;
    options.steps = {};
    LiveUpDateDB(m_da, options);
    EXPECT_EQ(rows("SELECT vval FROM tb_sys WHERE Type = 'zevVer'"), QStringList{GetParam().expected});
}

// The change from "9.9.9" to "10.0.0" also needs a comparison by number: as text "9" sorts after
// "1", and the older version would wrongly stay.
INSTANTIATE_TEST_SUITE_P(
    Versions, ProgramVersionTest,
    testing::Values(VersionCase{"MissingRowIsAdded", QString(), "2025.3.25", "2025.3.25"},
                    VersionCase{"OlderVersionIsReplaced", "9.9.9", "10.0.0", "10.0.0"},
                    // Compared as numbers: 10 is above 3, so the newer program's version stays.
                    VersionCase{"NewerVersionStays", "2025.10.1", "2025.3.25", "2025.10.1"},
                    VersionCase{"SameVersionStays", "2025.3.25", "2025.3.25", "2025.3.25"}),
    caseLabel<VersionCase>);

// --- Repairs of every open -------------------------------------------------------------------

struct CounterCase {
    const char *label;
    QString stored;            // null: no TMaID row
    QStringList athIDs;
    qint64 next;
};

class PlaceholderCounterTest : public UpgradeTest, public testing::WithParamInterface<CounterCase> {};

TEST_P(PlaceholderCounterTest, StaysBelowEveryAthleteId)
{
    // The group and the team come first, since the athletes refer to team 1001 and foreign keys
    // are enforced.
    exec({"INSERT INTO tb_Group (gID, gName, GgID) VALUES (1, '甲组', 1)",
          "INSERT INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')"});
    for (const QString &id : GetParam().athIDs)
        exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name) VALUES (%1, 1001, '')").arg(id)});
    if (!GetParam().stored.isNull())
        exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('TMaID', 'TMaID', '%1')")
                  .arg(GetParam().stored)});

    const UpgradeOutcome out = upgrade({});

    // The number handed to the program and the stored row must agree, even when the row was
    // missing before.
    EXPECT_EQ(out.NextTmpAthID, GetParam().next);
    EXPECT_EQ(rows("SELECT vval FROM tb_sys WHERE Type = 'TMaID' AND Name = 'TMaID'"),
              QStringList{QString::number(GetParam().next)});
}

// With ids -7 and 11 the smallest is -7, so a counter of -1 drops to -8. Positive ids have no
// influence: 1000000 leaves -1 alone. Without athletes -5 is kept and not raised to -1.
INSTANTIATE_TEST_SUITE_P(
    Counters, PlaceholderCounterTest,
    testing::Values(CounterCase{"LoweredBelowTheSmallestId", "-1", {"-7", "11"}, -8},
                    CounterCase{"KeptWhenOnlyAthletesExist", "-1", {"1000000"}, -1},
                    CounterCase{"KeptWithoutAthletes", "-5", {}, -5},
                    CounterCase{"MissingRowIsCreated", QString(), {"-3"}, -4},
                    // 0 is no placeholder id: the counter starts again at -1.
                    CounterCase{"NonNegativeValueCountsAsMinusOne", "0", {}, -1}),
    caseLabel<CounterCase>);

TEST_F(UpgradeTest, BibClothDigitsComeFromTheNameOfTheRow)
{
    EXPECT_EQ(upgrade({}).BibClothDigits, std::nullopt);
    // The digit count stands in the Name column while vval is empty, so reading the value column
    // would find nothing. Without such a row the result is nullopt, not 0.
    exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('uHMWS', '4', '')"});
    EXPECT_EQ(upgrade({}).BibClothDigits, 4);
}

TEST_F(UpgradeTest, SettingsCleanUpRunsOnceAllOrNothing)
{
    // Holds rows that must go (oBook, QNF, ABCD, 123), rows with an empty or NULL Name, which take
    // their Type as Name, and one row to leave alone. ABC and 321 are not put in here; they appear
    // through the clean-up.
    exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('oBook', 'Date', 'x'), ('QNF', 'QNF', ''),"
          " ('ABCD', 'ABCD', ''), ('123', '123', ''), ('Sound', '', '1'), ('GameName', NULL, '运动会'),"
          " ('keep', 'keep', 'k')"});

    upgrade({});
    // The version and counter rows are left out because every open keeps them. The expected order
    // has "keep" before "Sound", which holds only while Type sorts without regard to case.
    const QStringList after = rows("SELECT Type, Name FROM tb_sys WHERE Type NOT IN ('zevVer', 'TMaID')"
                                   " ORDER BY Type, Name");
    EXPECT_EQ(after, QStringList({"321|321", "ABC|ABC", "GameName|GameName", "keep|keep", "Sound|Sound"}));

    // With both markers present, the clean-up leaves later rows alone.
    exec({"INSERT INTO tb_sys (Type, Name, vval) VALUES ('later', '', ''), ('QNF', 'QNF', '')"});
    upgrade({});
    EXPECT_EQ(count("tb_sys", "Type = 'later' AND Name = ''"), 1);
    EXPECT_EQ(count("tb_sys", "Type = 'QNF'"), 1);
}

// Widths of an older layout: the every-open widening of the identity card number and the
// widths and column of the last step; run twice, the second open changes nothing.
TEST_F(UpgradeTest, EveryOpenWorkMendsAnOlderLayoutOnceAndKeepsEveryRow)
{
    fillSmallMeet();
    setStamp("20250219");
    QString error;
    // Columns are made narrower than the current layout, so each widening has something to do. The
    // stamp is already 20250219, which leaves the work to the repairs of every open and to
    // UpDB20250325.
    const std::tuple<const char *, const char *, const char *> narrowed[] = {
        {"tb_Ath", "s", "TEXT(18)"}, {"tb_ComGTeam", "Poss", "TEXT(50)"}, {"tb_recordlist", "athletic", "TEXT(20)"},
        {"tb_Team", "PossJL", "TEXT(50)"}, {"tb_ComGTeam", "PossJL", "TEXT(50)"}};
    for (const auto &[table, column, type] : narrowed)
        ASSERT_TRUE(changeColumnType(db(), table, column, type, &error)) << error.toStdString();
    exec({"ALTER TABLE tb_Group DROP COLUMN ZFUpTime"});
    // The list reaches beyond the altered tables to those holding athlete or team ids. In SQLite,
    // dropping a parent table with foreign keys on first deletes its rows, and that can cascade,
    // so a careless rebuild would show up as lost rows here.
    const QStringList tables = {"tb_Ath", "tb_Team", "tb_ComGTeam", "tb_ComGTeams", "tb_recordlist", "tb_Result",
                                "tb_Sign", "tb_BC", "tb_TeamLD"};
    // Taken after the narrowing, so any difference comes from the upgrade. tb_Group is not
    // compared this way because it gains the column ZFUpTime; its rows are checked on their own.
    QMap<QString, QStringList> before;
    for (const QString &t : tables)
        before[t] = tableRows(db(), t);

    const UpgradeOutcome first = upgrade();

    EXPECT_FALSE(first.failed) << first.error.toStdString();
    EXPECT_EQ(declaredType("tb_Ath", "s"), "TEXT(20)");
    EXPECT_EQ(declaredType("tb_ComGTeam", "Poss"), "TEXT(180)");
    EXPECT_EQ(declaredType("tb_recordlist", "athletic"), "TEXT(26)");
    EXPECT_EQ(declaredType("tb_Team", "PossJL"), "TEXT(100)");
    EXPECT_EQ(declaredType("tb_ComGTeam", "PossJL"), "TEXT(100)");
    EXPECT_EQ(rows("SELECT gID, ZFUpTime FROM tb_Group ORDER BY gID"), QStringList({"0|", "1|", "2|"}));
    EXPECT_EQ(rows("SELECT vval FROM tb_sys WHERE Type = 'ZFUp' AND Name = 'Rsyn'"), QStringList{"1"});
    for (const QString &t : tables)
        EXPECT_EQ(tableRows(db(), t), before[t]) << t.toStdString();
    EXPECT_TRUE(foreignKeysOn());
    // The check returns one row for each broken reference, so an empty value means there is none.
    EXPECT_EQ(value("PRAGMA foreign_key_check").toString(), QString());
    // Relations still cascade after the rebuilds.
    exec({"DELETE FROM tb_Team WHERE tID = 2001"});
    EXPECT_EQ(count("tb_Ath", "tID = 2001"), 0);

    const QString schema = schemaListing(db());
    const QStringList settings = tableRows(db(), "tb_sys");
    upgrade();
    EXPECT_EQ(schemaListing(db()), schema);
    EXPECT_EQ(tableRows(db(), "tb_sys"), settings);
}

TEST_F(UpgradeTest, SubEventIdsGetTheirTypeAndRelationBack)
{
    fillSmallMeet();
    std::optional<LiveTable> live = readLiveTable(db(), "tb_comsubevent");
    ASSERT_TRUE(live);
    const SchemaColumn *subevID = live->table.column("subevID");
    // The pointer leads into the definition held by live, so the wrong type goes straight into
    // what rebuildTable receives. Together with the relation removed next, this yields the damaged
    // table the repair must recognise.
    const_cast<SchemaColumn *>(subevID)->type = ColumnType{JetType::Integer, 0};
    live->relations.removeIf([](const SchemaRelation &r) { return r.name == "FKsubevID_comsubevent"; });
    QString error;
    ASSERT_TRUE(rebuildTable(db(), *live, &error)) << error.toStdString();

    upgrade({});

    EXPECT_EQ(declaredType("tb_comsubevent", "subevID"), "SMALLINT");
    const std::optional<LiveTable> after = readLiveTable(db(), "tb_comsubevent");
    ASSERT_TRUE(after);
    // The relation is found by its parent table and child column and not by its name, so the test
    // does not depend on what the repair calls it.
    EXPECT_TRUE(std::any_of(after->relations.begin(), after->relations.end(), [](const SchemaRelation &r) {
        return r.parentTable.compare("tb_evID", Qt::CaseInsensitive) == 0 && r.childColumns == QStringList{"subevID"};
    }));
    EXPECT_EQ(rows("SELECT evID, subevID FROM tb_comsubevent"), QStringList{"410|101"});
}

TEST_F(UpgradeTest, SubEventRoutinesRunAfterTheSteps)
{
    QStringList calls;
    // The braces fill the routines by position, first UpgradeSubEvents and then
    // PurgeSubEventRounds. With a complete table only the second is called; once SSevID is dropped
    // below, the first is called too, and before it.
    const SubEventRoutines routines{[&](DataAccess &) { calls << "UpgradeSubEvents"; },
                                    [&](DataAccess &) { calls << "PurgeSubEventRounds"; }};
    upgrade({}, routines);
    EXPECT_EQ(calls, QStringList{"PurgeSubEventRounds"});

    calls.clear();
    exec({"ALTER TABLE tb_comsubevent DROP COLUMN SSevID"});
    upgrade({}, routines);
    EXPECT_EQ(calls, QStringList({"UpgradeSubEvents", "PurgeSubEventRounds"}));
}

// --- Combined-event totals ----------------------------------------------------------------------

class CombinedTotalsTest : public UpgradeTest {
protected:
    void SetUp() override
    {
        UpgradeTest::SetUp();
        fillSmallMeet();
        // Group 2's decathlon (410) has sub-event rounds 10 in units 1 (60 m) and 3 (100 m);
        // group 1 holds the decathlon without any sub-event round scheduled yet.
        exec({"INSERT INTO tb_ER (gID, eventID, roundID, roundName, gN, gcID) VALUES (2, 1102, 10, '1/2', 1, 3)",
              "UPDATE tb_ER SET athN = 5, gcID = 0 WHERE gID = 2 AND roundID = 9",
              "INSERT INTO tb_Event (gID, eventID, sel, jfBS) VALUES (1, 1410, 1, 1), (1, 1101, 0, 1)",
              "INSERT INTO tb_ER (gID, eventID, roundID, roundName, athN, gcID) VALUES (1, 1410, 9, '总分', 4, 7),"
              " (1, 1101, 10, '1/1', 1, 0)"});
    }
    // Round 9 holds a combined event's total. The data has one such round per group, so ordering
    // by group gives a fixed listing.
    QStringList totals() { return rows("SELECT gID, eventID, gcID FROM tb_ER WHERE roundID = 9 ORDER BY gID"); }
};

TEST_F(CombinedTotalsTest, TotalsTakeTheUnitOfTheirLastSubEvent)
{
    // Group 2's sub-event rounds lie in units 1 and 3, so its total goes from unit 0 to 3.
    ASSERT_TRUE(SetER9gcID(m_da));
    // Group 1's only sub-event round is unscheduled: its total goes to unit 0 as well.
    EXPECT_EQ(totals(), QStringList({"1|1410|0", "2|1410|3"}));
    // A second call must find every total already in place and leave the whole table alone, not
    // just the unit numbers.
    const QStringList rounds = tableRows(db(), "tb_ER");
    ASSERT_TRUE(SetER9gcID(m_da));
    EXPECT_EQ(tableRows(db(), "tb_ER"), rounds);
}

TEST_F(CombinedTotalsTest, TotalsWithoutAthletesOrSubEventRoundsKeepTheirUnit)
{
    // Each group fails one condition only. Group 2 still has its sub-event rounds in units 1 and 3
    // but no athletes in the total, so 5 stays. Group 1 has 4 athletes but loses its only
    // sub-event round, so 7 stays.
    exec({"UPDATE tb_ER SET athN = 0 WHERE gID = 2 AND roundID = 9",
          "UPDATE tb_ER SET gcID = 5 WHERE gID = 2 AND roundID = 9",
          "DELETE FROM tb_ER WHERE gID = 1 AND roundID = 10"});
    ASSERT_TRUE(SetER9gcID(m_da));
    EXPECT_EQ(totals(), QStringList({"1|1410|7", "2|1410|5"}));
}
