// Place points: once a round is ranked in overall order, its scoring places get the points of
// the round's points list times the event's multiplier, athletes level on a place sharing the
// points of the places they hold; record breakers may score double, and special recruits
// score among themselves when they are placed well enough among the others.
//
// The points are set on the sheet in memory (score, or point in a combined event's
// sub-event round); the heat store writes the rows that changed.
#pragma once
#include "results/heatsheet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class DataAccess;

// A note for the operator: the caller shows it (MsgBoxEx) as given.
struct ResultNote {
    QString prompt;
    long style = 0;
    QString title;
};

// What the points depend on beyond the sheet.
struct PlacePointsSetup {
    // Record mode "0" (first part of the 号码 row's Name): record breakers score double.
    bool doubleForRecords = false;
    // Athletes with a record mark in any round up to the final of this event in this group.
    QSet<qint64> recordHolders;
    // Special recruits score only when level with or better than the N-th ordinary athlete
    // (seventh part of the BmLimit row, 9 when it has none).
    int specialLimit = 9;
    // In a round below the final: the final's scoring places this round gives itself.
    int extraScoringPlaces = 0;
    // A combined total whose team points are the total itself (QNF df 1, "借用成绩").
    bool borrowTotals = false;
};

inline constexpr int DefaultSpecialLimit = 9;

// The special-recruit limit of a BmLimit value ("1,1,1,0,0,0,8"): its seventh part, 9 when
// the part is missing or blank.
int specialLimitOf(const QString &bmLimit);

// The points of a points list ("9、7、6、5、4、3、2、1"), read as the admission rules read
// points; nullopt when a part is no number. Blank parts are passed over.
std::optional<QList<double>> pointsOfList(const QString &list);

// The number of places that score: the points list's length, at most CJ in a final and a
// combined total, and in a round before the final at most the final's scoring places (the
// places it admits, gN × MC + CJ, and the extra places it scores itself).
int scoringPlaces(const RoundSettings &round, int listLength, int extraScoringPlaces);

// Reads the setup of the round's points: the 号码 and BmLimit rows, and the record holders of
// the event when record breakers score double. A fixed number of queries (at most three).
// extraScoringPlaces and borrowTotals are the caller's (next round, QNF).
std::optional<PlacePointsSetup> readPlacePointsSetup(DataAccess &da, const RoundSettings &round,
                                                     QString *error = nullptr);
// The two halves of it, for a pass over many rounds: the meet's rules (the 号码 and BmLimit
// rows, two queries) once, then the round's record holders (at most one query) per round.
std::optional<PlacePointsSetup> readPlacePointsRules(DataAccess &da, QString *error = nullptr);
bool readRecordHolders(DataAccess &da, const RoundSettings &round, PlacePointsSetup *setup, QString *error = nullptr);

// Gives the place points of the sheet, its rows in overall order. nullopt when done; the note
// to show when the points list is empty or unreadable (nothing is changed then).
std::optional<ResultNote> GivePlacePoints(HeatSheet &sheet, const PlacePointsSetup &setup);

// Points typed by hand and a combined total's points: two decimals at most (Format "0.00"
// without trailing zeros). Shares of a tied place are stored whole and rounded where shown.
double roundedPoints(double points);
