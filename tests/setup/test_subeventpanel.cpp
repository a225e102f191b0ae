// The sub-event grid on the catalogue's combined tab, on a small fixture meet: men's 七项全能
// (410) with four sub-events, women's variant not offered.
#include "setup/ui/subeventpanel.h"
#include "setup/ui/frmjbevent.h"

#include "core/msgbox.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <gtest/gtest.h>

namespace {

// Each test drives the real catalogue window over a small database and checks both sides: the text
// the grid shows and the rows stored in tb_comsubevent. SetUp fills the catalogue before it builds
// the window and hangs the panel on it. The tests then move the catalogue's cursor with showMen(),
// act through the panel's own controls, and read the messages caught by boxes.
class SubEventPanelTest : public testing::Test {
protected:
    static constexpr int kHeptaRow = 2;  // 七项全能 is the first combined event
    using P = SubEventPanel;

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a closed
        // meet or with a null panel.
        ASSERT_TRUE(meet.isOpen());
        meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("七项全能"), QStringLiteral("全能"));
        meet.addCatalogueEvent(510, QStringLiteral("女子"), QStringLiteral("七项全能"), QStringLiteral("全能"));
        const struct {
            int evID;
            const char *name;
            const char *TF;
        } events[] = {{101, "100米", "径赛"}, {102, "200米", "径赛"}, {103, "400米", "径赛"},
                      {151, "跳远", "田赛"}, {152, "跳高", "田赛"}, {153, "铅球", "田赛"}};
        for (const auto &e : events)
            meet.addCatalogueEvent(e.evID, QStringLiteral("男子"), QString::fromUtf8(e.name), QString::fromUtf8(e.TF));
        // The order matters: the first statement clears the remark of every event, so the remark
        // of 153 has to be written after it. Setting sel to 0 on 510 is what leaves the women's
        // check of 七项全能 unset.
        meet.exec({"UPDATE tb_evID SET CSE = 1, bm = 0, mltperson = 0, remark = ''",
                   "UPDATE tb_evID SET sel = 0 WHERE evID = 510",
                   "UPDATE tb_evID SET RF = '#.##' WHERE TF = '田赛'",
                   "UPDATE tb_evID SET remark = '青年' WHERE evID = 153"});
        // Position 1 takes 101 and position 4 takes 152. Events 103 and 153 stay out of the
        // combined event, so the tests still have something new to add.
        for (int pos = 1; pos <= 4; ++pos)
            meet.addSubEvent(410, QList<int>{101, 102, 151, 152}[pos - 1], pos);
        // One coefficient differs from the rest, so a grid that showed a constant 1 would be
        // caught.
        meet.exec({"UPDATE tb_comsubevent SET DfXs = 1.5 WHERE subevID = 151"});

        window = std::make_unique<frmJBevent>(meet.da(), EventCatalogueHooks{});
        addSubEventPanel(*window, meet.da());
        panel = window->findChild<SubEventPanel *>();
        ASSERT_NE(panel, nullptr);
        window->C1Tab()->setCurrentIndex(frmJBevent::TabCombined);
    }

    // Puts the catalogue's cursor on the men's check of 七项全能: the sub-events show.
    GridModel &showMen()
    {
        window->fgE()->select(kHeptaRow, frmJBevent::ColMen);
        return panel->fgQnSe()->model();
    }
    // Reads the sub-event rows only: row 0 holds the title, the data starts at row 2, and the add
    // line is left out. With four sub-events addLine() is 6, so rows 2 to 5 are read and position
    // p stands on row p + 1.
    QStringList column(int col)
    {
        const GridModel &g = panel->fgQnSe()->model();
        QStringList out;
        for (int r = 2; r < panel->addLine(); ++r)
            out << g.text(r, col);
        return out;
    }
    // Reads the stored order from the database, as "pos|subevID", so that it can be compared with
    // what the grid shows.
    QStringList order() { return meet.rows(QStringLiteral("SELECT pos, subevID FROM tb_comsubevent ORDER BY pos")); }
    // Finds an entry by its text, so a test need not know where the list puts it; -1 means that no
    // entry has this text.
    int pickerItem(ComboPro *picker, const QString &text)
    {
        for (int i = 0; i < picker->ListCount(); ++i)
            if (picker->List(i) == text)
                return i;
        return -1;
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
    // Declared after meet and boxes, so it is destroyed before them: the window goes while the
    // database it was given still exists.
    std::unique_ptr<frmJBevent> window;
    // Not owned here: it is a child of the window and dies with it.
    SubEventPanel *panel = nullptr;
};

TEST_F(SubEventPanelTest, TheGridShowsOnlyOnASetCheckOfACombinedEvent)
{
    // SetUp has already opened the combined tab, so the tab alone does not bring up the grid; a
    // set check must be selected too.
    EXPECT_FALSE(panel->gridShown());
    GridModel &g = showMen();
    ASSERT_TRUE(panel->gridShown());
    EXPECT_EQ(panel->combinedEvID(), 410);
    EXPECT_EQ(g.text(0, P::ColName), QStringLiteral("男子 七项全能 子项目"));
    EXPECT_EQ(column(P::ColPos), (QStringList{"1", "2", "3", "4"}));
    EXPECT_EQ(column(P::ColName), (QStringList{"100米", "200米", "跳远", "跳高"}));
    EXPECT_EQ(column(P::ColStandard).first(), QStringLiteral("100米_标准"));
    EXPECT_EQ(column(P::ColCoefficient), (QStringList{"1", "1", "1.5", "1"}));
    // The track events keep the mask the fixture gave them; the field events have the one written
    // in SetUp. The column is hidden, yet its text can still be read from the model.
    EXPECT_EQ(column(P::ColRF), (QStringList{"##.##", "##.##", "#.##", "#.##"}));
    for (int c : {int(P::ColSubevID), int(P::ColSSevID), int(P::ColRF)})
        EXPECT_TRUE(g.colHidden(c)) << c;
    EXPECT_EQ(panel->addLine(), 6);

    // The buttons follow the row: no removing on the add line, no moving past either end.
    const struct {
        int row;
        bool del, up, down;
    } rows[] = {{2, true, false, true}, {3, true, true, true}, {5, true, true, false}, {6, false, false, false}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.row);
        panel->fgQnSe()->select(r.row, P::ColPos);
        EXPECT_EQ(panel->cmdDelSE()->isEnabled(), r.del);
        EXPECT_EQ(panel->cmdUp()->isEnabled(), r.up);
        EXPECT_EQ(panel->cmdDown()->isEnabled(), r.down);
    }

    // The name, the unset women's check, another tab: hidden.
    window->fgE()->select(kHeptaRow, frmJBevent::ColName);
    EXPECT_FALSE(panel->gridShown());
    // Event 510 is in the catalogue but has sel = 0, so its cell counts as no combined event and
    // combinedEvID() falls back to 0.
    window->fgE()->select(kHeptaRow, frmJBevent::ColWomen);
    EXPECT_FALSE(panel->gridShown());
    EXPECT_EQ(panel->combinedEvID(), 0);
    // Brings the grid back first, so that the change of tab is what hides it in the next check.
    showMen();
    window->C1Tab()->setCurrentIndex(frmJBevent::TabTrack);
    EXPECT_FALSE(panel->gridShown());
}

TEST_F(SubEventPanelTest, APickedCandidateIsAddedAndADuplicateRefused)
{
    showMen();
    ComboPro *picker = panel->cpQnSe();
    panel->fgQnSe()->select(panel->addLine(), P::ColName);
    EXPECT_TRUE(picker->isVisibleTo(panel));
    EXPECT_EQ(picker->ListIndex(), -1);
    // Every men's individual event with a standard; the remark shows in the list.
    ASSERT_EQ(picker->ListCount(), 6);
    EXPECT_EQ(picker->List(5), QStringLiteral("铅球（青年）"));
    EXPECT_EQ(picker->ItemSt(5), QStringLiteral("铅球|#.##"));
    EXPECT_EQ(picker->ItemData(5), 153);

    // Setting the index acts as the user's pick: the sub-event is stored at once, at position 5
    // behind the four present, and the add line moves from row 6 to row 7.
    picker->setListIndex(5);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(order().last(), QStringLiteral("5|153"));
    EXPECT_EQ(column(P::ColName).last(), QStringLiteral("铅球（青年）"));
    EXPECT_EQ(column(P::ColStandard).last(), QStringLiteral("铅球（青年）_标准"));
    EXPECT_EQ(panel->addLine(), 7);
    EXPECT_FALSE(picker->isVisibleTo(panel));

    // The picker closed after the addition, so the new add line must be selected to open it again.
    panel->fgQnSe()->select(panel->addLine(), P::ColName);
    // Entry 0 is 100米, which already holds position 1. The refusal leaves five rows stored and
    // clears the choice back to -1.
    picker->setListIndex(0);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("项目：100米 已使用！"));
    EXPECT_EQ(order().size(), 5);
    EXPECT_EQ(picker->ListIndex(), -1);
}

TEST_F(SubEventPanelTest, TheStandardPickerRefusesAMismatchAndSavesAMatch)
{
    // Must come before showMen(), and gives 200米 a custom table beside its standard one.
    meet.exec({"UPDATE tb_evID SET zdCS = 1 WHERE evID = 102"});
    showMen();
    panel->fgQnSe()->select(2, P::ColStandard);
    panel->openPicker();
    ComboPro *picker = panel->cpQnCFe();
    ASSERT_TRUE(picker->isVisibleTo(panel));
    EXPECT_EQ(picker->Text(), QStringLiteral("100米_标准"));
    // The custom table of 200米 comes before its standard one.
    EXPECT_EQ(picker->List(1), QStringLiteral("200米_自定义"));
    // The number joins the event and the custom flag: 1021 is event 102 with flag 1, the pair that
    // is stored as "102|1" further down.
    EXPECT_EQ(picker->ItemData(1), 1021);

    // A long jump table does not fit a 100米 sub-event: the message appears, the stored standard
    // stays 101, and the picker closes, so it has to be opened again for the next choice.
    picker->setListIndex(pickerItem(picker, QStringLiteral("跳远_标准")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("查分标准 选择错误！"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT SSevID FROM tb_comsubevent WHERE subevID = 101")).toInt(), 101);
    EXPECT_FALSE(picker->isVisibleTo(panel));

    panel->openPicker();
    picker->setListIndex(1);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT SSevID, zdBZ FROM tb_comsubevent WHERE subevID = 101")), QStringList{"102|1"});
    EXPECT_EQ(column(P::ColStandard).first(), QStringLiteral("200米_自定义"));
    // Saving the standard keeps the cursor on the row that was changed.
    EXPECT_EQ(panel->fgQnSe()->row(), 2);
}

TEST_F(SubEventPanelTest, TheCoefficientIsTheOnlyCellTypedAndMustBeAboveZero)
{
    showMen();
    GridView &grid = *panel->fgQnSe();
    EXPECT_FALSE(grid.isCellEditable(3, P::ColName));
    EXPECT_FALSE(grid.isCellEditable(panel->addLine(), P::ColCoefficient));
    ASSERT_TRUE(grid.startEdit(3, P::ColCoefficient));
    grid.setEditText(QStringLiteral("0"));
    // A refused value leaves the cell in edit: the next text is typed without another startEdit(),
    // and only the valid one ends the edit.
    EXPECT_FALSE(grid.finishEdit(true));
    EXPECT_EQ(boxes.shown().size(), 1);
    grid.setEditText(QStringLiteral("1.25"));
    EXPECT_TRUE(grid.finishEdit(true));
    EXPECT_EQ(grid.model().text(3, P::ColCoefficient), QStringLiteral("1.25"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT DfXs FROM tb_comsubevent WHERE subevID = 102")).toDouble(), 1.25);
}

TEST_F(SubEventPanelTest, TheButtonsMoveAndRemoveAndTheGridFollows)
{
    showMen();
    GridView &grid = *panel->fgQnSe();
    // Row 4 is position 3, 跳远. The cursor follows the moved sub-event to row 3, so the click on
    // the other button moves the same one back down.
    grid.select(4, P::ColName);
    panel->cmdUp()->click();
    EXPECT_EQ(order(), (QStringList{"1|101", "2|151", "3|102", "4|152"}));
    EXPECT_EQ(column(P::ColName), (QStringList{"100米", "跳远", "200米", "跳高"}));
    EXPECT_EQ(grid.row(), 3);
    panel->cmdDown()->click();
    EXPECT_EQ(order(), (QStringList{"1|101", "2|102", "3|151", "4|152"}));
    EXPECT_EQ(grid.row(), 4);

    grid.select(2, P::ColName);
    // The answer is set before the click, because the question is asked and answered inside it.
    boxes.answer(MsgYes);
    panel->cmdDelSE()->click();
    EXPECT_EQ(order(), (QStringList{"1|102", "2|151", "3|152"}));
    EXPECT_EQ(column(P::ColPos), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(P::ColName).first(), QStringLiteral("200米"));
}

TEST_F(SubEventPanelTest, ASubEventWhoseStandardWentIsMarkedNotDropped)
{
    // As a team event, 152 no longer offers a usable standard. The row must stay and ask for a new
    // choice, since dropping it would lose the sub-event.
    meet.exec({"UPDATE tb_evID SET mltperson = 1 WHERE evID = 152"});
    showMen();
    EXPECT_EQ(column(P::ColName).last(), QStringLiteral("跳高"));
    EXPECT_TRUE(column(P::ColStandard).last().contains(QStringLiteral("请重选")));
    EXPECT_EQ(meet.count(QStringLiteral("tb_comsubevent")), 4);
}

} // namespace
