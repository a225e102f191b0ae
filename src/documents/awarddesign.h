// Certificate designs (奖状) as the meet keeps them in tb_Award, and the one writer of the
// certificate markup that every certificate document comes from: the designer's preview,
// certificate printing and result entry's place certificates.
//
// tb_Award rows:
//   "McSJCh" (awID -1)  places to print | hand-timing format | Chinese units ("1"/"0")
//   "Paper" + kind      paper name | landscape | width mm | height mm (width and height
//                       already swapped for landscape)
//   "lb" + kind         one row per text: left | top | width | height (twips on the page) |
//                       text (CR LF line breaks) | font | size in points | bold | italic |
//                       colour (red in the low byte) | alignment (0 left, 1 right, 2 centre)
//   "AwardDate"         when the designer was last closed ("2024-05-18 16:30:05")
// with the kinds "0" individual, "1" team and "2" proof. Every new row takes the next free awID.
#pragma once
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;
class MarkupWriter;

enum class AwardKind { Individual = 0, Team = 1, Proof = 2 };

// Twips in a millimetre of the page (1440 / 25.4).
inline constexpr double kAwardTwipsPerMm = 56.69291305541992;
// What the val column holds at most.
inline constexpr int kAwardValueLength = 255;

// One text of a design, kept as the fields of its row as stored ("|"-separated), so that a row
// goes back into the table and into the markup as it came; the accessors read a missing or
// unreadable field as the designer's starting value and the setters write the field in the
// row's own form (numbers as the designer stores them, flags as "1"/"0").
class AwardText {
public:
    enum Field { Left, Top, Width, Height, Text, FontName, FontSize, Bold, Italic, Colour, Alignment, FieldCount };
    enum Align { AlignLeft = 0, AlignRight = 1, AlignCentre = 2 };

    // A new text: 宋体 28 points, black, left-aligned, at the page's top left.
    AwardText();
    // A text row as stored, split at "|" (a short row keeps its fields and reads the rest as
    // starting values).
    AwardText(const QStringList &fields); // NOLINT: a stored row is a text
    static AwardText fromRow(const QString &val) { return AwardText(val.split(QLatin1Char('|'))); }

    const QStringList &fields() const { return m_fields; }
    QString row() const { return m_fields.join(QLatin1Char('|')); }

    // Position and size in twips.
    double left() const { return number(Left, 0); }
    double top() const { return number(Top, 0); }
    double width() const { return number(Width, 0); }
    double height() const { return number(Height, 0); }
    QString text() const { return m_fields.value(Text); }
    QString fontName() const;
    double fontSize() const { return number(FontSize, 28); }
    bool bold() const { return flag(Bold); }
    bool italic() const { return flag(Italic); }
    // 0xBBGGRR: red in the low byte.
    quint32 colour() const;
    int alignment() const;

    void setGeometry(double left, double top, double width, double height);
    void setText(const QString &text) { set(Text, text); }
    void setFontName(const QString &name) { set(FontName, name); }
    void setFontSize(double points) { set(FontSize, storedNumber(points)); }
    void setBold(bool on) { set(Bold, on ? QStringLiteral("1") : QStringLiteral("0")); }
    void setItalic(bool on) { set(Italic, on ? QStringLiteral("1") : QStringLiteral("0")); }
    void setColour(quint32 bgr) { set(Colour, QString::number(bgr & 0xFFFFFF)); }
    void setAlignment(int align) { set(Alignment, QString::number(align)); }

    // A number as the row stores it: decimal text of a single-precision value ("2835.5").
    static QString storedNumber(double value);

    bool operator==(const AwardText &other) const = default;

private:
    double number(Field field, double fallback) const;
    bool flag(Field field) const;
    void set(Field field, const QString &value);

    QStringList m_fields;
};

// One kind's design: its paper and its texts in table order.
struct AwardDesign {
    QString paperName;        // "A4", "32K", "自定义", …
    bool landscape = false;
    double widthMm = 0;       // the page as it lies: the larger one first when landscape
    double heightMm = 0;
    bool paperStored = false; // read from the meet: the kind has its Paper row
    QList<AwardText> items;

    bool operator==(const AwardDesign &other) const = default;
};

// The two result formats the designer hands to the window that opened it, and the number of
// places certificate printing ticks.
struct AwardOptions {
    int places = 8;
    bool handTime = false;
    bool chineseUnits = false;
};

// "0", "1", "2": the kind as the row names end in it.
QString awardKindCode(AwardKind kind);

// McSJCh; nullopt (and why) when tb_Award cannot be read, the defaults when the row is missing.
std::optional<AwardOptions> ReadAwardOptions(DataAccess &da, QString *error = nullptr);

// Gives the rows with awID 0 and up the ids from the lowest of them on, without gaps, in their
// order, as one batch (the designer does it on opening). False (and why) when it failed; then
// nothing changed.
bool RenumberAwardRows(DataAccess &da, QString *error = nullptr);

// The kind's design as stored: its Paper row (paperStored) and its lb rows; nullopt (and why)
// only when the table cannot be read.
std::optional<AwardDesign> ReadAwardKind(DataAccess &da, AwardKind kind, QString *error = nullptr);

// What the designer opens with: the rows renumbered, the options and every kind's design.
struct AwardDesignSet {
    AwardOptions options;
    QMap<AwardKind, AwardDesign> kinds;
};
std::optional<AwardDesignSet> LoadAwardDesigns(DataAccess &da, QString *error = nullptr);

// What a certificate writer needs: the individual or team design with its texts and paper;
// nullopt when either is missing (or the table cannot be read: *error says why).
std::optional<AwardDesign> readAwardDesign(DataAccess &da, bool team, QString *error = nullptr);

// Stores the design shown for the kind, as one batch: McSJCh's format fields from handTime
// and chineseUnits (its places kept; the row added when missing), the kind's Paper row, and its
// lb rows replaced by one per text in the design's order. Texts and font names lose any "|"
// and tab first (they would split the row). A row that would pass the column's 255 characters
// refuses the whole save before anything is written. False (and why) when refused or when a
// statement failed; the stored design is then as it was.
bool SaveAwardDesign(DataAccess &da, AwardKind kind, const AwardDesign &design, bool handTime, bool chineseUnits,
                     QString *error = nullptr);

// The moment as AwardDate stores it: "2024-05-18 16:30:05".
QString awardDateText(const QDateTime &moment);
// Stamps AwardDate (added when missing) with the clock's time (empty clock: now), as the
// designer does when it closes.
bool WriteAwardDate(DataAccess &da, const std::function<QDateTime()> &clock, QString *error = nullptr);

// Stores the number of places certificate printing ticks (McSJCh's first field, the formats
// kept; the row added when missing), as certificate printing does when it closes.
bool WriteAwardPlaces(DataAccess &da, int places, QString *error = nullptr);

// ---- The certificate markup ----

// The placeholders a design's text may hold, in the order of the designer's buttons.
const QStringList &awardPlaceholders();
// From start, the next "[…]" of the text, brackets included, with start moved past its "[";
// "" (start unchanged) when there is none.
QString NextPlaceholder(int &start, const QString &text);

// One certificate's values, by placeholder ("[姓名]" → "张三").
using AwardPlaceholders = QMap<QString, QString>;

// The place as 一 … for places 1 to highest (at most 16), else the place text as it stands.
QString placeNumeral(const QString &placeText, int highest = 15);
// A text row's pa attribute: fields 0..3 in centimetres with two decimals, field 4 "=", field 9
// as six upper-case hexadecimal digits red first, the others as stored, joined by ",".
QString certificatePa(const QStringList &fields);
// A design text with its placeholders replaced by the values (a value's "$" never breaks the
// line) and its line breaks written "$". Placeholders without a value stay.
QString certificateText(const QString &design, const AwardPlaceholders &values);

// The certificate document: root 奖证 with the paper in centimetres and margins 1, then one a
// per certificate holding one p per text of the design, in its order.
void WriteAwardMarkup(MarkupWriter &out, const AwardDesign &design, const QList<AwardPlaceholders> &certificates);
// Result entry's name for it.
inline void writePlaceCertificates(MarkupWriter &out, const AwardDesign &design, const QList<AwardPlaceholders> &certificates)
{
    WriteAwardMarkup(out, design, certificates);
}
