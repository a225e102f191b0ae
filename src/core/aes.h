// Rijndael with a 256-bit block and a 256-bit key (14 rounds, ECB) in the program's own
// framing. This is not AES: AES fixes the block at 128 bits. The framing and the ciphertext
// are those of the master database trailer and the sealed texts, so they must not change.
// One instance is shared program-wide (AppContext::AesObj).
#pragma once
#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>

// One Rijndael key schedule for Nb = 8 columns and Nk = 8 key words; enciphers and deciphers
// single 32-byte blocks in place.
class Rijndael256 {
public:
    static constexpr int BlockSize = 32;
    static constexpr int KeySize = 32;
    using Block = std::array<std::uint8_t, BlockSize>;
    using Key = std::array<std::uint8_t, KeySize>;

    explicit Rijndael256(const Key &key);
    void encryptBlock(std::uint8_t *block) const;
    void decryptBlock(std::uint8_t *block) const;

private:
    static constexpr int Rounds = 14;
    std::array<Block, Rounds + 1> m_roundKeys{};
};

// Framed message: 4-byte little-endian length L, the L message bytes, zero bytes up to the
// next multiple of 32. Key: the first 32 password bytes, completed with zero bytes.
class aES {
public:
    // The ciphertext of the framed message; empty when the message is empty (or too long for
    // the 32-bit length field).
    QByteArray EncryptData(const QByteArray &bytMessage, const QByteArray &bytPassword) const;
    // The message bytes; no value when the input is not whole blocks or the deciphered length
    // field does not fit it, which is what a wrong key or a damaged first block gives.
    std::optional<QByteArray> DecryptData(const QByteArray &bytIn, const QByteArray &bytPassword) const;
};
