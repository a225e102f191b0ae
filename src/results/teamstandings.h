// Team standings as plain rows: the count texts of the team rows (place counts in Poss,
// record counts in PossJL), the groups a computation covers, the folding of sub-group teams
// into the team of their main group, and the two rankings, by total and by medals.
//
// The team totals (teamtotals.h) read the meet into these rows and write them back; nothing
// here touches the database.
#pragma once
#include <QList>
#include <QMap>
#include <QString>

// ---- Count texts ("01|00|02") ----

// The counts of a text, one number per "|"-separated field; the empty text has none.
QList<int> countFields(const QString &text);
// The text of counts: each count at least two digits (100 and more keep all of theirs).
QString countText(const QList<int> &counts);
// Compares counts field by field as numbers, the first field weighing most; with equal
// leading fields the longer list is the greater. <0, 0, >0 as a is below, equal to, above b.
int compareCounts(const QList<int> &a, const QList<int> &b);
// Field-by-field sum; the longer list gives the length.
QList<int> addCounts(const QList<int> &a, const QList<int> &b);
// The leading counts whose text fits in maxChars: a cut never splits a field.
QList<int> fitCounts(const QList<int> &counts, int maxChars);

// The key of a team row: its group and its team number (tID mod 1000), the same for a
// tID and for a bare number.
inline qint64 teamRowKey(int gID, int tID)
{
    return qint64(gID) * 1000 + tID % 1000;
}

// ---- The groups of a computation ----

struct TeamGroup {
    int gID = 0;
    int GgID = 0;
};

struct TeamScope {
    bool everyGroup = true;
    QList<int> groups;                 // the covered groups, ascending
    QMap<int, QList<int>> subGroups;   // a covered main group → its covered sub-groups
};

// The groups covered for gID: 0, or a group that does not exist, covers every group;
// otherwise the family of its main group (the main group and every group whose GgID is it).
TeamScope teamScopeOf(const QList<TeamGroup> &groups, int gID);

// ---- Team totals ----

// The number of record levels in PossJL (8 … 0), the total following them.
inline constexpr int RecordLevels = 9;

struct TeamScore {
    int gID = 0;
    int tID = 0;
    double psScore = 0;        // place points, two decimals
    int reScore = 0;           // record points
    int djScore = 0;           // grade points
    int dncScore = 0;          // the no-show deduction, 0 or negative
    double base = 0;           // the base score that counts for this computation
    QList<int> recordCounts = QList<int>(RecordLevels, 0); // index = record level (jbID)
    QList<int> placeCounts;    // Poss as stored, the last tie-break
    QString allScore;          // the total as stored ("30.5")
    int pos = 0;

    // PossJL: levels 8 … 0, then the total.
    QString possJL() const;
    // The total of the figures and the base, as stored.
    void total();
    double allScoreValue() const { return allScore.toDouble(); }
};

// Adds every covered sub-group team's figures to the team of the same number in its main
// group, and makes the main team's total of the sums and its own base. The sub-group teams
// keep their figures.
void foldTeamScores(QList<TeamScore> &teams, const TeamScope &scope);

// Ranks the teams of every group on their own: the total (within 10⁻⁶ a tie), then the record
// counts, then the place counts, competition fashion (1, 1, 3). A total within 10⁻⁵ of zero is
// no score (999), a negative one ranks after them (1000 + rank).
void rankTeamScores(QList<TeamScore> &teams);

// ---- Medal table ----

struct TeamPlaces {
    int gID = 0;
    int tID = 0;
    QList<int> counts;         // index 0 = first places
    int pos = 0;
};

// Adds every covered sub-group team's counts to the team of the same number in its main group.
void foldTeamPlaces(QList<TeamPlaces> &teams, const TeamScope &scope);

// Ranks the teams of every group above 0 on their own, most first places first, then second
// places and so on (1, 1, 3); a team without any counted place gets 999 + its position in
// its group's order.
void rankTeamPlaces(QList<TeamPlaces> &teams);
