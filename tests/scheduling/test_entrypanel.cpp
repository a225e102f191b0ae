// The entry panel without a screen: the panel's reading of eaLRS, the unit filter, the two
// column layouts, the name cell's byte limit, and the candidates read on small meets (a main
// group with two sub-groups, relays with one and with two teams a unit, a test entry).
#include "scheduling/entrypanel.h"

#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// One eaLRS text with the reading expected from it. A limit of 0 stands for no limit, while the
// team count falls back to 1 when the text gives none.
struct LrsCase {
    const char *eaLRS;
    int teams, total, men, women;
};

class PanelEventLimitsTest : public testing::TestWithParam<LrsCase> {};

// Runs once for each row of kPanelLrsCases and compares the parsed fields one by one with that
// row.
TEST_P(PanelEventLimitsTest, ReadsTeamsAndTheThreeLimits)
{
    const LrsCase &c = GetParam();
    const PanelEventLimits l = readPanelEventLimits(QString::fromUtf8(c.eaLRS));
    EXPECT_EQ(l.teams, c.teams);
    EXPECT_EQ(l.total, c.total);
    EXPECT_EQ(l.men, c.men);
    EXPECT_EQ(l.women, c.women);
    // The expected answer is derived from the three limits alone, and the team count plays no part
    // in it. "3-,,2" has a limit only because of the women's 2; the empty text has a team count of
    // 1 and still no limit.
    EXPECT_EQ(l.any(), c.total > 0 || c.men > 0 || c.women > 0);
}

// The digit before the dash is the team count, and the comma-separated parts after it are the
// total, the men and the women, in that order. "2-3,1,2" gives 2 teams, 3 in total, 1 man and 2
// women. Without a dash the first part is the total, so "3" keeps one team.
const LrsCase kPanelLrsCases[] = {
    {"", 1, 0, 0, 0},
    {"2-3", 2, 3, 0, 0},
    {"3", 1, 3, 0, 0},
    {"2-3,1,2", 2, 3, 1, 2},
    {"0,2,2", 1, 0, 2, 2},     // per sex only
    {"3-,,2", 3, 0, 0, 2},     // empty parts set no limit
    {"12-3", 1, 0, 0, 0},      // two digits are no team count, and "12-3" no number
    {"x-3", 1, 0, 0, 0},
    {"5,abc", 1, 5, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, PanelEventLimitsTest, testing::ValuesIn(kPanelLrsCases));

TEST(EntryPanelRules, TheUnitFilterNamesTheUnitInEveryGroupOfTheFamily)
{
    // A team id is the group number times 1000 plus the unit number: 2 * 1000 + 7 = 2007. The
    // filter names a unit once for each group it is given, and group 12 with unit 123 gives 12123.
    EXPECT_EQ(panelTeamFilter({1, 2, 3}, 7), QStringLiteral("(A.tID=1007 or A.tID=2007 or A.tID=3007)"));
    EXPECT_EQ(panelTeamFilter({12}, 123), QStringLiteral("(A.tID=12123)"));
    // An empty list must still give a complete condition, since a pair of empty brackets would be
    // a syntax error in a query.
    EXPECT_EQ(panelTeamFilter({}, 1), QStringLiteral("(1=0)")) << "no group lists nobody";
    EXPECT_EQ(panelSexCondition(QStringLiteral("女")), QStringLiteral("A.sex='女'"));
    // The brackets matter once this text is joined to other conditions, because in SQL "and" binds
    // tighter than "or".
    EXPECT_EQ(panelSexCondition(QStringLiteral("混")), QStringLiteral("(A.sex='男' or A.sex='女')"));
}

TEST(EntryPanelRules, TheTwoLayoutsAndTheFrameWidth)
{
    const PanelLayout athletes = panelLayout(false, 1, true, true, true, true);
    // A hidden column keeps its place with width 0 instead of being left out, so the same index
    // can be read in each layout below. The size is asserted because the at() calls that follow
    // need the columns to exist.
    ASSERT_EQ(athletes.cols.size(), PanelColumnCount);
    EXPECT_EQ(athletes.cols.at(1).header, QStringLiteral("组别"));
    EXPECT_EQ(athletes.cols.at(3).header, QStringLiteral("号码"));
    EXPECT_EQ(athletes.cols.at(4).header, QStringLiteral("姓名"));
    // The parts add up to 4230, which is above the floor of 2895, so the sum itself is returned.
    EXPECT_EQ(athletes.frameWidth(), 345 + 300 + 870 + 330 + 660 + 1065 + 330 + 330);

    // A single-sex round of one group without bib numbers: narrow, but never below 2895.
    const PanelLayout plain = panelLayout(false, 1, false, false, false, false);
    EXPECT_EQ(plain.cols.at(1).width, 0);
    EXPECT_EQ(plain.cols.at(2).width, 0);
    EXPECT_EQ(plain.cols.at(3).width, 0);
    EXPECT_EQ(plain.frameWidth(), 2895);

    // The relay layout uses columns 3 and 4 for other things: where the athletes have bib number
    // and name, relays have the unit and the team letter. The second argument is the number of
    // teams a unit. With 2 the letter column is 660 wide, with 1 it closes to 0.
    const PanelLayout relays = panelLayout(true, 2, true, true, true, false);
    EXPECT_EQ(relays.cols.at(1).width, 0);
    EXPECT_EQ(relays.cols.at(2).width, 0);
    EXPECT_EQ(relays.cols.at(3).header, QStringLiteral("单位"));
    EXPECT_EQ(relays.cols.at(3).width, 1260);
    EXPECT_EQ(relays.cols.at(4).header, QStringLiteral("队名"));
    EXPECT_EQ(relays.cols.at(4).width, 660);
    EXPECT_EQ(panelLayout(true, 1, true, false, false, false).cols.at(4).width, 0) << "one team a unit: no letter";
}

TEST(EntryPanelRules, TheNameCellTakesAtMostTwentySixBytes)
{
    // The limit counts two bytes for a Chinese character and one for a letter, so 13 characters
    // make 26. It is not a UTF-8 count, which would give 39 for the same text.
    const QString thirteen = QStringLiteral("一二三四五六七八九十一二三"); // 26 bytes
    const QString twelveAndOne = QStringLiteral("一二三四五六七八九十一二a");  // 25 bytes
    // The arguments are the key, the text in the cell, the selected part of it and the clipboard.
    // 25 + 1 = 26 still fits, 26 + 1 = 27 does not, and a Chinese character on top of 25 bytes
    // would also make 27.
    EXPECT_EQ(panelNameKey('b', twelveAndOne, {}, {}), PanelNameKey::Take) << "the 26th byte";
    EXPECT_EQ(panelNameKey('b', thirteen, {}, {}), PanelNameKey::Drop) << "the 27th byte, silently";
    EXPECT_EQ(panelNameKey(QChar(u'张').unicode(), twelveAndOne, {}, {}), PanelNameKey::Drop) << "two bytes on 25";
    // The selected part is taken off before the new key is added: 26 - 2 + 1 = 25.
    EXPECT_EQ(panelNameKey('b', thirteen, QStringLiteral("三"), {}), PanelNameKey::Take) << "typed over a selection";
    // These codes pass even in a cell that is already full, where a letter is dropped. Without
    // that the user could not shorten or leave a full cell.
    for (const int key : {8, 13, 37, 40})
        EXPECT_EQ(panelNameKey(key, thirteen, {}, {}), PanelNameKey::Take) << key;
    const QString thirtyBytes = QStringLiteral("一二三四五六七八九十一二三四五");
    // Key 22 is a paste, judged by the length of the clipboard text. A paste that is too long has
    // its own answer, RefusePaste, so the caller can tell it from a typed key that is dropped
    // silently.
    EXPECT_EQ(panelNameKey(22, QString(), {}, thirtyBytes), PanelNameKey::RefusePaste);
    // The selection makes the difference between these two pastes. Replacing the selected
    // character gives 2 - 2 + 26 = 26 bytes and fits; adding to it gives 2 + 26 = 28 and is
    // refused.
    EXPECT_EQ(panelNameKey(22, QStringLiteral("张"), QStringLiteral("张"), thirteen), PanelNameKey::Take);
    EXPECT_EQ(panelNameKey(22, QStringLiteral("张"), {}, thirteen), PanelNameKey::RefusePaste);
}

TEST(EntryPanelRules, TheNumberColumnTakesDigitsAndEditingKeysOnly)
{
    for (const int key : {int('0'), int('9'), 8, 13, 27})
        EXPECT_TRUE(panelNumberKeyPasses(key)) << key;
    // The paste key 22 is turned away along with letters, the minus sign and the space, so a paste
    // by that key cannot bring other text into the number column.
    for (const int key : {int('a'), int('-'), int(' '), 22, int(QChar(u'一').unicode())})
        EXPECT_FALSE(panelNumberKeyPasses(key)) << key;
}

TEST(EntryPanelRules, TheVideosOfTheMenuAndTheMissingFile)
{
    const QStringList menu = panelVideoMenu();
    // Entry 0 is the heading of the menu, so the choices have the indexes 1 to 6.
    ASSERT_EQ(menu.size(), 7);
    EXPECT_EQ(menu.at(0), QStringLiteral("选择视频："));
    EXPECT_EQ(panelVideoName(2), QStringLiteral("072 成绩录入_新增队员参赛"));
    EXPECT_EQ(panelVideoName(6), QStringLiteral("075 成绩录入_更改报项"));
    // Index 7 lies just past the menu and 0 is its heading. 1 and 4 are entries of the menu
    // without a video name, so a caller has to expect an empty name for an index inside the range
    // too.
    for (const int none : {0, 1, 4, 7})
        EXPECT_TRUE(panelVideoName(none).isEmpty()) << none;
    // The path is passed without its extension, and the message adds ".mp4" to it.
    EXPECT_EQ(panelMissingVideoText(QStringLiteral("/p/Help/073")), QStringLiteral("Help 文件夹内丢失 /p/Help/073.mp4 文件！"));
}

TEST(EntryPanelRules, AHeatCellsTeamAndTheSixtyPercentRule)
{
    // The unit stands on the last line of the cell, after number and name, and has to match that
    // whole line. "十一中" ends in "一中" but is another unit, and a text without the lines before it
    // is not taken for a filled cell.
    EXPECT_TRUE(heatCellOfTeam(QStringLiteral("012\r\n张  三\r\n一中"), QStringLiteral("一中")));
    EXPECT_FALSE(heatCellOfTeam(QStringLiteral("012\r\n张  三\r\n十一中"), QStringLiteral("一中")));
    EXPECT_FALSE(heatCellOfTeam(QStringLiteral("一中"), QStringLiteral("一中")));
    EXPECT_EQ(heatCellViewStart(1, 9, 0, 0, 500, false), 9) << "out of view: it leads";
    // 60 % of a cell 100 wide that starts at 400 ends at 460, inside the 500 of the view, so the
    // view stays at 1. Starting at 450 it ends at 510, and the view moves on by one.
    EXPECT_EQ(heatCellViewStart(1, 5, 400, 100, 500, true), 1) << "60 % lies inside";
    EXPECT_EQ(heatCellViewStart(1, 5, 450, 100, 500, true), 2) << "60 % reaches past the edge";
}

// 甲组 (1) with its sub-groups 甲组A (2) and 甲组B (3); unit 1 一中 and unit 2 二中 in all
// three; the men's 100 m of 甲组 grouped, with one athlete of 一中 from each group in it.
class EntryPanelReadTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroup(3, QStringLiteral("甲组B"), 1);
        meet.addGroup(4, QStringLiteral("乙组"));
        for (const int g : {1, 2, 3, 4}) {
            // Each group gets its own two team rows, so unit 1 has the ids 1001, 2001, 3001 and
            // 4001. The athletes below are tied to these ids, and the group of an athlete follows
            // from them.
            meet.addTeam(g, 1, QStringLiteral("一中"));
            meet.addTeam(g, 2, QStringLiteral("二中"));
        }
        e100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e100);
        meet.addRound(1, e100, 0, 1, 0, QStringLiteral("Y"));
        meet.addAthlete(11, 1001, QStringLiteral("张  三"));
        meet.addAthlete(12, 2001, QStringLiteral("李  四"));
        meet.addAthlete(13, 3001, QStringLiteral("王五◆"));
        meet.addAthlete(14, 1001, QStringLiteral("赵女"), QStringLiteral("女"));
        meet.addAthlete(15, 4001, QStringLiteral("乙组人"));
        meet.addAthlete(21, 1002, QStringLiteral("二中人"));
        meet.addAthlete(-3, 1001, QString()); // a placeholder is never a candidate
        // Only athletes 11 and 13 stand in the round's start list, so only their rows may carry
        // the mark for being in the round. The id doubles as the position, which keeps the
        // positions distinct.
        for (const qint64 id : {11, 13})
            meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 0, 1, %2, %3)")
                           .arg(e100).arg(id).arg(id)});
    }

    FixtureMeet meet;
    int e100 = 0;
};

TEST_F(EntryPanelReadTest, AUnitIsListedFromTheMainGroupAndBothSubGroups)
{
    QString error;
    const std::optional<EntryPanelSetup> p = readEntryPanel(meet.da(), RoundKey{1, e100, 0}, false, QStringLiteral("男"), &error);
    ASSERT_TRUE(p) << error.toStdString();
    ASSERT_EQ(p->family.size(), 3);
    EXPECT_EQ(p->group.gName, QStringLiteral("甲组"));
    EXPECT_TRUE(p->defaultGroupName().isEmpty()) << "several groups: a new row chooses its own";
    ASSERT_EQ(p->teams.size(), 2);
    EXPECT_EQ(p->teams.at(0).tName, QStringLiteral("一中"));
    EXPECT_EQ(p->teams.at(0).filter, QStringLiteral("(A.tID=1001 or A.tID=2001 or A.tID=3001)"));
    // The highest athlete id is 21, so 22 is proposed next. The negative id of the placeholder has
    // no effect on this.
    EXPECT_EQ(p->nextBib, 22);
    EXPECT_GT(p->layout(3, false).cols.at(1).width, 0) << "the group column is shown";

    // The 3 is the number of digits for the bib number: athlete 11 is shown as 011. With 0 digits
    // the text stays empty, as the next test shows.
    const std::optional<QList<PanelRow>> rows = readUnitCandidates(meet.da(), *p, p->teams.at(0), 3, &error);
    ASSERT_TRUE(rows) << error.toStdString();
    QStringList shown;
    // Each row becomes one text, with B for a row already in the round and T for a test entry, so
    // a single comparison covers order, content and marks.
    for (const PanelRow &r : *rows)
        shown << r.groupName + QLatin1Char('|') + r.idText + QLatin1Char('|') + r.name + (r.inRound ? QStringLiteral("|B") : QString())
                     + (r.test ? QStringLiteral("|T") : QString());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("甲组|011|张  三|B"), QStringLiteral("甲组A|012|李  四"),
                                  QStringLiteral("甲组B|013|王五◆|B|T")}))
        << "men only, no placeholder, no other main group";
}

TEST_F(EntryPanelReadTest, AMeetWithoutBibNumbersHidesTheNumberButProposesOne)
{
    const std::optional<EntryPanelSetup> p = readEntryPanel(meet.da(), RoundKey{1, e100, 0}, false, QStringLiteral("混"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->layout(0, false).cols.at(3).width, 0);
    EXPECT_GT(p->layout(0, false).cols.at(2).width, 0) << "a mixed round shows the sex";
    EXPECT_EQ(p->nextBib, 22);
    const std::optional<QList<PanelRow>> rows = readUnitCandidates(meet.da(), *p, p->teams.at(0), 0);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 4) << "both sexes";
    EXPECT_TRUE(rows->at(0).idText.isEmpty());
    // The main group comes first with 14 (女) and 11 (男), and the rows of its sub-groups follow.
    EXPECT_EQ(rows->at(0).athID, 14) << "by group row, then sex (女 sorts before 男), then id";
}

// Relays of 甲组: units 一中 and 二中; the event's entries are placeholders with letters.
class EntryPanelRelayTest : public EntryPanelReadTest {
protected:
    void SetUp() override
    {
        // The base data must come first: the statements below change placeholder -3 and add teams
        // to units that it creates.
        EntryPanelReadTest::SetUp();
        relay = meet.addCatalogueEvent(131, QStringLiteral("男子"), QStringLiteral("4X100米"));
        meet.exec({QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE evID = 131")});
        meet.addGroupEvent(1, relay);
        meet.addRound(1, relay, 0, 1, 0, QStringLiteral("Y"));
        meet.exec({QStringLiteral("UPDATE tb_Ath SET eTeam = 'A队' WHERE athID = -3"),
                   QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-4, 1001, '', '男', 'B队◆')"),
                   QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-5, 1002, '', '男', 'A队')"),
                   QStringLiteral("INSERT INTO tb_Ath (athID, tID, name, sex, eTeam) VALUES (-6, 1002, '', '女', 'A队')")});
        // -6 gets no entry and is a women's placeholder, so the men's round must come out with
        // three placeholders although four exist.
        for (const qint64 id : {-3, -4, -5})
            meet.addEntry(id, 1, relay);
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 0, 1, 3, -4)").arg(relay)});
    }
    // Turns the relay rows into texts for comparison. The number after the letter is the
    // placeholder's id, and 0 stands for a team that has no placeholder yet.
    QStringList rowsOf(const EntryPanelSetup &p)
    {
        QStringList out;
        for (const PanelRow &r : p.rows)
            out << QString::number(r.tID) + QLatin1Char('|') + r.idText + QLatin1Char('|') + r.name + QLatin1Char('|')
                       + QString::number(r.athID) + (r.inRound ? QStringLiteral("|B") : QString())
                       + (r.test ? QStringLiteral("|T") : QString());
        return out;
    }
    int relay = 0;
};

TEST_F(EntryPanelRelayTest, TwoTeamsAUnitGiveTwoLetteredRowsEach)
{
    meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '2-3' WHERE eventID = %1").arg(relay)});
    const std::optional<EntryPanelSetup> p = readEntryPanel(meet.da(), RoundKey{1, relay, 0}, true, QStringLiteral("男"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->limits.teams, 2);
    // With two teams a unit each unit gets an A and a B row, whether or not a placeholder exists.
    // 二中 has only its A team, so its B row is made up with id 0. The ◆ in the letter of -4 makes
    // it a test entry, and its result row puts it in the round.
    EXPECT_EQ(rowsOf(*p), (QStringList{QStringLiteral("1001|一中|A队|-3"), QStringLiteral("1001|一中|B队◆|-4|B|T"),
                                       QStringLiteral("1002|二中|A队|-5"), QStringLiteral("1002|二中|B队|0")}));
    EXPECT_EQ(p->layout(3, false).cols.at(4).width, 660) << "the letter column is shown";
    EXPECT_EQ(p->placeholders.size(), 3) << "the men's placeholders of the group";
    EXPECT_EQ(p->placeholderEntries.size(), 3);
}

TEST_F(EntryPanelRelayTest, OneTeamAUnitGivesOneRowAndNoLetters)
{
    meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '3' WHERE eventID = %1").arg(relay),
               QStringLiteral("UPDATE tb_Ath SET eTeam = '' WHERE athID IN (-3, -5)"),
               QStringLiteral("UPDATE tb_Ath SET eTeam = '★', tID = 2001 WHERE athID = -4")});
    const std::optional<EntryPanelSetup> p = readEntryPanel(meet.da(), RoundKey{1, relay, 0}, true, QStringLiteral("男"));
    ASSERT_TRUE(p);
    // -4 now belongs to sub-group 2 and carries ★ instead of a letter. It gets no row here
    // although it still has an entry and a result, and the two units keep one row each.
    EXPECT_EQ(rowsOf(*p), (QStringList{QStringLiteral("1001|一中||-3"), QStringLiteral("1002|二中||-5")}));
    EXPECT_EQ(p->layout(3, false).cols.at(4).width, 0);
}

TEST_F(EntryPanelRelayTest, ASpecialRecruitTeamIsFoundByItsLetter)
{
    meet.exec({QStringLiteral("UPDATE tb_Event SET eaLRS = '2-' WHERE eventID = %1").arg(relay),
               QStringLiteral("UPDATE tb_Ath SET eTeam = 'A队★' WHERE athID = -5")});
    const std::optional<EntryPanelSetup> p = readEntryPanel(meet.da(), RoundKey{1, relay, 0}, true, QStringLiteral("男"));
    ASSERT_TRUE(p);
    // Two units with two teams each make four rows, so index 2 is the A team of the second unit.
    // Its stored text is "A队★": the row is matched by the letter, keeps the whole text as its name
    // and is flagged as special.
    ASSERT_EQ(p->rows.size(), 4);
    EXPECT_EQ(p->rows.at(2).name, QStringLiteral("A队★"));
    EXPECT_EQ(p->rows.at(2).athID, -5);
    EXPECT_TRUE(p->rows.at(2).special);
}

} // namespace
