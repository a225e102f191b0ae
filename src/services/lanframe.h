// The frames of the officials' terminals on the local network, as bytes: collecting them from a
// connection, checking a request before anything reads its data, and building the server's
// frames (the challenge that opens a connection, and answers).
//
// A frame is "$BEG$" body "$END$". "$" is never the second byte of a code-page-936 character,
// so searching the bytes for the markers is exact.
//
// Every request is fresh and whole. As a connection opens, the server sends its challenge:
//     "CHL" challenge(32 upper-case hex digits, new for every connection) digest(32) j(1)
// with the digest over "CHL" and the challenge keyed with check text j (0..8), so the terminal
// knows it talks to a server of its pairing code. A request's body is its payload, or several
// identical copies of it joined by "$SP$"; the payload is
//     CD(3 ASCII letters) N(8 decimal digits) DAT(code-page-936 text, maybe empty) digest(32) k(1)
// where N numbers the connection's requests (each above the last one taken, from 1) and the
// digest covers the connection's challenge followed by CD, N and DAT, keyed with text k mod 9. A request
// sent again, on the same connection (N not above the last) or on another (another challenge,
// also after a restart), or with its command or number changed, fails its check. The request's
// last 33 bytes (digest and k) are its cmd. An answer's payload is
//     CD cmd(33, the request's) answer-data digest(32) j(1)
// with the digest over CD, cmd and the answer data keyed with text j (0..8): an answer belongs
// to the one request whose digest it echoes.
//
// Digests are HMAC-SHA256 cut to 32 upper-case hex digits; the ten check texts come from the
// pairing code the data service shows, so only a terminal given that code is answered. What
// each digest covers starts differently (a challenge's "CHL", a request's hex challenge, an
// answer's command letters), so no digest of one kind passes as another.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>

// The ten check texts a pairing code gives: text i is the first 23 upper-case hex digits of
// HMAC-SHA256 keyed with the code's bytes over the decimal digits of i. An empty code gives
// empty texts, and nothing checks against them.
using LanCheckTexts = std::array<QByteArray, 10>;
LanCheckTexts lanCheckTexts(const QString &pairingCode);

// 32 upper-case hex digits: HMAC-SHA256 keyed with the check text over the data.
QByteArray lanDigest(const QByteArray &checkText, const QByteArray &data);

// Twelve characters from an alphabet without look-alikes (no 0/O, 1/I/L), drawn from the
// system's random generator.
QString drawLanPairingCode();
// True for a code drawLanPairingCode could have given (case-sensitive).
bool isLanPairingCode(const QString &code);

// The challenge of one connection: 32 upper-case hex digits (128 bits) from the system's random
// generator.
inline constexpr int LanChallengeLength = 32;
QByteArray drawLanChallenge();
// A request's number N: this many decimal digits, 1 and above.
inline constexpr int LanCounterLength = 8;
inline constexpr qint64 LanMaxCounter = 99999999;

// "$BEG$" "CHL" challenge digest j "$END$".
QByteArray buildLanChallenge(const QByteArray &challenge, const LanCheckTexts &texts, int j);
// The challenge a server's first frame body carries, checked against the texts; "" when the
// body is no challenge of these texts.
QByteArray readLanChallenge(const QByteArray &body, const LanCheckTexts &texts);

// A request's digest: over the challenge, CD, N as its 8 digits and DAT.
QByteArray lanRequestDigest(const QByteArray &checkText, const QByteArray &challenge, qint64 counter,
                            const QByteArray &cd, const QByteArray &dat);
// N as the 8 digits a payload carries.
QByteArray lanCounterDigits(qint64 counter);

// Collects one connection's bytes into frames. Bytes before "$BEG$" are dropped; a frame is
// taken at its first "$END$". A terminal sends one request and waits for its answer, so bytes
// that follow a frame's end in the same read mean two requests sent together: both are dropped,
// as they always were taken as one that fails its check. A frame growing past the cap is an
// overflow: the reader empties and the connection is to be closed.
class LanFrameReader {
public:
    explicit LanFrameReader(int maxFrameBytes);

    struct Result {
        QList<QByteArray> frames; // bodies, without "$BEG$" and "$END$"
        int junkBytes = 0;        // bytes dropped outside any frame
        int droppedFrames = 0;    // frames dropped because more followed them in the same read
        bool overflow = false;
    };
    Result feed(const QByteArray &bytes);

    // A frame has begun and not ended yet.
    bool pending() const { return m_inFrame; }
    qsizetype buffered() const { return m_buffer.size(); }
    void reset();

private:
    int m_maxFrameBytes;
    QByteArray m_buffer;
    bool m_inFrame = false;
};

// The commands terminals may send.
bool isLanCommand(const QByteArray &cd);

// Why a frame got no answer; None for a request that passed every check. Stale: a well-made
// request of this connection whose number is not above the last one taken.
enum class LanRefusal { None, Copies, Short, Command, Counter, DigestForm, Digit, ControlByte, Encoding, Digest, Stale };

// What makes a request fresh on its connection: the challenge sent as it opened and the number
// of the last request taken on it (0 before the first).
struct LanFreshness {
    QByteArray challenge;
    qint64 lastCounter = 0;
};

struct LanRequest {
    QByteArray cd;
    qint64 counter = 0;
    QByteArray dat; // code-page-936 bytes
    QByteArray cmd; // the last 33 bytes: digest and k, echoed in the answer
    int k = 0;
};

// Checks a frame's body before anything reads its data: identical copies, the payload's form
// (at least 44 bytes, one of the six commands, 8 digits of N, 32 upper-case hex digits, a digit
// k, no control byte but tab, CR and LF, code-page-936 text), the digest against text k mod 9
// in constant time, and last that N is above the last one taken. Fills *request only when it
// passes; the caller then keeps request->counter as the connection's last.
LanRefusal checkLanFrame(const QByteArray &body, const LanCheckTexts &texts, const LanFreshness &freshness,
                         LanRequest *request);

// "$BEG$" CD cmd DAT digest j "$END$", the digest over CD, cmd and DAT keyed with text j (0..8).
QByteArray buildLanAnswer(const QByteArray &cd, const QByteArray &cmd, const QByteArray &dat,
                          const LanCheckTexts &texts, int j);
