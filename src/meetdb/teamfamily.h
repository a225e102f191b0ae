// Team creation across sub-groups. A participating unit takes part in a main group and in
// all of its sub-groups at once, so in the meet it is a family of tb_Team rows, one per
// group of the family (the groups whose GgID is the main group's gID), all with the same
// unit number: tID = gID × 1000 + number. AddModfiyTeam adds a unit to, or changes it in,
// every group of a family inside one transaction, so the family never ends half-written.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;
class QSqlError;

// The unit the online sign-up adds to every main group's family for the organisers to try the
// site with. It is no team of the meet: the documents and lists of the meet's own teams leave it
// out, and the pre-meet items want it deleted first.
inline const QString TestTeamName = QStringLiteral("测试专用");

// What a caller asks of AddModfiyTeam.
struct TeamChange {
    QString group;            // the group's gID as decimal text, or its gName
    QString tName;            // the unit's name in the main group: the key of the family
    QString tAName;           // full name, cut to 36 characters; written when not empty
    QString newTName;         // new short name for an existing unit, or ""
    QString newTAName;        // new full name for an existing unit, or ""
    bool deleteAthletes = false; // existing unit: delete its athletes in every group (they
                                 // are imported again)
    QString fields;           // further columns: teamFieldText(), or ""
    bool clearTAName = false; // existing unit: its full name is emptied (newTAName "" keeps it)
    int number = 0;           // the unit's number when the caller knows it (a row of the team
                              // list); 0: the number of the main group's row named tName
    bool quiet = false;       // a failure shows no box: the caller tells it in its own words
};

// The further columns of a TeamChange as their text form: the column list joined by ",",
// "↓", the values joined by "↑" ("TZ,Leader↓张三↑李四"). Values hold neither "↑" nor "↓"
// (user texts are cleaned of them).
QString teamFieldText(const QStringList &columns, const QStringList &values);

struct TeamFields {
    QStringList columns;
    QStringList values;
};
// Reads the text form; nullopt (and *error) when there are fewer values than columns.
// Surplus values are ignored; the empty text gives no columns.
std::optional<TeamFields> parseTeamFields(const QString &text, QString *error = nullptr);

// Why AddModfiyTeam answered False.
struct TeamFamilyFailure {
    bool groupMissing = false; // the group was not found; no box was shown
    int step = 0;              // how far it came (the box title's ErrNo)
    QString number;            // the error's number, "0" when nothing failed at run time
    QString description;       // the error's text, "" when nothing failed at run time
};

// Adds the unit to every group of the family of change.group, or changes it there, in one
// transaction (a step of the caller's batch when one is open); True when every row was
// written and committed. The unit's number is change.number when given, else the number of
// the main group's row named tName, else one above the highest number in the family (refused
// beyond 999). Per group g, row g × 1000 + number:
//  - missing: added with tName (and tAName when given), then with the new names when given;
//  - present: gets tAName when given; then the new names when one is given (or the full
//    name emptied when asked), else its athletes are deleted when asked, else (nothing to
//    change) the whole call fails unless further columns are given;
//  - and the further columns are written to it.
// A present row under another name counts as the unit's row, unless that group holds a
// row named tName under another number: the family's numbers disagree and the call is
// refused rather than writing into another unit. Column names are checked against
// tb_Team's own columns (the keys tID and gID may not be given), values are bound and must
// fit their column's width.
// On any failure nothing is changed and, unless the group was missing or the change is quiet,
// a box "添加/修改 单位 发生未知错误！" titled "AddModfiyTeam ErrNo:<step>" says why.
bool AddModfiyTeam(DataAccess &da, const TeamChange &change, TeamFamilyFailure *failure = nullptr);

// Closes the gaps in the unit numbers of a family (of every family when mainGroupID is 0):
// each unit number becomes its rank among the numbers that the family's groups use, in every
// group of the family, so the rows of one unit keep one number (renumbering group by group
// would shift the units of a sub-group that lacks a row of the family away from their
// family). Athletes and the other rows of a unit follow by relation. One batch (a step of the
// caller's batch when one is open); false, the meet unchanged and *error set, when it could
// not be saved.
bool renumberTeamFamilies(DataAccess &da, int mainGroupID = 0, QSqlError *error = nullptr);
