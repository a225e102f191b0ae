// The rounds of every chosen event as the rounds window (frmSC) lists them: one row per event
// with its entry count and its round scheme (heats, qualifiers by place and by performance for
// the first round, second round, semi-final and final), one per combined event and one per
// sub-event. Here the rows are read and proposed (the default scheme, the stored one, or the
// values kept over a refill), and every edit is judged: which cells take a value, what leaving
// a row or pressing Enter says, which changes the heats already built or finished refuse or
// must confirm, and what an edit changes in the rest of its row. The window only shows the
// rows and moves the cursor; the closing store takes the same rows.
#pragma once
#include "scheduling/roundscheme.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlError>
#include <QString>
#include <array>
#include <optional>

class DataAccess;

// Columns of the grid: the captions, the four levels' three numbers, the key and round code.
enum RoundsColumn {
    ColGroup = 0,
    ColSex,
    ColKind,
    ColEvent,
    ColEntries,
    ColFirstHeats = 5, // then by place, by performance; each level three columns
    ColFirstByPlace = 6, // shown only while a first round may admit by place
    ColSecondHeats = 8,
    ColSemiHeats = 11,
    ColFinalHeats = 14,
    ColFinalPlace = 15, // always hidden
    ColFinalScoring = 16,
    ColKey = 17,        // gID × 10000 + eventID
    ColCode = 18,       // round code
    RoundsColumnCount
};

// The three numbers of a level, as offsets from its heats column.
enum RoundLevelField { FieldHeats, FieldByPlace, FieldByPerformance };

constexpr int roundsColumn(int level, int field) { return ColFirstHeats + 3 * level + field; }
constexpr bool isSchemeColumn(int col) { return col >= ColFirstHeats && col <= ColFinalScoring; }
constexpr int levelOfColumn(int col) { return (col - ColFirstHeats) / 3; }
constexpr int fieldOfColumn(int col) { return (col - ColFirstHeats) % 3; }

enum class RoundsRowKind {
    Event,    // a track or field event
    Combined, // a combined event: its total round (roundID 9)
    SubEvent, // one sub-event round of a combined event
};

// One row of the grid.
struct RoundsRow {
    static constexpr int SchemeCells = ColFinalScoring - ColFirstHeats + 1;

    RoundsRowKind kind = RoundsRowKind::Event;
    int gID = 0;
    int eventID = 0;   // a sub-event row: the sub-event round's eventID (1000 + the sub-event's evID)
    int code = 0;      // 0 an event, 9 a combined event, a sub-event row the combined event's code
    QString group;     // " " for a group without a name
    QString sex;       // the first character of the sex word
    QString kindText;  // "径", "田", or the combined event's name
    QString eventText; // the event; a sub-event's name with its label in parentheses
    QString label;     // a sub-event row: its label ("pos/n")
    int entries = 0;
    int mltperson = 0;         // 1 a team event (an event row only)
    bool field = false;        // a field event row
    bool cancelled = false;    // fewer entries than the rule's minimum: red
    bool countChanged = false; // the entries differ from those stored at the last closing
    int eventIndex = 0;        // the event's place in the list (every second one is shaded)
    std::array<int, SchemeCells> cells{}; // columns 5 … 16; 0 shows as an empty cell

    int key() const { return gID * 10000 + eventID; }
    int cell(int col) const { return isSchemeColumn(col) ? cells[size_t(col - ColFirstHeats)] : 0; }
    void setCell(int col, int value);
    int heats(int level) const { return cell(roundsColumn(level, FieldHeats)); }
    // No number in columns 5 … 16: the event and its count are struck through.
    bool empty() const;
    // The text of a scheme cell: the number, or nothing for 0.
    QString cellText(int col) const;
};

// A row's scheme cells kept while the team-event entry window is open, so that the refill
// afterwards gives the events whose entries did not change the values typed before.
struct RoundRowSnapshot {
    int key = 0;
    int code = 0;
    QString texts; // columns 5 … 16 joined by "|"
};

// The window's options as stored in the meet (tb_sys rows SC1Rmc, SCF1 and TSRName).
struct RoundsSettings {
    bool firstRoundByPlace = false; // SC1Rmc "1"
    int finalOption = 0;            // SCF1: 1 the final in one heat, 2 the final takes the scorers
    int fieldFirstName = 0;         // TSRName's first part: 0 "及格赛", 1 "预赛"
    int fieldSingleName = 0;        // its second part: 0 "决赛", 1 "预决赛"

    RoundSchemeOptions schemeOptions() const;
};

// Reads the three rows, each created with its default when missing ("0", "0", "0,0"). A row
// that cannot be read counts as its default.
RoundsSettings loadRoundsSettings(DataAccess &da);
// Stores SC1Rmc or SCF1; false when the row could not be written (da.lastError() says why).
bool storeFirstRoundByPlace(DataAccess &da, bool on);
bool storeFinalOption(DataAccess &da, int option);

// A round of the meet as the edit checks and the removal of a first round see it.
struct ListedRound {
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    QString isFZ;
    int gN = 0;
    QString roundName;
    int gcID = 0;
    int timeID = 0;
    QString bsTime;
    int ecID = 0; // 1 track, 2 field, 3 a combined total
};

// What pressing Enter in a cell does: nothing (the editor opens as usual), a beep, or a box
// with OK and Cancel whose OK sends the cursor to a column of the row.
struct EnterVerdict {
    enum class Kind { Nothing, Beep, Box } kind = Kind::Nothing;
    QString text;
    int targetCol = -1;
};

// What leaving a row finds wrong with it: the box and the column the cursor goes back to.
struct RowWarning {
    QString text;
    int col = -1;
};

// The verdict on a changed number before it goes into its cell.
struct EditVerdict {
    enum class Kind {
        Allow,
        Refuse,           // show the box, keep the old value
        Confirm,          // ask; only Yes lets the value in
        RemoveFirstRound, // ask; Yes removes the first round from the meet at once
    } kind = Kind::Allow;
    QString text;
    QString title;
    long style = 0;
};

// The outcome of removing a first round from the meet.
struct FirstRoundRemoval {
    bool removed = false;     // the meet changed (or had nothing stored to change)
    bool finalTookHeats = false; // the final's heats cell now shows the first round's former count
    QString message;          // when not removed: the box to show
    QString title;
    long style = 0;
};

// What an edit changed in its row: the cursor's next column (-1 none).
struct AfterEditEffect {
    int jumpCol = -1;
};

class RoundsGrid {
public:
    explicit RoundsGrid(DataAccess &da);

    // Reads the meet and builds the rows (the filling of the grid). An event whose entries
    // changed since the last closing, or every held event when automatic, gets its default
    // scheme; the others show their stored rounds, or the snapshot's values while one is kept.
    // False when the meet cannot be read (lastError() says why); the rows are then empty.
    bool fill(const RoundSchemeOptions &options, bool automatic);
    QSqlError lastError() const { return m_error; }

    const QList<RoundsRow> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    const RoundsRow &row(int index) const { return m_rows[index]; }

    // Some event has too few entries to be held (the filter of cancelled events is offered).
    bool anyCancelled() const;
    // Some track event with heats and a final has heats smaller than its scoring places (the
    // two options of the final are offered).
    bool finalOptionsMatter() const { return m_finalOptionsMatter; }

    // The snapshot of every row, kept until cleared.
    void takeSnapshot();
    void clearSnapshot() { m_snapshot.clear(); }
    const QList<RoundRowSnapshot> &snapshot() const { return m_snapshot; }

    // Whether the cell takes a typed value.
    bool editable(int row, int col) const;
    // The check when the cursor leaves an event row; nothing when the row is in order.
    // firstByPlaceShown: the first round's by-place column is on screen.
    std::optional<RowWarning> leaveRow(int row, bool firstByPlaceShown) const;
    EnterVerdict enterKey(int row, int col) const;

    // The level's name in the edit checks' boxes: "预赛" or "及格赛" (the first round of a
    // field event, unless its first rounds are named "预赛"), "次赛", "复赛", "决赛".
    static QString levelName(int roundID, bool track, bool fieldFirstPreliminary);
    // The level's title over its columns: "预(及格)", "次赛", "复赛", "决赛".
    static QString levelHeader(int level);

    // The verdict on value replacing the cell's number (an equal number is always allowed).
    EditVerdict checkEdit(int row, int col, int value, bool fieldFirstPreliminary) const;
    // Removes the event's first round at once, after the verdict RemoveFirstRound was
    // answered Yes: the final's round goes (with its heats and start list), the first round
    // becomes the final with its heats, start list and schedule place, and the rounds after
    // the final in its unit close its gap. All or nothing; the round list is read again.
    FirstRoundRemoval removeFirstRound(int row, bool fieldFirstPreliminary);
    // Takes a committed value into the row; a level whose heats went also loses its
    // qualifiers, and a first round that went sends the cursor to the final's heats.
    AfterEditEffect afterEdit(int row, int col, int value);
    // Sets one scheme cell (no checks).
    void setCell(int row, int col, int value) { m_rows[row].setCell(col, value); }

    // Re-reads the rounds and their heat states the checks use.
    bool readRoundStates();
    const QList<ListedRound> &roundList() const { return m_roundList; }

private:
    struct Event;
    bool readMeet(QList<Event> &events, QHash<int, CatalogueRounds> &catalogue, QList<RoundRuleBand> &bands);
    void addEventRow(const Event &event, const RoundScheme &scheme, bool automatic);
    void addCombinedRows(const Event &event, const RoundScheme &scheme);
    // The event's rounds (roundID below 7) from roundID on, or after it.
    QList<const ListedRound *> roundsFrom(const RoundsRow &row, int roundID, bool including) const;
    bool finished(const ListedRound &round) const;
    bool roundFinished(int gID, int eventID, int roundID) const;
    // A row of its start list holds a result or a status.
    bool holdsResults(const ListedRound &round) const;
    bool fail();

    DataAccess &m_da;
    QSqlError m_error;
    QList<RoundsRow> m_rows;
    QList<RoundRowSnapshot> m_snapshot;
    bool m_finalOptionsMatter = false;
    // Stored rounds of each event (key gID × 10000 + eventID) by roundID: gN, MC, CJ.
    QHash<int, QList<std::array<int, 4>>> m_stored;
    QList<ListedRound> m_roundList;
    QSet<qint64> m_finishedRounds; // a heat in state 'CJ' (gID × 1000000 + eventID × 100 + roundID)
    QSet<qint64> m_roundsWithResults;
};
