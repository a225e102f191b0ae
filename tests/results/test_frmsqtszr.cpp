// The sheets and cards chooser offscreen on the small result-entry meet, with fake document
// writers: each mode's opening, the empty unit, refusals and ticks, the documents' arguments
// while the draw numbers exist, the settings rows written when it closes, the digits spinner,
// the menu's codes through the registry and the chooser that result entry keeps loaded.
#include "results/ui/frmsqtszr.h"

#include "core/appcontext.h"
#include "documents/docbridge.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "setup/subevents.h"
#include "support/copyingconverter.h"
#include "support/msgboxhook.h"
#include "resultentrymeet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The writers are replaced by recorders, so a test compares the whole job a button hands over
// without making a document. Each test starts with empty lists and its own meet.
class FrmSqtszrTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        OpenSubEventNames(&meet.da(), true);
        ctx.setAppPath(meet.folder());
        // The output folder is made after the application path is set, because the record sheets'
        // target is expected inside it.
        QDir().mkpath(ctx.OutPath);
        bridge = std::make_unique<DocBridge>(ctx, messages);
        context.ctx = &ctx;
        // The lambda reads the member at each call, so a test can set another time before it opens
        // the window.
        context.now = [this] { return now; };
        context.bridge = bridge.get();
        context.meetData = &meet.da();
        // Each fake writer records its arguments and whether the draw numbers exist meanwhile.
        context.makeRecordSheets = [this](QWidget *, const RecordSheetsJob &job) {
            sheets << job;
            // Noted inside the writer because the draw numbers are dropped when the window closes.
            // A check after closing could not tell whether the document had them.
            drawNumbersMeanwhile << hasDrawNumbers();
        };
        context.makeTimingCards = [this](QWidget *, const TimingCardsJob &job) {
            cards << job;
            drawNumbersMeanwhile << hasDrawNumbers();
        };
        // The print writer follows the same pattern, so one list of flags covers the three kinds
        // of document.
        context.printResultTable = [this](QWidget *, const ResultTableJob &job) {
            tables << job;
            drawNumbersMeanwhile << hasDrawNumbers();
        };
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    std::unique_ptr<frmSQTSZR> open(SheetMode mode)
    {
        auto w = std::make_unique<frmSQTSZR>(ctx, meet.da(), context, mode);
        w->show();
        return w;
    }
    bool hasDrawNumbers() { return meet.count(QStringLiteral("pragma_table_info('tb_Team')"), QStringLiteral("name = 'ctID'")) == 1; }
    // Starting an edit in the check column is what ticks a heat. Grid rows count from 1 below the
    // header while rows() counts from 0, so tick(w, 3) concerns rows().at(2).
    static void tick(frmSQTSZR &w, int row) { w.fgER()->startEdit(row, frmSQTSZR::ColCheck); }
    static QStringList labels(const frmSQTSZR &w)
    {
        QStringList out;
        // Keeps just the last word of the label and adds the heat, as in 预赛|1. Double spaces make
        // no empty words, but a label needs at least one word, since last() must not be called on
        // an empty list.
        for (const SheetHeatRow &r : w.rows())
            out << r.label.split(QLatin1Char(' '), Qt::SkipEmptyParts).last() + QLatin1Char('|') + r.heatText();
        return out;
    }
    QString setting(const QString &type, const QString &name)
    {
        return meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = '%1' AND Name = '%2'").arg(type, name)).toString();
    }

    AppContext ctx;
    FixtureMeet meet;
    MsgBoxHook boxes;
    BridgeMessageLog messages;
    // Declared after ctx and messages, which it was built with, so it is destroyed before them.
    std::unique_ptr<DocBridge> bridge;
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-05-01T10:00:00"), Qt::ISODate);
    ResultsWindowContext context;
    QList<RecordSheetsJob> sheets;
    QList<TimingCardsJob> cards;
    QList<ResultTableJob> tables;
    QList<bool> drawNumbersMeanwhile;
};

TEST_F(FrmSqtszrTest, RecordSheetsOpenOnTodaysUnitAndMarkTheTickedHeats)
{
    // Three things for opening to deal with: stored options to load, a JG2JS row to remove, and a
    // round of event 1101 left without its heat row, which has to be added again.
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('Print', 'SQTable', '1,1,0,1')"),
               QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('JG2JS', '', '1')"),
               QStringLiteral("DELETE FROM tb_SG WHERE eventID = 1101 AND roundID = 6")});
    auto w = open(SheetMode::RecordSheets);
    EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + QStringLiteral("__成绩记录表"));
    EXPECT_EQ(w->optFirstRound(0)->text(), QStringLiteral("只列出第一赛次"));
    EXPECT_TRUE(w->optFirstRound(2)->isChecked());
    EXPECT_TRUE(w->optTF(0)->isChecked());
    EXPECT_EQ(w->cpRQ()->ListIndex(), 0) << "10:00 on the meet's day: the morning";
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("eventID = 1101 AND roundID = 6")), 1)
        << "every round gets its heat rows";
    EXPECT_EQ(meet.count(QStringLiteral("tb_sys"), QStringLiteral("Type = 'JG2JS'")), 0);
    EXPECT_EQ(w->cpPaper()->Text(), QStringLiteral("B5 纸"));
    EXPECT_FALSE(w->chkOwnPage()->isChecked()) << "never kept from the row";
    // The stored row ends in 0,1, and the window opens with the wind option clear and the carry
    // option ticked.
    EXPECT_FALSE(w->chkWind()->isChecked());
    EXPECT_TRUE(w->chkCarry()->isChecked());
    EXPECT_FALSE(w->chkWind()->isVisible()) << "the jump options only for field events";
    EXPECT_TRUE(w->cmdWordTable()->isVisible());
    EXPECT_FALSE(w->fraJSCard()->isVisible());
    EXPECT_FALSE(w->fraResult()->isVisible());
    EXPECT_TRUE(w->holdsDrawNumbers());
    EXPECT_TRUE(hasDrawNumbers());
    // Three heats of event 1101 come first and the heptathlon's 100 m last, so grid rows 1 to 3
    // and row 4 are the ones ticked below.
    EXPECT_EQ(labels(*w), (QStringList{QStringLiteral("预赛|1"), QStringLiteral("预赛|2"), QStringLiteral("预赛|3"),
                                       QStringLiteral("七项全能_100米|1")}));
    EXPECT_TRUE(w->fgER()->model().colHidden(frmSQTSZR::ColRoundID));
    EXPECT_EQ(w->fgER()->model().text(1, frmSQTSZR::ColWhen), QStringLiteral("5月1日 09:00"));
    EXPECT_EQ(w->fgER()->model().rowData(4).toLongLong(), 111028);

    // Nothing ticked: the note, no document.
    w->cmdWordTable()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("请先选择，再操作！"));
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
    EXPECT_TRUE(sheets.isEmpty());

    // The empty heat 3 is grey: ticking it is refused.
    tick(*w, 3);
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(1).prompt, QStringLiteral("未分组，不能勾选它！"));
    // The refusal must leave both the list entry and the box in the grid unticked, or the screen
    // and the document would differ.
    EXPECT_FALSE(w->rows().at(2).checked);
    EXPECT_EQ(w->fgER()->model().check(3, frmSQTSZR::ColCheck), GridCheck::Unchecked);

    // Ticked in the order 4, 1, 2 on purpose, so that numbering by ticking would give a different
    // result from numbering by list position.
    tick(*w, 4);
    tick(*w, 1);
    tick(*w, 2);
    w->cmdWordTable()->click();
    // PS numbers the chosen heats from 1, and 0 means not chosen. Rows 1, 2 and 4 get 1, 2 and 3,
    // and the refused heat 3 does not appear.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, sgID, PS FROM tb_SG WHERE PS <> 0 ORDER BY PS")),
              (QStringList{QStringLiteral("1101|1|1"), QStringLiteral("1101|2|2"), QStringLiteral("1102|1|3")}))
        << "list order, not the order of ticking";
    ASSERT_EQ(sheets.size(), 1);
    // The job carries the bare paper name, without the word for paper that the combo shows. The
    // file name is made from the unit and the kind of event.
    EXPECT_EQ(sheets.at(0), (RecordSheetsJob{QStringLiteral("B5"), ctx.OutPath + QStringLiteral("/记录表  5月1日星期五上午-径赛.DOCX"),
                                             1, false, false, true}));
    EXPECT_EQ(drawNumbersMeanwhile, QList<bool>{true});
    EXPECT_TRUE(w->isEnabled());

    // A target that cannot be replaced stops the sheets without a box of the window's own.
    QDir().mkpath(sheets.at(0).target);
    w->cmdWordTable()->click();
    EXPECT_EQ(sheets.size(), 1);
    EXPECT_EQ(messages.shown.size(), 1);

    // Field events tick "each table on its own page" and show the jump options.
    w->optTF(1)->click();
    EXPECT_TRUE(w->chkOwnPage()->isChecked());
    EXPECT_TRUE(w->chkWind()->isVisible());
    EXPECT_EQ(labels(*w), QStringList{QStringLiteral("决赛|1")});
    w->close();
    // The window object still exists, so it is closing that removes the column.
    EXPECT_FALSE(hasDrawNumbers()) << "the draw numbers go when the window closes";
    EXPECT_EQ(setting(QStringLiteral("Print"), QStringLiteral("SQTable")), QStringLiteral("1,1,0,1"));
}

TEST_F(FrmSqtszrTest, AUnitWithoutRoundsOfTheKindHidesEverySelectionControl)
{
    // The unit is chosen while opening, so the time has to change first. 14:00 picks the second
    // unit, the afternoon, which has no field events in this meet.
    now = QDateTime::fromString(QStringLiteral("2026-05-01T14:00:00"), Qt::ISODate);
    auto w = open(SheetMode::RecordSheets);
    EXPECT_EQ(w->cpRQ()->ListIndex(), 1);
    w->optTF(1)->click();
    EXPECT_TRUE(w->lbMS()->isVisible());
    EXPECT_EQ(w->lbMS()->text(), QStringLiteral("暂无项目！"));
    // With no heats listed there is nothing to select or print, so the grid goes together with the
    // paper choice and the document button.
    for (QWidget *c : std::initializer_list<QWidget *>{w->fgER(), w->fraAuto(), w->lbPaper(), w->cpPaper(),
                                                       w->fraWordTable(), w->chkOwnPage(), w->cmdWordTable()})
        EXPECT_FALSE(c->isVisible());
    EXPECT_TRUE(w->fraSelect()->isVisible()) << "the options stay, to list something else";
    // Going back to track events must bring the grid back, so the hidden state may not stick.
    w->optTF(0)->click();
    EXPECT_FALSE(w->lbMS()->isVisible());
    EXPECT_TRUE(w->fgER()->isVisible());
}

// The unit list is as wide as its longest unit, its half day included.
TEST_F(FrmSqtszrTest, TheUnitListHoldsItsLongestUnitWhole)
{
    // A long date is put before gCell, which holds the half day. The second unit then reads
    // 12月31日（星期三）下午, wider than the units of the plain meet.
    meet.exec({QStringLiteral("UPDATE tb_GC SET GameCell = '12月31日（星期三）' || gCell")});
    auto w = open(SheetMode::RecordSheets);
    const QString longest = QStringLiteral("12月31日（星期三）下午");
    ASSERT_EQ(w->cpRQ()->List(1), longest);
    // Measured with the combo's own font, so the check holds whatever font the platform uses.
    const QFontMetrics metrics(w->cpRQ()->Combo()->font());
    EXPECT_GE(w->cpRQ()->Combo()->width(), metrics.horizontalAdvance(longest) + 20) << "the text and the drop-down arrow";
}

TEST_F(FrmSqtszrTest, TimingCardsTakeTheChosenLayoutAndStoreIt)
{
    // The stored 1 must open as the A4 layout with ten cards. The stored value is a layout code
    // and not simply the position in the list, as the choice below shows.
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('RCard', '', '1')")});
    auto w = open(SheetMode::TimingCards);
    EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + QStringLiteral("__终点手计时卡"));
    EXPECT_FALSE(w->optTF(0)->isVisible());
    EXPECT_FALSE(w->optTF(1)->isVisible());
    EXPECT_EQ(w->lbPaper()->text(), QStringLiteral("纸张、样式选择："));
    EXPECT_EQ(w->cpPaper()->ListCount(), 2);
    EXPECT_EQ(w->cpPaper()->Text(), QStringLiteral("A4纸（每页10个卡）"));
    EXPECT_TRUE(w->fraJSCard()->isVisible());
    EXPECT_FALSE(w->fraWordTable()->isVisible());
    EXPECT_EQ(labels(*w).size(), 4) << "no heat 100";

    // Selecting everything passes over row 3, which has no athletes. Four listed heats therefore
    // give three with PS above 0.
    w->selectionButton(frmSQTSZR::SelAll)->click();
    EXPECT_EQ(w->fgER()->model().check(3, frmSQTSZR::ColCheck), GridCheck::Unchecked) << "grey rows stay";
    // The first entry has the code 3, which goes to the writer as text and into the RCard row on
    // closing.
    w->cpPaper()->setListIndex(0);
    w->cmdJSCard()->click();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.at(0), (TimingCardsJob{QStringLiteral("3"), QStringLiteral("5月1日星期五上午"), QString()}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("PS > 0")), 3);
    EXPECT_EQ(drawNumbersMeanwhile, QList<bool>{true});
    w->close();
    EXPECT_EQ(meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'RCard'")).toString(), QStringLiteral("3"));
    EXPECT_FALSE(hasDrawNumbers());
}

TEST_F(FrmSqtszrTest, AnnouncementsFromResultEntryPrintOnB5ForSixteenKAndOnlyHide)
{
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('Print', 'ResltTab', '2,0.8,0.8,1')")});
    // Set before the window lists its heats, so that the long jump final can be ticked below.
    ResultEntryMeet::setState(meet, 1152, 6, 1, QStringLiteral("CJ"));
    QWidget resultEntry;
    // The parent widget owns the window, and the QPointer turns null by itself once the window is
    // deleted. That lets the test tell hiding from unloading.
    QPointer<frmSQTSZR> w = new frmSQTSZR(ctx, meet.da(), context, SheetMode::Announcements, &resultEntry);
    EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + QStringLiteral("__成绩公告(组合)"));
    EXPECT_EQ(w->optFirstRound(1)->text(), QStringLiteral("只列出决赛最终"));
    EXPECT_EQ(w->cpPaper()->Text(), QStringLiteral("16开 纸"));
    EXPECT_EQ(w->announcementPaper(), QStringLiteral("B5"));

    // In makes closing merely hide the window, and Out further down lets it be deleted. The value
    // has to be set before close() is called.
    w->FromCJLR = QStringLiteral("In");
    // The choice is made before show(), so the window comes up already on field events. The empty
    // list means that no heats are named as finished.
    w->chooseForResultEntry(1, QStringLiteral("田赛"), {});
    w->show();
    EXPECT_TRUE(w->optTF(1)->isChecked());
    EXPECT_EQ(labels(*w), QStringList{QStringLiteral("决赛|1")});
    tick(*w, 1);
    w->optRows(2)->click();
    w->cmdResult()->click();
    ASSERT_EQ(tables.size(), 1);
    // The combo shows 16开 but the job asks for B5, so the paper sent to the printer comes from
    // announcementPaper() and not from the shown text.
    EXPECT_EQ(tables.at(0), (ResultTableJob{2, QStringLiteral("B5"), 800.4, 1, 1}));
    EXPECT_EQ(drawNumbersMeanwhile, QList<bool>{true});

    // Closed while result entry shows it: hidden, still loaded, the numbers gone.
    w->close();
    ASSERT_FALSE(w.isNull());
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(hasDrawNumbers());
    EXPECT_EQ(setting(QStringLiteral("Print"), QStringLiteral("ResltTab")), QStringLiteral("2,0.8,0.8,1"));

    // Shown again for the next combined print, with heats result entry shows as finished.
    w->FromCJLR = QStringLiteral("In");
    // The list names heat 1 of event 1101 as finished, so the first row can be chosen. Heat 2 is
    // not in the list and its tick is refused.
    w->chooseForResultEntry(1, QStringLiteral("径赛"), {{1, 1101, 0, 1}});
    w->show();
    // Hiding dropped the column, so showing the same window again has to create it anew.
    EXPECT_TRUE(hasDrawNumbers());
    ASSERT_FALSE(w->rows().isEmpty());
    EXPECT_TRUE(w->rows().at(0).choosable());
    EXPECT_FALSE(w->rows().at(1).choosable());
    tick(*w, 2);
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("未编排，不能勾选它！"));
    w->FromCJLR = QStringLiteral("Out");
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->close();
    // With WA_DeleteOnClose Qt posts the deletion for later, and no event loop runs in the test.
    // Without delivering it by hand the pointer would still be set at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "after result entry is done with it, closing unloads it";
}

TEST_F(FrmSqtszrTest, TheDigitsSpinnerStartsByTheRuleAndStoresItsValue)
{
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('uHMWS', '8', '')")});
    {
        // The first window lives only in this block, so it is gone before the digits are set for
        // the next one.
        auto w = open(SheetMode::RecordSheets);
        EXPECT_FALSE(w->upUHM()->isVisible()) << "a meet without bib numbers";
    }
    // Both values are needed before opening, since the spinner works out its start then: 8 and 5
    // give 5, while 8 and 9 at the end give 3.
    ctx.BibClothDigits = 8;
    ctx.AthNoDigits = 5;
    auto w = open(SheetMode::RecordSheets);
    EXPECT_TRUE(w->upUHM()->isVisible());
    EXPECT_EQ(w->upUHM()->value(), 5);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT Name FROM tb_sys WHERE Type = 'uHMWS'")).toString(), QStringLiteral("8"))
        << "opening stores nothing";
    // Changing the value writes to ctx and to the settings row at once, without waiting for the
    // window to close.
    w->upUHM()->setValue(4);
    EXPECT_EQ(ctx.BibClothDigits, 4);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT Name FROM tb_sys WHERE Type = 'uHMWS'")).toString(), QStringLiteral("4"));

    // Set back to 8 because the spinner changed it to 4 above, which would alter the second case.
    ctx.BibClothDigits = 8;
    ctx.AthNoDigits = 9;
    // The temporary window lasts until the end of this statement, long enough for its value to be
    // read.
    EXPECT_EQ(open(SheetMode::TimingCards)->upUHM()->value(), 3);
}

TEST_F(FrmSqtszrTest, MenuCodesOpenTheirModesThroughTheRegistryAndEmptyWritersHideTheirButtons)
{
    WorkWindows windows;
    registerResultsWindows(windows, context);
    // Both codes lead to the same window, so the request has to carry the mode as well. Comparing
    // mode() shows that it survives the way through the registry.
    for (const auto &[code, mode] : {std::pair{52, SheetMode::RecordSheets}, std::pair{53, SheetMode::TimingCards}}) {
        const WindowRequest request = WorkWindows::menuTarget(code);
        EXPECT_EQ(request.window, Win::frmSQTSZR);
        // create() returns a bare pointer, which is taken over here so that each window is deleted
        // at the end of its round.
        std::unique_ptr<QWidget> w(windows.create(request));
        auto *chooser = qobject_cast<frmSQTSZR *>(w.get());
        ASSERT_NE(chooser, nullptr) << code;
        EXPECT_EQ(chooser->mode(), mode);
    }

    // An empty std::function means that no writer is available. The three are cleared before the
    // windows below are opened, since the buttons are judged as those windows show them.
    context.makeRecordSheets = nullptr;
    context.makeTimingCards = nullptr;
    context.printResultTable = nullptr;
    for (const SheetMode mode : {SheetMode::RecordSheets, SheetMode::TimingCards}) {
        auto w = open(mode);
        // The telling check in each round is the mode's own button: cmdWordTable for record sheets
        // and cmdJSCard for timing cards. Each is shown there when its writer is set.
        EXPECT_FALSE(w->cmdWordTable()->isVisible());
        EXPECT_FALSE(w->cmdJSCard()->isVisible());
        EXPECT_FALSE(w->cmdResult()->isVisible());
    }
}

} // namespace
