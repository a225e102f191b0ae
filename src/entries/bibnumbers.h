// Bib numbers: the list of every named athlete of the meet in numbering order, the numbering
// methods that compute a new number for each row (plain functions over the rows), the check of
// a computed list and the rewrite of the athletes' ids, which are their bib numbers.
//
// A numbered athlete's id is its bib number (below 1,000,000); athletes entered later get ids
// from 1,000,000 on and count as not yet numbered. Giving numbers rewrites the key of every
// named athlete: entries, results and relay leg orders follow through the cascading relations.
// The window frmHM maps its list and buttons to these.
#pragma once
#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class DataAccess;

// One athlete of the numbering list.
struct BibRow {
    QString gName;    // group name (a blank when the group has none)
    QString tName;    // unit name
    QString sex;      // "男", "女" or "混"
    QString name;
    qint64 athID = 0; // the current id
    qint64 tID = 0;   // the team row
};

// Ids are moved out of the way to −id − ParkOffset while a rewrite runs.
constexpr qint64 BibParkOffset = 10000000;

// The number text of a whole number: zero-padded to digits. An id longer than that gives "".
QString bibNumberText(qint64 number, int digits);

// Simple numbering: from the first number on, a unit gap between units (a unit is a run of one
// unit name) and a sex gap where the sex changes inside a unit (never after a "混" athlete).
// nullopt when a number would reach 10^digits.
std::optional<QStringList> MakeSimpleNumbers(const QList<BibRow> &rows, qint64 first, int unitGap, int sexGap,
                                             int digits);

// Numbers for the athletes without a bib yet (ids from 1,000,000: entered after the numbering),
// in list order from the number after the highest bib of the list (from first when nobody has
// one), the others keeping theirs: the list's number texts. nullopt when a number would reach
// 10^digits.
std::optional<QStringList> MakeNewcomerNumbers(const QList<BibRow> &rows, qint64 first, int digits);
// How many athletes of the list have no bib yet.
int bibNewcomers(const QList<BibRow> &rows);

// The digits of the group-and-unit method: group code, unit position, athlete part.
struct BibLayoutDigits {
    int groups = 0;     // groups of the meet
    int group = 0;      // G
    int unit = 2;       // U
    int athlete = 1;    // A
    int total() const { return group + unit + athlete; }
};
// From the meet's counts: its groups, the most team rows of one group, the most athletes of one
// team row.
BibLayoutDigits bibLayoutDigits(int groups, int mostUnits, int mostAthletes);
// The men's and women's start ranges of the group-and-unit method, for a men's start.
struct BibStartRanges {
    int menMin = 0;
    int menMax = 0;
    int womenMin = 0;
    int womenMax = 0;
};
BibStartRanges bibStartRanges(int athleteDigits, int mostMen, int mostWomen, int menStart);
// Group-and-unit numbering: a block per team row (and per sex with bySex); a block's first
// number spells group code, unit position and an athlete part of zeros, plus the start of its
// sex; the block's next rows count on. Numbers written at the layout's total digits.
QStringList MakeGroupUnitNumbers(const QList<BibRow> &rows, const BibLayoutDigits &layout, bool bySex,
                                 int menStart, int womenStart);
// The refusal of a layout of seven digits or more; empty when it fits.
QString groupUnitRefusal(const BibLayoutDigits &layout);

// What the check of a computed list found: every row numbered, and no number twice.
struct BibCheck {
    enum Kind { Ok, Missing, Duplicate } kind = Ok;
    int row = -1;   // the row without a number, or the earlier row of the pair
    int other = -1; // the later row of the pair
};
// The first row without a number; else the first pair of equal numbers that a scan of each
// row against every later one would find.
BibCheck checkBibNumbers(const QStringList &numbers);

// The meet's number pool (tb_HMDef): its digits, lowest and highest number and the numbers
// marked missing (every row above the two bounds, inside the range or not).
struct BibPool {
    std::optional<qint64> digits;
    std::optional<qint64> lowest;
    std::optional<qint64> highest;
    QList<qint64> missing;
};
// The pool's numbers for count athletes in list order: from the lowest on, passing over the
// missing ones.
QList<qint64> MakePoolNumbers(int count, qint64 lowest, const QList<qint64> &missing);

// A new numbering written: asked first, once heats are drawn, about the bibs it changes
// (decideBibChanges with what and bibNewcomersNote()), then write run as one batch with busy
// called around it. True when written; declined (nothing changed) or failed: false, with
// *declined set, or error set unless write set it already.
bool writeBibNumbers(DataAccess &da, const QList<std::pair<qint64, qint64>> &idToNumber, const QString &what,
                     const std::function<void(bool)> &busy, const std::function<bool()> &write, QSqlError &error,
                     bool &declined);

// The counts the window's settings follow.
struct BibMeetCounts {
    int mostMen = 0;      // athletes of one sex in one team row
    int mostWomen = 0;
    int groups = 0;       // groups of the meet (group 0 left out)
    int mostUnits = 0;    // team rows of one group
    int mostAthletes = 0; // athletes of one team row
};

// What a hand edit of one number did.
enum class BibChange { Changed, Unchanged, Taken, Zero, Declined, Failed };

class BibNumbering {
public:
    explicit BibNumbering(DataAccess &da) : m_da(da) {}

    // Called with true before the ids are rewritten and with false after (the window shows the
    // hourglass and disables itself meanwhile); never around a question.
    void setBusyHook(std::function<void(bool busy)> hook) { m_busy = std::move(hook); }

    // A rewrite left its work column behind (an older meet interrupted in the middle).
    bool hasInterruptedRewrite() const;
    // Ends an interrupted rewrite: when every named athlete holds a distinct number in the work
    // column, the ids become those numbers; otherwise every id stays. The column goes either way.
    // False when it could not be done (lastError()); nothing changed then.
    bool repairInterruptedRewrite(bool *completed = nullptr);

    // The named athletes in numbering order: main group, unit position, group, sex, id.
    std::optional<QList<BibRow>> loadList();
    std::optional<BibMeetCounts> counts();
    std::optional<BibPool> readPool();

    // Gives each athlete (current id) its new number, all or nothing. Refused (false, with
    // refused() true) when two athletes would share a number or an athlete is left without one.
    // Once heats are drawn, a bib that changes is asked about first (decideBibChanges); No gives
    // false with declined() true and changes nothing.
    bool ApplyNewNumbers(const QList<std::pair<qint64, qint64>> &idToNumber);
    bool refused() const { return m_refused; }
    bool declined() const { return m_declined; }
    // Changes one athlete's id by hand; a number another athlete holds, or 0, is refused; once
    // heats are drawn, a bib given before is changed only when the operator agrees.
    BibChange changeNumber(qint64 athID, qint64 number);

    // The fields of the "号码" row's vval; nullopt when the row is missing or unreadable.
    std::optional<QStringList> readNumberRow() const;
    // Updates the "号码" row's vval (never creates it; the row's Name is the records' own).
    bool writeNumberRow(const QStringList &fields);
    // Sets fields 1 (digits) and 2 (first number) of the "FPHM" row; creates it when missing.
    bool writeFirstNumberRow(int digits, const QString &firstNumber);
    // The bib-cloth digits, kept in the Name of the "uHMWS" row.
    bool writeBibClothDigits(int digits);

    QSqlError lastError() const { return m_error; }

private:
    bool fail(const QSqlError &error);
    bool fail(const QString &text);
    bool rewrite(const QList<std::pair<qint64, qint64>> &idToNumber);

    DataAccess &m_da;
    QSqlError m_error;
    bool m_refused = false;
    bool m_declined = false;
    std::function<void(bool)> m_busy;
};

// The boxes' texts.
QString bibRewriteFailedText(const QString &why);
// What the question before a renumbering adds: where only the athletes without a bib are numbered.
QString bibNewcomersNote();
