// The athlete card (运动员证) as the operators design it: the card's size, a table of six keyed
// rows with a font for every caption and value cell, the photo box, free text labels, the
// pictures, the paper and its margins. The design window edits one CardDesign, card printing
// draws from it, and between two openings it lives in the meet's settings rows of Type "Card":
//
//     "C-T-P"   card width and height (mm), the four table options, the photo option, the paper,
//               the four margins (tenths of mm), landscape, fill the last page, symmetric margins
//     "tLTcW"   table left and top, the three column widths (twips)
//     "tR0".."tR5"  caption cell and value cell (text, font, size, bold, italic, colour each),
//               row height
//     "pTable"  photo box left, top, width, height
//     "lb"      one row per label: left, top, text, font, size, bold, italic, colour
//
// Fields are joined by "|"; colours are 24-bit numbers with red in the low byte. Positions are
// in twips from the card's top-left corner (1440 to the inch).
#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class DataAccess;

// Twips of a length in millimetres.
double cardMmToTwips(double mm);

// Where the photo goes: a column of the table, a box of its own, or nowhere.
enum CardPhotoOption { CardPhotoInTable = 0, CardPhotoBox = 1, CardPhotoNone = 2 };

// The fields the cards fill, as their placeholders name them: the athlete's, in the order of the
// table's rows, then the meet's name (a card's title).
inline const QStringList &cardFieldNames()
{
    static const QStringList names = {QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("号码"),
                                      QStringLiteral("组别"), QStringLiteral("单位"), QStringLiteral("项目"),
                                      QStringLiteral("运动会名")};
    return names;
}
inline const QString CardMeetName = QStringLiteral("<运动会名>");
// The name row's value when the sex is written beside the name.
inline const QString CardNameWithSex = QStringLiteral("<姓名>(<性别>)");
inline const QString CardNameOnly = QStringLiteral("<姓名>");

// One paper of the paper list.
struct CardPaper {
    QString name;
    int widthMm = 0;
    int heightMm = 0;
    int code = 0; // the print document's paper code
};
// A3, A4, A5, B4, B5, in this order (the design stores the index).
const QList<CardPaper> &cardPapers();

// A text with its look.
struct CardFont {
    QString name = QStringLiteral("宋体");
    double size = 12; // points
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    bool operator==(const CardFont &) const = default;
};

struct CardCell {
    QString text;
    CardFont font;
    bool operator==(const CardCell &) const = default;
};

// One row of the card table; its key says which field it shows.
struct CardTableRow {
    QString key; // "Name", "Sex", "athID", "gName", "tName", "events"
    CardCell caption;
    CardCell value;
    double height = 450;
    bool operator==(const CardTableRow &) const = default;
};

struct CardLabel {
    double left = 0;
    double top = 0;
    QString text;
    CardFont font;
    bool operator==(const CardLabel &) const = default;
};

struct CardBox {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool operator==(const CardBox &) const = default;
};

// A picture printed on every card at its place (the background fills the whole card). Pictures
// belong to the open design only: no settings row keeps them.
struct CardPicture {
    QImage image;
    CardBox box;
    bool shown = false;
};

struct CardsPerPage {
    int rows = 0;
    int cols = 0;
    bool operator==(const CardsPerPage &) const = default;
};

class CardDesign {
public:
    static constexpr int TableRows = 6;
    static constexpr int TableCols = 3;
    // The keys of the table rows, top to bottom.
    static const std::array<QString, TableRows> &rowKeys();

    // The design a meet without any stored row starts from: the built-in table on a card of
    // 95 × 68 mm.
    CardDesign();

    // Card size in whole millimetres.
    int cardWidthMm = 95;
    int cardHeightMm = 68;
    double cardWidthTwips() const { return cardMmToTwips(cardWidthMm); }
    double cardHeightTwips() const { return cardMmToTwips(cardHeightMm); }

    // Table options.
    bool hideSex = false;
    bool hideNumber = false;
    bool hideGroup = false;
    bool equalRowHeights = true;
    int photoOption = CardPhotoInTable;

    // Paper: index into cardPapers(), margins in tenths of a millimetre.
    int paperIndex = 1;
    int marginTop = 124;
    int marginBottom = 124;
    int marginLeft = 99;
    int marginRight = 99;
    bool landscape = false;
    bool fillLastPage = false;
    bool symmetricMargins = false;

    // The table: its place on the card, its column widths and its rows.
    double tableLeft = 330;
    double tableTop = 900;
    std::array<double, TableCols> colWidths = {855, 1905, 1785};
    std::array<CardTableRow, TableRows> rows;

    CardBox photoBox{3510, 1245, 1635, 2340};
    QList<CardLabel> labels;

    CardPicture background;
    CardPicture badge;
    CardPicture photo;

    // The row of a key; -1 when there is none.
    static int rowOf(const QString &key);
    // The name row shows the sex too; the sex row then stays hidden whatever its option says.
    bool nameWithSex() const;
    // Whether row r is printed (and takes room in the table).
    bool rowShown(int r) const;
    // The photo column is part of the table.
    bool photoColumnShown() const { return photoOption == CardPhotoInTable; }

    const CardPaper &paper() const;
    // Rows × columns of cards on the chosen paper and margins.
    CardsPerPage cardsPerPage() const;

    // The design as it is stored: the table at least 150 twips from the card's left and top
    // edges, no column narrower than 500 twips, no row lower than 50 twips (such a row gets 200).
    CardDesign clampedForSave() const;

    bool operator==(const CardDesign &other) const;
};

// The text a label or cell keeps: "|" separates the fields of a stored row, so it never stays in
// a text.
QString cardText(const QString &text);

// Reads the design from the "Card" rows: each row present applied field by field (a field that
// cannot be applied keeps the value before it), every "lb" row a label unless its text is
// exactly "的". Without any row, the built-in design. False (and why) when the rows cannot be
// read; the design is then the built-in one.
bool loadCardDesign(DataAccess &da, CardDesign &design, QString *error = nullptr);
// Writes the design (clamped, texts cleaned) back in one batch: the label rows replaced, the other
// rows updated or created. False (nothing changed) when it fails, with why.
bool saveCardDesign(DataAccess &da, const CardDesign &design, QString *error = nullptr);
