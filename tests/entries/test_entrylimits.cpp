// The entry limits as plain functions: the limits in force for a block and an event cell, the
// size of a unit's team, the rules of entering an event and the recheck when a test entrant
// becomes a normal athlete; every refusal word for word, through the message-box hook.
#include "entries/entrylimits.h"

#include "core/msgbox.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

const QString kMen = QStringLiteral("男");
const QString kWomen = QStringLiteral("女");

GroupLimitRecord limitRecord(const char *name, int gID)
{
    GroupLimitRecord r;
    r.gName = QString::fromUtf8(name);
    r.gID = gID;
    return r;
}

// A unit of the family 甲组 (gID 1) with the sub-groups 甲组A (2) and 甲组B (3); its rows
// are 1001, 2001 and 3001.
struct LimitUnit {
    GroupLimitRecord main = limitRecord("甲组", 1);
    GroupLimitRecord subA = limitRecord("甲组A", 2);
    GroupLimitRecord subB = limitRecord("甲组B", 3);
    bool withSubGroups = true;
    bool testAllowed = false;
    UnitLimitRows rows;
    qint64 nextId = 1;

    UnitLimits unit() const
    {
        QList<GroupLimitRecord> records{main};
        if (withSubGroups)
            records << subA << subB;
        return {FamilyLimits::of(1, main.gName, records), rows, testAllowed};
    }
    // n athletes of a sex in a unit row; their ids in order.
    QList<qint64> add(int n, const QString &sex, int tID, bool test = false)
    {
        QList<qint64> ids;
        for (int i = 0; i < n; ++i) {
            ids << nextId;
            rows.athletes.append({nextId, tID, sex, QStringLiteral("队员%1").arg(nextId) + (test ? QStringLiteral("◆") : QString())});
            ++nextId;
        }
        return ids;
    }
    // Entries of athletes in an event of a group under a team letter.
    void enter(const QList<qint64> &ids, int gID, int eventID, const QString &eTeam = QString())
    {
        for (const qint64 id : ids) {
            for (const UnitAthlete &a : rows.athletes)
                if (a.athID == id)
                    rows.entries.append({id, gID, eventID, eTeam, a.sex, a.tID, a.testEntrant()});
        }
    }
    LimitsInForce limits(const QString &group, const QString &sex, const QString &cellData = QString()) const
    {
        LimitsInForce l;
        LoadGroupLimits(l, unit().family, group, sex);
        if (!cellData.isEmpty())
            ParseEventLimits(l, cellData);
        return l;
    }
};

EntryColumn limitColumn(const QString &header, int gID, int eventID, const QString &eaLRS, bool team = false,
                        const QString &letter = QString(), bool outside = false)
{
    EntryColumn c;
    c.event = SignCellEvent{gID, eventID, eaLRS, team};
    c.eventName = header.section(QStringLiteral("\r\n"), 0, 0);
    c.caption = QString(header).remove(QStringLiteral("\r\n"));
    c.teamLetter = letter;
    c.outsideLimit = outside;
    return c;
}

// ---- Limits in force ---------------------------------------------------------------------

TEST(LimitsInForce, BlocksAndEventCellsSetTheLimits)
{
    LimitUnit u;
    u.main.LRS0 = 6;
    u.main.eLRS0 = 2;
    u.main.eLRS1 = 3;
    u.main.aLES0 = 3;
    u.main.LRS = 12;
    u.main.qndxN = 1;
    struct Case {
        const char *sex;
        const char *eaLRS;
        int teamSexLimit, eventSexLimit, athleteEventLimit, eventTotal;
    } cases[] = {
        {"男", "", 6, 2, 3, 0},        // the group's own
        {"男", "6", 6, 6, 3, 6},       // an empty men's part takes the total
        {"男", "2-4,3,2", 6, 3, 3, 4}, // per team: 4, of them 3 men
        {"女", "2-4,3,2", 0, 2, 0, 4},
        {"男", "4,0,2", 6, 2, 3, 4},   // a part of 0 leaves the group's limit
        {"男", "-,,5", 6, 2, 3, 0},
        {"女", "-,,5", 0, 5, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.sex) + " " + c.eaLRS);
        const LimitsInForce l = u.limits(QStringLiteral("甲组"), QString::fromUtf8(c.sex),
                                         SignCellEvent{1, 1111, QString::fromUtf8(c.eaLRS), true}.data());
        EXPECT_EQ(l.teamSexLimit, c.teamSexLimit);
        EXPECT_EQ(l.eventSexLimit, c.eventSexLimit);
        EXPECT_EQ(l.athleteEventLimit, c.athleteEventLimit);
        EXPECT_EQ(l.eventTotal, c.eventTotal);
        EXPECT_EQ(l.teamTotal, 12);
        EXPECT_EQ(l.combinedExtra, 1);
        EXPECT_EQ(l.gID, 1);
        EXPECT_EQ(l.eventID, 1111);
        EXPECT_TRUE(l.teamEvent);
    }

    // A mixed block (team rows) counts ten events per athlete and keeps the sex limits.
    LimitsInForce l = u.limits(QStringLiteral("甲组"), kMen);
    LoadGroupLimits(l, u.unit().family, QStringLiteral("甲组"), QStringLiteral("混"));
    EXPECT_EQ(l.athleteEventLimit, MixedBlockEventLimit);
    EXPECT_EQ(l.teamSexLimit, 6);
    EXPECT_EQ(l.eventSexLimit, 2);
    // Data that is no cell's changes nothing.
    ParseEventLimits(l, QStringLiteral("团体"));
    EXPECT_EQ(l.eventID, 0);
}

// ---- The size of a unit's team ---------------------------------------------------------

struct TeamSizeCase {
    const char *name;
    bool testAllowed;
    TeamSizeMode mode;
    int answer; // the answer to a question, 0 for none
    TeamSizeVerdict verdict;
    const char *message;
    long style;
};

TEST(CheckTeamSize, SixMenFillATeamOfSix)
{
    const TeamSizeCase cases[] = {
        {"no test entrants", false, TeamSizeMode::Adding, 0, TeamSizeVerdict::Refused,
         "规程规定：甲组 男 队员最多可报 6 名\r\n\r\n甲组 男 队员已共报 6 名\r\n\r\n故不能再增报 男 队员！", MsgInformation},
        {"as a test entrant", true, TeamSizeMode::Adding, MsgYes, TeamSizeVerdict::AsTestEntrant,
         "规程规定：甲组 男 队员最多可报 6 名（不含测验队员）\r\n\r\n甲组 男 队员已共报 6 名（不含测验队员）\r\n\r\n"
         "故：不能再增报非测验 男 队员！\r\n\r\n是否需要增报测验队员吗？",
         MsgYesNo + MsgQuestion + MsgDefaultButton2},
        {"not as a test entrant", true, TeamSizeMode::Adding, MsgNo, TeamSizeVerdict::Refused,
         "规程规定：甲组 男 队员最多可报 6 名（不含测验队员）\r\n\r\n甲组 男 队员已共报 6 名（不含测验队员）\r\n\r\n"
         "故：不能再增报非测验 男 队员！\r\n\r\n是否需要增报测验队员吗？",
         MsgYesNo + MsgQuestion + MsgDefaultButton2},
        {"a test entrant made normal", true, TeamSizeMode::Changing, 0, TeamSizeVerdict::Refused,
         "规程规定：甲组 男 队员最多可报 6 名（不含测验队员）\r\n\r\n甲组 男 队员已共报 6 名（不含测验队员）\r\n\r\n"
         "故：该队员不可改为 普通 队员！",
         MsgInformation},
    };
    for (const TeamSizeCase &c : cases) {
        SCOPED_TRACE(c.name);
        LimitUnit u;
        u.withSubGroups = false;
        u.main.LRS0 = 6;
        u.testAllowed = c.testAllowed;
        u.add(6, kMen, 1001);
        u.add(2, kMen, 1001, true); // test entrants count for nothing
        u.add(3, kWomen, 1001);
        MsgBoxHook boxes;
        if (c.answer)
            boxes.answer(c.answer);
        EXPECT_EQ(CheckTeamSize(u.unit(), u.limits(QStringLiteral("甲组"), kMen), 1001, c.mode, QStringLiteral("普通")), c.verdict);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().prompt, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes.shown().first().style, c.style);
        EXPECT_EQ(boxes.shown().first().title, QStringLiteral("提示"));
        // A woman still has room, and so has a sixth man.
        boxes.clear();
        EXPECT_EQ(CheckTeamSize(u.unit(), u.limits(QStringLiteral("甲组"), kWomen), 1001, c.mode), TeamSizeVerdict::Passed);
        u.rows.athletes.removeLast();
        u.rows.athletes.removeFirst();
        EXPECT_EQ(CheckTeamSize(u.unit(), u.limits(QStringLiteral("甲组"), kMen), 1001, c.mode), TeamSizeVerdict::Passed);
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
}

// The family's first row limits the unit over all of its groups; each group's own limits
// its row; the totals of both sexes come after the sex's limit.
TEST(CheckTeamSize, TheFamilysFirstRowLimitsTheWholeUnit)
{
    struct Case {
        const char *name;
        int womenA, womenB, menA;
        const char *subject; // "" when there is room
        int limit, count;
    } cases[] = {
        {"room everywhere", 6, 3, 0, "", 0, 0},
        {"the family is full", 6, 4, 0, "甲组 女 ", 10, 10},
        {"the sub-group is full", 8, 0, 0, "甲组A 女 ", 8, 8},
        {"the sub-group's total", 5, 0, 4, "甲组A 男女 ", 9, 9},
        {"the family's total", 5, 4, 3, "甲组 男女 ", 12, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LimitUnit u;
        u.main.LRS1 = 10;
        u.main.LRS = 12;
        u.subA.LRS1 = 8;
        u.subA.LRS = 9;
        u.subB.LRS1 = 8;
        u.add(c.womenA, kWomen, 2001);
        u.add(c.womenB, kWomen, 3001);
        u.add(c.menA, kMen, 2001);
        const auto excess = teamSizeExcess(u.unit(), u.limits(QStringLiteral("甲组A"), kWomen), 2001);
        if (!*c.subject) {
            EXPECT_FALSE(excess);
            continue;
        }
        ASSERT_TRUE(excess);
        EXPECT_EQ(excess->subject, QString::fromUtf8(c.subject));
        EXPECT_EQ(excess->limit, c.limit);
        EXPECT_EQ(excess->count, c.count);
    }
    // Without sub-groups the first row is only its own group's.
    LimitUnit single;
    single.withSubGroups = false;
    single.main.LRS1 = 10;
    single.add(10, kWomen, 1001);
    const auto excess = teamSizeExcess(single.unit(), single.limits(QStringLiteral("甲组"), kWomen), 1001);
    ASSERT_TRUE(excess);
    EXPECT_EQ(excess->subject, QStringLiteral("甲组 女 "));
}

// ---- Entering an event -------------------------------------------------------------------

void expectEntry(const LimitUnit &u, const LimitsInForce &limits, const EntryAthlete &athlete, const EntryColumn &column,
                 const char *refusal, bool current = true)
{
    MsgBoxHook boxes;
    const bool passed = CheckEntryRules(u.unit(), limits, athlete, column, current, EntryEndingAdd);
    EXPECT_EQ(passed, !*refusal);
    if (!*refusal) {
        EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().first().prompt.toStdString();
        return;
    }
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().prompt, QString::fromUtf8(refusal));
    EXPECT_EQ(boxes.shown().first().style, MsgInformation);
    EXPECT_EQ(boxes.shown().first().title, QStringLiteral("提示"));
}

// A relay "2-4,3,2": two team columns, each team at most 3 men, 2 women and 4 in all; the
// members of team A leave team B free; one athlete runs in one team of an event.
TEST(CheckEntryRules, RelayTeamsTakeTheirMembersPerLetter)
{
    const QString eaLRS = QStringLiteral("2-4,3,2");
    const EntryColumn teamA = limitColumn(QStringLiteral("4×100米\r\nA队"), 1, 1111, eaLRS, true, QStringLiteral("A队"));
    const EntryColumn teamB = limitColumn(QStringLiteral("4×100米\r\nB队"), 1, 1111, eaLRS, true, QStringLiteral("B队"));
    struct Case {
        const char *name;
        int menA, womenA, menB;
        const char *sex;
        const EntryColumn *column;
        const char *refusal;
    } cases[] = {
        {"two men in A", 2, 0, 0, "男", &teamA, ""},
        {"three men in A", 3, 0, 0, "男", &teamA,
         "规程规定：4×100米A队 限报 男 队员 3 名！\r\n\r\n该项已报 3 名 男 队员，故不能增报该项！"},
        {"three men in A, one in B", 3, 0, 0, "男", &teamB, ""},
        {"two women in A", 0, 2, 0, "女", &teamA,
         "规程规定：4×100米A队 限报 女 队员 2 名！\r\n\r\n该项已报 2 名 女 队员，故不能增报该项！"},
        {"four in A", 2, 2, 0, "男", &teamA,
         "规程规定：4×100米A队 限报 男女 队员共 4 名！\r\n\r\n该项已共报 4 名队员，故不能增报该项！"},
        {"three men in B", 0, 0, 3, "男", &teamB,
         "规程规定：4×100米B队 限报 男 队员 3 名！\r\n\r\n该项已报 3 名 男 队员，故不能增报该项！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LimitUnit u;
        u.withSubGroups = false;
        u.enter(u.add(c.menA, kMen, 1001), 1, 1111, QStringLiteral("A队"));
        u.enter(u.add(c.womenA, kWomen, 1001), 1, 1111, QStringLiteral("A队"));
        u.enter(u.add(c.menB, kMen, 1001), 1, 1111, QStringLiteral("B队"));
        // Test entrants never fill a team.
        u.enter(u.add(3, kMen, 1001, true), 1, 1111, QStringLiteral("A队"));
        const QString sex = QString::fromUtf8(c.sex);
        const qint64 id = u.add(1, sex, 1001).first();
        expectEntry(u, u.limits(QStringLiteral("甲组"), sex, c.column->event.data()), {id, sex, false, {}}, *c.column,
                    c.refusal);
    }

    // A member of team A is not ticked under team B, and a test entrant runs in no relay.
    LimitUnit u;
    u.withSubGroups = false;
    const qint64 member = u.add(1, kMen, 1001).first();
    u.enter({member}, 1, 1111, QStringLiteral("A队"));
    const LimitsInForce limits = u.limits(QStringLiteral("甲组"), kMen, teamB.event.data());
    expectEntry(u, limits, {member, kMen, false, {teamA}}, teamB,
                "规定：运动员不能同时报同一团体项目的2个队。\r\n\r\n该队员已报同一项目的 A队 ，不能再报 B队 ！");
    const qint64 tester = u.add(1, kMen, 1001, true).first();
    expectEntry(u, limits, {tester, kMen, true, {}}, teamB, "测验队员不能报团体项目！");
    // A recheck of team B's column leaves the two teams alone.
    expectEntry(u, limits, {member, kMen, false, {teamA}}, teamB, "", false);
}

// Quotas of an individual event: "6" beside a group limit of 2 men; a part of 0 is no limit.
TEST(CheckEntryRules, EventQuotasCountTheUnitsEntriesOfTheSex)
{
    struct Case {
        const char *name;
        const char *eaLRS;
        int eLRS0;
        int men, women;
        const char *refusal;
    } cases[] = {
        {"the group's two men", "", 2, 2, 0,
         "规程规定：100米 限报 男 队员 2 名！\r\n\r\n该项已报 2 名 男 队员，故不能增报该项！"},
        {"6 over the group's 2", "6", 2, 5, 0, ""},
        {"6 men", "6", 2, 6, 0, "规程规定：100米 限报 男 队员 6 名！\r\n\r\n该项已报 6 名 男 队员，故不能增报该项！"},
        {"6 in all", "6", 2, 3, 3, "规程规定：100米 限报 男女 队员共 6 名！\r\n\r\n该项已共报 6 名队员，故不能增报该项！"},
        {"no men's limit", "4,0,2", 0, 0, 0, ""},
        {"no men's limit, three men", "4,0,2", 0, 3, 0, ""},
        {"no men's limit, four in all", "4,0,2", 0, 2, 2,
         "规程规定：100米 限报 男女 队员共 4 名！\r\n\r\n该项已共报 4 名队员，故不能增报该项！"},
        {"no limit at all", "", 0, 9, 9, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LimitUnit u;
        u.withSubGroups = false;
        u.main.eLRS0 = c.eLRS0;
        u.enter(u.add(c.men, kMen, 1001), 1, 1101);
        u.enter(u.add(c.women, kWomen, 1001), 1, 1101);
        u.enter(u.add(4, kMen, 1001), 1, 1102); // another event
        const EntryColumn column = limitColumn(QStringLiteral("100米"), 1, 1101, QString::fromUtf8(c.eaLRS));
        const qint64 id = u.add(1, kMen, 1001).first();
        expectEntry(u, u.limits(QStringLiteral("甲组"), kMen, column.event.data()), {id, kMen, false, {}}, column, c.refusal);
        // A test entrant is never refused by a quota.
        const qint64 tester = u.add(1, kMen, 1001, true).first();
        expectEntry(u, u.limits(QStringLiteral("甲组"), kMen, column.event.data()), {tester, kMen, true, {}}, column, "");
    }
}

// Three events per man, those outside the limit not counted and never refused; a combined
// event, event group or specialty allows qndxN events besides it.
TEST(CheckEntryRules, EventsPerAthleteAndTheCombinedEventRule)
{
    const EntryColumn e100 = limitColumn(QStringLiteral("100米"), 1, 1101, QString());
    const EntryColumn e200 = limitColumn(QStringLiteral("200米"), 1, 1102, QString());
    const EntryColumn e400 = limitColumn(QStringLiteral("400米"), 1, 1103, QString());
    const EntryColumn jump = limitColumn(QStringLiteral("跳远"), 1, 1151, QString());
    const EntryColumn relay = limitColumn(QStringLiteral("4×100米"), 1, 1111, QString(), false, QString(), true);
    const EntryColumn decathlon = limitColumn(QStringLiteral("十项全能\r\n青少年"), 1, 1410, QString());
    const EntryColumn specialty = limitColumn(QStringLiteral("短跑专项"), 1, 1120, QString());
    struct Case {
        const char *name;
        int aLES0, qndxN;
        QList<EntryColumn> ticked;
        EntryColumn column;
        const char *refusal;
    } cases[] = {
        {"a fourth event", 3, 9, {e100, e200, relay, e400}, jump,
         "规程规定：每名队员除可兼项项目外，最多报 3 个项目！\r\n\r\n该队员已报 3 项（不含可兼项），不能再增报该项！"},
        {"a third, besides an outside one", 3, 9, {e100, relay, e400}, jump, ""},
        {"an outside event with three", 3, 9, {e100, e200, e400}, relay, ""},
        {"decathlon, then 100 m, none besides", 0, 0, {decathlon}, e100,
         "规程规定：若报“全能/项群/专项”，不能兼报其它项目(不包括可兼项)。\r\n\r\n该队员已报“全能/项群/专项”，故不能再兼该项！"},
        {"100 m, then decathlon, none besides", 0, 0, {e100}, decathlon,
         "规程规定：若报“全能/项群/专项”，不能兼报单项。\r\n\r\n该队员已报 1 个项目(不包括可兼项)，故不能再兼报全能项目！"},
        {"decathlon and an outside event", 0, 0, {decathlon}, relay, ""},
        {"decathlon, then 100 m, one besides", 0, 1, {decathlon}, e100, ""},
        {"decathlon and 100 m, then 200 m, one besides", 0, 1, {decathlon, e100}, e200,
         "规程规定：若报“全能/项群/专项”，最多可兼报 1 个项目(不包括可兼项)\r\n\r\n"
         "该队员已报“全能/项群/专项”，且已兼报 1 个项目(不包括可兼项)，故不能再兼该项！"},
        {"100 m, then decathlon, one besides", 0, 1, {e100}, decathlon, ""},
        {"100 m and 200 m, then decathlon, one besides", 0, 1, {e100, e200}, decathlon,
         "规程规定：若报“全能/项群/专项”，最多可兼报 1 个项目(不包括可兼项)\r\n\r\n"
         "该队员已报 2 个项目(不包括可兼项)，故不能再兼报全能项目！"},
        {"a specialty counts as combined", 0, 0, {specialty}, jump,
         "规程规定：若报“全能/项群/专项”，不能兼报其它项目(不包括可兼项)。\r\n\r\n该队员已报“全能/项群/专项”，故不能再兼该项！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LimitUnit u;
        u.withSubGroups = false;
        u.main.aLES0 = c.aLES0;
        u.main.qndxN = c.qndxN;
        const qint64 id = u.add(1, kMen, 1001).first();
        expectEntry(u, u.limits(QStringLiteral("甲组"), kMen, c.column.event.data()), {id, kMen, false, c.ticked}, c.column,
                    c.refusal);
    }
}

// A test entrant made a normal athlete: the team's size, then each ticked event with its own
// limits — the event-sex limit one event sets does not stay for the next.
TEST(RecheckAthleteLimits, EveryTickedEventIsCheckedWithItsOwnLimits)
{
    const EntryColumn own = limitColumn(QStringLiteral("跳远"), 1, 1151, QStringLiteral("5"));
    const EntryColumn group = limitColumn(QStringLiteral("100米"), 1, 1101, QString());
    LimitUnit u;
    u.withSubGroups = false;
    u.testAllowed = true;
    u.main.eLRS0 = 2;
    u.main.LRS0 = 8;
    u.enter(u.add(2, kMen, 1001), 1, 1101);
    u.enter(u.add(4, kMen, 1001), 1, 1151);
    const qint64 tester = u.add(1, kMen, 1001, true).first();
    u.enter({tester}, 1, 1151);
    u.enter({tester}, 1, 1101);
    const EntryAthlete athlete{tester, kMen, true, {own, group}};
    const LimitsInForce block = u.limits(QStringLiteral("甲组"), kMen);
    {
        MsgBoxHook boxes;
        EXPECT_FALSE(RecheckAthleteLimits(u.unit(), block, 1001, athlete, QStringLiteral("普通")));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().prompt, QStringLiteral("规程规定：100米 限报 男 队员 2 名！\r\n\r\n该项已报 2 名 男 队员"
                                                              "\r\n\r\n故不能把该队员改为【普通】队员！"));
    }
    {
        // With room in 100 m the recheck passes; long jump's own 5 is not yet full.
        u.rows.entries.removeFirst();
        MsgBoxHook boxes;
        EXPECT_TRUE(RecheckAthleteLimits(u.unit(), block, 1001, athlete, QStringLiteral("特长")));
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    {
        // The team's size comes first.
        u.add(2, kMen, 1001);
        MsgBoxHook boxes;
        EXPECT_FALSE(RecheckAthleteLimits(u.unit(), block, 1001, athlete, QStringLiteral("特长")));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown().first().prompt.endsWith(QStringLiteral("故：该队员不可改为 特长 队员！")));
    }
}

TEST(CombinedKind, NamesEndingInTheThreeWordsAreCombined)
{
    EXPECT_TRUE(isCombinedKind(QStringLiteral("十项全能")));
    EXPECT_TRUE(isCombinedKind(QStringLiteral("跳跃项群")));
    EXPECT_TRUE(isCombinedKind(QStringLiteral("短跑专项 ")));
    EXPECT_FALSE(isCombinedKind(QStringLiteral("全能跑")));
    EXPECT_FALSE(isCombinedKind(QString()));
}

} // namespace
