// Reading of a report markup file: the prolog, a strict XML parse into a small tree, and the
// marks inside cell and paragraph texts.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The attributes of an element in their order. A large markup has hundreds of thousands of
// elements with a few attributes each: a list of pairs is one small allocation, where a hash
// would take one table per element.
class MarkupNodeAttrs {
public:
    using Pair = std::pair<QString, QString>;
    class const_iterator {
    public:
        explicit const_iterator(const Pair *at) : m_at(at) {}
        const QString &key() const { return m_at->first; }
        const QString &value() const { return m_at->second; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }
        bool operator!=(const const_iterator &other) const { return m_at != other.m_at; }

    private:
        const Pair *m_at;
    };

    const_iterator cbegin() const { return const_iterator(m_pairs.constData()); }
    const_iterator cend() const { return const_iterator(m_pairs.constData() + m_pairs.size()); }
    bool isEmpty() const { return m_pairs.isEmpty(); }
    qsizetype size() const { return m_pairs.size(); }
    void reserve(qsizetype n) { m_pairs.reserve(n); }
    bool contains(QStringView key) const { return find(key) != nullptr; }
    QString value(QStringView key) const
    {
        const Pair *p = find(key);
        return p ? p->second : QString();
    }
    // Sets the value of key, added at the end when it is new.
    void insert(const QString &key, const QString &value)
    {
        for (Pair &p : m_pairs)
            if (p.first == key) {
                p.second = value;
                return;
            }
        m_pairs.append({key, value});
    }

private:
    const Pair *find(QStringView key) const
    {
        for (const Pair &p : m_pairs)
            if (p.first == key)
                return &p;
        return nullptr;
    }
    QList<Pair> m_pairs;
};

struct MarkupNode {
    QString name;
    MarkupNodeAttrs attrs;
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
