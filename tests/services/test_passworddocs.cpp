// The password documents: the cards and the table against kept copies
// (tests/services/cases/passwords/<case>.xml), the cards converted as the program converts them,
// and "生成密码表" as the creation window runs it: no site, a stale site, the document written
// and the passwords noted as handed out, a failed conversion noting nothing.
#include "services/passworddocs.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/msgbox.h"
#include "documents/markupwriter.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "support/sourcetree.h"
#include "support/tempappfolder.h"
#include "support/writtenmarkup.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The three strings are the meet name, the site address and the deadline as printed text. The card
// writer adds " 网络报名" to the name itself, which is why the template test looks for "市运会 网络报名"
// although only "市运会" stands here.
const SignPasswordSite kPwsSite{QStringLiteral("市运会"), QStringLiteral("https://bm.example.test/AB12"), QStringLiteral("2026年5月1日")};

// count teams of 甲组 and 乙组 in turn: 单位1 …, passwords 100001 ….
QList<SignTeamRow> pwsTeams(int count)
{
    QList<SignTeamRow> teams;
    for (int i = 1; i <= count; ++i) {
        // Odd numbers go to group 1 and even ones to group 2, so neighbouring rows alternate
        // between groups: i = 3 gives number 1003 in 甲组, i = 4 gives 2004 in 乙组.
        const int g = i % 2 ? 1 : 2;
        // The password pads i to two digits behind "1000", so i = 7 gives 100007 and i = 10 gives
        // 100010. The length stays at six digits up to 99 teams; changing the pattern changes the
        // kept copies too.
        teams.append({g, g * 1000 + i, g == 1 ? QStringLiteral("甲组") : QStringLiteral("乙组"), QStringLiteral("单位%1").arg(i),
                      QStringLiteral("u%1").arg(i), QStringLiteral("1000%1").arg(i, 2, 10, QLatin1Char('0')), {}, {}});
    }
    return teams;
}

struct PwsDocCase {
    const char *name;   // the kept copy
    // True writes the cards, false the table; both get the same site and teams.
    bool cards;
    // One shared password for all, here 804179, instead of the password of each team.
    bool uniform;
    int teams;
};

class PwsDocCaseTest : public testing::TestWithParam<PwsDocCase> {};

TEST_P(PwsDocCaseTest, TheDocumentMatchesTheKeptCopy)
{
    const PwsDocCase &c = GetParam();
    // Teams are built even for the uniform cases, which shows that their number has no effect on
    // the uniform output.
    const QList<SignTeamRow> teams = pwsTeams(c.teams);
    const QString markup = writtenMarkup([&](MarkupWriter &out) {
        if (c.cards)
            writeSignPasswordCards(out, kPwsSite, signPasswordCards(teams, c.uniform, QStringLiteral("804179")));
        else
            writeSignPasswordTable(out, kPwsSite, signPasswordRecords(teams, c.uniform, QStringLiteral("804179")));
    });
    // The name of the case is the file name, so a new row in the list below needs a kept copy of
    // the same name.
    QFile expected(sourceTreePath(QStringLiteral("tests/services/cases/passwords/%1.xml").arg(QString::fromUtf8(c.name))));
    // Stops here when the copy is missing; otherwise the comparison would run against empty data
    // and hide the real cause. The file is opened without the text flag, so its line ends are
    // compared as they are stored.
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();
    // toStdString() gives UTF-8, so the kept copy must be UTF-8 as well, and a single differing
    // byte fails the case.
    EXPECT_EQ(markup.toStdString(), expected.readAll().toStdString());
}

// Cards: seven teams fill two pages (five empty cards), six exactly one, the uniform mode six
// identical cards whatever the teams. Table: ten blocks break the page after the tenth, eleven
// put the eleventh on the next page behind a cut line; the uniform mode and no teams one block.
INSTANTIATE_TEST_SUITE_P(Documents, PwsDocCaseTest,
                         testing::Values(PwsDocCase{"cards-7", true, false, 7}, PwsDocCase{"cards-6", true, false, 6},
                                         PwsDocCase{"cards-uniform", true, true, 7}, PwsDocCase{"table-10", false, false, 10},
                                         PwsDocCase{"table-11", false, false, 11}, PwsDocCase{"table-uniform", false, true, 3},
                                         PwsDocCase{"table-none", false, false, 0}),
                         [](const testing::TestParamInfo<PwsDocCase> &info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter name, so "cards-7" becomes "cards7". Names must still
                             // differ once the hyphens are gone.
                             return QString::fromUtf8(info.param.name).remove(QLatin1Char('-')).toStdString();
                         });

TEST(PwsCards, SevenTeamsComeOutOnTwoPagesOfTheCardTemplate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString templ = writeStockTemplate(dir, QStringLiteral("DAT/J005.DAT"));
    // An empty path means the template could not be written, and the conversion below would then
    // fail for a reason unrelated to the cards.
    ASSERT_FALSE(templ.isEmpty());
    QString error;

    const QString markupPath = dir.filePath(QStringLiteral("cards.xml"));
    {
        // The inner block closes the file before the conversion reads it: the writer is destroyed
        // first, then the QFile, whose closing flushes what is still buffered. Without the block
        // the converter could meet a truncated file.
        QFile file(markupPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        MarkupWriter out(file);
        writeSignPasswordCards(out, kPwsSite, signPasswordCards(pwsTeams(7), false, QStringLiteral("804179")));
        ASSERT_TRUE(out.finish(&error)) << error.toStdString();
    }
    const OfficeOpened doc = openedByOffice(markupPath, templ);
    // The reason is empty when the conversion worked. The checks on the XML below depend on that,
    // whether Office is installed or not.
    ASSERT_TRUE(doc.reason.isEmpty()) << doc.reason.toStdString();
    const QString xml = QString::fromUtf8(doc.documentXml);
    for (int i = 1; i <= 7; ++i)
        EXPECT_TRUE(xml.contains(QStringLiteral("单位%1").arg(i))) << i;
    EXPECT_TRUE(xml.contains(QStringLiteral("市运会 网络报名")));
    // Two pages of six cards make twelve pictures: seven for the teams and five for the empty
    // cards that fill the second page.
    EXPECT_EQ(xml.count(QStringLiteral("<pic:pic")), 12) << "every card, the empty ones too, has the QR code";
    // The page count is compared only where Office is installed; the checks above hold on other
    // machines too.
    if (doc.officeInstalled)
        EXPECT_EQ(doc.pages, 2);
}

// ---- "生成密码表" ----

// A meet of five teams in 甲组, a created site (web code, the creation ten days back) and a
// converter that copies the markup to the target.
class SignPasswordDocTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests need
        // not check the meet again.
        ASSERT_TRUE(meet.isOpen());
        // The slash is there on purpose: it would be read as a folder separator in a file name.
        // target() expects it as an underscore, while the cards still print the name with its
        // slash.
        ctx.CurGameName = QStringLiteral("春季/运动会");
        ctx.GameCode = QStringLiteral("AB12");
        ctx.ServiceDomain = QStringLiteral("example.test");
        meet.addGroup(1, QStringLiteral("甲组"));
        for (int i = 1; i <= 5; ++i)
            meet.addTeam(1, i, QStringLiteral("单位%1").arg(i));
        // The last digit of tID ends the password, so the five teams get 200001 to 200005.
        // Clearing oPassword means that a value found there later was put there by the call under
        // test.
        meet.exec({QStringLiteral("UPDATE tb_Team SET sPassword = '20000' || (tID % 10), oPassword = ''"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('WebBM', 'cTime', '2026-03-22 09:00:00')")});
        QString error;
        // A failed read gives an empty list, which the size check on the next line reports
        // together with the error text.
        request.teams = readSignTeams(meet.da(), &error).value_or(QList<SignTeamRow>());
        ASSERT_EQ(request.teams.size(), 5) << error.toStdString();
        request.deadline = QDate(2026, 5, 1);
        request.initialPassword = QStringLiteral("804179");
        // A fixed time keeps the age of the site independent of the clock: from 2026-03-22 to this
        // day are ten days, too few for the question about an old site.
        request.now = QDateTime(QDate(2026, 4, 1), QTime(10, 0));
        // Counts the calls instead of creating a site, so a test can tell whether recreation was
        // started.
        request.recreate = [this] { ++recreated; };
        // Keeps the order of the signals, so a test sees both that busy was switched on and that
        // it was switched off afterwards.
        request.busy = [this](bool on) { busy << on; };
    }
    QString target() const { return folder.file(QStringLiteral("导出的文件/密码表(网络报名)-春季_运动会.DOCX")); }
    // Returns the markup the copying converter left at the target, decoded from GB18030. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value; if the file does
    // not open, the result is empty and the caller's checks fail too.
    QString written()
    {
        QFile f(target());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << target().toStdString();
        return fromGb18030(f.readAll());
    }
    QStringList handedOut() { return meet.rows(QStringLiteral("SELECT oPassword FROM tb_Team ORDER BY tID")); }

    // Must stay declared before ctx, which is initialised from it; members are built in the order
    // of their declaration and destroyed in reverse.
    TempAppFolder folder;
    AppContext ctx = folder.context();
    FixtureMeet meet;
    MsgBoxHook boxes;
    SignPasswordRequest request;
    int recreated = 0;
    QList<bool> busy;
};

TEST_F(SignPasswordDocTest, TheCardsAreWrittenAndThePasswordsNotedAsHandedOut)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    EXPECT_EQ(MakeSignPasswordDocument(ctx, converter.bridge, meet.da(), request), SignPasswordOutcome::Written);
    EXPECT_EQ(converter.opened, QStringList{target()}) << "a meet name with a path in it stays in the export folder";
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(recreated, 0);
    const QString markup = written();
    EXPECT_TRUE(markup.contains(QStringLiteral("<a x='春季/运动会 网络报名' n='https://bm.example.test/AB12' b='2026年5月1日' h='密码：' "
                                               "g='甲组' t='单位5' s='200005' i='5'>")))
        << markup.toStdString();
    // Five teams and one empty card, since a page always holds six.
    EXPECT_EQ(markup.count(QStringLiteral("<a ")), 6);
    EXPECT_EQ(handedOut(), (QStringList{"200001", "200002", "200003", "200004", "200005"}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("生成密码表 成功！\r\n\r\n文件在 ") + ctx.OutPath
                                           + QStringLiteral(" 文件夹内！\r\n\r\n请务必微信扫一扫二维码试试！"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("提示"));

    // The table instead, in the uniform mode: one block, opened without the QR note.
    request.qrCards = false;
    request.uniform = true;
    // The success box of the first run has to go, or the check that this run shows none would
    // fail.
    boxes.clear();
    EXPECT_EQ(MakeSignPasswordDocument(ctx, converter.bridge, meet.da(), request), SignPasswordOutcome::Written);
    // The second run writes to the same target, so finding the table here also shows that the
    // cards were replaced. 804179 comes from the initial password of the request, not from the
    // teams.
    EXPECT_TRUE(written().contains(QStringLiteral("<L LH='0.7'>组  别：|各组别|单  位：|所有参赛队|密  码：|804179|1</L>")));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(SignPasswordDocTest, WithoutASiteOrAnAddressNothingIsWritten)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    ctx.GameCode.clear();
    EXPECT_EQ(MakeSignPasswordDocument(ctx, converter.bridge, meet.da(), request), SignPasswordOutcome::NoSite);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("请先创建网络报名系统！"));

    // The code is put back so that the missing service domain is the only reason left for the
    // second refusal.
    ctx.GameCode = QStringLiteral("AB12");
    ctx.ServiceDomain.clear();
    EXPECT_EQ(MakeSignPasswordDocument(ctx, converter.bridge, meet.da(), request), SignPasswordOutcome::NotWritten);
    EXPECT_EQ(boxes.shown().last().prompt, ServiceNotConfiguredText);
    EXPECT_TRUE(converter.opened.isEmpty());
    // Both refusals come before the busy signal, so there is nothing to switch off again.
    EXPECT_TRUE(busy.isEmpty());
    EXPECT_EQ(handedOut(), QStringList(5, QString()));
}

struct StaleSiteCase {
    const char *cTime;
    // Queued for the question. The first row queues Yes although no question is due: if one came
    // up, the site would be recreated and the outcome would differ.
    int answer;
    const char *days;   // in the question; "" when none is asked
    SignPasswordOutcome outcome;
};

class StaleSiteTest : public SignPasswordDocTest, public testing::WithParamInterface<StaleSiteCase> {};

TEST_P(StaleSiteTest, AnOldSiteIsOfferedForRecreationFirst)
{
    const StaleSiteCase &c = GetParam();
    meet.exec({QStringLiteral("UPDATE tb_sys SET vval = '%1' WHERE Type = 'WebBM' AND Name = 'cTime'").arg(QString::fromUtf8(c.cTime))});
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    boxes.answer(c.answer);
    EXPECT_EQ(MakeSignPasswordDocument(ctx, converter.bridge, meet.da(), request), c.outcome);
    // An empty text starts with its terminating zero, so this is false when the row expects no
    // question.
    const bool asked = *c.days != 0;
    if (asked) {
        ASSERT_FALSE(boxes.shown().isEmpty());
        EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("上次创建网络报名系统是 %1 天前！\r\n\r\n建议重新创建报名系统，再生成【密码表】"
                                                          "\r\n\r\n是否重新创建网络报名系统？")
                                               .arg(QString::fromUtf8(c.days)));
        EXPECT_EQ(boxes.shown()[0].style, MsgYesNo | MsgQuestion);
    } else {
        // A written document may bring its own success box, so the list need not be empty; only
        // the question must be absent. value(0) gives a default entry when the list is empty.
        EXPECT_FALSE(boxes.shown().value(0).prompt.startsWith(QStringLiteral("上次创建")));
    }
    const bool recreating = c.outcome == SignPasswordOutcome::Recreating;
    EXPECT_EQ(recreated, recreating ? 1 : 0);
    // Recreating and writing exclude each other: the converter is left alone exactly when the site
    // is to be recreated.
    EXPECT_EQ(converter.opened.isEmpty(), recreating);
}

// Seen from 2026-04-01, 2 March is 30 days back and passes without a question, 1 March is 31 days
// back and is asked about. Answering No goes on to write the document. An empty creation time
// counts as 90 days in the question.
INSTANTIATE_TEST_SUITE_P(
    Creations, StaleSiteTest,
    testing::Values(StaleSiteCase{"2026-03-02 23:59:59", MsgYes, "", SignPasswordOutcome::Written},
                    StaleSiteCase{"2026-03-01 00:00:01", MsgYes, "31", SignPasswordOutcome::Recreating},
                    StaleSiteCase{"2026-03-01 00:00:01", MsgNo, "31", SignPasswordOutcome::Written},
                    StaleSiteCase{"", MsgYes, "90", SignPasswordOutcome::Recreating}));

TEST_F(SignPasswordDocTest, AFailedConversionNotesNoPasswordAsHandedOut)
{
    FailingBridge failing(ctx, folder.file(QStringLiteral("failconv")));
    // The bridge reports its own failures into this log, apart from the message boxes that the
    // hook records.
    const BridgeMessageLog &messages = failing.messages;
    DocBridge &bridge = failing.bridge;
    EXPECT_EQ(MakeSignPasswordDocument(ctx, bridge, meet.da(), request), SignPasswordOutcome::NotWritten);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith(QStringLiteral("9003"))) << messages.shown[0].toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty()) << "the bridge has said why; no success";
    // Busy is switched off after a failure as well, otherwise the window would stay in its waiting
    // state.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    // The passwords are noted only after the document exists, so a failed run leaves all five
    // teams as they were.
    EXPECT_EQ(handedOut(), QStringList(5, QString()));
    EXPECT_FALSE(QFile::exists(target()));
}

} // namespace
