// What the operator does in the result grid of result entry: typing results, places, points
// and remarks, choosing marks, typing a heat's wind, ranking, the sort orders, the guards before
// anything leaves the heat, the hand-over to the grouping of the next round and the combined
// scoring options. Each action ranks and scores in memory and writes the rows it changed in
// one transaction; a failure puts the rows back as they are stored.
#include "results/resultentry.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "meetdb/typedguard.h"
#include "results/heatstore.h"
#include "results/ranking.h"
#include "results/resulttext.h"
#include "results/roundstandings.h"
#include "scheduling/roundentries.h"

#include <QHash>
#include <algorithm>
#include <climits>

namespace {

constexpr int kEditSpecialRecruitPp = 100000;

QString detailLossQuestion(bool track)
{
    const QString detail = track ? QStringLiteral("【精确成绩】") : QStringLiteral("【详细过程信息】");
    return QStringLiteral("该队员有比赛的") + detail + QStringLiteral("\r\n\r\n若修改【确定成绩】，将自动清除") + detail
           + QStringLiteral("\r\n\r\n是否修改【确定成绩】？");
}

ResultEntry::EditOutcome editCancelled()
{
    ResultEntry::EditOutcome out;
    out.cancelled = true;
    return out;
}

ResultEntry::EditOutcome editFailed(const QString &error)
{
    ResultEntry::EditOutcome out;
    out.ok = false;
    out.error = error;
    return out;
}

} // namespace

// ---- What may be edited ----

bool ResultEntry::mayEdit(qint64 athID, EntryColumn column) const
{
    if (!m_sheet)
        return false;
    const HeatRow *r = m_sheet->row(athID);
    if (!r)
        return false;
    const bool placedRow = r->hasResult() && r->baseClass() <= ClassSpecialRecruit;
    switch (column) {
    case EntryColumn::Result:
    case EntryColumn::Qualifier:
    case EntryColumn::Remark:
        return true;
    case EntryColumn::HeatPlace:
    case EntryColumn::OverallPlace:
        return m_sheet->order() == SortOrder::Overall && (placedRow || !m_sheet->anyResult());
    case EntryColumn::Points:
        return r->isQq.isEmpty()
               && (placedRow || (m_sheet->order() == SortOrder::Overall && !m_sheet->anyResult()));
    case EntryColumn::Grade:
    case EntryColumn::Record:
        return r->hasResult();
    }
    return false;
}

int ResultEntry::longestText(EntryColumn column)
{
    switch (column) {
    case EntryColumn::Points:
        return 6;
    case EntryColumn::Remark:
        return 10;
    default:
        return 0;
    }
}

QString ResultEntry::lockedCellHint(qint64 athID, EntryColumn column) const
{
    if (!m_sheet || mayEdit(athID, column))
        return QString();
    const bool handColumn = column == (m_sheet->handPlaceColumn() == PlaceColumn::Heat ? EntryColumn::HeatPlace
                                                                                          : EntryColumn::OverallPlace);
    if (!handColumn && column != EntryColumn::Points)
        return QString();
    const HeatRow *r = m_sheet->row(athID);
    if (!r || !((r->hasResult() && r->baseClass() <= ClassSpecialRecruit) || !m_sheet->anyResult()))
        return QString();
    QString hint = QStringLiteral("有成绩项目：输入完成绩后，请先点击【排名】按钮\r\n\r\n无成绩（比如拔河等）项目：请先点击【排名】按钮"
                                  "\r\n\r\n再手动修改名次");
    if (column == EntryColumn::Points)
        hint += QStringLiteral("得分");
    return hint;
}

QString ResultEntry::qualifierDropDown() const
{
    QString list = QStringLiteral("\t 不录取");
    if (!m_round)
        return list;
    const RoundSettings &r = *m_round;
    const bool track = r.kind == RoundKind::Track;
    if (track && r.MC > 0)
        list += QStringLiteral("|Q\t 各小组前%1名").arg(r.MC);
    else if (!track && !r.RQ.trimmed().isEmpty())
        list += QStringLiteral("|Q\t 成绩达到：") + r.RQ;
    if (r.CJ > 0)
        list += (track ? QStringLiteral("|q\t 按成绩递补%1名") : QStringLiteral("|q\t 成绩取%1名")).arg(r.CJ);
    return list;
}

QList<QPair<QString, QString>> ResultEntry::dropDownItems(const QString &list)
{
    QList<QPair<QString, QString>> items;
    QString text = list;
    if (text.startsWith(QLatin1Char('|')))
        text.remove(0, 1);
    for (const QString &item : text.split(QLatin1Char('|'))) {
        const qsizetype tab = item.indexOf(QLatin1Char('\t'));
        const QString value = (tab < 0 ? item : item.left(tab)).trimmed();
        const QString shown = tab < 0 ? QString() : item.mid(tab + 1).trimmed();
        if (!value.isEmpty() || !shown.isEmpty())
            items.append({value, shown});
    }
    return items;
}

bool ResultEntry::pointsInPoint() const
{
    return m_sheet && m_sheet->round().round.isSubEventRound();
}

// ---- Ranking, marks and points after an edit ----

void ResultEntry::rankHeatOf(int sgID, EditOutcome &out)
{
    RankResults(*m_sheet, sgID);
    followOverallOrder(out);
}

void ResultEntry::followOverallOrder(EditOutcome &out)
{
    HeatSheet &s = *m_sheet;
    if (s.order() == SortOrder::Overall) {
        giveMarksAndPoints(s, &out);
        return;
    }
    // The rows stay in the order the operator chose, but the marks and points follow the places
    // just written: they are given on the rows taken in overall order, and only their notes wait
    // for the overall order (the ranking button).
    HeatSheet overall = s;
    RestoreGridView(overall, SortOrder::Overall);
    giveMarksAndPoints(overall, nullptr);
    for (HeatRow &r : s.rows())
        if (const HeatRow *o = overall.row(r.athID)) {
            r.isQq = o->isQq;
            r.score = o->score;
            r.point = o->point;
        }
}

void ResultEntry::giveMarksAndPoints(HeatSheet &s, EditOutcome *out)
{
    // Record breakers scoring double: the marks of the rows shown are the ones about to be
    // written, the event's other rounds as stored.
    if (m_points.doubleForRecords && !s.round().round.isSubEventRound()) {
        const RoundKey key = s.round().round;
        QStringList shown;
        for (const HeatRow &r : s.rows())
            shown << QString::number(r.athID);
        // The ids are the program's own numbers.
        const std::optional<QStringList> holders = queryTexts(
            m_da, QStringLiteral("SELECT DISTINCT athID FROM tb_Result WHERE gID = :g AND eventID = :e AND roundID <= 6"
                                 " AND IFNULL(isJL, '') <> '' AND NOT (roundID = :r AND athID IN (%1))")
                      .arg(shown.isEmpty() ? QStringLiteral("0") : shown.join(QLatin1Char(','))),
            SqlBinds{{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID}, {QStringLiteral("r"), key.roundID}});
        if (holders) {
            m_points.recordHolders.clear();
            for (const QString &id : *holders)
                m_points.recordHolders.insert(id.toLongLong());
            for (const HeatRow &r : s.rows())
                if (!r.isJL.isEmpty())
                    m_points.recordHolders.insert(r.athID);
        }
    }
    std::optional<ResultNote> note;
    if (s.round().round.isSubEventRound() && m_layout.pointsShown) {
        if (!m_subEvents)
            m_subEvents = std::make_unique<SubEventScoring>(m_da, ScoringTableStore(m_datFolder), settings.qnf.mode);
        note = m_subEvents->ScoreSubEvent(s, RowPick::all(), m_points);
    } else {
        QualifierOutcome q;
        note = giveViewMarksAndPoints(s, m_layout, m_points, m_unfinishedSubEvents > 0, &q);
        if (m_layout.qualifierShown && out) {
            m_redMarks = q.boundary;
            if (q.tiesAdmittedMore()) {
                out->redMarks = q.boundary;
                out->select = q.rowToSelect();
                out->notes << ResultNote{QualifierOutcome::note(), MsgInformation, MsgTitleNote};
            }
        }
    }
    if (note && out)
        out->notes << *note;
}

std::optional<StandingsChange> ResultEntry::followingRounds(QList<std::pair<RoundKey, int>> *reopened,
                                                            QString *error) const
{
    if (!m_sheet || !m_round)
        return StandingsChange{};
    const RoundKey key = m_round->round;
    bool changed = false;
    bool points = false;
    bool records = false;
    for (const HeatRow &r : m_sheet->rows()) {
        changed = changed || r.changed();
        points = points || r.point != r.stored.point;
        records = records || r.isJL != r.stored.isJL;
    }
    StandingsChange follow;
    // Rows written as they are stored change nothing that follows them.
    if (!changed)
        return follow;
    const bool oneHeatOfSeveral = m_round->gN > 1 && !m_sheet->view().allHeats();
    if (oneHeatOfSeveral && !key.isSubEventRound()) {
        // The round's all-heats view stands on this heat's places once it is finished or holds
        // overall places, marks or points: it is ranked afresh with them (who goes on was asked
        // about already), as finishing the heat again sends it back.
        const std::optional<qint64> stands = queryNumber(
            m_da, QStringLiteral("SELECT EXISTS (SELECT 1 FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r AND sgID = 100"
                                 " AND state = 'CJ') OR EXISTS (SELECT 1 FROM tb_Result WHERE gID = :g AND eventID = :e"
                                 " AND roundID = :r AND ((mpos > 0 AND mpos < 900) OR IFNULL(isQq, '') <> ''"
                                 " OR IFNULL(score, 0) <> 0))"),
            SqlBinds{{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID}, {QStringLiteral("r"), key.roundID}});
        if (!stands) {
            failWith(error, resultEntryFailure(QStringLiteral("读取小组状态"), m_da));
            return std::nullopt;
        }
        if (*stands > 0)
            *reopened = {{key, HeatView::AllHeats}};
    }
    if (key.isSubEventRound() && points) {
        // A sub-event's points make its combined total: a total that stands (finished, or
        // holding sums, places or points) is worked out again with them.
        const RoundKey total{key.gID, entryEventID(key), 9};
        const std::optional<qint64> stands = queryNumber(
            m_da, QStringLiteral("SELECT EXISTS (SELECT 1 FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = 9 AND state = 'CJ')"
                                 " OR EXISTS (SELECT 1 FROM tb_Result WHERE gID = :g AND eventID = :e AND roundID = 9"
                                 " AND (IFNULL(score, 0) <> 0 OR TRIM(IFNULL(result, '')) <> '' OR (mpos > 0 AND mpos < 900)))"),
            SqlBinds{{QStringLiteral("g"), total.gID}, {QStringLiteral("e"), total.eventID}});
        if (!stands) {
            failWith(error, resultEntryFailure(QStringLiteral("读取全能总分"), m_da));
            return std::nullopt;
        }
        if (*stands) {
            follow.kind = StandingsChange::Kind::Totals;
            follow.action = QStringLiteral("修改全能子项的成绩");
            follow.rounds = {total};
        }
    } else {
        // The round before gave its marks by who ran here: once nobody has, they follow its own
        // ranking again.
        bool unread = false;
        const std::optional<RoundKey> before = roundBeforeNoLongerRun(&unread, error);
        if (unread)
            return std::nullopt;
        if (before) {
            follow.kind = StandingsChange::Kind::Scoring;
            follow.action = QStringLiteral("清除成绩");
            follow.rounds << *before;
        }
    }
    if (records && m_points.doubleForRecords && key.roundID <= 6 && follow.kind != StandingsChange::Kind::Totals) {
        // Record breakers score double in every round of the event: its other rounds follow a
        // record mark set or taken here.
        const std::optional<QStringList> others = queryTexts(
            m_da, QStringLiteral("SELECT roundID FROM tb_ER WHERE gID = :g AND eventID = :e AND roundID <= 6 AND roundID <> :r"),
            SqlBinds{{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID}, {QStringLiteral("r"), key.roundID}});
        if (!others) {
            failWith(error, resultEntryFailure(QStringLiteral("读取赛次"), m_da));
            return std::nullopt;
        }
        for (const QString &r : *others)
            if (!follow.rounds.contains(RoundKey{key.gID, key.eventID, r.toInt()}))
                follow.rounds << RoundKey{key.gID, key.eventID, r.toInt()};
        // Scoring works the points out as Points does, and the marks of a round before too.
        if (!follow.rounds.isEmpty()) {
            follow.kind = follow.kind == StandingsChange::Kind::Scoring ? follow.kind : StandingsChange::Kind::Points;
            follow.action = QStringLiteral("修改破纪录标记");
        }
    }
    return follow;
}

std::optional<RoundKey> ResultEntry::roundBeforeNoLongerRun(bool *unread, QString *error) const
{
    const RoundKey key = m_round->round;
    if (key.roundID == 0 || key.roundID > 6)
        return std::nullopt;
    // Typed before the edit and not after, in the rows shown.
    bool before = false, after = false;
    QStringList shown;
    for (const HeatRow &r : m_sheet->rows()) {
        before = before || !r.stored.result.trimmed().isEmpty() || !r.stored.remark.trimmed().isEmpty();
        after = after || !r.result.trimmed().isEmpty() || !r.remark.trimmed().isEmpty();
        shown << QString::number(r.athID);
    }
    if (!before || after)
        return std::nullopt;
    // Nothing typed in the round's other rows, no heat with a state: it has not run. The ids
    // are the program's own numbers.
    const SqlBinds binds{{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID}, {QStringLiteral("r"), key.roundID}};
    const std::optional<qint64> ran = queryNumber(
        m_da, QStringLiteral("SELECT EXISTS (SELECT 1 FROM tb_Result WHERE gID = :g AND eventID = :e AND roundID = :r"
                             " AND athID NOT IN (%1) AND (TRIM(IFNULL(result, '')) <> '' OR TRIM(IFNULL(remark, '')) <> ''))"
                             " OR EXISTS (SELECT 1 FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r"
                             " AND IFNULL(state, '') <> '')")
                  .arg(shown.join(QLatin1Char(','))),
        binds);
    const std::optional<QStringList> rounds =
        ran ? queryTexts(m_da, QStringLiteral("SELECT MAX(roundID) FROM tb_ER WHERE gID = :g AND eventID = :e AND roundID < :r"), binds)
            : std::nullopt;
    if (!rounds) {
        *unread = true;
        failWith(error, resultEntryFailure(QStringLiteral("读取赛次"), m_da));
        return std::nullopt;
    }
    if (*ran || rounds->isEmpty() || rounds->first().isEmpty())
        return std::nullopt;
    return RoundKey{key.gID, key.eventID, rounds->first().toInt()};
}

bool ResultEntry::writeRows(EditOutcome &out, const std::function<bool()> &before)
{
    HeatSheet &s = *m_sheet;
    // What is stored before the write: a commit that fails after the rows were written inside
    // it leaves them as they were.
    QHash<qint64, ResultColumns> stored;
    for (const HeatRow &r : s.rows())
        stored.insert(r.athID, r.stored);
    const auto putBack = [&] {
        for (HeatRow &r : s.rows())
            r.stored = stored.value(r.athID, r.stored);
    };
    // A finished all-heats view of the round stands on these rows' places: ranked afresh with them.
    QList<std::pair<RoundKey, int>> reopened;
    const auto write = [&](QString *why) {
        if (before && !before())
            return failWith(why, QStringLiteral("保存失败：") + m_da.lastError().text());
        if (!HeatStore(m_da).write(s, why))
            return false;
        return reopened.isEmpty()
               || restandRounds(m_da, {reopened.first().first}, StandingsChange::Kind::Reopened, true, why, reopened).has_value();
    };
    QString error;
    bool ok = true;
    std::optional<StandingsChange> follow = followingRounds(&reopened, &error);
    if (!follow) {
        ok = false;
    } else if (!follow->rounds.isEmpty()) {
        // Rounds that follow these rows are worked out with them, asked when a finished one
        // changes.
        follow->change = [&](bool forGood, QString *why) {
            const bool written = write(why);
            if (!forGood)
                putBack();
            return written;
        };
        switch (changeStandings(m_da, *follow, &error)) {
        case StandingsChangeOutcome::Done: return true;
        case StandingsChangeOutcome::Declined:
            putBack();
            return false;
        case StandingsChangeOutcome::Failed: ok = false; break;
        }
    } else {
        SqlBatch batch(m_da);
        if (!write(&error)) {
            batch.rollback();
            ok = false;
        } else if (!batch.finish()) {
            ok = false;
            error = QStringLiteral("保存成绩失败：") + batch.error().text();
        }
    }
    if (ok)
        return true;
    putBack();
    s.discardChanges();
    s.clearCorrections();
    RestoreGridView(s, s.order());
    out.ok = false;
    out.error = error;
    out.notes.clear();
    out.redMarks.clear();
    return true;
}

ResultEntry::KeptSheet ResultEntry::keepSheet() const
{
    KeptSheet kept;
    if (m_sheet) {
        kept.rows = m_sheet->rows();
        kept.order = m_sheet->order();
    }
    kept.placesByHand = m_placesByHand;
    kept.redMarks = m_redMarks;
    return kept;
}

void ResultEntry::restoreSheet(const KeptSheet &kept)
{
    if (m_sheet) {
        m_sheet->rows() = kept.rows;
        m_sheet->setOrder(kept.order);
    }
    m_placesByHand = kept.placesByHand;
    m_redMarks = kept.redMarks;
}

bool ResultEntry::confirmQualifierChange(const KeptSheet &before, EditOutcome &out)
{
    // A next round that has run keeps the qualifiers who ran in it: no edit changes them.
    if (!m_sheet || !m_round || !m_next || m_nextRan)
        return true;
    const HeatSheet &s = *m_sheet;
    const bool oneHeatOfSeveral = !m_layout.qualifierShown && m_round->gN > 1 && !s.view().allHeats();
    if (!m_layout.qualifierShown && !oneHeatOfSeveral)
        return true;
    QString error;
    const std::optional<QList<qint64>> drawn = readRoundAthletes(m_da, *m_next, &error);
    if (drawn && drawn->isEmpty())
        return true;
    QHash<qint64, QString> was, now, names;
    bool read = drawn.has_value();
    if (read && m_layout.qualifierShown) {
        for (const HeatRow &r : before.rows)
            if (r.isQq == QLatin1String("Q") || r.isQq == QLatin1String("q"))
                was.insert(r.athID, standingsName(r));
        for (const HeatRow &r : s.rows())
            if (r.isQq == QLatin1String("Q") || r.isQq == QLatin1String("q"))
                now.insert(r.athID, standingsName(r));
    } else if (read) {
        // One heat of several admits nobody itself: who goes on is what the round ranked
        // afresh admits, with this heat's rows before and after the edit.
        const std::optional<QList<QHash<qint64, QString>>> fresh =
            freshQualifiers(m_da, *m_round, settings.specialHandling, {before.rows, s.rows()}, &error);
        read = fresh.has_value();
        if (read) {
            was = fresh->at(0);
            now = fresh->at(1);
        }
    }
    if (!read) {
        out.ok = false;
        out.error = error;
        return false;
    }
    // Only a next round grouped from the qualifiers as they stood before the edit is asked
    // about: one grouped otherwise is to be grouped again in any case (finishing says so).
    const QSet<qint64> qualified(was.keyBegin(), was.keyEnd());
    if (qualified == QSet<qint64>(now.keyBegin(), now.keyEnd()) || qualified != QSet<qint64>(drawn->cbegin(), drawn->cend()))
        return true;
    for (const HeatRow &r : s.rows())
        names.insert(r.athID, standingsName(r));
    names.insert(was);
    const QualifierShift shift = qualifierShift(now, *drawn, names);
    if (!shift.any())
        return true;
    return MsgBoxEx(qualifierChangeQuestion(roundCaption(m_da, *m_next), shift.out, shift.in),
                    MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote)
           == MsgYes;
}

void ResultEntry::writeEdit(const KeptSheet &before, EditOutcome &out)
{
    if (!confirmQualifierChange(before, out) || !writeRows(out)) {
        restoreSheet(before);
        if (out.ok)
            out = editCancelled();
    }
}

// ---- The edits ----

ResultEntry::EditOutcome ResultEntry::editResult(qint64 athID, const QString &typed)
{
    if (!m_sheet || !m_sheet->row(athID))
        return editFailed(QStringLiteral("没有这一行"));
    const KeptSheet before = keepSheet();
    HeatSheet &s = *m_sheet;
    const RoundSettings &round = s.round();
    const QString result = typedResult(round.mask(), typed);
    {
        HeatRow &r = *s.row(athID);
        // 2. A new result gives up the details the terminals wrote, when the operator agrees.
        if (!r.Aff.isEmpty() && !result.isEmpty() && result != r.result) {
            if (MsgBoxEx(detailLossQuestion(round.kind == RoundKind::Track), MsgYesNo | MsgDefaultButton2,
                         MsgTitleNote) != MsgYes)
                return editCancelled();
            r.Aff.clear();
            r.hints.clear();
        }
        // 3., 5.
        r.result = result;
        if (!result.isEmpty())
            r.remark = stripStatusWords(r.remark);
    }
    // 6. The class and the key (a result equal to the detail's best stays as typed).
    s.rebuildKey(s.indexOf(athID));
    s.clearCorrections();
    // 4.
    if (round.round.isSubEventRound() && m_subEvents && m_subEvents->mode() == SubEventMode::Table)
        m_subEvents->ScoreSubEvent(s, RowPick::athlete(athID), m_points);
    const bool windRule = windRuleApplies(round, m_roundText);
    CheckGrade(s, m_grades, windRule, RowPick::athlete(athID));
    EditOutcome out;
    if (!m_records.isEmpty()) {
        QList<qint64> windVoided;
        CheckRecord(s, m_records, RowPick::athlete(athID), confirmRecord, windRule, &windVoided);
        if (!windVoided.isEmpty())
            out.notes << ResultNote{recordWindNote(s, windVoided), MsgInformation, MsgTitleNote};
    }
    rankHeatOf(s.row(athID)->sgID, out);
    writeEdit(before, out);
    return out;
}

ResultEntry::EditOutcome ResultEntry::editPlace(qint64 athID, EntryColumn column, const QString &typed)
{
    if (!m_sheet || !m_sheet->row(athID))
        return editFailed(QStringLiteral("没有这一行"));
    const KeptSheet before = keepSheet();
    HeatSheet &s = *m_sheet;
    HeatRow &r = *s.row(athID);
    const int place = typedPlace(typed);
    const int old = column == EntryColumn::HeatPlace ? r.heatPlace() : r.overallPlace();
    if (place == old)
        return editCancelled();
    if (!placeInRange(place, int(s.rows().size()))
        && MsgBoxEx(QStringLiteral("无效名次！\r\n\r\n是否强行设置名次？"), MsgYesNo | MsgDefaultButton2,
                    QStringLiteral("无效名次")) != MsgYes)
        return editCancelled();
    const bool total = s.round().isCombinedTotal();
    // The overall place is typed in column 7 for all heats and a total, else in column 6.
    const EntryColumn overallColumn =
        s.view().allHeats() || total ? EntryColumn::OverallPlace : EntryColumn::HeatPlace;
    if (column == EntryColumn::HeatPlace)
        r.pos = place;
    if (column == overallColumn) {
        r.mpos = place;
        if (total)
            r.pos = place;
        r.pp = place + (r.baseClass() == ClassSpecialRecruit ? kEditSpecialRecruitPp : 0);
    }
    m_placesByHand = true;
    EditOutcome out;
    RestoreGridView(s, s.order());
    followOverallOrder(out);
    out.select = out.select ? out.select : athID;
    writeEdit(before, out);
    return out;
}

ResultEntry::EditOutcome ResultEntry::editPoints(qint64 athID, const QString &typed)
{
    if (!m_sheet || !m_sheet->row(athID))
        return editFailed(QStringLiteral("没有这一行"));
    HeatRow &r = *m_sheet->row(athID);
    const double points = roundedPoints(typedPoints(typed));
    double &field = pointsInPoint() ? r.point : r.score;
    if (roundedPoints(field) == points)
        return editCancelled();
    const KeptSheet before = keepSheet();
    field = points;
    EditOutcome out;
    writeEdit(before, out);
    return out;
}

ResultEntry::EditOutcome ResultEntry::editRemark(qint64 athID, const QString &typed)
{
    if (!m_sheet || !m_sheet->row(athID))
        return editFailed(QStringLiteral("没有这一行"));
    const KeptSheet before = keepSheet();
    HeatSheet &s = *m_sheet;
    EditOutcome out;
    int heatToRank = -1;
    {
        HeatRow &r = *s.row(athID);
        r.remark = typed.trimmed().left(longestText(EntryColumn::Remark));
        const int code = StatusPos(r.remark, r.sgID, r.LO);
        // A row without a result takes the code of its remark, a status word taken off too: its
        // code says what the remark says.
        if (!r.hasResult()) {
            r.pos = r.mpos = r.pp = code;
        } else if (code < StatusOther) {
            // A status word takes the result and everything that came with it, but for the mark
            // once the next round has run: who went on is who ran there.
            r.result.clear();
            if (!m_nextRan)
                r.isQq.clear();
            r.isDJ.clear();
            r.isJL.clear();
            (pointsInPoint() ? r.point : r.score) = 0;
            heatToRank = r.sgID;
        }
    }
    if (heatToRank >= 0) {
        s.rebuildKey(s.indexOf(athID));
        s.clearCorrections();
        rankHeatOf(heatToRank, out);
    } else if (s.order() == SortOrder::Overall) {
        RestoreGridView(s, SortOrder::Overall);
    }
    writeEdit(before, out);
    return out;
}

ResultEntry::EditOutcome ResultEntry::chooseMark(qint64 athID, EntryColumn column, const QString &value)
{
    if (!m_sheet || !m_sheet->row(athID))
        return editFailed(QStringLiteral("没有这一行"));
    HeatRow &r = *m_sheet->row(athID);
    QString *field = column == EntryColumn::Qualifier ? &r.isQq : column == EntryColumn::Grade ? &r.isDJ : &r.isJL;
    const QString v = value.trimmed();
    if (*field == v)
        return editCancelled();
    const KeptSheet before = keepSheet();
    *field = v;
    EditOutcome out;
    // A record breaker may score double: the points follow the mark.
    if (column == EntryColumn::Record && m_points.doubleForRecords)
        followOverallOrder(out);
    writeEdit(before, out);
    return out;
}

ResultEntry::EditOutcome ResultEntry::editWind(int sgID, const QString &typed)
{
    if (!m_round)
        return editFailed(QStringLiteral("没有选择赛次"));
    const QString wind = formatWind(typed);
    int at = -1;
    for (int i = 0; i < m_winds.size(); ++i)
        if (m_winds.at(i).first == sgID)
            at = i;
    if (at < 0)
        return editFailed(QStringLiteral("没有第%1组").arg(sgID));
    const QString old = m_winds.at(at).second;
    if (wind == old)
        return editCancelled();
    m_winds[at].second = wind;
    EditOutcome out;
    const RoundKey key = m_round->round;
    const auto writeWind = [&] {
        return m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET WH = :w WHERE gID = :g AND eventID = :e AND roundID = :r"
                                           " AND sgID = :s"),
                            {}, {},
                            SqlBinds{{QStringLiteral("w"), wind}, {QStringLiteral("g"), key.gID},
                                     {QStringLiteral("e"), key.eventID}, {QStringLiteral("r"), key.roundID},
                                     {QStringLiteral("s"), sgID}});
    };
    if (!m_sheet) {
        SqlBatch batch(m_da);
        writeWind();
        if (!batch.finish()) {
            m_winds[at].second = old;
            return editFailed(QStringLiteral("保存风速失败：") + batch.error().text());
        }
        return out;
    }
    HeatSheet &s = *m_sheet;
    const KeptSheet before = keepSheet();
    const QString oldPlan = s.heightPlan(sgID);
    s.setHeightPlan(sgID, wind);
    const bool windRule = windRuleApplies(*m_round, m_roundText);
    CheckGrade(s, m_grades, windRule, RowPick::heat(sgID));
    // Records taken before the wind was typed do not stand with a wind over 2.0 m/s. A wind
    // within the limit offers nothing again: a record let go is chosen from its list.
    if (windRule && m_round->ascending() && windTooStrong(wind)) {
        QList<qint64> voided;
        for (HeatRow &r : s.rows())
            if (r.sgID == sgID && !r.isJL.isEmpty()) {
                r.isJL.clear();
                voided << r.athID;
            }
        if (!voided.isEmpty())
            out.notes << ResultNote{recordWindNote(s, voided), MsgInformation, MsgTitleNote};
    }
    if (!writeRows(out, writeWind)) {
        restoreSheet(before);
        out = editCancelled();
    }
    if (!out.ok || out.cancelled) {
        m_winds[at].second = old;
        s.setHeightPlan(sgID, oldPlan);
    }
    return out;
}

ResultEntry::EditOutcome ResultEntry::rank()
{
    if (!m_sheet)
        return editCancelled();
    const KeptSheet before = keepSheet();
    HeatSheet &s = *m_sheet;
    // 1. Places typed by hand after the last ranking are lost to a new one: asked twice.
    if (s.order() == SortOrder::Overall && m_placesByHand) {
        const QString q = QStringLiteral("已完成过【排名】\r\n\r\n排名后已手动修改过名次，无须再【排名】\r\n\r\n"
                                         "若再按成绩【排名】，须再次手动修改名次\r\n\r\n是否强行重新按成绩【排名】？");
        if (MsgBoxEx(q, MsgYesNo | MsgQuestion, MsgTitleNote) != MsgYes
            || MsgBoxEx(q, MsgYesNo | MsgQuestion, QStringLiteral("再次提示")) != MsgYes)
            return editCancelled();
        m_placesByHand = false;
    }
    EditOutcome out;
    if (s.anyResult() || s.round().isCombinedTotal()) {
        // 2. The heat of the first row gets its heat places, every row its overall place.
        s.setOrder(SortOrder::Overall);
        rankHeatOf(s.rows().isEmpty() ? 0 : s.rows().first().sgID, out);
    } else {
        // 3. An event without results is ranked from the places typed by hand.
        if (MsgBoxEx(QStringLiteral("无成绩项目(比如：拔河等)，才可在不录入成绩的情况下排名\r\n\r\n当前项目没有录入成绩，继续【排名】吗？"),
                     MsgYesNo | MsgDefaultButton2, MsgTitleNote) != MsgYes)
            return editCancelled();
        const PlaceColumn hand = s.handPlaceColumn();
        int typed = 0;
        for (const HeatRow &r : s.rows())
            typed += r.place(hand) > 0 ? 1 : 0;
        if (typed > 1)
            std::stable_sort(s.rows().begin(), s.rows().end(), [hand](const HeatRow &a, const HeatRow &b) {
                const int pa = a.place(hand) > 0 ? a.place(hand) : INT_MAX;
                const int pb = b.place(hand) > 0 ? b.place(hand) : INT_MAX;
                return pa < pb;
            });
        s.setOrder(SortOrder::Overall);
    }
    writeEdit(before, out);
    return out;
}

ResultEntry::EditOutcome ResultEntry::showInOrder(SortOrder order)
{
    if (!m_sheet)
        return editCancelled();
    const KeptSheet before = keepSheet();
    EditOutcome out;
    RestoreGridView(*m_sheet, order);
    followOverallOrder(out);
    writeEdit(before, out);
    return out;
}

qint64 ResultEntry::rowAfterEnter(qint64 athID) const
{
    if (!m_sheet || m_sheet->order() != SortOrder::HeatAndLane || m_filter != ListFilter::Unfinished)
        return 0;
    const int i = m_sheet->indexOf(athID);
    if (i < 0 || i + 1 >= m_sheet->rows().size())
        return 0;
    const HeatRow &next = m_sheet->rows().at(i + 1);
    return next.hasResult() ? 0 : next.athID;
}

// ---- Guards and the hand-over ----

bool ResultEntry::NeedRanked()
{
    if (!m_sheet || !m_round)
        return false;
    if (m_sheet->order() == SortOrder::Overall || (!m_sheet->view().allHeats() && m_round->gN > 1))
        return false;
    MsgBoxEx(QStringLiteral("请先点击 【排名】 按钮"), MsgInformation, MsgTitleNote);
    return true;
}

bool ResultEntry::CheckTies(qint64 *select)
{
    if (!m_sheet)
        return false;
    const TieVerdict verdict = ::CheckTies(*m_sheet);
    if (!verdict.any())
        return false;
    for (const TieGroup &group : verdict.groups)
        for (const qint64 id : group.athIDs)
            m_sheet->reportTie(id);
    // The operator sees the tied places red, the first one current, while asked about them.
    if (beforeTieQuestion)
        beforeTieQuestion(verdict.firstTied());
    if (MsgBoxEx(verdict.question(), MsgYesNo | MsgQuestion, QStringLiteral("并列提示")) == MsgYes) {
        if (select)
            *select = verdict.firstTied();
        return true;
    }
    acknowledgeTies(*m_sheet, verdict);
    return false;
}

bool ResultEntry::NeedGrouped(QString *error)
{
    if (!m_sheet || !m_layout.qualifierShown)
        return false;
    // A round below the final with no later round has nobody to hand over to: it cannot leave
    // the heat as grouped (the rounds must be set up first).
    if (!m_layout.nextRound) {
        MsgBoxEx(NeedGroupedNote, MsgInformation, MsgTitleNote);
        return true;
    }
    // 2. The marks shown are the marks stored.
    EditOutcome out;
    writeRows(out);
    if (!out.ok) {
        failWith(error, out.error);
        return true;
    }
    // A next round that has run holds who went on: no new draw can change it (the wizard
    // refuses it), so the round is not sent there.
    if (m_nextRan)
        return false;
    const std::optional<QList<qint64>> next = readRoundAthletes(m_da, *m_layout.nextRound, error);
    if (!next)
        return true;
    if (nextRoundGroupedFromMarks(*m_sheet, *next))
        return false;
    MsgBoxEx(NeedGroupedNote, MsgInformation, MsgTitleNote);
    return true;
}

std::optional<HandOver> ResultEntry::handOver(qint64 *select, QString *error)
{
    if (!m_sheet)
        return std::nullopt;
    if (NeedRanked() || CheckTies(select))
        return std::nullopt;
    const AdmittedCount count = countAdmitted(*m_sheet);
    // Nobody marked: the next round would open empty. The marks come with the ranking.
    if (count.marked == 0) {
        MsgBoxEx(NoQualifiersNote, MsgInformation, MsgTitleNote);
        return std::nullopt;
    }
    if (count.tooMany()) {
        if (select)
            *select = !m_redMarks.isEmpty() ? m_redMarks.first()
                                            : (m_sheet->rows().isEmpty() ? 0 : m_sheet->rows().first().athID);
        if (MsgBoxEx(count.question(), MsgYesNo | MsgCritical | MsgDefaultButton2, MsgTitleNote) != MsgYes)
            return std::nullopt;
    }
    // The draw goes by the marks shown: they are stored first (a view loaded finished shows
    // them worked out but holds them only once the operator acts on them), or a next round
    // that runs would keep marks the round never held.
    EditOutcome out;
    if (!writeRows(out))
        return std::nullopt;
    if (!out.ok) {
        failWith(error, out.error);
        return std::nullopt;
    }
    return handOverOf(*m_sheet);
}

// ---- Combined scoring options ----

ResultEntry::EditOutcome ResultEntry::saveQnf(const QnfOptions &options)
{
    QString error;
    const std::optional<QnfOptions> stored = readQnf(m_da, &error);
    if (!stored)
        return editFailed(error);
    // The sub-event scoring is the meet's: sub-events finished with points of the mode they were
    // scored by keep it from changing under them (the new mode would reach only the round shown).
    if (stored->mode != options.mode) {
        const RoundKey shownRound = m_round ? m_round->round : RoundKey{};
        const std::optional<QStringList> scored = queryTexts(
            m_da, QStringLiteral("SELECT DISTINCT R.gID || '|' || R.eventID || '|' || R.roundID FROM tb_Result AS R"
                                 " INNER JOIN tb_SG AS S ON S.gID = R.gID AND S.eventID = R.eventID AND S.roundID = R.roundID"
                                 " AND (S.sgID = R.sgID OR S.sgID = 100) AND S.state = 'CJ'"
                                 " WHERE R.roundID >= 10 AND IFNULL(R.point, 0) <> 0"
                                 " AND NOT (R.gID = :g AND R.eventID = :e AND R.roundID = :r)"),
            SqlBinds{{QStringLiteral("g"), shownRound.gID}, {QStringLiteral("e"), shownRound.eventID},
                     {QStringLiteral("r"), shownRound.roundID}});
        if (!scored)
            return editFailed(resultEntryFailure(QStringLiteral("读取全能子项"), m_da));
        if (!scored->isEmpty()) {
            QStringList names;
            for (const QString &key : *scored) {
                const QStringList k = key.split(QLatin1Char('|'));
                names << roundCaption(m_da, RoundKey{k[0].toInt(), k[1].toInt(), k[2].toInt()});
            }
            MsgBoxEx(msgLines({QStringLiteral("以下全能子项已完成，其记分是按现在的记分方式给出的，不能修改“子项目记分”："),
                               typedBoxLines(names), QStringLiteral("如确需修改，请先在【已完成】中将这些子项退回【未完成】。")}),
                     MsgInformation, MsgTitleNote);
            return editCancelled();
        }
    }
    settings.qnf = options;
    EditOutcome out;
    const auto writeRow = [&] { return writeQnf(m_da, options, &error); };
    // The team points of every combined total follow its df, and every sub-event round holding
    // points (but the one shown, scored below) its mode: each is scored anew, asked when a
    // finished one changes.
    if (stored->df != options.df || stored->mode != options.mode) {
        const RoundKey shownRound = m_round ? m_round->round : RoundKey{};
        const std::optional<QStringList> rounds = queryTexts(
            m_da, QStringLiteral("SELECT gID || '|' || eventID || '|' || roundID FROM tb_ER WHERE (roundID = 9 AND :df)"
                                 " OR (roundID >= 10 AND :mode AND NOT (gID = :g AND eventID = :e AND roundID = :r))"
                                 " ORDER BY gID, eventID, roundID"),
            SqlBinds{{QStringLiteral("df"), int(stored->df != options.df)},
                     {QStringLiteral("mode"), int(stored->mode != options.mode)},
                     {QStringLiteral("g"), shownRound.gID},
                     {QStringLiteral("e"), shownRound.eventID},
                     {QStringLiteral("r"), shownRound.roundID}});
        if (!rounds) {
            settings.qnf = *stored;
            return editFailed(resultEntryFailure(QStringLiteral("读取全能项目"), m_da));
        }
        StandingsChange change;
        change.kind = StandingsChange::Kind::Points;
        change.action = stored->df != options.df ? QStringLiteral("修改“全能项目名次得分”") : QStringLiteral("修改“子项目记分”");
        for (const QString &key : *rounds) {
            const QStringList k = key.split(QLatin1Char('|'));
            change.rounds << RoundKey{k[0].toInt(), k[1].toInt(), k[2].toInt()};
        }
        change.change = [&](bool, QString *why) { return writeQnf(m_da, options, why); };
        change.tablesFolder = m_datFolder;
        switch (changeStandings(m_da, change, &error)) {
        case StandingsChangeOutcome::Done: break;
        case StandingsChangeOutcome::Declined:
            settings.qnf = *stored;
            return editCancelled();
        case StandingsChangeOutcome::Failed:
            settings.qnf = *stored;
            return editFailed(error);
        }
    }
    if (!m_sheet) {
        if (!writeRow())
            return editFailed(error);
        return out;
    }
    HeatSheet &s = *m_sheet;
    const KeptSheet before = keepSheet();
    if (s.round().round.isSubEventRound() && stored->mode != options.mode) {
        // The round is scored anew by the mode saved.
        if (!m_subEvents)
            m_subEvents = std::make_unique<SubEventScoring>(m_da, ScoringTableStore(m_datFolder), options.mode);
        m_subEvents->closeTable();
        m_subEvents->setMode(options.mode);
        if (options.mode == SubEventMode::Table) {
            if (const std::optional<ResultNote> note = m_subEvents->OpenScoreTable(s.round().round))
                out.notes << *note;
        }
        const SortOrder shown = s.order();
        RestoreGridView(s, SortOrder::Overall);
        if (const std::optional<ResultNote> note = m_subEvents->ScoreSubEvent(s, RowPick::all(), m_points))
            out.notes << *note;
        RestoreGridView(s, shown);
    } else if (s.round().isCombinedTotal() && stored->df != options.df) {
        m_points.borrowTotals = options.df == 1;
        const SortOrder shown = s.order();
        RestoreGridView(s, SortOrder::Overall);
        // A total waiting for a sub-event holds no points, whichever way it scores.
        if (const std::optional<ResultNote> note = giveViewMarksAndPoints(s, m_layout, m_points, m_unfinishedSubEvents > 0))
            out.notes << *note;
        RestoreGridView(s, shown);
    }
    if (!writeRows(out, writeRow)) {
        restoreSheet(before);
        out = editCancelled();
    }
    if (!out.ok || out.cancelled) {
        settings.qnf = *stored;
        m_points.borrowTotals = s.round().isCombinedTotal() && stored->df == 1;
        if (!error.isEmpty() && out.error.isEmpty())
            out.error = error;
    }
    return out;
}
