/*
 * Checks the block cipher Rijndael256 and, above it, the framed encryption of aES. The cipher is
 * driven directly with 32-byte blocks against published vectors in both directions, so a fault
 * there shows apart from any fault in the framing. The aES tests then cover the frame, which is a
 * 4-byte length field followed by the message and filled up to whole 32-byte blocks. They compare
 * it with stored ciphertexts, round trips, and wrong or damaged input that DecryptData must answer
 * with nullopt. Generated messages and passwords are fixed patterns, so each run sees the same
 * bytes.
 */
#include "core/aes.h"

#include <gtest/gtest.h>
#include <QtEndian>
#include <limits>

namespace {

QByteArray fromHex(const char *hex)
{
    // The class name must stay on this call: unqualified, it would find this helper again and
    // recurse without end.
    return QByteArray::fromHex(hex);
}

// The copy takes key.size() bytes whatever the size of the input, so the caller must pass at least
// that many. The vectors' keys are 64 hex digits, and cipherWithLengthField pads its password
// first.
Rijndael256::Key keyOf(const QByteArray &bytes)
{
    Rijndael256::Key key{};
    std::copy_n(bytes.constData(), key.size(), key.begin());
    return key;
}

// All three are hex text of 64 digits, one 32-byte block or key each. The plain and cipher texts
// must be in lower case, because they are compared as text with the output of toHex().
struct KnownAnswer {
    const char *key;
    const char *plain;
    const char *cipher;
};

// Published Rijndael vectors for a 256-bit block and a 256-bit key: B. Gladman's example
// vector and the NESSIE variable-key (set 1) and variable-text (set 2) vectors.
const KnownAnswer kKnownAnswers[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
     "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
     "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
    {"8000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "e62abce069837b65309be4eda2c0e149fe56c07b7082d3287f592c4a4927a277"},
    {"4000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "1f00b4dd622c0b2951f25970b0ed47a65f513112daca242b5292ca314917bf94"},
    {"2000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "2aa9f4be159f9f8777561281c1cc4fcd7435e6e855e222426c309838abd5ffee"},
    {"1000000000000000000000000000000000000000000000000000000000000000",
     "0000000000000000000000000000000000000000000000000000000000000000",
     "b4adf28c3a85c337aa3150e3032b941aa49f12f911221dd91a62919cad447cfb"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "8000000000000000000000000000000000000000000000000000000000000000",
     "159a08e46e616e6e9978502010daff922eb362e77dcaaf02eaeb7354eb8b8dba"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "4000000000000000000000000000000000000000000000000000000000000000",
     "2756ddecd7558b198962f092d7ba3eef45d9e287380aab8e852658092aa9dfa1"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "2000000000000000000000000000000000000000000000000000000000000000",
     "87b829fb7b0c16c408151d323fcb8b56ebc0573747d46c2b47bfd533ed3273c9"},
    {"0000000000000000000000000000000000000000000000000000000000000000",
     "1000000000000000000000000000000000000000000000000000000000000000",
     "db462eec713d4cc89607dca35c4fe6e8d618c8bdacd3dd1c0a1b14e6ca8c23c6"},
};

} // namespace

TEST(Rijndael256, ReproducesThePublishedVectors)
{
    for (const KnownAnswer &v : kKnownAnswers) {
        const Rijndael256 cipher(keyOf(fromHex(v.key)));
        QByteArray block = fromHex(v.plain);
        cipher.encryptBlock(reinterpret_cast<std::uint8_t *>(block.data()));
        EXPECT_EQ(block.toHex(), QByteArray(v.cipher)) << v.key << " " << v.plain;
        // Deciphers the block just produced, in the same buffer, so this also shows that the two
        // directions undo each other in place.
        cipher.decryptBlock(reinterpret_cast<std::uint8_t *>(block.data()));
        EXPECT_EQ(block.toHex(), QByteArray(v.plain)) << v.key << " " << v.plain;
    }
}

TEST(Rijndael256, ReproducesTheThousandFoldVector)
{
    // NESSIE set 1 vector 0, enciphered 1000 times over: every round key and table entry used
    // many times.
    const Rijndael256 cipher(keyOf(fromHex(kKnownAnswers[1].key)));
    // The zero block is also the plaintext of kKnownAnswers[1], so the first pass gives that
    // entry's ciphertext and the other 999 build on it. An entry inserted ahead of it would change
    // the key used here.
    QByteArray block(Rijndael256::BlockSize, '\0');
    // Taken once for both loops: the pointer stays valid because nothing resizes or copies the
    // array in between.
    auto *bytes = reinterpret_cast<std::uint8_t *>(block.data());
    for (int i = 0; i < 1000; ++i)
        cipher.encryptBlock(bytes);
    EXPECT_EQ(block.toHex(), QByteArray("16990d2f01f21a61678538bd10f1f231a1dcb8d4e73cddf6a33b5b5fa2368e14"));
    for (int i = 0; i < 1000; ++i)
        cipher.decryptBlock(bytes);
    EXPECT_EQ(block, QByteArray(Rijndael256::BlockSize, '\0'));
}

namespace {

// Hex text again, but of varying length: messages of 1, 28, 29 and 33 bytes give ciphertexts of
// 32, 32, 64 and 64 bytes.
struct FramedCase {
    const char *message;
    const char *password;
    const char *cipher;
};

// EncryptData results computed once with an independent implementation (libmcrypt's
// "rijndael-256" in ECB mode over the framed message, key zero-filled or cut to 32 bytes).
// They also pin the byte format of the database trailer and the sealed texts.
const FramedCase kFramedCases[] = {
    {"41", "6b", "6e0323a6764a373967ca27dc967686669138c8873a7620aec85eb5bc1c3d4bbd"},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c",
     "41006200330024006b00640039002100780051003200230070004c00",
     "76ad9283fea779865c8520af42063a8921b023edd93a1a2ca18003e873349372"},
    {"6465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f80",
     "c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedfe0e1e2e3e4e5e6e7e8e9eaebecedeeef",
     "55591979e9f88d590ffa9d17aed80548e63f1a66c7dafe6cced281c9289f43f3"
     "29bd5c46fc825bbb0443c7ae7f7f1ecfb38bd5617b8c4be7a8c1dc4cbc340d40"},
    {"00254a6f94b9de03284d7297bce1062b50759abfe4092e53789dc2e70c31567ba0", "",
     "6a64eef6f595bdac6b34428bd811d56605f6c73183d804da1be87a610962ab1e"
     "0791c724b8375e2dfd5df82e3e0fc2af7b634db90ae7d3c4cc1761ed66e759c8"},
};

// Bytes count up from 0xA0, so no two are alike at the lengths used here and a shifted or
// shortened plaintext cannot compare equal.
QByteArray message(int length)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(0xA0 + i);
    return bytes;
}

// Every byte is non-zero up to the longest length used, 40, where the last is 0x30 + 39 * 3 =
// 0xA5. Lengths up to 32 therefore give different keys even after zero filling, and each shorter
// password is a prefix of the longer ones.
QByteArray password(int length)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(0x30 + i * 3);
    return bytes;
}

// A ciphertext whose first block deciphers to the given length field.
QByteArray cipherWithLengthField(qint32 length, int blocks, const QByteArray &pw)
{
    QByteArray frame(blocks * Rijndael256::BlockSize, '\0');
    qToLittleEndian<qint32>(length, frame.data());
    // Pads with zeros or cuts to 32 bytes, the same key rule aES follows; otherwise DecryptData
    // could not open the frame with the same password.
    const Rijndael256 cipher(keyOf(pw.leftJustified(32, '\0', true)));
    for (int at = 0; at < frame.size(); at += Rijndael256::BlockSize)
        cipher.encryptBlock(reinterpret_cast<std::uint8_t *>(frame.data() + at));
    return frame;
}

} // namespace

TEST(Aes, FramedMessagesMatchTheIndependentOracle)
{
    const aES aes;
    for (const FramedCase &c : kFramedCases) {
        const QByteArray msg = fromHex(c.message);
        const QByteArray cipher = aes.EncryptData(msg, fromHex(c.password));
        EXPECT_EQ(cipher.toHex(), QByteArray(c.cipher)) << msg.size();
        // Starts from the stored ciphertext, not from the one just made, so deciphering is judged
        // on its own even when enciphering fails.
        EXPECT_EQ(aes.DecryptData(fromHex(c.cipher), fromHex(c.password)), msg) << msg.size();
    }
}

TEST(Aes, RoundTripsEveryMessageSizeAndKeyLength)
{
    const aES aes;
    // Each size is the message plus 4 bytes rounded up to a multiple of 32: 28 + 4 fills one block
    // exactly, 29 + 4 = 33 needs two, and 61 + 4 = 65 needs three.
    struct Size { int message; int cipher; } sizes[] = {{1, 32}, {28, 32}, {29, 64}, {33, 64}, {60, 64}, {61, 96}};
    for (const Size &s : sizes)
        for (int keyLength = 0; keyLength <= 40; ++keyLength) {
            const QByteArray cipher = aes.EncryptData(message(s.message), password(keyLength));
            EXPECT_EQ(cipher.size(), s.cipher) << s.message;
            EXPECT_EQ(aes.DecryptData(cipher, password(keyLength)), message(s.message))
                << s.message << " " << keyLength;
        }
}

TEST(Aes, KeyIsTheFirst32PasswordBytesZeroFilled)
{
    const aES aes;
    const QByteArray msg = message(29);
    // Shorter passwords are completed with zero bytes.
    EXPECT_EQ(aes.EncryptData(msg, "key"), aes.EncryptData(msg, QByteArray("key\0\0\0", 6)));
    EXPECT_EQ(aes.EncryptData(msg, {}), aes.EncryptData(msg, QByteArray(32, '\0')));
    // Bytes past the 32nd do not count; the 32nd does.
    const QByteArray longPw = password(40);
    EXPECT_EQ(aes.EncryptData(msg, longPw), aes.EncryptData(msg, longPw.left(32) + "other"));
    QByteArray changed32nd = longPw;
    // The pattern's own byte here is 0x30 + 31 * 3 = 0x8D, so 'x' really changes the key.
    changed32nd[31] = 'x';
    EXPECT_NE(aes.EncryptData(msg, longPw), aes.EncryptData(msg, changed32nd));
}

TEST(Aes, EqualFrameBlocksGiveEqualCipherBlocks)
{
    // Frame blocks 1 and 2 hold message bytes 28..59 and 60..91.
    const QByteArray block = message(32);
    const QByteArray msg = message(28) + block + block;
    const QByteArray cipher = aES().EncryptData(msg, password(32));
    // Must stop the test on a wrong size: mid() past the end gives empty arrays, which would
    // compare equal below.
    ASSERT_EQ(cipher.size(), 96);
    EXPECT_EQ(cipher.mid(32, 32), cipher.mid(64, 32));
    EXPECT_NE(cipher.mid(0, 32), cipher.mid(32, 32));
}

TEST(Aes, EmptyMessageIsNotEnciphered)
{
    // An empty result cannot be turned back into an empty message, since DecryptData reports empty
    // input as a failure.
    EXPECT_TRUE(aES().EncryptData({}, password(32)).isEmpty());
}

TEST(Aes, WrongKeysAndDamageAreReportedAsFailures)
{
    const aES aes;
    for (int length : {1, 28, 29, 33}) {
        const QByteArray cipher = aes.EncryptData(message(length), password(14));
        // 13 and 15 are the nearest neighbours of the right length 14, differing from its key in a
        // single byte.
        for (int keyLength : {0, 13, 15, 32})
            EXPECT_EQ(aes.DecryptData(cipher, password(keyLength)), std::nullopt) << length << " " << keyLength;
        // Any bit flipped in the first block garbles the length field.
        for (int bit = 0; bit < 256; bit += 37) {
            QByteArray damaged = cipher;
            // The step of 37 spreads seven flips over the first 32 bytes; bit 37, for example, is
            // bit 5 of byte 4.
            damaged[bit / 8] = static_cast<char>(damaged[bit / 8] ^ (1 << (bit % 8)));
            EXPECT_EQ(aes.DecryptData(damaged, password(14)), std::nullopt) << length << " bit " << bit;
        }
        // Not whole blocks.
        EXPECT_EQ(aes.DecryptData(cipher.chopped(1), password(14)), std::nullopt);
        EXPECT_EQ(aes.DecryptData(cipher + 'x', password(14)), std::nullopt);
    }
    EXPECT_EQ(aes.DecryptData({}, password(14)), std::nullopt);
}

TEST(Aes, LengthFieldMustFitTheFrame)
{
    const aES aes;
    const QByteArray pw = password(20);
    // A length fits from 1 to blocks * 32 - 4, so up to 28 in one block and 60 in two. It need not
    // fill the frame: 1 in two blocks is accepted.
    struct Case { qint32 length; int blocks; bool fits; } cases[] = {
        {0, 1, false}, {-1, 1, false}, {std::numeric_limits<qint32>::min(), 1, false},
        {28, 1, true}, {29, 1, false}, {60, 2, true}, {61, 2, false}, {1, 2, true},
    };
    for (const Case &c : cases) {
        const std::optional<QByteArray> plain = aes.DecryptData(cipherWithLengthField(c.length, c.blocks, pw), pw);
        EXPECT_EQ(plain.has_value(), c.fits) << c.length << " in " << c.blocks;
        // A failed EXPECT does not end the test, so the value is read only when there is one.
        if (plain)
            EXPECT_EQ(plain->size(), c.length);
    }
}
