// The statistics window on a small meet with results: what each tab shows, the base-score box
// and its stored choice, the combined teams set up from the window, the result lists' chain of
// selectors across groups, the printouts' titles, the placings printed with their first
// twelve places, and the award information and result certificates made from their buttons.
#include "books/ui/frminfo.h"

#include "books/statgrid.h"
#include "core/appcontext.h"
#include "core/codepage.h"
#include "platform/settingsstore.h"
#include "documents/gridprint.h"
#include "documents/vsprint.h"
#include "meetdb/meetdb.h"
#include "platform/printrender.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "setup/ui/frmcomgroup.h"
#include "statsmeet.h"
#include "support/copyingconverter.h"
#include "support/inputboxhook.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// 甲组 (1) with its sub-group 甲组A (2), and 乙组 (3), each holding 男子 100米 and (but 甲组A)
// 女子 100米, every final finished in one heat. 甲组: 东城 (选手101 first, 选手103 first of the
// women), 西城 (选手102 second); 甲组A: 东城 (选手201 first); 乙组: 东城 (选手301), 西城 (选手302).
void infoMeet(StatsMeet &m)
{
    m.group(1, QStringLiteral("甲组"));
    m.group(2, QStringLiteral("甲组A"), 1);
    m.group(3, QStringLiteral("乙组"));
    const int men100 = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int women100 = m.event(201, QStringLiteral("女子"), QStringLiteral("100米"));
    for (const auto &[g, e] : QList<QPair<int, int>>{{1, men100}, {1, women100}, {2, men100}, {3, men100}, {3, women100}}) {
        m.holds(g, e);
        m.meet.addHeat(g, e, 1, 1);
    }
    m.meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛'"), QStringLiteral("UPDATE tb_SG SET state = 'CJ'")});
    const int east = m.team(1, 1, QStringLiteral("东城"));
    const int west = m.team(1, 2, QStringLiteral("西城"));
    const int eastA = m.team(2, 1, QStringLiteral("东城"));
    const int eastB = m.team(3, 1, QStringLiteral("东城"));
    const int westB = m.team(3, 2, QStringLiteral("西城"));
    m.athlete(101, east, QStringLiteral("男"));
    m.athlete(103, east, QStringLiteral("女"));
    m.athlete(102, west, QStringLiteral("男"));
    m.athlete(201, eastA, QStringLiteral("男"));
    m.athlete(301, eastB, QStringLiteral("男"));
    m.athlete(302, westB, QStringLiteral("女"));
    m.result(1, men100, 101, 9, 1);
    m.result(1, men100, 102, 7, 2);
    m.result(1, women100, 103, 9, 1);
    m.result(2, men100, 201, 9, 1);
    m.result(3, men100, 301, 9, 1);
    m.result(3, women100, 302, 9, 1);
}

// Whether some cell of the grid holds the text.
bool gridHolds(const GridModel &grid, const QString &text)
{
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 0; c < grid.cols(); ++c)
            if (grid.text(r, c).contains(text))
                return true;
    return false;
}

QStringList comboItems(const ComboPro &box)
{
    QStringList items;
    for (int i = 0; i < box.ListCount(); ++i)
        items << box.List(i);
    return items;
}

class FrmInfoTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m.meet.isOpen());
        ctx.SoftTitle = QStringLiteral("澄川田径运动会管理系统");
    }
    // The window shown, its pass run at once rather than after its timer.
    std::unique_ptr<frmInfo> open()
    {
        auto w = std::make_unique<frmInfo>(ctx, m.meet.da(), nullptr, frmInfo::Pictures{}, &converter.bridge);
        w->show();
        w->tmLoad_Timer();
        return w;
    }
    QString storedChoice() { return m.meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'JCF'")).toString(); }

    StatsMeet m;
    TempAppFolder folder;
    AppContext ctx = folder.context();
    CopyingBridge converter{ctx, folder.file(QStringLiteral("conv.sh"))};
    MsgBoxHook boxes;
};

struct TabCase {
    int tab;
    const char *code;
    bool group;
    bool sexes;
    int cpAWidth;   // twips; 0 hidden
    int cpBWidth;   // twips; 0 hidden
    bool comGroup;
    bool baseBox;
    bool table;     // a table rather than the empty state
};

TEST_F(FrmInfoTest, EachTabShowsItsSelectorsAndItsTable)
{
    infoMeet(m);
    m.base(1002, 4);
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__信息查询"));
    EXPECT_FALSE(w->PB()->isVisible());
    EXPECT_FALSE(w->lb()->isVisible());
    EXPECT_EQ(comboItems(*w->cpZB()), QStringList({"甲组", "甲组A", "乙组"}));
    EXPECT_EQ(w->cpZB()->ItemSt(1), "1");
    EXPECT_EQ(w->cpPaper()->Text(), "A4 纸");
    EXPECT_EQ(w->lbTB()->text(), "1.5厘米");

    const TabCase cases[] = {
        {0, "ZF", true, true, 0, 0, true, true, true},
        {1, "JP", true, true, 0, 0, true, false, true},
        {2, "JL", false, false, 0, 0, false, false, false},
        {3, "DJ", false, false, 0, 0, false, false, false},
        {4, "EM", true, false, 0, 0, false, false, true},
        {5, "EC", true, false, 3415, 1320, false, false, true},
        {6, "TC", true, false, 1850, 0, false, false, true},
        {7, "AC", true, false, 1850, 3050, false, false, true},
    };
    for (const TabCase &c : cases) {
        SCOPED_TRACE(c.code);
        w->C1Tab()->setCurrentIndex(c.tab);
        EXPECT_EQ(w->TabCode(), c.code);
        EXPECT_EQ(w->tabTag(), c.tab);
        EXPECT_EQ(w->cpZB()->isVisible(), c.group);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w->optMW(i)->isVisible(), c.sexes);
        EXPECT_EQ(w->cpA()->isVisible(), c.cpAWidth > 0);
        EXPECT_EQ(w->cpB()->isVisible(), c.cpBWidth > 0);
        // The design's widths, or wider where an item needs it.
        if (c.cpAWidth > 0)
            EXPECT_GE(w->cpA()->width(), twipsToPixels(c.cpAWidth));
        if (c.cpBWidth > 0)
            EXPECT_GE(w->cpB()->width(), twipsToPixels(c.cpBWidth));
        EXPECT_EQ(w->cmdComGroup()->isVisible(), c.comGroup);
        EXPECT_EQ(w->chkJCF()->isVisible(), c.baseBox);
        // The award information on the totals, the certificates on the grades (without any
        // grade there is nothing to certify).
        EXPECT_EQ(w->cmdBJTJ()->isVisible(), c.tab == 0);
        EXPECT_EQ(w->cmdZM()->isVisible(), c.tab == 3);
        if (c.tab == 3)
            EXPECT_FALSE(w->cmdZM()->isEnabled());
        EXPECT_TRUE(w->Frame1()->isVisible());
        const GridModel &grid = w->fgI()->model();
        EXPECT_EQ(!showsNoInfo(grid), c.table);
        EXPECT_EQ(w->cmdPrint()->isEnabled(), c.table);
        if (c.table) {
            // The current column's title is marked, and only it.
            const int col = w->fgI()->col();
            EXPECT_EQ(w->fgI()->row(), grid.fixedRows());
            EXPECT_EQ(grid.backColor(0, col), QColor(255, 0, 0));
        } else {
            // The message fills the grid.
            EXPECT_GE(twipsToPixels(grid.colWidth(0)), w->fgI()->viewport()->width() - 2);
        }
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmInfoTest, TheHeaderMarkFollowsTheCurrentColumnAndTheSexViewRefills)
{
    infoMeet(m);
    auto w = open();
    GridView &grid = *w->fgI();
    const GridModel &g = grid.model();
    ASSERT_FALSE(showsNoInfo(g));
    const int first = grid.col();
    ASSERT_GT(g.fixedCols(), 0);
    EXPECT_EQ(first, g.fixedCols());
    EXPECT_EQ(g.backColor(0, first), QColor(255, 0, 0));
    // A fixed column is never marked, and leaving for it clears the mark; coming back marks again.
    ASSERT_TRUE(grid.select(g.fixedRows(), 0));
    EXPECT_EQ(g.backColor(0, 0), std::nullopt);
    EXPECT_EQ(g.backColor(0, first), std::nullopt);
    ASSERT_TRUE(grid.select(g.fixedRows(), first));
    EXPECT_EQ(g.backColor(0, first), QColor(255, 0, 0));

    // The women's view of 甲组 lists 东城 alone (its runner won the women's 100 m).
    w->optMW(2)->click();
    EXPECT_EQ(w->sexView(), StatSexView::Women);
    EXPECT_EQ(w->sexCaption(), "女子");
    EXPECT_TRUE(gridHolds(g, QStringLiteral("东城")));
    EXPECT_FALSE(gridHolds(g, QStringLiteral("西城")));
}

TEST_F(FrmInfoTest, TheBaseScoreBoxRunsThePassAgainOnTheSameTabFromTheFirstGroup)
{
    infoMeet(m);
    m.base(1002, 4);
    auto w = open();
    ASSERT_TRUE(w->chkJCF()->isChecked()) << "a missing choice includes base scores";
    EXPECT_TRUE(w->IncludeBase());
    EXPECT_EQ(storedChoice(), "1");
    const auto total = [&w](int otID) {
        for (const StatScoreRow &row : w->engine().scoreRows(StatSex::All))
            if (row.otID == otID)
                return row.allScore;
        return -1.0;
    };
    EXPECT_EQ(total(1002), 11);

    w->C1Tab()->setCurrentIndex(1);
    w->cpZB()->setListIndex(2);
    w->optMW(1)->click();
    w->chkJCF()->click();
    EXPECT_FALSE(w->IncludeBase());
    EXPECT_FALSE(w->engine().includeBase());
    EXPECT_EQ(total(1002), 7);
    EXPECT_EQ(w->tabTag(), 1);
    EXPECT_EQ(w->TabCode(), "JP");
    EXPECT_EQ(w->cpZB()->ListIndex(), 0);
    // Every pass starts on the team view.
    EXPECT_EQ(w->sexView(), StatSexView::Team);
    EXPECT_TRUE(w->optMW(0)->isChecked());
    EXPECT_TRUE(w->isEnabled());

    // Closing stores the choice.
    w->close();
    EXPECT_EQ(storedChoice(), "0");
}

// Worked from the keyboard, the window keeps the focus where the keys left it although every
// table fills with the window disabled: on the tab strip once the first pass is done and while
// the arrow keys go from tab to tab, on a sex option moved with the arrows, and on the
// base-score box whose Space runs the pass again.
TEST_F(FrmInfoTest, TheKeyboardKeepsItsPlaceWhileTheTablesRefill)
{
    infoMeet(m);
    m.base(1002, 4);
    frmInfo w(ctx, m.meet.da(), nullptr, frmInfo::Pictures{}, &converter.bridge);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.tmLoad_Timer();
    EXPECT_EQ(QApplication::focusWidget(), w.C1Tab());

    QTest::keyClick(w.C1Tab(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(w.tabTag(), 2);
    EXPECT_EQ(QApplication::focusWidget(), w.C1Tab());
    QTest::keyClick(w.C1Tab(), Qt::Key_Left);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    ASSERT_EQ(w.tabTag(), 0);

    w.optMW(0)->setFocus();
    QTest::keyClick(w.optMW(0), Qt::Key_Right);
    EXPECT_EQ(w.sexView(), StatSexView::Men);
    EXPECT_EQ(QApplication::focusWidget(), w.optMW(1));

    w.chkJCF()->setFocus();
    QTest::keyClick(w.chkJCF(), Qt::Key_Space);
    EXPECT_FALSE(w.IncludeBase());
    EXPECT_EQ(QApplication::focusWidget(), w.chkJCF());
}

// Without any base score the box is not offered and the stored choice counts for nothing; it
// is kept as it was (made "1" when missing) so that base scores typed later are counted as chosen.
TEST_F(FrmInfoTest, WithoutBaseScoresTheBoxIsHiddenAndTheChoiceIgnored)
{
    for (const char *stored : {"", "0", "1"}) {
        SCOPED_TRACE(stored);
        StatsMeet meet;
        infoMeet(meet);
        if (*stored)
            meet.meet.exec({QStringLiteral("INSERT INTO tb_sys (Name, vval) VALUES ('JCF', '%1')").arg(QLatin1String(stored))});
        frmInfo w(ctx, meet.meet.da());
        w.show();
        w.tmLoad_Timer();
        EXPECT_EQ(meet.meet.count(QStringLiteral("tb_sys"), QStringLiteral("Name = 'JCF'")), *stored ? 1 : 0)
            << "opening makes no row";
        EXPECT_EQ(w.baseScoreTeams(), 0);
        EXPECT_FALSE(w.IncludeBase());
        EXPECT_FALSE(w.engine().includeBase());
        EXPECT_EQ(w.TabCode(), "ZF");
        EXPECT_FALSE(w.chkJCF()->isVisible());
        w.close();
        EXPECT_EQ(meet.meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'JCF'")).toString(),
                  *stored ? QString::fromLatin1(stored) : QStringLiteral("1"));
    }
}

// A statistics group is listed once one of its combined teams has a member; the combined-teams
// window opened from the totals adds one, and the pass run after it lists the group.
TEST_F(FrmInfoTest, CombinedTeamsSetUpFromTheWindowAreListedAfterItCloses)
{
    infoMeet(m);
    m.combinedGroup(1, QStringLiteral("联队"));
    auto w = open();
    EXPECT_EQ(comboItems(*w->cpZB()), QStringList({"甲组", "甲组A", "乙组"})) << "a group without members is not listed";
    EXPECT_EQ(w->cmdComGroup()->toolTip(), "设置多个参赛单位组成一个代表团，统计团体总分");

    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<frmComGroup *>(QApplication::activeModalWidget());
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<frmComGroup *>(top); found && found->isVisible())
                window = found;
        if (!window)
            return;
        opened = true;
        // A combined team of the first statistics group, made of 东城 and 西城 of 甲组.
        GridView &teams = *window->fgT();
        if (teams.startEdit(1, 1)) {
            teams.setEditText(QStringLiteral("东西联队"));
            teams.finishEdit(true);
        }
        GridView &units = *window->fgGT();
        for (int r = units.model().fixedRows(); r < units.model().rows(); ++r) {
            const int tID = units.model().rowData(r).toInt();
            if (tID == 1001 || tID == 1002)
                units.startEdit(r, 2);
        }
        window->close();
    });
    w->cmdComGroup()->click();
    ASSERT_TRUE(opened);
    EXPECT_EQ(m.meet.rows(QStringLiteral("SELECT tID FROM tb_ComGTeams ORDER BY tID")), QStringList({"1001", "1002"}));

    ASSERT_EQ(comboItems(*w->cpZB()), QStringList({"甲组", "甲组A", "乙组", "联队"}));
    EXPECT_EQ(w->cpZB()->ItemSt(3), "CG");
    EXPECT_EQ(w->cpZB()->ItemData(3), 1);
    EXPECT_TRUE(w->Frame1()->isVisible());
    EXPECT_TRUE(w->cmdPrint()->isVisible());
    w->cpZB()->setListIndex(3);
    EXPECT_TRUE(w->currentGroup().combined);
    EXPECT_TRUE(gridHolds(w->fgI()->model(), QStringLiteral("东西联队")));

    // A statistics group has no results of its own: the result lists show nothing.
    w->C1Tab()->setCurrentIndex(5);
    EXPECT_TRUE(showsNoInfo(w->fgI()->model()));
    EXPECT_FALSE(w->cpA()->isVisible());
    EXPECT_FALSE(w->cpB()->isVisible());
}

TEST_F(FrmInfoTest, TheResultListsChainTheirSelectorsAndKeepAChoiceAcrossGroups)
{
    infoMeet(m);
    auto w = open();
    const GridModel &grid = w->fgI()->model();

    w->C1Tab()->setCurrentIndex(5);
    ASSERT_EQ(w->cpA()->ListCount(), 2);
    EXPECT_TRUE(w->cpA()->List(0).startsWith(QStringLiteral("男子 100米")));
    EXPECT_EQ(w->cpA()->ListIndex(), 0);
    EXPECT_EQ(comboItems(*w->cpB()), QStringList({"1组"}));
    EXPECT_TRUE(gridHolds(grid, QStringLiteral("选手101")));

    // The women's final, chosen by hand, fills its heats and the grid.
    w->cpA()->setListIndex(1);
    EXPECT_EQ(w->resultLists().erID(), QString::number(1201 * 100 + 1));
    EXPECT_EQ(w->cpB()->ListIndex(), 0);
    EXPECT_TRUE(gridHolds(grid, QStringLiteral("选手103")));

    // 乙组 has the women's final too: it stays chosen.
    w->cpZB()->setListIndex(2);
    EXPECT_EQ(w->cpA()->ListIndex(), 1);
    EXPECT_TRUE(gridHolds(grid, QStringLiteral("选手302")));
    EXPECT_FALSE(gridHolds(grid, QStringLiteral("选手103")));

    // 甲组A ran the men's final only: back to the first item.
    w->cpZB()->setListIndex(1);
    EXPECT_EQ(comboItems(*w->cpA()).size(), 1);
    EXPECT_EQ(w->cpA()->ListIndex(), 0);
    EXPECT_TRUE(gridHolds(grid, QStringLiteral("选手201")));

    // An athlete: the team, then its athlete, then the athlete's results.
    w->cpZB()->setListIndex(2);
    w->C1Tab()->setCurrentIndex(7);
    EXPECT_EQ(comboItems(*w->cpA()), QStringList({"东城", "西城"}));
    w->cpA()->setListIndex(1);
    ASSERT_EQ(w->cpB()->ListCount(), 1);
    EXPECT_TRUE(w->cpB()->List(0).startsWith(QStringLiteral("选手302")));
    EXPECT_TRUE(w->cpB()->List(0).endsWith(QStringLiteral("女")));
    EXPECT_TRUE(gridHolds(grid, QStringLiteral("100米")));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmInfoTest, AMeetWithoutGroupsShowsTheEmptyState)
{
    auto w = open();
    EXPECT_EQ(w->cpZB()->ListCount(), 0);
    EXPECT_TRUE(showsNoInfo(w->fgI()->model()));
    EXPECT_FALSE(w->cmdPrint()->isEnabled());
    w->C1Tab()->setCurrentIndex(6);
    EXPECT_TRUE(showsNoInfo(w->fgI()->model()));
    EXPECT_FALSE(w->cpA()->isVisible());
}

// The award button asks until it gets 1 … 20 or is cancelled: 0, a number past 20, a word or
// nothing is told and asked again; a number starts the answer.
TEST_F(FrmInfoTest, TheAwardButtonAsksForThePlacesAndWritesTheAwardInformation)
{
    infoMeet(m);
    auto w = open();
    ASSERT_TRUE(w->cmdBJTJ()->isVisible());
    const QString target = ctx.OutPath + QStringLiteral("/颁奖信息.DOCX");
    {
        InputBoxHook inputs;
        const QStringList refused{QStringLiteral("25"), QStringLiteral("0"), QStringLiteral("五"), QString()};
        for (const QString &answer : refused)
            inputs.answer(answer);
        inputs.cancel();
        w->cmdBJTJ()->click();
        ASSERT_EQ(inputs.asked().size(), refused.size() + 1);
        EXPECT_EQ(inputs.asked().at(0).prompt, QStringLiteral("请输入颁奖最大名次数（1～20）："));
        EXPECT_EQ(inputs.asked().at(0).proposed, QStringLiteral("8"));
        ASSERT_EQ(boxes.shown().size(), refused.size());
        for (const ShownBox &box : boxes.shown()) {
            EXPECT_EQ(box.prompt, QStringLiteral("颁奖最大名次数只能是：1～20"));
            EXPECT_EQ(box.title, QStringLiteral("提示"));
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    {
        InputBoxHook inputs;
        inputs.cancel();
        w->cmdBJTJ()->click();
        EXPECT_EQ(inputs.asked().size(), 1);
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    boxes.clear();
    InputBoxHook inputs;
    inputs.answer(QStringLiteral("1名"));
    w->cmdBJTJ()->click();
    EXPECT_EQ(inputs.asked().size(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(converter.opened, QStringList{target});
    QFile produced(target);
    ASSERT_TRUE(produced.open(QIODevice::ReadOnly));
    const QString markup = fromCp936(produced.readAll());
    // Every group with its three views, the first place only.
    EXPECT_TRUE(markup.contains(QStringLiteral("<p v='乙组女子团体总分榜' s='DTname'/>")));
    EXPECT_EQ(markup.count(QStringLiteral("第一名")), markup.count(QStringLiteral("<L ")));
    EXPECT_FALSE(markup.contains(QStringLiteral("第二名")));
    EXPECT_TRUE(w->isEnabled());
    // The window still shows what it showed.
    EXPECT_EQ(w->cpZB()->ListIndex(), 0);
    EXPECT_EQ(w->sexView(), StatSexView::Team);
}

// The certificates take the rows of the grades table: all of them, or the current one, which
// alone opens its document; the rows at work become the current one.
TEST_F(FrmInfoTest, TheCertificateButtonWritesTheGradedRows)
{
    infoMeet(m);
    m.group(0, QStringLiteral("全部"));
    m.meet.exec({QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, sel) VALUES"
                                " (0, 1, 'J2', '二级', 1), (1, 1, 'J2', '二级', 1), (3, 1, 'J2', '二级', 1)"),
                 QStringLiteral("UPDATE tb_Result SET isDJ = 'J2', result = '11.00' WHERE athID IN (101, 102, 302)")});
    auto w = open();
    w->C1Tab()->setCurrentIndex(3);
    ASSERT_TRUE(w->cmdZM()->isVisible());
    ASSERT_TRUE(w->cmdZM()->isEnabled());
    ASSERT_EQ(w->gradeRows().size(), 3);
    const GridModel &grid = w->fgI()->model();

    boxes.answer(MsgCancel);
    w->cmdZM()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("是否生成所有运动员的成绩证明？")));
    EXPECT_EQ(boxes.shown().at(0).style, MsgYesNoCancel | MsgQuestion);
    EXPECT_FALSE(QDir(ctx.AppPath + QStringLiteral("/成绩证明")).exists() &&
                 !QDir(ctx.AppPath + QStringLiteral("/成绩证明")).entryList(QDir::Files).isEmpty());

    boxes.clear();
    w->fgI()->select(grid.fixedRows() + 2, 0);
    boxes.answer(MsgNo);
    w->cmdZM()->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown().at(1).prompt, QStringLiteral("成绩证明生成完成！"));
    ASSERT_EQ(converter.opened.size(), 1);
    EXPECT_TRUE(QFileInfo(converter.opened.at(0)).fileName().endsWith(QStringLiteral(" 西城 选手302.DOCX")))
        << converter.opened.at(0).toStdString();

    boxes.clear();
    boxes.answer(MsgYes);
    w->cmdZM()->click();
    EXPECT_EQ(converter.opened.size(), 1) << "all rows open nothing";
    const QStringList made = QDir(ctx.AppPath + QStringLiteral("/成绩证明")).entryList(QDir::Files);
    EXPECT_EQ(made.size(), 3) << made.join(QLatin1Char(',')).toStdString();
    // The last row taken is the current one, at the top.
    EXPECT_EQ(w->fgI()->row(), grid.fixedRows() + 2);
    EXPECT_TRUE(w->isEnabled());

    // Again: both documents are there and named.
    boxes.clear();
    boxes.answer(MsgYes);
    w->cmdZM()->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown().at(1).prompt.contains(QStringLiteral("二级 甲组 男子 100米 决赛.DOCX")))
        << boxes.shown().at(1).prompt.toStdString();
}

struct TitleCase {
    const char *code;
    StatPrintChoice choice;
    bool designed;
    const char *shortName;
    const char *title;
};

TEST(StatPrintTitles, ByTheTableOnShow)
{
    const TitleCase cases[] = {
        {"ZF", {"甲组", "团体", {}, {}}, true, "总分统计表", "甲组 总分统计表"},
        {"ZF", {"甲组", "女子", {}, {}}, true, "总分统计表", "甲组 女子 总分统计表"},
        {"JP", {"联队", "男子", {}, {}}, true, "奖牌统计表", "联队 男子 奖牌统计表"},
        {"JL", {"甲组", "男子", {}, {}}, true, "破纪录统计表", "破纪录统计表"},
        {"DJ", {"甲组", "团体", {}, {}}, true, "达等级统计表", "达等级统计表"},
        {"EM", {"甲组", "男子", {}, {}}, true, "项目名次统计表", "甲组 项目名次统计表"},
        {"EC", {"甲组", "团体", "男子 100米            决赛", "综合成绩"}, true, "项目竞赛信息表", "甲组 男子100米决赛 综合成绩"},
        {"TC", {"甲组", "团体", "东城", {}}, true, "竞赛信息统计表", "甲组 东城 竞赛信息统计表"},
        {"AC", {"甲组", "团体", "东城", "欧阳 晓                    女"}, true, "竞赛信息统计表", "甲组 东城 欧阳 晓 竞赛信息统计表"},
        {"AC", {"甲组", "团体", "东城", "甲"}, true, "竞赛信息统计表", "甲组 东城 甲 竞赛信息统计表"},
        {"MVZF", {"甲组", "团体", {}, {}}, false, "", ""},
    };
    for (const TitleCase &c : cases) {
        SCOPED_TRACE(c.code);
        const StatPrintTitle t = statPrintTitle(QString::fromLatin1(c.code), c.choice);
        EXPECT_EQ(t.designed, c.designed);
        EXPECT_EQ(t.shortName, QString::fromUtf8(c.shortName));
        EXPECT_EQ(t.title, QString::fromUtf8(c.title));
    }
}

// The placings of a group with twenty scoring places print places 1 to 12 on the preview's
// pages; the grid keeps all twenty.
TEST_F(FrmInfoTest, PrintingThePlacingsLeavesOutThePlacesAfterTwelve)
{
    m.group(4, QStringLiteral("丁组"));
    const int men100 = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int team = m.team(4, 1, QStringLiteral("东城"));
    for (int place = 1; place <= 20; ++place) {
        m.athlete(400 + place, team, QStringLiteral("男"));
        m.result(4, men100, 400 + place, 21 - place, place);
    }
    TempAppFolder app;
    SettingsStore settings(app.file(QStringLiteral("settings.ini")));
    AppContext printing = app.context();
    printing.SoftTitle = ctx.SoftTitle;
    ctx = printing;
    ctx.TheMeetDb = std::make_shared<MeetDb>(printing, settings, printing);
    auto w = open();
    w->C1Tab()->setCurrentIndex(4);
    const GridModel &grid = w->fgI()->model();
    ASSERT_EQ(grid.cols(), 2 + 20);
    EXPECT_EQ(grid.text(0, 2 + 19), "第20名");

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("placings.pdf"));
    QString title, tag;
    QList<int> widths;
    QStringList texts;
    const PrintPreviewPresenter before = setPrintPreviewPresenter([&](VsPrint &preview) {
        title = preview.pdNameA;
        tag = preview.vp.Tag;
        widths = gridPrintWidths(*preview.C1Flex);
        for (const PrintPage &page : preview.vp.pages())
            for (const PrintOp &op : page.ops)
                if (op.kind == PrintOp::Text)
                    texts << op.text;
        QString error;
        EXPECT_TRUE(printDocToPdf(preview.vp, pdf, &error)) << error.toStdString();
    });
    w->cmdPrint()->click();
    setPrintPreviewPresenter(before);

    EXPECT_EQ(title, "丁组 项目名次统计表");
    EXPECT_EQ(tag, "PrintResultTable");
    EXPECT_EQ(std::count_if(widths.cbegin(), widths.cend(), [](int width) { return width > 0; }), 2 + 12);
    EXPECT_TRUE(texts.contains(QStringLiteral("第12名")));
    EXPECT_FALSE(texts.contains(QStringLiteral("第13名")));
    EXPECT_TRUE(texts.join(QString()).contains(QStringLiteral("选手412")));
    EXPECT_FALSE(texts.join(QString()).contains(QStringLiteral("选手413")));
    EXPECT_GT(QFileInfo(pdf).size(), 0);

    // The screen keeps every place, and the session holds no grid or tag.
    for (int c = 0; c < grid.cols(); ++c)
        EXPECT_FALSE(grid.colHidden(c)) << c;
    EXPECT_TRUE(ctx.TheMeetDb->Tag.isEmpty());
    EXPECT_EQ(ctx.TheMeetDb->C1Flex, nullptr);
    EXPECT_TRUE(w->isEnabled());
}

} // namespace
