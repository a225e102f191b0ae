// The base scores of the teams (tb_Team.deScore, mdeScore, wdeScore): the points a team
// starts the meet with, which the team totals add to the team's overall, men's and women's
// totals. Read and written here; the base-score window only shows and edits them.
#pragma once
#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// One team of one group as the base-score grid lists it.
struct TeamBaseScores {
    QString gName;
    QString tName;
    double deScore = 0;  // added to the team's total
    double mdeScore = 0; // added to its men's total only
    double wdeScore = 0; // added to its women's total only
    int gID = 0;
    int tID = 0;
};

namespace BaseScores {

// Every team row with its group, ordered by group and team; nullopt when the query fails
// (the reason is in da.lastError()).
std::optional<QList<TeamBaseScores>> LoadBaseScores(DataAccess &da);

// The number a typed score stands for: an empty text is 0; a text that is no plain number
// (digits with a sign and a decimal point at most: "abc", "12分", "1e2") is refused (nullopt).
std::optional<double> typedScore(const QString &typed);
// What a score cell shows after an accepted edit: the value as it will be stored, in the
// column's format ("###.##": two decimals at most, 0 as an empty cell).
QString typedScoreText(double value);
// The box of a refused score.
QString notAScoreText(const QString &typed);
// The number a score cell stands for (0 for an empty cell or one without a leading number).
double cellScore(const QString &cellText);
// The value stored: two decimals, halves away from zero as the decimal text reads (2.345
// gives 2.35 although its binary value lies just below).
double storedScore(double value);
// The text a stored score shows in the grid: at most two decimals, 0 as an empty cell.
QString shownScore(double value);

// Writes the three scores of every row (rounded by storedScore) in one transaction, so
// that a failure leaves every team as it was. Nothing is written for no rows.
bool SaveBaseScores(DataAccess &da, const QList<TeamBaseScores> &rows, QString *error);

} // namespace BaseScores
