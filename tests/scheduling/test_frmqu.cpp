// The qualifying-marks window on small meets: which events it lists and how, what a typed
// mark becomes, what closing stores, and a store that fails.
#include "scheduling/ui/frmqu.h"

#include "core/appcontext.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "scheduling/qualifyingmarks.h"
#include "scheduling/ui/schedulingwindows.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Two groups; field events with a qualification round (long jump in both groups, the shot
// with a catalogue remark in the first), a field event with a final only and a track event
// with heats, which are not listed.
class FrmQuTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, "甲组");
        meet.addGroup(2, "乙组");
        // The returned numbers are the ones tb_Event uses, with a digit in front of the catalogue
        // number: 152 comes back as 1152, as the stored rows below show.
        const int longJump = meet.addCatalogueEvent(152, "男子", "跳远", "田赛");
        const int shot = meet.addCatalogueEvent(153, "男子", "铅球", "田赛");
        const int highJump = meet.addCatalogueEvent(251, "女子", "跳高", "田赛");
        const int sprint = meet.addCatalogueEvent(202, "女子", "100米");
        // tb_evID is keyed by the short catalogue number, so the shot is 153 here but 1153 in
        // tb_Event.
        meet.exec({"UPDATE tb_evID SET remark = '7.26公斤' WHERE evID = 153",
                   "UPDATE tb_evID SET RF = '#.##' WHERE evID = 251"});
        for (const int e : {longJump, shot, highJump, sprint})
            meet.addGroupEvent(1, e);
        meet.addGroupEvent(2, longJump);
        // Round 0 is the qualification and round 6 the final. The sprint gets a round 0 as well,
        // so only its being a track event can keep it off the list.
        meet.addRound(1, longJump, 0, 2);
        meet.addRound(1, longJump, 6);
        meet.addRound(1, shot, 0, 2);
        meet.addRound(2, longJump, 0, 3);
        meet.addRound(1, highJump, 6);
        meet.addRound(1, sprint, 0, 3);
        // Only the second group's long jump starts with a mark; the first group's row for the same
        // event must stay empty, which shows that marks belong to group and event together.
        meet.exec({"UPDATE tb_Event SET RQ = '06.50' WHERE gID = 2 AND eventID = 1152"});
    }
    // Types text into a mark as the user does: open the editor, type, leave with Enter.
    static void type(GridView &grid, int row, const QString &text)
    {
        // A failed ASSERT leaves only this helper, not the calling test, which runs on with the
        // failure recorded.
        ASSERT_TRUE(grid.startEdit(row, frmQu::ColMark));
        grid.setEditText(text);
        ASSERT_TRUE(grid.finishEdit(true));
    }
    QStringList stored()
    {
        // NULL and empty text are both left out, so a cleared mark vanishes from the result
        // however it was written.
        return meet.rows("SELECT gID, eventID, RQ FROM tb_Event WHERE RQ IS NOT NULL AND RQ <> '' ORDER BY gID, eventID");
    }

    // The windows are locals of the tests, so they are destroyed before these members, which they
    // work on.
    AppContext ctx;
    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(FrmQuTest, ListsTheFieldEventsWithAQualificationRound)
{
    frmQu w(ctx, meet.da());
    w.show();
    const GridModel &g = w.fgQ()->model();
    EXPECT_EQ(w.windowTitle(), ctx.SoftTitle + "__及格标准");
    EXPECT_TRUE(w.fgQ()->isVisible());
    EXPECT_FALSE(w.lbl()->isVisible());
    ASSERT_EQ(g.rows(), 4);
    // Cells are joined by "|" and rows by "/", heading row first; the last column is the hidden
    // one with the mask.
    EXPECT_EQ(g.blockText(0, 0, 3, 4, "|", "/"),
              "组别||项目|及格标准|/甲组|男子|跳远||##.##/甲组|男子|铅球(7.26公斤)||##.##/乙组|男子|跳远|06.50|##.##");
    // The row key is the group times 10000 plus the event: 1 * 10000 + 1152 = 11152.
    EXPECT_EQ(g.rowData(1).toInt(), 11152);
    EXPECT_EQ(g.rowData(2).toInt(), 11153) << "the remark stays out of the key";
    EXPECT_EQ(g.rowData(3).toInt(), 21152);
    EXPECT_TRUE(g.colHidden(frmQu::ColRF));
    EXPECT_EQ(g.rowHeight(0), g.rowHeightMin() * 3 / 2);
    // The QRect reads column, row, width, height: column 0 from row 1, one wide and two high.
    EXPECT_EQ(g.mergedRange(1, frmQu::ColGroup), QRect(0, 1, 1, 2)) << "the group spans its events";
    EXPECT_EQ(g.mergedRange(2, frmQu::ColSex), QRect(1, 1, 1, 2));
    // All three rows say 男子, yet the merge covers rows 1 and 2 only and stops where the group
    // changes.
    EXPECT_EQ(g.mergedRange(3, frmQu::ColSex), QRect(1, 3, 1, 1)) << "a sex word does not run into the next group";
    for (int col : {frmQu::ColGroup, frmQu::ColSex, frmQu::ColEvent})
        EXPECT_FALSE(w.fgQ()->isCellEditable(1, col));
    EXPECT_TRUE(w.fgQ()->isCellEditable(1, frmQu::ColMark));
    EXPECT_EQ(g.editMask(1, frmQu::ColMark), "##.##");
}

TEST_F(FrmQuTest, TypedMarksTakeTheMaskAndClosingStoresThemUnderTheirKeys)
{
    frmQu w(ctx, meet.da());
    w.show();
    GridView &grid = *w.fgQ();
    type(grid, 1, " 7.5 ");
    EXPECT_EQ(grid.model().text(1, frmQu::ColMark), "07.50") << "places left blank are zeros";
    // Row 3 held 06.50, so this clears a stored mark; after closing, its row must be missing from
    // stored().
    type(grid, 3, "00.00");
    EXPECT_EQ(grid.model().text(3, frmQu::ColMark), "") << "a mark of zeros is no mark";
    EXPECT_EQ(stored(), QStringList({"2|1152|06.50"})) << "nothing is stored before the window closes";

    // The mark still in the editor when the window closes counts; the shot's row stores
    // under its own key although its caption carries the remark.
    ASSERT_TRUE(grid.startEdit(2, frmQu::ColMark));
    // No finishEdit here: close() itself has to commit the open editor before it stores.
    grid.setEditText("15.2 ");
    w.close();
    EXPECT_EQ(stored(), QStringList({"1|1152|07.50", "1|1153|15.20"}));
    EXPECT_TRUE(boxes.shown().isEmpty());

    frmQu again(ctx, meet.da());
    // The trailing "/" is followed by row 3's empty mark, read back from the meet.
    EXPECT_EQ(again.fgQ()->model().blockText(1, frmQu::ColMark, 3, frmQu::ColMark, "|", "/"), "07.50/15.20/");
}

TEST_F(FrmQuTest, PastingIntoAMarkIsRefused)
{
    frmQu w(ctx, meet.da());
    w.show();
    // 22 is the control character of Ctrl+V. The handler swallows a key by setting it to 0 through
    // the pointer, before emit returns.
    int key = 22;
    emit w.fgQ()->keyPressEdit(1, frmQu::ColMark, &key);
    EXPECT_EQ(key, 0);
    key = '5';
    emit w.fgQ()->keyPressEdit(1, frmQu::ColMark, &key);
    EXPECT_EQ(key, '5');
}

TEST_F(FrmQuTest, AFailedStoreKeepsTheWindowAndItsMarks)
{
    // The trigger refuses group 2 alone, while the test edits only group 1. The close still fails,
    // so closing writes unchanged rows too.
    meet.exec({"CREATE TRIGGER refuse_marks BEFORE UPDATE ON tb_Event WHEN NEW.gID = 2 "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END"});
    frmQu w(ctx, meet.da());
    w.show();
    type(*w.fgQ(), 1, "07.8");
    EXPECT_FALSE(w.close());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains("disk full"));
    EXPECT_EQ(boxes.shown()[0].style, MsgCritical);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.fgQ()->model().text(1, frmQu::ColMark), "07.80");
    // Group 1's new mark is absent as well: the rows are stored all together or not at all.
    EXPECT_EQ(stored(), QStringList({"2|1152|06.50"})) << "no mark is stored when one cannot be";

    // Once the meet takes them, closing again stores them all.
    meet.exec({"DROP TRIGGER refuse_marks"});
    // Nothing is typed again; the marks come from the grid that the refused close left intact.
    EXPECT_TRUE(w.close());
    EXPECT_EQ(stored(), QStringList({"1|1152|07.80", "2|1152|06.50"}));
}

TEST(FrmQuNoQualification, ShowsOnlyTheLabelAndStoresNothing)
{
    FixtureMeet meet;
    AppContext ctx;
    meet.addGroup(1, "甲组");
    const int longJump = meet.addCatalogueEvent(152, "男子", "跳远", "田赛");
    meet.addGroupEvent(1, longJump);
    meet.addRound(1, longJump, 6);
    // Any write to the events would show up as a failure box.
    meet.exec({"CREATE TRIGGER no_event_writes BEFORE UPDATE ON tb_Event BEGIN SELECT RAISE(ABORT, 'written'); END"});
    MsgBoxHook boxes;
    frmQu w(ctx, meet.da());
    w.show();
    EXPECT_FALSE(w.fgQ()->isVisible());
    EXPECT_TRUE(w.lbl()->isVisible());
    EXPECT_EQ(w.lbl()->text(), "无及格赛！");
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(QualifyingMarkText, BlanksAreZerosAndZerosAreNoMark)
{
    struct Case {
        const char *mask;
        const char *typed;
        const char *kept;
    };
    // Blanks are filled place by place: in "1:0 .5 " the gaps after 0 and 5 become zeros, giving
    // 1:00.50. Without a mask the text is only trimmed.
    const Case cases[] = {
        {"##.##", " 7.5 ", "07.50"}, {"##.##", "  .  ", ""},  {"##.##", "00.00", ""},
        {"##.##", "", ""},           {"#.##", "2.1 ", "2.10"}, {"#:##.##", "1:0 .5 ", "1:00.50"},
        {"", " 7.5 ", "7.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QualifyingMarks::typedMark(c.mask, c.typed), c.kept) << c.mask << " '" << c.typed << "'";
}

TEST(FrmQuMenu, MenuCode55OpensTheWindowOnceAMeetIsOpen)
{
    WorkWindows windows;
    registerSchedulingWindows(windows, SchedulingWindowContext{});
    EXPECT_EQ(WorkWindows::menuTarget(55).window, Win::frmQu);
    // The menu item counts as available once the window is registered, even with no meet; it is
    // create() that refuses, by returning null.
    EXPECT_TRUE(windows.menuItemAvailable(55));
    EXPECT_EQ(windows.create(WindowRequest{Win::frmQu, {}}), nullptr) << "no meet, no window";
}

} // namespace
