// The entry grid of the entry form (fgS) as plain data: one GridModel laid out in blocks, one
// block per group of a main group's family and sex, and one column per selected event. This
// file names its columns and rows and reads and writes the states the window, the limits and
// the entry storage rely on; BuildSignGrid (buildsigngrid.h) lays it out.
//
// Layout:
//  - columns 0..7: marker, block label, number in the block, name, birth, registration number,
//    test entrant and special-recruit ticks; then one column per event; the remark column last;
//  - each block: a team row ("团体", no number) when the block has team events, the athlete
//    rows, then the new-athlete row (marker "※") on which a name typed creates an athlete;
//  - an event cell is open (it takes an entry and carries "geID↑eaLRS↑mltperson" as its data)
//    or shaded (it takes none). The state is the cell's lock; its colour only follows it.
//  - the header of an event column carries its team letter ("A队", or nothing) as its data;
//    the column's data is a SignColumn.
#pragma once
#include "meetdb/rules/namemarks.h"

#include <QColor>
#include <QDate>
#include <QMetaType>
#include <QString>
#include <optional>
#include <utility>

class GridModel;

// Columns of the entry grid.
namespace SignCol {
inline constexpr int Marker = 0;
inline constexpr int Label = 1;
inline constexpr int Number = 2;
inline constexpr int Name = 3;
inline constexpr int Birth = 4;
inline constexpr int RegNo = 5;   // aNo
inline constexpr int Test = 6;    // "√": a test entrant ("◆")
inline constexpr int Special = 7; // "√": a special-recruit athlete ("★")
inline constexpr int FirstEvent = 8;
} // namespace SignCol

// Texts and colours of the grid.
namespace SignText {
inline const QString TeamRow = QStringLiteral("团体");
inline const QString NewAthleteMarker = QStringLiteral("※");
inline const QString CurrentMarker = QStringLiteral("◆");
inline const QString Tick = QStringLiteral("√");
inline const QString &TestMark = TestEntrantMark; // the marks every subsystem reads
inline const QString &SpecialMark = SpecialRecruitMark;
inline const QString ExportShade = QStringLiteral("—");
inline const QString MixedLine = QStringLiteral("(混)");
} // namespace SignText

namespace SignColor {
inline const QColor Shade = QColor(208, 208, 208);
inline const QColor EventHeader = QColor(0, 128, 128);   // teal
inline const QColor OutsideHeader = QColor(112, 112, 112); // events outside the per-athlete limit
inline const QColor HeaderText = QColor(255, 255, 255);
inline const QColor Marker = QColor(255, 0, 0);
} // namespace SignColor

// What an event column stands for.
struct SignColumn {
    int sevID = 0;             // the sort key: evID mod 100, +400 combined, +300 mixed
    bool outsideLimit = false; // tb_Event.re = 1: not counted in the events per athlete (grey)
    bool operator==(const SignColumn &) const = default;
};
Q_DECLARE_METATYPE(SignColumn)

// The event an open cell enters: its data "geID↑eaLRS↑mltperson".
struct SignCellEvent {
    int gID = 0;
    int eventID = 0;
    QString eaLRS;
    bool team = false; // mltperson 1

    int geID() const { return gID * 10000 + eventID; }
    QString data() const;
    // nullopt when the data is not of that form.
    static std::optional<SignCellEvent> parse(const QString &data);
    bool operator==(const SignCellEvent &) const = default;
};

// A block as its label names it: "男子", or "<sub-group>\r\n女子".
struct SignBlock {
    QString groupName; // the chosen main group's name when the label names none
    QString sex;       // "男", "女" or "混"
};

enum class SignRowKind { Header, Team, Athlete, NewAthlete };

class SignGrid {
public:
    explicit SignGrid(GridModel &grid) : m_grid(grid) {}
    GridModel &model() const { return m_grid; }

    // ---- Columns ----
    int remarkCol() const;
    int firstEventCol() const { return SignCol::FirstEvent; }
    int lastEventCol() const { return remarkCol() - 1; }
    bool isEventCol(int col) const { return col >= firstEventCol() && col <= lastEventCol(); }
    SignColumn column(int col) const;
    // The team letter of an event column ("A队"), "" without one.
    QString teamLetter(int col) const;
    // The header in one line, as messages quote it.
    QString caption(int col) const;

    // ---- Rows ----
    SignRowKind rowKind(int row) const;
    QString blockLabel(int row) const;
    // First and last row of the block that holds row.
    std::pair<int, int> blockRows(int row) const;
    // The block's new-athlete row; -1 when it has none.
    int newAthleteRow(int row) const;
    // The athlete id a row holds (row data); 0 when none.
    qint64 rowAthlete(int row) const;
    // Numbers every block's rows 1, 2, … in column 2, team rows left empty.
    void numberBlocks();

    // ---- Cells ----
    bool isOpen(int row, int col) const;
    // Opens (with the event as data) or shades (data cleared) an event cell.
    void open(int row, int col, const SignCellEvent &event);
    void shade(int row, int col);
    std::optional<SignCellEvent> cellEvent(int row, int col) const;
    // Copies the state, look and data of every event cell of one row to another.
    void copyEventCells(int from, int to);
    // Whether a tick cell (test or special-recruit column) is ticked.
    bool ticked(int row, int col) const;

    // The block a label names; mainGroupName stands in when the label names no group.
    static SignBlock parseLabel(const QString &label, const QString &mainGroupName);
    // The label of a group's block of a sex ("男", "女", "混"): the sex word, preceded by the
    // group's name and a line break for a sub-group.
    static QString labelOf(const QString &groupName, bool subGroup, const QString &sex);
    static QString sexWord(const QString &sex);   // "男" → "男子"
    static QString sexOfWord(const QString &word); // "男子" → "男"

private:
    GridModel &m_grid;
};

// Name marks: the name without "◆" and "★", and the name with the mark of the two ticks.
QString nameWithoutMarks(const QString &name);
QString nameWithMark(const QString &bareName, bool test, bool special);
// A name of exactly two characters written with two blanks between them ("张  三").
QString padTwoCharacterName(const QString &name);

// An athlete field's text as it is stored: forbidden characters, tabs and line breaks removed,
// blanks trimmed.
QString athleteFieldText(const QString &typed);
// Names of a unit's officials as the entry form keeps them: blanks, line breaks, commas and
// semicolons between names become one "、", none left at either end ("张三, 李四" → "张三、李四").
QString officialNamesText(const QString &text);
// A stored birth as the form shows it: a whole date in the form the form stores ("2008-3-12",
// "08-03-12" → "08-03-12"), so that one column shows one form; anything else as it is.
QString athleteBirthShown(const QString &stored);
// The date a birth text names: a date the program reads anywhere, or the stored form with a
// two-digit year ("10-05-03"), read as the latest such year not after today.
std::optional<QDate> athleteBirthDate(const QString &text, const QDate &today);
