// The generated master meet database (the sample meet) and a new meet made from the reference
// rows alone: relations, stamp, reference tables, the catalogue ids the upgrade steps rely on,
// result masks of the standards and records, round rules, and the sample meet's own rules.
#include "masterdbgenerator.h"
#include "tsvtable.h"

#include "core/aes.h"
#include "meetdb/meetdbfiles.h"
#include "meetdb/connection.h"
#include "meetdb/shippedawards.h"
#include "meetdb/stafftablefile.h"
#include "meetdb/upgrade.h"
#include "core/dataaccess.h"
#include "support/msgboxhook.h"
#include "support/sourcetree.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include "support/sqlrows.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

masterdb::BuildOptions options(masterdb::Content content)
{
    masterdb::BuildOptions o;
    o.dataDir = QStringLiteral(MASTERDB_DATA_DIR);
    o.content = content;
    o.softVersion = QStringLiteral("1.2.3");
    return o;
}

// Rows of a query as "a|b|c".
QStringList rows(const QSqlDatabase &db, const QString &sql)
{
    return sqlRows(db, sql);
}

QString value(const QSqlDatabase &db, const QString &sql)
{
    const QStringList r = rows(db, sql);
    return r.isEmpty() ? QString() : r.first().section(QLatin1Char('|'), 0, 0);
}

// True when text has the shape of the mask: same length, a digit at every "#", the mask's other
// characters where they stand.
bool fitsMask(const QString &text, const QString &mask)
{
    if (text.size() != mask.size())
        return false;
    for (int i = 0; i < mask.size(); ++i) {
        if (mask.at(i) == QLatin1Char('#') ? !text.at(i).isDigit() : text.at(i) != mask.at(i))
            return false;
    }
    return true;
}

// The program folder with the generated master, and a new meet from the reference rows, both
// opened once for every test of the file.
class MasterDbTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(s_dir->isValid());
        const QString app = s_dir->filePath(QStringLiteral("app"));
        QString report;
        QString error;
        ASSERT_TRUE(masterdb::generateProgramFolder(aES(), app, options(masterdb::Content::SampleMeet), &report, &error))
            << qPrintable(error);
        s_master = QDir(app).filePath(MasterDbName);
        const QString work = s_dir->filePath(QStringLiteral("sample.swf"));
        ASSERT_TRUE(copyDatabasePart(s_master, work, &error)) << qPrintable(error);
        s_sample = openMeetConnection(work, QStringLiteral("masterdb-sample"), &error);
        ASSERT_TRUE(s_sample.isValid()) << qPrintable(error);

        const QString fresh = s_dir->filePath(QStringLiteral("new.db"));
        ASSERT_TRUE(masterdb::buildMeetDatabase(fresh, QStringLiteral("pw"), options(masterdb::Content::ReferenceOnly), &error))
            << qPrintable(error);
        s_new = openMeetConnection(fresh, QStringLiteral("masterdb-new"), &error);
        ASSERT_TRUE(s_new.isValid()) << qPrintable(error);
    }
    static void TearDownTestSuite()
    {
        s_sample = QSqlDatabase();
        s_new = QSqlDatabase();
        closeMeetConnection(QStringLiteral("masterdb-sample"));
        closeMeetConnection(QStringLiteral("masterdb-new"));
        s_dir.reset();
    }

    static QList<QSqlDatabase> both() { return {s_sample, s_new}; }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static QString s_master;
    static QSqlDatabase s_sample;
    static QSqlDatabase s_new;
};

std::unique_ptr<QTemporaryDir> MasterDbTest::s_dir;
QString MasterDbTest::s_master;
QSqlDatabase MasterDbTest::s_sample;
QSqlDatabase MasterDbTest::s_new;

TEST_F(MasterDbTest, MasterCarriesTheSampleMeetTrailerAndPasswordRecord)
{
    const aES aes;
    QString code = QStringLiteral("unchanged");
    const QString name = GetGameName(aes, s_master, &code);
    EXPECT_TRUE(masterdb::isSampleMeetName(name)) << qPrintable(name);
    // The login window and the meet entry tell sample meets by "某*（示例）".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^某.*（示例）$")).match(name).hasMatch());
    EXPECT_LE(name.size(), 32);
    EXPECT_EQ(code, QString());
    EXPECT_EQ(name, value(s_sample, QStringLiteral("SELECT vval FROM tb_sys WHERE Type='规程' AND Name='GameName'")));

    const std::optional<DbTrailer> trailer = readDbTrailer(aes, s_master);
    ASSERT_TRUE(trailer);
    EXPECT_EQ(trailer->password.size(), 14);
    EXPECT_EQ(checkDbPassword(s_sample, DefaultDbAccount, trailer->password), DbLogin::Accepted);
    EXPECT_EQ(checkDbPassword(s_sample, DefaultDbAccount, trailer->key), DbLogin::Refused);
    EXPECT_TRUE(isCompleteDatabase(s_master));

    // The pristine sample stays at hand as an archive of its meet.
    const QDir archives(QFileInfo(s_master).dir().filePath(QStringLiteral("GamesBackUp/") + name));
    const QStringList zb = archives.entryList({QStringLiteral("*.ZB")}, QDir::Files);
    ASSERT_EQ(zb.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d年\\d\\d月\\d\\d日\\d\\d时\\d\\d分\\.ZB$")).match(zb.first()).hasMatch());
    QFile a(archives.filePath(zb.first())), m(s_master);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && m.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), m.readAll());
}

TEST_F(MasterDbTest, EveryRelationHoldsAndTheStampIsCurrent)
{
    for (const QSqlDatabase &db : both()) {
        SCOPED_TRACE(db.connectionName().toStdString());
        EXPECT_EQ(rows(db, QStringLiteral("PRAGMA foreign_key_check")), QStringList());
        EXPECT_EQ(rows(db, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        EXPECT_EQ(rows(db, QStringLiteral("SELECT vval FROM tb_sys WHERE Type='LUDB' AND Name='Ver'")),
                  QStringList{masterdb::currentSchemaStamp()});
        EXPECT_EQ(rows(db, QStringLiteral("SELECT vval FROM tb_sys WHERE Type='zevVer'")), QStringList{QStringLiteral("1.2.3")});
        // One row per setting: readers find a row by Type and Name (the layout rows of the
        // athlete card are the one family that repeats a Name).
        EXPECT_EQ(rows(db, QStringLiteral("SELECT Type, Name FROM tb_sys WHERE Type<>'Card' "
                                          "GROUP BY Type, Name HAVING count(*) > 1")), QStringList());
    }
}

// Entering the meet runs no upgrade step but the one that runs at every open, and that step
// finds nothing to change in the generated schema.
TEST_F(MasterDbTest, EnteringTheSampleRunsOnlyTheEveryOpenStep)
{
    QString error;
    const QString copy = s_dir->filePath(QStringLiteral("upgrade.swf"));
    ASSERT_TRUE(copyDatabasePart(s_master, copy, &error)) << qPrintable(error);
    const QString before = rows(s_sample, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")).join('\n');
    {
        QSqlDatabase db = openMeetConnection(copy, QStringLiteral("masterdb-upgrade"), &error);
        ASSERT_TRUE(db.isValid()) << qPrintable(error);
        DataAccess da(db);
        UpgradeOptions o;
        o.SoftVer = QStringLiteral("1.2.3");
        o.AppPath = s_dir->path();
        const UpgradeOutcome out = LiveUpDateDB(da, o);
        EXPECT_FALSE(out.failed) << qPrintable(out.error);
        EXPECT_EQ(out.storedStamp, stampNumber(masterdb::currentSchemaStamp()));
        for (const QString &step : out.stepsRun)
            EXPECT_EQ(step, QStringLiteral("UpDB20250325"));
        EXPECT_EQ(out.BibClothDigits, 4);
        EXPECT_EQ(rows(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")).join('\n'), before);
        EXPECT_EQ(rows(db, QStringLiteral("PRAGMA foreign_key_check")), QStringList());
    }
    closeMeetConnection(QStringLiteral("masterdb-upgrade"));
}

struct FilledCase {
    const char *what;
    const char *sql;   // a count
    int atLeast;
};

TEST_F(MasterDbTest, ReferenceTablesAreFilled)
{
    const FilledCase cases[] = {
        {"one age category", "SELECT count(*) FROM tb_AgeG WHERE agID=1", 1},
        {"meet-wide group 0", "SELECT count(*) FROM tb_Group WHERE gID=0 AND GgID=0", 1},
        {"catalogue", "SELECT count(*) FROM tb_evID", 80},
        {"catalogue of the age category", "SELECT count(*) FROM tb_JBevent WHERE eventID = 1000 + evID AND agID = 1", 30},
        {"sub-events", "SELECT count(*) FROM tb_comsubevent", 30},
        {"round rules", "SELECT count(*) FROM tb_rdG WHERE rdGID > 0", 3},
        {"round rule bands", "SELECT count(*) FROM tb_rdRF", 15},
        {"standard grade codes", "SELECT count(*) FROM tb_DJscore WHERE gID=0 AND djID BETWEEN 1 AND 6 AND sel=1", 6},
        {"custom grade codes", "SELECT count(*) FROM tb_DJscore WHERE gID=0 AND djID BETWEEN 11 AND 16 AND DJcode=' '", 6},
        {"grade standards", "SELECT count(*) FROM tb_evDJ", 30},
        {"record categories", "SELECT count(*) FROM tb_record WHERE sel=1 AND agID=1", 2},
        {"order-book chapters", "SELECT count(*) FROM tb_book WHERE bID=1", 12},
        {"results-book chapters", "SELECT count(*) FROM tb_book WHERE bID=2", 9},
        {"certificate rows", "SELECT count(*) FROM tb_Award WHERE awID=-1 AND Name='McSJCh'", 1},
        {"certificate layouts", "SELECT count(*) FROM tb_Award WHERE Name IN ('Paper0','Paper1')", 2},
        {"schedule documents", "SELECT count(*) FROM tb_wr WHERE ID < 3", 3},
        {"officials' departments", "SELECT count(*) FROM tb_class", 3},
        {"officials' posts", "SELECT count(*) FROM tb_job", 10},
        {"officials' levels", "SELECT count(*) FROM tb_JL WHERE (jlID=1 AND jlname='国际级') OR (jlID=2 AND jlname='国家级')", 2},
        {"athlete card layout", "SELECT count(*) FROM tb_sys WHERE Type='Card'", 11},
        {"bib-cloth digits", "SELECT count(*) FROM tb_sys WHERE Type='uHMWS'", 1},
        {"entry limits", "SELECT count(*) FROM tb_sys WHERE Type='BmLimit' AND vval='1,1,1,0,0'", 1},
        {"bib settings", "SELECT count(*) FROM tb_sys WHERE Type='号码' AND Name='1|0|2'", 1},
        {"clean-up markers", "SELECT count(*) FROM tb_sys WHERE Type IN ('ABC','321')", 2},
        {"team-totals publishing", "SELECT count(*) FROM tb_sys WHERE Type='ZFUp' AND Name='Rsyn' AND vval='1'", 1},
        {"online form options", "SELECT count(*) FROM tb_sys WHERE Type='WebBM'", 3},
    };
    for (const QSqlDatabase &db : both()) {
        for (const FilledCase &c : cases) {
            SCOPED_TRACE(db.connectionName().toStdString() + ": " + c.what);
            EXPECT_GE(value(db, QString::fromUtf8(c.sql)).toInt(), c.atLeast);
        }
    }
    // The results book of a new meet and of the sample meet prints its totals, records and
    // placings without a tick of the operator's.
    for (const QSqlDatabase &db : both())
        EXPECT_EQ(rows(db, QStringLiteral("SELECT chName FROM tb_book WHERE bID=2 AND chSel=1 ORDER BY chP")),
                  QStringList({"团体总分统计表", "男女总分统计表", "破纪录统计表", "项目名次统计表"}))
            << db.connectionName().toStdString();
    // The starting certificate designs are the current ones: their sentences break into lines
    // and their frames hold their texts (the mending of older meets brings them to the same).
    QStringList designs;
    for (const ShippedAwardText &t : shippedAwardTexts())
        designs << t.name + QLatin1Char('|') + t.current;
    for (const QSqlDatabase &db : both())
        EXPECT_EQ(rows(db, QStringLiteral("SELECT Name, val FROM tb_Award WHERE Name LIKE 'lb%' ORDER BY awID")), designs)
            << db.connectionName().toStdString();
    // The standard grades in their order, as results carry their codes.
    EXPECT_EQ(rows(s_new, QStringLiteral("SELECT djID, DJcode, djRemark FROM tb_DJscore WHERE gID=0 AND djID<10 ORDER BY djID")),
              QStringList({"1|WJ|国际健将", "2|DJ|运动健将", "3|J1|一级", "4|J2|二级", "5|J3|三级", "6|SJ|少年级"}));
    // A new meet is not yet named and has no groups of its own.
    EXPECT_EQ(value(s_new, QStringLiteral("SELECT vval FROM tb_sys WHERE Name='GameName'")), masterdb::NewMeetName);
    EXPECT_EQ(value(s_new, QStringLiteral("SELECT count(*) FROM tb_Group WHERE gID>0")), QStringLiteral("0"));
}

struct NamedEvent {
    int evID;
    const char *event;
    const char *remark; // nullptr: not checked
};

// The catalogue events whose ids the upgrade steps name, with the event and remark they give.
const NamedEvent kUpgradeEvents[] = {
    {102, "100米", nullptr}, {103, "200米", nullptr}, {104, "400米", nullptr}, {105, "800米", nullptr},
    {106, "1000米", nullptr}, {107, "1500米", nullptr}, {108, "3000米", nullptr}, {109, "5000米", nullptr},
    {110, "10000米", nullptr}, {116, "110米栏", "栏高1.067米"}, {117, "110米栏", "U20组栏高0.991米"},
    {118, "110米栏", "U18组栏高0.914米,栏距9.14米"}, {119, "110米栏", "U16组栏高0.914米,栏距8.7米"},
    {121, "300米栏", "栏高0.762米"}, {122, "400米栏", "栏高0.914米"}, {123, "400米栏", "U18组栏高0.838米"},
    {125, "2000米障碍", nullptr}, {126, "3000米障碍", nullptr}, {130, "半程马拉松", nullptr}, {131, "马拉松", nullptr},
    {132, "5000米竞走", "U18组"}, {133, "10000米竞走", "U20组"}, {134, "20公里竞走", nullptr},
    {150, "跳高", nullptr}, {152, "跳远", nullptr}, {153, "三级跳远", nullptr}, {154, "铅球", nullptr},
    {155, "铅球", "U20组6Kg"}, {156, "铅球", "U18组5Kg"}, {160, "铁饼", "U20组1.75Kg"}, {161, "铁饼", "U18组1.5Kg"},
    {162, "铁饼", nullptr}, {163, "链球", nullptr}, {164, "链球", "U20组6Kg"}, {165, "链球", "U18组5Kg"}, {166, "链球", nullptr},
    {168, "标枪", nullptr}, {169, "标枪", "U18组700g"}, {170, "标枪", nullptr},
    {202, "100米", nullptr}, {203, "200米", nullptr}, {204, "400米", nullptr}, {205, "800米", nullptr},
    {207, "1500米", nullptr}, {208, "3000米", nullptr}, {209, "5000米", nullptr}, {210, "10000米", nullptr},
    {213, "100米栏", "栏高0.838米"}, {214, "100米栏", "U18组栏高0.762米,栏距8.5米"}, {215, "100米栏", "U16组栏高0.762米,栏距8米"},
    {221, "300米栏", "栏高0.762米"}, {224, "400米栏", "栏高0.762米"}, {225, "2000米障碍", nullptr}, {226, "3000米障碍", nullptr},
    {230, "半程马拉松", nullptr}, {231, "马拉松", nullptr}, {232, "5000米竞走", "U18组"}, {233, "10000米竞走", "U20组"},
    {234, "20公里竞走", nullptr}, {250, "跳高", nullptr}, {252, "跳远", nullptr}, {253, "三级跳远", nullptr},
    {257, "铅球", nullptr}, {258, "铅球", "U18组3Kg"}, {262, "铁饼", nullptr}, {266, "链球", nullptr},
    {267, "链球", "U18组3Kg"}, {270, "标枪", nullptr}, {271, "标枪", "U18组500g"},
    {410, "十项全能", nullptr}, {411, "七项全能", "U18组"}, {413, "四项全能", "U16组"}, {511, "七项全能", nullptr},
    {512, "五项全能", "U18组"}, {513, "四项全能", "U16组"},
};

TEST_F(MasterDbTest, CatalogueKeepsTheIdsTheUpgradeStepsName)
{
    for (const NamedEvent &e : kUpgradeEvents) {
        SCOPED_TRACE(e.evID);
        const QStringList r = rows(s_new, QStringLiteral("SELECT event, remark, BZ FROM tb_evID WHERE evID=%1").arg(e.evID));
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.first().section(QLatin1Char('|'), 0, 0), QString::fromUtf8(e.event));
        if (e.remark)
            EXPECT_EQ(r.first().section(QLatin1Char('|'), 1, 1), QString::fromUtf8(e.remark));
        EXPECT_EQ(r.first().section(QLatin1Char('|'), 2, 2), QStringLiteral("1"));
    }
    // Ids the upgrade steps delete or move away stay free; 2000米障碍 has the mask step 20210302 gives.
    EXPECT_EQ(value(s_new, QStringLiteral("SELECT count(*) FROM tb_evID WHERE evID IN (113, 115, 223, 222)")), QStringLiteral("0"));
    EXPECT_EQ(rows(s_new, QStringLiteral("SELECT DISTINCT RF FROM tb_evID WHERE event='2000米障碍'")), QStringList{"#:##.##"});
    EXPECT_EQ(value(s_new, QStringLiteral("SELECT RF FROM tb_evID WHERE evID=133")), QStringLiteral("#:##:##"));
    // Step 140228 refuses a catalogue with a track event numbered above 45.
    EXPECT_LE(value(s_new, QStringLiteral("SELECT max(evID % 100) FROM tb_evID WHERE TF='径赛'")).toInt(), 45);
    // Standard relays have 4 runners; no standard event ranks in reverse.
    EXPECT_EQ(value(s_new, QStringLiteral("SELECT count(*) FROM tb_evID WHERE event LIKE '4×%米' AND (RpT<>4 OR mltperson<>1)")), "0");
    EXPECT_EQ(value(s_new, QStringLiteral("SELECT count(*) FROM tb_evID WHERE BZ=1 AND bm<>0")), QStringLiteral("0"));
}

TEST_F(MasterDbTest, CatalogueNumbersAreConsecutiveAndSharedBySexes)
{
    // The catalogue window derives an event's number from its grid row: every kind is numbered
    // from its base without gaps, and the sex variants of a number are one event.
    const struct { const char *tf; int base; } kinds[] = {{"径赛", 0}, {"田赛", 50}, {"全能", 10}};
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.tf);
        const QStringList numbers = rows(s_new, QStringLiteral("SELECT DISTINCT evID % 100 FROM tb_evID WHERE TF='%1' ORDER BY 1").arg(QString::fromUtf8(k.tf)));
        ASSERT_FALSE(numbers.isEmpty());
        for (int i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers.at(i).toInt(), k.base + i);
    }
    EXPECT_EQ(rows(s_new, QStringLiteral("SELECT evID % 100 FROM tb_evID GROUP BY evID % 100, TF "
                                         "HAVING count(DISTINCT event || RF || mltperson || MpG || NpG || rounds) > 1")),
              QStringList());
    // Sex digit and kind agree.
    EXPECT_EQ(rows(s_new, QStringLiteral("SELECT evID FROM tb_evID WHERE NOT ("
                                         "(evID/100 IN (1,4) AND sex='男子') OR (evID/100 IN (2,5) AND sex='女子') "
                                         "OR (evID/100 IN (3,6) AND sex='混合')) OR ((evID/100 >= 4) <> (TF='全能'))")),
              QStringList());
    // Sub-events are individual events of the combined event's sex, scored by an event of the
    // same kind and mask.
    EXPECT_EQ(rows(s_new, QStringLiteral(
                  "SELECT c.evID, c.subevID FROM tb_comsubevent c JOIN tb_evID s ON s.evID=c.subevID "
                  "JOIN tb_evID t ON t.evID=c.SSevID WHERE s.mltperson<>0 OR s.TF='全能' OR c.subevID/100 <> c.evID/100 - 3 "
                  "OR s.TF<>t.TF OR s.RF<>t.RF OR c.roundname <> c.pos || '/' || "
                  "(SELECT count(*) FROM tb_comsubevent x WHERE x.evID=c.evID)")),
              QStringList());
}

TEST_F(MasterDbTest, StandardsAndRecordsFitTheirEventsMasks)
{
    for (const QSqlDatabase &db : both()) {
        const QStringList standards = rows(db, QStringLiteral(
            "SELECT d.evID, e.RF, d.WJ, d.DJ, d.J1, d.J2, d.J3, d.SJ FROM tb_evDJ d JOIN tb_evID e ON e.evID=d.evID"));
        ASSERT_FALSE(standards.isEmpty());
        for (const QString &row : standards) {
            const QStringList f = row.split(QLatin1Char('|'));
            for (int i = 2; i < f.size(); ++i)
                EXPECT_TRUE(f.at(i).isEmpty() || fitsMask(f.at(i), f.at(1))) << qPrintable(row);
        }
    }
    for (const QString &row : rows(s_sample, QStringLiteral(
             "SELECT r.evID, e.RF, r.result, r.tmp_JL FROM tb_recordlist r JOIN tb_evID e ON e.evID=r.evID"))) {
        const QStringList f = row.split(QLatin1Char('|'));
        EXPECT_TRUE(fitsMask(f.at(2), f.at(1)) && f.at(2) == f.at(3)) << qPrintable(row);
    }
    // Timing modes as step 20250219 leaves them: sensor timing on the road, electronic on the
    // track, none in the field.
    EXPECT_EQ(rows(s_new, QStringLiteral(
                  "SELECT d.evID, d.Mode FROM tb_evDJ d JOIN tb_evID e ON e.evID=d.evID WHERE NOT ("
                  "(e.TF='田赛' AND d.Mode='') OR (e.TF<>'田赛' AND d.evID IN (130,131,134,135,230,231,233,234) AND d.Mode='感应') "
                  "OR (e.TF<>'田赛' AND d.evID NOT IN (130,131,134,135,230,231,233,234) AND d.Mode='电计'))")),
              QStringList());
}

// One band of a round rule: heats, by place, by performance for the four levels.
struct Band {
    int minN = 0;
    int maxN = 0;
    int level[4][3] = {};
};

std::map<int, QList<Band>> roundRules(const QSqlDatabase &db)
{
    std::map<int, QList<Band>> rules;
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT * FROM tb_rdRF ORDER BY rdGID, minN")));
    while (q.next()) {
        Band b;
        b.minN = q.value(1).toInt();
        b.maxN = q.value(2).toInt();
        for (int l = 0; l < 4; ++l)
            for (int k = 0; k < 3; ++k)
                b.level[l][k] = q.value(4 + 3 * l + k).toInt();
        rules[q.value(0).toInt()] << b;
    }
    return rules;
}

// The band the rounds window takes for n entries: the largest minN not above n.
const Band *bandFor(const QList<Band> &bands, int n)
{
    const Band *found = nullptr;
    for (const Band &b : bands)
        if (b.minN <= n)
            found = &b;
    return found && n <= found->maxN ? found : nullptr;
}

TEST_F(MasterDbTest, RoundRulesGiveSensiblePlans)
{
    const std::map<int, QList<Band>> rules = roundRules(s_new);
    ASSERT_GE(rules.size(), 3u);
    for (const auto &[rdGID, bands] : rules) {
        SCOPED_TRACE(rdGID);
        // The events that use a rule run heats of the size its first band ends at.
        const QStringList sizes = rows(s_new, QStringLiteral("SELECT DISTINCT NpG FROM tb_evID WHERE rdGID=%1").arg(rdGID));
        ASSERT_EQ(sizes.size(), 1);
        const int perHeat = sizes.first().toInt();
        EXPECT_EQ(bands.first().minN, 1);
        EXPECT_EQ(bands.first().maxN, perHeat);
        EXPECT_EQ(rows(s_new, QStringLiteral("SELECT evID FROM tb_evID WHERE rdGID=%1 AND rounds <> "
                                             "(SELECT rdGname FROM tb_rdG WHERE rdGID=%1)").arg(rdGID)), QStringList());
        for (int i = 0; i < bands.size(); ++i) {
            const Band &b = bands.at(i);
            SCOPED_TRACE(b.minN);
            if (i > 0)
                EXPECT_EQ(b.minN, bands.at(i - 1).maxN + 1);
            // Every round that is run takes all its athletes in its heats, and its qualifiers
            // need exactly the heats of the next round that is run.
            int athletes = b.maxN;
            for (int l = 0; l < 4; ++l) {
                const int heats = b.level[l][0];
                if (heats == 0)
                    continue;
                EXPECT_LE(athletes, heats * perHeat) << "level " << l + 1;
                EXPECT_GT(athletes, (heats - 1) * perHeat) << "level " << l + 1;
                if (l == 3) {
                    EXPECT_EQ(heats, 1);
                    break;
                }
                EXPECT_GE(b.level[l][1], 2) << "at least two by place in each heat";
                athletes = heats * b.level[l][1] + b.level[l][2];
            }
            EXPECT_EQ(b.level[3][0], 1);
        }
    }

    // A 100 m with 8 entries: one final. With 20: three heats whose qualifiers fill the final.
    const int sprint = value(s_new, QStringLiteral("SELECT rdGID FROM tb_evID WHERE evID=102")).toInt();
    ASSERT_GT(sprint, 0);
    const Band *eight = bandFor(rules.at(sprint), 8);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->level[0][0] + eight->level[1][0] + eight->level[2][0], 0);
    EXPECT_EQ(eight->level[3][0], 1);
    const Band *twenty = bandFor(rules.at(sprint), 20);
    ASSERT_TRUE(twenty);
    EXPECT_EQ(twenty->level[0][0], 3);
    EXPECT_EQ(twenty->level[1][0] + twenty->level[2][0], 0);
    EXPECT_EQ(twenty->level[0][0] * twenty->level[0][1] + twenty->level[0][2], 8);
    EXPECT_EQ(twenty->level[3][0], 1);
}

// The bands that public sources confirm stand in the master as the sources give them.
TEST_F(MasterDbTest, RoundRuleBandsMatchTheVerifiedOnes)
{
    TsvTable verified;
    QString error;
    ASSERT_TRUE(verified.load(sourceTreePath(QStringLiteral("tests/masterdb/data/round_rules_verified.tsv")), &error))
        << qPrintable(error);
    ASSERT_GT(verified.rowCount(), 0);
    const std::map<int, QList<Band>> rules = roundRules(s_new);
    const QStringList numbers{QStringLiteral("gN1"), QStringLiteral("MC1"), QStringLiteral("CJ1"), QStringLiteral("gN2"),
                              QStringLiteral("MC2"), QStringLiteral("CJ2"), QStringLiteral("gN3"), QStringLiteral("MC3"),
                              QStringLiteral("CJ3"), QStringLiteral("gN4")};
    for (int r = 0; r < verified.rowCount(); ++r) {
        const int rdGID = verified.cell(r, QStringLiteral("rdGID")).toInt();
        const int minN = verified.cell(r, QStringLiteral("minN")).toInt();
        SCOPED_TRACE(QStringLiteral("rule %1 from %2").arg(rdGID).arg(minN).toStdString());
        ASSERT_TRUE(rules.count(rdGID));
        const Band *band = nullptr;
        for (const Band &b : rules.at(rdGID))
            if (b.minN == minN)
                band = &b;
        ASSERT_TRUE(band);
        EXPECT_EQ(band->maxN, verified.cell(r, QStringLiteral("MaxN")).toInt());
        for (int i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(band->level[i / 3][i % 3], verified.cell(r, numbers.at(i)).toInt()) << qPrintable(numbers.at(i));
        EXPECT_EQ(band->level[3][1] + band->level[3][2], 0) << "the final admits nobody";
    }
}

TEST_F(MasterDbTest, SampleMeetIsAWholeSchoolMeet)
{
    const QSqlDatabase &db = s_sample;
    // Groups 1..n in order, each a main group of its own: the entry form shows a group's
    // athletes under it only when it has no sub-groups.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT gID, GgID FROM tb_Group WHERE gID>0 ORDER BY gID")),
              QStringList({"1|1", "2|2", "3|3", "4|4"}));
    // Every school exists in each group of its family with the same number and name, and its
    // number is its group's.
    EXPECT_EQ(rows(db, QStringLiteral(
                  "SELECT t.tID FROM tb_Team t JOIN tb_Group g ON g.gID=t.gID JOIN tb_Group m ON m.GgID=g.GgID "
                  "WHERE NOT EXISTS (SELECT 1 FROM tb_Team u WHERE u.gID=m.gID AND u.tID % 1000 = t.tID % 1000 "
                  "AND u.tName=t.tName) OR t.tID / 1000 <> t.gID")),
              QStringList());
    // Each group is of one sex, which its limits per school name (men's limits in a boys' group,
    // women's in a girls' group): its athletes, relay teams and held events are of that sex.
    const QString groupSex = QStringLiteral("CASE WHEN g.LRS0>0 AND g.eLRS0>0 AND g.aLES0>0 AND g.LRS1<=0 AND g.eLRS1<=0 "
                                            "AND g.aLES1<=0 THEN '男' WHEN g.LRS1>0 AND g.eLRS1>0 AND g.aLES1>0 AND g.LRS0<=0 "
                                            "AND g.eLRS0<=0 AND g.aLES0<=0 THEN '女' END");
    EXPECT_EQ(rows(db, QStringLiteral(
                  "SELECT g.gID FROM tb_Group g WHERE g.gID>0 AND (%1 IS NULL "
                  "OR EXISTS (SELECT 1 FROM tb_Ath a JOIN tb_Team t ON t.tID=a.tID WHERE t.gID=g.gID AND a.sex<>%1) "
                  "OR EXISTS (SELECT 1 FROM tb_Event ev JOIN tb_JBevent j ON j.eventID=ev.eventID JOIN tb_evID e ON e.evID=j.evID "
                  "WHERE ev.gID=g.gID AND ev.sel=1 AND substr(e.sex,1,1)<>%1))").arg(groupSex)),
              QStringList());
    // A school's relay team in a group is one team-entry athlete per sex and team letter, as the
    // entry form finds it, holding every relay the school enters there.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT tID, sex, IFNULL(eTeam, '') FROM tb_Ath WHERE athID<0 "
                                      "GROUP BY tID, sex, IFNULL(eTeam, '') HAVING count(*) > 1")),
              QStringList());
    // Entries: held events only; the sex of the athlete is the event's; individual events on
    // athletes with a bib number in their school's block, team events on placeholders.
    EXPECT_EQ(rows(db, QStringLiteral(
                  "SELECT s.athID, s.gID, s.eventID FROM tb_Sign s JOIN tb_Ath a ON a.athID=s.athID "
                  "JOIN tb_Team t ON t.tID=a.tID JOIN tb_JBevent j ON j.eventID=s.eventID JOIN tb_evID e ON e.evID=j.evID "
                  "LEFT JOIN tb_Event ev ON ev.gID=s.gID AND ev.eventID=s.eventID "
                  "WHERE ev.sel IS NOT 1 OR t.gID<>s.gID OR substr(e.sex,1,1)<>a.sex "
                  "OR (e.mltperson=0 AND (a.athID<=0 OR a.name='' OR a.athID < CAST(t.sHM AS INTEGER) "
                  "OR a.athID > CAST(t.eHM AS INTEGER))) OR (e.mltperson=1 AND (a.athID>=0 OR a.name<>''))")),
              QStringList());
    // Entry limits of the groups: athletes per school, per school and event, events per athlete.
    EXPECT_EQ(rows(db, QStringLiteral(
                  "SELECT a.tID FROM tb_Ath a JOIN tb_Team t ON t.tID=a.tID JOIN tb_Group g ON g.gID=t.gID "
                  "WHERE a.athID>0 GROUP BY a.tID HAVING count(*) > max(g.LRS0, g.LRS1)")),
              QStringList());
    EXPECT_EQ(rows(db, QStringLiteral(
                  "SELECT a.tID, s.eventID FROM tb_Sign s JOIN tb_Ath a ON a.athID=s.athID JOIN tb_Group g ON g.gID=s.gID "
                  "WHERE a.athID>0 GROUP BY a.tID, s.eventID HAVING count(*) > max(g.eLRS0, g.eLRS1)")),
              QStringList());
    EXPECT_EQ(rows(db, QStringLiteral(
                  "SELECT s.athID FROM tb_Sign s JOIN tb_Event ev ON ev.gID=s.gID AND ev.eventID=s.eventID "
                  "JOIN tb_Group g ON g.gID=s.gID WHERE s.athID>0 AND ev.re=0 "
                  "GROUP BY s.athID HAVING count(*) > max(g.aLES0, g.aLES1)")),
              QStringList());
    // A sprint with enough entries for heats and a final, and athletes in a combined event.
    EXPECT_GE(value(db, QStringLiteral("SELECT count(*) FROM tb_Sign WHERE gID=1 AND eventID=1102")).toInt(), 20);
    EXPECT_GE(value(db, QStringLiteral("SELECT count(*) FROM tb_Sign WHERE eventID=1413")).toInt(), 4);
    EXPECT_GE(value(db, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID>0")).toInt(), 200);
    // The sub-events of a held combined event have their rows in the group, not held alone.
    EXPECT_EQ(rows(db, QStringLiteral(
                  "SELECT c.subevID FROM tb_Event ev JOIN tb_comsubevent c ON c.evID = ev.eventID - 1000 "
                  "WHERE ev.sel=1 AND NOT EXISTS (SELECT 1 FROM tb_Event x WHERE x.gID=ev.gID AND x.eventID=1000+c.subevID)")),
              QStringList());
    // The team-entry counter is below every placeholder.
    EXPECT_LT(value(db, QStringLiteral("SELECT vval FROM tb_sys WHERE Type='TMaID'")).toInt(),
              value(db, QStringLiteral("SELECT min(athID) FROM tb_Ath")).toInt());
    // Dates, competition units (two per day) and day rows agree.
    const QDate start = QDate::fromString(value(db, QStringLiteral("SELECT vval FROM tb_sys WHERE Name='dateS'")), Qt::ISODate);
    const QDate end = QDate::fromString(value(db, QStringLiteral("SELECT vval FROM tb_sys WHERE Name='dateE'")), Qt::ISODate);
    ASSERT_TRUE(start.isValid() && end.isValid() && start <= end);
    const int days = int(start.daysTo(end)) + 1;
    EXPECT_EQ(value(db, QStringLiteral("SELECT count(*) FROM tb_GC WHERE gcID BETWEEN 1 AND %1").arg(2 * days)).toInt(), 2 * days);
    EXPECT_EQ(value(db, QStringLiteral("SELECT gday FROM tb_GC WHERE gcID=1")), start.toString(Qt::ISODate));
    EXPECT_EQ(value(db, QStringLiteral("SELECT count(*) FROM tb_wr WHERE ID>=3")).toInt(), days + 3);
    // Each group breaks at least one record category, and has its copy of the grade codes.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT gID FROM tb_Group g WHERE gID>0 AND (NOT EXISTS (SELECT 1 FROM tb_GR r WHERE r.gID=g.gID) "
                                      "OR (SELECT count(*) FROM tb_DJscore d WHERE d.gID=g.gID) <> 13)")),
              QStringList());
}

// --- The program folder ----------------------------------------------------------------

class ProgramFolderTest : public testing::Test {
protected:
    QString app() const { return m_dir.filePath(QStringLiteral("app")); }
    QString master() const { return QDir(app()).filePath(MasterDbName); }
    QString meetName() const { return GetGameName(aES(), master()); }
    bool generate(QString *report)
    {
        QString error;
        const bool ok = masterdb::generateProgramFolder(aES(), app(), options(masterdb::Content::SampleMeet), report, &error);
        EXPECT_TRUE(ok) << qPrintable(error);
        return ok;
    }

    QTemporaryDir m_dir;
    MsgBoxHook m_boxes;
};

TEST_F(ProgramFolderTest, NeverReplacesTheMasterOfARealMeet)
{
    QString error;
    ASSERT_TRUE(QDir().mkpath(app()));
    ASSERT_TRUE(masterdb::writeMasterFile(aES(), master(), options(masterdb::Content::ReferenceOnly), &error)) << qPrintable(error);
    ASSERT_EQ(meetName(), masterdb::NewMeetName);
    QString report;
    ASSERT_TRUE(generate(&report));
    EXPECT_EQ(meetName(), masterdb::NewMeetName) << qPrintable(report);
    EXPECT_FALSE(QDir(app()).exists(QStringLiteral("GamesBackUp")));
    // The points tables are the program's own: they are laid down all the same.
    EXPECT_TRUE(QFileInfo::exists(QDir(app()).filePath(QStringLiteral("DAT/1020.Dat"))));
}

TEST_F(ProgramFolderTest, StaffTablesAreLaidDownFromTheReferenceRowsOnly)
{
    QString report;
    ASSERT_TRUE(generate(&report));
    const QString dat = QDir(app()).filePath(QStringLiteral("DAT/"));
    QString error;
    for (const QString &table : StaffTableFile::tableNames())
        EXPECT_TRUE(StaffTableFile::read(dat + table, &error).has_value()) << qPrintable(error);
    const auto grades = StaffTableFile::read(dat + QStringLiteral("tb_JL"), &error);
    ASSERT_TRUE(grades && !grades->isEmpty());
    EXPECT_EQ(grades->first(), (QVariantList{QStringLiteral("1"), QStringLiteral("国际级"), QStringLiteral("★")}));
    // The sample meet's officials are the sample's, not the program's.
    EXPECT_EQ(StaffTableFile::read(dat + QStringLiteral("tb_per"), &error)->size(), 0);
    EXPECT_GT(StaffTableFile::read(dat + QStringLiteral("tb_job"), &error)->size(), 0);
}

TEST_F(ProgramFolderTest, RenewsASampleMasterButNotWhileASessionIsOpen)
{
    QString report;
    ASSERT_TRUE(generate(&report));
    const QString first = meetName();
    ASSERT_TRUE(masterdb::isSampleMeetName(first));
    const QByteArray before = [&] { QFile f(master()); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    // A session marker means the master is in use or must be recovered: hands off.
    QFile marker(QDir(app()).filePath(OpenFlagName));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly) && marker.write("x") == 1);
    marker.close();
    ASSERT_TRUE(generate(&report));
    QFile f(master());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();

    // Without it, a sample master is written afresh (a new password), and the archive of the
    // pristine sample is not multiplied.
    ASSERT_TRUE(QFile::remove(marker.fileName()));
    ASSERT_TRUE(generate(&report));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll(), before);
    EXPECT_EQ(meetName(), first);
    EXPECT_EQ(QDir(app() + QStringLiteral("/GamesBackUp/") + first).entryList(QDir::Files).size(), 1);
}

TEST(MasterDbData, BrokenTablesAreReportedWithTheirFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("reference"))));
    const struct { const char *file; const char *text; const char *expected; } cases[] = {
        {"tb_AgeG.tsv", "agID\tnoSuchColumn\n1\tx\n", "noSuchColumn"},
        {"tb_AgeG.tsv", "agID\tagName\n1\n", "tb_AgeG.tsv:2"},
        {"tb_AgeG.tsv", "agID\tagName\none\tAAA\n", "not a number"},
        {"tb_AgeG.tsv", "agID\tagName\n1\tAAA\n", "GameName"}, // loads, but the meet has no name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QFile f(dir.filePath(QStringLiteral("reference/") + QString::fromUtf8(c.file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_GT(f.write(c.text), 0);
        f.close();
        masterdb::BuildOptions o = options(masterdb::Content::ReferenceOnly);
        o.dataDir = dir.path();
        QString error;
        const QString db = dir.filePath(QStringLiteral("out.db"));
        EXPECT_FALSE(masterdb::buildMeetDatabase(db, QStringLiteral("pw"), o, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.expected))) << qPrintable(error);
        EXPECT_FALSE(QFileInfo::exists(db));
    }
}

TEST(MasterDbData, TextTableCellsKeepEscapesAndNulls)
{
    TsvTable t;
    QString error;
    ASSERT_TRUE(t.parse(QStringLiteral("# note\na\tb\tc\n\nx\\ty\t\\N\t\n\\\\n\ta\\r\\nb\tc\\q\n"), QStringLiteral("t"), &error))
        << qPrintable(error);
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.columns(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(t.cell(0, 0).toString(), QStringLiteral("x\ty"));
    EXPECT_FALSE(t.cell(0, 1).isValid());
    EXPECT_EQ(t.cell(0, 2).toString(), QString());
    EXPECT_TRUE(t.cell(0, 2).isValid());
    EXPECT_EQ(t.cell(1, 0).toString(), QStringLiteral("\\n"));
    EXPECT_EQ(t.cell(1, QStringLiteral("B")).toString(), QStringLiteral("a\r\nb"));
    EXPECT_EQ(t.cell(1, 2).toString(), QStringLiteral("c\\q"));
}

} // namespace
