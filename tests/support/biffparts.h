// .xls files put together by hand, for the workbook reader's tests and its fuzz target: BIFF8
// records, and a compound file holding them as its Workbook stream. Header only, so that the
// fuzz target can use it without the test library.
#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QtEndian>

#include <algorithm>

inline QByteArray biffLe16(quint16 value)
{
    QByteArray out(2, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

inline QByteArray biffLe32(quint32 value)
{
    QByteArray out(4, '\0');
    qToLittleEndian(value, out.data());
    return out;
}

// One record: its type, its length and its data.
inline QByteArray biffRecordOf(quint16 type, const QByteArray &data)
{
    return biffLe16(type) + biffLe16(quint16(data.size())) + data;
}

// A string's characters as BIFF8 stores them: one byte each when all fit (flag 0), else
// UTF-16 (flag 1); with the flag byte in front.
inline QByteArray biffCharsOf(const QString &text)
{
    const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
    QByteArray out(1, wide ? '\x01' : '\x00');
    for (const QChar c : text)
        out += wide ? biffLe16(c.unicode()) : QByteArray(1, char(c.unicode()));
    return out;
}

// A string with a 16-bit length, as in LABEL, FORMAT and the shared-string table.
inline QByteArray biffStringOf(const QString &text)
{
    return biffLe16(quint16(text.size())) + biffCharsOf(text);
}

// The row, column (both from 0) and cell format that start every cell record.
inline QByteArray biffCellOf(quint16 row, quint16 column, quint16 format = 0)
{
    return biffLe16(row) + biffLe16(column) + biffLe16(format);
}

// A Workbook stream: the globals (BOF, the given records, one BOUNDSHEET for each sheet, EOF),
// then each sheet's records between a BOF and an EOF of its own.
inline QByteArray biffWorkbookStreamOf(const QByteArray &globalRecords, const QList<QPair<QString, QByteArray>> &sheets)
{
    const auto bof = [](quint16 type) { return biffRecordOf(0x0809, biffLe16(0x0600) + biffLe16(type) + QByteArray(12, '\0')); };
    const QByteArray eof = biffRecordOf(0x000A, {});
    const auto boundSheet = [](quint32 at, const QString &name) {
        return biffRecordOf(0x0085, biffLe32(at) + QByteArray(2, '\0') + QByteArray(1, char(name.size())) + biffCharsOf(name));
    };
    qsizetype at = bof(0x0005).size() + globalRecords.size() + eof.size();
    for (const auto &sheet : sheets)
        at += boundSheet(0, sheet.first).size();
    QByteArray globals = bof(0x0005) + globalRecords;
    QByteArray body;
    for (const auto &[name, records] : sheets) {
        globals += boundSheet(quint32(at + body.size()), name);
        body += bof(0x0010) + records + eof;
    }
    return globals + eof + body;
}

// A compound file of 512-byte sectors whose one stream "Workbook" holds stream. Sector 0 is
// the allocation table and sector 1 the directory. A stream of 4096 bytes or more (or any
// stream, unless small) lies in ordinary sectors, padded to 4096; a small one lies in the
// small-stream area of the root entry, chained by a small allocation table in sector 2.
inline QByteArray compoundFileWith(QByteArray stream, bool small = false)
{
    constexpr quint32 endOfChain = 0xFFFFFFFE;
    const auto put = [](QByteArray &bytes, qsizetype at, quint32 value, int width) {
        for (int i = 0; i < width; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    small = small && stream.size() < 4096;
    if (!small && stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0'));
    stream.truncate(120 * 512); // one allocation table sector is enough
    const quint32 streamSize = quint32(stream.size());

    QByteArray header(512, '\0');
    header.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    put(header, 24, 0x003E, 2);                    // minor version
    put(header, 26, 0x0003, 2);                    // major version 3: 512-byte sectors
    put(header, 28, 0xFFFE, 2);                    // little-endian
    put(header, 30, 9, 2);                         // sectors of 2^9 bytes
    put(header, 32, 6, 2);                         // small sectors of 2^6 bytes
    put(header, 44, 1, 4);                         // one allocation table sector
    put(header, 48, 1, 4);                         // the directory at sector 1
    put(header, 56, 4096, 4);                      // the small-stream cut-off
    put(header, 60, small ? 2 : endOfChain, 4);    // the small allocation table
    put(header, 64, small ? 1 : 0, 4);
    put(header, 68, endOfChain, 4);                // no further allocation table list
    for (int i = 0; i < 109; ++i)
        put(header, 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF, 4);

    // The sectors after the fixed ones hold the stream, or (small) the root's container.
    QByteArray data = stream;
    QByteArray miniFat;
    if (small) {
        const int pieces = int((stream.size() + 63) / 64);
        data.append(QByteArray(pieces * 64 - stream.size(), '\0'));
        miniFat = QByteArray(512, '\xFF');
        for (int p = 0; p < pieces; ++p)
            put(miniFat, 4 * p, p + 1 < pieces ? quint32(p + 1) : endOfChain, 4);
    }
    const quint32 first = small ? 3 : 2;
    const int dataSectors = int((data.size() + 511) / 512);
    QByteArray fat(512, '\xFF');
    put(fat, 0, 0xFFFFFFFD, 4);                     // sector 0: the table itself
    put(fat, 4, endOfChain, 4);                     // sector 1: the directory
    if (small)
        put(fat, 8, endOfChain, 4);                 // sector 2: the small table
    for (int s = 0; s < dataSectors; ++s)
        put(fat, 4 * (first + s), s + 1 < dataSectors ? quint32(first + s + 1) : endOfChain, 4);

    QByteArray directory(512, '\0');
    const auto entry = [&](int index, const QString &name, int type, quint32 child, quint32 start, quint32 size) {
        const qsizetype at = 128 * index;
        for (qsizetype i = 0; i < name.size(); ++i)
            put(directory, at + 2 * i, name.at(i).unicode(), 2);
        put(directory, at + 64, quint32(2 * (name.size() + 1)), 2);
        directory[at + 66] = char(type);
        directory[at + 67] = 1;
        put(directory, at + 68, 0xFFFFFFFF, 4);
        put(directory, at + 72, 0xFFFFFFFF, 4);
        put(directory, at + 76, child, 4);
        put(directory, at + 116, start, 4);
        put(directory, at + 120, size, 4);
    };
    entry(0, QStringLiteral("Root Entry"), 5, 1, small ? first : endOfChain, small ? quint32(data.size()) : 0);
    entry(1, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, small ? 0 : first, streamSize);
    for (int i = 2; i < 4; ++i)
        for (int field = 68; field <= 76; field += 4)
            put(directory, 128 * i + field, 0xFFFFFFFF, 4);

    data.append(QByteArray(dataSectors * 512 - data.size(), '\0'));
    return header + fat + directory + miniFat + data;
}
