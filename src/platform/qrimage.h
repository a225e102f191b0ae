// QR codes drawn as pictures: for documents and for windows that show an address to scan.
#pragma once
#include <QImage>
#include <QString>

// The QR code (error level M) of the UTF-8 bytes of text: black modules of scale × scale
// pixels on white, with the standard quiet zone of four modules. A null image when the text
// does not fit into a QR code; error then says why.
QImage qrCodeImage(const QString &text, int scale, QString *error = nullptr);
