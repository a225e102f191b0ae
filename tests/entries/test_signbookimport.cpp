// Importing the entry workbooks the units send back: workbooks filled in as a unit fills its
// blank one (and one .xls put together record by record), imported through the list of the
// "报名表" folder; what the meet holds afterwards, the boxes on the way, and the files refused
// with the meet left as it was.
#include "core/appcontext.h"
#include "core/fileutil.h"
#include "core/md5.h"
#include "entries/signbookimport.h"
#include "entries/signbooks.h"
#include "entries/signgridsource.h"
#include "entries/signworkbook.h"
#include "scheduling/groupingservice.h"
#include "support/biffparts.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/signbookfill.h"
#include "support/signbookheader.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

// The meet: the family 甲组 with its sub-group 甲组A, and 乙组.
//   甲组: men's and women's 100 m, men's and women's 4×100 m (team events); at most 6 men a unit.
//   甲组A: men's long jump and 100 m.    乙组: men's 100 m and 4×100 m.
// Units: 一  中 in 甲组 and 甲组A (number 1), 三  中 in 乙组.
class SignBookImportTest : public testing::Test {
protected:
    void SetUp() override
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        w100 = meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
        mLong = meet.addCatalogueEvent(151, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        mRelay = meet.addCatalogueEvent(111, QStringLiteral("男子"), QStringLiteral("4×100米"));
        wRelay = meet.addCatalogueEvent(211, QStringLiteral("女子"), QStringLiteral("4×100米"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = CASE WHEN evID IN (111, 211) THEN 1 ELSE 0 END")});
        for (const int e : {m100, w100, mRelay, wRelay})
            meet.addGroupEvent(1, e);
        meet.addGroupEvent(2, mLong);
        meet.addGroupEvent(2, m100);
        meet.addGroupEvent(3, m100);
        meet.addGroupEvent(3, mRelay);
        // Every event counts for the events per athlete (the column's default leaves them out).
        meet.exec({QStringLiteral("UPDATE tb_Group SET LRS0 = 6 WHERE gID = 1"), QStringLiteral("UPDATE tb_Event SET re = 0")});
        meet.addTeam(1, 1, QStringLiteral("一  中"));
        meet.addTeam(2, 1, QStringLiteral("一  中"));
        meet.addTeam(3, 1, QStringLiteral("三  中"));
        ctx = app.context();
        ctx.NextTmpAthID = -1;
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    QString folder() const { return signBookFolder(app.path()); }
    SignBookLayout layout(int GgID)
    {
        const auto source = readSignGridSource(meet.da(), GgID);
        EXPECT_TRUE(source.has_value());
        return layoutSignBook(source.value_or(SignGridSource{}), {});
    }
    // The workbook of unit 一  中 as it is usually filled in.
    SignBookFill usualFill() const
    {
        SignBookFill fill;
        fill.unit = QStringLiteral("一  中");
        fill.TZ = QStringLiteral("王校长");
        fill.Leader = QStringLiteral("李老师");
        fill.coacher = QStringLiteral("赵教练");
        fill.Doctor = QStringLiteral("钱医生");
        SignBookFillRow zhang;
        zhang.name = QStringLiteral("张三");
        zhang.birth = QStringLiteral("2010-05-03");
        zhang.aNo = QStringLiteral("A1");
        zhang.test = true;
        zhang.events = {QStringLiteral("100米")};
        SignBookFillRow li;
        li.name = QStringLiteral("李 四");
        li.cells.insert(SignBookCol::Birth, {SignBookFillCell::Date, {}, 0, QDate(2009, 1, 2)});
        li.special = true;
        li.events = {QStringLiteral("100米")};
        li.remark = QStringLiteral("一二三四五六七八九十十一");
        SignBookFillRow wang;
        wang.name = QStringLiteral("王五");
        wang.events = {QStringLiteral("跳远"), QStringLiteral("100米")};
        fill.athletes.insert(QStringLiteral("甲组A男"), {zhang, li, wang});
        fill.teamEvents.insert(QStringLiteral("男"), {QStringLiteral("4×100米")});
        fill.teamEvents.insert(QStringLiteral("女"), {QStringLiteral("4×100米")});
        return fill;
    }
    QString write(const QString &fileName, const SignBookFill &fill, int GgID = 1)
    {
        return write(fileName, fill, layout(GgID));
    }
    QString write(const QString &fileName, const SignBookFill &fill, const SignBookLayout &L)
    {
        const QString path = folder() + QLatin1Char('/') + fileName;
        QFile::remove(path);
        QString error;
        EXPECT_TRUE(writeFilledSignBook(path, L, fill, &error)) << error.toStdString();
        return path;
    }
    // Lists the folder and imports every row that can be selected, in the list's order.
    SignBookRun importAll()
    {
        const auto listed = SignBookMeet::load(meet.da());
        QString error;
        const bool ok = listed && list.ListSignBooks(folder(), *listed, md5, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        if (!ok)
            return {};
        list.select(SignBookFilter::All, SignBookSelection::SelectAll);
        return SignBookImport(meet.da(), ctx, md5, folder()).ImportSignBooks(list, SignBookFilter::All);
    }
    const SignBookRow *row(const QString &fileName) const
    {
        for (const SignBookRow &r : list.rows())
            if (r.fileName == fileName)
                return &r;
        return nullptr;
    }
    QString state(const QString &fileName) const
    {
        const SignBookRow *r = row(fileName);
        return r ? signBookStateText(r->state) + QLatin1Char('|') + r->note : QStringLiteral("not listed");
    }
    // Everything the import may write: athletes, entries and the units' rows.
    QStringList everything()
    {
        QStringList all = meet.rows(QStringLiteral("SELECT athID, tID, name, sex, birth, aNo, Remark, IFNULL(eTeam, '') FROM tb_Ath "
                                                   "ORDER BY athID"));
        all += meet.rows(QStringLiteral("SELECT athID, gID, eventID, eTeam FROM tb_Sign ORDER BY athID, gID, eventID"));
        all += meet.rows(QStringLiteral("SELECT tID, tName, TZ, Leader, coacher, Doctor, ostMD5 FROM tb_Team ORDER BY tID"));
        return all;
    }
    QString boxes() const { return hook.prompts(); }

    FixtureMeet meet;
    TempAppFolder app;
    AppContext ctx;
    MD5 md5;
    MsgBoxHook hook;
    SignBookList list;
    int m100 = 0, w100 = 0, mLong = 0, mRelay = 0, wRelay = 0;
};

const QString kOneUnit = QStringLiteral("甲组_一  中_报名表.xlsx");

TEST_F(SignBookImportTest, AUnitsWorkbookBecomesItsAthletesEntriesAndOfficials)
{
    const QString path = write(kOneUnit, usualFill());
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|"));
    EXPECT_FALSE(row(kOneUnit)->selected);
    // The team-entry athletes of the men's and then the women's team row count down.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, tID, name, sex, birth, aNo, Remark, IFNULL(eTeam, '') FROM tb_Ath ORDER BY athID")),
              (QStringList{QStringLiteral("-2|1001||女||||"), QStringLiteral("-1|1001||男||||"),
                           QStringLiteral("1000000|2001|张  三◆|男|10-05-03|A1||"),
                           QStringLiteral("1000001|2001|李  四★|男|09-01-02||一二三四五六七八九十|"),
                           QStringLiteral("1000002|2001|王  五|男||||")}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, gID, eventID FROM tb_Sign ORDER BY athID, gID, eventID")),
              (QStringList{QStringLiteral("-2|1|%1").arg(wRelay), QStringLiteral("-1|1|%1").arg(mRelay),
                           QStringLiteral("1000000|2|%1").arg(m100), QStringLiteral("1000001|2|%1").arg(m100),
                           QStringLiteral("1000002|2|%1").arg(m100), QStringLiteral("1000002|2|%1").arg(mLong)}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, TZ, Leader, coacher, Doctor, ostMD5 FROM tb_Team WHERE tID = 1001")),
              QStringList{QStringLiteral("1001|王校长|李老师|赵教练|钱医生|") + signBookMark(md5.FileMD5(path).value_or(QString()))});
    EXPECT_EQ(ctx.NextTmpAthID, -3);
    EXPECT_TRUE(hook.shown().isEmpty()) << boxes().toStdString();
}

TEST_F(SignBookImportTest, ASecondImportAsksAndOnYesReplacesTheAthletes)
{
    write(kOneUnit, usualFill());
    importAll();
    const QStringList first = everything();

    // No: the file is passed over and stays as it was.
    hook.answer(MsgNo);
    importAll();
    ASSERT_EQ(hook.shown().size(), 1);
    EXPECT_TRUE(hook.shown().at(0).prompt.contains(QStringLiteral("已经导入过！")));
    EXPECT_TRUE(hook.shown().at(0).prompt.contains(QDir::toNativeSeparators(folder() + QLatin1Char('/') + kOneUnit)));
    EXPECT_EQ(everything(), first);
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|"));

    // Yes: imported again; the athletes it lists again are the same athletes, under their ids.
    hook.clear();
    hook.answer(MsgYes);
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, name FROM tb_Ath WHERE athID > 0 ORDER BY athID")),
              (QStringList{QStringLiteral("1000000|张  三◆"), QStringLiteral("1000001|李  四★"), QStringLiteral("1000002|王  五")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign")), 6);
}

// A unit already competing: its workbook asks first, naming the results that would go, No the
// default. No leaves the unit, its results and the file's row as they were; Yes imports it, and
// the heat the unit's athlete ran no longer stands finished.
TEST_F(SignBookImportTest, AUnitWithResultsIsImportedOnlyWhenTheOperatorAgrees)
{
    meet.addRound(2, m100, 0, 1);
    meet.addHeat(2, m100, 0, 1);
    meet.addAthlete(5, 2001, QStringLiteral("赵六"));
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛'"), QStringLiteral("UPDATE tb_SG SET state = 'CJ'"),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos) VALUES (2, %1, 0, 5, 1, 1, '11.90', 1)")
                   .arg(m100)});
    write(kOneUnit, usualFill());
    const QStringList before = everything();
    const auto heat = [this] { return meet.value(QStringLiteral("SELECT state FROM tb_SG")).toString(); };

    hook.answer(MsgNo);
    importAll();
    ASSERT_EQ(hook.shown().size(), 1) << boxes().toStdString();
    EXPECT_EQ(hook.shown().at(0).prompt,
              QStringLiteral("导入【甲组＿一  中】的报名表：\r\n该单位现有 1 名运动员。\r\n1 名不再列入报名表，将被删除：\r\n5 赵六 → 删除\r\n"
                             "3 名新运动员：张  三◆、李  四★、王  五。\r\n"
                             "新运动员导入后未编号，请在【号码编排】中“只为未编号的运动员编号”。\r\n\r\n"
                             "该单位运动员的报名按报名表重新写入，以下运动员已录入的 1 个成绩将被删除：\r\n赵六（5）：男子100米 决赛 11.90\r\n\r\n"
                             "这些成绩所在的 1 个已完成的组将退回【未完成】，并按余下的成绩重新排名。\r\n\r\n"
                             "是否仍然导入该单位的报名表？\r\n（选“否”：该单位的运动员、号码、报名和成绩都不作改动）"));
    EXPECT_EQ(hook.shown().at(0).style, MsgYesNo | MsgExclamation | MsgDefaultButton2);
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), 1);
    EXPECT_EQ(heat(), QStringLiteral("CJ"));
    ASSERT_NE(row(kOneUnit), nullptr);
    EXPECT_EQ(row(kOneUnit)->state, SignBookState::NotImported);

    hook.clear();
    hook.answer(MsgYes);
    importAll();
    EXPECT_TRUE(hook.shown().at(0).prompt.startsWith(QStringLiteral("导入【甲组＿一  中】的报名表"))) << "asked again";
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID = 5")), 0);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), 0);
    EXPECT_EQ(heat(), QString());
}

// A file declined at 特别提示 stays on the list as it was, so the run's last box names it (as
// the online sign-up's does) beside the files it imported.
TEST_F(SignBookImportTest, TheLastBoxNamesAFileDeclinedAtTheQuestion)
{
    meet.addRound(2, m100, 0, 1);
    meet.addHeat(2, m100, 0, 1);
    meet.addAthlete(5, 2001, QStringLiteral("赵六"));
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result) VALUES (2, %1, 0, 5, 1, 1, '11.90')")
                   .arg(m100)});
    write(kOneUnit, usualFill());
    const QString other = QStringLiteral("乙组_三  中_报名表.xlsx");
    write(other, signBookFillOfOne(QStringLiteral("三  中"), QStringLiteral("男"), QStringLiteral("钱七"), QStringLiteral("100米")), 3);
    hook.answer(MsgNo);
    const SignBookRun run = importAll();
    ASSERT_EQ(hook.shown().size(), 1) << boxes().toStdString();
    EXPECT_EQ(run.imported, 1);
    EXPECT_EQ(run.declined, QStringList{kOneUnit});
    EXPECT_EQ(state(kOneUnit).section(QLatin1Char('|'), 0, 0), signBookStateText(SignBookState::NotImported));
    EXPECT_EQ(signBookRunText(run), QStringLiteral("选择的报名表导入完毕！\r\n\r\n以下 1 个报名表未导入（参赛单位未作改动）：\r\n")
                                        + kOneUnit + QStringLiteral("：该单位已有成绩，未同意删除"));
}

// A file imported before and kept out at the results' question this time: the run imported
// nothing, and its last box says so, naming the file.
TEST_F(SignBookImportTest, AFileImportedBeforeAndDeclinedNowIsNoImportOfTheRun)
{
    write(kOneUnit, usualFill());
    importAll();
    meet.addRound(2, m100, 0, 1);
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result) VALUES (2, %1, 0, 1000000, 1, 1, '11.90')")
                   .arg(m100)});
    hook.answer(MsgYes); // 已经导入过 … 是否重新导入？
    hook.answer(MsgNo);  // the results it would delete
    const SignBookRun run = importAll();
    ASSERT_EQ(hook.shown().size(), 2) << boxes().toStdString();
    EXPECT_EQ(run.imported, 0);
    EXPECT_EQ(signBookRunText(run), QStringLiteral("没有导入报名表。\r\n\r\n以下 1 个报名表未导入（参赛单位未作改动）：\r\n") + kOneUnit
                                        + QStringLiteral("：该单位已有成绩，未同意删除"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), 1);
}

// An accepted table takes the unit's finished heats back to unfinished, and with them their
// round's all-heats view, delivered for review or finished: its places no longer stand.
TEST_F(SignBookImportTest, AnAcceptedTableReopensTheRoundsAllHeatsView)
{
    meet.addTeam(2, 2, QStringLiteral("二  中"));
    meet.addRound(2, m100, 0, 2);
    for (const int heat : {1, 2, 100})
        meet.addHeat(2, m100, 0, heat);
    meet.addAthlete(5, 2001, QStringLiteral("赵六"));
    meet.addAthlete(7, 2002, QStringLiteral("孙志强"));
    const QString row = QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos) VALUES (2, %1, 0, %2, %3, 4, '%4', 1)");
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = CASE WHEN sgID = 100 THEN 'BJ' ELSE 'CJ' END"),
               row.arg(m100).arg(5).arg(1).arg(QStringLiteral("11.90")), row.arg(m100).arg(7).arg(2).arg(QStringLiteral("12.10"))});
    write(kOneUnit, usualFill());
    hook.answer(MsgYes);
    importAll();
    ASSERT_EQ(state(kOneUnit), QStringLiteral("√|")) << boxes().toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, IFNULL(state, '') FROM tb_SG WHERE eventID = %1 ORDER BY sgID").arg(m100)),
              (QStringList{QStringLiteral("1|"), QStringLiteral("2|CJ"), QStringLiteral("100|")}));
}

// The questions come before the run writes, so a result may be typed after the operator agreed
// (a terminal's, say): it is not deleted on that word. The write asks again, naming it, and No
// leaves the unit as it was.
TEST_F(SignBookImportTest, AResultTypedAfterTheQuestionIsAskedAboutAgain)
{
    meet.addRound(2, m100, 0, 1);
    meet.addHeat(2, m100, 0, 1);
    meet.addAthlete(5, 2001, QStringLiteral("赵六"));
    meet.addAthlete(6, 2001, QStringLiteral("钱七"));
    const QString typed = QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result) VALUES (2, %1, 0, %2, 1, %3, '%4')");
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛'"), typed.arg(m100).arg(5).arg(1).arg(QStringLiteral("11.90"))});
    write(kOneUnit, usualFill());

    const MsgBoxPresenter hooked = setMsgBoxPresenter(nullptr);
    int asked = 0;
    setMsgBoxPresenter([&](const QString &prompt, long style, const QString &title) {
        if (title == QStringLiteral("特别提示") && ++asked == 1) {
            meet.exec({typed.arg(m100).arg(6).arg(2).arg(QStringLiteral("12.40"))});
            return int(MsgYes);
        }
        return hooked(prompt, style, title);
    });
    hook.answer(MsgNo);
    importAll();
    setMsgBoxPresenter(hooked);

    EXPECT_EQ(asked, 2);
    ASSERT_EQ(hook.shown().size(), 1) << boxes().toStdString();
    EXPECT_TRUE(hook.shown().at(0).prompt.contains(QStringLiteral("以下运动员已录入的 2 个成绩将被删除："))) << boxes().toStdString();
    EXPECT_TRUE(hook.shown().at(0).prompt.contains(QStringLiteral("钱七（6）：男子100米 决赛 12.40"))) << boxes().toStdString();
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), 2);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID IN (5, 6)")), 2);
    EXPECT_EQ(row(kOneUnit)->state, SignBookState::NotImported);
}

// A table written marks its family's rounds to be grouped again, but never a round that has
// run: automatic grouping afterwards keeps the 100 m's finished heat, its result and its wind as
// they were (the unit's new athletes go in through the heat window's late entries), and groups
// the long jump anew.
TEST_F(SignBookImportTest, TheImportMarksOnlyTheRoundsThatHaveNotRunAndAutomaticGroupingKeepsTheOthers)
{
    meet.addTeam(2, 2, QStringLiteral("二  中"));
    meet.addAthlete(7, 2002, QStringLiteral("孙志强"));
    meet.addRound(2, m100, 0, 1, 0, QStringLiteral("Y"));
    meet.addRound(2, mLong, 0, 1, 0, QStringLiteral("Y"));
    meet.addHeat(2, m100, 0, 1);
    meet.addHeat(2, mLong, 0, 1);
    meet.addEntry(7, 2, m100);
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛'"), QStringLiteral("UPDATE tb_evID SET NpG = 8"),
               QStringLiteral("UPDATE tb_SG SET state = 'CJ', WH = '-0.3' WHERE eventID = %1").arg(m100),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos) VALUES (2, %1, 0, 7, 1, 4, '11.90', 1)")
                   .arg(m100)});
    const auto run = [this] {
        return meet.rows(QStringLiteral("SELECT sgID, LO, athID, result, pos FROM tb_Result WHERE eventID = %1").arg(m100))
               + meet.rows(QStringLiteral("SELECT sgID, state, WH FROM tb_SG WHERE eventID = %1").arg(m100));
    };
    const QStringList before = run();
    write(kOneUnit, usualFill());
    // Asked once the file is read and accepted: the long jump is drawn again in the heat window,
    // the 100 m keeps its heat.
    hook.answer(MsgYes);
    importAll();
    ASSERT_EQ(state(kOneUnit), QStringLiteral("√|")) << boxes().toStdString();
    ASSERT_EQ(hook.shown().size(), 1) << boxes().toStdString();
    EXPECT_EQ(hook.shown().at(0).prompt,
              QStringLiteral("以下赛次已完成分组，若继续导入报名表，需重新分组：\r\n甲组A 男子跳远 决赛：在【赛前分组】中重新分组\r\n\r\n"
                             "以下赛次已有成绩，保持原分组不变，不重新分组；导入的新运动员请在【赛中修改】中安排参赛：\r\n"
                             "甲组A 男子100米 决赛\r\n\r\n是否继续导入报名表？"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, isFZ FROM tb_ER WHERE gID = 2 ORDER BY eventID")),
              (QStringList{QStringLiteral("%1|Y").arg(m100), QStringLiteral("%1|A").arg(mLong)}));

    // A mark an older program left on the 100 m changes nothing either.
    meet.exec({QStringLiteral("UPDATE tb_ER SET isFZ = 'A' WHERE eventID = %1").arg(m100)});
    QList<HeatListItem> items;
    for (const HeatListItem &item : readHeatList(meet.da(), QString()).value_or(HeatList{}).items)
        if (!item.grouped)
            items << item;
    ASSERT_EQ(items.size(), 2);
    const AutoGroupOutcome out = GroupingService(3).groupRounds(meet.da(), items, true);
    EXPECT_TRUE(out.failed.isEmpty()) << out.failureText().toStdString();
    EXPECT_EQ(out.kept, QList<qint64>{(RoundKey{2, m100, 0}.gerID())});
    EXPECT_EQ(out.grouped, QList<qint64>{(RoundKey{2, mLong, 0}.gerID())});
    EXPECT_EQ(run(), before);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result"), QStringLiteral("eventID = %1").arg(mLong)), 1) << "王五 in the long jump";
}

// Where every grouped round of the family has run, the question names no round to be drawn
// again: a file declined there is told as not agreed to, not as a regrouping declined.
TEST_F(SignBookImportTest, DecliningAQuestionThatRegroupsNothingSaysSo)
{
    meet.addRound(2, m100, 0, 1, 0, QStringLiteral("Y"));
    meet.addHeat(2, m100, 0, 1);
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛'"), QStringLiteral("UPDATE tb_SG SET state = 'CJ'")});
    write(kOneUnit, usualFill());
    const QStringList before = everything();
    hook.answer(MsgNo);
    const SignBookRun run = importAll();
    ASSERT_EQ(hook.shown().size(), 1) << boxes().toStdString();
    EXPECT_FALSE(hook.shown().at(0).prompt.contains(QStringLiteral("需重新分组"))) << boxes().toStdString();
    EXPECT_EQ(signBookRunText(run), QStringLiteral("没有导入报名表。\r\n\r\n以下 1 个报名表未导入（参赛单位未作改动）：\r\n") + kOneUnit
                                        + QStringLiteral("：未同意继续导入"));
    EXPECT_EQ(everything(), before);
}

// A unit numbered and competing sends its workbook again: the athletes it lists again (the same
// unit, name and sex; a test mark added changes nobody) keep the bibs they wear, the one it no
// longer lists goes with his results, as the question said, and the new one waits for a bib. The
// box names every athlete by the bib the order book printed.
TEST_F(SignBookImportTest, AReimportedUnitKeepsTheBibsOfItsReturningAthletes)
{
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('uHMWS', '6', '')")});
    meet.addAthlete(83, 2001, QStringLiteral("张  三"));
    meet.addAthlete(84, 2001, QStringLiteral("李  四★"));
    meet.addAthlete(85, 2001, QStringLiteral("钱  七"));
    meet.addAthlete(86, 3001, QStringLiteral("孙志强"));
    meet.addRound(2, m100, 0, 1);
    meet.addHeat(2, m100, 0, 1);
    const QString row = QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result) VALUES (2, %1, 0, %2, 1, %3, '%4')");
    meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛'"), QStringLiteral("UPDATE tb_SG SET state = 'CJ'"),
               row.arg(m100).arg(83).arg(3).arg(QStringLiteral("12.00")), row.arg(m100).arg(84).arg(4).arg(QString()),
               row.arg(m100).arg(85).arg(5).arg(QStringLiteral("11.90"))});
    for (const qint64 id : {83, 84, 85})
        meet.addEntry(id, 2, m100);
    write(kOneUnit, usualFill());
    hook.answer(MsgYes);
    importAll();
    ASSERT_EQ(state(kOneUnit), QStringLiteral("√|")) << boxes().toStdString();
    ASSERT_EQ(hook.shown().size(), 1) << "the results' question alone: every returning athlete keeps his bib";
    EXPECT_TRUE(hook.shown().at(0).prompt.contains(QStringLiteral("以下运动员已录入的 2 个成绩将被删除：\r\n"
                                                                   "张  三（000083）：男子100米 决赛 12.00\r\n"
                                                                   "钱  七（000085）：男子100米 决赛 11.90")))
        << boxes().toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, tID, name FROM tb_Ath WHERE athID > 0 ORDER BY athID")),
              (QStringList{QStringLiteral("83|2001|张  三◆"), QStringLiteral("84|2001|李  四★"), QStringLiteral("86|3001|孙志强"),
                           QStringLiteral("1000000|2001|王  五")}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, eventID FROM tb_Sign WHERE athID > 0 ORDER BY athID, eventID")),
              (QStringList{QStringLiteral("83|%1").arg(m100), QStringLiteral("84|%1").arg(m100), QStringLiteral("1000000|%1").arg(m100),
                           QStringLiteral("1000000|%1").arg(mLong)}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Result")), 0) << "what the unit's athletes had typed went, as agreed";
}

// Where the workbook's athlete may be any of several former athletes of his name and sex (none
// in his group), no bib is handed on by guess: the import asks first, saying which side holds
// the namesakes and naming the bibs that go, No the default. No keeps the unit as it was and says
// why.
TEST_F(SignBookImportTest, ABibThatCannotBeKeptIsAskedAboutFirst)
{
    meet.addGroup(4, QStringLiteral("甲组B"), 1);
    meet.addGroup(5, QStringLiteral("甲组C"), 1);
    meet.addGroupEvent(4, m100);
    meet.addGroupEvent(5, m100);
    meet.addTeam(4, 1, QStringLiteral("一  中"));
    meet.addTeam(5, 1, QStringLiteral("一  中"));
    meet.addAthlete(87, 2001, QStringLiteral("张  三"));
    meet.addAthlete(88, 4001, QStringLiteral("王  五"));
    meet.addAthlete(89, 5001, QStringLiteral("王  五"));
    meet.addRound(4, m100, 0, 1);
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES (4, %1, 0, 88, 1, 2)").arg(m100)});
    write(kOneUnit, usualFill());
    const QStringList before = everything();

    hook.answer(MsgNo);
    const SignBookRun run = importAll();
    ASSERT_EQ(hook.shown().size(), 1) << boxes().toStdString();
    EXPECT_EQ(hook.shown().at(0).title, QStringLiteral("特别提示"));
    EXPECT_EQ(hook.shown().at(0).style, MsgYesNo | MsgExclamation | MsgDefaultButton2);
    EXPECT_TRUE(hook.shown().at(0).prompt.startsWith(
        QStringLiteral("导入【甲组＿一  中】的报名表：\r\n该单位现有 3 名运动员，其中 1 名再次列入报名表，保留原号码：87。\r\n"
                       "同名的“王  五”（男）：该单位现有 2 名，报名表中有 1 名，无法确定报名表中的是原来的哪一名（没有能区分他们的注册号/学号）。"
                       "原来的 2 名将被删除，报名表中的 1 名作为新运动员导入：\r\n88 王  五 → 删除\r\n89 王  五 → 删除\r\n")))
        << boxes().toStdString();
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(signBookRunText(run), QStringLiteral("没有导入报名表。\r\n\r\n以下 1 个报名表未导入（参赛单位未作改动）：\r\n")
                                        + kOneUnit + QStringLiteral("：未同意改变运动员的号码"));

    hook.clear();
    hook.answer(MsgYes);
    importAll();
    ASSERT_EQ(state(kOneUnit), QStringLiteral("√|")) << boxes().toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT athID, name FROM tb_Ath WHERE athID > 0 ORDER BY athID")),
              (QStringList{QStringLiteral("87|张  三◆"), QStringLiteral("1000000|李  四★"), QStringLiteral("1000001|王  五")}));
}

// Who of a table's athletes comes back, from the former athletes of the unit (id, group, name,
// sex, registration number) and the table's (group, name, sex, number): the ids kept, by the
// table's order, those kept under another name, the former athletes who leave, and those among
// namesakes who cannot be told apart.
struct ReturningCase {
    const char *name;
    QList<SignBookFormer> former;
    QList<std::tuple<int, QString, QString, QString>> plan;
    QList<qint64> kept;   // per athlete of the plan, 0 for a new one
    QList<qint64> renamed = {};
    QList<qint64> leaving = {};
    QList<qint64> namesakes = {};
};

const ReturningCase kReturningCases[] = {
    {"TheSamePersonInHisGroup", {{83, 2, "张  三", "男"}}, {{2, "张  三", "男", ""}}, {83}},
    {"AMarkAddedIsTheSamePerson", {{83, 2, "张  三", "男"}}, {{2, "张  三◆", "男", ""}}, {83}},
    {"MovedToAnotherGroupOfTheFamily", {{83, 2, "张  三", "男"}}, {{4, "张  三", "男", ""}}, {83}},
    {"AnotherSexIsAnotherPerson", {{83, 2, "张  三", "男"}}, {{2, "张  三", "女", ""}}, {0}, {}, {83}},
    {"NamesakesEachInHisGroup",
     {{83, 2, "王  五", "男"}, {84, 4, "王  五", "男"}},
     {{4, "王  五", "男", ""}, {2, "王  五", "男", ""}},
     {84, 83}},
    {"NamesakesNeitherInTheGroupAreNotGuessed",
     {{83, 2, "王  五", "男"}, {84, 4, "王  五", "男"}, {1000007, 4, "王  五", "男"}},
     {{5, "王  五", "男", ""}},
     {0},
     {},
     {},
     {83, 84, 1000007}},
    // A test entrant's mark is no other person: two former athletes of one name in one group,
    // and the table's one is either of them.
    {"TwoFormerNamesakesInOneGroupAreNotGuessed",
     {{87, 2, "钟睿", "男"}, {322, 2, "钟睿◆", "男"}},
     {{2, "钟睿", "男", ""}},
     {0},
     {},
     {},
     {87, 322}},
    {"NamesakesToldApartByTheirNumber",
     {{87, 2, "钟睿", "男", "201810630"}, {322, 2, "钟睿◆", "男", ""}},
     {{2, "钟睿", "男", "201810630"}},
     {87},
     {},
     {322}},
    {"NamesakesOfTheTableToldApartByTheirNumber",
     {{83, 2, "王  五", "男", "11"}, {84, 4, "王  五", "男", "12"}},
     {{5, "王  五", "男", "12"}, {5, "王  五", "男", "11"}},
     {84, 83}},
    {"ANumberCarriedTwiceTellsNobodyApart",
     {{87, 2, "钟睿", "男", "7"}, {322, 2, "钟睿◆", "男", "7"}},
     {{2, "钟睿", "男", "7"}},
     {0},
     {},
     {},
     {87, 322}},
    {"ARenamedAthleteKeepsHisBibByHisNumber",
     {{83, 2, "孙志强", "男", "201810626"}, {84, 2, "蒋振宇", "男", "201810627"}},
     {{2, "孙志刚", "男", " 201810626"}, {2, "蒋振宇", "男", "201810627"}},
     {83, 84},
     {83}},
    {"ANumberCorrectedKeepsTheBibByName", {{83, 2, "张  三", "男", "1"}}, {{2, "张  三", "男", "9"}}, {83}},
    // Numbers that would swap the bibs of two names the table lists again are not trusted.
    {"NumbersSwappedBetweenTwoNamesAreNotTrusted",
     {{83, 2, "张  三", "男", "1"}, {84, 2, "李  四", "男", "2"}},
     {{2, "张  三", "男", "2"}, {2, "李  四", "男", "1"}},
     {83, 84}},
    {"ANumberOfAnotherNameWhoseOwnNameStandsIsNotTrusted",
     {{83, 2, "张  三", "男", "1"}},
     {{2, "张  三", "男", "2"}, {2, "张小三", "男", "1"}},
     {83, 0}},
    // Nor a number that would hand a namesake's bib to another name.
    {"ANamesakesNumberIsNotHandedToAnotherName",
     {{83, 2, "张  三", "男", "1"}, {84, 4, "张  三", "男", "2"}},
     {{5, "张  三", "男", ""}, {2, "李  四", "男", "1"}},
     {0, 0},
     {},
     {},
     {83, 84}},
    {"ALeaverLeaves", {{83, 2, "王  五", "男"}, {85, 2, "钱  七", "男"}}, {{2, "王  五", "男", ""}}, {83}, {}, {85}},
};

void PrintTo(const ReturningCase &c, std::ostream *out)
{
    *out << c.name;
}

class SignBookReturningTest : public testing::TestWithParam<ReturningCase> {};

TEST_P(SignBookReturningTest, AnAthleteListedAgainKeepsHisIdWhereHeCanBeToldApart)
{
    const ReturningCase &c = GetParam();
    SignBookPlan plan;
    for (const auto &[gID, name, sex, aNo] : c.plan) {
        SignBookEntrant e;
        e.gID = gID;
        e.name = name;
        e.sex = sex;
        e.aNo = aNo;
        plan.entrants << e;
    }
    const SignBookReturning out = matchReturningAthletes(c.former, plan);
    QList<qint64> kept;
    QList<qint64> renamed;
    for (int i = 0; i < plan.entrants.size(); ++i) {
        kept << out.ids.value(i, 0);
        if (out.renamed.contains(i))
            renamed << out.renamed.value(i).athID;
    }
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(renamed, c.renamed);
    QList<qint64> leaving;
    for (const SignBookFormer &f : out.leaving)
        leaving << f.athID;
    EXPECT_EQ(leaving, c.leaving);
    QList<qint64> namesakes;
    for (const SignBookNamesakes &n : out.namesakes)
        for (const SignBookFormer &f : n.former)
            namesakes << f.athID;
    EXPECT_EQ(namesakes, c.namesakes);
}

INSTANTIATE_TEST_SUITE_P(People, SignBookReturningTest, testing::ValuesIn(kReturningCases),
                         [](const testing::TestParamInfo<ReturningCase> &info) { return std::string(info.param.name); });

// Whatever two tables of a unit hold (namesakes, marks, numbers blank, shared or moved, groups
// changed), every former athlete is told once: kept by one athlete of the table, leaving, or
// among namesakes nobody keeps; a bib is kept by one athlete at most, by the same person or the
// same number that tells athletes apart. Seeded draws; a failure names its seed and both tables.
TEST(SignBookReturningRule, EveryFormerAthleteIsToldOnceAndNoBibGoesTwice)
{
    const QStringList names{QStringLiteral("张  三"), QStringLiteral("张  三◆"), QStringLiteral("李  四"), QStringLiteral("王  五"),
                            QStringLiteral("王  五★"), QStringLiteral("赵六")};
    const QStringList numbers{QString(), QString(), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    const QList<int> groups{2, 4, 5};
    const auto bare = [](QString name) { return name.remove(QStringLiteral("◆")).remove(QStringLiteral("★")); };
    for (quint32 seed = 1; seed <= 2000; ++seed) {
        QRandomGenerator draw(seed);
        QList<SignBookFormer> former;
        QStringList told;
        for (int i = 0, n = draw.bounded(0, 7); i < n; ++i) {
            const qint64 id = draw.bounded(0, 4) == 0 ? 1000000 + i : 80 + i;
            former << SignBookFormer{id, groups.at(draw.bounded(3)), names.at(draw.bounded(int(names.size()))), QStringLiteral("男"),
                                     numbers.at(draw.bounded(int(numbers.size())))};
            told << QStringLiteral("%1 %2 %3 %4").arg(id).arg(former.last().gID).arg(former.last().name, former.last().aNo);
        }
        SignBookPlan plan;
        told << QStringLiteral("--");
        for (int i = 0, n = draw.bounded(0, 7); i < n; ++i) {
            SignBookEntrant e;
            e.gID = groups.at(draw.bounded(3));
            e.name = names.at(draw.bounded(int(names.size())));
            e.sex = QStringLiteral("男");
            e.aNo = numbers.at(draw.bounded(int(numbers.size())));
            plan.entrants << e;
            told << QStringLiteral("%1 %2 %3").arg(e.gID).arg(e.name, e.aNo);
        }
        SCOPED_TRACE(QStringLiteral("seed %1: ").arg(seed).toStdString() + told.join(QStringLiteral(" | ")).toStdString());
        const SignBookReturning out = matchReturningAthletes(former, plan);
        QHash<qint64, int> times;
        for (const qint64 id : out.ids)
            ++times[id];
        for (const SignBookFormer &f : out.leaving)
            ++times[f.athID];
        for (const SignBookNamesakes &n : out.namesakes)
            for (const SignBookFormer &f : n.former)
                ++times[f.athID];
        for (const SignBookFormer &f : former)
            ASSERT_EQ(times.value(f.athID), 1) << "former athlete " << f.athID;
        ASSERT_EQ(times.size(), former.size()) << "an id that was no former athlete's";
        for (auto kept = out.ids.cbegin(); kept != out.ids.cend(); ++kept) {
            const SignBookEntrant &e = plan.entrants.at(kept.key());
            const auto f = std::find_if(former.cbegin(), former.cend(), [&](const SignBookFormer &x) { return x.athID == *kept; });
            const bool samePerson = bare(f->name) == bare(e.name);
            const bool soleNumber = !e.aNo.isEmpty() && f->aNo == e.aNo
                                    && std::count_if(former.cbegin(), former.cend(), [&](const SignBookFormer &x) { return x.aNo == e.aNo; }) == 1
                                    && std::count_if(plan.entrants.cbegin(), plan.entrants.cend(),
                                                     [&](const SignBookEntrant &x) { return x.aNo == e.aNo; })
                                           == 1;
            ASSERT_TRUE(samePerson || soleNumber) << e.name.toStdString() << " keeps " << *kept;
            ASSERT_EQ(out.renamed.contains(kept.key()), !samePerson) << e.name.toStdString() << " keeps " << *kept;
        }
    }
}

TEST_F(SignBookImportTest, AReimportDropsTheAthletesTheWorkbookNoLongerLists)
{
    write(kOneUnit, usualFill());
    importAll();
    SignBookFill fewer = usualFill();
    fewer.athletes[QStringLiteral("甲组A男")].removeAt(1);
    fewer.teamEvents.remove(QStringLiteral("女"));
    write(kOneUnit, fewer);
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT name FROM tb_Ath ORDER BY athID")),
              (QStringList{QString(), QStringLiteral("张  三◆"), QStringLiteral("王  五")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign")), 4);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID NOT IN (SELECT athID FROM tb_Ath)")), 0);
}

TEST_F(SignBookImportTest, ANewUnitIsAddedToEveryGroupOfTheFamily)
{
    SignBookFill fill = usualFill();
    fill.unit = QStringLiteral("四  中");
    write(QStringLiteral("甲组_四  中_报名表.xlsx"), fill);
    importAll();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, tName FROM tb_Team WHERE tName = '四  中' ORDER BY tID")),
              (QStringList{QStringLiteral("1002|四  中"), QStringLiteral("2002|四  中")}));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("tID IN (1002, 2002)")), 5);
}

// The list reads each file once, its digest and its sheet from the same bytes, and the import
// takes what the list read while the file's time and size stay: bytes changed behind the list's
// back in the same size and time are not read again.
TEST_F(SignBookImportTest, TheImportTakesTheFileAsTheListReadIt)
{
    const QString path = write(kOneUnit, usualFill());
    const QString digest = md5.FileMD5(path).value_or(QString());
    const QDateTime time(QDate(2024, 4, 1), QTime(9, 0));
    ASSERT_TRUE(SetFileDate(path, time));
    const auto listed = SignBookMeet::load(meet.da());
    ASSERT_TRUE(listed.has_value());
    ASSERT_TRUE(list.ListSignBooks(folder(), *listed, md5));
    ASSERT_NE(row(kOneUnit), nullptr);
    ASSERT_TRUE(row(kOneUnit)->file && row(kOneUnit)->file->sheet.has_value());
    EXPECT_EQ(row(kOneUnit)->file->md5, digest);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 size = file.size();
    ASSERT_EQ(file.write(QByteArray(size, 'x')), size);
    file.close();
    ASSERT_TRUE(SetFileDate(path, time));
    SignBookImport(meet.da(), ctx, md5, folder()).ImportSignBooks(list, SignBookFilter::All);
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|")) << boxes().toStdString();
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID > 0")), 3);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT ostMD5 FROM tb_Team WHERE tID = 1001")).toString(), signBookMark(digest));
}

TEST_F(SignBookImportTest, AUnitNameOfNineChineseCharactersIsRefusedBeforeAnyWrite)
{
    const QString file = QStringLiteral("甲组_一二三四五六七八九_报名表.xlsx");
    SignBookFill fill = usualFill();
    fill.unit = QStringLiteral("一二三四五六七八九");
    write(file, fill);
    const QStringList before = everything();
    importAll();
    EXPECT_EQ(state(file), QStringLiteral("×|坏表：单位名称太长"));
    EXPECT_EQ(everything(), before);
    ASSERT_EQ(hook.shown().size(), 1);
    EXPECT_EQ(hook.shown().at(0).prompt,
              QStringLiteral("不能导入报名表文件【%1】！\r\n\r\n其参赛单位的名称太长！\r\n\r\n参赛单位名称不能超过8个汉字（16个字符)。").arg(file));
}

TEST_F(SignBookImportTest, AFileOfNoSuchGroupCannotBeSelected)
{
    const QString file = QStringLiteral("高一组_一  班_报名表.xlsx");
    write(file, usualFill());
    importAll();
    EXPECT_EQ(state(file), QStringLiteral("×|无此组别"));
    EXPECT_FALSE(row(file)->selected);
    EXPECT_TRUE(SignBookImport::chosenRows(list, SignBookFilter::All).isEmpty());
    EXPECT_TRUE(hook.shown().isEmpty());
}

TEST_F(SignBookImportTest, TheBibNumberTitleKeepsTheColumnAsItIs)
{
    SignBookFill fill = usualFill();
    fill.birthTitle = QStringLiteral("号码");
    fill.athletes[QStringLiteral("甲组A男")][0].birth = QStringLiteral("0012");
    fill.athletes[QStringLiteral("甲组A男")][1].cells.clear();
    write(kOneUnit, fill);
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|"));
    EXPECT_EQ(meet.value(QStringLiteral("SELECT birth FROM tb_Ath WHERE athID = 1000000")).toString(), QStringLiteral("0012"));
}

TEST_F(SignBookImportTest, BirthsUnderTheYearAndMonthTitle)
{
    SignBookFill fill = usualFill();
    fill.birthTitle = QStringLiteral("出生年月");
    fill.athletes[QStringLiteral("甲组A男")][0].birth = QStringLiteral("2010.5");
    write(kOneUnit, fill);
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT birth FROM tb_Ath WHERE athID > 0 ORDER BY athID")),
              (QStringList{QStringLiteral("10-05"), QStringLiteral("09-01-02"), QString()}));
}

TEST_F(SignBookImportTest, AColumnWhoseTitleMatchesNoEventAddsNothing)
{
    SignBookLayout L = layout(1);
    L.eventTitles.append(QStringLiteral("铅球"));
    SignBookFill fill = usualFill();
    fill.athletes[QStringLiteral("甲组A男")][0].events = {QStringLiteral("铅球")};
    // A team event ticked on an athlete's row is no entry either.
    fill.athletes[QStringLiteral("甲组A男")][1].events = {QStringLiteral("4×100米")};
    write(kOneUnit, fill, L);
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath"), QStringLiteral("athID IN (1000000, 1000001)")), 2);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Sign"), QStringLiteral("athID IN (1000000, 1000001)")), 0);
}

TEST_F(SignBookImportTest, NamesAndOfficialsFromTheWorkbookArriveCleaned)
{
    SignBookFill fill = usualFill();
    fill.TZ = QStringLiteral("王'校|长");
    fill.Doctor = QStringLiteral("钱<医&生>");
    fill.athletes[QStringLiteral("甲组A男")][0].name = QStringLiteral("O'Ne|il↑<&> ★");
    fill.athletes[QStringLiteral("甲组A男")][0].test = false;
    fill.athletes[QStringLiteral("甲组A男")][0].aNo = QStringLiteral("A'1;DROP tb_Ath");
    write(kOneUnit, fill);
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|")) << boxes().toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT name, aNo FROM tb_Ath WHERE athID = 1000000")),
              QStringList{QStringLiteral("ONeil|A1;DROP tb_Ath")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT TZ, Doctor FROM tb_Team WHERE tID = 1001")), QStringList{QStringLiteral("王校长|钱医生")});
}

TEST_F(SignBookImportTest, AnOfficialTooLongIsCutToItsColumnWithANote)
{
    SignBookFill fill = usualFill();
    fill.Leader = QString(30, QChar(u'领'));
    fill.Doctor = QStringLiteral("abcdefghijklmnop");
    write(kOneUnit, fill);
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT Leader, Doctor FROM tb_Team WHERE tID = 1001")),
              QStringList{QString(25, QChar(u'领')) + QStringLiteral("|abcdefghijkl")});
    ASSERT_EQ(hook.shown().size(), 2);
    EXPECT_EQ(hook.shown().at(0).prompt.toStdString(), QStringLiteral("甲组_一  中 的报名表中 领队 太长！\r\n\r\n其最长不操作过50个字符（25个汉字）\r\n\r\n"
                                                        "为了正确导入报名表，软件将自动去掉多余部分！").toStdString());
    EXPECT_TRUE(hook.shown().at(1).prompt.contains(QStringLiteral(" 队医 太长！")));
}

// ---- Files refused for what they hold ---------------------------------------------------

struct RefusedCase {
    const char *name;
    std::function<void(SignBookFill &)> spoil;
    const char *where; // what the box says of the place
    const char *why;
};

class SignBookRefusedTest : public SignBookImportTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(SignBookRefusedTest, TheFileIsRefusedNamingTheRowAndTheMeetStaysAsItWas)
{
    write(kOneUnit, usualFill());
    importAll();
    // The family has a round grouped: a file refused for what it holds is asked nothing about it.
    meet.addRound(2, mLong, 0, 1, 0, QStringLiteral("Y"));
    const QStringList before = everything();
    SignBookFill fill = usualFill();
    fill.athletes[QStringLiteral("甲组A男")].removeLast(); // a change, so that the file is new
    GetParam().spoil(fill);
    write(kOneUnit, fill);
    hook.clear();
    importAll();
    EXPECT_TRUE(state(kOneUnit).startsWith(QStringLiteral("×|坏表：") + QString::fromUtf8(GetParam().where))) << state(kOneUnit).toStdString();
    EXPECT_EQ(everything(), before);
    ASSERT_EQ(hook.shown().size(), 1) << boxes().toStdString();
    const QString prompt = hook.shown().at(0).prompt;
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("报名表文件【") + kOneUnit + QStringLiteral("】"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QString::fromUtf8(GetParam().where))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QString::fromUtf8(GetParam().why))) << prompt.toStdString();
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("不能导入该报名表。"))) << prompt.toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT isFZ FROM tb_ER")), QStringList{QStringLiteral("Y")});
}

// Rows of 甲组's form: 6 the men's team row, 7 the women's (甲组 takes no athletes: it has a
// sub-group), 8-27 甲组A's men, 28-47 甲组A's women (甲组's women's 100 m).
const RefusedCase kRefusedCases[] = {
    {"label_of_another_family", [](SignBookFill &f) { f.labelOf.insert(QStringLiteral("甲组A男"), QStringLiteral("乙组男")); },
     "第 8 行、A 列（组别）", "组别“乙组男”不是本报名表的组别！"},
    {"formula", [](SignBookFill &f) {
         f.athletes[QStringLiteral("甲组A男")][0].cells.insert(SignBookCol::Name, {SignBookFillCell::Formula, QStringLiteral("=\"张\"&\"三\""), 0, {}});
     },
     "第 8 行、C 列（姓名）", "单元格中不能有公式！"},
    {"birth_that_is_no_date", [](SignBookFill &f) { f.athletes[QStringLiteral("甲组A男")][0].birth = QStringLiteral("abc"); },
     "第 8 行、D 列（出生年月日）", "无效日期！"},
    {"tick_of_another_kind", [](SignBookFill &f) {
         f.athletes[QStringLiteral("甲组A男")][0].cells.insert(SignBookCol::FirstEvent, {SignBookFillCell::Text, QStringLiteral("x"), 0, {}});
     },
     "第 8 行、H 列", "只能填“√”或不填！"},
    {"name_too_long", [](SignBookFill &f) { f.athletes[QStringLiteral("甲组A男")][0].name = QString(14, QChar(u'长')); },
     "第 8 行、C 列（姓名）", "运动员姓名最多13个汉字/26个字符！"},
    {"registration_number_too_long", [](SignBookFill &f) { f.athletes[QStringLiteral("甲组A男")][0].aNo = QString(21, QChar(u'1')); },
     "第 8 行、E 列（注册号/学号）", "注册号/学号，不能操作过20个字符"},
};
INSTANTIATE_TEST_SUITE_P(Values, SignBookRefusedTest, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase> &info) { return std::string(info.param.name); });

TEST_F(SignBookImportTest, AFailureInTheMiddleOfAFileLeavesTheUnitAsItWas)
{
    write(kOneUnit, usualFill());
    importAll();
    const QStringList before = everything();
    // The database refuses the long jump entry, written after the unit's athletes were deleted
    // and most of the new ones written.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_long_jump BEFORE INSERT ON tb_Sign WHEN NEW.eventID = %1 "
                              "BEGIN SELECT RAISE(ABORT, 'injected'); END")
                   .arg(mLong)});
    SignBookFill fill = usualFill();
    fill.TZ = QStringLiteral("新团长");
    write(kOneUnit, fill);
    hook.clear();
    const qint64 tmp = ctx.NextTmpAthID;
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("×|坏表：导入失败"));
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(ctx.NextTmpAthID, tmp);
    ASSERT_EQ(hook.shown().size(), 1);
    EXPECT_TRUE(hook.shown().at(0).prompt.contains(QStringLiteral("导入失败，参赛单位未作改动！")));
}

TEST_F(SignBookImportTest, ASeventhManRefusesTheFileAndTheNextFileIsImported)
{
    SignBookFill fill = usualFill();
    for (const QString &name : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙"), QStringLiteral("丁"), QStringLiteral("戊")}) {
        SignBookFillRow man;
        man.name = QStringLiteral("队员") + name;
        man.events = {QStringLiteral("100米")};
        fill.athletes[QStringLiteral("甲组A男")].append(man);
    }
    // Two men already; six more, the test entrant not counted: the seventh counted one is too many.
    fill.athletes[QStringLiteral("甲组A男")][0].test = false;
    write(kOneUnit, fill);
    const QString other = QStringLiteral("乙组_三  中_报名表.xlsx");
    write(other, signBookFillOfOne(QStringLiteral("三  中"), QStringLiteral("男"), QStringLiteral("赵六"), QStringLiteral("100米")), 3);

    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("×|坏表：第 14 行超出报名限制"));
    EXPECT_EQ(state(other), QStringLiteral("√|"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, name FROM tb_Ath")), QStringList{QStringLiteral("3001|赵  六")});
    ASSERT_EQ(hook.shown().size(), 1) << boxes().toStdString();
    EXPECT_EQ(hook.shown().at(0).prompt.toStdString(),
              QStringLiteral("报名表文件【%1】超出报名限制！\r\n\r\n组别：甲组A男　第 14 行　姓名：队员丁\r\n\r\n"
                             "规程规定：甲组 男 队员最多可报 6 名（不含测验队员），本表已报 6 名，该队员超出限报人数！\r\n\r\n不能导入该报名表。")
                  .arg(kOneUnit)
                  .toStdString());
}

TEST_F(SignBookImportTest, TheEventsPerAthleteAreChecked)
{
    meet.exec({QStringLiteral("UPDATE tb_Group SET aLES0 = 1 WHERE gID = 2")});
    write(kOneUnit, usualFill());
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("×|坏表：第 10 行超出报名限制"));
    EXPECT_EQ(meet.count(QStringLiteral("tb_Ath")), 0);
    ASSERT_EQ(hook.shown().size(), 1);
    EXPECT_TRUE(hook.shown().at(0).prompt.contains(QStringLiteral("组别：甲组A男　第 10 行　姓名：王  五　项目：")))
        << boxes().toStdString();
    EXPECT_TRUE(hook.shown().at(0).prompt.contains(QStringLiteral("最多报 1 个项目")));
}

TEST_F(SignBookImportTest, AnEventsQuotaCountsNoTestEntrant)
{
    meet.exec({QStringLiteral("UPDATE tb_Group SET eLRS0 = 1 WHERE gID = 2")});
    SignBookFill fill = usualFill();
    fill.athletes[QStringLiteral("甲组A男")][2].events = {QStringLiteral("跳远")};
    write(kOneUnit, fill);
    importAll();
    // 张  三◆ runs as a test entrant: 李  四★ is the only one counted in the men's 100 m.
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|")) << boxes().toStdString();

    fill.athletes[QStringLiteral("甲组A男")][0].test = false;
    write(kOneUnit, fill);
    hook.clear();
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("×|坏表：第 9 行超出报名限制"));
    ASSERT_EQ(hook.shown().size(), 1);
    EXPECT_TRUE(hook.shown().at(0).prompt.contains(QStringLiteral("组别：甲组A男　第 9 行　姓名：李  四★　项目：100米")))
        << boxes().toStdString();
    EXPECT_TRUE(hook.shown().at(0).prompt.contains(QStringLiteral("限报 男 队员 1 名")));
}

// A tick enters what the entry form's cell of that row enters: a mixed event on a man's or a
// woman's row, the main group's event on a sub-group's row, a relay for its members.
TEST_F(SignBookImportTest, TicksEnterWhatTheEntryFormsCellsEnter)
{
    const int rope = meet.addCatalogueEvent(352, QStringLiteral("混合"), QStringLiteral("跳绳"), QStringLiteral("田赛"));
    meet.addGroupEvent(2, rope);
    meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '4' WHERE gID = 1 AND eventID = %1").arg(mRelay)});
    SignBookFill fill = usualFill();
    fill.athletes[QStringLiteral("甲组A男")] = {fill.athletes[QStringLiteral("甲组A男")][2]};
    fill.athletes[QStringLiteral("甲组A男")][0].events = {QStringLiteral("100米"), QStringLiteral("跳绳"), QStringLiteral("4×100米")};
    SignBookFillRow woman;
    woman.name = QStringLiteral("小红");
    woman.events = {QStringLiteral("100米"), QStringLiteral("跳绳")};
    fill.athletes.insert(QStringLiteral("甲组A女"), {woman});
    fill.teamEvents.clear();
    write(kOneUnit, fill);
    importAll();
    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|")) << boxes().toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT A.name, S.gID, S.eventID, S.eTeam FROM tb_Sign S JOIN tb_Ath A ON A.athID = S.athID"
                                       " ORDER BY A.athID, S.gID, S.eventID")),
              (QStringList{QStringLiteral("王  五|1|%1|").arg(mRelay), QStringLiteral("王  五|2|%1|").arg(m100),
                           QStringLiteral("王  五|2|%1|").arg(rope), QStringLiteral("小  红|1|%1|").arg(w100),
                           QStringLiteral("小  红|2|%1|").arg(rope)}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT name, tID, sex FROM tb_Ath ORDER BY athID")),
              (QStringList{QStringLiteral("王  五|2001|男"), QStringLiteral("小  红|2001|女")}));
}

// Athletes stand only where the entry form takes them, one of a name in a block: a workbook
// laid out otherwise (an older one) or filled twice with a name is refused naming its rows.
TEST_F(SignBookImportTest, AthleteRowsTheFormLacksAndTwinsAreRefusedNamingTheRows)
{
    SignBookFillRow man;
    man.name = QStringLiteral("赵六");
    const struct {
        const char *name;
        std::function<void(SignBookLayout &, SignBookFill &)> spoil;
        const char *where;
        const char *why;
    } cases[] = {
        {"the main group's own block of a family with sub-groups",
         [&](SignBookLayout &L, SignBookFill &f) {
             L.blocks[0].athleteRows = 2; // 男: its team row at 6, athletes at 7 and 8
             L.blocks[0].athleteColumns = {0};
             f.athletes.insert(QStringLiteral("男"), {man});
         },
         "第 7 行、C 列（姓名）", "“男”只能报团体项目，运动员须填在其所在小组别的报名行中！"},
        {"a mixed block",
         [&](SignBookLayout &L, SignBookFill &f) {
             SignBookBlock mixed;
             mixed.label = QStringLiteral("甲组A混");
             mixed.athleteRows = 1;
             mixed.athleteColumns = {0};
             L.blocks.append(mixed); // after 甲组A's women: row 48
             f.athletes.insert(QStringLiteral("甲组A混"), {man});
         },
         "第 48 行、C 列（姓名）", "混合组别只能报团体项目！"},
        {"a second athlete of one name",
         [&](SignBookLayout &, SignBookFill &f) { f.athletes[QStringLiteral("甲组A男")] << man << man; },
         "第 12 行、C 列（姓名）", "与第 11 行同名（赵  六）！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SignBookLayout L = layout(1);
        SignBookFill fill = usualFill();
        c.spoil(L, fill);
        write(kOneUnit, fill, L);
        hook.clear();
        importAll();
        EXPECT_TRUE(state(kOneUnit).startsWith(QStringLiteral("×|坏表：") + QString::fromUtf8(c.where))) << state(kOneUnit).toStdString();
        EXPECT_EQ(meet.count(QStringLiteral("tb_Ath")), 0);
        ASSERT_EQ(hook.shown().size(), 1) << boxes().toStdString();
        EXPECT_TRUE(hook.shown().at(0).prompt.contains(QString::fromUtf8(c.where) + QStringLiteral("：") + QString::fromUtf8(c.why)))
            << boxes().toStdString();
    }
}

// An .xls of Excel 97-2003, put together record by record: the entry sheet's labels, one man.
QByteArray signBookXls(int m100Column)
{
    const auto bof = [](quint16 kind) { return biffRecordOf(0x0809, biffLe16(0x0600) + biffLe16(kind) + QByteArray(12, '\0')); };
    const QByteArray eof = biffRecordOf(0x000A, {});
    QByteArray cells;
    const auto label = [&](int row, int column, const QString &text) {
        cells += biffRecordOf(0x0204, biffLe16(quint16(row - 1)) + biffLe16(quint16(column - 1)) + biffLe16(0) + biffStringOf(text));
    };
    putSignBookHeader(label);
    label(1, 2, QStringLiteral("一  中"));
    label(5, m100Column, QStringLiteral("100米"));
    label(5, m100Column + 1, QStringLiteral("备注"));
    label(6, 1, QStringLiteral("甲组A男"));
    label(6, 2, QStringLiteral("1"));
    label(6, 3, QStringLiteral("孙七"));
    label(6, 4, QStringLiteral("2011/3/4"));
    label(6, m100Column, QStringLiteral("√"));
    label(7, 1, QStringLiteral("甲组A男"));
    label(7, 2, QStringLiteral("*"));
    label(7, 3, QStringLiteral("未填"));
    const QByteArray sheet = bof(0x0010) + cells + eof;
    const auto boundSheet = [](quint32 at) {
        const QString name = QStringLiteral("甲组报名表");
        return biffRecordOf(0x0085, biffLe32(at) + QByteArray(2, '\0') + QByteArray(1, char(name.size())) + biffCharsOf(name));
    };
    const QByteArray head = bof(0x0005);
    const qsizetype globalsSize = head.size() + boundSheet(0).size() + eof.size();
    return compoundFileWith(head + boundSheet(quint32(globalsSize)) + eof + sheet);
}

TEST_F(SignBookImportTest, AnXlsWorkbookOfExcel97IsImportedAlike)
{
    const QString file = QStringLiteral("甲组_一  中_报名表.xls");
    QFile out(folder() + QLatin1Char('/') + file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(signBookXls(SignBookCol::FirstEvent));
    out.close();
    QString error;
    ASSERT_TRUE(readSignBookSheet(out.fileName(), &error).has_value()) << error.toStdString();
    importAll();
    EXPECT_EQ(state(file), QStringLiteral("√|")) << boxes().toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, name, birth FROM tb_Ath")), QStringList{QStringLiteral("2001|孙  七|11-03-04")});
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gID, eventID FROM tb_Sign")), QStringList{QStringLiteral("2|%1").arg(m100)});
}

} // namespace

// A run writes its files in one transaction, each file undone alone when it fails; before a box
// and at the end everything written so far is committed, so another connection may write while
// the box is open and reads every imported file afterwards.
TEST_F(SignBookImportTest, AFileThatFailsInARunIsUndoneAloneAndNoBoxWaitsOnAnOpenTransaction)
{
    write(kOneUnit, usualFill());
    const auto unitFill = [](const QString &unit, const QString &name) {
        SignBookFill fill = signBookFillOfOne(unit, QStringLiteral("男"), name, QStringLiteral("100米"));
        fill.TZ = QStringLiteral("团长") + name;
        return fill;
    };
    const QString third = QStringLiteral("乙组_三  中_报名表.xlsx");
    const QString fourth = QStringLiteral("乙组_四  中_报名表.xlsx");
    write(third, unitFill(QStringLiteral("三  中"), QStringLiteral("赵六")), 3);
    write(fourth, unitFill(QStringLiteral("四  中"), QStringLiteral("孙七")), 3);
    // In list order 三  中 is imported, then 四  中, a new unit, fails once its row and athlete
    // are written (the database refuses its entry), then 一  中 is imported.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_fourth BEFORE INSERT ON tb_Sign "
                              "WHEN (SELECT tID FROM tb_Ath WHERE athID = NEW.athID) = 3002 "
                              "BEGIN SELECT RAISE(ABORT, 'injected'); END")});

    const QString other = QStringLiteral("signbook-other");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        db.setDatabaseName(meet.folder() + QStringLiteral("/meet.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        ASSERT_TRUE(db.open());
    }
    const auto otherMayWrite = [&] {
        QSqlQuery q(QSqlDatabase::database(other));
        const bool began = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (began)
            q.exec(QStringLiteral("ROLLBACK"));
        return began;
    };
    // The connection's settings, changed for the run, are given back.
    const QVariant spill = meet.value(QStringLiteral("PRAGMA cache_spill"));
    const QVariant store = meet.value(QStringLiteral("PRAGMA temp_store"));
    QList<bool> writableAtBox;
    QStringList boxesSeen;
    const MsgBoxPresenter hookOwn = setMsgBoxPresenter([&](const QString &prompt, long, const QString &) {
        writableAtBox.append(otherMayWrite());
        boxesSeen.append(prompt);
        return MsgOK;
    });
    importAll();
    setMsgBoxPresenter(hookOwn);

    EXPECT_EQ(state(kOneUnit), QStringLiteral("√|"));
    EXPECT_EQ(state(third), QStringLiteral("√|"));
    EXPECT_EQ(state(fourth), QStringLiteral("×|坏表：导入失败"));
    ASSERT_EQ(boxesSeen.size(), 1) << boxesSeen.join(QStringLiteral("\n--\n")).toStdString();
    EXPECT_TRUE(boxesSeen.at(0).contains(fourth + QStringLiteral("】导入失败，参赛单位未作改动！")));
    EXPECT_EQ(writableAtBox, QList<bool>{true});
    EXPECT_EQ(meet.value(QStringLiteral("PRAGMA cache_spill")), spill);
    EXPECT_EQ(meet.value(QStringLiteral("PRAGMA temp_store")), store);
    EXPECT_TRUE(otherMayWrite());
    {
        QSqlQuery q(QSqlDatabase::database(other));
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT tID, name FROM tb_Ath WHERE athID > 0 ORDER BY tID, athID")));
        QStringList seen;
        while (q.next())
            seen << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
        EXPECT_EQ(seen, (QStringList{QStringLiteral("2001|张  三◆"), QStringLiteral("2001|李  四★"), QStringLiteral("2001|王  五"),
                                     QStringLiteral("3001|赵  六")}));
    }
    QSqlDatabase::removeDatabase(other);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT tID, TZ FROM tb_Team WHERE gID = 3 ORDER BY tID")),
              QStringList{QStringLiteral("3001|团长赵六")});
}

TEST_F(SignBookImportTest, AGroupsFamilyReadOnceForItsMainGroupKeepsTheGroupsOwnName)
{
    const auto labels = [](const SignBookFamily &f) {
        QStringList out;
        for (const SignGridBlock &b : f.blocks)
            out << QStringLiteral("%1:%2").arg(b.gID).arg(b.label);
        return out;
    };
    const auto fresh = readSignBookFamily(meet.da(), 2);
    ASSERT_TRUE(fresh);
    QHash<int, SignBookFamily> known;
    known.insert(1, *readSignBookFamily(meet.da(), 1));
    known.insert(3, *readSignBookFamily(meet.da(), 3));
    const auto shared = readSignBookFamily(meet.da(), 2, nullptr, &known);
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared->gID, 2);
    EXPECT_EQ(shared->mainID, 1);
    EXPECT_EQ(shared->groupName, QStringLiteral("甲组A"));
    EXPECT_EQ(labels(*shared), labels(*fresh));
    EXPECT_EQ(shared->source.events.size(), fresh->source.events.size());
    // Another main group's family is never taken for it.
    known.remove(1);
    const auto alone = readSignBookFamily(meet.da(), 2, nullptr, &known);
    ASSERT_TRUE(alone);
    EXPECT_EQ(labels(*alone), labels(*fresh));
}
