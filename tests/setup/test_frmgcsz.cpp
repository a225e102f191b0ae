// The regulations window on a small meet: what it shows, how its dates and deduction follow
// each other, the deadline request against the fake service, the new-meet reset's questions,
// and what closing writes or refuses.
#include "setup/ui/frmgcsz.h"

#include "platform/ui/datefield.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "fakes/fakeservice.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"
#include "setup/regulationsmeet.h"
#include "setup/ui/rulepointspane.h"
#include "setup/ui/setupwindows.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QString w8(const char *text)
{
    return QString::fromUtf8(text);
}

class RegulationsWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        buildRegulationsMeet(meet);
    }
    std::unique_ptr<frmGCSZ> window(HttpClientSettings http = {})
    {
        auto w = std::make_unique<frmGCSZ>(ctx, meet.da(), nullptr, std::move(http));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    QStringList prompts() const
    {
        QStringList texts;
        for (const ShownBox &box : boxes.shown())
            texts << box.prompt;
        return texts;
    }

    FixtureMeet meet;
    TempAppFolder folder;
    AppContext ctx = folder.context();
    MsgBoxHook boxes;
};

} // namespace

TEST_F(RegulationsWindowTest, OpensWithTheStoredSettings)
{
    auto w = window();
    EXPECT_TRUE(w->windowTitle().endsWith(w8("__基本规程设置")));
    EXPECT_EQ(w->txtGameName()->text(), w8("春季运动会"));
    EXPECT_EQ(w->txtDD()->text(), w8("体育场"));
    EXPECT_EQ(w->dateS()->date(), QDate(2027, 5, 12));
    EXPECT_EQ(w->dateE()->date(), QDate(2027, 5, 14));
    EXPECT_EQ(w->DateBM()->date(), QDate(2027, 5, 1));
    EXPECT_TRUE(w->chkBL(0)->isChecked());
    EXPECT_FALSE(w->chkBL(1)->isChecked());
    // Special-recruit options follow chkBL(1).
    EXPECT_FALSE(w->optTZ(0)->isEnabled());
    w->chkBL(1)->setChecked(true);
    EXPECT_TRUE(w->optTZ(0)->isEnabled());
    EXPECT_TRUE(w->optTZ(0)->isChecked());
    EXPECT_TRUE(w->chkTZJP()->isChecked());
    EXPECT_TRUE(w->chkTZJP()->isEnabled());
    EXPECT_TRUE(w->chkTZJP()->isHidden());
    w->optTZ(1)->setChecked(true);
    EXPECT_FALSE(w->chkTZJP()->isEnabled());
    EXPECT_EQ(w->lbNTC()->text(), w8("8"));
    EXPECT_EQ(w->lbN4()->text(), w8("3"));
    EXPECT_EQ(w->scoringPane()->rule().n1, 6);
    EXPECT_FALSE(w->cmdDelAll()->isHidden());
    EXPECT_TRUE(boxes.shown().isEmpty());

    meet.exec({w8("DELETE FROM tb_Ath")});
    EXPECT_TRUE(window()->cmdDelAll()->isHidden());
}

TEST_F(RegulationsWindowTest, NewStartMovesTheEndByTheMeetLength)
{
    const struct {
        int units;
        int length;
    } cases[] = {{6, 2}, {0, 2}, {2, 2}, {4, 1}, {10, 4}};
    for (const auto &c : cases) {
        meet.exec({w8("DELETE FROM tb_GC")});
        for (int unit = 1; unit <= c.units; ++unit)
            meet.exec({QStringLiteral("INSERT INTO tb_GC (gcID) VALUES (%1)").arg(unit)});
        auto w = window();
        const QDate start(2027, 7, 1);
        w->dateS()->setDate(start);
        EXPECT_EQ(w->dateE()->date(), start.addDays(c.length)) << c.units;
        EXPECT_EQ(w->dateE()->leastDate(), start);
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(RegulationsWindowTest, EndBeyondTheLongestMeetIsPulledBack)
{
    auto w = window();
    const QDate start = w->dateS()->date();
    w->dateE()->setDate(start.addDays(14));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(w->dateE()->date(), start.addDays(14));

    w->dateE()->setDate(start.addDays(20));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, w8("无效的比赛结束日期！"));
    EXPECT_EQ(boxes.shown()[0].style, 0);
    EXPECT_EQ(boxes.shown()[0].title, MsgTitleNote);
    EXPECT_EQ(w->dateE()->date(), start.addDays(14));
}

// Dates are typed part by part; the window's checks run once the field is left.
TEST_F(RegulationsWindowTest, TypedDatesCountWhenTheFieldIsLeft)
{
    auto w = window();
    w->show();
    const QDate start = w->dateS()->date();
    auto typeDay = [](DateField *field, const char *digits) {
        field->setFocus();
        field->findChild<QLineEdit *>()->setCursorPosition(9); // inside the day
        QTest::keyClicks(field, digits);
    };
    typeDay(w->dateE(), "18");
    QTest::keyClick(w->dateE(), Qt::Key_Return);
    EXPECT_EQ(w->dateE()->date(), QDate(start.year(), start.month(), 18));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Too far: nothing is said while typing, once on leaving, and the end is pulled back.
    typeDay(w->dateE(), "30");
    EXPECT_TRUE(boxes.shown().isEmpty());
    QTest::keyClick(w->dateE(), Qt::Key_Return);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, w8("无效的比赛结束日期！"));
    EXPECT_EQ(w->dateE()->date(), start.addDays(14));

    // A start typed moves the end with it.
    typeDay(w->dateS(), "20");
    QTest::keyClick(w->dateS(), Qt::Key_Return);
    EXPECT_EQ(w->dateS()->date(), QDate(start.year(), start.month(), 20));
    EXPECT_EQ(w->dateE()->leastDate(), w->dateS()->date());
    EXPECT_GT(w->dateE()->date(), w->dateS()->date());
    w->hide();
}

// A rule the window cannot read is said at opening, shown as none and saved over only once a
// rule has been set in its place.
TEST_F(RegulationsWindowTest, AnUnreadableRuleIsShownAndKeptUntilOneIsSet)
{
    meet.exec({w8("UPDATE tb_sys SET Name = 'x', vval = 'y' WHERE Type = '名次记分'")});
    auto w = window();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(w8("录取名次、记分设置无法读取：x / y")));
    EXPECT_EQ(w->scoringPane()->fgMC()->model().rows(), 1);
    w->close();
    EXPECT_EQ(meet.rows(w8("SELECT Name, vval FROM tb_sys WHERE Type = '名次记分'")), QStringList{w8("x|y")});

    boxes.clear();
    auto again = window();
    again->scoringPane()->upMC(1)->upButton()->click();
    again->close();
    EXPECT_EQ(meet.rows(w8("SELECT Name, vval FROM tb_sys WHERE Type = '名次记分'")), QStringList{w8("0、1、0、0、2|2")});
}

TEST_F(RegulationsWindowTest, BarringANoShowAndADeductionExcludeEachOther)
{
    auto w = window();
    w->chkDNC()->setChecked(true);
    EXPECT_EQ(w->lbN4()->text(), w8("0"));
    EXPECT_TRUE(w->settings().barNoShow);
    w->UpDown2()->upButton()->click();
    EXPECT_EQ(w->lbN4()->text(), w8("1"));
    EXPECT_FALSE(w->chkDNC()->isChecked());
    w->UpDown2()->downButton()->click();
    w->UpDown2()->downButton()->click();
    EXPECT_EQ(w->lbN4()->text(), w8("0"));

    w->chkDNC()->setChecked(true);
    ASSERT_TRUE(w->unloadChecked());
    EXPECT_EQ(meet.value(w8("SELECT vval FROM tb_sys WHERE Name = 'Deduct'")).toString(), w8("-1"));
}

TEST_F(RegulationsWindowTest, ClosingSavesOrKeepsTheWindowOpen)
{
    auto w = window();
    w->txtGameName()->setText(w8("新建运动会"));
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(boxes.anyContains(w8("运动会名称不能为“新建运动会”")));

    boxes.clear();
    w->txtGameName()->setText(w8(" 秋季 田径 运动会 "));
    w->chkBL(1)->setChecked(true);
    w->udTZ()->downButton()->click();
    w->chkAG()->setChecked(true);
    EXPECT_TRUE(w->unloadChecked());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.value(w8("SELECT vval FROM tb_sys WHERE Name = 'GameName'")).toString(), w8("秋季 田径 运动会"));
    EXPECT_EQ(meet.value(w8("SELECT vval FROM tb_sys WHERE Name = 'BmLimit'")).toString(), w8("1,1,1,1,0,,7"));
    EXPECT_EQ(meet.rows(w8("SELECT DISTINCT FDC, pScore FROM tb_Group")), QStringList{w8("6、1、3、7|7、5、4、3、2、1")});
    EXPECT_EQ(meet.count(w8("tb_GC")), 6);

    // Whether the meet has begun follows the new first day.
    ctx.GameBegun = true;
    w->dateS()->setDate(QDate::currentDate().addDays(30));
    EXPECT_TRUE(w->unloadChecked());
    EXPECT_FALSE(ctx.GameBegun);
    w->dateS()->setDate(QDate::currentDate().addDays(-1));
    EXPECT_TRUE(w->unloadChecked());
    EXPECT_TRUE(ctx.GameBegun);
}

TEST_F(RegulationsWindowTest, DaysThatWouldDropARoundThatHasRunAreRefusedByNameAndTheWindowStays)
{
    // The 甲组 100米 heats, whose heat has a state, stand on the second day.
    meet.exec({w8("UPDATE tb_ER SET gcID = 3 WHERE gID = 1 AND gcID = 2")});
    const QStringList before = regulationsSnapshot(meet);
    auto w = window();
    w->dateE()->setDate(QDate(2027, 5, 12));
    EXPECT_FALSE(w->unloadChecked());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, w8("提示"));
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(w8("\r\n甲组 男子100米"))) << boxes.shown()[0].prompt.toStdString();
    EXPECT_EQ(regulationsSnapshot(meet), before);
    EXPECT_EQ(w->dateE()->date(), QDate(2027, 5, 12)) << "the dates chosen stay to be changed";

    // Two days keep it: saved, and the rounds of the third day lose their unit.
    boxes.clear();
    w->dateE()->setDate(QDate(2027, 5, 13));
    EXPECT_TRUE(w->unloadChecked());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.rows(w8("SELECT gcID FROM tb_ER ORDER BY gID, eventID")), (QStringList{w8("3"), w8("0"), w8("0")}));
}

TEST_F(RegulationsWindowTest, ZeroPointsAreRefusedInThisWindowsWords)
{
    auto w = window();
    GridView *points = w->scoringPane()->fgMC();
    ASSERT_TRUE(points->startEdit(2, 1));
    points->setEditText(w8("0"));
    EXPECT_FALSE(points->finishEdit(true));
    points->finishEdit(false);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, w8("名次计分不为0！"));
    EXPECT_EQ(w->scoringPane()->rule().points, (QList<double>{7, 5, 4, 3, 2, 1}));
}

TEST_F(RegulationsWindowTest, NameAndVenueAreCleaned)
{
    auto w = window();
    w->show();
    w->txtDD()->clear();
    w->txtDD()->setFocus();
    for (const QChar c : w8("体育*场/馆")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w->txtDD(), &press);
    }
    EXPECT_EQ(w->txtDD()->text(), w8("体育场馆"));
    w->txtGameName()->setText(w8("  秋季\t运动会 "));
    emit w->txtGameName()->editingFinished();
    EXPECT_EQ(w->txtGameName()->text(), w8("秋季运动会"));
    w->txtDD()->setText(w8(" 体育:场 "));
    emit w->txtDD()->editingFinished();
    EXPECT_EQ(w->txtDD()->text(), w8("体育场"));
}

TEST_F(RegulationsWindowTest, FailedSaveIsShownAndKeepsTheWindowOpen)
{
    auto w = window();
    w->dateE()->setDate(QDate(2027, 5, 12));
    const QStringList before = regulationsSnapshot(meet);
    refuseRegulationsWrites(meet, w8("tb_wr"));
    EXPECT_FALSE(w->close());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(w8("refused")));
    EXPECT_EQ(regulationsSnapshot(meet), before);
}

// Closing with a new name makes it the meet's name (the main window shows it, the exit saves
// and archives under it) and takes the meet's archives along; a folder that cannot follow is
// told in a box, and the window stays open with the meet and its name as they were.
TEST_F(RegulationsWindowTest, ANewNameIsTheMeetsNameAtOnceOrNothingChanges)
{
    ctx.CurGameName = w8("春季运动会");
    auto archive = [this](const QString &meet) {
        return folder.file(QStringLiteral("GamesBackUp/%1/25年03月18日14时05分.ZB").arg(meet));
    };
    for (const QString &meetName : {w8("春季运动会"), w8("他届运动会")}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(archive(meetName)).path()));
        QFile file(archive(meetName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    }
    auto w = window();
    const QStringList before = regulationsSnapshot(meet);
    w->txtGameName()->setText(w8("他届运动会"));
    EXPECT_FALSE(w->close());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, w8("修改运动会名称"));
    EXPECT_EQ(boxes.shown()[0].prompt, w8("运动会不能改名为“他届运动会”！\r\n\r\n已有同名运动会“他届运动会”的存档。\r\n\r\n"
                                          "运动会名称已改回“春季运动会”，其他设置仍在窗口中。\r\n\r\n"
                                          "再次关闭窗口，即按原名称保存其他设置；也可以另取一个运动会名称。"));
    EXPECT_EQ(regulationsSnapshot(meet), before);
    EXPECT_EQ(ctx.CurGameName, w8("春季运动会"));
    EXPECT_TRUE(QFileInfo::exists(archive(w8("春季运动会"))));

    boxes.clear();
    w->txtGameName()->setText(w8("秋季 运动会"));
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(ctx.CurGameName, w8("秋季 运动会"));
    EXPECT_TRUE(QFileInfo::exists(archive(w8("秋季 运动会"))));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(archive(w8("春季运动会"))).path()));
}

// A refused rename leaves a way on, and the box names it: the meet's own name is back in the
// box with everything else typed kept, so that closing again (Escape too) saves the rest under
// that name. Nothing of the refusal was written, in the meet or beside it.
TEST_F(RegulationsWindowTest, ARefusedRenameLeavesAWayOn)
{
    ctx.CurGameName = w8("春季运动会");
    const QString outside = folder.path() + w8("/../outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QFile::link(outside, folder.file(w8("GamesBackUp/秋季运动会"))));
    const QString archive = folder.file(w8("GamesBackUp/他届运动会/25年03月18日14时05分.ZB"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(archive).path()));
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    }
    const struct {
        QString name;
        QString reason;
    } refusals[] = {{w8("他届运动会"), w8("已有同名运动会“他届运动会”的存档。")},
                    {w8("秋季运动会"), w8("运动会“秋季运动会”的存档文件夹是符号链接。")}};
    for (const auto &refusal : refusals) {
        SCOPED_TRACE(refusal.name.toStdString());
        boxes.clear();
        auto w = window();
        w->show();
        const QStringList before = regulationsSnapshot(meet);
        w->txtGameName()->setText(refusal.name);
        w->txtDD()->setText(w8("新体育场"));
        w->dateS()->setDate(QDate(2027, 6, 1));
        QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].title, w8("修改运动会名称"));
        EXPECT_EQ(boxes.shown()[0].style, MsgExclamation);
        EXPECT_EQ(boxes.shown()[0].prompt.section(w8("\r\n\r\n"), 1, 1), refusal.reason);
        EXPECT_EQ(regulationsSnapshot(meet), before);
        EXPECT_EQ(w->txtGameName()->text(), w8("春季运动会"));
        EXPECT_EQ(w->txtDD()->text(), w8("新体育场"));
        EXPECT_EQ(w->dateS()->date(), QDate(2027, 6, 1));

        // The way on: closing again saves the rest under the meet's own name.
        QTest::keyClick(w.get(), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(ctx.CurGameName, w8("春季运动会"));
        EXPECT_EQ(meet.rows(w8("SELECT vval FROM tb_sys WHERE Name IN ('GameName', 'Place', 'dateS') ORDER BY Name")),
                  (QStringList{w8("2027-06-01"), w8("春季运动会"), w8("新体育场")}));
    }
    EXPECT_TRUE(QFileInfo(archive).isFile());
    EXPECT_TRUE(QDir(outside).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_FALSE(QFileInfo::exists(folder.file(w8("GamesBackUp/春季运动会"))));
}

// Nothing is taken out of a name unseen: a forbidden character stays in the box and closing is
// refused naming it; a name past 32 characters is kept whole and refused for its length.
TEST_F(RegulationsWindowTest, ANameIsRefusedAsTypedNeverCutOrCleanedUnseen)
{
    const struct {
        QString typed;
        QString told;  // "" when the name is saved
    } cases[] = {
        {w8("运动会/一"), w8("包含了禁用符号“/”，请重新设置运动会名！")},
        {w8("运动会:*?\"<>|五"), w8("包含了禁用符号“:”“*”“?”“\"”“<”“>”“|”，请重新设置运动会名！")},
        {w8("运动会."), w8("不能以“.”开头或结尾，也不能含“..”，请重新设置运动会名！")},
        {QString(33, QChar(u'赛')), w8("运动会名太长！\r\n\r\n运动会名最多32个汉字(或字符)。")},
        {QString(32, QChar(u'赛')), QString()},
        // A mark that turns the text around is shown by its code and turns nothing in the box.
        {w8("运动会") + QChar(0x202E) + w8("名"), w8("运动会〈U+202E〉名\r\n\r\n包含了禁用符号〈U+202E〉，请重新设置运动会名！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        boxes.clear();
        auto w = window();
        const QStringList before = regulationsSnapshot(meet);
        w->txtGameName()->setText(c.typed);
        emit w->txtGameName()->editingFinished();
        EXPECT_EQ(w->txtGameName()->text(), c.typed);
        EXPECT_EQ(w->unloadChecked(), c.told.isEmpty());
        if (c.told.isEmpty()) {
            EXPECT_TRUE(boxes.shown().isEmpty());
            EXPECT_EQ(meet.value(w8("SELECT vval FROM tb_sys WHERE Name = 'GameName'")).toString(), c.typed);
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].prompt.contains(c.told)) << boxes.shown()[0].prompt.toStdString();
        EXPECT_FALSE(std::any_of(boxes.shown()[0].prompt.cbegin(), boxes.shown()[0].prompt.cend(), isHiddenControl));
        EXPECT_EQ(w->txtGameName()->text(), c.typed);
        EXPECT_EQ(regulationsSnapshot(meet), before);
    }
}

// The window closes with the meet's own name when it is one a meet may have (a blank inside
// stays as typed); a present name that no meet may have (one an earlier program let a restored
// meet bring in) is never kept without a word: closing is refused naming what is wrong, and
// the name typed in its place is checked. The old trap, a blank-less twin that is another
// meet's, is refused once, and the way on closes.
TEST_F(RegulationsWindowTest, TheMeetsOwnNameClosesOnlyWhenAMeetMayHaveIt)
{
    const QString other = folder.file(w8("GamesBackUp/澄江区第二届运动会/25年03月18日14时05分.ZB"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).path()));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
    }
    const struct {
        QString name;
        QString told;   // "" when the window closes with it
    } cases[] = {
        {w8("澄江区 第二届运动会"), QString()},
        {w8("澄江区　第二届运动会"), QString()},
        {w8("../../外/x"), w8("包含了禁用符号“/”，请重新设置运动会名！")},
        {QString(40, QChar(u'赛')), w8("运动会名太长！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.clear();
        meet.exec({w8("UPDATE tb_sys SET vval = '%1' WHERE Name = 'GameName'").arg(c.name)});
        ctx.CurGameName = c.name;
        const QStringList before = regulationsSnapshot(meet);
        for (int close = 0; close < 2; ++close) {
            auto w = window();
            EXPECT_EQ(w->txtGameName()->text(), c.name);
            w->txtDD()->setText(w8("场馆%1").arg(close));
            EXPECT_EQ(w->unloadChecked(), c.told.isEmpty());
            EXPECT_EQ(ctx.CurGameName, c.name);
            if (c.told.isEmpty()) {
                EXPECT_TRUE(boxes.shown().isEmpty()) << prompts().join(w8("|")).toStdString();
                EXPECT_EQ(meet.rows(w8("SELECT vval FROM tb_sys WHERE Name IN ('GameName', 'Place') ORDER BY Name")),
                          (QStringList{c.name, w8("场馆%1").arg(close)}));
            } else {
                ASSERT_EQ(boxes.shown().size(), qsizetype(close + 1));
                EXPECT_TRUE(boxes.shown().last().prompt.contains(c.told)) << boxes.shown().last().prompt.toStdString();
                EXPECT_EQ(regulationsSnapshot(meet), before);
            }
        }
        // A name a meet may have typed in its place closes the window.
        if (!c.told.isEmpty()) {
            auto w = window();
            w->txtGameName()->setText(w8("澄江区第三届运动会"));
            EXPECT_TRUE(w->unloadChecked());
            EXPECT_EQ(ctx.CurGameName, w8("澄江区第三届运动会"));
        }
    }
    EXPECT_TRUE(QFileInfo(other).isFile());

    // The blank-less twin is another meet's: refused once, and closing again keeps the name.
    const QString spaced = w8("澄江区 第二届运动会");
    meet.exec({w8("UPDATE tb_sys SET vval = '%1' WHERE Name = 'GameName'").arg(spaced)});
    ctx.CurGameName = spaced;
    boxes.clear();
    auto w = window();
    w->show();
    w->txtGameName()->setText(w8("澄江区第二届运动会"));
    EXPECT_FALSE(w->close());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(w->txtGameName()->text(), spaced);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(ctx.CurGameName, spaced);
}

TEST_F(RegulationsWindowTest, ResetAsksTwiceAndThenAboutTheTeams)
{
    const QString question = w8("将删除所有的运动员及所有报名信息！");
    {
        // No at the second question: nothing changes.
        auto w = window();
        const QStringList before = regulationsSnapshot(meet);
        boxes.answer(MsgYes);
        boxes.answer(MsgNo);
        w->deleteAll();
        ASSERT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(boxes.shown()[0].title, MsgTitleNote);
        EXPECT_EQ(boxes.shown()[1].title, w8("再次确定"));
        for (const ShownBox &box : boxes.shown()) {
            EXPECT_TRUE(box.prompt.startsWith(question));
            EXPECT_EQ(box.style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
        }
        EXPECT_EQ(regulationsSnapshot(meet), before);
    }
    {
        // Yes, Yes, and keep the teams.
        boxes.clear();
        auto w = window();
        for (const int answer : {MsgYes, MsgYes, MsgNo})
            boxes.answer(answer);
        w->deleteAll();
        EXPECT_EQ(prompts().mid(2), (QStringList{w8("是否删除所有的参赛单位？"), w8("删除上届的信息 成功！")}));
        EXPECT_EQ(meet.count(w8("tb_Ath")), 0);
        EXPECT_EQ(meet.count(w8("tb_Team")), 2);
        EXPECT_EQ(ctx.NextTmpAthID, -1);
    }
    {
        // Then the teams too.
        boxes.clear();
        auto w = window();
        for (const int answer : {MsgYes, MsgYes, MsgYes})
            boxes.answer(answer);
        w->deleteAll();
        EXPECT_EQ(meet.count(w8("tb_Team")), 0);
        EXPECT_EQ(prompts().last(), w8("删除上届的信息 成功！"));
    }
}

TEST_F(RegulationsWindowTest, FailedResetIsReportedAndChangesNothing)
{
    auto w = window();
    const QStringList before = regulationsSnapshot(meet);
    refuseRegulationsWrites(meet, w8("tb_Team"));
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    w->deleteAll();
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_TRUE(boxes.shown()[2].prompt.startsWith(w8("删除上届的信息 失败！")));
    EXPECT_TRUE(boxes.shown()[2].prompt.contains(w8("refused")));
    EXPECT_EQ(regulationsSnapshot(meet), before);
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(RegulationsWindowTest, DeadlineRequestAgainstTheService)
{
    FakeService fake;
    ASSERT_TRUE(fake.listening());
    ctx.ServiceDomain = fake.domain();
    ctx.ServiceScheme = w8("http");
    ctx.OnlineUser = w8("会员01");
    ctx.OnlinePwd = w8("密码pw9");
    ctx.GameCode = w8("ABCD");
    fake.addAccount(ctx.OnlineUser, ctx.OnlinePwd);
    HttpClientSettings http;
    http.hostMap = fake.hostMap();
    http.attempts = 1;
    auto w = window(http);
    w->DateBM()->setDate(QDate(2027, 5, 6));

    const auto reply = [](const char *text) {
        FakeService::Reply r;
        r.text = QString::fromUtf8(text);
        return r;
    };
    const struct {
        const char *reply;
        QString box;
        QString title;
    } cases[] = {
        {"2<br>1500", entryDeadlineReplyText(1500), MsgTitleNote},
        {"2<br>0", w8("关闭报名系统 成功！"), MsgTitleNote},
        {"84<br>网络报名未创建", netErrorText(w8("修改网络报名截止日期"), w8("可能未创建过网络报名系统")),
         netErrorTitle(w8("A"), 84)},
    };
    for (const auto &c : cases) {
        boxes.clear();
        fake.script(w8("s/SignPro_Auth.asp"), {reply(c.reply)});
        const QPointer<ZEVxmlHttp> previous = w->http();
        w->cmdModifySeDate()->click();
        EXPECT_NE(w->http(), nullptr);
        EXPECT_TRUE(previous.isNull()); // a new client per request
        ASSERT_EQ(boxes.shown().size(), 1) << c.reply;
        EXPECT_EQ(boxes.shown()[0].prompt, c.box) << c.reply;
        EXPECT_EQ(boxes.shown()[0].title, c.title) << c.reply;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_TRUE(entryDeadlineReplyText(1500).endsWith(w8("1天1小时")));
    const QList<FakeService::Request> sent = fake.log(w8("s/SignPro_Auth.asp"));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_TRUE(sent[0].keyValid);
    EXPECT_EQ(sent[0].code, 2);
    // The deadline row itself is written only when the window closes.
    EXPECT_EQ(meet.value(w8("SELECT vval FROM tb_sys WHERE Name = 'DateBM'")).toString(), w8("2027-05-01"));
}

TEST(RegulationsWindowRegistry, MenuItemElevenOpensTheWindow)
{
    WorkWindows windows;
    registerSetupWindows(windows, SetupWindowContext{});
    EXPECT_TRUE(windows.hasWindow(Win::frmGCSZ));
    EXPECT_TRUE(windows.menuItemAvailable(11));
    EXPECT_EQ(WorkWindows::menuTarget(11).window, Win::frmGCSZ);
}
