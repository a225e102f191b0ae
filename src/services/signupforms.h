// The texts the sign-up site builds its pages from, uploaded when the online sign-up is
// created: the team list with the teams' passwords, and per main group "<gName>~Info.xml" (the
// form: staff, team data, athlete data, and the events each group and sex holds with their
// limits) and "<gName>~Table.xml" (the empty entry table the site fills and serves back).
//
// The builders are pure: the readers below take what they need from the meet, the options
// come from signupoptions.h. The site reads the texts character for character: CR LF line
// ends, tabs, the single-quoted attributes. It is told UTF-8 and is sent the text as UTF-16LE,
// as it has always been. Values from the meet are escaped in the XML (a ' or < in a name
// would break the site's file); the team list carries them as they are.
#pragma once
#include "services/signupoptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class DataAccess;

// ---- The team list --------------------------------------------------------------------------

// A team of a main group as the creation window lists it (fgU).
struct SignTeamRow {
    int gID = 0;
    qint64 tID = 0;
    QString gName;
    QString tName;
    QString sUser;
    QString sPassword;
    QString WebSign;   // the site's record of a team already registered there
    QString tAName;    // full name
};

// The main groups' names in gID order, and the teams of main groups in gID, tID order.
std::optional<QStringList> readSignMainGroups(DataAccess &da, QString *error = nullptr);
std::optional<QList<SignTeamRow>> readSignTeams(DataAccess &da, QString *error = nullptr);

// Per main group: its name and "↓", then each of its teams (matched by group name, in list
// order) as name "↑" password part "↓"; groups joined by "→". The password part is the
// initial password for a team without a web record whose password is blank or while every
// team has the uniform one; else its password, then "↑" and its web record, or without one
// (outside a school meet) "↑" and its full name.
QString GetTeamPwsList(const QStringList &mainGroups, const QList<SignTeamRow> &teams, bool uniformPasswords,
                       bool schoolMeet, const QString &initialPassword);

// ---- The form files of a main group -----------------------------------------------------------

// A group of the family, its limits as stored (null where unset).
struct SignFormGroup {
    int gID = 0;
    QString gName;
    int GgID = 0;
    QVariant LRS0, eLRS0, aLES0;   // men: athletes per team, per event, events per athlete
    QVariant LRS1, eLRS1, aLES1;   // women
    QVariant LRS;                  // athletes per team of the group
    QVariant qndxN;                // events a combined-event athlete may add
};

// A selected event of a group of the family.
struct SignFormEvent {
    int gID = 0;
    int eventID = 0;
    int evID = 0;
    QString sex;     // "男子", "女子", "混合"
    QString event;
    QString TF;      // "全能" for a combined event
    QString eaLRS;   // the entry limit (meetdb/rules/entrylimit.h)
    int re = 0;      // 1: does not count towards the events per athlete
    bool team = false;
};

struct SignFormFamily {
    QList<SignFormGroup> groups;   // gID order
    QList<SignFormEvent> events;   // every selected event of the family's groups
    const SignFormGroup *main() const;   // the row whose gID is the GgID; null when missing
    bool hasSubGroups() const { return groups.size() > 1; }
};

// The family of main group GgID; nullopt (and *error) when it cannot be read.
std::optional<SignFormFamily> readSignFormFamily(DataAccess &da, int GgID, QString *error = nullptr);

struct SignFormFiles {
    QString info;    // "<gName>~Info.xml"
    QString table;   // "<gName>~Table.xml"
};

// Both files of the family's main group: requirements are the main group's (Athinfo), options
// carry the staff limits, the staff data boxes and the school-meet switch.
SignFormFiles MakeSignXml(const SignFormFamily &family, const AthleteRequirements &requirements,
                          const SignupOptions &options);

// & < > ' " as the XML's entities.
QString signXmlEscaped(const QString &text);
