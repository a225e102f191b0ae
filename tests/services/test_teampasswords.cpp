// The teams' passwords: what a drawn password looks like, which teams a reset renews (without
// asking, and after each answer to the question), and that the passwords reach the meet as one
// batch or not at all.
#include "services/teampasswords.h"

#include "core/msgbox.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Draws 3000 passwords and checks the form of each one, then how widely the draws spread. The
// spread checks rest on chance, but with this many draws an even generator practically cannot fail
// them.
TEST(RandomPws, SixDigitsWhoseFirstIsNeverAbove2)
{
    static const QRegularExpression form(QStringLiteral("^[0-2][0-9]{5}$"));
    QSet<QChar> firsts;
    QSet<QChar> others;
    QSet<QString> drawn;
    for (int i = 0; i < 3000; ++i) {
        const QString password = RandomPws();
        // ASSERT ends the test at the first malformed password, so front() and at(1) to at(5)
        // below always have a character to read.
        ASSERT_TRUE(form.match(password).hasMatch()) << password.toStdString();
        firsts.insert(password.front());
        for (int k = 1; k < 6; ++k)
            others.insert(password.at(k));
        drawn.insert(password);
    }
    EXPECT_EQ(firsts.size(), 3) << "0, 1 and 2 all start passwords";
    // The five later positions are pooled, 15000 digits in all, so this asks that every digit
    // turns up somewhere, not in each position.
    EXPECT_EQ(others.size(), 10);
    // 3 first digits times 10^5 endings give 300000. Among 3000 even draws about 3000² / (2 ×
    // 300000) = 15 repeat, so some 2985 distinct ones are expected and 2900 leaves a wide margin.
    EXPECT_GT(drawn.size(), 2900) << "300000 passwords to draw from: few repeats";
}

// 甲组 with three teams: 一中 and 三中 hold passwords, 二中 none; 一中's user name is kept.
class ResetPwsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        // The third argument makes group 2 a sub-group of group 1. Its team gets tID 2001 (group ×
        // 1000 + number) and must stay out of a reset of the main group's teams.
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addTeam(1, 1, QStringLiteral("一中"));
        meet.addTeam(1, 2, QStringLiteral("二中"));
        meet.addTeam(1, 3, QStringLiteral("三中"));
        meet.addTeam(2, 1, QStringLiteral("一中"));
        // 1002 holds two blanks, not NULL, so the cases also show that a blank password counts as
        // none. 333333 and 999999 start above 2 and so can never be mistaken for drawn passwords.
        meet.exec({QStringLiteral("UPDATE tb_Team SET sPassword = '111111', sUser = 'yz' WHERE tID = 1001"),
                   QStringLiteral("UPDATE tb_Team SET sPassword = '  ' WHERE tID = 1002"),
                   QStringLiteral("UPDATE tb_Team SET sPassword = '333333' WHERE tID = 1003"),
                   QStringLiteral("UPDATE tb_Team SET sPassword = '999999' WHERE tID = 2001")});
    }
    // ASSERT cannot be used in a function that returns a value, so a failed read is reported by
    // EXPECT and gives an empty list.
    QList<SignTeamRow> teams()
    {
        QString error;
        const auto rows = readSignTeams(meet.da(), &error);
        EXPECT_TRUE(rows.has_value()) << error.toStdString();
        return rows.value_or(QList<SignTeamRow>());
    }
    QStringList stored() { return meet.rows(QStringLiteral("SELECT tID, sUser, sPassword FROM tb_Team ORDER BY tID")); }

    FixtureMeet meet;
    MsgBoxHook boxes;
};

// An empty string in emptied or question also serves as the switch that skips that step or expects
// no box.
struct ResetCase {
    const char *name;
    bool ask;
    const char *emptied;   // tIDs whose password is emptied first, "" for none
    int answer;            // to the question, when one is asked
    const char *question;  // its first line, "" when none is asked
    const char *renewed;   // the tIDs that get new passwords
};

class ResetPwsCaseTest : public ResetPwsTest, public testing::WithParamInterface<ResetCase> {};

TEST_P(ResetPwsCaseTest, RenewsTheTeamsTheAnswerAllows)
{
    const ResetCase &c = GetParam();
    if (*c.emptied)
        meet.exec({QStringLiteral("UPDATE tb_Team SET sPassword = NULL WHERE tID IN (%1)").arg(QString::fromUtf8(c.emptied))});
    QList<SignTeamRow> rows = teams();
    // ResetPws writes the new passwords into rows itself, so the old ones have to be copied first.
    const QList<SignTeamRow> before = rows;
    boxes.answer(c.answer);
    QString error;
    ASSERT_TRUE(ResetPws(meet.da(), rows, c.ask, &error)) << error.toStdString();

    if (*c.question) {
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].prompt, QString::fromUtf8(c.question)
                                               + QStringLiteral("\r\n\r\n若本届运动会已创建过网上报名系统，建议不要重新设置密码！"));
        // The second button of a Yes/No box is No, so pressing Enter keeps the existing passwords.
        EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
    } else {
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    // Splitting gives whole tIDs to compare, so contains() cannot match a part of a longer number.
    const QStringList renewed = QString::fromUtf8(c.renewed).split(QLatin1Char(','));
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < rows.size(); ++i) {
        const bool isRenewed = renewed.contains(QString::number(rows[i].tID));
        if (isRenewed)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-2][0-9]{5}$")).match(rows[i].sPassword).hasMatch())
                << rows[i].sPassword.toStdString();
        else
            EXPECT_EQ(rows[i].sPassword, before[i].sPassword) << rows[i].tID;
    }
    // The meet holds what the list holds; user names stay, the sub-group's row is not touched.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1001|yz|") + rows[0].sPassword, QStringLiteral("1002|<null>|") + rows[1].sPassword,
                                     QStringLiteral("1003|<null>|") + rows[2].sPassword, QStringLiteral("2001|<null>|999999")}));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ResetPwsCaseTest,
    testing::Values(ResetCase{"creation", false, "", MsgYes, "", "1002"},
                    ResetCase{"some, No", true, "", MsgNo, "有部分单位已设置好密码！重新设置这些单位的密码吗？", "1002"},
                    ResetCase{"some, Yes", true, "", MsgYes, "有部分单位已设置好密码！重新设置这些单位的密码吗？", "1001,1002,1003"},
                    ResetCase{"none", true, "1001,1002,1003", MsgNo, "", "1001,1002,1003"}),
    [](const testing::TestParamInfo<ResetCase> &info) {
        // GoogleTest takes only letters, digits and underscores in a parameter name: "some, No"
        // becomes "someNo".
        return QString::fromUtf8(info.param.name).remove(QLatin1Char(' ')).remove(QLatin1Char(',')).toStdString();
    });

TEST_F(ResetPwsTest, EveryTeamHoldingOneIsAskedAboutInOtherWords)
{
    // Fills the only gap, so no team is left that would be renewed without asking and No must
    // leave all three as they are.
    meet.exec({QStringLiteral("UPDATE tb_Team SET sPassword = '222222' WHERE tID = 1002")});
    QList<SignTeamRow> rows = teams();
    boxes.answer(MsgNo);
    ASSERT_TRUE(ResetPws(meet.da(), rows, true));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("所有单位均已设置好密码！重新设置密码吗？\r\n\r\n")));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sPassword FROM tb_Team WHERE gID = 1 ORDER BY tID")),
              (QStringList{QStringLiteral("111111"), QStringLiteral("222222"), QStringLiteral("333333")}));
}

TEST_F(ResetPwsTest, APasswordThatCannotBeSavedLeavesEveryTeamAsItWas)
{
    // The trigger refuses only 1003, so the updates of 1001 and 1002 can succeed first and have to
    // be undone when the third fails.
    meet.exec({QStringLiteral("CREATE TRIGGER refuse_third BEFORE UPDATE ON tb_Team WHEN NEW.tID = 1003 "
                              "BEGIN SELECT RAISE(ABORT, 'the third team is held'); END")});
    QList<SignTeamRow> rows = teams();
    const QList<SignTeamRow> before = rows;
    const QStringList meetBefore = stored();
    boxes.answer(MsgYes);
    QString error;
    EXPECT_FALSE(ResetPws(meet.da(), rows, true, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("the third team is held"))) << error.toStdString();
    EXPECT_EQ(stored(), meetBefore) << "the first two teams' new passwords went back with the third";
    // The list in memory must match the old one too, or it would show passwords that the meet does
    // not hold.
    ASSERT_EQ(rows.size(), before.size());
    for (int i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].sPassword, before[i].sPassword);
}

} // namespace
