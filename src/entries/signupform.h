// The entry form's own work beyond the grid's (SignSheet): the main groups it offers, the team
// officials typed above the grid, the test and special-recruit ticks, a pasted list of names,
// folding and hiding blocks of rows, the printout of a unit's form and a unit added from the
// form. The window frmSignUp maps its controls to these calls.
//
//     SignUpForm form(da, ctx);
//     form.sheet().chooseGroup(GgID);
//     form.sheet().LoadTeamEntries(QStringLiteral("一  中"));
//     form.pasteNames(row, QStringLiteral("张三\r\n李小四"));
#pragma once
#include "entries/signsheet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;
struct AppContext;

// A main group the form offers (cpG).
struct SignUpGroup {
    int GgID = 0;
    QString gName;
};

// The officials boxes txt(0..3): team leader, manager, doctor, coaches.
enum class SignOfficial { TZ = 0, Leader = 1, Doctor = 2, Coacher = 3 };
inline constexpr int SignOfficialCount = 4;
// The most a box takes, in code-page-936 bytes.
int signOfficialLimit(SignOfficial box);

// What a key typed in an officials box does.
struct SignOfficialKey {
    bool swallow = false;
    QString insert;        // what goes into the box in place of the key
    bool tooLongPaste = false; // a paste too long for the box ("粘贴的字符串太长！")
};
// The box's rules for a typed character (or a pasted text when paste): forbidden characters
// swallowed, full-width brackets made half-width, a comma or blank turned into "、" (or
// swallowed at the start and after a "、"), and the box's byte limit kept. text is the box's
// text, selStart and selLength its selection (the cursor when nothing is selected).
SignOfficialKey signOfficialKey(SignOfficial box, const QString &text, int selStart, int selLength, const QString &typed,
                                bool paste);
// A box's text as it is stored: cleaned, without a trailing "、".
QString signOfficialText(const QString &text);
// The line printed above the unit's form: "团长：…", "领队：…" five blanks on, "教练：…" on a
// line of its own; empty boxes are left out.
QString signOfficialsLine(const QString &TZ, const QString &leader, const QString &coacher);

// The check of a new unit's name (cmdNewTeam).
struct SignNewUnitCheck {
    bool passed = false;
    QString name;      // blanks removed, a two-character name padded ("一  中")
    QString message;   // the refusal
    long style = 0;
    bool clearBox = false; // the name box is emptied
    bool focusBox = false; // the name box takes the focus
};
SignNewUnitCheck checkSignNewUnit(const QString &typed, const QStringList &units);

// The labels of the sub-group blocks of the grid, in grid order: each gets a box in the
// row-hiding frame (the main group's own blocks get none).
QStringList signSubGroupBlocks(const GridModel &grid);
// Hides every row of the blocks named in hidden and shows every other row.
void applySignRowHiding(GridModel &grid, const QSet<QString> &hidden);
// The double click on the number column: every row of the block between its first and its
// last row is hidden, or shown again.
void foldSignBlock(GridModel &grid, int row);

// The grid as it prints for the time it lives: the marker column and the new-athlete rows
// hidden. The grid's rows and columns are as they were before afterwards, also when printing
// failed.
class SignPrintLayout {
public:
    explicit SignPrintLayout(GridModel &grid);
    ~SignPrintLayout();
    SignPrintLayout(const SignPrintLayout &) = delete;
    SignPrintLayout &operator=(const SignPrintLayout &) = delete;

private:
    GridModel &m_grid;
    bool m_markerHidden = false;
    QList<int> m_rowsHidden; // the new-athlete rows this layout hid
};

class SignUpForm {
public:
    // grid: the model the form's grid view shows.
    SignUpForm(DataAccess &da, AppContext &ctx, GridModel &grid);

    SignSheet &sheet() { return m_sheet; }

    // The main groups in gID order; nullopt (and why) when they cannot be read.
    std::optional<QList<SignUpGroup>> mainGroups(QString *error = nullptr);

    // Stores an officials box in the unit's row of the main group, at once. False (after a box
    // with the reason) when it failed or no unit is shown.
    bool storeOfficial(SignOfficial box, const QString &text);

    // The double click (or Enter) on the test or special-recruit column of an athlete row:
    // the tick flips (the other one cleared) and the name takes its mark, after the limits
    // allow it. True when it changed.
    bool toggleAthleteMark(int row, int col);
    // How many team-event entries an athlete holds; -1 when they cannot be counted.
    int teamEntryCount(qint64 athID);

    // A pasted list of names (one a line) added as athletes of the row's block, one after the
    // other in the block's new-athlete row; each passes the team-size check. Stops at the
    // first refused name. The row of the last athlete added, -1 when none was.
    int pasteNames(int row, const QString &text);

    // Adds a unit to the main group's family (AddModfiyTeam) after the name check; its name as
    // stored, nullopt when it was refused or failed (the reason shown).
    std::optional<QString> addUnit(const QString &typed, const QStringList &units, SignNewUnitCheck *check = nullptr);
    // A unit was added in this form: the caller's unit list is read again when it closes.
    bool unitAdded() const { return m_unitAdded; }

    // The name of the printout: "<unit>(<main group>)报名表".
    QString printName() const;
    // Prints the unit's form: the grid laid out for printing (SignPrintLayout) is handed to
    // print with the document's name and the officials line.
    void printForm(const QString &officialsLine,
                   const std::function<void(GridModel &grid, const QString &pdName, const QString &tBefore)> &print);

private:
    DataAccess &m_da;
    SignSheet m_sheet;
    bool m_unitAdded = false;
};
