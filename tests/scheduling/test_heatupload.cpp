// The texts of the heat upload: the body of start-list rows and the extra account field, with
// and without the carried attempts, and values holding a separator; the state the service's
// answers leave.
#include "scheduling/heatupload.h"

#include "support/fixturemeet.h"

#include <gtest/gtest.h>

namespace {

// The label becomes the test's name, so it has to be made of letters and digits. The body is UTF-8
// text because the separators and names are not ASCII.
struct UploadTextCase {
    const char *label;
    bool carry;
    QList<HeatUploadRow> rows;
    const char *body;
};

class HeatUploadTexts : public testing::TestWithParam<UploadTextCase> {};

TEST_P(HeatUploadTexts, BodyIsOneRecordPerRowWithItsFields)
{
    const UploadTextCase &c = GetParam();
    EXPECT_EQ(heatUploadBody(c.rows, c.carry), QString::fromUtf8(c.body));
}

// The fields stand in the order of the record: heat, lane, athlete, team number, name, a sixth
// field that is empty for a runner, team name and attempts.
const HeatUploadRow kRunner{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("101"), QStringLiteral("7"),
                            QStringLiteral("张三"), QString(), QStringLiteral("一中"), QStringLiteral("6.10,X,6.32")};
// A row with a negative athlete number, no name and the sixth field filled. Its empty attempts
// show whether an empty last field is still written.
const HeatUploadRow kRelay{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("-5"), QStringLiteral("8"),
                           QString(), QStringLiteral("A"), QStringLiteral("二中"), QString()};
// Separators sit in the name, the team name and the attempts. Left in, they would split one record
// into several or shift its fields.
const HeatUploadRow kSeparators{QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("102"), QStringLiteral("7"),
                                QStringLiteral("李↑四↓"), QString(), QStringLiteral("一↓中"), QStringLiteral("5.9↑X")};

// Fields are joined by ↑ and each record ends in ↓, the last one too. Without carry a record has
// seven fields; with it an eighth follows even when empty, so the relay ends in "二中↑↓". No rows
// give an empty body.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeatUploadTexts,
    testing::Values(
        UploadTextCase{"SevenFields", false, {kRunner, kRelay}, "1↑3↑101↑7↑张三↑↑一中↓2↑4↑-5↑8↑↑A↑二中↓"},
        UploadTextCase{"WithAff", true, {kRunner, kRelay}, "1↑3↑101↑7↑张三↑↑一中↑6.10,X,6.32↓2↑4↑-5↑8↑↑A↑二中↑↓"},
        UploadTextCase{"SeparatorsRemoved", true, {kSeparators}, "1↑5↑102↑7↑李四↑↑一中↑5.9X↓"},
        UploadTextCase{"NoRows", false, {}, ""}),
    [](const testing::TestParamInfo<UploadTextCase> &info) { return std::string(info.param.label); });

TEST(HeatUploadUpa, EndsInOneWithCarryElseWithTheSeparator)
{
    const RoundKey round{3, 152, 6};
    // Both flags are set alike in each call. True leaves a 1 in the fifth field and a 1 at the
    // end; false leaves a 0 and nothing after the last separator.
    EXPECT_EQ(heatUploadUpa(round, 2, true, QStringLiteral("男"), true), QStringLiteral("3↓152↓6↓2↓1↓男↓1"));
    EXPECT_EQ(heatUploadUpa(round, 4, false, QStringLiteral("混"), false), QStringLiteral("3↓152↓6↓4↓0↓混↓"));
}

TEST(HeatUploadState, OnlyCodeFourEndsTheUploadAndTheWizardsOwnIsSilent)
{
    HeatUploadState s;
    s.pending = true;
    // Another code returns no text and leaves the upload pending, so the wait for code 4 goes on.
    EXPECT_EQ(s.answered(3, QStringLiteral("其他")), QString());
    EXPECT_TRUE(s.pending);
    EXPECT_EQ(s.answered(4, QStringLiteral("已收到")), QStringLiteral("已收到"));
    EXPECT_FALSE(s.pending);

    // With inProgress set as well, the same answer clears both flags but returns no text to show.
    s.pending = s.inProgress = true;
    EXPECT_EQ(s.answered(4, QStringLiteral("已收到")), QString());
    EXPECT_FALSE(s.pending);
    EXPECT_FALSE(s.inProgress);

    s.inProgress = true;
    // Each failure is counted, while the flag is simply cleared, so failing twice in a row does no
    // harm.
    s.failed();
    s.failed();
    EXPECT_FALSE(s.inProgress);
    EXPECT_EQ(s.failures, 2);
    EXPECT_EQ(heatUploadFailureText(QStringLiteral("超时")), QStringLiteral("上传失败！\n\nMsg:超时"));
}

TEST(HeatUploadRows, TheRoundsStartListWithTeamsAndCarriedAttempts)
{
    FixtureMeet meet;
    ASSERT_TRUE(meet.isOpen());
    meet.addGroup(1, QStringLiteral("甲组"));
    const int t1 = meet.addTeam(1, 1, QStringLiteral("一中"));
    const int jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
    meet.addGroupEvent(1, jump);
    meet.addRound(1, jump, 0, 1);
    meet.addRound(1, jump, 6, 1);
    // The name holds a field separator on purpose, to follow it from the table to the finished
    // record.
    meet.addAthlete(101, t1, QStringLiteral("跳远↑甲"));
    meet.addAthlete(102, t1, QStringLiteral("跳远乙"));
    // The two rows differ in their round. Reading round 6 must leave out athlete 102, who stands
    // in round 0 of the same event.
    meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID, Aff) VALUES (1, %1, 6, 1, 2, 101, '6.01')").arg(jump),
               QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, sgID, LO, athID) VALUES (1, %1, 0, 1, 1, 102)").arg(jump)});
    const auto rows = readHeatUploadRows(meet.da(), RoundKey{1, jump, 6});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1) << "only the round's rows";
    // The team number comes from the fixture and is filled in. The separator has gone from the
    // name, and the carried attempt closes the record.
    EXPECT_EQ(heatUploadBody(*rows, true), QStringLiteral("1↑2↑101↑%1↑跳远甲↑↑一中↑6.01↓").arg(t1));
}

} // namespace
