// Certificate printing on a small meet offscreen: the finished event-rounds of a unit, the
// scoring rows with relay runners opened from their leg order, ticks up to N, the results as the
// certificates print them, the documents of one event-round and of all, and the rounds marked
// printed.
#include "books/awardprint.h"
#include "books/ui/bookswindows.h"
#include "books/ui/frmaward.h"
#include "books/ui/frmawarddesign.h"
#include "core/codepage.h"
#include "docxbuilder.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "support/tempappfolder.h"

#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each number is 1000 plus the catalogue number that SetUp passes to addCatalogueEvent, so 1101
// belongs to 101 and 1160 to 160. Change both together, or the event-round loses its catalogue
// row.
constexpr int kSprint = 1101;  // 100米, standard, finished in the morning
constexpr int kJump = 1152;    // 跳远, standard field event, morning
constexpr int kRelay = 1141;   // 4×100米, a team event, afternoon
constexpr int kShot = 1160;    // 实心球, a custom field event, afternoon
constexpr int k400 = 1104;     // 400米 in two heats, afternoon, its certificates already printed

// The group's name holds a blank, so nothing may split the list's text at blanks.
const QString kGroup = QStringLiteral("高一 (1)");

// Every test gets a fresh meet, output folder and converter. SetUp fills the tables, and the tests
// then add designs or settings before they call open(), because the window is expected to show
// them as soon as it is up.
class FrmAwardTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, kGroup);
        // The units are replaced so that their date agrees with the fixed clock set below. Unit 1
        // is the morning and unit 2 the afternoon, which are the gcID values passed to round().
        meet.exec({QStringLiteral("DELETE FROM tb_GC"),
                   QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell) VALUES"
                                  " (1, '5月1日上午', '2026-05-01', '上午'), (2, '5月1日下午', '2026-05-01', '下午')")});
        // Only the first team has a full name, and its short name carries a "★". That makes the
        // full-name column worth showing and lets the relay test check what is printed for the
        // team.
        const int t1 = meet.addTeam(1, 1, QStringLiteral("一中★"), QStringLiteral("第一中学"));
        const int t2 = meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.addCatalogueEvent(141, QStringLiteral("男子"), QStringLiteral("4×100米"));
        meet.addCatalogueEvent(160, QStringLiteral("男子"), QStringLiteral("实心球"), QStringLiteral("田赛"));
        meet.addCatalogueEvent(104, QStringLiteral("男子"), QStringLiteral("400米"));
        // BZ = 1 makes an event standard. 160 is left out, so its result must print without a
        // unit. The field events also get a two-decimal result format.
        meet.exec({QStringLiteral("UPDATE tb_evID SET BZ = 1 WHERE evID IN (101, 152, 141, 104)"),
                   QStringLiteral("UPDATE tb_evID SET RF = '#.##' WHERE evID IN (152, 160)"),
                   QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 141")});
        // The arguments are event, unit, position in the unit, heats and, for the 400 m alone, a
        // JZ of 2, which puts it in the printed view.
        round(kSprint, 1, 1, 1);
        round(kJump, 1, 2, 1);
        round(kRelay, 2, 1, 1);
        round(kShot, 2, 2, 1);
        round(k400, 2, 3, 2, 2);

        // 100 m: places 1, 2, 3, 3, 5 and one without points.
        const QList<std::tuple<int, const char *, int, const char *>> sprint{
            {101, "张一", 1, "10.11"}, {102, "李二", 2, "10.10"}, {103, "王三", 3, "10.95"},
            {104, "赵四", 3, "10.95"}, {105, "钱五", 5, "11.20"}, {106, "孙六", 9, "12.00"}};
        // Odd numbers go to the first team and even ones to the second. Points are 9 minus the
        // place, so place 3 earns 6; the runner in place 9 gets 0 and must be missing from the
        // certificate rows.
        for (const auto &[id, name, place, result] : sprint) {
            meet.addAthlete(id, id % 2 ? t1 : t2, QString::fromUtf8(name));
            score(kSprint, id, place, QString::fromUtf8(result), place < 9 ? 9 - place : 0);
        }
        // A single athlete with an identity number and a coach is enough to make those two columns
        // appear for the sprint.
        meet.exec({QStringLiteral("UPDATE tb_Ath SET s = '110101200801010011', ATeacher = '王老师' WHERE athID = 101")});
        meet.addAthlete(111, t1, QStringLiteral("跳远甲"));
        score(kJump, 111, 1, QStringLiteral("6.45"), 9);
        meet.addAthlete(121, t2, QStringLiteral("投掷乙"));
        score(kShot, 121, 1, QStringLiteral("9.50"), 9);
        meet.addAthlete(131, t2, QStringLiteral("四百丙"));
        score(k400, 131, 1, QStringLiteral("50.11"), 9);

        // The relay: 一中 (team entry -1) with its four runners, 二中 (-2) without a leg order.
        meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex) VALUES (-1, %1, '', '男'), (-2, %2, '', '男')")
                       .arg(t1).arg(t2)});
        // Team results hang on the negative athlete numbers inserted just above, so a relay result
        // has no runner of its own; the runners are reached through the leg order.
        score(kRelay, -1, 1, QStringLiteral("44.00"), 9);
        score(kRelay, -2, 2, QStringLiteral("45.10"), 7);
        // Stored last leg first: the rows still follow the leg order.
        for (int leg = 4; leg >= 1; --leg) {
            meet.addAthlete(140 + leg, t1, QStringLiteral("接力%1").arg(leg));
            // TathID -1 ties each runner to the first team's entry, and bc holds the leg. Leg 3 is
            // athlete 143. The second team gets no such rows on purpose.
            meet.exec({QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc, TathID)"
                                      " VALUES (1, %1, 6, %2, %3, %4, -1)")
                           .arg(kRelay).arg(t1).arg(140 + leg).arg(leg)});
        }
        // Athlete 142 runs the second leg, so the relay test looks for this number in the second
        // row.
        meet.exec({QStringLiteral("UPDATE tb_Ath SET s = '110101200801010042' WHERE athID = 142")});

        books.ctx = &ctx;
        books.bridge = &converter.bridge;
        // The clock is fixed at 9:30 on the day of both units, so the window picks the morning
        // whenever the tests run.
        books.now = [] { return QDateTime(QDate(2026, 5, 1), QTime(9, 30)); };
        ctx.CurGameName = QStringLiteral("春季田径运动会");
        ctx.BibClothDigits = 3;
    }

    // A final in the unit at position timeID, finished with its certificates to print; with
    // two heats, heat 100 stands for the round.
    void round(int eventID, int gcID, int timeID, int heats, int JZ = 1)
    {
        meet.addGroupEvent(1, eventID);
        meet.addRound(1, eventID, 6, heats, gcID, QStringLiteral("Y"));
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '决赛', timeID = %1 WHERE eventID = %2").arg(timeID).arg(eventID)});
        for (int h = 1; h <= heats; ++h)
            meet.addHeat(1, eventID, 6, h);
        // The extra heat is added only when there are several, so the 400 m has the heats 1, 2 and
        // 100, while the other events have heat 1 alone.
        if (heats > 1)
            meet.addHeat(1, eventID, 6, 100);
        // This must come after the heats are added, since an UPDATE touches only rows that already
        // exist. It sets every heat of the event, heat 100 included.
        meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'CJ', JZ = %1 WHERE eventID = %2").arg(JZ).arg(eventID)});
    }
    // The place goes into both pos and mpos, because %5 occurs twice. The result is put between
    // quotes as it stands, so it must not hold an apostrophe. Every result lands in heat 1, also
    // for the 400 m.
    void score(int eventID, qint64 athID, int place, const QString &result, double points)
    {
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO, result, pos, mpos, score)"
                                  " VALUES (1, %1, 6, %2, 1, %3, '%4', %5, %5, %6)")
                       .arg(eventID).arg(athID).arg(athID % 100).arg(result).arg(place).arg(points)});
    }
    // Paper0 and lb0 form the individual design, Paper1 and lb1 the team design. AwardDate lies
    // one day before the fixed clock. The two lb0 rows give two text frames on each individual
    // certificate, at 1 cm across and 2 cm or 4 cm down.
    void storeDesigns()
    {
        meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES"
                                  " (0, 'Paper0', '32K|1|184|130'), (1, 'lb0', '567|1134|2835|567|[姓名] [名次]|宋体|20|1|0|255|2'),"
                                  " (2, 'lb0', '567|2268|5669|567|[项目] [成绩] [组别]|宋体|16|0|0|0|0'),"
                                  " (3, 'Paper1', '32K|1|184|130'), (4, 'lb1', '567|1134|2835|567|[单位全名] [姓名]|宋体|20|1|0|255|2'),"
                                  " (5, 'AwardDate', '2026-04-30 10:00:00')")});
    }
    // The window is shown at once because the tests ask isVisible() of its controls, and Qt
    // reports a child of a hidden window as not visible.
    std::unique_ptr<frmAward> open()
    {
        auto w = std::make_unique<frmAward>(books, meet.da());
        w->show();
        return w;
    }
    // The position in rounds() is also the position in the event list, which choose() relies on.
    // The result is -1 when the event is not listed in the current view.
    static int itemOf(const frmAward &w, int eventID)
    {
        for (int i = 0; i < w.rounds().size(); ++i)
            if (w.rounds().at(i).round.eventID == eventID)
                return i;
        return -1;
    }
    // A failed ASSERT here leaves only this helper. The calling test goes on with whatever item
    // was chosen before, so its later failures may merely follow from this one.
    static void choose(frmAward &w, int eventID)
    {
        const int i = itemOf(w, eventID);
        ASSERT_GE(i, 0);
        w.cpXM()->setListIndex(i);
    }
    // Reads the data rows only, skipping the fixed heading rows. The tick column has a check state
    // and no text to compare, so it is turned into "√" or an empty string.
    static QStringList column(const frmAward &w, int col)
    {
        QStringList out;
        const GridModel &g = w.fgAward()->model();
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            out << (col == AwTick ? (g.check(r, col) == GridCheck::Checked ? QStringLiteral("√") : QString()) : g.text(r, col));
        return out;
    }
    // Returns the exported document as text decoded from GB18030. A file that cannot be opened
    // gives an empty string, so a missing export shows up as a failed count or contains check.
    QString exported(const QString &name) const
    {
        QFile f(QDir(ctx.OutPath).filePath(QStringLiteral("奖状/") + name));
        return f.open(QIODevice::ReadOnly) ? fromGb18030(f.readAll()) : QString();
    }

    // The order of these members matters: ctx is built from folder, and converter from both, and
    // C++ initialises members in the order they are declared.
    FixtureMeet meet;
    TempAppFolder folder;
    AppContext ctx = folder.context();
    CopyingBridge converter{ctx, folder.file(QStringLiteral("fakeconv"))};
    MsgBoxHook boxes;
    BooksWindowContext books;
};

TEST_F(FrmAwardTest, TheMorningsUnitListsItsFinishedRoundsAndAPrintedViewItsOwn)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), ctx.SoftTitle + QStringLiteral("__奖状打印"));
    // Two units plus the entry for all of them, which comes last at index 2.
    ASSERT_EQ(w->cpRQ()->ListCount(), 3);
    EXPECT_EQ(w->cpRQ()->Text(), QStringLiteral("5月1日上午")) << "today's morning at 9:30";
    EXPECT_EQ(w->cpRQ()->List(2), QStringLiteral("全部竞赛单元"));
    ASSERT_EQ(w->cpXM()->ListCount(), 2);
    // The group padded to 12 bytes: "高一 (1)" is 8.
    EXPECT_EQ(w->cpXM()->List(0), kGroup + QStringLiteral("    男子  100米"));
    EXPECT_EQ(w->cpXM()->List(1), kGroup + QStringLiteral("    男子  跳远"));
    EXPECT_TRUE(w->cmdDone()->isEnabled());

    // The afternoon: the relay and the custom event by their position; the 400 m is printed.
    w->cpRQ()->setListIndex(1);
    ASSERT_EQ(w->rounds().size(), 2);
    EXPECT_EQ(w->rounds().at(0).round.eventID, kRelay);
    EXPECT_EQ(w->rounds().at(1).round.eventID, kShot);
    w->optPrinted()->setChecked(true);
    ASSERT_EQ(w->rounds().size(), 1) << "seen through heat 100 of its two heats";
    EXPECT_EQ(w->rounds().at(0).round.eventID, k400);
    EXPECT_FALSE(w->cmdDone()->isEnabled()) << "only in the not-printed view";
    EXPECT_TRUE(w->cmdExport()->isEnabled());

    // A unit with nothing finished.
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID = %1").arg(k400)});
    // Switching away and back makes the window read the rounds again. Checking a radio button that
    // is already checked emits no signal, so the changed state would go unnoticed.
    w->optNotPrinted()->setChecked(true);
    w->optPrinted()->setChecked(true);
    EXPECT_TRUE(w->lbNoData()->isVisible());
    EXPECT_FALSE(w->fgAward()->isVisible());
    EXPECT_FALSE(w->cpXM()->isVisible());
    for (QPushButton *b : {w->cmdExport(), w->cmdExportAll(), w->cmdDone()})
        EXPECT_FALSE(b->isEnabled()) << b->text().toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
}

TEST_F(FrmAwardTest, PlacesTickUpToNAndResultsFollowTheFormats)
{
    // The stored value holds N, the hand-time switch and the Chinese-unit switch, in that order.
    // Here that means three places, hand times on and units off.
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (-1, 'McSJCh', '3|1|0')")});
    auto w = open();
    EXPECT_TRUE(w->DipSJ);
    EXPECT_EQ(w->udN()->value(), 3);
    EXPECT_EQ(w->lbN()->text(), QStringLiteral("打印前 3 名"));
    choose(*w, kSprint);
    // Six results are stored but five rows are listed: the runner without points gets no
    // certificate.
    EXPECT_EQ(column(*w, AwPlace), (QStringList{"一", "二", "三", "三", "五"}));
    // The tick compares the place with N and does not count rows, so places 1, 2, 3 and 3 give
    // four ticks for N = 3.
    EXPECT_EQ(column(*w, AwTick), (QStringList{"√", "√", "√", "√", ""})) << "N = 3 ticks both thirds";
    EXPECT_EQ(column(*w, AwBib), (QStringList{"101", "102", "103", "104", "105"}));
    // Hand-timing format: hundredths above 0 raise the tenths.
    EXPECT_EQ(column(*w, AwResult), (QStringList{"10.2", "10.1", "11.0", "11.0", "11.2"}));
    // Columns with nothing to show stay hidden; the identity number and coach of one athlete show.
    const GridModel &g = w->fgAward()->model();
    EXPECT_TRUE(g.colHidden(AwGrade));
    EXPECT_TRUE(g.colHidden(AwStudentNo));
    EXPECT_FALSE(g.colHidden(AwIdNo));
    EXPECT_FALSE(g.colHidden(AwTeacher));
    EXPECT_FALSE(g.colHidden(AwFullTeam)) << "第一中学 differs from 一中★";

    // Changing N sets the ticks anew at once, without choosing the event again.
    w->udN()->setValue(1);
    EXPECT_EQ(column(*w, AwTick), (QStringList{"√", "", "", "", ""}));
    EXPECT_EQ(w->lbN()->text(), QStringLiteral("打印前 1 名"));
    // Only the tick column edits.
    EXPECT_FALSE(w->fgAward()->isCellEditable(1, AwName));
    EXPECT_TRUE(w->fgAward()->isCellEditable(2, AwTick));

    // A field event's results never become hand times.
    choose(*w, kJump);
    EXPECT_EQ(column(*w, AwResult), QStringList{"6.45"});
    // Column visibility is worked out again for each event: the identity column shown for the
    // sprint is hidden here, as the jumper has no number.
    EXPECT_TRUE(w->fgAward()->model().colHidden(AwIdNo));

    // The settings are checked after closing: the new N of 1 is stored and the two switches keep
    // their values.
    w->close();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT val FROM tb_Award WHERE Name = 'McSJCh'")), QStringList{"1|1|0"});
}

TEST_F(FrmAwardTest, ARelayTeamOpensIntoItsRunnersAndATeamWithoutLegOrderKeepsOneRow)
{
    auto w = open();
    w->cpRQ()->setListIndex(1);
    choose(*w, kRelay);
    // Four runners share their team's first place and the second team keeps one row, which makes
    // five rows.
    EXPECT_EQ(column(*w, AwPlace), (QStringList{"一", "一", "一", "一", "二"}));
    EXPECT_EQ(column(*w, AwName), (QStringList{"接力1", "接力2", "接力3", "接力4", ""}));
    EXPECT_EQ(column(*w, AwBib), (QStringList{"141", "142", "143", "144", ""}));
    EXPECT_EQ(column(*w, AwTeam), (QStringList{"一中★", "一中★", "一中★", "一中★", "二中"}));
    EXPECT_EQ(column(*w, AwResult), (QStringList{"44.00", "44.00", "44.00", "44.00", "45.10"}));
    EXPECT_EQ(column(*w, AwIdNo).value(1), QStringLiteral("110101200801010042"));
    EXPECT_EQ(column(*w, AwFullTeam).value(3), QStringLiteral("第一中学"));
    // The runners go with their team's tick.
    w->udN()->setValue(1);
    EXPECT_EQ(column(*w, AwTick), (QStringList{"√", "√", "√", "√", ""}));

    // Four team certificates, "★" taken out of the full name's fallback and the name.
    storeDesigns();
    // N is 1 at this point, so only the four runners' rows are ticked and the second team adds no
    // certificate.
    w->cmdExport_Click();
    const QString markup = exported(kGroup + QStringLiteral("    男子  4×100米.DOCX"));
    EXPECT_EQ(markup.count(QStringLiteral("<a>")), 4) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("v='第一中学 接力3'"))) << markup.toStdString();
    EXPECT_EQ(converter.opened.size(), 1) << "one event-round's document is opened";
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
}

TEST_F(FrmAwardTest, TheCertificateResultIsAHandTimeOnlyForTimesAndGetsItsUnitOnlyForStandardEvents)
{
    struct Case {
        const char *result;
        const char *mask;
        const char *hand;
    };
    // A hundredth above 0 raises the tenth, and the carry may run on: 3:59.91 becomes 3:60.0 and
    // so 4:00.0. Without minutes in the mask 59.95 stays 60.0. Text that is no time, and a mask
    // with one decimal, leave the result alone.
    const Case cases[] = {
        {"10.11", "##.##", "10.2"},      {"10.10", "##.##", "10.1"},       {"10.95", "##.##", "11.0"},
        {"3:59.91", "#:##.##", "4:00.0"}, {"59.95", "##.##", "60.0"},       {"9:59.95", "#:##.##", "10:00.0"},
        {"DNF", "##.##", "DNF"},          {"12.3", "##.#", "12.3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AwardHandTime(QString::fromUtf8(c.result), QString::fromUtf8(c.mask)), QString::fromUtf8(c.hand))
            << c.result;

    AwardEventRound track;
    track.standard = true;
    track.TF = QStringLiteral("径赛");
    // Each variant copies the one before and changes one property, so custom is a field event that
    // differs from field only in not being standard.
    AwardEventRound field = track;
    field.TF = QStringLiteral("田赛");
    AwardEventRound custom = field;
    custom.standard = false;
    EXPECT_EQ(AwardResultUnit(QStringLiteral("1:02:03.45"), track), QStringLiteral("1时02分03秒45"));
    EXPECT_EQ(AwardResultUnit(QStringLiteral("12.34"), track), QStringLiteral("12秒34"));
    EXPECT_EQ(AwardResultUnit(QStringLiteral("6.45"), field), QStringLiteral("6.45米"));
    EXPECT_EQ(AwardResultUnit(QStringLiteral("9.50"), custom), QStringLiteral("9.50"));
    EXPECT_EQ(AwardResultUnit(QString(), field), QString());
}

TEST_F(FrmAwardTest, AnExportFillsThePlaceholdersOfTheTickedRowsUnderChineseUnits)
{
    storeDesigns();
    // N is 2, hand times are off and Chinese units are on, so the sprint prints 10秒11 and not a
    // rounded time.
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (-1, 'McSJCh', '2|0|1')")});
    auto w = open();
    choose(*w, kJump);
    w->cmdExport_Click();
    const QString jump = exported(kGroup + QStringLiteral("    男子  跳远.DOCX"));
    EXPECT_EQ(jump.count(QStringLiteral("<a>")), 1);
    EXPECT_TRUE(jump.contains(QStringLiteral("v='跳远甲 一'"))) << jump.toStdString();
    EXPECT_TRUE(jump.contains(QStringLiteral("v='跳远 6.45米 高一 (1)'"))) << "the group whole, blank and all";
    // The stored paper size 184 by 130 is written as 18.4 by 13, a tenth of each value.
    EXPECT_TRUE(jump.contains(QStringLiteral("pT='18.4,13'")));

    // The custom event keeps its result; the 100 m's two ticked rows make two certificates.
    w->cpRQ()->setListIndex(1);
    choose(*w, kShot);
    w->cmdExport_Click();
    EXPECT_TRUE(exported(kGroup + QStringLiteral("    男子  实心球.DOCX")).contains(QStringLiteral("v='实心球 9.50 高一 (1)'")));
    w->cpRQ()->setListIndex(0);
    choose(*w, kSprint);
    // The operator clears the second row's tick: one certificate.
    ASSERT_TRUE(w->fgAward()->startEdit(2, AwTick));
    // Grid row 2 is the second runner, since row 0 holds the headings. N still stands at 2, so the
    // export must follow the ticks in the grid and not N.
    EXPECT_EQ(column(*w, AwTick), (QStringList{"√", "", "", "", ""}));
    w->cmdExport_Click();
    const QString sprint = exported(kGroup + QStringLiteral("    男子  100米.DOCX"));
    EXPECT_EQ(sprint.count(QStringLiteral("<a>")), 1);
    EXPECT_TRUE(sprint.contains(QStringLiteral("v='100米 10秒11 高一 (1)'"))) << sprint.toStdString();
    // Three single exports were made in this test, and each opened its own document.
    EXPECT_EQ(converter.opened.size(), 3);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
}

// N = 3 over places 1, 2, 3, 3, 5: four ticked rows, four pages, each frame where the design
// puts its text and every placeholder replaced.
TEST_F(FrmAwardTest, AConvertedExportHasOnePagePerTickedRowWithTheTextsInTheirFrames)
{
    storeDesigns();
    // Both switches are off, so the results must appear exactly as stored.
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (-1, 'McSJCh', '3|0|0')")});
    auto w = open();
    choose(*w, kSprint);
    w->cmdExport_Click();
    const QString target = ctx.OutPath + QStringLiteral("/奖状/") + kGroup + QStringLiteral("    男子  100米.DOCX");
    ASSERT_EQ(converter.opened, QStringList{target});

    const OfficeOpened opened = openedByOffice(target);
    ASSERT_TRUE(opened.reason.isEmpty()) << opened.reason.toStdString();
    QDomDocument doc;
    // The second argument turns on namespace processing, without which the elementsByTagNameNS
    // lookups below would find nothing.
    ASSERT_TRUE(doc.setContent(opened.documentXml, true));
    const QString ns = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
    QStringList texts;
    QList<QPoint> places;
    const QDomNodeList paragraphs = doc.elementsByTagNameNS(ns, QStringLiteral("p"));
    for (int i = 0; i < paragraphs.size(); ++i) {
        const QDomElement p = paragraphs.at(i).toElement();
        const QDomNodeList frame = p.elementsByTagNameNS(ns, QStringLiteral("framePr"));
        // Only paragraphs with a frame carry certificate text; the others would upset the pairing
        // of texts and positions.
        if (frame.isEmpty())
            continue;
        places << QPoint(frame.at(0).toElement().attributeNS(ns, QStringLiteral("x")).toInt(),
                         frame.at(0).toElement().attributeNS(ns, QStringLiteral("y")).toInt());
        QString text;
        const QDomNodeList runs = p.elementsByTagNameNS(ns, QStringLiteral("t"));
        // Word may split one line of text over several runs, so the pieces are joined before they
        // are compared.
        for (int k = 0; k < runs.size(); ++k)
            text += runs.at(k).toElement().text();
        texts << text;
    }
    EXPECT_EQ(texts, (QStringList{"张一 一", "100米 10.11 高一 (1)", "李二 二", "100米 10.10 高一 (1)", "王三 三",
                                  "100米 10.95 高一 (1)", "赵四 三", "100米 10.95 高一 (1)"}));
    // Each certificate adds two frames in design order, so even positions are the upper frame at 2
    // cm and odd ones the lower at 4 cm.
    for (int i = 0; i < places.size(); ++i)
        EXPECT_EQ(places.at(i), i % 2 ? QPoint(cmToTwips(1.0), cmToTwips(4.0)) : QPoint(cmToTwips(1.0), cmToTwips(2.0))) << i;
    // Pages can be counted only where Office is installed; elsewhere the texts and frames checked
    // above must do.
    if (opened.officeInstalled)
        EXPECT_EQ(opened.pages, 4);
}

TEST_F(FrmAwardTest, AKindWithoutDesignOpensTheDesignerAndTheFormatsComeBack)
{
    // Only the individual design, stamped yesterday, so the design's age is no reason to stop.
    storeDesigns();
    // With the team design gone, exporting a relay has nothing to print on, while the individual
    // design is still there.
    meet.exec({QStringLiteral("DELETE FROM tb_Award WHERE Name IN ('lb1', 'Paper1')")});
    auto w = open();
    w->cpRQ()->setListIndex(1);
    choose(*w, kRelay);
    w->cmdExport_Click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("请先设计 【团体项目】 奖状模板！"));
    EXPECT_EQ(boxes.shown().at(0).style, 64);
    EXPECT_FALSE(w->isVisible());
    // The designer is a separate top-level window that the export click opened, so it has to be
    // found among the application's windows.
    frmAwardDesign *designer = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<frmAwardDesign *>(top); d && d->isVisible())
            designer = d;
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->tag(), QStringLiteral("frmAward"));
    designer->chkHandTime()->setChecked(true);
    designer->close();
    // No event loop runs in the test, so deferred deletions are carried out by hand. Do not use
    // the designer pointer after this line, as the window may be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->DipSJ);
    EXPECT_EQ(w->rows().size(), 5) << "the round is listed again";
    // The export stopped before writing anything; a folder that was never created also gives an
    // empty list.
    EXPECT_TRUE(QDir(ctx.OutPath + QStringLiteral("/奖状")).entryList(QDir::Files).isEmpty());
}

TEST_F(FrmAwardTest, ExportingAllWritesOneDocumentPerRoundAndOpensOnlyTheFolder)
{
    storeDesigns();
    auto w = open();
    w->cpRQ()->setListIndex(2); // every unit
    // Sprint, jump, relay and shot; the 400 m is left out because its certificates are already
    // printed.
    ASSERT_EQ(w->rounds().size(), 4);
    QStringList folders;
    // The hook is replaced before the click so that the folder's path is recorded and no file
    // manager opens during the test.
    w->openFolder = [&folders](const QString &folder) { folders << folder; };
    // The answer must be ready before the click, because the question is asked while the export is
    // still running.
    boxes.answer(MsgYes);
    w->cmdExportAll_Click();
    QStringList files = QDir(ctx.OutPath + QStringLiteral("/奖状")).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 4) << files.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(converter.opened.isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("全部竞赛单元 未打印 项目的奖状 整体导出 完成！")));
    EXPECT_EQ(boxes.shown().at(0).style, 36);
    EXPECT_EQ(folders, QStringList{ctx.OutPath + QStringLiteral("/奖状")});
}

TEST_F(FrmAwardTest, PrintingDoneMarksEveryHeatAndTheLastItemLeavesNoData)
{
    auto w = open();
    w->cpRQ()->setListIndex(1);
    // The 400 m of two heats back to not printed: three items.
    meet.exec({QStringLiteral("UPDATE tb_SG SET JZ = 1 WHERE eventID = %1").arg(k400)});
    // Switching to the other view and back lists the rounds again, now with the 400 m at position
    // 3.
    w->optPrinted()->setChecked(true);
    w->optNotPrinted()->setChecked(true);
    ASSERT_EQ(w->rounds().size(), 3);
    choose(*w, k400);
    w->cmdDone_Click();
    // All three heats must change, 100 included: the printed view sees a round of several heats
    // through heat 100.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID || ':' || JZ FROM tb_SG WHERE eventID = %1 ORDER BY sgID").arg(k400)),
              (QStringList{"1:2", "2:2", "100:2"}));
    ASSERT_EQ(w->rounds().size(), 2);
    // The 400 m stood at index 2 of three items, so the choice falls back to index 1, the shot,
    // whose athlete is checked next.
    EXPECT_EQ(w->cpXM()->ListIndex(), 1) << "the last item removed: the one before it is chosen";
    EXPECT_EQ(w->rows().value(0).name, QStringLiteral("投掷乙"));
    // One click for each remaining round: the shot, then the relay.
    w->cmdDone_Click();
    w->cmdDone_Click();
    EXPECT_TRUE(w->rounds().isEmpty());
    EXPECT_TRUE(w->lbNoData()->isVisible());
    EXPECT_FALSE(w->cmdDone()->isEnabled());
    // Sprint and jump have one heat each and belong to the other unit, so exactly two rows must
    // still wait for printing.
    EXPECT_EQ(meet.count(QStringLiteral("tb_SG"), QStringLiteral("JZ = 1")), 2) << "the morning's rounds";
}

} // namespace
