// What organisers count before a meet: the people of every unit (人数统计表, a chapter of the
// order book: athletes, team leaders, leaders and coaches by sex, and the unit's span of bib
// numbers), and the medals, certificates and heats the meet needs (the order book's award
// count panel, 奖牌奖状统计).
#pragma once
#include <QList>
#include <QString>
#include <optional>

class DataAccess;
class MarkupWriter;
struct AppContext;

// Men and women named in a staff text: names separated by "、", "," or "，"; a name followed by
// a remark in ASCII parentheses holding "兼" (holds another post) is not counted, one holding
// "女" is a woman, every other name a man.
struct StaffBySex {
    int men = 0;
    int women = 0;
    bool operator==(const StaffBySex &) const = default;
};
StaffBySex CountStaffBySex(const QString &staff);

// The people of one team row.
struct TeamPeople {
    qint64 tID = 0;
    int gID = 0;
    QString tName;
    QString CodeArea; // first and last bib number joined by "～"; "" without
    int Math = 0;     // men and women athletes, a main group's row with its sub-group rows'
    int Wath = 0;
    StaffBySex TZ;      // team leaders (团长)
    StaffBySex Leader;  // leaders (领队)
    StaffBySex coacher; // coaches (教练)

    int men() const { return Math + TZ.men + Leader.men + coacher.men; }
    int women() const { return Wath + TZ.women + Leader.women + coacher.women; }
};

// Counts the athletes with a name of every team row (a main group's row adding its rows in the
// sub-groups) and its span of bib numbers (when the meet has bib numbers), stores them as the
// rows' Math, Wath and CodeArea in one batch, and gives every team row of a group with its staff
// counted, in team id order. On failure nothing is stored and the error is shown in a box titled
// "StatRSErr"; nullopt, with why in *error.
std::optional<QList<TeamPeople>> CountTeamPeople(DataAccess &da, const AppContext &ctx, QString *error = nullptr);

// The chapter 人数统计表: per group with team rows its name, two header rows, a row per team and
// the total row; paper "A4" the wide columns. The people are counted first (CountTeamPeople).
// Writes nothing when no group has a team row. False when the counts failed, which has been shown
// ("StatRSErr", then "InsertRSErr"): the book goes on without the chapter.
bool WriteCountChapter(MarkupWriter &out, DataAccess &da, const AppContext &ctx, const QString &paper,
                       QString *error = nullptr);

// The award count: final rounds (and combined totals) with places awarded, medals when given
// (individual events and team events of at most four members), certificates for the places
// beyond the medals (one per member of a team of at most four, one per place for larger teams),
// and the heats of every round by kind.
struct AwardCounts {
    int individualFinals = 0; // combined totals included
    int teamFinals = 0;
    int gold = 0, silver = 0, bronze = 0;
    int certificates = 0;
    int trackIndividualHeats = 0;
    int trackTeamHeats = 0;
    int otherIndividualHeats = 0; // field and combined events
    int otherTeamHeats = 0;
    bool operator==(const AwardCounts &) const = default;
};
// With medals cleared no medal is counted and every awarded place is a certificate. nullopt when
// the rounds cannot be read, with why in *error.
std::optional<AwardCounts> CountAwards(DataAccess &da, bool medals, QString *error = nullptr);

// The ten rows of the award panel: label and value; row 2 is the medals option ("√" when given).
struct AwardCountRow {
    QString label;
    QString value;
};
QList<AwardCountRow> awardCountRows(const AwardCounts &counts, bool medals);
