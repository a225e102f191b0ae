// Sealed texts: a text enciphered under a key made from its own digest, with that digest in
// front, so that a damaged or altered text is recognised. This hides a value from casual
// reading (the master path in the registry); it protects nothing secret.
//
// The XOR-0x80 hex codecs: every byte with its top bit flipped, written as two upper-case hex
// digits. Two pairs, each the inverse of the other only: HexX80Encode / HexX80DecodeA (one byte
// per character) and HexX80EncodeB / HexX80Decode (UTF-16LE, two bytes per character).
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

// 32 hex digits of the text's digest, then the ciphertext of its UTF-16LE bytes in hex.
// Empty for an empty text (the cipher has nothing to frame).
QString SealStr(const QString &text);
// The plain text; no value when the text is not a sealed text or does not match its digest
// (wrong length, a non-hex digit, altered digits, a changed digest).
std::optional<QString> UnsealStr(const QString &sealed);

// Per byte of the text's code-page-936 form: the byte XOR 0x80 as two hex digits (ASCII texts
// give one pair per character).
QString HexX80Encode(const QString &text);
// Inverse of HexX80Encode. No value unless the text is pairs of upper-case hex digits.
std::optional<QString> HexX80DecodeA(const QString &hex);
// The text's UTF-16LE bytes, or the given bytes, each XOR 0x80 as two hex digits.
QString HexX80EncodeB(const QString &text);
QString HexX80EncodeB(const QByteArray &bytes);
// Inverse of HexX80EncodeB for texts. No value unless the text is pairs of upper-case hex
// digits making whole UTF-16 units.
std::optional<QString> HexX80Decode(const QString &hex);

// UTF-16LE bytes of a text (no byte-order mark, no terminator), and back; an odd last byte is
// left out.
QByteArray toUtf16Le(const QString &text);
QString fromUtf16Le(const QByteArray &bytes);
