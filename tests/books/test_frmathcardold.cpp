// The athlete card design window on a small meet: the design kept from one opening to the next,
// the margins and the cards per page, labels inserted, deleted and renumbered, the name-and-sex
// toggle, drags and drops on the card, the athletes it counts, and the cards and Word files it
// makes for them.
#include "books/ui/frmathcardold.h"

#include "books/athcards.h"
#include "books/cardfontsizes.h"
#include "books/ui/cardcanvas.h"
#include "core/appcontext.h"
#include "documents/vsprint.h"
#include "meetdb/meetdb.h"
#include "platform/printrender.h"
#include "platform/settingsstore.h"
#include "platform/ui/combopro.h"
#include "platform/workwindows.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "support/tempappfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// The texts a page of the preview prints.
QStringList designWinTexts(const PrintPage &page)
{
    // Repeats stay in the list, in the order the page holds them, so a caller can count one text:
    // a full page of design cards gives "<姓名>" eight times.
    QStringList out;
    for (const PrintOp &op : page.ops)
        if (op.kind == PrintOp::Text)
            out << op.text;
    return out;
}

// Types a text as keys, Chinese characters too.
void designWinType(QWidget *field, const QString &text)
{
    // The character travels as the text of the key event, with no key code. QTest::keyClicks
    // reduces its characters to Latin-1 and would lose the Chinese ones.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// A small meet with the window's surroundings. SetUp fills groups, teams and athletes, binds a
// session to that database and hands the window pointers through books; a test then opens windows,
// works them by mouse and keys, and reads design(), the message boxes and the preview count. An
// athlete's second argument is the group times 1000 plus the team: 2001 is team 1 of group 2.
class FrmAthCardTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        context = app.context();
        context.SoftTitle = QStringLiteral("澄川田径运动会管理系统");
        context.CurGameName = QStringLiteral("春季运动会");
        context.BibClothDigits = 3;
        meet.addGroup(1, QStringLiteral("甲组"));
        // The third argument makes this a sub-group of group 1. Its team 1 bears the same name as
        // team 1 of 甲组, so a choice by team name has to gather athletes 101, 102 and 201.
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        meet.addTeam(3, 1, QStringLiteral("三中"));
        meet.addAthlete(101, 1001, QStringLiteral("张一"));
        meet.addAthlete(102, 1001, QStringLiteral("李二"), QStringLiteral("女"));
        meet.addAthlete(103, 1002, QStringLiteral("王三"));
        meet.addAthlete(201, 2001, QStringLiteral("赵四"), QStringLiteral("女"));
        meet.addAthlete(301, 3001, QStringLiteral("孙五"));
        settings = std::make_unique<SettingsStore>(app.file(QStringLiteral("settings.ini")));
        // Needs the settings made just before, which it is given by reference.
        session = std::make_unique<MeetDb>(context, *settings, context);
        session->data().setDatabase(meet.db());
        // The session belongs to the unique_ptr, so this shared pointer gets a deleter that does
        // nothing. With the default one the session would be deleted twice.
        context.TheMeetDb = std::shared_ptr<MeetDb>(session.get(), [](MeetDb *) {});
        converter = std::make_unique<CopyingBridge>(context, app.file(QStringLiteral("fakeconv")));
        // From here on books points into the fixture, so a window made from it must be gone before
        // the fixture is.
        books.ctx = &context;
        books.bridge = &converter->bridge;
        // Counts the previews instead of showing them. The one replaced is kept, because the
        // lambda holds this and must not outlive the test.
        previous = setPrintPreviewPresenter([this](VsPrint &) { ++previews; });
    }
    void TearDown() override
    {
        setPrintPreviewPresenter(previous);
        // Members are destroyed after TearDown, the session before the context; clearing the
        // pointer here keeps the context from naming a session that no longer exists.
        context.TheMeetDb.reset();
    }
    std::unique_ptr<frmAthCardOld> open()
    {
        // A new window each time, reading the stored rows again. Opening a second one is how a
        // test sees what the first left behind.
        auto w = std::make_unique<frmAthCardOld>(books);
        w->show();
        return w;
    }
    // A press at one point of the card and the release at another (twips from its corner).
    static void drag(frmAthCardOld &w, QPointF from, QPointF to)
    {
        // Mouse events go to the viewport, in whole pixels. Twips therefore come back slightly
        // rounded, and the drag tests allow 15 of them, one pixel at 96 dpi.
        CardCanvas *c = w.fgCard();
        QTest::mousePress(c->viewport(), Qt::LeftButton, {}, c->viewPointOf(from));
        QTest::mouseMove(c->viewport(), c->viewPointOf(to));
        QTest::mouseRelease(c->viewport(), Qt::LeftButton, {}, c->viewPointOf(to));
    }
    static void click(frmAthCardOld &w, QPointF at)
    {
        CardCanvas *c = w.fgCard();
        QTest::mouseClick(c->viewport(), Qt::LeftButton, {}, c->viewPointOf(at));
    }
    static QStringList labelTexts(const frmAthCardOld &w)
    {
        // In the order of the design, not of the numbers in the texts: a label inserted later
        // comes last even when it takes a lower number.
        QStringList out;
        for (const CardLabel &l : w.design().labels)
            out << l.text;
        return out;
    }

    // The order of the members matters, as they are destroyed from the last to the first: the
    // converter and the session go before the settings and the context they were built on.
    FixtureMeet meet;
    TempAppFolder app;
    AppContext context;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<MeetDb> session;
    // Its opened list names the files handed over for opening, which tells a file that was opened
    // from one merely written.
    std::unique_ptr<CopyingBridge> converter;
    BooksWindowContext books;
    // Records the message boxes and gives the answers set beforehand. Many tests end by checking
    // that shown() is empty, so an unexpected error message fails them.
    MsgBoxHook boxes;
    PrintPreviewPresenter previous;
    int previews = 0;
};

TEST(CardFontSizes, ASizeShowsAsTheNearestEntryFromTheTop)
{
    // The list has few sizes while a design may hold others, such as 14.25. Beyond its ends the
    // size stays on an end entry: 50 shows as 初号, which is 42 points, and 3 shows as 小六.
    struct Case {
        double points;
        const char *entry;
    };
    for (const Case &c : {Case{42, "初号"}, Case{50, "初号"}, Case{14.25, "四号"}, Case{27.75, "一号"}, Case{12, "小四"},
                          Case{19.5, "小二"}, Case{7, "小六"}, Case{3, "小六"}}) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(cardFontSizes().at(cardFontSizeIndex(c.points)).name, QString::fromUtf8(c.entry));
    }
}

// What the window shows comes from the stored rows, and what it holds when it closes is what
// the next opening shows.
TEST_F(FrmAthCardTest, ClosingStoresTheDesignAndTheNextOpeningShowsItWhole)
{
    // Stored before the window opens, so that the window has a label to show. Its 14.25 points
    // match no entry exactly, and its font, bold and italic differ from those of the table's
    // texts.
    CardDesign stored;
    CardLabel title;
    title.left = 1065;
    title.top = 225;
    title.text = QStringLiteral("×××学校第×届田径运动会");
    title.font = {QStringLiteral("隶书"), 14.25, true, true, Qt::blue};
    stored.labels = {title};
    ASSERT_TRUE(saveCardDesign(meet.da(), stored));

    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__运动员证卡制作"));
    EXPECT_EQ(w->cboFont()->itemText(0), QStringLiteral("宋体"));
    for (const char *face : {"黑体", "隶书", "楷体"})
        EXPECT_GE(w->cboFont()->findText(QString::fromUtf8(face)), 0) << face;
    // Nothing has been clicked yet: without a selected label the panel speaks of the table's
    // texts.
    EXPECT_EQ(w->lbProps()->text(), QStringLiteral("表格文字参数设置"));
    click(*w, w->fgCard()->labelBox(0).center());
    EXPECT_EQ(w->lbProps()->text(), QStringLiteral("普通文字参数设置"));
    EXPECT_EQ(w->txtText()->text(), title.text);
    EXPECT_EQ(w->cboSize()->currentText(), QStringLiteral("四号")) << "14.25 pt";
    EXPECT_EQ(w->cboFont()->currentText(), QStringLiteral("隶书"));
    EXPECT_TRUE(w->chkBold()->isChecked() && w->chkItalic()->isChecked());
    EXPECT_TRUE(w->cmdDelete()->isEnabled());

    // Every part of the design changed through the window.
    w->udCardW()->setValue(90);
    w->udCardH()->setValue(60);
    w->chkNoNumber()->click();
    w->chkEqualRows()->click();
    w->optPhoto(CardPhotoBox)->click();
    w->cboPaper()->setCurrentIndex(4);
    // Setting the index from code does not emit activated, which Qt sends just for a user's
    // choice. It is sent by hand here so that the window takes the paper over.
    emit w->cboPaper()->activated(4);
    w->chkLandscape()->click();
    w->chkFillPage()->click();
    // The sides count top, bottom, left, right, so 2 is the left margin. The field shows
    // millimetres and the design holds tenths: 7.5 becomes 75.
    w->udMargin(2)->setValue(7.5);
    // Puts the cursor behind the existing text, so what is typed is added and does not land inside
    // it.
    QTest::keyClick(w->txtText(), Qt::Key_End);
    designWinType(w->txtText(), QStringLiteral("|证"));
    w->cboSize()->setCurrentIndex(0);
    emit w->cboSize()->activated(0);
    // Answers the colour button at once; a dialog would wait for a user and hold up the test.
    w->setColorPicker([](const QColor &) { return QColor(0x12, 0x34, 0x56); });
    w->cmdColor()->click();
    // A caption cell of the table takes a text and a font of its own; a value cell no text.
    click(*w, w->fgCard()->cellRect(4, 0).center());
    EXPECT_FALSE(w->txtText()->isReadOnly());
    // Selects the whole caption, so that the typing replaces it.
    QTest::keyClick(w->txtText(), Qt::Key_A, Qt::ControlModifier);
    designWinType(w->txtText(), QStringLiteral("学校:"));
    w->chkBold()->click();
    click(*w, w->fgCard()->cellRect(4, 1).center());
    EXPECT_TRUE(w->txtText()->isReadOnly());
    EXPECT_EQ(w->txtText()->text(), QStringLiteral("<单位>"));

    // A copy taken before the window closes, to compare with the next opening. The "|" is already
    // missing here, so the window drops it itself and does not leave that to the save.
    const CardDesign edited = w->design();
    EXPECT_EQ(edited.labels[0].text, title.text + QStringLiteral("证")) << "no | in a text";
    EXPECT_EQ(edited.labels[0].font.size, 42);
    EXPECT_EQ(edited.labels[0].font.color, QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(edited.rows[4].caption.text, QStringLiteral("学校:"));
    EXPECT_TRUE(edited.rows[4].caption.font.bold);
    EXPECT_FALSE(edited.rows[4].value.font.bold);
    EXPECT_EQ(edited.marginLeft, 75);
    // Closing is what stores the design. The window is then destroyed, so the next one can have
    // its values from the database alone.
    w->close();
    w.reset();
    EXPECT_TRUE(boxes.shown().isEmpty());

    auto again = open();
    // Compared with the clamped design because the save clamps what it writes. The checks after it
    // look at the controls, which could be wrong even when the design is right.
    EXPECT_TRUE(again->design() == edited.clampedForSave());
    EXPECT_EQ(again->udCardW()->value(), 90);
    EXPECT_EQ(again->udCardH()->value(), 60);
    EXPECT_TRUE(again->chkNoNumber()->isChecked());
    EXPECT_FALSE(again->chkEqualRows()->isChecked());
    EXPECT_TRUE(again->optPhoto(CardPhotoBox)->isChecked());
    EXPECT_EQ(again->cboPaper()->currentText(), QStringLiteral("B5"));
    EXPECT_TRUE(again->chkLandscape()->isChecked() && again->chkFillPage()->isChecked());
    EXPECT_EQ(again->udMargin(2)->text(), QStringLiteral("7.5 mm"));
    EXPECT_TRUE(again->fgCard()->cellRect(2, 0).isEmpty()) << "the number row hidden";
}

TEST_F(FrmAthCardTest, SymmetricMarginsMirrorOneWayAndThePageIsCountedAgain)
{
    auto w = open();
    ASSERT_EQ(w->cboPaper()->currentText(), QStringLiteral("A4"));
    // With 10 mm margins A4 leaves 190 × 277 mm. Two cards of 95 mm fill the width exactly, and
    // four of 66 mm take 264 of the height, so the label reads rows × columns, 4 × 2.
    w->udCardH()->setValue(66);
    for (int side = 0; side < 4; ++side)
        w->udMargin(side)->setValue(10);
    EXPECT_EQ(w->lbPaperRC()->text(), QStringLiteral("4 × 2"));
    w->chkLandscape()->click();
    EXPECT_EQ(w->lbPaperRC()->text(), QStringLiteral("2 × 2")) << "277 ÷ 95 across, 190 ÷ 66 down";
    w->chkLandscape()->click();

    w->udMargin(0)->setValue(12.4);
    w->udMargin(1)->setValue(8.0);
    EXPECT_EQ(w->udMargin(1)->text(), QStringLiteral("8.0 mm"));
    // Switching the option on levels the pair at once: the bottom margin gives up its 8.0 for the
    // top's 12.4. From then on a change to either side of a pair carries over to the other.
    w->chkSymmetric()->click();
    EXPECT_EQ(w->udMargin(1)->text(), QStringLiteral("12.4 mm"));
    EXPECT_EQ(w->design().marginBottom, 124);
    w->udMargin(2)->setValue(15.5);
    EXPECT_EQ(w->udMargin(3)->value(), 15.5);
    w->udMargin(3)->setValue(6);
    EXPECT_EQ(w->design().marginLeft, 60) << "right changes left as well";
    // The count follows the mirrored value: 210 less twice 6 leaves 198 mm, room for two cards.
    // With 15.5 on both sides just 179 mm, and so one column, was left.
    EXPECT_EQ(w->lbPaperRC()->text(), QStringLiteral("4 × 2"));
    w->chkSymmetric()->click();
    w->udMargin(0)->setValue(20);
    EXPECT_EQ(w->design().marginBottom, 124) << "off: each side by itself";
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmAthCardTest, InsertedLabelsTakeTheFirstFreeNumberAndThePanelsLook)
{
    auto w = open();
    const QPointF spots[] = {{150, 150}, {150, 3200}, {3000, 3700}, {4000, 200}};
    // A label is inserted by a press on the bare card, so the spots must lie clear of the table
    // and the photo. If the built-in design moves, this fails first and says why.
    for (const QPointF &spot : spots)
        ASSERT_EQ(w->fgCard()->hitAt(spot), CardHit::Background);

    // Deleting asks for a label first.
    w->cmdDelete()->setEnabled(true);
    // click() does nothing on a disabled button. It was enabled by hand so that the click reaches
    // the check inside the handler.
    w->cmdDelete()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("请先点选要删除的文字对象！"));
    EXPECT_EQ(boxes.shown()[0].style, MsgCritical);

    // No activated is sent here, as there is no label to change yet; the size is taken from the
    // panel when a label is inserted.
    w->cboSize()->setCurrentIndex(cardFontSizeIndex(16));
    for (int i = 0; i < 3; ++i) {
        // The button arms a single insertion and springs back after it, so it is pressed again for
        // each label.
        w->cmdInsert()->click();
        click(*w, spots[i]);
    }
    EXPECT_EQ(labelTexts(*w), QStringList({"文字1", "文字2", "文字3"}));
    EXPECT_EQ(w->design().labels[2].left, spots[2].x());
    EXPECT_EQ(w->design().labels[2].font.size, 16);
    EXPECT_EQ(w->fgCard()->selectedLabel(), 2);
    EXPECT_FALSE(w->cmdInsert()->isChecked());

    click(*w, w->fgCard()->labelBox(1).center());
    w->cmdDelete()->click();
    EXPECT_EQ(labelTexts(*w), QStringList({"文字1", "文字3"}));
    EXPECT_FALSE(w->cmdDelete()->isEnabled());
    // Number 2 became free with the deletion and is given out again, but the label goes to the end
    // of the list. Its spot is bare card again too.
    w->cmdInsert()->click();
    click(*w, spots[1]);
    EXPECT_EQ(labelTexts(*w), QStringList({"文字1", "文字3", "文字2"}));

    // A press on the table disarms: the next press on the card adds nothing.
    w->cmdInsert()->click();
    click(*w, w->fgCard()->cellRect(0, 1).center());
    EXPECT_FALSE(w->cmdInsert()->isChecked());
    click(*w, spots[3]);
    EXPECT_EQ(w->design().labels.size(), 3);

    // A label's text may be one field.
    click(*w, w->fgCard()->labelBox(0).center());
    w->optField()->click();
    // Entry 4 is 单位. The label then holds the placeholder "<单位>" as its text, and from that text
    // the panel knows, when the label is clicked again, to show the field choice and not the fixed
    // text.
    w->cboField()->setCurrentIndex(4);
    emit w->cboField()->activated(4);
    EXPECT_EQ(w->design().labels[0].text, QStringLiteral("<单位>"));
    click(*w, w->fgCard()->labelBox(1).center());
    EXPECT_TRUE(w->optFixed()->isChecked());
    click(*w, w->fgCard()->labelBox(0).center());
    EXPECT_TRUE(w->optField()->isChecked());
    EXPECT_EQ(w->cboField()->currentText(), QStringLiteral("单位"));
    // Still the one message from the deletion without a selection.
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(FrmAthCardTest, TheNameAndSexToggleHidesTheSexRowAndItsOption)
{
    auto w = open();
    const int name = CardDesign::rowOf(QStringLiteral("Name"));
    const int sex = CardDesign::rowOf(QStringLiteral("Sex"));
    // One press of the name-and-sex button, with the option to hide the sex ticked first where
    // tickNoSex is set. The steps run on the same window, so each starts from the state the one
    // before it left.
    struct Step {
        bool tickNoSex;
        const char *value;
        bool sexShown, optionEnabled;
        const char *tip;
    };
    // The tip names what the next press would do, so it reads "分开" while the two are merged. The
    // option is ticked in the third step because it is enabled then; while merged it is disabled.
    const Step steps[] = {
        {false, "<姓名>(<性别>)", false, false, "姓名、性别分开"},
        {false, "<姓名>", true, true, "姓名、性别合并"},
        {true, "<姓名>(<性别>)", false, false, "姓名、性别分开"},
        {false, "<姓名>", false, true, "姓名、性别合并"}, // split again: the option ticked keeps it hidden
    };
    EXPECT_TRUE(w->chkNoSex()->isEnabled());
    for (const Step &s : steps) {
        SCOPED_TRACE(s.value);
        if (s.tickNoSex)
            w->chkNoSex()->click();
        w->cmdNameSex()->click();
        EXPECT_EQ(w->design().rows[name].value.text, QString::fromUtf8(s.value));
        // A hidden row has an empty cell rectangle.
        EXPECT_EQ(!w->fgCard()->cellRect(sex, 0).isEmpty(), s.sexShown);
        EXPECT_EQ(w->chkNoSex()->isEnabled(), s.optionEnabled);
        EXPECT_EQ(w->cmdNameSex()->toolTip(), QString::fromUtf8(s.tip));
    }
}

// A drop puts the grab point under the pointer on the card, a label or the item itself; the
// table and the photo box take no drops; off the corner the saved table comes back onto the card.
TEST_F(FrmAthCardTest, DropsKeepTheGrabPointAndTheTableTakesNone)
{
    auto w = open();
    w->cmdInsert()->click();
    click(*w, {4200, 300});
    ASSERT_EQ(w->design().labels.size(), 1);
    const QPointF labelCorner(w->design().labels[0].left, w->design().labels[0].top);
    // The label is held at its centre and not at its corner, so a drop that put the corner under
    // the pointer would show up as a wrong position.
    const QPointF grab = w->fgCard()->labelBox(0).center();

    // Onto the table: stays.
    drag(*w, grab, w->fgCard()->cellRect(2, 1).center());
    // Compared exactly: a refused drop must leave the position untouched, not just near.
    EXPECT_EQ(QPointF(w->design().labels[0].left, w->design().labels[0].top), labelCorner);
    // Onto the card: the grab point lands under the pointer (to the pixel).
    const QPointF target(2500, 3720);
    drag(*w, grab, target);
    // The corner moves as far as the pointer did, from grab to target.
    EXPECT_NEAR(w->design().labels[0].left, labelCorner.x() + target.x() - grab.x(), 15);
    EXPECT_NEAR(w->design().labels[0].top, labelCorner.y() + target.y() - grab.y(), 15);

    // The table dropped on itself moves by the distance dragged; onto the label, as on the card.
    const QPointF table(w->design().tableLeft, w->design().tableTop);
    const QPointF inCell = w->fgCard()->cellRect(0, 0).center();
    // The cell is 855 × 450 twips, so from its centre the pointer ends 727 across and 375 down,
    // still inside the table. This is the one kind of drop on the table that is accepted, that of
    // the table itself.
    drag(*w, inCell, inCell + QPointF(300, 150));
    EXPECT_NEAR(w->design().tableLeft, table.x() + 300, 15);
    EXPECT_NEAR(w->design().tableTop, table.y() + 150, 15);
    EXPECT_EQ(w->fgCard()->currentRow(), 0);

    // Off the card's top-left corner: stored 150 twips in.
    const QRectF cell = w->fgCard()->cellRect(5, 1);
    // Held 100 twips inside the last value cell, clear of the borders, where a press would resize.
    // That point is 2660 right of and 2600 below the table's corner, so a drop at 300, 300 puts
    // the corner near -2360, -2300.
    drag(*w, cell.bottomRight() - QPointF(100, 100), {300, 300});
    EXPECT_LT(w->design().tableLeft, 0);
    EXPECT_LT(w->design().tableTop, 0);
    // The open design keeps its negative position; the save on closing is what brings the stored
    // one to 150.
    w->close();
    CardDesign stored;
    ASSERT_TRUE(loadCardDesign(meet.da(), stored));
    EXPECT_EQ(stored.tableLeft, 150);
    EXPECT_EQ(stored.tableTop, 150);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmAthCardTest, ResizingARowWithEqualHeightsSizesEveryRow)
{
    auto w = open();
    ASSERT_TRUE(w->chkEqualRows()->isChecked());
    const QRectF row = w->fgCard()->cellRect(0, 0);
    // A press on the row's lower border resizes, while one inside the cell would drag the table.
    // 450 plus 150 gives 600, for the other rows as well.
    drag(*w, QPointF(row.center().x(), row.bottom()), QPointF(row.center().x(), row.bottom() + 150));
    for (const CardTableRow &r : w->design().rows)
        EXPECT_NEAR(r.height, 600, 15);
    // Read again, since the taller row has moved the middle of its border.
    const QRectF caption = w->fgCard()->cellRect(0, 0);
    drag(*w, QPointF(caption.right(), caption.center().y()), QPointF(caption.right() + 300, caption.center().y()));
    EXPECT_NEAR(w->design().colWidths[0], 855 + 300, 15);
}

TEST_F(FrmAthCardTest, TheRangeCountsTheMainGroupWithItsSubGroups)
{
    // A group with a team but no athletes, for the case where nothing can be made. It has to be
    // there before the window opens and fills its lists.
    meet.addGroup(4, QStringLiteral("丙组"));
    meet.addTeam(4, 1, QStringLiteral("四中"));
    auto w = open();
    // 甲组A is left out, so an index in the list is not a group number: index 1 is group 3.
    ASSERT_EQ(w->cpGroup()->ListCount(), 3) << "main groups only";
    struct Case {
        int group;
        int team;
        const char *teamName;
        const char *count;
    };
    // Team entry 0 stands for the whole group: 101, 102, 103 and 201 make 4. 一中 counts 3, because
    // 201 belongs to the team of that name in the sub-group.
    for (const Case &c : {Case{0, 0, "所有单位", "共 4 名运动员"}, Case{0, 1, "一中", "共 3 名运动员"},
                          Case{0, 2, "二中", "共 1 名运动员"}, Case{1, 1, "三中", "共 1 名运动员"},
                          Case{2, 1, "四中", "无运动员"}}) {
        SCOPED_TRACE(c.count);
        // The group comes first, since the team list shown depends on it.
        w->cpGroup()->setListIndex(c.group);
        w->cpTeam()->setListIndex(c.team);
        EXPECT_EQ(w->cpTeam()->Text(), QString::fromUtf8(c.teamName));
        EXPECT_EQ(w->lbCount()->text(), QString::fromUtf8(c.count));
        EXPECT_EQ(w->cmdMake()->isEnabled(), QString::fromUtf8(c.count) != QStringLiteral("无运动员"));
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmAthCardTest, PreviewShowsTheDesignAndMakeCardsOnlyTheTeamsAthletes)
{
    auto w = open();
    w->cmdPreview()->click();
    ASSERT_EQ(previews, 1);
    // A reference to the shared preview, so after the second print the same vp holds the cards and
    // no longer the design.
    const PrintDoc &vp = printPreview().vp;
    ASSERT_EQ(vp.pages().size(), 1);
    const QStringList design = designWinTexts(vp.pages()[0]);
    EXPECT_EQ(design.count(QStringLiteral("<姓名>")), 8) << "a full A4 page of design cards";
    EXPECT_TRUE(design.contains(QStringLiteral("<单位>")));
    EXPECT_TRUE(w->isEnabled());

    w->cpTeam()->setListIndex(1); // 一中 of 甲组, with its namesake in 甲组A
    w->cmdMake()->click();
    ASSERT_EQ(previews, 2);
    ASSERT_EQ(vp.pages().size(), 1);
    const QStringList cards = designWinTexts(vp.pages()[0]);
    for (const char *name : {"张一", "李二", "赵四"})
        EXPECT_TRUE(cards.contains(QString::fromUtf8(name))) << name;
    // He is in the chosen group but in 二中, so a selection by group alone would fail here.
    EXPECT_FALSE(cards.contains(QStringLiteral("王三")));
    EXPECT_FALSE(cards.contains(QStringLiteral("<姓名>"))) << "no filling: only the three cards";
    const QString pdf = app.file(QStringLiteral("cards.pdf"));
    QString error;
    ASSERT_TRUE(printDocToPdf(vp, pdf, &error)) << error.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdfPageCount(file.readAll()), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmAthCardTest, OneWordFileForEveryTeamWithTheLayoutAskedOnce)
{
    QList<std::pair<StockTemplate, ZipParts>> stock;
    QString error;
    ASSERT_TRUE(stockTemplates(sourceTreePath(QStringLiteral("tools/masterdb/data")), &stock, &error)) << error.toStdString();
    QString templ;
    for (const auto &[info, parts] : stock)
        if (info.path == QStringLiteral("参赛证/参赛证模板.docx")) {
            templ = app.file(info.path);
            // The template's path has a folder of its own, which must exist before the file can be
            // written.
            QDir().mkpath(QFileInfo(templ).absolutePath());
            ASSERT_TRUE(parts.write(templ, &error)) << error.toStdString();
        }
    // The loop passes silently over a stock without this template; this stops the test before it
    // goes on with an empty path.
    ASSERT_FALSE(templ.isEmpty());

    auto w = open();
    // Starts on the second group to show that the run does not depend on the choice: files of both
    // groups are expected, and the list stands on the first group afterwards.
    w->cpGroup()->setListIndex(1);
    w->chkPerTeam()->click();
    // Set before the click, because the question is asked and answered while the click is still
    // running.
    boxes.answer(MsgYes);
    w->cmdWordAll()->click();
    // One question and one closing message, although three files are written.
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("是否用表格参赛卡模板？"));
    EXPECT_EQ(boxes.shown()[1].prompt, QStringLiteral("各队参赛卡文件导出成功！"));
    EXPECT_EQ(w->cpGroup()->ListIndex(), 0);
    EXPECT_TRUE(converter->opened.isEmpty()) << "files of a run are only written";

    struct Case {
        const char *file;
        QStringList names;
    };
    // Files are named after the main group and the team. 赵四 of 甲组A is therefore expected in the
    // file of 甲组-一中.
    for (const Case &c : {Case{"甲组-一中", {"张一", "李二", "赵四"}}, Case{"甲组-二中", {"王三"}}, Case{"乙组-三中", {"孙五"}}}) {
        SCOPED_TRACE(c.file);
        const QString path = athCardsTarget(context, QString::fromUtf8(c.file));
        ASSERT_TRUE(QFile::exists(path));
        const OfficeOpened doc = openedByOffice(path, templ);
        ASSERT_TRUE(doc.reason.isEmpty()) << doc.reason.toStdString();
        const QString xml = QString::fromUtf8(doc.documentXml);
        for (const QString &name : c.names)
            EXPECT_TRUE(xml.contains(name)) << name.toStdString();
        // Pages can be counted just where Office is installed; elsewhere the check of the
        // document's text has to do.
        if (doc.officeInstalled)
            EXPECT_GE(doc.pages, 1);
    }
    // The entry for the whole group is not a team, so the run makes no file for it.
    EXPECT_FALSE(QFile::exists(athCardsTarget(context, QStringLiteral("甲组-所有单位"))));

    // One team of the chosen group, with the layout asked.
    boxes.clear();
    // The run left the list on 甲组, so entry 2 is 二中.
    w->cpTeam()->setListIndex(2);
    boxes.answer(MsgNo);
    w->cmdWordTeam()->click();
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("是否用表格参赛卡模板？"));
    // Unlike the files of a run, a single team's file is also opened.
    EXPECT_EQ(converter->opened, QStringList{athCardsTarget(context, QStringLiteral("甲组-二中"))});
}

// Menu code 36 reaches the window through the books' registry, on the open meet.
TEST_F(FrmAthCardTest, MenuCode36OpensTheWindow)
{
    WorkWindows windows;
    registerBooksWindows(windows, books);
    EXPECT_TRUE(windows.menuItemAvailable(36));
    // The caller owns the created window, hence the unique_ptr.
    std::unique_ptr<QWidget> window(windows.create(WorkWindows::menuTarget(36)));
    auto *cards = qobject_cast<frmAthCardOld *>(window.get());
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(cards->cpGroup()->ListCount(), 2);
    // The window goes before the meet is taken away, as it works on that meet.
    window.reset();
    // Empties just the context's pointer; the session itself lives on in the fixture. That is
    // enough for create to give no window.
    context.TheMeetDb.reset();
    EXPECT_EQ(windows.create(WorkWindows::menuTarget(36)), nullptr) << "no meet is open";
}

} // namespace
