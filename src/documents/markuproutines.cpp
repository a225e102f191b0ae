/*
 * Measures text and columns for the converted documents and turns a grid into a markup chapter.
 * Text is measured in half-width units, which become centimetres through the type size; the width
 * helpers then shift room between columns in hundredths of a centimetre so that the total stays
 * the same. A document is made in a fixed order: the target is readied, a markup file is opened in
 * the cache folder, a callback writes it, the writer finishes it, and the bridge converts it. A
 * failure at one step ends the run there.
 */
#include "documents/markuproutines.h"

#include "core/appcontext.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "platform/gridmodel.h"
#include <QFile>
#include <algorithm>
#include <cmath>

namespace {

// The papers of the books: code, width in cm (upright), margins (top, bottom, left, right,
// header, footer).
struct MarkupPaper {
    const char *code;
    double widthCm;
    const char *margins;
    // Repeat the third and fourth numbers of margins, in cm, for the text width calculation; a
    // change to one must be made in the other.
    double left, right;
};

const MarkupPaper kMarkupPapers[] = {
    {"A4", 21.0, "2,2,2.5,2,1.2,1.2", 2.5, 2},
    {"B5", 18.2, "2,2,1.9,1.4,1.2,1.2", 1.9, 1.4},
    {"16K", 18.4, "2,2,2,1.5,1.2,1.2", 2, 1.5},
};

// Matches the code exactly, including case; an unknown code such as "K6" gives null, which both
// callers handle.
const MarkupPaper *markupPaper(const QString &paperCode)
{
    for (const MarkupPaper &p : kMarkupPapers)
        if (paperCode == QLatin1String(p.code))
            return &p;
    return nullptr;
}

} // namespace

MarkupAttrs PaperAttr(const QString &paperCode, const QString &meetName)
{
    MarkupAttrs attrs;
    if (const MarkupPaper *p = markupPaper(paperCode))
        attrs = {{QStringLiteral("pT"), QString::fromLatin1(p->code)}, {QStringLiteral("pM"), QString::fromLatin1(p->margins)}};
    attrs.add(QStringLiteral("pH"), meetName);
    return attrs;
}

double paperTextWidthCm(const QString &paperCode)
{
    const MarkupPaper *p = markupPaper(paperCode);
    // For B5 this is 18.2 - 1.9 - 1.4 = 14.9 cm.
    return p ? p->widthCm - p->left - p->right : 0;
}

// For "A组1" the characters give 1 + 2 + 1 and the two changes of kind 0.5 each, 5 units in all.
// Since previous starts at 0, the first character adds no change.
double markupTextWidth(const QString &text)
{
    double width = 0;
    int previous = 0;
    // By code point: a surrogate pair is one character, as wide as any other beyond ASCII.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        const int bytes = c.unicode() < 0x80 ? 1 : 2;
        width += bytes;
        if (previous && previous != bytes)
            width += 0.5;
        previous = bytes;
    }
    return width;
}

int fitTextPercent(const QString &text, int width, int extra)
{
    const double d = extra + markupTextWidth(text);
    if (d <= width || d <= 0)
        return 0;
    // Rounded down so that the shrunk text does not exceed the width: 12 units in a width of 10
    // give 83. The lower bound of 1 keeps a very small result apart from 0, which means that no
    // shrinking is needed.
    return std::max(1, int(std::floor(width / d * 100)));
}

MarkupCell FitTextWidth(const QString &text, int width, int extra)
{
    MarkupCell cell(text);
    cell.shrinkPercent = fitTextPercent(text, width, extra);
    return cell;
}

double markupUnitWidth(double points)
{
    // Half the type size in points, turned into inches (72 to the inch) and then cm: at 10.5
    // points one unit is about 0.185 cm.
    return points / 2 / 72 * 2.54;
}

double markupLineWidth(const QString &line, double points)
{
    // A little room beyond the text for the office program's rounding of glyph widths.
    constexpr double slack = 0.05;
    // The Latin face sets blanks and most punctuation in a third of an em or less, not half of
    // one: a start time "09:00" is narrower than five digits.
    static const QString narrow = QStringLiteral(" .,:;'!/()-");
    // Each narrow character was counted as a full unit, half an em; taking off a third of a unit
    // leaves a third of an em. "09:00" comes to 4.67 units, which at 10.5 points with both margins
    // and the slack is 1.114 cm, rounded up to 1.15.
    double units = markupTextWidth(line);
    for (const QChar c : line)
        if (narrow.contains(c))
            units -= 1.0 / 3;
    const double cm = units * markupUnitWidth(points) + 2 * MarkupCellMarginCm + slack;
    // The tiny subtraction stops floating-point noise from lifting an exact multiple of 0.05 to
    // the next step.
    return std::ceil(cm * 20 - 1e-9) / 20;
}

double markupDigitsWidth(int digits, double points)
{
    // A negative count is taken as no digits; the result is then just the margins and the slack,
    // rounded up.
    return markupLineWidth(QString(std::max(0, digits), QLatin1Char('0')), points);
}

double gridColumnCm(int twips)
{
    // For example 1000 twips give 1.5975, written as 1.6 cm.
    return std::round((twips / 640.0 + 0.035) * 100) / 100;
}

int gridColumnTwips(double cm)
{
    // Solves gridColumnCm's formula for the twips without its rounding to hundredths, and rounds
    // up so the column does not come out narrower: 1.6 cm gives 1002.
    return int(std::ceil((cm - 0.035) * 640 - 1e-9));
}

double widenForDigits(QList<double> &widths, int column, int donor, int digits, double points)
{
    if (column < 0 || donor < 0 || column >= widths.size() || donor >= widths.size() || column == donor || digits <= 0)
        return 0;
    // Four digits at 10.5 points need 1.0 cm, so a column of 0.8 takes 0.2 and a donor of 3.0 is
    // left with 2.8.
    const double gain = markupDigitsWidth(digits, points) - widths[column];
    if (gain <= 1e-9)
        return 0;
    // Rounded to what a cw element writes, so the two columns still add up to the line.
    const double taken = std::round(gain * 100) / 100;
    widths[column] = std::round((widths[column] + taken) * 100) / 100;
    widths[donor] = std::round((widths[donor] - taken) * 100) / 100;
    return taken;
}

void fitWidthsToNeeds(QList<double> &widths, const QList<double> &needs)
{
    // In hundredths of a cm: what a cw element writes, and no rounding drift between columns.
    const auto hundredths = [](double cm) { return int(std::lround(cm * 100)); };
    QList<int> w, need;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        w.append(hundredths(widths[i]));
        // Needs are rounded up, so a met need is never a hundredth short. Columns beyond the end
        // of needs count as needing 0.
        need.append(int(std::ceil(needs.value(i) * 100 - 1e-6)));
    }
    for (qsizetype i = 0; i < w.size(); ++i) {
        // Each pass either meets the need or uses up one donor's spare room, so the loop ends.
        // Widths 1, 2, 2 with needs 2.2, 1.2, 1.5 take 0.8 from the second column, then 0.4 from
        // the third, and end as 2.2, 1.2, 1.6.
        while (w[i] < need[i]) {
            qsizetype donor = -1;
            for (qsizetype j = 0; j < w.size(); ++j)
                if (j != i && w[j] - need[j] > 0 && (donor < 0 || w[j] - need[j] > w[donor] - need[donor]))
                    donor = j;
            if (donor < 0)
                break;
            // Limited to the donor's spare room, so no donor falls below its own need and columns
            // already served stay served.
            const int taken = std::min(need[i] - w[i], w[donor] - need[donor]);
            w[i] += taken;
            w[donor] -= taken;
        }
    }
    for (qsizetype i = 0; i < widths.size(); ++i)
        widths[i] = w[i] / 100.0;
}

void GridToTable(const QString &title, const GridModel &grid, MarkupWriter &out, int headRow, bool skipEmpty)
{
    out.beginChapter(title);
    // The grid columns that are written, in ascending order. Header, widths, alignments and body
    // cells all follow this list, which keeps them matched to one another.
    QList<int> columns;
    for (int c = 0; c < grid.cols(); ++c) {
        if (grid.colHidden(c) || grid.colWidth(c) < 100)
            continue;
        if (skipEmpty) {
            bool any = false;
            // Hidden rows are searched too, so text in one of them is enough to keep the column.
            for (int r = grid.fixedRows(); r < grid.rows() && !any; ++r)
                any = !grid.text(r, c).trimmed().isEmpty();
            if (!any)
                continue;
        }
        columns.append(c);
    }
    QList<MarkupCell> header;
    QList<double> widths;
    QString aligns;
    for (const int c : columns) {
        header.append(MarkupCell(grid.text(headRow, c)));
        widths.append(gridColumnCm(grid.colWidth(c)));
        const GridAlign a = grid.colAlignment(c);
        if (!aligns.isEmpty())
            aligns += QLatin1Char('|');
        aligns += isLeftAlign(a) ? QLatin1Char('-') : isRightAlign(a) ? QLatin1Char('+') : QLatin1Char('^');
    }
    out.row(header, {{QStringLiteral("Head"), QStringLiteral("y")}, {QStringLiteral("Hmerge"), QStringLiteral("y")},
                     {QStringLiteral("LH"), QStringLiteral(".8")}});
    out.columnWidths(widths);
    out.alignments(aligns);
    QStringList lastGroup;
    bool anyGroup = false;
    for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
        if (grid.rowHidden(r) || grid.rowHeight(r) <= 100)
            continue;
        QStringList group;
        for (const int c : columns)
            if (c < grid.fixedCols())
                group.append(grid.text(r, c));
        // The fixed cells are joined to the row above just when all of them repeat; a change in
        // one starts new cells in all. Skipped rows leave lastGroup alone, so a merge carries on
        // across a hidden row.
        const bool repeats = anyGroup && group == lastGroup;
        QList<MarkupCell> cells;
        for (const QString &text : group)
            cells.append(repeats ? MarkupCell::joinAbove() : MarkupCell::mergeDown(MarkText().bold(text)));
        for (const int c : columns)
            if (c >= grid.fixedCols())
                cells.append(MarkupCell(grid.text(r, c)));
        MarkupAttrs attrs{{QStringLiteral("LH"), QStringLiteral(".7")}};
        // A row whose every cell is set smaller than the document's body (a table fitted to its
        // paper) keeps that size.
        double points = 0;
        for (const int c : columns)
            points = std::max(points, grid.fontSize(r, c));
        // Without columns points stays 0, and the first test keeps a size of 0 from being written.
        if (!columns.isEmpty() && points < kMarkupBodyPoints)
            attrs.add(QStringLiteral("FZ"), QString::number(points));
        out.row(cells, attrs);
        lastGroup = group;
        anyGroup = true;
    }
    out.end();
}

bool MakeMarkupDocument(AppContext &ctx, DocBridge &bridge, const QString &kind, const QString &target, int action,
                        const std::function<bool(MarkupWriter &out, QString *error)> &write, QString *error,
                        const QString &templ)
{
    // Comes first so that a target that cannot be replaced ends the run before any markup is
    // written. The 0 means that an existing target is not announced.
    if (bridge.PrepDocFile(target, 0) != 0)
        return false;
    QString path;
    QFile file;
    QString reason;
    if (!OpenReportFile(ctx.CachePath, path, file, &reason)) {
        if (error)
            *error = reason;
        return false;
    }
    MarkupWriter out(file);
    if (!write(out, &reason)) {
        out.discard();
        if (error)
            *error = reason;
        return false;
    }
    // The markup has to be finished before the bridge gets its path, because the converter is a
    // separate process that reads the file itself.
    if (!out.finish(&reason)) {
        if (error)
            *error = reason;
        return false;
    }
    // ConvertXmlDoc returns -1 on success and 0 on failure. It reports failures to the user
    // itself, so error stays untouched here.
    return bridge.ConvertXmlDoc(kind, path, target, templ, action) != 0;
}

bool MakeJxtjDocx(AppContext &ctx, DocBridge &bridge, const QString &title, const QString &target,
                  const GridModel &grid, int headRow, bool skipEmpty, int action, bool landscape)
{
    QString error;
    const bool done = MakeMarkupDocument(ctx, bridge, QStringLiteral("兼项统计表"), target, action, [&](MarkupWriter &out, QString *) {
        MarkupAttrs root = MarkupAttrs{{QStringLiteral("v"), QStringLiteral("成绩册")}, {QStringLiteral("content"), QStringLiteral("0")}}
                               .append(PaperAttr(QStringLiteral("A4"), ctx.CurGameName));
        if (landscape)
            root.add(QStringLiteral("pO"), QStringLiteral("0"));
        out.beginDocument(root);
        GridToTable(title, grid, out, headRow, skipEmpty);
        return true;
    }, &error);
    // A text in error means the markup could not be written, which the bridge has not reported;
    // its own failures leave the text empty and are not logged again.
    if (!done && !error.isEmpty())
        qWarning("cannot write the markup of %s: %s", qPrintable(target), qPrintable(error));
    return done;
}
