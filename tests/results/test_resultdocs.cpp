// Result entry's documents without a screen, on the small result-entry meet: the single print's
// mark, the heats the combined print hands to the chooser (no state written), the Word
// announcement's target and markup, the Excel job, the following round's start list and record
// sheets, and the certificates' markup (place certificates per relay leg, place numerals, hand
// times and Chinese units, the graded-row choices, the long-jump wind).
#include "results/certificates.h"
#include "results/resultdocs.h"

#include "core/msgbox.h"
#include "documents/markupwriter.h"
#include "results/resulttext.h"
#include "scheduling/recordsheets.h"
#include "setup/subevents.h"
#include "resultentrymeettest.h"

#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

class ResultDocsTest : public ResultEntryMeetTest {
protected:
    QStringList states()
    {
        // The fixed order makes two readings comparable as plain lists, and IFNULL gives a heat
        // with no state an empty text in its row.
        return meet.rows(QStringLiteral("SELECT gID, eventID, roundID, sgID, IFNULL(state, '') FROM tb_SG ORDER BY 1, 2, 3, 4"));
    }
};

TEST_F(ResultDocsTest, ASinglePrintMarksOnlyTheShownHeat)
{
    // Every heat starts out marked, so the test also proves that old marks are cleared and not
    // just that a new one is set.
    meet.exec({QStringLiteral("UPDATE tb_SG SET PS = 3")});
    const RoundKey heats{1, ResultEntryMeet::e100, 0};
    ASSERT_TRUE(markShownHeatForPrint(meet.da(), heats, 2));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, roundID, sgID FROM tb_SG WHERE PS <> 0")),
              QStringList{QStringLiteral("1101|0|2")});
    // 100 is the row of all heats together. Marking it must take the mark off heat 2 again and
    // leave a single row with PS 1.
    ASSERT_TRUE(markShownHeatForPrint(meet.da(), heats, 100));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, PS FROM tb_SG WHERE PS <> 0")), QStringList{QStringLiteral("100|1")});
}

TEST_F(ResultDocsTest, TheCombinedPrintHandsTheShownHeatsOverWithoutWritingAState)
{
    const RoundKey heats{1, ResultEntryMeet::e100, 0};
    // With one heat shown, only that heat is handed over, whatever else is in the list of heats.
    // With 100 shown, all four entries go over, the row 100 among them.
    EXPECT_EQ(shownHeatsForChooser(heats, 2, {1, 2, 3, 100}), (QList<SheetHeat>{{1, 1101, 0, 2}}));
    const QList<SheetHeat> all = shownHeatsForChooser(heats, 100, {1, 2, 3, 100});
    EXPECT_EQ(all.size(), 4);

    // From the unfinished list: the chooser lists them choosable, and every state stays.
    const QStringList before = states();
    SheetChooser chooser(meet.da(), SheetMode::Announcements);
    // The heats must be handed over before listHeats, because the rows it returns already carry
    // whether they can be chosen.
    chooser.setChoosableHeats(all);
    const auto rows = chooser.listHeats(1, QStringLiteral("径赛"), SheetListOption::All);
    ASSERT_TRUE(rows);
    int choosable = 0;
    for (const SheetHeatRow &r : *rows)
        choosable += r.choosable() ? 1 : 0;
    // Exactly the four heats handed over may be choosable. The list is read with
    // SheetListOption::All, so it is not narrowed to them beforehand.
    EXPECT_EQ(choosable, 4);
    EXPECT_EQ(states(), before);
}

TEST_F(ResultDocsTest, TheWordAnnouncementGoesIntoTheExportFolderWithTheHeatsBlock)
{
    // The list text carries a number and runs of padding spaces. Both have to go before the text
    // is used in titles and file names, so " 1. 甲组        男子" becomes "甲组 男子".
    EXPECT_EQ(eventRoundText(QStringLiteral(" 1. 甲组        男子 100米                预赛")),
              QStringLiteral("甲组 男子 100米 预赛"));
    EXPECT_EQ(announcementDocTarget(QStringLiteral("/p/导出的文件"), QStringLiteral("甲组 男子 100米 预赛"), QStringLiteral("1组")),
              QStringLiteral("/p/导出的文件/成绩公告 甲组 男子 100米 预赛 1组.DOCX"));
    // The event text ends up in a file name, so its slashes must not act as folder steps. Even
    // with "../../" inside, the document has to land directly in the export folder.
    const QFileInfo bad(announcementDocTarget(QStringLiteral("/p/导出的文件"), QStringLiteral("甲组 男子 ../../跳/远"),
                                              QStringLiteral("1组")));
    EXPECT_EQ(bad.absolutePath(), QStringLiteral("/p/导出的文件"));

    // A name holding "'" and "<" reads back as typed.
    meet.exec({QStringLiteral("UPDATE tb_Ath SET name = 'O''Neil<1>' WHERE athID = 101"),
               QStringLiteral("UPDATE tb_Result SET result = '12.34', pos = 1, mpos = 1 WHERE athID = 101")});
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("a.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    MarkupWriter out(file);
    QString error;
    ASSERT_TRUE(writeAnnouncementDoc(out, meet.da(), ResultEntryMeet::gerID(1101, 0), 1, QStringLiteral("A4"),
                                     QStringLiteral("春季运动会"), 0, &error))
        << error.toStdString();
    // finish() comes before the text is parsed below. The parser reports a document whose root
    // element is left open as an error, so the closing part has to be there.
    ASSERT_TRUE(out.finish(&error)) << error.toStdString();
    const QString text = out.text();
    EXPECT_TRUE(text.contains(QStringLiteral("<r v='成绩册' pT='A4'"))) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<t v='成绩公告'>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<g")));
    // Parsing starts at the root element and leaves out the XML declaration, which names GB18030
    // while the text here is already a QString.
    QXmlStreamReader xml(text.mid(text.indexOf(QStringLiteral("<r "))));
    QString all;
    // atEnd() also becomes true after a parse error, so the loop ends on malformed markup too and
    // hasError() must be asked afterwards.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::Characters)
            all += xml.text();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("O'Neil<1>")));
}

TEST_F(ResultDocsTest, TheExcelJobCarriesTheRoundAndHeatAsNumbers)
{
    const ResultXlsxJob one = resultXlsxJob(QStringLiteral("/p"), QStringLiteral("甲组 男子 100米 预赛"), QStringLiteral("2组"),
                                            ResultEntryMeet::gerID(1101, 0), 2);
    // The heat text is part of both the file name and the title, while the round travels as the
    // number 1110100, which holds 1, 1101 and 00 in a row, and the heat as a plain 2.
    EXPECT_EQ(one, (ResultXlsxJob{QStringLiteral("/p/导出的文件/成绩信息  甲组 男子 100米 预赛 2组.XLSX"),
                                  QStringLiteral("甲组 男子 100米 预赛 2组"), 1110100, 2}));
    EXPECT_EQ(resultXlsxJob(QStringLiteral("/p"), QStringLiteral("x"), QStringLiteral("综合"), 1110100, 100).sgID, 0)
        << "the all-heats view exports the round";
    const QFileInfo slash(resultXlsxJob(QStringLiteral("/p"), QStringLiteral("甲组 男子 跳/远"), QStringLiteral("1组"), 1, 1).target);
    EXPECT_EQ(slash.absolutePath(), QStringLiteral("/p/导出的文件"));
}

TEST_F(ResultDocsTest, TheNextRoundsStartListAndRecordSheets)
{
    // With a unit set, the start list's time text has date, weekday, half of the day and clock
    // time. Further down gcID goes back to 0, and then only "15:00" is left.
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 2 WHERE eventID = 1101 AND roundID = 6")});
    ResultEntryMeet::result(meet, 1101, 6, 1, 4, 103);
    ResultEntryMeet::result(meet, 1101, 6, 1, 5, 101);
    // Only athlete 103 is among the rows shown, so the start list can take a result from the
    // earlier round for lane 4 alone. Athlete 101 in lane 5 stays in the list with an empty
    // result.
    HeatRow shown;
    shown.athID = 103;
    shown.result = QStringLiteral("11.90");
    QString error;
    const auto list = readNextRoundList(meet.da(), RoundKey{1, 1101, 6}, {shown}, 4, &error);
    ASSERT_TRUE(list) << error.toStdString();
    EXPECT_EQ(list->title, QStringLiteral("甲组 男子 100米 决赛"));
    EXPECT_EQ(list->timeText, QStringLiteral("5月1日星期五下午  15:00"));
    ASSERT_EQ(list->entries.size(), 2);
    EXPECT_EQ(list->entries.at(0).lane, QStringLiteral("4"));
    EXPECT_EQ(list->entries.at(0).bib, QStringLiteral("0103"));
    EXPECT_EQ(list->entries.at(0).name, QStringLiteral("百米2"));
    EXPECT_EQ(list->entries.at(0).team, QStringLiteral("一中"));
    EXPECT_EQ(list->entries.at(0).result, QStringLiteral("11.90"));
    EXPECT_EQ(list->entries.at(1).result, QString()) << "not among the rows shown";
    EXPECT_DOUBLE_EQ(announcementMarginTwips(8), 533.6);

    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 0 WHERE eventID = 1101 AND roundID = 6")});
    // An empty list of shown rows is allowed too; the start list is then still read from the
    // stored entries.
    EXPECT_EQ(readNextRoundList(meet.da(), RoundKey{1, 1101, 6}, {}, 0)->timeText, QStringLiteral("15:00"));

    // The record sheets mark the following round's heats by their own numbers.
    ASSERT_TRUE(markRecordSheetHeats(meet.da(), RoundKey{1, 1101, 6}));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, roundID, sgID, PS FROM tb_SG WHERE PS <> 0")),
              QStringList{QStringLiteral("1101|6|1|1")});
    // The slash in "100/米" becomes an underscore, which keeps the name a single file in the
    // folder. The number 3 is set before the text, with a dot after it.
    EXPECT_EQ(nextRoundRecordSheetTarget(QStringLiteral("/p/导出的文件"), 3, QStringLiteral("甲组 男子 100/米 决赛")),
              QStringLiteral("/p/导出的文件/记录表  3.甲组 男子 100_米 决赛.DOCX"));
}

// ---- Certificates ----

class CertificateTest : public ResultDocsTest {
protected:
    // The default of 5 points makes a row eligible for a certificate. A test passes 0 for a team
    // that has a place but must get none.
    static HeatRow scoring(qint64 athID, const QString &team, int place, const QString &result, double score = 5)
    {
        HeatRow r;
        r.athID = athID;
        r.tName = team;
        r.pos = place;
        r.result = result;
        r.score = score;
        return r;
    }
    CertificateRound round(bool team)
    {
        CertificateRound c;
        // The keys are written out here, so a test with a team round has to set up event 1141 with
        // its round 6 in the database itself.
        c.round = team ? RoundKey{1, 1141, 6} : RoundKey{1, 1101, 6};
        c.meetName = QStringLiteral("春季运动会");
        c.gName = QStringLiteral("甲组");
        c.sex = QStringLiteral("男子");
        c.event = team ? QStringLiteral("4×100米") : QStringLiteral("100米");
        c.dateText = QStringLiteral("2026年5月1日");
        c.printDate = QStringLiteral("2026年5月2日");
        c.mask = QStringLiteral("##.##");
        c.team = team;
        c.standard = true;
        return c;
    }
    static QString markup(const AwardDesign &design, const QList<PlaceCertificate> &certificates)
    {
        // The QFile has no name and is never opened. The tests read the markup back through
        // text(), and since finish() is not called, the root element stays open in what is
        // returned.
        QFile none;
        MarkupWriter out(none);
        writePlaceCertificates(out, design, certificates);
        return out.text();
    }
};

TEST_F(CertificateTest, ARelayGetsOneCertificatePerLegAndATeamWithoutLegsOne)
{
    // round(true) and the tb_BC rows below name the event as 1141 outright, so they have to agree
    // with the event set up here.
    const int e = meet.addCatalogueEvent(141, QStringLiteral("男子"), QStringLiteral("4×100米"));
    meet.addGroupEvent(1, e);
    meet.addRound(1, e, 6, 1, 1, QStringLiteral("Y"));
    // The relay entries have negative athlete ids. The two legs of team 1001 are stored in
    // reverse, bc 2 before bc 1, so the expected order of names proves that bc decides and not the
    // order of insertion.
    meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-1, 1001, '', '男', ''), (-2, 1002, '', '男', 'A队')"),
               QStringLiteral("UPDATE tb_Ath SET s = '110101200801010011', ATeacher = '王老师' WHERE athID = 103"),
               QStringLiteral("UPDATE tb_Team SET tAName = '第一中学' WHERE tID = 1001"),
               QStringLiteral("INSERT INTO tb_BC (gID, eventID, roundID, tID, athID, bc) VALUES"
                              " (1, 1141, 6, 1001, 103, 2), (1, 1141, 6, 1001, 101, 1)")});
    // This team has no legs in tb_BC, so it gets one certificate with its eTeam in place of an
    // athlete's name. The star after the team name must not reach the certificate.
    HeatRow second = scoring(-2, QStringLiteral("二中★"), 2, QStringLiteral("45.10"));
    second.eTeam = QStringLiteral("A队");
    const QList<HeatRow> rows{scoring(-1, QStringLiteral("一中"), 1, QStringLiteral("44.00")), second,
                              scoring(-3, QStringLiteral("三中"), 3, QStringLiteral("46.00"), 0)};
    QString error;
    const auto certs = readPlaceCertificates(meet.da(), round(true), rows, PlaceColumn::Heat, 8, false, false, 0, &error);
    ASSERT_TRUE(certs) << error.toStdString();
    // The row with athlete id -3 has place 3, inside the 8 places, but a score of 0, and is left
    // out for that reason.
    ASSERT_EQ(certs->size(), 3) << "two legs, one team without legs, none without points";
    EXPECT_EQ(certs->at(0).value(QStringLiteral("[姓名]")), QStringLiteral("百米0"));
    EXPECT_EQ(certs->at(1).value(QStringLiteral("[姓名]")), QStringLiteral("百米2"));
    EXPECT_EQ(certs->at(1).value(QStringLiteral("[身份证号]")), QStringLiteral("110101200801010011"));
    EXPECT_EQ(certs->at(1).value(QStringLiteral("[指导教师]")), QStringLiteral("王老师"));
    EXPECT_EQ(certs->at(0).value(QStringLiteral("[单位全名]")), QStringLiteral("第一中学"));
    EXPECT_EQ(certs->at(2).value(QStringLiteral("[姓名]")), QStringLiteral("A队"));
    EXPECT_EQ(certs->at(2).value(QStringLiteral("[单位]")), QStringLiteral("二中"));
    // Only team 1001 was given a tAName. A team without one falls back to its short name, so the
    // full-name field is not blank.
    EXPECT_EQ(certs->at(2).value(QStringLiteral("[单位全名]")), QStringLiteral("二中"));
    EXPECT_EQ(certs->at(2).value(QStringLiteral("[名次]")), QStringLiteral("二"));

    // The golden document of the first certificate.
    AwardDesign design;
    design.widthMm = 297;
    design.heightMm = 210;
    // Lengths in the items are divided by 567 to get centimetres: 1134 gives 2.00 and 2835.5 gives
    // 5.00. The last field is a colour with red in its lowest byte, so 255 is written as FF0000
    // and 16711680 as 0000FF. The page size comes from millimetres, 297 giving 29.7.
    design.items << QStringLiteral("567|1134|2835.5|567|[姓名]\r\n[单位]|宋体|20|1|0|255").split(QLatin1Char('|'))
                 << QStringLiteral("0|0|5669.29|1134|第[名次]名 [成绩]|宋体|16|0|0|16711680").split(QLatin1Char('|'));
    // A line break inside an item is written as "$", so name and team stay in one attribute value.
    // The placeholders are already replaced, the place by its numeral and the result as it stands.
    EXPECT_EQ(markup(design, {certs->at(0)}),
              QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r v='奖证' pT='29.7,21' pM='1,1,1,1,1,1'>\r\n"
                             "<a>\r\n"
                             "<p pa='1.00,2.00,5.00,1.00,=,宋体,20,1,0,FF0000' v='百米0$一中'/>\r\n"
                             "<p pa='0.00,0.00,10.00,2.00,=,宋体,16,0,0,0000FF' v='第一名 44.00'/>\r\n"
                             "</a>\r\n"));
}

TEST_F(CertificateTest, PlacesBeyondFifteenStayNumbersAndValuesAreEscaped)
{
    // The name combines the characters that need escaping in an attribute with a star, which is
    // dropped. What remains is O'Neil<>.
    meet.exec({QStringLiteral("UPDATE tb_Ath SET name = 'O''Neil<★>' WHERE athID = 101")});
    QString error;
    // The limit is 16 places, which lets the first row through with a place above fifteen and cuts
    // off the second.
    const auto certs = readPlaceCertificates(meet.da(), round(false),
                                             {scoring(101, QStringLiteral("一中"), 16, QStringLiteral("12.34")),
                                              scoring(102, QStringLiteral("二中"), 17, QStringLiteral("12.50"))},
                                             PlaceColumn::Heat, 16, false, false, 0, &error);
    ASSERT_TRUE(certs) << error.toStdString();
    ASSERT_EQ(certs->size(), 1) << "place 17 is beyond the certificate places";
    EXPECT_EQ(certs->at(0).value(QStringLiteral("[名次]")), QStringLiteral("16"));
    EXPECT_EQ(placeNumeral(QStringLiteral("15")), QStringLiteral("十五"));
    // A place outside the range of the numerals comes back unchanged, at the lower end as well as
    // above fifteen.
    EXPECT_EQ(placeNumeral(QStringLiteral("0")), QStringLiteral("0"));

    AwardDesign design;
    design.widthMm = 100;
    design.heightMm = 50;
    design.items << QStringLiteral("0|0|0|0|[姓名]|x|1|0|0|0").split(QLatin1Char('|'));
    const QString text = markup(design, *certs);
    EXPECT_TRUE(text.contains(QStringLiteral("v='O&apos;Neil&lt;&gt;'"))) << text.toStdString();
    // The certificate writer leaves the root element open, so the closing tag is added here.
    // Without it the reader would report a premature end even for correct certificates.
    QXmlStreamReader xml(text.mid(text.indexOf(QStringLiteral("<r "))) + QStringLiteral("</r>"));
    QString name;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("p"))
            name = xml.attributes().value(QStringLiteral("v")).toString();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // Checking the escaped text alone would not show that it is read back properly, so the
    // attribute is decoded again and compared with the name without its star.
    EXPECT_EQ(name, QStringLiteral("O'Neil<>"));
}

TEST_F(CertificateTest, ResultsAsHandTimesAndWithChineseUnits)
{
    // The last three arguments are standard event, hand time and units. A hand time goes up to the
    // next tenth, 12.34 to 12.4, and is then written in the mask again as 12.40. This happens for
    // an event that is not standard too.
    EXPECT_EQ(certificateResult(QStringLiteral("12.34"), QStringLiteral("##.##"), RoundKind::Track, false, true, false),
              QStringLiteral("12.40"));
    // The unit is added after the conversion to a hand time, so it belongs to 12.40 and not to
    // 12.34.
    EXPECT_EQ(certificateResult(QStringLiteral("12.34"), QStringLiteral("##.##"), RoundKind::Track, true, true, true),
              AddResultUnit(QStringLiteral("12.40"), RoundKind::Track));
    // The hand-time switch has no effect on a field result: 06.50 stays as it is and only gets its
    // unit.
    EXPECT_EQ(certificateResult(QStringLiteral("06.50"), QStringLiteral("##.##"), RoundKind::Field, true, true, true),
              AddResultUnit(QStringLiteral("06.50"), RoundKind::Field));
    EXPECT_EQ(certificateResult(QStringLiteral("12.34"), QStringLiteral("##.##"), RoundKind::Track, false, false, true),
              QStringLiteral("12.34")) << "units only for standard events";
    EXPECT_TRUE(certificateResult(QStringLiteral("12.34"), QStringLiteral("##.##"), RoundKind::Track, true, false, true)
                    .contains(QStringLiteral("秒")));
}

TEST_F(CertificateTest, GradedRowsAreChosenByTheRowsAndTheAnswer)
{
    EXPECT_TRUE(gradedRowsChoice({false, false}, 0).none);
    // When the current row is the only graded one, it is chosen without a question. The second
    // argument is the index of that row.
    EXPECT_EQ(gradedRowsChoice({true, false}, 0).rows, QList<int>{0});
    EXPECT_EQ(gradedRowsChoice({false, true, false}, 0).rows, QList<int>{1}) << "exactly one other graded row";

    // Rows 0, 2 and 3 are graded. As the current row 2 is one of them, the question has three
    // answers: all graded rows, the current row alone, or none.
    const QList<bool> graded{true, false, true, true};
    const GradedChoice current = gradedRowsChoice(graded, 2);
    EXPECT_EQ(current.question, QStringLiteral("多名运动员达等级，全部生成？\r\n\r\n【是】：全部生成\r\n\r\n"
                                               "【否】：只生成当前行\r\n\r\n【取消】：都不生成"));
    EXPECT_EQ(current.style, MsgYesNoCancel | MsgQuestion);
    EXPECT_EQ(gradedRowsAnswered(graded, 2, MsgYes), (QList<int>{0, 2, 3}));
    EXPECT_EQ(gradedRowsAnswered(graded, 2, MsgNo), QList<int>{2});
    EXPECT_TRUE(gradedRowsAnswered(graded, 2, MsgCancel).isEmpty());

    // Row 1 has no grade, so "only the current row" makes no sense here. The question drops the
    // Cancel button, and No now means that nothing is made.
    const GradedChoice other = gradedRowsChoice(graded, 1);
    EXPECT_TRUE(other.question.endsWith(QStringLiteral("【否】：都不生成")));
    EXPECT_EQ(other.style, MsgYesNo | MsgQuestion);
    EXPECT_TRUE(gradedRowsAnswered(graded, 1, MsgNo).isEmpty()) << "the current row is not graded";
}

TEST_F(CertificateTest, ALongJumpCertificateTakesTheWindOfTheAttemptEqualToTheResult)
{
    // Attempts stand before the "$" and their winds after it, matched by position. The result
    // 06.50 occurs as the second and the fourth attempt, and the first match decides, which gives
    // +0.3 and not -0.5.
    const QString aff = QStringLiteral("06.10^06.50^X^06.50^^$+1.2^+0.3^^-0.5^^");
    EXPECT_EQ(jumpCertificateWind(QStringLiteral("跳远"), QStringLiteral("06.50"), aff, QString()), QStringLiteral("+0.3"));
    // A long jump inside a combined event counts as well, although its name only ends in 跳远.
    EXPECT_EQ(jumpCertificateWind(QStringLiteral("七项全能之跳远"), QStringLiteral("06.10"), aff, QString()),
              QStringLiteral("+1.2"));
    EXPECT_EQ(jumpCertificateWind(QStringLiteral("三级跳远"), QStringLiteral("06.10"), QStringLiteral("06.10^^$0^^"), QString()),
              QString()) << "a wind of one character is none";
    // For an event that is no long or triple jump the attempts play no part, and the last argument
    // is taken.
    EXPECT_EQ(jumpCertificateWind(QStringLiteral("100米"), QStringLiteral("12.00"), QString(), QStringLiteral("+1.5")),
              QStringLiteral("+1.5")) << "the heat's wind from the wind grid";

    QFile none;
    MarkupWriter out(none);
    // The star is dropped from the name, but the two spaces inside it are kept, as the expected
    // markup shows.
    writeGradeCertificates(out, {{QStringLiteral("春季运动会"), QStringLiteral("2026年05月01日 09:00"), QStringLiteral("张  三★"),
                                  QStringLiteral("男"), QStringLiteral("一中"), QStringLiteral("男 跳远"), QStringLiteral("06.50"),
                                  QStringLiteral("+0.3")}});
    EXPECT_EQ(out.text(), QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r v='奖证'>\r\n"
                                         "<a g='春季运动会' d='2026年05月01日 09:00' n='张  三' s='男' t='一中' e='男 跳远'"
                                         " c='06.50' f='+0.3'/>\r\n"));
    EXPECT_EQ(gradeTemplatePath(QStringLiteral("/p"), RoundKind::Combined), QStringLiteral("/p/成绩证明/模板/成绩证明-全能.docx"));
    EXPECT_EQ(missingDesignText(true), QStringLiteral("请先设计【团体项目】奖状模板！"));
}

TEST_F(CertificateTest, TheDesignNeedsItsItemsAndItsPaper)
{
    EXPECT_FALSE(readAwardDesign(meet.da(), false));
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (1, 'lb0', '0|0|0|0|[姓名]|||||0')")});
    // An item alone is not a design, because its positions mean nothing without a paper size.
    // Nothing is returned until the Paper0 row exists too.
    EXPECT_FALSE(readAwardDesign(meet.da(), false)) << "no paper";
    // Several rows may share the name lb0, and each adds one item. In the Paper0 row the last two
    // fields are the width and the height in millimetres.
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (2, 'Paper0', 'A4|1|297|210')"),
               QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (3, 'lb0', '1|1|1|1|[名次]|||||0')")});
    const auto design = readAwardDesign(meet.da(), false);
    ASSERT_TRUE(design);
    EXPECT_EQ(design->items.size(), 2);
    EXPECT_EQ(design->widthMm, 297);
    EXPECT_FALSE(readAwardDesign(meet.da(), true)) << "the team design is its own";
}


TEST(ResultDocsSettings, ThePointsRowsOptionAndTheMarginLabel)
{
    struct Case {
        RoundKey round;
        int sgID;
        int heats;
        bool allowed;
    };
    const RoundKey final{1, 1101, 6}, heats{1, 1101, 0};
    // Points are given in the final only, and only for the complete round: its single heat, or 100
    // for all heats together. One heat out of two is not enough, and an earlier round is refused
    // in every view.
    for (const Case &c : {Case{final, 1, 1, true}, Case{final, 100, 2, true}, Case{final, 1, 2, false},
                          Case{heats, 100, 3, false}, Case{heats, 1, 1, false}}) {
        EXPECT_EQ(pointsRowsAllowed(c.round, c.sgID, c.heats), c.allowed) << c.round.roundID << " " << c.sgID;
        // A saved "有得分的" shows as "有信息的" where it may not be chosen; the others stay.
        EXPECT_EQ(shownPrintRows(2, c.allowed), c.allowed ? 2 : 1);
        EXPECT_EQ(shownPrintRows(0, c.allowed), 0);
    }
    // The setting is kept in whole millimetres and shown in centimetres with one decimal, so 8
    // reads as 0.8 and zero still shows its decimal.
    EXPECT_EQ(marginCentimetres(8), QStringLiteral("0.8"));
    EXPECT_EQ(marginCentimetres(15), QStringLiteral("1.5"));
    EXPECT_EQ(marginCentimetres(0), QStringLiteral("0.0"));
    EXPECT_EQ(announcementPaperCode(0), QStringLiteral("A4"));
    EXPECT_EQ(announcementPaperCode(1), QStringLiteral("B5"));
}

TEST(ResultDocsSettings, TheNextRoundsRecordSheetsTakeFZNextsPaperAndCopies)
{
    EXPECT_EQ(nextRoundRecordSheetsJob(QStringLiteral("t"), 0, 2, true, true).paper, QStringLiteral("A4"));
    EXPECT_EQ(nextRoundRecordSheetsJob(QStringLiteral("t"), 1, 2, true, true).paper, QStringLiteral("B5"));
    const RecordSheetsJob sixteen = nextRoundRecordSheetsJob(QStringLiteral("t"), 2, 4, false, true);
    // The paper choice 2 becomes "K6" and the 4 is the number of copies. The call passes a single
    // false, while the job holds two, so one of them is set by the function itself.
    EXPECT_EQ(sixteen, (RecordSheetsJob{QStringLiteral("K6"), QStringLiteral("t"), 4, false, false, true}));
    const QList<ResultEntryVideo> videos = resultEntryVideos();
    ASSERT_EQ(videos.size(), 5);
    EXPECT_EQ(videos.at(0).file, QStringLiteral("071 成绩录入_成绩录入"));
    EXPECT_EQ(QSize(videos.at(0).width, videos.at(0).height), QSize(880, 590));
    EXPECT_EQ(videos.at(4).file, QStringLiteral("075 成绩录入_更改报项"));
    EXPECT_EQ(QSize(videos.at(4).width, videos.at(4).height), QSize(844, 428));
}

TEST_F(CertificateTest, TheRoundsFactsAndTheGradeCertificates)
{
    // The underscore in the stored event name becomes 之 on the certificate. Of the three fields in
    // McSJCh, the first is the number of certificate places.
    meet.exec({QStringLiteral("UPDATE tb_evID SET BZ = 1, event = '七项全能_跳远' WHERE evID = 152"),
               QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (-1, 'McSJCh', '6|1|0')")});
    EXPECT_EQ(readCertificatePlaces(meet.da()), 6);
    // The full-width ＠ before the mask goes with a field event, and the mask itself is expected
    // without it. The text ends with 09:30, but the time on the grade certificate is 15:00, so
    // that time must not be taken from here.
    const std::optional<RoundSettings> settings = RoundSettings::fromSettingsText(
        QStringLiteral("1|＠#.##|7.00|8|0|1|1|1|1|9、7|0|09:30"), RoundKey{1, ResultEntryMeet::jump, 6},
        QStringLiteral("甲组 男子 跳远 决赛"));
    ASSERT_TRUE(settings);
    QString error;
    const auto round = readCertificateRound(meet.da(), *settings, QStringLiteral("春季运动会"), QDate(2026, 5, 2), &error);
    ASSERT_TRUE(round) << error.toStdString();
    EXPECT_EQ(round->gName, QStringLiteral("甲组"));
    EXPECT_EQ(round->sex, QStringLiteral("男子"));
    EXPECT_TRUE(round->standard);
    EXPECT_EQ(round->dateText, QStringLiteral("2026年5月1日"));
    EXPECT_EQ(round->printDate, QStringLiteral("2026年5月2日"));
    EXPECT_EQ(round->mask, QStringLiteral("#.##"));
    EXPECT_EQ(round->kind, RoundKind::Field);

    // The result 7.10 equals the second attempt, whose wind is +1.5. The heat's own wind of +0.4
    // is passed in as well, so the check on the wind shows that the attempt's takes precedence.
    HeatRow graded = scoring(105, QStringLiteral("一中"), 1, QStringLiteral("7.10"));
    graded.name = QStringLiteral("张三★");
    graded.isDJ = QStringLiteral("2");
    graded.Aff = QStringLiteral("6.90^7.10$-0.3^+1.5");
    HeatRow unknownGrade = scoring(106, QStringLiteral("二中"), 2, QStringLiteral("6.90"));
    // Grade "9" is not among the grades "1" and "2" handed in, so this row gets no certificate
    // although it has a place, a result and points.
    unknownGrade.isDJ = QStringLiteral("9");
    const QList<GradeCertificate> certs =
        gradeCertificates(*round, {graded, unknownGrade}, {QStringLiteral("1"), QStringLiteral("2")}, {{1, QStringLiteral("+0.4")}});
    ASSERT_EQ(certs.size(), 1) << "only a grade of the group's";
    EXPECT_EQ(certs.at(0).event, QStringLiteral("男 七项全能之跳远"));
    EXPECT_EQ(certs.at(0).sex, QStringLiteral("男"));
    // This date has two-digit month and day and the time of day, unlike the round's own date text,
    // which is written without leading zeros.
    EXPECT_EQ(certs.at(0).dateText, QStringLiteral("2026年05月01日 15:00"));
    EXPECT_EQ(certs.at(0).team, QStringLiteral("一中"));
    EXPECT_EQ(certs.at(0).wind, QStringLiteral("+1.5")) << "the wind of the attempt equal to the result";

    // A name holding "/" stays one file inside the folder.
    const QString target = gradeCertificateTarget(QStringLiteral("/p"), QStringLiteral("上午"), QStringLiteral("田赛"),
                                                  QStringLiteral("甲组 男子 跳/远 决赛"), QStringLiteral("1组"));
    EXPECT_EQ(QFileInfo(target).path(), QStringLiteral("/p/成绩证明"));
    // The steps "/../" in the text must not lead out of the folder or open a new one below it.
    EXPECT_EQ(QFileInfo(placeCertificateTarget(QStringLiteral("/o"), QStringLiteral("a/../b"))).path(), QStringLiteral("/o"));
}

} // namespace
