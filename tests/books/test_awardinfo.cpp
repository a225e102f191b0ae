// The award ceremony information and the result certificates of the statistics window, as
// plain logic on small meets: the record, grade and ranking lines of the award information,
// and the documents, templates, file names and kept documents of the result certificates; both
// made Word documents by the real converter and laid out by LibreOffice where it is installed.
#include "books/awardinfo.h"
#include "books/resultcertificates.h"
#include "core/codepage.h"
#include "core/msgbox.h"
#include "documents/markupwriter.h"
#include "statsmeet.h"
#include "support/copyingconverter.h"
#include "support/officepdf.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// 甲组 (1): 男子 100米 scored by 东城 (9, full name 东城区实验中学), 西城 (7), 南城 (thirdScore)
// and 北城 (5, its runner a 二级 like 东城's); 中城 scored nothing. Records: 市纪录 (1) broken
// twice by two runners in the 100 m, 赛会纪录 (2) twice by one relay team, 省纪录 (3) never.
void awardMeet(StatsMeet &m, double thirdScore = 6, bool records = true)
{
    m.group(1, QStringLiteral("甲组"));
    const int men100 = m.event(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int relay = m.event(301, QStringLiteral("男子"), QStringLiteral("4×100米"));
    const int east = m.meet.addTeam(1, 1, QStringLiteral("东城"), QStringLiteral("东城区实验中学"));
    const int west = m.meet.addTeam(1, 2, QStringLiteral("西城"), QStringLiteral("西城"));
    const int south = m.team(1, 3, QStringLiteral("南城"));
    const int north = m.team(1, 4, QStringLiteral("北城"));
    m.team(1, 5, QStringLiteral("中城"));
    const QList<std::pair<int, double>> scored{{east, 9}, {west, 7}, {south, thirdScore}, {north, 5}};
    for (qsizetype i = 0; i < scored.size(); ++i) {
        m.athlete(101 + i, scored[i].first, QStringLiteral("男"));
        // Equal points share the place.
        m.result(1, men100, 101 + i, scored[i].second, i == 3 && thirdScore == scored[i].second ? 3 : int(i) + 1);
    }
    m.holds(1, relay);
    ASSERT_TRUE(m.run());
    m.meet.exec({QStringLiteral("UPDATE tb_Result SET isDJ = 'J2' WHERE athID IN (101, 104)")});
    if (!records)
        return;
    m.meet.exec({QStringLiteral("INSERT INTO tb_record (reID, name, code, jbID) VALUES (1, '市纪录', 'SJ', 1),"
                                " (2, '赛会纪录', 'HJ', 2), (3, '省纪录', 'PJ', 3)"),
                 QStringLiteral("INSERT INTO tb_recordTJ (reID, athID, gID, eventID) VALUES (1, 101, 1, %1), (1, 102, 1, %1),"
                                " (2, -1, 1, %2), (2, -1, 1, %2)")
                     .arg(men100)
                     .arg(relay)});
}

QString awardInfoMarkup(const StatsMeet &m, int places)
{
    QFile none;
    MarkupWriter out(none);
    QString error;
    EXPECT_TRUE(writeAwardInfo(out, m.engine, places, &error)) << error.toStdString();
    return out.text();
}

// The markup lines that hold text (paragraphs and table rows), without the prolog.
QStringList awardLines(const QString &markup)
{
    QStringList lines;
    for (const QString &line : markup.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (line.startsWith(QStringLiteral("<p ")) || line.startsWith(QStringLiteral("<L ")))
            lines << line;
    return lines;
}

TEST(AwardInfo, CountsRecordsAndGradesAndListsTheTeamsFromTheLowestPlaceUp)
{
    StatsMeet m;
    awardMeet(m);
    const QString markup = awardInfoMarkup(m, 3);
    EXPECT_TRUE(markup.contains(QStringLiteral("<r v='颁奖信息'>")));
    const QStringList expected{
        QStringLiteral("<p v='本届运动会破纪录统计' s='DTname'/>"),
        QStringLiteral("<p v='2人2次，破1项市纪录' s='RCunit'/>"),
        // Broken by a relay team only: the team count leads.
        QStringLiteral("<p v='1队2次，破1项赛会纪录' s='RCunit'/>"),
        QStringLiteral("<p v='' s='RCunit'/>"),
        QStringLiteral("<p v='本届运动会达等级统计' s='DTname'/>"),
        QStringLiteral("<p v='2人2次，达1项二级' s='RCunit'/>"),
        QStringLiteral("<p v='' s='RCunit'/>"),
        QStringLiteral("<p v='甲组团体总分榜' s='DTname'/>"),
        QStringLiteral("<L s='RCunit'>第三名|南城|6</L>"),
        QStringLiteral("<L s='RCunit'>第二名|西城|7</L>"),
        // The full name where it differs from the name.
        QStringLiteral("<L s='RCunit'>第一名|东城区实验中学|9</L>"),
        QStringLiteral("<p v='甲组男子团体总分榜' s='DTname'/>"),
        QStringLiteral("<L s='RCunit'>第三名|南城|6</L>"),
        QStringLiteral("<L s='RCunit'>第二名|西城|7</L>"),
        QStringLiteral("<L s='RCunit'>第一名|东城区实验中学|9</L>"),
        // Nobody scored among the women: the heading alone.
        QStringLiteral("<p v='甲组女子团体总分榜' s='DTname'/>"),
    };
    EXPECT_EQ(awardLines(markup), expected);
    EXPECT_EQ(markup.count(QStringLiteral("<cw>3.5|7.8|3.2</cw>")), 2);
    EXPECT_EQ(markup.count(QStringLiteral("<ca>^|-|-</ca>")), 2);

    // Twenty places reach the fourth team; one place only the first.
    EXPECT_TRUE(awardLines(awardInfoMarkup(m, 20)).contains(QStringLiteral("<L s='RCunit'>第四名|北城|5</L>")));
    EXPECT_EQ(awardLines(awardInfoMarkup(m, 1)).filter(QStringLiteral("<L ")).size(), 2);
}

TEST(AwardInfo, TiedTeamsBothAppearAndAMeetWithoutRecordsSaysSo)
{
    StatsMeet m;
    awardMeet(m, 5, false);
    const QStringList lines = awardLines(awardInfoMarkup(m, 3));
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("<p v='无破纪录' s='RCunit'/>"),
                                            QStringLiteral("<p v='本届运动会达等级统计' s='DTname'/>"),
                                            QStringLiteral("<p v='2人2次，达1项二级' s='RCunit'/>"),
                                            QStringLiteral("<p v='' s='RCunit'/>")}));
    // 南城 and 北城 share third place: both, from the bottom of the table up.
    EXPECT_EQ(lines.mid(5, 4), (QStringList{QStringLiteral("<L s='RCunit'>第三名|北城|5</L>"),
                                            QStringLiteral("<L s='RCunit'>第三名|南城|5</L>"),
                                            QStringLiteral("<L s='RCunit'>第二名|西城|7</L>"),
                                            QStringLiteral("<L s='RCunit'>第一名|东城区实验中学|9</L>")}));

    m.meet.exec({QStringLiteral("UPDATE tb_Result SET isDJ = ''")});
    EXPECT_EQ(awardLines(awardInfoMarkup(m, 3)).at(1), QStringLiteral("<p v='无达等级' s='RCunit'/>"));
}

TEST(AwardInfo, PlaceNumeralsRunToTwenty)
{
    const std::pair<int, const char *> cases[] = {{1, "第一名"}, {10, "第十名"}, {11, "第十一名"}, {20, "第二十名"}, {0, ""}, {21, ""}};
    for (const auto &[place, text] : cases)
        EXPECT_EQ(awardPlaceText(place), QString::fromUtf8(text)) << place;
}

// The document as the program makes it: the target readied in the export folder, converted with
// the default template; the places read third, second, first on a page of its own.
TEST(AwardInfo, TheDocumentListsThePlacesInOrderOnOnePage)
{
    StatsMeet m;
    awardMeet(m);
    TempAppFolder folder;
    AppContext ctx = folder.context();
    CopyingBridge converter(ctx, folder.file(QStringLiteral("conv.sh")));
    QString error;
    ASSERT_TRUE(MakeAwardInfo(ctx, converter.bridge, m.engine, 3, &error)) << error.toStdString();
    const QString target = awardInfoTarget(ctx);
    EXPECT_EQ(target, ctx.AppPath + QStringLiteral("/导出的文件/颁奖信息.DOCX"));
    EXPECT_EQ(converter.opened, QStringList{target});
    const OfficeOpened doc = openedByOffice(target);
    ASSERT_TRUE(doc.reason.isEmpty()) << doc.reason.toStdString();
    const QString xml = QString::fromUtf8(doc.documentXml);
    const qsizetype third = xml.indexOf(QStringLiteral("第三名"));
    const qsizetype second = xml.indexOf(QStringLiteral("第二名"));
    const qsizetype first = xml.indexOf(QStringLiteral("第一名"));
    EXPECT_GE(third, 0);
    EXPECT_LT(third, second);
    EXPECT_LT(second, first);
    EXPECT_TRUE(xml.contains(QStringLiteral("1队2次，破1项赛会纪录")));
    if (doc.officeInstalled)
        EXPECT_EQ(doc.pages, 1);
}

// ---- Result certificates ----

StatGradeRow gradeRow(const char *grade, const char *group, const char *sex, const char *event, const char *name,
                      const char *team, const char *result, const char *wind = "")
{
    StatGradeRow r;
    r.grade = QString::fromUtf8(grade);
    r.gName = QString::fromUtf8(group);
    r.sexName = QString::fromUtf8(sex);
    r.event = QString::fromUtf8(event);
    r.roundName = QStringLiteral("决赛");
    r.heat = QStringLiteral("1");
    r.name = QString::fromUtf8(name);
    r.tName = QString::fromUtf8(team);
    r.result = QString::fromUtf8(result);
    r.wind = QString::fromUtf8(wind);
    return r;
}

class ResultCertificateTest : public testing::Test {
protected:
    void SetUp() override
    {
        rows = {gradeRow("二级", "甲组", "男子", "100米", "张三", "东城", "11.00", "+0.5"),
                gradeRow("二级", "甲组", "男子", "100米", "李四", "西城", "11.10", "-0.3"),
                gradeRow("二级", "甲组", "男子", "跳远", "王五", "东城", "6.40")};
    }
    ResultCertificateRun make(const QList<int> &chosen, bool currentOnly = false)
    {
        return MakeResultCertificates(ctx, converter.bridge, rows, chosen, currentOnly, [this](int row) { taken << row; });
    }
    QString folderFile(const QString &name) const { return ctx.AppPath + QStringLiteral("/成绩证明/") + name; }
    QString produced(const QString &name) const
    {
        QFile f(folderFile(name));
        return f.open(QIODevice::ReadOnly) ? fromCp936(f.readAll()) : QString();
    }
    // What is left in the cache folder besides the folder's own content.
    QStringList cacheMarkup() const { return QDir(ctx.CachePath).entryList(QDir::Files); }

    TempAppFolder folder;
    AppContext ctx = folder.context();
    CopyingBridge converter{ctx, folder.file(QStringLiteral("conv.sh"))};
    QList<StatGradeRow> rows;
    QList<int> taken;
};

TEST_F(ResultCertificateTest, OneDocumentPerKeyOnTheTrackOrFieldTemplate)
{
    // The copying converter appends nothing: the template shows in the converter's arguments only,
    // so the choice is checked where it is made.
    EXPECT_EQ(resultCertificateTemplate(ctx.AppPath, rows[0]), ctx.AppPath + QStringLiteral("/成绩证明/模板/成绩证明-径赛.docx"));
    EXPECT_EQ(resultCertificateTemplate(ctx.AppPath, rows[2]), ctx.AppPath + QStringLiteral("/成绩证明/模板/成绩证明-田赛.docx"));
    StatGradeRow total = gradeRow("一级", "甲组", "男子", "十项全能", "赵六", "东城", "7000");
    total.roundName.clear();
    total.total = true;
    EXPECT_EQ(resultCertificateTemplate(ctx.AppPath, total), ctx.AppPath + QStringLiteral("/成绩证明/模板/成绩证明-全能.docx"));

    const QStringList before = cacheMarkup();
    const ResultCertificateRun run = make({0, 1, 2});
    EXPECT_EQ(run.documents, 2);
    EXPECT_TRUE(run.kept.isEmpty());
    EXPECT_EQ(taken, (QList<int>{0, 1, 2}));
    const QString track = produced(QStringLiteral("二级 甲组 男子 100米 决赛.DOCX"));
    EXPECT_EQ(track.count(QStringLiteral("<a ")), 2) << track.toStdString();
    EXPECT_TRUE(track.contains(QStringLiteral("<a n='张三' s='男' t='东城' e='甲组 男子 100米' c='11.00' f='+0.5'/>")))
        << track.toStdString();
    const QString field = produced(QStringLiteral("二级 甲组 男子 跳远 决赛.DOCX"));
    EXPECT_EQ(field.count(QStringLiteral("<a ")), 1);
    EXPECT_TRUE(field.contains(QStringLiteral("f=''")));
    // All rows: nothing opens.
    EXPECT_TRUE(converter.opened.isEmpty());
    EXPECT_EQ(cacheMarkup(), before);
}

TEST_F(ResultCertificateTest, TheCurrentRowAloneOpensItsDocumentNamedWithTeamAndName)
{
    EXPECT_EQ(resultCertificateRows(MsgNo, 3, 1), QList<int>{1});
    EXPECT_EQ(resultCertificateRows(MsgYes, 3, 1), (QList<int>{0, 1, 2}));
    EXPECT_TRUE(resultCertificateRows(MsgCancel, 3, 1).isEmpty());
    EXPECT_TRUE(resultCertificateRows(MsgNo, 3, -1).isEmpty()) << "no current row";

    const ResultCertificateRun run = make({1}, true);
    EXPECT_EQ(run.documents, 1);
    const QString target = folderFile(QStringLiteral("二级 甲组 男子 100米 决赛 西城 李四.DOCX"));
    EXPECT_EQ(converter.opened, QStringList{target});
    EXPECT_TRUE(QFileInfo::exists(target));
}

// A document that is there already stays as it is (no markup left for it in the cache), and the
// closing box names it; the others are written.
TEST_F(ResultCertificateTest, ASecondRunKeepsTheDocumentsAndNamesThem)
{
    ASSERT_EQ(make({0, 1}).documents, 1);
    const QString first = folderFile(QStringLiteral("二级 甲组 男子 100米 决赛.DOCX"));
    QFile edited(first);
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_GT(edited.write("edited by the user"), 0);
    edited.close();
    const QStringList before = cacheMarkup();

    const ResultCertificateRun run = make({0, 1, 2});
    EXPECT_EQ(run.documents, 1);
    EXPECT_EQ(run.kept, QStringList{first});
    ASSERT_TRUE(edited.open(QIODevice::ReadOnly));
    EXPECT_EQ(edited.readAll(), QByteArray("edited by the user"));
    EXPECT_EQ(cacheMarkup(), before);
    const QString text = resultCertificatesDoneText(run);
    EXPECT_TRUE(text.startsWith(QStringLiteral("成绩证明生成完成！"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("二级 甲组 男子 100米 决赛.DOCX")));
    EXPECT_FALSE(text.contains(QStringLiteral("跳远")));
    EXPECT_EQ(resultCertificatesDoneText(ResultCertificateRun{}), QStringLiteral("成绩证明生成完成！"));
}

TEST_F(ResultCertificateTest, NamesWithSlashesStayInsideTheFolder)
{
    rows = {gradeRow("二级", "a/b", "男子", "100米", "../x", "东/城", "11.00")};
    EXPECT_EQ(resultCertificateKey(rows[0]), QStringLiteral("二级 a_b 男子 100米 决赛"));
    make({0}, true);
    const QStringList made = QDir(ctx.AppPath + QStringLiteral("/成绩证明")).entryList(QDir::Files);
    ASSERT_EQ(made.size(), 1);
    EXPECT_FALSE(made[0].contains(QLatin1Char('/')));
    EXPECT_TRUE(made[0].startsWith(QStringLiteral("二级 a_b 男子 100米 决赛 东_城"))) << made[0].toStdString();
    EXPECT_EQ(QDir(ctx.AppPath).entryList({QStringLiteral("*.DOCX")}, QDir::Files), QStringList{});
}

// A failed conversion is the bridge's to report; the other documents are still written.
TEST_F(ResultCertificateTest, AFailedConversionLeavesTheOthersWritten)
{
    FailingBridge failing(ctx, folder.file(QStringLiteral("fail.sh")));
    const ResultCertificateRun run = MakeResultCertificates(ctx, failing.bridge, rows, {0, 2}, false);
    EXPECT_EQ(run.documents, 2);
    EXPECT_EQ(failing.messages.shown.size(), 2);
    EXPECT_TRUE(run.error.isEmpty());
}

// Two records on the track template: two pages, each certificate whole.
TEST_F(ResultCertificateTest, TwoRecordsMakeTwoPages)
{
    make({0, 1});
    QList<std::pair<StockTemplate, ZipParts>> stock;
    QString error;
    ASSERT_TRUE(stockTemplates(sourceTreePath(QStringLiteral("tools/masterdb/data")), &stock, &error)) << error.toStdString();
    const QString templ = resultCertificateTemplate(ctx.AppPath, rows[0]);
    for (const auto &[info, parts] : stock)
        if (info.path == QStringLiteral("成绩证明/模板/成绩证明-径赛.docx")) {
            QDir().mkpath(QFileInfo(templ).absolutePath());
            ASSERT_TRUE(parts.write(templ, &error)) << error.toStdString();
        }
    const OfficeOpened doc = openedByOffice(folderFile(QStringLiteral("二级 甲组 男子 100米 决赛.DOCX")), templ);
    ASSERT_TRUE(doc.reason.isEmpty()) << doc.reason.toStdString();
    const QString xml = QString::fromUtf8(doc.documentXml);
    EXPECT_TRUE(xml.contains(QStringLiteral("张三")));
    EXPECT_TRUE(xml.contains(QStringLiteral("李四")));
    EXPECT_TRUE(xml.contains(QStringLiteral("甲组 男子 100米")));
    EXPECT_FALSE(xml.contains(QStringLiteral("{{")));
    if (doc.officeInstalled)
        EXPECT_EQ(doc.pages, 2);
}

} // namespace
