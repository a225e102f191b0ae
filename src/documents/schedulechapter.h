// The competition schedule chapter (竞赛日程表): every scheduled round by half-day unit and by
// kind, as the order book prints it and the timetable window exports it on its own; and the
// advancement texts of the rounds that the chapter and the heats chapter show, made from each
// round's admission rule as the rounds are read (the meet stores no such text).
//
//     WriteScheduleChapter(out, da, "A4", {{"br", "0"}}, false);
#pragma once
#include "documents/markupwriter.h"

#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// One scheduled round (a unit and a position in it) as the schedule and heats chapters head it.
struct ScheduledRound {
    int gcID = 0;
    QString gameCell; // the unit's name: date, weekday and half day
    QString kind;     // 径赛, 田赛 or 全能
    int timeID = 0;
    QString gsName;   // group and sex, each followed by a blank
    QString eName;
    QString roundName;
    int athN = 0;
    int gN = 0;
    QString bsTime;
    bool team = false;
    QString LQ;
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    QString sgbTimes;
    QString subEventName; // of a sub-event round

    qint64 gerID() const;
};

// The rounds placed in a unit, in unit, kind (径赛, 全能, 田赛) and position order, each ordinary
// round with its advancement text (roundLQText of its MC, CJ and the event's next ordinary round,
// placed or not). nullopt when they cannot be read (why in *error).
std::optional<QList<ScheduledRound>> readScheduledRounds(DataAccess &da, QString *error = nullptr);

// The scheduled rounds for the chapters of one document that each show them, read when first
// asked for and then kept, so that the schedule and the heats of a book read them once. Only
// for a run in which nothing changes the rounds, their events, groups or units between the
// chapters. A failed read is not kept: the next chapter reads again.
class ScheduledRoundsRead
{
public:
    // nullptr (and *error) when they cannot be read.
    const QList<ScheduledRound> *rounds(DataAccess &da, QString *error = nullptr);

private:
    std::optional<QList<ScheduledRound>> m_rounds;
};

// The advancement text of an ordinary round (roundID 0..6) with MC admitted by place from each
// heat and CJ by performance, nextRoundID the round it feeds (-1: none): "3Ｑ＋2ｑ 决",
// "每组取前3名", "按成绩取4名 次"; "" when it admits nobody.
QString roundLQText(int MC, int CJ, int nextRoundID);

// The columns of the rounds' rows in the schedule and heats chapters, in cm: the paper's ("A4"
// the wider), each too narrow for the rounds' texts at their 12 points (a start time on B5)
// widened by what the others can spare.
QList<double> scheduleColumnWidths(const QString &paper, const QList<ScheduledRound> &rounds);

// Writes the chapter into an open document: a unit paragraph ("RCunit") once per unit, a kind
// paragraph ("RCtf") and one table per unit and kind, opened with tableOpen's attributes, one row
// per round in position order (a sub-event round names its sub-event over the first two cells)
// and, with subGroupTimesLine, a line of the round's sub-group start times under it. paper "A4"
// sets the wider columns. Writes nothing when no round is scheduled.
// False (and nothing written) when the rounds cannot be read, with why in *error.
// The rounds come from shared when given, else are read for this chapter alone.
bool WriteScheduleChapter(MarkupWriter &out, DataAccess &da, const QString &paper, const MarkupAttrs &tableOpen,
                          bool subGroupTimesLine, QString *error = nullptr, ScheduledRoundsRead *shared = nullptr);

// The line of a round's sub-group start times under its row in the schedule and heats chapters:
// one note over the row's six cells, the stored "|" between the times a tab.
QList<MarkupCell> subGroupTimesCells(const QString &sgbTimes);

// Whether the schedule and heats chapters print the sub-group start times under their rounds:
// a setting of the meet (tb_sys Type 'oBook', Name 'SubGroupTimesLine', "1" on), off while the
// row is missing or unreadable. The order-book window switches it; the timetable reads it too.
bool SubGroupTimesLine(DataAccess &da);
// Stores the setting; false when it could not be written.
bool SetSubGroupTimesLine(DataAccess &da, bool on);
