// The bib numbering window, offscreen: what it shows of the meet, the two methods through its
// buttons, the hand edit of one number and the questions of its closing.
#include "entries/ui/frmhm.h"

#include "core/appcontext.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/gridtyping.h"
#include "support/msgboxhook.h"
#include "support/qstringprinter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Two main groups: 甲组 with 一中 (two men, two women) and 二中 (one man), 乙组 with 三中 (one
// woman). Nobody numbered yet; 一中's first man has an entry.
struct HmMeet {
    FixtureMeet meet;
    AppContext ctx;

    HmMeet()
    {
        ctx.BibClothDigits = 4;
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("乙组"));
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addTeam(2, 1, QStringLiteral("三中"));
        meet.addAthlete(1000000, 1001, QStringLiteral("赵"), QStringLiteral("男"));
        meet.addAthlete(1000001, 1001, QStringLiteral("钱"), QStringLiteral("女"));
        meet.addAthlete(1000002, 1001, QStringLiteral("孙"), QStringLiteral("男"));
        meet.addAthlete(1000003, 1001, QStringLiteral("李"), QStringLiteral("女"));
        meet.addAthlete(1000004, 1002, QStringLiteral("周"), QStringLiteral("男"));
        meet.addAthlete(1000005, 2001, QStringLiteral("吴"), QStringLiteral("女"));
        const int e = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e);
        meet.addEntry(1000000, 1, e);
        meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '1|0|2', '4,0,3,0,1001,2001,1001,0'),"
                                  " ('uHMWS', '4', ''), ('FPHM', 'FPHM', ',4,1001')")});
    }
    QStringList ids() { return meet.rows(QStringLiteral("SELECT athID, name FROM tb_Ath ORDER BY athID")); }
    QString sys(const QString &type, const QString &column = QStringLiteral("vval"))
    {
        return meet.value(QStringLiteral("SELECT %1 FROM tb_sys WHERE Type = '%2'").arg(column, type)).toString();
    }
};

QStringList hmColumn(frmHM &w, int col)
{
    QStringList out;
    for (int r = 1; r < w.fgHM()->model().rows(); ++r)
        out << w.fgHM()->model().text(r, col);
    return out;
}

} // namespace

TEST(FrmHM, ListsEveryNamedAthleteWithTheSettingsOfTheMeet)
{
    HmMeet m;
    MsgBoxHook boxes;
    frmHM w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("澄川田径运动会管理系统__号码编制"));
    EXPECT_EQ(w.lbN()->text(), QStringLiteral("一共有 6 名运动员"));
    EXPECT_EQ(hmColumn(w, frmHM::ColName), (QStringList{"赵", "孙", "钱", "李", "周", "吴"}));
    EXPECT_EQ(w.fgHM()->model().rowData(5).toLongLong(), 1002);
    // Ids of seven digits are no numbers yet: the column stays empty and the stored digits hold.
    EXPECT_EQ(hmColumn(w, frmHM::ColNumber), QStringList(6, QString()));
    EXPECT_EQ(w.upCS(0)->value(), 4);
    EXPECT_EQ(w.upCS(0)->minimum(), 2);
    EXPECT_EQ(w.txtFHM()->text(), QStringLiteral("1001"));
    EXPECT_EQ(w.lbZB(0)->text(), QStringLiteral("号码为 3 位数，其中："));
    EXPECT_EQ(w.lbZB(1)->text(), QStringLiteral("最前 1 位为组别序号"));
    EXPECT_EQ(w.lbZB(2)->text(), QStringLiteral("中间 1 位为组别内单位序号"));
    EXPECT_EQ(w.lbZB(3)->text(), QStringLiteral("末尾 1 位为单位内运动员序号"));
    // Two men and two women at most in a team row: men 0..5, women from the men's start + 2
    // to 10 − 2, so that no woman's number runs into the unit's digit. The stored starts of
    // four digits lie outside and give way to the least.
    EXPECT_EQ(w.upCS(4)->maximum(), 5);
    EXPECT_EQ(w.upCS(4)->value(), 0);
    EXPECT_EQ(w.upCS(5)->minimum(), 2);
    EXPECT_EQ(w.upCS(5)->maximum(), 8);
    EXPECT_EQ(w.upCS(5)->value(), 2);
    EXPECT_FALSE(w.chkUnUseHM()->isChecked());
    EXPECT_EQ(w.upUHM()->value(), 4);
    EXPECT_FALSE(w.cmdHMFW()->isHidden());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(FrmHM, AMeetWithoutAthletesSaysSoAndClosesWithoutWriting)
{
    FixtureMeet meet;
    AppContext ctx;
    MsgBoxHook boxes;
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('uHMWS', '4', '')")});
    auto *w = new frmHM(ctx, meet.da(), EntriesWindowContext{&ctx, nullptr, {}});
    EXPECT_FALSE(w->lbNoData()->isHidden());
    EXPECT_EQ(w->lbNoData()->text(), QStringLiteral("抱歉，无运动员数据！"));
    EXPECT_TRUE(w->fgHM()->isHidden());
    EXPECT_TRUE(w->fraJDHM()->isHidden() || !w->fraJDHM()->isVisibleTo(w));
    EXPECT_TRUE(w->close());
    delete w;
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT Type FROM tb_sys")), QStringList{"uHMWS"});
}

TEST(FrmHM, SimpleNumberingRewritesTheIdsAndKeepsTheSettings)
{
    HmMeet m;
    MsgBoxHook boxes;
    frmHM w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    w.upCS(0)->setValue(3);
    w.txtFHM()->setText(QStringLiteral("101"));
    w.upCS(1)->setValue(2);
    w.upCS(3)->setValue(1);
    w.cmdAutoHMA()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("编号成功！"));
    EXPECT_EQ(hmColumn(w, frmHM::ColNumber), (QStringList{"101", "102", "104", "105", "108", "111"}));
    EXPECT_EQ(m.ids(), (QStringList{"101|赵", "102|孙", "104|钱", "105|李", "108|周", "111|吴"}));
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT athID FROM tb_Sign")).toInt(), 101);
    EXPECT_EQ(m.sys(QStringLiteral("号码")), QStringLiteral("3,2,3,1,0,2,101,0"));
    EXPECT_EQ(m.ctx.AthNoDigits, 3);
    EXPECT_EQ(w.appliedDigits(), 3);

    // An overflow stops before anything changes.
    boxes.clear();
    w.txtFHM()->setText(QStringLiteral("995"));
    w.cmdAutoHMA()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("不能完成自动编号，请增加号码位数或调整其他参数设置！"));
    EXPECT_EQ(m.ids(), (QStringList{"101|赵", "102|孙", "104|钱", "105|李", "108|周", "111|吴"}));
    // A first number of zeros is refused.
    boxes.clear();
    w.txtFHM()->setText(QStringLiteral("000"));
    w.cmdAutoHMA()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("起始号码的数字不全为“0”！"));
}

TEST(FrmHM, GroupAndUnitNumberingSpellsGroupUnitAndAthlete)
{
    HmMeet m;
    MsgBoxHook boxes;
    frmHM w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    w.cmdAutoHMB()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("编号成功！"));
    // Men from 0, women from 2; 乙组's unit in group 2.
    EXPECT_EQ(m.ids(), (QStringList{"110|赵", "111|孙", "112|钱", "113|李", "120|周", "212|吴"}));
    EXPECT_EQ(w.upCS(0)->value(), 3);
    EXPECT_EQ(m.ctx.AthNoDigits, 3);
}

TEST(FrmHM, AListWithADuplicateIsRefusedStaleAndReloadedBeforeTheNextNumbering)
{
    HmMeet m;
    MsgBoxHook boxes;
    // A mixed athlete's block starts at the athlete part's 0, as the men's does at start 0.
    m.meet.addAthlete(1000006, 1001, QStringLiteral("郑"), QStringLiteral("混"));
    frmHM w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    ASSERT_EQ(w.upCS(4)->value(), 0);
    const QStringList before = m.ids();
    w.cmdAutoHMB()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("号码：110 被多次使用！"));
    EXPECT_EQ(m.ids(), before);
    EXPECT_TRUE(w.listStale());
    EXPECT_EQ(w.fgHM()->row(), 1);
    EXPECT_EQ(w.fgHM()->topRow(), 1);

    boxes.clear();
    w.upCS(0)->setValue(3);
    w.txtFHM()->setText(QStringLiteral("101"));
    w.cmdAutoHMA()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("编号成功！"));
    EXPECT_FALSE(w.listStale());
}

TEST(FrmHM, AHandEditTakesOnlyAFreeNumber)
{
    HmMeet m;
    MsgBoxHook boxes;
    frmHM w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    w.upCS(0)->setValue(3);
    w.txtFHM()->setText(QStringLiteral("101"));
    w.cmdAutoHMA()->click();
    boxes.clear();

    // Another athlete's number: refused, the cell restored.
    typeIntoCell(*w.fgHM(), 1, frmHM::ColNumber, QStringLiteral("102"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("号码：102 已被使用"));
    EXPECT_EQ(w.fgHM()->model().text(1, frmHM::ColNumber), QStringLiteral("101"));
    // Zero: refused as well.
    boxes.clear();
    typeIntoCell(*w.fgHM(), 1, frmHM::ColNumber, QStringLiteral("0"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(w.fgHM()->model().text(1, frmHM::ColNumber), QStringLiteral("101"));
    // A free number, typed short: padded, written at once, entries following.
    boxes.clear();
    typeIntoCell(*w.fgHM(), 1, frmHM::ColNumber, QStringLiteral("7"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(w.fgHM()->model().text(1, frmHM::ColNumber), QStringLiteral("007"));
    EXPECT_EQ(w.fgHM()->model().text(1, frmHM::ColAthID), QStringLiteral("7"));
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT athID FROM tb_Sign")).toInt(), 7);
}

// Once heats are drawn, the bibs stand in the start lists: a new numbering of everyone asks
// first (No keeps every bib and the list shows them), a number typed by hand too, and the
// athletes entered since are numbered alone after the highest bib, with no question.
TEST(FrmHM, OnceHeatsAreDrawnANewNumberingAsksAndTheAthletesWithoutABibAreNumberedAlone)
{
    HmMeet m;
    MsgBoxHook boxes;
    {
        frmHM first(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
        first.upCS(0)->setValue(3);
        first.txtFHM()->setText(QStringLiteral("101"));
        first.upCS(1)->setValue(2);
        first.upCS(3)->setValue(1);
        first.cmdAutoHMA()->click();
    }
    m.meet.addAthlete(1000010, 1001, QStringLiteral("冯"), QStringLiteral("男"));
    m.meet.addAthlete(1000011, 2001, QStringLiteral("陈"), QStringLiteral("女"));
    m.meet.addRound(1, m.meet.value(QStringLiteral("SELECT eventID FROM tb_Sign")).toInt(), 0, 1, 0, QStringLiteral("Y"));
    m.meet.exec({QStringLiteral("INSERT INTO tb_Result (athID, gID, eventID, roundID, sgID, LO, result)"
                                " SELECT athID, gID, eventID, 0, 1, 3, '12.34' FROM tb_Sign")});
    const QStringList numbered = m.ids();
    boxes.clear();

    frmHM w(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    EXPECT_EQ(w.lbN()->text(), QStringLiteral("一共有 8 名运动员，其中 2 名还没有号码"));
    EXPECT_TRUE(w.cmdNewHM()->isEnabled());
    EXPECT_EQ(w.focusWidget(), w.cmdNewHM()) << "the choice that keeps every bib is where the keyboard starts";

    // The same numbering again: 冯 takes 103, and four bibs after him would move.
    boxes.answer(MsgNo);
    w.cmdAutoHMA()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("特别提示"));
    EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgExclamation | MsgDefaultButton2);
    // The bibs as the bib cloths print them (the meet's four bib-cloth digits).
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("本次编号将改变 4 名运动员已有的号码：\r\n钱（一中） 0104 → 0105")))
        << boxes.shown()[0].prompt.toStdString();
    EXPECT_EQ(m.ids(), numbered);
    EXPECT_EQ(hmColumn(w, frmHM::ColNumber), (QStringList{"101", "102", "", "104", "105", "108", "111", ""}));

    boxes.clear();
    boxes.answer(MsgNo);
    typeIntoCell(*w.fgHM(), 1, frmHM::ColNumber, QStringLiteral("7"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("修改号码将改变 1 名运动员已有的号码：\r\n赵（一中） 0101 → 0007")));
    EXPECT_EQ(w.fgHM()->model().text(1, frmHM::ColNumber), QStringLiteral("101"));
    EXPECT_EQ(m.ids(), numbered);

    boxes.clear();
    w.cmdNewHM()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("编号成功！"));
    EXPECT_EQ(m.ids(), (QStringList{"101|赵", "102|孙", "104|钱", "105|李", "108|周", "111|吴", "112|冯", "113|陈"}));
    EXPECT_EQ(m.meet.value(QStringLiteral("SELECT athID FROM tb_Result")).toInt(), 101);
    EXPECT_EQ(w.lbN()->text(), QStringLiteral("一共有 8 名运动员"));
    EXPECT_FALSE(w.cmdNewHM()->isEnabled());
}

struct HmClosingCase {
    const char *name;
    bool numberFirst;      // number the list with three digits before closing
    bool noNumbers;        // "不需要右图…" checked
    int cloth;             // bib-cloth spinner
    QList<int> answers;    // answers to the questions asked
    QStringList questions; // the questions asked
    bool closes;
    QString uHMWS;         // the row's Name afterwards
};

class FrmHMClosing : public testing::TestWithParam<HmClosingCase> {};

TEST_P(FrmHMClosing, AsksWhatTheSettingsNeed)
{
    const HmClosingCase &c = GetParam();
    HmMeet m;
    MsgBoxHook boxes;
    auto *w = new frmHM(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    if (c.numberFirst) {
        w->upCS(0)->setValue(3);
        w->txtFHM()->setText(QStringLiteral("101"));
        w->cmdAutoHMA()->click();
    }
    boxes.clear();
    w->chkUnUseHM()->setChecked(c.noNumbers);
    w->upUHM()->setValue(c.cloth);
    for (const int a : c.answers)
        boxes.answer(a);
    EXPECT_EQ(w->close(), c.closes);
    QStringList asked;
    for (const ShownBox &b : boxes.shown())
        asked << b.prompt;
    EXPECT_EQ(asked, c.questions);
    EXPECT_EQ(m.sys(QStringLiteral("uHMWS"), QStringLiteral("Name")), c.uHMWS);
    if (c.closes)
        EXPECT_EQ(m.ctx.BibClothDigits, c.uHMWS.toInt());
    delete w;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrmHMClosing,
    testing::Values(
        HmClosingCase{"FewerClothDigitsAskedAndKept", true, false, 4, {MsgNo}, {"编排的运动员号码是 3 位的\r\n\r\n确定：号码布用号码的后 4 位吗？"}, false, "4"},
        HmClosingCase{"FewerClothDigitsConfirmed", true, false, 5, {MsgYes}, {"编排的运动员号码是 3 位的\r\n\r\n确定：号码布用号码的后 5 位吗？"}, true, "5"},
        HmClosingCase{"SameDigitsAskNothing", true, false, 3, {}, {}, true, "3"},
        // Ids not yet numbers: nothing to compare the cloth with.
        HmClosingCase{"UnnumberedAsksNothing", false, false, 6, {}, {}, true, "6"},
        HmClosingCase{"NoNumbersDeclined", false, true, 4, {MsgNo}, {"确定：运动会不使用号码？"}, false, "4"},
        HmClosingCase{"NoNumbersConfirmed", false, true, 4, {MsgYes}, {"确定：运动会不使用号码？"}, true, "0"}),
    [](const testing::TestParamInfo<HmClosingCase> &info) { return std::string(info.param.name); });

TEST(FrmHM, ClosingWritesTheAppliedDigitsAndTheFirstNumberRow)
{
    HmMeet m;
    MsgBoxHook boxes;
    m.meet.exec({QStringLiteral("DELETE FROM tb_sys WHERE Type = 'FPHM'")});
    auto *w = new frmHM(m.ctx, m.meet.da(), EntriesWindowContext{&m.ctx, nullptr, {}});
    w->upCS(0)->setValue(3);
    w->txtFHM()->setText(QStringLiteral("101"));
    w->cmdAutoHMA()->click();
    // Digits changed after the numbering go back to the applied ones.
    w->upCS(0)->setValue(5);
    w->upUHM()->setValue(3);
    boxes.clear();
    EXPECT_TRUE(w->close());
    delete w;
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(m.sys(QStringLiteral("号码")).section(QLatin1Char(','), 0, 0), QStringLiteral("3"));
    // The first-number box follows the digits spinner back to three digits.
    EXPECT_EQ(m.sys(QStringLiteral("FPHM")), QStringLiteral(",3,100"));
    EXPECT_EQ(m.sys(QStringLiteral("FPHM"), QStringLiteral("Name")), QStringLiteral("FPHM"));
}
