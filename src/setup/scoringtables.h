// The scoring-table tab of the event catalogue as plain logic: the list of individual events,
// and the custom table of one event (tb_comCF) as the table grid edits it: typed and pasted
// rows, the checks, and the verbs of the four buttons. The page (setup/ui/scoringtablepage.h)
// only maps widgets to these calls.
#pragma once
#include "meetdb/rules/resultmask.h"
#include "meetdb/rules/roundkey.h"
#include "meetdb/standingschange.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class DataAccess;

// An individual track or field event of the catalogue as the scoring-table list shows it.
struct ScoreEvent {
    int evID = 0;
    QString kind;   // tb_evID.TF: "径赛" or "田赛"
    QString sex;    // "男子", "女子", "混合"
    QString name;
    QString remark;
    QString RF;
    bool reversed = false; // tb_evID.bm
    bool zdCS = false;     // its custom table is in use
    bool CSE = false;      // it has standard tables

    bool isTrack() const { return kind == QStringLiteral("径赛"); }
    // The list's text: the name, with the remark in brackets when there is one.
    QString listName() const;
    // Times win small; a reversed event turns that round.
    bool smallerWins() const { return ResultMask::direction(kind, reversed) == ResultMask::Better::Smaller; }
};

namespace ScoringTables {

// Every individual event (not a team event), by kind and evID.
QList<ScoreEvent> ListScoreEvents(DataAccess &da);

// The points a user may give a row: rounded to two places, from 0.001 to 1500; nullopt
// otherwise (and for text that is no number). "。" counts as the decimal point.
std::optional<double> pointsOf(const QString &typed);
inline const QString PointsRangeMessage = QStringLiteral("得分范围：1～1500，请重新输入！");

// The first row whose points do not fall below the row above it, in table order (best
// result first): its index and the reason ("比上一行高", "与上一行相同"); -1 when the
// points fall all the way.
struct TableCheck {
    int row = -1;
    QString reason;
    bool ok() const { return row < 0; }
};
TableCheck checkPoints(const QList<double> &points);

// One line of a pasted table: the result and, when the line had a second part, its points.
struct PastedLine {
    QString result;
    QString points;
};
// Lines of clipboard text: tabs read as blanks, "：" and ";" as ":", runs of blanks as one;
// a line whose result has no digit other than 0 before its first other character is skipped.
QList<PastedLine> parsePaste(const QString &text);

// The combined events whose sub-events the custom table of evID scores, as "sex name".
QStringList tableUsers(DataAccess &da, int evID);
// Asks before a custom table in use by combined events is stopped or emptied; on Yes their
// sub-events fall back to the standard table (zdBZ 0) when the event has one, else are marked
// as waiting for the custom table (zdBZ 2). True when the action may go on. The writes join
// the caller's batch.
bool ListTableUsers(DataAccess &da, int evID, const QString &action);
// Its two halves: the question (true when nobody uses the table or the operator said Yes) and
// the sub-events' fall-back, written in the caller's batch (false and *error when it failed).
bool askTableUsers(DataAccess &da, int evID, const QString &action);
bool releaseTableUsers(DataAccess &da, int evID, QString *error = nullptr);
inline const QString StopAction = QStringLiteral("停用该“自定义查分表”");
inline const QString DeleteAllAction = QStringLiteral("删除该“自定义查分表”的所有行");

} // namespace ScoringTables

// The custom table of one event as the grid shows it: rows from the best result to the worst,
// each stored at once when typed; pasted rows wait for use().
//
// The table scores the sub-events that name it (their points, their combined totals): every
// change of its rows or of its use is made through the standings keeper, which scores those
// sub-event rounds again from the table as it then stands and works their totals out, asking
// first when a finished round would change; No leaves the table as it was.
class CustomScoreTable {
public:
    struct Row {
        QString result;
        QString points;   // as shown ("849.5"); may be empty or any text on a pasted row
        bool stored = false;
    };

    CustomScoreTable(DataAccess &da, const ScoreEvent &event);

    // The standings keeper the program binds in, and the folder of the standard tables a
    // sub-event falls back to; without a keeper a change is made alone.
    void setStandingsKeeper(StandingsChanger keeper, const QString &tablesFolder);

    const ScoreEvent &event() const { return m_event; }
    const QList<Row> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    bool pastePending() const { return m_pastePending; }

    // Reads the stored rows; pending pasted rows are dropped.
    bool load();

    enum class Edit { Unchanged, Refused, Saved, Added };
    // A result typed into a row; row count() is the add line. Refused edits keep the old text
    // (the boxes say why).
    Edit editResult(int row, const QString &typed);
    // Points typed into a data row.
    Edit editPoints(int row, const QString &typed);
    // Adds the lines of pasted text at the end; their points only when the cursor stands in
    // the result column. The number of rows added.
    int paste(const QString &text, bool intoResultColumn);

    // 启用: pasted rows are checked as a whole, then replace the stored table in one batch;
    // the table goes into use when its points fall from row to row. cursorRow: the row the
    // grid should show (a refused row, or the row a failed check names), -1 for none.
    struct UseOutcome {
        bool stored = false;
        bool inUse = false;
        int cursorRow = -1;
    };
    UseOutcome use();
    // 停用, after the users of the table agreed.
    bool stop();
    // 删除所有行, asked twice.
    bool deleteAll();
    // 删除当前行, asked once.
    bool deleteRow(int row);

    // The check of the rows as they stand; a failure is shown and its row given.
    bool CheckScoreTable(int *cursorRow = nullptr) const;

    // The sub-event rounds this table scores (zdBZ 1; with waiting also those that wait for
    // it, zdBZ 2), in every group, then their combined totals.
    std::optional<QList<RoundKey>> scoredRounds(bool waiting, QString *error = nullptr) const;

private:
    bool resultTaken(const QString &result, int exceptRow) const;
    bool pointsTaken(double points, int exceptRow) const;
    bool insertRow(const QString &result, double points, QString *error);
    bool normalisePasted(int *cursorRow);
    QList<double> pointsInOrder() const;
    // "男子跳远": the table's event as a question names it.
    QString eventName() const;
    // A change of the table stored in one batch, through the keeper when sub-event rounds are
    // scored by it; false when declined or failed (the failure shown, titled step).
    bool storeChange(const QString &action, const QString &step, bool waiting, const std::function<bool(QString *)> &write);

    DataAccess &m_da;
    ScoreEvent m_event;
    ResultMask m_mask;
    QList<Row> m_rows;
    bool m_pastePending = false;
    StandingsChanger m_keeper;
    QString m_tablesFolder;
};
