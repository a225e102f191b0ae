// Bytes that no two offsets of a short stretch share, so that a part cut, dropped or joined in
// the wrong order shows in a comparison.
#pragma once
#include <QByteArray>

inline QByteArray patternedBytes(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + i / 509) & 0xFF);
    return bytes;
}
