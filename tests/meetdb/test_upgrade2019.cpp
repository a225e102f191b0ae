// The upgrade steps from 190102 to 20250219: every older layout reaches the current schema, and
// what each step does to the rows of an older meet.
#include "support/layoutdb.h"
#include "support/meetdbtest.h"
#include "support/msgboxhook.h"
#include "support/olderlayout.h"
#include "support/sourcetree.h"
#include "support/sqlrows.h"

#include "meetdb/schemaprobe.h"
#include "meetdb/shippedawards.h"
#include "meetdb/stafftablefile.h"
#include "meetdb/upgrade2019.h"
#include "meetdb/upgradeops.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <algorithm>

namespace {

// The step table's rows of some stamps.
QList<UpgradeStep> stepsOf(std::initializer_list<qint64> stamps)
{
    // The result keeps the order of the step table, not the order of the arguments. A stamp the
    // table does not hold is passed over silently, so a test that asks only for such a stamp would
    // run an upgrade with an empty list.
    QList<UpgradeStep> out;
    for (const UpgradeStep &step : upgradeSteps())
        if (std::find(stamps.begin(), stamps.end(), step.stamp) != stamps.end())
            out << step;
    return out;
}

// A schema listing (schemaListing()) as blocks per table or view, each with its lines sorted, so
// that the column order does not count.
QStringList listingBlocks(const QString &listing)
{
    // Works as a line collector: lines gather in current until the next "table " or "view " line,
    // or the end of the text, closes the block through flush(). Each block becomes one string, so
    // two listings can be compared block by block with contains() and a failure prints the whole
    // table.
    QStringList blocks;
    QStringList current;
    const auto flush = [&] {
        // Nothing has been gathered yet when the first heading arrives, and takeFirst() needs a
        // non-empty list.
        if (current.isEmpty())
            return;
        // The heading is taken out before the sort and put back in front. Sorted along with the
        // column lines, it could land anywhere in the block and the printed block would be hard to
        // read.
        const QString head = current.takeFirst();
        current.sort();
        blocks << (QStringList{head} + current).join(QLatin1Char('\n'));
        current.clear();
    };
    for (QString line : listing.split(QLatin1Char('\n'))) {
        // The flush comes before the heading is added below, so the heading opens the new block
        // instead of ending the old one.
        if (line.startsWith(QStringLiteral("table ")))
            flush();
        if (line.startsWith(QStringLiteral("view "))) {
            // "view name (a, b, c)": a view that selects a whole table lists its columns in the
            // table's order.
            flush();
            // mid() drops everything up to the bracket and chopped(1) drops the closing one, so
            // the line must end with ")". For example "view v (b, a)" gives the columns "b" and
            // "a", and is put together again as "view v (a, b)".
            const qsizetype open = line.indexOf(QLatin1Char('('));
            QStringList columns = line.mid(open + 1).chopped(1).split(QStringLiteral(", "));
            columns.sort();
            line = line.left(open + 1) + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // Blank lines separate entries in a listing and must not become part of a block, or two
        // equal tables would differ by their spacing.
        if (!line.isEmpty())
            current << line;
    }
    // No heading follows the last table or view, so it has to be closed here or it would be lost.
    flush();
    blocks.sort();
    return blocks;
}

QString goldenListing()
{
    // A file that cannot be opened gives an empty text, which listingBlocks() turns into an empty
    // list. The chain test then reports each block of the upgraded meet as not in the current
    // schema, rather than passing.
    QFile f(sourceTreePath(QStringLiteral("tests/meetdb/cases/schema/expected.txt")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Everything a meet holds: the schema and every row of every table.
QStringList wholeMeet(const QSqlDatabase &db)
{
    // The first entry is the whole schema listing as one string; after it comes each table's name
    // followed by its rows. Ordering the tables by name makes two calls on an unchanged meet give
    // the same list, which the tests that compare before and after rely on.
    QStringList out{schemaListing(db)};
    for (const QString &table :
         sqlRows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")))
        out << table << tableRows(db, table);
    return out;
}

QString layoutStampText(qint64 stamp)
{
    // Stamps below 1000000 are written with six digits, the later ones with eight. So 90323
    // becomes "090323" with its leading zero restored, 110423 stays "110423" and 20201016 stays as
    // it is.
    return stamp < 1000000 ? QStringLiteral("%1").arg(stamp, 6, 10, QLatin1Char('0')) : QString::number(stamp);
}

} // namespace

// ---- The chain -----------------------------------------------------------------------------

class OlderLayoutChainTest : public testing::TestWithParam<qint64> {};

// Builds the layout of one stamp, runs the full step table on it and compares the result with the
// golden listing. It then enters the same meet a second time to show that the steps do not repeat.
TEST_P(OlderLayoutChainTest, EnteringTheMeetBringsItToTheCurrentSchemaOnce)
{
    const qint64 stamp = GetParam();
    // The layout is known only as far as the table holds the steps that take it further.
    QSet<qint64> inTable;
    for (const UpgradeStep &step : upgradeSteps())
        inTable << step.stamp;
    // Only changes newer than the starting stamp matter, since the older ones are already part of
    // the layout. If one of them has no step in the table, the chain could not reach the current
    // schema, so the case is skipped instead of failing.
    for (const LayoutChange &change : olderLayoutChanges())
        if (change.stamp > stamp && !inTable.contains(change.stamp))
            GTEST_SKIP() << "step " << change.stamp << " is not in the step table";

    LayoutDb meet(stamp);
    // The layout and the stamp are set separately: LayoutDb builds the tables, setStamp() says
    // which version the meet claims to be. Parameter 0 stands for a meet with an empty stamp, not
    // for the text "000000".
    meet.setStamp(stamp == 0 ? QString() : layoutStampText(stamp));
    // The hook has to exist before the first upgrade so that it covers both runs; the last check
    // of the test demands that neither of them showed a message box.
    MsgBoxHook boxes;
    const UpgradeOutcome first = meet.upgrade(upgradeSteps());
    ASSERT_FALSE(first.failed) << first.error.toStdString();
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"), QStringList{"20250219"});
    // SQLite returns one row for each broken reference here, so an empty list means that no child
    // row lost its parent during the steps.
    EXPECT_EQ(meet.rows("PRAGMA foreign_key_check"), QStringList{});
    const QStringList actual = listingBlocks(schemaListing(meet.db()));
    const QStringList expected = listingBlocks(goldenListing());
    // The comparison runs both ways. This loop finds tables or columns that are left over or
    // differ, the next one finds those that were not made. A table with one wrong column shows up
    // in both, once as it is and once as it should be.
    for (const QString &block : actual)
        EXPECT_TRUE(expected.contains(block)) << "not in the current schema:\n" << block.toStdString();
    for (const QString &block : expected)
        EXPECT_TRUE(actual.contains(block)) << "missing:\n" << block.toStdString();

    // The snapshot is taken after the first upgrade, so it already holds what the steps wrote.
    const QStringList before = wholeMeet(meet.db());
    const UpgradeOutcome second = meet.upgrade(upgradeSteps());
    // With the stamp now at 20250219 no stamped step is due. UpDB20250325 is the work done at
    // every open, so it is expected here too.
    EXPECT_EQ(second.stepsRun, QStringList{"UpDB20250325"});
    const QStringList after = wholeMeet(meet.db());
    // Each entry must have been there before, and the size check below makes sure that none went
    // missing. Together they accept rows that merely changed their place in the list.
    for (const QString &line : after)
        EXPECT_TRUE(before.contains(line)) << "new at the second entry: " << line.toStdString();
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Each value is a layout from which the chain is entered. A new step needs its stamp added here if
// the layout it leaves behind is to be tested as a starting point as well.
INSTANTIATE_TEST_SUITE_P(EveryStamp, OlderLayoutChainTest,
                         testing::Values(0, 90323, 110423, 180901, 190102, 20201016, 20210201, 20210302, 20210303,
                                         20220109, 20230910, 20250219),
                         [](const testing::TestParamInfo<qint64> &info) {
                             // The name may hold only letters, digits and underscores, so the bare
                             // number gets a word in front, as in "Stamp90323" or "Stamp0".
                             return "Stamp" + std::to_string(info.param);
                         });

// The layout is the current one but the stamp lies above 20250219. No stamped step may run, and
// the stamp must stay at 20250300: it is neither set back to the last step nor moved on to the
// number in the name of the every-open work.
TEST(OlderLayoutEveryOpenTest, AStampAboveTheLastStepRunsOnlyTheWorkOfEveryOpen)
{
    LayoutDb meet(20250219);
    meet.setStamp("20250300");
    const UpgradeOutcome out = meet.upgrade(upgradeSteps());
    EXPECT_EQ(out.stepsRun, QStringList{"UpDB20250325"});
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"), QStringList{"20250300"});
}

// The starting certificate designs an earlier program left are mended at the next open: those
// whose sentence holds "\r\n" as two characters (as the first masters shipped them) and those
// with real line breaks (as the older layouts' steps wrote them). A text the operator changed
// keeps every character.
TEST(OlderLayoutEveryOpenTest, TheStartingCertificateTextsAreMendedButNoTextOfTheOperators)
{
    LayoutDb meet(20250219);
    meet.setStamp("20250219");
    const QList<ShippedAwardText> &texts = shippedAwardTexts();
    QStringList expected;
    // Each text gets awID i + 1, so reading back by awID gives the order of the list and expected
    // can be filled in the same loop.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString val = texts[i].shipped;
        // The athlete's design as a first master had it, the unit's as the older layouts had it.
        if (texts[i].name == QStringLiteral("lb0"))
            val.replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
        // Name and value go in through one arg() call with two arguments, so a "%" followed by a
        // digit inside a text is not taken for a placeholder. The texts are placed between single
        // quotes unescaped and therefore must not contain one.
        meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (%1, '%2', '%3')").arg(i + 1).arg(texts[i].name, val)});
        expected << texts[i].name + QLatin1Char('|') + texts[i].current;
    }
    // The operator moved one text by a twip and retyped another's words: both stay as they are.
    const QString moved = QString(texts[0].shipped).replace(QStringLiteral("435|2040|"), QStringLiteral("436|2040|"));
    // Both edits must really change their text. If the searched words were not in it, the row
    // would equal a shipped text and be mended, and the check below would fail.
    const QString retyped = QString(texts[1].shipped).replace(QStringLiteral("荣获"), QStringLiteral("获得"));
    // The numbers 90 and 91 lie behind those of the loop, so these rows come last by awID, just as
    // they are appended last to expected. The list of shipped texts must stay shorter than 90 for
    // this to hold.
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (90, 'lb1', '%1'), (91, 'lb1', '%2')").arg(moved, retyped)});
    expected << QStringLiteral("lb1|") + moved << QStringLiteral("lb1|") + retyped;

    const UpgradeOutcome first = meet.upgrade(upgradeSteps());
    ASSERT_FALSE(first.failed) << first.error.toStdString();
    EXPECT_EQ(meet.rows("SELECT Name, val FROM tb_Award WHERE Name LIKE 'lb%' ORDER BY awID"), expected);
    // A second open has to find nothing more to mend: the current texts must not themselves match
    // a shipped one and be changed again.
    ASSERT_FALSE(meet.upgrade(upgradeSteps()).failed);
    EXPECT_EQ(meet.rows("SELECT Name, val FROM tb_Award WHERE Name LIKE 'lb%' ORDER BY awID"), expected);
}

namespace {

// The texts of a starting design in the master's data files (tools/masterdb/data/reference): the
// rows of file whose first column is kind (any when kind is "") and whose name starts with
// prefix, each as "Name|value" in the file's order.
QStringList masterDesignRows(const QString &file, const QString &kind, const QString &prefix)
{
    QStringList out;
    const QString path = sourceTreePath(QStringLiteral("tools/masterdb/data/reference/") + file);
    QFile f(path);
    // A failed open is recorded but does not stop the function; it then reads nothing and returns
    // an empty list. The caller's size check ends the test in that case.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        // Only lines with exactly three cells count as rows, which also drops the empty piece
        // after the last line break. The first cell is the kind, the second the name, the third
        // the value.
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() != 3 || line.startsWith(QLatin1Char('#')) || !cells[1].startsWith(prefix)
            || (!kind.isEmpty() && cells[0] != kind))
            continue;
        // The data file keeps values escaped so that tabs and line breaks fit into one cell. They
        // are turned back here because the meet holds the plain text.
        out << cells[1] + QLatin1Char('|') + StaffTableFile::unescapeValue(cells[2]).toString();
    }
    return out;
}

} // namespace

// Every starting design an earlier program shipped, as those programs wrote it into a meet (the
// certificates' sentence with the two characters "\r\n" as the first masters had it or with real
// line breaks as the older layouts' steps wrote it; the athlete card's sample title and its
// "运动员证" into the photo), becomes at the next open exactly what the master ships now. The
// designs are written out here as they were shipped, not taken from the mending's own list.
TEST(OlderLayoutEveryOpenTest, EveryShippedDesignAnEarlierProgramLeftBecomesTheMastersOwn)
{
    const QString sentence = QStringLiteral("  %1在[运动会名]中\r\n参加 [组别] [性别] [项目]，\r\n以 [成绩] 荣获：");
    // The unit's certificate, then the athlete's, as tb_Award held them.
    const auto certificate = [&](const QString &addressee, const QString &who, const QString &sentenceHeight) {
        // Returns the six texts of one certificate in the order they are inserted. Only the
        // addressee, the word put into the sentence at %1 and the sentence's height differ between
        // the unit's and the athlete's; the other four texts are the same for both.
        return QStringList{QStringLiteral("435|2040|3105|420|") + addressee + QStringLiteral("|黑体|21|1|0|0|0"),
                           QStringLiteral("435|2640|9555|") + sentenceHeight + QLatin1Char('|') + sentence.arg(who)
                               + QStringLiteral("|宋体|21|0|0|0|0"),
                           QStringLiteral("435|4380|9570|645|第[名次]名|隶书|32.25|1|0|0|2"),
                           QStringLiteral("2250|5745|7740|285|[运动会名] 组委会|宋体|14.25|0|0|0|1"),
                           QStringLiteral("2280|6285|7710|285|[比赛日期]|宋体|14.25|0|0|0|1"),
                           QStringLiteral("435|765|9555|1125|奖  状|隶书|56.25|1|0|255|2")};
    };
    const QStringList unit = certificate(QStringLiteral("[单位]："), QStringLiteral("您队"), QStringLiteral("1260"));
    const QStringList athlete = certificate(QStringLiteral("[姓名]同学："), QStringLiteral("您"), QStringLiteral("1530"));
    const QStringList card{QStringLiteral("1560|630|运动员证|隶书|27.75|1|0|255"),
                           QStringLiteral("1065|225|×××学校第×届田径运动会|宋体|14.25|1|1|16711680")};

    const QStringList awards = masterDesignRows(QStringLiteral("tb_Award.tsv"), QString(), QStringLiteral("lb"));
    const QStringList cardLabels = masterDesignRows(QStringLiteral("tb_sys.tsv"), QStringLiteral("Card"), QStringLiteral("lb"));
    // These checks tie the designs written out above to the master's files, twelve certificate
    // texts and two card labels. A row added to or removed from the master data stops the test
    // here, before the longer comparison of the texts.
    ASSERT_EQ(awards.size(), unit.size() + athlete.size());
    ASSERT_EQ(cardLabels.size(), card.size());
    // Each form of the line break gets a meet of its own, so the mending of one cannot help the
    // other. The card labels hold no line break and are inserted alike in both rounds.
    for (const bool twoCharacters : {true, false}) {
        SCOPED_TRACE(twoCharacters ? "\\r\\n as two characters" : "real line breaks");
        LayoutDb meet(20250219);
        meet.setStamp("20250219");
        int awID = 0;
        // The unit's texts (lb1) take awID 1 to 6 and the athlete's (lb0) 7 to 12. This order has
        // to match the order of the rows in tb_Award.tsv, because the results are compared as
        // lists ordered by awID.
        for (const auto &[name, texts] : {std::pair{QStringLiteral("lb1"), unit}, std::pair{QStringLiteral("lb0"), athlete}})
            for (QString text : texts) {
                // In the first round a real line break is replaced by the four characters
                // backslash, r, backslash, n. The replacement works on the loop's own copy, so the
                // second round still starts from real line breaks.
                if (twoCharacters)
                    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
                meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (%1, '%2', '%3')").arg(++awID).arg(name, text)});
            }
        for (const QString &text : card)
            meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('Card', 'lb', '%1')").arg(text)});
        const UpgradeOutcome out = meet.upgrade(upgradeSteps());
        ASSERT_FALSE(out.failed) << out.error.toStdString();
        EXPECT_EQ(meet.rows("SELECT Name, val FROM tb_Award WHERE Name LIKE 'lb%' ORDER BY awID"), awards);
        // The card labels all have the same Type and Name, so only rowid, the order of insertion,
        // tells them apart.
        EXPECT_EQ(meet.rows("SELECT Name, vval FROM tb_sys WHERE Type = 'Card' AND Name = 'lb' ORDER BY rowid"), cardLabels);
    }
}

// ---- 190102 --------------------------------------------------------------------------------

namespace {

// An older meet's chapters, teams and certificate settings.
void fillChaptersAndCertificates(LayoutDb &meet)
{
    // The group comes before the team that refers to it. The certificate settings use the old
    // "<...>" field marks and live in tb_sys; step 190102 is expected to move them to tb_Award
    // with "[...]" marks, unless the meet carries the stamp 190101.
    meet.exec({
        "INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1)",
        "INSERT INTO tb_Team (tID, gID, tName) VALUES (1001, 1, '一中')",
        "INSERT INTO tb_sys (Type, Name, vval) VALUES ('Award', 'lb1', '<单位>：'), ('Award', 'lb2', '<姓名><项目>')",
    });
}

// A meet without the staff tables, children first.
void dropStaffTables(LayoutDb &meet)
{
    // tableNames() lists parents before their children, so the reversed list drops a referring
    // table before the one it refers to.
    QStringList tables = StaffTableFile::tableNames();
    std::reverse(tables.begin(), tables.end());
    for (const QString &t : tables)
        meet.exec({QStringLiteral("DROP TABLE %1").arg(t)});
}

// One combination of old list formats and the rows expected after the step. The texts are UTF-8
// and are decoded with QString::fromUtf8() when compared; an empty part after the "|" means that
// fName is expected to be an empty string.
struct ChapterCase {
    const char *label;
    int teamParameter; // -1: no old row
    int heatParameter;
    const char *team;  // Parameter|fName expected
    const char *heat;
};

} // namespace

class ChapterRebuildTest : public testing::TestWithParam<ChapterCase> {};

// Puts the two old list chapters into a meet as the case asks, runs step 190102 alone and reads
// the rebuilt chapters back by name, because the rebuild may give them other IDs.
TEST_P(ChapterRebuildTest, OldListFormatsChooseTheNewChapters)
{
    const ChapterCase &c = GetParam();
    LayoutDb meet(180901);
    fillChaptersAndCertificates(meet);
    if (c.teamParameter >= 0)
        meet.exec({QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP, Parameter) VALUES"
                                  " (1, 1, '代表队名单', 1, 1, %1)").arg(c.teamParameter)});
    if (c.heatParameter >= 0)
        meet.exec({QStringLiteral("INSERT INTO tb_book (bID, ID, chName, chSel, chP, Parameter) VALUES"
                                  " (1, 4, '竞赛分组表', 1, 4, %1)").arg(c.heatParameter)});
    // Besides the two list chapters the meet holds an old chapter with a name of its own and a row
    // of the other book, bID 2, so the rebuild meets more than the rows it takes the formats from.
    meet.exec({"INSERT INTO tb_book (bID, ID, chName, chSel, chP) VALUES (1, 7, '旧章节', 0, 7),"
               " (2, 1, '体育道德风尚奖', 0, 1)"});
    meet.setStamp("180901");

    const UpgradeOutcome out = meet.upgrade(stepsOf({190102}));
    ASSERT_FALSE(out.failed) << out.error.toStdString();
    EXPECT_EQ(meet.rows("SELECT Parameter, fName FROM tb_book WHERE bID = 1 AND chName = '代表队名单'"),
              QStringList{QString::fromUtf8(c.team)});
    EXPECT_EQ(meet.rows("SELECT Parameter, fName FROM tb_book WHERE bID = 1 AND chName = '竞赛分组表'"),
              QStringList{QString::fromUtf8(c.heat)});
}

// The team list keeps its number: 0 stays 0, 2 stays 2 and 5 stays 5, the last with no format
// text. The heat list moves down by one for 1 and 2, which become 0 and 1, while 3 stays 3.
// Without an old row both lists get 1.
INSTANTIATE_TEST_SUITE_P(
    Parameters, ChapterRebuildTest,
    testing::Values(ChapterCase{"NoOldRows", -1, -1, "1|姓名＋项目", "1|姓名＋单位"},
                    ChapterCase{"Two", 2, 2, "2|号码＋姓名", "1|姓名＋单位"},
                    ChapterCase{"FirstFormats", 0, 1, "0|号码＋姓名＋项目", "0|号码＋姓名＋单位"},
                    ChapterCase{"LastAndOutside", 5, 3, "5|", "3|号码"}),
    [](const testing::TestParamInfo<ChapterCase> &info) { return std::string(info.param.label); });

// The ordinary path of the step, from stamp 180901. Its counterpart is the next test, where the
// stamp 190101 makes the same step create the staff tables and leave team names, certificate
// settings and most chapters alone.
TEST(Step190102Test, WithoutTheOddStampTeamNamesCertificatesAndChaptersAreRebuiltButNoStaffTables)
{
    LayoutDb meet(180901);
    fillChaptersAndCertificates(meet);
    dropStaffTables(meet);
    meet.exec({"INSERT INTO tb_book (bID, ID, chName, chSel, chP) VALUES (2, 1, '体育道德风尚奖', 0, 1)"});
    meet.setStamp("180901");

    const UpgradeOutcome out = meet.upgrade(stepsOf({190102}));
    ASSERT_FALSE(out.failed) << out.error.toStdString();
    // The new column tAName is filled from tName, so the team "一中" gets it as its value there.
    EXPECT_EQ(meet.rows("SELECT tAName FROM tb_Team"), QStringList{"一中"});
    // The rows are numbered from 0, and the angle brackets around the field names become square
    // ones: "<姓名><项目>" turns into "[姓名][项目]".
    EXPECT_EQ(meet.rows("SELECT awID, Name, val FROM tb_Award ORDER BY awID"),
              (QStringList{"0|lb1|[单位]：", "1|lb2|[姓名][项目]"}));
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_sys WHERE Type = 'Award'"), QStringList{"0"});
    EXPECT_EQ(meet.rows("SELECT ID, chName, chSel, chP FROM tb_book WHERE bID = 1 AND ID IN (1, 2, 12) ORDER BY ID"),
              (QStringList{"1|通知、规程、风尚奖评选|1|1", "2|组委会、工作机构、仲裁裁判等|1|2", "12|杂项|1|12"}));
    // For these chapters the file name is built from the chapter's own name, put behind the folder
    // and given the ending .DOCX.
    EXPECT_EQ(meet.rows("SELECT fName FROM tb_book WHERE bID = 1 AND ID IN (1, 12) ORDER BY ID"),
              (QStringList{"\\秩序册用文件\\通知、规程、风尚奖评选.DOCX", "\\秩序册用文件\\杂项.DOCX"}));
    // The book starts without any chapter of bID 1, so all twelve come from the step. The row of
    // bID 2 must come through unchanged.
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_book WHERE bID = 1"), QStringList{"12"});
    EXPECT_EQ(meet.rows("SELECT chName FROM tb_book WHERE bID = 2"), QStringList{"体育道德风尚奖"});
    // The staff tables were dropped above, and from this stamp the step must not bring them back.
    EXPECT_FALSE(tableExists(meet.db(), "tb_wr"));
    EXPECT_EQ(meet.rows("PRAGMA foreign_key_check"), QStringList{});
}

TEST(Step190102Test, AMeetLeftAt190101GetsTheStaffTablesFromTheProgramFolder)
{
    // The layout of that program: the current one of this stamp without the staff tables.
    LayoutDb meet(190102);
    // The layout of 190102 already has the staff tables. Dropping them and then setting the stamp
    // to 190101 gives the state in which the step has to create them.
    dropStaffTables(meet);
    fillChaptersAndCertificates(meet);
    // Each chapter gets a different fName, so the check at the end can tell which of them the step
    // rewrote, emptied or kept.
    meet.exec({"INSERT INTO tb_book (bID, ID, chName, chSel, chP, fName) VALUES (1, 1, '通知、规程、风尚奖', 1, 1, 'a'),"
               " (1, 2, '组委会、仲裁、裁判', 1, 2, 'b'), (1, 3, '守则', 1, 3, 'c'), (1, 4, '竞赛日程表', 1, 4, 'd')"});
    meet.setStamp("190101");

    // The step is expected to look for the files in the DAT folder below the meet's folder, so
    // they must be there before the upgrade starts.
    const QString dat = QDir(meet.folder()).filePath("DAT");
    ASSERT_TRUE(QDir().mkpath(dat));
    QString error;
    // The tab inside the second value would split the row in two if the file format did not escape
    // it; the check after the upgrade expects it back as a real tab.
    ASSERT_TRUE(StaffTableFile::write(dat + "/tb_wr", {{0, "开幕式"}, {1, "闭\t幕式"}}, &error)) << error.toStdString();
    ASSERT_TRUE(StaffTableFile::write(dat + "/tb_class", {{1, "组委会"}}, &error));
    // The null QVariant has to come back as a database null, shown as "<null>", and not as an
    // empty string.
    ASSERT_TRUE(StaffTableFile::write(dat + "/tb_job", {{1, 1, QVariant(), "主任"}}, &error));
    ASSERT_TRUE(StaffTableFile::write(dat + "/tb_JL", {{1, "国际级", "★"}}, &error));
    // tb_wrd has no file; tb_per's is not one of ours.
    QFile per(dat + "/tb_per");
    // A file without the expected format must count as no rows and must not make the step fail. It
    // is closed before the upgrade so that all 16 bytes are on disk when the step reads it.
    ASSERT_TRUE(per.open(QIODevice::WriteOnly));
    ASSERT_EQ(per.write("binary recordset"), 16);
    per.close();

    const UpgradeOutcome out = meet.upgrade(stepsOf({190102}));
    ASSERT_FALSE(out.failed) << out.error.toStdString();
    EXPECT_EQ(meet.rows("SELECT ID, NameDate FROM tb_wr ORDER BY ID"), (QStringList{"0|开幕式", "1|闭\t幕式"}));
    EXPECT_EQ(meet.rows("SELECT cID, R, dep, job FROM tb_job"), QStringList{"1|1|<null>|主任"});
    EXPECT_EQ(meet.rows("SELECT jlname FROM tb_JL"), QStringList{"国际级"});
    // The count is 0 and not a failed query, so both tables were created even though one had no
    // file and the other an unreadable one.
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_wrd"), QStringList{"0"});
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_per"), QStringList{"0"});
    // Team names, certificate settings rows and the chapters but for two names stay.
    EXPECT_EQ(meet.rows("SELECT tAName FROM tb_Team"), QStringList{""});
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_sys WHERE Type = 'Award'"), QStringList{"2"});
    // Chapters 1 and 2 get their new names. The first takes its name as fName, the second and
    // third have theirs emptied, the fourth keeps "d", and chapter 12 is added.
    EXPECT_EQ(meet.rows("SELECT ID, chName, fName FROM tb_book WHERE bID = 1 ORDER BY ID"),
              (QStringList{"1|通知、规程、风尚奖评选|通知、规程、风尚奖评选", "2|组委会、工作机构、仲裁裁判等|", "3|守则|",
                           "4|竞赛日程表|d", "12|开闭幕式|"}));
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"), QStringList{"190102"});
    EXPECT_EQ(meet.rows("PRAGMA foreign_key_check"), QStringList{});
}

// ---- 20210201 to 20210303 ------------------------------------------------------------------

namespace {

// The head of an insert into the event catalogue. Callers append rows of eight values in this
// column order and pass the head through QString::fromUtf8() first.
const char *const kCatalogueColumns = "INSERT INTO tb_evID (evID, sex, event, TF, RF, BZ, mltperson, remark) VALUES ";

} // namespace

// Runs step 20210201 on a catalogue that holds both the walks to be renumbered and events whose
// standards or remarks change, each chosen for a different kind of change.
TEST(Step20210201Test, TenKilometreWalksGoAndThe2021StandardsAndRemarksAreWritten)
{
    LayoutDb meet(20201016);
    meet.exec({
        QString::fromUtf8(kCatalogueColumns)
            + "(133, '男子', '10000米竞走', '径赛', '##:##.##', 1, 0, ''), (134, '男子', '10公里竞走', '径赛', '', 1, 0, ''),"
              " (135, '男子', '20公里竞走', '径赛', '', 1, 0, ''), (234, '女子', '10公里竞走', '径赛', '', 1, 0, ''),"
              " (235, '女子', '20公里竞走', '径赛', '', 1, 0, ''),"
              " (105, '男子', '800米', '径赛', '#:##.##', 1, 0, ''),"
              " (117, '男子', '110米栏', '径赛', '##.##', 1, 0, '栏高0.990米'),"
              " (121, '男子', '300米栏', '径赛', '##.##', 1, 0, '栏高0.762米'),"
              " (155, '男子', '铅球', '田赛', '##.##', 1, 0, '6Kg'), (160, '男子', '铁饼', '田赛', '##.##', 1, 0, '1.75Kg'),"
              " (161, '男子', '铁饼', '田赛', '##.##', 1, 0, '1.5Kg')",
        "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1135, 1, 135, 1)",
        "INSERT INTO tb_evDJ (evID, Mode, WJ, DJ, J1, J2, J3) VALUES (117, '手计', '', '', '13.99', '15.40', '17.40'),"
        " (117, '电计', '', '', '14.00', '15.00', '16.00'), (121, '电计', '', '', '', '0:42.13', '0:48.13'),"
        " (155, '', '', '', '17.80', '14.00', '11.10'), (160, '', '', '', '51.60', '40.00', '31.00')",
    });
    meet.setStamp("20201016");
    // Traced through the rows above: for 117 the hand-timed row goes and the electronic one
    // changes from 14.00, 15.00, 16.00 to 14.23, 15.64, 16.64. For 155 only DJ, now 19.60, and J3,
    // from 11.10 to 12.50, change. The row of 121 disappears, and 105, 161 and 233 had none before
    // and get one.
    const UpgradeOutcome out = meet.upgrade(stepsOf({20210201}));
    ASSERT_FALSE(out.failed) << out.error.toStdString();

    EXPECT_EQ(liveColumn(meet.db(), "tb_evID", "remark")->type.width, 30);
    // The men's 10 km walk goes and the 20 km takes its number, with its group event; the
    // women's becomes the 10000 m walk.
    EXPECT_EQ(meet.rows("SELECT evID, event, RF FROM tb_evID WHERE evID IN (133, 134, 135) ORDER BY evID"),
              (QStringList{"133|10000米竞走|#:##:##", "134|20公里竞走|"}));
    // The group event keeps its eventID 1135 although the number was derived from the old event;
    // only its reference moves from 135 to 134. Entries that hang on the eventID therefore need no
    // change.
    EXPECT_EQ(meet.rows("SELECT eventID, evID FROM tb_JBevent"), QStringList{"1135|134"});
    // The women's events move down by one, 234 to 233 and 235 to 234. The renamed walk keeps its
    // former name as the remark.
    EXPECT_EQ(meet.rows("SELECT evID, event, remark FROM tb_evID WHERE evID BETWEEN 233 AND 235 ORDER BY evID"),
              (QStringList{"233|10000米竞走|10公里竞走", "234|20公里竞走|"}));

    // Hand timing goes; remarks change; the first row takes the thresholds the table gives and
    // keeps the others; "-" deletes the standard; a full row adds one, a short row does not.
    EXPECT_EQ(meet.rows("SELECT evID, Mode, WJ, DJ, J1, J2, J3 FROM tb_evDJ ORDER BY evID, Mode"),
              (QStringList{"105||<null>|<null>|<null>|<null>|2:12.40", "117|电计|||14.23|15.64|16.64",
                           "155|||19.60|17.80|14.00|12.50", "160|||57.00|51.60|40.00|31.00",
                           "161||<null>|<null>|55.00|42.50|34.50", "233||0:43:27|0:44:43|0:51:28|0:57:30|1:02:00"}));
    // A replaced remark is seen at 117, where 0.990 becomes 0.991 with the group in front, and at
    // 155. The remark of 121 stays although its standard was deleted.
    EXPECT_EQ(meet.rows("SELECT evID, remark FROM tb_evID WHERE evID IN (117, 121, 155) ORDER BY evID"),
              (QStringList{"117|U20组栏高0.991米", "121|栏高0.762米", "155|U20组6Kg"}));
    EXPECT_EQ(meet.rows("PRAGMA foreign_key_check"), QStringList{});
}

// The renumbering must depend on the event's name, not on the number 134 alone. Here 134 is
// already the 20 km walk, and removing it or moving 135 down would destroy a valid catalogue.
TEST(Step20210201Test, ACatalogueWhose134IsThe20kmWalkKeepsItsIds)
{
    LayoutDb meet(20201016);
    meet.exec({QString::fromUtf8(kCatalogueColumns)
               + "(134, '男子', '20公里竞走', '径赛', '', 1, 0, ''), (135, '男子', '50公里竞走', '径赛', '', 1, 0, '')"});
    meet.setStamp("20201016");
    ASSERT_FALSE(meet.upgrade(stepsOf({20210201})).failed);
    EXPECT_EQ(meet.rows("SELECT evID, event FROM tb_evID ORDER BY evID"),
              (QStringList{"134|20公里竞走", "135|50公里竞走"}));
}

TEST(Step20210302Test, RelaySizesTeamFlagsAndTheEntryLimitsOfRelays)
{
    // Every event starts with bm = 1 and the 100 m with a wrong relay size of 4, so the values
    // read back show that the step sets both columns itself and does not merely fill gaps.
    LayoutDb meet(20210201);
    meet.exec({
        "INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1)",
        "INSERT INTO tb_evID (evID, sex, event, TF, BZ, mltperson, RF) VALUES (120, '男子', '4×100米', '径赛', 1, 1, ''),"
        " (102, '男子', '100米', '径赛', 1, 0, ''), (127, '男子', '4×200米', '径赛', 0, 1, ''),"
        " (125, '男子', '2000米障碍', '径赛', 1, 0, '##.##')",
        // Some meets had the relay size already.
        "ALTER TABLE tb_evID ADD COLUMN RpT INTEGER DEFAULT 0",
        "UPDATE tb_evID SET RpT = 4 WHERE evID = 102",
        "UPDATE tb_evID SET bm = 1",
        "INSERT INTO tb_JBevent (eventID, agID, evID, sel) VALUES (1120, 1, 120, 1), (1102, 1, 102, 1), (1127, 1, 127, 1)",
        "INSERT INTO tb_Event (gID, eventID, sel, eaLRS) VALUES (1, 1120, 1, 2), (1, 1102, 1, 0), (1, 1127, 1, 3)",
    });
    meet.setStamp("20210201");
    ASSERT_FALSE(meet.upgrade(stepsOf({20210302})).failed);
    // The two relays get size 4 and the single events 0, including the 100 m that had 4. Only the
    // 4×200 m, the row with BZ = 0, keeps bm = 1.
    EXPECT_EQ(meet.rows("SELECT evID, RpT, bm FROM tb_evID ORDER BY evID"),
              (QStringList{"102|0|0", "120|4|0", "125|0|0", "127|4|1"}));
    // The steeplechase takes minutes, so its result format gains a minutes digit.
    EXPECT_EQ(meet.rows("SELECT RF FROM tb_evID WHERE evID = 125"), QStringList{"#:##.##"});
    // The relay flag re is set for the two relays. A limit of 0 becomes an empty text, while 2 and
    // 3 stay; clearing those is left to step 20210303 below.
    EXPECT_EQ(meet.rows("SELECT eventID, re, eaLRS FROM tb_Event ORDER BY eventID"),
              (QStringList{"1102|0|", "1120|1|2", "1127|1|3"}));

    // The entry limit of a relay is cleared unless it is in the teams-total form.
    meet.exec({"UPDATE tb_Event SET eaLRS = '2-1' WHERE eventID = 1127"});
    // This step runs apart from the one before, so that the limits can be seen before and after
    // it. The plain "2" of 1120 goes and "2-1" stays.
    ASSERT_FALSE(meet.upgrade(stepsOf({20210303})).failed);
    EXPECT_EQ(meet.rows("SELECT eventID, eaLRS FROM tb_Event ORDER BY eventID"),
              (QStringList{"1102|", "1120|", "1127|2-1"}));
}

// ---- 20220109 and 20230910 -----------------------------------------------------------------

TEST(Step20220109Test, DeadlineAndAthleteInformationFromTheOldSettings)
{
    // Of a date range only the end is kept, so "2024-5-1～2024-5-20" gives "2024-5-20". In the
    // limits, the third number being 1 sets the first place of Athinfo to -1, and the fourth being
    // 2 sets the third place. Without a limits row Athinfo is empty.
    struct Case {
        const char *deadline;  // nullptr: no DateBM row
        const char *limits;    // nullptr: no BmLimit row
        const char *deadlineAfter;
        const char *athinfo;
    } cases[] = {
        {"2024-5-1～2024-5-20", "1,1,1,0,0", "2024-5-20", ",-1,0,0,0,0,0,0,0"},
        {"2024-5-20", "1,1,0,2,0", "2024-5-20", ",0,0,-1,0,0,0,0,0"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.deadline ? c.deadline : "no rows");
        // Each case needs a new meet, because the step raises the stamp and the settings rows of
        // one case would still be there for the next.
        LayoutDb meet(20210303);
        meet.exec({"INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1)",
                   "INSERT INTO tb_Team (tID, gID, tName, sPassword) VALUES (1001, 1, '一中', 'pw')"});
        if (c.deadline)
            meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('WebBM', 'DateBM', '%1')")
                           .arg(QString::fromUtf8(c.deadline))});
        if (c.limits)
            meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('BmLimit', 'BmLimit', '%1')")
                           .arg(QString::fromUtf8(c.limits))});
        meet.setStamp("20210303");
        ASSERT_FALSE(meet.upgrade(stepsOf({20220109})).failed);
        // With no expected value the list must be empty: the step may not invent a deadline for a
        // meet that had none.
        EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Name = 'DateBM'"),
                  c.deadlineAfter ? QStringList{QString::fromUtf8(c.deadlineAfter)} : QStringList{});
        EXPECT_EQ(meet.rows("SELECT Athinfo FROM tb_Group"), QStringList{QString::fromUtf8(c.athinfo)});
        // The other changes run all the same.
        EXPECT_EQ(meet.rows("SELECT oPassword, deScore FROM tb_Team"), QStringList{"pw|0"});
        EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'PCStop' AND Name = 'Min'"), QStringList{"9"});
    }
}

TEST(Step20230910Test, TheCertificatePrintingRowComesFromTheRetiredSettings)
{
    // The value has three parts, each from its own setting: First, DipSJ and DipCh. Missing ones
    // give 8, 0 and 0. In the second case First is 6, and the DipSJ row with an empty value gives
    // -1. "DipCJ|Other" has no influence, but is deleted along with the rest.
    struct Case {
        QStringList retired; // Type|Name|vval
        const char *value;
    } cases[] = {
        {{}, "8|0|0"},
        {{"DipMC|First|6", "DipMC|DipSJ|", "DipCJ|Other|x"}, "6|-1|0"},
        {{"DipCJ|DipCh|-1"}, "8|0|-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        LayoutDb meet(20220109);
        for (const QString &r : c.retired) {
            // split() keeps empty parts, so "DipMC|DipSJ|" still gives three and f.at(2) is the
            // empty value.
            const QStringList f = r.split('|');
            meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('%1', '%2', '%3')")
                           .arg(f.at(0), f.at(1), f.at(2))});
        }
        meet.setStamp("20220109");
        ASSERT_FALSE(meet.upgrade(stepsOf({20230910})).failed);
        EXPECT_EQ(meet.rows("SELECT val FROM tb_Award WHERE awID = -1 AND Name = 'McSJCh'"),
                  QStringList{QString::fromUtf8(c.value)});
        EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_sys WHERE Type IN ('DipMC', 'DipCJ')"), QStringList{"0"});
    }
}

// ---- 20250219 ------------------------------------------------------------------------------

TEST(Step20250219Test, LanesBibRowSignUpOptionsAndTimingModes)
{
    // Starts one step early on purpose: step 20230910 writes the default lanes, and step 20250219
    // can only be shown to tell defaults from the operator's own lanes when those defaults are
    // there.
    LayoutDb meet(20220109);
    meet.exec({
        "INSERT INTO tb_evID (evID, sex, event, TF, BZ, RF) VALUES (103, '男子', '200米', '径赛', 1, ''),"
        " (203, '女子', '200米', '径赛', 1, ''), (131, '男子', '马拉松', '径赛', 1, ''), (150, '男子', '跳高', '田赛', 1, '')",
        "INSERT INTO tb_evDJ (evID, Mode, J2) VALUES (131, '', '2:40:00'), (103, '自定', '25.00'), (150, '', '1.80')",
        "INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '2|1', ''), ('SignPWD', 'x', 'secret'),"
        " ('WebBM', 'Opt', 'a|b|c|d|e|f|g|h|i|1|5|2')",
    });
    meet.setStamp("20220109");
    ASSERT_FALSE(meet.upgrade(stepsOf({20230910})).failed);
    // The operator changed the women's 200 m lanes after the defaults were written.
    meet.exec({"UPDATE tb_evID SET Lines = '4,5|3,6' WHERE evID = 203"});
    ASSERT_FALSE(meet.upgrade(stepsOf({20250219})).failed);

    // The men's 200 m still had the default lanes and loses them, while the women's lanes, changed
    // above, stay.
    EXPECT_EQ(meet.rows("SELECT evID, Lines FROM tb_evID WHERE evID IN (103, 203) ORDER BY evID"),
              (QStringList{"103|", "203|4,5|3,6"}));
    // The two-part row "2|1" becomes three parts with the old ones swapped around a 0: "1|0|2".
    EXPECT_EQ(meet.rows("SELECT Name FROM tb_sys WHERE Type = '号码'"), QStringList{"1|0|2"});
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_sys WHERE Type = 'SignPWD'"), QStringList{"0"});
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'WebBM' AND Name = 'Opt'"),
              QStringList{"e|h|i|0|0|0|可\r\n不\r\n必|\t\t\r\n1\t\r\n2\t\r\n\t\t\r\n\t\t\r\n3\t"});
    // The marathon's standard is timed by sensors and takes the 2025 figures; the 200 m gets a
    // standard row of its own beside the custom one; the high jump keeps its mode.
    EXPECT_EQ(meet.rows("SELECT evID, Mode, WJ, DJ, J1, J2, J3 FROM tb_evDJ ORDER BY evID, Mode"),
              (QStringList{"103|电计|<null>|<null>|<null>|23.84|<null>", "103|自定|<null>|<null>|<null>|25.00|<null>",
                           "131|感应|2:12:50|2:19:20|2:31:10|2:51:30|3:00:00", "150||<null>|<null>|2.05|1.85|1.70",
                           "203|电计|<null>|<null>|<null>|27.24|<null>"}));

    // A three-part bib row stays.
    meet.exec({"UPDATE tb_sys SET Name = '2|0|1' WHERE Type = '号码'"});
    ASSERT_FALSE(meet.upgrade(stepsOf({20250219})).failed);
    EXPECT_EQ(meet.rows("SELECT Name FROM tb_sys WHERE Type = '号码'"), QStringList{"2|0|1"});
}

// The new numbers follow jbID first and the old reID within the same jbID. So 5 and 9, both with
// jbID 0, become 1 and 2, and 3 with jbID 2 comes last and is 3 again.
TEST(Step20250219Test, RecordCategoriesAreRenumberedByLevelWithTheirRowsFollowing)
{
    LayoutDb meet(20230910);
    meet.exec({
        "INSERT INTO tb_Group (gID, gName, GgID, agID) VALUES (1, '甲组', 1, 1)",
        "INSERT INTO tb_evID (evID, sex, event, TF) VALUES (102, '男子', '100米', '径赛')",
        "INSERT INTO tb_record (reID, agID, name, jbID, jsRef) VALUES (3, 1, '省纪录', 2, 1), (5, 1, '市纪录', 0, 1),"
        " (9, 1, '校纪录', 0, 1)",
        "INSERT INTO tb_GR (gID, reID) VALUES (1, 3), (1, 9)",
        "INSERT INTO tb_recordlist (reID, evID, result) VALUES (3, 102, '10.50'), (5, 102, '10.90'), (9, 102, '11.20')",
        "INSERT INTO tb_recordTJ (reID, athID, result) VALUES (9, 11, '11.10'), (7, 12, '11.00')",
    });
    meet.setStamp("20230910");
    const UpgradeOutcome out = meet.upgrade(stepsOf({20250219}));
    ASSERT_FALSE(out.failed) << out.error.toStdString();
    EXPECT_EQ(meet.rows("SELECT reID, name, jsRef FROM tb_record ORDER BY reID"),
              (QStringList{"1|市纪录|0", "2|校纪录|0", "3|省纪录|0"}));
    // The references follow their category: the row that pointed to 9 now points to 2, and the one
    // for 3 is unchanged.
    EXPECT_EQ(meet.rows("SELECT reID FROM tb_GR ORDER BY reID"), (QStringList{"2", "3"}));
    EXPECT_EQ(meet.rows("SELECT reID, result FROM tb_recordlist ORDER BY reID"),
              (QStringList{"1|10.90", "2|11.20", "3|10.50"}));
    // Statistics of the category that no longer existed go; the others follow.
    EXPECT_EQ(meet.rows("SELECT reID, result FROM tb_recordTJ"), QStringList{"2|11.10"});
    EXPECT_EQ(jetTypeText(liveColumn(meet.db(), "tb_recordTJ", "reID")->type), "BYTE");
    EXPECT_EQ(meet.rows("PRAGMA foreign_key_check"), QStringList{});
}

TEST(Step20250219Test, MoreCategoriesThanByteIdsLeaveRoomForKeepTheirIds)
{
    LayoutDb meet(20230910);
    // jbID falls as reID rises, from 199 for r1 down to 72 for r128. Renumbering by level would
    // therefore send r1 to the end, so finding it still at 1 proves that the numbers were left
    // alone.
    for (int i = 1; i <= 128; ++i)
        meet.exec({QStringLiteral("INSERT INTO tb_record (reID, agID, name, jbID) VALUES (%1, 1, 'r%1', %2)")
                       .arg(i).arg(200 - i)});
    meet.setStamp("20230910");
    ASSERT_FALSE(meet.upgrade(stepsOf({20250219})).failed);
    EXPECT_EQ(meet.rows("SELECT reID FROM tb_record WHERE name = 'r1'"), QStringList{"1"});
    // Leaving the numbers alone is not a failure of the step: the stamp moves on all the same.
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"), QStringList{"20250219"});
}

// ---- A refused step made up later ----------------------------------------------------------

namespace {

// What the 2014 standards step does to the rows these tests look at, with its refusal, for a
// table that does not hold the program's own step.
StepResult standIn140228(UpgradeContext &ctx)
{
    // Takes the number within the hundred, so that men's and women's events are measured alike:
    // 146 gives 46.
    const QList<QVariantList> top =
        stepRows(ctx, QStringLiteral("SELECT MAX(evID % 100) FROM tb_evID WHERE TF = '径赛'"));
    // Anything above 45 is refused before the first change is made, so a refused step leaves no
    // half-done work. With no track events MAX gives a null, which toInt() reads as 0, and the
    // step goes on.
    if (!top.isEmpty() && top.first().at(0).toInt() > 45)
        return StepResult::refused();
    // The width, the remark, the hand-timed row and the value 11.10 written from here on are all
    // things newer steps replace. Running this on an upgraded meet sets them back, and the test
    // can see whether the newer figures are applied again afterwards.
    ensureColumnType(ctx, "tb_evID", "remark", "TEXT(18)");
    stepExec(ctx, QStringLiteral("UPDATE tb_evID SET remark = '栏高0.990米' WHERE evID = 117"));
    stepExec(ctx, QStringLiteral("INSERT INTO tb_evDJ (evID, Mode, J1, J2, J3) VALUES (117, '手计', '13.99', '15.40', '17.40')"));
    stepExec(ctx, QStringLiteral("UPDATE tb_evDJ SET J1 = '17.80', J2 = '14.00', J3 = '11.10' WHERE evID = 155 AND Mode = ''"));
    return StepResult::done();
}

QList<UpgradeStep> stepsWith140228()
{
    QList<UpgradeStep> steps = upgradeSteps();
    for (const UpgradeStep &s : steps)
        if (s.stamp == 140228)
            return steps;
    // Finds the first step that is not older, so that the insertion keeps the table ascending by
    // stamp.
    qsizetype at = 0;
    while (at < steps.size() && steps.at(at).stamp < 140228)
        ++at;
    steps.insert(at, UpgradeStep{140228, QStringLiteral("140228"), QStringLiteral("UpDB140228"), true,
                                 StepKeys::Suspended, standIn140228});
    return steps;
}

} // namespace

TEST(RefusedStepTest, TheRefused2014StepIsMadeUpAtALaterOpenWithoutLosingNewerStandards)
{
    const QList<UpgradeStep> steps = stepsWith140228();
    LayoutDb meet(140224);
    // The relay numbered 146 is what makes the step refuse. The hurdles and the shot put are the
    // rows whose remark and standards are followed through the test.
    meet.exec({"INSERT INTO tb_evID (evID, sex, event, TF, BZ, RF, remark) VALUES"
               " (117, '男子', '110米栏', '径赛', 1, '##.##', ''), (155, '男子', '铅球', '田赛', 1, '##.##', '6Kg'),"
               " (146, '男子', '趣味接力', '径赛', 0, '##.##', '')"});
    meet.setStamp("140224");
    MsgBoxHook boxes;
    // A refused step leaves a row of type LUDBRedo under its stamp; the test reads it after each
    // open to see whether the step is still owed.
    const QString pending = "SELECT Name FROM tb_sys WHERE Type = 'LUDBRedo'";

    // A refusal does not stop the chain: the later steps run, the stamp reaches 20250219 and the
    // newer value 12.50 is written, with only the pending row recording the gap.
    const UpgradeOutcome refused = meet.upgrade(steps);
    ASSERT_FALSE(refused.failed) << refused.error.toStdString();
    EXPECT_TRUE(refused.stepsRefused.contains("UpDB140228"));
    EXPECT_EQ(meet.rows(pending), QStringList{"140228"});
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"), QStringList{"20250219"});
    EXPECT_EQ(meet.rows("SELECT J3 FROM tb_evDJ WHERE evID = 155"), QStringList{"12.50"});

    // Still too many track events: refused again, nothing lost.
    EXPECT_TRUE(meet.upgrade(steps).stepsRefused.contains("UpDB140228"));
    EXPECT_EQ(meet.rows(pending), QStringList{"140228"});

    // Once the event is renumbered, the 2014 update is made, then the newer figures again.
    meet.exec({"UPDATE tb_evID SET evID = 145 WHERE evID = 146"});
    // 145 gives 45, which is no longer above the limit, so the owed step runs although the meet's
    // stamp is already far beyond it.
    const UpgradeOutcome madeUp = meet.upgrade(steps);
    ASSERT_FALSE(madeUp.failed) << madeUp.error.toStdString();
    EXPECT_EQ(madeUp.stepsMadeUp, QStringList{"UpDB140228"});
    EXPECT_EQ(meet.rows(pending), QStringList{});
    EXPECT_EQ(meet.rows("SELECT vval FROM tb_sys WHERE Type = 'LUDB' AND Name = 'Ver'"), QStringList{"20250219"});
    // The step itself writes 11.10 into J3, so 12.50 here shows that the newer standards were
    // applied after it. J1 and J2 hold the values the step writes.
    EXPECT_EQ(meet.rows("SELECT J1, J2, J3 FROM tb_evDJ WHERE evID = 155"), QStringList{"17.80|14.00|12.50"});
    EXPECT_EQ(meet.rows("SELECT COUNT(*) FROM tb_evDJ WHERE Mode = '手计'"), QStringList{"0"});
    EXPECT_EQ(meet.rows("SELECT remark FROM tb_evID WHERE evID = 117"), QStringList{"U20组栏高0.991米"});
    // The step asked for 18 characters, so a width of 30 shows that the newer column type was
    // restored as well.
    EXPECT_EQ(liveColumn(meet.db(), "tb_evID", "remark")->type.width, 30);
    EXPECT_EQ(meet.rows("PRAGMA foreign_key_check"), QStringList{});

    // Made up once only.
    const QStringList before = wholeMeet(meet.db());
    EXPECT_TRUE(meet.upgrade(steps).stepsMadeUp.isEmpty());
    // Compares the whole lists in order, which is stricter than the second entry of the chain
    // test: no row may change its place either.
    EXPECT_EQ(wholeMeet(meet.db()), before);
}
