/*
 * Keeps the user-defined tables that turn an event's result into points in tb_comCF, and the flags
 * that say which sub-events score by them. The free functions read and check points, parse pasted
 * text, and ask about and release the combined events using a table. CustomScoreTable holds one
 * event's rows in memory: load() fills them, paste() adds unstored ones, and use() checks the
 * table and switches it on. Its database writes go through storeChange(), which first lists the
 * rounds already scored by the table, so that the write and the new scoring go together; the rows
 * in memory change after it succeeds.
 */
#include "setup/scoringtables.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "core/msgbox.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// The limits are compared after rounding to two places, so the lowest points that pass are 0.01.
constexpr double kScorePointsMin = 0.001;
constexpr double kScorePointsMax = 1500;
// Points are kept to two places: two values closer than this are the same points.
constexpr double kScorePointsSame = 0.001;

// The float is precise enough here: near 1500 its steps are about 0.0001, so two decimals survive.
// editPoints compares this text to see whether anything changed, so cells and typed values must
// both be written by it.
QString scorePointsText(double points)
{
    return FormatNum2(static_cast<float>(points), false);
}

// The points of a pasted or shown cell; nullopt for text that is no number.
std::optional<double> scoreCellNumber(const QString &text)
{
    QString t = text.trimmed();
    t.replace(QStringLiteral("。"), QStringLiteral("."));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return std::round(v * 100) / 100;
}

// The second button, No, is the default, so pressing Enter at once changes nothing.
bool askScoreTableYesNo(const QString &prompt)
{
    return MsgBoxEx(prompt, MsgYesNo + MsgQuestion + MsgDefaultButton2, MsgTitleNote) == MsgYes;
}

} // namespace

QString ScoreEvent::listName() const
{
    return remark.isEmpty() ? name : name + QStringLiteral("(") + remark + QStringLiteral(")");
}

namespace ScoringTables {

// Takes the track and field events whose mltperson is 0 or null, sorted by kind and then number. A
// failed read gives an empty list, the same as no events.
QList<ScoreEvent> ListScoreEvents(DataAccess &da)
{
    QList<ScoreEvent> events;
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT evID, TF, sex, event, remark, RF, bm, zdCS, CSE FROM tb_evID"
        " WHERE COALESCE(mltperson, 0) = 0 AND TF IN ('径赛', '田赛') ORDER BY TF, evID"));
    if (!rs)
        return events;
    for (; !rs->Eof(); rs->MoveNext()) {
        ScoreEvent e;
        e.evID = rs->value(QStringLiteral("evID")).toInt();
        e.kind = rs->text(QStringLiteral("TF"));
        e.sex = rs->text(QStringLiteral("sex"));
        e.name = rs->text(QStringLiteral("event"));
        e.remark = rs->text(QStringLiteral("remark"));
        e.RF = rs->text(QStringLiteral("RF"));
        e.reversed = rs->value(QStringLiteral("bm")).toInt() == 1;
        e.zdCS = rs->value(QStringLiteral("zdCS")).toInt() == 1;
        e.CSE = rs->value(QStringLiteral("CSE")).toInt() == 1;
        events.append(e);
    }
    return events;
}

// The range is checked on the rounded value: "0.004" becomes 0 and is refused, while "1500.004"
// becomes 1500 and passes.
std::optional<double> pointsOf(const QString &typed)
{
    const std::optional<double> v = scoreCellNumber(typed);
    if (!v || *v < kScorePointsMin || *v > kScorePointsMax)
        return std::nullopt;
    return v;
}

// Expects the points from the best result to the worst and wants each at least 0.001 below the one
// before. The row returned is the lower of the two compared, counted from 0: 800, 790, 795 gives
// row 2 as higher, and 800, 800 gives row 1 as equal. A list of fewer than two points has nothing
// to compare and passes.
TableCheck checkPoints(const QList<double> &points)
{
    for (int i = 1; i < points.size(); ++i) {
        // Half the tolerance keeps floating-point noise between equal points from being reported
        // as a rise; such a pair falls through to the next test and is reported as equal.
        if (points[i] > points[i - 1] + kScorePointsSame / 2)
            return {i, QStringLiteral("比上一行高")};
        if (points[i - 1] - points[i] < kScorePointsSame)
            return {i, QStringLiteral("与上一行相同")};
    }
    return {};
}

QList<PastedLine> parsePaste(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    t.replace(QStringLiteral("："), QStringLiteral(":"));
    t.replace(QLatin1Char(';'), QLatin1Char(':'));
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    t.replace(blanks, QStringLiteral(" "));
    static const QRegularExpression lineBreaks(QStringLiteral("\r\n|\r|\n"));
    QList<PastedLine> lines;
    for (const QString &raw : t.split(lineBreaks)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char(' '));
        PastedLine l{parts.value(0), parts.value(1)};
        // Drops lines whose first column has no numeric value, or the value 0.
        if (l.result.isEmpty() || ResultMask::plainNumber(l.result) == 0)
            continue;
        lines.append(l);
    }
    return lines;
}

// Names each combined event once, even when several of its sub-events score by this table. Only
// zdBZ = 1 counts; sub-events waiting for the table (zdBZ = 2) are left out.
QStringList tableUsers(DataAccess &da, int evID)
{
    QStringList users;
    // The table that scores a sub-event is named by SSevID: after the sub-event moved to a
    // group's own event, the old event's table goes on scoring it.
    auto rs = da.OpenRs(QStringLiteral("SELECT DISTINCT V.evID, V.sex, V.event FROM tb_comsubevent S"
                                       " INNER JOIN tb_evID V ON V.evID = S.evID"
                                       " WHERE S.SSevID = :ev AND S.zdBZ = 1 ORDER BY V.evID"),
                        {}, {}, {{QStringLiteral("ev"), evID}});
    if (!rs)
        return users;
    for (; !rs->Eof(); rs->MoveNext())
        users.append(rs->text(QStringLiteral("sex")) + QLatin1Char(' ') + rs->text(QStringLiteral("event")));
    return users;
}

// True means go ahead, which is also the answer, without a box, when no combined event uses the
// table. Call it before releaseTableUsers: after that no row has zdBZ = 1 and there would be
// nobody to name.
bool askTableUsers(DataAccess &da, int evID, const QString &action)
{
    const QStringList users = tableUsers(da, evID);
    if (users.isEmpty())
        return true;
    QString prompt = QStringLiteral("该“自定义查分表”已被以下全能项目使用：") + MsgBr2;
    for (const QString &user : users)
        prompt += QLatin1Char('\t') + user + MsgBr2;
    prompt += action + QStringLiteral("，将影响到这些全能项目！") + MsgBr2 + QStringLiteral("确定 ") + action
        + QStringLiteral(" 吗？");
    return askScoreTableYesNo(prompt);
}

// Takes the sub-events off the table. Where the event's CSE is 1 they go to zdBZ 0; otherwise they
// go to 2, the waiting state, from which use() brings them back to 1 once the table is valid
// again. Those set to 0 are not picked up by use().
bool releaseTableUsers(DataAccess &da, int evID, QString *error)
{
    const SqlBinds ev{{QStringLiteral("ev"), evID}};
    const std::optional<qint64> standard =
        queryNumber(da, QStringLiteral("SELECT COALESCE(CSE, 0) FROM tb_evID WHERE evID = :ev"), ev);
    if (!standard
        || !da.ExecSql(QStringLiteral("UPDATE tb_comsubevent SET zdBZ = <z> WHERE SSevID = :ev AND zdBZ = 1"),
                       QStringLiteral("z"), *standard == 1 ? QStringLiteral("0") : QStringLiteral("2"), ev))
        return failWith(error, da.lastError().text());
    return true;
}

// Asks and then releases, so it writes as well as asks. False covers both a user who said no and a
// release that failed.
bool ListTableUsers(DataAccess &da, int evID, const QString &action)
{
    return askTableUsers(da, evID, action) && releaseTableUsers(da, evID);
}

} // namespace ScoringTables

CustomScoreTable::CustomScoreTable(DataAccess &da, const ScoreEvent &event)
    : m_da(da), m_event(event), m_mask(event.RF)
{
}

// The keeper works out the standings of rounds that the table has already scored; the folder is
// passed along with each change. storeChange uses both, so set them before the first edit.
void CustomScoreTable::setStandingsKeeper(StandingsChanger keeper, const QString &tablesFolder)
{
    m_keeper = std::move(keeper);
    m_tablesFolder = tablesFolder;
}

QString CustomScoreTable::eventName() const
{
    return m_event.sex + m_event.name;
}

// Lists the rounds whose points come from this table, sub-event rounds first and the combined
// events' totals after them. With waiting set, sub-events at zdBZ 2 count too. An empty list means
// nothing needs new scoring; nullopt means the read failed, and the caller must then not write.
std::optional<QList<RoundKey>> CustomScoreTable::scoredRounds(bool waiting, QString *error) const
{
    // A sub-event round stands on the sub-event's own event with the combined event's number as
    // its round; the total is round 9 of the combined event.
    const QString modes = waiting ? QStringLiteral("1, 2") : QStringLiteral("1");
    QList<RoundKey> rounds;
    // For example, sub-event 5 of combined event 212 is stored as event 1005, round 12, and the
    // total of 212 as event 1212, round 9.
    for (const QString &join : {QStringLiteral("ER.eventID = 1000 + S.subevID AND ER.roundID = S.evID % 100"),
                                QStringLiteral("ER.eventID = 1000 + S.evID AND ER.roundID = 9")}) {
        // gc and t are selected just for the sorting, since a DISTINCT query orders by columns it
        // returns; the loop reads the first three columns.
        auto rs = m_da.OpenRs(QStringLiteral("SELECT DISTINCT ER.gID, ER.eventID, ER.roundID, IFNULL(ER.gcID, 0) AS gc,"
                                             " IFNULL(ER.timeID, 0) AS t FROM tb_ER AS ER INNER JOIN tb_comsubevent AS S ON ")
                                  + join + QStringLiteral(" WHERE S.SSevID = :ev AND S.zdBZ IN (") + modes
                                  + QStringLiteral(") ORDER BY gc, t, ER.gID, ER.eventID, ER.roundID"),
                              {}, {}, {{QStringLiteral("ev"), m_event.evID}});
        if (!rs) {
            failWith(error, m_da.lastError().text());
            return std::nullopt;
        }
        for (; !rs->Eof(); rs->MoveNext())
            rounds << RoundKey{rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt()};
    }
    return rounds;
}

// The way every write of this class to the database goes. Only true means it was stored, so
// callers touch m_rows and m_event after that. A failure shows its reason here; any other outcome
// that is not Done returns false without a box from this method.
bool CustomScoreTable::storeChange(const QString &action, const QString &step, bool waiting,
                                   const std::function<bool(QString *)> &write)
{
    QString why;
    // The rounds must be listed before write runs: releasing the table moves zdBZ away from 1, and
    // the query would then no longer find the rounds that have to be scored anew.
    const std::optional<QList<RoundKey>> rounds = scoredRounds(waiting, &why);
    StandingsChangeOutcome outcome = StandingsChangeOutcome::Failed;
    if (rounds) {
        StandingsChange change;
        change.action = action;
        change.kind = StandingsChange::Kind::Tables;
        change.rounds = *rounds;
        change.tablesFolder = m_tablesFolder;
        // The lambda holds write by reference, so the change must be run before storeChange
        // returns.
        change.change = [&write](bool, QString *error) { return write(error); };
        // No sub-event is scored by the table: nothing to work out, nothing to ask.
        outcome = makeStandingsChange(m_da, rounds->isEmpty() ? StandingsChanger() : m_keeper, change, &why);
    }
    if (outcome == StandingsChangeOutcome::Failed)
        MsgBoxEx(QStringLiteral("保存失败，查分表未作改动。") + MsgBr2 + why, MsgCritical, step);
    return outcome == StandingsChangeOutcome::Done;
}

// Replaces the rows in memory with the stored ones, so pasted rows not yet stored are lost. After
// a failed read the table is left empty.
bool CustomScoreTable::load()
{
    m_rows.clear();
    m_pastePending = false;
    // Fixed-width results of one mask sort as their values: best first.
    const QString order = m_event.smallerWins() ? QStringLiteral("ASC") : QStringLiteral("DESC");
    auto rs = m_da.OpenRs(QStringLiteral("SELECT sCJ, cDF FROM tb_comCF WHERE evID = :ev ORDER BY sCJ ") + order, {}, {},
                          {{QStringLiteral("ev"), m_event.evID}});
    if (!rs) {
        MsgBoxEx(m_da.lastError().text(), MsgCritical, QStringLiteral("自定义查分表"));
        return false;
    }
    for (; !rs->Eof(); rs->MoveNext())
        m_rows.append({rs->text(0), scorePointsText(rs->value(1).toDouble()), true});
    return true;
}

// Compares the texts, so the result must already be in the mask's form. An exceptRow of -1 leaves
// no row out.
bool CustomScoreTable::resultTaken(const QString &result, int exceptRow) const
{
    for (int i = 0; i < count(); ++i)
        if (i != exceptRow && m_rows[i].result == result)
            return true;
    return false;
}

// Compares numbers, not texts, so "800" and "800.00" are the same points. Cells that hold no
// number are passed over.
bool CustomScoreTable::pointsTaken(double points, int exceptRow) const
{
    for (int i = 0; i < count(); ++i) {
        const std::optional<double> other = scoreCellNumber(m_rows[i].points);
        if (i != exceptRow && other && std::abs(*other - points) < kScorePointsSame)
            return true;
    }
    return false;
}

// Stores the result twice: as text in sCJ, by which rows are found and sorted, and as a plain
// number in lCJ. It leaves m_rows alone; the caller updates it once the whole change has gone
// through.
bool CustomScoreTable::insertRow(const QString &result, double points, QString *error)
{
    if (m_da.ExecSql(QStringLiteral("INSERT INTO tb_comCF (evID, sCJ, lCJ, cDF) VALUES (:ev, :s, :l, :p)"), {}, {},
                     {{QStringLiteral("ev"), m_event.evID}, {QStringLiteral("s"), result},
                      {QStringLiteral("l"), ResultMask::plainNumber(result)}, {QStringLiteral("p"), points}}))
        return true;
    return failWith(error, m_da.lastError().text());
}

// Handles three cases: a row at or past count() is the blank line below the table and adds a row,
// a pasted row is inserted for the first time, and a stored row has its result replaced. row must
// not be negative. On Refused the rows in memory are as they were.
CustomScoreTable::Edit CustomScoreTable::editResult(int row, const QString &typed)
{
    const bool addLine = row >= count();
    const QString old = addLine ? QString() : m_rows[row].result;
    const QString result = m_mask.normalise(typed);
    // On the blank line old is empty, so leaving the cell without typing a result counts as
    // Unchanged and not as Refused.
    if (result == old)
        return Edit::Unchanged;
    // A bare mask, or text that lost the mask's shape, is never stored.
    if (result.isEmpty() || !m_mask.fits(result))
        return Edit::Refused;
    if (resultTaken(result, addLine ? -1 : row)) {
        MsgBoxEx(QStringLiteral("成绩：") + result + QStringLiteral(" 已在查分表里面存在！") + MsgBr2
                     + QStringLiteral("请重新输入。"),
                 MsgInformation, MsgTitleNote);
        return Edit::Refused;
    }
    const QString step = QStringLiteral("自定义查分表");
    const auto added = [&](double points) {
        return QStringLiteral("在 %1 的自定义查分表中增加 成绩 %2（%3 分）").arg(eventName(), result, scorePointsText(points));
    };
    if (addLine) {
        const std::optional<double> previous = count() > 0 ? scoreCellNumber(m_rows.last().points) : std::nullopt;
        // A new line continues the table one point below the last row: after 800 it starts at 799.
        // When the last row has 1 point or less, or there is none, it starts at 0, which
        // editPoints would not accept as typed input.
        const double points = previous && *previous > 1 ? *previous - 1 : 0;
        if (!storeChange(added(points), step, false, [&](QString *why) { return insertRow(result, points, why); }))
            return Edit::Refused;
        m_rows.append({result, scorePointsText(points), true});
        return Edit::Added;
    }
    Row &r = m_rows[row];
    if (!r.stored) {
        // A pasted row keeps the points it came with when they are sound; else it starts at 0.
        const std::optional<double> pasted = ScoringTables::pointsOf(r.points);
        const double points = pasted && !pointsTaken(*pasted, row) ? *pasted : 0;
        if (!storeChange(added(points), step, false, [&](QString *why) { return insertRow(result, points, why); }))
            return Edit::Refused;
        r = {result, scorePointsText(points), true};
        return Edit::Saved;
    }
    // The stored row is found by its old text, since event and result together identify it. That
    // is why a duplicate result was refused above, and why r.result is replaced only after the
    // update.
    const QString action = QStringLiteral("将 %1 自定义查分表中的成绩 %2 改为 %3").arg(eventName(), old, result);
    if (!storeChange(action, step, false, [&](QString *why) {
            return m_da.ExecSql(QStringLiteral("UPDATE tb_comCF SET sCJ = :s, lCJ = :l WHERE evID = :ev AND sCJ = :old"), {}, {},
                                {{QStringLiteral("s"), result}, {QStringLiteral("l"), ResultMask::plainNumber(result)},
                                 {QStringLiteral("ev"), m_event.evID}, {QStringLiteral("old"), old}})
                   || failWith(why, m_da.lastError().text());
        }))
        return Edit::Refused;
    r.result = result;
    return Edit::Saved;
}

// Works on existing rows only; unlike editResult it cannot add one. The new points must be in
// range and not held by another row, but whether they fall in step with the results is left to
// use().
CustomScoreTable::Edit CustomScoreTable::editPoints(int row, const QString &typed)
{
    if (row < 0 || row >= count())
        return Edit::Refused;
    Row &r = m_rows[row];
    const std::optional<double> points = ScoringTables::pointsOf(typed);
    if (!points) {
        MsgBoxEx(ScoringTables::PointsRangeMessage, MsgInformation, MsgTitleNote);
        return Edit::Refused;
    }
    const QString text = scorePointsText(*points);
    if (text == r.points)
        return Edit::Unchanged;
    if (pointsTaken(*points, row)) {
        MsgBoxEx(QStringLiteral("得分：") + text + QStringLiteral(" 已在查分表里，请重新输入！"), MsgInformation, MsgTitleNote);
        return Edit::Refused;
    }
    const QString action = QStringLiteral("将 %1 自定义查分表中成绩 %2 的得分由 %3 改为 %4").arg(eventName(), r.result, r.points, text);
    // A pasted row that is not yet stored skips the database: its points change in memory and are
    // written when its result is edited or use() stores the table.
    if (r.stored && !storeChange(action, QStringLiteral("自定义查分表"), false, [&](QString *why) {
            return m_da.ExecSql(QStringLiteral("UPDATE tb_comCF SET cDF = :p WHERE evID = :ev AND sCJ = :s"), {}, {},
                                {{QStringLiteral("p"), *points}, {QStringLiteral("ev"), m_event.evID},
                                 {QStringLiteral("s"), r.result}})
                   || failWith(why, m_da.lastError().text());
        }))
        return Edit::Refused;
    r.points = text;
    return Edit::Saved;
}

// Adds the lines below the rows already there and returns how many came in. Nothing is written
// yet: m_pastePending makes use() check and store the whole table. When the paste did not start in
// the result column, the points are left blank.
int CustomScoreTable::paste(const QString &text, bool intoResultColumn)
{
    const QList<ScoringTables::PastedLine> lines = ScoringTables::parsePaste(text);
    for (const ScoringTables::PastedLine &line : lines)
        m_rows.append({line.result, intoResultColumn ? line.points : QString(), false});
    if (!lines.isEmpty())
        m_pastePending = true;
    return int(lines.size());
}

// The pasted table brought into the shape it is stored in: rows without a result or points
// dropped, results fitted to the mask, rows sorted by points from the highest. A result or
// points that appear twice, anywhere in the table, refuse it, as does a result the mask cannot
// hold or points out of range: a stored table never loses a row to a failed insert.
bool CustomScoreTable::normalisePasted(int *cursorRow)
{
    // Runs from the end because removeAt shifts the rows after it. Stored rows go through the same
    // test as pasted ones.
    for (int i = count() - 1; i >= 0; --i) {
        Row &r = m_rows[i];
        if (r.result.trimmed().isEmpty() || r.points.trimmed().isEmpty() || ResultMask::plainNumber(r.result) == 0)
            m_rows.removeAt(i);
    }
    // The fitted text is taken only when it keeps the numeric value. Otherwise the pasted text
    // stays as it was, so that the check below can refuse it and show the user what was pasted.
    for (Row &r : m_rows) {
        const QString fitted = m_mask.fit(r.result.trimmed());
        if (m_mask.fits(fitted) && ResultMask::plainNumber(fitted) == ResultMask::plainNumber(r.result))
            r.result = fitted;
    }
    // Points that cannot be read count as -1 and sink to the end, where the range check below
    // refuses them.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) {
        return scoreCellNumber(a.points).value_or(-1) > scoreCellNumber(b.points).value_or(-1);
    });
    // cursorRow follows the row being checked, so a refusal leaves it on the row at fault, and -1
    // at the end means none. The pointer must not be null. The sorting and dropping done so far
    // stay in m_rows even after a refusal.
    QSet<QString> results;
    for (int i = 0; i < count(); ++i) {
        const Row &r = m_rows[i];
        *cursorRow = i;
        if (!m_mask.fits(r.result)) {
            MsgBoxEx(QStringLiteral("成绩查分表中，成绩：") + r.result + QStringLiteral(" 不符合成绩格式 ") + m_mask.text()
                         + QStringLiteral("！"),
                     MsgOkOnly, QStringLiteral("不能启用"));
            return false;
        }
        if (results.contains(r.result)) {
            MsgBoxEx(QStringLiteral("成绩查分表中，成绩：") + r.result + QStringLiteral(" 多次出现！"), MsgOkOnly,
                     QStringLiteral("不能启用"));
            return false;
        }
        results.insert(r.result);
        const std::optional<double> points = ScoringTables::pointsOf(r.points);
        if (!points) {
            MsgBoxEx(QStringLiteral("成绩查分表中，成绩：") + r.result + QStringLiteral(" 的") + ScoringTables::PointsRangeMessage,
                     MsgOkOnly, QStringLiteral("不能启用"));
            return false;
        }
        // Sorted from the highest, equal points are neighbours, so looking at the row before is
        // enough: 800 after 800 differs by 0 and is refused, 799.99 after 800 passes.
        if (i > 0 && scoreCellNumber(m_rows[i - 1].points).value_or(-1) - *points < kScorePointsSame) {
            MsgBoxEx(QStringLiteral("成绩查分表中，得分：") + scorePointsText(*points) + QStringLiteral(" 多次出现！"), MsgOkOnly,
                     QStringLiteral("不能启用"));
            return false;
        }
    }
    *cursorRow = -1;
    return true;
}

// Orders a copy by result, best first, whatever order the grid shows, so that checkPoints sees
// whether a better result earns more. Where smaller wins, 10.50 with 790 and 10.60 with 800 give
// 790, 800, which is refused as rising. Unreadable points count as 0.
QList<double> CustomScoreTable::pointsInOrder() const
{
    QList<Row> ordered = m_rows;
    const bool smaller = m_event.smallerWins();
    std::stable_sort(ordered.begin(), ordered.end(),
                     [smaller](const Row &a, const Row &b) { return smaller ? a.result < b.result : a.result > b.result; });
    QList<double> points;
    for (const Row &r : ordered)
        points.append(scoreCellNumber(r.points).value_or(0));
    return points;
}

// Checks and stores a pasted table, then switches it on if its points fall with the results. A
// paste that cannot be normalised stops before any write, with the row at fault in cursorRow.
// Otherwise stored and inUse are separate answers: a table in the wrong order ends with stored
// true and inUse false.
CustomScoreTable::UseOutcome CustomScoreTable::use()
{
    UseOutcome outcome;
    if (m_pastePending && !normalisePasted(&outcome.cursorRow))
        return outcome;
    const bool valid = ScoringTables::checkPoints(pointsInOrder()).ok();
    const SqlBinds ev{{QStringLiteral("ev"), m_event.evID}};
    const auto write = [&](QString *why) {
        bool ok = true;
        // After a paste the whole table is replaced, including rows that were stored before.
        // Without one the rows are already in tb_comCF, since single edits write at once. Reading
        // pointsOf without a test relies on normalisePasted having accepted each row.
        if (m_pastePending) {
            ok = m_da.ExecSql(QStringLiteral("DELETE FROM tb_comCF WHERE evID = :ev"), {}, {}, ev);
            for (const Row &r : std::as_const(m_rows))
                ok = ok && insertRow(r.result, *ScoringTables::pointsOf(r.points), why);
        }
        ok = ok
             && m_da.ExecSql(QStringLiteral("UPDATE tb_evID SET zdCS = <z> WHERE evID = :ev"), QStringLiteral("z"),
                             valid ? QStringLiteral("1") : QStringLiteral("0"), ev);
        // Only a valid table takes up the waiting sub-events, which is why the same flag is passed
        // to storeChange as waiting: their rounds are then scored anew along with the others.
        if (ok && valid)
            ok = m_da.ExecSql(QStringLiteral("UPDATE tb_comsubevent SET zdBZ = 1 WHERE SSevID = :ev AND zdBZ = 2"), {}, {}, ev);
        return ok || failWith(why, m_da.lastError().text());
    };
    // A valid table scores the sub-events that waited for it too.
    if (!storeChange(QStringLiteral("启用 %1 的自定义查分表").arg(eventName()), QStringLiteral("启用自定义查分表"), valid, write))
        return outcome;
    outcome.stored = true;
    m_event.zdCS = valid;
    // Reloading marks the rows as stored, clears the pending paste and puts them in order of
    // result. CheckScoreTable below goes by the grid's order, so it needs this to find the right
    // row.
    load();
    outcome.inUse = valid;
    // A table whose points do not fall is kept, but not used: the box shows the row at fault.
    if (!valid)
        CheckScoreTable(&outcome.cursorRow);
    return outcome;
}

// Switches the table off but keeps its rows, so use() can switch it on again. The question comes
// before storeChange, while the users still have zdBZ = 1; releasing them and clearing zdCS then
// form one change.
bool CustomScoreTable::stop()
{
    if (!ScoringTables::askTableUsers(m_da, m_event.evID, ScoringTables::StopAction))
        return false;
    const auto write = [&](QString *why) {
        return ScoringTables::releaseTableUsers(m_da, m_event.evID, why)
               && (m_da.ExecSql(QStringLiteral("UPDATE tb_evID SET zdCS = 0 WHERE evID = :ev"), {}, {},
                                {{QStringLiteral("ev"), m_event.evID}})
                   || failWith(why, m_da.lastError().text()));
    };
    if (!storeChange(QStringLiteral("停用 %1 的自定义查分表").arg(eventName()), QStringLiteral("停用自定义查分表"), false, write))
        return false;
    m_event.zdCS = false;
    return true;
}

// Asks once about the rows and, if combined events use the table, a second time naming them.
// Releasing the users, deleting the rows and clearing zdCS are one change; pasted rows not yet
// stored are dropped from memory with the rest.
bool CustomScoreTable::deleteAll()
{
    if (!askScoreTableYesNo(QStringLiteral("确定删除“自定义”查分表的所有行吗？"))
        || !ScoringTables::askTableUsers(m_da, m_event.evID, ScoringTables::DeleteAllAction))
        return false;
    const SqlBinds ev{{QStringLiteral("ev"), m_event.evID}};
    const auto write = [&](QString *why) {
        return ScoringTables::releaseTableUsers(m_da, m_event.evID, why)
               && ((m_da.ExecSql(QStringLiteral("DELETE FROM tb_comCF WHERE evID = :ev"), {}, {}, ev)
                    && m_da.ExecSql(QStringLiteral("UPDATE tb_evID SET zdCS = 0 WHERE evID = :ev"), {}, {}, ev))
                   || failWith(why, m_da.lastError().text()));
    };
    if (!storeChange(QStringLiteral("删除 %1 自定义查分表的所有行").arg(eventName()), QStringLiteral("删除自定义查分表"), false, write))
        return false;
    m_event.zdCS = false;
    m_rows.clear();
    m_pastePending = false;
    return true;
}

// A stored row is deleted in the database first and leaves m_rows only when that succeeded; a
// pasted row not yet stored just leaves m_rows. The table's users are not released, so rounds they
// have scored go through storeChange with the row gone.
bool CustomScoreTable::deleteRow(int row)
{
    if (row < 0 || row >= count() || !askScoreTableYesNo(QStringLiteral("确定删除“自定义”查分表的当前行吗？")))
        return false;
    if (m_rows[row].stored) {
        const QString result = m_rows[row].result;
        const auto write = [&](QString *why) {
            return m_da.ExecSql(QStringLiteral("DELETE FROM tb_comCF WHERE evID = :ev AND sCJ = :s"), {}, {},
                                {{QStringLiteral("ev"), m_event.evID}, {QStringLiteral("s"), result}})
                   || failWith(why, m_da.lastError().text());
        };
        if (!storeChange(QStringLiteral("删除 %1 自定义查分表中的成绩 %2").arg(eventName(), result), QStringLiteral("删除当前行"),
                         false, write))
            return false;
    }
    m_rows.removeAt(row);
    return true;
}

// Checks the points in the order the grid shows, unlike pointsInOrder, so that the row reported is
// the one the user sees. cursorRow may be null; otherwise it is set whether or not the check
// passes.
bool CustomScoreTable::CheckScoreTable(int *cursorRow) const
{
    QList<double> points;
    for (const Row &r : m_rows)
        points.append(scoreCellNumber(r.points).value_or(0));
    const ScoringTables::TableCheck check = ScoringTables::checkPoints(points);
    if (cursorRow)
        *cursorRow = check.row;
    if (check.ok())
        return true;
    MsgBoxEx(QStringLiteral("该行分数") + check.reason + QStringLiteral("，不合理！") + MsgBr2 + QStringLiteral("请重新设置。"),
             MsgCritical, MsgTitleNote);
    return false;
}
