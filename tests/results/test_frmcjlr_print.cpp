// Result entry's documents offscreen on the small result-entry meet: the single print marks only
// the heat shown, the combined print hands the shown heats to the sheets chooser without writing
// a state (also when the chooser fails) and keeps the chooser loaded, the Word announcement is
// written through the converter into the export folder; the print settings frame, the Excel
// hook, the following round's start list, record sheets and timing cards, the certificates and
// the video menu.
#include "results/ui/frmcjlr.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "results/resultdocs.h"
#include "results/resultentry.h"
#include "results/ui/frmsqtszr.h"
#include "support/copyingconverter.h"
#include "support/msgboxhook.h"
#include "resultentrymeettest.h"
#include "shownheat.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QXmlStreamReader>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <stdexcept>

namespace {

// Replaces the outside steps of printing with recorders: the table hook notes its job and the
// heats marked at that moment, and the converter copies markup instead of making a real document.
// The tests click the window's buttons and then compare the jobs, marks, files and states.
class FrmCjlrPrintTest : public ResultEntryMeetTest {
protected:
    void SetUp() override
    {
        // The base class comes first, because the folders below are built on the meet's own
        // folder.
        ResultEntryMeetTest::SetUp();
        ctx.setAppPath(meet.folder());
        ctx.CachePath = meet.folder() + QStringLiteral("/cache/");
        // Both folders are made here so that documents can be written into them at once.
        QDir().mkpath(ctx.CachePath);
        QDir().mkpath(ctx.OutPath);
        // The script lies in the meet's folder, where a test can replace it with one that does
        // more.
        converter = std::make_unique<CopyingBridge>(ctx, meet.folder() + QStringLiteral("/conv.sh"));
        context.ctx = &ctx;
        context.now = [] { return QDateTime::fromString(QStringLiteral("2026-05-01T10:00:00"), Qt::ISODate); };
        context.bridge = &converter->bridge;
        context.printResultTable = [this](QWidget *, const ResultTableJob &job) {
            jobs << job;
            // The marks are read inside the hook, at the moment of printing, since the window may
            // change them afterwards. A PS other than 0 marks a heat, and its value gives the
            // order.
            printed << meet.rows(QStringLiteral("SELECT eventID, roundID, sgID, PS FROM tb_SG WHERE PS <> 0 ORDER BY PS"));
        };
    }
    std::unique_ptr<frmCJLR> openOnHeat(const QString &heat, const QString &round = QStringLiteral("100米 预赛"),
                                        const QString &kind = QStringLiteral("径赛"))
    {
        auto w = std::make_unique<frmCJLR>(ctx, meet.da(), context);
        w->show();
        showHeatInWindow(*w, kind, round, heat);
        return w;
    }
    // A fixed order and an empty string for a missing state make two snapshots equal when no state
    // has changed between them.
    QStringList states()
    {
        return meet.rows(QStringLiteral("SELECT eventID, roundID, sgID, IFNULL(state, '') FROM tb_SG ORDER BY 1, 2, 3"));
    }

    AppContext ctx;
    MsgBoxHook boxes;
    std::unique_ptr<CopyingBridge> converter;
    ResultsWindowContext context;
    // Grows together with printed, one entry in both for each call of the hook.
    QList<ResultTableJob> jobs;
    QList<QStringList> printed;
};

TEST_F(FrmCjlrPrintTest, ASinglePrintMarksOnlyTheShownHeat)
{
    // Every heat starts with an old mark of 4, so the print has to clear the others as well as
    // mark its own.
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 4")});
    auto w = openOnHeat(QStringLiteral("2组"));
    // The four numbers are paper, margin, count and choice of rows. They reach the job below as
    // B5, 6 * 66.7 = 400.2, 2 and 1.
    w->entry().settings.print = AnnouncementPrint::fromText(QStringLiteral("1,6,2,1"));
    ASSERT_TRUE(w->cmdPrint()->isVisible());
    int asked = 0;
    w->documentGuard = [&asked](bool nextRoundOnly) {
        EXPECT_FALSE(nextRoundOnly);
        // The first call counts to 1 and refuses, the second counts to 2 and allows, so one guard
        // serves both clicks.
        return ++asked > 1;
    };
    w->cmdPrint()->click();
    EXPECT_TRUE(jobs.isEmpty()) << "the checks refused";
    w->cmdPrint()->click();
    ASSERT_EQ(jobs.size(), 1);
    // Event 1101, round 0, heat 2 with mark 1: nothing is left of the old marks.
    EXPECT_EQ(printed.at(0), QStringList{QStringLiteral("1101|0|2|1")});
    EXPECT_EQ(jobs.at(0), (ResultTableJob{1, QStringLiteral("B5"), 6 * 66.7, 1, 2}));
}

TEST_F(FrmCjlrPrintTest, TheCombinedPrintWritesNoStateAndKeepsTheChooserLoaded)
{
    // Finished before the window opens, so heat 1 is choosable beside the shown heat 2.
    ResultEntryMeet::setState(meet, 1101, 0, 1, QStringLiteral("CJ"));
    auto w = openOnHeat(QStringLiteral("2组"));
    const QStringList before = states();
    QString seenFrom;
    // The lambda stands in for the operator: it shows the chooser, ticks, prints and closes. It
    // runs inside the click on cmdPrintR, so everything it notes is there when click() returns.
    w->runChooser = [&](frmSQTSZR &chooser) {
        seenFrom = chooser.FromCJLR;
        EXPECT_EQ(states(), before) << "nothing is written around the chooser";
        // The finished heat 1 and the shown heat 2 may be ticked; heat 3 not.
        ASSERT_GE(chooser.rows().size(), 3);
        EXPECT_TRUE(chooser.rows().at(0).choosable());
        EXPECT_TRUE(chooser.rows().at(1).choosable());
        EXPECT_FALSE(chooser.rows().at(2).choosable());
        chooser.show();
        // Choosing all rows ticks the choosable ones, which is why heats 1 and 2 are printed with
        // marks 1 and 2 and heat 3 is not.
        chooser.selection_Click(frmSQTSZR::SelAll);
        chooser.cmdResult()->click();
        chooser.close();
    };
    w->cmdPrintR()->click();
    EXPECT_EQ(seenFrom, QStringLiteral("In"));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(printed.at(0), (QStringList{QStringLiteral("1101|0|1|1"), QStringLiteral("1101|0|2|2")}));
    EXPECT_EQ(states(), before);
    ASSERT_NE(w->sheetChooser(), nullptr) << "left loaded";
    EXPECT_FALSE(w->sheetChooser()->isVisible());
    // The value is "In" while the chooser runs and "Out" once it has come back, although the
    // object itself is kept.
    EXPECT_EQ(w->sheetChooser()->FromCJLR, QStringLiteral("Out"));

    // A chooser that fails leaves every state as it was and says so.
    w->runChooser = [](frmSQTSZR &) { throw std::runtime_error("boom"); };
    // The exception must be caught within the click. Its text goes into the box as the
    // description, with 0 as the number.
    w->cmdPrintR()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("操作不成功\r\n\r\nErr.Number：0\r\n\r\nErr.Description：boom"));
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("PrintResult"));
    EXPECT_EQ(states(), before);
}

TEST_F(FrmCjlrPrintTest, TheWordAnnouncementIsConvertedIntoTheExportFolderAndOpened)
{
    auto w = openOnHeat(QStringLiteral("1组"));
    EXPECT_FALSE(w->imgWord()->isHidden());
    w->imgWord_Click();
    // The file name is put together from the group, sex, event, round and heat that are shown.
    const QString target = ctx.OutPath + QStringLiteral("/成绩公告 甲组 男子 100米 预赛 1组.DOCX");
    EXPECT_EQ(converter->opened, QStringList{target});
    // The converter copies its input, so the file with the DOCX name holds the markup itself and
    // can be searched as bytes.
    QFile produced(target);
    ASSERT_TRUE(produced.open(QIODevice::ReadOnly));
    const QByteArray bytes = produced.readAll();
    EXPECT_TRUE(bytes.contains("<g")) << "the heat's block";
    EXPECT_TRUE(bytes.contains("pT='A4'"));
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The window must take input again when the conversion is over, and success shows no box.
    EXPECT_TRUE(w->isEnabled());
}


TEST_F(FrmCjlrPrintTest, TheSettingsFrameKeepsThePrintSettings)
{
    auto w = openOnHeat(QStringLiteral("1组"));
    // The settings are put straight into the entry object, so the change handler is called next to
    // bring them into the controls.
    w->entry().settings.print = AnnouncementPrint::fromText(QStringLiteral("0,8,3,2"));
    w->cpXZ_Change();
    // Not a final: "有得分的" cannot be chosen, and shows as "有信息的" until it can.
    EXPECT_FALSE(w->optPrintR(2)->isEnabled());
    EXPECT_TRUE(w->optPrintR(1)->isChecked());
    EXPECT_TRUE(w->imgDCSZ()->isVisible());
    w->imgDCSZ()->click();
    EXPECT_TRUE(w->fPrintResultCS()->isVisible());
    EXPECT_FALSE(w->fPrintR()->isEnabled());
    EXPECT_EQ(w->cpPaper()->ListIndex(), 0);
    // The margin is kept in tenths: 8 is shown as 0.8, and four steps up make it 12, shown as 1.2.
    EXPECT_EQ(w->lbTB()->text(), QStringLiteral("0.8"));
    w->cpPaper()->setListIndex(1);
    w->UpDownTB()->stepBy(4);
    EXPECT_EQ(w->lbTB()->text(), QStringLiteral("1.2"));
    w->UpDownN()->setValue(5);
    w->cmdPRCS_OK()->click();
    EXPECT_FALSE(w->fPrintResultCS()->isVisible());
    EXPECT_TRUE(w->fPrintR()->isEnabled());
    // Paper index 1, margin 12, count 5. The last number stays 2 although option 1 is the one
    // ticked.
    EXPECT_EQ(w->entry().settings.print.text(), QStringLiteral("1,12,5,2")) << "the saved rows choice stays";
    w->cmdPrint()->click();
    ASSERT_EQ(jobs.size(), 1);
    // The job gets 1 for the rows, the choice that can be used here, while the saved text keeps 2.
    // The margin is 12 * 66.7 = 800.4.
    EXPECT_EQ(jobs.at(0), (ResultTableJob{1, QStringLiteral("B5"), 12 * 66.7, 1, 5}));
    // Written when the window closes.
    w->close();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_SYS WHERE Type = 'Print' AND Name = 'Result'")),
              QStringList{QStringLiteral("1,12,5,2")});
}

TEST_F(FrmCjlrPrintTest, TheExcelResultsGoThroughTheirHookAndTheDrawColumnGoes)
{
    {
        // This window is made before the hook is set and is gone at the end of the block, so the
        // hidden button belongs to a context without an Excel writer.
        auto w = openOnHeat(QStringLiteral("2组"));
        EXPECT_TRUE(w->imgExcel()->isHidden()) << "no spreadsheet writer yet";
    }
    QList<ResultXlsxJob> exported;
    context.exportResultXlsx = [&](QWidget *, const ResultXlsxJob &job) {
        exported << job;
        // The hook adds the ctID column during the export, so that the check at the end can show
        // the window dropping it again.
        meet.exec({QStringLiteral("ALTER TABLE tb_Team ADD COLUMN ctID INTEGER")});
        return true;
    };
    // The slash in the event name would act as a folder separator in a file name.
    meet.exec({QStringLiteral("UPDATE tb_evID SET event = '100/200米' WHERE evID = 101")});
    auto w = openOnHeat(QStringLiteral("2组"), QStringLiteral("100/200米 预赛"));
    ASSERT_FALSE(w->imgExcel()->isHidden());
    int asked = 0;
    w->documentGuard = [&asked](bool nextRoundOnly) {
        EXPECT_FALSE(nextRoundOnly);
        return ++asked > 1;
    };
    w->imgExcel()->click();
    EXPECT_TRUE(exported.isEmpty()) << "the checks refused";
    w->imgExcel()->click();
    ASSERT_EQ(exported.size(), 1);
    EXPECT_EQ(exported.at(0).gerID, ResultEntryMeet::gerID(ResultEntryMeet::e100, 0));
    EXPECT_EQ(exported.at(0).sgID, 2);
    // If the slash had stayed in the name, the path would have one folder more than the export
    // folder.
    EXPECT_EQ(QFileInfo(exported.at(0).target).path(), ctx.AppPath + QStringLiteral("/导出的文件"));
    EXPECT_TRUE(meet.rows(QStringLiteral("SELECT name FROM pragma_table_info('tb_Team') WHERE name = 'ctID'")).isEmpty());
}

TEST_F(FrmCjlrPrintTest, TheFollowingRoundsStartListRecordSheetsAndTimingCards)
{
    QList<QStringList> lists;
    QList<RecordSheetsJob> sheets;
    QStringList marks;
    QList<TimingCardsJob> cards;
    context.makeRecordSheets = [&](QWidget *, const RecordSheetsJob &job) {
        sheets << job;
        // Read inside the hook, for the same reason as in the fixture: the marks count at the
        // moment the sheets are made.
        marks = meet.rows(QStringLiteral("SELECT eventID, roundID, sgID, PS FROM tb_SG WHERE PS <> 0"));
    };
    context.makeTimingCards = [&](QWidget *, const TimingCardsJob &job) { cards << job; };
    // Athlete 101 gets a result in round 0, and the mark of 7 is put on every heat, those of round
    // 0 included, so leftovers would be seen in the marks.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '11.50' WHERE athID = 101 AND roundID = 0"),
               QStringLiteral("UPDATE tb_SG SET PS = 7")});
    // Athletes 101 and 103 are put into heat 1 of round 6, in lanes 4 and 5. Only the first of
    // them has a result from the earlier round.
    ResultEntryMeet::result(meet, ResultEntryMeet::e100, 6, 1, 4, 101);
    ResultEntryMeet::result(meet, ResultEntryMeet::e100, 6, 1, 5, 103);
    auto w = openOnHeat(QStringLiteral("综合"));
    QList<bool> guards;
    w->documentGuard = [&guards](bool nextRoundOnly) {
        guards << nextRoundOnly;
        return true;
    };
    // The hook flattens its arguments into one list of strings, heading values first and then one
    // joined line for each row, so that a single comparison covers the call.
    w->printNextRoundList = [&](const QString &title, const QList<NextRoundEntry> &rows, const QString &time,
                                const QString &paper, double margin) {
        QStringList list{title, time, paper, QString::number(margin)};
        for (const NextRoundEntry &e : rows)
            list << QStringList{QString::number(e.heat), e.lane, e.name, e.team, e.result}.join(QLatin1Char('|'));
        lists << list;
    };
    ASSERT_TRUE(w->fraHJSC()->isVisible());
    ASSERT_TRUE(w->cmdPrintCSMD()->isVisible());
    w->cmdPrintCSMD()->click();
    ASSERT_EQ(lists.size(), 1);
    // The result beside a name is the one from the round before: 11.50 for lane 4 and nothing for
    // lane 5. The margin is 8 * 66.7 = 533.6.
    EXPECT_EQ(lists.at(0), (QStringList{QStringLiteral("甲组 男子 100米 决赛"), QStringLiteral("5月1日星期五下午  15:00"),
                                        QStringLiteral("A4"), QString::number(8 * 66.7), QStringLiteral("1|4|百米0|一中|11.50"),
                                        QStringLiteral("1|5|百米2|一中|")}));

    ASSERT_TRUE(w->cmdHJTable()->isVisible());
    w->cmdHJTable()->click();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(marks, QStringList{QStringLiteral("1101|6|1|1")}) << "only the following round's heats";
    EXPECT_EQ(sheets.at(0), (RecordSheetsJob{QStringLiteral("A4"), ctx.OutPath + QStringLiteral("/记录表  1.甲组 男子 100米 决赛.DOCX"),
                                             2, false, true, false}))
        << "a track round carries no qualifying attempts, though the setting is ticked";

    ASSERT_TRUE(w->cmdJSCard()->isVisible());
    w->cmdJSCard()->click();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.at(0).cardCode, QStringLiteral("1"));
    EXPECT_EQ(cards.at(0).roundKey, QString::number(ResultEntryMeet::gerID(ResultEntryMeet::e100, 6)));
    // Three buttons were clicked, and each called the guard once with true.
    EXPECT_EQ(guards, (QList<bool>{true, true, true})) << "ranking and grouping only";
}

TEST_F(FrmCjlrPrintTest, PlaceCertificatesFollowTheDesignAndAMissingDesignOpensTheDesigner)
{
    int designer = 0;
    context.certificateDesigner = [&designer](frmCJLR &) { ++designer; };
    // Places come from the numbers: 105 - 104 = 1 and 106 - 104 = 2, with scores of 9 and 8. The
    // name given to 105 next holds an apostrophe and angle brackets, which have to survive the
    // markup.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = CASE athID WHEN 105 THEN '07.10' WHEN 106 THEN '06.90' ELSE '06.50' END,"
                              " pos = athID - 104, mpos = athID - 104, pp = athID - 104, score = 10 - (athID - 104)"
                              " WHERE eventID = 1152"),
               QStringLiteral("UPDATE tb_Ath SET name = 'O''Neil<1>' WHERE athID = 105"),
               QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (1, 'AwardDate', '2026-04-30'),"
                              " (2, 'McSJCh', '2|0|0')")});
    ResultEntryMeet::setState(meet, ResultEntryMeet::jump, 6, 1, QStringLiteral("CJ"));
    auto w = openOnHeat(QStringLiteral("1组"), QStringLiteral("跳远 决赛"), QStringLiteral("田赛"));
    // Switching to the finished rounds reads the lists again, so the long jump final has to be
    // searched for and chosen once more below.
    w->optCJ(2)->click();
    for (int i = 0; i < w->cpXM()->ListCount(); ++i)
        if (w->cpXM()->List(i).simplified().endsWith(QStringLiteral("跳远 决赛")))
            w->cpXM()->setListIndex(i);
    ASSERT_TRUE(w->cmdJZPrint()->isVisible());
    w->cmdJZPrint()->click();
    ASSERT_EQ(boxes.shown().size(), 1) << boxes.shown().at(0).prompt.toStdString();
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("请先设计【个人项目】奖状模板！"));
    // Without a design the click shows the box, calls the designer once and opens no document.
    EXPECT_EQ(designer, 1);
    EXPECT_TRUE(converter->opened.isEmpty());

    // The design line holds numbers and a text with placeholders for name and place. The paper
    // size of 297 by 210 appears in the markup as 29.7 and 21.
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (3, 'lb0', '567|1134|2835|567|[姓名] 第[名次]名|0|0|0|0|255'),"
                              " (4, 'Paper0', '0|0|297|210')")});
    w->show();
    w->cmdJZPrint()->click();
    const QString target = ctx.OutPath + QStringLiteral("/奖状  甲组 男子 跳远 决赛.DOCX");
    ASSERT_EQ(converter->opened, QStringList{target});
    QFile produced(target);
    ASSERT_TRUE(produced.open(QIODevice::ReadOnly));
    // The markup is written in code page 936 and must be decoded from it before Chinese text can
    // be compared.
    const QString markup = fromCp936(produced.readAll());
    EXPECT_TRUE(markup.contains(QStringLiteral("pT='29.7,21'"))) << markup.toStdString();
    // The setting '2|0|0' limits the certificates to two places, so the third athlete gets none.
    EXPECT_EQ(markup.count(QStringLiteral("<a>")), 2) << "two certificate places";
    // Reading the markup as XML undoes its escapes, so the name must come back exactly as stored.
    QXmlStreamReader xml(markup);
    QStringList texts;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("p"))
            texts << xml.attributes().value(QStringLiteral("v")).toString();
    // The place is written as a Chinese numeral, so 1 gives 第一名 and 2 gives 第二名.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("O'Neil<1> 第一名"), QStringLiteral("跳远1 第二名")}));
}

TEST_F(FrmCjlrPrintTest, ResultCertificatesAskWhichGradedRows)
{
    {
        auto w = openOnHeat(QStringLiteral("1组"));
        EXPECT_FALSE(w->cmdZM()->isVisible()) << "no grades in the group";
    }
    meet.exec({QStringLiteral("INSERT INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel) VALUES (1, 3, 'J1', '一级', 6, 1)"),
               QStringLiteral("INSERT INTO tb_evDJ (evID, Mode, WJ, DJ, J1, J2, J3, SJ) VALUES (101, '电计', '', '', '10.60', '', '', '')"),
               QStringLiteral("UPDATE tb_Result SET result = '10.50', isDJ = 'J1' WHERE athID IN (101, 102)")});
    // The converter copies the markup and names the template it was given.
    {
        QFile script(meet.folder() + QStringLiteral("/conv.sh"));
        // The script is overwritten in place, which keeps the file's permission bits as they were.
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(script.write("#!/bin/sh\ncp \"$1\" \"$3\"\necho \"$2\" >> \"$3\"\n"), 0);
    }
    auto w = openOnHeat(QStringLiteral("1组"));
    ASSERT_TRUE(w->cmdZM()->isVisible());
    const QString target = ctx.AppPath + QStringLiteral("/成绩证明/") + w->cpRQ()->Text() + QStringLiteral(" 径赛 甲组 男子 100米 预赛-1组.DOCX");
    // Counts the certificates in the file and gives -1 when there is no file, so that no document
    // can be told from an empty one.
    auto certificates = [&target]() {
        QFile produced(target);
        if (!produced.open(QIODevice::ReadOnly))
            return -1;
        return int(QString::fromUtf8(produced.readAll()).count(QStringLiteral("<a ")));
    };
    // Makes the first athlete current, since the answer No prints the current row alone.
    w->fgCJ()->select(1, frmCJLR::ColName);
    struct Step {
        int answer;
        int written;
    };
    // Two athletes have the grade: Yes writes both, No writes one, and Cancel writes no file at
    // all.
    for (const Step &step : {Step{MsgYes, 2}, Step{MsgNo, 1}, Step{MsgCancel, -1}}) {
        // The last step's file is removed first, otherwise Cancel would find the one that No had
        // left.
        QFile::remove(target);
        boxes.clear();
        boxes.answer(step.answer);
        w->cmdZM()->click();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown().at(0).prompt.startsWith(QStringLiteral("多名运动员达等级，全部生成？")));
        EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("【取消】：都不生成")));
        EXPECT_EQ(certificates(), step.written) << step.answer;
    }
    QFile produced(target);
    // Cancel left no file behind, so the document is made once more for the checks of its content.
    boxes.answer(MsgYes);
    w->cmdZM()->click();
    ASSERT_TRUE(produced.open(QIODevice::ReadOnly));
    const QByteArray bytes = produced.readAll();
    const QString text = fromCp936(bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("e='男 100米'"))) << text.toStdString();
    // The time is 09:00 and not the fixed clock's 10:00, so it does not come from the clock.
    EXPECT_TRUE(text.contains(QStringLiteral("d='2026年05月01日 09:00'")));
    // The script adds the template's path as UTF-8 after markup in code page 936, so the path is
    // searched for in the raw bytes.
    EXPECT_TRUE(bytes.contains(QStringLiteral("/成绩证明/模板/成绩证明-径赛.docx").toUtf8())) << "the track template";
    EXPECT_TRUE(w->isEnabled());
}

TEST_F(FrmCjlrPrintTest, TheVideoMenuSaysWhichFileIsMissing)
{
    auto w = openOnHeat(QStringLiteral("1组"));
    ASSERT_FALSE(w->imgV()->isHidden());
    const QList<QAction *> items = w->videoMenu()->actions();
    // The first of the seven entries is a heading that cannot be chosen, so the videos start at
    // index 1.
    ASSERT_EQ(items.size(), 7);
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("选择视频："));
    EXPECT_FALSE(items.at(0)->isEnabled());
    // The meet's folder has no such video, so the entry must name the full path it looked for.
    items.at(3)->trigger();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt,
              QStringLiteral("Help 文件夹内丢失 ") + ctx.AppPath + QStringLiteral("/Help/072 成绩录入_新增队员参赛.mp4 文件！"));
    EXPECT_EQ(boxes.shown().at(0).title, QStringLiteral("提示"));
}

} // namespace
