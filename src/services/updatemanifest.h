// The signed list of update files the update service publishes beside its file list. Nothing
// the updater downloads is installed unless this list names it with its size and digest, and
// the list itself is taken only with a valid Ed25519 signature of the program's own key.
//
// The text (UTF-8, lines ended by LF):
//   LVMANIFEST 2
//   issued yyyy-mm-dd hh:mm:ss
//   folders [TAB <folder> TAB <folder> ...]
//   <folder> TAB <name> TAB <download bytes> TAB <installed bytes> TAB <sha-256 hex> TAB <time>
//   ...
//   signature <base64 of the signature of every byte before this line>
// The name is as listed (sub-folder "|" name, transfer suffix kept); the digest and the installed
// size are of the file as installed (a ".ZIP" download unpacked). The folders line names the
// service's folders that stand for sub-folders of the program folder of the same name: it, and
// not the file list's own unsigned field, decides where a file goes (LvLocalPath).
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The program's own public key (32 bytes) of the update service's signatures.
QByteArray builtInUpdateKey();

struct UpdateManifestFile {
    QString folder;
    QString name;
    qint64 downloadBytes = 0;
    qint64 installedBytes = 0;
    QByteArray sha256;      // 32 bytes
    QDateTime time;         // local time, whole seconds
};

struct UpdateManifest {
    QDateTime issued;
    QStringList folders;    // the service's folders kept as sub-folders of the program folder
    QList<UpdateManifestFile> files;
    // The file listed as folder and name, or null.
    const UpdateManifestFile *find(const QString &folder, const QString &name) const;
};

// The most bytes a manifest may have; it is downloaded with this bound.
constexpr qint64 UpdateManifestMaxBytes = 1 << 20;
// The most files one manifest may name, and the largest file it may announce.
constexpr int UpdateManifestMaxFiles = 10000;
constexpr qint64 UpdateFileMaxBytes = qint64(1) << 31;

// Reads a manifest whose signature verifies with publicKey. Nothing is read of a text whose
// signature does not verify; error says why ("签名不符" …).
std::optional<UpdateManifest> readSignedManifest(const QByteArray &text, const QByteArray &publicKey,
                                                 QString *error = nullptr);

// The body's reader alone (the lines before the signature), once the signature verified; the
// fuzz target drives it directly, as no fuzzed text carries a valid signature.
std::optional<UpdateManifest> parseManifestBody(const QByteArray &body, QString *error = nullptr);

// Signs a manifest body (every line up to the signature line) with an Ed25519 private key in
// PEM form, and returns the whole signed text; empty when the key cannot be used.
QByteArray signManifestBody(const QByteArray &body, const QByteArray &privateKeyPem, QString *error = nullptr);

// Writes the body of a manifest in the form above, for the signing tool and the tests.
QByteArray manifestBody(const UpdateManifest &manifest);

// A new Ed25519 key pair: the private key as PEM and the raw 32-byte public key. For the signing
// tool's key generation and the tests, which never keep a private key in the source tree.
struct UpdateKeyPair {
    QByteArray privatePem;
    QByteArray publicKey;
};
std::optional<UpdateKeyPair> makeUpdateKeyPair();
