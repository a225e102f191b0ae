// The standard points tables the generator lays into the program folder: which events get
// them, and that published scores come out of them through the store's look-up.
#include "standardscoring.h"
#include "tsvtable.h"

#include "meetdb/rules/resultmask.h"
#include "setup/scoringtablestore.h"
#include "support/sourcetree.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QString dataFile(const QString &name)
{
    return QDir(QStringLiteral(MASTERDB_DATA_DIR)).filePath(name);
}

// The catalogue rows of the generator's data: evID, name, mask, CSE.
struct StandardCatalogueRow {
    int evID = 0;
    QString name;
    QString RF;
    bool CSE = false;
};

QList<StandardCatalogueRow> catalogueRows()
{
    TsvTable t;
    QString error;
    EXPECT_TRUE(t.load(dataFile(QStringLiteral("reference/tb_evID.tsv")), &error)) << qPrintable(error);
    QList<StandardCatalogueRow> rows;
    for (int r = 0; r < t.rowCount(); ++r)
        rows.append({t.cell(r, QStringLiteral("evID")).toInt(), t.cell(r, QStringLiteral("event")).toString(),
                     t.cell(r, QStringLiteral("RF")).toString(),
                     t.cell(r, QStringLiteral("CSE")).toString() == QStringLiteral("1")});
    return rows;
}

// The tables generated once for every test of the file.
class StandardScoringTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        QString error;
        ASSERT_TRUE(masterdb::writeStandardTables(QStringLiteral(MASTERDB_DATA_DIR), s_dir->path(), &s_written, &error))
            << qPrintable(error);
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    static ScoringTableStore store() { return ScoringTableStore(s_dir->path()); }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static QStringList s_written;
};

std::unique_ptr<QTemporaryDir> StandardScoringTest::s_dir;
QStringList StandardScoringTest::s_written;

TEST_F(StandardScoringTest, CseMarksExactlyTheEventsWithATable)
{
    const QList<StandardCatalogueRow> catalogue = catalogueRows();
    ASSERT_FALSE(catalogue.isEmpty());
    int withTable = 0;
    for (const StandardCatalogueRow &e : catalogue) {
        SCOPED_TRACE(e.evID);
        EXPECT_EQ(store().exists(e.evID, 0), e.CSE);
        if (!e.CSE)
            EXPECT_FALSE(store().exists(e.evID, 1));
        withTable += e.CSE ? 1 : 0;
    }
    // Nothing else lies in the folder: every file written belongs to a catalogue event.
    EXPECT_EQ(QDir(s_dir->path()).entryList(QDir::Files).size(), s_written.size());
    EXPECT_GT(withTable, 20);
}

TEST_F(StandardScoringTest, HandTablesOnlyWhereTheAdditionRestsOnTwoSources)
{
    // 100 m, 200 m, the hurdles and 60 m have one; 400 m (one general source), the middle
    // distances (no addition) and the field events have none.
    for (const int evID : {101, 102, 103, 116, 201, 202, 203, 213})
        EXPECT_TRUE(store().exists(evID, 1)) << evID;
    for (const int evID : {104, 204, 106, 107, 205, 150, 168})
        EXPECT_FALSE(store().exists(evID, 1)) << evID;

    // A hand time earns what the electronic time 0.24 s slower earns, so every limit lies
    // exactly 24 hundredths lower.
    const QList<ScoringRow> electronic = store().rows(102, 0);
    const QList<ScoringRow> hand = store().rows(102, 1);
    ASSERT_EQ(electronic.size(), 1500);
    ASSERT_EQ(hand.size(), electronic.size());
    for (qsizetype i = 0; i < hand.size(); ++i) {
        ASSERT_EQ(hand[i].Point, electronic[i].Point);
        ASSERT_EQ(hand[i].ID, electronic[i].ID - 24) << hand[i].Point;
    }
}

TEST_F(StandardScoringTest, TablesRunFromTheTopPointsDownWithMonotoneLimits)
{
    for (const StandardCatalogueRow &e : catalogueRows()) {
        if (!e.CSE)
            continue;
        SCOPED_TRACE(e.evID);
        const bool time = e.evID % 100 < 50;
        const QList<ScoringRow> rows = store().rows(e.evID, 0);
        ASSERT_EQ(rows.size(), 1500);
        EXPECT_EQ(rows.first().Point, 1500);
        EXPECT_EQ(rows.last().Point, 1);
        for (qsizetype i = 1; i < rows.size(); ++i) {
            // Fewer points never ask for a better result.
            ASSERT_TRUE(time ? rows[i].ID >= rows[i - 1].ID : rows[i].ID <= rows[i - 1].ID) << rows[i].Point;
            // Each limit is the last result that earns its points: one step worse earns less.
            const qint64 worse = time ? rows[i].ID + 1 : rows[i].ID - 1;
            ASSERT_LT(ScoringTableStore::pointsFor(rows, worse, time), rows[i].Point) << rows[i].Point;
        }
    }
}

// The result text of a published performance under an event's mask, made without the
// generator's own conversion.
QString resultText(const QString &code, double value, const QString &mask)
{
    const bool time = code.endsWith(QLatin1Char('m')) || code.endsWith(QStringLiteral("mH"));
    QString text;
    if (time && mask.contains(QLatin1Char(':'))) {
        const int minutes = int(value / 60);
        text = QStringLiteral("%1:%2").arg(minutes).arg(value - 60 * minutes, 5, 'f', 2, QLatin1Char('0'));
    } else if (code == QStringLiteral("HJ") || code == QStringLiteral("PV") || code == QStringLiteral("LJ")) {
        text = QString::number(value / 100.0, 'f', 2);
    } else {
        text = QString::number(value, 'f', 2);
    }
    return ResultMask(mask).fit(text);
}

TEST_F(StandardScoringTest, PublishedScoresComeOutOfTheTables)
{
    TsvTable coefficients;
    TsvTable checks;
    QString error;
    ASSERT_TRUE(coefficients.load(dataFile(QStringLiteral("combined_scoring.tsv")), &error)) << qPrintable(error);
    ASSERT_TRUE(checks.load(sourceTreePath(QStringLiteral("tests/masterdb/data/combined_checks.tsv")), &error))
        << qPrintable(error);
    const QList<StandardCatalogueRow> catalogue = catalogueRows();

    int checked = 0;
    bool boundaryChecked = false;
    for (int r = 0; r < checks.rowCount(); ++r) {
        const QString sex = checks.cell(r, QStringLiteral("sex")).toString();
        const QString code = checks.cell(r, QStringLiteral("event_code")).toString();
        if (code.isEmpty())
            continue; // a series' total
        QString nameCn;
        for (int c = 0; c < coefficients.rowCount(); ++c)
            if (coefficients.cell(c, QStringLiteral("sex")).toString() == sex
                && coefficients.cell(c, QStringLiteral("event_code")).toString() == code)
                nameCn = coefficients.cell(c, QStringLiteral("event_name_cn")).toString();
        ASSERT_FALSE(nameCn.isEmpty()) << qPrintable(sex + code);
        const double value = checks.cell(r, QStringLiteral("value_for_formula")).toString().toDouble();
        const double expected = checks.cell(r, QStringLiteral("expected_points")).toString().toDouble();
        const bool time = code.endsWith(QLatin1Char('m')) || code.endsWith(QStringLiteral("mH"));
        for (const StandardCatalogueRow &e : catalogue) {
            if (!e.CSE || e.name != nameCn || e.evID / 100 != (sex == QStringLiteral("M") ? 1 : 2))
                continue;
            const QString text = resultText(code, value, e.RF);
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 %2 %3 %4").arg(checks.cell(r, 0).toString()).arg(e.evID).arg(code, text)));
            ASSERT_TRUE(ResultMask(e.RF).fits(text));
            EXPECT_EQ(ScoringTableStore::pointsFor(store().rows(e.evID, 0), ResultMask::plainNumber(text), time), expected);
            ++checked;
            if (sex == QStringLiteral("W") && code == QStringLiteral("JT") && text == QStringLiteral("48.78")) {
                EXPECT_EQ(expected, 836); // 836.9994 by the formula: rounded down, never up
                boundaryChecked = true;
            }
        }
    }
    EXPECT_GT(checked, 90);
    EXPECT_TRUE(boundaryChecked);
}

TEST_F(StandardScoringTest, ThrowsPastTheMaskKeepTheirLeadingDigits)
{
    // The men's javelin mask "##.##" holds 99.99 m; a throw of 100.00 m still scores, and the
    // limits beyond the mask are shown whole.
    const QList<ScoringRow> rows = store().rows(168, 0);
    const ResultMask mask(QStringLiteral("##.##"));
    EXPECT_EQ(mask.fromPlainNumber(10000), QStringLiteral("100.00"));
    EXPECT_EQ(ScoringTableStore::pointsFor(rows, 10000, false), 1355);
    EXPECT_EQ(ScoringTableStore::pointsFor(rows, 9998, false), 1354);
    const auto limitOf = [&rows, &mask](double points) {
        const auto it = std::find_if(rows.begin(), rows.end(), [points](const ScoringRow &r) { return r.Point == points; });
        return it == rows.end() ? QString() : mask.fromPlainNumber(quint64(it->ID));
    };
    EXPECT_EQ(limitOf(1355), QStringLiteral("99.99"));
    EXPECT_EQ(limitOf(1356), QStringLiteral("100.06"));
}

TEST(StandardScoring, PlainNumbersFollowTheMaskGroups)
{
    struct Case {
        const char *mask;
        qint64 units;
        qint64 plain;
    };
    const Case cases[] = {
        {"##.##", 1055, 1055},       // 10.55 s
        {"#:##.##", 26100, 42100},   // 261.00 s is 4:21.00
        {"#:##.##", 6157, 10157},    // 61.57 s is 1:01.57
        {"#.##", 1139, 1139},        // 11.39 s past "#.##" keeps its digits
        {"#:##:##", 3725, 10205},    // 1 h 2 min 5 s
        {"##.#", 123, 123},
    };
    for (const Case &c : cases)
        EXPECT_EQ(masterdb::plainNumberOfUnits(QString::fromLatin1(c.mask), c.units), c.plain) << c.mask << " " << c.units;
}

} // namespace
