// What the online sign-up asks of teams, as the creation window edits it: the staff a team
// may bring (fgP), the data a team gives before it enters (fgT), the staff data collected
// (chkPTS), self-registration, the school-meet switch, and per main group what every athlete
// must give (fgA). They live in the settings row WebBM/Opt (eight fields joined by "|"), the
// row CreTeam/MidPri and tb_Group.Athinfo, and become the form files the sign-up site builds
// its pages from (signupforms.h).
//
// The editing rules are plain functions: an edit is applied, refused, or applied after a
// question (asked through MsgBoxEx, as the window would); the pane only maps cells to them.
#pragma once
#include <QList>
#include <QString>
#include <array>
#include <optional>

class DataAccess;
class SettingsStore;
struct AppContext;

// ---- Staff a team may bring (fgP) ---------------------------------------------------------

// Rows of the staff grid, as the grid counts them (row 0 is its header).
enum StaffRow { StaffHead = 1, StaffLeader, StaffCoach, StaffDoctor, StaffWorker, StaffTotal };
inline constexpr int StaffRowCount = 6;

struct StaffLimits {
    // 限报 of rows 1..6 (index 0 unused); 0 shows as an empty cell: none may be brought.
    std::array<int, StaffRowCount + 1> count{};
    // 备注 of rows 1 and 2 (团长, 领队), shown in brackets after the role.
    std::array<QString, StaffRowCount + 1> remark;

    bool operator==(const StaffLimits &) const = default;

    // The role's title ("团长" … "总人数").
    static QString title(int row);
    // A school meet hides 团长, 队医 and 工作人员.
    static bool shown(int row, bool schoolMeet);
    // 团长 + 领队 + 教练, of the rows shown.
    int shownSum(bool schoolMeet) const;
};

// The count a typed 限报 keeps: its whole value when above 0, else 0 (the cell empties).
int staffCountOf(const QString &typed);
// A typed 备注 without the brackets it will be shown in.
QString staffRemarkOf(const QString &typed);
// An edit of row's 限报: the count taken as staffCountOf; clearing 教练 clears 队医 and
// 工作人员; 队医 + 工作人员 at least 教练 raises 教练 to their sum + 1; a typed 总人数 stays
// when it is not above 团长 + 领队 + 教练 of the rows shown, else (and after an edit of any
// other row) it becomes that sum.
void editStaffCount(StaffLimits &staff, bool schoolMeet, int row, const QString &typed);
// The total recomputed as after an edit of 领队 (at load and after the school-meet switch).
void recomputeStaffTotal(StaffLimits &staff, bool schoolMeet);
// The summary under the grid (lbPTip): "共5人：团长1人，领队1人" + "\r\n教练3人（其中含：…）",
// "不报随队人员！" without any count; a school meet puts "，" for the line breaks.
QString ShowStaffSum(const StaffLimits &staff, bool schoolMeet);

// ---- The options row WebBM/Opt --------------------------------------------------------------

// 填否 of the data a team gives before it enters (fgT): rows 姓名, 电话, 单位全名.
enum PreEntryRow { PreEntryName = 0, PreEntryPhone, PreEntryFullName };
inline constexpr int PreEntryRowCount = 3;
// The choices of a 填否 cell: not asked, optional, required.
inline const QString PreEntryNo = QStringLiteral("不");
inline const QString PreEntryMay = QStringLiteral("可");
inline const QString PreEntryMust = QStringLiteral("必");

struct SignupOptions {
    bool randomPasswords = false;    // field 0: "1" random passwords, "0" the uniform initial one
    bool selfRegistration = false;   // field 1: teams may register themselves
    bool staffPhoto = false;         // field 3: a photo of every staff member
    bool staffPhone = false;         // field 4: a phone number
    bool staffIdCard = false;        // field 5: an ID-card number
    std::array<QString, PreEntryRowCount> preEntry;   // field 6
    StaffLimits staff;                                // field 7
    bool schoolMeet = false;         // CreTeam/MidPri, not part of Opt

    bool operator==(const SignupOptions &) const = default;

    // Reads the eight fields; missing ones keep their defaults. Fields 6 and 7 take CR LF, a
    // lone CR or a lone LF between their rows.
    static SignupOptions fromOpt(const QString &opt);
    // The eight fields (field 2 always "0"; field 7 without the fixed note of rows 3 to 5).
    QString toOpt() const;
};

// The school-meet switch: a school meet takes no self-registration and asks no pre-entry data
// ("不" everywhere), and brings no 团长, 队医 or 工作人员; either way the total is recomputed.
// The requirements of every group are cleared by the store (clearRequirements).
void applySchoolMeet(SignupOptions &options, bool schoolMeet);
// The word the windows caption units with: "班级" in a school meet, else "参赛单位".
QString unitWord(bool schoolMeet);

// Asks before teams may register themselves; true when the operator allows it.
bool confirmSelfRegistration();

// ---- What every athlete of a main group must give (fgA, tb_Group.Athinfo) -------------------

struct AthleteRequirements {
    enum Item {
        TestAllowed = 1,  // 测验 允许报
        TestCounts,       // 测验 占名额
        SpecialAllowed,   // 特长 允许报
        SpecialCounts,    // 特长 占名额
        Photo,            // 照片
        IdCard,           // 身份证
        StudentNo,        // 学籍号
        Birthday,         // 生日
        Teacher,          // 指导教师
    };
    static constexpr int ItemCount = 9;

    std::array<bool, ItemCount + 1> ticked{};   // index 1..9

    bool operator==(const AthleteRequirements &) const = default;
    bool operator[](int item) const { return ticked.at(item); }

    // The fgA column title of an item ("身份证").
    static QString title(int item);
    // ",v1,…,v9", each "-1" ticked or "0"; a value not a number reads as clear, a short one as
    // repaired.
    static AthleteRequirements fromAthinfo(const QString &athinfo);
    QString toAthinfo() const;
    // A stored value as the grid takes it: fewer than eight numbers become nine clear ones, eight
    // get a ninth; others stay. Numbers are counted by their commas.
    static QString repairedAthinfo(const QString &stored);
};

// An edit of item to the ticked state (true) or the cleared one, with its questions. Clearing
// 允许报 clears its 占名额; 占名额 is refused while its 允许报 is clear; 身份证 beside 学籍号 (or
// the reverse) is asked, and then, with 生日 ticked, whether 生日 goes; 生日 beside either of
// them is asked. False when refused (requirements unchanged).
bool editRequirement(AthleteRequirements &requirements, int item, bool tick);

// ---- The store ------------------------------------------------------------------------------

// A main group's row of fgA.
struct GroupRequirements {
    int gID = 0;
    QString gName;
    AthleteRequirements requirements;
};

class SignupOptionsStore {
public:
    SignupOptionsStore(DataAccess &da, AppContext &ctx);

    // WebBM/Opt and CreTeam/MidPri; nullopt (and *error) when they cannot be read.
    std::optional<SignupOptions> read(QString *error = nullptr);
    // WebBM/Opt (bound); CreTeam/MidPri is written by writeSchoolMeet.
    bool write(const SignupOptions &options, QString *error = nullptr);
    bool writeSchoolMeet(bool schoolMeet, QString *error = nullptr);

    // The main groups with their requirements, in gID order; short stored values are repaired
    // and written back at once.
    std::optional<QList<GroupRequirements>> readRequirements(QString *error = nullptr);
    // A main group's requirements, written to every group of its family.
    bool writeRequirements(int gID, const AthleteRequirements &requirements, QString *error = nullptr);
    // Every group's requirements cleared (the school-meet switch).
    bool clearRequirements(QString *error = nullptr);

private:
    DataAccess &m_da;
    AppContext &m_ctx;
};

// ---- The uniform initial password ---------------------------------------------------------

// The password every team starts with in the uniform mode (and where it has none): a setting of
// the program, written with its first value when missing, so that it can be changed per machine.
// Without settings (null) the first value.
inline const QString SignInitPwdSetting = QStringLiteral("SignInitPwd");
QString signUpInitialPassword(SettingsStore *settings);
