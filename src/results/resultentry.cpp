/*
 * Drives result entry from the choice of a unit to a heat ready on screen, and back again when a
 * heat is reopened. Free functions read lists and settings and work out texts and layout;
 * ResultEntry holds the state between steps. Settings are loaded first, then the calls run
 * chooseUnit, listRounds, chooseRound and loadHeat, each relying on members the earlier ones set.
 * loadHeat reads the sheet, plans its layout, checks and perhaps ranks it, and stores it unless a
 * heat in view is finished. Failures come back as an empty optional, false or an unset ok, with
 * the reason in the error text.
 */
#include "results/resultentry.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "documents/awarddesign.h"
#include "results/heatstore.h"
#include "results/placepoints.h"
#include "results/ranking.h"
#include "results/roundstandings.h"
#include "scheduling/heatwindow.h"
#include "scheduling/roundentries.h"
#include "setup/subevents.h"

#include <QDate>
#include <QStringList>
#include <QTime>

namespace {

// Uses the connection's last error, so call it before anything else runs on that connection.
QString resultEntryFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("失败：") + da.lastError().text();
}

// The round key of a row, for the SQL of the lists.
const QString kResultEntryGerID = QStringLiteral("R.gID * 1000000 + R.eventID * 100 + R.roundID");

} // namespace

// Builds the SQL test that decides which heats a list shows. The tests overlap: an empty state
// passes Unfinished only, 'BP' passes Delivered only and 'CJ' passes Finished only, but a state
// outside these and 'BJ' passes both Unfinished and Delivered. A change here moves both the round
// list and the heat list, which share it.
QString listFilterCondition(ListFilter filter, const QString &stateColumn)
{
    // A null state has to count as empty: comparing null with <> yields null, which would drop
    // such heats from the Unfinished list.
    const QString s = QStringLiteral("IFNULL(%1, '')").arg(stateColumn);
    switch (filter) {
    case ListFilter::Unfinished:
        return QStringLiteral("%1 <> 'BP' AND %1 <> 'BJ' AND %1 <> 'CJ'").arg(s);
    case ListFilter::Delivered:
        return QStringLiteral("%1 <> 'CJ' AND %1 <> ''").arg(s);
    case ListFilter::Finished:
        return QStringLiteral("%1 = 'CJ'").arg(s);
    }
    // A filter value outside the enum gives a condition that is false for every row.
    return QStringLiteral("0");
}

QString listFilterCaption(ListFilter filter)
{
    switch (filter) {
    case ListFilter::Unfinished:
        return QStringLiteral("未完成");
    case ListFilter::Delivered:
        return QStringLiteral("未编排");
    case ListFilter::Finished:
        return QStringLiteral("已完成");
    }
    return QString();
}

// The two extra entries of the unit list carry reserved gcIDs; any other number is taken as a real
// unit of tb_GC.
UnitScope UnitItem::scope() const
{
    if (gcID == AllUnitsID)
        return UnitScope::All;
    if (gcID == CombinedUnitID)
        return UnitScope::Combined;
    return UnitScope::One;
}

std::optional<UnitList> readUnitList(DataAccess &da, const QDateTime &now, QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT gcID, GameCell, gday, gCell FROM tb_GC WHERE gcID > 0 ORDER BY gcID"));
    // Counts the selected 全能 events. The number decides below whether the combined entry is
    // offered, and a failure here fails the whole list.
    const std::optional<qint64> combined = queryNumber(
        da, QStringLiteral("SELECT Count(tb_Event.eventID) AS EN FROM tb_evID INNER JOIN (tb_JBevent INNER JOIN tb_Event"
                           " ON tb_JBevent.eventID = tb_Event.eventID) ON tb_evID.evID = tb_JBevent.evID"
                           " WHERE tb_Event.sel = 1 AND tb_evID.TF = '全能'"));
    if (!rs || !combined) {
        failWith(error, resultEntryFailure(QStringLiteral("读取竞赛单元"), da));
        return std::nullopt;
    }
    UnitList list;
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    // The half-day words have to match gCell exactly. The day splits at 13:00, so 12:59 still
    // looks for a 上午 unit.
    const QString half = now.time() < QTime(13, 0) ? QStringLiteral("上午") : QStringLiteral("下午");
    for (; !rs->Eof(); rs->MoveNext()) {
        QString text = rs->text(1);
        text.remove(QStringLiteral("星期"));
        // The size before the append is the index the new item will get. If several units match
        // today's half-day, the last one becomes the default; with no match the list's initial
        // default stays.
        if (rs->text(2) == today && rs->text(3) == half)
            list.defaultIndex = int(list.items.size());
        list.items << UnitItem{text, rs->value(0).toInt()};
    }
    list.items << UnitItem{QStringLiteral("全部竞赛单元"), AllUnitsID};
    if (*combined > 0)
        list.items << UnitItem{QStringLiteral("全能项目"), CombinedUnitID};
    return list;
}

QString roundItemText(const QString &gName, const QString &sex, const QString &event, const QString &roundName,
                      const RoundKey &round, int timeID, bool numbered)
{
    QString text = padCp936(gName, 12) + sex + QLatin1Char(' ');
    // From roundID 10 up the round is a sub-event of a combined event, named by SubEventName from
    // the event and round numbers instead of by the event's and round's own texts.
    if (round.roundID >= 10)
        text += SubEventName(round.eventID, round.roundID);
    else
        text += padCp936(event, 20) + roundName;
    // Trimmed before the number goes on, so that the blank aligning one-digit numbers survives:
    // timeID 7 gives " 7. " in front. The dot is also where eventRoundText cuts the number off
    // again.
    text = text.trimmed();
    if (numbered)
        text = QStringLiteral("%1. ").arg(timeID, 2) + text;
    return text;
}

std::optional<QList<RoundListItem>> readRoundList(DataAccess &da, ListFilter filter, UnitScope scope, int gcID,
                                                  RoundKind kind, QString *error)
{
    // One query for the four lists: the review list takes every round; the others a unit (or
    // every unit) of one kind, or the combined totals.
    const bool review = filter == ListFilter::Delivered;
    // The review list ignores the unit, so a chosen combined scope has no effect on it.
    const bool combined = !review && scope == UnitScope::Combined;
    QString where;
    QString order;
    SqlBinds binds;
    if (review) {
        order = QStringLiteral("X.TF, R.timeID");
    } else if (combined) {
        where = QStringLiteral(" AND X.TF = '全能' AND R.roundID = 9");
        order = QStringLiteral("R.gID, R.eventID");
    } else {
        where = scope == UnitScope::One ? QStringLiteral(" AND X.TF = :tf AND R.gcID = :gc")
                                        : QStringLiteral(" AND X.TF = :tf AND R.gcID > 0");
        binds = SqlBinds{{QStringLiteral("tf"), roundKindWord(kind)}, {QStringLiteral("gc"), gcID}};
        order = scope == UnitScope::One ? QStringLiteral("R.timeID") : QStringLiteral("R.gID, R.eventID, R.roundID");
    }
    // EXISTS lists a round once as soon as one of its heats passes the filter, however many do; a
    // join on tb_SG would repeat the round for each heat.
    const QString sql =
        QStringLiteral("SELECT R.gN, R.timeID, R.gcID, G.gName, X.sex, X.event, E.jfBS, R.roundName, R.MC, E.RQ, R.CJ, ")
        + kResultEntryGerID
        + QStringLiteral(" AS gerID, X.TF, X.RF, X.mltperson, X.bm AS BM, E.epScore, G.pScore, E.eaLRS, R.bsTime"
                         " FROM tb_ER AS R INNER JOIN tb_Group AS G ON G.gID = R.gID"
                         " INNER JOIN vw_XM AS X ON X.gID = R.gID AND X.eventID = R.eventID"
                         " INNER JOIN tb_Event AS E ON E.gID = R.gID AND E.eventID = R.eventID"
                         " WHERE EXISTS (SELECT 1 FROM tb_SG AS S WHERE S.gID = R.gID AND S.eventID = R.eventID"
                         " AND S.roundID = R.roundID AND ")
        + listFilterCondition(filter, QStringLiteral("S.state")) + QStringLiteral(")") + where
        + QStringLiteral(" ORDER BY ") + order;
    auto rs = da.OpenRs(sql, {}, {}, binds);
    if (!rs) {
        failWith(error, resultEntryFailure(QStringLiteral("读取赛次"), da));
        return std::nullopt;
    }
    // Numbers are shown only inside one unit, where the list is also sorted by timeID.
    const bool numbered = !review && scope == UnitScope::One;
    QList<RoundListItem> items;
    for (; !rs->Eof(); rs->MoveNext()) {
        RoundListItem item;
        // The key packs three numbers: gID 3, eventID 105 and roundID 1 give 3010501. The SQL
        // expression and fromGerID have to keep the same packing.
        item.gerID = rs->value(QStringLiteral("gerID")).toLongLong();
        const RoundKey key = RoundKey::fromGerID(item.gerID);
        item.text = roundItemText(rs->text(QStringLiteral("gName")), rs->text(QStringLiteral("sex")),
                                  rs->text(QStringLiteral("event")), rs->text(QStringLiteral("roundName")), key,
                                  rs->value(QStringLiteral("timeID")).toInt(), numbered);
        // Takes its values from the current row, so the SELECT has to keep columns that this loop
        // does not name itself.
        item.settings = HeatStore::settingsTextOf(*rs);
        items << item;
    }
    return items;
}

std::optional<QList<HeatItem>> readHeatItems(DataAccess &da, const RoundKey &round, ListFilter filter, QString *error)
{
    const SqlBinds binds{{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID},
                         {QStringLiteral("r"), round.roundID}};
    auto heats = da.OpenRs(QStringLiteral("SELECT sgID, ") + listFilterCondition(filter)
                               + QStringLiteral(" AS passes FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r"
                                                " ORDER BY sgID"),
                           {}, {}, binds);
    // Heats that hold result rows. An ordinary heat without entrants is left out below, even when
    // its state passes the filter.
    const std::optional<QStringList> withRows = queryTexts(
        da, QStringLiteral("SELECT sgID FROM tb_Result WHERE gID = :g AND eventID = :e AND roundID = :r GROUP BY sgID"),
        binds);
    if (!heats || !withRows) {
        failWith(error, resultEntryFailure(QStringLiteral("读取分组"), da));
        return std::nullopt;
    }
    QList<HeatItem> items;
    for (; !heats->Eof(); heats->MoveNext()) {
        const int sgID = heats->value(0).toInt();
        if (heats->value(1).toInt() == 0)
            continue;
        // The all-heats entry needs no result rows stored under its own number, so only the filter
        // decides about it.
        if (sgID == HeatView::AllHeats)
            items << HeatItem{QStringLiteral("综合"), sgID};
        else if (sgID >= 1 && sgID < HeatView::AllHeats && withRows->contains(QString::number(sgID)))
            items << HeatItem{QStringLiteral("%1组").arg(sgID), sgID};
    }
    // A combined total is built from its sub-events when it is loaded, so it may have no usable
    // heat row yet; it is still offered as heat 1.
    if (items.isEmpty() && round.roundID == 9)
        items << HeatItem{QStringLiteral("1组"), 1};
    return items;
}

// Finished rounds open on the all-heats entry when there is one. Otherwise the first item opens,
// and -1 tells the caller that there is nothing to open.
int openingHeatIndex(const QList<HeatItem> &items, ListFilter filter)
{
    if (filter == ListFilter::Finished) {
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).sgID == HeatView::AllHeats)
                return i;
    }
    return items.isEmpty() ? -1 : 0;
}

// CJ changes its meaning with the round: scoring places in a final or combined total, places
// filled by result on the track, and the number admitted elsewhere. A track round with MC 2 and CJ
// 4 reads 每组取前2名＋按成绩递补4名; a field round with standard 5.80 and CJ 12 reads 及格标准：5.80（录取前12名）.
QString admissionRuleText(const RoundSettings &round)
{
    const QString unit = round.mltperson ? QStringLiteral("队") : QStringLiteral("名");
    QString text;
    if (round.round.isFinal() || round.isCombinedTotal()) {
        if (round.CJ > 0)
            text = QStringLiteral("录取%1%2计分").arg(round.CJ).arg(unit);
    } else if (round.kind == RoundKind::Track) {
        if (round.MC > 0)
            text = QStringLiteral("每组取前%1%2").arg(round.MC).arg(unit);
        if (round.CJ > 0)
            text += QStringLiteral("＋按成绩递补%1名").arg(round.CJ);
    } else {
        if (!round.RQ.trimmed().isEmpty())
            text = QStringLiteral("及格标准：") + round.RQ.trimmed();
        if (round.CJ > 0)
            text += text.isEmpty() ? QStringLiteral("录取前%1名").arg(round.CJ) : QStringLiteral("（录取前%1名）").arg(round.CJ);
    }
    return text.isEmpty() ? QStringLiteral("无录取方案，请【赛次设置】窗口设置") : text;
}

QString subEventProgressText(int unfinished)
{
    return unfinished > 0 ? QStringLiteral("剩 %1 个子项目没完成").arg(unfinished) : QStringLiteral("所有子项目比赛结束");
}

// Decides columns, notes and immediate ranking from its arguments alone, without reading tables,
// so loadHeat has to gather the facts first.
HeatLayout planHeatLayout(const RoundSettings &round, const HeatView &view, const HeatFacts &facts)
{
    HeatLayout l;
    const bool total = round.isCombinedTotal();
    // A round with one heat counts as shown whole. With several heats, qualifiers and overall
    // points make sense only in the all-heats view.
    const bool oneOrAll = round.gN == 1 || view.allHeats();
    l.handPlace = view.handPlaceColumn(round);
    l.heatPlaceShown = !total;
    l.overallPlaceShown = view.allHeats() || total;
    l.qualifierShown = round.round.roundID < 6 && oneOrAll;
    // extraScoringPlaces is set here and read again for pointsShown below, so this block has to
    // come first.
    if (l.qualifierShown) {
        l.nextRound = facts.next.next;
        l.extraScoringPlaces = facts.next.extraScoringPlaces(round);
        l.timingCards = round.kind == RoundKind::Track;
        l.qualifiersKept = facts.next.ran;
    }
    const bool subEvent = round.round.isSubEventRound();
    // Heat 2 of a three-heat final shows no points, while heat 2 of a sub-event scored by table
    // does, because a table gives points without knowing the other heats.
    l.pointsShown = total || (subEvent && (oneOrAll || facts.tableScoring))
                    || ((facts.specialRecruits > 0 || round.round.isFinal() || l.extraScoringPlaces > 0) && oneOrAll);
    l.reBackShown = view.filter != ListFilter::Unfinished;
    // The note line grows from left to right: sub-event progress, then the admission rule, then
    // the qualifiers note, set apart by four blanks.
    QString line;
    if (total)
        line = subEventProgressText(facts.unfinishedSubEvents);
    if (l.qualifierShown || round.round.isFinal() || total)
        line += (line.isEmpty() ? QString() : QStringLiteral("    ")) + admissionRuleText(round);
    if (l.qualifiersKept)
        line += QStringLiteral("    ") + QualifiersKeptNote;
    l.lbQN = line;
    // A combined total is ranked at once unless it is viewed among the finished ones, whose order
    // should stay as it was stored.
    l.rankNow = total && view.filter != ListFilter::Finished;
    return l;
}

std::optional<int> readUnfinishedSubEvents(DataAccess &da, const RoundKey &total, QString *error)
{
    // The sub-event rounds are stored on the sub-events' eventIDs, whose second digit is the
    // combined event's less 3, with the combined event's number as their roundID.
    const std::optional<qint64> n = queryNumber(
        da, QStringLiteral("SELECT Count(*) FROM tb_ER AS R WHERE R.gID = :g AND R.roundID = :code"
                           " AND (R.eventID / 100) % 10 = :digit AND NOT EXISTS (SELECT 1 FROM tb_SG AS S"
                           " WHERE S.gID = R.gID AND S.eventID = R.eventID AND S.roundID = R.roundID"
                           " AND S.sgID = CASE WHEN R.gN > 1 THEN 100 ELSE 1 END AND S.state = 'CJ')"),
        SqlBinds{{QStringLiteral("g"), total.gID},
                 {QStringLiteral("code"), total.eventCode()},
                 {QStringLiteral("digit"), (total.eventID / 100) % 10 - 3}});
    if (!n) {
        failWith(error, resultEntryFailure(QStringLiteral("读取全能子项目"), da));
        return std::nullopt;
    }
    return int(*n);
}

// One finished heat in view is enough for true. loadHeat uses this to decide whether it may write.
std::optional<bool> viewHoldsFinishedHeat(DataAccess &da, const RoundKey &round, const HeatView &view, const HeatSheet &sheet,
                                          QString *error)
{
    QStringList heats;
    if (view.allHeats()) {
        // Starting with 100 covers the all-heats row and keeps the IN list from being empty when
        // the sheet has no rows; the heats found in the rows follow without repeats.
        heats << QString::number(HeatView::AllHeats);
        for (const HeatRow &r : sheet.rows())
            if (!heats.contains(QString::number(r.sgID)))
                heats << QString::number(r.sgID);
    } else {
        heats << QString::number(view.sgID);
    }
    // The heat numbers are the program's own.
    const std::optional<qint64> n = queryNumber(
        da, QStringLiteral("SELECT Count(*) FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r AND state = 'CJ'"
                           " AND sgID IN (%1)").arg(heats.join(QLatin1Char(','))),
        SqlBinds{{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
    if (!n) {
        failWith(error, resultEntryFailure(QStringLiteral("读取小组状态"), da));
        return std::nullopt;
    }
    return *n > 0;
}

// Decides whether a loaded sheet is ranked without being asked. The review list is ranked whatever
// it holds; an unfinished round only in the all-heats view and with enough results; finished heats
// are left alone.
bool ranksOnLoad(const HeatSheet &sheet)
{
    if (sheet.view().filter == ListFilter::Delivered)
        return true;
    if (sheet.view().filter != ListFilter::Unfinished || !sheet.view().allHeats() || sheet.rows().isEmpty())
        return false;
    int withResult = 0;
    for (const HeatRow &r : sheet.rows())
        withResult += r.hasResult() ? 1 : 0;
    // Whole-number form of "at least 70 percent": with 10 rows, 7 results pass (70 >= 70) and 6 do
    // not (60 < 70).
    return withResult * 10 >= sheet.rows().size() * 7;
}

// Reads the stored comma-separated form. Any field that is missing or not a number keeps its
// default without disturbing the others, so "0,x,3" still sets paper and copies.
AnnouncementPrint AnnouncementPrint::fromText(const QString &text)
{
    AnnouncementPrint p;
    const QStringList f = text.split(QLatin1Char(','));
    auto field = [&f](int i, int def) {
        bool ok = false;
        const int v = i < f.size() ? f.at(i).trimmed().toInt(&ok) : def;
        return ok ? v : def;
    };
    p.paper = field(0, p.paper);
    p.margin = field(1, p.margin);
    p.copies = field(2, p.copies);
    p.rows = field(3, p.rows);
    return p;
}

QString AnnouncementPrint::text() const
{
    // The order has to match the field numbers in fromText, as both work on the same stored row.
    return QStringLiteral("%1,%2,%3,%4").arg(paper).arg(margin).arg(copies).arg(rows);
}

std::optional<ResultEntrySettings> readResultEntrySettings(DataAccess &da, QString *error)
{
    // Filled step by step but handed back only when the award and qualifier options could both be
    // read.
    ResultEntrySettings s;
    SettingsRows rows(da);
    const std::optional<AwardOptions> award = ReadAwardOptions(da, error);
    if (!award)
        return std::nullopt;
    s.DipSJ = award->handTime;
    s.DipCh = award->chineseUnits;
    const std::optional<QnfOptions> qnf = readQnf(da, error);
    if (!qnf)
        return std::nullopt;
    s.qnf = *qnf;
    const QString number = rows.find(SysRowKey::byTypeOnly(QStringLiteral("号码"))).row.Name;
    const QStringList parts = number.split(QLatin1Char('|'));
    // Only a first field of exactly "0" switches this on; an empty row leaves it off.
    s.doubleForRecords = !number.isEmpty() && parts.value(0) == QLatin1String("0");
    s.specialHandling = specialRecruitHandlingOn(number);
    // The limit is read only while special handling is on, otherwise its default stays.
    if (s.specialHandling)
        s.specialLimit = specialLimitOf(rows.read(SysRowKey::byNameOnly(QStringLiteral("BmLimit"))));
    s.deduct = rows.readNumber(SysRowKey::of(QStringLiteral("扣分"), QStringLiteral("Deduct")), 0);
    // A missing row is created with these values: paper 0, margin 8 tenths, 3 copies and rows
    // option 0.
    const SettingsRows::Lookup print =
        rows.getOrCreate(SysRowKey::of(QStringLiteral("Print"), QStringLiteral("Result")), QStringLiteral("0,8,3,0"));
    s.print = AnnouncementPrint::fromText(print.row.vval);
    s.RCardPar = rows.read(SysRowKey::byTypeOrName(QStringLiteral("RCard"), QStringLiteral("RCard")), QStringLiteral("1"));
    // Only the exact text "0" turns this off; other text counts as 1.
    s.zfRsyn = rows.read(SysRowKey::of(QStringLiteral("ZFUp"), QStringLiteral("Rsyn"))) == QLatin1String("0") ? 0 : 1;
    return s;
}

bool writeAnnouncementPrint(DataAccess &da, const AnnouncementPrint &print)
{
    return SettingsRows(da).write(SysRowKey::of(QStringLiteral("Print"), QStringLiteral("Result")), print.text());
}

ResultEntry::ResultEntry(DataAccess &da, const QString &datFolder)
    : m_da(da), m_datFolder(datFolder)
{
    // The default way of confirming a record. The hook, if one is set, learns the athlete before
    // the question opens. The callback captures this, so it must not be used after the object is
    // gone.
    confirmRecord = [this](const HeatRow &row, const RecordBar &record) {
        if (beforeRecordQuestion)
            beforeRecordQuestion(row.athID);
        return MsgBoxEx(recordQuestion(record), MsgYesNo | MsgQuestion, MsgTitleNote) == MsgYes;
    };
}

ResultEntry::~ResultEntry() = default;

bool ResultEntry::loadSettings(QString *error)
{
    const std::optional<ResultEntrySettings> s = readResultEntrySettings(m_da, error);
    if (!s)
        return false;
    // Replaced only after a complete read, so a failure leaves the settings in use as they were.
    settings = *s;
    return true;
}

// Keeps the kind in step with the unit: the combined entry forces Combined, and leaving it falls
// back to Track. Between ordinary units the chosen kind stays.
void ResultEntry::chooseUnit(const UnitItem &unit)
{
    m_scope = unit.scope();
    m_gcID = unit.gcID;
    if (m_scope == UnitScope::Combined)
        m_kind = RoundKind::Combined;
    else if (m_kind == RoundKind::Combined)
        m_kind = RoundKind::Track;
}

std::optional<QList<RoundListItem>> ResultEntry::listRounds(QString *error)
{
    return readRoundList(m_da, m_filter, m_scope, m_gcID, m_kind, error);
}

bool ResultEntry::chooseRound(const RoundListItem &item, QString *error)
{
    // The old round's sheet, heats, grades and winds go first, so that a failed choice cannot show
    // them under the new one. m_round is set before the grades, winds and heats are read, so a
    // false return does not mean that no round is held.
    m_round.reset();
    m_sheet.reset();
    m_snapshot.clear();
    m_heats.clear();
    m_grades.clear();
    m_winds.clear();
    m_windGrid = false;
    m_sgID = 0;
    m_tableNote.reset();
    const RoundKey key = RoundKey::fromGerID(item.gerID);
    // The round text names the event (the field kind and the wind rule read it).
    std::optional<RoundSettings> settingsOf = RoundSettings::fromSettingsText(item.settings, key, item.text);
    if (!settingsOf)
        return failWith(error, QStringLiteral("赛次设置不全：") + item.settings);
    // A combined total's list holds it with one heat whatever the unit list says.
    if (m_scope == UnitScope::Combined)
        settingsOf->gN = 1;
    // Stored with the adjusted gN, which makes planHeatLayout treat a combined total as shown
    // whole and keeps backToUnfinished from looking for a separate all-heats row.
    m_round = settingsOf;
    m_roundText = item.text;

    // Grades are looked up without the thousands digit of the event number: 1405 is read as 405.
    const std::optional<QList<GradeEntry>> grades = LoadGrades(m_da, key.gID, key.eventID % 1000, error);
    if (!grades)
        return false;
    m_grades = *grades;
    auto wh = m_da.OpenRs(QStringLiteral("SELECT sgID, WH FROM tb_SG WHERE sgID < 100 AND gID = :g AND eventID = :e"
                                         " AND roundID = :r ORDER BY sgID"),
                          {}, {},
                          SqlBinds{{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID},
                                   {QStringLiteral("r"), key.roundID}});
    if (!wh)
        return failWith(error, resultEntryFailure(QStringLiteral("读取风速"), m_da));
    for (; !wh->Eof(); wh->MoveNext())
        m_winds << qMakePair(wh->value(0).toInt(), wh->text(1));
    // The wind grid needs grades as well as a sprint name. 110米栏 has a test of its own because its
    // text does not contain 100米.
    m_windGrid = !m_grades.isEmpty()
                 && (m_roundText.contains(QStringLiteral("100米")) || m_roundText.contains(QStringLiteral("200米"))
                     || m_roundText.contains(QStringLiteral("110米栏")));

    const std::optional<QList<HeatItem>> heats = readHeatItems(m_da, key, m_filter, error);
    if (!heats)
        return false;
    m_heats = *heats;

    // Step 5: a sub-event round scored by its table opens the table; any other closes it.
    if (key.isSubEventRound() && settings.qnf.mode == SubEventMode::Table) {
        m_subEvents = std::make_unique<SubEventScoring>(m_da, ScoringTableStore(m_datFolder), SubEventMode::Table);
        // What opening the table reports is kept as a note and does not fail the choice of the
        // round.
        m_tableNote = m_subEvents->OpenScoreTable(key);
    } else if (m_subEvents) {
        m_subEvents->closeTable();
        m_subEvents.reset();
    }
    return true;
}

// Copies the rows of the moment. loadHeat calls it right after reading, so the copy holds them
// before checks, scoring and ranking change them.
void ResultEntry::SnapResults()
{
    m_snapshot = m_sheet ? m_sheet->rows() : QList<HeatRow>();
}

// Loads one heat, or the whole round for 100. Every return before the last leaves ok false, though
// the sheet may already be in place by then, so callers have to test ok rather than the sheet. The
// steps build on each other: facts give the layout, the layout gives the points setup, and checks
// come before ranking and writing.
HeatLoad ResultEntry::loadHeat(int sgID)
{
    HeatLoad out;
    if (!m_round) {
        out.error = QStringLiteral("没有选择赛次");
        return out;
    }
    const RoundSettings &round = *m_round;
    // Set before the load is tried; backToUnfinished later acts on this heat.
    m_sgID = sgID;
    m_sheet.reset();
    m_snapshot.clear();
    const HeatView view{sgID, m_filter};

    // LoadResultGrid: a combined total is rebuilt from its sub-events' entrants first.
    std::optional<HeatSheet> sheet;
    if (round.isCombinedTotal())
        sheet = CombinedTotalStore(m_da).load(round, view, settings.specialHandling, &out.error);
    else
        sheet = HeatStore(m_da).load(round, view, settings.specialHandling, &out.error);
    if (!sheet)
        return out;
    m_sheet = std::move(sheet);
    // A reference into m_sheet, so the member must not be reset or replaced until the end of this
    // method.
    HeatSheet &s = *m_sheet;
    SnapResults();

    HeatFacts facts;
    facts.hasRows = !s.rows().isEmpty();
    facts.specialRecruits = s.countOfClass(ClassSpecialRecruit);
    facts.testEntrants = s.countOfClass(ClassTestEntrant);
    facts.tableScoring = m_subEvents && m_subEvents->mode() == SubEventMode::Table;
    // Cleared even when the round has no following one to read, so that nothing of an earlier heat
    // stays behind.
    m_next.reset();
    m_nextRan = false;
    if (round.round.roundID < 6) {
        const std::optional<NextRoundInfo> next = readNextRound(m_da, round.round, &out.error);
        if (!next)
            return out;
        facts.next = *next;
        m_next = next->next;
        m_nextRan = next->ran;
    }
    if (round.isCombinedTotal()) {
        const std::optional<int> left = readUnfinishedSubEvents(m_da, round.round, &out.error);
        if (!left)
            return out;
        facts.unfinishedSubEvents = *left;
    }
    // Needs the next-round and sub-event facts above, and has to come before the points setup,
    // which takes its extra scoring places from here.
    out.layout = planHeatLayout(round, view, facts);
    // What the edits of this heat rank and score with (ranking reads no table afterwards).
    m_layout = out.layout;
    m_unfinishedSubEvents = facts.unfinishedSubEvents;
    m_placesByHand = false;
    {
        std::optional<PlacePointsSetup> points = readPlacePointsSetup(m_da, round, &out.error);
        if (!points)
            return out;
        m_points = *points;
        m_points.extraScoringPlaces = out.layout.extraScoringPlaces;
        m_points.borrowTotals = round.isCombinedTotal() && settings.qnf.df == 1;
    }

    // Step 7: terminals may have written the heat's wind.
    if (m_filter == ListFilter::Delivered && !view.allHeats() && m_windGrid) {
        const std::optional<QStringList> wh = queryTexts(
            m_da, QStringLiteral("SELECT WH FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r AND sgID = :s"),
            SqlBinds{{QStringLiteral("g"), round.round.gID}, {QStringLiteral("e"), round.round.eventID},
                     {QStringLiteral("r"), round.round.roundID}, {QStringLiteral("s"), sgID}});
        // Unlike the other reads, a failed one here does not stop the load: the wind read by
        // chooseRound stays. A new value goes into the sheet and into m_winds, so that both agree.
        if (wh && !wh->isEmpty()) {
            s.setHeightPlan(sgID, wh->first());
            for (auto &w : m_winds)
                if (w.first == sgID)
                    w.second = wh->first();
        }
    }

    // Step 8.
    const std::optional<QList<RecordBar>> records = LoadRecords(m_da, round, view.allHeats() ? 0 : sgID, &out.error);
    if (!records)
        return out;
    m_records = *records;

    // Step 9: results keying replaced or could not read.
    out.corrections = correctionReport(s.corrections(), round.RF);
    for (const ResultCorrection &c : s.corrections())
        out.correctedRows << c.athID;
    s.clearCorrections();

    // Step 10.
    if (m_filter == ListFilter::Delivered || (round.isCombinedTotal() && m_filter == ListFilter::Unfinished)) {
        // Grades and records are worked out for delivered heats and for open combined totals;
        // other views show them as loaded.
        const bool windRule = windRuleApplies(round, m_roundText);
        CheckGrade(s, m_grades, windRule, RowPick::all());
        QList<qint64> windVoided;
        // A row whose record was agreed to when it was entered is not asked again: the list is
        // only shown.
        CheckRecord(s, m_records, RowPick::all(), confirmRecord, windRule, &windVoided, StoredRecords::Keep);
        if (!windVoided.isEmpty())
            out.notes << ResultNote{recordWindNote(s, windVoided), MsgInformation, MsgTitleNote};
        // chooseRound creates the scoring object for table mode only, so for another mode it is
        // made here on first use. The points setup is read afresh and lacks the additions made to
        // m_points above.
        if (round.round.isSubEventRound()) {
            if (!m_subEvents)
                m_subEvents = std::make_unique<SubEventScoring>(m_da, ScoringTableStore(m_datFolder), settings.qnf.mode);
            std::optional<PlacePointsSetup> points = readPlacePointsSetup(m_da, round, &out.error);
            if (!points)
                return out;
            m_subEvents->ScoreSubEvent(s, RowPick::all(), *points);
        }
    }

    // Step 11: ranking on load, with the marks and points the ranking button would give.
    if (ranksOnLoad(s)) {
        RankResults(s, view.allHeats() ? 0 : sgID);
        RestoreGridView(s, SortOrder::Overall);
        // A final shown whole with test entrants, or special recruits ranked apart, is ranked
        // again from its first row, as the operator's own ranking does.
        if (m_filter == ListFilter::Delivered && round.round.isFinal() && (round.gN == 1 || view.allHeats())
            && (facts.testEntrants > 0 || (facts.specialRecruits > 0 && settings.specialHandling))) {
            RankResults(s, view.allHeats() ? 0 : sgID);
            RestoreGridView(s, SortOrder::Overall);
        }
        // followOverallOrder reports through an EditOutcome as an edit would. Its notes are added
        // to those already gathered, while red marks and selection are taken over as they are.
        EditOutcome ranked;
        followOverallOrder(ranked);
        out.notes << ranked.notes;
        out.redMarks = ranked.redMarks;
        out.select = ranked.select;
    }
    // What loading worked out is written only for heats still open: a finished heat keeps what
    // it was finished with until the operator's own step (an edit, a ranking, finishing again)
    // writes what is shown.
    const std::optional<bool> finished = viewHoldsFinishedHeat(m_da, round.round, view, s, &out.error);
    if (!finished)
        return out;
    if (!*finished && !HeatStore(m_da).write(s, &out.error))
        return out;
    out.ok = true;
    return out;
}

// Reopens the current heat. Without a chosen round there is nothing to do and the call succeeds.
// The database changes are settled in one batch first; publishing marks and the heat list follow
// only after that has worked.
bool ResultEntry::backToUnfinished(QString *error)
{
    if (!m_round)
        return true;
    const RoundKey key = m_round->round;
    SqlBinds binds{{QStringLiteral("g"), key.gID}, {QStringLiteral("e"), key.eventID},
                   {QStringLiteral("r"), key.roundID}, {QStringLiteral("s"), m_sgID}};
    // One heat of several: its round's "综合" is no longer finished either.
    const bool alsoAll = m_sgID != HeatView::AllHeats && m_round->gN > 1;
    SqlBatch batch(m_da);
    // The empty state is what the Unfinished filter looks for. The brackets around the two heat
    // tests are needed: AND binds tighter than OR, so without them heat 100 of every round would
    // be reset.
    m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '', JZ = 0, XG = 0 WHERE gID = :g AND eventID = :e"
                                " AND roundID = :r AND (sgID = :s") + (alsoAll ? QStringLiteral(" OR sgID = 100)") : QStringLiteral(")")),
                 {}, {}, binds);
    // A sub-event open again leaves its combined total waiting for it: the total is no longer
    // finished and holds no points until every sub-event is finished again.
    const std::optional<RoundKey> total =
        key.isSubEventRound() ? std::optional(RoundKey{key.gID, entryEventID(key), 9}) : std::nullopt;
    if (total) {
        QString why;
        // The standings are worked out again only if the update succeeded, as || stops at the
        // first failure. An empty why then means that the update itself failed.
        if (!m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '', JZ = 0, XG = 0 WHERE gID = :g AND eventID = :e AND roundID = 9"),
                          {}, {}, SqlBinds{{QStringLiteral("g"), total->gID}, {QStringLiteral("e"), total->eventID}})
            || !restandRounds(m_da, {*total}, StandingsChange::Kind::Totals, true, &why)) {
            // The reason is copied before the rollback, which runs on the same connection and
            // could replace its last error.
            const QString reason = why.isEmpty() ? m_da.lastError().text() : why;
            batch.rollback();
            return failWith(error, QStringLiteral("退回【未完成】失败：") + reason);
        }
    }
    if (!batch.finish())
        return failWith(error, QStringLiteral("退回【未完成】失败：") + batch.error().text());
    // The total's marks are cleared under both numbers it can be shown by, heat 1 and the
    // all-heats view.
    if (total) {
        m_publishing.clear(*total, 1);
        m_publishing.clear(*total, HeatView::AllHeats);
    }
    // A heat back to unfinished must be published again before it is finished again.
    m_publishing.clear(key, m_sgID);
    if (alsoAll)
        m_publishing.clear(key, HeatView::AllHeats);
    // Runs from the end so that removing an item does not shift those still to be looked at.
    for (int i = int(m_heats.size()) - 1; i >= 0; --i)
        if (m_heats.at(i).sgID == m_sgID || (alsoAll && m_heats.at(i).sgID == HeatView::AllHeats))
            m_heats.removeAt(i);
    return true;
}
