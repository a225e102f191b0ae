/*
 * Encodes text with libqrencode and paints the resulting module grid into an 8-bit grayscale
 * image.
 */
#include "platform/qrimage.h"

#include <qrencode.h>

#include <algorithm>

QImage qrCodeImage(const QString &text, int scale, QString *error)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits.
    QRcode *code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!code) {
        if (error)
            *error = QStringLiteral("the text cannot be put into a QR code (%1 bytes)").arg(utf8.size());
        return {};
    }
    constexpr int quiet = 4;
    scale = std::max(scale, 1);
    // The quiet zone counts on both sides: 21 modules at scale 3 give (21 + 8) * 3 = 87 pixels.
    const int side = (code->width + 2 * quiet) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    // Only the lowest bit of a module's byte means black; the higher bits are flags.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                for (int dy = 0; dy < scale; ++dy) {
                    uchar *line = image.scanLine((y + quiet) * scale + dy);
                    std::fill_n(line + (x + quiet) * scale, scale, uchar(0));
                }
    QRcode_free(code);
    return image;
}
