// The drawn-heat warning: which events count as drawn (their own first round grouped, or for
// a combined event its sub-event rounds of its sex), the two questions and what two Yes take
// back, and the stale marks of first rounds without a start list.
#include "entries/drawnheats.h"

#include "core/msgbox.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <gtest/gtest.h>

namespace {

// Group 1 with:
//  - men's 100 m (1101): heats drawn (round 0 grouped with a start list), final not grouped;
//  - men's 200 m (1102): first round not grouped, final grouped (a regrouped final);
//  - women's 100 m (1201): a grouped first round without any start-list row;
//  - men's decathlon (1410): its sub-event rounds (roundID 10) of 100 m and long jump grouped,
//    and women's heptathlon (1510) sub-event rounds (roundID 10 of 1201 … as well).
struct DrawnMeet {
    FixtureMeet meet;
    DrawnHeats drawn{meet.da()};

    DrawnMeet()
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        for (const auto &[evID, sex, name] : {std::tuple{101, "男子", "100米"}, std::tuple{102, "男子", "200米"},
                                              std::tuple{151, "男子", "跳远"}, std::tuple{201, "女子", "100米"},
                                              std::tuple{410, "男子", "十项全能"}, std::tuple{510, "女子", "七项全能"}})
            meet.addGroupEvent(1, meet.addCatalogueEvent(evID, QString::fromUtf8(sex), QString::fromUtf8(name)));
        meet.addRound(1, 1101, 0, 2, 0, QStringLiteral("Y"));
        meet.addRound(1, 1101, 6, 1, 0, QStringLiteral("N"));
        meet.addRound(1, 1102, 0, 2, 0, QStringLiteral("N"));
        meet.addRound(1, 1102, 6, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, 1201, 0, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, 1101, 10, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, 1151, 10, 1, 0, QStringLiteral("Y"));
        meet.addRound(1, 1201, 10, 1, 0, QStringLiteral("Y"));
        meet.addHeat(1, 1101, 0, 1);
        meet.addHeat(1, 1102, 6, 1);
        meet.addTeam(1, 1, QStringLiteral("一  中"));
        meet.addAthlete(1, 1001, QStringLiteral("张  三"));
        meet.exec({QStringLiteral("INSERT INTO tb_Result (gID, eventID, roundID, athID, sgID, LO) VALUES "
                                  "(1, 1101, 0, 1, 1, 1), (1, 1102, 6, 1, 1, 1)")});
        EXPECT_TRUE(drawn.load());
    }
    QStringList marks() { return meet.rows(QStringLiteral("SELECT eventID, roundID, isFZ FROM tb_ER ORDER BY eventID, roundID")); }
};

const QStringList kDrawnMarks = {"1101|0|Y", "1101|6|N", "1101|10|Y", "1102|0|N", "1102|6|Y", "1151|10|Y", "1201|0|Y", "1201|10|Y"};

TEST(DrawnHeats, AnEventIsDrawnByItsOwnFirstRound)
{
    DrawnMeet m;
    EXPECT_EQ(m.marks(), kDrawnMarks);
    EXPECT_TRUE(m.drawn.applies(1, 1101));
    EXPECT_FALSE(m.drawn.applies(1, 1102)) << "a grouped final behind an ungrouped first round";
    EXPECT_TRUE(m.drawn.applies(1, 1201));
    EXPECT_FALSE(m.drawn.applies(1, 1151)) << "no round of its own";
    EXPECT_FALSE(m.drawn.applies(2, 1101)) << "another group";
    EXPECT_TRUE(m.drawn.applies(1, 1410)) << "its men's sub-event rounds";
    EXPECT_TRUE(m.drawn.applies(1, 1510)) << "its women's sub-event rounds";
    EXPECT_FALSE(m.drawn.applies(1, 1411)) << "another combined event's rounds";

    // No change for an event that was not drawn, and no question.
    MsgBoxHook boxes;
    EXPECT_TRUE(m.drawn.confirmChange(QStringLiteral("甲组"), QStringLiteral("男子"), QStringLiteral("200米"), 1, 1102));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(m.marks(), kDrawnMarks) << "the final stays grouped";
}

TEST(DrawnHeats, NoToEitherQuestionChangesNothing)
{
    for (const QList<int> &answers : {QList<int>{MsgNo}, QList<int>{MsgYes, MsgNo}}) {
        DrawnMeet m;
        MsgBoxHook boxes;
        for (const int a : answers)
            boxes.answer(a);
        EXPECT_FALSE(m.drawn.confirmChange(QStringLiteral("甲组"), QStringLiteral("甲组A\r\n男子"), QStringLiteral("100米"), 1, 1101));
        ASSERT_EQ(boxes.shown().size(), answers.size());
        const QString question = DrawnHeats::warningText(QStringLiteral("甲组"), QStringLiteral("甲组A\r\n男子"), QStringLiteral("100米"));
        EXPECT_EQ(question, QStringLiteral("【甲组 甲组A\r\n男子 100米】已经完成赛前分组分道！\r\n\r\n\r\n"
                                           "若《秩序册》已定稿印刷，请进入【赛前分组、赛中修改】完成增、删、换项操作\r\n\r\n\r\n"
                                           "若要继续，将自动取消该项的赛前分组分道，以后须对该项重新分组分道！\r\n\r\n"
                                           "这样会导致该项的分组分道与《秩序册》上的不一致！\r\n\r\n\r\n是否继续？"));
        for (const ShownBox &box : boxes.shown()) {
            EXPECT_EQ(box.prompt, question);
            EXPECT_EQ(box.style, MsgYesNo + MsgQuestion + MsgDefaultButton2);
        }
        EXPECT_EQ(boxes.shown().first().title, QStringLiteral("提示"));
        if (answers.size() == 2)
            EXPECT_EQ(boxes.shown().last().title, QStringLiteral("再次提示"));
        EXPECT_EQ(m.marks(), kDrawnMarks);
        EXPECT_TRUE(m.drawn.applies(1, 1101));
    }
}

TEST(DrawnHeats, TwoYesTakeTheDrawBack)
{
    struct Case {
        const char *name;
        int eventID;
        QStringList marks;
    } cases[] = {
        {"an ordinary event: its first round", 1101,
         {"1101|0|N", "1101|6|N", "1101|10|Y", "1102|0|N", "1102|6|Y", "1151|10|Y", "1201|0|Y", "1201|10|Y"}},
        {"a combined event: its sub-event rounds of its sex", 1410,
         {"1101|0|Y", "1101|6|N", "1101|10|N", "1102|0|N", "1102|6|Y", "1151|10|N", "1201|0|Y", "1201|10|Y"}},
        {"women's combined event", 1510,
         {"1101|0|Y", "1101|6|N", "1101|10|Y", "1102|0|N", "1102|6|Y", "1151|10|Y", "1201|0|Y", "1201|10|N"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DrawnMeet m;
        MsgBoxHook boxes;
        boxes.answer(MsgYes);
        boxes.answer(MsgYes);
        EXPECT_TRUE(m.drawn.confirmChange(QStringLiteral("甲组"), QStringLiteral("男子"), QStringLiteral("项目"), 1, c.eventID));
        EXPECT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(m.marks(), c.marks);
        EXPECT_FALSE(m.drawn.applies(1, c.eventID)) << "the lists were read again";
    }
}

// A draw that cannot be taken back is told and the entry does not change.
TEST(DrawnHeats, AResetThatFailsStopsTheChange)
{
    DrawnMeet m;
    m.meet.exec({QStringLiteral("CREATE TRIGGER er_read_only BEFORE UPDATE ON tb_ER BEGIN SELECT RAISE(ABORT, 'read-only'); END")});
    MsgBoxHook boxes;
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    EXPECT_FALSE(m.drawn.confirmChange(QStringLiteral("甲组"), QStringLiteral("男子"), QStringLiteral("100米"), 1, 1101));
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown().last().style, MsgCritical);
    EXPECT_TRUE(boxes.shown().last().prompt.contains(QStringLiteral("read-only")));
    EXPECT_EQ(m.marks(), kDrawnMarks);
}

// A grouped first round without a start-list row has no draw to keep; grouped rounds with
// rows, and later rounds, keep their marks.
TEST(DrawnHeats, StaleFirstRoundMarksGoWhenTheFormOpens)
{
    DrawnMeet m;
    ASSERT_TRUE(m.drawn.resetUndrawnFirstRounds());
    EXPECT_EQ(m.marks(),
              (QStringList{"1101|0|Y", "1101|6|N", "1101|10|Y", "1102|0|N", "1102|6|Y", "1151|10|Y", "1201|0|N", "1201|10|Y"}));
    ASSERT_TRUE(m.drawn.load());
    EXPECT_FALSE(m.drawn.applies(1, 1201));
    EXPECT_TRUE(m.drawn.applies(1, 1101));
}

} // namespace
