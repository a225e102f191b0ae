// The meet's choices for the sportsmanship award (teams and single athletes, tb_Team.sel and
// tb_Ath.sel) and for the best coaches (tb_ExCoach: a team's chosen coaches with their place in
// the team's coach list). The selection window (frmFSJ) lists and ticks them; the results book
// prints them (awardchapters.h).
//
// Every tick is written at once, one bound statement each; the coaches' order is written again
// as one batch when the window closes. A failed write leaves the meet as it was and says why.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// A unit of any group, with the number of its athletes chosen for the award.
struct FairPlayTeam {
    int tID = 0;
    QString gName;
    QString tName;
    bool sel = false;
    int awardedAthletes = 0;

    bool operator==(const FairPlayTeam &) const = default;
};

// An athlete of a unit (team entries, with negative ids, are not athletes of their own).
struct FairPlayAthlete {
    qint64 athID = 0;
    QString name;
    QString sex;
    bool sel = false;

    bool operator==(const FairPlayAthlete &) const = default;
};

// One name of a main group unit's coach list.
struct CoachChoice {
    int tID = 0;
    QString gName;
    QString tName;
    QString coach;
    int pos = 0; // place in the unit's coach list, from 0
    bool ticked = false;

    bool operator==(const CoachChoice &) const = default;
};

// The names of a coach list: the list trimmed and split at "、", each name trimmed; empty names
// and a name given twice are left out. Empty for an empty list.
QStringList splitCoachList(const QString &coacher);

class FairPlayAwards {
public:
    explicit FairPlayAwards(DataAccess &da) : m_da(da) {}

    // The coaches of every main group's units, in unit order and list order, ticked where a
    // choice is stored. Stored choices of coaches no longer in their unit's list are deleted
    // first (one batch). nullopt when the meet cannot be read or the stale choices cannot be
    // deleted (why in error()).
    std::optional<QList<CoachChoice>> coaches();
    // Every unit in group and unit order, with its number of chosen athletes.
    std::optional<QList<FairPlayTeam>> teams();
    // The athletes of a unit by sex and name.
    std::optional<QList<FairPlayAthlete>> athletes(int tID);

    // Ticks and unticks, each one statement written at once; false (nothing written) on failure.
    bool awardTeam(int tID, bool awarded);
    bool awardAthlete(qint64 athID, bool awarded);
    // A coach chosen is stored with the place it has in its list; one taken back is deleted.
    bool chooseCoach(const CoachChoice &coach, bool chosen);

    // Writes the choices of every unit in the list again, each unit's ticked coaches with their
    // places in its list, as one batch: when it fails the choices stored before stay whole.
    bool storeCoaches(const QList<CoachChoice> &list);

    QString error() const { return m_error; }

private:
    bool fail(const QString &what);
    bool setAwarded(const QString &table, const QString &key, qint64 id, bool awarded, const QString &what);
    bool deleteStaleCoaches(const QList<CoachChoice> &list, const QList<int> &teams);

    DataAccess &m_da;
    QString m_error;
};
