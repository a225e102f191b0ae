// The relay web site where teams fill in their leg orders: the service learns every relay round
// with its fill-in deadline and answers each main-group team's password; the operator may
// change a deadline or a password, and hands out password cards (J007 template, six to a page)
// whose QR code leads to the meet's relay page. Every answer of the service is checked before
// anything of it reaches the meet, and written bound.
#pragma once
#include "meetdb/rules/roundkey.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class DataAccess;
class MarkupWriter;
struct AppContext;

// The service's script and its requests.
inline const QString RelaySiteScript = QStringLiteral("bc/bc_Auth.asp");
enum RelaySiteCode { RelayAnnounceCode = 1, RelayDeadlineCode = 2, RelayPasswordCode = 3, RelayDownloadCode = 4 };

// A relay round as the service window lists it.
struct RelaySiteRound {
    RoundKey key;
    QString unit;        // "mm-dd <unit>"
    QString event;       // group padded to 12 bytes, then "<sex> <event> <round>"
    QString start;       // bsTime
    QString deadline;    // bcTimes as stored
    QDate day;
    // The start: the round's day and its start time (midnight without one).
    QDateTime startTime() const;
    // "mm-dd hh:nn" of a stored deadline that is a date, else "".
    QString shownDeadline() const;
};
QList<RelaySiteRound> readRelaySiteRounds(DataAccess &da);

// A main-group team with its relay password.
struct RelaySiteTeam {
    int tID = 0;
    QString group;
    QString team;
    QString password;
};
QList<RelaySiteTeam> readRelaySiteTeams(DataAccess &da);

// Code 1: every round with its deadline ("'yyyy-mm-dd hh:nn'", or NULL without one), "↓"-joined.
QString relayAnnounceBody(const QList<RelaySiteRound> &rounds);
// The passwords of an answer to code 1: "<tID>↑<password>↓" per team; lines that are no whole
// team number with a usable password are left out.
QList<RelaySiteTeam> parseRelayPasswords(const QString &reply);
// Stores the answered passwords of the listed teams whose password differs; gives the teams
// changed (tID and the new password). nullopt when a statement failed.
std::optional<QList<RelaySiteTeam>> storeRelayPasswords(DataAccess &da, const QList<RelaySiteTeam> &shown,
                                                         const QList<RelaySiteTeam> &answered);

// Code 2: "<key>↑'yyyy-mm-dd hh:nn'".
QString relayDeadlineBody(const RoundKey &round, const QDateTime &deadline);
// The answer to code 2 ("<key>↑<value>"): stored when it names the round sent and its value is
// a quoted deadline or NULL. The stored text ("" for NULL); nullopt when nothing was stored, and
// *why the box that says so (an answer that cannot be read, shown with it, or the meet's error).
std::optional<QString> storeRelayDeadlineReply(DataAccess &da, const RoundKey &round, const QString &reply,
                                               QString *why = nullptr);
// Clears a round's deadline here only (the service learns it at the next announcement).
bool clearRelayDeadline(DataAccess &da, const RoundKey &round);

// Code 3: "<tID>↑<password>"; a typed password has its blanks made "0".
QString relayPasswordText(const QString &typed);
QString relayPasswordBody(int tID, const QString &password);
// The answer to code 3 ("<tID>↑<password>"): stored when it names the team sent with a usable
// password. The password stored; nullopt when nothing was stored, and *why as for a deadline.
std::optional<QString> storeRelayPasswordReply(DataAccess &da, int tID, const QString &reply, QString *why = nullptr);

// One password card.
struct RelayPasswordCard {
    QString group;
    QString team;
    QString password;
    QString number;        // the team's row in the list; "" on empty and uniform cards
    bool initial = false;  // labelled "初始密码："
};
// Cards of one team or of all: a card per team, then empty cards to a multiple of six; all teams
// still on the initial password give six identical cards of that password.
QList<RelayPasswordCard> relayPasswordCards(const QList<RelaySiteTeam> &teams, bool allTeams, int firstNumber,
                                            const QString &initialPassword);
// The meet's relay page: host word bc, the web code as path.
QString relaySiteAddress(const AppContext &ctx);
void writeRelayPasswordCards(MarkupWriter &out, const QString &meetName, const QString &address,
                             const QList<RelayPasswordCard> &cards);
// The cards' file: "密码表(棒次填写)-<name>.DOCX" in the export folder.
QString relayPasswordTarget(const AppContext &ctx, const QString &name);
