// The result announcements against golden cases: each folder tests/results/cases/declare-*
// holds a meet's heats and results (input.sql, after the shared declare-base.sql; its first
// lines name the heat key or the units and the paper) and the document it must give
// (expected.xml, the caller's root and chapter around the blocks). Then the unit condition, a
// key or units that name nothing, and a meet that cannot be read.
#include "results/declare.h"

#include "declarecase.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "setup/subevents.h"
#include "support/fixturemeet.h"
#include "support/sourcetree.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The case's document, as text. False when WriteDeclare failed (error says why).
bool declareDocument(FixtureMeet &meet, const DeclareCaseInput &input, QString &text, QString *error = nullptr)
{
    QTemporaryDir dir;
    return writeDeclareDocument(meet, input, dir.filePath(QStringLiteral("declare.xml")), text, error);
}

class DeclareCase : public testing::TestWithParam<const char *> {};

TEST_P(DeclareCase, GivesTheExpectedMarkup)
{
    const QString name = QStringLiteral("declare-") + QString::fromUtf8(GetParam());
    FixtureMeet meet;
    const DeclareCaseInput input = declareLoadCase(meet, QString::fromUtf8(GetParam()));
    QString text;
    QString error;
    ASSERT_TRUE(declareDocument(meet, input, text, &error)) << error.toStdString();
    const QString expectedPath = declareCaseFile(name + QStringLiteral("/expected.xml"));
    EXPECT_EQ(text.toStdString(), readTestFile(expectedPath).toStdString());
}

INSTANTIATE_TEST_SUITE_P(Announcements, DeclareCase,
                         testing::Values("field-few-attempts", "high-jump-nine", "long-jump-final", "shot-put-final",
                                         "decathlon", "all-heats-100", "legend", "relay", "b5-rounds", "heptathlon"));

TEST(DeclareUnits, OnlyTheCallersFormOfAUnitConditionIsAccepted)
{
    struct Case {
        const char *text;
        std::optional<QList<int>> units;
    } cases[] = {
        {"1=1", QList<int>{}},
        {"(1=1)", QList<int>{}},
        {"(ER.gcID=3)", QList<int>{3}},
        {"ER.gcID=3", QList<int>{3}},
        {"(ER.gcID=1 OR ER.gcID=2)", QList<int>{1, 2}},
        {" ( ER.gcID = 1  OR  ER.gcID=12 ) ", QList<int>{1, 12}},
        {"", std::nullopt},
        {"()", std::nullopt},
        {"ER.gcID=0", std::nullopt},
        {"ER.gcID=256", std::nullopt},
        {"(ER.gcID=1 OR 1=1)", std::nullopt},
        {"ER.gcID=1; DROP TABLE tb_Result", std::nullopt},
        {"ER.gcID=1 OR", std::nullopt},
        {"ER.gcID IN (1, 2)", std::nullopt},
        {"ER.gcID=1) OR (1=1", std::nullopt},
        {"ER.gcID=-1", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseUnitCondition(QString::fromUtf8(c.text)), c.units);
    }
}

class DeclareMeetTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        declareLoadSql(meet, readTestFile(declareCaseFile(QStringLiteral("declare-base.sql"))));
        declareLoadSql(meet, readTestFile(declareCaseFile(QStringLiteral("declare-all-heats-100/input.sql"))));
        declareLoadSql(meet, readTestFile(declareCaseFile(QStringLiteral("declare-legend/input.sql"))));
    }
    // The title rows written, in order.
    static QStringList titles(const QString &text)
    {
        QStringList out;
        static const QRegularExpression title(QStringLiteral("<tT>([^<]*)</tT>"));
        for (const QRegularExpressionMatch &m : title.globalMatch(text))
            out << m.captured(1);
        return out;
    }
    static QString blocks(const QString &text)
    {
        const qsizetype from = text.indexOf(QStringLiteral("<g>"));
        return from < 0 ? QString() : text.mid(from);
    }

    FixtureMeet meet;
};

TEST_F(DeclareMeetTest, UnitsPickTheFinishedHeatsOfTheirDaysInOrder)
{
    // A heat of unit 1 that is not finished stays out; 'BP' counts as finished.
    meet.exec({QStringLiteral("UPDATE tb_SG SET state = 'BP' WHERE eventID = 1101 AND sgID = 2"),
               QStringLiteral("UPDATE tb_SG SET state = '' WHERE eventID = 1101 AND sgID = 100")});
    DeclareCaseInput input;
    input.units = QStringLiteral("(ER.gcID=1 OR ER.gcID=2)");
    QString text;
    ASSERT_TRUE(declareDocument(meet, input, text));
    EXPECT_EQ(titles(text), (QStringList{
                                QStringLiteral("甲组 男子 100米 预赛|1/2组|县体育场|5月6日上午"),
                                QStringLiteral("甲组 男子 100米 预赛|2/2组|县体育场|5月6日上午"),
                                QStringLiteral("甲组 男子 200米 决赛||县体育场|5月6日下午"),
                            }));
    // One heat of a round of two: no advancement title or cell, no admission rule.
    EXPECT_TRUE(text.contains(QStringLiteral("<tH>名次|道序|号码|姓  名|单  位|成绩||备注</tH>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<tb>|风速：+1.2m/s</tb>")));

    input.units = QStringLiteral("ER.gcID=2");
    ASSERT_TRUE(declareDocument(meet, input, text));
    EXPECT_EQ(titles(text), QStringList{QStringLiteral("甲组 男子 200米 决赛||县体育场|5月6日下午")});
}

TEST_F(DeclareMeetTest, AKeyOrUnitsThatNameNothingWriteNothing)
{
    QString text;
    QString error;
    for (const char *key : {"1110100|7", "1110106|1", "9|1", "abc", "1110100|", "1110100|1|2"}) {
        SCOPED_TRACE(key);
        DeclareCaseInput input;
        input.key = QString::fromUtf8(key);
        ASSERT_TRUE(declareDocument(meet, input, text, &error)) << error.toStdString();
        EXPECT_EQ(blocks(text), QString());
    }
    DeclareCaseInput input;
    input.units = QStringLiteral("(ER.gcID=2 OR 1=1)");
    EXPECT_FALSE(declareDocument(meet, input, text, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ER.gcID=2 OR 1=1"))) << error.toStdString();
    EXPECT_EQ(blocks(text), QString());
    input.units = QStringLiteral("(ER.gcID=9)");
    ASSERT_TRUE(declareDocument(meet, input, text, &error));
    EXPECT_EQ(blocks(text), QString());
}

TEST_F(DeclareMeetTest, AMeetThatCannotBeReadWritesNothingAndSaysWhy)
{
    meet.exec({QStringLiteral("DROP TABLE tb_Result")});
    DeclareCaseInput input;
    input.units = QStringLiteral("1=1");
    QString text;
    QString error;
    EXPECT_FALSE(declareDocument(meet, input, text, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("读取成绩"))) << error.toStdString();
    EXPECT_EQ(blocks(text), QString());
}

TEST_F(DeclareMeetTest, TypedTextsStayInTheirOneCell)
{
    meet.exec({QStringLiteral("UPDATE tb_Ath SET name = 'A|B<C>&D' WHERE athID = 101"),
               QStringLiteral("UPDATE tb_Team SET tName = '@一|中' WHERE tID = 1001"),
               QStringLiteral("UPDATE tb_Result SET remark = '脚伤$退出' WHERE athID = 101 AND eventID = 1102")});
    DeclareCaseInput input;
    input.key = QStringLiteral("1110206|1");
    QString text;
    ASSERT_TRUE(declareDocument(meet, input, text));
    EXPECT_TRUE(text.contains(QStringLiteral("<L>1|4|101|A｜B&lt;C&gt;&amp;D|＠一｜中|22.10|9|J1 XJ 脚伤＄退出</L>")))
        << text.toStdString();
}

// The bib column holds the meet's digits on one line at the blocks' 10.5 points: a column too
// narrow for them takes what it needs from the name and unit columns beside it, whichever has
// more to spare, and the line keeps its width; one wide enough stays as the layout gives it. On
// B5 a name column that would fall below a name of three characters (1.4 cm) gives only what it
// has beyond that, and the unit's column the rest.
TEST(DeclareColumns, TheBibColumnHoldsTheMeetsDigits)
{
    const struct {
        DeclareLayout layout;
        bool final;
        int subEvents;
        bool a4;
        int digits;
        const char *widths;
    } cases[] = {
        // (名次 and the order's title take 1 cm from the remark's column where it can spare it.)
        {DeclareLayout::Table, false, 0, true, 3, "1|1|1.2|3.8|3.2|2.45|1.2|2.65"},
        {DeclareLayout::Table, false, 0, true, 5, "1|1|1.2|3.8|3.2|2.45|1.2|2.65"},
        {DeclareLayout::Table, false, 0, true, 6, "1|1|1.4|3.6|3.2|2.45|1.2|2.65"},
        {DeclareLayout::Table, false, 0, false, 6, "1|1|1.4|3.1|2.9|2.2|1.2|2.1"},
        {DeclareLayout::Attempts, true, 0, true, 5, "1|1|1.2|1.55|1.95|1.07|1.07|1.07|1.07|1.07|1.07|1.07|1.1|1.21"},
        {DeclareLayout::Heights, true, 0, false, 4, "0.72|0.72|1|1.48|1.48|1.07|1.07|1.07|1.07|1.07|1.07|1.07|1|1.01"},
        {DeclareLayout::Combined, false, 7, true, 4, "1|1|1.48|1.34|1.22|1.22|1.22|1.22|1.22|1.22|1.22|1.06|1|1.08"},
        {DeclareLayout::Attempts, true, 0, false, 6, "0.72|0.72|1.4|1.48|1.08|1.07|1.07|1.07|1.07|1.07|1.07|1.07|1|1.01"},
        {DeclareLayout::Attempts, false, 0, false, 6, "0.72|0.72|1.4|1.78|1.38|1.94|1.94|1.94|1.07|1|1.01"},
        {DeclareLayout::Heights, true, 0, false, 6, "0.72|0.72|1.4|1.48|1.08|1.07|1.07|1.07|1.07|1.07|1.07|1.07|1|1.01"},
        {DeclareLayout::Combined, false, 7, false, 6, "0.72|1.4|1.42|1|1.07|1.07|1.07|1.07|1.07|1.07|1.07|0.96|0.9|1.01"},
        {DeclareLayout::Combined, false, 2, true, 0, "1|1.2|2.2|2.2|2.4|2.4|1.2|1.2|2.7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.layout) << ' ' << c.a4 << ' ' << c.digits << " digits");
        const DeclareColumns columns = declareColumns(c.layout, c.final, c.subEvents, c.a4, c.digits);
        EXPECT_EQ(markupWidths(columns.widths).toStdString(), c.widths);
    }
}

// A title of a word or two too wide for its column (B5's heights, whose remark has no room to
// spare; a unit's column that gave its room to six-digit bibs) is set narrower to stand on one
// line; a title that fits and a sub-event's name are left as they are.
TEST(DeclareColumns, ATitleWithoutRoomIsSetNarrowerOnOneLine)
{
    const DeclareColumns b5 = declareColumns(DeclareLayout::Heights, true, 0, false, 4);
    const QList<MarkupCell> cells =
        declareTitleCells({QStringLiteral("名次"), QStringLiteral("序号"), QStringLiteral("号码"), QStringLiteral("姓  名")}, b5.widths);
    EXPECT_EQ(markupRow(cells), QStringLiteral("/@67名次|/@67序号|号码|姓  名"));
    // Six-digit bibs take the unit's room: its spaced title too is set narrower.
    const DeclareColumns sixDigits = declareColumns(DeclareLayout::Attempts, true, 0, false, 6);
    EXPECT_EQ(markupRow(declareTitleCells({QStringLiteral("名次"), QStringLiteral("序号"), QStringLiteral("号码"), QStringLiteral("姓  名"),
                                           QStringLiteral("单  位")},
                                          sixDigits.widths)),
              QStringLiteral("/@67名次|/@67序号|号码|姓  名|/@92单  位"));
    const QList<MarkupCell> combined = declareTitleCells({QStringLiteral("名次"), QStringLiteral("100米栏")}, {1, 1.07});
    EXPECT_EQ(markupRow(combined), QStringLiteral("名次|100米栏"));
}

} // namespace
