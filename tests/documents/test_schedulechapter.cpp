// The schedule chapter on a small meet: the advancement texts of the rounds, the markup against
// kept copies (the sub-group line off and on, a field-only unit, a sub-event round), the B5
// widths, nothing without scheduled rounds, and the schema left as it was.
#include "documents/schedulechapter.h"

#include "documents/markupwriter.h"
#include "setup/subevents.h"
#include "support/fixturemeet.h"
#include "support/sourcetree.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(RoundLQText, TextsOfTheAdvancementRules)
{
    struct Case {
        int MC, CJ, next;
        const char *text;
    };
    const Case cases[] = {
        {0, 4, 6, "按成绩取4名 决"}, {3, 0, -1, "每组取前3名"},   {3, 2, 4, "3Ｑ＋2ｑ 复"},
        {2, 0, 2, "每组取前2名 次"}, {0, 8, -1, "按成绩取8名"},   {0, 0, 6, ""},
        {3, 0, 1, "每组取前3名"},    {0, -2, 6, "按成绩取-2名 决"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roundLQText(c.MC, c.CJ, c.next), QString::fromUtf8(c.text)) << c.MC << ' ' << c.CJ << ' ' << c.next;
}

// One group: 100米 with heats and a final, 跳远 with a qualification and a final, the mixed
// relay (a team event) and the 100米 of the decathlon as a sub-event round; three units, the
// second holding field rounds only.
class ScheduleChapterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ASSERT_TRUE(dir.isValid());
        meet.addGroup(1, QStringLiteral("甲组"));
        const int m100 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        const int jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        const int relay = meet.addCatalogueEvent(301, QStringLiteral("混合"), QStringLiteral("4×100米接力"));
        const int decathlon = meet.addCatalogueEvent(410, QStringLiteral("男子"), QStringLiteral("十项全能"), QStringLiteral("全能"));
        meet.addSubEvent(410, 102);
        for (const int e : {m100, jump, relay, decathlon})
            meet.addGroupEvent(1, e);
        meet.addRound(1, m100, 0, 3, 1);
        meet.addRound(1, m100, 6, 1, 3);
        meet.addRound(1, jump, 0, 2, 1);
        meet.addRound(1, jump, 6, 1, 2);
        meet.addRound(1, relay, 6, 1, 3);
        meet.addRound(1, m100, 10, 2, 1);
        meet.addRound(1, decathlon, 9, 1, 0);
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 301"),
                   QStringLiteral("UPDATE tb_comsubevent SET ERname = '十项全能_100米', roundname = '1/10'"),
                   QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gcTime, gcTimeF) VALUES"
                                  " (1, '5月1日（六）上午', '08:30', '08:30'), (2, '5月1日（六）下午', '14:30', '14:30'),"
                                  " (3, '5月2日（日）上午', '08:30', '08:30')"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '预赛', athN = 24, MC = 3, CJ = 2, timeID = 1, bsTime = '08:30',"
                                  " sgbTimes = '08:30|08:40<br />08:50' WHERE eventID = 1102 AND roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '1/10', athN = 10, timeID = 2, bsTime = '09:00'"
                                  " WHERE eventID = 1102 AND roundID = 10"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', athN = 8, CJ = 8, timeID = 1, bsTime = '08:30'"
                                  " WHERE eventID = 1102 AND roundID = 6"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '及格赛', athN = 20, CJ = 12, timeID = 1, bsTime = '09:00'"
                                  " WHERE eventID = 1152 AND roundID = 0"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', athN = 12, MC = 3, timeID = 1, bsTime = '15:00',"
                                  " sgbTimes = '15:00' WHERE eventID = 1152 AND roundID = 6"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', athN = 6, CJ = 6, timeID = 2, bsTime = '09:00'"
                                  " WHERE eventID = 1301"),
                   // Placed in a unit but not yet given a position: not in the schedule.
                   QStringLiteral("UPDATE tb_ER SET timeID = 0 WHERE eventID = 1410")});
    }
    // The chapter alone, written into a document of its own; false when the writer failed.
    bool chapter(const QString &paper, bool subGroupTimesLine, QString &text, QString *error = nullptr)
    {
        QFile file(dir.filePath(QStringLiteral("chapter.xml")));
        MarkupWriter out(file);
        out.beginDocument({});
        const bool ok = WriteScheduleChapter(out, meet.da(), paper, {{QStringLiteral("br"), QStringLiteral("0")}},
                                             subGroupTimesLine, error);
        text = out.text();
        out.discard();
        return ok;
    }
    QString keptCopy(const QString &name)
    {
        QFile expected(sourceTreePath(QStringLiteral("tests/documents/cases/schedulechapter/") + name));
        EXPECT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();
        return QString::fromUtf8(expected.readAll());
    }
    QString tableSql() { return meet.value(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'tb_ER'")).toString(); }

    FixtureMeet meet;
    QTemporaryDir dir;
};

TEST_F(ScheduleChapterTest, EveryScheduledRoundReadsWithItsAdvancementTextAndTheSchemaStays)
{
    const QString before = tableSql();
    const auto texts = [this] {
        QString why;
        const std::optional<QList<ScheduledRound>> rounds = readScheduledRounds(meet.da(), &why);
        EXPECT_TRUE(rounds.has_value()) << why.toStdString();
        QStringList lines;
        for (const ScheduledRound &r : rounds.value_or(QList<ScheduledRound>()))
            lines << QStringLiteral("%1|%2|%3").arg(r.eventID).arg(r.roundID).arg(r.LQ);
        lines.sort();
        return lines;
    };
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("1102|0|3Ｑ＋2ｑ 决"), QStringLiteral("1102|10|"),
                                    QStringLiteral("1102|6|按成绩取8名"), QStringLiteral("1152|0|按成绩取12名 决"),
                                    QStringLiteral("1152|6|每组取前3名"), QStringLiteral("1301|6|按成绩取6名")}));
    // A changed rule is read again; the next round names itself even while it is not placed.
    meet.exec({QStringLiteral("UPDATE tb_ER SET MC = 0, CJ = 4 WHERE eventID = 1102 AND roundID = 0"),
               QStringLiteral("UPDATE tb_ER SET timeID = 0 WHERE eventID = 1102 AND roundID = 6")});
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("1102|0|按成绩取4名 决"), QStringLiteral("1102|10|"),
                                    QStringLiteral("1152|0|按成绩取12名 决"), QStringLiteral("1152|6|每组取前3名"),
                                    QStringLiteral("1301|6|按成绩取6名")}));
    EXPECT_EQ(tableSql(), before);
}

TEST_F(ScheduleChapterTest, TheChapterMatchesTheKeptCopies)
{
    QString text;
    ASSERT_TRUE(chapter(QStringLiteral("A4"), false, text));
    EXPECT_EQ(text.toStdString(), keptCopy(QStringLiteral("linesoff.xml")).toStdString());
    ASSERT_TRUE(chapter(QStringLiteral("A4"), true, text));
    EXPECT_EQ(text.toStdString(), keptCopy(QStringLiteral("lineson.xml")).toStdString());
    // B5's narrower columns: the round's name, the advancement and the start time take what
    // the event's column can spare.
    ASSERT_TRUE(chapter(QStringLiteral("B5"), false, text));
    EXPECT_TRUE(text.contains(QStringLiteral("<cw>5.95|1.55|1.25|1.1|3.8|1.25</cw>"))) << text.toStdString();
}

TEST_F(ScheduleChapterTest, ASubEventRoundTakesTheSharedSubEventName)
{
    ASSERT_TRUE(OpenSubEventNames(&meet.da(), true));
    const QString name = SubEventName(1102, 10);
    OpenSubEventNames(nullptr, false);
    ASSERT_EQ(name, QStringLiteral("十项全能_100米"));
    QString text;
    ASSERT_TRUE(chapter(QStringLiteral("A4"), false, text));
    EXPECT_TRUE(text.contains(QStringLiteral("<L LH='.8' FZ='12'>#2.甲组 男子 ") + name + QStringLiteral("|#|10人|2组||09:00</L>")))
        << text.toStdString();
}

TEST_F(ScheduleChapterTest, NothingScheduledWritesNothingAndAFailureSaysWhy)
{
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 0")});
    QString text;
    ASSERT_TRUE(chapter(QStringLiteral("A4"), true, text));
    EXPECT_EQ(text, QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r>\r\n"));

    // Without the units the rounds cannot be read.
    meet.exec({QStringLiteral("DROP TABLE tb_GC")});
    QString error;
    EXPECT_FALSE(chapter(QStringLiteral("A4"), true, text, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("tb_GC"))) << error.toStdString();
    EXPECT_EQ(text, QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r>\r\n"));
}

// The meet's switch of the sub-group start times: off until switched on, and off where the
// settings cannot be read.
TEST(SubGroupTimesLineSetting, OffUntilSwitchedOn)
{
    FixtureMeet meet;
    EXPECT_FALSE(SubGroupTimesLine(meet.da()));
    ASSERT_TRUE(SetSubGroupTimesLine(meet.da(), true));
    EXPECT_TRUE(SubGroupTimesLine(meet.da()));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'oBook' AND Name = 'SubGroupTimesLine'")),
              QStringList{QStringLiteral("1")});
    ASSERT_TRUE(SetSubGroupTimesLine(meet.da(), false));
    EXPECT_FALSE(SubGroupTimesLine(meet.da()));
    ASSERT_TRUE(SetSubGroupTimesLine(meet.da(), true));
    meet.exec({QStringLiteral("DROP TABLE tb_sys")});
    EXPECT_FALSE(SubGroupTimesLine(meet.da()));
    EXPECT_FALSE(SetSubGroupTimesLine(meet.da(), true));
}

} // namespace
