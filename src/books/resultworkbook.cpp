/*
 * Exports the results of chosen rounds as one worksheet. The selection becomes an SQL condition
 * shared by the readers of rounds, rows and relay runners, while the optional columns are decided
 * from the whole meet. The readers fill one ResultSheetData, whose parts are tied together by a
 * numeric round key, and only when all reads have succeeded is the document begun. Each result is
 * then laid out over the full set of columns and cut down to the shown ones, by the same flags
 * that chose the headings.
 */
#include "books/resultworkbook.h"

#include "books/sheetmarkup.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "results/resulttext.h"
#include "setup/subevents.h"

#include <QHash>
#include <QRegularExpression>
#include <array>
#include <optional>

namespace {

// The columns of the results table, in the order they stand; the optional ones only where the
// meet has something for them.
enum ResultSheetColumn {
    // These values index the cells of a line, the shown flags and resultSheetColumns(), so a new
    // column needs its entry at the same position in that table. RsColumnCount must stay last
    // because it sizes the arrays.
    RsGroup, RsSex, RsEvent, RsRound, RsHeat, RsLane, RsBib, RsName, RsTeam, RsResult, RsWind, RsPlace, RsPoints,
    RsGrade, RsRecord, RsRemark, RsSubPoints, RsIdNo, RsStudentNo, RsCoach, RsColumnCount
};

const std::array<SheetColumn, RsColumnCount> &resultSheetColumns()
{
    static const std::array<SheetColumn, RsColumnCount> columns{{
        {QStringLiteral("组别"), QStringLiteral("2"), false},
        {QStringLiteral("性别"), QStringLiteral("1.0"), false},
        {QStringLiteral("项目"), QStringLiteral("4.0"), false},
        {QStringLiteral("赛次"), QStringLiteral("1.8"), false},
        {QStringLiteral("小组"), QStringLiteral("1.0"), true},
        {QStringLiteral("道次"), QStringLiteral("1.0"), true},
        {QStringLiteral("号码"), QStringLiteral("1.8"), false},
        {QStringLiteral("姓名"), QStringLiteral("2.5"), false},
        {QStringLiteral("单位"), QStringLiteral("3"), false},
        {QStringLiteral("成绩"), QStringLiteral("2.5"), false},
        {QStringLiteral("风速"), QStringLiteral("1.2"), false},
        {QStringLiteral("名次"), QStringLiteral("1.0"), true},
        {QStringLiteral("得分"), QStringLiteral("1.2"), true},
        {QStringLiteral("等级"), QStringLiteral("1"), false},
        {QStringLiteral("纪录"), QStringLiteral("1.3"), false},
        {QStringLiteral("备注"), QStringLiteral("2.5"), false},
        {QStringLiteral("记分"), QStringLiteral("1.5"), true},
        {QStringLiteral("身份证"), QStringLiteral("4.8"), false},
        {QStringLiteral("学籍号"), QStringLiteral("4.8"), false},
        {QStringLiteral("指导教师"), QStringLiteral("2"), false},
    }};
    return columns;
}

// One chosen round.
struct ResultSheetRound {
    // The round key, gID * 1000000 + eventID * 100 + roundID: gID 3, event 12, round 6 gives
    // 3001206. It is unambiguous only while eventID stays below 10000 and roundID below 100. Every
    // query here that builds the key must use the same formula, or the lookups find nothing.
    qint64 gerID = 0;
    QString gName, sex, event, roundName, kind;
    int eventID = 0;
    int roundID = 0;
    bool team = false;
};

// One result row of a round.
struct ResultSheetRow {
    int sgID = 0;
    int LO = 0;
    // For a relay this is the team's own entry, the number its runners refer to through TathID.
    qint64 athID = 0;
    QString name, eTeam, tName, result;
    // pos is the place printed for a listing by heat, mpos the one printed otherwise;
    // resultSheetLines makes an exception for track qualifiers.
    int pos = 0, mpos = 0;
    // score fills the 得分 column; point fills 记分, and only in sub-event rounds.
    double score = 0, point = 0;
    QString isDJ, isJL, remark, idNo, studentNo, isQq, Aff, coach;
};

// A runner of a relay team in a round.
struct ResultSheetMember {
    qint64 athID = 0;
    QString name, idNo, studentNo, coach;
};

// What the sheet needs besides the rows: which optional columns it has and what fills them.
struct ResultSheetData {
    QList<ResultSheetRound> rounds;
    QHash<qint64, QList<ResultSheetRow>> rows;                        // by round key
    // The second half of the key is the team's athID, not a runner's.
    QHash<std::pair<qint64, qint64>, QList<ResultSheetMember>> members; // by round key and entry
    QHash<std::pair<qint64, int>, QString> heatWinds;                  // by round key and heat
    bool anyWind = false, anyIdNo = false, anyStudentNo = false, anyCoach = false, subEventRounds = false;
};

// The selection as a condition on the rounds (alias ER) with its values, in order.
QString resultSheetWhere(const ResultXlsxSelection &s, QVariantList &binds)
{
    // A single round takes precedence over any units. The key is taken apart again: 3001206 gives
    // 3, then 30012 % 10000 = 12, then 6. The values must be bound in the order of the
    // placeholders.
    if (s.gerID != 0) {
        binds << s.gerID / 1000000 << (s.gerID / 100) % 10000 << s.gerID % 100;
        return QStringLiteral("ER.gID = ? AND ER.eventID = ? AND ER.roundID = ?");
    }
    // No round and no units means the whole meet. This also avoids an empty IN list.
    if (s.units.isEmpty())
        return QStringLiteral("1 = 1");
    // Each unit gets its own placeholder, so three units produce "IN (?, ?, ?)".
    for (const int unit : s.units)
        binds << unit;
    return QStringLiteral("ER.gcID IN (") + QStringList(s.units.size(), QStringLiteral("?")).join(QStringLiteral(", "))
           + QLatin1Char(')');
}

// Reads the chosen rounds in the order the sheet will show them, since the export walks
// data.rounds as it stands. The inner joins drop a round whose event or group row is absent, and
// its results then do not appear either.
bool readResultSheetRounds(DataAccess &da, const ResultXlsxSelection &selection, ResultSheetData &data)
{
    QVariantList binds;
    // In the sort below, a men's sub-event round 12 gets 1000 + 400 + 12 = 1412 and so falls in
    // with the rounds of event 1412; the women's counterpart gets 1512. Within that number,
    // sub-events follow the value of roundName, and round 9 is given 100 to put it behind them.
    const QString where = resultSheetWhere(selection, binds);
    // Each sub-event round after the other rounds of its sex, with the combined event whose
    // number it carries, by its place among the sub-events; the combined total last.
    auto rs = da.OpenRs(
        QStringLiteral("SELECT ER.gID * 1000000 + ER.eventID * 100 + ER.roundID, IFNULL(G.gName, ''), IFNULL(ev.sex, ''),"
                       " IFNULL(ev.event, ''), IFNULL(ER.roundName, ''), ER.eventID, ER.roundID, IFNULL(ev.TF, ''),"
                       " IFNULL(ev.mltperson, 0)"
                       " FROM tb_ER AS ER INNER JOIN tb_Event AS E ON E.gID = ER.gID AND E.eventID = ER.eventID"
                       " INNER JOIN tb_Group AS G ON G.gID = E.gID INNER JOIN tb_JBevent AS JB ON JB.eventID = E.eventID"
                       " INNER JOIN tb_evID AS ev ON ev.evID = JB.evID"
                       " WHERE ER.gID > 0 AND (")
            + where
            + QStringLiteral(") ORDER BY ER.gID, CASE ev.sex WHEN '男子' THEN 1 WHEN '女子' THEN 2 ELSE 3 END,"
                             " CASE WHEN ER.roundID < 10 THEN ER.eventID"
                             " ELSE 1000 + CASE WHEN ev.sex = '男子' THEN 400 ELSE 500 END + ER.roundID END,"
                             " CASE WHEN ER.roundID < 9 THEN ER.roundID WHEN ER.roundID > 9 THEN Val(ER.roundName)"
                             " ELSE 100 END, ER.eventID"),
        {}, {}, SqlBinds::positional(binds));
    if (!rs)
        return false;
    for (; !rs->Eof(); rs->MoveNext()) {
        ResultSheetRound r;
        r.gerID = rs->value(0).toLongLong();
        r.gName = rs->text(1);
        r.sex = rs->text(2);
        r.event = rs->text(3);
        r.roundName = rs->text(4);
        r.eventID = rs->value(5).toInt();
        r.roundID = rs->value(6).toInt();
        r.kind = rs->text(7);
        r.team = rs->value(8).toInt() == 1;
        // One round with a slash in its name is enough to bring in the 记分 column for the whole
        // sheet.
        data.subEventRounds = data.subEventRounds || r.roundName.contains(QLatin1Char('/'));
        data.rounds.append(r);
    }
    return true;
}

// Reads the result rows and files them by round key. The query's order survives inside each
// round's list, so byHeatPlace decides here whether rows stand by pos or by mpos.
bool readResultSheetRows(DataAccess &da, const ResultXlsxSelection &selection, bool byHeatPlace, ResultSheetData &data)
{
    QVariantList binds;
    QString where = resultSheetWhere(selection, binds);
    // A heat narrows the selection only together with a single round; with units or the whole meet
    // sgID is ignored. Its value is bound last because its placeholder comes last.
    if (selection.gerID != 0 && selection.sgID > 0) {
        where += QStringLiteral(" AND R.sgID = ?");
        binds << selection.sgID;
    }
    auto rs = da.OpenRs(
        QStringLiteral("SELECT R.gID * 1000000 + R.eventID * 100 + R.roundID, R.sgID, R.LO, R.athID, IFNULL(A.name, ''),"
                       " IFNULL(A.eTeam, ''), IFNULL(T.tName, ''), IFNULL(R.result, ''), IFNULL(R.pos, 0),"
                       " IFNULL(R.mpos, 0), IFNULL(R.score, 0), IFNULL(R.point, 0), IFNULL(R.isDJ, ''), IFNULL(R.isJL, ''),"
                       " IFNULL(R.remark, ''), IFNULL(A.s, ''), IFNULL(A.aNo, ''), IFNULL(R.isQq, ''), IFNULL(R.Aff, ''),"
                       " IFNULL(A.ATeacher, '')"
                       " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
                       " INNER JOIN tb_ER AS ER ON ER.gID = R.gID AND ER.eventID = R.eventID AND ER.roundID = R.roundID"
                       " WHERE ER.gID > 0 AND (")
            + where + QStringLiteral(") ORDER BY R.gID, R.eventID, R.roundID, ")
            + (byHeatPlace ? QStringLiteral("R.pos") : QStringLiteral("R.mpos")) + QStringLiteral(", R.sgID, R.LO"),
        {}, {}, SqlBinds::positional(binds));
    if (!rs)
        return false;
    for (; !rs->Eof(); rs->MoveNext()) {
        ResultSheetRow r;
        r.sgID = rs->value(1).toInt();
        r.LO = rs->value(2).toInt();
        r.athID = rs->value(3).toLongLong();
        r.name = rs->text(4);
        r.eTeam = rs->text(5);
        r.tName = rs->text(6);
        r.result = rs->text(7);
        r.pos = rs->value(8).toInt();
        r.mpos = rs->value(9).toInt();
        r.score = rs->value(10).toDouble();
        r.point = rs->value(11).toDouble();
        r.isDJ = rs->text(12);
        r.isJL = rs->text(13);
        r.remark = rs->text(14);
        r.idNo = rs->text(15);
        r.studentNo = rs->text(16);
        r.isQq = rs->text(17);
        r.Aff = rs->text(18);
        r.coach = rs->text(19);
        data.rows[rs->value(0).toLongLong()].append(r);
    }
    return true;
}

// The runners of the relay teams in the chosen rounds, in leg order.
bool readResultSheetMembers(DataAccess &da, const ResultXlsxSelection &selection, ResultSheetData &data)
{
    QVariantList binds;
    const QString where = resultSheetWhere(selection, binds);
    // The LEFT JOIN keeps a runner who has no athlete row; the empty name is replaced later by the
    // team's. tb_ER is joined because the shared condition speaks of the alias ER.
    auto rs = da.OpenRs(QStringLiteral("SELECT B.gID * 1000000 + B.eventID * 100 + B.roundID, B.TathID, B.athID,"
                                       " IFNULL(A.name, ''), IFNULL(A.s, ''), IFNULL(A.aNo, ''), IFNULL(A.ATeacher, '')"
                                       " FROM tb_BC AS B LEFT JOIN tb_Ath AS A ON A.athID = B.athID"
                                       " INNER JOIN tb_ER AS ER ON ER.gID = B.gID AND ER.eventID = B.eventID"
                                       " AND ER.roundID = B.roundID WHERE (")
                            + where + QStringLiteral(") ORDER BY B.bc"),
                        {}, {}, SqlBinds::positional(binds));
    if (!rs)
        return false;
    for (; !rs->Eof(); rs->MoveNext())
        data.members[{rs->value(0).toLongLong(), rs->value(1).toLongLong()}].append(
            {rs->value(2).toLongLong(), rs->text(3), rs->text(4), rs->text(5), rs->text(6)});
    return true;
}

// The winds of the meet's track heats, and whether its athletes have identity numbers, student
// numbers or coaches: the optional columns stand whenever the meet has them.
bool readResultSheetOptions(DataAccess &da, ResultSheetData &data)
{
    // Reads the winds of the whole meet, not of the selection, so a sheet can have a wind column
    // with no value in it. A stored "+0.0" is passed over like an empty wind.
    auto winds = da.OpenRs(QStringLiteral("SELECT gID * 1000000 + eventID * 100 + roundID, sgID, WH FROM tb_SG"
                                          " WHERE IFNULL(WH, '') <> '' AND WH <> '+0.0' AND eventID % 100 < 50"));
    if (!winds)
        return false;
    for (; !winds->Eof(); winds->MoveNext())
        data.heatWinds.insert({winds->value(0).toLongLong(), winds->value(1).toInt()}, winds->text(2));
    data.anyWind = !data.heatWinds.isEmpty();
    // The three checks come back as one row of 0 or 1 values, whatever the number of athletes.
    auto some = da.OpenRs(QStringLiteral("SELECT EXISTS (SELECT 1 FROM tb_Ath WHERE IFNULL(s, '') <> ''),"
                                         " EXISTS (SELECT 1 FROM tb_Ath WHERE IFNULL(aNo, '') <> ''),"
                                         " EXISTS (SELECT 1 FROM tb_Ath WHERE IFNULL(ATeacher, '') <> '')"));
    if (!some || some->Eof())
        return false;
    data.anyIdNo = some->value(0).toInt() != 0;
    data.anyStudentNo = some->value(1).toInt() != 0;
    data.anyCoach = some->value(2).toInt() != 0;
    return true;
}

// A long jump's wind is the wind of the attempt that gave the result, as the terminal wrote it.
QString attemptWind(const QString &Aff, const QString &result)
{
    // Attempts that cannot be read, or that carry no winds, give an empty wind rather than an
    // error.
    const std::optional<AttemptDetail> detail = readAttempts(Aff, FieldKind::HorizontalJump);
    if (!detail || detail->winds.isEmpty())
        return {};
    bool resultIsNumber = false;
    const double mark = result.trimmed().toDouble(&resultIsNumber);
    for (qsizetype i = 0; i < detail->marks.size(); ++i) {
        const QString attempt = detail->marks.at(i).trimmed();
        bool attemptIsNumber = false;
        const double value = attempt.toDouble(&attemptIsNumber);
        // Numbers are compared as numbers, so a result of "7.2" finds the attempt "7.20"; anything
        // else must match as text. The first match wins when the same distance was jumped twice.
        const bool same = resultIsNumber && attemptIsNumber ? qFuzzyCompare(value, mark) : attempt == result.trimmed();
        if (same) {
            // value(i) gives an empty string when there are fewer winds than marks. A wind of a
            // single character is also taken as none.
            const QString wind = detail->winds.value(i).trimmed();
            return wind.size() > 1 ? wind : QString();
        }
    }
    return {};
}

// Zero becomes an empty cell. The queries turn NULL into 0, so a missing score and a score of zero
// look the same in the sheet.
QString resultSheetNumber(double value)
{
    return value == 0 ? QString() : markupNumber(value);
}

// The rows of one result: one, or one per runner of a relay team that has its runners.
QList<std::array<QString, RsColumnCount>> resultSheetLines(const ResultSheetData &data, const ResultSheetRound &round,
                                                           const ResultSheetRow &row, bool byHeatPlace, int bibDigits)
{
    // Cells start as empty strings, and this one line later serves as the pattern for each runner
    // of a relay.
    std::array<QString, RsColumnCount> line;
    line[RsGroup] = round.gName;
    line[RsSex] = round.sex;
    line[RsEvent] = round.event;
    // Rounds above 9 belong to a combined event, so the sub-event's name replaces the event's; if
    // none is known, the event's name stays.
    if (round.roundID > 9) {
        const QString subEvent = SubEventName(round.eventID, round.roundID);
        if (!subEvent.isEmpty())
            line[RsEvent] = subEvent;
    }
    // Round 9 is the combined total, which has no heat or lane to print.
    const bool total = round.roundID == 9;
    line[RsRound] = total ? QStringLiteral("综合") : round.roundName;
    line[RsHeat] = total ? QString() : QString::number(row.sgID);
    line[RsLane] = total ? QString() : QString::number(row.LO);
    line[RsBib] = FormatAthNo(row.athID, bibDigits);
    // An entry without a personal name, such as a relay team, is shown by its eTeam.
    line[RsName] = row.name.isEmpty() ? row.eTeam : row.name;
    line[RsTeam] = row.tName;
    line[RsResult] = row.result;
    QString wind = data.heatWinds.value({round.gerID, row.sgID});
    // The attempts are consulted only when the heat has no wind of its own. The test looks at
    // round.event, not at the sub-event name that may have been put in the cell.
    if (wind.isEmpty() && round.kind == QStringLiteral("田赛") && round.event.contains(QStringLiteral("跳远")))
        wind = attemptWind(row.Aff, row.result);
    line[RsWind] = wind;
    // A track row marked "Q" prints its heat place even in a sheet ordered by mpos, so the printed
    // places need not rise steadily down the round.
    const bool qualifier = round.kind == QStringLiteral("径赛") && row.isQq == QLatin1String("Q");
    const int place = byHeatPlace || qualifier ? row.pos : row.mpos;
    // Only 1 to 998 are printed as places; 0 and values from 999 up leave the cell empty.
    line[RsPlace] = place > 0 && place < 999 ? QString::number(place) : QString();
    line[RsPoints] = resultSheetNumber(row.score);
    line[RsGrade] = row.isDJ;
    line[RsRecord] = row.isJL;
    line[RsRemark] = row.remark;
    line[RsSubPoints] = round.roundID > 9 ? resultSheetNumber(row.point) : QString();
    line[RsIdNo] = row.idNo;
    line[RsStudentNo] = row.studentNo;
    line[RsCoach] = row.coach;

    const QList<ResultSheetMember> members = round.team ? data.members.value({round.gerID, row.athID}) : QList<ResultSheetMember>();
    // An individual result, or a relay whose runners were not entered, stays a single line with
    // its full score. Returning here also keeps the division below from meeting a zero count.
    if (members.isEmpty())
        return {line};
    // The team's points shared among its runners.
    const QString share = row.score == 0 ? QString() : QString::number(row.score / double(members.size()), 'f', 2);
    QList<std::array<QString, RsColumnCount>> lines;
    for (const ResultSheetMember &m : members) {
        // The copy keeps what the runners have in common, such as result, place and wind; only the
        // personal cells, the points and the remark are replaced.
        std::array<QString, RsColumnCount> runner = line;
        runner[RsBib] = FormatAthNo(m.athID, bibDigits);
        runner[RsName] = m.name.isEmpty() ? row.eTeam : m.name;
        runner[RsIdNo] = m.idNo;
        runner[RsStudentNo] = m.studentNo;
        runner[RsCoach] = m.coach;
        runner[RsPoints] = share;
        // The name cell now holds the runner, so the team's eTeam moves in front of the remark.
        // trim removes the joining space when either part is empty.
        runner[RsRemark] = QStringList{row.eTeam, row.remark}.join(QLatin1Char(' ')).trimmed();
        lines.append(runner);
    }
    return lines;
}

} // namespace

bool titleOrdersByHeatPlace(const QString &title)
{
    // Matches a title that ends in a digit followed by 组: "第2组" orders by heat place, "第2组成绩" does
    // not.
    static const QRegularExpression heat(QStringLiteral("[0-9]组$"));
    return heat.match(title).hasMatch();
}

bool ExportResultXlsx(DocBridge &bridge, AppContext &ctx, DataAccess &da, const QString &target, const QString &title,
                      const ResultXlsxSelection &selection, QString *error)
{
    if (error)
        error->clear();
    bridge.ExportStart = QDateTime::currentDateTime();
    const bool byHeatPlace = titleOrdersByHeatPlace(title);
    ResultSheetData data;
    // The chain stops at the first read that fails, so lastError() still belongs to that read when
    // the message is made.
    if (!readResultSheetMembers(da, selection, data) || !readResultSheetOptions(da, data)
        || !readResultSheetRounds(da, selection, data) || !readResultSheetRows(da, selection, byHeatPlace, data))
        return failWith(error, QStringLiteral("成绩读取失败：") + da.lastError().text());

    // Headings and cells are both filtered by these flags; if the two ever differed, values would
    // slide under the wrong headings. Columns not set below are always shown.
    std::array<bool, RsColumnCount> shown;
    shown.fill(true);
    shown[RsBib] = ctx.BibClothDigits > 0;
    shown[RsWind] = data.anyWind;
    shown[RsSubPoints] = data.subEventRounds;
    shown[RsIdNo] = data.anyIdNo;
    shown[RsStudentNo] = data.anyStudentNo;
    shown[RsCoach] = data.anyCoach;
    QList<SheetColumn> columns;
    for (int c = 0; c < RsColumnCount; ++c)
        if (shown[c])
            columns.append(resultSheetColumns()[c]);

    // The writer callback uses the local data by reference, so it has to run before this function
    // returns. It reads nothing from the database and therefore has no failure of its own to
    // report.
    return MakeMarkupDocument(ctx, bridge, QStringLiteral("X"), target, 1, [&](MarkupWriter &out, QString *) {
        writeSheetHead(out, ctx.CurGameName, title, columns);
        // Rounds are walked in their sorted order and their rows looked up by key, because the
        // hash itself has no usable order. A round without results adds no lines.
        for (const ResultSheetRound &round : std::as_const(data.rounds))
            for (const ResultSheetRow &row : data.rows.value(round.gerID))
                for (const auto &line : resultSheetLines(data, round, row, byHeatPlace, ctx.BibClothDigits)) {
                    QStringList cells;
                    for (int c = 0; c < RsColumnCount; ++c)
                        if (shown[c])
                            cells << line[c];
                    writeSheetRow(out, cells);
                }
        return true;
    }, error);
}
