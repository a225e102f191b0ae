// What the entry grid of a main group is built from, read from the meet: the family's groups
// and their limits, and every selected event of the family with its sort key and limit text.
// The entry form's group list (cpG) carries the same limits for each main group; the entry
// limits read them per block.
#pragma once
#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// One group row's limits (tb_Group); 0 or less is no limit, except qndxN (0: no event besides
// a combined event).
struct GroupLimitRecord {
    QString gName;
    int gID = 0;
    int LRS0 = 0;  // men a unit may enter
    int eLRS0 = 0; // men of a unit per event
    int aLES0 = 0; // events per man
    int LRS1 = 0;  // women a unit may enter
    int eLRS1 = 0; // women of a unit per event
    int aLES1 = 0; // events per woman
    int LRS = 0;   // athletes of both sexes a unit may enter
    int qndxN = 0; // events besides a combined event, event group or specialty
};

// A main group's family as the entry form limits it: each group row's limits and, when the
// family has sub-groups, the unit-wide limits over all of its rows (LRS0, LRS1 and LRS of the
// family's first row in gID order; 0 otherwise).
struct FamilyLimits {
    int GgID = 0;
    QString mainGroupName;
    QList<GroupLimitRecord> records; // the main group and its sub-groups, in gID order
    bool hasSubGroups = false;
    int unitLRS0 = 0;
    int unitLRS1 = 0;
    int unitLRS = 0;

    // The record of the group of that name; nullptr when the family has none.
    const GroupLimitRecord *record(const QString &gName) const;
    // The athletes of one sex ("男" or "女") a unit may enter in the group: LRS0 or LRS1.
    int sexLimit(const QString &gName, const QString &sex) const;
    // The limits of a family from its records (gID order).
    static FamilyLimits of(int GgID, const QString &mainGroupName, const QList<GroupLimitRecord> &records);
};

// A main group for the group list: its id, name and family limits.
struct MainGroupItem {
    int GgID = 0;
    QString gName;
    FamilyLimits limits;
};

// A group of the family that holds selected events.
struct SignGridGroup {
    int gID = 0;
    int GgID = 0;
    QString gName;
    bool isSubGroup() const { return gID != GgID; }
};

// A selected event of a group of the family.
struct SignGridEvent {
    int gID = 0;
    QString gName;
    QString sex;     // the catalogue's "男子", "女子" or "混合"
    QString event;   // its name
    QString remark;  // the catalogue remark, shown under the name
    bool team = false;
    int evID = 0;
    int eventID = 0;
    QString eaLRS;
    bool outsideLimit = false; // tb_Event.re = 1

    // evID mod 100, + 400 for a combined event, + 300 for a mixed one; men's and women's forms
    // of one event number share it.
    int sevID() const;
    // The build's sort key: sevID, + 1000 outside the per-athlete limit (those sort last).
    int sortKey() const { return sevID() + (outsideLimit ? 1000 : 0); }
};

struct SignGridSource {
    FamilyLimits limits;
    QList<SignGridGroup> groups;  // the family's groups with selected events, gID order
    QList<SignGridEvent> events;  // the family's selected events, by sortKey (then gID, eventID)
};

// The main groups in gID order, each with its family's limits; nullopt (and why) when the
// groups cannot be read.
std::optional<QList<MainGroupItem>> readMainGroups(DataAccess &da, QString *error = nullptr);
// Everything the entry grid of the main group GgID is built from.
std::optional<SignGridSource> readSignGridSource(DataAccess &da, int GgID, QString *error = nullptr);
