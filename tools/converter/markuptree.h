// Reading of a report markup file: the prolog, a strict XML parse into a small tree, and the
// marks inside cell and paragraph texts.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct MarkupNode {
    QString name;
    QHash<QString, QString> attrs;
    QString text;              // character content (trimmed of the line breaks between elements)
    QList<MarkupNode> children;
    qint64 line = 0;           // where the start tag stands, for the reasons of failures

    MarkupNode() = default;
    MarkupNode(const MarkupNode &) = default;
    MarkupNode(MarkupNode &&) noexcept = default;
    MarkupNode &operator=(const MarkupNode &) = default;
    MarkupNode &operator=(MarkupNode &&) noexcept = default;
    // Frees the tree below level by level rather than one call per level: however deep a
    // tree was made, its end takes no more stack than a flat one.
    ~MarkupNode();

    QString attr(const QString &key) const { return attrs.value(key); }
    bool has(const QString &key) const { return attrs.contains(key); }
};

// The deepest nesting of elements a markup may have, the root counted as the first level; the
// writers of the program use far fewer. Deeper markup is refused as bad markup.
inline constexpr int MarkupMaxDepth = 64;

// Parses a markup file: the prolog with GB2312, GBK or GB18030 named (in single quotes, or in
// double quotes with one trailing blank), the text in GB18030, one root element r.
std::optional<MarkupNode> parseMarkup(const QByteArray &bytes, QString *error);

// One run of a text: characters in one look, or a line break.
struct MarkRun {
    QString text;
    bool bold = false;
    bool lineBreak = false;
};

// A cell text taken apart.
struct MarkCell {
    enum class Merge { None, DownStart, DownJoin, RightStart, RightJoin };
    Merge merge = Merge::None;
    int shrinkPercent = 0; // 0: natural width
    bool note = false;
    QList<MarkRun> runs;

    // The characters without marks (line breaks as "\n").
    QString plain() const;
};

// "$" line break, "/$" … "$/" bold span.
QList<MarkRun> parseMarkRuns(const QString &text);
// Merge mark, shrink mark, note mark, then the runs.
MarkCell parseMarkCell(const QString &raw);
// A row's cells ("|"-separated); an empty text is one empty cell.
QList<MarkCell> parseMarkRow(const QString &text);

// "2,2,2.5" → numbers; nullopt when a part is not a number.
std::optional<QList<double>> parseNumberList(const QString &text, QChar separator);
