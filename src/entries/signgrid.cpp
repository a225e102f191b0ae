/*
 * Interprets and edits the entry grid without keeping state of its own: every answer is read back
 * from the grid model it refers to. Row kinds come from the marker, number and name texts, blocks
 * from runs of equal labels, and an event cell's state from its lock, with the event stored as
 * text in the cell data. Opening and shading write lock, colour and data together, and cellEvent
 * later turns that data back into an event. The remaining functions build and split block labels
 * and put marks on athlete names or take them off.
 */
#include "entries/signgrid.h"

#include "platform/gridmodel.h"

#include <QStringList>

QString SignCellEvent::data() const
{
    // The three parts must keep this order, because parse reads them by position. Group 12 with
    // event 5, limit text "2" and a team entry gives "120005↑2↑1".
    return QStringLiteral("%1↑%2↑%3").arg(geID()).arg(eaLRS).arg(team ? 1 : 0);
}

std::optional<SignCellEvent> SignCellEvent::parse(const QString &data)
{
    const QStringList parts = data.split(QStringLiteral("↑"));
    // Cleared cell data reads as an empty text, which splits into one part and so ends here.
    if (parts.size() != 3)
        return std::nullopt;
    bool ok = false;
    const int geID = parts.at(0).toInt(&ok);
    if (!ok || geID <= 0)
        return std::nullopt;
    SignCellEvent event;
    // Undoes geID: 120005 / 10000 is group 12 and 120005 % 10000 is event 5. This holds only while
    // event ids stay below 10000.
    event.gID = geID / 10000;
    event.eventID = geID % 10000;
    event.eaLRS = parts.at(1);
    event.team = parts.at(2) == QLatin1String("1");
    return event;
}

int SignGrid::remarkCol() const
{
    return m_grid.cols() - 1;
}

SignColumn SignGrid::column(int col) const
{
    return m_grid.colData(col).value<SignColumn>();
}

QString SignGrid::teamLetter(int col) const
{
    return isEventCol(col) ? m_grid.cellData(0, col).toString() : QString();
}

QString SignGrid::caption(int col) const
{
    QString text = m_grid.text(0, col);
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

SignRowKind SignGrid::rowKind(int row) const
{
    if (row < m_grid.fixedRows())
        return SignRowKind::Header;
    // The marker is tested before the number and name, so a new-athlete row keeps its kind
    // whatever else is written in it.
    if (m_grid.text(row, SignCol::Marker) == SignText::NewAthleteMarker)
        return SignRowKind::NewAthlete;
    // Both conditions count: a row named "团体" that has a number is an athlete row, so a team row
    // must keep its number cell empty.
    if (m_grid.text(row, SignCol::Number).isEmpty() && m_grid.text(row, SignCol::Name) == SignText::TeamRow)
        return SignRowKind::Team;
    return SignRowKind::Athlete;
}

QString SignGrid::blockLabel(int row) const
{
    return m_grid.text(row, SignCol::Label);
}

std::pair<int, int> SignGrid::blockRows(int row) const
{
    // A block is nothing more than neighbouring rows with the same label, so two adjacent blocks
    // need different labels or they would be taken as one. The row passed in must exist;
    // newAthleteRow checks that before it calls this.
    const QString label = blockLabel(row);
    int first = row;
    while (first - 1 >= m_grid.fixedRows() && blockLabel(first - 1) == label)
        --first;
    int last = row;
    while (last + 1 < m_grid.rows() && blockLabel(last + 1) == label)
        ++last;
    return {first, last};
}

int SignGrid::newAthleteRow(int row) const
{
    if (row < m_grid.fixedRows() || row >= m_grid.rows())
        return -1;
    const auto [first, last] = blockRows(row);
    for (int r = first; r <= last; ++r)
        if (rowKind(r) == SignRowKind::NewAthlete)
            return r;
    return -1;
}

qint64 SignGrid::rowAthlete(int row) const
{
    return m_grid.rowData(row).toLongLong();
}

void SignGrid::numberBlocks()
{
    QString label;
    int number = 0;
    for (int r = m_grid.fixedRows(); r < m_grid.rows(); ++r) {
        if (blockLabel(r) != label) {
            label = blockLabel(r);
            number = 0;
        }
        // The kind is read before the number is written, since a number in a team row would turn
        // it into an athlete row. A block of a team row, two athletes and a new-athlete row gets
        // empty, 1, 2, 3.
        if (rowKind(r) == SignRowKind::Team) {
            m_grid.setText(r, SignCol::Number, QString());
            continue;
        }
        m_grid.setText(r, SignCol::Number, QString::number(++number));
    }
}

bool SignGrid::isOpen(int row, int col) const
{
    // The column and row tests come first, so the lock is consulted only for event cells below the
    // header.
    return isEventCol(col) && row >= m_grid.fixedRows() && !m_grid.cellLocked(row, col);
}

void SignGrid::open(int row, int col, const SignCellEvent &event)
{
    m_grid.setCellLocked(row, col, false);
    m_grid.setBackColor(row, col, std::nullopt);
    m_grid.setCellData(row, col, event.data());
}

void SignGrid::shade(int row, int col)
{
    m_grid.setCellLocked(row, col, true);
    m_grid.setBackColor(row, col, SignColor::Shade);
    m_grid.setCellData(row, col, QVariant());
}

std::optional<SignCellEvent> SignGrid::cellEvent(int row, int col) const
{
    if (!isOpen(row, col))
        return std::nullopt;
    return SignCellEvent::parse(m_grid.cellData(row, col).toString());
}

void SignGrid::copyEventCells(int from, int to)
{
    // The cell texts are not copied, so ticks already made in the source row do not become entries
    // in the target row.
    for (int c = firstEventCol(); c <= lastEventCol(); ++c) {
        m_grid.setCellLocked(to, c, m_grid.cellLocked(from, c));
        m_grid.setBackColor(to, c, m_grid.backColor(from, c));
        m_grid.setCellData(to, c, m_grid.cellData(from, c));
    }
}

bool SignGrid::ticked(int row, int col) const
{
    return m_grid.text(row, col) == SignText::Tick;
}

SignBlock SignGrid::parseLabel(const QString &label, const QString &mainGroupName)
{
    SignBlock block;
    if (label.size() >= 2)
        block.sex = label.mid(label.size() - 2, 1);
    // The last two characters are the sex word and what precedes them is the group. "少年组\r\n女子"
    // has 7 characters: the one at index 5 gives "女", and the left 5 without the line break give
    // "少年组". For "男子" nothing is left, so the main group's name is used.
    QString group = label.left(std::max<qsizetype>(0, label.size() - 2));
    group.remove(QLatin1Char('\r'));
    group.remove(QLatin1Char('\n'));
    block.groupName = group.isEmpty() ? mainGroupName : group;
    return block;
}

QString SignGrid::labelOf(const QString &groupName, bool subGroup, const QString &sex)
{
    // parseLabel relies on the sex word being exactly two characters long and standing last.
    const QString word = sexWord(sex);
    return subGroup ? groupName + QStringLiteral("\r\n") + word : word;
}

QString SignGrid::sexWord(const QString &sex)
{
    if (sex == QStringLiteral("男"))
        return QStringLiteral("男子");
    if (sex == QStringLiteral("女"))
        return QStringLiteral("女子");
    return QStringLiteral("混合");
}

QString SignGrid::sexOfWord(const QString &word)
{
    return word.left(1);
}

QString nameWithoutMarks(const QString &name)
{
    QString bare = name;
    bare.remove(SignText::TestMark);
    bare.remove(SignText::SpecialMark);
    return bare;
}

QString nameWithMark(const QString &bareName, bool test, bool special)
{
    // The test mark wins when both ticks are set, so a name never gets two marks here.
    if (test)
        return bareName + SignText::TestMark;
    if (special)
        return bareName + SignText::SpecialMark;
    return bareName;
}

QString padTwoCharacterName(const QString &name)
{
    if (name.size() != 2)
        return name;
    return name.left(1) + QStringLiteral("  ") + name.right(1);
}
