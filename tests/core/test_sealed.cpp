/*
 * Checks two text encodings and the UTF-16LE conversion. A sealed text is 32 hex digits of digest
 * followed by the enciphered text in blocks of 64 digits; UnsealStr gives the text back or nullopt
 * when anything in it does not fit. The HexX80 functions write bytes as hex pairs with the top bit
 * flipped, one pair of functions over GBK bytes and the other over UTF-16LE. The tests compare
 * with fixed values first, then go there and back, and then feed in damaged texts.
 */
#include "core/sealed.h"

#include <gtest/gtest.h>

namespace {

// A plain text in UTF-8 and the exact digits it must seal to.
struct SealedCase {
    const char *text;
    const char *sealed;
};

// Sealed texts computed once outside this program (MD5 of the GBK bytes, libmcrypt's
// "rijndael-256" over the framed UTF-16LE text): values stored by earlier versions must keep
// unsealing.
const SealedCase kSealedCases[] = {
    {"A", "7FC56270E7A70FA81A5935B72EACBE292DBE5D5AB07E1E777CAFCB7B9DCB1E0801612D33E3BCC4BFAC66771C5C06EB0A"},
    {"第一届田径运动会",
     "1F8D4E15EF8491B6D4791EB863CE8875CA7C2EA521D049E509C2AD1F3D227C322FF2B10BC21BFF1544194982ED9D4B32"},
    {"<zevinfo>/opt/meet/ZAZOzovTFDB.ZD",
     "C2196B1554750732A7A27801E3EA3A6D3BCC14B3C3D51E8A7C8054C767D7D8FDBBFB8A61C6675D016A3F11CB79FB95E9"
     "741B4423EAC390C1095FB3B405E354BCD981B491B4DB251326979638044586A0344F119576D2A6FCB9564071BD5DA785"
     "E637BDB85803CDCA293CCE29E4A7E381"},
};

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(Sealed, MatchesTextsSealedElsewhere)
{
    for (const SealedCase &c : kSealedCases) {
        // Both directions are compared with the fixed value; a round trip alone would still pass
        // if the two functions changed together.
        EXPECT_EQ(SealStr(text(c.text)), text(c.sealed)) << c.text;
        EXPECT_EQ(UnsealStr(text(c.sealed)), text(c.text)) << c.text;
    }
}

TEST(Sealed, RoundTripsAndHasTheLengthOfItsBlocks)
{
    // The block is 32 bytes. 14 characters are 28 bytes and fit one block with their framing,
    // giving 32 + 64 = 96 digits; 15 are 30 bytes and need a second, giving 160. 200 characters
    // are 400 bytes and take 13 blocks: 32 + 13 * 64 = 864.
    struct Case { int length; int sealedLength; } cases[] = {{1, 96}, {14, 96}, {15, 160}, {30, 160}, {200, 864}};
    for (const Case &c : cases)
        for (const QString &unit : {QStringLiteral("z"), QStringLiteral("田")}) {
            // The differing last character shows up a text cut short or padded. At length 1 the
            // text is just "9".
            const QString plain = unit.repeated(c.length - 1) + QStringLiteral("9");
            const QString sealed = SealStr(plain);
            EXPECT_EQ(sealed.size(), c.sealedLength) << c.length;
            EXPECT_EQ(UnsealStr(sealed), plain) << c.length;
            EXPECT_EQ(SealStr(plain), sealed) << "no random part";
        }
}

TEST(Sealed, EveryChangedDigitIsRefused)
{
    const QString sealed = text(kSealedCases[0].sealed);
    const QString digits = QStringLiteral("0123456789ABCDEF");
    // 96 positions with 15 other digits each make 1440 altered texts, in the digest as well as in
    // the enciphered part.
    for (qsizetype at = 0; at < sealed.size(); ++at)
        for (QChar digit : digits) {
            if (digit == sealed[at])
                continue;
            QString changed = sealed;
            changed[at] = digit;
            EXPECT_EQ(UnsealStr(changed), std::nullopt) << "position " << at;
        }
}

TEST(Sealed, CaseOfDigitsCountsOnlyInTheDigest)
{
    const QString sealed = text(kSealedCases[2].sealed);
    // The digest is compared as text, so its letters must be upper case, while the enciphered
    // digits are read as hex numbers in either case.
    EXPECT_EQ(UnsealStr(sealed.left(32) + sealed.mid(32).toLower()), text(kSealedCases[2].text));
    EXPECT_EQ(UnsealStr(sealed.left(32).toLower() + sealed.mid(32)), std::nullopt);
}

TEST(Sealed, MalformedTextsAreRefused)
{
    const QString sealed = text(kSealedCases[0].sealed);
    const QString malformed[] = {
        {},
        sealed.left(31),
        sealed.left(32),                   // a digest and nothing to decipher
        sealed.left(34),                   // not a whole block
        sealed.chopped(1),                 // half a pair
        sealed.chopped(2) + QStringLiteral("0G"),
        sealed + QStringLiteral(" "),
        SealStr(QStringLiteral("other")).left(32) + sealed.mid(32), // another text's digest
    };
    for (const QString &t : malformed)
        EXPECT_EQ(UnsealStr(t), std::nullopt) << t.toStdString();
    // An empty text seals to an empty text, which UnsealStr refuses, so this one value does not
    // survive the way there and back.
    EXPECT_TRUE(SealStr({}).isEmpty());
}

TEST(HexX80, EncodersGiveTheKnownForms)
{
    // "2" is byte 32, and 32 xor 80 gives B2.
    EXPECT_EQ(HexX80Encode(QStringLiteral("2008")), QStringLiteral("B2B0B0B8"));
    // The second form works on UTF-16LE: "A" is 41 00 and becomes C1 80.
    EXPECT_EQ(HexX80EncodeB(QStringLiteral("A")), QStringLiteral("C180"));
    // Bytes that already have the top bit lose it, 80 becoming 00, so the bit is flipped and not
    // merely set. The length is given because the data begins with a NUL.
    EXPECT_EQ(HexX80EncodeB(QByteArray("\x00\x7F\x80\xFF", 4)), QStringLiteral("80FF007F"));
    EXPECT_EQ(HexX80Encode({}), QString());
}

TEST(HexX80, EachPairInvertsItself)
{
    EXPECT_EQ(HexX80DecodeA(QStringLiteral("B2B0B0B8")), QStringLiteral("2008"));
    EXPECT_EQ(HexX80Decode(QStringLiteral("C180")), QStringLiteral("A"));
    for (const QString &t : {QStringLiteral("20240315 08:30:00"), QStringLiteral("成绩册|4×100米"), QString()}) {
        // The "?" keeps a refusal apart from the empty text, which must decode to an empty text.
        EXPECT_EQ(HexX80DecodeA(HexX80Encode(t)).value_or(QStringLiteral("?")), t);
        EXPECT_EQ(HexX80Decode(HexX80EncodeB(t)).value_or(QStringLiteral("?")), t);
    }
    // A Chinese character takes its two GBK bytes in the one-byte pair.
    EXPECT_EQ(HexX80Encode(QStringLiteral("中")), QStringLiteral("5650"));
}

TEST(HexX80, DecodersTakeOnlyPairsOfUpperCaseDigits)
{
    // In turn: lower case, an odd number of digits, a blank between pairs, and a letter that is no
    // hex digit.
    for (const QString &bad : {QStringLiteral("b2b0"), QStringLiteral("B2B"), QStringLiteral("B2 B0"), QStringLiteral("G0")}) {
        EXPECT_EQ(HexX80DecodeA(bad), std::nullopt) << bad.toStdString();
        EXPECT_EQ(HexX80Decode(bad), std::nullopt) << bad.toStdString();
    }
    // Half a UTF-16 unit.
    EXPECT_EQ(HexX80Decode(QStringLiteral("C180C1")), std::nullopt);
}

TEST(Utf16Le, KeepsEveryCodeUnit)
{
    // A text converter may drop a leading U+FEFF as a byte order mark and replace a lone surrogate
    // such as D800; both must pass unchanged.
    const QString t = QString(QChar(0xFEFF)) + QStringLiteral("田A") + QChar(0xD800);
    EXPECT_EQ(toUtf16Le(t), QByteArray("\xFF\xFE\x30\x75\x41\x00\x00\xD8", 8));
    EXPECT_EQ(fromUtf16Le(toUtf16Le(t)), t);
}
