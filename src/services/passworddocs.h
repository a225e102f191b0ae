// The documents the organisers hand out so that teams can log in to the sign-up site: a
// password table cut into strips (one block per team, ten to a page), or password cards of the
// J005 template (six to a page) whose QR code leads to the meet's sign-up page. Both are report
// markup turned into Word by the converter; the builders are plain and take the teams as the
// creation window lists them.
//
// MakeSignPasswordDocument is the creation window's "生成密码表" (cmdWordPWDs): it checks that
// the site exists and is recent, writes the chosen document and notes the passwords handed out.
#pragma once
#include "services/signupforms.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class DataAccess;
class DocBridge;
class MarkupWriter;
struct AppContext;

// The meet's page on the sign-up site (host word bm, the web code as path); "" while no service
// domain is set.
QString signUpAddress(const AppContext &ctx);
// A deadline as the documents print it: "2025年5月1日".
QString signDeadlineText(const QDate &date);

// What every card and block of a document shows.
struct SignPasswordSite {
    QString meetName;   // the cards' heading is the meet name and " 网络报名"
    QString address;    // signUpAddress
    QString deadline;   // signDeadlineText
};

// One password card.
struct SignPasswordCard {
    QString group;
    QString team;
    QString password;
    QString number;       // the card's number in the set, "" on uniform and empty cards
    bool initial = false; // the uniform initial password: labelled "初始密码："
};

// The cards of a set: in the uniform mode six identical cards of the initial password for every
// group and team; otherwise one card per team in list order, numbered from 1, and empty cards
// up to the next multiple of six, so the last page is whole.
QList<SignPasswordCard> signPasswordCards(const QList<SignTeamRow> &teams, bool uniform, const QString &initialPassword);

// A card document of the J005 template (table layout): the root, the set's empty header fields,
// then per card a record with its heading, address, deadline, password label, group, team,
// password and number, holding the QR code of the address (2.5 × 2.5 cm).
void writeSignPasswordCards(MarkupWriter &out, const SignPasswordSite &site, const QList<SignPasswordCard> &cards);

// One block of the password table.
struct SignPasswordRecord {
    QString group;
    QString team;
    QString user;
    QString password;
};

// The blocks of the table: in the uniform mode one block for every group and team with the
// initial password; otherwise one block per team, or, without teams, one block saying that
// teams register themselves.
QList<SignPasswordRecord> signPasswordRecords(const QList<SignTeamRow> &teams, bool uniform, const QString &initialPassword);

// The password table: per block a cut line (before every block but the first), a table of the
// group, team, password and block number over the address and deadline; a page break after
// every tenth block.
void writeSignPasswordTable(MarkupWriter &out, const SignPasswordSite &site, const QList<SignPasswordRecord> &records);

// The table or the cards written and converted to target (the table with the default template,
// the cards with DAT/J005.DAT) and opened. False when the conversion failed (the bridge has
// said why) or the markup could not be written (why in error).
bool CreatPWSTable(AppContext &ctx, DocBridge &bridge, const QString &target, const SignPasswordSite &site,
                   const QList<SignPasswordRecord> &records, QString *error = nullptr);
bool CreatPWSTableEWM(AppContext &ctx, DocBridge &bridge, const QString &target, const SignPasswordSite &site,
                      const QList<SignPasswordCard> &cards, QString *error = nullptr);

// Where "生成密码表" writes: the export folder, "密码表(网络报名)-<meet name>.DOCX" (the meet name
// made a plain file name).
QString signPasswordTarget(const AppContext &ctx);

// What the creation window hands to "生成密码表".
struct SignPasswordRequest {
    QList<SignTeamRow> teams;   // the teams as listed (fgU), in list order
    bool uniform = false;       // the uniform initial password (OptPWD item 0)
    bool qrCards = true;        // the QR cards (chkEWM), else the table
    QDate deadline;             // the deadline picker
    QString initialPassword;    // signUpInitialPassword
    QDateTime now;
    // Yes to "recreate the site first?": the creation runs instead.
    std::function<void()> recreate;
    // The window's controls off while the document is written, and on again.
    std::function<void(bool busy)> busy;
};

enum class SignPasswordOutcome {
    NoSite,      // no web code: the site was never created
    Recreating,  // handed over to the creation
    NotWritten,  // no address, the target held, or the document failed (each said)
    Written,
};

// Without a web code: "请先创建网络报名系统！". When the last creation (WebBM/cTime; taken as
// three months back when empty) lies more than 30 days back, asks whether to recreate the site
// first. Then writes the cards or the table to signPasswordTarget and, once written, records
// every team's password as handed out (oPassword = sPassword); the cards end with a note to try
// the QR code.
SignPasswordOutcome MakeSignPasswordDocument(AppContext &ctx, DocBridge &bridge, DataAccess &da,
                                             const SignPasswordRequest &request);
