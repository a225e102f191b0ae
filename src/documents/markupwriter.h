// The report markup that every document writer produces and the outside converter turns into
// a Word or Excel file: one XML text in GB18030, one element (or a start tag with its text and
// end tag) a line, lines ending in CR LF.
//
// Data never acts as markup. Every text and attribute value is XML-escaped, and inside cell
// and paragraph texts the characters the converter reads as marks ("|" cell, "$" line break,
// a leading "@", "#" or "/" merge, shrink, bold or note mark) are written in their full-width
// forms when they come from data. Marks are asked for through MarkText and MarkupCell.
//
// The writer keeps the document in memory and writes the file only when the document is
// finished whole: a writer that stops on an error leaves no half document behind.
#pragma once
#include <QList>
#include <QString>
#include <utility>

class QFile;

// Attributes of an element, in the order they are written.
class MarkupAttrs {
public:
    MarkupAttrs() = default;
    MarkupAttrs(std::initializer_list<std::pair<QString, QString>> list) : m_list(list) {}
    MarkupAttrs &add(const QString &name, const QString &value)
    {
        m_list.append({name, value});
        return *this;
    }
    MarkupAttrs &append(const MarkupAttrs &other)
    {
        m_list.append(other.m_list);
        return *this;
    }
    const QList<std::pair<QString, QString>> &list() const { return m_list; }
    // " name='value' …", values escaped; "" when there are none.
    QString markup() const;
    // The same, appended to out.
    void appendTo(QString &out) const;

private:
    QList<std::pair<QString, QString>> m_list;
};

// Escapes a text for an XML attribute or element text (& < > ' ").
QString escapeMarkupXml(const QString &text);
// Writes data so the converter reads it as typed: "|" and "$" become full-width, a leading
// "@", "#" or "/" and a trailing "/" too; line breaks (CR LF, LF, stored "<br />") become the
// line-break mark.
QString markupData(const QString &data);

// A cell or paragraph text: data with the marks the writer asks for.
class MarkText {
public:
    MarkText() = default;
    MarkText(const QString &data) { text(data); } // NOLINT: plain data is the common case
    MarkText(const char *data) { text(QString::fromUtf8(data)); }
    MarkText &text(const QString &data);
    MarkText &bold(const QString &data);
    MarkText &lineBreak();
    // The cell mark inside a paragraph: it separates the parts of one line (set as a tab).
    MarkText &separator();
    bool isEmpty() const { return m_out.isEmpty(); }
    // The text with its marks, not yet XML-escaped.
    const QString &marked() const { return m_out; }

private:
    QString m_out;
};

// One cell of a table row.
struct MarkupCell {
    enum class Merge {
        None,
        DownStart, // "@text": starts a vertical merge
        DownJoin,  // "@": joins the cell above
        RightStart, // "#text": starts a horizontal merge
        RightJoin, // "#": joins the cell on its left
    };

    MarkupCell() = default;
    MarkupCell(const MarkText &text) : content(text) {} // NOLINT
    MarkupCell(const QString &data) : content(data) {}  // NOLINT
    MarkupCell(const char *data) : content(data) {}     // NOLINT

    static MarkupCell joinAbove();
    static MarkupCell joinLeft();
    static MarkupCell mergeDown(const MarkText &text);
    static MarkupCell mergeRight(const MarkText &text);

    MarkText content;
    Merge merge = Merge::None;
    int shrinkPercent = 0; // 1..99: the text is set at that percentage of its width
    bool note = false;     // a note over a merged row (after a right merge)

    // The cell with its marks: merge mark, shrink mark, note mark, text.
    QString marked() const;
};

// Cells joined by "|".
QString markupRow(const QList<MarkupCell> &cells);

class MarkupWriter {
public:
    // The file is written and closed by finish(); without a successful finish it is removed.
    explicit MarkupWriter(QFile &file);
    ~MarkupWriter();
    MarkupWriter(const MarkupWriter &) = delete;
    MarkupWriter &operator=(const MarkupWriter &) = delete;

    // The prolog, then the root start tag on the same line.
    void beginDocument(const MarkupAttrs &rootAttrs);
    // A start tag on a line of its own; end() writes the end tag of the innermost open one.
    void begin(const QString &name, const MarkupAttrs &attrs = {});
    void end();
    // A chapter: a t whose title is a marked text (data in it never acts as a mark).
    void beginChapter(const MarkText &title);
    // A self-closed element.
    void empty(const QString &name, const MarkupAttrs &attrs = {});
    // Start tag, text, end tag on one line; the text is already marked (MarkText, markupRow).
    void element(const QString &name, const MarkupAttrs &attrs, const QString &marked);
    // Convenience forms of the usual elements.
    void paragraph(const MarkText &text, const QString &style = {});
    void row(const QList<MarkupCell> &cells, const MarkupAttrs &attrs = {});
    void columnWidths(const QList<double> &cm);
    void alignments(const QString &codes); // "-", "^", "+" per column, joined by "|"

    // Elements open, the root included.
    int depth() const { return int(m_open.size()); }

    // A point to go back to: a chapter writer that fails halfway drops what it wrote.
    struct Savepoint {
        qsizetype size = 0;
        int depth = 0;
    };
    Savepoint savepoint() const { return {m_text.size(), depth()}; }
    void rollback(const Savepoint &point);

    // Closes the root and writes the whole document. False (file removed, reason in error) when
    // an element other than the root is still open or the file cannot be written.
    bool finish(QString *error = nullptr);
    // Gives the document up: the file is closed and removed.
    void discard();
    bool finished() const { return m_done; }

    // The text so far (tests).
    const QString &text() const { return m_text; }

private:
    void line(const QString &content);

    QFile &m_file;
    QString m_text;
    QList<QString> m_open;
    bool m_done = false;
};

// Number in the plain form the converter reads: a point, no trailing zeros ("2.5", "3").
QString markupNumber(double value, int decimals = 2);
// The text of a cw element: the widths in cm as markupNumber writes them, joined by "|".
QString markupWidths(const QList<double> &cm);
