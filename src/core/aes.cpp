/*
 * Turns messages into enciphered frames and back, using arithmetic in GF(2^8) and substitution
 * tables worked out at compile time. The constructor expands a key into fifteen round keys, which
 * both block routines then only read. EncryptData builds the whole frame first and enciphers it
 * block by block in place; DecryptData has to decipher before it can read the length that tells it
 * where the message ends.
 */
#include "core/aes.h"

#include <QtEndian>
#include <algorithm>
#include <limits>

namespace {

using u8 = std::uint8_t;

// Doubles a field element. The bit shifted out of the byte is folded back with 0x1B, so 0x80 gives
// 0x1B.
constexpr u8 xtime(u8 a)
{
    return static_cast<u8>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

// Multiplies by adding (XOR) the doublings of a that match the set bits of b: gmul(0x57, 0x13) is
// 0x57 ^ 0xAE ^ 0x07 = 0xFE.
constexpr u8 gmul(u8 a, u8 b)
{
    u8 product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return product;
}

constexpr u8 rotl8(u8 x, int n)
{
    return static_cast<u8>((x << n) | (x >> (8 - n)));
}

struct SBoxes {
    std::array<u8, 256> forward{};
    std::array<u8, 256> inverse{};
};

// The S-box from its definition: multiplicative inverse in GF(2^8), then the affine map.
constexpr SBoxes makeSBoxes()
{
    // Powers of the generator 3 give every non-zero element; x^-1 = 3^(255 - log x).
    std::array<u8, 256> exp{};
    std::array<u8, 256> log{};
    u8 x = 1;
    for (int i = 0; i < 255; ++i) {
        exp[i] = x;
        log[x] = static_cast<u8>(i);
        x = static_cast<u8>(x ^ xtime(x));
    }
    SBoxes boxes;
    for (int v = 0; v < 256; ++v) {
        // Zero has no inverse and maps to itself. The modulo matters for v = 1: its log is 0, and
        // index 255 was never filled, while index 0 holds the right value 1.
        const u8 inv = v == 0 ? 0 : exp[(255 - log[v]) % 255];
        const u8 s = static_cast<u8>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
        boxes.forward[v] = s;
        boxes.inverse[s] = static_cast<u8>(v);
    }
    return boxes;
}

constexpr SBoxes kBoxes = makeSBoxes();
static_assert(kBoxes.forward[0x00] == 0x63 && kBoxes.forward[0x53] == 0xED);

// Row r of the 8-column state moves left by kShift[r] columns.
constexpr int kShift[4] = {0, 1, 3, 4};
constexpr int Nb = 8;

using Block = Rijndael256::Block;

void addRoundKey(u8 *s, const Block &k)
{
    for (int i = 0; i < Nb * 4; ++i)
        s[i] ^= k[i];
}

void subBytes(u8 *s, const std::array<u8, 256> &box)
{
    for (int i = 0; i < Nb * 4; ++i)
        s[i] = box[s[i]];
}

// Byte r + 4c of a block is row r of column c.
void shiftRows(u8 *s, bool inverse)
{
    // Sources and targets overlap within a row, so the bytes are read from a copy.
    Block old;
    std::copy(s, s + Nb * 4, old.begin());
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < Nb; ++c) {
            // In row 2, column 6 takes its byte from column (6 + 3) % 8 = 1; the inverse writes it
            // back to column 1.
            const int from = (c + kShift[r]) % Nb;
            if (inverse)
                s[r + 4 * from] = old[r + 4 * c];
            else
                s[r + 4 * c] = old[r + 4 * from];
        }
}

// Each matrix row is the first one turned right by r, which the index (4 - r) % 4 produces: for
// kMix, row 1 is 1, 2, 3, 1.
void mixColumns(u8 *s, const u8 (&m)[4])
{
    for (int c = 0; c < Nb; ++c) {
        u8 *col = s + 4 * c;
        const u8 a[4] = {col[0], col[1], col[2], col[3]};
        for (int r = 0; r < 4; ++r)
            col[r] = gmul(a[0], m[(4 - r) % 4]) ^ gmul(a[1], m[(5 - r) % 4]) ^ gmul(a[2], m[(6 - r) % 4])
                     ^ gmul(a[3], m[(7 - r) % 4]);
    }
}

// First row of the circulant matrices of MixColumns and InvMixColumns.
constexpr u8 kMix[4] = {2, 3, 1, 1};
constexpr u8 kInvMix[4] = {14, 11, 13, 9};

Rijndael256::Key keyFrom(const QByteArray &password)
{
    Rijndael256::Key key{};
    std::copy_n(password.constData(), std::min<qsizetype>(password.size(), key.size()), key.begin());
    return key;
}

} // namespace

Rijndael256::Rijndael256(const Key &key)
{
    // Key expansion for Nk = 8: every eighth word is rotated, substituted and given a round
    // constant; the word four after it is substituted as well.
    constexpr int Nk = 8;
    // 8 * 15 = 120 words, one block-sized key for the start and one for each round.
    constexpr int words = Nb * (Rounds + 1);
    std::array<std::array<u8, 4>, words> w{};
    for (int i = 0; i < Nk; ++i)
        for (int j = 0; j < 4; ++j)
            w[i][j] = key[4 * i + j];
    u8 rcon = 1;
    for (int i = Nk; i < words; ++i) {
        std::array<u8, 4> t = w[i - 1];
        if (i % Nk == 0) {
            t = {kBoxes.forward[t[1]], kBoxes.forward[t[2]], kBoxes.forward[t[3]], kBoxes.forward[t[0]]};
            t[0] ^= rcon;
            // Fourteen constants are used (i = 8 to 112), so doubling passes 0x80 and goes on with
            // 0x1B.
            rcon = xtime(rcon);
        } else if (i % Nk == 4) {
            for (u8 &b : t)
                b = kBoxes.forward[b];
        }
        for (int j = 0; j < 4; ++j)
            w[i][j] = w[i - Nk][j] ^ t[j];
    }
    for (int round = 0; round <= Rounds; ++round)
        for (int c = 0; c < Nb; ++c)
            for (int j = 0; j < 4; ++j)
                m_roundKeys[round][4 * c + j] = w[round * Nb + c][j];
}

void Rijndael256::encryptBlock(u8 *block) const
{
    addRoundKey(block, m_roundKeys[0]);
    for (int round = 1; round <= Rounds; ++round) {
        subBytes(block, kBoxes.forward);
        shiftRows(block, false);
        // The last round leaves out the mixing; decryptBlock must skip it for the same round.
        if (round != Rounds)
            mixColumns(block, kMix);
        addRoundKey(block, m_roundKeys[round]);
    }
}

void Rijndael256::decryptBlock(u8 *block) const
{
    // Undoes the rounds from the last to the first, each step in reverse order.
    for (int round = Rounds; round >= 1; --round) {
        addRoundKey(block, m_roundKeys[round]);
        if (round != Rounds)
            mixColumns(block, kInvMix);
        shiftRows(block, true);
        subBytes(block, kBoxes.inverse);
    }
    addRoundKey(block, m_roundKeys[0]);
}

QByteArray aES::EncryptData(const QByteArray &bytMessage, const QByteArray &bytPassword) const
{
    // 35 is the 4 length bytes plus the 31 added for rounding up, so the padded total also fits 32
    // bits.
    constexpr qsizetype kMaxLength = std::numeric_limits<qint32>::max() - 35;
    const qsizetype length = bytMessage.size();
    if (length == 0 || length > kMaxLength)
        return {};
    // A message of 28 bytes fills one block exactly; 29 bytes need 64.
    const qsizetype total = (length + 4 + 31) / 32 * 32;
    QByteArray out(total, '\0');
    qToLittleEndian<qint32>(static_cast<qint32>(length), out.data());
    std::copy_n(bytMessage.constData(), length, out.data() + 4);
    const Rijndael256 cipher(keyFrom(bytPassword));
    auto *bytes = reinterpret_cast<u8 *>(out.data());
    for (qsizetype at = 0; at < total; at += Rijndael256::BlockSize)
        cipher.encryptBlock(bytes + at);
    return out;
}

std::optional<QByteArray> aES::DecryptData(const QByteArray &bytIn, const QByteArray &bytPassword) const
{
    const qsizetype total = bytIn.size();
    if (total == 0 || total % Rijndael256::BlockSize != 0)
        return std::nullopt;
    // Deciphering works in place, so it runs on a copy and leaves the caller's bytes alone.
    QByteArray frame = bytIn;
    const Rijndael256 cipher(keyFrom(bytPassword));
    auto *bytes = reinterpret_cast<u8 *>(frame.data());
    for (qsizetype at = 0; at < total; at += Rijndael256::BlockSize)
        cipher.decryptBlock(bytes + at);
    const qint32 length = qFromLittleEndian<qint32>(frame.constData());
    // The length is checked before the cut: a single block can hold 1 to 28 message bytes.
    if (length <= 0 || length > total - 4)
        return std::nullopt;
    return frame.mid(4, length);
}
