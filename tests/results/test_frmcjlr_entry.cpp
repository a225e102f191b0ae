// Typing into frmCJLR's result grid offscreen, as the operator does: results under the mask with
// Enter moving down, a status word in the remark, a place forced, the hint on a locked cell, the
// wind of a heat, the ranking button, the hand-over to a fake grouping window, the combined
// scoring frame, and a write that fails.
#include "results/ui/frmcjlr.h"

#include "core/appcontext.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "results/resultentry.h"
#include "setup/subevents.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"
#include "resultentrymeet.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// GoogleTest builds a new fixture object for each test, so rounds, typed results, queued answers
// and recorded boxes do not carry over. SetUp fills the context, open() makes the window and
// chooses a round, type() acts as the operator, and cell() and stored() read the same value back
// from the grid and from the database.
class FrmCjlrEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once and GoogleTest then skips the test body, so no
        // window is opened on a database that is not there. TearDown still runs.
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        ResultEntryMeet::addTypingRounds(meet);
        // The names are opened through a free function that is handed the address of this
        // fixture's data access, which is why TearDown has to call it again with nullptr.
        OpenSubEventNames(&meet.da(), true);
        ctx.AppPath = meet.folder();
        context.ctx = &ctx;
        // A fixed clock, 1 May 2026 at 10:00, keeps whatever the window derives from the time
        // independent of the day the tests run.
        context.now = [] { return QDateTime(QDate(2026, 5, 1), QTime(10, 0)); };
        context.windows = &windows;
        // The grouping window: it notes what it was handed and closes at once.
        windows.registerWindow(Win::frmFZ, [this](const WindowRequest &request) -> QWidget * {
            // The request is copied into the fixture, so a test can read it after the fake window
            // is gone. A test that expects no hand-over checks that the window name in it is still
            // empty.
            grouping = request;
            auto *w = new QWidget;
            // The zero timer fires when the event loop next runs, after this factory has returned
            // the widget to its caller. With w as the context object the call is dropped if the
            // widget is deleted first.
            QTimer::singleShot(0, w, &QWidget::close);
            return w;
        });
    }
    // TearDown runs before the members are destroyed, so the pointer into meet is withdrawn while
    // it is still valid.
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    // The unit's kind list, then the round whose text holds every part given.
    std::unique_ptr<frmCJLR> open(int unit, const QString &kind, const QStringList &parts)
    {
        // The choices go from unit to kind to round, and the round list is searched last, when the
        // first two choices have been made. The caller owns the window, which therefore goes away
        // before the fixture's members do.
        auto w = std::make_unique<frmCJLR>(ctx, meet.da(), context);
        w->show();
        w->cpRQ()->setListIndex(unit);
        // Index 1 is 田赛. Any other text, a misspelt one included, falls to index 0, the track
        // list.
        w->cpTF()->setListIndex(kind == QStringLiteral("田赛") ? 1 : 0);
        for (int i = 0; i < w->cpXM()->ListCount(); ++i) {
            // The flag starts true and one missing part turns it false, so an entry must hold
            // every part. The first entry that fits wins, and an empty list of parts would fit the
            // first entry.
            bool all = true;
            for (const QString &p : parts)
                all = all && w->cpXM()->List(i).contains(p);
            if (all) {
                w->cpXM()->setListIndex(i);
                return w;
            }
        }
        // ADD_FAILURE marks the test as failed but does not stop it, and the window is still
        // returned so that the caller has no null pointer to dereference.
        ADD_FAILURE() << "no round " << parts.join(QLatin1Char(' ')).toStdString();
        return w;
    }
    // Rows carry the athID as their row data. Looking the row up on each call keeps the tests
    // right after the ranking has put the rows in another order.
    int rowOf(frmCJLR &w, qint64 athID) { return w.fgCJ()->model().findRowByData(athID, 1); }
    QString cell(frmCJLR &w, qint64 athID, int col) { return w.fgCJ()->model().text(rowOf(w, athID), col); }
    // Several columns may be asked for at once: they come back joined by a bar, as in "0|0" for
    // "pos, pp". When no row matches, value(0) gives an empty string, the same as for an empty
    // column.
    QString stored(qint64 athID, const QString &columns, int eventID, int roundID)
    {
        return meet.rows(QStringLiteral("SELECT %1 FROM tb_Result WHERE athID = %2 AND eventID = %3 AND roundID = %4")
                             .arg(columns).arg(athID).arg(eventID).arg(roundID))
            .value(0);
    }
    // The row is looked up just before typing, and the result is what typeIntoCell reports.
    bool type(frmCJLR &w, qint64 athID, int col, const QString &text)
    {
        return typeIntoCell(*w.fgCJ(), rowOf(w, athID), col, text);
    }

    AppContext ctx;
    FixtureMeet meet;
    // Records the message boxes and gives the answers queued with answer(). An answer must be
    // queued before the action that brings up the box, because the box is answered within that
    // action.
    MsgBoxHook boxes;
    WorkWindows windows;
    // Holds the bare addresses of ctx and windows. Both are declared above it, so they are
    // destroyed after it.
    ResultsWindowContext context;
    WindowRequest grouping;
};

TEST_F(FrmCjlrEntryTest, ResultsAreTypedRowAfterRowAndAStatusWordIsTakenOutOfTheRemark)
{
    const int e = ResultEntryMeet::jump;
    // Written before the window opens so that the grid loads it. The remark joins a status word to
    // a plain note, which shows later that the note survives.
    meet.exec({QStringLiteral("UPDATE tb_Result SET remark = 'DNS 腿伤' WHERE athID = 106")});
    auto w = open(0, QStringLiteral("田赛"), {QStringLiteral("跳远")});
    // Three athletes and the heading row.
    ASSERT_EQ(w->fgCJ()->model().rows(), 4);
    GridView &g = *w->fgCJ();
    // Enter after a result moves to the next row without a result.
    ASSERT_TRUE(g.startEdit(rowOf(*w, 105), frmCJLR::ColResult));
    // The text is put into the open editor and Return is sent separately, because the move that
    // follows the key is part of what is tested.
    g.setEditText(QStringLiteral("07.25"));
    ASSERT_NE(g.lineEditor(), nullptr);
    QTest::keyClick(g.lineEditor(), Qt::Key_Return);
    EXPECT_EQ(stored(105, QStringLiteral("result"), e, 6), QStringLiteral("07.25"));
    // Athlete 106 has no result yet, so the cursor stops there, still in the result column.
    EXPECT_EQ(g.row(), rowOf(*w, 106));
    EXPECT_EQ(g.col(), int(frmCJLR::ColResult));
    // The remark loses its status word when the result comes.
    ASSERT_TRUE(type(*w, 106, frmCJLR::ColResult, QStringLiteral("07.10")));
    // "DNS 腿伤" becomes "腿伤": the word and the blank after it go, both in the grid and in the
    // table.
    EXPECT_EQ(cell(*w, 106, frmCJLR::ColRemark), QStringLiteral("腿伤"));
    EXPECT_EQ(stored(106, QStringLiteral("remark"), e, 6), QStringLiteral("腿伤"));
    // Blanks only: no result.
    ASSERT_TRUE(type(*w, 105, frmCJLR::ColResult, QStringLiteral("  .  ")));
    // Athlete 105 had 07.25 stored above, so this shows that a mask without digits clears an
    // earlier result.
    EXPECT_EQ(stored(105, QStringLiteral("result"), e, 6), QString());
    EXPECT_EQ(cell(*w, 105, frmCJLR::ColResult), QString());
    // Places and points are locked until the ranking: a digit gives the hint.
    g.select(rowOf(*w, 106), frmCJLR::ColPos);
    // Earlier boxes are dropped so that the count of one below belongs to the key press.
    boxes.clear();
    QTest::keyClick(&g, Qt::Key_3);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("有成绩项目：输入完成绩后，请先点击【排名】按钮")));
    EXPECT_FALSE(g.isEditing());
}

TEST_F(FrmCjlrEntryTest, DQChosenClearsTheResultAndAForcedPlaceIsKept)
{
    const int e = ResultEntryMeet::e100;
    auto w = open(1, QStringLiteral("径赛"), {QStringLiteral("100米"), QStringLiteral("决赛")});
    ASSERT_EQ(w->fgCJ()->model().rows(), 10);
    // Athletes 201 to 209 get 10.10 to 10.18, so the order of the places is the order of the
    // numbers: 201 is first and 209 last.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(type(*w, 201 + i, frmCJLR::ColResult, QStringLiteral("10.%1").arg(10 + i)));
    w->cmdSort()->click();
    EXPECT_EQ(cell(*w, 201, frmCJLR::ColPos), QStringLiteral("1"));
    EXPECT_EQ(w->fgCJ()->model().rowData(1).toLongLong(), 201) << "the overall order";
    EXPECT_EQ(cell(*w, 201, frmCJLR::ColScore), QStringLiteral("9"));
    // Place 0 asks; Yes keeps it.
    boxes.answer(MsgYes);
    // The ranking has been pressed, so the place column now takes typing, unlike in the test
    // before. Both pos and pp must end up as 0.
    ASSERT_TRUE(type(*w, 209, frmCJLR::ColPos, QStringLiteral("0")));
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("无效名次！")));
    EXPECT_EQ(stored(209, QStringLiteral("pos, pp"), e, 6), QStringLiteral("0|0"));
    // "DQ" typed in the remark takes result and points.
    ASSERT_TRUE(type(*w, 202, frmCJLR::ColRemark, QStringLiteral("DQ")));
    EXPECT_EQ(cell(*w, 202, frmCJLR::ColResult), QString());
    EXPECT_EQ(cell(*w, 202, frmCJLR::ColScore), QString());
    // The grid shows blank points while the table holds 0, so the two are checked separately.
    EXPECT_EQ(stored(202, QStringLiteral("result, score, pp"), e, 6), QStringLiteral("|0|501002"));
    EXPECT_EQ(w->fgCJ()->col(), int(frmCJLR::ColResult));
    // "CL" is only stored.
    ASSERT_TRUE(type(*w, 203, frmCJLR::ColRemark, QStringLiteral("CL")));
    // 203 was typed as 10.12 in the loop above (i = 2), and the remark CL leaves that result in
    // place, where DQ took it away.
    EXPECT_EQ(cell(*w, 203, frmCJLR::ColResult), QStringLiteral("10.12"));
}

TEST_F(FrmCjlrEntryTest, AWindTypedIsStoredWithItsSign)
{
    // A grade needs both rows: the J1 grade chosen for group 1 and the limit of 10.60 for event
    // 101. They go in before the window is opened.
    meet.exec({QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES (1, 3, 'J1', '一级', 6, 1)"),
               QStringLiteral("INSERT INTO tb_evDJ (evID, Mode, WJ, DJ, J1, J2, J3, SJ) VALUES (101, '电计', '', '', '10.60', '', '', '')")});
    auto w = open(0, QStringLiteral("径赛"), {QStringLiteral("100米"), QStringLiteral("预赛")});
    ASSERT_TRUE(w->fgW()->isVisible());
    // 10.50 is quicker than the limit of 10.60, so the grade J1 appears beside the result.
    ASSERT_TRUE(type(*w, 101, frmCJLR::ColResult, QStringLiteral("10.50")));
    EXPECT_EQ(cell(*w, 101, frmCJLR::ColDJ), QStringLiteral("J1"));
    ASSERT_TRUE(w->cpDL()->isVisible());
    EXPECT_EQ(w->cpDL()->List(1), QStringLiteral("10.60    一级(J1)"));
    // The three cases are a whole number, which gains a sign and a decimal, a positive decimal,
    // which gains a sign, and a negative one, which stays as typed. The grid and the table must
    // hold the same text.
    for (const auto &[typed, shown] : {std::pair{"2", "+2.0"}, std::pair{"1.2", "+1.2"}, std::pair{"-0.4", "-0.4"}}) {
        ASSERT_TRUE(typeIntoCell(*w->fgW(), 1, 1, QString::fromUtf8(typed)));
        EXPECT_EQ(w->fgW()->model().text(1, 1), QString::fromUtf8(shown));
        EXPECT_EQ(meet.value(QStringLiteral("SELECT WH FROM tb_SG WHERE eventID = 1101 AND roundID = 0 AND sgID = 1")).toString(),
                  QString::fromUtf8(shown));
    }
    // The result of 10.50 is not typed again: the change of wind alone takes the grade away.
    ASSERT_TRUE(typeIntoCell(*w->fgW(), 1, 1, QStringLiteral("2.5")));
    EXPECT_EQ(cell(*w, 101, frmCJLR::ColDJ), QString()) << "no grade in too much wind";
}

TEST_F(FrmCjlrEntryTest, TheHandOverReachesTheGroupingWindowWithTheQualifiersAndTheRound)
{
    auto w = open(0, QStringLiteral("径赛"), {QStringLiteral("200米")});
    ASSERT_EQ(w->fgCJ()->model().rows(), 5);
    // The athIDs are out of order on purpose of the check: the hand-over must come as 12, 7, 31,
    // by place and not by number. The fourth, with 10.90, must be left out.
    const QList<std::pair<qint64, const char *>> results{{12, "10.10"}, {7, "10.20"}, {31, "10.30"}, {40, "10.90"}};
    for (const auto &[id, r] : results)
        ASSERT_TRUE(type(*w, id, frmCJLR::ColResult, QString::fromUtf8(r)));
    ASSERT_TRUE(w->cmdLqFz()->isVisibleTo(w.get()));
    w->cmdLqFz()->click();
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("请先点击 【排名】 按钮")));
    // The request is still empty, so the click before the ranking gave the hint without opening
    // the grouping window.
    EXPECT_TRUE(grouping.window.isEmpty());
    w->cmdSort()->click();
    EXPECT_EQ(cell(*w, 12, frmCJLR::ColQq), QStringLiteral("Q"));
    w->cmdLqFz()->click();
    EXPECT_EQ(grouping.window, Win::frmFZ);
    // Each qualifier is athID, name and team joined by bars, and the qualifiers are joined by an
    // arrow.
    EXPECT_EQ(grouping.values.value(QStringLiteral("NextRoundAths")).toString(), QStringLiteral("12|甲|一队↑7|乙|二队↑31|丙|三队"));
    EXPECT_EQ(grouping.values.value(QStringLiteral("FZMode")).toString(),
              QString::number(ResultEntryMeet::gerID(ResultEntryMeet::e200, 0)));
    EXPECT_EQ(grouping.values.value(QStringLiteral("NextRoundTF")).toString(), QStringLiteral("径赛"));
    EXPECT_FALSE(grouping.values.value(QStringLiteral("NextRoundTeam")).toBool());
}

TEST_F(FrmCjlrEntryTest, TiedPlacesAreRedWhileAskedAndBlueOnceLetStand)
{
    auto w = open(0, QStringLiteral("径赛"), {QStringLiteral("200米")});
    ASSERT_EQ(w->fgCJ()->model().rows(), 5);
    // 7 and 31 share 10.20, so both stand second behind 12, and the tie has to be settled before a
    // hand-over.
    const QList<std::pair<qint64, const char *>> results{{12, "10.10"}, {7, "10.20"}, {31, "10.20"}, {40, "10.90"}};
    for (const auto &[id, r] : results)
        ASSERT_TRUE(type(*w, id, frmCJLR::ColResult, QString::fromUtf8(r)));
    w->cmdSort()->click();
    // The colour is empty for a cell that has none of its own, which is what the untied athlete 12
    // must show. The column is asked of the window instead of being written down here.
    const auto placeColour = [&](qint64 id) { return w->fgCJ()->model().foreColor(rowOf(*w, id), w->handPlaceColumn()); };
    // Yes: the places are to be mended by hand; they stay red and the first is current.
    boxes.clear();
    boxes.answer(MsgYes);
    w->cmdLqFz()->click();
    ASSERT_TRUE(boxes.anyContains(QStringLiteral("并列第 2 名")));
    EXPECT_TRUE(grouping.window.isEmpty());
    EXPECT_EQ(placeColour(7), std::optional<QColor>(QColor(Qt::red)));
    EXPECT_EQ(placeColour(31), std::optional<QColor>(QColor(Qt::red)));
    EXPECT_EQ(placeColour(12), std::nullopt);
    EXPECT_EQ(w->fgCJ()->col(), w->handPlaceColumn());
    // No: the ties stand and turn blue.
    boxes.answer(MsgNo);
    // The same click asks about the tie again, since answering Yes changed no place.
    w->cmdLqFz()->click();
    EXPECT_EQ(placeColour(7), std::optional<QColor>(QColor(Qt::blue)));
    EXPECT_EQ(placeColour(31), std::optional<QColor>(QColor(Qt::blue)));
}

TEST_F(FrmCjlrEntryTest, MovingIntoTheRemarkColumnOpensItsList)
{
    auto w = open(0, QStringLiteral("径赛"), {QStringLiteral("200米")});
    ASSERT_GT(w->fgCJ()->model().rows(), 1);
    // Starting in the result column makes the later selection a real change of column, and gives
    // the case in which no editor may open.
    w->fgCJ()->select(rowOf(*w, 12), frmCJLR::ColResult);
    // Pending events are run first, so an editor opened with a delay would have shown itself
    // before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->fgCJ()->isEditing());
    w->fgCJ()->select(rowOf(*w, 12), frmCJLR::ColRemark);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->fgCJ()->isEditing());
    ASSERT_NE(w->fgCJ()->comboEditor(), nullptr);
    EXPECT_TRUE(w->fgCJ()->comboEditor()->view()->isVisible());
    // The editor is closed here so that the window is not destroyed with its list still dropped
    // down.
    w->fgCJ()->finishEdit(false);
}

TEST_F(FrmCjlrEntryTest, TheCombinedFrameSavesItsOptions)
{
    auto w = open(0, QStringLiteral("径赛"), {QStringLiteral("全能")});
    ASSERT_TRUE(w->cmdQNF()->isVisibleTo(w.get()));
    w->cmdQNF()->click();
    EXPECT_TRUE(w->fraQNF()->isVisible());
    EXPECT_TRUE(w->optQNF(0)->isChecked());
    // The grid is locked while the frame is open and must be released when the frame is closed
    // below.
    EXPECT_FALSE(w->fgCJ()->isEnabled());
    w->optQNF(2)->click();
    w->optDF(1)->click();
    w->cmdQNFSub()->click();
    EXPECT_FALSE(w->fraQNF()->isVisible());
    EXPECT_TRUE(w->fgCJ()->isEnabled());
    // The two choices are saved as their indexes joined by a comma: option 2 of optQNF and option
    // 1 of optDF give "2,1".
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'QNF'")).toString(), QStringLiteral("2,1"));
}

TEST_F(FrmCjlrEntryTest, AFailedWriteShowsWhyAndTheGridKeepsWhatIsStored)
{
    auto w = open(0, QStringLiteral("田赛"), {QStringLiteral("跳远")});
    // The trigger makes SQLite abort an update of tb_Result with the text 'refused'. It is created
    // after the window is open, so that opening is not disturbed.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tb_Result BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    boxes.clear();
    // The return value is left unused, because what counts is the state afterwards: the cell is
    // back to the stored empty value, and the box carries the database's own text.
    type(*w, 105, frmCJLR::ColResult, QStringLiteral("07.25"));
    EXPECT_EQ(cell(*w, 105, frmCJLR::ColResult), QString());
    EXPECT_EQ(stored(105, QStringLiteral("result"), ResultEntryMeet::jump, 6), QString());
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("refused")));
}

} // namespace
