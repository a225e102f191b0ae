// The clash statistics (兼项统计): for every individual event of a group, how many of its entrants
// are also entered in each other event, one column per event name, so that the operators can
// keep such events apart in the timetable. The window frmJXTJ shows it as a grid.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// The grid's fixed columns; the event columns follow from ClashFirstEvent on.
namespace ClashCol {
inline constexpr int Event = 0;
inline constexpr int Sex = 1;
inline constexpr int Group = 2;
inline constexpr int Entries = 3;
inline constexpr int FirstEvent = 4;
} // namespace ClashCol

// One cell: how many athletes of the row's group are entered both in the row's event and in an
// event of the column's name, and which event that is.
struct ClashCell {
    int count = 0;
    int otherEventID = 0;
};

// One selected individual event of a group with entries.
struct ClashRow {
    int gID = 0;
    QString gName;
    int evID = 0;
    QString event;
    QString sex; // its first character
    int csRS = 0;
    QList<ClashCell> cells; // one per event column
    int eventID() const { return 1000 + evID; }
};

struct ClashStats {
    // The names of the selected individual events, each once, by the smallest evID carrying it.
    QStringList columns;
    // The rows in event-number order (combined events after the others), then sex, then group.
    QList<ClashRow> rows;
    // The groups that hold a selected event, by gID; the group choice adds "全部组别" when
    // there is more than one.
    QStringList groups;
};

// The event number the rows are ordered by: evID mod 100, plus 100 for combined events (evID
// 400..699) and 200 from 700 on.
int clashOrderKey(int evID);
// The data of a cell: "gID|eventID|other eventID".
QString clashCellData(int gID, int eventID, int otherEventID);
// Reads the cell data back; false when it is not three numbers.
bool parseClashCellData(const QString &data, int &gID, int &eventID, int &otherEventID);

// Reads everything the grid shows. The pair counts come from one self-join of the entries, read
// once; a cell takes the first count found for its group, event and column name. nullopt (and
// why) when the meet cannot be read.
std::optional<ClashStats> readClashStats(DataAccess &da, QString *error = nullptr);
