// MD5 digests (RFC 1321) as 32 upper-case hex digits: of a text's code-page-936 bytes, of a
// byte array, and of a file. One instance is shared program-wide (AppContext::Md5Obj).
#pragma once
#include <QByteArray>
#include <QString>
#include <optional>

class MD5 {
public:
    // tempPathToTidy: the program's Temp folder; when the instance is released, the leftover
    // files it names in tidyTempFolder() are removed there. Empty: no tidying.
    explicit MD5(QString tempPathToTidy = {});
    ~MD5();
    MD5(const MD5 &) = delete;
    MD5 &operator=(const MD5 &) = delete;

    // Digest of a file's bytes, read in pieces so any size works. A file whose length is a
    // non-zero multiple of 64 is digested without its last 64 bytes: the digests this program
    // has always stored (entry workbook markers, converter file checks) were made that way.
    // No value when the file cannot be opened or read; *error then says why.
    std::optional<QString> FileMD5(const QString &fileName, QString *error = nullptr) const;
    // What FileMD5 gives for a file that holds these bytes (read once by a caller that needs
    // them anyway).
    QString FileBytesMD5(const QByteArray &bytes) const;
    // Digest of the text's code-page-936 bytes (a character without a GBK form counts as '?').
    QString DigestStrToHexStr(const QString &sourceString) const;
    // Digest of the bytes as they are.
    QString DigestByteToHexStr(const QByteArray &sByte) const;

    // Removes the files directly in tempPath with the extensions that temporary work leaves
    // behind (.txt, .rar, .exe, .~dat, .html); sub-folders and other files stay. Returns the
    // paths that could not be removed.
    static QStringList tidyTempFolder(const QString &tempPath);

private:
    QString m_tempPathToTidy;
};

// Equal without stopping at the first difference, so the time a comparison takes tells nothing
// of where a forged digest or a guessed password differs.
bool sameBytes(const QByteArray &a, const QByteArray &b);
