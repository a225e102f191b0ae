// The statistics of the meet as the statistics window, the results book and the award
// information show them: one pass over the whole meet that rebuilds the records set at the meet,
// counts every team's places and adds up its totals for all athletes, the men, the women and the
// mixed entries, and keeps what each computation left in the team rows as it stood right after
// it (both computations write tb_Team.pos, so each is read at once). Combined teams (several
// units counted together under one name) are added up from those copies in memory.
//
// Everything shown afterwards is filled from these copies (statfillers.h), so the tables do not
// change when the team rows do, until the next pass.
#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class DataAccess;

// Whose places and totals: every athlete, the men, the women, the mixed entries.
enum class StatSex { All = 0, Men = 1, Women = 2, Mixed = 3 };
inline constexpr int StatSexCount = 4;

// What a table shows of a group: the team (all athletes), the men or the women.
enum class StatSexView { Team, Men, Women };
StatSex statSexOf(StatSexView view);
// "男", "女", "混"; "" for every athlete.
QString statSexWord(StatSex sex);

// A group of the meet, or a statistics group of combined teams, as the group list holds them.
struct StatGroup {
    int id = 0;          // gID, or cgID of a combined group
    QString name;        // gName, or cgName
    int GgID = 0;        // the group's main group; 0 for a combined group
    bool combined = false;

    bool isMain() const { return !combined && id == GgID; }
};

// A team row right after its places were counted (only teams with a counted place).
struct StatPlaceRow {
    QString tName;
    int pos = 0;          // medal-table position
    QList<int> poss;      // places 1, 2, 3 … counted
    int gID = 0;
    QString possJL;
    int tID = 0;          // the full team id
};

// A team row right after its totals were added up.
struct StatScoreRow {
    QString tName;
    int pos = 0;          // rank by total; 999 no score, 1000 + rank a negative total
    double allScore = 0;
    double exactScore = 0; // the total before it was rounded to hundredths (shared places' thirds)
    double deScore = 0;   // the base score of this sex (none for mixed), whether included or not
    int reScore = 0;
    int djScore = 0;
    int dncScore = 0;
    QString gName;
    int gID = 0;
    int tID = 0;          // the team number (tID mod 1000)
    int GgID = 0;
    int otID = 0;         // the full team id
};

// A combined team's places: its members' counts added place by place (sixteen places).
struct StatComPlaceRow {
    int cgID = 0;
    int ctID = 0;
    QString ctName;
    int pos = 0;          // dense rank within its statistics group
    QList<int> poss;
    QList<int> unfinished; // of poss, place by place, those from rounds not finished
};

// A combined team's total: its members' totals added up.
struct StatComScoreRow {
    int cgID = 0;
    int ctID = 0;
    QString ctName;
    int pos = 1000;       // row number by total; + 1000 when negative, 1000 for no score
    double allScore = 0;
    double unfinishedScore = 0; // of allScore, the place points of rounds not finished
    QList<int> poss;      // as its places
};

// Places a combined team's counts hold.
inline constexpr int StatComPlaces = 16;

// A condition on a tb_Result row aliased r: its round's scoring view (its one heat, or all its
// heats together; a combined total its one heat) does not stand finished. Places and points of
// such rounds are counted as they stand and marked as not final where they are shown.
QString statRoundUnfinished(const QString &r);

// Whether the totals include base scores: the meet's choice (settings row 'JCF', made "1" when
// missing) when some team has a base score; never when none has.
struct StatBaseScores {
    int teams = 0;        // teams with a base score (all, men's or women's)
    bool include = false;
    // The choice the row holds ("1" when there is no row), also when no team has a base score.
    bool stored = true;
};
std::optional<StatBaseScores> readStatBaseScores(DataAccess &da, QString *error = nullptr);
// Stores the choice ("1" or "0"; the row is made when missing).
bool writeStatBaseScores(DataAccess &da, bool include, QString *error = nullptr);

class StatsEngine {
public:
    explicit StatsEngine(DataAccess &da);

    DataAccess &data() const { return m_da; }

    // The percentage of the pass done, 0 … 100, told as it goes (the window lets its screen
    // breathe there).
    using Progress = std::function<void(int percent)>;

    // The pass: the records set at the meet, then for all, the men, the women and the mixed
    // entries the places (copied) and the totals (copied), base scores included when asked for
    // and some team has one; the group list; the places and points that rounds not finished
    // add to them; the combined teams, with what of theirs rounds not finished add. One
    // transaction: a failure leaves the meet as it was, empties every copy and says why.
    bool run(bool includeBase, QString *error = nullptr, const Progress &progress = {});

    bool hasRun() const { return m_ran; }
    // Whether the last pass included base scores.
    bool includeBase() const { return m_includeBase; }

    // The groups in gID order, then the statistics groups of combined teams in cgID order
    // (only when some combined team has a member).
    const QList<StatGroup> &groups() const { return m_groups; }
    // Groups whose main group is gID, other than gID itself.
    int subGroupCount(int gID) const;

    // The copies, each in group order and then by position.
    const QList<StatPlaceRow> &placeRows(StatSex sex) const { return m_places[int(sex)]; }
    const QList<StatScoreRow> &scoreRows(StatSex sex) const { return m_scores[int(sex)]; }
    const QList<StatComPlaceRow> &comPlaceRows(StatSex sex) const { return m_comPlaces[int(sex)]; }
    const QList<StatComScoreRow> &comScoreRows(StatSex sex) const { return m_comScores[int(sex)]; }
    // Of a team row's counted places (tID the full team id), place by place, those from rounds
    // not finished, as the pass found them.
    QList<int> unfinishedPlaces(StatSex sex, int tID) const;

private:
    bool pass(bool includeBase, QString *error, const Progress &progress);
    bool readGroups(QString *error);
    bool readCombinedTeams(QString *error);
    // The counted places (by place) and the place points of rounds not finished, by the
    // results' group and team number (gID × 1000 + number), for all, the men, the women or the
    // mixed entries.
    bool readUnfinished(int sex, QString *error);
    // The keys of those figures a team row counts: its group's, and a main group's
    // sub-groups' with its number.
    QList<qint64> teamRowKeys(int tID) const;
    void combinePlaces(int sex);
    void combineScores(int sex);
    void clear();

    struct ComTeam {
        int cgID = 0;
        int ctID = 0;
        QString ctName;
        QList<int> members;   // full team ids
    };

    DataAccess &m_da;
    bool m_ran = false;
    bool m_includeBase = false;
    QList<StatGroup> m_groups;
    QList<ComTeam> m_comTeams;
    std::array<QList<StatPlaceRow>, StatSexCount> m_places;
    std::array<QList<StatScoreRow>, StatSexCount> m_scores;
    std::array<QList<StatComPlaceRow>, StatSexCount> m_comPlaces;
    std::array<QList<StatComScoreRow>, StatSexCount> m_comScores;
    std::array<QHash<qint64, QList<int>>, StatSexCount> m_unfinishedPlaces;
    std::array<QHash<qint64, double>, StatSexCount> m_unfinishedPoints;
};
