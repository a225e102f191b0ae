// The request key and envelope of the online services, shared by the client and by whatever
// stands in for the services in tests: one place for the constants both sides must agree on.
#pragma once
#include <QString>
#include <functional>
#include <optional>

namespace ServiceKey {

// c = (t >> 16) * CodeMultiplier + Code; small enough that c fits in 32 bits for every Code.
inline constexpr qint64 CodeMultiplier = 40503;
// The ContentPar header carries ContentParBase - k, k = the low 16 bits of t.
inline constexpr qint64 ContentParBase = 91357;

// The four values one request carries: r, c and pu in the query, ContentPar as a header.
struct RequestKey {
    qint64 t = 0;
    qint64 c = 0;
    QString pu;
    QString contentPar;
};

// What a service reads back out of a request.
struct DecodedKey {
    qint64 code = 0;
    QString credential;
};

// Four upper-case hexadecimal digits per UTF-16 unit of text, each unit XOR the low 16 bits of key.
QString HexXorEnc(const QString &text, qint64 key);
// The inverse; a null text when hex is not whole groups of four hexadecimal digits.
QString HexXorDec(const QString &hex, qint64 key);

// Draws a tick (again, a millisecond later, while its low 16 bits are 0 or the credential does
// not decode back) and builds the key of one request.
RequestKey makeRequestKey(const std::function<qint64()> &tickMs, const std::function<void()> &waitOneMs,
                          qint64 code, const QString &credential);

// The service side: the request's code and credential, or nothing when the parts disagree.
std::optional<DecodedKey> decodeRequestKey(const QString &r, const QString &c, const QString &pu,
                                           const QString &contentPar);

// The envelope "<oData>" code "<br>" text "</oData>" of a reply. Code 0 means invalid, and the
// text then is "收到无效信息" with the whole reply.
struct ServiceReply {
    int code = 0;
    QString text;
};
ServiceReply ParseOData(const QString &reply);

} // namespace ServiceKey
