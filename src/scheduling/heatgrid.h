// The heats of one round as the grouping builds them: heat h (1..H) holds positions p (1..P),
// the lane in a lane race and the order of trial otherwise. A cell carries the three-line text
// the grouping window shows and the athlete id behind it; the two always move together. The
// team separation, the seeding and the lane draw work on this value, so they run without a
// window; the grouping window shows it as it stands.
#pragma once
#include "meetdb/rules/namemarks.h"

#include <QList>
#include <QString>
#include <QStringList>

class QRandomGenerator;

// A uniform draw of a whole number from low to high, both included: the one way the grouping
// draws (team order ties, heat order, lanes, orders of trial) from the generator it is given.
int drawBetween(QRandomGenerator &random, int low, int high);
// A random order of 1..n drawn value by value, each drawn again while it was already given;
// index 0 unused.
QList<int> drawPermutation(QRandomGenerator &random, int n);

// One entry of a round, in the order it was read: team name, cell text, the heat it was placed
// in (0 while not placed) and the athlete id (negative for a relay team's placeholder athlete).
struct RoundEntry {
    QString tName;
    QString text;
    int heat = 0;
    qint64 athID = 0;
    bool test = false;   // a test entrant ("◆"): placed after every other entry
};

// The text of a cell: the bib number text, the name and the team on three lines; without a bib
// number text the name (or, for a relay team, its team letter) stands on the first line and
// the second stays empty. The third line always names the team.
QString heatCellText(const QString &bibText, const QString &name, const QString &eTeam, const QString &tName);
// The team a cell's text names (its third line).
QString heatCellTeam(const QString &text);
// An entry as the grouping reads it from the meet: the cell text with the bib number text at
// the meet's bib width, and the test mark taken from the name (or the team letter).
RoundEntry makeRoundEntry(qint64 athID, const QString &name, const QString &eTeam, const QString &tName, int bibDigits);

struct HeatCell {
    QString text;
    qint64 athID = 0;

    bool isEmpty() const { return text.isEmpty() && athID == 0; }
    QString team() const { return heatCellTeam(text); }
    // Whether its text names this team (team() == team, without a copy of the line).
    bool isOfTeam(const QString &team) const;
    bool operator==(const HeatCell &) const = default;
};

class HeatGrid {
public:
    HeatGrid() = default;
    HeatGrid(int heats, int positions);

    int heats() const { return int(m_rows.size()); }
    int positions() const { return m_positions; }
    // Heats and positions count from 1; a cell outside the grid reads empty.
    const HeatCell &cell(int heat, int position) const;
    void setCell(int heat, int position, const HeatCell &cell);
    void clearCell(int heat, int position);
    bool isFree(int heat, int position) const { return cell(heat, position).isEmpty(); }
    // Empties every cell, keeping the size.
    void clear();

    // Occupied positions of a heat.
    int count(int heat) const;
    int total() const;
    // The first free position of a heat, 0 when it is full.
    int firstFree(int heat) const;
    // Whether a heat holds an entry of the team.
    bool hasTeam(int heat, const QString &tName) const;
    // The last position any heat uses, 0 for an empty grid.
    int lastUsedPosition() const;

    // Grows or cuts the heats and the positions; new cells are empty.
    void setHeats(int heats);
    void setPositions(int positions);
    void ensurePositions(int positions) { if (positions > m_positions) setPositions(positions); }
    // Cuts the positions after the last one any heat uses.
    void trim() { setPositions(lastUsedPosition()); }

    // Closes the gaps of a heat: each empty position takes the next occupied one after it, the
    // entries keeping their order.
    void compact(int heat);
    // Exchanges two cells of a heat, text and athlete id together.
    void swapCells(int heat, int p1, int p2);
    // Moves heat `from` to place `to`; the heats between shift by one.
    void moveHeat(int from, int to);
    // Takes a heat out; the heats after it move up by one.
    void removeHeat(int heat);

    // Heat captions: letters ("A组") before the order of the heats is drawn, numbers after.
    bool numbered() const { return m_numbered; }
    void setNumbered(bool numbered) { m_numbered = numbered; }
    QString caption(int heat) const;

    // The athlete ids of a heat by position, 0 for an empty cell.
    QList<qint64> athIDs(int heat) const;

    bool operator==(const HeatGrid &) const = default;

private:
    QList<QList<HeatCell>> m_rows;
    int m_positions = 0;
    bool m_numbered = true;
};
