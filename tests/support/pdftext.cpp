/*
 * Reads the text of each page out of a PDF's bytes with pattern searches instead of a full parser.
 * pdfPageTexts splits the bytes into numbered objects, follows the page tree for the order, and
 * for each page finds its fonts and content streams. It then scans the drawing operators, turning
 * character codes into text through each font's ToUnicode table, and notes the baseline of every
 * run and whether a clip was in force. PdfPageText's methods search the result by run or by line.
 */
#include "support/pdftext.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <zlib.h>

namespace {

// The PDF's objects by number: the text between "obj" and "endobj", bytes as Latin-1 chars.
QHash<int, QString> pdfObjects(const QString &text)
{
    // Latin-1 gives one character per byte, so compressed streams survive the trip through QString
    // and back. When a number occurs twice, the later object replaces the earlier one.
    QHash<int, QString> objects;
    static const QRegularExpression start(QStringLiteral("(\\d+) 0 obj"));
    for (auto it = start.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype end = text.indexOf(QStringLiteral("endobj"), m.capturedEnd());
        if (end > 0)
            objects.insert(m.captured(1).toInt(), text.mid(m.capturedEnd(), end - m.capturedEnd()));
    }
    return objects;
}

// Unpacks zlib data in pieces of up to 16384 bytes until inflate reports something other than
// Z_OK. That is the normal end of the stream, but also damaged or cut-off input, for which the
// part unpacked so far is returned.
QByteArray pdfInflate(const QByteArray &data)
{
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return {};
    QByteArray out;
    char buffer[16384];
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef *>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, qsizetype(sizeof buffer - z.avail_out));
    }
    inflateEnd(&z);
    return out;
}

// An object's stream, inflated where it is compressed; empty when it has none.
QString pdfStream(const QString &object)
{
    const qsizetype at = object.indexOf(QStringLiteral("stream"));
    const qsizetype end = object.lastIndexOf(QStringLiteral("endstream"));
    if (at < 0 || end < at)
        return {};
    // The line end after the keyword is not part of the data; left in, it would stand where zlib
    // expects its header. The one before endstream may stay, as inflate stops at the end of its
    // own stream.
    qsizetype from = at + 6;
    if (object.mid(from, 2) == QStringLiteral("\r\n"))
        from += 2;
    else if (object.mid(from, 1) == QStringLiteral("\n"))
        from += 1;
    QByteArray data = object.mid(from, end - from).toLatin1();
    // Looks for the filter only ahead of the stream, in the dictionary, since the data itself
    // could hold the same letters.
    if (object.left(at).contains(QStringLiteral("FlateDecode")))
        data = pdfInflate(data);
    return QString::fromLatin1(data);
}

// The object number that directly follows the key, or -1. "/Font 12 0 R" gives 12, while "/Font <<
// /F1 5 0 R >>" gives -1 because a dictionary comes first. Looking up -1 among the objects yields
// an empty string, so callers can chain the calls without a test.
int pdfRef(const QString &object, const QString &key)
{
    const QRegularExpression ref(QStringLiteral("/%1\\s*(\\d+) 0 R").arg(key));
    const QRegularExpressionMatch m = ref.match(object);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Reads the digits as big-endian UTF-16, two bytes a unit: "00480069" becomes "Hi". A single byte
// left at the end is dropped.
QString pdfHexText(const QString &hex)
{
    QString text;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(char16_t((quint8(bytes[i]) << 8) | quint8(bytes[i + 1])));
    return text;
}

// Maps a character code to its text, which may be several characters long, as for a ligature.
// twoBytes tells how many bytes of a hex string make up one code.
struct PdfFont {
    QHash<uint, QString> codes;
    bool twoBytes = false;
};

PdfFont pdfFont(const QHash<int, QString> &objects, int number)
{
    PdfFont font;
    const QString object = objects.value(number);
    font.twoBytes = object.contains(QStringLiteral("/Type0"));
    // A font without a ToUnicode table ends up with no codes; the scan in pdfPageTexts then falls
    // back to its substitutes.
    const QString cmap = pdfStream(objects.value(pdfRef(object, QStringLiteral("ToUnicode"))));
    static const QRegularExpression chars(QStringLiteral("beginbfchar(.*?)endbfchar"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    for (auto it = chars.globalMatch(cmap); it.hasNext();)
        for (auto p = pair.globalMatch(it.next().captured(1)); p.hasNext();) {
            const QRegularExpressionMatch m = p.next();
            font.codes.insert(m.captured(1).toUInt(nullptr, 16), pdfHexText(m.captured(2)));
        }
    static const QRegularExpression ranges(QStringLiteral("beginbfrange(.*?)endbfrange"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression range(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    for (auto it = ranges.globalMatch(cmap); it.hasNext();)
        for (auto r = range.globalMatch(it.next().captured(1)); r.hasNext();) {
            const QRegularExpressionMatch m = r.next();
            const uint first = m.captured(1).toUInt(nullptr, 16), last = m.captured(2).toUInt(nullptr, 16);
            const uint base = m.captured(3).toUInt(nullptr, 16);
            // The entry <03> <05> <0041> maps 3 to A, 4 to B and 5 to C. The limit of 65536 codes
            // keeps a broken range from running on.
            for (uint code = first; code <= last && code - first < 65536; ++code)
                font.codes.insert(code, QString(QChar(char16_t(base + code - first))));
        }
    return font;
}

// The page objects in their order, through the tree of Pages from the catalog.
QList<int> pdfPages(const QHash<int, QString> &objects)
{
    QList<int> pages;
    // Follows Kids from left to right, which gives the reading order that the unordered hash
    // cannot. The depth limit ends the walk when nodes refer back to each other.
    std::function<void(int, int)> walk = [&](int number, int depth) {
        const QString object = objects.value(number);
        if (depth > 32)
            return;
        if (object.contains(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")))) {
            pages.append(number);
            return;
        }
        static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
        static const QRegularExpression ref(QStringLiteral("(\\d+) 0 R"));
        const QRegularExpressionMatch m = kids.match(object);
        for (auto it = ref.globalMatch(m.captured(1)); m.hasMatch() && it.hasNext();)
            walk(it.next().captured(1).toInt(), depth + 1);
    };
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
        if (it.value().contains(QRegularExpression(QStringLiteral("/Type\\s*/Catalog"))))
            walk(pdfRef(it.value(), QStringLiteral("Pages")), 0);
    return pages;
}

// A dictionary an object holds by reference or inline under key ("" when it has none).
QString pdfDictionary(const QHash<int, QString> &objects, const QString &object, const QString &key)
{
    const int ref = pdfRef(object, key);
    if (ref >= 0)
        return objects.value(ref);
    const qsizetype at = object.indexOf(QLatin1Char('/') + key);
    const qsizetype open = at < 0 ? -1 : object.indexOf(QStringLiteral("<<"), at);
    if (open < 0)
        return {};
    // Counts nested brackets to find the end that belongs to the first "<<". The second test
    // lowers depth even when it fails, so the third branch only has to step over the bracket's
    // other character; without that step, ">>>>" would be counted as three closings.
    int depth = 0;
    for (qsizetype i = open; i + 1 < object.size(); ++i) {
        if (object.mid(i, 2) == QStringLiteral("<<"))
            ++depth, ++i;
        else if (object.mid(i, 2) == QStringLiteral(">>") && --depth == 0)
            return object.mid(open, i + 2 - open);
        else if (object.mid(i, 2) == QStringLiteral(">>"))
            ++i;
    }
    return {};
}

} // namespace

bool PdfPageText::hasRunStartingWith(const QString &text) const
{
    for (const QString &run : runs)
        if (run.startsWith(text))
            return true;
    return false;
}

// Joins runs whose baselines agree to a tenth of a unit, in drawing order and with no space
// between them. The key is negated so that the map lists the top of the page first: 700.04 and 700
// both give -7000, and 688 gives -6880, which sorts after them.
QStringList PdfPageText::lines() const
{
    QMap<qint64, QString> byHeight;
    for (qsizetype i = 0; i < runs.size(); ++i)
        byHeight[-qRound64(baselines.value(i) * 10)] += runs.at(i);
    return byHeight.values();
}

// Finds text that is split over several runs of one line, but not text that continues on the next
// line.
bool PdfPageText::hasLineHolding(const QString &text) const
{
    const QStringList all = lines();
    return std::any_of(all.cbegin(), all.cend(), [&](const QString &line) { return line.contains(text); });
}

QList<PdfPageText> pdfPageTexts(const QByteArray &pdf, QString *error)
{
    const QHash<int, QString> objects = pdfObjects(QString::fromLatin1(pdf));
    // Kept across pages by object number, so a font is parsed once per document. The names in
    // named are built anew for each page, as two pages may use one name for different fonts.
    QHash<int, PdfFont> fonts;
    QList<PdfPageText> out;
    for (const int page : pdfPages(objects)) {
        QString object = objects.value(page);
        QString resources = pdfDictionary(objects, object, QStringLiteral("Resources"));
        // A page may inherit its resources, so the search climbs the parents until one has them.
        for (int parent = pdfRef(object, QStringLiteral("Parent")); resources.isEmpty() && parent >= 0;
             parent = pdfRef(objects.value(parent), QStringLiteral("Parent")))
            resources = pdfDictionary(objects, objects.value(parent), QStringLiteral("Resources"));
        QHash<QString, int> named;
        static const QRegularExpression entry(QStringLiteral("/([^\\s/<>\\[\\]]+)\\s*(\\d+) 0 R"));
        for (auto it = entry.globalMatch(pdfDictionary(objects, resources, QStringLiteral("Font"))); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            named.insert(m.captured(1), m.captured(2).toInt());
        }
        QString contents;
        static const QRegularExpression contentRefs(QStringLiteral("/Contents\\s*(?:\\[([^\\]]*)\\]|(\\d+) 0 R)"));
        static const QRegularExpression ref(QStringLiteral("(\\d+) 0 R"));
        const QRegularExpressionMatch c = contentRefs.match(object);
        // A page's contents may be one stream or an array of them. The newline between the parts
        // keeps the last token of one from running into the first of the next.
        if (c.captured(2).isEmpty())
            for (auto it = ref.globalMatch(c.captured(1)); it.hasNext();)
                contents += pdfStream(objects.value(it.next().captured(1).toInt())) + QLatin1Char('\n');
        else
            contents = pdfStream(objects.value(c.captured(2).toInt()));

        PdfPageText text;
        const PdfFont *font = nullptr;
        QString run;
        double baseline = 0;
        // Whether a clipping path is in force, saved and restored with the graphics state.
        bool clipped = false;
        QList<bool> saved;
        // Font choices, strings, the operators that draw them, the graphics state's saves and
        // clips, and where text is drawn: BT starts at the page's origin, Td moves by x y, Tm sets
        // the matrix whose last two numbers place it.
        static const QRegularExpression token(QStringLiteral(
            "/([^\\s/<>\\[\\]]+)\\s+[-\\d.]+\\s+Tf|<([0-9A-Fa-f\\s]*)>|\\(((?:\\\\.|[^\\\\)])*)\\)|(Tj|TJ|'|\")"
            "|(?<![^\\s])(q|Q|W\\*?)(?![^\\s])"
            "|[-\\d.]+\\s+([-\\d.]+)\\s+Td\\b|(?:[-\\d.]+\\s+){5}([-\\d.]+)\\s+Tm\\b|\\b(BT)\\b"));
        // Groups that can match an empty string, such as <> or (), are tested by their start
        // position, because an empty capture would look like no match. Strings met before a font
        // is chosen are passed over.
        for (auto it = token.globalMatch(contents); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (!m.captured(8).isEmpty()) {
                baseline = 0;
            } else if (m.capturedStart(6) >= 0) {
                // Td moves relative to the current line: after BT, "72 700 Td" gives 700 and "0
                // -14 Td" then 686. Tm replaces the value instead.
                baseline += m.captured(6).toDouble();
            } else if (m.capturedStart(7) >= 0) {
                baseline = m.captured(7).toDouble();
            } else if (!m.captured(1).isEmpty()) {
                const int number = named.value(m.captured(1), -1);
                if (!fonts.contains(number))
                    fonts.insert(number, pdfFont(objects, number));
                // Taken after the insert, which may move the entries of the hash.
                font = &fonts[number];
            } else if (m.capturedStart(2) >= 0 && font) {
                const QByteArray bytes = QByteArray::fromHex(m.captured(2).remove(QRegularExpression(QStringLiteral("\\s"))).toLatin1());
                const int width = font->twoBytes ? 2 : 1;
                // In a two-byte font <00030004> is read as codes 3 and 4. A code the font does not
                // map shows as "?", whereas in a literal string below the character stands for
                // itself.
                for (qsizetype i = 0; i + width <= bytes.size(); i += width) {
                    const uint code = width == 2 ? (uint(quint8(bytes[i])) << 8) | quint8(bytes[i + 1]) : quint8(bytes[i]);
                    run += font->codes.value(code, QStringLiteral("?"));
                }
            } else if (m.capturedStart(3) >= 0 && font) {
                for (const QChar ch : m.captured(3))
                    run += font->codes.value(ch.unicode(), QString(ch));
            } else if (!m.captured(4).isEmpty()) {
                // Strings pile up in run until an operator draws them, so [(He) -20 (llo)] TJ
                // makes one run, "Hello". Runs and baselines are appended together because lines()
                // pairs them by index.
                text.runs.append(run);
                text.baselines.append(baseline);
                if (clipped)
                    text.clippedRuns.append(run);
                run.clear();
            } else if (m.captured(5) == QStringLiteral("q")) {
                saved.append(clipped);
            } else if (m.captured(5) == QStringLiteral("Q")) {
                // A Q with nothing saved counts as no clip; the emptiness test also guards
                // takeLast, which needs an element.
                clipped = !saved.isEmpty() && saved.takeLast();
            } else if (!m.captured(5).isEmpty()) {
                clipped = true;
            }
        }
        out.append(text);
    }
    if (out.isEmpty() && error)
        *error = QStringLiteral("no pages found");
    return out;
}
