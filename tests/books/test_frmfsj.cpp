// The sportsmanship and best-coach window on a small meet: what it lists when it opens (and
// which stored coach choices it drops), that every tick reaches the meet at once with the
// counters following, that closing stores the chosen coaches by their place in the coach list,
// and that a failed write is shown and leaves what was stored before.
#include "books/ui/frmfsj.h"

#include "core/appcontext.h"
#include "platform/twips.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QLabel>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

class FrmFSJTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ctx.SoftTitle = QStringLiteral("澄川田径运动会管理系统");
        meet.execScript(QStringLiteral(
            "INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '初中男子组', 1, 1), (2, '初中男子乙组', 1, 1), (3, '初中女子组', 3, 1);\n"
            // A coach list with blanks around it, one emptied, one without any list, a long name;
            // the sub-group's unit offers no coaches.
            "INSERT INTO tb_Team (tID, gID, tName, sel, coacher) VALUES\n"
            "    (1001, 1, '一中', 0, ' 张三、李四、王五 '), (1002, 1, '城南实验学校', 1, ''), (1003, 1, '三中', 0, NULL),\n"
            "    (2001, 2, '一中', 0, '孙七'), (3001, 3, '一中', 0, '周八');\n"
            "INSERT INTO tb_Ath (athID, tID, name, sex, sel) VALUES\n"
            "    (11, 1001, '乙', '男', 1), (12, 1001, '甲', '男', 0), (13, 1001, '阿依努尔江·买买提', '女', 1),\n"
            "    (-1, 1001, '', '男', 0), (21, 1002, '丙', '男', 1), (31, 3001, '丁', '女', 0);\n"
            // Choices stored at an earlier opening: one coach since taken off the list, one of the
            // emptied list.
            "INSERT INTO tb_ExCoach (tID, Coach, Pos) VALUES (1001, '李四', 1), (1001, '赵六', 3), (1002, '钱五', 0);\n"));
    }
    std::unique_ptr<frmFSJ> open()
    {
        auto w = std::make_unique<frmFSJ>(ctx, meet.da());
        w->show();
        return w;
    }
    // The rows of a grid below its header: the given columns joined by "/", a tick as "√".
    static QStringList shown(const GridView &grid, const QList<int> &cols)
    {
        QStringList out;
        const GridModel &g = grid.model();
        for (int r = g.fixedRows(); r < g.rows(); ++r) {
            QStringList cells;
            for (const int c : cols)
                cells << (g.check(r, c) == GridCheck::None ? g.text(r, c) : g.check(r, c) == GridCheck::Checked ? QStringLiteral("√") : QString());
            out << cells.join(QLatin1Char('/'));
        }
        return out;
    }
    static QStringList teamsShown(const frmFSJ &w)
    {
        return shown(*w.fgTeam(), {frmFSJ::TeamGroup, frmFSJ::TeamName, frmFSJ::TeamTick, frmFSJ::TeamCount});
    }
    static QStringList athletesShown(const frmFSJ &w) { return shown(*w.fgAth(), {frmFSJ::AthSex, frmFSJ::AthName, frmFSJ::AthTick}); }
    static QStringList coachesShown(const frmFSJ &w)
    {
        return shown(*w.fgCoach(), {frmFSJ::CoachGroup, frmFSJ::CoachTeam, frmFSJ::CoachName, frmFSJ::CoachTick});
    }
    // Ticks or unticks a cell as the user does: the cell current, then the space bar.
    static void toggle(GridView &grid, int row, int col)
    {
        ASSERT_TRUE(grid.select(row, col));
        QTest::keyClick(&grid, Qt::Key_Space);
    }
    QStringList storedCoaches() { return meet.rows(QStringLiteral("SELECT tID || ':' || Coach || ':' || IFNULL(Pos, '-') FROM tb_ExCoach ORDER BY tID, Pos")); }

    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
};

TEST_F(FrmFSJTest, OpeningListsTheUnitsTheFirstUnitsAthletesAndTheMainGroupsCoaches)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__体育道德风尚奖、优秀教练评选"));
    EXPECT_GE(w->height(), twipsToPixels(8730));

    EXPECT_EQ(teamsShown(*w), (QStringList{"初中男子组/一中//2", "初中男子组/城南实验学校/√/1", "初中男子组/三中//",
                                           "初中男子乙组/一中//", "初中女子组/一中//"}));
    // The sub-group's unit offers no coaches; an empty or missing list gives no row.
    EXPECT_EQ(coachesShown(*w), (QStringList{"初中男子组/一中/张三/", "初中男子组/一中/李四/√", "初中男子组/一中/王五/",
                                             "初中女子组/一中/周八/"}));
    EXPECT_EQ(storedCoaches(), QStringList{QStringLiteral("1001:李四:1")}) << "choices of coaches no longer listed are gone";
    // The first unit's athletes by sex and name; its team entry is not an athlete.
    EXPECT_EQ(w->lbTeam()->text(), QStringLiteral("初中男子组  一中"));
    EXPECT_EQ(athletesShown(*w), (QStringList{"女/阿依努尔江·买买提/√", "男/乙/√", "男/甲/"}));
    EXPECT_EQ(w->lbCount()->text(), QStringLiteral("已评 1 队，3 名运动员"));
    EXPECT_EQ(w->lbCoachCount()->text(), QStringLiteral("已评 1 名优秀教练"));

    // Headers of two lines; a long unit or athlete name set smaller; equal groups merged.
    const GridModel &teams = w->fgTeam()->model();
    EXPECT_EQ(teams.text(0, frmFSJ::TeamTick), QStringLiteral("风尚\r\n奖"));
    EXPECT_GE(teams.rowHeight(0), teams.rowHeightMin() * 16 / 10);
    EXPECT_EQ(teams.fontSize(2, frmFSJ::TeamName), 9);
    EXPECT_EQ(teams.fontSize(1, frmFSJ::TeamName), teams.gridFontSize());
    EXPECT_EQ(w->fgAth()->model().fontSize(1, frmFSJ::AthName), 9);
    EXPECT_EQ(teams.mergedRange(1, frmFSJ::TeamGroup), QRect(frmFSJ::TeamGroup, 1, 1, 3));
    EXPECT_EQ(w->fgCoach()->model().mergedRange(1, frmFSJ::CoachTeam), QRect(frmFSJ::CoachTeam, 1, 1, 3));
    // Only the ticks take edits.
    for (GridView *grid : {w->fgTeam(), w->fgAth(), w->fgCoach()})
        for (int c = 0; c < grid->model().cols(); ++c)
            EXPECT_EQ(grid->isCellEditable(1, c), grid->model().check(1, c) != GridCheck::None) << c;

    // Another unit's athletes.
    w->fgTeam()->select(5, frmFSJ::TeamName);
    EXPECT_EQ(w->lbTeam()->text(), QStringLiteral("初中女子组  一中"));
    EXPECT_EQ(athletesShown(*w), QStringList{QStringLiteral("女/丁/")});
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmFSJTest, TicksReachTheMeetAtOnceAndTheCountersFollow)
{
    auto w = open();
    // Unticking an athlete lowers the unit's number and the athletes' counter.
    toggle(*w->fgAth(), 2, frmFSJ::AthTick);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT sel FROM tb_Ath WHERE athID = 11")).toInt(), 0);
    EXPECT_EQ(w->fgTeam()->model().text(1, frmFSJ::TeamCount), QStringLiteral("1"));
    EXPECT_EQ(w->lbCount()->text(), QStringLiteral("已评 1 队，2 名运动员"));
    // Ticking a unit changes the units' counter only.
    toggle(*w->fgTeam(), 1, frmFSJ::TeamTick);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT sel FROM tb_Team WHERE tID = 1001")).toInt(), 1);
    EXPECT_EQ(w->lbCount()->text(), QStringLiteral("已评 2 队，2 名运动员"));
    EXPECT_EQ(w->fgTeam()->model().text(1, frmFSJ::TeamCount), QStringLiteral("1"));
    // An athlete of another unit counts for it; the last one taken back leaves its number empty.
    w->fgTeam()->select(2, frmFSJ::TeamName);
    toggle(*w->fgAth(), 1, frmFSJ::AthTick);
    EXPECT_EQ(w->fgTeam()->model().text(2, frmFSJ::TeamCount), QString());
    EXPECT_EQ(w->lbCount()->text(), QStringLiteral("已评 2 队，1 名运动员"));
    // A coach is stored with its place in the list at once, and taken back at once.
    toggle(*w->fgCoach(), 3, frmFSJ::CoachTick);
    EXPECT_EQ(storedCoaches(), (QStringList{"1001:李四:1", "1001:王五:2"}));
    toggle(*w->fgCoach(), 2, frmFSJ::CoachTick);
    EXPECT_EQ(storedCoaches(), QStringList{QStringLiteral("1001:王五:2")});
    EXPECT_EQ(w->lbCoachCount()->text(), QStringLiteral("已评 1 名优秀教练"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Two coaches ticked, listed third and first, are stored by their places 2 and 0; the list's
// order, not the order of ticking, decides.
TEST_F(FrmFSJTest, ClosingStoresTheChosenCoachesByTheirPlaceInTheList)
{
    meet.exec({QStringLiteral("DELETE FROM tb_ExCoach")});
    auto w = open();
    toggle(*w->fgCoach(), 3, frmFSJ::CoachTick);
    toggle(*w->fgCoach(), 1, frmFSJ::CoachTick);
    // Choices stored without their places (as ticks of an older version stored them) get them.
    meet.exec({QStringLiteral("UPDATE tb_ExCoach SET Pos = NULL")});
    w->close();
    EXPECT_EQ(storedCoaches(), (QStringList{"1001:张三:0", "1001:王五:2"}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmFSJTest, AFailedTickIsShownAndTheListKeepsWhatIsStored)
{
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_ath BEFORE UPDATE OF sel ON tb_Ath BEGIN SELECT RAISE(ABORT, 'injected'); END"),
               QStringLiteral("CREATE TRIGGER refuse_coach BEFORE INSERT ON tb_ExCoach BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    auto w = open();
    toggle(*w->fgAth(), 1, frmFSJ::AthTick);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("injected")));
    EXPECT_EQ(w->fgAth()->model().check(1, frmFSJ::AthTick), GridCheck::Checked);
    EXPECT_EQ(w->fgTeam()->model().text(1, frmFSJ::TeamCount), QStringLiteral("2"));
    EXPECT_EQ(w->lbCount()->text(), QStringLiteral("已评 1 队，3 名运动员"));

    // A coach whose choice cannot be stored keeps no row and no tick.
    toggle(*w->fgCoach(), 1, frmFSJ::CoachTick);
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(w->fgCoach()->model().check(1, frmFSJ::CoachTick), GridCheck::Unchecked);
    EXPECT_EQ(storedCoaches(), QStringList{QStringLiteral("1001:李四:1")});
    EXPECT_EQ(w->lbCoachCount()->text(), QStringLiteral("已评 1 名优秀教练"));
}

// The closing rewrite stands or falls whole: failing half-way, it leaves the choices as the
// ticks stored them.
TEST_F(FrmFSJTest, AFailureInTheClosingRewriteLeavesTheEarlierChoicesWhole)
{
    auto w = open();
    toggle(*w->fgCoach(), 1, frmFSJ::CoachTick);
    toggle(*w->fgCoach(), 4, frmFSJ::CoachTick);
    const QStringList before = storedCoaches();
    ASSERT_EQ(before, (QStringList{"1001:张三:0", "1001:李四:1", "3001:周八:0"}));
    // The second unit's row cannot be added again.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_coach BEFORE INSERT ON tb_ExCoach WHEN NEW.tID = 3001"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    w->close();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("优秀教练评选未能保存")));
    EXPECT_EQ(storedCoaches(), before);
}

TEST(CoachList, NamesAreSplitAtTheListMarkAndTrimmed)
{
    const struct {
        const char *coacher;
        QStringList names;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {" 张三 ", {"张三"}},
        {"张三、 李四 、王五", {"张三", "李四", "王五"}},
        {"张三、、李四、", {"张三", "李四"}},
        {"张三、张三", {"张三"}},
        {"张三,李四", {"张三,李四"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitCoachList(QString::fromUtf8(c.coacher)), c.names) << c.coacher;
}

} // namespace
