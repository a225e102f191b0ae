// The clash statistics on small meets: the columns, rows and counts of the logic (a name with
// a quote in it included), and the window: no individual events, one group, an empty pair, a
// group without rows, the entrant list of a pair, the Word document and the menu.
#include "scheduling/ui/frmjxtj.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// In these cases the hundreds digit counts in steps of three: 1 to 3 add nothing, 4 to 6 add 100
// and 7 adds 200 to the last two digits. So 252 gives 52, 699 gives 199 and 701 gives 201.
TEST(ClashStats, TheOrderKeyPutsCombinedEventsAfterTheOthers)
{
    const std::pair<int, int> cases[] = {{101, 1}, {252, 52}, {399, 99}, {401, 101}, {699, 199}, {701, 201}};
    for (const auto &[evID, key] : cases)
        EXPECT_EQ(clashOrderKey(evID), key) << evID;
    int g = 0, e = 0, o = 0;
    // Parsing is the reverse of clashCellData(): all three numbers must be present, so a two-part
    // text and an empty cell both return false.
    EXPECT_TRUE(parseClashCellData(clashCellData(2, 1101, 1152), g, e, o));
    EXPECT_EQ(QList<int>({g, e, o}), QList<int>({2, 1101, 1152}));
    EXPECT_FALSE(parseClashCellData(QStringLiteral("2|1101"), g, e, o));
    EXPECT_FALSE(parseClashCellData(QString(), g, e, o));
}

// Two groups. 甲组: men's 100米, long jump and "3000米'障", women's 100米, the mixed relay (a
// team event); 乙组: men's 100米 without entries.
class ClashMeetTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("乙组"));
        m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        quoted = meet.addCatalogueEvent(110, QStringLiteral("男子"), QStringLiteral("3000米'障"));
        w100 = meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
        relay = meet.addCatalogueEvent(301, QStringLiteral("混合"), QStringLiteral("4×100米接力"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 301")});
        for (const int e : {m100, jump, quoted, w100, relay})
            meet.addGroupEvent(1, e);
        meet.addGroupEvent(2, m100);
        const int unit = meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        // Athletes 1 and 2 run the 100米 and jump; 3 runs the 100米 and the steeplechase; 4 is a
        // woman in the 100米 only.
        for (const int a : {1, 2, 3})
            meet.addAthlete(a, unit, QStringLiteral("男%1").arg(a));
        meet.addAthlete(4, unit, QStringLiteral("女四"), QStringLiteral("女"));
        meet.addAthlete(-1, unit, QString(), QStringLiteral("混"));
        for (const int a : {1, 2, 3})
            meet.addEntry(a, 1, m100);
        meet.addEntry(1, 1, jump);
        meet.addEntry(2, 1, jump);
        meet.addEntry(3, 1, quoted);
        meet.addEntry(4, 1, w100);
        meet.addEntry(-1, 1, relay);
        // This has to follow the last addEntry(), since the counts are taken from tb_Sign at this
        // moment.
        countEntries();
    }
    // csRS is counted anew for every row of tb_Event, by group and event, and becomes the entry
    // figure of the statistics rows. An event without entries gets 0, as 乙组's 100米 does.
    void countEntries()
    {
        meet.exec({QStringLiteral("UPDATE tb_Event SET csRS = (SELECT COUNT(*) FROM tb_Sign S"
                                  " WHERE S.gID = tb_Event.gID AND S.eventID = tb_Event.eventID)")});
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
    int m100 = 0, jump = 0, quoted = 0, w100 = 0, relay = 0;
};

TEST_F(ClashMeetTest, ColumnsRowsAndCountsOfTheMeet)
{
    QString error;
    const std::optional<ClashStats> stats = readClashStats(meet.da(), &error);
    ASSERT_TRUE(stats) << error.toStdString();
    EXPECT_EQ(stats->columns, (QStringList{QStringLiteral("100米"), QStringLiteral("3000米'障"), QStringLiteral("跳远")}))
        << "each name once, by its smallest evID; team events left out";
    // Rows are flattened to text for one comparison: event, sex, group and entries, then one cell
    // per column as count@other event, left blank where the count is 0.
    QStringList rows;
    for (const ClashRow &r : stats->rows) {
        QStringList cells;
        for (const ClashCell &c : r.cells)
            cells << (c.count ? QStringLiteral("%1@%2").arg(c.count).arg(c.otherEventID) : QString());
        rows << QStringLiteral("%1 %2 %3 %4: %5").arg(r.event, r.sex, r.gName).arg(r.csRS).arg(cells.join(QLatin1Char(',')));
    }
    // The women's 100米 (201) stands before the men's 3000米'障 (110), which plain number order would
    // not give: by key they are 1 and 10. Athletes 1 and 2 also jump and 3 also runs the
    // steeplechase, hence 2 and 1 in the first row; each pair appears again in the other event's
    // row.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("100米 男 甲组 3: ,1@1110,2@1152"),
                                 QStringLiteral("100米 女 甲组 1: ,,"),
                                 QStringLiteral("3000米'障 男 甲组 1: 1@1101,,"),
                                 QStringLiteral("跳远 男 甲组 2: 2@1101,,")}))
        << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stats->groups, (QStringList{QStringLiteral("甲组"), QStringLiteral("乙组")}));
}

class FrmJxtjTest : public ClashMeetTest {
protected:
    std::unique_ptr<frmJXTJ> open()
    {
        auto w = std::make_unique<frmJXTJ>(ctx, meet.da(), context);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    static int shownRows(const GridModel &g)
    {
        int n = 0;
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            n += g.rowHidden(r) ? 0 : 1;
        return n;
    }
    // The column of an event name.
    static int eventCol(const GridModel &g, const QString &title)
    {
        // The title is compared with the header text as shown, line breaks included: 跳远 is found
        // only as "跳\r\n远". No match gives -1, which callers check before they use the column.
        for (int c = ClashCol::FirstEvent; c < g.cols(); ++c)
            if (g.text(0, c) == title)
                return c;
        return -1;
    }

    AppContext ctx;
    SchedulingWindowContext context{&ctx, nullptr, {}, {}};
    struct Opened {
        QString caption;
        int gID, eventID, eventID1;
    };
    QList<Opened> opened;
    // Call this before open(): without the callback the window hides cmdEventSign, as the
    // one-group test shows. The callback opens nothing and just notes its arguments. It captures
    // this fixture, which outlives the window.
    void hook()
    {
        context.showClashSign = [this](QWidget *, const QString &caption, int gID, int eventID, int eventID1) {
            opened << Opened{caption, gID, eventID, eventID1};
        };
    }
};

TEST_F(FrmJxtjTest, EveryGroupShowsWithItsColumnAndAPairOpensItsAthletes)
{
    hook();
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("田径运动会信息管理系统___兼项统计"));
    QStringList items;
    for (int i = 0; i < w->cpZB()->count(); ++i)
        items << w->cpZB()->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("甲组"), QStringLiteral("乙组"), frmJXTJ::AllGroups}));
    EXPECT_EQ(w->shownGroup(), QStringLiteral("甲组"));
    const GridModel &g = w->fgJX()->model();
    EXPECT_TRUE(g.colHidden(ClashCol::Group));
    EXPECT_EQ(g.text(0, ClashCol::Sex), QStringLiteral("性\r\n别"));
    // Header names are broken into short lines: each character gets its own, the quote in 3000米'障
    // included, but a run of digits stays together, so 100米 becomes "100" over "米".
    const int jumpCol = eventCol(g, QStringLiteral("跳\r\n远"));
    const int runCol = eventCol(g, QStringLiteral("100\r\n米"));
    ASSERT_GE(jumpCol, 0);
    ASSERT_GE(runCol, 0);

    // The 100米 row's long jump: two athletes; the women's row has nobody there.
    ASSERT_TRUE(w->fgJX()->select(1, jumpCol));
    EXPECT_EQ(g.text(1, jumpCol), QStringLiteral("2"));
    // The visible text holds just the count. The cell's data carries group, row event and column
    // event, the same three numbers the click below passes on.
    EXPECT_EQ(g.cellData(1, jumpCol).toString(), clashCellData(1, m100, jump));
    EXPECT_TRUE(w->cmdEventSign()->isEnabled());
    w->cmdEventSign()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].caption, QStringLiteral("兼项表 甲组 男 100米＋跳远"));
    EXPECT_EQ(QList<int>({opened[0].gID, opened[0].eventID, opened[0].eventID1}), QList<int>({1, m100, jump}));

    ASSERT_TRUE(w->fgJX()->select(2, jumpCol));
    EXPECT_EQ(g.text(2, jumpCol), QString()) << "an empty pair leaves the cell empty";
    EXPECT_FALSE(w->cmdEventSign()->isEnabled());
    // An event is not paired with itself, so the women's 100米 has no count in the 100米 column,
    // which it shares with the men's event.
    ASSERT_TRUE(w->fgJX()->select(2, runCol));
    EXPECT_FALSE(w->cmdEventSign()->isEnabled());

    // Every group: the group column comes back; 乙组 has no rows with entries.
    w->cpZB()->setCurrentText(frmJXTJ::AllGroups);
    EXPECT_FALSE(g.colHidden(ClashCol::Group));
    EXPECT_GT(g.colWidth(ClashCol::Group), 0);
    EXPECT_EQ(shownRows(g), 4);
    EXPECT_TRUE(w->fgJX()->isVisible());

    w->cpZB()->setCurrentText(QStringLiteral("乙组"));
    EXPECT_FALSE(w->fgJX()->isVisible());
    EXPECT_TRUE(w->lbl()->isVisible());
    EXPECT_EQ(w->lbl()->text(), QStringLiteral("无兼项信息！"));
    EXPECT_EQ(w->lbl()->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(w->cmdEventSign()->isEnabled());
    w->cpZB()->setCurrentText(QStringLiteral("甲组"));
    EXPECT_TRUE(w->fgJX()->isVisible());
    EXPECT_FALSE(w->lbl()->isVisible());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmJxtjTest, ANameWithAQuoteCountsRight)
{
    hook();
    auto w = open();
    const GridModel &g = w->fgJX()->model();
    const int col = eventCol(g, QStringLiteral("3000\r\n米\r\n'\r\n障"));
    ASSERT_GE(col, 0);
    EXPECT_EQ(g.text(1, col), QStringLiteral("1"));
    ASSERT_TRUE(w->fgJX()->select(1, col));
    w->cmdEventSign()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].caption, QStringLiteral("兼项表 甲组 男 100米＋3000米'障"));
    EXPECT_EQ(opened[0].eventID1, quoted);
}

TEST_F(FrmJxtjTest, OneGroupOffersNoChoiceOfAllAndHidesTheGroupColumn)
{
    // 乙组 itself stays in tb_Group; removing its only event is enough to drop it from the choice,
    // and with one group left there is no entry for all groups.
    meet.exec({QStringLiteral("DELETE FROM tb_Event WHERE gID = 2")});
    auto w = open();
    EXPECT_EQ(w->cpZB()->count(), 1);
    EXPECT_EQ(w->cpZB()->currentText(), QStringLiteral("甲组"));
    EXPECT_TRUE(w->fgJX()->model().colHidden(ClashCol::Group));
    EXPECT_TRUE(w->fgJX()->isVisible());
    EXPECT_FALSE(w->cmdEventSign()->isVisible()) << "no entrant list to open without its hook";
}

TEST_F(FrmJxtjTest, TeamEventsOnlyShowTheMessageAndNoGroupChoice)
{
    // sel = 0 takes out the individual events of both groups, which leaves just the relay, so
    // there is no column to count.
    meet.exec({QStringLiteral("UPDATE tb_Event SET sel = 0 WHERE eventID <> %1").arg(relay)});
    auto w = open();
    EXPECT_TRUE(w->lbl()->isVisible());
    EXPECT_FALSE(w->cpZB()->isVisible());
    EXPECT_FALSE(w->lbZB()->isVisible());
    EXPECT_FALSE(w->fgJX()->isVisible());
    EXPECT_FALSE(w->imgWordJX()->isVisible());
    EXPECT_FALSE(w->cmdEventSign()->isVisible());
    EXPECT_GE(w->height(), 8000 / 15 - 1);
}

TEST_F(FrmJxtjTest, TheWordDocumentIsTheShownGridUnderItsGroupsTitle)
{
    TempAppFolder folder;
    // Assigning to ctx keeps its address, so context still points at the right object. It replaces
    // the whole value, so CurGameName has to be set afterwards.
    ctx = folder.context();
    ctx.CurGameName = QStringLiteral("春季运动会");
    // The slash cannot be part of a file name: it becomes _ in the target path but stays in the
    // document's title.
    meet.exec({QStringLiteral("UPDATE tb_Group SET gName = '甲/组' WHERE gID = 1")});
    // The converter is declared before the window, so it is destroyed after it and context.bridge
    // stays valid for as long as the window exists.
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    context.bridge = &converter.bridge;
    auto w = open();
    ASSERT_TRUE(w->imgWordJX()->isVisible());
    EXPECT_EQ(w->imgWordJX()->toolTip(), QStringLiteral("导出 Word格式的 兼项统计表"));
    w->imgWordJX()->click();
    const QString target = folder.file(QStringLiteral("导出的文件/兼项统计表(甲_组).Docx"));
    ASSERT_EQ(converter.opened, QStringList{target});
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->fgJX()->model().fixedCols(), ClashCol::FirstEvent);
    QFile word(target);
    ASSERT_TRUE(word.open(QIODevice::ReadOnly));
    const QString markup = fromGb18030(word.readAll());
    EXPECT_TRUE(markup.contains(QStringLiteral("<t v='兼项统计表(甲/组)'>"))) << markup.toStdString();
    // Line breaks of the headers become $ and the quote is written as an XML entity. The hidden
    // group column is not written.
    EXPECT_TRUE(markup.contains(QStringLiteral("<L Head='y' Hmerge='y' LH='.8'>项目|性$别|报名$人数|100$米|3000$米$&apos;$障|跳$远</L>")))
        << markup.toStdString();
    // The fields are event, sex, entries and then the event columns: 3 entries, blank for the 100米
    // itself, 1 for the steeplechase and 2 for the long jump.
    EXPECT_TRUE(markup.contains(QStringLiteral("<L LH='.7'>@/$100米$/|男|3||1|2</L>"))) << markup.toStdString();
    EXPECT_FALSE(markup.contains(QStringLiteral("乙组")));
}

TEST(FrmJxtjMenu, MenuCode33OpensTheWindowOnceAMeetIsOpen)
{
    WorkWindows windows;
    registerSchedulingWindows(windows, SchedulingWindowContext{});
    EXPECT_EQ(WorkWindows::menuTarget(33).window, Win::frmJXTJ);
    EXPECT_TRUE(windows.menuItemAvailable(33));
    // The menu item is already available once the windows are registered; creation is where the
    // missing meet matters, and the empty context yields a null pointer instead of a window.
    EXPECT_EQ(windows.create(WindowRequest{Win::frmJXTJ, {}}), nullptr) << "no meet, no window";
}

} // namespace
