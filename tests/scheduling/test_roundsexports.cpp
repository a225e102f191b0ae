// The cancellation list of the rounds window: which entries it lists and how, its markup
// against a kept copy, and where the export writes.
#include "scheduling/roundsexports.h"

#include "core/appcontext.h"
#include "documents/markupwriter.h"
#include "scheduling/roundsgrid.h"
#include "support/fixturemeet.h"
#include "support/sourcetree.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Group 甲组 (8 score), two units, and:
//  100米, 200米  held (20 entries each), 王<&五 in both;
//  800米   at least 3 entries, 2 entered (王<&五 of 一中 and 李四 of 二<&中, remark "伤"): cancelled;
//  4×100米 a relay of at least 3 teams, one team entered (二<&中 A队): cancelled;
//  1500米  cancelled but without entries: not listed.
class CancelListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps googletest from running the test body, so no test goes on
        // with a closed meet or a missing folder.
        ASSERT_TRUE(meet.isOpen());
        ASSERT_TRUE(dir.isValid());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.exec({QStringLiteral("UPDATE tb_Group SET FDC = '8、0、1' WHERE gID = 1")});
        one = meet.addTeam(1, 1, QStringLiteral("一中"));
        two = meet.addTeam(1, 2, QStringLiteral("二<&中"));
        e100 = event(102, "100米", "8、0、1");
        e200 = event(103, "200米", "8、0、1");
        e800 = event(105, "800米", "8、0、3");
        e1500 = event(106, "1500米", "8、0、3");
        eRelay = event(131, "4×100米", "8、0、3");
        // The flag sits on the catalogue row, hence the catalogue number 131 and not the event id
        // kept in eRelay, which the entry below needs.
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 131")});
        meet.addAthlete(5, one, QStringLiteral("王<&五"));
        meet.addAthlete(7, two, QStringLiteral("李四"));
        meet.exec({QStringLiteral("UPDATE tb_Ath SET Remark = '伤' WHERE athID = 7")});
        for (const int e : {e100, e200, e800})
            meet.addEntry(5, 1, e);
        meet.addEntry(7, 1, e800);
        // These 19 and athlete 5 make the 20 entries of 100米 and 200米. Their ids run from 100 to
        // 118, clear of 5 and 7.
        for (int i = 0; i < 19; ++i) {
            meet.addAthlete(100 + i, one, QStringLiteral("选手%1").arg(i));
            meet.addEntry(100 + i, 1, e100);
            meet.addEntry(100 + i, 1, e200);
        }
        // A relay team is entered as an athlete with a negative id and no name. Its letter stands
        // in eTeam of the entry, and the list shows it in place of a name.
        meet.addAthlete(-1, two, QString());
        meet.addEntry(-1, 1, eRelay);
        meet.exec({QStringLiteral("UPDATE tb_Sign SET eTeam = 'A队' WHERE athID = -1")});
        // Filling comes last, so that the rows are built from the finished events and entries.
        ASSERT_TRUE(grid.fill(RoundSchemeOptions{}, false)) << grid.lastError().text().toStdString();
    }
    int event(int evID, const char *name, const char *rule)
    {
        const int e = meet.addCatalogueEvent(evID, QStringLiteral("男子"), QString::fromUtf8(name));
        meet.exec({QStringLiteral("UPDATE tb_evID SET rounds = '预赛＋决赛', NpG = 8 WHERE evID = %1").arg(evID)});
        meet.addGroupEvent(1, e);
        // The third number of the rule is the least number of entries. For 800米 the stored text is
        // "8、0、3、9,7,6,5,4,3,2,1", and its 2 entries fall short of 3.
        meet.exec({QStringLiteral("UPDATE tb_Event SET epScore = '%1、9,7,6,5,4,3,2,1' WHERE eventID = %2")
                       .arg(QString::fromUtf8(rule))
                       .arg(e)});
        return e;
    }
    // Returns the list as one complete document. writeCancelList leaves the root element open, so
    // the closing tag is added here, and the text has to be taken before the writer's output is
    // discarded.
    QString markup(const QList<CancelledEntry> &entries)
    {
        QFile file(dir.filePath(QStringLiteral("list.xml")));
        MarkupWriter out(file);
        writeCancelList(out, QStringLiteral("某某运动会<&>"), entries);
        const QString text = out.text() + QStringLiteral("</r>\r\n");
        out.discard();
        return text;
    }

    FixtureMeet meet;
    // Built from meet, which therefore has to stay declared above it: members are constructed in
    // the order of their declaration.
    RoundsGrid grid{meet.da()};
    QTemporaryDir dir;
    int one = 0, two = 0;
    int e100 = 0, e200 = 0, e800 = 0, e1500 = 0, eRelay = 0;
};

} // namespace

TEST_F(CancelListTest, TheListMatchesTheKeptCopy)
{
    const auto entries = cancelledEntries(meet.da(), grid.rows(), 3);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3);
    // The first entry is 王<&五 in the cancelled 800米; the two events he still has are the held
    // ones, joined by "、".
    EXPECT_EQ((*entries)[0].remaining, "100米、200米");
    EXPECT_EQ((*entries)[0].bib, "005");
    EXPECT_EQ((*entries)[2].name, "A队") << "a team entry shows its team letter";
    EXPECT_EQ((*entries)[2].bib, "") << "a team has no number";

    // Opened without the Text flag, so the \r\n line ends of the kept copy are not translated and
    // take part in the comparison.
    QFile expected(sourceTreePath(QStringLiteral("tests/scheduling/cases/cancellist/expected.xml")));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();
    EXPECT_EQ(markup(*entries).toStdString(), QString::fromUtf8(expected.readAll()).toStdString());
}

TEST_F(CancelListTest, AnEventHeldAfterAllLeavesTheListAndNoneLeavesTheHeaderLinesOnly)
{
    // 800米 given a final after all: its entrants are listed no more.
    const auto hold = [this](int eventID) {
        // Changes the cell of the grid and stores no rounds: cancelledEntries is handed these
        // rows, so one final heat there is enough to count the event as held.
        for (int i = 0; i < grid.rowCount(); ++i)
            if (grid.row(i).eventID == eventID)
                grid.setCell(i, ColFinalHeats, 1);
    };
    hold(e800);
    auto entries = cancelledEntries(meet.da(), grid.rows(), 0);
    ASSERT_TRUE(entries);
    // Of the 3 entries the two of 800米 are gone, which leaves the relay team.
    ASSERT_EQ(entries->size(), 1);
    EXPECT_EQ((*entries)[0].event, "4×100米");
    EXPECT_EQ((*entries)[0].team, "二<&中");

    hold(eRelay);
    entries = cancelledEntries(meet.da(), grid.rows(), 3);
    ASSERT_TRUE(entries);
    EXPECT_TRUE(entries->isEmpty());
    // An empty list still gets its title and column lines, and the meet's name is escaped in them.
    // The final </r> comes from markup().
    EXPECT_EQ(markup(*entries).toStdString(),
              QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r pT='A4' pM='2,2,2.5,2,1.2,1.2' or='0'>\r\n"
                             "<hf>某某运动会&lt;&amp;&gt;</hf>\r\n<M>取消名单</M>\r\n<w>1|2|1|5|3|2|3|6|6</w>\r\n"
                             "<t>d|s|s|s|s|s|s|s|s</t>\r\n<H>No|组别|性别|取消项目|单位|号码|姓名|未取消项目|备注</H>\r\n</r>\r\n")
                  .toStdString());
}

TEST(CancelListTarget, TheMeetsNameIsOneFileNameInTheExportFolder)
{
    AppContext ctx;
    ctx.OutPath = QStringLiteral("/p/导出的文件");
    // Slashes and backslashes become "_" and the dots leading "../x" are dropped, so a meet's name
    // cannot point to another folder.
    for (const auto &[name, target] : {std::pair{"某某运动会", "/p/导出的文件/取消名单—某某运动会.XLSX"},
                                       std::pair{"../x", "/p/导出的文件/取消名单—_x.XLSX"},
                                       std::pair{"a/b\\c", "/p/导出的文件/取消名单—a_b_c.XLSX"}}) {
        ctx.CurGameName = QString::fromUtf8(name);
        EXPECT_EQ(cancelListTarget(ctx), QString::fromUtf8(target));
    }
}
