// The basic-data upload window against the fake publishing service: the ten steps in order with
// the poster at the end, retries with their boxes and the question at the fourth failure in a
// row, the end after ten failures, the certificate designs the service offers, the published
// heat states kept only when asked, the start's other answers; and the guide fetched when
// missing, its failures leaving the window usable, the old tool folder removed as a link.
#include "services/ui/frmappdb.h"

#include "core/codepage.h"
#include "core/msgbox.h"
#include "documents/awarddesign.h"
#include "publishmeet.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Fixture for all the tests below. The fake service, the recorded boxes and the pause list live as
// long as one test, so uploads and boxes pile up over several windows or clicks. A test that
// clicks again must clear the boxes and pauses or compare only the new part.
class FrmAppDBTest : public PublishingWindowTest {
protected:
    // Must run before open(): a window opened without the guide starts with its upload button
    // disabled. The file is closed, and so flushed, when the local QFile goes out of scope. The
    // helper returns void because the ASSERT macros need that.
    void haveGuide()
    {
        ASSERT_TRUE(QDir().mkpath(publishingFolder(ctx)));
        QFile guide(publishingFolder(ctx) + QLatin1Char('/') + PublishingGuideName);
        ASSERT_TRUE(guide.open(QIODevice::WriteOnly) && guide.write("guide") == 5);
    }
    // Opens a window over the fixture's meet and swaps the retry wait for a recorder, so no test
    // really waits. Returning true lets the upload try the step again. The lambda holds the
    // fixture's pointer, so a window must not outlive its test.
    std::unique_ptr<frmApp_DB> open()
    {
        auto window = std::make_unique<frmApp_DB>(ctx, meet.da(), context);
        window->retryPause = [this](int ms) {
            pauses << ms;
            return true;
        };
        return window;
    }
    // Steps the service accepted, in order, over the whole test. Failed tries are not in it: a
    // step that fails three times and then succeeds appears once.
    QList<int> uploadedSteps() const
    {
        QList<int> steps;
        for (const FakePublishingSite::Upload &u : site.uploads())
            steps << u.step;
        return steps;
    }
    // Titles of the boxes shown since the last clear, in order, so one comparison checks both how
    // many boxes came up and their sequence.
    QStringList titles() const
    {
        QStringList t;
        for (const ShownBox &b : boxes.shown())
            t << b.title;
        return t;
    }

    // Milliseconds asked for at each retry, in order. Empty means that no step had to be retried.
    QList<int> pauses;
};

TEST_F(FrmAppDBTest, TheTenStepsGoUpInOrderAndThePosterIsWritten)
{
    haveGuide();
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__【微信发布系统】 基础数据上传"));
    EXPECT_FALSE(w->chkSG()->isChecked()) << "the meet has not begun";
    EXPECT_TRUE(w->cmdAppDBUp()->isEnabled());

    EXPECT_EQ(w->cmdAppDBUp_Click(), BasicUpload::Uploaded);
    // The first field is the tick box, 0 here and 1 when ticked, followed by the first day without
    // leading zeros.
    EXPECT_EQ(site.starts(), QStringList{QStringLiteral("0↑2025-5-2")});
    EXPECT_EQ(uploadedSteps(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const QList<FakePublishingSite::Upload> uploads = site.uploads();
    EXPECT_EQ(uploads.at(0).upa, QStringLiteral("tb_games↓gsName,Place,sDate,eDate,HMWS↓0"));
    EXPECT_EQ(uploads.at(0).text, QStringLiteral("'春季运动会','市体育场','2025-5-2','2025-5-3',3)↓"));
    // The last step carries a fourth field that step 0 lacks: the date of the meet's own
    // certificate designs, which the service's date is later shown against.
    EXPECT_EQ(uploads.at(9).upa, QStringLiteral("tb_Award↓awID,Name,val↓9↓2025-04-30 10:00:00"));
    EXPECT_TRUE(uploads.at(8).text.contains(QStringLiteral(",602005,602005,"))) << uploads.at(8).text.toStdString();
    EXPECT_TRUE(pauses.isEmpty());
    EXPECT_EQ(meet.value(QStringLiteral("SELECT bcPWS FROM tb_Team WHERE tID = 1001")).toString(), QStringLiteral("654321"));
    // Only the length is checked for this team, while team 1001 must hold an exact value.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT length(bcPWS) FROM tb_Team WHERE tID = 1002")).toInt(), 6);

    const QString poster = publishingFolder(ctx) + QLatin1Char('/') + PublishingPosterName;
    QFile file(poster);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The poster is stored as GB18030, so the bytes are decoded before the Chinese markup is
    // searched.
    const QString markup = fromGb18030(file.readAll());
    EXPECT_TRUE(markup.contains(QStringLiteral("<r v='参赛卡' tb='0'>"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<a h='http://app.svc.test/ABCD' g='春季运动会'>"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<p pw='15.29' ph='15.29' u='http://app.svc.test/ABCD'></p>"))) << markup.toStdString();
    EXPECT_EQ(w->PB()->value(), 100);
    EXPECT_EQ(w->lbPB()->text(), QStringLiteral("上传成功！打开文件夹：【") + publishingFolder(ctx) + QStringLiteral("】仔细看看2个Word文件"));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("云服务所需基础数据上传完成！"));
    EXPECT_FALSE(w->cmdAppDBUp()->isEnabled()) << "the operator closes the window";
}

TEST_F(FrmAppDBTest, WithoutAWebCodeNothingGoesUp)
{
    haveGuide();
    auto w = open();
    // Cleared after the window is open, so the refusal must come from the click itself, and it
    // must come before the start request is sent.
    ctx.GameCode.clear();
    EXPECT_EQ(w->cmdAppDBUp_Click(), BasicUpload::NoSite);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("未创建网络报名系统，不能创建！"));
    EXPECT_TRUE(site.starts().isEmpty());
}

TEST_F(FrmAppDBTest, AStepIsRetriedThreeTimesAndTheFourthFailureAsks)
{
    haveGuide();
    auto w = open();
    w->show();
    // Step 3 fails three times and succeeds on the fourth try. That gives three error boxes and
    // three pauses of 9000 ms, then the box at the end, but no question.
    site.failStep(3, 3);
    EXPECT_EQ(w->cmdAppDBUp_Click(), BasicUpload::Uploaded);
    EXPECT_EQ(pauses, (QList<int>{9000, 9000, 9000}));
    EXPECT_EQ(titles(), (QStringList{"错误U:90", "错误U:90", "错误U:90", "提示"}));
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("Msg:写入失败"));
    EXPECT_EQ(uploadedSteps(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Four failures in a row: the question; No stops there and closes the window.
    boxes.clear();
    pauses.clear();
    site.failStep(5, 4);
    // The first run already left ten entries in the list, so mid() below cuts off everything but
    // the second run.
    const QList<int> before = uploadedSteps();
    // Answers are used in the order the boxes appear: four OKs for the four error boxes, then No
    // for the question. The fourth failure asks instead of pausing, hence only three pauses.
    boxes.answer(MsgOK);
    boxes.answer(MsgOK);
    boxes.answer(MsgOK);
    boxes.answer(MsgOK);
    boxes.answer(MsgNo);
    EXPECT_EQ(w->cmdAppDBUp_Click(), BasicUpload::Stopped);
    EXPECT_EQ(pauses.size(), 3);
    ASSERT_EQ(boxes.shown().size(), 5);
    EXPECT_EQ(boxes.shown().at(4).prompt, QStringLiteral("上传错误！\r\n\r\n是否继续上传？"));
    EXPECT_EQ(boxes.shown().at(4).style, MsgYesNo | MsgQuestion | MsgDefaultButton2);
    EXPECT_EQ(uploadedSteps().mid(before.size()), (QList<int>{0, 1, 2, 3, 4}));
    // Runs pending events first, so that a close queued by the click has taken effect before
    // visibility is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->http(), nullptr) << "the client is released as the window closes";
}

TEST_F(FrmAppDBTest, ClosingTheWindowDuringARetryEndsTheUpload)
{
    haveGuide();
    auto w = open();
    w->show();
    site.failStep(2, 1);
    // The window closes in the middle of the pause, yet the pause still returns true. The stop
    // must therefore come from the upload noticing the close, and step 2 is not sent again.
    w->retryPause = [&w](int) {
        w->close();
        return true;
    };
    EXPECT_EQ(w->cmdAppDBUp_Click(), BasicUpload::Stopped);
    EXPECT_EQ(uploadedSteps(), (QList<int>{0, 1}));
    EXPECT_EQ(w->http(), nullptr);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("错误U:90")});
}

TEST_F(FrmAppDBTest, YesToTheQuestionGoesOnAndTenFailuresInAllEndTheUpload)
{
    haveGuide();
    auto w = open();
    w->show();
    // Two failures of each of five steps: nobody is asked; the tenth ends it.
    for (int step = 0; step < 5; ++step)
        site.failStep(step, 2);
    EXPECT_EQ(w->cmdAppDBUp_Click(), BasicUpload::Stopped);
    EXPECT_EQ(site.failuresAnswered(), 10);
    EXPECT_EQ(uploadedSteps(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(titles().count(QStringLiteral("提示")), 0);
    EXPECT_EQ(titles().last(), QStringLiteral("上传严重错误！"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());

    // Yes counts the step again: five failures of one step ask once and go on.
    auto again = open();
    boxes.clear();
    // Failures one to four lead to the question. Yes restarts the count in a row, so the fifth
    // failure is only the first of a new row, and the next try succeeds.
    site.failStep(2, 5);
    for (int i = 0; i < 4; ++i)
        boxes.answer(MsgOK);
    boxes.answer(MsgYes);
    EXPECT_EQ(again->cmdAppDBUp_Click(), BasicUpload::Uploaded);
    EXPECT_EQ(titles().count(QStringLiteral("提示")), 2) << "the question, and the box at the end";
}

TEST_F(FrmAppDBTest, TheServicesCertificateDesignsReplaceTheMeetsAfterTwoYes)
{
    haveGuide();
    // The designs offered are those of another meet.
    FixtureMeet other;
    AwardDesign design;
    design.paperName = QStringLiteral("A4");
    design.widthMm = 210;
    design.heightMm = 297;
    AwardText text;
    text.setText(QStringLiteral("奖　状"));
    design.items << text;
    QString error;
    ASSERT_TRUE(SaveAwardDesign(other.da(), AwardKind::Individual, design, false, false, &error)) << error.toStdString();
    ASSERT_TRUE(SaveAwardDesign(other.da(), AwardKind::Team, design, false, false, &error)) << error.toStdString();
    // The offer opens with a record holding the meet's date and the service's date, then one
    // record per design row. Fields are split by ↑ and each record ends with ↓.
    QString offer = QStringLiteral("AwardDate↑2025-04-30 10:00:00↑2025-05-01 08:00:00↓");
    for (const QString &row : other.rows(QStringLiteral("SELECT awID || '↑' || Name || '↑' || val FROM tb_Award ORDER BY awID")))
        offer += row + QStringLiteral("↓");
    ASSERT_GT(offer.split(QStringLiteral("↓")).size(), 6);

    auto w = open();
    // Five records, each ending in ↓, split into six pieces because the last piece is empty. That
    // is still too few for a question, which is why the real offer is asserted to have more than
    // six.
    site.setStepAnswer(9, QStringLiteral("AwardDate↑a↑b↓1↑x↑y↓2↑x↑y↓3↑x↑y↓4↑x↑y↓"));
    EXPECT_EQ(w->cmdAppDBUp_Click(), BasicUpload::Uploaded);
    EXPECT_EQ(boxes.shown().size(), 1) << "six pieces: no question";
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT Name FROM tb_Award")), QStringList{QStringLiteral("AwardDate")});

    site.setStepAnswer(9, offer);
    boxes.clear();
    // Yes to the first question and No to the second: both are needed before the meet's designs
    // are replaced.
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    auto second = open();
    EXPECT_EQ(second->cmdAppDBUp_Click(), BasicUpload::Uploaded);
    EXPECT_EQ(titles(), (QStringList{"提示", "再次确认", "提示"}));
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("软件内：2025-04-30 10:00:00\r\n云服务：2025-05-01 08:00:00")));
    EXPECT_FALSE(readAwardDesign(meet.da(), false).has_value()) << "one No keeps the meet's designs";

    boxes.clear();
    boxes.answer(MsgYes);
    boxes.answer(MsgYes);
    auto third = open();
    EXPECT_EQ(third->cmdAppDBUp_Click(), BasicUpload::Uploaded);
    const std::optional<AwardDesign> read = readAwardDesign(meet.da(), false, &error);
    ASSERT_TRUE(read.has_value()) << error.toStdString();
    ASSERT_EQ(read->items.size(), 1);
    EXPECT_EQ(read->items.at(0).text(), QStringLiteral("奖　状"));
}

TEST_F(FrmAppDBTest, PublishedHeatStatesAreKeptOnlyWhenTicked)
{
    haveGuide();
    // The record's last two fields, 1 and 2025-05-02 09:20, are what heat 2 must hold once the box
    // is ticked. Without the tick the same answer must change nothing.
    site.setStartAnswer(1, QStringLiteral("1↑1101↑0↑2↑1↑2025-05-02 09:20↓"));
    auto w = open();
    EXPECT_EQ(w->cmdAppDBUp_Click(), BasicUpload::Uploaded);
    EXPECT_EQ(meet.value(QStringLiteral("SELECT isCJ FROM tb_SG WHERE sgID = 2")).toInt(), 0) << "not ticked";

    // Set before open(), because the tick is decided as the window opens. The meet starts on 2
    // May, so the morning of 3 May ticks it.
    now = QDateTime(QDate(2025, 5, 3), QTime(8, 0));
    auto started = open();
    EXPECT_TRUE(started->chkSG()->isChecked()) << "the first day has passed";
    EXPECT_EQ(started->cmdAppDBUp_Click(), BasicUpload::Uploaded);
    EXPECT_EQ(site.starts().last(), QStringLiteral("1↑2025-5-2"));
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT isCJ, cTime FROM tb_SG WHERE sgID = 2")), QStringList{QStringLiteral("1|2025-05-02 09:20")});

    // A state that is not a number writes nothing, and the upload goes on.
    site.setStartAnswer(1, QStringLiteral("1↑1101↑0↑1 OR 1=1↑0↑x↓"));
    boxes.clear();
    auto spoiled = open();
    EXPECT_EQ(spoiled->cmdAppDBUp_Click(), BasicUpload::Uploaded);
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, isCJ, cTime FROM tb_SG ORDER BY sgID")),
              (QStringList{QStringLiteral("1|1|2025-05-02 09:05"), QStringLiteral("2|1|2025-05-02 09:20")}));
}

TEST_F(FrmAppDBTest, AStartThatFailsOrAnswersOtherwiseLeavesTheWindowUsable)
{
    haveGuide();
    auto w = open();
    // Unlike the answer 1 used above, 2 does not let the upload begin. It shows one box with the
    // service's text, whereas 85 below shows an error box and then a second one.
    site.setStartAnswer(2, QStringLiteral("稍后"));
    EXPECT_EQ(w->cmdAppDBUp_Click(), BasicUpload::NotPrepared);
    EXPECT_TRUE(w->cmdAppDBUp()->isEnabled());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().at(0).prompt.contains(QStringLiteral("Msg:稍后")));
    EXPECT_TRUE(site.uploads().isEmpty());

    boxes.clear();
    site.setStartAnswer(85, QStringLiteral("帐号过期"));
    EXPECT_EQ(w->cmdAppDBUp_Click(), BasicUpload::NotPrepared);
    EXPECT_EQ(titles(), (QStringList{"错误A:85", "上传准备出错！"}));
    EXPECT_EQ(w->lbPB()->text(), QStringLiteral("上传准备出错！"));
    EXPECT_TRUE(w->cmdAppDBUp()->isEnabled());
}

TEST_F(FrmAppDBTest, TheGuideIsFetchedOnceAndAFailedFetchLeavesTheWindowUsable)
{
    const QString guide = publishingFolder(ctx) + QLatin1Char('/') + PublishingGuideName;
    // Empty content means that no guide is placed on the service; fetched says whether the file
    // must exist afterwards.
    struct Case {
        const char *name;
        QByteArray content;
        FakeFileSwitches switches;
        bool fetched;
    };
    FakeFileSwitches oversized;
    oversized.endless = true;
    // One byte over the limit is the smallest announced length that must be refused.
    oversized.announcedLength = kPublishingGuideMaxBytes + 1;
    const Case cases[] = {
        {"missing on the service", {}, {}, false},
        {"longer than its bound", QByteArray("x"), oversized, false},
        {"fetched", QByteArray("PK guide"), {}, true},
    };
    // The successful case has to stay last: it leaves the guide on disk, and a window opened after
    // it would start with the button enabled, against the first check in the loop.
    for (const Case &c : cases) {
        if (!c.content.isEmpty())
            site.setGuide(c.content, c.switches);
        auto w = open();
        EXPECT_FALSE(w->cmdAppDBUp()->isEnabled()) << c.name;
        EXPECT_EQ(w->lbPB()->text(), QStringLiteral("正下载必要文件，请稍候...")) << c.name;
        w->fetchGuide();
        EXPECT_TRUE(w->cmdAppDBUp()->isEnabled()) << c.name;
        EXPECT_TRUE(w->chkSG()->isEnabled()) << c.name;
        EXPECT_EQ(QFile::exists(guide), c.fetched) << c.name;
        EXPECT_EQ(w->lbPB()->text().startsWith(QStringLiteral("获取必要文件成功！")), c.fetched) << c.name;
    }
    // With the guide there, nothing is fetched.
    const qsizetype asked = fake.log().size();
    auto w = open();
    EXPECT_TRUE(w->cmdAppDBUp()->isEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.log().size(), asked);
}

TEST_F(FrmAppDBTest, TheOldToolFolderIsRemovedAsALinkLeavingItsTargetAlone)
{
    haveGuide();
    QTemporaryDir elsewhere;
    QFile kept(elsewhere.filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("x") == 1);
    kept.close();
    const QString old = folder.file(QStringLiteral("特殊功能"));
    // The old folder is a link to a directory with a file in it. Deleting through the link would
    // take keep.txt along, so that file must survive.
    ASSERT_TRUE(QFile::link(elsewhere.path(), old));
    auto w = open();
    // Both checks are needed: exists() follows links and is false for one whose target is gone, so
    // isSymLink() catches a link left behind.
    EXPECT_FALSE(QFileInfo(old).isSymLink() || QFileInfo::exists(old));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(QStringLiteral("keep.txt"))));

    // Now a real folder with a subfolder stands at the same path, and opening a window must remove
    // it with its contents.
    ASSERT_TRUE(QDir().mkpath(old + QStringLiteral("/sub")));
    auto again = open();
    EXPECT_FALSE(QFileInfo::exists(old));
}

} // namespace
