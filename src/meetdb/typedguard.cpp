/*
 * Stops a step that would delete or alter entered results until the operator has seen what it
 * touches. A reach is turned into SQL conditions with matching bound values, the rows and heats
 * found become a touch, and a guard's decide() turns that touch or list of rounds into a go, a
 * question or a refusal and keeps the verdict. applyIn() must come after a verdict of Go and
 * inside the writing transaction, because it reads again and stops if the data no longer match.
 * TypedGuard then reopens the finished heats and collects the views whose places need working out
 * again, which runBatch hands to the step's keeper after the work is done. TypedRoundsGuard does
 * the same check for whole rounds but reopens nothing. Bib changes have a question of their own,
 * asked once heats are drawn.
 */
#include "meetdb/typedguard.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/preparedrows.h"
#include "meetdb/bibtext.h"

#include <QHash>

namespace {

// How many rows a box names; the rest are counted.
constexpr int kTypedLinesShown = 15;

// A row typed by the operators: a result or a remark (a status word: DNS, DQ ...).
QString typedRowTyped(const QString &alias)
{
    // NULL and blanks count as nothing typed, so a row cleared to spaces does not set off a guard.
    // The result names the alias twice over, which is why callers hand it in: R for the reads
    // here, RunR inside roundHasRunCondition.
    return QStringLiteral("(TRIM(IFNULL(%1.result, '')) <> '' OR TRIM(IFNULL(%1.remark, '')) <> '')").arg(alias);
}
const QString kTypedRowTyped = typedRowTyped(QStringLiteral("R"));

// The names of a round's rows: group, sex and event, round (R the rows or heats). A combined
// event's sub-event round is named as every list names it, by the combined event's name for it
// ("四项全能_400米", CS), and its total by the combined event alone.
QString typedNameJoins(const QString &alias)
{
    // LEFT JOINs throughout, so a row whose group, event or round record is absent is still
    // listed, with blank names. The CS join works back from a sub-event to its combined event:
    // eventID 1105 in round 12 gives subevID 105 and evID 12 + 300 + 100 * 1 = 412. reopenTotalsOf
    // does the same sum to reach eventID 1412, so the two must change together.
    return QStringLiteral(" LEFT JOIN tb_Group AS G ON G.gID = %1.gID"
                          " LEFT JOIN tb_JBevent AS J ON J.eventID = %1.eventID LEFT JOIN tb_evID AS V ON V.evID = J.evID"
                          " LEFT JOIN tb_ER AS E ON E.gID = %1.gID AND E.eventID = %1.eventID AND E.roundID = %1.roundID"
                          " LEFT JOIN tb_comsubevent AS CS ON %1.roundID >= 10 AND CS.subevID = %1.eventID % 1000"
                          " AND CS.evID = %1.roundID + 300 + 100 * ((%1.eventID % 1000) / 100)")
        .arg(alias);
}
// Gives three columns (group, event, round) that readers pick by position, so a column added here
// shifts the indices after it in typedReadTouch, roundNames and TypedRoundsGuard::read. The
// aliases G, V, E and CS come from typedNameJoins, which has to be in the same statement. The
// round name is blank for a named sub-event and for round 9, where the event name already says it.
const QString kTypedNameFields = QStringLiteral(
    "IFNULL(G.gName, ''),"
    " CASE WHEN TRIM(IFNULL(CS.ERname, '')) <> '' THEN CS.ERname ELSE IFNULL(V.sex, '') || IFNULL(V.event, '') END,"
    " CASE WHEN TRIM(IFNULL(CS.ERname, '')) <> '' OR E.roundID = 9 THEN '' ELSE IFNULL(E.roundName, '') END");

QString typedRoundName(const QString &group, const QString &event, const QString &round)
{
    // A null QString compares equal to an empty one in Qt, so removeAll drops each blank part and
    // the join leaves no doubled spaces. A total with no round name reads as group and event
    // alone.
    QStringList parts{group.trimmed(), event.trimmed(), round.trimmed()};
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

// A lane for a lane race (event code below 50), else the order of trial.
QString typedPlace(const RoundKey &round, int sgID, int LO)
{
    // Heat 2 with LO 4 reads "第2组第4道" for an event code of 49 and "第2组第4位" for one of 50.
    return QStringLiteral("第%1组第%2%3").arg(sgID).arg(LO).arg(round.eventCode() < 50 ? QStringLiteral("道") : QStringLiteral("位"));
}

QString typedFailure(DataAccess &da, const QSqlError &why)
{
    // Falls back to the connection's last error when the caller has no error of its own;
    // heatsDrawn passes an empty QSqlError to get that.
    return QStringLiteral("无法读取已录入的成绩：") + (why.isValid() ? why.text() : da.lastError().text());
}

QStringList typedRowLines(const TypedTouch &touch)
{
    // Takes the lines as typedReadTouch wrote them, in the order of the rows; shortening the list
    // is left to typedBoxLines.
    QStringList lines;
    for (const TypedRow &r : touch.rows)
        lines << r.line;
    return lines;
}

// A guard that found something typed: the refusal shown, or the question asked with No the
// default.
TypedVerdict typedBoxVerdict(bool refuse, const std::function<QString()> &refusal, const std::function<QString()> &question)
{
    // Both texts come as functions, so only the one that is shown gets built.
    if (refuse) {
        MsgBoxEx(refusal(), MsgInformation, TypedRefusalTitle);
        return TypedVerdict::Refused;
    }
    // Whatever is not an explicit Yes counts as a refusal by the operator, so closing the box
    // changes nothing.
    if (MsgBoxEx(question(), MsgYesNo | MsgExclamation | MsgDefaultButton2, TypedQuestionTitle) != MsgYes)
        return TypedVerdict::Declined;
    return TypedVerdict::Go;
}

// Go; else false with the reason when the meet could not be read, empty when the box answered.
bool typedGoesAhead(TypedVerdict verdict, const QString &failure, QString *error)
{
    // A refused or declined step gives false with an empty text, which tells the caller that the
    // operator has already had a box and needs no second message. Only Failed carries a reason.
    return verdict == TypedVerdict::Go || failWith(error, verdict == TypedVerdict::Failed ? failure : QString());
}

// Keeps one entry per round and heat number, however many rows of that heat are in reach. The
// finished mark is only ever raised: if one row says finished and the next does not, the entry
// stays finished.
void typedAddHeat(TypedTouch &touch, const TypedHeat &heat)
{
    for (TypedHeat &h : touch.heats)
        if (h.round == heat.round && h.sgID == heat.sgID) {
            h.finished = h.finished || heat.finished;
            return;
        }
    touch.heats << heat;
}

} // namespace

// ---- The reach --------------------------------------------------------------------------------

TypedReach &TypedReach::rows(const TypedRowsOf &which)
{
    // Each call adds an alternative rather than narrowing the earlier ones: the entries are joined
    // by OR, the fields within one entry by AND.
    m_rows << which;
    return *this;
}

TypedReach &TypedReach::joins(const RoundKey &key, int sgID)
{
    // These are heats that athletes are to be added to. They are matched against tb_SG rather than
    // tb_Result, and are reported only when already finished.
    m_joins.append({key, sgID});
    return *this;
}

// An entry at index 0 with a gID and an eventID gives "(R.gID = :t0gID AND R.eventID =
// :t0eventID)". The statement has to alias tb_Result as R and bind rowBinds(), which builds the
// same names from the same index and field; a change to one needs the same change in the other.
QString TypedReach::rowCondition() const
{
    QStringList terms;
    for (int i = 0; i < m_rows.size(); ++i) {
        const TypedRowsOf &w = m_rows.at(i);
        QStringList parts;
        const auto add = [&](bool given, const char *column) {
            if (given)
                parts << QStringLiteral("R.%1 = :t%2%1").arg(QLatin1String(column)).arg(i);
        };
        add(w.gID.has_value(), "gID");
        add(w.eventID.has_value(), "eventID");
        add(w.roundID.has_value(), "roundID");
        add(w.sgID.has_value(), "sgID");
        add(w.athID.has_value(), "athID");
        // An entry with no field set means every row of tb_Result, not none.
        terms << (parts.isEmpty() ? QStringLiteral("1") : QLatin1Char('(') + parts.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
    }
    // No entries means no rows, so a reach made of joins alone finds nothing here and its joined
    // heats are still read. The outer brackets are needed because callers append AND, which binds
    // tighter than OR.
    return terms.isEmpty() ? QStringLiteral("0") : QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString TypedReach::joinCondition() const
{
    // Unlike rowCondition, all four key parts are required, so one entry names exactly one heat.
    // The statement must alias tb_SG as S, and the names :j0g, :j0e, :j0r and :j0s have to agree
    // with joinBinds().
    QStringList terms;
    for (int i = 0; i < m_joins.size(); ++i)
        terms << QStringLiteral("(S.gID = :j%1g AND S.eventID = :j%1e AND S.roundID = :j%1r AND S.sgID = :j%1s)").arg(i);
    return terms.isEmpty() ? QStringLiteral("0") : QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QVariantMap TypedReach::rowBinds() const
{
    // Leaves out the same unset fields as rowCondition, so that each value has its placeholder.
    // The ":t" prefix here and ":j" in joinBinds keep the names apart when
    // typedViewsHoldingStandings merges both maps.
    QVariantMap b;
    for (int i = 0; i < m_rows.size(); ++i) {
        const TypedRowsOf &w = m_rows.at(i);
        const QString t = QStringLiteral(":t%1").arg(i);
        if (w.gID)
            b.insert(t + QStringLiteral("gID"), *w.gID);
        if (w.eventID)
            b.insert(t + QStringLiteral("eventID"), *w.eventID);
        if (w.roundID)
            b.insert(t + QStringLiteral("roundID"), *w.roundID);
        if (w.sgID)
            b.insert(t + QStringLiteral("sgID"), *w.sgID);
        if (w.athID)
            b.insert(t + QStringLiteral("athID"), *w.athID);
    }
    return b;
}

QVariantMap TypedReach::joinBinds() const
{
    QVariantMap b;
    for (int i = 0; i < m_joins.size(); ++i) {
        const auto &[key, sgID] = m_joins.at(i);
        const QString j = QStringLiteral(":j%1").arg(i);
        b.insert(j + QLatin1Char('g'), key.gID);
        b.insert(j + QLatin1Char('e'), key.eventID);
        b.insert(j + QLatin1Char('r'), key.roundID);
        b.insert(j + QLatin1Char('s'), sgID);
    }
    return b;
}

// ---- What of it was typed -----------------------------------------------------------------------

bool TypedTouch::anyFinished() const
{
    // Looks at the heats and not just the rows, so a finished heat that only gains athletes counts
    // too and makes a RefuseFinished step refuse.
    for (const TypedHeat &h : heats)
        if (h.finished)
            return true;
    return false;
}

int TypedTouch::finishedHeats() const
{
    int n = 0;
    // Heat number 100 stands for the round's all-heats view, so it is left out of the number of
    // heats told to the operator; anyFinished does count it.
    for (const TypedHeat &h : heats)
        if (h.finished && h.sgID < 100)
            ++n;
    return n;
}

namespace {

// The rows in reach that are typed or stand in a finished heat, and with drawn also those whose
// round is marked grouped (E, its tb_ER row).
std::optional<TypedTouch> typedReadTouch(DataAccess &da, const TypedReach &reach, bool drawn, QString *error)
{
    TypedTouch touch;
    // An empty reach touches nothing, and the answer is given without a read.
    if (reach.isEmpty())
        return touch;
    QSqlError why;
    // Heat S the row's own, W its round's all-heats view.
    const QString finished = QStringLiteral("(IFNULL(S.state, '') = 'CJ' OR IFNULL(W.state, '') = 'CJ')");
    const QString drawnRow = drawn ? QStringLiteral(" OR IFNULL(E.isFZ, '') = 'Y'") : QString();
    // The columns are read by position below: 0 to 5 the keys, 6 to 8 the athlete and unit names,
    // 9 to 11 the three of kTypedNameFields, 12 to 15 result, remark, place and finished. The sort
    // gives two reads of unchanged data the same sequence, which matters because applyIn compares
    // a second touch with the first. W is the round's row with heat number 100, so a round
    // finished as a whole marks its rows finished even where their own heat is not.
    const auto rows = queryRows(
        da,
        QStringLiteral("SELECT R.gID, R.eventID, R.roundID, IFNULL(R.sgID, 0), IFNULL(R.LO, 0), R.athID, IFNULL(A.name, ''),"
                       " IFNULL(A.eTeam, ''), IFNULL(T.tName, ''), ")
            + kTypedNameFields
            + QStringLiteral(", TRIM(IFNULL(R.result, '')), TRIM(IFNULL(R.remark, '')), IFNULL(R.pos, 0), ") + finished
            + QStringLiteral(" FROM tb_Result AS R LEFT JOIN tb_Ath AS A ON A.athID = R.athID LEFT JOIN tb_Team AS T ON T.tID = A.tID")
            + typedNameJoins(QStringLiteral("R"))
            + QStringLiteral(" LEFT JOIN tb_SG AS S ON S.gID = R.gID AND S.eventID = R.eventID AND S.roundID = R.roundID AND S.sgID = R.sgID"
                             " LEFT JOIN tb_SG AS W ON W.gID = R.gID AND W.eventID = R.eventID AND W.roundID = R.roundID AND W.sgID = 100"
                             " WHERE ")
            + reach.rowCondition() + QStringLiteral(" AND (") + kTypedRowTyped + QStringLiteral(" OR ") + finished + drawnRow
            + QStringLiteral(") ORDER BY R.gID, R.eventID, R.roundID, R.sgID, R.LO, R.athID"),
        SqlBinds(reach.rowBinds()), &why);
    if (!rows) {
        failWith(error, typedFailure(da, why));
        return std::nullopt;
    }
    // An athlete is named by the bib he wears, as the start lists print it.
    const std::optional<int> bibDigits = rows->isEmpty() ? std::optional(0) : readBibClothDigits(da, error);
    // With no rows there is no name to write, so the digits are taken as 0 without a read. If the
    // setting can't be read the whole touch fails, rather than showing bibs in another form than
    // the start lists.
    if (!bibDigits)
        return std::nullopt;
    for (const QVariantList &v : *rows) {
        TypedRow r;
        r.round = RoundKey{v.at(0).toInt(), v.at(1).toInt(), v.at(2).toInt()};
        r.sgID = v.at(3).toInt();
        r.LO = v.at(4).toInt();
        r.athID = v.at(5).toLongLong();
        r.result = v.at(12).toString();
        r.remark = v.at(13).toString();
        r.pos = v.at(14).toInt();
        r.inFinishedHeat = v.at(15).toInt() != 0;
        // A relay team by its unit and letter; an athlete by name, and by bib below the
        // temporary ids.
        const QString name = r.athID > 0 ? boxAthlete(v.at(6).toString().trimmed(), r.athID, *bibDigits)
                                         : v.at(8).toString().trimmed() + v.at(7).toString().trimmed();
        // Built in reading order: who, which round, where in the heat, then result and remark.
        // Blank parts are dropped further down, so a row with only a remark shows no gap for its
        // result.
        QStringList parts{name, typedRoundName(v.at(9).toString(), v.at(10).toString(), v.at(11).toString()),
                          typedPlace(r.round, r.sgID, r.LO), r.result, r.remark};
        // Only places 1 to 999 are shown; 0 and values from 1000 up are not printed as a rank.
        if (r.pos > 0 && r.pos < 1000)
            parts << QStringLiteral("第%1名").arg(r.pos);
        if (r.inFinishedHeat)
            parts << QStringLiteral("（已完成）");
        parts.removeAll(QString());
        r.line = parts.join(QLatin1Char(' '));
        touch.rows << r;
        // Eight rows of one heat end up as one entry in touch.heats, which is the list applyIn
        // later reopens from.
        typedAddHeat(touch, TypedHeat{r.round, r.sgID, r.inFinishedHeat});
    }
    // Reads the heats that are to gain athletes and keeps only finished ones, as adding to an open
    // heat disturbs nothing. With no joins the condition is "0" and the list comes back empty.
    const auto joined = queryRows(
        da,
        QStringLiteral("SELECT S.gID, S.eventID, S.roundID, S.sgID, ") + kTypedNameFields
            + QStringLiteral(" FROM tb_SG AS S") + typedNameJoins(QStringLiteral("S"))
            + QStringLiteral(" LEFT JOIN tb_SG AS W ON W.gID = S.gID AND W.eventID = S.eventID AND W.roundID = S.roundID AND W.sgID = 100"
                             " WHERE ")
            + reach.joinCondition() + QStringLiteral(" AND ") + finished
            + QStringLiteral(" ORDER BY S.gID, S.eventID, S.roundID, S.sgID"),
        SqlBinds(reach.joinBinds()), &why);
    if (!joined) {
        failWith(error, typedFailure(da, why));
        return std::nullopt;
    }
    for (const QVariantList &v : *joined) {
        // The finished mark can be set outright, since the WHERE clause above has let through
        // finished heats only.
        const TypedHeat heat{RoundKey{v.at(0).toInt(), v.at(1).toInt(), v.at(2).toInt()}, v.at(3).toInt(), true};
        touch.joined << heat;
        touch.joinedLines << typedRoundName(v.at(4).toString(), v.at(5).toString(), v.at(6).toString())
                                 + QStringLiteral(" 第%1组（已完成）").arg(heat.sgID);
        // A heat that both loses a row and gains an athlete is already in the list from the rows,
        // and is merged there instead of being counted and reopened twice.
        typedAddHeat(touch, heat);
    }
    return touch;
}

// What a step's rule looks at: the drawn rows too for a step that refuses them.
std::optional<TypedTouch> typedReadFor(DataAccess &da, const TypedReach &reach, TypedRule rule, QString *error)
{
    // decide() and applyIn() both read through here, so the two touches they compare were gathered
    // under the same rule. If one of them read without the drawn rows, a RefuseDrawn step would
    // see a difference where nothing had changed.
    return typedReadTouch(da, reach, rule == TypedRule::RefuseDrawn, error);
}

} // namespace

std::optional<TypedTouch> readTypedTouch(DataAccess &da, const TypedReach &reach, QString *error)
{
    return typedReadTouch(da, reach, false, error);
}

std::optional<TypedTouch> readDrawnTouch(DataAccess &da, const TypedReach &reach, QString *error)
{
    return typedReadTouch(da, reach, true, error);
}

QString typedBoxLines(const QStringList &lines)
{
    // With 20 lines, 15 are shown and a last line counts the other 5; with exactly 15 no count is
    // added.
    QStringList shown = lines.mid(0, kTypedLinesShown);
    if (lines.size() > kTypedLinesShown)
        shown << QStringLiteral("……其余 %1 项").arg(lines.size() - kTypedLinesShown);
    return shown.join(QStringLiteral("\r\n"));
}

// ---- The boxes ----------------------------------------------------------------------------------

QString typedTouchQuestion(const TypedTouch &touch, const TypedStep &step)
{
    // Builds up to three paragraphs, each only when it applies, and closes with the question. The
    // step's own lead replaces the standard first sentence but not the list below it.
    QStringList parts;
    if (!touch.rows.isEmpty())
        parts << ((step.lead ? step.lead(touch) : step.what + QStringLiteral("，将删除或改动以下 %1 项已录入的成绩：").arg(touch.rows.size()))
                  + QStringLiteral("\r\n") + typedBoxLines(typedRowLines(touch)));
    // The step's name opens this paragraph only when there was no paragraph about rows before it,
    // so that it is said once.
    if (!touch.joined.isEmpty())
        parts << ((touch.rows.isEmpty() ? step.what + QStringLiteral("，") : QString()) + QStringLiteral("以下已完成的组将增加运动员：")
                  + QStringLiteral("\r\n") + typedBoxLines(touch.joinedLines));
    // What is promised here depends on whether the step has a changeStandings keeper. That is the
    // same function runBatch calls after the work: with it the places are worked out again,
    // without it they have to be entered by hand.
    if (touch.finishedHeats() > 0)
        parts << (step.changeStandings
                      ? QStringLiteral("涉及的 %1 个已完成的组将退回【未完成】，并按成绩重新排名（手动修改过的名次须重新修改）。")
                      : QStringLiteral("涉及的 %1 个已完成的组将退回【未完成】，需重新录入名次。"))
                     .arg(touch.finishedHeats());
    parts << QStringLiteral("是否继续？\r\n（选“否”：不作任何改动）");
    return msgLines(parts);
}

QString typedTouchRefusal(const TypedTouch &touch, const TypedStep &step)
{
    // Rows and joined heats share one list here, so the limit applies to their sum: 12 rows and 6
    // heats show 15 lines and a count of 3. In the question each list has a limit of its own.
    QStringList lines = typedRowLines(touch);
    lines << touch.joinedLines;
    const QString first = step.refusal ? step.refusal(touch) : step.what + QStringLiteral("不能进行，以下成绩已录入：");
    // The step's own reason wins, then the one for its rule. The last text serves RefuseFinished,
    // and tells the operator to send the heat back to unfinished first.
    const QString why = !step.refusalWhy.isEmpty() ? step.refusalWhy
                        : step.rule == TypedRule::Refuse ? QStringLiteral("已录入成绩的运动员不能删除或改动。")
                        : step.rule == TypedRule::RefuseDrawn
                            ? QStringLiteral("已分组的运动员不能删除；如确需删除，请先在【赛中修改】中取消其参赛。")
                            : QStringLiteral("已完成的组不能删除或改动其中的运动员；如确需改动，请先在【成绩录入】中将该组退回【未完成】。");
    return msgLines({first, typedBoxLines(lines), why});
}

// ---- The guard ----------------------------------------------------------------------------------

TypedGuard::TypedGuard(DataAccess &da, TypedReach reach, TypedStep step)
    : m_da(da), m_reach(std::move(reach)), m_step(std::move(step))
{
}

// Asks at most once per guard: the first verdict is stored and later calls return it without
// reading or showing a box. A failed read is stored as well, so trying again takes a new guard.
TypedVerdict TypedGuard::decide()
{
    if (m_verdict)
        return *m_verdict;
    const std::optional<TypedTouch> touch = typedReadFor(m_da, m_reach, m_step.rule, &m_error);
    if (!touch)
        return *(m_verdict = TypedVerdict::Failed);
    // Kept as the record of what the operator agreed to; applyIn measures the later state against
    // it.
    m_touch = *touch;
    // Nothing entered is at stake, so the rule is not applied. The step's ordinary question is
    // asked if it has one, and with an empty plainQuestion the step goes ahead without a box.
    if (m_touch.none()) {
        if (!m_step.plainQuestion.isEmpty()
            && MsgBoxEx(m_step.plainQuestion, m_step.plainStyle, m_step.plainTitle) != MsgYes)
            return *(m_verdict = TypedVerdict::Declined);
        return *(m_verdict = TypedVerdict::Go);
    }
    // RefuseFinished refuses only when a finished heat is among those touched. Results in heats
    // still open lead to the question instead, as they do under a rule that never refuses.
    const bool refused = m_step.rule == TypedRule::Refuse || m_step.rule == TypedRule::RefuseDrawn
                         || (m_step.rule == TypedRule::RefuseFinished && m_touch.anyFinished());
    return *(m_verdict = typedBoxVerdict(refused, [this] { return typedTouchRefusal(m_touch, m_step); },
                                         [this] { return typedTouchQuestion(m_touch, m_step); }));
}

bool TypedGuard::goesAhead(QString *error)
{
    return typedGoesAhead(decide(), m_error, error);
}

bool TypedGuard::applyIn(QString *error)
{
    // m_verdict is empty until decide() has run, and an empty optional is unequal to Go, so a step
    // that never asked is stopped here as well as one that was declined.
    if (m_verdict != TypedVerdict::Go)
        return failWith(error, QStringLiteral("操作未经确认。"));
    QString why;
    // Read again inside the caller's transaction, since other operators may have gone on entering
    // results while the box was open.
    const std::optional<TypedTouch> now = typedReadFor(m_da, m_reach, m_step.rule, &why);
    if (!now)
        return failWith(error, why);
    // Only the rows and heats asked about may go: anything typed since then stops the step.
    if (*now != m_touch)
        return failWith(error, QStringLiteral("确认之后，涉及的成绩又有改动，本次操作未执行，请重新操作。"));
    // The views in reach that hold figures are worked out again after the step, finished or
    // not (read before the step's statements take rows out of them).
    const std::optional<QList<std::pair<RoundKey, int>>> holding = typedViewsHoldingStandings(m_da, m_reach, error);
    if (!holding)
        return false;
    // Starts afresh so that heats of an earlier call are not handed to the keeper again.
    m_reopened.clear();
    for (const TypedHeat &h : m_touch.heats) {
        if (!h.finished)
            continue;
        // Each finished heat goes in as a select of one row made from bound values, the form
        // reopenHeatsIn expects. m_reopened collects over the calls, including the round views and
        // combined totals that go back along with a heat.
        if (!reopenHeatsIn(m_da, QStringLiteral("SELECT :g AS gID, :e AS eventID, :r AS roundID, :s AS sgID"),
                           SqlBinds{{QStringLiteral("g"), h.round.gID},
                                    {QStringLiteral("e"), h.round.eventID},
                                    {QStringLiteral("r"), h.round.roundID},
                                    {QStringLiteral("s"), h.sgID}},
                           error, &m_reopened))
            return false;
    }
    // Adds views that hold places but were not finished, which reopening therefore did not report.
    // The check keeps a view that was both from being worked out twice.
    for (const auto &view : *holding)
        if (!m_reopened.contains(view))
            m_reopened.append(view);
    return true;
}

std::optional<QList<std::pair<RoundKey, int>>> typedViewsHoldingStandings(DataAccess &da, const TypedReach &reach,
                                                                          QString *error)
{
    if (reach.isEmpty())
        return QList<std::pair<RoundKey, int>>();
    // Both maps go into one because the two conditions stand in one statement. UNION, unlike UNION
    // ALL, also drops a heat that is reached through its rows and as a joined heat.
    QVariantMap binds = reach.rowBinds();
    binds.insert(reach.joinBinds());
    return viewsHoldingStandingsIn(da,
                                   QStringLiteral("SELECT R.gID, R.eventID, R.roundID, R.sgID FROM tb_Result AS R WHERE ")
                                       + reach.rowCondition()
                                       + QStringLiteral(" UNION SELECT S.gID, S.eventID, S.roundID, S.sgID FROM tb_SG AS S WHERE ")
                                       + reach.joinCondition(),
                                   SqlBinds(binds), error);
}

// heatsSelect may be any select giving gID, eventID, roundID and sgID; its binds pass through
// unchanged. The answer holds heats under their own number and all-heats views under 100, sorted
// by key without duplicates.
std::optional<QList<std::pair<RoundKey, int>>> viewsHoldingStandingsIn(DataAccess &da, const QString &heatsSelect,
                                                                      const SqlBinds &binds, QString *error)
{
    QList<std::pair<RoundKey, int>> views;
    // A heat holds figures with a place in it; a round's all-heats view (a round of several
    // heats) with an overall place, a mark or points; a combined total with its sums.
    const QString held = QStringLiteral("((X.mpos > 0 AND X.mpos < 900) OR IFNULL(X.isQq, '') <> '' OR IFNULL(X.score, 0) <> 0"
                                        " OR IFNULL(X.point, 0) <> 0 OR (X.roundID = 9 AND TRIM(IFNULL(X.result, '')) <> ''))");
    QSqlError why;
    // The first half keeps reached heats with a row placed 1 to 899 or holding one of the other
    // figures. The second adds view 100 for a round with gN above 1, and looks at all rows of the
    // round, not just the reached heats. So reaching heat 1 of a three-heat round where only heat
    // 2 has an mpos of 5 gives view 100 and not heat 1. Reach is materialized because both halves
    // use it.
    const auto rows = queryRows(
        da,
        QStringLiteral("WITH Reach AS MATERIALIZED (SELECT DISTINCT gID, eventID, roundID, sgID FROM (") + heatsSelect
            + QStringLiteral(")) SELECT H.gID, H.eventID, H.roundID, H.sgID FROM Reach AS H WHERE H.sgID < 100 AND EXISTS"
                             " (SELECT 1 FROM tb_Result AS X WHERE X.gID = H.gID AND X.eventID = H.eventID AND X.roundID = H.roundID"
                             " AND X.sgID = H.sgID AND ((X.pos > 0 AND X.pos < 900) OR ")
            + held
            + QStringLiteral(")) UNION SELECT DISTINCT H.gID, H.eventID, H.roundID, 100 FROM Reach AS H WHERE EXISTS"
                             " (SELECT 1 FROM tb_ER AS E WHERE E.gID = H.gID AND E.eventID = H.eventID AND E.roundID = H.roundID"
                             " AND E.gN > 1 AND E.roundID <> 9) AND EXISTS (SELECT 1 FROM tb_Result AS X WHERE X.gID = H.gID"
                             " AND X.eventID = H.eventID AND X.roundID = H.roundID AND ")
            + held + QStringLiteral(") ORDER BY 1, 2, 3, 4"),
        binds, &why);
    if (!rows) {
        failWith(error, typedFailure(da, why));
        return std::nullopt;
    }
    for (const QVariantList &v : *rows)
        views.append({RoundKey{v.at(0).toInt(), v.at(1).toInt(), v.at(2).toInt()}, v.at(3).toInt()});
    return views;
}

bool reopenHeatsIn(DataAccess &da, const QString &heatsSelect, const SqlBinds &binds, QString *error,
                   QList<std::pair<RoundKey, int>> *reopened)
{
    // A round's all-heats view waits for every heat: delivered for review ("BJ", "BP") it stands
    // no more than finished once one of them is open again.
    // The heats are read once, for both the heats and their rounds' views.
    const QString heats = QStringLiteral("WITH ReopenHeats AS MATERIALIZED (SELECT gID, eventID, roundID, sgID FROM (") + heatsSelect
                          + QStringLiteral(")) ");
    // Shared by the read and the update, so both work on the same rows. The second branch does not
    // ask whether a heat was finished: the view of any round named in heatsSelect loses its state
    // if it had one.
    const QString which = QStringLiteral(" WHERE (IFNULL(S.state, '') = 'CJ'"
                                         " AND (S.gID, S.eventID, S.roundID, S.sgID) IN (SELECT gID, eventID, roundID, sgID FROM ReopenHeats))"
                                         " OR (S.sgID = 100 AND IFNULL(S.state, '') <> ''"
                                         " AND (S.gID, S.eventID, S.roundID) IN (SELECT gID, eventID, roundID FROM ReopenHeats))");
    // The views sent back are read even when the caller does not ask for them: the totals of
    // their sub-events go back with them.
    QList<std::pair<RoundKey, int>> views;
    QList<std::pair<RoundKey, int>> *sentBack = reopened ? reopened : &views;
    QSqlError why;
    // Has to run before the update, which blanks the very state this condition tests; afterwards
    // nothing would match and the caller would get an empty list.
    const auto rows = queryRows(da, heats + QStringLiteral("SELECT S.gID, S.eventID, S.roundID, S.sgID FROM tb_SG AS S") + which,
                                binds, &why);
    if (!rows)
        return failWith(error, why.text());
    for (const QVariantList &v : *rows) {
        const std::pair<RoundKey, int> view{RoundKey{v.at(0).toInt(), v.at(1).toInt(), v.at(2).toInt()}, v.at(3).toInt()};
        // The caller's list may already hold entries from earlier calls, as applyIn passes the
        // same one for each heat.
        if (!sentBack->contains(view))
            sentBack->append(view);
    }
    // The && makes the totals wait for a successful update, as failWith gives false. The state and
    // its two flags are cleared in one statement, so a heat is not left open with a flag still
    // set.
    return (da.ExecSql(heats + QStringLiteral("UPDATE tb_SG AS S SET state = '', JZ = 0, XG = 0") + which, {}, {}, binds)
            || failWith(error, da.lastError().text()))
           && reopenTotalsOf(da, sentBack, error);
}

bool reopenTotalsOf(DataAccess &da, QList<std::pair<RoundKey, int>> *views, QString *error)
{
    // A sub-event round is stored on the sub-event's eventID, whose hundreds digit is the
    // combined event's less 3, with the combined event's number as its roundID.
    QList<RoundKey> totals;
    // The totals are gathered before anything is appended, because the second loop adds to *views
    // and growing a list while iterating over it would invalidate the iteration. Rounds that are
    // not sub-event rounds have no total and are passed over.
    for (const auto &[round, sgID] : std::as_const(*views))
        if (round.isSubEventRound()) {
            // Event 1105 in round 12: (1105 / 100) % 10 = 1, plus 3 gives 4, so the total is event
            // 1000 + 400 + 12 = 1412, round 9.
            const RoundKey total{round.gID, 1000 + 100 * ((round.eventID / 100) % 10 + 3) + round.roundID, 9};
            // Several sub-events of one combined event lead to the same total, which needs sending
            // back once.
            if (!totals.contains(total))
                totals << total;
        }
    for (const RoundKey &total : std::as_const(totals)) {
        const SqlBinds binds{{QStringLiteral("g"), total.gID}, {QStringLiteral("e"), total.eventID}};
        const QString which = QStringLiteral(" WHERE gID = :g AND eventID = :e AND roundID = 9 AND IFNULL(state, '') <> ''");
        QSqlError why;
        // Read first for the same reason as in reopenHeatsIn: the update clears the state that the
        // condition looks for.
        const auto rows = queryRows(da, QStringLiteral("SELECT sgID FROM tb_SG") + which, binds, &why);
        if (!rows)
            return failWith(error, why.text());
        // A total with no state is open already, so it is neither written nor reported.
        if (rows->isEmpty())
            continue;
        if (!da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '', JZ = 0, XG = 0") + which, {}, {}, binds))
            return failWith(error, da.lastError().text());
        for (const QVariantList &v : *rows) {
            const std::pair<RoundKey, int> view{total, v.at(0).toInt()};
            if (!views->contains(view))
                views->append(view);
        }
    }
    return true;
}

bool keepReopenedStandings(DataAccess &da, const StandingsChanger &keeper, const QList<std::pair<RoundKey, int>> &views,
                           QString *error)
{
    // Without views there is nothing to work out, and a step without a keeper leaves the places to
    // the operators; both count as success so that the batch goes on.
    if (views.isEmpty() || !keeper)
        return true;
    StandingsChange change;
    change.kind = StandingsChange::Kind::Reopened;
    change.action = QStringLiteral("退回【未完成】的小组重新排名");
    change.views = views;
    // Any outcome other than Done is a failure, which makes runBatch's whole chain fail instead of
    // committing reopened heats with outdated places.
    return keeper(change, error) == StandingsChangeOutcome::Done;
}

// Three outcomes are possible: a finished heat among the athlete's rows refuses the deletion,
// results in open heats bring the question that lists them, and with neither the caller's plain
// question is asked.
TypedGuard athleteDeleteGuard(DataAccess &da, qint64 athID, const QString &what, const QString &plainQuestion, long plainStyle)
{
    TypedStep step;
    step.what = what;
    step.rule = TypedRule::RefuseFinished;
    step.plainQuestion = plainQuestion;
    step.plainStyle = plainStyle;
    step.refusal = [](const TypedTouch &touch) {
        // Counts the athlete's rows in finished heats, not touch.finishedHeats(), because the
        // sentence speaks of events and rounds of this one athlete.
        int finished = 0;
        for (const TypedRow &r : touch.rows)
            finished += r.inFinishedHeat ? 1 : 0;
        return athleteFinishedText(finished);
    };
    return TypedGuard(da, TypedReach().athlete(athID), step);
}

QString athleteFinishedText(int finished)
{
    return QStringLiteral("该运动员有 ") + QString::number(finished) + QStringLiteral(" 个项目/赛次完成比赛") + MsgBr2
           + QStringLiteral("不能删除该运动员了！");
}

// The order matters: applyIn checks and reopens while the rows are still there, the work then
// changes them, and the places are worked out last from what is left. The first false ends the
// chain. If that came from the work itself, why is still empty and the message is the SQL error
// runAsOneBatch reports.
bool TypedGuard::runBatch(const std::function<bool()> &work, QString *error)
{
    QString why;
    QSqlError failed;
    if (runAsOneBatch(
            m_da, [&] { return applyIn(&why) && work() && keepReopenedStandings(m_da, m_step.changeStandings, m_reopened, &why); },
            &failed))
        return true;
    return failWith(error, why.isEmpty() ? failed.text() : why);
}

// ---- Rounds that have run -----------------------------------------------------------------------

QString roundHasRunCondition(const QString &alias)
{
    // Names of their own inside, so that the caller's aliases (R, S ...) are never shadowed.
    return QStringLiteral("(EXISTS (SELECT 1 FROM tb_Result AS RunR WHERE RunR.gID = %1.gID AND RunR.eventID = %1.eventID"
                          " AND RunR.roundID = %1.roundID AND ")
               .arg(alias)
           + typedRowTyped(QStringLiteral("RunR"))
           + QStringLiteral(") OR EXISTS (SELECT 1 FROM tb_SG AS RunS WHERE RunS.gID = %1.gID AND RunS.eventID = %1.eventID"
                            " AND RunS.roundID = %1.roundID AND IFNULL(RunS.state, '') <> ''))")
                 .arg(alias);
}

std::optional<QSet<qint64>> roundsThatHaveRun(DataAccess &da, QString *error)
{
    // Read forward once over the meet: every automatic grouping asks, and a meet under way has
    // hundreds of rounds. Each round looks for its first heat with a state or row typed (the
    // keys' own order), rather than every row of the meet being read and sorted.
    QSet<qint64> rounds;
    QSqlError why;
    // The key packs three numbers: group 3, event 1105, round 12 gives 3000000 + 110500 + 12 =
    // 3110512. It stays unique while eventID is below 10000 and roundID below 100. The same
    // formula is written out in typedRoundsKeyCondition, roundNames, laterRoundsRun and
    // TypedRoundsGuard::read, and callers compare the results, so all have to agree.
    if (!forEachRow(da,
                    QStringLiteral("SELECT E.gID * 1000000 + E.eventID * 100 + E.roundID FROM tb_ER AS E WHERE ")
                        + roundHasRunCondition(QStringLiteral("E")),
                    {}, [&rounds](const SqlRowView &row) { rounds.insert(row.toLongLong(0)); }, &why)) {
        da.noteReadFailure(why);
        failWith(error, typedFailure(da, why));
        return std::nullopt;
    }
    return rounds;
}

// ---- Steps that move rounds that have run -------------------------------------------------------

namespace {

// The rounds' keys as a condition on tb_ER aliased X, each key bound.
QString typedRoundsKeyCondition(const QList<qint64> &gerIDs, QVariantMap *binds)
{
    // An empty list has to give exactly "0": it keeps the IN list from being empty, and
    // TypedRoundsGuard::read compares against that text to skip its query.
    if (gerIDs.isEmpty())
        return QStringLiteral("0");
    QStringList names;
    for (int i = 0; i < gerIDs.size(); ++i) {
        names << QStringLiteral(":k%1").arg(i);
        binds->insert(names.last(), gerIDs.at(i));
    }
    return QStringLiteral("(X.gID * 1000000 + X.eventID * 100 + X.roundID) IN (") + names.join(QStringLiteral(", "))
           + QLatin1Char(')');
}

} // namespace

std::optional<QStringList> roundNames(DataAccess &da, const QList<qint64> &gerIDs, QString *error)
{
    // One read for them all: a question may name every round of a family.
    QVariantMap binds;
    // Fills binds as well as returning the text, so it has to be called before SqlBinds(binds) is
    // built for the query.
    const QString condition = typedRoundsKeyCondition(gerIDs, &binds);
    QHash<qint64, QString> byKey;
    QSqlError why;
    if (!forEachRow(da,
                    QStringLiteral("SELECT X.gID * 1000000 + X.eventID * 100 + X.roundID, ") + kTypedNameFields
                        + QStringLiteral(" FROM tb_ER AS X") + typedNameJoins(QStringLiteral("X")) + QStringLiteral(" WHERE ")
                        + condition,
                    SqlBinds(binds),
                    [&byKey](const SqlRowView &row) {
                        byKey.insert(row.toLongLong(0), typedRoundName(row.text(1), row.text(2), row.text(3)));
                    },
                    &why)) {
        failWith(error, typedFailure(da, why));
        return std::nullopt;
    }
    // Follows the order of gerIDs, as the query itself has none. A key without a tb_ER row is left
    // out, so the result can be shorter than the input and must not be matched to it by index.
    QStringList names;
    for (const qint64 gerID : gerIDs)
        if (const auto name = byKey.constFind(gerID); name != byKey.cend())
            names << *name;
    return names;
}

std::optional<QStringList> laterRoundsRun(DataAccess &da, const RoundKey &round, const QList<qint64> &athletes, QString *error)
{
    // Only rounds up to 6 are looked at below, so from round 6 on there is no later one. This also
    // keeps out the total (9) and the sub-event rounds (10 and up).
    if (athletes.isEmpty() || round.roundID >= 6)
        return QStringList();
    // Only ids the program holds go into the text.
    QStringList ids;
    for (const qint64 id : athletes)
        ids << QString::number(id);
    QList<qint64> later;
    QSqlError why;
    // For round 3 this looks at rounds 4 to 6 of the same group and event. A round is named when
    // it has run and one of the athletes has a row in it; that athlete need not have a result
    // there. The .arg applies to the last literal alone, so the percent signs in the key
    // arithmetic are not involved.
    if (!forEachRow(da,
                    QStringLiteral("SELECT DISTINCT X.gID * 1000000 + X.eventID * 100 + X.roundID FROM tb_ER AS X"
                                   " WHERE X.gID = :g AND X.eventID = :e AND X.roundID > :r AND X.roundID <= 6 AND ")
                        + roundHasRunCondition(QStringLiteral("X"))
                        + QStringLiteral(" AND EXISTS (SELECT 1 FROM tb_Result AS R WHERE R.gID = X.gID AND R.eventID = X.eventID"
                                         " AND R.roundID = X.roundID AND R.athID IN (%1)) ORDER BY 1")
                              .arg(ids.join(QLatin1Char(','))),
                    {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}},
                    [&later](const SqlRowView &row) { later << row.toLongLong(0); }, &why)) {
        failWith(error, typedFailure(da, why));
        return std::nullopt;
    }
    return roundNames(da, later, error);
}

TypedRoundsGuard::TypedRoundsGuard(DataAccess &da, const QList<qint64> &gerIDs, TypedRoundsStep step)
    : m_da(da), m_step(std::move(step))
{
    // Done in the body, once m_binds has been constructed, because the function writes into it
    // while building the condition.
    m_condition = typedRoundsKeyCondition(gerIDs, &m_binds);
}

// The condition has to refer to tb_ER as X and use the names given in binds; read() puts it in
// brackets, so it may contain OR.
TypedRoundsGuard::TypedRoundsGuard(DataAccess &da, const QString &condition, const QVariantMap &binds, TypedRoundsStep step)
    : m_da(da), m_condition(condition), m_binds(binds), m_step(std::move(step))
{
}

// Fills run and names in parallel, one entry per round that matches the condition and has run.
// Both are cleared first, so a failed read leaves them empty rather than holding old rounds.
bool TypedRoundsGuard::read(QList<qint64> *run, QStringList *names, QString *error)
{
    run->clear();
    names->clear();
    if (m_condition == QStringLiteral("0"))
        return true;
    QSqlError why;
    // The order matters beyond display: applyIn compares two such lists element by element, and
    // without a fixed sequence the same rounds could look different.
    const auto rows = queryRows(m_da,
                                QStringLiteral("SELECT X.gID * 1000000 + X.eventID * 100 + X.roundID, ") + kTypedNameFields
                                    + QStringLiteral(" FROM tb_ER AS X") + typedNameJoins(QStringLiteral("X")) + QStringLiteral(" WHERE (")
                                    + m_condition + QStringLiteral(") AND ") + roundHasRunCondition(QStringLiteral("X"))
                                    + QStringLiteral(" ORDER BY X.gID, X.eventID, X.roundID"),
                                SqlBinds(m_binds), &why);
    if (!rows)
        return failWith(error, typedFailure(m_da, why));
    for (const QVariantList &v : *rows) {
        *run << v.at(0).toLongLong();
        *names << typedRoundName(v.at(1).toString(), v.at(2).toString(), v.at(3).toString());
    }
    return true;
}

TypedVerdict TypedRoundsGuard::decide()
{
    if (m_verdict)
        return *m_verdict;
    QString error;
    if (!read(&m_run, &m_names, &error)) {
        m_error = error;
        return *(m_verdict = TypedVerdict::Failed);
    }
    // Rounds may be in reach without having run; moving those disturbs no results, so no box is
    // shown.
    if (m_run.isEmpty())
        return *(m_verdict = TypedVerdict::Go);
    return *(m_verdict = typedBoxVerdict(m_step.refuse, [this] { return typedRoundsRefusal(m_names, m_step); },
                                         [this] { return typedRoundsQuestion(m_names, m_step); }));
}

bool TypedRoundsGuard::goesAhead(QString *error)
{
    return typedGoesAhead(decide(), m_error, error);
}

// Only checks and writes nothing: unlike TypedGuard::applyIn it reopens no heats, so whatever the
// step owes the rounds is up to its own statements.
bool TypedRoundsGuard::applyIn(QString *error)
{
    if (m_verdict != TypedVerdict::Go)
        return failWith(error, QStringLiteral("操作未经确认。"));
    QList<qint64> now;
    QStringList names;
    if (!read(&now, &names, error))
        return false;
    // Compares which rounds have run, not what is in them. A round that has started since the
    // question stops the step, while one more result in a round already listed does not.
    if (now != m_run)
        return failWith(error, QStringLiteral("确认之后，涉及的成绩又有改动，本次操作未执行，请重新操作。"));
    return true;
}

QString typedRoundsQuestion(const QStringList &names, const TypedRoundsStep &step)
{
    // The number is the full count even where typedBoxLines shows only the first 15. An empty
    // step.why is dropped below, so it leaves no blank paragraph.
    QStringList parts{step.what + QStringLiteral("，将改动以下 %1 个已比赛的赛次（已录入成绩或已有小组完成）：").arg(names.size())
                          + QStringLiteral("\r\n") + typedBoxLines(names),
                      step.why, QStringLiteral("是否继续？\r\n（选“否”：不作任何改动）")};
    parts.removeAll(QString());
    return msgLines(parts);
}

QString typedRoundsRefusal(const QStringList &names, const TypedRoundsStep &step)
{
    // Same layout as the question but without a choice at the end, since typedBoxVerdict shows it
    // with no Yes or No to answer.
    QStringList parts{step.what + QStringLiteral("不能进行，以下 %1 个赛次已比赛（已录入成绩或已有小组完成）：").arg(names.size())
                          + QStringLiteral("\r\n") + typedBoxLines(names),
                      step.why};
    parts.removeAll(QString());
    return msgLines(parts);
}

// ---- Bibs ---------------------------------------------------------------------------------------

std::optional<bool> heatsDrawn(DataAccess &da, QString *error)
{
    // A single row in tb_Result is enough to count as drawn, in whatever group or event, and
    // EXISTS can stop at the first one found.
    const auto drawn = queryNumber(da, QStringLiteral("SELECT EXISTS (SELECT 1 FROM tb_Result)"));
    if (!drawn) {
        failWith(error, typedFailure(da, QSqlError()));
        return std::nullopt;
    }
    return *drawn != 0;
}

// An athlete's id is also the present number, so a pair is a change when its two halves differ.
// The checks run from cheap to costly: no changes, then nothing drawn, and only then the names and
// the bib format. A Declined verdict leaves *error alone; Failed sets it.
TypedVerdict decideBibChanges(DataAccess &da, const QList<std::pair<qint64, qint64>> &idToNumber, const QString &what,
                              const QString &note, QString *error)
{
    // Ids from here on are athletes entered after the numbering: they have no bib to lose.
    constexpr qint64 unnumbered = 1000000;
    QList<std::pair<qint64, qint64>> changed;
    // (12, 15) is kept; (12, 12) changes nothing; (1000003, 40) gives a first number to someone
    // who had none; ids of 0 or below are not athletes with a bib.
    for (const auto &[athID, number] : idToNumber)
        if (athID > 0 && athID < unnumbered && number != athID)
            changed.append({athID, number});
    if (changed.isEmpty())
        return TypedVerdict::Go;
    const std::optional<bool> drawn = heatsDrawn(da, error);
    if (!drawn)
        return TypedVerdict::Failed;
    // Before any heat is drawn the numbers stand on no start list, so they may change without a
    // question.
    if (!*drawn)
        return TypedVerdict::Go;
    // The names of those athletes alone (an import asks about a few of a meet's thousands), in
    // slices within the engine's limit of bound values.
    QHash<qint64, QString> names;
    QSqlError why;
    constexpr qsizetype slice = 500;
    // 1200 changes are read as 500, 500 and 200. The inner loop tests both the end of the list and
    // the end of the slice, so the last slice may be short.
    for (qsizetype from = 0; from < changed.size(); from += slice) {
        QVariantList ids;
        QStringList marks;
        for (qsizetype i = from; i < changed.size() && i < from + slice; ++i) {
            ids << changed.at(i).first;
            marks << QStringLiteral("?");
        }
        if (!forEachRow(da,
                        QStringLiteral("SELECT A.athID, TRIM(IFNULL(A.name, '')), TRIM(IFNULL(T.tName, '')) FROM tb_Ath AS A"
                                       " LEFT JOIN tb_Team AS T ON T.tID = A.tID WHERE A.athID IN (%1)")
                            .arg(marks.join(QStringLiteral(", "))),
                        SqlBinds::positional(ids),
                        [&names](const SqlRowView &row) {
                            const QString unit = row.text(2);
                            names.insert(row.toLongLong(0), unit.isEmpty() ? row.text(1) : row.text(1) + QStringLiteral("（%1）").arg(unit));
                        },
                        &why)) {
            failWith(error, typedFailure(da, why));
            return TypedVerdict::Failed;
        }
    }
    // The numbers as the bib cloths and the order book print them.
    const std::optional<int> bibDigits = readBibClothDigits(da, error);
    if (!bibDigits)
        return TypedVerdict::Failed;
    QStringList lines;
    for (const auto &[athID, number] : changed) {
        // An athlete who is to be numbered anew wears no number meanwhile.
        const QString to = boxBib(number, *bibDigits);
        // An id with no row in tb_Ath gives an empty name and the line still shows the two
        // numbers. The name is put in front of the literal rather than through .arg, so a percent
        // sign in it is left as it is.
        lines << names.value(athID) + QStringLiteral(" %1 → %2").arg(boxBib(athID, *bibDigits), to.isEmpty() ? QStringLiteral("未编号") : to);
    }
    QStringList parts{what + QStringLiteral("将改变 %1 名运动员已有的号码：").arg(changed.size()) + QStringLiteral("\r\n")
                          + typedBoxLines(lines),
                      QStringLiteral("各项目已经分组，这些号码已用于分组名单、秩序册和号码布。")};
    if (!note.isEmpty())
        parts << note;
    parts << QStringLiteral("是否继续？\r\n（选“否”：不作任何改动）");
    // No is the default button, and only Yes lets the renumbering go ahead.
    if (MsgBoxEx(msgLines(parts), MsgYesNo | MsgExclamation | MsgDefaultButton2, TypedQuestionTitle) != MsgYes)
        return TypedVerdict::Declined;
    return TypedVerdict::Go;
}
