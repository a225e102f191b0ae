// The result lists of the statistics window: the selectors of rounds, heats, teams and
// athletes, what each chosen item fills into the grid, and how a refill keeps the choice.
#include "books/resultlists.h"
#include "books/statgrid.h"
#include "core/appcontext.h"
#include "platform/gridmodel.h"
#include "setup/subevents.h"
#include "statsmeet.h"
#include "support/fixturemeet.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// One result row of the list meet.
struct ListResult {
    int gID;
    int eventID;
    int roundID;
    qint64 athID;
    int sgID;
    int LO;
    int pos;
    int mpos;
    QString result;
    double score;
    QString isQq;
    QString isDJ;
    QString isJL;
    QString remark;
};

// Group 甲组 (1): 男子 100米 预赛 in heats 1 and 2 (with heat 100, all finished) and its 决赛
// not yet run; the men's 100 m as a sub-event of 十项全能 (round 10, finished); 女子 100米 决赛;
// 女子 4×100米 决赛 with 东城's two team entries. 乙组 (2): 男子 100米 预赛 (heats 1 and 100).
// 丙组 (3): a round without a finished heat. A remark holds a tab and a line break.
class ListMeet {
public:
    ListMeet()
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("乙组"));
        meet.addGroup(3, QStringLiteral("丙组"));
        const int men100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        const int women100 = meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
        const int relay = meet.addCatalogueEvent(221, QStringLiteral("女子"), QStringLiteral("4×100米"));
        meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
        meet.exec({QStringLiteral("INSERT INTO tb_comsubevent (evID, subevID, pos, SSevID, ERname) VALUES (410, 101, 1, 101, '十项全能_100米')")});
        round(1, men100, 1, QStringLiteral("预赛"), {1, 2, 100}, true);
        round(1, men100, 2, QStringLiteral("决赛"), {1}, false);
        round(1, men100, 10, QStringLiteral("1/10"), {1}, true);
        round(1, women100, 1, QStringLiteral("决赛"), {1}, true);
        round(1, relay, 1, QStringLiteral("决赛"), {1}, true);
        round(2, men100, 1, QStringLiteral("预赛"), {1, 100}, true);
        round(3, men100, 1, QStringLiteral("决赛"), {1}, false);
        const int east = meet.addTeam(1, 1, QStringLiteral("东城"));
        const int west = meet.addTeam(1, 2, QStringLiteral("西城"));
        const int eastB = meet.addTeam(2, 1, QStringLiteral("东城"));
        for (const int a : {101, 103, 105})
            meet.addAthlete(a, east, QStringLiteral("选手%1").arg(a));
        for (const int a : {102, 104})
            meet.addAthlete(a, west, QStringLiteral("选手%1").arg(a));
        meet.addAthlete(201, eastB, QStringLiteral("选手201"));
        meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-1, %1, '', '女', 'A队'), (-2, %1, '', '女', 'B队')")
                       .arg(east)});
        const QString pending = QStringLiteral("因伤\t复查\r\n待定");
        for (const ListResult &r : QList<ListResult>{
                 {1, men100, 1, 101, 1, 3, 1, 2, QStringLiteral("11.00"), 0, QStringLiteral("Q"), {}, {}, pending},
                 {1, men100, 1, 102, 1, 4, 2, 3, QStringLiteral("11.20"), 0, QStringLiteral("q"), {}, {}, {}},
                 {1, men100, 1, 103, 2, 5, 1, 1, QStringLiteral("10.90"), 0, QStringLiteral("Q"), QStringLiteral("J2"), QStringLiteral("QJ"), {}},
                 {1, men100, 1, 104, 2, 6, 702006, 702006, {}, 0, {}, {}, {}, QStringLiteral("DNS")},
                 {1, relay, 1, -1, 1, 4, 1, 1, QStringLiteral("50.00"), 9, {}, {}, {}, {}},
                 {1, relay, 1, -2, 1, 5, 2, 2, QStringLiteral("51.00"), 7, {}, {}, {}, {}},
                 {2, men100, 1, 201, 1, 4, 1, 1, QStringLiteral("11.50"), 0, {}, {}, {}, {}},
             }) {
            QSqlQuery q(meet.db());
            q.prepare(QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, pos, mpos, result, score, isQq, isDJ, isJL, remark)"
                                     " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            for (const QVariant &v : QVariantList{r.gID, r.eventID, r.roundID, r.athID, r.sgID, r.LO, r.pos, r.mpos, r.result, r.score,
                                                  r.isQq, r.isDJ, r.isJL, r.remark})
                q.addBindValue(v);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        OpenSubEventNames(&meet.da(), true);
    }
    ~ListMeet() { OpenSubEventNames(nullptr, false); }

    FixtureMeet meet;

private:
    void round(int gID, int eventID, int roundID, const QString &name, const QList<int> &heats, bool finished)
    {
        if (meet.count(QStringLiteral("tb_Event"), QStringLiteral("gID = %1 AND eventID = %2").arg(gID).arg(eventID)) == 0)
            meet.addGroupEvent(gID, eventID);
        meet.addRound(gID, eventID, roundID, int(heats.size()), 1, QStringLiteral("Y"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '%1', timeID = %2 WHERE gID = %3 AND eventID = %4 AND roundID = %2")
                       .arg(name).arg(roundID).arg(gID).arg(eventID)});
        for (const int sg : heats) {
            meet.addHeat(gID, eventID, roundID, sg);
            if (finished)
                meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ' WHERE gID = %1 AND eventID = %2 AND roundID = %3 AND sgID = %4")
                               .arg(gID).arg(eventID).arg(roundID).arg(sg)});
        }
    }
};

QStringList itemTexts(const ResultSelector &selector)
{
    QStringList texts;
    for (const ResultListItem &item : selector.items)
        texts << item.text;
    return texts;
}

const QString kHeatTitles = QStringLiteral("小/组|道/序|号码|代表队|姓  名|成绩|名/次|名次/得分|录/取|等/级|纪录|备注");
const QString kTeamTitles = QStringLiteral("项目|赛次|姓名|小/组|道/序|小组/名次|综合/排名|成绩|名次/得分|录/取|等/级|纪录|备注");

// The list meet, its lists in 甲组 with bibs of four digits, and the grid they fill.
class ResultListsTest : public testing::Test {
protected:
    // The lists of a tab in 甲组.
    void open(const char *tabCode)
    {
        lists.setTabCode(QString::fromLatin1(tabCode));
        lists.setGroup(1);
    }

    ListMeet m;
    AppContext ctx = [] {
        AppContext c;
        c.BibClothDigits = 4;
        c.AthNoDigits = 3;
        return c;
    }();
    ResultLists lists{m.meet.da(), ctx};
    GridModel grid;
};

TEST_F(ResultListsTest, TheRoundsWithAFinishedHeatAndTheirHeats)
{
    open("EC");
    ASSERT_EQ(lists.FillEventRoundList(grid), StatFill::Shown);
    // The round names line up at 28 bytes; the sub-event round goes by its own name; the final
    // not yet run is not listed.
    EXPECT_EQ(itemTexts(lists.cpA()),
              (QStringList{QStringLiteral("男子 100米") + QString(14, QLatin1Char(' ')) + QStringLiteral("预赛"),
                           QStringLiteral("男子 十项全能_100米"),
                           QStringLiteral("女子 100米") + QString(14, QLatin1Char(' ')) + QStringLiteral("决赛"),
                           QStringLiteral("女子 4×100米") + QString(11, QLatin1Char(' ')) + QStringLiteral("决赛")}));
    EXPECT_EQ(lists.cpA().items[1].key, QStringLiteral("110110"));
    EXPECT_EQ(lists.erID(), QStringLiteral("110101"));
    EXPECT_TRUE(lists.cpB().shown);
    EXPECT_EQ(itemTexts(lists.cpB()), (QStringList{QStringLiteral("1组"), QStringLiteral("2组"), QStringLiteral("综合成绩")}));
    // The first heat, by its place in the heat; a remark with a tab and a line break keeps to
    // its own cell.
    EXPECT_EQ(gridLines(grid), (QStringList{kHeatTitles, QStringLiteral("1|3|0101|东城|选手101|11.00|1||Q|||因伤\t复查/待定"),
                                            QStringLiteral("1|4|0102|西城|选手102|11.20|2||q|||")}));
    EXPECT_EQ(grid.cols(), 12);
    EXPECT_EQ(grid.text(1, 11), QStringLiteral("因伤\t复查\r\n待定"));
    EXPECT_EQ(grid.fixedCols(), 2);

    // 综合成绩: every heat by overall place; a status place is blank.
    ASSERT_EQ(lists.cpBChanged(2, grid), StatFill::Shown);
    EXPECT_EQ(lists.sgID(), QStringLiteral("100"));
    EXPECT_EQ(gridLines(grid), (QStringList{kHeatTitles, QStringLiteral("2|5|0103|东城|选手103|10.90|1||Q|J2|QJ|"),
                                            QStringLiteral("1|3|0101|东城|选手101|11.00|2||Q|||因伤\t复查/待定"),
                                            QStringLiteral("1|4|0102|西城|选手102|11.20|3||q|||"),
                                            QStringLiteral("2|6|0104|西城|选手104|||||||DNS")}));

    // Team entries go by their letters and have no bib; points show.
    ASSERT_EQ(lists.cpAChanged(3, grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid), (QStringList{kHeatTitles, QStringLiteral("1|4||东城|A队|50.00|1|9||||"),
                                            QStringLiteral("1|5||东城|B队|51.00|2|7||||")}));
}

// The bibs take the digits the meet holds when a list is filled (the bib cloths', not the
// athlete numbers'), also after they changed while the window stood open.
TEST_F(ResultListsTest, TheBibsTakeTheMeetsDigitsAsTheListIsFilled)
{
    open("EC");
    ASSERT_EQ(lists.FillEventRoundList(grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid).value(1), QStringLiteral("1|3|0101|东城|选手101|11.00|1||Q|||因伤\t复查/待定"));
    ctx.BibClothDigits = 6;
    ASSERT_EQ(lists.cpBChanged(0, grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid).value(1), QStringLiteral("1|3|000101|东城|选手101|11.00|1||Q|||因伤\t复查/待定"));
}

TEST_F(ResultListsTest, AGroupWithoutFinishedHeatsShowsNothing)
{
    open("EC");
    ASSERT_EQ(lists.FillEventRoundList(grid), StatFill::Shown);
    lists.setGroup(3);
    EXPECT_EQ(lists.FillEventRoundList(grid), StatFill::NoInfo);
    EXPECT_TRUE(showsNoInfo(grid));
    EXPECT_FALSE(lists.cpA().shown);
    EXPECT_FALSE(lists.cpB().shown);
    EXPECT_TRUE(lists.cpA().items.isEmpty());
}

TEST_F(ResultListsTest, AGroupChangeKeepsAKeyStillListedAndElseTakesTheFirst)
{
    open("EC");
    ASSERT_EQ(lists.FillEventRoundList(grid), StatFill::Shown);
    ASSERT_EQ(lists.cpBChanged(2, grid), StatFill::Shown);   // 综合成绩 of the men's 100 m
    // 乙组 runs the same round with heat 100: both keys stay.
    lists.setGroup(2);
    ASSERT_EQ(lists.FillEventRoundList(grid), StatFill::Shown);
    EXPECT_EQ(lists.cpA().current, 0);
    EXPECT_EQ(lists.erID(), QStringLiteral("110101"));
    EXPECT_EQ(lists.sgID(), QStringLiteral("100"));
    EXPECT_EQ(lists.cpB().current, 1);
    EXPECT_EQ(gridLines(grid).value(1), QStringLiteral("1|4|0201|东城|选手201|11.50|1|||||"));
    // The relay is 甲组's only: back in 乙组 the first round stands instead.
    lists.setGroup(1);
    ASSERT_EQ(lists.FillEventRoundList(grid), StatFill::Shown);
    ASSERT_EQ(lists.cpAChanged(3, grid), StatFill::Shown);
    EXPECT_EQ(lists.erID(), QStringLiteral("122101"));
    lists.setGroup(2);
    ASSERT_EQ(lists.FillEventRoundList(grid), StatFill::Shown);
    EXPECT_EQ(lists.cpA().current, 0);
    EXPECT_EQ(lists.erID(), QStringLiteral("110101"));

    // A team chosen on the team tab stays chosen on the athlete tab.
    lists.setGroup(1);
    lists.setTabCode(QStringLiteral("TC"));
    ASSERT_EQ(lists.FillTeamList(grid), StatFill::Shown);
    EXPECT_FALSE(lists.cpB().shown);
    ASSERT_EQ(lists.cpAChanged(1, grid), StatFill::Shown);
    EXPECT_EQ(lists.tID(), QStringLiteral("1002"));
    lists.setTabCode(QStringLiteral("AC"));
    ASSERT_EQ(lists.FillTeamList(grid), StatFill::Shown);
    EXPECT_EQ(lists.cpA().current, 1);
    EXPECT_EQ(itemTexts(lists.cpB()), (QStringList{QStringLiteral("选手102") + QString(21, QLatin1Char(' ')) + QStringLiteral("男"),
                                                   QStringLiteral("选手104") + QString(21, QLatin1Char(' ')) + QStringLiteral("男")}));
    // Another group's teams hold other keys: the first team.
    lists.setGroup(2);
    ASSERT_EQ(lists.FillTeamList(grid), StatFill::Shown);
    EXPECT_EQ(lists.tID(), QStringLiteral("2001"));
}

TEST_F(ResultListsTest, ATeamsAndAnAthletesResults)
{
    open("TC");
    ASSERT_EQ(lists.FillTeamList(grid), StatFill::Shown);
    EXPECT_EQ(itemTexts(lists.cpA()), (QStringList{QStringLiteral("东城"), QStringLiteral("西城")}));
    // By event and round, then overall place; the team entry by its letter.
    EXPECT_EQ(gridLines(grid), (QStringList{kTeamTitles, QStringLiteral("男 100米|预赛|选手103|2|5|1|1|10.90||Q|J2|QJ|"),
                                            QStringLiteral("男 100米|预赛|选手101|1|3|1|2|11.00||Q|||因伤\t复查/待定"),
                                            QStringLiteral("女 4×100米|决赛|A队|1|4|1|1|50.00|9||||"),
                                            QStringLiteral("女 4×100米|决赛|B队|1|5|2|2|51.00|7||||")}));
    // Event and round merge over their rows, a round only within its event.
    EXPECT_EQ(grid.mergedRange(1, 0), QRect(QPoint(0, 1), QPoint(0, 2)));
    EXPECT_EQ(grid.mergedRange(2, 1), QRect(QPoint(1, 1), QPoint(1, 2)));
    EXPECT_EQ(grid.mergedRange(3, 1), QRect(QPoint(1, 3), QPoint(1, 4)));

    lists.setTabCode(QStringLiteral("AC"));
    ASSERT_EQ(lists.FillTeamList(grid), StatFill::Shown);
    // The team entries first (by their ids), each by its letter; the first is chosen.
    EXPECT_EQ(lists.cpB().items.value(0).text, QStringLiteral("B队") + QString(25, QLatin1Char(' ')) + QStringLiteral("女"));
    EXPECT_EQ(lists.athID(), QStringLiteral("-2"));
    const int athlete101 = 2;
    ASSERT_EQ(lists.cpB().items.value(athlete101).key, QStringLiteral("101"));
    ASSERT_EQ(lists.cpBChanged(athlete101, grid), StatFill::Shown);
    EXPECT_EQ(gridLines(grid),
              (QStringList{QStringLiteral("项目|赛次|小/组|道/序|小组/名次|综合/排名|成绩|名次/得分|录/取|等/级|纪录|备注"),
                           QStringLiteral("100米|预赛|1|3|1|2|11.00||Q|||因伤\t复查/待定")}));
    // An athlete without results.
    const int athlete105 = 4;
    ASSERT_EQ(lists.cpB().items.value(athlete105).key, QStringLiteral("105"));
    EXPECT_EQ(lists.cpBChanged(athlete105, grid), StatFill::NoInfo);
    EXPECT_TRUE(showsNoInfo(grid));

    // Other tables leave the lists alone.
    lists.setTabCode(QStringLiteral("ZF"));
    EXPECT_EQ(lists.cpAChanged(0, grid), StatFill::Shown);
    EXPECT_TRUE(showsNoInfo(grid));
}

} // namespace
