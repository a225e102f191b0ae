// The standard combined-event points tables of the program folder, made from the public
// points formula (coefficients in data/combined_scoring.tsv) for every catalogue event of
// data/reference/tb_evID.tsv that carries CSE = 1.
//
// A table holds every whole points value from 1500 (the bound of a custom table) down to 1,
// each with its limit result: the slowest time, or the shortest mark, at the resolution of the
// event's result mask that still earns at least those points. A hand-timing table (k = 1) is
// made only where the hand-time addition of the coefficients rests on two sources.
#pragma once
#include "setup/scoringtablestore.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace masterdb {

struct ScoringCoefficients {
    enum class Unit { Seconds, Centimetres, Metres };
    QString sex;     // "M" or "W"
    QString nameCn;  // the catalogue's event name
    Unit unit = Unit::Seconds;
    double A = 0;
    double B = 0;
    double C = 0;
    double handAdd = 0;     // seconds added to a hand time
    bool handTable = false; // the addition is sound enough for a hand-timing table
};

bool loadScoringCoefficients(const QString &path, QList<ScoringCoefficients> *out, QString *error);

// The points of a result given in units of the mask's last place (hundredths for "##.##"),
// rounded down; 0 below the formula's zero.
qint64 standardPoints(const ScoringCoefficients &c, qint64 units, int decimals, bool hand);
// The plain number (tb_comCF.lCJ, the table's ID) of a result given in units of the mask's
// last place: 261.00 s under "#:##.##" is 4:21.00, 42100. A leading group too large for the
// mask keeps its digits (11.39 s under "#.##" gives 1139).
qint64 plainNumberOfUnits(const QString &mask, qint64 units);
// The decimals of a mask ("#:##.##" has 2).
int maskDecimals(const QString &mask);

// The rows of a table, from 1500 points down.
QList<ScoringRow> standardTable(const ScoringCoefficients &c, const QString &mask, bool hand);

// Writes "<evID><k>.Dat" into datFolder for every catalogue event with CSE = 1. Fails when
// such an event has no coefficients. *written lists the file names.
bool writeStandardTables(const QString &dataDir, const QString &datFolder, QStringList *written, QString *error);

} // namespace masterdb
