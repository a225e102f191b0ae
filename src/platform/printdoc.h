// The print document behind the print-preview window: the printing routines set up a page,
// write paragraphs, tables, texts, rules and pictures, and the document lays them out at once
// into pages of drawing operations (all lengths in twips, 1440 to the inch). Nothing here draws:
// printrender.h paints the finished pages on a preview, a printer or a PDF file.
//
// Layout is eager. A table is placed when it ends, from CurrentY down, and its rows break
// across pages; every new page first runs the page-start hook (which may print a title or the
// header rows of a grid) and the table goes on below what the hook printed. After each table
// cell is placed the after-cell hook may draw on it (rules of announcement tables) or ask not
// to be called again for that table.
//
// Text is measured at a fixed 1440 dots per inch with the font's size in twips, so the same
// document lays out the same way whatever screen the program runs on.
#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>

// Paper codes of the document (B sizes are the Japanese ones).
enum PrintPaper { PaperA3 = 8, PaperA4 = 9, PaperA5 = 11, PaperB4 = 12, PaperB5 = 13 };
// 0 portrait, 1 landscape.
enum PrintOrientation { OrientPortrait = 0, OrientLandscape = 1 };
// Text alignment codes of paragraphs and table cells.
enum PrintAlign {
    AlignLeftTop = 0, AlignRightTop = 1, AlignCenterTop = 2,
    AlignLeftBottom = 3, AlignRightBottom = 4, AlignCenterBottom = 5,
    AlignLeftMiddle = 6, AlignCenterMiddle = 7, AlignRightMiddle = 8,
};
// Table lines: none, or every cell framed.
enum PrintTableBorder { TableBorderNone = 0, TableBorderAll = 7 };
// What a TableCell call sets or reads.
enum class TableSetting { Rows, Cols, RowHeight, RowHeightMin, Text, Align, FontSize, FontBold, ColSpan, RowSpan };
enum class PrintPenStyle { Solid, Dot };
enum class PrintFillStyle { Transparent, Solid };

// The width and height of a paper in twips (portrait); an unknown code gives A4.
QSizeF paperSizeTwips(int paper);
// The one place where the Chinese font names of the documents (宋体, 黑体, 楷体, 隶书, ...)
// become installed families; the font is sized in twips (1 pt = 20 px at 1440 dpi), which is
// how the document measures and how the renderer paints.
QStringList printFontFamilies(const QString &name);
QFont printFontTwips(const QString &name, double points, bool bold, bool italic);
Qt::Alignment printAlignToQt(int align);

// One drawing operation on a page.
struct PrintOp {
    enum Kind { Text, Line, Rect, Picture };
    Kind kind = Text;
    QRectF rect;              // text box, rectangle, picture box
    QLineF line;
    QString text;             // one line of text, drawn as it stands inside rect
    QString fontName;
    double fontSize = 10;     // points
    bool bold = false;
    bool italic = false;
    int align = AlignLeftTop;
    QColor color = Qt::black;
    double penWidth = 10;     // twips
    PrintPenStyle penStyle = PrintPenStyle::Solid;
    PrintFillStyle fillStyle = PrintFillStyle::Transparent;
    QColor fillColor = Qt::white;
    QImage picture;
};

struct PrintPage {
    QList<PrintOp> ops;
};

// What the after-cell hook is told about one placed cell (rows and columns count from 1).
struct PrintCellEvent {
    int row = 0;
    int col = 0;
    QRectF rect;
    QString text;
    int rows = 0;  // of the table
    int cols = 0;
};

class PrintDoc {
public:
    PrintDoc();

    // Names the document for the hooks of the preview window.
    QString Tag;
    // Name of the print job.
    QString DocName;

    int PaperSize() const { return m_paper; }
    void setPaperSize(int paper) { m_paper = paper; }
    int Orientation() const { return m_orientation; }
    void setOrientation(int orientation) { m_orientation = orientation; }
    double PageWidth() const;
    double PageHeight() const;
    double MarginLeft = 1440, MarginTop = 1440, MarginRight = 1440, MarginBottom = 1440;

    // Body font (paragraphs, texts, tables started from now on).
    QString FontName = QStringLiteral("宋体");
    double FontSize = 10.5;
    bool FontBold = false;
    bool FontItalic = false;
    QColor TextColor = Qt::black;
    int TextAlign = AlignLeftTop;

    // Running header and footer: "left|centre|right", "%d" the page number; drawn when a page
    // is closed, with the settings in force then.
    QString HdrFontName = QStringLiteral("宋体");
    double HdrFontSize = 9;
    QString Header;
    QString Footer;
    // 3: a rule under the header and over the footer; 0: none.
    int PageBorder = 0;

    // Lines of the tables ended from now on.
    int TableBorder = TableBorderAll;

    // Pen and fill of DrawLine and DrawRectangle.
    double PenWidth = 10;
    PrintPenStyle PenStyle = PrintPenStyle::Solid;
    PrintFillStyle FillStyle = PrintFillStyle::Transparent;
    QColor FillColor = Qt::white;

    // Zoom of the preview, per cent.
    int Zoom = 100;

    // Print position.
    double CurrentX = 0;
    double CurrentY = 0;

    // Hooks of the window that shows the document.
    std::function<void()> onNewPage;
    // Returns false to hear no more of this table's cells.
    std::function<bool(const PrintCellEvent &)> onAfterTableCell;

    // Document frame. StartDoc drops what was there and opens page 1.
    void StartDoc();
    void EndDoc();
    void NewPage();
    bool isBuilding() const { return m_building; }
    int CurrentPage() const { return int(m_pages.size()); }
    const QList<PrintPage> &pages() const { return m_pages; }

    // A paragraph in the body font, wrapped between the margins, at CurrentY; CurrentY moves
    // below it.
    void Paragraph(const QString &text);
    // A text at (CurrentX, CurrentY), not wrapped; CurrentX moves after it.
    void Text(const QString &text);
    double TextWidth(const QString &text) const;
    double TextHeight(const QString &text) const;
    // The width a table cell's text has on one line: the cell's width less its padding.
    static double cellTextRoom(double cellWidth);

    void DrawLine(double x1, double y1, double x2, double y2);
    void DrawRectangle(double x1, double y1, double x2, double y2);
    void DrawPicture(const QImage &picture, double x, double y, double width, double height);

    // Tables: StartTable, AddTable with the column format ("^+1100|<+1750|>+1750|900"; ^ centre,
    // < left, > right, then the width), TableCell settings, EndTable.
    void StartTable();
    void AddTable(const QString &format, const QString &header = {}, const QString &body = {});
    // row or col 0 stand for every row or column: Rows and Cols are the table's; RowHeight
    // (fixed, text clipped) and RowHeightMin (grows with the text) a row's or, at row 0, the
    // default of every row; Text, Align, FontSize, FontBold a cell's, a row's, a column's or
    // the table's; ColSpan and RowSpan a cell's.
    void TableCell(TableSetting setting, int row, int col, const QVariant &value);
    // The same over the block row1..row2 × col1..col2.
    void TableCell(TableSetting setting, int row1, int col1, int row2, int col2, const QVariant &value);
    QVariant tableCell(TableSetting setting, int row, int col) const;
    void EndTable();
    bool inTable() const { return m_table.open; }

private:
    struct TableCellData {
        QString text;
        int align = -1;
        double fontSize = 0;
        int bold = -1;
        int colSpan = 1;
        int rowSpan = 1;
    };
    struct TableRowData {
        double height = -1;     // fixed
        double heightMin = -1;
    };
    struct TableBuild {
        bool open = false;
        QList<double> widths;
        QList<int> colAlign;
        int rows = 0;
        double defaultHeight = -1;
        double defaultHeightMin = -1;
        std::map<std::pair<int, int>, TableCellData> cells; // (row, col) from 1
        std::map<int, TableRowData> rowData;
        QString fontName;
        double fontSize = 10.5;
        bool bold = false;
        bool italic = false;
        QColor color = Qt::black;
    };
    // What the page-start hook may change and the flow around it keeps.
    struct StyleState {
        QString fontName;
        double fontSize;
        bool bold, italic;
        QColor color;
        int textAlign, tableBorder;
        double penWidth;
        PrintPenStyle penStyle;
        PrintFillStyle fillStyle;
        QColor fillColor;
    };

    QFont measureFont(const QString &name, double points, bool bold, bool italic) const;
    QStringList wrapText(const QString &text, const QFont &font, double width) const;
    double lineHeight(const QFont &font) const;
    PrintOp textOp(const QRectF &rect, const QString &line, const QString &font, double size, bool bold,
                   bool italic, int align, const QColor &color) const;
    void addOp(PrintOp op);
    void closePage();
    void openPage();
    double bodyTop() const { return MarginTop; }
    double bodyBottom() const { return PageHeight() - MarginBottom; }
    StyleState saveStyle() const;
    void restoreStyle(const StyleState &s);
    TableCellData &cellAt(TableBuild &t, int row, int col);
    void applyCell(TableSetting setting, int row, int col, const QVariant &value);
    void layoutTable(const TableBuild &t);
    void drawHeaderFooter(PrintPage &page, int number) const;

    int m_paper = PaperA4;
    int m_orientation = OrientPortrait;
    QList<PrintPage> m_pages;
    bool m_building = false;
    bool m_inPageHook = false;
    double m_pageContentTop = 0; // CurrentY once the page-start hook has printed
    TableBuild m_table;
};
