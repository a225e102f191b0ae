// The order-book window on a small meet: what it shows when it opens, the check of older layout
// codes half a second later, the layout panels and their previews, the bib-cloth digits, the
// chapter list kept between uses, a build that cannot be interrupted by a close, and the whole
// book and the heats workbook of the sample meet written from its buttons.
#include "books/ui/frmobook.h"

#include "books/heatworkbook.h"
#include "books/rosterchapter.h"
#include "books/teamcounts.h"
#include "core/appcontext.h"
#include "documents/schedulechapter.h"
#include "meetdb/connection.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "setup/subevents.h"
#include "support/msgboxhook.h"
#include "support/sourcetree.h"
#include "orderbookmeettest.h"
#include "samplebook.h"
#include "stocktemplates.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

class FrmoBookTest : public OrderBookMeetTest {
protected:
    void SetUp() override
    {
        OrderBookMeetTest::SetUp();
        ctx.SoftTitle = QStringLiteral("澄川田径运动会管理系统");
        ctx.OnlineUser = QStringLiteral("zhang");
        ctx.GameCode = QStringLiteral("A123");
        ctx.BibClothDigits = 4;
        ctx.AthNoDigits = 4;
        books.ctx = &ctx;
        books.bridge = &converter->bridge;
    }
    std::unique_ptr<frmoBook> open()
    {
        auto w = std::make_unique<frmoBook>(ctx, meet.da(), books);
        w->show();
        return w;
    }
    // The chapters shown: name, "√" when ticked, and the file or layout cell.
    static QStringList shown(const frmoBook &w)
    {
        QStringList out;
        const GridModel &g = w.fgBK()->model();
        for (int r = 1; r < g.rows(); ++r)
            out << g.text(r, frmoBook::ColName) + (g.check(r, frmoBook::ColSel) == GridCheck::Checked ? QStringLiteral("√") : QString())
                       + (g.text(r, frmoBook::ColFile).isEmpty() ? QString() : QLatin1Char('<') + g.text(r, frmoBook::ColFile) + QLatin1Char('>'));
        return out;
    }
    QString stored(const QString &chName, const QString &columns = QStringLiteral("Parameter || ':' || fName"))
    {
        const QStringList rows = meet.rows(QStringLiteral("SELECT %1 FROM tb_book WHERE bID = 1 AND chName = '%2'").arg(columns, chName));
        return rows.isEmpty() ? QString() : rows.first();
    }
    QString bibRow() { return meet.rows(QStringLiteral("SELECT Name FROM tb_sys WHERE Type = 'uHMWS'")).value(0); }
    static int row(const frmoBook &w, const QString &chName) { return w.fgBK()->model().findRow(chName, frmoBook::ColName); }
    // The preview's rows that are shown, cells joined by "|".
    static QStringList previewRows(const GridView &grid)
    {
        QStringList out;
        const GridModel &g = grid.model();
        for (int r = 0; r < g.rows(); ++r)
            if (!g.rowHidden(r))
                out << g.blockText(r, 0, r, g.cols() - 1, QStringLiteral("|"));
        return out;
    }

    BooksWindowContext books;
    MsgBoxHook boxes;
};

TEST_F(FrmoBookTest, OpensOnTheStoredChaptersPaperAndDigitsWithTheSummaryLine)
{
    meet.exec({QStringLiteral("UPDATE tb_book SET chSel = 0 WHERE chName = '守则'"),
               QStringLiteral("INSERT OR REPLACE INTO tb_sys (Type, Name, vval) VALUES ('Paper', '', 'B5纸')")});
    const auto w = open();
    EXPECT_EQ(shown(*w), (QStringList{
        QStringLiteral("通知、规程、风尚奖评选√<\\秩序册用文件\\通知、规程、风尚奖评选.DOCX>"), QStringLiteral("组委会、工作机构、仲裁裁判等√"),
        QStringLiteral("活动日程、作息时间√"), QStringLiteral("开闭幕式√"), QStringLiteral("代表队名单√<姓名＋项目>"),
        QStringLiteral("竞赛日程表√"), QStringLiteral("竞赛分组表√<姓名＋单位>"), QStringLiteral("人数统计表√"),
        QStringLiteral("技术等级表√"), QStringLiteral("最高纪录表√"), QStringLiteral("守则"), QStringLiteral("杂项√<\\秩序册用文件\\杂项.DOCX>")}));
    EXPECT_EQ(w->fgBK()->row(), 1);
    EXPECT_FALSE(w->cmdUp()->isEnabled());
    EXPECT_TRUE(w->cmdDown()->isEnabled());
    // Only the four chapters with a choice show the "..." on their file cell.
    EXPECT_TRUE(w->cmdChoice()->isVisible());
    ASSERT_TRUE(w->fgBK()->select(2, frmoBook::ColSel));
    EXPECT_FALSE(w->cmdChoice()->isVisible());
    EXPECT_EQ(w->cbPaper()->Text(), QStringLiteral("B5纸"));
    EXPECT_EQ(w->cbPaper()->ItemSt(w->cbPaper()->ListIndex()), QStringLiteral("B5"));
    EXPECT_TRUE(w->chkTable()->isChecked());
    EXPECT_FALSE(w->chkUnUseHM()->isChecked());
    EXPECT_EQ(w->upUHM()->value(), 4);
    EXPECT_TRUE(QDir(ctx.AppPath + QStringLiteral("/秩序册")).exists());
    // The small meet's athletes by their units, and its largest unit.
    const QString teams = meet.rows(QStringLiteral("SELECT count(DISTINCT tID) FROM tb_Ath WHERE athID > 0")).value(0);
    const QString athletes = meet.rows(QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID > 0")).value(0);
    const QString largest = meet.rows(QStringLiteral("SELECT MAX(n) FROM (SELECT count(*) AS n FROM tb_Ath WHERE athID > 0 GROUP BY tID)")).value(0);
    ASSERT_EQ(meet.rows(QStringLiteral("SELECT count(*) > 0 FROM tb_ER WHERE roundID > 10")).value(0), QStringLiteral("1"));
    EXPECT_EQ(w->lbInfo()->text(), QStringLiteral("帐号:zhang 代码:A123 含全能，%1个队，%2名运动员，单位最大队员数%3").arg(teams, athletes, largest));

    // A click copies it and says so.
    QTest::mouseClick(w->lbInfo(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), w->lbInfo()->text());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("窗口顶上的红色文字已复制到剪贴板！")));

    // Half a second later the stored layouts are set on the panels without opening them.
    EXPECT_TRUE(w->tmLoad()->isActive());
    EXPECT_TRUE(w->tmLoad()->isSingleShot());
    EXPECT_EQ(w->tmLoad()->interval(), 500);
    w->CheckLayoutsAtStart();
    EXPECT_FALSE(w->fraDBD()->isVisible());
    EXPECT_FALSE(w->fraFZ()->isVisible());
    EXPECT_EQ(w->rosterLayout(), (RosterLayout{1, false}));
    EXPECT_EQ(w->heatLayout(), (BookHeatLayout{false, true, true, false, false}));
    EXPECT_EQ(boxes.shown().size(), 1);
}

// Older codes: the rosters' panel opens on the layout the number meant, and once it is confirmed
// the heats', whose code was converted at once. Neither lets the window close while it is open.
TEST_F(FrmoBookTest, OlderLayoutCodesOpenTheirPanelsWithTheMessageInTurn)
{
    meet.exec({QStringLiteral("UPDATE tb_book SET Parameter = 2 WHERE chName = '代表队名单'"),
               QStringLiteral("UPDATE tb_book SET Parameter = 1 WHERE chName = '竞赛分组表'")});
    const auto w = open();
    w->CheckLayoutsAtStart();
    ASSERT_TRUE(w->fraDBD()->isVisible());
    EXPECT_FALSE(w->fD()->isEnabled());
    EXPECT_TRUE(w->optDBD(2)->isChecked());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("请设置【代表队名单】的格式！"));
    EXPECT_EQ(boxes.shown().at(0).style, MsgInformation);
    EXPECT_EQ(stored(RosterChapterName), QStringLiteral("2:姓名＋项目")) << "confirmed by the operator only";
    EXPECT_FALSE(w->close());

    QTest::mouseClick(w->cmdDBD(), Qt::LeftButton);
    EXPECT_FALSE(w->fraDBD()->isVisible());
    EXPECT_EQ(stored(RosterChapterName), QStringLiteral("52:号码＋姓名"));
    EXPECT_EQ(w->fgBK()->model().text(row(*w, RosterChapterName), frmoBook::ColFile), QStringLiteral("号码＋姓名"));
    ASSERT_TRUE(w->fraFZ()->isVisible());
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(1).prompt, QStringLiteral("请设置【竞赛分组表】的格式！"));
    EXPECT_EQ(stored(HeatChapterName, QStringLiteral("Parameter")), QStringLiteral("44"));
    EXPECT_EQ(w->heatLayout(), (BookHeatLayout{false, true, true, false, false}));
    EXPECT_FALSE(w->close());

    QTest::mouseClick(w->cmdFZ(), Qt::LeftButton);
    EXPECT_EQ(stored(HeatChapterName), QStringLiteral("44:姓名＋单位"));
    EXPECT_TRUE(w->fD()->isEnabled());
    EXPECT_TRUE(w->close());
}

// Each panel opens on the stored code and stores what it shows; the previews follow the options.
TEST_F(FrmoBookTest, ThePanelsRoundTripTheCodesAndThePreviewsFollowTheOptions)
{
    const auto w = open();
    for (const int code : {32, 43, 52, 63, 73}) {
        meet.exec({QStringLiteral("UPDATE tb_book SET Parameter = %1 WHERE chName = '代表队名单'").arg(code)});
        const auto again = open();
        again->chooseForRow(row(*again, RosterChapterName));
        ASSERT_TRUE(again->fraDBD()->isVisible()) << code;
        EXPECT_EQ(again->rosterLayout(), RosterLayout::fromCode(code)) << code;
        QTest::mouseClick(again->cmdDBD(), Qt::LeftButton);
        EXPECT_EQ(stored(RosterChapterName), QString::number(code) + QLatin1Char(':') + RosterLayout::fromCode(code).description());
        EXPECT_TRUE(again->close());
    }
    for (const int code : {32 + 8, 32 + 16, 32 + 16 + 8 + 4 + 2 + 1, 32 + 8 + 4 + 1}) {
        meet.exec({QStringLiteral("UPDATE tb_book SET Parameter = %1 WHERE chName = '竞赛分组表'").arg(code)});
        const auto again = open();
        again->chooseForRow(row(*again, HeatChapterName));
        ASSERT_TRUE(again->fraFZ()->isVisible()) << code;
        EXPECT_EQ(again->heatLayout().code(), code);
        QTest::mouseClick(again->cmdFZ(), Qt::LeftButton);
        EXPECT_EQ(stored(HeatChapterName), QString::number(code) + QLatin1Char(':') + BookHeatLayout::fromCode(code).description());
        EXPECT_TRUE(again->close());
    }
    // A stored 32 (nothing chosen) still shows the names.
    meet.exec({QStringLiteral("UPDATE tb_book SET Parameter = 32 WHERE chName = '竞赛分组表'")});
    const auto names = open();
    names->chooseForRow(row(*names, HeatChapterName));
    EXPECT_TRUE(names->chkName()->isChecked());
    EXPECT_FALSE(names->chkID()->isChecked());

    // The heats preview: a lane row over each heat, which the saving of lane rows takes away,
    // the label moving to the heat's first row left; small type shrinks the type.
    w->chooseForRow(row(*w, HeatChapterName));
    QStringList rows = previewRows(*w->fgFZ());
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows.at(0).startsWith(QStringLiteral("1组|1|2|3"))) << rows.at(0).toStdString();
    EXPECT_TRUE(rows.at(3).startsWith(QStringLiteral("2组|1|2|3")));
    w->chkEPSuper()->setChecked(true);
    w->chkID()->setChecked(true);
    rows = previewRows(*w->fgFZ());
    ASSERT_EQ(rows.size(), 6) << "bib, name and team rows of two heats";
    EXPECT_TRUE(rows.at(0).startsWith(QStringLiteral("1组|101|102"))) << rows.at(0).toStdString();
    EXPECT_FALSE(rows.at(1).startsWith(QStringLiteral("1组")));
    EXPECT_DOUBLE_EQ(w->fgFZ()->model().gridFontSize(), 11);
    w->chkEPfz()->setChecked(true);
    EXPECT_DOUBLE_EQ(w->fgFZ()->model().gridFontSize(), 10.5);
    EXPECT_LT(w->fgFZ()->model().rowHeightMin(), 310);
    QTest::mouseClick(w->cmdFZ(), Qt::LeftButton);

    // The rosters' preview: names alone, six to a line; bibs and names four pairs to a line.
    w->chooseForRow(row(*w, RosterChapterName));
    w->optDBD(3)->setChecked(true);
    EXPECT_EQ(w->fgDBD()->model().cols(), 6);
    EXPECT_FALSE(w->cbPhotos()->isEnabled());
    w->optDBD(2)->setChecked(true);
    EXPECT_EQ(previewRows(*w->fgDBD()).value(0).split(QLatin1Char('|')).mid(0, 2), (QStringList{QStringLiteral("101"), QStringLiteral("张  三")}));
    w->optDBD(4)->setChecked(true);
    EXPECT_TRUE(w->cbPhotos()->isEnabled());
    w->cbPhotos()->setCurrentIndex(w->cbPhotos()->findData(4));
    QTest::mouseClick(w->cmdDBD(), Qt::LeftButton);
    EXPECT_EQ(stored(RosterChapterName, QStringLiteral("Parameter")), QStringLiteral("72"));
    EXPECT_EQ(RosterPhotosPerLine(meet.da()), 4);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmoBookTest, BibsOrNamesStayTicked)
{
    const auto w = open();
    w->chooseForRow(row(*w, HeatChapterName));
    ASSERT_FALSE(w->chkID()->isChecked());
    w->chkName()->setChecked(false);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("号码、姓名 至少要勾选1个！"));
    EXPECT_TRUE(w->chkName()->isChecked());
    // With the bibs ticked the names may go.
    w->chkID()->setChecked(true);
    w->chkName()->setChecked(false);
    EXPECT_EQ(boxes.shown().size(), 1);
    w->chkID()->setChecked(false);
    EXPECT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(w->chkID()->isChecked());
    QTest::mouseClick(w->cmdFZ(), Qt::LeftButton);
    EXPECT_EQ(stored(HeatChapterName), QStringLiteral("52:号码＋单位"));
}

// The digits follow the box and the spinner into the program and the uHMWS row; a cleared box
// gives the spinner's value back, not 0. The spinner starts by the sheets chooser's rule.
TEST_F(FrmoBookTest, BibClothDigitsFollowTheBoxAndTheSpinner)
{
    struct Case {
        int bibClothDigits, athNoDigits;
        bool ticked;
        int spinner;
    } cases[] = {{5, 4, false, 5}, {0, 4, true, 4}, {0, 7, true, 3}, {9, 6, false, 6}};
    for (const Case &c : cases) {
        ctx.BibClothDigits = c.bibClothDigits;
        ctx.AthNoDigits = c.athNoDigits;
        const auto w = open();
        EXPECT_EQ(w->chkUnUseHM()->isChecked(), c.ticked) << c.bibClothDigits;
        EXPECT_EQ(w->upUHM()->value(), c.spinner) << c.bibClothDigits;
        EXPECT_EQ(w->upUHM()->isEnabled(), !c.ticked);
        EXPECT_TRUE(w->txtH_HM()->isReadOnly());
    }

    ctx.BibClothDigits = 5;
    const auto w = open();
    w->chkUnUseHM()->setChecked(true);
    EXPECT_EQ(ctx.BibClothDigits, 0);
    EXPECT_EQ(bibRow(), QStringLiteral("0"));
    EXPECT_FALSE(w->lbEHM()->isEnabled());
    w->chkUnUseHM()->setChecked(false);
    EXPECT_EQ(ctx.BibClothDigits, 5);
    EXPECT_EQ(bibRow(), QStringLiteral("5"));
    w->upUHM()->stepUp();
    EXPECT_EQ(ctx.BibClothDigits, 6);
    EXPECT_EQ(bibRow(), QStringLiteral("6"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Ticks, paper and files reach the meet at once; the order when the window closes, also without
// a build; the next opening shows it.
TEST_F(FrmoBookTest, ChoicesReachTheMeetAndTheOrderIsKeptForTheNextOpening)
{
    {
        const auto w = open();
        ASSERT_TRUE(w->fgBK()->select(row(*w, CountChapterName), frmoBook::ColSel));
        QTest::keyClick(w->fgBK(), Qt::Key_Space);
        EXPECT_EQ(stored(CountChapterName, QStringLiteral("chSel")), QStringLiteral("0"));
        QTest::mouseClick(w->cmdUp(), Qt::LeftButton);
        QTest::mouseClick(w->cmdUp(), Qt::LeftButton);
        EXPECT_EQ(w->fgBK()->row(), 6);
        w->cbPaper()->setListIndex(2);
        EXPECT_EQ(readBookPaper(meet.da()).item, QStringLiteral("16开"));
        w->chkSubGroupTimes()->setChecked(true);
        EXPECT_TRUE(SubGroupTimesLine(meet.da()));

        // Files inside the program folder are kept below it; others as they are.
        QString answer = ctx.AppPath + QStringLiteral("/秩序册用文件/竞赛规程.docx");
        w->pickChapterFile = [&answer](const QString &folder) {
            EXPECT_TRUE(folder.endsWith(QStringLiteral("/秩序册用文件")));
            return answer;
        };
        w->chooseForRow(row(*w, NoticeChapterName));
        EXPECT_EQ(stored(NoticeChapterName, QStringLiteral("fName")), QStringLiteral("\\秩序册用文件\\竞赛规程.docx"));
        answer = QStringLiteral("/media/u/杂项.docx");
        ASSERT_TRUE(w->fgBK()->select(row(*w, MiscChapterName), frmoBook::ColFile));
        QTest::keyClick(w->fgBK(), Qt::Key_F4);
        EXPECT_EQ(stored(MiscChapterName, QStringLiteral("fName")), answer);
        EXPECT_EQ(w->fgBK()->model().text(row(*w, MiscChapterName), frmoBook::ColFile), answer);
        // The order is only stored at closing.
        EXPECT_EQ(stored(CountChapterName, QStringLiteral("chP")), QStringLiteral("8"));
        EXPECT_TRUE(w->close());
    }
    EXPECT_EQ(stored(CountChapterName, QStringLiteral("chP")), QStringLiteral("6"));
    const auto again = open();
    EXPECT_EQ(row(*again, CountChapterName), 6);
    EXPECT_EQ(again->fgBK()->model().check(6, frmoBook::ColSel), GridCheck::Unchecked);
    EXPECT_EQ(again->cbPaper()->Text(), QStringLiteral("16开"));
    EXPECT_TRUE(again->chkSubGroupTimes()->isChecked());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// A build shows its progress and refuses a close until it has finished; the chapter moved
// before it leads the book.
TEST_F(FrmoBookTest, ABuildRefusesACloseAndWritesTheListAsShown)
{
    const auto w = open();
    ASSERT_TRUE(w->fgBK()->select(row(*w, MiscChapterName), frmoBook::ColName));
    for (int i = 0; i < 11; ++i)
        w->moveCurrent(-1);
    EXPECT_EQ(w->fgBK()->row(), 1);
    QStringList refused;
    w->onBuildProgress = [&](int, const QString &chapter) {
        EXPECT_FALSE(w->fD()->isEnabled());
        EXPECT_TRUE(w->PB()->format().startsWith(QStringLiteral("创建《秩序册》，请稍候...")));
        if (!w->close())
            refused << chapter;
    };
    QTest::mouseClick(w->cmdBook(), Qt::LeftButton);
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->building());
    EXPECT_TRUE(w->fD()->isEnabled());
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("系统将马上自动生成《秩序册》...")));
    const QString target = orderBookTarget(ctx);
    EXPECT_EQ(w->PB()->format(), target);
    EXPECT_EQ(converter->opened, QStringList{target});
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(chapters(fromGb18030(f.readAll())).value(0).startsWith(MiscChapterName + QLatin1Char('<')));
    EXPECT_TRUE(w->close());
}

TEST_F(FrmoBookTest, TheAwardPanelCountsAndRecountsWithoutMedals)
{
    const auto w = open();
    QTest::mouseClick(w->cmdAwardCount(), Qt::LeftButton);
    ASSERT_TRUE(w->fAwardCount()->isVisible());
    GridModel &g = w->fgTJ()->model();
    ASSERT_EQ(g.rows(), 10);
    const auto counts = CountAwards(meet.da(), true);
    ASSERT_TRUE(counts);
    EXPECT_EQ(g.text(3, 1), awardCountRows(*counts, true).at(3).value);
    EXPECT_EQ(g.check(2, 1), GridCheck::Checked);
    ASSERT_TRUE(w->fgTJ()->select(2, 1));
    QTest::keyClick(w->fgTJ(), Qt::Key_Space);
    EXPECT_EQ(g.check(2, 1), GridCheck::Unchecked);
    EXPECT_EQ(g.text(3, 1), QStringLiteral("0/0/0"));
    EXPECT_EQ(g.text(5, 1), awardCountRows(*CountAwards(meet.da(), false), false).at(5).value);
    // Nothing else is edited.
    EXPECT_FALSE(w->fgTJ()->startEdit(5, 1));
    QTest::mouseClick(w->cmdAwardCount(), Qt::LeftButton);
    EXPECT_FALSE(w->fAwardCount()->isVisible());
}

// The sample meet as the operators take it to the book: the book of every chapter and the heats
// workbook come out of the window's buttons.
TEST(FrmoBookSampleMeet, TheBookAndTheHeatsWorkbookComeOutOfTheButtons)
{
    MsgBoxHook boxes;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    AppContext ctx;
    QString database;
    ASSERT_NO_FATAL_FAILURE(prepareSampleBookProgram(dir, ctx, &database));
    QString error;
    CopyingBridge converter(ctx, dir.filePath(QStringLiteral("conv.sh")));
    BooksWindowContext books;
    books.ctx = &ctx;
    books.bridge = &converter.bridge;

    const QString connection = QStringLiteral("books-sample-frmobook");
    QString markup;
    {
        QSqlDatabase db = openMeetConnection(database, connection, &error);
        ASSERT_TRUE(db.isOpen()) << error.toStdString();
        DataAccess da(db);
        scheduleSampleMeet(da);
        ASSERT_TRUE(OpenSubEventNames(&da, true));
        {
            frmoBook w(ctx, da, books);
            w.show();
            w.CheckLayoutsAtStart();
            // The sample meet's older layouts are confirmed as they stand.
            if (w.fraDBD()->isVisible())
                QTest::mouseClick(w.cmdDBD(), Qt::LeftButton);
            if (w.fraFZ()->isVisible())
                QTest::mouseClick(w.cmdFZ(), Qt::LeftButton);
            boxes.clear();
            QTest::mouseClick(w.cmdBook(), Qt::LeftButton);
            QTest::mouseClick(w.cmdOutExcelFZ(), Qt::LeftButton);
            EXPECT_TRUE(w.close());
        }
        OpenSubEventNames(nullptr, false);
        db = QSqlDatabase();
    }
    closeMeetConnection(connection);
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.shown().last().prompt.toStdString();
    const QString target = orderBookTarget(ctx);
    EXPECT_EQ(converter.opened, (QStringList{target, heatXlsxTarget(ctx)}));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Every chapter in the list's order: the officials, days and ceremonies in sections of their
    // own, the records by category, the included files and stock documents with their paths.
    const QString written = OrderBookMeetTest::chapters(fromGb18030(f.readAll())).join(QLatin1Char('/')).replace(ctx.AppPath, QStringLiteral("APP"));
    EXPECT_EQ(written, QStringLiteral("通知、规程、风尚奖评选<APP/秩序册用文件/通知、规程、风尚奖评选.DOCX>///////代表队名单/竞赛日程表/"
                                      "竞赛分组表/人数统计表/技术等级表<APP/Temp/o4BZ.DAT>/运动会纪录/区县纪录/守则<APP/Temp/o4SZ.DAT>/"
                                      "杂项<APP/秩序册用文件/杂项.DOCX>"));
    EXPECT_TRUE(QFileInfo::exists(heatXlsxTarget(ctx)));
}

} // namespace
