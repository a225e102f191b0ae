// The terminals' frames as bytes: collecting them across reads, the checks a request passes
// before anything reads its data, and the answer. Requests are built by the test terminal, which
// keeps its own copy of the framing rules.
#include "services/lanframe.h"

#include "core/codepage.h"
#include "fakes/terminal/testterminal.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The terminal and the checks both derive their texts from this code, so their digests agree
// unless a test changes one side.
const QString kFrameTestCode = QStringLiteral("ABCDEFGHJKMN");

// One row of the reader test: the reads are fed in order to a single reader, and the expected
// values are totals over all of them.
struct LanReaderCase {
    const char *name;
    QList<QByteArray> reads;
    int maxFrameBytes;
    QList<QByteArray> frames; // taken, over all reads
    int droppedFrames;
    bool overflow;
    bool pending; // a frame begun at the end
};

TEST(LanFrameReaderTest, CollectsFramesAcrossReadsAndDropsWhatCannotBeOne)
{
    // A marker may be split at any byte between reads. Two frames in one read give no frame and
    // one dropped, while the same two in separate reads are both taken. With a limit of 100, a
    // body of 200 bytes overflows whether or not its end marker came, and leaves nothing pending.
    const QList<LanReaderCase> cases{
        {"whole", {"$BEG$abc$END$"}, 100, {"abc"}, 0, false, false},
        {"three pieces", {"$BE", "G$ab", "c$EN", "D$"}, 100, {"abc"}, 0, false, false},
        {"end marker split", {"$BEG$abc$", "END$"}, 100, {"abc"}, 0, false, false},
        {"junk before", {"xx$B", "yy$BEG$abc$END$"}, 100, {"abc"}, 0, false, false},
        {"two sent together", {"$BEG$a$END$$BEG$b$END$"}, 100, {}, 1, false, false},
        {"one then the next", {"$BEG$a$END$", "$BEG$b$END$"}, 100, {"a", "b"}, 0, false, false},
        {"begun only", {"junk", "$BEG$AUT"}, 100, {}, 0, false, true},
        {"too long", {"$BEG$", QByteArray(200, 'x')}, 100, {}, 0, true, false},
        {"too long with its end", {"$BEG$" + QByteArray(200, 'x') + "$END$"}, 100, {}, 0, true, false},
        {"empty body", {"$BEG$$END$"}, 100, {""}, 0, false, false},
    };
    for (const LanReaderCase &c : cases) {
        SCOPED_TRACE(c.name);
        // One reader serves all reads of a case, since it carries the unfinished part from one
        // feed to the next.
        LanFrameReader reader(c.maxFrameBytes);
        QList<QByteArray> frames;
        int dropped = 0;
        bool overflow = false;
        for (const QByteArray &read : c.reads) {
            const LanFrameReader::Result result = reader.feed(read);
            frames << result.frames;
            dropped += result.droppedFrames;
            // An overflow in any read counts for the whole case, even if later reads are fine.
            overflow = overflow || result.overflow;
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(dropped, c.droppedFrames);
        EXPECT_EQ(overflow, c.overflow);
        EXPECT_EQ(reader.pending(), c.pending);
    }
}

TEST(LanFrameReaderTest, JunkWithoutAFrameKeepsTheBufferSmall)
{
    LanFrameReader reader(100);
    int junk = 0;
    // Each read is 97 + 3 = 100 bytes and ends in the start of a begin marker. The reader has to
    // keep that start, because the next read might complete it; here the next read begins with j
    // and turns it into junk.
    for (int i = 0; i < 1000; ++i)
        junk += reader.feed(QByteArray(97, 'j') + "$BE").junkBytes;
    // The begin marker has five bytes, so at most four can be an unfinished one.
    EXPECT_LE(reader.buffered(), 4);
    // No byte is lost from the count: what was fed is either reported as junk or still held. With
    // 3 bytes held, the junk is 100000 - 3 = 99997.
    EXPECT_EQ(junk, 1000 * 100 - reader.buffered());
}

// A frame body without its outer markers, and the reason it must be refused for; None means
// accepted.
struct LanCheckCase {
    const char *name;
    QByteArray body;
    LanRefusal refusal;
};

const QByteArray kFrameTestChallenge = QByteArrayLiteral("00112233445566778899AABBCCDDEEFF");

// A terminal of the test code on a connection of the test challenge.
std::unique_ptr<TestTerminal> offlineTerminal(const QString &code = kFrameTestCode,
                                              const QByteArray &challenge = kFrameTestChallenge)
{
    // Given the challenge directly, the terminal can build requests without any connection.
    auto terminal = std::make_unique<TestTerminal>(code);
    terminal->setChallenge(challenge);
    return terminal;
}

TEST(LanFrameCheckTest, OnlyAWellFormedRequestOfThePairedCodeAndTheConnectionIsAccepted)
{
    const LanCheckTexts texts = lanCheckTexts(kFrameTestCode);
    // The last number taken is 0, so any number from 1 up is fresh and staleness plays no part in
    // these cases.
    const LanFreshness fresh{kFrameTestChallenge, 0};
    auto paired = offlineTerminal();
    // The stranger has the right challenge and a wrong code, the other connection the right code
    // and a wrong challenge, so each tests one part of what the digest depends on.
    auto stranger = offlineTerminal(QStringLiteral("NMKJHGFEDCBA"));
    auto otherConnection = offlineTerminal(kFrameTestCode, QByteArrayLiteral("FFEEDDCCBBAA99887766554433221100"));
    // A request is 3 bytes of command, 8 of number, the data, 32 of digest and the digit k. The
    // offsets below follow from this, and so does the least length of 3 + 8 + 32 + 1 = 44 bytes.
    const QByteArray grs = paired->payload(QStringLiteral("GRS"), QStringLiteral("SELECT 姓名 FROM tb_Ath"), 4);
    QByteArray lowered = grs;
    // Lowers only the digest, the 32 bytes before k. Its value as a hex number stays the same, yet
    // the form is refused.
    lowered.replace(grs.size() - 33, 32, grs.mid(grs.size() - 33, 32).toLower());
    QByteArray otherK = grs;
    // k names the text the digest was made with. This one was made for 4 and now claims 5.
    otherK.back() = '5';
    QByteArray letterK = grs;
    letterK.back() = 'x';
    QByteArray differingCopy = grs;
    // Byte 12 is the second byte of the data, after the 11 bytes of command and number.
    differingCopy[12] = 'X';
    // A proper request in itself, so as a second copy it can be refused only for differing from
    // the first.
    const QByteArray longer = paired->payload(QStringLiteral("GRS"), QStringLiteral("SELECT 姓名 FROM tb_Ath;DROP"), 4);
    // A captured request with bytes put after its data, the digest and k kept.
    const QByteArray appended = grs.left(grs.size() - 33) + ";DROP" + grs.right(33);
    // The same request with another command, or another number, the digest kept.
    const QByteArray otherCommand = "SQL" + grs.mid(3);
    // Replaces the eight digits at 3 to 10 and keeps the rest. 99 is a valid and fresh number, so
    // only the digest can give the change away.
    const QByteArray otherNumber = grs.left(3) + "00000099" + grs.mid(11);
    const QByteArray letterNumber = grs.left(3) + "0000000x" + grs.mid(11);

    // Some bodies break two rules, and the expected refusal then fixes the order of the checks. A
    // letter in the number also spoils the digest but must give Counter, and the bodies with
    // broken encoding carry another request's digest but must give Encoding. The control bytes are
    // refused although their digest fits.
    const QList<LanCheckCase> cases{
        {"paired", grs, LanRefusal::None},
        {"two equal copies", grs + "$SP$" + grs, LanRefusal::None},
        {"three equal copies", grs + "$SP$" + grs + "$SP$" + grs, LanRefusal::None},
        {"copies differing in one byte", grs + "$SP$" + differingCopy, LanRefusal::Copies},
        {"an empty second copy", grs + "$SP$", LanRefusal::Copies},
        {"a longer second copy", grs + "$SP$" + longer, LanRefusal::Copies},
        {"empty DAT", paired->payload(QStringLiteral("AUT"), QString(), 0), LanRefusal::None},
        {"43 bytes", grs.right(43), LanRefusal::Short},
        {"unknown command", paired->payload(QStringLiteral("DEL"), QStringLiteral("x"), 1), LanRefusal::Command},
        {"lower-case command", paired->payload(QStringLiteral("aut"), QString(), 1), LanRefusal::Command},
        {"a number with a letter", letterNumber, LanRefusal::Counter},
        {"number 0", paired->payload(QStringLiteral("AUT"), QString(), 1, 0), LanRefusal::Counter},
        {"lower-case digest", lowered, LanRefusal::DigestForm},
        {"k not a digit", letterK, LanRefusal::Digit},
        {"k of another text", otherK, LanRefusal::Digest},
        {"another code", stranger->payload(QStringLiteral("GRS"), QStringLiteral("SELECT 1"), 4), LanRefusal::Digest},
        {"another connection's challenge", otherConnection->payload(QStringLiteral("GRS"), QStringLiteral("SELECT 1"), 4),
         LanRefusal::Digest},
        {"bytes appended to a captured request", appended, LanRefusal::Digest},
        {"the command changed", otherCommand, LanRefusal::Digest},
        {"the number changed", otherNumber, LanRefusal::Digest},
        {"tab CR LF pass", paired->payload(QStringLiteral("URS"), QStringLiteral("a\tb\r\nc"), 2), LanRefusal::None},
        {"a NUL byte", paired->payload(QStringLiteral("URS"), QString(QChar(0)), 2), LanRefusal::ControlByte},
        {"an escape byte", paired->payload(QStringLiteral("URS"), QStringLiteral("\x1b[2J"), 2), LanRefusal::ControlByte},
        {"a lone lead byte", "URS00000001\x81" + grs.right(33), LanRefusal::Encoding},
        {"0xFF", "URS00000001\xff" + grs.right(33), LanRefusal::Encoding},
    };
    for (const LanCheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        LanRequest request;
        EXPECT_EQ(checkLanFrame(c.body, texts, fresh, &request), c.refusal);
    }
    // Nothing is accepted without a pairing code, or without the connection's challenge.
    EXPECT_EQ(checkLanFrame(grs, lanCheckTexts(QString()), fresh, nullptr), LanRefusal::Digest);
    EXPECT_EQ(checkLanFrame(grs, texts, LanFreshness{}, nullptr), LanRefusal::Digest);
}

// The same bytes are accepted or refused by the last number passed in, so a caller has to keep the
// number of each request it takes and pass it with the next.
TEST(LanFrameCheckTest, ARequestIsTakenOnlyWithANumberAboveTheLastTaken)
{
    const LanCheckTexts texts = lanCheckTexts(kFrameTestCode);
    auto terminal = offlineTerminal();
    // The number is set to 7 explicitly, so it can be tried against 6, 7 and 30.
    const QByteArray seventh = terminal->payload(QStringLiteral("UCJ"), QStringLiteral("12|3￥;1|1|10.9|1|1|"), 2, 7);
    LanRequest request;
    ASSERT_EQ(checkLanFrame(seventh, texts, LanFreshness{kFrameTestChallenge, 6}, &request), LanRefusal::None);
    EXPECT_EQ(request.counter, 7);
    // Sent again once it was taken, or after a later one was: stale.
    EXPECT_EQ(checkLanFrame(seventh, texts, LanFreshness{kFrameTestChallenge, 7}, nullptr), LanRefusal::Stale);
    EXPECT_EQ(checkLanFrame(seventh, texts, LanFreshness{kFrameTestChallenge, 30}, nullptr), LanRefusal::Stale);
    // Numbers may skip: a terminal that lost an answer goes on with its next number.
    EXPECT_EQ(checkLanFrame(terminal->payload(QStringLiteral("AUT"), QString(), 1, 31), texts,
                            LanFreshness{kFrameTestChallenge, 7}, nullptr),
              LanRefusal::None);
    // The highest number is still valid, provided the one before it was lower.
    EXPECT_EQ(checkLanFrame(terminal->payload(QStringLiteral("AUT"), QString(), 1, LanMaxCounter), texts,
                            LanFreshness{kFrameTestChallenge, LanMaxCounter - 1}, nullptr),
              LanRefusal::None);
}

TEST(LanFrameCheckTest, AcceptedRequestsGiveTheirFieldsAndKNineChecksLikeZero)
{
    const LanCheckTexts texts = lanCheckTexts(kFrameTestCode);
    const LanFreshness fresh{kFrameTestChallenge, 0};
    auto terminal = offlineTerminal();
    // Nine texts serve the ten possible digits, so 9 wraps round to the text of 0.
    const QByteArray zero = terminal->payload(QStringLiteral("UCJ"), QStringLiteral("12|3;甲组"), 0, 5);
    QByteArray nine = zero;
    // Only the last byte changes and the request still passes, so the digest does not cover k
    // itself.
    nine.back() = '9';
    LanRequest request;
    ASSERT_EQ(checkLanFrame(nine, texts, fresh, &request), LanRefusal::None);
    EXPECT_EQ(request.cd, "UCJ");
    EXPECT_EQ(request.counter, 5);
    EXPECT_EQ(fromCp936(request.dat), QStringLiteral("12|3;甲组"));
    // The digest and k are kept as they came, with the 9 not turned into 0, because the answer
    // echoes these 33 bytes.
    EXPECT_EQ(request.cmd, nine.right(33));
    EXPECT_EQ(request.k, 9);
    // Every other k has its own text.
    for (char k = '1'; k <= '8'; ++k) {
        QByteArray other = zero;
        other.back() = k;
        EXPECT_EQ(checkLanFrame(other, texts, fresh, nullptr), LanRefusal::Digest) << k;
    }
}

TEST(LanChallengeTest, IsNewForEveryConnectionAndReadsBackOnlyUnderItsCode)
{
    const QByteArray challenge = drawLanChallenge();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(QString::fromLatin1(challenge)).hasMatch())
        << challenge.constData();
    EXPECT_NE(drawLanChallenge(), challenge);
    const LanCheckTexts texts = lanCheckTexts(kFrameTestCode);
    for (int j = 0; j < 9; ++j) {
        // The frame carries CHL, the 32 digits of the challenge, a digest and the digit j between
        // the markers, and must read back for each of the nine texts.
        const QByteArray frame = buildLanChallenge(challenge, texts, j);
        ASSERT_TRUE(frame.startsWith("$BEG$CHL" + challenge) && frame.endsWith(QByteArray::number(j) + "$END$"));
        // Both markers have five bytes, so 10 bytes go and the body remains.
        const QByteArray body = frame.mid(5, frame.size() - 10);
        EXPECT_EQ(readLanChallenge(body, texts), challenge);
        // A terminal with another code gets an empty result, not a wrong challenge.
        EXPECT_EQ(readLanChallenge(body, lanCheckTexts(QStringLiteral("NMKJHGFEDCBA"))), QByteArray());
        QByteArray altered = body;
        // Byte 3 is the first digit of the challenge, after CHL. It is swapped for another hex
        // digit, so the form stays right and only the digest can tell.
        altered[3] = altered[3] == 'A' ? 'B' : 'A';
        EXPECT_EQ(readLanChallenge(altered, texts), QByteArray());
    }
}

TEST(LanPairingTest, CodesAndTheirTextsHaveTheirForm)
{
    const QString code = drawLanPairingCode();
    EXPECT_TRUE(isLanPairingCode(code)) << qPrintable(code);
    EXPECT_NE(drawLanPairingCode(), code);
    // Three ways to miss the form: a 0, which is not among the permitted characters, lower case,
    // and eleven characters in place of twelve.
    EXPECT_FALSE(isLanPairingCode(QStringLiteral("ABCDEFGHJKM0")));
    EXPECT_FALSE(isLanPairingCode(QStringLiteral("abcdefghjkmn")));
    EXPECT_FALSE(isLanPairingCode(QStringLiteral("ABCDEFGHJKM")));
    const LanCheckTexts texts = lanCheckTexts(code);
    const QRegularExpression form(QStringLiteral("^[0-9A-F]{23}$"));
    for (const QByteArray &text : texts)
        EXPECT_TRUE(form.match(QString::fromLatin1(text)).hasMatch()) << text.constData();
    // Another code must give other texts, or a terminal paired elsewhere would pass the digest
    // check.
    EXPECT_NE(texts, lanCheckTexts(drawLanPairingCode()));
}

TEST(LanAnswerTest, CarriesTheEchoTheDataAndADigestOfTheWholeAnswer)
{
    const LanCheckTexts texts = lanCheckTexts(kFrameTestCode);
    // Has the shape of a request's last 33 bytes, a digest and its k, which the answer repeats
    // right after the command.
    const QByteArray cmd = QByteArray(32, 'A') + "7";
    const QByteArray dat = toCp936(QStringLiteral("运动会↑ABCD↑4↑2026-05-02"));
    for (int j = 0; j < 9; ++j) {
        const QByteArray answer = buildLanAnswer("AUT", cmd, dat, texts, j);
        ASSERT_TRUE(answer.startsWith("$BEG$AUT" + cmd + dat));
        // The digest is made with text j over command, echo and data together. The digit j follows
        // outside it and tells the terminal which text to check with.
        EXPECT_TRUE(answer.endsWith(lanDigest(texts[size_t(j)], "AUT" + cmd + dat) + QByteArray::number(j) + "$END$"));
        // A request may come as several copies joined by this separator; an answer is sent as one.
        EXPECT_FALSE(answer.contains("$SP$"));
    }
    // The digest covers the command and the echo too: an answer is not good for another
    // request, nor as another command's.
    const QByteArray digest = buildLanAnswer("UCJ", cmd, dat, texts, 3).right(38).left(32);
    EXPECT_NE(buildLanAnswer("UCJ", QByteArray(32, 'B') + "7", dat, texts, 3).right(38).left(32), digest);
    EXPECT_NE(buildLanAnswer("SQL", cmd, dat, texts, 3).right(38).left(32), digest);
}

} // namespace
