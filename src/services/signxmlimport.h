// Importing a team's entry file from the online sign-up site (LoadSignXml): its officials on the
// team row, its accompanying staff, its athletes with their personal data and photos, their
// entries and the team entries of team events.
//
// The file comes from outside the program, so it takes the same three stages as a returned
// entry workbook (entries/signbookimport.h) and nothing of it reaches the meet before all of it
// is read and checked:
//  1. readSignXml reads the bytes into plain values, bounded in size, photo size and element
//     count, refuses a document type definition (nothing is ever fetched), a text that is not
//     in the encoding it declares (UTF-8 declared GBK reads as other names throughout) and a
//     document that is no entry table (its root is not r, or r holds none of a table's blocks),
//     so that a page a network answers with in its place never empties the team;
//  2. planSignXml resolves groups and events within the family of the team's group into the
//     workbook import's plan (a group of another family makes it another team's table), and
//     checkSignBookLimits checks it against the entry limits;
//  3. writeSignBookPlan writes it as one batch: a missing group or any failure leaves the team
//     as it was.
#pragma once
#include "entries/signbookimport.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;
class SettingsStore;
struct AppContext;

// Names separated by blanks as a list separated by "、" (runs of blanks count as one).
QString JoinNames(const QString &text);

// How much of an entry file the program takes: the file's bytes, one photo's characters (its
// text as the file carries it) and the elements of the document.
struct SignXmlCaps {
    qint64 fileBytes = 16 * 1024 * 1024;
    qint64 photoChars = 2 * 1024 * 1024;
    qint64 elements = 100000;
};
// The caps stored on this machine (SignXmlMaxBytes, SignXmlMaxPhoto, SignXmlMaxElements), each
// written with its first value when missing; null settings: the first values.
SignXmlCaps readSignXmlCaps(SettingsStore *settings);

// ---- Stage 1: the file ---------------------------------------------------------------------

struct SignXmlAthlete {
    QString name;      // cleaned, with its mark (◆ test entrant, ★ special recruit)
    QString aNo;       // at most 20 characters
    QString idNumber;
    QString photoType;
    QString photo;     // "" unless the athlete has exactly one photo
    QString birth;     // "yy.MM.dd" when it reads as a date, else as it stands
    QString teacher;
    QStringList events; // the entry texts as written ("4×100米接力 B队", "跳远(混)")
};

// A block of athletes: a group (its name without blanks) and the sex of one of its lists.
struct SignXmlBlock {
    QString group;
    QString sex; // the first character of the list's sex word
    QList<SignXmlAthlete> athletes;
};

// The team entries without a team letter of one group and sex (gs).
struct SignXmlTeamEntry {
    QString group;      // "" when the file names none
    QString sex;
    QStringList events; // without blanks
};

struct SignXmlFile {
    QString TZ, Leader, coacher; // the officials as the file gives them
    // The accompanying staff, when the officials come from the staff block (texts cut to
    // their columns, numbered from 0).
    std::optional<QList<SignBookStaff>> staff;
    QList<SignXmlTeamEntry> teamEntries;
    QList<QString> groups; // every athletes' group in file order, those without athletes too
    QList<SignXmlBlock> blocks;
};

// The file, or nullopt and why (naming the element) when it is no entry table or not within
// the caps.
std::optional<SignXmlFile> readSignXml(const QByteArray &bytes, const SignXmlCaps &caps, QString *why = nullptr);

// ---- Stage 2: the plan ---------------------------------------------------------------------

struct SignXmlRefusal {
    QString missingGroup; // a group the file names that the family has not ("" when the refusal is another)
    bool groupMissing = false;
    QString why;
};

// The plan of the file for the family of the team's group: groups and events resolved within
// the family, each athlete's entries once, team-entry athletes for team events, the officials
// cut to their columns. nullopt and why when a group is missing or a value cannot be stored.
std::optional<SignBookPlan> planSignXml(const SignXmlFile &file, const SignBookFamily &family, SignXmlRefusal *refusal = nullptr);

// ---- The whole import ----------------------------------------------------------------------

// The grid row under import.
struct SignXmlRow {
    QString key;       // group, "＿", team (the grid's first column)
    QString fullName;  // trimmed
    QString tableTime; // the table's time as the grid shows it

    QString group() const;
    QString team() const; // without line breaks and tabs
};

// ImportState after LoadSignXml.
inline constexpr int SignXmlImported = 0;
inline constexpr int SignXmlGroupMissing = -2;
inline constexpr int SignXmlFailed = -3;
// The table would delete results the team has, and the operator said No: nothing changed.
inline constexpr int SignXmlDeclined = -4;
inline const QString &SignXmlDeclinedReason = SignBookDeclinedReason; // the workbooks' words

// The mark of a table whose time does not read as one.
inline const QString SignXmlForcedMark = QStringLiteral("强行导入的报名表");

struct SignXmlOutcome {
    int state = SignXmlFailed;
    QString why;  // SignXmlFailed: what broke it off, naming the team
    QString reason; // SignXmlFailed, SignXmlGroupMissing or SignXmlDeclined: why, without the team's name
    QString mark; // SignXmlImported: the team's import mark (the table time or SignXmlForcedMark)
    int gID = 0;  // the row's group, once found (the grid row's data)
};

// What a run of imports reads once for all its tables: the families read so far (by the row's
// group; groups and events do not change while tables are imported), the results every unit
// would lose, which the run keeps up to date with its own imports, and whether the operator let a
// family's grouped rounds be drawn again.
struct SignXmlRun {
    QHash<int, SignBookFamily> families;
    SignBookLossesPass losses;
    QHash<int, QString> regroupAnswers; // by main group: askSignBookRegroup's answer in this run
};

// Imports one entry file for the grid row, as one batch (inside a transaction already open, one
// that is undone alone). A missing group shows its box; a team whose results the table would
// delete asks first (confirmSignBookLosses), so that a caller whose operator answers holds no
// transaction open around it. New athlete ids count up above every id of the meet, team-entry
// athletes take ctx.NextTmpAthID downwards. The heats the team's athletes leave are ranked
// afresh by keeper in the table's batch.
SignXmlOutcome LoadSignXml(DataAccess &da, AppContext &ctx, const QByteArray &file, const SignXmlRow &row,
                           const SignXmlCaps &caps = {}, SignXmlRun *run = nullptr, const StandingsChanger &keeper = {});
