// Teams the sign-up site already knows: when the site is created again, the service answers
// with the teams that registered, entered or changed their data there under this account. The
// operator keeps some of them (frmSignWebed): a kept team is written into the meet with its
// site password and the site's record of it, so that the new team list carries them over and
// the team keeps its login and data on the site. The others are dropped from the new site.
#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class DataAccess;

// One team of the service's answer: "<group>↑<team>↑<info>", info being the site's record of
// the team (kept whole) whose items, separated by ",", say what the window shows.
struct RegisteredTeam {
    QString group;
    QString team;
    QString info;

    // The items of the record by position, with every "'" taken out (for display); "" beyond.
    QString item(int index) const;
    // "<group>＿<team>" (the full-width low line).
    QString key() const;
    QString password() const { return item(1); }
    QString fullName() const { return item(3); }
    QString contact() const { return item(4); }
    QString phone() const { return item(5); }
    QString qq() const { return item(6); }
    // When the team registered itself on the site; "" when it did not.
    QString registeredAt() const;
    // When it last entered or changed its data; "" when that is when it registered.
    QString enteredAt() const;

    bool operator==(const RegisteredTeam &) const = default;
};

// The teams of the answer: records separated by "↓" (the piece after the last "↓" is no
// record); a record with fewer than three fields is left out.
QList<RegisteredTeam> parseRegisteredTeams(const QString &sSigned);

// Whether a team starts kept, and whether it starts dropped for its age.
struct RegisteredTeamKeep {
    bool keep = false;
    bool tooOld = false;
};
// Teams that last entered or changed data more than 180 days before today start dropped (as
// teams of an earlier meet), the others kept. Teams that only registered start dropped when
// that lies more than 180 days back, else kept only when they gave a contact person, phone or
// QQ number. A time the site wrote in a form that is no date counts as recent.
RegisteredTeamKeep initialKeep(const RegisteredTeam &team, const QDate &today);

// The box shown once when teams start dropped for their age.
QString oldRegisteredTeamsText(int count);

// Writes a kept team into the meet: added to every group of its family when missing, its site
// password and record (sPassword, WebSign) set on every row of the family (AddModfiyTeam, which
// shows its own box when it fails). False when it was not written.
bool keepRegisteredTeam(DataAccess &da, const RegisteredTeam &team);
