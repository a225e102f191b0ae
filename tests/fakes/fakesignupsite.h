// The online sign-up as the service keeps it, for the tests of the windows that create and run
// it: per account the site's web code, the meet it was made for, its deadline, the teams
// already registered on it and the texts uploaded to it. It answers the sign-up's scripts
// ("s/SignPro_Auth.asp" and "s/SignPro_UpFile.asp") through the fake's handlers:
//  - Auth code 1 (create): "<web code>→<registered teams>→<meet name>", the code being the
//    account's site's, else the one the request carries, else the next new one; the meet name
//    the site was made for before (this one for a new site). The site then holds the request's
//    meet name and deadline and starts without uploads.
//  - Auth code 2 (deadline): the minutes from now to the end of the new deadline's day (0 when
//    past); 84 without a site.
//  - Auth code 3 (team list): "<teams>→<deadline>"; 83 without a site.
//  - Auth code 5 (a team's password): "<group>↑<team>↑<password>" changes the password of that
//    team's record and echoes the code; 84 for a team the site does not hold.
//  - Auth code 6 (add a team): "<group>↑<team>↑<password>" appends its record and echoes the
//    code; 86 when the site holds the team (names compared without blanks).
//  - Auth code 4 (delete a team): "<group>↑<team>" removes its record and echoes the code; 84
//    for a team the site does not hold.
//  - UpFile codes 1 and 2: the text kept with its upa, answered with the request's code; 84
//    without a site.
// It also keeps the teams' entry tables: per web code under "s/bmFiles/<code>/Tables/<key>.xml",
// and per team id behind the script "s/LoadXml.asp?tID=<id>"; a table it does not hold is 404.
#pragma once
#include "fakes/fakeservice.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class FakeSignupSite {
public:
    struct Upload {
        int code = 0;
        QString upa;
        QString text;
        bool operator==(const Upload &) const = default;
    };
    struct Site {
        QString webCode;
        QString meetName;
        QString deadline;       // "yyyy-mm-dd"
        QString registered;     // "<group>↑<team>↑<info>↓…"
        QStringList created;    // the fields of the last creation request
        QList<Upload> uploads;  // since the last creation, in order
        // The team list's records, each of ten fields joined by "↑" and ended by "↓"
        // (group, team, password, table time, registration time, "2" when self-registered,
        // contact, phone, full name, the team's id).
        QString teams;
    };

    // Installs the handlers on the fake (replacing any answers of the two scripts).
    explicit FakeSignupSite(FakeService &fake);

    void setSite(const QString &account, const Site &site);
    // The account's site; nullopt while it has none.
    std::optional<Site> site(const QString &account) const;
    // The code a new site gets when the request carries none.
    void setNextWebCode(const QString &code);
    // The service's clock, for the minutes left of a deadline.
    void setNow(const QDateTime &now);

    // A team's table on the site of a web code. A broken one comes as its first half (a table
    // that does not read) the first time, whole after.
    void setTable(const QString &webCode, const QString &key, const QByteArray &xml, bool broken = false);
    // The table the script hands out for a team id.
    void setScriptTable(qint64 teamId, const QByteArray &xml);

private:
    struct State;
    FakeService &m_fake;
    std::shared_ptr<State> m_state;
};
