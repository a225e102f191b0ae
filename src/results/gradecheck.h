// Grades reached by results: the grades a group judges, with the standards of the event (the
// standard grades from the event's timing row, the custom ones from its "自定" row), and the
// check that gives each result the first grade it reaches. A sprint heat run with a wind
// above 2.0 m/s reaches no grade.
//
// The grade codes are set on the sheet in memory (isDJ); the heat store writes the rows that
// changed.
#pragma once
#include "results/heatsheet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class DataAccess;

struct GradeEntry {
    int djID = 0;
    QString code;       // tb_DJscore.DJcode, what isDJ holds
    QString threshold;  // a result of the event's mask, or a points total
    double adds = 0;    // DJadds
    QString remark;     // djRemark
};

// The grades of the group for the event (evID = eventID mod 1000) in their order (djID, then
// the larger bonus first): the selected ones whose standard the event has. Standards are read
// by column name; hand timing ("手计") is never used, and where an event has both electronic
// ("电计") and photocell ("感应") standards the electronic ones count. Two queries.
std::optional<QList<GradeEntry>> LoadGrades(DataAccess &da, int gID, int evID, QString *error = nullptr);

// The grades of every group and event read at once (two queries), for a pass over many rounds:
// grades(gID, evID) gives what LoadGrades gives.
class GradeBook {
public:
    static std::optional<GradeBook> read(DataAccess &da, QString *error = nullptr);
    QList<GradeEntry> grades(int gID, int evID) const;

private:
    QHash<int, QList<GradeEntry>> m_judged;                                   // gID → selected grades
    QHash<int, QList<std::pair<QString, QStringList>>> m_standards;           // evID → (Mode, standards)
};

// The drop-down of the grade column: "\t 取消达等级" then "|<code>\t <remark>" per grade.
QString gradeDropDown(const QList<GradeEntry> &grades);
// The grade lines of the viewer list: "--等级--", then "<threshold>    <remark>(<code>)".
QStringList gradeViewerLines(const QList<GradeEntry> &grades);

// The wind decides grades in the sprints: the round's text names 100 m, 200 m or the 110 m
// hurdles, and it is no team event (a relay's text "4×100米" names 100 m, yet a relay's
// grade never depended on the wind).
bool windRuleApplies(const RoundSettings &round, const QString &roundText);
// A heat's wind (tb_SG.WH) above 2.0 m/s.
bool windTooStrong(const QString &WH);

// Gives each picked row the first grade its result reaches ("" when none, when no grades are
// loaded, or when the row has no result). With the wind rule, a row of a heat whose wind is
// above 2.0 m/s reaches none. Returns the athletes whose grade changed.
QList<qint64> CheckGrade(HeatSheet &sheet, const QList<GradeEntry> &grades, bool windRule, RowPick pick);
