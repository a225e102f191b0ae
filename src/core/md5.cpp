/*
 * Computes MD5 digests as upper-case hex for files, byte arrays and text, and clears leftover
 * temporary files when the object goes away. The two file digests leave out the last 64-byte block
 * when the length is an exact multiple of 64, so they differ there from the plain digest of the
 * same bytes. Text is turned into code page 936 bytes before it is hashed.
 */
#include "core/md5.h"
#include "core/codepage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtDebug>

namespace {

QString hexOf(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex().toUpper());
}

} // namespace

MD5::MD5(QString tempPathToTidy)
    : m_tempPathToTidy(std::move(tempPathToTidy))
{
}

MD5::~MD5()
{
    // QDir reads an empty path as the current directory, so without this test matching files there
    // would be deleted.
    if (m_tempPathToTidy.isEmpty())
        return;
    // Leftovers that cannot go now are tried again at the next exit; say which ones stayed.
    const QStringList kept = tidyTempFolder(m_tempPathToTidy);
    for (const QString &path : kept)
        qWarning() << "temporary file could not be removed:" << path;
}

std::optional<QString> MD5::FileMD5(const QString &fileName, QString *error) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    // The last 64 bytes are held back until the end of the file is known: they enter the
    // digest only when the length is not a multiple of 64.
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray pending;
    qint64 total = 0;
    constexpr qint64 kChunk = 1 << 16;
    for (;;) {
        const QByteArray chunk = file.read(kChunk);
        // An empty read means either the end or a failure; only the file's error state tells them
        // apart.
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                if (error)
                    *error = file.errorString();
                return std::nullopt;
            }
            break;
        }
        total += chunk.size();
        pending.append(chunk);
        if (pending.size() > 64) {
            // With 128 bytes, 64 are hashed here and the held 64 are dropped at the end; with 100,
            // 36 are hashed here and 64 later.
            hash.addData(QByteArrayView(pending).first(pending.size() - 64));
            pending.remove(0, pending.size() - 64);
        }
    }
    if (total % 64 != 0)
        hash.addData(pending);
    return hexOf(hash.result());
}

QString MD5::FileBytesMD5(const QByteArray &bytes) const
{
    // Must cut as FileMD5 does: 128 bytes hash as the first 64, 100 in full. Testing n > 0 keeps
    // first() from a negative length.
    const qsizetype n = bytes.size();
    return DigestByteToHexStr(n > 0 && n % 64 == 0 ? bytes.first(n - 64) : bytes);
}

QString MD5::DigestStrToHexStr(const QString &sourceString) const
{
    return DigestByteToHexStr(toCp936(sourceString));
}

QString MD5::DigestByteToHexStr(const QByteArray &sByte) const
{
    return hexOf(QCryptographicHash::hash(sByte, QCryptographicHash::Md5));
}

QStringList MD5::tidyTempFolder(const QString &tempPath)
{
    QStringList kept;
    const QDir dir(tempPath);
    if (!dir.exists())
        return kept;
    for (const char *pattern : {"*.txt", "*.rar", "*.exe", "*.~dat", "*.html"}) {
        // Subfolders are not entered.
        const QStringList names = dir.entryList({QString::fromLatin1(pattern)},
                                                QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            const QString path = dir.filePath(name);
            if (!QFile::remove(path))
                kept << path;
        }
    }
    return kept;
}

bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered without an early exit, so the time taken does not show where the
    // first one lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
