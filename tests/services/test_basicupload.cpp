// The basic-data upload's plain parts: every step's text on a small meet (quotes, "'" taken out,
// nulls, ")↓"), the status positions published for rows without a result (the meet's rows keep
// result entry's codes), the published heat states and the certificate designs the service
// hands back, the relay passwords, the default of "keep what is published" and the counting of
// failures.
#include "services/basicupload.h"

#include "core/appcontext.h"
#include "documents/awarddesign.h"
#include "publishmeet.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Shared by the tests that need a meet: SetUp fills it, and text() builds the upload text of one
// step from it. The parse tests start from reply strings as the service sends them, apply the
// result to the same meet and read the tables back. Steps are known by their index from 0, which
// is also the number sent in the upa.
class BasicUploadTextTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a meet
        // that did not open.
        ASSERT_TRUE(meet.isOpen());
        fillPublishMeet(meet);
        // The apostrophe is part of the test. Step 0 must give '春季运动会', because a quote left in a
        // value would end its quoted field early.
        ctx.CurGameName = QStringLiteral("春季'运动会");
        ctx.AthNoDigits = 3;
    }
    QString text(int step)
    {
        QString error;
        // A step that fails is recorded with its error text and comes back as an empty string, so
        // the caller's comparison fails too instead of reading an empty optional.
        const std::optional<QString> t = RsToUpString(ctx, meet.da(), step, &error);
        EXPECT_TRUE(t.has_value()) << error.toStdString();
        return t.value_or(QString());
    }
    FixtureMeet meet;
    AppContext ctx;
};

TEST_F(BasicUploadTextTest, EveryStepsRowsAreWrittenAsTheServiceTakesThem)
{
    // One entry per step, in step order. Each row ends in ")↓" and has no opening bracket. An
    // empty quoted column is written as '' and an empty number as nothing at all: event 1101 ends
    // in "'##.##',)" while the relay 1131 ends in "1)".
    const QStringList expected{
        QStringLiteral("'春季运动会','市体育场','2025-5-2','2025-5-3',3)↓"),
        QStringLiteral("1,'5月2日上午','2025-5-2')↓"),
        QStringLiteral("1,'甲组',1)↓"),
        QStringLiteral("1,1101,'径赛','男子','100米',0,'##.##',)↓1,1131,'径赛','男子','4×100米',4,'##.##',1)↓"),
        QStringLiteral("1,1101,0,'预赛',2,2,3,0,1,1,'09:00','N','')↓1,1131,9,'',4,1,,,1,2,'10:00','Y','')↓"),
        QStringLiteral("1001,1,'一中','张三','王五','','第一中学','654321')↓1002,1,'二中','','','','','')↓"),
        QStringLiteral("1001,1,'ONeil','男','100米','','2008-01-02','3101','','')↓1002,2,'李四','男','','','','','','')↓"),
        QStringLiteral("1,1101,0,1,'+1.2','09:00',1,'2025-05-02 09:05')↓1,1101,0,2,'','09:10',0,'')↓"),
        QStringLiteral("1,1101,0,1,3,1,'10.50',1,1,'Q','','','',9,0.5,'')↓1,1101,0,2,5,2,'',602005,602005,'','','','DNS',0,0,'its')↓"),
        QStringLiteral("1,'AwardDate','2025-04-30 10:00:00')↓"),
    };
    // The step table must have the full count before the loop uses its numbers as indexes.
    ASSERT_EQ(basicUploadSteps().size(), kBasicUploadSteps);
    for (int step = 0; step < kBasicUploadSteps; ++step)
        EXPECT_EQ(text(step).toStdString(), expected.at(step).toStdString()) << "step " << step;
}

TEST_F(BasicUploadTextTest, ARowWithoutResultIsPublishedWithItsStatusWhileTheMeetKeepsResultEntrysCode)
{
    // Athlete 2 did not start in heat 2, lane 5. The published text says 602005, while the row in
    // tb_Result still says 702005 afterwards: the code is worked out for the text alone and must
    // not be written back.
    const QString results = text(8);
    EXPECT_TRUE(results.contains(QStringLiteral("1,1101,0,2,5,2,'',602005,602005,"))) << results.toStdString();
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT pos, mpos FROM tb_Result WHERE athID = 2")), QStringList{QStringLiteral("702005|702005")});
}

TEST(UploadStatusPosTest, TheRemarkGivesTheCode)
{
    // One call of UploadStatusPos: the remark, the heat and the lane go in, and pos is the code
    // expected back.
    struct Case {
        const char *remark;
        int sgID;
        int LO;
        int pos;
    };
    // The code is a status number times 100000, plus the heat times 1000, plus the lane: DNF in
    // heat 3, lane 1 gives 500000 + 3000 + 1 = 503001. Blanks around a remark do not count, but
    // case does: "dns" is not known and gets 10 like other unknown remarks, which sorts it after
    // the 9 of an empty remark.
    const Case cases[] = {{"NM", 1, 2, 301002}, {"DQ", 1, 2, 401002}, {"DNF", 3, 1, 503001}, {" DNS ", 2, 5, 602005},
                          {"DNC", 1, 8, 701008}, {"CL", 1, 1, 801001}, {"", 4, 12, 904012},  {"dns", 2, 5, 1002005},
                          {"弃权", 1, 1, 1001001}};
    for (const Case &c : cases)
        EXPECT_EQ(UploadStatusPos(QString::fromUtf8(c.remark), c.sgID, c.LO), c.pos) << c.remark;
}

TEST(BasicUploadUpaTest, TheUpaNamesTableColumnsStepAndForTheDesignsTheirDate)
{
    EXPECT_EQ(basicUploadUpa(0), QStringLiteral("tb_games↓gsName,Place,sDate,eDate,HMWS↓0"));
    EXPECT_EQ(basicUploadUpa(9, QStringLiteral("2008-8-8")), QStringLiteral("tb_Award↓awID,Name,val↓9↓2008-8-8"));
    // Milliseconds by step. Athletes (6) and results (8) have six minutes, the games row two and
    // the others three.
    const int timeouts[] = {120000, 180000, 180000, 180000, 180000, 180000, 360000, 180000, 360000, 180000};
    for (int step = 0; step < kBasicUploadSteps; ++step) {
        const BasicUploadStep &s = basicUploadSteps().at(step);
        EXPECT_EQ(s.timeoutMs, timeouts[step]) << step;
        // The two lists run in parallel, one quoted entry for each comma-separated column name. A
        // column added to one alone would shift the quoting of those after it.
        EXPECT_EQ(s.quoted.size(), s.columns.split(QLatin1Char(',')).size()) << step;
    }
}

TEST_F(BasicUploadTextTest, TheDesignDateIsSentWhenItIsADate)
{
    EXPECT_EQ(basicUploadAwardDate(meet.da()), QStringLiteral("2025-04-30 10:00:00"));
    // A stored value that is no date and, below, a missing row both fall back to 2008-8-8, so the
    // service still gets a date it can compare.
    meet.exec({QStringLiteral("UPDATE tb_Award SET val = 'never' WHERE Name = 'AwardDate'")});
    EXPECT_EQ(basicUploadAwardDate(meet.da()), QStringLiteral("2008-8-8"));
    meet.exec({QStringLiteral("DELETE FROM tb_Award")});
    EXPECT_EQ(basicUploadAwardDate(meet.da()), QStringLiteral("2008-8-8"));
}

TEST_F(BasicUploadTextTest, PublishedHeatStatesAreTakenOnlyWhenEveryRecordIsWhole)
{
    // Six fields to a record: group, event, round, heat, isCJ and cTime, each record closed by ↓.
    // Whatever follows the last ↓ is dropped.
    const auto heats = parsePublishedHeats(QStringLiteral("1↑1101↑0↑2↑1↑2025-05-02 09:20↓1↑1101↑0↑1↑0↑↓ignored"));
    ASSERT_TRUE(heats.has_value());
    ASSERT_EQ(heats->size(), 2);
    EXPECT_EQ(heats->at(0), (PublishedHeat{1, 1101, 0, 2, 1, QStringLiteral("2025-05-02 09:20")}));
    QString error;
    ASSERT_TRUE(applyPublishedHeats(meet.da(), *heats, &error)) << error.toStdString();
    // The meet had heat 1 with 1 and a time and heat 2 with 0, as step 7's text shows. The
    // published states replace them both ways, so heat 1 goes back to 0 and loses its time.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT sgID, isCJ, cTime FROM tb_SG ORDER BY sgID")),
              (QStringList{QStringLiteral("1|0|"), QStringLiteral("2|1|2025-05-02 09:20")}));

    // Refused in turn: SQL in the heat number, five fields, an isCJ that is no number, a time of
    // 21 characters, heat 999, and a good record followed by a bad one. The last shows that one
    // bad record refuses the whole reply.
    for (const char *reply : {"1↑1101↑0↑1 OR 1=1↑1↑x↓", "1↑1101↑0↑1↑1↓", "1↑1101↑0↑1↑one↑x↓", "1↑1101↑0↑1↑1↑123456789012345678901↓",
                              "1↑1101↑0↑999↑1↑x↓", "1↑1101↑0↑2↑1↑x↓1↑1101↑0↑1;DROP↑1↑x↓"})
        EXPECT_FALSE(parsePublishedHeats(QString::fromUtf8(reply)).has_value()) << reply;
    // NoSSG is a valid answer meaning no heats: it gives an empty list, not the missing value that
    // stands for an unreadable reply.
    EXPECT_EQ(parsePublishedHeats(QStringLiteral("NoSSG"))->size(), 0);
}

TEST_F(BasicUploadTextTest, TeamsWithoutARelayPasswordGetOneAndTheOthersKeepTheirs)
{
    meet.addTeam(1, 3, QStringLiteral("三中"));
    // NULL has to count as no password just as the empty text of team 1002 does.
    meet.exec({QStringLiteral("UPDATE tb_Team SET bcPWS = NULL WHERE tID = 1003")});
    QString error;
    ASSERT_TRUE(fillRelayPasswords(meet.da(), {}, &error)) << error.toStdString();
    const QStringList passwords = meet.rows(QStringLiteral("SELECT bcPWS FROM tb_Team ORDER BY tID"));
    ASSERT_EQ(passwords.size(), 3);
    EXPECT_EQ(passwords.at(0), QStringLiteral("654321"));
    // Teams 1002 and 1003 follow 1001 in tID order, so everything after the first row is newly
    // made.
    for (const QString &p : passwords.mid(1)) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{6}$")).match(p).hasMatch()) << p.toStdString();
        EXPECT_GE(p.toInt(), 123457);
        EXPECT_LE(p.toInt(), 998856);
    }
    // The password is random, so one draw says little about the limits. From 123457 to 998856 it
    // has six digits and no leading zero.
    for (int i = 0; i < 200; ++i) {
        const int p = randomRelayPassword().toInt();
        ASSERT_TRUE(p >= 123457 && p <= 998856) << p;
    }
}

TEST_F(BasicUploadTextTest, TheServicesDesignsReplaceTheMeetsOnlyFromAWholeOffer)
{
    // Splitting at ↓ also counts the empty text after the last one: five records make six pieces,
    // which is too few. The offer below has seven records and so eight pieces.
    EXPECT_FALSE(parseAwardOffer(QStringLiteral("AwardDate↑a↑b↓1↑x↑y↓2↑x↑y↓3↑x↑y↓4↑x↑y↓")).has_value()) << "six pieces";
    EXPECT_FALSE(parseAwardOffer(QStringLiteral("OK")).has_value());
    // The first record holds the meet's own date and then the service's. Of the other six, x has
    // no numeric id, 7 has two fields and 8 has four, which leaves -1, 5 and 9.
    const auto offer = parseAwardOffer(QStringLiteral("AwardDate↑2025-01-01↑2025-03-01↓-1↑McSJCh↑8|0|0↓5↑lb0↑a|b↓x↑y↑z↓7↑two↓"
                                                      "8↑a↑b↑c↓9↑Paper0↑A4|0|210|297↓"));
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->localDate, QStringLiteral("2025-01-01"));
    EXPECT_EQ(offer->serviceDate, QStringLiteral("2025-03-01"));
    ASSERT_EQ(offer->rows.size(), 3) << "rows of three fields with a whole-number id only";
    EXPECT_TRUE(awardOfferQuestion(*offer).contains(QStringLiteral("软件内：2025-01-01\r\n云服务：2025-03-01")));

    QString error;
    ASSERT_TRUE(replaceAwardDesigns(meet.da(), *offer, &error)) << error.toStdString();
    // rows() joins columns with "|", which the design values contain as well: "-1|McSJCh|8|0|0" is
    // three columns, the last being 8|0|0. The old AwardDate row is gone, as the offer replaces
    // the whole table.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT awID, Name, val FROM tb_Award ORDER BY awID")),
              (QStringList{"-1|McSJCh|8|0|0", "5|lb0|a|b", "9|Paper0|A4|0|210|297"}));

    // Two rows of one id: nothing of the offer stays and the designs are as they were.
    AwardOffer twice = *offer;
    twice.rows << QStringList{"5", "lb1", "c"};
    EXPECT_FALSE(replaceAwardDesigns(meet.da(), twice, &error));
    // These are the three rows of the first replacement; a failed one must not leave the table
    // emptied.
    EXPECT_EQ(meet.count(QStringLiteral("tb_Award")), 3);
}

TEST(KeepPublishedTest, TheBoxIsTickedOnceTheFirstDayHasPassed)
{
    FixtureMeet meet;
    // The date is stored without leading zeros and must still be read as 2 May. On that day itself
    // the box stays unticked.
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('日期', 'dateS', '2025-5-2')")});
    EXPECT_FALSE(keepPublishedByDefault(meet.da(), QDate(2025, 5, 1)));
    EXPECT_FALSE(keepPublishedByDefault(meet.da(), QDate(2025, 5, 2)));
    EXPECT_TRUE(keepPublishedByDefault(meet.da(), QDate(2025, 5, 3)));
}

TEST(UploadRetriesTest, TheFourthFailureInARowAsksAndMoreThanNineEndIt)
{
    UploadRetries one;
    const UploadRetries::Next inRow[] = {UploadRetries::Retry, UploadRetries::Retry, UploadRetries::Retry, UploadRetries::Ask};
    for (UploadRetries::Next next : inRow)
        EXPECT_EQ(one.failed(3), next);
    one.carryOn();
    EXPECT_EQ(one.failed(3), UploadRetries::Retry) << "Yes counts the step again from 1";

    // Two failures of each of five steps: nobody is asked, the tenth ends the upload.
    UploadRetries spread;
    for (int step = 0; step < 5; ++step) {
        EXPECT_EQ(spread.failed(step), UploadRetries::Retry);
        EXPECT_EQ(spread.failed(step), step == 4 ? UploadRetries::GiveUp : UploadRetries::Retry) << step;
        // A success ends the run of failures for the step but not the total. With the total
        // cleared here, the tenth failure would be answered with Retry.
        spread.succeeded();
    }
}

} // namespace
