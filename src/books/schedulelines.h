// The schedule lines that the order book prints (workerchapters.h): the programmes of the
// opening and closing ceremonies, the activities of each meet day and the daily timetable.
// Each set is a tb_wr row (ID 0 opening, 1 closing, 2 timetable, 3 and above one meet day each,
// written by the regulations window from the meet's dates); its lines are tb_wrd rows at
// positions p 1..n. A line can only be stored for a set that exists: the meet's relation
// refuses it otherwise.
#pragma once
#include "books/orderedlist.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// What the schedule-lines editor edits: the menu's three items.
enum class ScheduleMode { Ceremonies = 0, Activities = 1, Timetable = 2 };

// The sets with a fixed ID; the meet days start after them.
constexpr int ScheduleOpening = 0;
constexpr int ScheduleClosing = 1;
constexpr int ScheduleTimetable = 2;
constexpr int ScheduleFirstDay = 3;

struct ScheduleSet {
    int ID = 0;
    QString name; // the day's date text ("10月14日") for a meet day

    bool operator==(const ScheduleSet &) const = default;
};

// The fields the editor's columns 2, 3 (and 4) show in a mode: the ceremonies put the
// content before the time and have no place.
QStringList scheduleFields(ScheduleMode mode);

class ScheduleLines {
public:
    explicit ScheduleLines(DataAccess &da) : m_da(da) {}

    // The meet days in order; nullopt when they cannot be read (error() says why).
    std::optional<QList<ScheduleSet>> meetDays();
    // Whether the set's tb_wr row is there; nullopt when that cannot be read.
    std::optional<bool> setExists(int ID);
    // The lines of a set.
    OrderedList lines(int ID) const;

    QString error() const { return m_error; }

private:
    DataAccess &m_da;
    QString m_error;
};

// A typed text as a line stores it: trimmed, without line breaks, tabs and the characters that
// never enter a text, except that a colon stays (a time such as 8:30) and so does an apostrophe
// (every text is bound).
QString cleanScheduleText(const QString &typed);
