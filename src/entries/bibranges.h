// Bib numbers by unit ranges: every unit of a main group (its team row there, shared by its rows
// in the sub-groups) gets a block of numbers, a start and an end, with single numbers inside
// marked as missing; the athletes are then numbered inside their unit's block. The window
// frmHMFW maps its two lists and its buttons to these.
#pragma once
#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class DataAccess;

// A unit as the range list shows it.
struct BibRangeUnit {
    qint64 tID = 0;    // the main group's team row
    QString gName;
    QString tName;
    int men = 0;       // Math: the unit's men in the main group and its sub-groups
    int women = 0;     // Wath
    int mixed = 0;     // named "混" athletes on the main group's row
    QString sHM;       // start, zero-padded to the range digits
    QString eHM;       // end
    QString wxHMs;     // missing numbers, joined by ","
    int entrants() const { return men + women + mixed; }
    qint64 start() const { return sHM.trimmed().toLongLong(); }
    qint64 end() const { return eHM.trimmed().toLongLong(); }
};

// The missing numbers of a block as numbers, in their listed order.
QList<qint64> bibMissingNumbers(const QString &wxHMs);
// The numbers of entrants athletes inside a block from its start on, passing over the missing
// numbers (one pass over the list in its order, as the block's list gives them ascending).
QList<qint64> bibBlockNumbers(qint64 start, const QList<qint64> &missing, int count);

// A block edited by hand keeps room for the unit's entrants: a new start pushes the end up, a new
// end pulls the start down, as far as they must.
struct BibBlock {
    qint64 start = 0;
    qint64 end = 0;
};
BibBlock bibBlockAfterStartEdit(qint64 start, qint64 end, int entrants);
BibBlock bibBlockAfterEndEdit(qint64 start, qint64 end, int entrants);

// "自动设置": the blocks laid out one after the other from a start.
enum class BibAllocation { PerUnit, ByEntrants };
struct BibRangeLayout {
    enum Kind { Ok, UnitTooLarge, DigitsShort } kind = Ok;
    int unit = -1; // the unit with more entrants than N
    QList<BibRangeUnit> units;
};
// units in team id order; N the numbers of each unit under PerUnit; keepEmpty gives units without
// entrants a block as well.
BibRangeLayout layOutBibRanges(QList<BibRangeUnit> units, qint64 start, int digits, BibAllocation allocation, int N,
                               bool keepEmpty);
QString bibUnitTooLargeText(int entrants, int N);
QString bibDigitsShortText();

// The check before numbering: units in start order; the first unit with entrants whose block is
// incomplete, reversed, too small or not after the previous one.
struct BibRangeCheck {
    int unit = -1;   // index of the failing unit; -1 when every unit passed
    QString failure; // the failure's text after the unit's name
};
BibRangeCheck checkBibRanges(const QList<BibRangeUnit> &unitsByStart);
// The error box of a failure.
QString bibRangeFailureText(const BibRangeUnit &unit, const QString &failure);

class BibRanges {
public:
    explicit BibRanges(DataAccess &da) : m_da(da) {}

    // Called with true before the ids are rewritten and with false after; never around a question.
    void setBusyHook(std::function<void(bool busy)> hook) { m_busy = std::move(hook); }

    // Recounts men and women of every team row (Math, Wath), adding each sub-group row's counts
    // to the unit's row in its main group. The ranges count every athlete with a bib number;
    // namedOnly counts, as the order book's counts do, the athletes with a name (athID 0 too).
    bool CountTeamSexes(bool namedOnly = false);
    // The units of a main group (0: of every main group) in team id order; a unit without a
    // block takes the one the order book last gave it (CodeArea "start～end").
    std::optional<QList<BibRangeUnit>> LoadTeamRanges(int GgID);
    // The range digits kept in group 0 ("" without); nullopt when unreadable.
    std::optional<QString> rangeDigitsText();
    // Writes the range digits into group 0's sHM and eHM.
    bool storeRangeDigits(int digits);
    // The longest end of any group's range, in characters.
    std::optional<int> longestGroupEnd();
    // The main groups: "gID|gName" in group order.
    std::optional<QStringList> mainGroups();
    // A group's start (sHM) and allocation (optHMs).
    std::pair<QString, QString> groupRange(int gID);
    // Stores the blocks of listed units and of their groups: group 0's digits, each unit's block
    // and missing numbers, and per group its first start (with one group shown, also its last
    // end) and allocation ("N" or "-1"). Missing unit rows are listed in *lost.
    bool SaveRanges(int digits, const QList<BibRangeUnit> &units, int shownGroup, const QString &allocation,
                    QStringList *lost = nullptr);
    bool saveMissing(qint64 tID, const QString &wxHMs);
    // The texts of every group's and unit's ranges, to see whether anything changed.
    QString snapshot();

    // Numbers every named athlete of the units (in start order) inside its unit's block, the
    // unit's rows in the groups of its family in group order, by sex and old id; all or nothing.
    // Fails when an athlete would be left without a number. Once heats are drawn, the bibs that
    // change are asked about first (decideBibChanges): No gives false with declined() true.
    bool NumberByRanges(const QList<BibRangeUnit> &unitsByStart);
    bool declined() const { return m_declined; }

    QSqlError lastError() const { return m_error; }

private:
    bool fail(const QSqlError &error);
    bool fail(const QString &text);
    std::optional<QList<std::pair<qint64, qint64>>> rangeNumbers(const QList<BibRangeUnit> &unitsByStart);
    bool renumber(const QList<std::pair<qint64, qint64>> &plan);

    DataAccess &m_da;
    QSqlError m_error;
    bool m_declined = false;
    std::function<void(bool)> m_busy;
};
