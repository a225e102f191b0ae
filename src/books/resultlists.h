// The result lists of the statistics window: the heats of an event round, every result of a
// team and every result of an athlete, each filled into the statistics grid, and the two
// selectors that lead to them (an event round, then its heat; a team; a team, then its
// athlete). The window shows the selectors and the grid; what they hold and which item is
// chosen lives here, so that the lists work (and are tested) without a screen.
#pragma once
#include "books/statfillers.h"

#include <QList>
#include <QString>

class DataAccess;
class GridModel;
struct AppContext;

// The heats of an event round (erID = eventID × 100 + roundID): heat, lane or order, bib, team,
// name (or team letter), result, place, points, qualification, grade, record and remark. Heat
// 100 stands for every heat of the round together, by overall place.
StatFill FillHeatResultGrid(DataAccess &da, int bibDigits, int gID, int erID, int sgID, GridModel &grid,
                            QString *error = nullptr);
// Every result of an athlete: event, round, heat, lane, place in the heat, overall place, result,
// points, qualification, grade, record and remark.
StatFill FillAthleteResultGrid(DataAccess &da, qint64 athID, GridModel &grid, QString *error = nullptr);
// Every result of a team of a group: as an athlete's, with the sex before the event and the
// name (or team letter) after the round.
StatFill FillTeamResultGrid(DataAccess &da, int gID, int tID, GridModel &grid, QString *error = nullptr);

// One item of a selector: its text, and the key it stands for (erID, sgID, tID or athID).
struct ResultListItem {
    QString text;
    QString key;
};

// A selector as the window shows it.
struct ResultSelector {
    QList<ResultListItem> items;
    int current = -1;     // the chosen item; -1 none
    bool shown = false;
};

// The selections of the three result-list tabs and the selectors that make them. Each refill
// chooses again the key chosen before when it is still listed, else the first item, and goes on
// down the chain (the second selector, then the grid), as choosing an item by hand does.
class ResultLists {
public:
    // ctx: whose bib digits (BibClothDigits) the heats' bibs take as each list is filled, so that
    // a change made while the window is open shows at the next fill.
    ResultLists(DataAccess &da, const AppContext &ctx);

    // The table on show: "EC" the heats of an event round, "TC" a team, "AC" an athlete; with
    // any other code the change handlers leave the lists and the grid as they are (Shown).
    void setTabCode(const QString &code) { m_tabCode = code; }
    const QString &tabCode() const { return m_tabCode; }
    // The group of the lists (the window's group selector).
    void setGroup(int gID) { m_gID = gID; }
    int group() const { return m_gID; }

    // The first and second selectors.
    const ResultSelector &cpA() const { return m_a; }
    const ResultSelector &cpB() const { return m_b; }

    // The keys chosen so far ("" none yet).
    const QString &erID() const { return m_erID; }
    const QString &sgID() const { return m_sgID; }
    const QString &tID() const { return m_tID; }
    const QString &athID() const { return m_athID; }

    // The rounds of the group with a finished heat into cpA, each "sex event" padded with the
    // round name to 28 bytes (a sub-event round: sex and sub-event name); the empty state and
    // both selectors hidden when there is none.
    StatFill FillEventRoundList(GridModel &grid, QString *error = nullptr);
    // The teams of the group into cpA; the empty state and cpA hidden when there is none.
    StatFill FillTeamList(GridModel &grid, QString *error = nullptr);

    // The user chose item index of cpA or cpB (an index not listed: nothing, NoInfo).
    StatFill cpAChanged(int index, GridModel &grid, QString *error = nullptr);
    StatFill cpBChanged(int index, GridModel &grid, QString *error = nullptr);

private:
    StatFill chooseA(const QString &key, GridModel &grid, QString *error);
    StatFill chooseB(const QString &key, GridModel &grid, QString *error);
    StatFill emptyA(GridModel &grid);

    DataAccess &m_da;
    const AppContext &m_ctx;
    QString m_tabCode;
    int m_gID = 0;
    ResultSelector m_a;
    ResultSelector m_b;
    QString m_erID;
    QString m_sgID;
    QString m_tID;
    QString m_athID;
};
