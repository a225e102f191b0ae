// The list of a block's numbers with a check box each ("号码", "缺失": checked means missing),
// shared by the range window (fgWXHM) and the pool window (fgHMD). A block of more than
// LargeBlock numbers lists only its missing numbers, so that a six-digit range stays quick to
// show; a number is then marked by narrowing the range.
#pragma once
#include <QList>
#include <QObject>
#include <QSet>

class GridView;
class QWidget;

class BibMissingList : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 LargeBlock = 100000;
    enum Column { ColNumber = 0, ColMissing = 1 };

    explicit BibMissingList(QWidget *parent);
    GridView *grid() const { return m_grid; }

    // Lists start..end (nothing when either is 0 or below, or end is below start), zero-padded to
    // digits, the missing ones checked. False when the block was too large to list whole.
    bool fill(qint64 start, qint64 end, const QList<qint64> &missing, int digits);
    void clear();
    // The checked numbers in list order.
    QList<qint64> marked() const;
    // Hides the unchecked rows (or shows every row again).
    void showOnlyMarked(bool on);
    bool listsWholeBlock() const { return m_whole; }

signals:
    void toggled(qint64 number, bool missing);

private:
    GridView *m_grid;
    bool m_whole = true;
    bool m_filling = false;
};
