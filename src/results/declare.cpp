// The cells, layouts and legend of the result announcements; the reading and the writing of
// the blocks is in declarewriter.cpp.
#include "results/declare.h"

#include "core/fileutil.h"
#include "documents/markuproutines.h"
#include "results/resulttext.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// The widths of a layout for A4 and for any other paper, and its alignments, as the table of
// layouts gives them.
struct DeclareColumnRow {
    DeclareLayout layout;
    int key;             // attempts: 14 a final, 11 other rounds; combined: sub-events; table: 0
    const char *a4;
    const char *other;
    const char *aligns;
};

const DeclareColumnRow kDeclareColumns[] = {
    {DeclareLayout::Table, 0, "0.88|0.88|1.2|3.8|3.2|2.45|1.2|2.89", "0.88|0.88|1.2|3.3|2.9|2.2|1.2|2.34",
     "^|^|^|-|-|+|^|^"},
    {DeclareLayout::Attempts, 14, "0.72|0.72|1|1.55|2.15|1.07|1.07|1.07|1.07|1.07|1.07|1.07|1.1|1.77",
     "0.72|0.72|1|1.48|1.48|1.07|1.07|1.07|1.07|1.07|1.07|1.07|1.0|1.01", "^|^|^|-|-|^|^|^|^|^|^|+|^|^"},
    {DeclareLayout::Attempts, 11, "0.72|0.72|1.1|2.05|2.05|1.94|1.94|1.94|1.07|1.1|1.87",
     "0.72|0.72|1|1.78|1.78|1.94|1.94|1.94|1.07|1.0|1.01", "^|^|^|-|-|^|^|^|+|^|^"},
    {DeclareLayout::Combined, 7, "0.72|0.86|1.48|1.48|1.22|1.22|1.22|1.22|1.22|1.22|1.22|1.06|0.9|1.46",
     "0.72|0.86|1.48|1.48|1.07|1.07|1.07|1.07|1.07|1.07|1.07|0.96|0.9|1.01", "^|^|-|-|^|^|^|^|^|^|^|+|^|^"},
    {DeclareLayout::Combined, 5, "0.72|1|1.85|2.2|1.36|1.36|1.36|1.36|1.36|1.06|0.9|1.97",
     "0.72|1|1.5|1.8|1.36|1.36|1.36|1.36|1.36|0.96|0.9|1.22", "^|^|-|-|^|^|^|^|^|+|^|^"},
    {DeclareLayout::Combined, 4, "0.72|1|2.2|2.2|1.6|1.6|1.6|1.6|1.08|1|1.9", "0.72|1|1.6|2.2|1.5|1.5|1.5|1.5|1.08|1|1.3",
     "^|^|-|-|^|^|^|^|+|^|^"},
    {DeclareLayout::Combined, 3, "0.72|1|2.2|2.2|2|2|2|1.18|1|2.1", "0.72|1|2.2|2.2|1.7|1.7|1.7|1.08|1|1.6",
     "^|^|-|-|^|^|^|+|^|^"},
    {DeclareLayout::Combined, 2, "0.9|1.2|2.2|2.2|2.4|2.4|1.2|1.2|2.8", "0.9|1.0|2.2|2.2|2.1|2.1|1.2|1.2|2.2",
     "^|^|-|-|^|^|+|^|^"},
};

// The type size of the blocks' rows (the document's body text).
constexpr double kDeclarePoints = 10.5;

QList<double> declareWidthList(const char *text)
{
    QList<double> out;
    for (const QString &part : QString::fromLatin1(text).split(QLatin1Char('|')))
        out.append(part.toDouble());
    return out;
}

// The two-character titles ("名次", the order's, "成绩", the advancement's) stand on one line:
// their columns take what they need from the remark column while it keeps room for its own
// title. What it cannot spare the title makes up by a narrower type (declareTitleCells).
void widenDeclareTitles(QList<double> &widths, bool combined)
{
    const qsizetype n = widths.size();
    if (n < 5)
        return;
    const double title = markupLineWidth(QStringLiteral("名次"), kDeclarePoints);
    const auto hundredths = [](double cm) { return std::round(cm * 100) / 100; };
    QList<qsizetype> columns{0};
    if (!combined)
        columns.append(1);
    columns << n - 3 << n - 2;
    // Only a whole title's room is taken: a column a hair wider holds its title no better.
    for (const qsizetype c : columns) {
        const double gain = hundredths(title - widths[c]);
        if (gain > 0 && widths[n - 1] - gain >= title - 1e-9) {
            widths[c] = hundredths(widths[c] + gain);
            widths[n - 1] = hundredths(widths[n - 1] - gain);
        }
    }
}

// The bib column (号码, before 姓名 and 单位) holds the meet's digits on one line. The room comes
// from the name and the unit columns, whichever has more to spare, down to what a name of three
// characters needs to stand on one line (the heading "姓  名" needs less) and to a unit of two
// characters a line: a long unit's name wraps, an athlete's name stays whole.
void widenBibColumn(QList<double> &widths, int bib, int bibDigits)
{
    const int name = bib + 1, unit = bib + 2;
    if (bibDigits <= 0 || unit >= widths.size())
        return;
    // Every other column keeps its width.
    QList<double> needs = widths;
    needs[bib] = std::max(widths[bib], markupDigitsWidth(bibDigits, kDeclarePoints));
    needs[name] = std::min(widths[name], markupLineWidth(QStringLiteral("欧阳明"), kDeclarePoints));
    needs[unit] = std::min(widths[unit], markupLineWidth(QStringLiteral("一中"), kDeclarePoints));
    fitWidthsToNeeds(widths, needs);
}

// A place in 1..999 as text; a place code or none shows nothing.
QString declarePlaceText(int place)
{
    return place >= 1 && place <= 999 ? QString::number(place) : QString();
}

struct DeclareWord {
    const char *code;
    const char *text;
};

const DeclareWord kDeclareGrades[] = {
    {"WJ", "国际健将"}, {"DJ", "健将"}, {"J1", "一级"}, {"J2", "二级"}, {"J3", "三级"}, {"SJ", "少年级"},
};

const DeclareWord kDeclareRemarks[] = {
    {"DNS", "弃权"}, {"DNC", "无故弃权"}, {"CL", "兼项请假"}, {"DNF", "中退"}, {"DQ", "犯规"}, {"NM", "无成绩"},
};

void declareNoteOnce(QStringList &list, const QString &code)
{
    if (!code.isEmpty() && !list.contains(code))
        list.append(code);
}

} // namespace

std::optional<QList<int>> parseUnitCondition(const QString &text)
{
    static const QRegularExpression everyDay(QStringLiteral(R"(^\(?\s*1\s*=\s*1\s*\)?$)"));
    static const QRegularExpression oneUnit(QStringLiteral(R"(^ER\.gcID\s*=\s*(\d{1,3})$)"));
    const QString trimmed = text.trimmed();
    if (everyDay.match(trimmed).hasMatch())
        return QList<int>{};
    QString inner = trimmed;
    if (inner.startsWith(QLatin1Char('(')) && inner.endsWith(QLatin1Char(')')))
        inner = inner.mid(1, inner.size() - 2).trimmed();
    if (inner.isEmpty())
        return std::nullopt;
    static const QRegularExpression orWord(QStringLiteral(R"(\s+OR\s+)"));
    QList<int> units;
    for (const QString &part : inner.split(orWord)) {
        const QRegularExpressionMatch m = oneUnit.match(part.trimmed());
        if (!m.hasMatch())
            return std::nullopt;
        const int unit = m.captured(1).toInt();
        // Units are numbered 1..255 (a byte in the meet database).
        if (unit < 1 || unit > 255)
            return std::nullopt;
        if (!units.contains(unit))
            units.append(unit);
    }
    return units;
}

DeclareLayout declareLayoutOf(const DeclareHeat &heat, const QList<HeatRow> &rows)
{
    if (heat.combinedTotal())
        return DeclareLayout::Combined;
    if (heat.TF != QStringLiteral("田赛") || heat.BZ != 1)
        return DeclareLayout::Table;
    qsizetype withDetail = 0;
    for (const HeatRow &r : rows)
        if (!r.Aff.isEmpty())
            ++withDetail;
    if (withDetail * 4 <= rows.size())
        return DeclareLayout::Table;
    return heat.event.contains(QStringLiteral("跳高")) ? DeclareLayout::Heights : DeclareLayout::Attempts;
}

DeclareColumns declareColumns(DeclareLayout layout, bool final, int subEvents, bool a4, int bibDigits)
{
    DeclareLayout rowLayout = layout;
    int key = 0;
    switch (layout) {
    case DeclareLayout::Table:
        break;
    case DeclareLayout::Heights:
        rowLayout = DeclareLayout::Attempts;
        key = 14;
        break;
    case DeclareLayout::Attempts:
        key = final ? 14 : 11;
        break;
    case DeclareLayout::Combined:
        key = subEvents;
        break;
    }
    for (const DeclareColumnRow &row : kDeclareColumns)
        if (row.layout == rowLayout && row.key == key) {
            DeclareColumns columns{declareWidthList(a4 ? row.a4 : row.other), QString::fromLatin1(row.aligns)};
            // 号码 stands before 姓名 and 单位: third, or second where there is no order column.
            const int bib = layout == DeclareLayout::Combined ? 1 : 2;
            widenBibColumn(columns.widths, bib, bibDigits);
            widenDeclareTitles(columns.widths, layout == DeclareLayout::Combined);
            return columns;
        }
    return {};
}

QList<MarkupCell> declareTitleCells(const QStringList &titles, const QList<double> &widths)
{
    QList<MarkupCell> cells;
    for (qsizetype c = 0; c < titles.size(); ++c) {
        MarkupCell cell(titles[c]);
        // A title of a word or two ("名次", "单  位" with the blanks between its characters, each
        // a quarter of an em); the sub-events' names may wrap under their columns.
        const QString word = QString(titles[c]).remove(QLatin1Char(' '));
        const double units = markupTextWidth(word) + 0.5 * double(titles[c].size() - word.size());
        if (c < widths.size() && !word.isEmpty() && markupTextWidth(word) <= 4) {
            const double room = (widths[c] - 2 * MarkupCellMarginCm - 0.02) / markupUnitWidth(kDeclarePoints);
            if (room < units)
                cell.shrinkPercent = std::clamp(int(std::floor(room / units * 100)), 1, 99);
        }
        cells.append(cell);
    }
    return cells;
}

int combinedWidthsKey(const QString &eventName, int subEventCount)
{
    if (eventName.contains(QStringLiteral("七项全能")))
        return 7;
    if (eventName.contains(QStringLiteral("五项全能")))
        return 5;
    if (eventName.contains(QStringLiteral("四项全能")))
        return 4;
    if (eventName.contains(QStringLiteral("三项全能")))
        return 3;
    if (eventName.contains(QStringLiteral("十项全能")))
        return -1;
    if (eventName.contains(QStringLiteral("项群")) || eventName.contains(QStringLiteral("全能")))
        return subEventCount;
    if (eventName.contains(QStringLiteral("专项")))
        return 2;
    return 0;
}

QStringList declareTitle(const DeclareHeat &heat, const QString &venue)
{
    QString title = heat.gName + QLatin1Char(' ') + heat.sex + QLatin1Char(' ') + heat.event;
    if (heat.round.roundID >= 0 && heat.round.roundID <= 6)
        title += QLatin1Char(' ') + heat.roundName;
    QString heatText;
    if (heat.allHeats())
        heatText = QStringLiteral("综合成绩");
    else if (heat.gN > 1)
        heatText = QStringLiteral("%1/%2组").arg(heat.sgID).arg(heat.gN);
    return {title, heatText, venue, heat.rQ};
}

QString DeclarePosCell(const HeatRow &row, bool allHeats, bool track)
{
    if (!allHeats)
        return declarePlaceText(row.pos);
    if (track && row.isQq == QLatin1String("Q"))
        return declarePlaceText(row.pos);
    return declarePlaceText(row.mpos);
}

QString declareAdvanceCell(const DeclareHeat &heat, const HeatRow &row)
{
    if (heat.round.isSubEventRound())
        return FormatNum2(static_cast<float>(row.point), true);
    if (heat.combinedTotal())
        return FormatNum2(static_cast<float>(row.score), true);
    if (!heat.wholeRound())
        return {};
    if (heat.round.isFinal())
        return FormatNum2(static_cast<float>(row.score), true);
    return row.score > 0 ? FormatNum2(static_cast<float>(row.score), true) : row.isQq;
}

QString declareAdvanceTitle(const DeclareHeat &heat)
{
    if (heat.combinedTotal())
        return QStringLiteral("得分");
    if (heat.round.isSubEventRound() || !heat.wholeRound())
        return {};
    if (heat.round.isFinal())
        return QStringLiteral("得分");
    const int r = heat.round.roundID;
    return r == 0 || r == 2 || r == 4 ? QStringLiteral("录取") : QString();
}

QString declareRemarkCell(const HeatRow &row)
{
    QStringList parts;
    for (const QString &part : {row.isDJ.trimmed(), row.isJL.trimmed(), row.remark.trimmed()})
        if (!part.isEmpty())
            parts.append(part);
    return parts.join(QLatin1Char(' '));
}

void DeclareCodes::note(const HeatRow &row)
{
    declareNoteOnce(grades, row.isDJ.trimmed());
    declareNoteOnce(records, row.isJL.trimmed());
    declareNoteOnce(remarks, row.remark.trimmed());
}

QStringList DeclareLegend(const DeclareCodes &codes, const QList<DeclareRecordName> &records)
{
    QStringList items;
    for (const QString &code : codes.grades)
        for (const DeclareWord &g : kDeclareGrades)
            if (code == QLatin1String(g.code))
                items.append(code + QStringLiteral("：达") + QString::fromUtf8(g.text));
    for (const QString &code : codes.records)
        for (const DeclareRecordName &r : records)
            if (r.code == code) {
                items.append(code + QStringLiteral("：破") + r.name);
                break;
            }
    for (const QString &remark : codes.remarks)
        for (const DeclareWord &w : kDeclareRemarks)
            if (remark == QLatin1String(w.code))
                items.append(remark + QStringLiteral("：") + QString::fromUtf8(w.text));
    return items;
}

QStringList declareFooter(const DeclareHeat &heat, DeclareLayout layout, const QList<std::pair<int, QString>> &heatWinds)
{
    QString admission;
    const int r = heat.round.roundID;
    if ((r == 0 || r == 2 || r == 4) && heat.wholeRound() && (heat.MC > 0 || heat.CJ > 0)) {
        if (heat.MC > 0) {
            admission = QStringLiteral("录取标准：每小组按名次录取前%1名(Q)").arg(heat.MC);
            if (heat.CJ > 0)
                admission += QStringLiteral("，再按成绩递补%1名(q)").arg(heat.CJ);
        } else {
            admission = QStringLiteral("录取标准：按成绩录取前%1名(q)").arg(heat.CJ);
        }
    }
    QString wind;
    if (heat.track() && layout == DeclareLayout::Table) {
        if (!heat.WH.trimmed().isEmpty()) {
            wind = QStringLiteral("风速：") + heat.WH.trimmed() + QStringLiteral("m/s");
        } else if (heat.allHeats()) {
            // The all-heats row keeps no wind of its own: each heat's, as measured.
            QStringList winds;
            for (const auto &[sgID, WH] : heatWinds)
                if (!WH.trimmed().isEmpty())
                    winds.append(QStringLiteral("%1组 ").arg(sgID) + WH.trimmed() + QStringLiteral("m/s"));
            if (!winds.isEmpty())
                wind = QStringLiteral("风速：") + winds.join(QStringLiteral("，"));
        }
    }
    if (admission.isEmpty() && wind.isEmpty())
        return {};
    return {admission, wind};
}
