// The athletes' grades: the six standard grades with their reference standards, the meet's six
// custom grades (names, codes and standards, tb_DJscore gID 0 and the "自定" rows of tb_evDJ),
// and what each group judges and pays for them (tb_DJscore gID > 0).
//
// Grade codes are what a result's mark tb_Result.isDJ holds, and that column compares without
// letter case; so a custom code may not equal any other code in any letter case, or clearing
// one grade's marks would clear another's. Typed names and codes are always bound.
#pragma once
#include <QList>
#include <QSqlError>
#include <QString>
#include <array>
#include <optional>

class DataAccess;

inline constexpr int GradeCount = 6;
// The custom grades are 11 … 16; custom grade k (1 … 6) is djID 10 + k.
inline constexpr int FirstCustomGrade = 11;
inline const QString CustomGradeMode = QStringLiteral("自定");

struct StandardGrade {
    int djID;
    const char *code;
    const char *name;
    const char *column; // the threshold column of tb_evDJ
};
// From the highest (国际健将, djID 1) to the lowest (少年级, djID 6).
extern const std::array<StandardGrade, GradeCount> StandardGrades;
QString standardGradeName(int index);
QString thresholdColumn(int index); // "WJ" … "SJ"

struct CustomGrade {
    int djID = 0;
    QString name; // "" when none
    QString code; // "" when none (stored as one blank)
};

// One row of the standards list: a row of tb_evDJ of an individual event, or the "自定" row
// an event shows before it has one.
struct GradeStandardRow {
    int evID = 0;
    QString sex;
    QString TF;
    QString event;   // name, with the remark in "（ ）"
    QString mode;    // "电计", "手计", "感应", "" or "自定"
    QString RF;
    std::array<QString, GradeCount> thresholds;
    bool stored = true; // false: the "自定" row no threshold was stored for yet

    bool isCustom() const { return mode == CustomGradeMode; }
};

namespace GradeStandards {

// The six custom grades of the meet (gID 0), djID 11 … 16 in order; nullopt when unreadable.
std::optional<std::array<CustomGrade, GradeCount>> customGrades(DataAccess &da);

// Every individual event's standards: per event (men, women, mixed, each by evID) its rows in
// mode order, and a "自定" row after them when it has none.
std::optional<QList<GradeStandardRow>> list(DataAccess &da);

// A typed threshold as stored under the event's mask: blanks become "0", the bare mask "".
QString thresholdValue(const QString &mask, const QString &typed);
// Stores threshold index (0 … 5) of the event's "自定" row, adding the row when it has none.
bool storeThreshold(DataAccess &da, int evID, int index, const QString &value);

// A typed name or code without its blanks.
QString withoutBlanks(const QString &typed);
// The box that refuses a name (code) for custom grade index (0 … 5); "" when it may be stored.
QString nameRefusal(const std::array<CustomGrade, GradeCount> &grades, int index, const QString &name);
QString codeRefusal(const std::array<CustomGrade, GradeCount> &grades, int index, const QString &code);
// Writes the name (code) to every row of the grade: the meet's and every group's copy. An empty
// code is stored as one blank.
bool storeName(DataAccess &da, int djID, const QString &name);
bool storeCode(DataAccess &da, int djID, const QString &code);

} // namespace GradeStandards

// How a group counts grade bonuses (DJadds of its row djID 0).
enum class RepeatMode { NoBonus = 0, HighestOnly = 1, Every = 2 };

struct GroupGrade {
    int djID = 0;
    bool judged = false;
    int bonus = 0;
};

// One group's grade settings, standard grades 1 … 6 and custom grades 11 … 16 in that order.
struct GroupGradeSet {
    RepeatMode mode = RepeatMode::HighestOnly;
    std::array<GroupGrade, GradeCount> standard;
    std::array<GroupGrade, GradeCount> custom;
};

// A bonus to raise at closing: grade djID of the group gets bonus.
struct BonusRaise {
    int djID = 0;
    int bonus = 0;
    bool operator==(const BonusRaise &) const = default;
};

class GroupGradeStore {
public:
    explicit GroupGradeStore(DataAccess &da);

    // What the groups window does when it opens: the empty "自定" rows are deleted, and a custom
    // grade no custom standard uses is un-judged in every group. Which custom grades are in use
    // (index 0 … 5), with the meet's names and codes, are kept for the frame.
    bool prepare();
    const std::array<bool, GradeCount> &customInUse() const { return m_inUse; }
    bool anyCustomInUse() const;
    const std::array<CustomGrade, GradeCount> &customGrades() const { return m_custom; }

    // The group's settings; its repeat-mode row is created (highest bonus only) when missing.
    std::optional<GroupGradeSet> load(int gID);

    // The results of the group that carry a grade's code.
    std::optional<int> markedResults(int gID, const QString &code);
    // Judges or un-judges a grade with its bonus; clearMarks also takes the grade off the
    // group's results. One transaction.
    bool setJudged(int gID, int djID, bool judged, int bonus, bool clearMarks);
    // A grade's bonus (the grade is judged when its row is new).
    bool setBonus(int gID, int djID, int bonus);
    bool setRepeatMode(int gID, RepeatMode mode);
    // The mode that follows from the bonuses shown and the option chosen.
    static RepeatMode repeatModeFor(bool anyBonus, bool highestOnly);

    // A higher judged grade never pays less than a lower judged one: the grades, given from
    // the highest to the lowest, are walked upwards and each judged grade below the largest
    // bonus under it is raised to it.
    static QList<BonusRaise> raisesFor(const std::array<GroupGrade, GradeCount> &highestFirst);
    // Raises the bonuses of every group, in one transaction.
    bool raiseAllGroups();

    // The code and name a grade's new row takes.
    QString codeOf(int djID) const;
    QString nameOf(int djID) const;

    QSqlError lastError() const { return m_error; }

private:
    bool ensureRow(int gID, int djID);
    bool fail();

    DataAccess &m_da;
    std::array<bool, GradeCount> m_inUse{};
    std::array<CustomGrade, GradeCount> m_custom{};
    QSqlError m_error;
};
