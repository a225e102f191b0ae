// What the result entry window (frmCJLR) works out without a screen: its units, the event-round
// lists of each list filter, the heat items of a round, what a loaded heat shows (columns,
// the admission line, the next round), the heat loaded and ranked on load, going back to
// "unfinished", and the settings rows it reads at load and writes at unload.
//
// The window keeps one ResultEntry; it asks and shows, this reads and writes.
#pragma once
#include "meetdb/standingschange.h"
#include "results/advancement.h"
#include "results/combinedscoring.h"
#include "results/gradecheck.h"
#include "results/heatsheet.h"
#include "results/publishing.h"
#include "results/placepoints.h"
#include "results/recordcheck.h"
#include "results/roundsettings.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DataAccess;

// The SQL condition of a list filter on a heat's state (tb_SG.state). A heat row written
// without a state is read as '' (a Null state would match no filter and the heat would never
// be listed anywhere).
QString listFilterCondition(ListFilter filter, const QString &stateColumn = QStringLiteral("state"));
// The caption of a list option ("未完成", "未编排", "已完成").
QString listFilterCaption(ListFilter filter);

// ---- Units ----------------------------------------------------------------------------------

// Which rounds the event-round list takes: those of one unit, of every unit, or the combined
// events' totals.
enum class UnitScope { One, All, Combined };
inline constexpr int AllUnitsID = -1;
inline constexpr int CombinedUnitID = 99;

struct UnitItem {
    QString text;
    int gcID = 0;
    UnitScope scope() const;
};
struct UnitList {
    QList<UnitItem> items;
    // Today's unit (上午 before 13:00, 下午 from then on), else the first.
    int defaultIndex = 0;
};
// The meet's units ("星期" taken out of their names), then "全部竞赛单元", then "全能项目" when a
// combined event is selected. nullopt (and *error) when they cannot be read.
std::optional<UnitList> readUnitList(DataAccess &da, const QDateTime &now, QString *error = nullptr);

// ---- The event-round list -------------------------------------------------------------------

struct RoundListItem {
    QString text;
    qint64 gerID = 0;
    QString settings;   // the twelve-field settings text (ItemSt)
};
// An item's text: the group name padded to 12 bytes of code page 936, the sex word, a blank,
// the event name padded to 20 bytes and the round name (a sub-event round: its sub-event's
// name), trimmed; with timeID > 0 and numbered, " 3. " before it.
QString roundItemText(const QString &gName, const QString &sex, const QString &event, const QString &roundName,
                      const RoundKey &round, int timeID, bool numbered);
// The rounds of a list: every round ("未编", unit and kind ignored), the rounds of one unit or of
// every unit of the kind ("径赛"/"田赛"), or the combined totals; only rounds with a heat that
// passes the filter. One query, unit and kind bound.
std::optional<QList<RoundListItem>> readRoundList(DataAccess &da, ListFilter filter, UnitScope scope, int gcID,
                                                  RoundKind kind, QString *error = nullptr);

// ---- Heat items -----------------------------------------------------------------------------

struct HeatItem {
    QString text;   // "<n>组" or "综合"
    int sgID = 0;
};
// "<n>组" for each heat with a start-list row whose state passes the filter, "综合" for heat 100
// when it passes, "1组" for a combined total that has no item. Two queries.
std::optional<QList<HeatItem>> readHeatItems(DataAccess &da, const RoundKey &round, ListFilter filter,
                                             QString *error = nullptr);
// The item a round opens on: "综合" in the finished list when it has one, else the first.
int openingHeatIndex(const QList<HeatItem> &items, ListFilter filter);

// ---- What a loaded heat shows ---------------------------------------------------------------

// The admission line of lbQN for a round below the final, a final or a combined total; the
// note to set the rounds up when the round has none.
QString admissionRuleText(const RoundSettings &round);
// What the admission line adds once the next round has run.
inline const QString QualifiersKeptNote = QStringLiteral("下一赛次已比赛，录取标记不再随排名改变");
// The combined total's line: what is left of its sub-events.
QString subEventProgressText(int unfinished);

struct HeatLayout {
    PlaceColumn handPlace = PlaceColumn::Heat;
    bool heatPlaceShown = true;      // column 6
    bool overallPlaceShown = false;  // column 7 and its sort label
    bool qualifierShown = false;     // column 8, the next-round frame
    bool pointsShown = false;        // column 9
    bool timingCards = false;        // cmdJSCard
    bool reBackShown = false;        // imgReBack
    QString lbQN;                    // empty: hidden
    bool rankNow = false;            // a combined total outside the finished list ranks at once
    int extraScoringPlaces = 0;
    std::optional<RoundKey> nextRound;
    // The next round has run: the marks stand as they were given (who went on ran there), and
    // a ranking no longer marks others.
    bool qualifiersKept = false;
};
// What the round and view show (cpXZ_Change steps 2 to 6).
struct HeatFacts {
    bool hasRows = false;
    int specialRecruits = 0;
    int testEntrants = 0;
    bool tableScoring = false;          // a sub-event round scored by the table
    NextRoundInfo next;
    int unfinishedSubEvents = 0;        // a combined total's
};
HeatLayout planHeatLayout(const RoundSettings &round, const HeatView &view, const HeatFacts &facts);

// The sub-event rounds of a combined total not finished yet: 'CJ' for heat 100 when the round
// has more than one heat, else for heat 1.
std::optional<int> readUnfinishedSubEvents(DataAccess &da, const RoundKey &total, QString *error = nullptr);

// Whether the view covers a finished heat ('CJ'): the heat shown, or for all heats any heat of
// the round or the round's overall view. What a load works out is not written then.
std::optional<bool> viewHoldsFinishedHeat(DataAccess &da, const RoundKey &round, const HeatView &view, const HeatSheet &sheet,
                                          QString *error = nullptr);

// Ranking on load: all heats in the unfinished list with results in at least 70 % of the rows,
// and every view of the review list.
bool ranksOnLoad(const HeatSheet &sheet);

// ---- Settings rows --------------------------------------------------------------------------

struct AnnouncementPrint {
    int paper = 0;
    int margin = 8;
    int copies = 3;
    int rows = 0;   // 0 all, 1 with information, 2 with place points
    static AnnouncementPrint fromText(const QString &text);
    QString text() const;
};
struct ResultEntrySettings {
    bool DipSJ = false;
    bool DipCh = false;
    QnfOptions qnf;
    bool doubleForRecords = false;   // 号码 m = "0"
    bool specialHandling = true;     // 号码 k ≠ "2"
    int specialLimit = 9;
    double deduct = 0;               // 扣分 / Deduct
    AnnouncementPrint print;
    QString RCardPar = QStringLiteral("1");
    int zfRsyn = 1;
};
// Reads every row the window needs when it loads (QNF repaired, Print / Result created).
std::optional<ResultEntrySettings> readResultEntrySettings(DataAccess &da, QString *error = nullptr);
bool writeAnnouncementPrint(DataAccess &da, const AnnouncementPrint &print);

// ---- The window's state ---------------------------------------------------------------------

// The outcome of loading a heat.
struct HeatLoad {
    HeatLayout layout;
    bool ok = false;
    QString error;
    QString corrections;   // the correction report, "" when none
    QList<qint64> correctedRows;
    // A heat ranked on load got its marks and points as the ranking button gives them: the
    // notes to show, the marks turned red (ties admitted together) and the row to select.
    QList<ResultNote> notes;
    QList<qint64> redMarks;
    qint64 select = 0;
};

class ResultEntry {
public:
    // datFolder: the program folder's DAT folder (scoring tables).
    ResultEntry(DataAccess &da, const QString &datFolder);
    ~ResultEntry();

    DataAccess &da() { return m_da; }
    ResultEntrySettings settings;
    bool loadSettings(QString *error = nullptr);

    // ---- State the other windows read.
    QString gerID() const { return m_round ? QString::number(m_round->round.gerID()) : QStringLiteral("-1"); }
    int sgID() const { return m_sgID; }
    QString optCJt() const { return listFilterWord(m_filter); }

    ListFilter filter() const { return m_filter; }
    void setFilter(ListFilter filter) { m_filter = filter; }
    UnitScope scope() const { return m_scope; }
    int gcID() const { return m_gcID; }
    RoundKind kind() const { return m_kind; }
    void chooseUnit(const UnitItem &unit);
    void chooseKind(RoundKind kind) { m_kind = kind; }

    // The event-round list of the current unit, kind and filter.
    std::optional<QList<RoundListItem>> listRounds(QString *error = nullptr);

    // cpXM_Change steps 1 to 4: the round's settings, its grades, its heats' winds and its heat
    // items. false (and *error) when something cannot be read.
    bool chooseRound(const RoundListItem &item, QString *error = nullptr);
    const std::optional<RoundSettings> &round() const { return m_round; }
    const QString &roundText() const { return m_roundText; }
    const QList<HeatItem> &heatItems() const { return m_heats; }
    const QList<GradeEntry> &grades() const { return m_grades; }
    bool windGridShown() const { return m_windGrid; }
    const QList<QPair<int, QString>> &winds() const { return m_winds; }
    // A sub-event round scored by its table (step 5).
    SubEventScoring *subEventScoring() { return m_subEvents.get(); }
    // What opening the round's scoring table had to say (no table: the round is scored by
    // place count), for the operator once the round is chosen.
    const std::optional<ResultNote> &tableNote() const { return m_tableNote; }

    // cpXZ_Change steps 1 to 11 for the heat item: the rows loaded (a combined total rebuilt),
    // checked, ranked on load and written back; the layout to show.
    HeatLoad loadHeat(int sgID);
    // The rows shown and their snapshot (SnapResults: what was loaded, to compare with later).
    HeatSheet *sheet() { return m_sheet ? &*m_sheet : nullptr; }
    const QList<HeatRow> &snapshot() const { return m_snapshot; }
    void SnapResults();
    const QList<RecordBar> &records() const { return m_records; }

    // imgReBack: the heat (and, for one heat of several, "综合") back to unfinished, in one
    // transaction. The heat items lose the heat (and "综合").
    bool backToUnfinished(QString *error = nullptr);

    // Asked for each record a result beats, where it is entered and where a heat loads with a
    // result no record was agreed to yet; the default asks the operator, after
    // beforeRecordQuestion has made the row current (the window shows it red and bold).
    std::function<bool(const HeatRow &, const RecordBar &)> confirmRecord;
    std::function<void(qint64 athID)> beforeRecordQuestion;

    // ---- Publishing results online: the state of each heat's upload while the window is open
    // (sent, accepted), which finishing reads.
    HeatPublishing &publishing() { return m_publishing; }
    const HeatPublishing &publishing() const { return m_publishing; }

private:
    DataAccess &m_da;
    QString m_datFolder;
    ListFilter m_filter = ListFilter::Unfinished;
    UnitScope m_scope = UnitScope::One;
    int m_gcID = 0;
    RoundKind m_kind = RoundKind::Track;
    std::optional<RoundSettings> m_round;
    QString m_roundText;
    QList<HeatItem> m_heats;
    QList<GradeEntry> m_grades;
    bool m_windGrid = false;
    QList<QPair<int, QString>> m_winds;
    int m_sgID = 0;
    std::optional<HeatSheet> m_sheet;
    QList<HeatRow> m_snapshot;
    QList<RecordBar> m_records;
    std::unique_ptr<SubEventScoring> m_subEvents;
    std::optional<ResultNote> m_tableNote;
    HeatPublishing m_publishing;

    // ---- Typing results, ranking and advancing (each verb is one user action in the grid) ----
public:
    // What an edit or a ranking did: cancelled by the operator (nothing changed), or done;
    // failed (error set): nothing written, the rows back to what is stored. Notes to show
    // afterwards, the rows whose marks turned red (ties admitted together) and the row to
    // select.
    struct EditOutcome {
        bool ok = true;
        bool cancelled = false;
        QString error;
        QList<ResultNote> notes;
        QList<qint64> redMarks;
        qint64 select = 0;
    };
    // Which grid column an edit is made in.
    enum class EntryColumn { Result, HeatPlace, OverallPlace, Qualifier, Points, Grade, Record, Remark };

    // The layout of the heat shown (kept from loadHeat).
    const HeatLayout &layout() const { return m_layout; }
    // Whether the cell of the row may be edited (the cursor being on it), and the longest text.
    bool mayEdit(qint64 athID, EntryColumn column) const;
    static int longestText(EntryColumn column);
    // A digit typed on a place or points cell that may not be edited: the hint, "" for none.
    QString lockedCellHint(qint64 athID, EntryColumn column) const;
    // The drop-down of the Q/q column: "\t 不录取", then Q and q items as the round admits.
    QString qualifierDropDown() const;
    // The items of a drop-down list ("value\ttext" joined by "|"; a leading "|" only says the
    // cell may be typed in too): value and text of each, blanks trimmed.
    static QList<QPair<QString, QString>> dropDownItems(const QString &list);

    // A result typed (blanks read as "0"). The details of the terminals are given up only when
    // the operator agrees.
    EditOutcome editResult(qint64 athID, const QString &typed);
    // A place typed in column 6 or 7; a place outside 1 … rows only when forced.
    EditOutcome editPlace(qint64 athID, EntryColumn column, const QString &typed);
    EditOutcome editPoints(qint64 athID, const QString &typed);
    // A remark typed or chosen: a status word takes the row's result, marks and points.
    EditOutcome editRemark(qint64 athID, const QString &typed);
    // A value chosen from the drop-down of the Q/q, grade or record column.
    EditOutcome chooseMark(qint64 athID, EntryColumn column, const QString &value);
    // A heat's wind typed in the wind grid: written to the heat, its grades checked again.
    EditOutcome editWind(int sgID, const QString &typed);
    // cmdSort: the ranking button.
    EditOutcome rank();
    // The order of a sort label.
    EditOutcome showInOrder(SortOrder order);
    // After a result typed with Enter: the row the cursor moves down to (0: stays).
    qint64 rowAfterEnter(qint64 athID) const;
    bool placesEditedByHand() const { return m_placesByHand; }

    // The guards before anything leaves the heat: ranking first, ties looked at, the next round
    // grouped from the marks. true: refused (the note was shown).
    bool NeedRanked();
    // true: the operator chose to correct the tied places (*select: the first tied row).
    bool CheckTies(qint64 *select = nullptr);
    // Called with the first tied row just before the tie question (the window shows the ties).
    std::function<void(qint64 firstTied)> beforeTieQuestion;
    bool NeedGrouped(QString *error = nullptr);
    // cmdLqFz up to the grouping window: the guards and the count question, then the marks
    // shown stored, so that the draw that follows uses marks the round holds; nullopt when it
    // stops (*select: the row to show; *error: why a store failed).
    std::optional<HandOver> handOver(qint64 *select = nullptr, QString *error = nullptr);

    // cmdQNFSub: the combined-event scoring options saved; a sub-event round shown whose mode
    // changed is rescored, a total whose df changed gets its team points again.
    EditOutcome saveQnf(const QnfOptions &options);

private:
    // Ranks the heat of the row (0: overall places only) and goes on as the order asks.
    void rankHeatOf(int sgID, EditOutcome &out);
    // The advancement marks and the points, as the overall order gives them whatever order the
    // rows are shown in. Every path that ranks a heat (typed, loaded from the terminals' list or
    // as "综合", the ranking button) ends here, so that the same heat gets the same marks and
    // points whichever way it was ranked, and a row's points follow its place whenever the
    // place is written.
    void followOverallOrder(EditOutcome &out);
    // The marks and points of the rows, in overall order; the notes for the operator into out
    // (none without it).
    void giveMarksAndPoints(HeatSheet &sheet, EditOutcome *out);
    // Writes the changed rows (and the statements run before, in the same batch); on a failure
    // the rows go back to what is stored. Rounds that follow the rows (followingRounds) are
    // worked out in the same batch, asked when a finished one changes: false when the operator
    // kept them (nothing written; the caller puts the sheet back).
    bool writeRows(EditOutcome &out, const std::function<bool()> &before = {});
    // The rounds an edit of the rows shown changes beyond them: a sub-event's points, its
    // combined total when it stands (finished or scored); a record mark while record breakers
    // score double, the event's other rounds. No rounds: none; nullopt (and *error) unreadable.
    // *reopened: the round's finished all-heats view when one heat of several is edited, ranked
    // afresh with the rows whatever else follows (never asked: it stands on these places).
    std::optional<StandingsChange> followingRounds(QList<std::pair<RoundKey, int>> *reopened, QString *error) const;
    // The round before the one shown, when the edit takes the last result or remark out of it
    // (it has not run any more, and no heat of it has a state); nullopt otherwise, or when the
    // meet cannot be read (*unread and *error set).
    std::optional<RoundKey> roundBeforeNoLongerRun(bool *unread, QString *error) const;
    bool pointsInPoint() const;
    // The rows as they stood before an edit, to go back to when the operator keeps who goes on
    // to a next round already grouped.
    struct KeptSheet {
        QList<HeatRow> rows;
        SortOrder order = SortOrder::HeatAndLane;
        bool placesByHand = false;
        QList<qint64> redMarks;
    };
    KeptSheet keepSheet() const;
    void restoreSheet(const KeptSheet &kept);
    // An edit that changes who goes on to a next round grouped from the qualifiers as they
    // stood is asked first, naming who leaves it and who comes in (one heat of several: as the
    // round ranked afresh would admit). true: go on; false: the operator kept it as it was, or
    // it could not be worked out (out says why).
    bool confirmQualifierChange(const KeptSheet &before, EditOutcome &out);
    // Writes the edit when it may stand (confirmQualifierChange), else puts the rows back.
    void writeEdit(const KeptSheet &before, EditOutcome &out);
    HeatLayout m_layout;
    std::optional<RoundKey> m_next; // the round after the one shown, below the final
    bool m_nextRan = false;         // it has run: its qualifiers stand
    PlacePointsSetup m_points;
    int m_unfinishedSubEvents = 0;
    bool m_placesByHand = false;
    QList<qint64> m_redMarks;
    // ---- end of typing results

    // ---- Finishing a heat (cmdSub, "编排 完成") ----
public:
    // What finishing needs of its caller: whether the meet publishes its results online (it has
    // a web code), and the no-show handling that bars athletes from their later rounds (called
    // with the action's name; non-zero stops finishing).
    struct FinishRequest {
        bool webCode = false;
        std::function<int(const QString &action)> handleNoShows;
    };
    struct FinishOutcome {
        enum class Kind {
            Refused,    // a check or the operator stopped it; nothing written
            Unchanged,  // a finished heat finished again without a change (JZ may be set)
            Finished,
            Failed      // the statements did not stand: nothing written (error says why)
        };
        Kind kind = Kind::Refused;
        QString error;
        qint64 select = 0;            // the first tied row the operator chose to correct
        // The finished list: the heat stays shown with a new snapshot, and its round's "综合"
        // left the heat items when it was reopened. Any other list: the heat left them.
        bool stays = false;
        bool allHeatsReopened = false;
        bool ok() const { return kind == Kind::Finished || kind == Kind::Unchanged; }
    };
    // Finishes the heat shown (the whole round for "综合"): the checks, then its state, the
    // round's overall heat, a combined total its sub-event changed, the certificate and changed
    // marks, all in one batch.
    FinishOutcome finishHeat(const FinishRequest &request);
    // Whether any row differs from the snapshot in any of the fields (result, pos, mpos, isQq,
    // point, score, isDJ, isJL, pp, Remark when none are given). Rows are paired by athlete;
    // an athlete on one side only is a change.
    bool ResultsChanged(const QStringList &fields = {}) const;
    // The checks before anything leaves the heat (ranked, ties looked at, qualifiers grouped);
    // nextRoundOnly: ranking and grouping only. true: stopped (the note was shown; *select:
    // the tied row to correct, *error: a failure to report).
    bool stopsBeforeLeaving(bool nextRoundOnly, qint64 *select = nullptr, QString *error = nullptr);
    // ---- end of finishing a heat
};
