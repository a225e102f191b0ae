// The grade frame of the groups window on a small meet: what opening tidies, what ticking and
// typing bonuses write and ask, the repeat mode that follows, and the raise at closing.
#include "setup/ui/frmzbsz.h"
#include "setup/ui/groupgradespane.h"

#include "core/appcontext.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

using Pane = GroupGradesPane;

// Bonuses are compared going up from the lowest judged grade, and one that pays less than a grade
// below it is raised to that amount. With 3, 5, 4 on grades 3 to 5, grade 5 gives 4 and grade 4
// gives 5, then grades 3, 2 and 1 are each raised to 5, listed in that order.
TEST(GroupGradeRaise, AHigherJudgedGradeNeverPaysLessThanALowerOne)
{
    struct Case {
        const char *what;
        std::array<int, GradeCount> bonus;      // highest grade first
        std::array<bool, GradeCount> judged;
        QList<BonusRaise> raises;
    };
    const std::array<bool, GradeCount> all{true, true, true, true, true, true};
    const Case cases[] = {
        {"一级 3, 二级 5, 三级 4", {0, 0, 3, 5, 4, 0}, all, {BonusRaise{3, 5}, BonusRaise{2, 5}, BonusRaise{1, 5}}},
        {"already rising", {6, 5, 4, 3, 2, 1}, all, {}},
        {"an unjudged grade is neither raised nor counted", {0, 0, 1, 9, 2, 0}, {true, true, true, false, true, true},
         {BonusRaise{3, 2}, BonusRaise{2, 2}, BonusRaise{1, 2}}},
        {"nothing paid", {0, 0, 0, 0, 0, 0}, all, {}},
    };
    for (const Case &c : cases) {
        std::array<GroupGrade, GradeCount> grades;
        for (int k = 0; k < GradeCount; ++k)
            grades[size_t(k)] = GroupGrade{k + 1, c.judged[size_t(k)], c.bonus[size_t(k)]};
        EXPECT_EQ(GroupGradeStore::raisesFor(grades), c.raises) << c.what;
    }
}

class GroupGradesTest : public testing::Test {
protected:
    // Each group gets djID 1 to 6 for the standard grades and six more from FirstCustomGrade on.
    // Groups 1 and 2 also get a djID 0 row, which is no grade: its DJadds holds the repeat mode, 1
    // at the start.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(0, QStringLiteral("全部"));
        for (int gID = 1; gID <= 2; ++gID) {
            meet.addGroup(gID, gID == 1 ? QStringLiteral("甲组") : QStringLiteral("乙组"));
            meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、1、3、9', pScore = '9、7、6、5、4、3、2、1' WHERE gID = %1").arg(gID)});
        }
        const char *codes[] = {"WJ", "DJ", "J1", "J2", "J3", "SJ"};
        for (int gID = 0; gID <= 2; ++gID) {
            if (gID > 0)
                meet.exec({QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, DJadds, sel) VALUES (%1, 0, '0', 1, 0)").arg(gID)});
            for (int k = 0; k < GradeCount; ++k)
                meet.exec({QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES (%1, %2, '%3', '', 0, 1)")
                               .arg(gID)
                               .arg(k + 1)
                               .arg(QLatin1String(codes[k])),
                           QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES (%1, %2, ' ', '', 0, 1)")
                               .arg(gID)
                               .arg(FirstCustomGrade + k)});
        }
        // Custom grade 11 "校级" (X1) has a standard; 12 "区级" (X2) has a name but none.
        meet.exec({QStringLiteral("UPDATE tb_DJscore SET djRemark = '校级', DJcode = 'X1' WHERE djID = 11"),
                   QStringLiteral("UPDATE tb_DJscore SET djRemark = '区级', DJcode = 'X2' WHERE djID = 12")});
        meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
        // Of the two custom standards, 102 has one mark and counts as used, while 201 holds only
        // empty texts and is dropped when the window opens.
        meet.exec({QStringLiteral("INSERT INTO tb_evDJ (evID, Mode, WJ, DJ) VALUES (102, '自定', '11.50', NULL), (201, '自定', '', '')")});
    }
    std::unique_ptr<frmZBSZ> window()
    {
        auto w = std::make_unique<frmZBSZ>(ctx, meet.da(), hooks);
        // The unique_ptr owns the window. With delete-on-close left on, a test that calls close()
        // would have the window freed twice.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    // n results of the group's 100 m final that carry a grade code, each by its own athlete.
    void results(int gID, const QString &code, int n)
    {
        if (meet.count(QStringLiteral("tb_ER"), QStringLiteral("gID = %1").arg(gID)) == 0) {
            meet.addGroupEvent(gID, 1102);
            meet.addRound(gID, 1102, 0);
            meet.addTeam(gID, 1, QStringLiteral("一中"));
        }
        for (int i = 0; i < n; ++i) {
            // m_athletes runs on across calls and groups, so no athID is used twice. The team id
            // is the group times 1000 plus 1, which is 1001 for group 1.
            meet.addAthlete(++m_athletes, gID * 1000 + 1, QStringLiteral("选手%1").arg(m_athletes));
            meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, isDJ) VALUES (%1, 1102, 0, %2, '%3')")
                           .arg(gID)
                           .arg(m_athletes)
                           .arg(code)});
        }
    }
    // Clicks the check of a grade (its column in the grid).
    static void tick(GridView *grid, int col) { grid->startEdit(Pane::JudgedRow, col); }
    // Returns false when the cell will not open for editing, as for a grade that is not judged.
    // Otherwise finishEdit(true) commits the text, and the tests read the table straight after
    // this returns.
    static bool typeBonus(GridView *grid, int col, const QString &text)
    {
        if (!grid->startEdit(Pane::BonusRow, col))
            return false;
        grid->setEditText(text);
        return grid->finishEdit(true);
    }
    QString grade(int gID, int djID)
    {
        return meet.rows(QStringLiteral("SELECT sel, DJadds FROM tb_DJscore WHERE gID = %1 AND djID = %2").arg(gID).arg(djID)).join(QLatin1Char(';'));
    }
    int mode(int gID) { return meet.value(QStringLiteral("SELECT DJadds FROM tb_DJscore WHERE gID = %1 AND djID = 0").arg(gID)).toInt(); }

    FixtureMeet meet;
    AppContext ctx;
    GroupWindowHooks hooks;
    MsgBoxHook boxes;
    int m_athletes = 0;
};

// Opening writes to the database before anything is clicked. It drops the custom standard without
// marks, hides custom columns that no standard uses, and sets sel 0 for grade 12 in every group.
// Column 1 of the custom grid is djID 11, so 校级 stays visible and judged, while 区级 has a name but
// is hidden.
TEST_F(GroupGradesTest, OpeningDropsEmptyCustomRowsAndHidesAndUnjudgesUnusedGrades)
{
    auto w = window();
    Pane *pane = w->gradesPane();
    ASSERT_TRUE(pane);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT evID FROM tb_evDJ WHERE Mode = '自定'")), QStringList{QStringLiteral("102")});
    const GridModel &z = pane->fgZDJ()->model();
    EXPECT_FALSE(pane->fgZDJ()->isHidden());
    EXPECT_FALSE(z.colHidden(1));
    EXPECT_EQ(z.text(Pane::TitleRow, 1), QStringLiteral("校级"));
    for (int k = 2; k <= GradeCount; ++k)
        EXPECT_TRUE(z.colHidden(k)) << k;
    // Grade 12 is named but used by no standard: no group judges it any more.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT DISTINCT sel FROM tb_DJscore WHERE djID = 12")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT DISTINCT sel FROM tb_DJscore WHERE djID = 11")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(z.check(Pane::JudgedRow, 1), GridCheck::Checked);
    EXPECT_EQ(pane->group(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Without any custom standard the custom grid goes.
    meet.exec({QStringLiteral("UPDATE tb_evDJ SET WJ = '' WHERE Mode = '自定'")});
    // A second window is needed because the tidying takes place at opening. Clearing WJ leaves 102
    // with an empty text and a null, and both count as no mark, so the last custom row goes as
    // well.
    auto again = window();
    EXPECT_TRUE(again->gradesPane()->fgZDJ()->isHidden());
    EXPECT_TRUE(again->gradesPane()->lbZDJ()->isHidden());
    EXPECT_EQ(meet.count(QStringLiteral("tb_evDJ"), QStringLiteral("Mode = '自定'")), 0);
}

// Columns of the standard grid match djID: column 5 is J3 and column 3 is J1. The question counts
// only results of the group shown, so with J1 on three results in group 1 and one in group 2 it
// says 3. A yes clears those three, while group 2's J1 and group 1's J2 stay.
TEST_F(GroupGradesTest, UnjudgingAGradeResultsCarryAsksOnceAndClearsExactlyThoseMarks)
{
    results(1, QStringLiteral("J1"), 3);
    results(2, QStringLiteral("J1"), 1);
    results(1, QStringLiteral("J2"), 1);
    auto w = window();
    GridView *standard = w->gradesPane()->fgDJ();

    // 三级: no result carries it, no question.
    tick(standard, 5);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(grade(1, 5), QStringLiteral("0|0"));

    boxes.answer(MsgYes);
    tick(standard, 3);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("甲组 已有 3 人次达 一级 ！\r\n\r\n是否取消该等级的判定？"));
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
    EXPECT_EQ(standard->model().check(Pane::JudgedRow, 3), GridCheck::Unchecked);
    EXPECT_EQ(grade(1, 3), QStringLiteral("0|0"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, isDJ FROM tb_Result WHERE isDJ <> '' ORDER BY gID, isDJ")),
              (QStringList{QStringLiteral("1|J2"), QStringLiteral("2|J1")}));
}

TEST_F(GroupGradesTest, AnsweringNoKeepsTheGradeJudged)
{
    results(1, QStringLiteral("X1"), 2);
    meet.exec({QStringLiteral("UPDATE tb_DJscore SET DJadds = 4 WHERE gID = 1 AND djID = 11")});
    auto w = window();
    GridView *custom = w->gradesPane()->fgZDJ();
    boxes.answer(MsgNo);
    tick(custom, 1);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(custom->model().check(Pane::JudgedRow, 1), GridCheck::Checked);
    EXPECT_EQ(custom->model().text(Pane::BonusRow, 1), QStringLiteral("4"));
    EXPECT_EQ(grade(1, 11), QStringLiteral("1|4"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("isDJ = 'X1'")), 2);
}

// Un-judging is one write: a failure between clearing the marks and the grade's row leaves the
// marks, the grade and its cells as they were.
TEST_F(GroupGradesTest, AFailedUnjudgingChangesNothingAndKeepsTheCells)
{
    results(1, QStringLiteral("X1"), 2);
    meet.exec({QStringLiteral("UPDATE tb_DJscore SET DJadds = 4 WHERE gID = 1 AND djID = 11")});
    // The window has to open before the trigger is created: opening itself sets sel 0 on an unused
    // custom grade, and the trigger would refuse that update.
    auto w = window();
    GridView *custom = w->gradesPane()->fgZDJ();
    // The marks are cleared first; the grade's own row then fails.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_grade BEFORE UPDATE ON tb_DJscore WHEN NEW.sel = 0"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    boxes.answer(MsgYes);
    tick(custom, 1);
    // The first box is the question and the second reports the database error. The abort hits only
    // the tb_DJscore update, so the two X1 marks come back only if both writes are rolled back
    // together.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].prompt.contains(QStringLiteral("injected")));
    EXPECT_EQ(custom->model().check(Pane::JudgedRow, 1), GridCheck::Checked);
    EXPECT_EQ(custom->model().text(Pane::BonusRow, 1), QStringLiteral("4"));
    EXPECT_EQ(grade(1, 11), QStringLiteral("1|4"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("isDJ = 'X1'")), 2);
}

// The mode is the DJadds of the djID 0 row: 1 or 2 for the option chosen, 0 when the group pays no
// bonus at all. Standard and custom bonuses count together here, so the options are disabled only
// when the last bonus of either kind is gone.
TEST_F(GroupGradesTest, BonusesDecideTheRepeatMode)
{
    auto w = window();
    Pane *pane = w->gradesPane();
    GridView *standard = pane->fgDJ();
    GridView *custom = pane->fgZDJ();

    // The text is stored as a number, so 03 comes back as 3. A 0 is stored as 0 but shown as an
    // empty cell.
    ASSERT_TRUE(typeBonus(standard, 3, QStringLiteral("03")));
    EXPECT_EQ(standard->model().text(Pane::BonusRow, 3), QStringLiteral("3"));
    EXPECT_EQ(grade(1, 3), QStringLiteral("1|3"));
    EXPECT_TRUE(pane->optDJ(0)->isEnabled());
    EXPECT_EQ(mode(1), 1);
    pane->optDJ(1)->click();
    EXPECT_EQ(mode(1), 2);

    // A custom bonus alone keeps the options when the last standard bonus goes.
    ASSERT_TRUE(typeBonus(custom, 1, QStringLiteral("2")));
    ASSERT_TRUE(typeBonus(standard, 3, QStringLiteral("0")));
    EXPECT_EQ(standard->model().text(Pane::BonusRow, 3), QString());
    EXPECT_EQ(grade(1, 3), QStringLiteral("1|0"));
    EXPECT_TRUE(pane->optDJ(1)->isEnabled());
    EXPECT_EQ(mode(1), 2);

    // The last bonus of the group: no option, mode 0.
    ASSERT_TRUE(typeBonus(custom, 1, QStringLiteral("0")));
    EXPECT_FALSE(pane->optDJ(0)->isEnabled());
    EXPECT_FALSE(pane->optDJ(1)->isEnabled());
    EXPECT_EQ(mode(1), 0);
    EXPECT_EQ(mode(2), 1) << "the other group is untouched";

    // A grade that is not judged takes no bonus; two digits at most, digits only.
    tick(standard, 6);
    EXPECT_FALSE(standard->startEdit(Pane::BonusRow, 6));
    ASSERT_TRUE(standard->startEdit(Pane::BonusRow, 2));
    standard->lineEditor()->setText(QStringLiteral("12"));
    // With the text still selected, a typed digit would replace it instead of making a third one,
    // so the length limit is tested with nothing selected.
    standard->lineEditor()->deselect();
    // The handler gets the key by pointer and sets it to 0 to swallow it. With 12 in the cell the
    // digit 3 is refused for length and the letter for not being a digit, while code 8 passes and
    // code 22 does not.
    for (const auto &[key, passes] : {std::pair{int('3'), false}, std::pair{int('a'), false}, std::pair{8, true},
                                      std::pair{22, false}}) {
        int k = key;
        emit standard->keyPressEdit(Pane::BonusRow, 2, &k);
        EXPECT_EQ(k != 0, passes) << key;
    }
    standard->lineEditor()->setText(QStringLiteral("1"));
    int digit = '7';
    emit standard->keyPressEdit(Pane::BonusRow, 2, &digit);
    EXPECT_EQ(digit, int('7'));
    standard->finishEdit(false);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Group 2 starts without its djID 0 row; selecting it inserts one with mode 1, which is why the
// first option is checked. On the blank row there is no group to show, so the standard grid is
// disabled and emptied, and nothing of group 2, such as its bonus 2 in column 4, may remain.
TEST_F(GroupGradesTest, LoadingAGroupMakesItsMissingRepeatModeRowAndTheNewRowShowsNothing)
{
    meet.exec({QStringLiteral("DELETE FROM tb_DJscore WHERE gID = 2 AND djID = 0"),
               QStringLiteral("UPDATE tb_DJscore SET DJadds = 2 WHERE gID = 2 AND djID = 4")});
    auto w = window();
    Pane *pane = w->gradesPane();
    w->selectRow(frmZBSZ::rowOfGroup(2));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT DJcode, DJadds, sel FROM tb_DJscore WHERE gID = 2 AND djID = 0")),
              QStringList{QStringLiteral("0|1|0")});
    EXPECT_EQ(pane->fgDJ()->model().text(Pane::BonusRow, 4), QStringLiteral("2"));
    EXPECT_TRUE(pane->optDJ(0)->isChecked());

    w->selectRow(w->blankRow());
    w->fgG()->finishEdit(false);
    EXPECT_FALSE(pane->fgDJ()->isEnabled());
    EXPECT_EQ(pane->fgDJ()->model().check(Pane::JudgedRow, 1), GridCheck::Unchecked);
    EXPECT_EQ(pane->fgDJ()->model().text(Pane::BonusRow, 4), QString());
}

// The raise at closing also covers a group that was not selected: the window opens on group 1, yet
// group 2 is changed. Its 3, 5, 4 on grades 3 to 5 turn into 5, 5, 5, 5, 4, 0 for grades 1 to 6.
TEST_F(GroupGradesTest, ClosingRaisesLowerPaidHigherGradesInEveryGroup)
{
    meet.exec({QStringLiteral("UPDATE tb_DJscore SET DJadds = 3 WHERE gID = 2 AND djID = 3"),
               QStringLiteral("UPDATE tb_DJscore SET DJadds = 5 WHERE gID = 2 AND djID = 4"),
               QStringLiteral("UPDATE tb_DJscore SET DJadds = 4 WHERE gID = 2 AND djID = 5"),
               // The custom grades are a ladder of their own.
               QStringLiteral("UPDATE tb_DJscore SET DJadds = 1 WHERE gID = 1 AND djID = 11")});
    auto w = window();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT djID, DJadds FROM tb_DJscore WHERE gID = 2 AND djID BETWEEN 1 AND 6 ORDER BY djID")),
              (QStringList{QStringLiteral("1|5"), QStringLiteral("2|5"), QStringLiteral("3|5"), QStringLiteral("4|5"),
                           QStringLiteral("5|4"), QStringLiteral("6|0")}));
    // Group 1 has no standard bonus, so its grades stay at 0. If custom grade 11 were taken as a
    // step below them, they would have been raised to 1.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT DISTINCT DJadds FROM tb_DJscore WHERE gID = 1 AND djID BETWEEN 1 AND 6")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(grade(1, 11), QStringLiteral("1|1"));
}

} // namespace
