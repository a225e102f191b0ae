// A unit numbered and drawn into its heats sends its table again, as a returned workbook or as
// the sign-up site's entry table: who keeps which bib, what the question names before a bib worn
// goes, and that No leaves the meet file as it was, byte for byte.
#include "core/appcontext.h"
#include "core/md5.h"
#include "entries/signbookimport.h"
#include "entries/signbooks.h"
#include "entries/signgridsource.h"
#include "entries/signworkbook.h"
#include "services/signxmlimport.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/signbookfill.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <ostream>

namespace {

// One athlete of a table: his name and his registration number ("" for none).
struct ReimportAthlete {
    const char *name;
    const char *number;
};

// The unit as the meet holds it: 外国语学校 of 初中男子组, numbered 000083-000102 where these
// four stand, each with his 学号, drawn into heat 1 of the men's 100 m.
const QList<ReimportAthlete> kReimportRoster{
    {"孙志强", "201810626"}, {"蒋振宇", "201810627"}, {"钟睿", "201810630"}, {"邹佳豪", "201810645"}};
const qint64 kReimportBibs[] = {83, 84, 87, 102};

enum class ReimportPath { Workbook, WebTable };

struct ReimportCase {
    const char *name;
    ReimportPath path;
    QList<ReimportAthlete> table;
    // The meet also holds a test entrant 钟睿◆ (000322, no 学号) placed in the heat window, or a
    // result typed for 蒋振宇.
    bool namesake = false;
    bool resultTyped = false;
    // What the question names, each text within it; none: no question.
    QStringList asked = {};
    // The unit's athletes after Yes, "<id>|<name without blanks>" in id order.
    QStringList after = {};
};

void PrintTo(const ReimportCase &c, std::ostream *out)
{
    *out << c.name;
}

QList<ReimportAthlete> reimportRosterWith(std::initializer_list<std::pair<int, ReimportAthlete>> changes,
                                          QList<ReimportAthlete> added = {})
{
    QList<ReimportAthlete> roster = kReimportRoster;
    for (const auto &[index, athlete] : changes)
        roster[index] = athlete;
    roster.removeIf([](const ReimportAthlete &a) { return QByteArray(a.name).isEmpty(); });
    return roster + added;
}

const QList<ReimportAthlete> kReimportNoNumbers{{"孙志强", ""}, {"蒋振宇", ""}, {"钟睿", ""}, {"邹佳豪", ""}};
const QStringList kReimportEveryone{"83|孙志强", "84|蒋振宇", "87|钟睿", "102|邹佳豪"};

const ReimportCase kReimportCases[] = {
    {"Unchanged", ReimportPath::Workbook, kReimportRoster, false, false, {}, kReimportEveryone},
    // The results' question says that they come back with their bibs.
    {"UnchangedWithAResultTyped",
     ReimportPath::Workbook,
     kReimportRoster,
     false,
     true,
     {"该单位现有的 4 名运动员都再次列入报名表，保留原号码：000083-000084、000087、000102。",
      "以下运动员已录入的 1 个成绩将被删除：\r\n蒋振宇（000084）：男子100米 预赛 12.30"},
     kReimportEveryone},
    {"RenamedWithTheSameNumber",
     ReimportPath::Workbook,
     reimportRosterWith({{0, {"孙志刚", "201810626"}}}),
     false,
     false,
     {"其中 3 名再次列入报名表，保留原号码：000084、000087、000102。",
      "1 名的注册号/学号不变、姓名改了，保留原号码：\r\n000083 孙志强 → 孙志刚"},
     {"83|孙志刚", "84|蒋振宇", "87|钟睿", "102|邹佳豪"}},
    {"OneRemoved",
     ReimportPath::Workbook,
     reimportRosterWith({{3, {"", ""}}}),
     false,
     false,
     {"1 名不再列入报名表，将被删除：\r\n000102 邹佳豪 → 删除"},
     {"83|孙志强", "84|蒋振宇", "87|钟睿"}},
    // Nobody's bib goes: nothing to ask; the new one waits for a bib.
    {"OneAdded",
     ReimportPath::Workbook,
     reimportRosterWith({}, {{"林新一", "201810699"}}),
     false,
     false,
     {},
     kReimportEveryone + QStringList{"1000000|林新一"}},
    {"NamesakesToldApartByTheirNumbers",
     ReimportPath::Workbook,
     kReimportRoster,
     true,
     false,
     {"该单位现有 5 名运动员，其中 4 名再次列入报名表", "1 名不再列入报名表，将被删除：\r\n000322 钟睿◆ → 删除"},
     kReimportEveryone},
    {"NamesakesNotToldApart",
     ReimportPath::Workbook,
     reimportRosterWith({{2, {"钟睿", ""}}}),
     true,
     false,
     {"同名的“钟睿”（男）：该单位现有 2 名，报名表中有 1 名，无法确定报名表中的是原来的哪一名",
      "报名表中的 1 名作为新运动员导入：\r\n000087 钟睿 → 删除\r\n000322 钟睿◆ → 删除",
      "新运动员导入后未编号，请在【号码编排】中“只为未编号的运动员编号”。"},
     {"83|孙志强", "84|蒋振宇", "102|邹佳豪", "1000000|钟睿"}},
    {"WebTableWithNumbers",
     ReimportPath::WebTable,
     reimportRosterWith({{0, {"孙志刚", "201810626"}}, {3, {"", ""}}}),
     false,
     false,
     {"000083 孙志强 → 孙志刚", "000102 邹佳豪 → 删除"},
     {"83|孙志刚", "84|蒋振宇", "87|钟睿"}},
    {"WebTableWithoutNumbers", ReimportPath::WebTable, kReimportNoNumbers, false, false, {}, kReimportEveryone},
    // Without the number, a name corrected is another athlete: the worn bib is named as going.
    {"WebTableWithoutNumbersAndANameCorrected",
     ReimportPath::WebTable,
     {{"孙志刚", ""}, {"蒋振宇", ""}, {"钟睿", ""}, {"邹佳豪", ""}},
     false,
     false,
     {"1 名不再列入报名表，将被删除：\r\n000083 孙志强 → 删除", "1 名新运动员：孙志刚。"},
     {"84|蒋振宇", "87|钟睿", "102|邹佳豪", "1000000|孙志刚"}},
};

class ReimportedUnitTest : public testing::TestWithParam<ReimportCase> {
protected:
    void SetUp() override
    {
        meet.addGroup(1, QStringLiteral("初中男子组"));
        e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e100);
        meet.exec({QStringLiteral("UPDATE tb_Group SET LRS0 = 20 WHERE gID = 1"), QStringLiteral("UPDATE tb_Event SET re = 0"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('uHMWS', '6', '')")});
        meet.addTeam(1, 6, QStringLiteral("外国语学校"));
        meet.addRound(1, e100, 0, 1);
        meet.addHeat(1, e100, 0, 1);
        meet.exec({QStringLiteral("UPDATE tb_ER SET roundName = '预赛'")});
        QList<std::pair<qint64, ReimportAthlete>> athletes;
        for (int i = 0; i < kReimportRoster.size(); ++i)
            athletes.append({kReimportBibs[i], kReimportRoster.at(i)});
        if (GetParam().namesake)
            athletes.append({322, {"钟睿◆", ""}});
        int lane = 0;
        for (const auto &[bib, a] : athletes) {
            meet.exec({QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, aNo) VALUES (%1, 1006, '%2', '男', '%3')")
                           .arg(bib)
                           .arg(QString::fromUtf8(a.name), QString::fromUtf8(a.number)),
                       QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES (1, %1, 0, %2, 1, %3)")
                           .arg(e100)
                           .arg(bib)
                           .arg(++lane)});
            meet.addEntry(bib, 1, e100);
        }
        if (GetParam().resultTyped)
            meet.exec({QStringLiteral("UPDATE tb_Result SET result = '12.30' WHERE athID = 84")});
        ctx = app.context();
        ctx.NextTmpAthID = -1;
    }

    // The table of the case, imported the case's way; true when it was written.
    bool import()
    {
        const ReimportCase &c = GetParam();
        if (c.path == ReimportPath::WebTable) {
            QString athletes;
            for (const ReimportAthlete &a : c.table)
                athletes += QStringLiteral("<a v='%1' xh='%2'><e>100米</e></a>").arg(QString::fromUtf8(a.name), QString::fromUtf8(a.number));
            const QByteArray file = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r><g v='初中男子组'><s v='男子'>%1</s></g></r>")
                                        .arg(athletes)
                                        .toUtf8();
            const SignXmlOutcome out =
                LoadSignXml(meet.da(), ctx, file, SignXmlRow{QStringLiteral("初中男子组＿外国语学校"), QString(), QStringLiteral("25-05-01 10:20:30")});
            EXPECT_TRUE(out.state == SignXmlImported || out.state == SignXmlDeclined) << out.why.toStdString();
            return out.state == SignXmlImported;
        }
        const QString folder = signBookFolder(app.path());
        EXPECT_TRUE(QDir().mkpath(folder));
        SignBookFill fill;
        fill.unit = QStringLiteral("外国语学校");
        for (const ReimportAthlete &a : c.table) {
            SignBookFillRow row;
            row.name = QString::fromUtf8(a.name);
            row.aNo = QString::fromUtf8(a.number);
            row.events = {QStringLiteral("100米")};
            fill.athletes[QStringLiteral("男")].append(row);
        }
        const auto source = readSignGridSource(meet.da(), 1);
        EXPECT_TRUE(source.has_value());
        QString error;
        const QString fileName = QStringLiteral("初中男子组_外国语学校_报名表.xlsx");
        EXPECT_TRUE(writeFilledSignBook(folder + QLatin1Char('/') + fileName, layoutSignBook(source.value_or(SignGridSource{}), {}), fill,
                                        &error))
            << error.toStdString();
        SignBookList list;
        const auto listed = SignBookMeet::load(meet.da());
        EXPECT_TRUE(listed && list.ListSignBooks(folder, *listed, md5, &error)) << error.toStdString();
        list.select(SignBookFilter::All, SignBookSelection::SelectAll);
        return SignBookImport(meet.da(), ctx, md5, folder).ImportSignBooks(list, SignBookFilter::All).imported == 1;
    }
    QByteArray meetFile() const
    {
        QFile file(meet.db().databaseName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList unit()
    {
        return meet.rows(QStringLiteral("SELECT athID, REPLACE(name, ' ', '') FROM tb_Ath WHERE athID > 0 AND tID = 1006 ORDER BY athID"));
    }
    FixtureMeet meet;
    TempAppFolder app;
    AppContext ctx;
    MD5 md5;
    MsgBoxHook hook;
    int e100 = 0;
};

TEST_P(ReimportedUnitTest, WhoKeepsWhichBibWhatIsAskedAndNoChangesNothing)
{
    const ReimportCase &c = GetParam();
    if (!c.asked.isEmpty()) {
        // No, the default: the question names what the case says, and the meet file is as it was.
        const QByteArray before = meetFile();
        ASSERT_FALSE(before.isEmpty());
        EXPECT_FALSE(import());
        ASSERT_EQ(hook.shown().size(), 1) << hook.prompts().toStdString();
        const ShownBox &box = hook.shown().first();
        EXPECT_EQ(box.title, QStringLiteral("特别提示"));
        EXPECT_EQ(box.style, MsgYesNo | MsgExclamation | MsgDefaultButton2);
        for (const QString &text : c.asked)
            EXPECT_TRUE(box.prompt.contains(text)) << text.toStdString() << "\nnot in\n" << box.prompt.toStdString();
        EXPECT_TRUE(meetFile() == before) << "the meet file changed";
        hook.clear();
        hook.answer(MsgYes);
    }
    ASSERT_TRUE(import()) << hook.prompts().toStdString();
    EXPECT_EQ(hook.shown().size(), c.asked.isEmpty() ? 0 : 1) << hook.prompts().toStdString();
    EXPECT_EQ(unit(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Tables, ReimportedUnitTest, testing::ValuesIn(kReimportCases),
                         [](const testing::TestParamInfo<ReimportCase> &info) { return std::string(info.param.name); });

} // namespace
