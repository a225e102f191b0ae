// lvsign: signs the update service's manifest.
//   lvsign --key <private key PEM file> <manifest body> <signed manifest>
//   lvsign --new-key <private key PEM file to write>   (prints the public key as C bytes)
// The private key stays with the publisher; the program holds only the public half
// (builtInUpdateKey in src/services/updatemanifest.cpp).
#include "services/updatemanifest.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

int lvsignFail(const QString &why)
{
    std::fprintf(stderr, "lvsign: %s\n", qPrintable(why));
    return 1;
}

bool lvsignRead(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool lvsignWrite(const QString &path, const QByteArray &bytes, bool secret)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (secret)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QStringLiteral("--new-key")) {
        const std::optional<UpdateKeyPair> pair = makeUpdateKeyPair();
        if (!pair || !lvsignWrite(args[1], pair->privatePem, true))
            return lvsignFail(QStringLiteral("cannot make or write the key"));
        QStringList bytes;
        for (const char b : pair->publicKey)
            bytes << QStringLiteral("0x%1").arg(quint8(b), 2, 16, QLatin1Char('0'));
        std::printf("%s\n", qPrintable(bytes.join(QStringLiteral(", "))));
        return 0;
    }
    if (args.size() != 4 || args[0] != QStringLiteral("--key"))
        return lvsignFail(QStringLiteral("usage: lvsign --key <key.pem> <body> <signed> | lvsign --new-key <key.pem>"));
    QByteArray key;
    QByteArray body;
    if (!lvsignRead(args[1], &key))
        return lvsignFail(QStringLiteral("cannot read the key file"));
    if (!lvsignRead(args[2], &body))
        return lvsignFail(QStringLiteral("cannot read the manifest body"));
    QString error;
    if (!parseManifestBody(body.endsWith('\n') ? body : body + '\n', &error))
        return lvsignFail(QStringLiteral("the body is no manifest: ") + error);
    const QByteArray text = signManifestBody(body, key, &error);
    if (text.isEmpty())
        return lvsignFail(error);
    if (!lvsignWrite(args[3], text, false))
        return lvsignFail(QStringLiteral("cannot write the signed manifest"));
    return 0;
}
