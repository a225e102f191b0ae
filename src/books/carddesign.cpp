/*
 * Turns a card design into the settings rows that keep it and back, and answers what follows from
 * its numbers: which rows show, which paper applies, how many cards fit. Loading starts from the
 * constructor's built-in design and lets the rows found overwrite single values through
 * CardFields, so a row with missing fields still leaves a complete design. Saving goes the other
 * way, writing a clamped copy in one batch. The rows hold no field names, so a reader and its
 * writer must agree on the position of each field.
 */
#include "books/carddesign.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/settingsrows.h"

#include <QStringList>
#include <cmath>
#include <functional>
#include <optional>

namespace {

const QString kCardType = QStringLiteral("Card");
const QString kCardPageRow = QStringLiteral("C-T-P");
const QString kCardTableRow = QStringLiteral("tLTcW");
const QString kCardRowPrefix = QStringLiteral("tR");
const QString kCardPhotoRow = QStringLiteral("pTable");
const QString kCardLabelRow = QStringLiteral("lb");
// A label that only ever held this word is a leftover of older designs and is not restored.
const QString kCardDroppedLabel = QStringLiteral("的");

// What the save keeps the table to.
constexpr double kCardTableMinOffset = 150;
constexpr double kCardMinColWidth = 500;
// A height below this becomes kCardLowRowHeight; it is not raised to this limit.
constexpr double kCardMinRowHeight = 50;
constexpr double kCardLowRowHeight = 200;

// Red sits in the low byte, the reverse of the usual #RRGGBB order: 255 is pure red and 16711680
// (0xff0000) is pure blue.
QColor cardStoredColor(qint64 stored)
{
    return QColor(int(stored & 0xff), int((stored >> 8) & 0xff), int((stored >> 16) & 0xff));
}

// Inverse of cardStoredColor. Red 255, green 128, blue 0 gives 255 + 128 * 256 = 33023. Alpha is
// not kept.
qint64 cardColorNumber(const QColor &color)
{
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

// A number as the rows hold it: decimals only where it has them ("330", "14.25").
QString cardNumberText(double value)
{
    QString text = QString::number(value, 'f', 4);
    // Testing for the point ends the loop once it is gone: "330.0000" shrinks to "330." and then
    // "330", and the zero of the whole number stays.
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    // A tiny negative such as -0.00001 prints as "-0.0000" and is chopped to "-0".
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

QString cardFlagText(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}

// The fields of one stored row, each applied by itself: a field that is missing or does not
// read as what it should be leaves the value it would have set alone.
class CardFields {
public:
    explicit CardFields(const QString &vval) : m_fields(vval.split(QLatin1Char('|'))) {}

    // The default lower limit lets positions be negative; callers pass their own limit for sizes.
    void number(int i, double &target, double min = -1e9) const
    {
        bool ok = false;
        const double v = field(i).trimmed().toDouble(&ok);
        if (ok && std::isfinite(v) && v >= min)
            target = v;
    }
    // Reads through a double so that "95.0" still counts, then rounds halves away from zero:
    // "94.5" becomes 95. A value outside min..max is ignored, not pulled to the limit.
    void whole(int i, int &target, int min, int max) const
    {
        double v = 0;
        bool ok = false;
        v = field(i).trimmed().toDouble(&ok);
        if (ok && std::isfinite(v) && std::lround(v) >= min && std::lround(v) <= max)
            target = int(std::lround(v));
    }
    // Any whole number but 0 means true, -1 included. A word such as "True" does not parse and
    // changes nothing.
    void flag(int i, bool &target) const
    {
        bool ok = false;
        const int v = field(i).trimmed().toInt(&ok);
        if (ok)
            target = v != 0;
    }
    // Unlike the other readers, this one takes an empty field as a value, so a caption saved empty
    // comes back empty. Only a field beyond the end of the row leaves the target alone.
    void text(int i, QString &target) const
    {
        if (i < m_fields.size())
            target = m_fields.at(i);
    }
    void fontName(int i, QString &target) const
    {
        if (!field(i).trimmed().isEmpty())
            target = field(i).trimmed();
    }
    void color(int i, QColor &target) const
    {
        bool ok = false;
        const qint64 v = field(i).trimmed().toLongLong(&ok);
        if (ok && v >= 0 && v <= 0xffffff)
            target = cardStoredColor(v);
    }
    // Six fields from i: text, font name, size, bold, italic, colour.
    void cell(int i, CardCell &target) const
    {
        text(i, target.text);
        font(i + 1, target.font);
    }
    // Five fields from i: font name, size, bold, italic, colour.
    void font(int i, CardFont &target) const
    {
        fontName(i, target.name);
        // A stored size under half a point is refused and the size already there stays.
        number(i + 1, target.size, 0.5);
        flag(i + 2, target.bold);
        flag(i + 3, target.italic);
        color(i + 4, target.color);
    }

private:
    // A field past the end reads as empty, which does not parse as a number; that is how a short
    // row leaves the values it lacks alone.
    QString field(int i) const { return i < m_fields.size() ? m_fields.at(i) : QString(); }

    QStringList m_fields;
};

// The order must stay that of CardFields::font, since both the table line rows and the label rows
// embed these five fields.
QStringList cardFontFields(const CardFont &font)
{
    return {font.name, cardNumberText(font.size), cardFlagText(font.bold), cardFlagText(font.italic),
            QString::number(cardColorNumber(font.color))};
}

void applyCardPageRow(CardDesign &d, const QString &vval)
{
    const CardFields f(vval);
    f.whole(0, d.cardWidthMm, 1, 10000);
    f.whole(1, d.cardHeightMm, 1, 10000);
    f.flag(2, d.hideSex);
    f.flag(3, d.hideNumber);
    f.flag(4, d.hideGroup);
    f.flag(5, d.equalRowHeights);
    f.whole(6, d.photoOption, CardPhotoInTable, CardPhotoNone);
    // The index must name an existing paper, here 0 to 4; any other number keeps the current one.
    f.whole(7, d.paperIndex, 0, int(cardPapers().size()) - 1);
    f.whole(8, d.marginTop, 0, 100000);
    f.whole(9, d.marginBottom, 0, 100000);
    f.whole(10, d.marginLeft, 0, 100000);
    f.whole(11, d.marginRight, 0, 100000);
    f.flag(12, d.landscape);
    f.flag(13, d.fillLastPage);
    f.flag(14, d.symmetricMargins);
}

void applyCardTableRow(CardDesign &d, const QString &vval)
{
    const CardFields f(vval);
    f.number(0, d.tableLeft);
    f.number(1, d.tableTop);
    // Widths under kCardMinColWidth are accepted here; it is saving that raises them.
    for (int c = 0; c < CardDesign::TableCols; ++c)
        f.number(2 + c, d.colWidths[c], 0);
}

// The caption takes fields 0 to 5, the value 6 to 11 and the height 12. The row's key is not
// stored: it stays as the constructor set it for this position.
void applyCardLineRow(CardTableRow &row, const QString &vval)
{
    const CardFields f(vval);
    f.cell(0, row.caption);
    f.cell(6, row.value);
    f.number(12, row.height, 0);
}

void applyCardPhotoRow(CardDesign &d, const QString &vval)
{
    const CardFields f(vval);
    f.number(0, d.photoBox.left);
    f.number(1, d.photoBox.top);
    f.number(2, d.photoBox.width, 0);
    f.number(3, d.photoBox.height, 0);
}

// A stored label; nothing for a label that is not restored.
std::optional<CardLabel> cardLabelFromRow(const QString &vval)
{
    CardLabel label;
    const CardFields f(vval);
    // Fields the row lacks keep CardLabel's defaults, so a short row still gives a label.
    f.number(0, label.left);
    f.number(1, label.top);
    f.text(2, label.text);
    f.font(3, label.font);
    if (label.text == kCardDroppedLabel)
        return std::nullopt;
    return label;
}

QString cardPageRowText(const CardDesign &d)
{
    return QStringList{QString::number(d.cardWidthMm), QString::number(d.cardHeightMm), cardFlagText(d.hideSex),
                       cardFlagText(d.hideNumber), cardFlagText(d.hideGroup), cardFlagText(d.equalRowHeights),
                       QString::number(d.photoOption), QString::number(d.paperIndex), QString::number(d.marginTop),
                       QString::number(d.marginBottom), QString::number(d.marginLeft), QString::number(d.marginRight),
                       cardFlagText(d.landscape), cardFlagText(d.fillLastPage), cardFlagText(d.symmetricMargins)}
        .join(QLatin1Char('|'));
}

QString cardTableRowText(const CardDesign &d)
{
    QStringList f{cardNumberText(d.tableLeft), cardNumberText(d.tableTop)};
    for (double w : d.colWidths)
        f << cardNumberText(w);
    return f.join(QLatin1Char('|'));
}

// cardText takes "|" out of both texts; one left in would shift the later fields by a position on
// loading.
QString cardLineRowText(const CardTableRow &row)
{
    QStringList f{cardText(row.caption.text)};
    f << cardFontFields(row.caption.font) << cardText(row.value.text) << cardFontFields(row.value.font)
      << cardNumberText(row.height);
    return f.join(QLatin1Char('|'));
}

QString cardPhotoRowText(const CardBox &box)
{
    return QStringList{cardNumberText(box.left), cardNumberText(box.top), cardNumberText(box.width),
                       cardNumberText(box.height)}
        .join(QLatin1Char('|'));
}

QString cardLabelRowText(const CardLabel &label)
{
    QStringList f{cardNumberText(label.left), cardNumberText(label.top), cardText(label.text)};
    f << cardFontFields(label.font);
    return f.join(QLatin1Char('|'));
}

} // namespace

// An inch is 25.4 mm or 1440 twips, so a card 95 mm wide is about 5385.8 twips.
double cardMmToTwips(double mm)
{
    return mm * 1440.0 / 25.4;
}

// Saved designs store a position in this list, so reordering it or inserting an entry before
// others would change their paper.
const QList<CardPaper> &cardPapers()
{
    static const QList<CardPaper> papers = {
        {QStringLiteral("A3"), 297, 420, 8},  {QStringLiteral("A4"), 210, 297, 9}, {QStringLiteral("A5"), 148, 210, 11},
        {QStringLiteral("B4"), 257, 364, 12}, {QStringLiteral("B5"), 182, 257, 13},
    };
    return papers;
}

// The position here is also the number in the stored row name "tR0" to "tR5" and the index into
// cardFieldNames(), so these orders have to change together.
const std::array<QString, CardDesign::TableRows> &CardDesign::rowKeys()
{
    static const std::array<QString, TableRows> keys = {QStringLiteral("Name"),  QStringLiteral("Sex"),
                                                         QStringLiteral("athID"), QStringLiteral("gName"),
                                                         QStringLiteral("tName"), QStringLiteral("events")};
    return keys;
}

CardDesign::CardDesign()
{
    static const std::array<QString, TableRows> captions = {QStringLiteral("姓 名:"), QStringLiteral("性 别:"),
                                                             QStringLiteral("号 码:"), QStringLiteral("组 别:"),
                                                             QStringLiteral("单 位:"), QStringLiteral("项 目:")};
    for (int r = 0; r < TableRows; ++r) {
        rows[r].key = rowKeys()[r];
        rows[r].caption.text = captions[r];
        // Row 0 becomes "<姓名>", equal to CardNameOnly, so a new design starts with the sex in its
        // own row. The seventh field name, the meet's, belongs to no row.
        rows[r].value.text = QLatin1Char('<') + cardFieldNames().at(r) + QLatin1Char('>');
    }
}

// Keys are compared exactly, case included. A caller that indexes with the result must rule out -1
// first.
int CardDesign::rowOf(const QString &key)
{
    for (int r = 0; r < TableRows; ++r)
        if (rowKeys()[r] == key)
            return r;
    return -1;
}

// Any value other than the plain name placeholder counts as showing the sex. rowOf cannot give -1
// here, because "Name" is one of the fixed keys.
bool CardDesign::nameWithSex() const
{
    return rows[rowOf(QStringLiteral("Name"))].value.text != CardNameOnly;
}

bool CardDesign::rowShown(int r) const
{
    if (r < 0 || r >= TableRows)
        return false;
    const QString &key = rows[r].key;
    if (key == QStringLiteral("Sex"))
        return !hideSex && !nameWithSex();
    if (key == QStringLiteral("athID"))
        return !hideNumber;
    if (key == QStringLiteral("gName"))
        return !hideGroup;
    // The name, team and events rows have no option that hides them.
    return true;
}

// paperIndex is a public field that can hold any number, so an index outside the list falls back
// to entry 1, A4.
const CardPaper &CardDesign::paper() const
{
    const QList<CardPaper> &papers = cardPapers();
    return papers.at(paperIndex >= 0 && paperIndex < papers.size() ? paperIndex : 1);
}

CardsPerPage CardDesign::cardsPerPage() const
{
    // In tenths of a millimetre, as the margins are kept.
    const int across = (landscape ? paper().heightMm : paper().widthMm) * 10;
    const int down = (landscape ? paper().widthMm : paper().heightMm) * 10;
    auto fit = [](int room, int card) { return card > 0 && room > 0 ? room / card : 0; };
    // The built-in design on upright A4 leaves 2970 - 124 - 124 = 2722 down and 2100 - 99 - 99 =
    // 1902 across; with cards of 680 by 950 that is 4 rows of 2. A card size or room of zero or
    // less gives 0, which also avoids dividing by zero.
    return {fit(down - marginTop - marginBottom, cardHeightMm * 10), fit(across - marginLeft - marginRight, cardWidthMm * 10)};
}

// Works on a copy, so the design being edited keeps its own numbers. A row height of 30 becomes
// 200, while 50 and 120 stay as they are.
CardDesign CardDesign::clampedForSave() const
{
    CardDesign d = *this;
    d.tableLeft = std::max(d.tableLeft, kCardTableMinOffset);
    d.tableTop = std::max(d.tableTop, kCardTableMinOffset);
    for (double &w : d.colWidths)
        w = std::max(w, kCardMinColWidth);
    for (CardTableRow &row : d.rows)
        if (row.height < kCardMinRowHeight)
            row.height = kCardLowRowHeight;
    return d;
}

// Lengths are compared exactly. A design read back after saving can therefore differ from the one
// saved, by the clamping or by the rounding to four decimals.
bool CardDesign::operator==(const CardDesign &o) const
{
    // Pictures are not part of what is stored; they compare by where they stand.
    auto samePlace = [](const CardPicture &a, const CardPicture &b) { return a.shown == b.shown && a.box == b.box; };
    return cardWidthMm == o.cardWidthMm && cardHeightMm == o.cardHeightMm && hideSex == o.hideSex
           && hideNumber == o.hideNumber && hideGroup == o.hideGroup && equalRowHeights == o.equalRowHeights
           && photoOption == o.photoOption && paperIndex == o.paperIndex && marginTop == o.marginTop
           && marginBottom == o.marginBottom && marginLeft == o.marginLeft && marginRight == o.marginRight
           && landscape == o.landscape && fillLastPage == o.fillLastPage && symmetricMargins == o.symmetricMargins
           && tableLeft == o.tableLeft && tableTop == o.tableTop && colWidths == o.colWidths && rows == o.rows
           && photoBox == o.photoBox && labels == o.labels && samePlace(background, o.background)
           && samePlace(badge, o.badge) && samePlace(photo, o.photo);
}

QString cardText(const QString &text)
{
    return QString(text).remove(QLatin1Char('|'));
}

bool loadCardDesign(DataAccess &da, CardDesign &design, QString *error)
{
    // Reset before the query, so a failed read leaves the built-in design and not the caller's old
    // one.
    design = CardDesign();
    // The rowid order brings labels back in the order they were inserted, which is also the order
    // they are drawn in. If a name other than "lb" occurs twice, the later row is applied over the
    // earlier.
    auto rs = da.OpenRs(QStringLiteral("SELECT Name, vval FROM tb_sys WHERE Type = :type ORDER BY Name, rowid"), {}, {},
                        {{QStringLiteral("type"), kCardType}});
    if (!rs)
        return failWith(error, QStringLiteral("证卡设计读取失败：") + da.lastError().text());
    CardDesign d;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString name = rs->text(0);
        const QString vval = rs->text(1);
        if (name == kCardPageRow) {
            applyCardPageRow(d, vval);
        } else if (name == kCardTableRow) {
            applyCardTableRow(d, vval);
        } else if (name == kCardPhotoRow) {
            applyCardPhotoRow(d, vval);
        } else if (name == kCardLabelRow) {
            if (const std::optional<CardLabel> label = cardLabelFromRow(vval))
                d.labels.append(*label);
        } else if (name.startsWith(kCardRowPrefix)) {
            bool ok = false;
            const int r = name.mid(kCardRowPrefix.size()).toInt(&ok);
            // toInt also reads "01" or "+1", so the name is rebuilt from the number and compared:
            // "tR1" is row 1, "tR01" is ignored.
            if (ok && r >= 0 && r < CardDesign::TableRows && name == kCardRowPrefix + QString::number(r))
                applyCardLineRow(d.rows[r], vval);
        }
    }
    design = d;
    return true;
}

bool saveCardDesign(DataAccess &da, const CardDesign &design, QString *error)
{
    const CardDesign d = design.clampedForSave();
    SettingsRows settings(da);
    auto put = [&](const QString &name, const QString &vval) { return settings.write(SysRowKey::of(kCardType, name), vval); };
    QSqlError failure;
    const bool saved = runAsOneBatch(
        da,
        [&] {
            // All labels share one row name and so cannot be told apart by key; the old ones are
            // deleted here and the current ones inserted below.
            bool ok = da.ExecSql(QStringLiteral("DELETE FROM tb_sys WHERE Type = :type AND Name = :name"), {}, {},
                                 {{QStringLiteral("type"), kCardType}, {QStringLiteral("name"), kCardLabelRow}})
                      && put(kCardPageRow, cardPageRowText(d)) && put(kCardTableRow, cardTableRowText(d));
            // Once a write fails, ok stays false and the remaining writes are skipped; the batch
            // then receives false.
            for (int r = 0; ok && r < CardDesign::TableRows; ++r)
                ok = put(kCardRowPrefix + QString::number(r), cardLineRowText(d.rows[r]));
            ok = ok && put(kCardPhotoRow, cardPhotoRowText(d.photoBox));
            for (const CardLabel &label : d.labels)
                ok = ok
                     && da.ExecSql(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES (:type, :name, :vval)"), {}, {},
                                   {{QStringLiteral("type"), kCardType},
                                    {QStringLiteral("name"), kCardLabelRow},
                                    {QStringLiteral("vval"), cardLabelRowText(label)}});
            return ok;
        },
        &failure);
    if (!saved)
        return failWith(error, QStringLiteral("证卡设计未能保存：") + failure.text());
    return true;
}
