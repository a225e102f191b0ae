// The frames of the officials' terminals on the local network, as bytes: collecting them from a
// connection, checking a request before anything reads its data, and building an answer.
//
// A frame is "$BEG$" body "$END$". A request's body is its payload, or several identical copies
// of it joined by "$SP$"; the payload is CD (3 ASCII letters), DAT (code-page-936 text, maybe
// empty), a 32-digit digest and one digit k. An answer's payload is CD, the request's last 33
// bytes, the answer data, the answer's digest and one digit j. "$" is never the second byte of a
// code-page-936 character, so searching the bytes for the markers is exact.
//
// The digest is HMAC-SHA256 keyed with one of ten check texts, cut to 32 upper-case hex digits;
// the texts come from the pairing code the data service shows, so only a terminal given that
// code is answered. A plain digest of text and data could be extended by anyone holding one
// captured request; the keyed one cannot.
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

// Why a frame got no answer; None for a request that passed every check.
enum class LanRefusal { None, Copies, Short, Command, DigestForm, Digit, ControlByte, Encoding, Digest };

struct LanRequest {
    QByteArray cd;
    QByteArray dat; // code-page-936 bytes
    QByteArray cmd; // the last 33 bytes: digest and k, echoed in the answer
    int k = 0;
};

// Checks a frame's body before anything reads its data: identical copies, the payload's form
// (at least 36 bytes, one of the six commands, 32 upper-case hex digits, a digit k, no control
// byte but tab, CR and LF, code-page-936 text), then the digest against text k mod 9 in
// constant time. Fills *request only when it passes.
LanRefusal checkLanFrame(const QByteArray &body, const LanCheckTexts &texts, LanRequest *request);

// "$BEG$" CD cmd DAT digest j "$END$", the digest over DAT keyed with text j (0..8).
QByteArray buildLanAnswer(const QByteArray &cd, const QByteArray &cmd, const QByteArray &dat,
                          const LanCheckTexts &texts, int j);
