// The blank Excel entry workbooks (Excel空白报名表): one workbook per main group, handed out
// to the participating units, filled in and sent back for the import. Written directly with
// libxlsxwriter; the helper rows and columns the import and its checks rely on are laid out
// here.
//
// A workbook holds two protected sheets:
//  - "操作说明": how to fill the form in (rows 1-15), the sign-up deadline (A16) and the
//    sign-up notice from A17; every row below is hidden.
//  - "<group>报名表": the unit and its officials (rows 1-4), the column titles (row 5: 组别,
//    序号, 姓名, 出生年月日, 注册号/学号, 测验, 特长, one column per event name, 备注), then per
//    group of the family and sex a team row ("团体") where the block has team events and as
//    many numbered athlete rows as a unit may enter where it has individual events. Cells a
//    unit may fill in are unlocked, tick cells take "√" from a list. Hidden far to the right:
//    the unit names (row 1, for the list of B1) and each block's label and limits text (rows 3
//    and 4), from column 256 leftwards.
#pragma once
#include "entries/signgridsource.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class BmLimit;
class DataAccess;
class SettingsStore;

// Where things stand on the entry sheet (columns counted from 1, column A = 1).
namespace SignBookCol {
inline constexpr int Label = 1;
inline constexpr int Number = 2;
inline constexpr int Name = 3;
inline constexpr int Birth = 4;
inline constexpr int RegNo = 5;
inline constexpr int Test = 6;
inline constexpr int Special = 7;
inline constexpr int FirstEvent = 8;
inline constexpr int Doctor = 10;      // the team doctor's value, row 2
inline constexpr int LastHelper = 256; // IV: the hidden helper texts start here and go leftwards
} // namespace SignBookCol
inline constexpr int SignBookTitleRow = 5;
inline constexpr int SignBookFirstBlockRow = 6;
// Where the notice starts on the instructions sheet, and the deadline's row.
inline constexpr int SignBookDeadlineRow = 16;
inline constexpr int SignBookNoticeRow = 17;
// Numbered athlete rows of a block where no sex limit of two or more is set.
inline constexpr int SignBookDefaultAthleteRows = 20;

inline const QString SignBookFolderName = QStringLiteral("Excel空白报名表");
inline const QString SignBookInstructionsSheet = QStringLiteral("操作说明");

// One block of the entry sheet: a group of the family and a sex.
struct SignBookBlock {
    QString label;      // "男" for the main group, "甲组A男" for a sub-group
    QString groupName;
    int gID = 0;
    QString sex;        // "男", "女" or "混"
    QList<int> teamColumns;     // event columns (indexes into eventTitles) of its team events
    QList<int> athleteColumns;  // ... and of its individual events
    int athleteRows = 0;        // numbered athlete rows; 0 without individual events
    QString limitsText;         // "" without individual events

    bool hasTeamRow() const { return !teamColumns.isEmpty(); }
};

// What one main group's workbook holds.
struct SignBookLayout {
    int GgID = 0;
    QString groupName;
    QString headerGroupName; // the group of the first block, for the page header
    QStringList eventTitles; // one per distinct event name
    QList<SignBookBlock> blocks;
    QStringList units;       // the main group's units, highest team id first

    // The column of the "备注" title (1-based).
    int remarkColumn() const { return SignBookCol::FirstEvent + int(eventTitles.size()); }
    // The number of block rows (team and athlete rows).
    int blockRows() const;
};

// Lays out the workbook of a main group from what its entry grid is built from and its units.
SignBookLayout layoutSignBook(const SignGridSource &source, const QStringList &units);

// The limits text of a block: "LRS,LRSsex,eLRSsex,aLESsex,qndxN；name,eaLRS;name,eaLRS" (the
// per-sex values 0 for a mixed block; events whose eaLRS is empty or "0" left out).
QString signBookLimitsText(const GroupLimitRecord &group, const QString &sex,
                           const QList<std::pair<QString, QString>> &eventLimits);

// What every workbook of a run shares.
struct SignBookCommon {
    QString meetName;       // the page header's start
    QDate deadline;         // the sign-up deadline (A16)
    QStringList notice;     // the notice lines (from A17)
    QString sheetKey;       // protects both sheets
    bool fourColumnsShown[4] = {true, true, true, true}; // BmLimit f0..f3: birth, reg. no, test, special
    bool remarkShown = true;                              // BmLimit f4

    void takeSwitches(const BmLimit &limit);
};

// The file name of a main group's workbook: its name made one safe file name, "报名表.xlsx".
QString signBookFileName(const QString &groupName);

// Writes one workbook to path (a new file; libxlsxwriter's scratch files go into scratchDir).
// False (and why) on any failure.
bool writeSignBook(const QString &path, const SignBookLayout &layout, const SignBookCommon &common,
                   const QString &scratchDir, QString *error = nullptr);

// Sets the workbook-structure protection (no password) of a saved .xlsx.
bool protectWorkbookStructure(const QString &path, QString *error = nullptr);

// The sheet password: the per-machine setting Excel/SheetKey, the value the entry workbooks
// have always carried when it is not set. Never shown or logged.
QString signBookSheetKey(const SettingsStore *settings);

// The layouts of every main group of the meet, in group id order; nullopt (and why) when the
// meet cannot be read.
std::optional<QList<SignBookLayout>> readSignBookLayouts(DataAccess &da, QString *error = nullptr);

// Writes the workbook of every main group into appPath/Excel空白报名表, after removing the
// .xls and .xlsx files there (no link followed). Every workbook is made in a hidden scratch
// folder inside it first; each takes its name only when all are complete and on the disk, and
// on a failure none of this run's files is left in the folder. Returns the folder; nullopt (and
// why) on a failure. step is told after each workbook (done, total).
std::optional<QString> CreateBlankSignBooks(DataAccess &da, const QString &appPath, const SignBookCommon &common,
                                            QString *error = nullptr, const std::function<void(int, int)> &step = {});

// ---- What the window shows and keeps ------------------------------------------------------

// A unit of a main group: the grid of the window lists them by group id, then team id.
struct SignBookUnit {
    QString groupName;
    QString unitName;
};
std::optional<QList<SignBookUnit>> readSignBookUnits(DataAccess &da, QString *error = nullptr);

// The sign-up deadline: the settings row named "DateBM"; nullopt when it is missing or no date.
std::optional<QDate> readSignBookDeadline(DataAccess &da);
// Stores it as year, month and day joined by "-" ("2025-3-8"); false when the write failed.
bool storeSignBookDeadline(DataAccess &da, const QDate &date);
