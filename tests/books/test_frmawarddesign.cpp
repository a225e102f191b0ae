// The certificate designer offscreen on a small meet: handles, keys, bars and drags move and
// size the selected text; the paper and font-size lists; texts inserted and deleted come back at
// the next opening; a team borrowing the individual design; result entry's designer hook.
#include "books/ui/awarddesignhook.h"
#include "books/ui/bookswindows.h"
#include "books/ui/frmawarddesign.h"
#include "core/msgbox.h"
#include "meetdb/shippedawards.h"
#include "results/ui/frmcjlr.h"
#include "results/ui/resultswindows.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QImage>
#include <QToolButton>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A text 100 × 40 pixels at (189, 189) of the page: every edge on a whole pixel.
const QString kDesignRow = QStringLiteral("2835|2835|1500|600|奖  状|宋体|32.25|1|0|255|2");

// Fixture for the designer tests. A test puts rows in tb_Award first, through storeDesign or
// meet.exec, and then calls open(), because the designer shows what the meet holds at that moment.
// Mouse events go to the page widget in pixels, while AwardText geometry is in twips, 15 to the
// pixel, so a text at 2835 twips stands at pixel 189.
class FrmAwardDesignTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(meet.isOpen()); }

    // The caller owns the window, so it dies with the test's scope. The tests that check what
    // closing stores call close() themselves and do not rely on destruction for it.
    std::unique_ptr<frmAwardDesign> open()
    {
        auto w = std::make_unique<frmAwardDesign>(ctx, meet.da(), converter.bridge, QStringLiteral("frmAward"), nullptr,
                                                  clock);
        w->resize(1200, 900);
        w->show();
        return w;
    }
    // The individual design: A3 upright with the one text.
    void storeDesign(const QString &row = kDesignRow, const QString &paper = QStringLiteral("A3|0|297|420"))
    {
        // Both values go in through one arg() call, so a percent sign with a digit inside the
        // paper text could not be taken for the second placeholder.
        meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (0, 'Paper0', '%1'), (1, 'lb0', '%2')")
                       .arg(paper, row)});
    }
    // geometry() is in the parent's coordinates. The result therefore serves as a position on the
    // page only for widgets placed directly on it, as the texts and handles are used here.
    static QPoint centre(QWidget *widget) { return widget->geometry().center(); }
    // All three events go to the page and none to the label or handle under the point. The page
    // has to work out from the position what was grabbed.
    static void drag(QWidget *page, QPoint from, QPoint to)
    {
        QTest::mousePress(page, Qt::LeftButton, {}, from);
        QTest::mouseMove(page, to);
        QTest::mouseRelease(page, Qt::LeftButton, {}, to);
    }
    // Gives left, top, right and bottom in twips. Right and bottom are sums, so a change of left
    // alone also shifts the right edge unless the width makes up for it.
    static QList<double> edges(const AwardText &t)
    {
        return {t.left(), t.top(), t.left() + t.width(), t.top() + t.height()};
    }

    FixtureMeet meet;
    // Members are initialised in the order they are declared: folder must come before ctx, and
    // both before converter, whose initialiser uses them.
    TempAppFolder folder;
    AppContext ctx = folder.context();
    CopyingBridge converter{ctx, folder.file(QStringLiteral("fakeconv"))};
    MsgBoxHook boxes;
    // A fixed time, so that the AwardDate row stored at closing can be compared as a whole string.
    std::function<QDateTime()> clock = [] { return QDateTime(QDate(2026, 5, 18), QTime(16, 30, 5)); };
};

// The starting design a new meet carries shows in the designer with its sentence on three lines
// and every text whole inside its frame.
TEST_F(FrmAwardDesignTest, TheStartingDesignShowsEveryTextWholeInItsFrame)
{
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (0, 'Paper0', '32K|1|184|130')")});
    // Number 0 is taken by the paper row, so the texts start at 1. After the loop id - 1 is the
    // number of texts inserted, which bounds the label loop below.
    int id = 1;
    for (const ShippedAwardText &t : shippedAwardTexts())
        if (t.name == QStringLiteral("lb0"))
            meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (%1, 'lb0', '%2')").arg(id++).arg(t.current)});
    auto w = open();
    int sentences = 0;
    for (int i = 0; i < id - 1; ++i) {
        const QLabel *label = w->labelWidget(i);
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_FALSE(label->text().contains(QLatin1Char('\\')));
        if (label->text().contains(QStringLiteral("荣获"))) {
            ++sentences;
            // Two line breaks make the three lines.
            EXPECT_EQ(label->text().count(QLatin1Char('\n')), 2);
        }
        // heightForWidth gives the height the wrapped text needs at the label's present width;
        // more than the label's height would cut off the last line.
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "the text runs past the foot of its frame";
    }
    EXPECT_EQ(sentences, 1);
}

TEST_F(FrmAwardDesignTest, EachHandleMovesItsOwnEdgesAndTheOppositeOnesStay)
{
    storeDesign();
    // Dragged 30 pixels right and 15 down: 450 and 225 twips.
    struct Case {
        frmAwardDesign::Handle handle;
        // Shift of each edge in twips, not of the size. For TopLeft the left edge goes from 2835
        // to 3285 while the right stays at 4335, so the width shrinks from 1500 to 1050.
        QList<double> change; // left, top, right, bottom
    };
    const QList<Case> cases = {
        {frmAwardDesign::TopLeft, {450, 225, 0, 0}},     {frmAwardDesign::Top, {0, 225, 0, 0}},
        {frmAwardDesign::TopRight, {0, 225, 450, 0}},    {frmAwardDesign::Right, {0, 0, 450, 0}},
        {frmAwardDesign::BottomRight, {0, 0, 450, 225}}, {frmAwardDesign::Bottom, {0, 0, 0, 225}},
        {frmAwardDesign::BottomLeft, {450, 0, 0, 225}},  {frmAwardDesign::Left, {450, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.handle));
        auto w = open();
        ASSERT_EQ(w->labelCount(), 1);
        // Read afresh for each case, so the comparison is between two states of the same window
        // and does not lean on the case before.
        const QList<double> before = edges(w->labelText(0));
        QTest::mouseClick(w->page(), Qt::LeftButton, {}, centre(w->labelWidget(0)));
        ASSERT_EQ(w->selected(), 0);
        ASSERT_TRUE(w->handle(c.handle)->isVisible());
        // Taken only after the click, since selecting the text is what shows the handles and puts
        // them around it.
        const QPoint from = centre(w->handle(c.handle));
        drag(w->page(), from, from + QPoint(30, 15));
        const QList<double> after = edges(w->labelText(0));
        for (int e = 0; e < 4; ++e)
            EXPECT_DOUBLE_EQ(after.at(e) - before.at(e), c.change.at(e)) << "edge " << e;
        // QRect::bottomRight() lies one pixel inside the real corner (left + width - 1), hence the
        // added point.
        EXPECT_EQ(centre(w->handle(frmAwardDesign::BottomRight)), w->labelWidget(0)->geometry().bottomRight() + QPoint(1, 1))
            << "the handles follow the text";
    }
}

TEST_F(FrmAwardDesignTest, KeysBarsAndDragsMoveTheSelectedTextAndAPaperChangeBringsItBack)
{
    storeDesign();
    auto w = open();
    QWidget *page = w->page();

    // Without a selection the bars only tell what to do first.
    w->hsLeft()->setValue(w->hsLeft()->value() + 150);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("请先选择文字，再调整位置、尺寸！"));
    // The refused move left the text alone: right is 2835 + 1500 = 4335 and bottom 2835 + 600 =
    // 3435.
    EXPECT_EQ(edges(w->labelText(0)), (QList<double>{2835, 2835, 4335, 3435}));

    QTest::mouseClick(page, Qt::LeftButton, {}, centre(w->labelWidget(0)));
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifier modifier;
        QList<double> geometry; // left, top, width, height afterwards
    };
    // The steps build on each other, so their order matters. Ctrl moves and Shift sizes by 15
    // twips, one pixel, and each step is undone by a later one, which leaves the text at its
    // starting geometry for the bar checks.
    const QList<Key> keys = {
        {Qt::Key_Right, Qt::ControlModifier, {2850, 2835, 1500, 600}},
        {Qt::Key_Down, Qt::ControlModifier, {2850, 2850, 1500, 600}},
        {Qt::Key_Left, Qt::ControlModifier, {2835, 2850, 1500, 600}},
        {Qt::Key_Up, Qt::ControlModifier, {2835, 2835, 1500, 600}},
        {Qt::Key_Right, Qt::ShiftModifier, {2835, 2835, 1515, 600}},
        {Qt::Key_Left, Qt::ShiftModifier, {2835, 2835, 1500, 600}},
        {Qt::Key_Down, Qt::ShiftModifier, {2835, 2835, 1500, 615}},
        {Qt::Key_Up, Qt::ShiftModifier, {2835, 2835, 1500, 600}},
    };
    for (const Key &k : keys) {
        QTest::keyClick(page, k.key, k.modifier);
        const AwardText &t = w->labelText(0);
        EXPECT_EQ((QList<double>{t.left(), t.top(), t.width(), t.height()}), k.geometry) << k.key << " " << k.modifier;
    }

    // The bars move and size it, and the partner's range follows.
    const double pageW = 297 * kAwardTwipsPerMm;
    EXPECT_EQ(w->hsLeft()->minimum(), 567);
    // The largest left still keeps the whole text and a margin of 567 twips, about 10 mm, on the
    // page. It depends on the current width, just as the largest width depends on the current
    // left.
    EXPECT_EQ(w->hsLeft()->maximum(), int(pageW) - 1500 - 567);
    w->hsLeft()->setValue(6000);
    w->vsTop()->setValue(4500);
    w->hsWidth()->setValue(3000);
    w->vsHeight()->setValue(900);
    EXPECT_EQ(edges(w->labelText(0)), (QList<double>{6000, 4500, 9000, 5400}));
    EXPECT_EQ(w->hsWidth()->maximum(), int(pageW) - 6000 - 567);
    // The text is now 3000 wide instead of 1500, so the highest left has dropped by 1500.
    EXPECT_EQ(w->hsLeft()->maximum(), int(pageW) - 3000 - 567);
    EXPECT_EQ(boxes.shown().size(), 1);

    // Dropped, the point grabbed lands where the mouse lets go.
    const QPoint grabbed = w->labelWidget(0)->geometry().topLeft() + QPoint(12, 7);
    drag(page, grabbed, QPoint(600, 900));
    EXPECT_EQ(w->labelText(0).left(), (600 - 12) * 15);
    EXPECT_EQ(w->labelText(0).top(), (900 - 7) * 15);

    // A5 is smaller than where the text now stands: it comes back 10 mm inside.
    w->cboPaper()->setCurrentText(QStringLiteral("A5"));
    EXPECT_EQ(w->udWidth()->value(), 148);
    const AwardText &t = w->labelText(0);
    // The text's right edge stood at 8820 + 3000 = 11820 twips, beyond an A5 page of roughly 8400.
    // It is pulled back until the margin fits, to a left of about 4800. The twips per millimetre
    // are not whole, hence the tolerance.
    EXPECT_NEAR(t.left(), 148 * kAwardTwipsPerMm - 3000 - 567, 0.01);
    EXPECT_NEAR(t.top(), 210 * kAwardTwipsPerMm - 900 - 567, 0.01);
    EXPECT_EQ(w->selected(), 0) << "still selected, its handles placed again";
}

TEST_F(FrmAwardDesignTest, ThePaperAndFontSizeListsChooseAsTheOperatorExpects)
{
    struct Size {
        double points;
        QString item;
    };
    // Sizes missing from the list go to the closest entry: 35 and 39 both take 小初, which is 36
    // points. Values far outside, such as 100 and 1, still give an entry.
    for (const Size &s : QList<Size>{{32.25, QStringLiteral("大一")}, {35, QStringLiteral("小初")},
                                     {39, QStringLiteral("小初")}, {100, QStringLiteral("72磅")},
                                     {1, QStringLiteral("小六")}, {24.5, QStringLiteral("二号")}})
        EXPECT_EQ(awardFontSizes().at(nearestAwardFontSize(s.points)).name, s.item) << s.points;

    storeDesign();
    auto w = open();
    EXPECT_EQ(w->cboFontSize()->currentText(), QStringLiteral("一号")) << "before any text is selected";
    EXPECT_EQ(w->cboFontName()->itemText(0), QStringLiteral("宋体"));
    EXPECT_EQ(w->cboPaper()->currentText(), QStringLiteral("A3"));
    QTest::mouseClick(w->page(), Qt::LeftButton, {}, centre(w->labelWidget(0)));
    EXPECT_EQ(w->cboFontSize()->currentText(), QStringLiteral("大一"));
    EXPECT_TRUE(w->chkBold()->isChecked());
    EXPECT_TRUE(w->optAlign(AwardText::AlignCentre)->isChecked());
    // The list can only show its nearest entry. Filling the controls from a text must not write
    // that entry's size back, or merely clicking a text would alter the stored design.
    EXPECT_EQ(w->labelText(0).fontSize(), 32.25) << "showing a text changes nothing of it";

    w->cboPaper()->setCurrentText(QStringLiteral("A4"));
    EXPECT_EQ((QList<int>{w->udWidth()->value(), w->udHeight()->value()}), (QList<int>{210, 297}));
    w->chkLandscape()->click();
    // The tick swaps the two sides; unticking it below restores A4 upright before the custom size
    // is chosen.
    EXPECT_EQ((QList<int>{w->udWidth()->value(), w->udHeight()->value()}), (QList<int>{297, 210}));
    EXPECT_EQ(w->lbWidth()->text(), QStringLiteral("29.7厘米"));
    EXPECT_EQ(w->page()->width(), qRound(297 * kAwardTwipsPerMm / 15));
    w->chkLandscape()->click();
    w->cboPaper()->setCurrentText(QStringLiteral("自定义"));
    EXPECT_EQ((QList<int>{w->udWidth()->value(), w->udHeight()->value()}), (QList<int>{182, 257}));
    w->udWidth()->setValue(200);
    EXPECT_EQ(w->lbWidth()->text(), QStringLiteral("20.0厘米"));
    EXPECT_EQ(w->page()->width(), qRound(200 * kAwardTwipsPerMm / 15));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmAwardDesignTest, InsertedTextsAreStoredAtClosingAndShownAgainAtTheNextOpening)
{
    bool closedHandTime = false;
    int closings = 0;
    {
        auto w = open();
        // The captured variables are declared outside the block, so they outlive the window that
        // calls this. The second argument is not needed here.
        w->onClosed = [&](bool handTime, bool) {
            closedHandTime = handTime;
            ++closings;
        };
        EXPECT_EQ(w->labelCount(), 0);
        // Nothing is selected yet and click() does nothing on a disabled button, so it is enabled
        // by hand to reach the handler's own refusal.
        w->cmdDelete()->setEnabled(true);
        w->cmdDelete()->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("请先选中要删除的文字！"));
        boxes.clear();

        w->cboFontSize()->setCurrentText(QStringLiteral("小初"));
        // Each insertion takes two steps: the button, then a click on the page that sets the new
        // text's top left corner. The new text is selected afterwards, which is how the loop finds
        // it.
        for (const QPoint at : {QPoint(60, 60), QPoint(60, 200), QPoint(300, 60)}) {
            w->cmdInsert()->click();
            QTest::mouseClick(w->page(), Qt::LeftButton, {}, at);
            ASSERT_EQ(w->labelWidget(w->selected())->geometry().topLeft(), at);
        }
        ASSERT_EQ(w->labelCount(), 3);
        EXPECT_EQ(w->labelText(2).text(), QStringLiteral("3文字"));
        EXPECT_EQ(w->labelText(2).fontSize(), 36);
        EXPECT_EQ(w->labelText(2).colour(), 255u) << "red at first";

        // Typed text reaches the label, without the characters that would break its row.
        w->selectLabel(0);
        w->txtText()->setFocus();
        w->txtText()->selectAll();
        // The bar separates the fields of a stored row, so it is dropped along with the angle
        // brackets, leaving Namex. The field button then adds its placeholder at the cursor.
        QTest::keyClicks(w->txtText(), QStringLiteral("Name|<x>"));
        w->cmdField(0)->click();
        EXPECT_EQ(w->labelText(0).text(), QStringLiteral("Namex[姓名]"));

        // The second is deleted after the question; the next new text takes its number.
        w->selectLabel(1);
        // The answer must be set before the click, because the question is asked and answered
        // while click() runs.
        boxes.answer(MsgYes);
        w->cmdDelete()->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("确定要删除该文字吗？"));
        EXPECT_EQ(boxes.shown().at(0).style, MsgYesNo | MsgQuestion);
        ASSERT_EQ(w->labelCount(), 2);
        w->cmdInsert()->click();
        QTest::mouseClick(w->page(), Qt::LeftButton, {}, QPoint(300, 300));
        // Texts 1 and 3 remained, so the free number 2 is used again and the new text stands
        // between them at index 1.
        EXPECT_EQ(w->labelText(1).text(), QStringLiteral("2文字"));
        boxes.answer(MsgYes);
        // The new text is still selected, so the key deletes it after the same question, and the
        // text numbered 3 moves back to index 1.
        QTest::keyClick(w->page(), Qt::Key_Delete);
        ASSERT_EQ(w->labelCount(), 2);

        w->chkHandTime()->setChecked(true);
        w->close();
    }
    EXPECT_EQ(closings, 1);
    EXPECT_TRUE(closedHandTime);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT Name FROM tb_Award ORDER BY awID")),
              (QStringList{QStringLiteral("McSJCh"), QStringLiteral("Paper0"), QStringLiteral("lb0"), QStringLiteral("lb0"),
                           QStringLiteral("AwardDate")}));
    // In McSJCh the second field is the hand-time tick set above, and the third the Chinese units,
    // left off.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT val FROM tb_Award WHERE Name IN ('McSJCh', 'AwardDate') ORDER BY awID")),
              (QStringList{QStringLiteral("8|1|0"), QStringLiteral("2026-05-18 16:30:05")}));

    auto again = open();
    ASSERT_EQ(again->labelCount(), 2);
    EXPECT_EQ(again->labelText(0).text(), QStringLiteral("Namex[姓名]"));
    EXPECT_EQ(again->labelText(1).text(), QStringLiteral("3文字"));
    EXPECT_EQ(again->labelWidget(1)->geometry().topLeft(), QPoint(300, 60));
    EXPECT_TRUE(again->chkHandTime()->isChecked());
}

TEST_F(FrmAwardDesignTest, ATeamAnsweringYesShowsTheIndividualDesignAndStoresItAsTheTeams)
{
    storeDesign();
    // The digit at the end of the name tells the designs apart: Paper0 and lb0 belong to the
    // individual one, Paper1 and lb1 to the team.
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (5, 'Paper1', '32K|1|184|130'),"
                              " (6, 'lb1', '600|600|3000|600|团体|宋体|28|0|0|0|0')")});
    auto w = open();
    boxes.answer(MsgNo);
    w->optKind(AwardKind::Team)->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("团体项目奖状是否借用个人单项奖状设计？"));
    EXPECT_EQ(boxes.shown().at(0).style, 292);
    ASSERT_EQ(w->labelCount(), 1);
    EXPECT_EQ(w->labelText(0).text(), QStringLiteral("团体"));
    EXPECT_EQ(w->udWidth()->value(), 184);

    // Going back to the individual design first makes the next click a real change of kind, so the
    // question comes again.
    w->optKind(AwardKind::Individual)->click();
    boxes.answer(MsgYes);
    w->optKind(AwardKind::Team)->click();
    EXPECT_EQ(w->shownKind(), AwardKind::Team);
    ASSERT_EQ(w->labelCount(), 1);
    EXPECT_EQ(w->labelText(0).row(), kDesignRow);
    EXPECT_EQ(w->cboPaper()->currentText(), QStringLiteral("A3"));
    EXPECT_FALSE(w->optKind(AwardKind::Proof)->isVisible());
    w->close();

    QStringList stored = meet.rows(QStringLiteral("SELECT Name, val FROM tb_Award WHERE Name LIKE 'lb%' OR Name LIKE 'Paper%'"));
    // The query sets no order, so the rows are sorted before comparing.
    stored.sort();
    // The borrowed design has replaced the team's own 团体 text rather than joining it, and the
    // individual rows are unchanged.
    EXPECT_EQ(stored,
              (QStringList{QStringLiteral("Paper0|A3|0|297|420"), QStringLiteral("Paper1|A3|0|297|420"),
                           QStringLiteral("lb0|") + kDesignRow, QStringLiteral("lb1|") + kDesignRow}));
}

TEST_F(FrmAwardDesignTest, TheColourIsStoredRedLowTheGuidePictureIsNeverKeptAndThePreviewIsMade)
{
    storeDesign();
    auto w = open();
    w->selectLabel(0);
    // Stands in for the colour dialog, which would otherwise wait for an operator. The current
    // colour it receives shows that the stored 255 is read as pure red.
    w->chooseColour = [](const QColor &current) -> std::optional<QColor> {
        EXPECT_EQ(current, QColor(255, 0, 0));
        return QColor(0x12, 0x34, 0x56);
    };
    w->picColour()->click();
    // Red 0x12 is the lowest byte, green 0x34 the middle and blue 0x56 the highest. In decimal
    // this is 5649426, the value looked for in the stored row at the end.
    EXPECT_EQ(w->labelText(0).colour(), 0x563412u);
    EXPECT_EQ(w->labelWidget(0)->palette().color(QPalette::WindowText), QColor(0x12, 0x34, 0x56));

    const QString picture = folder.file(QStringLiteral("guide.jpg"));
    QImage guide(40, 30, QImage::Format_RGB32);
    guide.fill(Qt::yellow);
    ASSERT_TRUE(guide.save(picture));
    w->choosePicture = [&picture] { return picture; };
    w->cmdPicture()->click();
    EXPECT_TRUE(w->hasBackground());
    w->cboPaper()->setCurrentText(QStringLiteral("A4"));
    EXPECT_FALSE(w->hasBackground()) << "gone with the next redraw";

    w->cmdPreview()->click();
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(converter.opened, QStringList{ctx.OutPath + QStringLiteral("/奖状-效果预览.DOCX")});
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT val FROM tb_Award WHERE Name = 'Paper0'")),
              QStringList{QStringLiteral("A4|0|210|297")})
        << "stored before the preview";
    EXPECT_TRUE(meet.rows(QStringLiteral("SELECT val FROM tb_Award WHERE Name = 'lb0'")).value(0).contains(
        QStringLiteral("|5649426|")));
}

TEST_F(FrmAwardDesignTest, ResultEntryHidesForTheDesignerAndGetsItsFormatsBackWhenItCloses)
{
    BooksWindowContext books;
    books.ctx = &ctx;
    books.bridge = &converter.bridge;
    books.now = clock;
    ResultsWindowContext results;
    results.ctx = &ctx;
    results.now = clock;
    results.meetData = &meet.da();
    // Result entry reaches the designer only through this hook, which carries the books context
    // and the same meet data.
    results.certificateDesigner = certificateDesignerHook(books, &meet.da());
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (-1, 'McSJCh', '6|0|1')")});

    frmCJLR entry(ctx, meet.da(), results);
    entry.show();
    boxes.clear();
    entry.cmdJZDesign_Click();
    EXPECT_FALSE(entry.isVisible());
    frmAwardDesign *designer = nullptr;
    // The hook hands back no pointer to the window, so it is looked up among the visible top-level
    // widgets.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<frmAwardDesign *>(top); d && d->isVisible())
            designer = d;
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->tag(), QStringLiteral("frmCJLR"));
    EXPECT_TRUE(designer->isMaximized());
    EXPECT_TRUE(designer->chkChineseUnits()->isChecked());
    designer->chkHandTime()->setChecked(true);
    designer->close();
    // A deferred delete waits for an event loop, which this test does not run, so it is carried
    // out here. The designer pointer must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(entry.isVisible());
    EXPECT_TRUE(entry.DipSJ);
    EXPECT_TRUE(entry.DipCh);
    // Only the hand-time field changed, from 0 to 1; the first field and the Chinese units came
    // through the designer as they were.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT val FROM tb_Award WHERE Name = 'McSJCh'")), QStringList{QStringLiteral("6|1|1")});
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
}

} // namespace
