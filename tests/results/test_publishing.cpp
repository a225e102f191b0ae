// Publishing results online: the golden texts of the request (body and upa) for one heat, all
// heats, a final, a combined total and its sub-event rounds, a barred no-show and a name holding
// a separator; then result entry's 发布 against the fake service on loopback: the accepted
// upload, another success code, an error, a total with an open sub-event, the team totals that
// go with it, the blinking, the team-totals window and the publishing state of each heat.
#include "results/publishing.h"

#include "core/appcontext.h"
#include "online/zevxmlhttp.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "results/resultentry.h"
#include "results/ui/frmcjlr.h"
#include "setup/subevents.h"
#include "fakes/fakeclients.h"
#include "support/msgboxhook.h"
#include "resultentrymeet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fields joined as the service reads them: "↑" between, "↓" after the record.
QString record(const QStringList &fields)
{
    // The join puts "↑" between fields alone, so an empty field keeps its slot and shows as two
    // separators in a row; "1", "", "2" become "1↑↑2↓". That is why the expected records below
    // spell out their empty strings.
    return fields.join(QStringLiteral("↑")) + QStringLiteral("↓");
}

// Results in the small meet: the 100 m heats ranked (a DNS in heat 2), the long jump final,
// the heptathlon's 100 m with points.
void addResults(FixtureMeet &meet)
{
    // Athlete 101 won heat 1 but stands second overall, because 103 ran 10.70 in heat 2. The zeros
    // are deliberate: 102 has no overall place and 107 no place at all, which the body must send
    // as 8000. The no-show's 702002 reads as status 7, heat 2, lane 2.
    meet.exec({QStringLiteral("UPDATE tb_Result SET result = '10.85', pos = 1, mpos = 2, isQq = 'Q', isDJ = '一级',"
                              " Aff = '10.843' WHERE athID = 101"),
               QStringLiteral("UPDATE tb_Result SET result = '11.02', pos = 2, mpos = 0, isQq = 'q' WHERE athID = 102"),
               QStringLiteral("UPDATE tb_Result SET result = '10.70', pos = 1, mpos = 1, isQq = 'Q', isJL = '破省'"
                              " WHERE athID = 103"),
               QStringLiteral("UPDATE tb_Result SET remark = 'DNS', pos = 702002, mpos = 702002 WHERE athID = 104"),
               QStringLiteral("UPDATE tb_Result SET result = '07.10', pos = 1, mpos = 1, score = 9 WHERE athID = 105"),
               QStringLiteral("UPDATE tb_Result SET result = '06.50', pos = 2, mpos = 2, score = 7.5 WHERE athID = 106"),
               QStringLiteral("UPDATE tb_Result SET result = '', pos = 0, mpos = 0, score = 0 WHERE athID = 107"),
               QStringLiteral("UPDATE tb_Result SET result = '11.20', pos = 1, mpos = 1, point = 812 WHERE athID = 108"),
               QStringLiteral("UPDATE tb_Result SET result = '11.40', pos = 2, mpos = 2, point = 780.5 WHERE athID = 109")});
}

// Reads rows from the small meet and builds the texts directly, with no window and no service, so
// a difference in a golden text points at the reading or the text functions themselves.
class PublishTextsTest : public testing::Test {
protected:
    // The order matters: addResults consists of UPDATE statements, which change nothing unless
    // build has already put the athletes' rows there. The assertion comes first because nothing
    // after it makes sense without an open database.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        addResults(meet);
    }
    // Takes the same two steps as a real upload: read the heat's rows, then join them with the
    // extra fields the view asks for. A failed read is reported with its error and goes on with an
    // empty list, since a fatal assertion cannot be used in a function that returns a value.
    QString body(int eventID, int roundID, int sgID, const PublishView &view, const QString &DNC_Ret = QString())
    {
        QString error;
        const auto rows = readPublishRows(meet.da(), RoundKey{1, eventID, roundID}, sgID, &error);
        EXPECT_TRUE(rows) << error.toStdString();
        return publishBody(rows.value_or(QList<PublishRow>()), publishExtraFields(view), DNC_Ret);
    }
    // The key's first part is fixed at 1 and becomes the first field of the upa. An sgID of 100
    // stands for all heats, and gN is the number of heats in the round; together they decide
    // whether overall places are sent.
    static PublishView view(int eventID, int roundID, int sgID, int gN, bool points = false)
    {
        PublishView v;
        v.round = RoundKey{1, eventID, roundID};
        v.sgID = sgID;
        v.gN = gN;
        v.pointsShown = points;
        return v;
    }

    FixtureMeet meet;
};

TEST_F(PublishTextsTest, OneHeatSendsTheThirteenFields)
{
    // One heat out of three gets no extra fields. The stored mark Q and overall place 2 of athlete
    // 101 therefore must not appear in the body, and the upa ends right after the sex with an
    // empty last part.
    const PublishView v = view(1101, 0, 1, 3);
    EXPECT_EQ(publishExtraFields(v), QString());
    EXPECT_EQ(publishUpa(v, QStringLiteral("男")), QStringLiteral("1↓1101↓0↓1↓3↓男↓"));
    EXPECT_EQ(body(1101, 0, 1, v),
              record({"1", "1", "101", "1001", "百米0", "", "一中", "10.85", "1", "一级", "", "", "10.843"})
                  + record({"1", "2", "102", "1002", "百米1", "", "二中", "11.02", "2", "", "", "", ""}));
}

TEST_F(PublishTextsTest, AllHeatsSendEveryHeatWithMarksAndOverallPlaces)
{
    // With 100 as the heat, both heats with results come in one body, each record led by its heat
    // number. The two extra values follow the thirteen fixed ones in the order the upa names them.
    // Athlete 102's stored overall place 0 goes out as 8000, while the no-show's code 702002 goes
    // out unchanged.
    PublishView v = view(1101, 0, 100, 3);
    EXPECT_EQ(publishExtraFields(v), QStringLiteral(",isQq,mpos"));
    EXPECT_EQ(publishUpa(v, QStringLiteral("男")), QStringLiteral("1↓1101↓0↓100↓3↓男↓,isQq,mpos"));
    EXPECT_EQ(body(1101, 0, 100, v),
              record({"1", "1", "101", "1001", "百米0", "", "一中", "10.85", "1", "一级", "", "", "10.843", "Q", "2"})
                  + record({"1", "2", "102", "1002", "百米1", "", "二中", "11.02", "2", "", "", "", "", "q", "8000"})
                  + record({"2", "1", "103", "1001", "百米2", "", "一中", "10.70", "1", "", "破省", "", "", "Q", "1"})
                  + record({"2", "2", "104", "1002", "百米3", "", "二中", "", "702002", "", "", "DNS", "", "", "702002"}));
    // The order of the names is part of the contract, because the values in each record have to
    // follow the same order as the list in the upa.
    v.pointsShown = true;
    EXPECT_EQ(publishExtraFields(v), QStringLiteral(",score,isQq,mpos")) << "points come first where the view has them";
}

TEST_F(PublishTextsTest, AFinalATotalAndTheSubEventRounds)
{
    // A round with a single heat is complete in itself, so its overall places go along although
    // one heat is chosen. Athlete 107 has neither result nor place: both places become 8000, and
    // the points are still sent, as 0.
    const PublishView final = view(1152, 6, 1, 1);
    EXPECT_EQ(publishUpa(final, QStringLiteral("男")), QStringLiteral("1↓1152↓6↓1↓1↓男↓,score,mpos"));
    EXPECT_EQ(body(1152, 6, 1, final),
              record({"1", "1", "105", "1001", "跳远0", "", "一中", "07.10", "1", "", "", "", "", "9", "1"})
                  + record({"1", "2", "106", "1002", "跳远1", "", "二中", "06.50", "2", "", "", "", "", "7.5", "2"})
                  + record({"1", "3", "107", "1001", "跳远2", "", "一中", "", "8000", "", "", "", "", "0", "8000"}));
    // These cases separate the two conditions. In the two-heat final, heat 1 alone sends nothing
    // extra, while the view of all heats sends points and overall places.
    EXPECT_EQ(publishExtraFields(view(1101, 6, 1, 2)), QString()) << "one heat of a two-heat final";
    EXPECT_EQ(publishExtraFields(view(1101, 6, 100, 2)), QStringLiteral(",score,mpos"));
    EXPECT_EQ(publishExtraFields(view(1411, 9, 1, 1)), QStringLiteral(",score,mpos"));
    // Here one heat of two is shown, so the points go without an overall place; round 11 below has
    // one heat and sends both.
    EXPECT_EQ(publishExtraFields(view(1102, 10, 1, 2)), QStringLiteral(",point")) << "round 10 sends its points too";
    const PublishView sub = view(1102, 11, 1, 1);
    EXPECT_EQ(publishExtraFields(sub), QStringLiteral(",point,mpos"));
    // Points are written without padding: 812 stays "812" and 780.5 keeps its one decimal.
    EXPECT_EQ(body(1102, 11, 1, sub),
              record({"1", "1", "108", "1001", "全能0", "", "一中", "11.20", "1", "", "", "", "", "812", "1"})
                  + record({"1", "2", "109", "1001", "全能1", "", "一中", "11.40", "2", "", "", "", "", "780.5", "2"}));
}

TEST_F(PublishTextsTest, BarredNoShowsEndTheBodyAndSeparatorsInValuesAreTakenOut)
{
    // Each separator is planted in a different column: "↑" in the name and the precise time, "↓"
    // in the team name, "→" in the remark. Left in, they would shift the fields or split the
    // record for the reader.
    meet.exec({QStringLiteral("UPDATE tb_Ath SET name = '百↑米0' WHERE athID = 101"),
               QStringLiteral("UPDATE tb_Team SET tName = '一↓中' WHERE tID = 1001"),
               QStringLiteral("UPDATE tb_Result SET remark = '犯规→DQ', Aff = 'a↑b' WHERE athID = 101")});
    // This part already carries its own separators and must reach the end of the body untouched;
    // the cleaning applies to the values of the records, not to it.
    const QString dnc = QStringLiteral("→104↑100110000↓104↑100110206↓");
    const QString sent = body(1101, 0, 1, view(1101, 0, 1, 3), dnc);
    EXPECT_TRUE(sent.startsWith(record({"1", "1", "101", "1001", "百米0", "", "一中", "10.85", "1", "一级", "", "犯规DQ", "ab"})))
        << sent.toStdString();
    EXPECT_TRUE(sent.endsWith(QStringLiteral("↓") + dnc));
    // A "↓" left in the team name would raise this count to five, so the check also covers values
    // that the comparison of the first record does not reach.
    EXPECT_EQ(sent.count(QStringLiteral("↓")), 2 + 2) << "two records and the two barred rounds";
}

TEST(PublishTexts, SexHintsAndBoxes)
{
    // The title may start with a list number, which must not disturb the search for the sex word.
    // At two bytes a character, 甲组 and its eight spaces fill twelve bytes, so the sex word follows
    // directly.
    EXPECT_EQ(publishSex(QStringLiteral(" 1. 甲组        男子 100米"), 1101), QStringLiteral("男"));
    EXPECT_EQ(publishSex(QStringLiteral("甲组        女子 跳高"), 1251), QStringLiteral("女"));
    EXPECT_EQ(publishSex(QStringLiteral("甲组        混合 4×100米"), 1331), QStringLiteral("混"));
    // A group name of twelve bytes runs into the sex word: the event says it.
    EXPECT_EQ(publishSex(QStringLiteral("初中女子甲组女子 跳高"), 1251), QStringLiteral("女"));
    // The group's own name contains 男子 here as well, and the answer has to agree with the event
    // number.
    EXPECT_EQ(publishSex(QStringLiteral("初中男子甲组男子 七项全能"), 1411), QStringLiteral("男"));
    // The hint brings its own blank line because it is appended to the service's text. The second
    // flag chooses between moving on by itself and asking for the button; a true first flag leaves
    // the hint empty whatever the second says.
    EXPECT_EQ(publishHint(false, true, QStringLiteral("编排 完成")), QStringLiteral("\r\n\r\n自动进入下一项目或小组..."));
    EXPECT_EQ(publishHint(false, false, QStringLiteral("编排 完成")), QStringLiteral("\r\n\r\n请点击【编排 完成】"));
    EXPECT_EQ(publishHint(true, true, QStringLiteral("编排 完成")), QString());
    EXPECT_EQ(publishTotalsText(true, QStringLiteral("甲组"), QString()), QStringLiteral("当前成绩 和 甲组总分表 都发布成功！"));
    // The reason is put straight after the failure sentence with nothing between, so any spacing
    // has to come with the reason itself.
    EXPECT_EQ(publishTotalsText(false, QStringLiteral("甲组"), QStringLiteral("!")),
              QStringLiteral("当前成绩 发布成功！\r\n\r\n甲组总分表 发布失败！!"));
    EXPECT_EQ(publishFailureText(QStringLiteral("x")), QStringLiteral("【成绩 微信发布】失败！\r\n\r\nMsg:x"));
}

// The state is looked up by the round's key together with the heat. Heat 2 is accepted without
// being marked sent first, and the same event under another first key part stays untouched.
// Clearing a heat makes it look as if it had never been sent.
TEST(HeatPublishingState, IsKeptPerHeat)
{
    HeatPublishing p;
    const RoundKey round{1, 1101, 0};
    EXPECT_EQ(p.state(round, 1), PublishState::NotSent);
    p.sent(round, 1);
    p.accepted(round, 2);
    EXPECT_EQ(p.state(round, 1), PublishState::Sent);
    EXPECT_EQ(p.state(round, 2), PublishState::Accepted);
    EXPECT_EQ(p.state(RoundKey{2, 1101, 0}, 2), PublishState::NotSent);
    p.clear(round, 2);
    EXPECT_EQ(p.state(round, 2), PublishState::NotSent);
}

// Result entry's 发布 against the fake service.
class FrmCjlrPublishTest : public testing::Test {
protected:
    // The service has to be listening before clients are made for it. The sub-event names are
    // given a pointer to this fixture's database, and the clock is fixed so that a run does not
    // depend on the day.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        addResults(meet);
        OpenSubEventNames(&meet.da(), true);
        ASSERT_TRUE(fake.listening());
        ctx.AppPath = meet.folder();
        context.ctx = &ctx;
        context.now = [] { return QDateTime(QDate(2026, 5, 1), QTime(10, 0)); };
        context.createHttpClient = fakeServiceClients(fake, ctx);
    }
    // Runs before the fixture's members are destroyed, so the sub-event names let go of the
    // database while it still exists.
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    // The window is really shown, because Qt reports a child as visible only when its parents are
    // shown too, and several tests check isVisible. The caller owns the window, which therefore
    // ends before the fixture's members.
    std::unique_ptr<frmCJLR> open()
    {
        auto w = std::make_unique<frmCJLR>(ctx, meet.da(), context);
        w->show();
        return w;
    }
    // Finds the heat by its text, so a test does not depend on the position in the list. An
    // unknown text records a failure but does not stop the test, and the former choice remains.
    void chooseHeat(frmCJLR &w, const QString &text)
    {
        for (int i = 0; i < w.cpXZ()->ListCount(); ++i)
            if (w.cpXZ()->List(i) == text) {
                w.cpXZ()->setListIndex(i);
                return;
            }
        ADD_FAILURE() << "no heat " << text.toStdString();
    }
    QList<FakeService::Request> uploads() const { return fake.log(QStringLiteral("s/App_UpInfo.asp")); }
    // Fixed to round 0 of event 1101, the 100 m heats, and asks for the given heat whichever one
    // the window shows.
    PublishState stateOf(frmCJLR &w, int sgID) { return w.entry().publishing().state(RoundKey{1, 1101, 0}, sgID); }

    AppContext ctx;
    FixtureMeet meet;
    MsgBoxHook boxes;
    FakeService fake;
    ResultsWindowContext context;
    // The 100 m heats finished ("编排 完成" ran).
    QStringList finished()
    {
        // Reads the database rather than the window, so it proves that finishing was stored.
        return meet.rows(QStringLiteral("SELECT sgID FROM tb_SG WHERE eventID = 1101 AND roundID = 0 AND state = 'CJ'"));
    }
};

TEST_F(FrmCjlrPublishTest, AnAcceptedUploadShowsTheTextAndFinishesTheHeatWhenAsked)
{
    // The answer is a code, "<br>" and a text. Code 2 means accepted, and the text after the break
    // opens the message box.
    fake.script(QStringLiteral("s/App_UpInfo.asp"), {fakeAnswer(QStringLiteral("2<br>成绩已发布"))});
    auto w = open();
    ASSERT_NE(w->http(), nullptr) << "made as the window loads";
    ASSERT_TRUE(w->fraRsUp()->isVisible()) << "the meet has a web code";
    EXPECT_EQ(w->cmdRsUp()->text(), QStringLiteral("发布"));
    EXPECT_FALSE(w->cmdZFUp()->isVisible()) << "no team-totals window yet";
    EXPECT_EQ(w->effectiveZfRsyn(), 0);
    EXPECT_EQ(w->gerID(), QString::number(ResultEntryMeet::gerID(1101, 0)));
    w->AutoSub = true;
    w->cmdRsUp()->click();
    ASSERT_EQ(uploads().size(), 1);
    EXPECT_EQ(uploads()[0].code, 2);
    // Checks the upa inside the credential, so the window's own choice of event, round, heat, heat
    // count and sex is what gets compared.
    EXPECT_TRUE(uploads()[0].credential.endsWith(QStringLiteral("1↓1101↓0↓1↓3↓男↓"))) << uploads()[0].credential.toStdString();
    EXPECT_TRUE(postedText(uploads()[0]).startsWith(QStringLiteral("1↑1↑101↑1001↑百米0↑")));
    EXPECT_EQ(w->rsUpTag(), QStringLiteral("2"));
    EXPECT_EQ(stateOf(*w, 1), PublishState::Accepted);
    EXPECT_EQ(stateOf(*w, 2), PublishState::NotSent) << "another heat is not published by it";
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("成绩已发布\r\n\r\n自动进入下一项目或小组..."));
    EXPECT_EQ(boxes.shown()[0].style, MsgInformation);
    EXPECT_EQ(finished(), QStringList{QStringLiteral("1")});

    // Without the tick the box asks for the finish button, and nothing is finished.
    w->AutoSub = false;
    // Heat 2 is chosen by name because the automatic finish may have moved the window on. The one
    // scripted answer serves this second upload too.
    chooseHeat(*w, QStringLiteral("2组"));
    w->cmdRsUp()->click();
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("成绩已发布\r\n\r\n请点击【编排 完成】"));
    EXPECT_EQ(finished().size(), 1);
    EXPECT_EQ(stateOf(*w, 2), PublishState::Accepted);
}

TEST_F(FrmCjlrPublishTest, AnotherSuccessCodeShowsNothingAndLeavesTheHeatSent)
{
    // A positive code other than 2 is no error, yet it does not count as accepted. The tick for
    // automatic finishing is set on purpose, to show that it has no effect without an acceptance.
    fake.script(QStringLiteral("s/App_UpInfo.asp"), {fakeAnswer(QStringLiteral("3<br>已收到"))});
    auto w = open();
    w->AutoSub = true;
    w->cmdRsUp()->click();
    EXPECT_EQ(uploads().size(), 1);
    EXPECT_EQ(w->rsUpTag(), QStringLiteral("1"));
    EXPECT_EQ(stateOf(*w, 1), PublishState::Sent) << "so the heat cannot be finished";
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_TRUE(finished().isEmpty());
}

TEST_F(FrmCjlrPublishTest, AnErrorShowsItsBoxAndATransportFailureOnlyEnds)
{
    // A negative code takes the failure path: the text after the break goes into the box, and the
    // heat stays Sent, so it is not finished.
    fake.script(QStringLiteral("s/App_UpInfo.asp"), {fakeAnswer(QStringLiteral("-1<br>比赛不存在"))});
    auto w = open();
    w->cmdRsUp()->click();
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().last().prompt, QStringLiteral("【成绩 微信发布】失败！\r\n\r\nMsg:比赛不存在"));
    EXPECT_EQ(boxes.shown().last().title, QStringLiteral("错误"));
    EXPECT_EQ(stateOf(*w, 1), PublishState::Sent);
    EXPECT_TRUE(finished().isEmpty());
    // The blinking stops at the next tick once nothing runs.
    w->tmUp_Timer();
    EXPECT_FALSE(w->tmUp()->isActive());
    EXPECT_EQ(w->cmdRsUp()->property("BackColor").value<QColor>(), QColor(0xFF, 0xC0, 0xC0));
}

TEST_F(FrmCjlrPublishTest, ATotalWithAnOpenSubEventIsRefused)
{
    auto w = open();
    // Selects the combined event's total. The boxes are cleared afterwards so that the count below
    // covers the upload attempt alone.
    w->cpRQ()->setListIndex(3);
    ASSERT_EQ(w->cpTF()->Text(), QStringLiteral("全能"));
    boxes.clear();
    // Calls the handler itself, because click() does nothing on a disabled button. The refusal
    // must come before any request, hence the empty upload log.
    w->cmdRsUp_Click();
    EXPECT_TRUE(uploads().isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("剩 1 个子项目没完成"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));
}

TEST_F(FrmCjlrPublishTest, TeamTotalsGoWithTheResultsAndTheButtonsBlinkMeanwhile)
{
    fake.script(QStringLiteral("s/App_UpInfo.asp"), {fakeAnswer(QStringLiteral("2<br>成绩已发布"))});
    QList<QColor> seen;
    QList<int> groups;
    QString page = QStringLiteral("2026-05-01 10:00");
    frmCJLR *window = nullptr;
    // Supplying this callback is what makes the totals button appear; the first upload test leaves
    // it unset and finds the button hidden.
    context.teamTotalsPage = [](const TeamTotalsPageRequest &) { return new QWidget; };
    // A non-empty return counts as success and an empty one as failure, and the group's name comes
    // back through the pointer. The lambda captures by reference, so the window pointer set after
    // open() and the later change to page both reach it.
    context.UpZFHtml = [&](int gID, QString *groupName) {
        groups << gID;
        *groupName = QStringLiteral("甲组");
        // The totals' button blinks while its page goes up; the results' is done.
        window->tmUp_Timer();
        seen << window->cmdZFUp()->property("BackColor").value<QColor>()
             << window->cmdRsUp()->property("BackColor").value<QColor>();
        return page;
    };
    auto w = open();
    window = w.get();
    EXPECT_TRUE(w->cmdZFUp()->isVisible());
    EXPECT_EQ(w->cmdZFUp()->text(), QStringLiteral("总分 微信发布"));
    EXPECT_EQ(w->effectiveZfRsyn(), 1);
    w->cmdRsUp()->click();
    EXPECT_EQ(groups, QList<int>{1});
    EXPECT_EQ(seen, (QList<QColor>{QColor(0xFF, 0xC0, 0xC0), QColor(0xFF, 0xC0, 0xC0)}))
        << "white when the upload started, light red at the next tick";
    ASSERT_EQ(boxes.shown().size(), 1) << "the service's own text is not shown then";
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("当前成绩 和 甲组总分表 都发布成功！\r\n\r\n请点击【编排 完成】"));
    EXPECT_EQ(boxes.shown()[0].style, MsgInformation);

    // From here the callback returns an empty string, so the totals fail while the results still
    // succeed. The box turns critical, but finishing depends on the results alone.
    page.clear();
    w->AutoSub = true;
    w->cmdRsUp()->click();
    EXPECT_EQ(boxes.shown().last().prompt,
              QStringLiteral("当前成绩 发布成功！\r\n\r\n甲组总分表 发布失败！\r\n\r\n自动进入下一项目或小组..."));
    EXPECT_EQ(boxes.shown().last().style, MsgCritical);
    EXPECT_EQ(finished().size(), 1) << "the results went out: the heat is finished";
}

TEST_F(FrmCjlrPublishTest, TheTeamTotalsWindowOpensForTheMainGroupAndClosesWithResultEntry)
{
    TeamTotalsPageRequest asked;
    QPointer<QWidget> page;
    // Keeps the request for the checks and the page in a QPointer, which turns null when the
    // widget is deleted. The page is not shown here, so its visibility later is the work of result
    // entry.
    context.teamTotalsPage = [&](const TeamTotalsPageRequest &request) {
        asked = request;
        page = new QWidget;
        page->setAttribute(Qt::WA_DeleteOnClose);
        return page.data();
    };
    context.UpZFHtml = [](int, QString *) { return QString(); };
    auto w = open();
    // Switched off first so that the request carries an unticked box, and the change to 1 after
    // closing can be seen.
    w->zfRsyn = 0;
    w->cmdZFUp()->click();
    EXPECT_EQ(asked.frmPar, w.get());
    EXPECT_EQ(asked.GgID, 1);
    EXPECT_FALSE(asked.chkRsyn);
    EXPECT_EQ(asked.chkRsynTag, QStringLiteral("CJLR"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(w->bfrmZFUp);
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(w->frmZFUp(), page.data());

    // Plays the page's report that it has closed with the box ticked. Result entry was disabled
    // while the page was open and would stay locked without this call.
    w->ZFUpClosed(true);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->bfrmZFUp);
    EXPECT_EQ(w->zfRsyn, 1);
    w->close();
    // WA_DeleteOnClose deletes through a posted event, and no event loop runs here. Without this
    // line the page would still exist at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(page) << "unloaded with result entry";
    EXPECT_EQ(w->http(), nullptr) << "the client is released";
}

TEST_F(FrmCjlrPublishTest, WithoutAWebCodeThereIsNoPublishing)
{
    // Cleared before open(), so the window loads without a code; the context points at this same
    // object.
    ctx.GameCode.clear();
    auto w = open();
    EXPECT_FALSE(w->fraRsUp()->isVisible());
    EXPECT_FALSE(w->cmdZFUp()->isVisible());
}

TEST_F(FrmCjlrPublishTest, GoingBackToUnfinishedForgetsTheHeatsUpload)
{
    fake.script(QStringLiteral("s/App_UpInfo.asp"), {fakeAnswer(QStringLiteral("2<br>成绩已发布"))});
    auto w = open();
    w->cmdRsUp()->click();
    // Confirms the starting point, since NotSent at the end would prove nothing had the upload not
    // been accepted. After going back, the changed results need a new upload.
    ASSERT_EQ(stateOf(*w, 1), PublishState::Accepted);
    QString error;
    ASSERT_TRUE(w->entry().backToUnfinished(&error)) << error.toStdString();
    EXPECT_EQ(stateOf(*w, 1), PublishState::NotSent);
}

} // namespace
