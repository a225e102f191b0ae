// The team-total page: the team lines' cells and attributes, then the publication on a small
// meet against the fake service: a sub-group publishes its main group (the page kept as a golden
// file), also right after a statistics pass, a group without totals still uploads its "暂无数据！"
// page, only the echoed code counts, and a group that does not exist sends nothing.
#include "services/teamtotalspage.h"

#include "books/statsengine.h"
#include "core/codepage.h"
#include "fakes/fakeclients.h"
#include "fakes/fakecloudresults.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/sourcetree.h"
#include "support/tempappfolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// ---- The team lines ----

struct TeamLineCase {
    const char *what;
    TeamTotalsLine team;
    const char *medals;   // "" for a team without a place-count row
    const char *nameCell;
    const char *recordCell;
    const char *medalCells;
};

TEST(TeamTotalsPageLines, AttributesMedalsAndRecordsOfATeam)
{
    const TeamLineCase cases[] = {
        {"every attribute", {3012, QStringLiteral("一中"), 1, 31.5, QStringLiteral("00|00|00|00|00|00|00|01|01|02"), 4, 2, -1.5, -3},
         "02|01|00", "<td tID='12' rF='4' dF='2' jF='-1.5' cF='3'>一中</td>", "<td>2</td>",
         "<td>2</td><td>1</td><td></td>"},
        {"no deduction, records or medals", {1002, QStringLiteral("二中"), 2, 7, QStringLiteral("00|00|00|00|00|00|00|00|00|00"), 0, 0, 0, 0},
         "", "<td tID='2'>二中</td>", "<td></td>", "<td></td><td></td><td></td>"},
        {"a name that is markup shows as text", {1003, QStringLiteral("<b>x'&"), 3, 1, QString(), 0, 0, 0, 0}, "",
         "<td tID='3'>&lt;b&gt;x&#39;&amp;</td>", "<td></td>", "<td></td><td></td><td></td>"},
    };
    for (const TeamLineCase &c : cases) {
        TeamTotalsPageData page;
        page.teams = {c.team};
        if (*c.medals)
            page.medals.insert(c.team.tID, QString::fromUtf8(c.medals));
        const QStringList lines = teamTotalsPageText(page).split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 17) << c.what << ": nine lines, seven of the team, each ended by CR LF";
        EXPECT_EQ(lines.mid(8, 7),
                  (QStringList{QStringLiteral("<tr>"), QStringLiteral("<td>%1</td>").arg(c.team.pos),
                               QString::fromUtf8(c.nameCell), QStringLiteral("<td>") + QString::number(c.team.allScore) + QStringLiteral("</td>"),
                               QString::fromUtf8(c.recordCell), QString::fromUtf8(c.medalCells), QStringLiteral("</tr>")}))
            << c.what;
    }
    // The group's name is escaped in its attribute and its caption alike.
    TeamTotalsPageData page;
    page.gName = QStringLiteral("<i>组");
    EXPECT_TRUE(teamTotalsPageText(page).contains(QStringLiteral("gName='&lt;i&gt;组'>&lt;i&gt;组团体总分表</th>")));
    EXPECT_TRUE(teamTotalsPageText(page).contains(QStringLiteral("\r\n<tr><td colspan='7'>暂无数据！</td></tr>\r\n")));
}

TEST(TeamTotalsPageLines, TheListItemIsPaddedToTwelveBytes)
{
    EXPECT_EQ(teamTotalsGroupItem({1, QStringLiteral("甲组"), QStringLiteral("05-12 14:30")}),
              QStringLiteral("甲组        05-12 14:30 更新"));
    EXPECT_EQ(teamTotalsGroupItem({1, QStringLiteral("少年男子甲乙组"), QString()}), QStringLiteral("少年男子甲乙组 更新"));
    for (int i = 0; i < 200; ++i) {
        const int code = teamTotalsUploadCode();
        ASSERT_TRUE(code >= 10000 && code <= 30000) << code;
    }
}

// ---- The publication ----

// Main group 1 甲组 with its sub-group 2 甲组A, and 乙组 (3) without results: 一中's athlete won
// the final of the sub-group (folded into 一中 of the main group), "<b>x" came second with a
// base of -1.5.
class TeamTotalsPublishTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.listening());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("乙组"));
        const int run = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, run);
        meet.addGroupEvent(2, run);
        meet.addRound(1, run, 6);
        meet.addRound(2, run, 6);
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("<b>x"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        meet.addTeam(3, 1, QStringLiteral("三中"));
        meet.addAthlete(1, 2001, QStringLiteral("甲"));
        meet.addAthlete(2, 1002, QStringLiteral("乙"));
        meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('号码', '1|0|2', '')"),
                   QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, mpos, score)"
                                  " VALUES (2, 1101, 6, 1, 1, 1, 9), (1, 1101, 6, 2, 1, 2, 7)"),
                   QStringLiteral("UPDATE tb_Team SET deScore = -1.5 WHERE tID = 1002"),
                   QStringLiteral("UPDATE tb_Group SET ZFUpTime = '01-01 08:00'")});
        ctx = app.context();
        http.reset(fakeServiceClients(fake, ctx)(nullptr));
    }
    QString publish(int gID, QString *name)
    {
        return UpZFHtml(ctx, meet.da(), *http, gID, name, QDateTime(QDate(2025, 5, 12), QTime(14, 30, 59)));
    }
    QStringList upTimes() { return meet.rows(QStringLiteral("SELECT gID, ZFUpTime FROM tb_Group ORDER BY gID")); }
    // The page of 甲组 published at 14:30.
    static QString mainGroupPage()
    {
        QFile golden(sourceTreePath(QStringLiteral("tests/services/cases/teamtotals/main-group.html")));
        EXPECT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
        return QString::fromUtf8(golden.readAll());
    }

    FakeService fake;
    FakeCloudResults cloud{fake};
    FixtureMeet meet;
    TempAppFolder app;
    AppContext ctx;
    std::unique_ptr<ZEVxmlHttp> http;
    MsgBoxHook boxes;
};

TEST_F(TeamTotalsPublishTest, ASubGroupPublishesItsMainGroupsPage)
{
    QString name;
    EXPECT_EQ(publish(2, &name), QStringLiteral("05-12 14:30"));
    EXPECT_EQ(name, QStringLiteral("甲组"));
    EXPECT_EQ(upTimes(), (QStringList{"1|05-12 14:30", "2|01-01 08:00", "3|01-01 08:00"}));

    ASSERT_EQ(cloud.pages().size(), 1);
    const FakeCloudResults::Page page = cloud.pages().first();
    EXPECT_TRUE(page.code >= 10000 && page.code <= 30000);
    EXPECT_EQ(page.upa, QStringLiteral("1↑2025-05-12 14:30↑1.html"));
    QFile kept(ctx.TempPath + QStringLiteral("/1.html"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), page.bytes) << "the page stays in the temporary folder";
    EXPECT_EQ(fromCp936(page.bytes), mainGroupPage());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// The statistics pass works the team rows out view by view and leaves them with its last view,
// the mixed entries, where no team here scored; the page must still show every athlete's
// totals and places, not what the pass left behind.
TEST_F(TeamTotalsPublishTest, AStatisticsPassJustBeforeLeavesThePageAsItWas)
{
    StatsEngine engine(meet.da());
    QString error;
    ASSERT_TRUE(engine.run(true, &error)) << error.toStdString();
    ASSERT_EQ(meet.rows(QStringLiteral("SELECT count(*) FROM tb_Team WHERE allScore > 0 OR Poss LIKE '%1%'")),
              QStringList{QStringLiteral("0")})
        << "the pass ends on a view without figures";

    QString name;
    EXPECT_EQ(publish(2, &name), QStringLiteral("05-12 14:30"));
    ASSERT_EQ(cloud.pages().size(), 1);
    EXPECT_EQ(fromCp936(cloud.pages().first().bytes), mainGroupPage());
}

TEST_F(TeamTotalsPublishTest, AGroupWithoutTotalsStillUploadsItsEmptyPage)
{
    QString name;
    EXPECT_EQ(publish(3, &name), QStringLiteral("05-12 14:30"));
    EXPECT_EQ(name, QStringLiteral("乙组"));
    ASSERT_EQ(cloud.pages().size(), 1);
    const QString text = fromCp936(cloud.pages().first().bytes);
    EXPECT_TRUE(text.contains(QStringLiteral("<tbody>\r\n<tr><td colspan='7'>暂无数据！</td></tr>\r\n</tbody>")));
    EXPECT_EQ(upTimes().last(), QStringLiteral("3|05-12 14:30"));
}

TEST_F(TeamTotalsPublishTest, OnlyTheEchoedCodeCountsAndANameWithoutAGroupSendsNothing)
{
    const struct {
        const char *what;
        std::optional<int> answer;
        bool wrongEcho;
    } failures[] = {{"a code of 1..29", 5, false}, {"an invalid reply", 0, false}, {"another upload code", std::nullopt, true}};
    for (const auto &c : failures) {
        cloud.answerUploadsWith(c.answer);
        if (c.wrongEcho)
            cloud.echoWrongly();
        QString name;
        EXPECT_EQ(publish(1, &name), QString()) << c.what;
        EXPECT_EQ(name, QStringLiteral("甲组")) << c.what;
        EXPECT_EQ(upTimes().first(), QStringLiteral("1|01-01 08:00")) << c.what;
    }
    EXPECT_EQ(cloud.pages().size(), 3);

    QString name = QStringLiteral("x");
    EXPECT_EQ(publish(77, &name), QString());
    EXPECT_EQ(name, QString());
    EXPECT_EQ(cloud.pages().size(), 3) << "nothing sent for a group that does not exist";
}

} // namespace
