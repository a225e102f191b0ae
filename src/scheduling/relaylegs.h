// The runners of a relay round's teams by the leg each runs (tb_BC). What shows or prints the
// legs as legs (the leg-order window, the judges' record sheets) reads them here, so that every
// runner stands at the leg stored and a leg nobody was given stays empty: a download from the
// relay web site may give legs 1 and 4 of a team and refuse the two between.
#pragma once
#include "meetdb/rules/roundkey.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

class DataAccess;

// One leg of a team: its runner as the meet holds it, or nobody.
struct RelayLeg {
    qint64 row = 0;    // the leg's tb_BC row (its rowid); 0: an empty leg
    qint64 athID = 0;
    QString name;      // the runner's, "" when the athlete is gone
    QString sex;
    QString group;     // the runner's group name

    bool empty() const { return row == 0; }
};

// The highest leg number a stored leg keeps.
inline constexpr int RelayLegMost = 99;

// A leg as stored: its number and its runner.
struct StoredRelayLeg {
    int bc = 0;
    RelayLeg leg;
};

// The legs of a team, leg i at index i - 1: each stored leg at its number, the legs between them
// empty. A stored leg whose number another of the team holds already, or that is no leg (below 1
// or above RelayLegMost), follows the last leg, in the order given.
QList<RelayLeg> placeRelayLegs(const QList<StoredRelayLeg> &stored);

// The legs of every team of a round, by the team's start-list entry (tb_BC.TathID); nullopt (and
// why) when they could not be read.
std::optional<QHash<qint64, QList<RelayLeg>>> readRelayLegs(DataAccess &da, const RoundKey &round, QString *error = nullptr);
// The legs of one team of a round: its tID and its start-list entry.
std::optional<QList<RelayLeg>> readTeamRelayLegs(DataAccess &da, const RoundKey &round, int tID, qint64 entry,
                                                 QString *error = nullptr);
