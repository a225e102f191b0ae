// Running the online sign-up once it was made: the team list the management window shows (the
// teams of the main groups with their passwords, import markers and athlete counts), the
// service's own team list merged into it (which decides which entry tables are new), the
// sign-up deadline and team passwords changed on the service, and the rules of the grid's
// state filter and of a team password.
//
// SignupTeamService talks to the sign-up script through the window's client; every request's
// success is that request's own outcome, so a failure never passes for an earlier success.
#pragma once
#include "online/zevxmlhttp.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// ---- The team list ------------------------------------------------------------------------

// A team of a main group as the grid loads it.
struct SignManageTeam {
    QString key;       // group name, "＿", team name
    QString tName;
    int GgID = 0;
    QString sPassword;
    QString oPassword; // the password last handed out
    QString tAName;
    QString ostMD5;    // the import marker
    qint64 tID = 0;
};
std::optional<QList<SignManageTeam>> readSignManageTeams(DataAccess &da, QString *error = nullptr);

// The athletes of every family's teams, by signCountsKey: "男12名、女10名".
std::optional<QHash<QString, QString>> readSignAthleteCounts(DataAccess &da, QString *error = nullptr);
QString signCountsKey(int GgID, const QString &tName);

// A marker or a table time as the grid shows it: a time as "yy-MM-dd hh:mm:ss"; a marker of a
// table imported otherwise ("XLS…", "OST…") as those letters and " 报名表"; else as stored.
QString signMarkerText(const QString &ostMD5);
// The time a text names: a full date-time, or the grid's "yy-MM-dd hh:mm:ss".
std::optional<QDateTime> signTimeOf(const QString &text);

// The state words of the grid's state column.
namespace SignState {
inline const QString Imported = QStringLiteral("已导入");
inline const QString SelfRegistered = QStringLiteral("新注册");
inline const QString NewTable = QStringLiteral("新表");
inline const QString Importing = QStringLiteral("导入...");
inline const QString JustImported = QStringLiteral("刚导入");
inline const QString ImportFailed = QStringLiteral("导入错误");
}

// The state filter's options.
enum class SignStateFilter { All, NoTable, Imported, JustImported, Failed };
// Rows by state: empty (未导入), 已导入, 刚导入, 导入错误 (无效); other words are not counted.
struct SignStateCounts {
    int none = 0, imported = 0, justImported = 0, failed = 0;
    int others = 0; // a new table, a new registration, one being fetched: shown under 全部 only
    // Every row the grid lists, as 全部 shows them.
    int all() const { return none + imported + justImported + failed + others; }
    void add(const QString &state);
};
// The filter's five captions, in the filter's order.
QStringList signStateCaptions(const SignStateCounts &counts);
// Whether a row with this table time (column 3) and state (column 5) is shown. 未导入 shows
// the rows without a table time, which is not quite what its caption counts (an empty state).
bool signRowShown(SignStateFilter filter, const QString &tableTime, const QString &state);

// ---- The service's team list ----------------------------------------------------------------

// A row of the grid as the merge reads and changes it.
struct SignGridRow {
    QString key;         // column 0
    QString keyData;     // column 0's cell data: the team name
    QString password;    // column 1
    QString initial;     // column 1's cell data: the password handed out
    QString contact;     // column 2
    qint64 teamId = 0;   // column 2's cell data: the local tID, the service's id after a merge
    QString tableTime;   // column 3
    QString mark;        // column 4: "-1" marked for download
    QString state;       // column 5
    QString fileKey;     // column 5's cell data: the table's name on the site
    QString fullName;    // column 7
    bool operator==(const SignGridRow &) const = default;
};

struct SignRowChange {
    int row = -1;        // index into the rows given; rows.size() and on: appended
    SignGridRow after;
};

struct SignMergeResult {
    bool sectioned = false;      // the reply held its "→"
    std::optional<QDate> deadline;
    QList<SignRowChange> changes;
    int marked = 0;              // rows marked for download
    int shortRecords = 0;        // records of fewer than ten fields, skipped
    // What the operator is told after the merge.
    QString message() const;
};

// Merges the service's team list ("record↓record↓…→deadline", records of ten fields joined by
// "↑") into the grid's rows. A team is found by its key with blanks removed; an unknown team is
// appended (the test team apart); a newer table than the one shown marks the row "新表"; a team
// that registered itself without a table shows "新注册".
SignMergeResult MergeWebTeams(const QString &reply, const QList<SignGridRow> &rows);

// ---- Team passwords -------------------------------------------------------------------------

enum class PwsCheck { Ok, BadCharacter, TooShort };
// Only ASCII letters and digits, at least six.
PwsCheck CheckPws(const QString &password);
// The box's text of a refused password; empty for Ok.
QString pwsCheckText(PwsCheck check);
// A typed password as it is checked: blanks removed, the forbidden characters gone, trimmed.
QString cleanedPassword(const QString &typed);
// The request's "group↑team" of a key: blanks removed, "＿" as "↑".
QString signTeamRequestKey(const QString &key);
// Stores a team's new password on its main group's row.
bool storeSignTeamPassword(DataAccess &da, int GgID, const QString &tName, const QString &password,
                           QString *error = nullptr);

// What the window stores as it closes: the next temporary athlete id and the time it closed.
bool storeSignManageClose(DataAccess &da, qint64 nextTmpAthID, const QDateTime &now, QString *error = nullptr);

// ---- The requests -------------------------------------------------------------------------

inline constexpr int SignTeamListCode = 3;
inline constexpr int SignTeamPasswordCode = 5;
inline constexpr int SignTeamDeleteCode = 4;
inline constexpr int SignTeamAddCode = 6;

class SignupTeamService {
public:
    explicit SignupTeamService(ZEVxmlHttp &http) : m_http(http) {}

    // The service answered a request of this window (it falls back after errors 0 and 83).
    bool bWebSign() const { return m_webSign; }
    // The code of the last successful reply; -4 after error 84.
    int LastReplyCode() const { return m_lastReplyCode; }

    // Code 3 with the time three months before the deadline. The reply's text when the service
    // answered it; nullopt otherwise (the failure was told).
    std::optional<QString> requestTeamList(const QDate &deadline, bool *released = nullptr);
    // Code 2: the text to show when the service moved the deadline; nullopt otherwise (told).
    std::optional<QString> changeDeadline(const QDate &deadline, bool *released = nullptr);
    // Code 5: true when the service took the password (failures are the caller's to tell).
    bool changePassword(const QString &key, const QString &password, bool *released = nullptr);
    // Code 6: true when the service added the team (failures are the caller's to tell).
    bool addTeam(const QString &group, const QString &team, const QString &password, bool *released = nullptr);
    // Code 4 with the grid key: 4 when the service deleted the team, -4 when it did not hold it
    // (error 84, told by no box), nullopt otherwise (the caller tells it).
    std::optional<int> deleteTeam(const QString &key, bool *released = nullptr);

private:
    // The reply's end or error handled as the window does; true when code was answered.
    bool handled(const HttpOutcome &outcome, int code, const QString &step, bool tellFailure, bool *released);

    ZEVxmlHttp &m_http;
    bool m_webSign = false;
    int m_lastReplyCode = 0;
};

// The texts of the request errors the window shows (empty: nothing shown).
QString signAuthErrorText(int code, const QString &text);
