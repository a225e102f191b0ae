// Importing the entry workbooks the units send back (ImportSignBooks): each file creates or
// updates its unit in every group of its main group's family, replaces the unit's athletes,
// team-entry athletes and entries by what the workbook holds, and marks the unit with the
// file's digest so that a second import of the same file is recognised.
//
// A workbook comes from outside the program, so it is read in three stages that keep it from
// doing harm:
//  1. planSignBook reads the entry sheet into a plan without touching the meet: every text is
//     cleaned, every value checked (a formula, a birth that is no date, a tick cell holding
//     something else than "√", a name or number too long, a block of a group outside the
//     file's family refuse the file, naming the row and the column);
//  2. checkSignBookLimits checks the plan against the entry limits of the regulations, which
//     a unit's spreadsheet program cannot be trusted to have checked;
//  3. writeSignBookPlan writes the plan as one batch (the unit's rows through
//     AddModfiyTeam, nested), every value bound: any failure leaves the unit as it was.
#pragma once
#include "entries/buildsigngrid.h"
#include "entries/signbooks.h"
#include "entries/signgridsource.h"
#include "meetdb/standingschange.h"
#include "meetdb/typedguard.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

class DataAccess;
class MD5;
class SqlBatch;
struct AppContext;

// ---- What the import needs of the meet ----------------------------------------------------

// The family of a file's group: its groups and their limits, its selected events, and whether
// the meet takes test entrants.
struct SignBookFamily {
    int gID = 0;          // the file's group
    int mainID = 0;       // its main group
    QString groupName;    // as the meet spells it
    SignGridSource source;
    QList<SignGridBlock> blocks; // as the entry form lays them out
    bool testEntrantsAllowed = false;

    // The group of the family a block label names ("男", "甲组A男"): the file's group for a
    // label of its sex alone; nullptr for a group outside the family.
    const GroupLimitRecord *blockGroup(const QString &label) const;
    // The entry form's block of a group and sex; nullptr when the form has none.
    const SignGridBlock *block(int gID, const QString &sex) const;
};

// Reads the family of group gID; nullopt (and why) when the meet cannot be read. The groups of a
// main group share its events and limits: an import that has read the family of another of its
// groups (in known, by group) takes them from there.
std::optional<SignBookFamily> readSignBookFamily(DataAccess &da, int gID, QString *error = nullptr,
                                                 const QHash<int, SignBookFamily> *known = nullptr);

// ---- Stage 1: the plan --------------------------------------------------------------------

// The longest texts the unit's officials may have, in code-page-936 bytes: each fits its
// column of tb_Team (the team manager's is 50 characters wide).
inline constexpr int SignBookHeadBytes = 50;     // 团长, tb_Team.TZ
inline constexpr int SignBookManagerBytes = 50;  // 领队, tb_Team.Leader
inline constexpr int SignBookCoachBytes = 255;   // 教练, tb_Team.coacher
inline constexpr int SignBookDoctorBytes = 12;   // 队医, tb_Team.Doctor

// An official's text cut to maxBytes code-page-936 bytes; *cut tells whether it was too long.
QString CutImportedText(const QString &text, int maxBytes, bool *cut = nullptr);

// A row of the entry sheet that enters an athlete, or a team (the block's team row).
struct SignBookEntrant {
    int row = 0;          // on the sheet
    QString blockLabel;   // as the sheet writes it
    int gID = 0;          // the block's group
    QString groupName;
    QString sex;          // "男", "女" or "混"
    bool teamRow = false;
    QString name;         // as stored: padded, with its mark; "" on a team row
    bool testEntrant = false;
    QString birth;        // "yy-MM-dd" (or as the sheet titles it: see planSignBook)
    QString aNo;
    QString remark;
    QList<int> events;    // indexes into the family's events it enters
    // The team each of events is entered with ("B队"), where the file says; beyond the list, the
    // first team of an event that has several, as a workbook's single column enters.
    QStringList teamLetters;
    // What an entry file of the sign-up site carries beside a workbook's columns; a workbook
    // leaves them Null.
    QString idNumber;  // tb_Ath.s
    QString photoType; // tb_Ath.pt
    QString photo;     // tb_Ath.p
    QString teacher;   // tb_Ath.ATeacher

    // The team letter of the k-th of events.
    QString teamLetter(int k, const SignGridEvent &ev) const;
};

// One of the unit's accompanying staff (tb_TeamLD), its texts cut to their columns.
struct SignBookStaff {
    int pID = 0;
    QString pName, pJob, Tel, s, pt, p;
};

struct SignBookPlan {
    QString TZ, Leader, coacher, Doctor; // the officials, cut to their columns
    QStringList cutOfficials;            // the labels of officials that had to be cut
    QList<SignBookEntrant> entrants;     // each athlete row a new athlete
    QString fullName;                    // the unit's full name; "" keeps the one it has
    // An entry file lists its doctors among the coaches (marked 医): the unit's Doctor column
    // then stays as it is.
    bool writesDoctor = true;
    // The unit's accompanying staff on its row of the file's group: they replace the rows it
    // has; nullopt leaves them.
    std::optional<QList<SignBookStaff>> staff;
};

// Why a workbook's value refuses it.
struct SignBookRefusal {
    int row = 0;
    int column = 0; // 0: the whole row
    QString why;
};

// The plan of the entry sheet, or nullopt and why not (*refusal).
//  - Rows from 6 whose number is "*" or whose label is empty are left out; so is an athlete
//    row without a name.
//  - A label names a group of the file's family and ends in its sex ("男", "女", "混").
//  - Names: cleaned, without blanks, "★", "◆" and tabs, two characters padded ("张  三"),
//    "◆" added when the test column holds "√", else "★" when the special column does; at most
//    26 bytes.
//  - Birth: a date cell, or a text the entry form reads as a date, stored "yy-MM-dd"; under the
//    title "出生年月" a year and month ("2010-5", "2010.05", "2010年5月") is stored "yy-MM";
//    under "号码" the text is kept (cut to 8 characters). Anything else refuses the file.
//  - Registration number at most 20 bytes, the remark cut to 10 characters.
//  - A tick cell (test, special, every event column) is empty or "√"; any formula refuses.
//  - Athletes stand only in blocks where the entry form takes athletes: an athlete row in a
//    mixed block, in the main group's own block of a family with sub-groups, or in a block the
//    form does not have refuses the file. So does a second athlete of one name in one block
//    (naming both rows), as the entry form refuses one.
//  - An event column ticked enters the event the entry form's cell of that row enters under the
//    column's title (a mixed event on a man's or woman's row, the main group's event on a
//    sub-group's row, a team event for its members on an athlete row); else the tick adds
//    nothing.
std::optional<SignBookPlan> planSignBook(const SignBookSheet &sheet, const SignBookFamily &family,
                                         SignBookRefusal *refusal = nullptr);

// ---- Stage 2: the limits ------------------------------------------------------------------

// A limit the plan breaks: where, who, what and the rule's own words.
struct SignBookLimitBreach {
    int row = 0;
    QString block;
    QString name;
    QString event; // "" for the size of a team
    QString rule;
};

// Checks the plan's athletes in sheet order as the entry form would check them one by one:
// the team's size per group and over the family, each event's quotas, the events per athlete
// and the rule of combined events. The unit's athletes are all replaced, so only the plan
// counts. nullopt when the plan keeps every limit.
std::optional<SignBookLimitBreach> checkSignBookLimits(const SignBookPlan &plan, const SignBookFamily &family);

// ---- What a table takes with it -----------------------------------------------------------

// Importing a unit's table replaces all its athletes in every group of the family, and with them
// their entries and every start-list row and result they have. During a meet that is what the
// operators typed: the import asks before it deletes any result (a result or a remark).
struct SignBookLostAthlete {
    qint64 athID = 0;
    QString name;        // a team entry: "团体" and its team letter
    QStringList results; // "<sex><event> <round> <result>" in event and round order
};
struct SignBookLosses {
    QString unit;        // "<group>＿<unit>", as the box names it
    int athletes = 0;    // the unit's named athletes, all replaced (counted only when it has results)
    QList<SignBookLostAthlete> withResults;
    int results = 0;
    int finishedHeats = 0; // finished heats that lose a row (back to unfinished; as athletes)
    bool none() const { return results == 0; }
};
// What importing a table for the unit unitName into the family of family.gID would delete;
// nullopt (and why) when the meet cannot be read. A unit the meet does not have loses nothing.
std::optional<SignBookLosses> readSignBookLosses(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                                 QString *error = nullptr);
// The same losses for every unit of the meet, read in one pass for a run that imports table after
// table and asks about each unit's results: the run reads the meet once, not once a table. Its
// answers stand as long as nothing but the run's own imports has written to the meet (told by the
// connection's count of changes and the file's data version); anything else written meanwhile
// makes it read the meet again before it answers.
class SignBookLossesPass {
public:
    // As readSignBookLosses.
    std::optional<SignBookLosses> losses(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                         QString *error = nullptr);
    // Before the run writes a unit's table: what was written since the unit's losses were read
    // (while the question waited) makes the pass read the meet again next time.
    void writing(DataAccess &da);
    // After writing(), inside the unit's batch: sends the heats the unit's athletes stand in back to
    // unfinished as reopenHeatsIn does, from what the pass read (no read of the unit's results),
    // when the pass still stands for the meet and last answered for this unit. False when it
    // cannot tell (the caller reopens them by reading the meet); nullopt (and why) when a heat
    // could not be written.
    std::optional<bool> reopenHeats(DataAccess &da, const SignBookFamily &family, const QString &unitName, QString *error,
                                    QList<std::pair<RoundKey, int>> *reopened = nullptr);
    // The run wrote the unit's table (writeSignBookPlan): its athletes are new, and the finished
    // heats they stood in are finished no more.
    void written(DataAccess &da, const SignBookFamily &family, const QString &unitName);

private:
    struct Unit {
        int athletes = 0;
        QList<SignBookLostAthlete> withResults;
        int results = 0;
        QSet<qint64> finishedHeats;
        QSet<qint64> views; // rounds whose all-heats view was finished or delivered
    };
    bool read(DataAccess &da, QString *error);
    // The unit's key (main group, unit number); 0 when the meet has no such unit. nullopt when
    // the meet cannot be read.
    std::optional<qint64> unitKey(DataAccess &da, const SignBookFamily &family, const QString &unitName, QString *error);
    std::optional<std::pair<qint64, qint64>> writeMark(DataAccess &da) const;

    bool m_read = false;
    std::pair<qint64, qint64> m_mark{-1, -1}; // changes and data version the pass stands for
    QHash<qint64, Unit> m_units;
    QSet<qint64> m_reopened; // finished heats the run's imports reopened
    QSet<qint64> m_reopenedViews; // all-heats views (by round) they reopened
    // The unit losses() last answered for: its family's group, its name and its key.
    std::optional<std::tuple<int, QString, qint64>> m_asked;
};
// How many results (a result or a remark) the unit's athletes in that family hold: the
// results readSignBookLosses lists; nullopt (and why) when the meet cannot be read.
std::optional<int> countSignBookResults(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                        QString *error = nullptr);
// The question before such an import: what becomes of the unit's athletes and their bibs (the
// fate's lines; without them, that the unit's athletes go), every athlete with results and the
// results, as far as a box holds them, the heats that go back to unfinished, and what No does.
QString signBookLossesText(const SignBookLosses &losses, const QString &fate = QString());
// Asks it (Yes/No, No the default, title "特别提示"): true when the operator agreed.
bool confirmSignBookLosses(const SignBookLosses &losses, const QString &fate = QString());

// ---- Athletes who come back ----------------------------------------------------------------

// A table replaces the unit's athletes, but an athlete it lists again is the same person: he
// keeps his id, which is the bib he wears and the order book printed. The same person carries the
// same registration number (学号), where the numbers tell the unit's athletes apart, else the
// same name (its marks aside) and sex.
struct SignBookFormer {
    qint64 athID = 0;
    int gID = 0;  // the group of his unit row
    QString name; // as stored, with its mark
    QString sex;
    QString aNo;  // his registration number, "" when he has none
};
// The unit's athletes (named, positive ids) in every group of the family, in id order; nullopt
// (and why) when the meet cannot be read.
std::optional<QList<SignBookFormer>> readSignBookFormer(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                                        QString *error = nullptr);
// Former athletes of one name and sex whom the table's athletes of that name and sex cannot be
// told apart from (several on either side, none in the same group, no registration number that
// tells them apart): nobody keeps their bibs, and those of the table come in new.
struct SignBookNamesakes {
    QList<SignBookFormer> former; // in id order
    QList<int> listed;            // the plan's athletes of that name and sex (indexes into its entrants)
};
struct SignBookReturning {
    QHash<int, qint64> ids; // an athlete of the plan (index into its entrants) → the id he keeps
    // Of those, the athletes paired by their registration number under another name (a name
    // corrected): the former athlete whose bib the plan's athlete keeps.
    QHash<int, SignBookFormer> renamed;
    QList<SignBookFormer> leaving; // not listed again, in id order: deleted with their bibs
    QList<SignBookNamesakes> namesakes;
};
// Pairs the plan's athletes with the former ones:
//  1. the same registration number and the same person (name and sex), where the number is
//     carried by one athlete only on each side;
//  2. the same name and sex in the same group, then in another group of the family where only
//     one of that name and sex is left on each side;
//  3. the same number under another name (a name corrected), where neither name stands on the
//     other side: a number that would hand a bib to another name while the names pair otherwise
//     is not trusted.
SignBookReturning matchReturningAthletes(const QList<SignBookFormer> &former, const SignBookPlan &plan);
// What a table makes of the unit's athletes and the bibs they wear, as its questions say it.
struct SignBookBibFate {
    QString unit;   // "<group>＿<unit>", as the boxes name it
    QString lines;  // who keeps his bib, who leaves, who comes new; "" when the unit has no athlete
    bool bibsGo = false; // a bib worn goes (its athlete leaves) or passes to another name
    bool drawn = false;  // heats are drawn: the bibs stand in the start lists and the order book
};
// The lines of a fate: the bibs as the meet prints them (bibDigits, boxBib).
QString signBookBibLines(const QList<SignBookFormer> &former, const SignBookPlan &plan, const SignBookReturning &returning,
                         int bibDigits);
// The fate of the unit's athletes should the plan be written; nullopt (and why) when the meet
// cannot be read.
std::optional<SignBookBibFate> readSignBookBibFate(DataAccess &da, const SignBookFamily &family, const QString &unitName,
                                                   const SignBookPlan &plan, QString *error = nullptr);
// Before the table is written, once heats are drawn, when a bib worn goes or passes to another
// name: asked naming each ("000083 孙志强 → 删除"), No the default ("特别提示"). Go without a
// question otherwise. A unit with results is asked once, by its results' question, which says
// the same (confirmSignBookLosses).
TypedVerdict decideSignBookBibs(const SignBookBibFate &fate);

// The family's grouped rounds are drawn again once a table is written: asked (ConfirmRegroup).
// "" when the import may go on, else why not as the list notes it: the grouping kept, or, where
// no round would be drawn again, the import not agreed to.
QString askSignBookRegroup(DataAccess &da, const SignBookFamily &family);

// ---- Stage 3: writing ---------------------------------------------------------------------

// The ids the import hands out: new athletes count up from nextAthID (at least 1000000, above
// every id in the meet), team-entry athletes down from nextTmpAthID (below every id).
struct SignBookIds {
    qint64 nextAthID = 1000000;
    qint64 nextTmpAthID = -1;
    // The two are known to be beyond every id of the meet (nothing else has written since they
    // were checked): the meet's highest and lowest ids need not be read again.
    bool checked = false;
};

// Writes the plan for the unit unitName as one batch (inside a batch already open, one that is
// undone alone when it fails): the finished heats that lose a row of the unit's athletes back to
// unfinished with their rounds' all-heats views, finished or delivered (their places no longer
// stand; reopenHeatsIn), the file's group's rounds grouped before the meet
// marked to be regrouped (markRegroupIn), AddModfiyTeam with the officials and the full name
// (deleting the unit's athletes, and so their entries and results, in every group of the
// family), the staff, the athletes (an athlete who comes back keeping his id:
// matchReturningAthletes) and team-entry athletes (shared by group, sex and team letter), their
// entries, and the mark on the unit's row in the file's group. False and why (the
// meet unchanged, ids as they were) on any failure. A run that knows the heats the unit's
// athletes stand in reopens them itself (reopenHeats: true when it did, false when the meet is
// to be read for them; it names the views it sent back). The heats sent back are ranked afresh
// by keeper once the unit's rows are gone, in the same batch.
using SignBookReopen = std::function<std::optional<bool>(QString *error, QList<std::pair<RoundKey, int>> *reopened)>;
bool writeSignBookPlan(DataAccess &da, const SignBookFamily &family, const QString &unitName, const SignBookPlan &plan,
                       const QString &mark, SignBookIds &ids, QString *error = nullptr, const SignBookReopen &reopenHeats = {},
                       const StandingsChanger &keeper = {});

// ---- The whole import ----------------------------------------------------------------------

// Declined: the unit has results and the operator kept them (No at 特别提示).
enum class SignBookOutcome { Imported, Skipped, Declined, Invalid };

// What a run of ImportSignBooks came to, file by file.
struct SignBookRun {
    int imported = 0;
    int skipped = 0; // imported before, and the operator kept them
    int refused = 0;
    QStringList declined; // the files the operator kept out at a question, by name
    QHash<QString, QString> declinedWhy; // why, where it was another question than the results'
};
// Why a declined file was not imported, as the list of a run names it: the unit's results kept,
// the family's grouping kept, the bibs kept.
inline const QString SignBookDeclinedReason = QStringLiteral("该单位已有成绩，未同意删除");
inline const QString SignBookRegroupDeclinedReason = QStringLiteral("未同意重新分组");
inline const QString SignBookBibsDeclinedReason = QStringLiteral("未同意改变运动员的号码");
// Declined where the regrouping question named no round to be drawn again (only rounds kept).
inline const QString SignBookGoOnDeclinedReason = QStringLiteral("未同意继续导入");
// The box at the end of a run: "导入完毕" only when a file was imported; the files declined
// named one a line.
QString signBookRunText(const SignBookRun &run);

// Imports the workbooks of a list, file by file, each on its own: a file that fails is marked
// invalid and the next one goes on. The boxes are the operator's (MsgBoxEx).
//
// ImportSignBooks checks every file and asks its questions first, then writes the files that
// passed in one transaction, each file a batch of its own inside it (undone alone when it
// fails), so that a run of many files waits for the disk once and not once per file, even
// when each of them asked. The transaction is committed before any box (no write lock is held
// while the operator reads one) and at the end; should a commit fail, the files it held are marked
// invalid and said so, and the meet is as it was before them.
class SignBookImport {
public:
    SignBookImport(DataAccess &da, AppContext &ctx, const MD5 &md5, const QString &folder);
    ~SignBookImport();

    // The rows cmdLoad takes: shown by the filter and selected, named as a returned workbook.
    static QList<int> chosenRows(const SignBookList &list, SignBookFilter filter);
    // Group names given as they stand, each once, in their order, framed by "|" for
    // ConfirmRegroup ("|甲组|乙组|").
    static QString groupList(const QStringList &groups);

    // ImportSignBooks: every chosen row in list order, in two passes. The first checks each
    // file and asks what is to be asked (a file imported before, the results a unit loses);
    // the second writes the files that passed, in one run that no box waits inside unless a
    // write fails or results came in since the question. step(index, percent) before each file
    // of either pass (to bring its row into view) and after the last (percent 100). A run that
    // imported a file stores its time (BMLoad/LoadDate), as an import of the online sign-up does.
    SignBookRun ImportSignBooks(SignBookList &list, SignBookFilter filter, const std::function<void(int, int)> &step = {});
    // The clock of that time (tests give their own).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // The standings keeper that ranks afresh the heats a unit's table sends back.
    void setStandingsChanger(StandingsChanger keeper) { m_changeStandings = std::move(keeper); }

private:
    // A file that passed steps 1-7 and its questions, ready to be written.
    struct Checked {
        int index = -1;
        int group = 0;
        QString unit;
        QString mark;
        SignBookPlan plan;
        int agreedResults = 0; // the results the operator agreed to lose with the unit
        QString fate;          // what becomes of the unit's athletes and bibs, as the questions say
    };
    // Steps 1-7 and the questions; nullopt with the outcome when the file goes no further (a
    // refused row is marked invalid, a skipped one stays as it was).
    std::optional<Checked> checkRow(SignBookList &list, int index, SignBookOutcome *outcome);
    // Steps 8-10: the row is marked imported, or invalid when its write fails.
    SignBookOutcome writeRow(SignBookList &list, const Checked &checked);
    SignBookOutcome invalid(SignBookList &list, int index, const QString &why);
    // Commits the run's transaction, if one is open (before a box, and at the end).
    void settle(SignBookList &list);

    DataAccess &m_da;
    AppContext &m_ctx;
    const MD5 &m_md5;
    QString m_folder;
    std::optional<qint64> m_nextAthID;
    QHash<int, SignBookFamily> m_families; // by the file's group
    QHash<int, QString> m_regroupAnswers;  // by main group: askSignBookRegroup's answer in this run
    QHash<int, QString> m_declinedWhy;     // by list row: why the operator kept the file out
    std::function<QDateTime()> m_now;
    StandingsChanger m_changeStandings;

    // The run's transaction (ImportSignBooks only), the files written in it so far and the id
    // counters as they were when it began.
    bool m_inRun = false;
    std::unique_ptr<SqlBatch> m_run;
    QList<int> m_unsettled;
    std::optional<qint64> m_settledAthID;
    qint64 m_settledTmpAthID = -1;
    bool m_idsChecked = false; // inside the run's transaction, the counters are beyond every id
    bool m_spillWasOn = false; // the connection wrote changed pages out early before the run
    std::optional<qint64> m_tempStore; // where the connection kept temporary data before the run
};
