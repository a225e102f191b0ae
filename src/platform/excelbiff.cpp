/*
 * Turns the bytes of a binary Excel workbook into an ExcelWorkbook in three layers. The compound
 * file is opened first and yields the Workbook stream as one byte array, that stream is walked as
 * typed records, and the records become cells. The global records have to be read before the
 * sheets, because they supply the sheet positions, the date formats and the shared strings that
 * cells name by index. The readers hold references to the byte arrays and the label, which must
 * outlive them. A failure ends the whole reading with a message, and no partial workbook is
 * returned.
 */
#include "platform/excelbiff.h"

#include "core/failwith.h"
#include "platform/excelcells.h"

#include <QHash>
#include <QList>

#include <cstring>

namespace {

constexpr quint32 cfbEndOfChain = 0xFFFFFFFE;
constexpr quint32 cfbFreeSector = 0xFFFFFFFF;

// Little-endian: the bytes 34 12 give 0x1234. The casts to quint8 stop a signed char from
// spreading its sign into the upper bits. There is no bounds check here, so callers must have made
// sure that both bytes exist.
quint16 biffU16(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) | (quint8(bytes[at + 1]) << 8));
}

quint32 biffU32(const QByteArray &bytes, qsizetype at)
{
    return quint32(biffU16(bytes, at)) | (quint32(biffU16(bytes, at + 2)) << 16);
}

double biffDouble(const QByteArray &bytes, qsizetype at)
{
    // The eight bytes are put together as an integer and then copied bit by bit, which works at
    // any alignment and whatever the byte order of the machine's integers.
    const quint64 bits = quint64(biffU32(bytes, at)) | (quint64(biffU32(bytes, at + 4)) << 32);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// --- The compound file around the Workbook stream ---------------------------------------------

class CompoundFile {
public:
    explicit CompoundFile(const QByteArray &bytes) : m_bytes(bytes) {}

    // Reads the header, the allocation table and the directory. False (and *why) when damaged.
    bool open(QString *why)
    {
        if (m_bytes.size() < 512)
            return failWith(why, QStringLiteral("文件头不完整"));
        // The header stores the sector size as a power of two: 9 means 512 bytes and 12 means
        // 4096. The small sectors must have a shift of 6, because miniChain works with fixed
        // 64-byte pieces.
        const quint16 shift = biffU16(m_bytes, 30);
        if ((shift != 9 && shift != 12) || biffU16(m_bytes, 32) != 6)
            return failWith(why, QStringLiteral("扇区大小无效"));
        m_sectorSize = qsizetype(1) << shift;
        if (m_bytes.size() < m_sectorSize)
            return failWith(why, QStringLiteral("文件头不完整"));
        // Sectors after the header, which takes up one sector itself, rounded up so that a short
        // last one counts. A file of 1300 bytes with 512-byte sectors has 788 bytes after the
        // header and so 2 sectors.
        m_sectorCount = quint32((m_bytes.size() - m_sectorSize + m_sectorSize - 1) / m_sectorSize);

        // The allocation table's sectors: 109 named in the header, the others in a chain of
        // sectors each naming (sector size / 4 - 1) more and then the next of the chain.
        const quint32 fatSectors = biffU32(m_bytes, 44);
        if (fatSectors > m_sectorCount)
            return failWith(why, QStringLiteral("分配表有误"));
        QList<quint32> fatIds;
        for (int i = 0; i < 109 && quint32(fatIds.size()) < fatSectors; ++i)
            fatIds.append(biffU32(m_bytes, 76 + 4 * i));
        quint32 difat = biffU32(m_bytes, 68);
        // The last four bytes of such a sector are kept for the link to the next: of 128 entries
        // in 512 bytes, 127 name table sectors.
        const qsizetype perDifat = m_sectorSize / 4 - 1;
        // The count alone would end a chain that loops, but over sectors read again: a sector
        // met twice is damage, as in any chain.
        QList<quint32> difatSeen;
        while (quint32(fatIds.size()) < fatSectors) {
            if (difat >= m_sectorCount || difatSeen.contains(difat))
                return failWith(why, QStringLiteral("分配表有误"));
            difatSeen.append(difat);
            const QByteArray sector = sectorBytes(difat);
            for (qsizetype i = 0; i < perDifat && quint32(fatIds.size()) < fatSectors; ++i)
                fatIds.append(biffU32(sector, 4 * i));
            difat = biffU32(sector, 4 * perDifat);
        }
        // Only the entries for sectors the file holds are ever needed.
        for (const quint32 id : std::as_const(fatIds)) {
            if (quint32(m_fat.size()) >= m_sectorCount)
                break;
            if (id >= m_sectorCount)
                return failWith(why, QStringLiteral("分配表有误"));
            const QByteArray sector = sectorBytes(id);
            for (qsizetype i = 0; i < m_sectorSize / 4 && quint32(m_fat.size()) < m_sectorCount; ++i)
                m_fat.append(biffU32(sector, 4 * i));
        }

        // The directory is an ordinary chain, so it can be followed only once m_fat is filled.
        const std::optional<QByteArray> directory = chain(biffU32(m_bytes, 48), why);
        if (!directory)
            return false;
        m_directory = *directory;
        // stream() chooses between large and small sectors at a fixed 4096 bytes, so a file
        // declaring another limit cannot be read with it.
        if (biffU32(m_bytes, 56) != 4096)
            return failWith(why, QStringLiteral("文件头无效"));
        m_firstMiniFat = biffU32(m_bytes, 60);
        return true;
    }

    // The stream of that name in the directory (any letter case); nullopt with *why empty
    // when there is none, or with *why set when it is damaged.
    std::optional<QByteArray> stream(const QString &name, QString *why) const
    {
        // Cleared first, because the caller tells a missing stream from a damaged one by whether
        // why is still empty.
        if (why)
            why->clear();
        int root = -1;
        int found = -1;
        // Directory entries are 128 bytes each. The root entry is noted as well, since its start
        // sector leads to the container of the small streams.
        for (qsizetype at = 0; at + 128 <= m_directory.size(); at += 128) {
            const int type = quint8(m_directory[at + 66]);
            if (type == 5 && root < 0)
                root = int(at / 128);
            if (type != 2 || found >= 0)
                continue;
            // The stored length counts bytes and includes the closing null character. "Workbook"
            // has 18, and the loop reads the 16 bytes before the null; a length of 0 gives an
            // empty name.
            const int nameBytes = std::min<int>(biffU16(m_directory, at + 64), 64);
            QString entryName;
            for (int i = 0; i + 1 < nameBytes - 1; i += 2)
                entryName.append(QChar(biffU16(m_directory, at + i)));
            if (entryName.compare(name, Qt::CaseInsensitive) == 0)
                found = int(at / 128);
        }
        if (found < 0)
            return std::nullopt;
        const qsizetype entry = qsizetype(found) * 128;
        const quint32 start = biffU32(m_directory, entry + 116);
        const quint32 size = biffU32(m_directory, entry + 120);
        // Checked before any sector is gathered: a stream cannot be longer than the file that
        // holds it.
        if (size > quint32(m_bytes.size())) {
            failWith(why, QStringLiteral("数据流长度无效"));
            return std::nullopt;
        }
        std::optional<QByteArray> data;
        // Streams of 4096 bytes or more lie in ordinary sectors, smaller ones in the root's
        // container; the same start number means a different place in each.
        if (size >= 4096) {
            data = chain(start, why);
        } else {
            if (root < 0) {
                failWith(why, QStringLiteral("目录有误"));
                return std::nullopt;
            }
            data = miniChain(start, biffU32(m_directory, qsizetype(root) * 128 + 116), size, why);
        }
        if (!data)
            return std::nullopt;
        // A chain may end properly and still be too short for the declared size. One that is
        // longer, as whole sectors usually are, is cut to the size below.
        if (data->size() < qsizetype(size)) {
            failWith(why, QStringLiteral("数据流不完整"));
            return std::nullopt;
        }
        data->truncate(size);
        return data;
    }

private:
    QByteArray sectorBytes(quint32 id) const
    {
        // The header fills the place of one sector, so sector 0 starts at one sector size.
        QByteArray sector = m_bytes.mid((qsizetype(id) + 1) * m_sectorSize, m_sectorSize);
        if (sector.size() < m_sectorSize)
            sector.append(QByteArray(m_sectorSize - sector.size(), '\0')); // the file's last, short sector
        return sector;
    }

    // The sectors of a chain joined. A chain that leaves the file, or runs longer than the file
    // has sectors (a loop), is damage.
    std::optional<QByteArray> chain(quint32 start, QString *why) const
    {
        QByteArray out;
        quint32 steps = 0;
        // The test in the body runs before the step expression, so m_fat is never asked for an id
        // outside it. A start equal to the end mark gives an empty result, not an error.
        for (quint32 id = start; id != cfbEndOfChain; id = m_fat.at(id)) {
            if (id >= quint32(m_fat.size()) || ++steps > m_sectorCount) {
                failWith(why, QStringLiteral("扇区链有误"));
                return std::nullopt;
            }
            out += sectorBytes(id);
        }
        return out;
    }

    // A small stream: 64-byte pieces of the root's container, chained by the small table.
    std::optional<QByteArray> miniChain(quint32 start, quint32 containerStart, quint32 size, QString *why) const
    {
        if (size == 0)
            return QByteArray();
        // The table is read only when the container was, so why keeps the first failure.
        const std::optional<QByteArray> container = chain(containerStart, why);
        const std::optional<QByteArray> table = container ? chain(m_firstMiniFat, why) : std::nullopt;
        if (!table)
            return std::nullopt;
        const quint32 entries = quint32(table->size() / 4);
        QByteArray out;
        // The stream's size ends a chain that loops, but over pieces read again: a piece met
        // twice is damage.
        QList<quint32> seen;
        // The size is below 4096 here, so the loop takes at most 64 pieces and the linear search
        // in seen stays cheap. If the chain ends early the result is short, which stream()
        // reports.
        for (quint32 id = start; id != cfbEndOfChain && out.size() < qsizetype(size); id = biffU32(*table, 4 * qsizetype(id))) {
            if (id >= entries || seen.contains(id) || (qsizetype(id) + 1) * 64 > container->size()) {
                failWith(why, QStringLiteral("小扇区链有误"));
                return std::nullopt;
            }
            seen.append(id);
            out += container->mid(qsizetype(id) * 64, 64);
        }
        return out;
    }

    const QByteArray &m_bytes;
    qsizetype m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    QList<quint32> m_fat;
    QByteArray m_directory;
    quint32 m_firstMiniFat = cfbEndOfChain;
};

// --- BIFF8 records ------------------------------------------------------------------------------

enum BiffRecordType : quint16 {
    BiffFormula = 0x0006,
    BiffEof = 0x000A,
    BiffDateMode = 0x0022,
    BiffFilePass = 0x002F,
    BiffContinue = 0x003C,
    BiffBoundSheet = 0x0085,
    BiffMulRk = 0x00BD,
    BiffRString = 0x00D6,
    BiffXf = 0x00E0,
    BiffSst = 0x00FC,
    BiffLabelSst = 0x00FD,
    BiffNumber = 0x0203,
    BiffLabel = 0x0204,
    BiffBoolErr = 0x0205,
    BiffString = 0x0207,
    BiffRk = 0x027E,
    BiffFormat = 0x041E,
    BiffBof = 0x0809,
};

struct BiffRecord {
    quint16 type = 0;
    qsizetype at = 0;     // where its data starts in the stream
    qsizetype length = 0;
    qsizetype end() const { return at + length; }
};

// The records of the stream from a place on; a record running past the stream's end is damage.
class BiffRecords {
public:
    // The visits counter belongs to the caller and is shared by the readers of all parts of one
    // stream, so the limit holds for their sum.
    BiffRecords(const QByteArray &stream, qsizetype from, qsizetype *visits)
        : m_stream(stream), m_pos(from), m_visits(visits)
    {
    }
    // False at the end of the stream (damaged() tells whether a record was cut off).
    bool next(BiffRecord *record)
    {
        // A record starts with a two-byte type and a two-byte length; fewer than four bytes left
        // count as the end.
        if (m_pos < 0 || m_pos + 4 > m_stream.size())
            return false;
        // Sheets that overlap (or name one place twice) would be read again and again: all
        // the records of disjoint parts of the stream are at most one per four bytes.
        if (++*m_visits > m_stream.size() / 4 + 1) {
            m_damaged = true;
            return false;
        }
        record->type = biffU16(m_stream, m_pos);
        record->length = biffU16(m_stream, m_pos + 2);
        record->at = m_pos + 4;
        if (record->end() > m_stream.size()) {
            m_damaged = true;
            return false;
        }
        m_pos = record->end();
        return true;
    }
    bool peek(BiffRecord *record) const
    {
        // Works on copies of the position and the counter, so looking ahead neither moves this
        // reader nor uses up the limit.
        qsizetype visits = *m_visits;
        BiffRecords copy(m_stream, m_pos, &visits);
        return copy.next(record);
    }
    bool damaged() const { return m_damaged; }

private:
    const QByteArray &m_stream;
    qsizetype m_pos;
    qsizetype *m_visits;
    bool m_damaged = false;
};

// count characters at at (one byte each, or two when wide), all of them before end.
std::optional<QString> biffChars(const QByteArray &data, qsizetype at, qsizetype end, qsizetype count, bool wide)
{
    // Checked before reserving, so a false count cannot claim memory for characters the record
    // does not hold.
    if (count < 0 || at + count * (wide ? 2 : 1) > end)
        return std::nullopt;
    QString text;
    text.reserve(count);
    // A narrow character is the low byte of its UTF-16 unit, the high byte being zero: E9 becomes
    // U+00E9.
    for (qsizetype i = 0; i < count; ++i)
        text.append(QChar(wide ? biffU16(data, at + 2 * i) : quint8(data[at + i])));
    return text;
}

// A string of one record: a 16-bit length (8-bit when shortLength), option flags, then the
// characters; the formatting runs and phonetic data after them are not needed.
std::optional<QString> biffRecordString(const QByteArray &data, qsizetype at, qsizetype end, bool shortLength = false)
{
    // The head is the length and the flags byte, which is its last byte: two bytes with a short
    // length, otherwise three. Passing over the optional counts may lead beyond end; biffChars
    // then refuses unless the characters fit.
    const qsizetype head = shortLength ? 2 : 3;
    if (at + head > end)
        return std::nullopt;
    const qsizetype count = shortLength ? quint8(data[at]) : biffU16(data, at);
    const quint8 flags = quint8(data[at + head - 1]);
    qsizetype chars = at + head;
    if (flags & 0x08)
        chars += 2; // number of formatting runs
    if (flags & 0x04)
        chars += 4; // size of the phonetic data
    return biffChars(data, chars, end, count, flags & 0x01);
}

// The shared-string table: its record and the CONTINUE records after it read as one, where a
// string's characters that go on in the next record start again with a byte saying how wide
// they are.
class ContinuedReader {
public:
    ContinuedReader(const QByteArray &stream, QList<BiffRecord> pieces) : m_stream(stream), m_pieces(std::move(pieces))
    {
        m_pos = m_pieces.isEmpty() ? 0 : m_pieces.first().at;
    }
    bool atEnd()
    {
        // Moves past finished pieces first, so that a position at the very end of the last one
        // counts as the end.
        skipEmpty();
        return m_piece >= m_pieces.size();
    }
    bool u8(quint8 *value)
    {
        skipEmpty();
        if (m_piece >= m_pieces.size())
            return false;
        *value = quint8(m_stream[m_pos++]);
        return true;
    }
    bool u16(quint32 *value)
    {
        quint8 a = 0, b = 0;
        if (!u8(&a) || !u8(&b))
            return false;
        *value = quint32(a) | (quint32(b) << 8);
        return true;
    }
    bool u32(quint32 *value)
    {
        quint32 a = 0, b = 0;
        if (!u16(&a) || !u16(&b))
            return false;
        *value = a | (b << 16);
        return true;
    }
    bool skip(qsizetype count)
    {
        // After skipEmpty the position lies before the end of its piece, so each step is at least
        // one byte and the loop ends.
        while (count > 0) {
            skipEmpty();
            if (m_piece >= m_pieces.size())
                return false;
            const qsizetype step = std::min(count, m_pieces.at(m_piece).end() - m_pos);
            m_pos += step;
            count -= step;
        }
        return true;
    }
    bool chars(qsizetype count, bool wide, QString *text)
    {
        while (count > 0) {
            // skipEmpty must not be called here: it would step into the next piece and leave the
            // width byte to be read as a character. A string whose header ends exactly at a
            // piece's end also takes this path.
            if (m_piece < m_pieces.size() && m_pos == m_pieces.at(m_piece).end()) {
                // The characters go on in the next record, which says again how wide they are.
                ++m_piece;
                if (m_piece >= m_pieces.size() || m_pieces.at(m_piece).length == 0)
                    return false;
                m_pos = m_pieces.at(m_piece).at;
                wide = quint8(m_stream[m_pos++]) & 0x01;
            }
            if (m_piece >= m_pieces.size())
                return false;
            const qsizetype width = wide ? 2 : 1;
            // With 12 bytes left, 10 wide characters are read as 6 here and 4 from the next piece,
            // in the width that piece declares. A fit of 0 means half a wide character or a piece
            // with nothing after its width byte, and is refused.
            const qsizetype fit = std::min(count, (m_pieces.at(m_piece).end() - m_pos) / width);
            if (fit == 0)
                return false;
            const std::optional<QString> part = biffChars(m_stream, m_pos, m_pieces.at(m_piece).end(), fit, wide);
            if (!part)
                return false;
            text->append(*part);
            m_pos += fit * width;
            count -= fit;
        }
        return true;
    }

private:
    // Afterwards either m_piece is past the last piece or m_pos is a readable byte of the current
    // one; u8 and skip rely on this.
    void skipEmpty()
    {
        while (m_piece < m_pieces.size() && m_pos >= m_pieces.at(m_piece).end()) {
            if (++m_piece < m_pieces.size())
                m_pos = m_pieces.at(m_piece).at;
        }
    }

    const QByteArray &m_stream;
    QList<BiffRecord> m_pieces;
    qsizetype m_piece = 0;
    qsizetype m_pos = 0;
};

struct BiffSheetEntry {
    QString name;
    qsizetype at = 0;
};

// Filled by readGlobals and only read afterwards. xfIsDate and sharedStrings are addressed by
// position, so the order of their records must be kept.
struct BiffGlobals {
    bool date1904 = false;
    QList<bool> xfIsDate;
    QStringList sharedStrings;
    QList<BiffSheetEntry> sheets;
};

QString biffErrorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#ERROR!");
    }
}

// An RK value: a number packed into 30 bits, perhaps divided by 100.
double biffRkValue(quint32 rk)
{
    double value = 0;
    // Bit 1 chooses a signed integer, otherwise the upper 30 bits of a double whose remaining bits
    // are zero; bit 0 asks for the division. 49383 is 12345 * 4 + 3 and gives 123.45, while
    // 0x3FF00000 gives 1.0.
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

class BiffReader {
public:
    BiffReader(const QByteArray &stream, const QString &label) : m_stream(stream), m_label(label) {}

    std::optional<ExcelWorkbook> read(QString *error)
    {
        if (!readGlobals(error))
            return std::nullopt;
        ExcelWorkbook book;
        // Sheets are read by their stored positions, in the order of the directory; the first one
        // that fails discards the workbook.
        for (const BiffSheetEntry &entry : std::as_const(m_globals.sheets)) {
            ExcelSheet sheet;
            sheet.name = entry.name;
            if (!readSheet(entry.at, sheet, error))
                return std::nullopt;
            book.sheets.append(std::move(sheet));
        }
        return book;
    }

private:
    bool damaged(QString *error, const QString &why) const
    {
        return failWith(error, QStringLiteral("%1已损坏，不能读取（%2）。").arg(m_label, why));
    }

    bool readGlobals(QString *error)
    {
        BiffRecords records(m_stream, 0, &m_visits);
        BiffRecord record;
        if (!records.next(&record) || record.type != BiffBof || record.length < 4)
            return damaged(error, QStringLiteral("没有工作簿开头"));
        // The first field of the opening record is the version. It is checked before anything else
        // is decoded, as the string layouts read here belong to BIFF8.
        if (biffU16(m_stream, record.at) != 0x0600)
            return failWith(error, QStringLiteral("%1是Excel 95或更早版本的格式，不能读取；请另存为Excel 97-2003或.xlsx格式。").arg(m_label));
        // Formats and cell styles are only collected while reading and joined at the end record,
        // so the result does not depend on which come first. A format defined in the file takes
        // precedence over the built-in one with the same number.
        QHash<int, bool> customIsDate;
        QList<int> xfFormats;
        for (;;) {
            if (!records.next(&record))
                return damaged(error, QStringLiteral("工作簿数据不完整"));
            switch (record.type) {
            case BiffEof:
                for (const int format : std::as_const(xfFormats))
                    m_globals.xfIsDate.append(customIsDate.contains(format) ? customIsDate.value(format)
                                                                            : isBuiltinExcelDateFormat(format));
                return true;
            // The contents of later records are encrypted, so reading stops here.
            case BiffFilePass:
                return failWith(error, QStringLiteral("%1设有打开密码，不能读取。").arg(m_label));
            case BiffDateMode:
                if (record.length >= 2)
                    m_globals.date1904 = biffU16(m_stream, record.at) == 1;
                break;
            case BiffFormat:
                // A format whose text cannot be decoded is left out, and its number then falls
                // back to the built-in test.
                if (record.length >= 2)
                    if (const std::optional<QString> code = biffRecordString(m_stream, record.at + 2, record.end()))
                        customIsDate.insert(biffU16(m_stream, record.at), isExcelDateFormatCode(*code));
                break;
            case BiffXf:
                if (record.length >= 4)
                    xfFormats.append(biffU16(m_stream, record.at + 2));
                break;
            case BiffBoundSheet: {
                // Four bytes of stream position, two of options with the sheet type in the second,
                // then the name with a short length; eight bytes are the least that hold all of
                // this with an empty name.
                if (record.length < 8)
                    return damaged(error, QStringLiteral("工作表目录有误"));
                if (m_globals.sheets.size() >= ExcelSheetReader::MaxSheets)
                    return failWith(error, QStringLiteral("%1的工作表超过 %2 个，不能读取。").arg(m_label).arg(ExcelSheetReader::MaxSheets));
                const std::optional<QString> name = biffRecordString(m_stream, record.at + 6, record.end(), true);
                if (!name)
                    return damaged(error, QStringLiteral("工作表名称有误"));
                if (quint8(m_stream[record.at + 5]) == 0) // a worksheet; charts and macros hold no cells
                    m_globals.sheets.append({name->left(100), qsizetype(biffU32(m_stream, record.at))});
                break;
            }
            case BiffSst:
                if (!readSharedStrings(records, record, error))
                    return false;
                break;
            default:
                break;
            }
        }
    }

    bool readSharedStrings(BiffRecords &records, const BiffRecord &sst, QString *error)
    {
        QList<BiffRecord> pieces{sst};
        BiffRecord next;
        // Looking ahead before taking leaves the first record that is not a continuation for the
        // loop in readGlobals.
        while (records.peek(&next) && next.type == BiffContinue) {
            records.next(&next);
            pieces.append(next);
        }
        ContinuedReader in(m_stream, pieces);
        // The total is read only to get past it; the number of unique strings drives the loop.
        quint32 total = 0, unique = 0;
        if (!in.u32(&total) || !in.u32(&unique))
            return damaged(error, QStringLiteral("共享字符串表有误"));
        if (unique > quint32(ExcelSheetReader::MaxSharedStrings))
            return failWith(error, QStringLiteral("%1的共享字符串超过 %2 个，不能读取。").arg(m_label).arg(ExcelSheetReader::MaxSharedStrings));
        // The table may end before the announced count; a cell naming a string that was not read
        // fails later, in readCell.
        for (quint32 i = 0; i < unique && !in.atEnd(); ++i) {
            quint32 count = 0, runs = 0, phonetic = 0;
            quint8 flags = 0;
            // The order is fixed by the format: length, flags, then the two optional counts, each
            // present only when its flag is set. The data they describe follows the characters and
            // must be skipped exactly, or the next string would start in the wrong place.
            if (!in.u16(&count) || !in.u8(&flags) || ((flags & 0x08) && !in.u16(&runs))
                || ((flags & 0x04) && !in.u32(&phonetic)))
                return damaged(error, QStringLiteral("共享字符串表有误"));
            QString text;
            if (!in.chars(count, flags & 0x01, &text) || !in.skip(qsizetype(runs) * 4) || !in.skip(phonetic))
                return damaged(error, QStringLiteral("共享字符串表有误"));
            if (text.size() > ExcelSheetReader::MaxCellChars)
                return failWith(error, QStringLiteral("%1的共享字符串 %2 超过 %3 个字符，不能读取。")
                                           .arg(m_label).arg(i).arg(ExcelSheetReader::MaxCellChars));
            m_globals.sharedStrings.append(text);
        }
        return true;
    }

    bool readSheet(qsizetype at, ExcelSheet &sheet, QString *error)
    {
        BiffRecords records(m_stream, at, &m_visits);
        BiffRecord record;
        // The second field of the opening record is the kind of part, 0x0010 for a worksheet, so a
        // position leading to something else is refused.
        if (!records.next(&record) || record.type != BiffBof || record.length < 4 || biffU16(m_stream, record.at + 2) != 0x0010)
            return damaged(error, QStringLiteral("工作表“%1”的开头有误").arg(sheet.name));
        // Counts the open parts: 1 is the sheet itself, and its own end record brings it to 0 and
        // stops the loop before the records of whatever follows. Records met at greater depth
        // belong to the embedded chart and are passed over.
        int depth = 1;
        // Rows are counted from 1, so 0 can mean that no text is awaited.
        int pendingRow = 0; // a formula whose text result follows in a STRING record
        int pendingColumn = 0;
        while (depth > 0) {
            if (!records.next(&record))
                return damaged(error, QStringLiteral("工作表“%1”的数据不完整").arg(sheet.name));
            if (record.type == BiffBof) {
                ++depth; // a chart inside the sheet, up to its own end
                continue;
            }
            if (record.type == BiffEof) {
                --depth;
                continue;
            }
            if (depth > 1)
                continue;
            // Other records may stand between the formula and its text, so the awaited cell is
            // remembered until the text or another formula arrives. The stored cell is fetched and
            // changed, which keeps its kind as a formula, and is not counted again.
            if (record.type == BiffString && pendingRow > 0) {
                const std::optional<QString> text = biffRecordString(m_stream, record.at, record.end());
                ExcelCell cell = sheet.cell(pendingRow, pendingColumn);
                cell.text = text.value_or(QString());
                if (!place(sheet, pendingRow, pendingColumn, cell, error, false))
                    return false;
                pendingRow = 0;
                continue;
            }
            if (!readCell(record, sheet, &pendingRow, &pendingColumn, error))
                return false;
        }
        return true;
    }

    // Gets every record of the sheet that readSheet does not handle itself, so the fields below
    // mean something only for the cell types in the switch. Other types, and records too short for
    // their type, are ignored and return true; false means the reading has failed.
    bool readCell(const BiffRecord &record, ExcelSheet &sheet, int *pendingRow, int *pendingColumn, QString *error)
    {
        const qsizetype at = record.at;
        if (record.length < 6)
            return true;
        // Stored rows and columns start at 0 and ExcelSheet is filled from 1, so stored row 0,
        // column 0 becomes A1.
        const int row = biffU16(m_stream, at) + 1;
        const int column = biffU16(m_stream, at + 2) + 1;
        const int xf = biffU16(m_stream, at + 4);
        // A style number beyond the table counts as not a date.
        const bool isDate = xf < m_globals.xfIsDate.size() && m_globals.xfIsDate.at(xf);
        ExcelCell cell;
        switch (record.type) {
        case BiffLabelSst: {
            if (record.length < 10)
                return true;
            const quint32 index = biffU32(m_stream, at + 6);
            if (index >= quint32(m_globals.sharedStrings.size()))
                return failWith(error, excelRowFailure(m_label, sheet.name, row,
                                                       QStringLiteral("单元格 %1%2 引用的共享字符串“%3”不存在")
                                                           .arg(excelColumnName(column)).arg(row).arg(index)));
            cell.kind = ExcelCellKind::Text;
            cell.text = m_globals.sharedStrings.at(index);
            break;
        }
        case BiffLabel:
        case BiffRString: {
            const std::optional<QString> text = biffRecordString(m_stream, at + 6, record.end());
            if (!text)
                return damaged(error, QStringLiteral("工作表“%1”第 %2 行的文字有误").arg(sheet.name).arg(row));
            cell.kind = ExcelCellKind::Text;
            cell.text = *text;
            break;
        }
        case BiffNumber:
            if (record.length < 14)
                return true;
            cell = excelNumberCell(biffDouble(m_stream, at + 6), isDate, m_globals.date1904);
            break;
        case BiffRk:
            if (record.length < 10)
                return true;
            cell = excelNumberCell(biffRkValue(biffU32(m_stream, at + 6)), isDate, m_globals.date1904);
            break;
        case BiffMulRk: {
            // One row, a run of columns: (format, value) pairs and the last column at the end.
            for (qsizetype i = 0; at + 4 + 6 * (i + 1) <= record.end() - 2; ++i) {
                const int cellXf = biffU16(m_stream, at + 4 + 6 * i);
                // Each pair has its own style, so the date test made above for the whole record
                // does not apply here.
                const bool cellIsDate = cellXf < m_globals.xfIsDate.size() && m_globals.xfIsDate.at(cellXf);
                const ExcelCell number =
                    excelNumberCell(biffRkValue(biffU32(m_stream, at + 6 + 6 * i)), cellIsDate, m_globals.date1904);
                if (!place(sheet, row, column + int(i), number, error))
                    return false;
            }
            return true;
        }
        case BiffBoolErr:
            if (record.length < 8)
                return true;
            // The second byte tells whether the first is an error code or a truth value.
            if (quint8(m_stream[at + 7]) != 0) {
                cell.kind = ExcelCellKind::Error;
                cell.text = biffErrorText(quint8(m_stream[at + 6]));
            } else {
                cell.kind = ExcelCellKind::Boolean;
                cell.number = quint8(m_stream[at + 6]) != 0 ? 1 : 0;
                cell.text = cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            }
            break;
        // A new formula first drops any text still awaited for an earlier one, so a late STRING
        // record cannot land in the wrong cell.
        case BiffFormula: {
            *pendingRow = 0;
            if (record.length < 20)
                return true;
            // The last computed value: a number, or a marker for a text (in the next STRING
            // record), a truth value, an error or an empty text.
            if (biffU16(m_stream, at + 12) == 0xFFFF) {
                // The marker fills the two highest bytes of the result, where a double would be
                // not-a-number, so ordinary results cannot be mistaken for it. The first byte then
                // gives the kind and the third the value; any other kind leaves the text empty.
                const quint8 kind = quint8(m_stream[at + 6]);
                if (kind == 0) {
                    *pendingRow = row;
                    *pendingColumn = column;
                } else if (kind == 1) {
                    cell.text = quint8(m_stream[at + 8]) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if (kind == 2) {
                    cell.text = biffErrorText(quint8(m_stream[at + 8]));
                }
            } else {
                // This replaces the whole cell, kind included, so the kind has to be set to
                // Formula afterwards.
                cell = excelNumberCell(biffDouble(m_stream, at + 6), isDate, m_globals.date1904);
            }
            // Its text is stored as compiled tokens; the reader does not take them apart.
            cell.kind = ExcelCellKind::Formula;
            break;
        }
        default:
            return true;
        }
        return place(sheet, row, column, cell, error);
    }

    // Stores a cell within the bounds; counted once (not again when a formula's text arrives).
    bool place(ExcelSheet &sheet, int row, int column, const ExcelCell &cell, QString *error, bool count = true)
    {
        if (column > ExcelSheetReader::MaxColumns)
            return failWith(error, excelRowFailure(m_label, sheet.name, row,
                                                   QStringLiteral("单元格 %1%2 超出第 IV 列").arg(excelColumnName(column)).arg(row)));
        if (row > ExcelSheetReader::MaxRows)
            return failWith(error, excelRowFailure(m_label, sheet.name, row, QStringLiteral("超过 %1 行").arg(ExcelSheetReader::MaxRows)));
        if (cell.text.size() > ExcelSheetReader::MaxCellChars)
            return failWith(error, excelRowFailure(m_label, sheet.name, row,
                                                   QStringLiteral("单元格 %1%2 的内容超过 %3 个字符")
                                                       .arg(excelColumnName(column)).arg(row).arg(ExcelSheetReader::MaxCellChars)));
        // Counts stored cells over all sheets, a place written by two records twice; with count
        // false the total is left alone.
        if (count && ++m_cells > ExcelSheetReader::MaxCells)
            return failWith(error, QStringLiteral("%1的单元格超过 %2 个，不能读取。").arg(m_label).arg(ExcelSheetReader::MaxCells));
        sheet.setCell(row, column, cell);
        return true;
    }

    const QByteArray &m_stream;
    const QString &m_label;
    BiffGlobals m_globals;
    qsizetype m_cells = 0;
    qsizetype m_visits = 0; // records read, over every part of the stream
};

} // namespace

std::optional<ExcelWorkbook> readBiffWorkbook(const QByteArray &bytes, const QString &label, QString *error)
{
    CompoundFile file(bytes);
    QString why;
    if (!file.open(&why)) {
        failWith(error, QStringLiteral("%1已损坏，不能读取（%2）。").arg(label, why));
        return std::nullopt;
    }
    std::optional<QByteArray> stream = file.stream(QStringLiteral("Workbook"), &why);
    // An empty why means that the stream is absent, not damaged. A second lookup then tells an
    // older workbook from a compound file of another kind; a damaged "Book" stream still shows the
    // older format.
    if (!stream && why.isEmpty()) {
        // Excel 5 and 95 named the stream "Book".
        if (file.stream(QStringLiteral("Book"), &why) || !why.isEmpty())
            failWith(error, QStringLiteral("%1是Excel 95或更早版本的格式，不能读取；请另存为Excel 97-2003或.xlsx格式。").arg(label));
        else
            failWith(error, QStringLiteral("%1不是Excel工作簿，不能读取。").arg(label));
        return std::nullopt;
    }
    if (!stream) {
        failWith(error, QStringLiteral("%1已损坏，不能读取（%2）。").arg(label, why));
        return std::nullopt;
    }
    // The reader refers to the local stream, which lives until read has returned the finished
    // workbook.
    return BiffReader(*stream, label).read(error);
}
