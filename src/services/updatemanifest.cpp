/*
 * Reads, verifies, writes and signs the text form of the update manifest. The reader bounds the
 * text, splits its last line off as the signature, verifies the exact bytes before it, and hands
 * these to the body parser, which takes the whole list or none of it. The writer builds the same
 * body, and signing appends the line that the reader splits off again. Both directions share the
 * header, the key words and the time format, so a change to one of these constants changes what is
 * written and what is accepted. No state is kept between calls.
 */
#include "services/updatemanifest.h"

#include <QRegularExpression>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {

// The reader compares the whole first line with this, so a text with another number after the word
// is refused.
const QByteArray manifestHeader = QByteArrayLiteral("LVMANIFEST 2");
const QByteArray signaturePrefix = QByteArrayLiteral("signature ");
const QByteArray foldersWord = QByteArrayLiteral("folders");
const QString manifestTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The deleters let each early return release the OpenSSL objects made so far.
struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// Its result converts to an empty optional of any type, so a reader can fail in one statement; a
// null error just drops the reason.
std::nullopt_t manifestFails(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

// Takes a text only when formatting the parsed time gives the same text back. "2024-02-30
// 10:00:00" names no real day and gives an invalid time, which callers test with isValid.
QDateTime manifestTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, manifestTimeFormat);
    return time.isValid() && time.toString(manifestTimeFormat) == text ? time : QDateTime();
}

// A folder the manifest keeps: one plain name that stays inside the program folder.
bool manifestFolderName(const QString &name)
{
    // "." and ".." would stand for the folder itself or its parent. The length counts UTF-16
    // units: 64 pass, 65 do not.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.size() > 64)
        return false;
    // A separator or a colon could lead to another folder or drive.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

// A whole number of bytes within the bound, written in plain digits only.
std::optional<qint64> manifestBytes(const QByteArray &text)
{
    // Twelve digits stay far inside qint64, so the conversion below cannot overflow; a sign, a
    // blank or an empty field does not match. 999999999999 passes here but exceeds the bound of
    // 2147483648 and is refused there.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    if (!digits.match(QString::fromLatin1(text)).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    return value <= UpdateFileMaxBytes ? std::optional<qint64>(value) : std::nullopt;
}

bool verifyEd25519(const QByteArray &message, const QByteArray &signature, const QByteArray &publicKey)
{
    // OpenSSL gets bare pointers, so the key length is settled before 32 bytes are read from it.
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    PkeyPtr key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char *>(publicKey.constData()), 32));
    MdCtxPtr ctx(EVP_MD_CTX_new());
    // Ed25519 hashes the message itself: the digest argument must be null, and the message goes in
    // with one call instead of piece by piece.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // The call gives 0 for a mismatch and may give a negative value for other errors, so the
    // result is compared with 1 and not used as a truth value.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                            size_t(message.size()))
        == 1;
}

} // namespace

QByteArray builtInUpdateKey()
{
    // The public half of the update service's signing key; its private half never enters the
    // source tree (tools/lvsign signs with a key file the publisher keeps).
    static const unsigned char key[32] = {0xb6, 0xd3, 0x56, 0xaa, 0x29, 0xd8, 0xc3, 0x84, 0xe3, 0x3a, 0x8f,
                                          0xec, 0xb9, 0x51, 0x77, 0x0a, 0x43, 0x16, 0x0e, 0x9a, 0xd5, 0xf1,
                                          0xaa, 0xd4, 0x2a, 0x3e, 0xec, 0xf0, 0x85, 0x39, 0x8a, 0x1d};
    return QByteArray(reinterpret_cast<const char *>(key), sizeof key);
}

// Compares both names exactly, case included. The pointer leads into files and holds only until
// that list changes or the manifest goes away.
const UpdateManifestFile *UpdateManifest::find(const QString &folder, const QString &name) const
{
    for (const UpdateManifestFile &file : files) {
        if (file.folder == folder && file.name == name)
            return &file;
    }
    return nullptr;
}

// Judges the form and not the origin, so a caller that needs a genuine list must go through
// readSignedManifest. The first bad line refuses the whole list.
std::optional<UpdateManifest> parseManifestBody(const QByteArray &body, QString *error)
{
    if (body.size() > UpdateManifestMaxBytes)
        return manifestFails(error, QStringLiteral("更新清单过大"));
    // The closing LF shows that the last line is whole. It is cut before the split, which would
    // otherwise yield an extra empty line.
    if (!body.endsWith('\n'))
        return manifestFails(error, QStringLiteral("更新清单不完整"));
    const QList<QByteArray> lines = body.left(body.size() - 1).split('\n');
    if (lines.size() < 2 || lines[0] != manifestHeader)
        return manifestFails(error, QStringLiteral("不是更新清单"));
    if (!lines[1].startsWith("issued "))
        return manifestFails(error, QStringLiteral("更新清单缺少发布时间"));
    UpdateManifest manifest;
    // 7 is the length of "issued " with its blank.
    manifest.issued = manifestTime(QString::fromLatin1(lines[1].mid(7)));
    if (!manifest.issued.isValid())
        return manifestFails(error, QStringLiteral("更新清单的发布时间无效"));
    // The third line names the folders kept, and stands there even when it names none.
    const QList<QByteArray> kept = lines.value(2).split('\t');
    // With only two lines value(2) is empty, and splitting that still gives one empty element, so
    // first() is valid and the comparison fails.
    if (kept.first() != foldersWord)
        return manifestFails(error, QStringLiteral("更新清单缺少文件夹一行"));
    for (qsizetype k = 1; k < kept.size(); ++k) {
        const QString name = QString::fromUtf8(kept[k]);
        // Decoding replaces malformed UTF-8, so encoding the name again and comparing reveals it.
        if (!manifestFolderName(name) || name.toUtf8() != kept[k] || manifest.folders.contains(name))
            return manifestFails(error, QStringLiteral("更新清单第 3 行的文件夹无效"));
        manifest.folders << name;
    }
    // Three lines stand before the files; a body of just these is a valid, empty list.
    if (lines.size() - 3 > UpdateManifestMaxFiles)
        return manifestFails(error, QStringLiteral("更新清单的文件过多"));
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        const QString lineText = QStringLiteral("更新清单第 %1 行无效").arg(i + 1);
        if (fields.size() != 6)
            return manifestFails(error, lineText);
        UpdateManifestFile file;
        file.folder = QString::fromUtf8(fields[0]);
        file.name = QString::fromUtf8(fields[1]);
        const std::optional<qint64> download = manifestBytes(fields[2]);
        const std::optional<qint64> installed = manifestBytes(fields[3]);
        file.sha256 = QByteArray::fromHex(fields[4]);
        file.time = manifestTime(QString::fromLatin1(fields[5]));
        // fromHex skips characters that are not hex digits, so the digest is encoded again and
        // compared; capital letters are accepted. An empty folder is allowed, an empty name is
        // not.
        if (file.name.isEmpty() || !download || !installed || fields[4].size() != 64 || file.sha256.size() != 32
            || file.sha256.toHex() != fields[4].toLower() || !file.time.isValid()
            || file.folder.toUtf8() != fields[0] || file.name.toUtf8() != fields[1])
            return manifestFails(error, lineText);
        // With two entries for one file, find would answer by their order.
        if (manifest.find(file.folder, file.name))
            return manifestFails(error, lineText + QStringLiteral("（重复的文件）"));
        file.downloadBytes = *download;
        file.installedBytes = *installed;
        manifest.files.append(file);
    }
    return manifest;
}

std::optional<UpdateManifest> readSignedManifest(const QByteArray &text, const QByteArray &publicKey, QString *error)
{
    if (text.size() > UpdateManifestMaxBytes)
        return manifestFails(error, QStringLiteral("更新清单过大"));
    // The signature line is the last one; everything before it is what was signed.
    QByteArray rest = text;
    // The LF after the signature line may be missing; no more than one is taken off.
    if (rest.endsWith('\n'))
        rest.chop(1);
    const qsizetype cut = rest.lastIndexOf('\n');
    if (cut < 0)
        return manifestFails(error, QStringLiteral("更新清单没有签名"));
    // The LF at the cut belongs to the signed bytes; without it the signature would not match.
    const QByteArray body = rest.left(cut + 1);
    const QByteArray signatureLine = rest.mid(cut + 1);
    if (!signatureLine.startsWith(signaturePrefix))
        return manifestFails(error, QStringLiteral("更新清单没有签名"));
    // A character outside the Base64 alphabet fails the decoding instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(signatureLine.mid(signaturePrefix.size()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !verifyEd25519(body, *decoded, publicKey))
        return manifestFails(error, QStringLiteral("更新清单的签名不符"));
    return parseManifestBody(body, error);
}

// Writes the values unchecked; names must hold no tab or LF, since these separate fields and
// lines.
QByteArray manifestBody(const UpdateManifest &manifest)
{
    QByteArray body = manifestHeader + '\n';
    body += "issued " + manifest.issued.toString(manifestTimeFormat).toLatin1() + '\n';
    body += foldersWord;
    for (const QString &folder : manifest.folders)
        body += '\t' + folder.toUtf8();
    body += '\n';
    for (const UpdateManifestFile &file : manifest.files) {
        body += file.folder.toUtf8() + '\t' + file.name.toUtf8() + '\t' + QByteArray::number(file.downloadBytes) + '\t'
              + QByteArray::number(file.installedBytes) + '\t' + file.sha256.toHex() + '\t'
              + file.time.toString(manifestTimeFormat).toLatin1() + '\n';
    }
    return body;
}

QByteArray signManifestBody(const QByteArray &plainBody, const QByteArray &privateKeyPem, QString *error)
{
    // What is signed is exactly what the reader takes as the body: every line, each ended.
    const QByteArray body = plainBody.endsWith('\n') ? plainBody : plainBody + '\n';
    // The BIO reads the PEM text in place, so privateKeyPem must outlive it.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(privateKeyPem.constData(), int(privateKeyPem.size())));
    PkeyPtr key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    // Other key types load from PEM as well, but the reader verifies Ed25519 alone.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        if (error)
            *error = QStringLiteral("not an Ed25519 private key in PEM form");
        return {};
    }
    MdCtxPtr ctx(EVP_MD_CTX_new());
    QByteArray signature(64, '\0');
    // Goes in as the room in the buffer and comes back as the length written.
    size_t length = size_t(signature.size());
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                          reinterpret_cast<const unsigned char *>(body.constData()), size_t(body.size()))
               != 1) {
        if (error)
            *error = QStringLiteral("signing failed");
        return {};
    }
    signature.resize(qsizetype(length));
    // The body ends with LF, so the signature starts a line of its own.
    return body + signaturePrefix + signature.toBase64() + '\n';
}

std::optional<UpdateKeyPair> makeUpdateKeyPair()
{
    PkeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key)
        return std::nullopt;
    UpdateKeyPair pair;
    // OpenSSL writes into this buffer, so it needs its full size beforehand.
    pair.publicKey.resize(32);
    size_t length = 32;
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char *>(pair.publicKey.data()), &length) != 1
        || length != 32)
        return std::nullopt;
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // Null cipher and password write the private key unencrypted.
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::nullopt;
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // Copies the text, as data points into memory that the BIO frees on return.
    pair.privatePem = QByteArray(data, size);
    return pair;
}
