// The creation of the online sign-up ("创建网络报名"): the checks made before anything is sent,
// the request that registers the meet with the sign-up service (which answers with the meet's
// web code), the teams the site already knows, and the uploads the site builds its pages from:
// the team list, then per main group its two form files (signupforms.h), each sent once the
// one before it was taken.
//
// SignupCreation is the creation as the window frmSignProWeb runs it: the window hands over
// its options and deadline and the hooks for what only a window can do (its busy state, the
// notice dialog, the dialog of registered teams, reloading its team list). Every check stops
// with its own box; nothing is changed on the service or in the heats before all of them
// passed. A creation may come once the meet is under way (for web leg orders of later relays):
// heats that hold results keep their state, and the teams keep the full names typed for them.
#pragma once
#include "online/zevxmlhttp.h"
#include "services/signupforms.h"
#include "services/signupoptions.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;
struct AppContext;

// The sign-up service's upload script: code 1 the team list, code 2 a form file named by upa.
inline const QString SignUpFileScript = QStringLiteral("s/SignPro_UpFile.asp");
inline constexpr int SignUpCreateCode = 1;
inline constexpr int SignUpTeamListCode = 1;
inline constexpr int SignUpFormFileCode = 2;
// The name failures of the creation's requests are reported under (ShowNetError).
inline const QString SignUpCreateStep = QStringLiteral("创建【网络报名系统】");

// ---- The rules, as plain functions ------------------------------------------------------------

// The web code as the request carries it: empty stays empty, a shorter one is padded with "Z"
// to four characters, a longer one cut to its first four.
QString normalisedGameCode(const QString &code);
// A web code the service may give: exactly four ASCII letters or digits. It becomes a path of
// the site's address and part of file names, so nothing else is taken.
bool usableWebCode(const QString &code);

// The requirement of a pre-entry field as the service reads it: the place of "不", "可" or
// "必" less one (0 not asked, 1 optional, 2 required), -1 when empty or none of them.
int preEntryRequirement(const QString &value);

// What the creation request carries besides the options.
struct SignUpCreateFields {
    QString meetName;
    QDate deadline;
    QString notice;   // the sign-up notice, lines joined by CR LF
};
// The ten fields of the creation request joined by "↑": the meet name, "", the deadline, self
// registration ("0" in a school meet), "0", "", the deadline twice more, the notice with
// "<br/>" for its line breaks, and "n,p,0,u" (preEntryRequirement of 姓名, 电话, 单位全名).
QString signUpCreateBody(const SignUpCreateFields &fields, const SignupOptions &options);

// The service's answer to the creation: "code→teams→meet name".
struct SignUpCreateReply {
    QString webCode;      // section 0
    QString registered;   // section 1: the teams already known on the site, "" for none
    QString meetName;     // section 2: the meet the account's site was made for
    int sections = 0;
};
SignUpCreateReply parseSignUpCreateReply(const QString &text);
// Records of the registered teams: pieces between "↓", the empty one after the last not counted.
int registeredRecordCount(const QString &registered);
// Whether the answer asks the operator three times first: the site is this meet's code made
// for another meet.
bool replacesAnotherMeet(const SignUpCreateReply &reply, const QString &gameCode, const QString &meetName);

// The texts of the creation's boxes.
QString badTeamLimitsText(const QStringList &lines);
QString deadlinePassedText();
QString deadlineSoonText(int days);
QString teamlessGroupsText(const QStringList &groups);
QString anotherMeetText(const QString &otherMeet);
QString registeredTeamsText(int count);
QString unusableWebCodeText(const QString &code);
// What the organisers must read once the site is made (shown twice, under two titles).
QString signUpCreatedText();

// ---- What it reads ----------------------------------------------------------------------------

// The team events whose member limit is malformed, each as "<gName>\t<sex>\t<event>"; nullopt
// (and why) when the events cannot be read.
std::optional<QStringList> malformedTeamLimits(DataAccess &da, QString *error = nullptr);

// A main group as the uploads take it.
struct SignUpMainGroup {
    int gID = 0;
    QString gName;
    QString Athinfo;
};
std::optional<QList<SignUpMainGroup>> readSignUpMainGroups(DataAccess &da, QString *error = nullptr);

// One upload of the creation, in the order they are sent.
struct SignUpUpload {
    int code = 0;
    QString upa;    // "" for the team list, else the file's name
    QString text;
};
// The team list, then "<gName>~Info.xml" and "<gName>~Table.xml" of every main group in gID
// order, built from the meet as it stands; nullopt (and why) when it cannot be read.
std::optional<QList<SignUpUpload>> signUpUploads(DataAccess &da, const SignupOptions &options,
                                                 const QString &initialPassword, QString *error = nullptr);

// Tells why a request of the sign-up failed: a reply with another code (the local 101 of a
// missing account among them) or an error (ShowNetError under SignUpCreateStep, with the
// reply's code or else the request's own, and kind "A" or "U"), a request that could not be
// sent ("AClient"); the service's own error text was shown by the client. Nothing for a
// released client.
void reportSignUpRequestFailure(const HttpOutcome &outcome, int requestCode, const QString &kind);

// The meet's web code as stored (WebBM/gCode); "" when it has none.
QString storedWebCode(DataAccess &da);

// ---- The creation -----------------------------------------------------------------------------

// What only the window can do.
struct SignupCreationHooks {
    // The busy state: the status text ("-" keeps it), the window's controls off, the hourglass;
    // endBusy clears the text and gives the controls back.
    std::function<void(const QString &status)> setBusy;
    std::function<void()> endBusy;
    // Reads the team list again (LoadTeam): after the test teams, new passwords, kept teams.
    std::function<void()> LoadTeam;
    // A deadline refused: the date picker takes the focus.
    std::function<void()> focusDeadline;
    // Stores every group's athlete requirements, when they are shown; false (said) stops.
    std::function<bool()> storeRequirements;
    // The sign-up notice confirmed (its lines joined by CR LF); nullopt when abandoned.
    std::function<std::optional<QString>()> askNotice;
    // The teams the site knows shown for keeping (frmSignWebed); true to go on.
    std::function<bool(const QString &registered)> keepRegisteredTeams;
    // The site was made: the password documents may be written.
    std::function<void()> created;
};

// What the window hands over.
struct SignupCreationInput {
    SignupOptions options;   // as the controls hold them, the password mode included
    QDate deadline;
    QDateTime now;
    QString initialPassword;
};

enum class SignupCreationOutcome {
    Refused,    // a check stopped it, or the operator did (its box said why)
    Failed,     // a request or a write failed (said)
    Created,
    Released,   // the window let its client go while a request waited: nothing more was done
};

class SignupCreation {
public:
    SignupCreation(AppContext &ctx, DataAccess &da, ZEVxmlHttp &http, SignupCreationHooks hooks);

    SignupCreationOutcome run(const SignupCreationInput &input);

private:
    bool teamLimitsWellFormed();
    bool deadlineAccepted(const SignupCreationInput &input);
    void addTestTeams();
    bool everyGroupHasTeams(const SignupOptions &options);
    bool passwordsGiven(const SignupOptions &options);
    bool clearHeatStates();
    SignupCreationOutcome answered(const SignupCreationInput &input, const HttpOutcome &outcome);
    SignupCreationOutcome upload(const SignupCreationInput &input);
    SignupCreationOutcome requestFailed(const HttpOutcome &outcome, int code, const QString &kind);
    SignupCreationOutcome stopBusy(SignupCreationOutcome outcome);
    // Shows what could not be read or written; false, for the check that failed.
    bool reportFailure(const QString &what, const QString &error);

    AppContext &m_ctx;
    DataAccess &m_da;
    ZEVxmlHttp &m_http;
    SignupCreationHooks m_hooks;
};

// The sign-up's web code (WebBM/gCode, from ctx.GameCode) and options (WebBM/Opt, the password
// mode among them), written where the teams' passwords are given and when the service gives the
// code, so that the meet never keeps passwords of one mode and options of another, nor a site
// without its code. Runs inside the caller's batch when there is one; false when a write failed.
bool storeSignUpCodeAndOptions(DataAccess &da, AppContext &ctx, const SignupOptions &options);

// The window's settings as it closes: the web code (WebBM/gCode), the options (WebBM/Opt), the
// entry-form row BmLimit marked as signing up online (field 5 "1", field 6 "8" when missing)
// and the deadline (DateBM), in one batch. False (and why) when they could not be saved.
bool storeSignUpWindowSettings(DataAccess &da, AppContext &ctx, const SignupOptions &options, const QDate &deadline,
                               QString *error = nullptr);

