// The schedule-lines editor in its three modes on a small meet: captions, columns and selectors,
// the lines typed, refused, deleted and moved with their numbers following, a meet day that went
// away meanwhile, and the menu codes that open it (and the officials editor) through the
// registry.
#include "books/ui/frmworkrest.h"

#include "books/ui/bookswindows.h"
#include "books/ui/frmworker.h"
#include "books/workerchapters.h"
#include "core/appcontext.h"
#include "meetdb/meetdb.h"
#include "platform/settingsstore.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "staffmeet.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Runs the schedule-lines editor over seeded rows of tb_wrd and compares its grid with what the
// table then holds. The ID column sorts the lines into lists: 0 and 1 for the two ceremonies, 2
// for the timetable, and from 3 on one for each meet day, while p is the line's number within its
// list. The mode given to open() settles which lists the window can reach, and the selector picks
// one of them. Most tests type, move or delete through the window, then read both sides; the last
// opens the windows by menu code.
class FrmWorkRestTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        addStaffTables(meet);
        ctx.SoftTitle = QStringLiteral("澄川田径运动会管理系统");
        meet.exec({QStringLiteral("INSERT INTO tb_wrd (ID, p, sTime, sDet, sPot) VALUES"
                                  " (0, 1, '7:30', '运动员入场', ''), (0, 2, '', '奏国歌', ''),"
                                  " (1, 1, '16:30', '宣布成绩', ''),"
                                  " (2, 1, '6:30', '起床', ''), (2, 2, '7:00', '早餐', '食堂'), (2, 3, '8:00', '比赛', '田径场'),"
                                  " (2, 4, '12:00', '午餐', '食堂'), (2, 5, '21:30', '就寝', ''),"
                                  " (3, 1, '全天', '报到', '宾馆'), (4, 1, '8:00', '开幕式', '田径场')")});
    }
    std::unique_ptr<frmWorkRest> open(ScheduleMode mode)
    {
        auto w = std::make_unique<frmWorkRest>(ctx, meet.da(), mode);
        w->show();
        return w;
    }
    // The filled rows: number, then columns 2..4 joined by "/".
    static QStringList shown(const frmWorkRest &w)
    {
        const GridModel &g = w.fgCU()->model();
        QStringList out;
        // Leaves out the title row and the add line. The cells come in screen order, so a ceremony
        // line reads content then time, while storedLines gives time then content in every mode.
        for (int r = 1; r < g.rows() - 1; ++r)
            out << QStringList{g.text(r, frmWorkRest::ColNo), g.text(r, frmWorkRest::Col2), g.text(r, frmWorkRest::Col3),
                               g.text(r, frmWorkRest::Col4)}
                       .join(QLatin1Char('/'));
        return out;
    }
    static int addLine(const frmWorkRest &w) { return w.fgCU()->model().rows() - 1; }

    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
};

TEST_F(FrmWorkRestTest, EachModeHasItsCaptionColumnsAndSelector)
{
    struct Case {
        ScheduleMode mode;
        const char *caption;
        QStringList titles;
        bool placeShown, labelShown, selectorShown;
        QStringList items;
        int ID;
        QStringList lines;
    };
    // In each case ID is the list shown on opening: the first entry of the selector, or the fixed
    // 2 for the timetable, which has no selector.
    const Case cases[] = {
        {ScheduleMode::Ceremonies, "开、闭幕式设置", {"内容", "时间"}, false, false, true, {"开幕式", "闭幕式"}, 0,
         {"1/运动员入场/7:30/", "2/奏国歌//"}},
        {ScheduleMode::Activities, "大会活动日程设置", {"时间", "内容", "地点"}, true, true, true,
         {"10月14日", "10月15日", "10月16日"}, 3, {"1/全天/报到/宾馆"}},
        {ScheduleMode::Timetable, "作息时间表设置", {"时间", "内容", "地点"}, true, false, false, {}, 2,
         {"1/6:30/起床/", "2/7:00/早餐/食堂", "3/8:00/比赛/田径场", "4/12:00/午餐/食堂", "5/21:30/就寝/"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        auto w = open(c.mode);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__") + QString::fromUtf8(c.caption));
        const GridModel &g = w->fgCU()->model();
        EXPECT_EQ(g.text(0, frmWorkRest::ColNo), QStringLiteral("序号"));
        // Cut to the number of expected titles, because the ceremonies hide column 4 and its title
        // is not compared.
        EXPECT_EQ(QStringList({g.text(0, 2), g.text(0, 3), g.text(0, 4)}).mid(0, c.titles.size()), c.titles);
        EXPECT_EQ(!g.colHidden(frmWorkRest::Col4), c.placeShown);
        // isVisible() is true only inside a window that is itself shown, which open() has taken
        // care of.
        EXPECT_EQ(w->lbD()->isVisible(), c.labelShown);
        EXPECT_EQ(w->cpD()->isVisible(), c.selectorShown);
        QStringList items;
        for (int i = 0; i < w->cpD()->ListCount(); ++i)
            items << w->cpD()->List(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(w->ID(), c.ID);
        EXPECT_EQ(shown(*w), c.lines);
        EXPECT_EQ(w->fgCU()->row(), 1);
        EXPECT_EQ(w->fgCU()->col(), frmWorkRest::Col2);
        EXPECT_EQ(g.text(addLine(*w), frmWorkRest::ColNo), QString::number(addLine(*w))) << "the add line shows its number";
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmWorkRestTest, CeremonyLinesMayLackATimeTimetableLinesMayNot)
{
    auto w = open(ScheduleMode::Ceremonies);
    GridView &grid = *w->fgCU();
    // The outer blanks and the bar are dropped, and the line is stored as number 3 with an empty
    // time.
    ASSERT_TRUE(typeIntoCell(grid, addLine(*w), frmWorkRest::Col2, QStringLiteral("  领导讲话|  ")));
    ASSERT_TRUE(typeIntoCell(grid, 1, frmWorkRest::Col3, QString()));
    EXPECT_EQ(storedLines(meet, 0), QStringList({"1:/运动员入场/", "2:/奏国歌/", "3:/领导讲话/"}));
    EXPECT_EQ(shown(*w).last(), QStringLiteral("3/领导讲话//"));
    EXPECT_EQ(addLine(*w), 4);
    EXPECT_EQ(grid.model().text(4, frmWorkRest::ColNo), QStringLiteral("4"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Switching shows the closing ceremony's lines alone, numbered from 1.
    w->cpD()->setListIndex(1);
    EXPECT_EQ(w->ID(), 1);
    EXPECT_EQ(shown(*w), QStringList{QStringLiteral("1/宣布成绩/16:30/")});
    // A line is added by its first cell: on the add line the cursor starts in column 2.
    ASSERT_TRUE(typeIntoCell(grid, 2, frmWorkRest::Col3, QStringLiteral("颁奖")));
    EXPECT_EQ(grid.col(), frmWorkRest::Col2);
    ASSERT_TRUE(typeIntoCell(grid, 2, frmWorkRest::Col3, QStringLiteral("17:00")));
    EXPECT_EQ(storedLines(meet, 1), QStringList({"1:16:30/宣布成绩/", "2:17:00/颁奖/"}));
    // The order book numbers both programmes as they stand now.
    const QString chapter = chapterMarkup(meet, WriteCeremonyChapter);
    EXPECT_TRUE(chapter.contains(QStringLiteral("3.|领导讲话|")) && chapter.contains(QStringLiteral("2.|颁奖|17:00")))
        << chapter.toStdString();

    auto t = open(ScheduleMode::Timetable);
    GridView &lines = *t->fgCU();
    // In this mode columns 2 and 3 are time and content, and neither may be blank. The message
    // starts with the column's own title, so the expected text is built from row 0.
    for (const int col : {int(frmWorkRest::Col2), int(frmWorkRest::Col3)}) {
        SCOPED_TRACE(col);
        boxes.clear();
        EXPECT_FALSE(typeIntoCell(lines, 2, col, QStringLiteral(" ")));
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, lines.model().text(0, col) + QStringLiteral("不能为空！"));
        EXPECT_EQ(boxes.shown()[0].style, MsgInformation);
    }
    boxes.clear();
    ASSERT_TRUE(typeIntoCell(lines, 2, frmWorkRest::Col4, QString())) << "a line needs no place";
    ASSERT_TRUE(typeIntoCell(lines, 2, frmWorkRest::Col2, QStringLiteral("8:30")));
    // With five lines the add line is row 6. The time alone creates the line, and the content
    // follows in the same row.
    ASSERT_TRUE(typeIntoCell(lines, addLine(*t), frmWorkRest::Col2, QStringLiteral("22:00")));
    ASSERT_TRUE(typeIntoCell(lines, 6, frmWorkRest::Col3, QStringLiteral("熄灯")));
    EXPECT_EQ(storedLines(meet, 2).mid(1), QStringList({"2:8:30/早餐/", "3:8:00/比赛/田径场", "4:12:00/午餐/食堂", "5:21:30/就寝/",
                                                         "6:22:00/熄灯/"}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FrmWorkRestTest, DeletingAndMovingKeepTheNumbersInOrder)
{
    auto w = open(ScheduleMode::Timetable);
    ASSERT_TRUE(w->fgCU()->select(2, frmWorkRest::Col3));
    boxes.answer(MsgYes);
    w->cmdDel()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("确信要删除该行吗？"));
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion);
    EXPECT_EQ(storedLines(meet, 2), QStringList({"1:6:30/起床/", "2:8:00/比赛/田径场", "3:12:00/午餐/食堂", "4:21:30/就寝/"}));
    EXPECT_EQ(shown(*w), QStringList({"1/6:30/起床/", "2/8:00/比赛/田径场", "3/12:00/午餐/食堂", "4/21:30/就寝/"}));
    // The cursor stays on row 2, now the line that came after the deleted one, and the add line's
    // number drops from 6 to 5.
    EXPECT_EQ(w->fgCU()->row(), 2);
    EXPECT_EQ(w->fgCU()->model().text(5, frmWorkRest::ColNo), QStringLiteral("5"));

    w->cmdUp()->click();
    EXPECT_EQ(shown(*w).mid(0, 2), QStringList({"1/8:00/比赛/田径场", "2/6:30/起床/"}));
    EXPECT_EQ(storedLines(meet, 2).mid(0, 2), QStringList({"1:8:00/比赛/田径场", "2:6:30/起床/"}));
    EXPECT_EQ(w->fgCU()->row(), 1);
    EXPECT_FALSE(w->cmdUp()->isEnabled());
    EXPECT_TRUE(w->cmdDown()->isEnabled());
    ASSERT_TRUE(w->fgCU()->select(4, frmWorkRest::Col2));
    EXPECT_FALSE(w->cmdDown()->isEnabled());
    ASSERT_TRUE(w->fgCU()->select(5, frmWorkRest::Col4));
    EXPECT_EQ(w->fgCU()->col(), frmWorkRest::Col2) << "the add line starts with its first column";
    EXPECT_FALSE(w->cmdDel()->isEnabled() || w->cmdUp()->isEnabled() || w->cmdDown()->isEnabled());

    // The order book prints the timetable in its new order.
    const QString chapter = chapterMarkup(meet, WriteDailyChapter);
    EXPECT_LT(chapter.indexOf(QStringLiteral("8:00|比赛|田径场")), chapter.indexOf(QStringLiteral("6:30|起床|")));
    // The deleted line must be gone from print as well.
    EXPECT_FALSE(chapter.contains(QStringLiteral("早餐")));
}

TEST_F(FrmWorkRestTest, ADayTakenAwayMeanwhileRefusesItsLineWithABox)
{
    auto w = open(ScheduleMode::Activities);
    w->cpD()->setListIndex(1);
    EXPECT_EQ(w->ID(), 4);
    EXPECT_EQ(shown(*w), QStringList{QStringLiteral("1/8:00/开幕式/田径场")});
    // A time alone is enough to start a line. The empty content raises no box here; it is refused
    // only when someone empties that cell.
    ASSERT_TRUE(typeIntoCell(*w->fgCU(), 2, frmWorkRest::Col2, QStringLiteral("15:00")));
    EXPECT_EQ(storedLines(meet, 4), QStringList({"1:8:00/开幕式/田径场", "2:15:00//"}));

    // The regulations moved the meet: the day is gone, its lines with it.
    meet.exec({QStringLiteral("DELETE FROM tb_wr WHERE ID = 4")});
    // The window still shows the day it read earlier, with two lines and the add line at row 3, so
    // the loss can only be noticed while saving.
    EXPECT_FALSE(typeIntoCell(*w->fgCU(), 3, frmWorkRest::Col3, QStringLiteral("领队会")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("日期：10月15日 已不是大会的日期（比赛日期已改动），该行未能保存！"));
    // Covers two things: the day's earlier lines are gone, and the refused text has left no row
    // for a day that does not exist.
    EXPECT_EQ(meet.count(QStringLiteral("tb_wrd"), QStringLiteral("ID = 4")), 0);
    // The days are read again: the window shows one that is still there.
    EXPECT_EQ(w->cpD()->ListCount(), 2);
    EXPECT_EQ(w->ID(), 3);
    EXPECT_EQ(shown(*w), QStringList{QStringLiteral("1/全天/报到/宾馆")});
}

TEST_F(FrmWorkRestTest, AFailedWriteIsShownAndTheLinesReadAgain)
{
    auto w = open(ScheduleMode::Timetable);
    // Refuses only an update that writes this one text, so opening the window and reading the
    // lines are not affected.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON tb_wrd WHEN NEW.sDet = '午休'"
                              " BEGIN SELECT RAISE(ABORT, 'injected'); END")});
    EXPECT_FALSE(typeIntoCell(*w->fgCU(), 4, frmWorkRest::Col3, QStringLiteral("午休")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("injected")));
    // The list counts from 0, so entry 3 is row 4. It shows the stored text again and not the
    // refused one, and the cursor has not moved.
    EXPECT_EQ(shown(*w)[3], QStringLiteral("4/12:00/午餐/食堂"));
    EXPECT_EQ(w->fgCU()->row(), 4);
}

// The menu's codes reach both editors through the registry of the books' windows, on the open
// meet, in the mode each code asks for.
TEST_F(FrmWorkRestTest, MenuCodes41To44OpenTheEditorsThroughTheRegistry)
{
    TempAppFolder app;
    AppContext context = app.context();
    context.SoftTitle = ctx.SoftTitle;
    SettingsStore settings(app.file(QStringLiteral("settings.ini")));
    MeetDb session(context, settings, context);
    // Lends the fixture's open database to the session, so the windows made by the registry read
    // the lines and officials seeded above.
    session.data().setDatabase(meet.db());

    BooksWindowContext books;
    books.ctx = &context;
    WorkWindows windows;
    registerBooksWindows(windows, books);
    for (const int code : {41, 42, 43, 44})
        EXPECT_TRUE(windows.menuItemAvailable(code)) << code;
    // The menu item counts as available even now; it is creating the window that yields nothing
    // while the context has no meet.
    EXPECT_EQ(windows.create(WorkWindows::menuTarget(44)), nullptr) << "no meet is open";

    // The session lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // usual one would delete an object that was not made with new.
    context.TheMeetDb = std::shared_ptr<MeetDb>(&session, [](MeetDb *) {});
    for (const int code : {41, 42, 43}) {
        SCOPED_TRACE(code);
        std::unique_ptr<QWidget> window(windows.create(WorkWindows::menuTarget(code)));
        auto *editor = qobject_cast<frmWorkRest *>(window.get());
        ASSERT_NE(editor, nullptr);
        // The mode's numeric value is the code less 41, so 41 gives 0 and 43 gives 2. Reordering
        // the enum would open the wrong list from the menu.
        EXPECT_EQ(int(editor->mode()), code - 41);
        // Even an empty list has its title row and its add line.
        EXPECT_FALSE(editor->fgCU()->model().rows() < 2);
    }
    std::unique_ptr<QWidget> officials(windows.create(WorkWindows::menuTarget(44)));
    auto *worker = qobject_cast<frmWorker *>(officials.get());
    ASSERT_NE(worker, nullptr);
    EXPECT_EQ(worker->cpClass()->ListCount(), 4);
    // The window goes first, while its meet is still there. The context's pointer is cleared next,
    // because the session is destroyed before the context at the end of the test and the pointer
    // would otherwise outlive it.
    officials.reset();
    context.TheMeetDb.reset();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
