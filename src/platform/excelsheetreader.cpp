/*
 * Turns an Excel file into sheets of typed cells, telling .xlsx from .xls by its leading bytes and
 * passing the latter to readBiffWorkbook(). For .xlsx, readXlsx() follows the package's
 * relationships to the workbook part, then loads styles and shared strings before the sheets,
 * because a cell's style and string indexes are resolved as soon as its element ends. Parts are
 * streamed: ZipPartDevice inflates, QXmlStreamReader splits into tokens, and a callback per part
 * keeps its own state. XlsxBook carries what the sheets share, including the running cell count. A
 * failure leaves a message in *error and yields no workbook.
 */
#include "platform/excelsheetreader.h"

#include "core/failwith.h"
#include "platform/excelbiff.h"
#include "platform/excelcells.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QUrl>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Returned by reference from ExcelSheet::cell() for a position with nothing stored; its static
// storage keeps that reference valid after the call.
const ExcelCell noExcelCell;

// --- Cell references --------------------------------------------------------------------------

// "B12" as row 12, column 2; nullopt for a reference outside the largest sheet Excel knows.
std::optional<std::pair<int, int>> parseCellReference(QStringView ref)
{
    // The letters are a base-26 number without a zero digit: "AB3" gives 1 for A, then 1 * 26 + 2
    // = 28. The last column allowed is XFD, 24 * 676 + 6 * 26 + 4 = 16384.
    qsizetype i = 0;
    int column = 0;
    // isLetter() also accepts other scripts, whose codes less 'A' would give a meaningless column,
    // so the scan is held to ASCII.
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        column = column * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        // Stopping at a fourth letter keeps column from overflowing on a long run of letters.
        if (++i > 3)
            return std::nullopt;
    }
    // Both parts must be there: "12" leaves i at 0, "B" leaves it at the end. The test also makes
    // ref.at(i) valid further down.
    if (i == 0 || i == ref.size() || column > 16384)
        return std::nullopt;
    bool ok = false;
    const int row = ref.mid(i).toInt(&ok);
    // toInt() accepts a sign, so "B+5" would pass as row 5 without the demand for a digit right
    // after the letters.
    if (!ok || row < 1 || row > 1048576 || !ref.at(i).isDigit())
        return std::nullopt;
    return std::make_pair(row, column);
}

// Excel writes characters that XML cannot hold as "_xHHHH_".
QString decodeExcelEscapes(const QString &text)
{
    // Text without the marker is returned as it is and skips the rebuild.
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The pattern covers seven characters, i to i + 6, so an escape that ends the text still
        // fits the bound.
        if (text.at(i) == QLatin1Char('_') && i + 6 < text.size() && text.at(i + 1) == QLatin1Char('x')
            && text.at(i + 6) == QLatin1Char('_')) {
            bool ok = false;
            // Four characters that are not hexadecimal, as in "_xyz12_", leave ok false and the
            // underscore is copied like any other character.
            const ushort code = text.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                // The decoded character is not scanned again: "_x005F_x000D_" becomes "_" and then
                // the plain "x000D_", which is how a literal "_x000D_" is stored.
                out.append(QChar(code));
                i += 6;
                continue;
            }
        }
        out.append(text.at(i));
    }
    return out;
}

// --- The package of an .xlsx file ------------------------------------------------------------

// One part of the package as a device that inflates as it is read and counts what comes out,
// so that a part claiming to be small cannot unpack beyond the bounds.
class ZipPartDevice : public QIODevice {
public:
    // Takes ownership of file, which the destructor closes. The total belongs to the caller, must
    // outlive the device, and keeps adding up from one part to the next.
    ZipPartDevice(zip_file_t *file, qint64 *unpackedTotal) : m_file(file), m_total(unpackedTotal)
    {
        // The XML reader needs an open device. Unbuffered keeps QIODevice from reading ahead into
        // a buffer of its own.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~ZipPartDevice() override { zip_fclose(m_file); }
    // Sequential means no size and no seeking, so the bytes come once and in order, and are
    // counted once.
    bool isSequential() const override { return true; }

    // readData() can only answer -1 for trouble, so the cause is kept in these three for
    // XlsxPackage::parse() to choose its message by.
    bool partTooLarge = false;
    bool totalTooLarge = false;
    QString readFailure;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // A stopped device stays stopped: a further read after the -1 must not fetch more bytes.
        if (partTooLarge || totalTooLarge || !readFailure.isEmpty())
            return -1;
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(maxSize));
        if (got < 0) {
            zip_error_t *err = zip_file_get_error(m_file);
            readFailure = QString::fromLocal8Bit(zip_error_strerror(err));
            return -1;
        }
        // The chunk is counted before the tests and withheld if it crosses a bound. A part of
        // exactly MaxPartBytes still passes.
        m_count += got;
        *m_total += got;
        if (m_count > ExcelSheetReader::MaxPartBytes) {
            partTooLarge = true;
            return -1;
        }
        if (*m_total > ExcelSheetReader::MaxUnpackedBytes) {
            totalTooLarge = true;
            return -1;
        }
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    zip_file_t *m_file;
    qint64 *m_total;
    qint64 m_count = 0;
};

// One entry of a ".rels" part. The workbook names its sheets' parts by id, while styles and shared
// strings are found by type.
struct PackageRelation {
    QString id;
    QString type;   // the relationship type's last path part: "worksheet", "sharedStrings", ...
    QString target; // the part's name inside the package; "" when it points outside
};

// Owns the libzip handle, so copying is barred: two copies would release it twice. The bytes given
// to open() must outlive the object, since parts are inflated from them on demand.
class XlsxPackage {
public:
    explicit XlsxPackage(QString label) : m_label(std::move(label)) {}
    ~XlsxPackage()
    {
        // Closes the archive without writing anything back. The handle is null when open() failed
        // or was not called.
        if (m_zip)
            zip_discard(m_zip);
    }
    XlsxPackage(const XlsxPackage &) = delete;
    XlsxPackage &operator=(const XlsxPackage &) = delete;

    const QString &label() const { return m_label; }

    bool open(const QByteArray &bytes, QString *error)
    {
        zip_error_t err;
        zip_error_init(&err);
        // The buffer stays with the caller for the package's life; libzip does not free it.
        zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &err);
        // On success the archive owns the source and zip_discard() releases both; on failure the
        // source is still ours, hence the zip_source_free() below. ZIP_CHECKCONS makes libzip
        // refuse an archive whose directory and entry headers disagree.
        if (source)
            m_zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!m_zip) {
            // Copied before zip_error_fini(), which may free the text that zip_error_strerror()
            // returned.
            const QString why = QString::fromLocal8Bit(zip_error_strerror(&err));
            if (source)
                zip_source_free(source);
            zip_error_fini(&err);
            return failWith(error, QStringLiteral("%1已损坏，不能读取（%2）。").arg(m_label, why));
        }
        zip_error_fini(&err);
        // The entry count comes from the archive's directory, so too many parts are refused before
        // one is inflated.
        const zip_int64_t count = zip_get_num_entries(m_zip, 0);
        if (count < 0 || count > ExcelSheetReader::MaxParts)
            return failWith(error, QStringLiteral("%1的组成部分超过 %2 个，不能读取。").arg(m_label).arg(ExcelSheetReader::MaxParts));
        return true;
    }

    bool hasPart(const QString &name) const { return locate(name) >= 0; }

    // Runs onToken over the part's XML, token by token. A part with a DOCTYPE, nested deeper
    // than the bound, malformed, or unpacking beyond a bound stops the read; so does onToken
    // returning false (it then says why).
    bool parse(const QString &name, const std::function<bool(QXmlStreamReader &, QString *)> &onToken,
               QString *error)
    {
        const zip_int64_t index = locate(name);
        if (index < 0)
            return failWith(error, QStringLiteral("%1缺少部分“%2”，不能读取。").arg(m_label, name));
        zip_file_t *file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!file)
            return failWith(error, QStringLiteral("%1的部分“%2”不能打开（%3）。")
                                       .arg(m_label, name, QString::fromLocal8Bit(zip_strerror(m_zip))));
        // m_unpacked is shared by all calls of parse(), so a part read twice counts twice toward
        // the total. The device is declared before the XML reader so that it outlives it.
        ZipPartDevice device(file, &m_unpacked);
        QXmlStreamReader xml(&device);
        int depth = 0;
        while (!xml.atEnd()) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            // Only ends the loop: whether the device or the XML itself failed is sorted out below.
            if (token == QXmlStreamReader::Invalid)
                break;
            if (token == QXmlStreamReader::DTD)
                return failWith(error, QStringLiteral("%1的部分“%2”含有文档类型声明（DOCTYPE），不能读取。").arg(m_label, name));
            // An opening tag is counted before onToken sees it and its closing tag after, so the
            // bound holds before a callback handles a deeper element.
            if (token == QXmlStreamReader::StartElement && ++depth > ExcelSheetReader::MaxDepth)
                return failWith(error, QStringLiteral("%1的部分“%2”嵌套超过 %3 层，不能读取。")
                                           .arg(m_label, name).arg(ExcelSheetReader::MaxDepth));
            QString why;
            // Tokens of other kinds, such as the document start and comments, arrive here too; a
            // callback returns true for those it does not want.
            if (!onToken(xml, &why))
                return failWith(error, why);
            if (token == QXmlStreamReader::EndElement)
                --depth;
        }
        // The device's causes come first. When it stops, the XML reader just sees its input end
        // early and reports broken XML, which would hide the real reason.
        if (device.partTooLarge)
            return failWith(error, QStringLiteral("%1的部分“%2”解压后超过 %3 MB，不能读取。")
                                       .arg(m_label, name, excelMegabytes(ExcelSheetReader::MaxPartBytes)));
        if (device.totalTooLarge)
            return failWith(error, QStringLiteral("%1解压后超过 %2 MB，不能读取。")
                                       .arg(m_label, excelMegabytes(ExcelSheetReader::MaxUnpackedBytes)));
        if (!device.readFailure.isEmpty())
            return failWith(error, QStringLiteral("%1的部分“%2”已损坏（%3）。").arg(m_label, name, device.readFailure));
        if (xml.hasError())
            return failWith(error, QStringLiteral("%1的部分“%2”第 %3 行不是正确的XML（%4）。")
                                       .arg(m_label, name).arg(xml.lineNumber()).arg(xml.errorString()));
        return true;
    }

    // The relationships of a part, from its ".rels" part beside it.
    bool relations(const QString &sourcePart, QList<PackageRelation> *out, QString *error)
    {
        // The package itself is the empty source: slash is -1, folder and file name are empty, and
        // the result is "_rels/.rels". For "xl/workbook.xml" it is "xl/_rels/workbook.xml.rels".
        const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
        const QString folder = sourcePart.left(slash + 1);
        const QString relsName = folder + QStringLiteral("_rels/") + sourcePart.mid(slash + 1) + QStringLiteral(".rels");
        return parse(relsName, [&](QXmlStreamReader &xml, QString *why) {
            if (xml.tokenType() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Relationship"))
                return true;
            if (out->size() >= ExcelSheetReader::MaxParts)
                return failWith(why, QStringLiteral("%1的部分“%2”关系过多，不能读取。").arg(m_label, relsName));
            const QXmlStreamAttributes attributes = xml.attributes();
            PackageRelation relation;
            relation.id = attributes.value(QLatin1String("Id")).toString();
            const QString type = attributes.value(QLatin1String("Type")).toString();
            // Comparing the last path part alone lets the transitional and strict forms of a
            // relationship type match. A type without a slash is kept whole, since -1 + 1 is 0.
            relation.type = type.mid(type.lastIndexOf(QLatin1Char('/')) + 1);
            // An external target is left empty instead of failing here: a workbook may link
            // outside, and only a caller that needs the part has to refuse it.
            if (attributes.value(QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) != 0)
                relation.target = resolveTarget(folder, attributes.value(QLatin1String("Target")).toString());
            out->append(relation);
            return true;
        }, error);
    }

private:
    zip_int64_t locate(const QString &name) const
    {
        // Part names in a package compare without regard to case, so a relationship may spell one
        // differently from the archive's directory. The result is negative when there is no such
        // entry.
        return zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    }

    // A relationship's target as the name of a part, relative to the folder of the part it
    // comes from (or to the package's root when it starts with "/"). "" when it leaves the
    // package: a scheme, a query, or more ".." than folders.
    static QString resolveTarget(const QString &folder, const QString &target)
    {
        // These characters are looked for in the target as written, before percent decoding.
        if (target.isEmpty() || target.contains(QLatin1Char(':')) || target.contains(QLatin1Char('?'))
            || target.contains(QLatin1Char('#')) || target.contains(QLatin1Char('\\')))
            return {};
        // Decoding before the split means an encoded ".." is still resolved as a step up. From
        // folder "xl/worksheets/", "../styles.xml" gives "xl/styles.xml"; from any folder,
        // "/xl/styles.xml" gives the same.
        const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
        const QString full = decoded.startsWith(QLatin1Char('/')) ? decoded : folder + decoded;
        QStringList parts;
        for (const QString &segment : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (segment == QLatin1String("."))
                continue;
            if (segment == QLatin1String("..")) {
                if (parts.isEmpty())
                    return {};
                parts.removeLast();
                continue;
            }
            parts.append(segment);
        }
        return parts.join(QLatin1Char('/'));
    }

    QString m_label;
    // Null until open() succeeds; parse() and relations() need it set.
    zip_t *m_zip = nullptr;
    qint64 m_unpacked = 0;
};

// Text gathered from the <t> elements of a string item (<si> or <is>): the runs of rich text
// joined, the phonetic guides (<rPh>) left out.
class StringItem {
public:
    // Call for every token inside the item; false when the text grows beyond one cell's bound.
    bool take(const QXmlStreamReader &xml)
    {
        // The text builds up across calls: <r><t>ab</t></r><r><t>cd</t></r> gives "abcd". The
        // element that encloses the item is not passed in; its owner tracks where the item starts
        // and ends.
        switch (xml.tokenType()) {
        case QXmlStreamReader::StartElement:
            // A phonetic guide has a <t> of its own, so being inside <t> is not enough to tell
            // cell text from reading aids.
            if (xml.name() == QLatin1String("rPh"))
                ++m_phonetic;
            else if (xml.name() == QLatin1String("t"))
                m_inText = true;
            break;
        case QXmlStreamReader::EndElement:
            if (xml.name() == QLatin1String("rPh"))
                --m_phonetic;
            else if (xml.name() == QLatin1String("t"))
                m_inText = false;
            break;
        case QXmlStreamReader::Characters:
            // Line breaks and indentation between elements also arrive as characters; requiring an
            // open <t> leaves them out.
            if (m_inText && m_phonetic == 0) {
                m_text += xml.text();
                // Escapes shorten the text later; six characters each at most.
                if (m_text.size() > qsizetype(ExcelSheetReader::MaxCellChars) * 7)
                    return false;
            }
            break;
        default:
            break;
        }
        return true;
    }
    // The text, or nullopt when it is longer than one cell may be.
    std::optional<QString> text() const
    {
        // The exact limit applies to decoded text, where "_x000A_" counts as one character, not
        // seven. take() can only apply the looser raw bound.
        QString out = decodeExcelEscapes(m_text);
        if (out.size() > ExcelSheetReader::MaxCellChars)
            return std::nullopt;
        return out;
    }
    void clear()
    {
        // One item serves for all shared strings in turn, so the text and both positions must
        // start afresh.
        m_text.clear();
        m_phonetic = 0;
        m_inText = false;
    }

private:
    QString m_text;
    int m_phonetic = 0;
    bool m_inText = false;
};

// What the sheets of one workbook share. The first three are filled before the first sheet is
// read; cells grows as the sheets are read.
struct XlsxBook {
    // Decides which day serials count from: 45292 is 2024-01-01 in the 1900 system but 2028-01-02
    // in the 1904 system.
    bool date1904 = false;
    QList<bool> styleIsDate; // per cell format (xf) of the styles part
    // A cell refers to these by position, so their order must be the file's.
    QStringList sharedStrings;
    // Counted across all sheets, so the bound on cells is for the workbook, not for one sheet.
    qsizetype cells = 0;
};

bool readStyles(XlsxPackage &package, const QString &part, XlsxBook &book, QString *error)
{
    // Filled from <numFmts>, which the styles schema places ahead of <cellXfs>, so the custom
    // formats are known when the cell formats that use them arrive.
    QHash<int, bool> customIsDate;
    bool inNumFmts = false;
    int cellXfsLevel = 0; // 0 outside <cellXfs>, else 1 + how deep below it
    return package.parse(part, [&](QXmlStreamReader &xml, QString *) {
        const QStringView name = xml.name();
        if (xml.tokenType() == QXmlStreamReader::EndElement) {
            // Lowered for each closing tag while inside, so the closing </cellXfs> itself brings
            // the level from 1 back to 0.
            if (cellXfsLevel > 0)
                --cellXfsLevel;
            if (name == QLatin1String("numFmts"))
                inNumFmts = false;
            return true;
        }
        if (xml.tokenType() != QXmlStreamReader::StartElement)
            return true;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (cellXfsLevel > 0) {
            // <cellXfs> sets level 1 and an <xf> directly in it reaches 2; an <alignment> inside
            // that reaches 3 and is passed over. The <xf> elements of <cellStyleXfs> must stay
            // out, or the positions that cells refer to would shift.
            if (++cellXfsLevel == 2 && name == QLatin1String("xf")) {
                const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                // A format defined in the file goes before the built-in list. A missing numFmtId
                // reads as 0, which is not a date format.
                book.styleIsDate.append(customIsDate.contains(id) ? customIsDate.value(id) : isBuiltinExcelDateFormat(id));
            }
        } else if (name == QLatin1String("cellXfs")) {
            cellXfsLevel = 1;
        } else if (name == QLatin1String("numFmts")) {
            // Differential formats hold <numFmt> elements too; only those of this list are taken.
            inNumFmts = true;
        } else if (inNumFmts && name == QLatin1String("numFmt")) {
            // The code is judged once here and only the answer kept: "yyyy-mm-dd" stores true,
            // "0.00" false.
            customIsDate.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                                isExcelDateFormatCode(attributes.value(QLatin1String("formatCode")).toString()));
        }
        return true;
    }, error);
}

bool readSharedStrings(XlsxPackage &package, const QString &part, XlsxBook &book, QString *error)
{
    StringItem item;
    bool inItem = false;
    return package.parse(part, [&](QXmlStreamReader &xml, QString *why) {
        const bool isItem = xml.name() == QLatin1String("si");
        if (xml.tokenType() == QXmlStreamReader::StartElement && isItem) {
            inItem = true;
            // Cleared at the opening tag, so an item without text, such as <si/>, ends as an empty
            // string.
            item.clear();
            return true;
        }
        if (xml.tokenType() == QXmlStreamReader::EndElement && isItem) {
            inItem = false;
            const std::optional<QString> text = item.text();
            if (!text)
                return failWith(why, QStringLiteral("%1的共享字符串 %2 超过 %3 个字符，不能读取。")
                                         .arg(package.label()).arg(book.sharedStrings.size()).arg(ExcelSheetReader::MaxCellChars));
            if (book.sharedStrings.size() >= ExcelSheetReader::MaxSharedStrings)
                return failWith(why, QStringLiteral("%1的共享字符串超过 %2 个，不能读取。")
                                         .arg(package.label()).arg(ExcelSheetReader::MaxSharedStrings));
            // Empty and repeated strings are appended as well; dropping one would make later
            // indexes point to the wrong text.
            book.sharedStrings.append(*text);
            return true;
        }
        // Stops an oversized item while it is still being read, before its closing tag. The
        // message gives the string's position counted from 0, as cells refer to it.
        if (inItem && !item.take(xml))
            return failWith(why, QStringLiteral("%1的共享字符串 %2 超过 %3 个字符，不能读取。")
                                     .arg(package.label()).arg(book.sharedStrings.size()).arg(ExcelSheetReader::MaxCellChars));
        return true;
    }, error);
}

// The cell being read: what its <c> element and its children said.
struct PendingCell {
    // Set from the cell's reference, or from its place after the previous cell when it has none.
    int row = 0;
    int column = 0;
    // The "t" attribute, which decides how value() reads the text; empty means a number.
    QString type;
    // Position in XlsxBook::styleIsDate. A cell without the attribute gets 0, the first format.
    int style = 0;
    bool hasValue = false;
    QString value;
    // Kept apart from the text because <f> may be empty, as in cells that follow a shared formula.
    bool hasFormula = false;
    QString formula;
    bool hasInline = false;
    StringItem inlineText;
    // Which child element the characters now arriving belong to.
    enum { None, InValue, InFormula, InInline } place = None;
};

// Turns one worksheet part's tokens into cells, holding one pending cell at a time: start() opens
// it, characters() fills it, and end() hands it to finishCell() at </c>. It keeps references only,
// so the package, book and sheet must outlive it.
class SheetPartReader {
public:
    SheetPartReader(XlsxPackage &package, XlsxBook &book, ExcelSheet &sheet)
        : m_package(package), m_book(book), m_sheet(sheet)
    {
    }

    bool take(QXmlStreamReader &xml, QString *why)
    {
        switch (xml.tokenType()) {
        case QXmlStreamReader::StartElement:
            return start(xml, why);
        case QXmlStreamReader::EndElement:
            return end(xml, why);
        case QXmlStreamReader::Characters:
            return characters(xml, why);
        default:
            return true;
        }
    }

private:
    bool start(QXmlStreamReader &xml, QString *why)
    {
        const QStringView name = xml.name();
        if (m_inCell) {
            // Everything below <is> goes to the string item, which knows <t> and <rPh>. This must
            // come before the names are tested, so that inline markup is not taken for the cell's
            // own children.
            if (m_cell.place == PendingCell::InInline)
                return m_cell.inlineText.take(xml) || tooLong(why);
            if (name == QLatin1String("v")) {
                m_cell.hasValue = true;
                m_cell.place = PendingCell::InValue;
            } else if (name == QLatin1String("f")) {
                m_cell.hasFormula = true;
                m_cell.place = PendingCell::InFormula;
            } else if (name == QLatin1String("is")) {
                m_cell.hasInline = true;
                m_cell.place = PendingCell::InInline;
            }
            return true;
        }
        if (name == QLatin1String("sheetData")) {
            m_inData = true;
        } else if (m_inData && name == QLatin1String("row")) {
            const QStringView r = xml.attributes().value(QLatin1String("r"));
            if (r.isEmpty()) {
                // A row may leave out its number and then follows the previous one. After row 7,
                // an unnumbered row is 8.
                ++m_row;
            } else {
                bool ok = false;
                m_row = r.toInt(&ok);
                if (!ok || m_row < 1 || m_row > 1048576)
                    return failWith(why, QStringLiteral("%1工作表“%2”的行号“%3”无效，不能读取。")
                                             .arg(m_package.label(), m_sheet.name, r.toString()));
            }
            // Unnumbered cells count from the left edge again in a new row.
            m_column = 0;
        } else if (m_inData && name == QLatin1String("c")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            m_cell = PendingCell();
            const QStringView r = attributes.value(QLatin1String("r"));
            if (r.isEmpty()) {
                // A cell without a reference goes right after the previous one: after D7 comes
                // column 5 of row 7. The floor of 1 covers a cell that comes before a row number
                // is known.
                m_cell.row = std::max(m_row, 1);
                m_cell.column = m_column + 1;
            } else {
                const std::optional<std::pair<int, int>> at = parseCellReference(r);
                if (!at)
                    return failWith(why, QStringLiteral("%1工作表“%2”第 %3 行：单元格引用“%4”无效，不能读取。")
                                             .arg(m_package.label(), m_sheet.name).arg(std::max(m_row, 1)).arg(r.toString()));
                m_cell.row = at->first;
                m_cell.column = at->second;
            }
            // The cell's own reference overrides the enclosing row's number, and later cells
            // without a reference continue from it.
            m_row = m_cell.row;
            m_column = m_cell.column;
            m_cell.type = attributes.value(QLatin1String("t")).toString();
            m_cell.style = attributes.value(QLatin1String("s")).toInt();
            m_inCell = true;
        }
        return true;
    }

    bool characters(QXmlStreamReader &xml, QString *why)
    {
        if (!m_inCell)
            return true;
        switch (m_cell.place) {
        case PendingCell::InValue:
            // The XML reader may deliver one text in several pieces, so they are joined. Testing
            // the size after each piece stops a huge value early.
            m_cell.value += xml.text();
            return m_cell.value.size() <= ExcelSheetReader::MaxCellChars || tooLong(why);
        case PendingCell::InFormula:
            m_cell.formula += xml.text();
            return m_cell.formula.size() <= ExcelSheetReader::MaxCellChars || tooLong(why);
        case PendingCell::InInline:
            return m_cell.inlineText.take(xml) || tooLong(why);
        case PendingCell::None:
            return true;
        }
        return true;
    }

    bool end(QXmlStreamReader &xml, QString *why)
    {
        const QStringView name = xml.name();
        if (name == QLatin1String("sheetData")) {
            m_inData = false;
            return true;
        }
        if (!m_inCell)
            return true;
        if (m_cell.place == PendingCell::InInline) {
            // The closing </is> belongs to this class; other closing tags inside belong to the
            // string item, which needs them to leave <t> and <rPh>.
            if (name == QLatin1String("is"))
                m_cell.place = PendingCell::None;
            else
                return m_cell.inlineText.take(xml) || tooLong(why);
            return true;
        }
        // Without the reset, whitespace between </v> and </c> would be added to the value.
        if (name == QLatin1String("v") || name == QLatin1String("f")) {
            m_cell.place = PendingCell::None;
            return true;
        }
        if (name != QLatin1String("c"))
            return true;
        m_inCell = false;
        return finishCell(why);
    }

    bool finishCell(QString *why)
    {
        // Tested before the bounds, so an empty formatted cell far to the right does not make the
        // workbook fail.
        if (!m_cell.hasValue && !m_cell.hasInline && !m_cell.hasFormula)
            return true; // formatting only
        // The message spells the bound out as column IV, 9 * 26 + 22 = 256, so its text has to
        // change together with MaxColumns.
        if (m_cell.column > ExcelSheetReader::MaxColumns)
            return failAtRow(why, QStringLiteral("单元格 %1%2 超出第 IV 列")
                                      .arg(excelColumnName(m_cell.column)).arg(m_cell.row));
        if (m_cell.row > ExcelSheetReader::MaxRows)
            return failAtRow(why, QStringLiteral("超过 %1 行").arg(ExcelSheetReader::MaxRows));
        std::optional<ExcelCell> cell = value(why);
        if (!cell)
            return false;
        if (cell->text.size() > ExcelSheetReader::MaxCellChars)
            return tooLong(why);
        // Done after value(), so the kind becomes Formula while the text, number and date of the
        // stored result remain.
        if (m_cell.hasFormula) {
            cell->kind = ExcelCellKind::Formula;
            cell->formula = m_cell.formula;
        }
        if (++m_book.cells > ExcelSheetReader::MaxCells)
            return failWith(why, QStringLiteral("%1的单元格超过 %2 个，不能读取。").arg(m_package.label()).arg(ExcelSheetReader::MaxCells));
        m_sheet.setCell(m_cell.row, m_cell.column, *cell);
        return true;
    }

    std::optional<ExcelCell> value(QString *why)
    {
        ExcelCell cell;
        const QString &type = m_cell.type;
        if (type == QLatin1String("s")) {
            bool ok = false;
            // The value is a position counted from 0. A missing or blank <v> ends here too, as an
            // empty text is not a number; the message quotes 20 characters at most.
            const qsizetype index = m_cell.value.trimmed().toLongLong(&ok);
            if (!ok || index < 0 || index >= m_book.sharedStrings.size()) {
                failAtRow(why, QStringLiteral("单元格 %1%2 引用的共享字符串“%3”不存在")
                                   .arg(excelColumnName(m_cell.column)).arg(m_cell.row).arg(m_cell.value.left(20)));
                return std::nullopt;
            }
            cell.kind = ExcelCellKind::Text;
            cell.text = m_book.sharedStrings.at(index);
        } else if (type == QLatin1String("inlineStr")) {
            const std::optional<QString> text = m_cell.inlineText.text();
            if (!text) {
                tooLong(why);
                return std::nullopt;
            }
            cell.kind = ExcelCellKind::Text;
            cell.text = *text;
        } else if (type == QLatin1String("str")) {
            cell.kind = ExcelCellKind::Text;
            // The text result of a formula sits in <v> itself, not among the shared strings, so
            // its escapes are decoded here.
            cell.text = decodeExcelEscapes(m_cell.value);
        } else if (type == QLatin1String("b")) {
            cell.kind = ExcelCellKind::Boolean;
            // Only "1" is true; other content, an empty value included, gives FALSE.
            cell.number = m_cell.value.trimmed() == QLatin1String("1") ? 1 : 0;
            cell.text = cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        } else if (type == QLatin1String("e")) {
            cell.kind = ExcelCellKind::Error;
            cell.text = m_cell.value.trimmed();
        } else if (type == QLatin1String("d")) {
            // An ISO 8601 date instead of a serial. The serial is passed as 0 since the file gives
            // none, and midnight shows as the date alone: "2024-03-05T00:00:00" gives
            // "2024-03-05".
            const QDateTime at = QDateTime::fromString(m_cell.value.trimmed(), Qt::ISODate);
            if (at.isValid() && at.date().year() >= 1900 && at.date().year() <= 9999) {
                cell = excelDateCell(0, at, false);
            } else {
                // A date that cannot be read, or lies outside these years, keeps its original text
                // instead of failing the workbook.
                cell.kind = ExcelCellKind::Text;
                cell.text = m_cell.value;
            }
        } else if (type.isEmpty() || type == QLatin1String("n")) {
            const QString trimmed = m_cell.value.trimmed();
            // Without a formula an empty number is an error, reported below; with one, the cell is
            // kept with empty text.
            if (trimmed.isEmpty() && m_cell.hasFormula) {
                cell.kind = ExcelCellKind::Text; // a formula not computed yet
            } else {
                bool ok = false;
                const double number = trimmed.toDouble(&ok);
                if (!ok || !std::isfinite(number)) {
                    failAtRow(why, QStringLiteral("单元格 %1%2 的数值“%3”无效")
                                       .arg(excelColumnName(m_cell.column)).arg(m_cell.row).arg(trimmed.left(20)));
                    return std::nullopt;
                }
                // A style index beyond the list, or a workbook without a styles part, makes it a
                // plain number. With a date style in the 1900 system, 45292.5 becomes "2024-01-01
                // 12:00:00" and 0.25 becomes "06:00:00".
                const bool isDate = m_cell.style >= 0 && m_cell.style < m_book.styleIsDate.size()
                                    && m_book.styleIsDate.at(m_cell.style);
                cell = excelNumberCell(number, isDate, m_book.date1904);
            }
        } else {
            failAtRow(why, QStringLiteral("单元格 %1%2 的类型“%3”无效")
                               .arg(excelColumnName(m_cell.column)).arg(m_cell.row).arg(type.left(20)));
            return std::nullopt;
        }
        return cell;
    }

    bool tooLong(QString *why)
    {
        // Returns false like failWith(), so callers can write "ok || tooLong(why)" and report only
        // on failure.
        return failAtRow(why, QStringLiteral("单元格 %1%2 的内容超过 %3 个字符")
                                  .arg(excelColumnName(m_cell.column)).arg(m_cell.row).arg(ExcelSheetReader::MaxCellChars));
    }

    bool failAtRow(QString *why, const QString &what)
    {
        return failWith(why, excelRowFailure(m_package.label(), m_sheet.name, m_cell.row, what));
    }

    XlsxPackage &m_package;
    XlsxBook &m_book;
    ExcelSheet &m_sheet;
    bool m_inData = false;
    bool m_inCell = false;
    // Position of the last row or cell seen, from which elements without a reference are counted;
    // 0 means none yet.
    int m_row = 0;
    int m_column = 0;
    PendingCell m_cell;
};

std::optional<ExcelWorkbook> readXlsx(const QByteArray &bytes, const QString &label, QString *error)
{
    // The package reads from bytes without copying them, so bytes must stay alive and unchanged
    // until this function returns.
    XlsxPackage package(label);
    if (!package.open(bytes, error))
        return std::nullopt;

    // The package's own relationships name the workbook part.
    QList<PackageRelation> rootRelations;
    if (!package.relations(QString(), &rootRelations, error))
        return std::nullopt;
    QString workbookPart;
    // The first matching relationship wins; one that points outside the package is passed over.
    for (const PackageRelation &relation : rootRelations)
        if (relation.type == QLatin1String("officeDocument") && !relation.target.isEmpty()) {
            workbookPart = relation.target;
            break;
        }
    if (workbookPart.isEmpty()) {
        failWith(error, QStringLiteral("%1没有工作簿部分，不能读取。").arg(label));
        return std::nullopt;
    }

    XlsxBook book;
    struct SheetEntry {
        QString name;
        QString relationId;
    };
    // Collected first and read later, since the relationships, styles and strings have to be
    // loaded in between.
    QList<SheetEntry> sheetEntries;
    const bool workbookRead = package.parse(workbookPart, [&](QXmlStreamReader &xml, QString *why) {
        if (xml.tokenType() != QXmlStreamReader::StartElement)
            return true;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            const QStringView flag = attributes.value(QLatin1String("date1904"));
            // Both spellings of an XML boolean count as true. Without the attribute the 1900
            // system applies.
            book.date1904 = flag == QLatin1String("1") || flag.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else if (xml.name() == QLatin1String("sheet")) {
            if (sheetEntries.size() >= ExcelSheetReader::MaxSheets)
                return failWith(why, QStringLiteral("%1的工作表超过 %2 个，不能读取。").arg(label).arg(ExcelSheetReader::MaxSheets));
            SheetEntry entry;
            // Cut so that a huge name cannot swell the messages that quote it.
            entry.name = attributes.value(QLatin1String("name")).toString().left(100);
            for (const QXmlStreamAttribute &attribute : attributes)
                if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
                    entry.relationId = attribute.value().toString();
            sheetEntries.append(entry);
        }
        return true;
    }, error);
    if (!workbookRead)
        return std::nullopt;

    QList<PackageRelation> relations;
    if (!package.relations(workbookPart, &relations, error))
        return std::nullopt;
    QHash<QString, PackageRelation> byId;
    // Styles and shared strings are loaded in this pass whatever the order of the relationships;
    // sheets wait for the next loop.
    for (const PackageRelation &relation : relations) {
        byId.insert(relation.id, relation);
        if (relation.target.isEmpty())
            continue;
        if (relation.type == QLatin1String("styles") && !readStyles(package, relation.target, book, error))
            return std::nullopt;
        if (relation.type == QLatin1String("sharedStrings") && !readSharedStrings(package, relation.target, book, error))
            return std::nullopt;
    }

    ExcelWorkbook workbook;
    // The order of sheets follows the workbook's list, not that of the relationships or the
    // archive.
    for (const SheetEntry &entry : sheetEntries) {
        const auto relation = byId.constFind(entry.relationId);
        if (relation == byId.constEnd()) {
            failWith(error, QStringLiteral("%1的工作表“%2”没有对应的部分，不能读取。").arg(label, entry.name));
            return std::nullopt;
        }
        // Tested before the target, so a passed-over sheet is not refused for where it points.
        if (relation->type != QLatin1String("worksheet"))
            continue; // a chart or dialog sheet holds no cells
        if (relation->target.isEmpty()) {
            failWith(error, QStringLiteral("%1的工作表“%2”指向文件以外，不能读取。").arg(label, entry.name));
            return std::nullopt;
        }
        ExcelSheet sheet;
        sheet.name = entry.name;
        SheetPartReader reader(package, book, sheet);
        if (!package.parse(relation->target, [&](QXmlStreamReader &xml, QString *why) { return reader.take(xml, why); }, error))
            return std::nullopt;
        // The reader writes into sheet by reference, so the move has to wait until its part is
        // fully parsed.
        workbook.sheets.append(std::move(sheet));
    }
    return workbook;
}

} // namespace

const ExcelCell &ExcelSheet::cell(int row, int column) const
{
    // The reference returned points into the sheet's storage, so it should not be kept across
    // setCell() or cutAfterColumn().
    const auto found = m_cells.constFind(key(row, column));
    return found == m_cells.constEnd() ? noExcelCell : *found;
}

void ExcelSheet::setCell(int row, int column, const ExcelCell &cell)
{
    // Positions count from 1. Ignoring empty cells keeps the row and column extents tied to cells
    // with content, and cell() answers for the rest.
    if (row < 1 || column < 1 || cell.kind == ExcelCellKind::Empty)
        return;
    m_cells.insert(key(row, column), cell);
    m_rows = std::max(m_rows, row);
    m_columns = std::max(m_columns, column);
}

void ExcelSheet::cutAfterColumn(int lastColumn)
{
    // Removing cells can shrink both extents, so they are rebuilt from what remains. With A1 and
    // C2 stored, a cut after column 1 leaves 1 row and 1 column.
    m_rows = 0;
    m_columns = 0;
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        // A key holds the row in its upper 32 bits and the column in its lower 32: B12 is 12 and
        // 2.
        const int column = int(it.key() & 0xffffffffu);
        if (column > lastColumn) {
            // erase() returns the next position, so the iterator is advanced only when the cell
            // stays.
            it = m_cells.erase(it);
            continue;
        }
        m_rows = std::max(m_rows, int(it.key() >> 32));
        m_columns = std::max(m_columns, column);
        ++it;
    }
}

QString excelColumnName(int column)
{
    QString name;
    while (column > 0) {
        // Taking 1 off first allows for the missing zero digit: 28 gives 27 % 26 = 1, "B", then 27
        // / 26 = 1 gives "A", so "AB". Zero or a negative number gives an empty name.
        const int digit = (column - 1) % 26;
        name.prepend(QChar('A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

std::optional<QByteArray> ExcelSheetReader::readFileBytes(const QString &path, QString *error)
{
    const QString label = excelWorkbookLabel(path);
    // A pipe or a device would block the read or never end.
    if (!QFileInfo(path).isFile()) {
        failWith(error, QStringLiteral("%1不是文件，不能读取。").arg(label));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(error, QStringLiteral("%1不能打开（%2）。").arg(label, file.errorString()));
        return std::nullopt;
    }
    // Refuses an oversized file before memory is taken for it.
    if (file.size() > MaxFileBytes) {
        failWith(error, QStringLiteral("%1超过 %2 MB，不能读取。").arg(label, excelMegabytes(MaxFileBytes)));
        return std::nullopt;
    }
    // One byte beyond what the file holds, so that a file growing meanwhile is caught too.
    const QByteArray bytes = file.read(file.size() + 1);
    if (bytes.size() > MaxFileBytes) {
        failWith(error, QStringLiteral("%1超过 %2 MB，不能读取。").arg(label, excelMegabytes(MaxFileBytes)));
        return std::nullopt;
    }
    // read() shows a failure only as fewer bytes, so the error state is checked before they are
    // taken as the whole file.
    if (file.error() != QFileDevice::NoError) {
        failWith(error, QStringLiteral("%1不能读取（%2）。").arg(label, file.errorString()));
        return std::nullopt;
    }
    return bytes;
}

std::optional<ExcelWorkbook> ExcelSheetReader::readBytes(const QByteArray &bytes, const QString &path, QString *error)
{
    const QString label = excelWorkbookLabel(path);
    // Repeated here because bytes may come from a caller that did not use readFileBytes().
    if (bytes.size() > MaxFileBytes) {
        failWith(error, QStringLiteral("%1超过 %2 MB，不能读取。").arg(label, excelMegabytes(MaxFileBytes)));
        return std::nullopt;
    }
    // The signature decides, not the file name: a zip entry header for .xlsx, a compound file
    // header for .xls. The path serves only to name the file in messages.
    if (bytes.startsWith("PK\x03\x04"))
        return readXlsx(bytes, label, error);
    if (bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return readBiffWorkbook(bytes, label, error);
    failWith(error, QStringLiteral("%1不是Excel工作簿，不能读取。").arg(label));
    return std::nullopt;
}

std::optional<ExcelWorkbook> ExcelSheetReader::read(const QString &path, QString *error)
{
    // Reading and parsing are separate steps, so a caller can also fetch the bytes once and pass
    // them to readBytes() itself.
    const std::optional<QByteArray> bytes = readFileBytes(path, error);
    if (!bytes)
        return std::nullopt;
    return readBytes(*bytes, path, error);
}
