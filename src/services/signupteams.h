// Adding and deleting a team while the online sign-up runs. The service is asked first and
// the meet follows only when the service took the change (or the window never reached the
// service, which then leaves the meet alone to change): a team is added to or deleted from
// every group of its family through the team list of the entries (TeamList), so numbers stay
// dense and athletes follow their team.
//
// Both actions ask and tell in boxes as the management window does; the window only maps its
// add panel and grid to them.
#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class DataAccess;
class SignupTeamService;
struct AppContext;

// A main group of the add panel's list, with every group of its family.
struct SignTeamFamily {
    int GgID = 0;
    QString gName;
    QList<int> gIDs;
};
std::optional<QList<SignTeamFamily>> readSignTeamFamilies(DataAccess &da, QString *error = nullptr);

// The add panel's "|gID|gID…" text of a family (the list's item text).
QString signFamilyText(const SignTeamFamily &family);

// The longest team name in code-page-936 bytes.
inline constexpr int SignTeamNameBytes = 16;

struct SignTeamAddRequest {
    int GgID = 0;
    QString groupName;
    QString typedName;
    QString typedPassword;
};

enum class SignTeamAddOutcome {
    NameRefused,     // empty, too long, taken, or the group is full: the name box takes the focus
    PasswordRefused, // CheckPws refused it: the password box takes the focus
    ServiceRefused,  // the service did not add it; nothing changed here
    NotWritten,      // the service added it, the meet could not ("添加单位错误")
    Added,
    Released         // the window closed while the request waited
};

struct SignTeamAddResult {
    SignTeamAddOutcome outcome = SignTeamAddOutcome::NameRefused;
    QString name;     // the name as cleaned; two characters spaced once it was taken
    QString password; // the password as cleaned
};

// "新增": the name and password cleaned and checked, code 6 when the window is in contact
// with the service (service given and bWebSign), then the team in every group of the family
// with both passwords. busy(true/false) frames the request.
SignTeamAddResult addSignTeam(DataAccess &da, AppContext &ctx, SignupTeamService *service,
                              const SignTeamAddRequest &request, const std::function<void(bool)> &busy);

struct SignTeamDeleteRequest {
    int GgID = 0;   // the row's main group; 0 for a team only the service knows
    QString key;    // group name, "＿", team name
    QString tName;  // the team's name in the meet
    QString counts; // its athlete counts ("男12名、女10名"), empty without athletes
};

enum class SignTeamDeleteOutcome {
    Cancelled,      // No to a question, or the team's heats are grouped (told)
    ServiceRefused, // nothing changed here
    NotWritten,     // the meet could not be changed (told; the service may have deleted it)
    Deleted,
    Released
};

// "删除单位": asked once, twice when the team has athletes (once for the test team), code 4
// when in contact with the service (error 84 counts), then the team's rows in every group of
// its family, its athletes with them, and the higher numbers moved down.
SignTeamDeleteOutcome deleteSignTeam(DataAccess &da, AppContext &ctx, SignupTeamService *service,
                                     const SignTeamDeleteRequest &request, const std::function<void(bool)> &busy);
