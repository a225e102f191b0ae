#include "meetday.h"

#include "largemeet.h"
#include "rankedresults.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/md5.h"
#include "core/msgbox.h"
#include "books/fairplayawards.h"
#include "books/officials.h"
#include "books/orderbook.h"
#include "books/orderbookoptions.h"
#include "books/resultsbook.h"
#include "books/resultsbookchoices.h"
#include "books/schedulelines.h"
#include "books/statsengine.h"
#include "documents/docbridge.h"
#include "entries/bibranges.h"
#include "entries/signbookimport.h"
#include "entries/signbooks.h"
#include "entries/signgrid.h"
#include "entries/signworkbook.h"
#include "meetdb/rules/namemarks.h"
#include "results/advancement.h"
#include "results/heatstore.h"
#include "results/heightplans.h"
#include "results/resultentry.h"
#include "results/resulttext.h"
#include "results/teamtotals.h"
#include "scheduling/clashes.h"
#include "scheduling/groupingservice.h"
#include "scheduling/groupingstore.h"
#include "scheduling/seeding.h"
#include "scheduling/heatwindow.h"
#include "scheduling/lateentries.h"
#include "scheduling/roundsgrid.h"
#include "scheduling/roundsstore.h"
#include "scheduling/timetable.h"
#include "scheduling/unitschedule.h"
#include "setup/groupevents.h"
#include "setup/regulations.h"
#include "setup/scoringtables.h"
#include "setup/subevents.h"
#include "support/signbookfill.h"

#include <QDir>
#include <QSet>
#include <algorithm>

namespace meetday {

namespace {

using largemeet::growthRows;
using largemeet::growthRun;

const QString TieQuestionTitle = QStringLiteral("并列提示");

// Every box the program shows during a phase is written down and answered with its default
// (the tie question with No).
class BoxLog {
public:
    explicit BoxLog(QStringList &boxes)
    {
        m_previous = setMsgBoxPresenter([&boxes](const QString &prompt, long style, const QString &title) {
            boxes << title + QStringLiteral(": ") + prompt;
            // Ties the details cannot part stand as typed: the operator lets them stand.
            if (title == TieQuestionTitle)
                return int(MsgNo);
            // More qualifiers than the round admits (level at the last place): they go on.
            if (prompt.contains(QStringLiteral("作了录取标志(Q/q)")))
                return int(MsgYes);
            return msgBoxFallbackAnswer(style);
        });
    }
    ~BoxLog() { setMsgBoxPresenter(m_previous); }
    BoxLog(const BoxLog &) = delete;
    BoxLog &operator=(const BoxLog &) = delete;

private:
    MsgBoxPresenter m_previous;
};

// A mark under the mask: minutes and seconds kept below sixty, the rest spread over the digits.
QString drawMark(const QString &mask, QRandomGenerator &random)
{
    const int places = int(mask.count(QLatin1Char('#')));
    if (mask.contains(QLatin1Char(':'))) {
        // m:ss.hh (or longer): one to four minutes, any seconds.
        const qint64 hundredths = random.bounded(1, 5) * 6000 + random.bounded(6000);
        const qint64 minutes = hundredths / 6000;
        const qint64 rest = hundredths % 6000;
        return largemeet::underMask(mask, minutes * 10000 + rest);
    }
    // ##.## and the like: the first digit never 0, so that no mark reads as none.
    qint64 low = 1;
    for (int i = 1; i < places; ++i)
        low *= 10;
    return largemeet::underMask(mask, low + random.bounded(int(std::min<qint64>(low * 5, 2000000000))));
}


// The first lane (or order) a heat leaves free, from its used ones ("1,2,4").
int freePosition(const QString &used)
{
    QSet<int> taken;
    for (const QString &lo : used.split(QLatin1Char(',')))
        taken.insert(lo.toInt());
    int lane = 1;
    while (taken.contains(lane))
        ++lane;
    return lane;
}

// The heat shown in result entry finished as the operator finishes it: no online publishing,
// no athlete barred from later rounds by a no-show.
bool finishShownHeat(ResultEntry &entry, QString *error)
{
    const ResultEntry::FinishOutcome out = entry.finishHeat({false, [](const QString &) { return 0; }});
    if (out.ok())
        return true;
    return failWith(error, QStringLiteral("finishing heat %1 of %2: %3")
                               .arg(entry.sgID())
                               .arg(entry.gerID(), out.error.isEmpty() ? QStringLiteral("refused") : out.error));
}

// The first event held (by group and event) whose catalogue row (V) meets the condition: its
// gID, eventID and evID.
std::optional<QList<QVariantList>> firstHeldEvent(DataAccess &da, const QString &condition, QString *error)
{
    return growthRows(da,
                      QStringLiteral("SELECT E.gID, E.eventID, V.evID FROM tb_Event E JOIN tb_JBevent J ON J.eventID = E.eventID "
                                     "JOIN tb_evID V ON V.evID = J.evID WHERE E.sel = 1 AND E.gID > 0 AND ")
                          + condition + QStringLiteral(" ORDER BY E.gID, E.eventID LIMIT 1"),
                      {}, error);
}

// The list a heat (or a round's "综合", sgID 100) stands in for the operator: a heat the
// terminals delivered awaits review ("未编") until it is finished.
std::optional<ListFilter> listOfHeat(DataAccess &da, const RoundKey &round, int sgID, QString *error)
{
    const std::optional<QStringList> state = queryTexts(
        da, QStringLiteral("SELECT IFNULL(state, '') FROM tb_SG WHERE gID = :g AND eventID = :e AND roundID = :r AND sgID = :s"),
        {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID},
         {QStringLiteral("s"), sgID}});
    if (!state)
        return failWith(error, da.lastError().text()), std::nullopt;
    const QString s = state->value(0);
    if (s == QStringLiteral("CJ"))
        return ListFilter::Finished;
    return s.isEmpty() ? ListFilter::Unfinished : ListFilter::Delivered;
}

// What result entry says to the operator, as its window shows it (the day's boxes are logged).
void showNotes(const QList<ResultNote> &notes)
{
    for (const ResultNote &note : notes)
        MsgBoxEx(note.prompt, note.style, note.title);
}

// A heat (or "综合") opened in result entry as the operator opens it: the list it stands in, the
// round chosen (what its scoring table says shown), the heat found among the list's heat items
// and loaded (what the load says shown).
bool openResultView(ResultEntry &entry, ListFilter list, const RoundSettings &settings, const QString &event, int sgID,
                    QString *error)
{
    entry.setFilter(list);
    if (!entry.chooseRound(RoundListItem{event, settings.round.gerID(), settings.settingsText()}, error))
        return false;
    if (const std::optional<ResultNote> &note = entry.tableNote())
        MsgBoxEx(note->prompt, note->style, note->title);
    const QList<HeatItem> &items = entry.heatItems();
    if (std::none_of(items.cbegin(), items.cend(), [sgID](const HeatItem &i) { return i.sgID == sgID; }))
        return failWith(error, QStringLiteral("heat %1 of %2 is not in the list %3").arg(sgID).arg(settings.round.gerID())
                                   .arg(listFilterCaption(list)));
    const HeatLoad load = entry.loadHeat(sgID);
    if (!load.ok)
        return failWith(error, QStringLiteral("loading heat %1 of %2: %3").arg(sgID).arg(settings.round.gerID()).arg(load.error));
    showNotes(load.notes);
    return true;
}

} // namespace

QString TypedResult::line() const
{
    return QStringList{QString::number(gID), QString::number(eventID), QString::number(roundID), QString::number(sgID),
                       QString::number(athID), result, remark}
        .join(QLatin1Char('|'));
}

bool TypedResult::fromLine(const QString &line, TypedResult *out)
{
    const QStringList f = line.split(QLatin1Char('|'));
    if (f.size() != 7)
        return false;
    *out = {f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt(), f.at(4).toLongLong(), f.at(5), f.at(6)};
    return true;
}

QStringList DayLog::lines() const
{
    const auto n = [](const char *name, qint64 value) { return QString::fromLatin1(name) + QLatin1Char('=') + QString::number(value); };
    return {n("workbooksWritten", workbooksWritten), n("workbooksImported", workbooksImported),
            QStringLiteral("refusedWorkbook=") + refusedWorkbook, n("numberedAthletes", numberedAthletes), n("ownRuleEvent", ownRuleEvent),
            n("roundsStored", roundsStored), n("roundsGrouped", roundsGrouped), n("lateEntrant", lateEntrant),
            n("lateRound", lateRound), n("withdrawn", withdrawn), n("withdrawnRound", withdrawnRound),
            n("lateRelay", lateRelay), n("lateRelayRound", lateRelayRound), n("replacement", replacement), n("replaced", replaced),
            n("replaceRound", replaceRound),
            n("roundsPlaced", roundsPlaced), n("roundsUnplaced", roundsUnplaced), n("daysAdded", daysAdded), n("clashes", clashes), n("heatsTyped", heatsTyped), n("roundsAdvanced", roundsAdvanced), n("handTimes", handTimes),
            n("windyHeats", windyHeats), n("noShows", noShows), n("disqualified", disqualified), n("noMarks", noMarks),
            n("ties", ties), n("lastPlaceTies", lastPlaceTies), n("heatsDelivered", heatsDelivered),
            n("viewsRanked", viewsRanked), n("customTableSubEvent", customTableSubEvent),
            n("officialsTyped", officialsTyped), n("scheduleLinesTyped", scheduleLinesTyped), n("staffListWrites", staffListWrites),
            n("orderBookChapters", orderBookChapters), n("orderBooksBuilt", orderBooksBuilt), n("awardedTeams", awardedTeams),
            n("awardedAthletes", awardedAthletes), n("chosenCoaches", chosenCoaches), n("resultsBookChapters", resultsBookChapters),
            n("resultsBooksBuilt", resultsBooksBuilt), QStringLiteral("orderBookFile=") + orderBookFile,
            QStringLiteral("resultsBookFile=") + resultsBookFile, n("boxes", boxes.size())};
}

QList<DayOfficial> dayOfficials()
{
    // Every class of officials gets its posts; the working bodies theirs by department.
    return {
        {0, QString(), QStringLiteral("主任"), QStringLiteral("高建华"), false},
        {0, QString(), QStringLiteral("副主任"), QStringLiteral("林晓红"), true},
        {1, QStringLiteral("竞赛处"), QStringLiteral("处长"), QStringLiteral("孙志强"), false},
        {1, QStringLiteral("后勤处"), QStringLiteral("干事"), QStringLiteral("马丽娟"), true},
        {2, QString(), QStringLiteral("仲裁委员会主任"), QStringLiteral("何振东"), false},
        {3, QString(), QStringLiteral("总裁判长"), QStringLiteral("罗国平"), false},
        {3, QString(), QStringLiteral("径赛裁判长"), QStringLiteral("梁秀英"), true},
        {3, QString(), QStringLiteral("径赛裁判长"), QStringLiteral("宋立新"), false},
    };
}

QList<DayScheduleLine> dayScheduleLines()
{
    return {
        {ScheduleOpening, QStringLiteral("8:00"), QStringLiteral("运动员入场式")},
        {ScheduleOpening, QStringLiteral("8:20"), QStringLiteral("升国旗、奏国歌")},
        {ScheduleClosing, QStringLiteral("16:40"), QStringLiteral("颁发团体奖")},
        {ScheduleTimetable, QStringLiteral("6:40"), QStringLiteral("起床早操")},
        {ScheduleTimetable, QStringLiteral("12:00-14:00"), QStringLiteral("午餐午休")},
        {ScheduleTimetable, QStringLiteral("21:30"), QStringLiteral("熄灯就寝")},
    };
}

QString dayLeader(int unit)
{
    return QStringLiteral("领队") + QString::number(unit);
}

QString dayCoaches(int unit)
{
    // The leader coaches too; a woman's name carries her mark.
    return QStringLiteral("教练%1、女教练%1(女)、领队%1(兼)").arg(unit);
}

QString dayDoctor(int unit)
{
    return unit % 2 == 0 ? QStringLiteral("队医") + QString::number(unit) : QString();
}

QString MeetDay::heatKey(int gID, int eventID, int roundID, int sgID)
{
    return QStringLiteral("%1|%2|%3|%4").arg(gID).arg(eventID).arg(roundID).arg(sgID);
}

MeetDay::MeetDay(DataAccess &da, AppContext &ctx, quint32 seed) : m_da(da), m_ctx(ctx), m_seed(seed) {}

QRandomGenerator MeetDay::stream(const char *phase) const
{
    // Each phase draws from its own stream, so a phase changed later moves none of the others.
    return QRandomGenerator(m_seed ^ quint32(qHash(QByteArray(phase))));
}

// ---- 1. setup ----

bool MeetDay::setup(QString *error)
{
    BoxLog boxes(m_log.boxes);
    Regulations regulations(m_da);
    const QDate day(2026, 5, 14);
    RegulationSettings settings = regulations.load(day);
    settings.dateS = day;
    settings.dateE = day.addDays(1);
    settings.dateBM = day.addDays(-10);
    if (Regulations::check(settings) != RegulationRefusal::None)
        return failWith(error, QStringLiteral("the regulations were refused: %1").arg(m_log.boxes.join(QLatin1Char('\n'))));
    if (!regulations.save(settings))
        return failWith(error, QStringLiteral("the regulations: %1").arg(regulations.error().text()));
    // One group's first individual track event scores by a rule of its own: six places, 7, 5,
    // 4, 3, 2, 1 points.
    const auto event = firstHeldEvent(m_da, QStringLiteral("V.TF = '径赛' AND IFNULL(V.mltperson, 0) = 0"), error);
    if (!event)
        return false;
    if (!event->isEmpty()) {
        m_log.ownRuleEvent = event->first().at(0).toLongLong() * 10000 + event->first().at(1).toLongLong();
        if (!GroupEvents(m_da).setRule(event->first().at(0).toInt(), event->first().at(1).toInt(), OwnRuleText))
            return failWith(error, QStringLiteral("the event's own rule: %1").arg(m_da.lastError().text()));
    }
    // One relay lets a unit enter two teams (its second one comes late, in rounds()).
    const auto relay = firstHeldEvent(
        m_da, QStringLiteral("V.TF = '径赛' AND IFNULL(V.mltperson, 0) = 1 AND V.sex IN ('男子', '女子')"), error);
    if (!relay)
        return false;
    if (!relay->isEmpty() && !GroupEvents(m_da).setLimit(relay->first().at(0).toInt(), relay->first().at(1).toInt(), TwoRelayTeams))
        return failWith(error, QStringLiteral("the relay's teams per unit: %1").arg(m_da.lastError().text()));
    return customScoringTable(error) && staffLists(error);
}

bool MeetDay::staffLists(QString *error)
{
    // The officials typed into the officials editor: a post appended to its class's list (the
    // same post again takes the next person), each person appended to the post's list, then
    // sex, level, unit and telephone typed in their cells.
    Officials officials(m_da);
    const std::optional<QList<OfficialsItem>> levels = officials.levels();
    if (!levels)
        return failWith(error, QStringLiteral("the referee levels: ") + officials.error());
    for (const DayOfficial &o : dayOfficials()) {
        OrderedList jobs = officials.jobs(o.cID);
        const auto posts = jobs.load({OfficialField::dep, OfficialField::job});
        if (!posts)
            return failWith(error, QStringLiteral("the posts of class %1: %2").arg(o.cID).arg(jobs.error()));
        int R = 0;
        for (int i = 0; i < posts->size(); ++i)
            if (posts->at(i).value(0).toString() == o.dep && posts->at(i).value(1).toString() == o.job)
                R = i + 1;
        if (R == 0) {
            R = int(posts->size()) + 1;
            if (!jobs.add(R, {{OfficialField::dep, o.dep}, {OfficialField::job, o.job}}))
                return failWith(error, QStringLiteral("the post %1: %2").arg(o.job, jobs.error()));
            ++m_log.staffListWrites;
        }
        OrderedList persons = officials.persons(o.cID, R);
        const auto people = persons.load({OfficialField::name});
        if (!people)
            return failWith(error, QStringLiteral("the persons of %1: %2").arg(o.job, persons.error()));
        const int P = int(people->size()) + 1;
        // The referees have a level; the committee and the working bodies have none.
        const int level = o.cID >= 2 && !levels->isEmpty() ? levels->first().id : 0;
        if (!persons.add(P, {{OfficialField::name, cleanOfficialName(o.name)}})
            || !persons.update(P, OfficialField::sex, o.woman ? 1 : 0) || !persons.update(P, OfficialField::jlID, level)
            || !persons.update(P, OfficialField::depbus, QStringLiteral("市体育局"))
            || !persons.update(P, OfficialField::Tel, QStringLiteral("13800000000")))
            return failWith(error, QStringLiteral("the official %1: %2").arg(o.name, persons.error()));
        // The new row with its name, then its unit and telephone always change the file; sex and
        // level only when they differ from the new row's zeros.
        m_log.staffListWrites += 3 + (o.woman ? 1 : 0) + (level != 0 ? 1 : 0);
        ++m_log.officialsTyped;
    }
    // The ceremonies and the daily timetable typed into the schedule-lines editor, each line
    // appended to its set.
    ScheduleLines schedule(m_da);
    for (const DayScheduleLine &l : dayScheduleLines()) {
        const std::optional<bool> there = schedule.setExists(l.ID);
        if (!there)
            return failWith(error, QStringLiteral("the schedule sets: ") + schedule.error());
        if (!*there)
            return failWith(error, QStringLiteral("the meet has no schedule set %1").arg(l.ID));
        OrderedList lines = schedule.lines(l.ID);
        const auto have = lines.load({QStringLiteral("sTime")});
        if (!have)
            return failWith(error, QStringLiteral("the lines of set %1: %2").arg(l.ID).arg(lines.error()));
        const int p = int(have->size()) + 1;
        if (!lines.add(p, {{QStringLiteral("sTime"), cleanScheduleText(l.sTime)}})
            || !lines.update(p, QStringLiteral("sDet"), cleanScheduleText(l.sDet)))
            return failWith(error, QStringLiteral("the line %1: %2").arg(l.sDet, lines.error()));
        m_log.staffListWrites += 2;
        ++m_log.scheduleLinesTyped;
    }
    return true;
}

bool MeetDay::customScoringTable(QString *error)
{
    // The first combined event held scores its first throw or horizontal jump by a table of the
    // meet's own (typed into the event catalogue's scoring tables, then chosen for the
    // sub-event), and counts it twice in the total; the rest keep the standard tables.
    const auto combined = firstHeldEvent(m_da, QStringLiteral("V.TF = '全能'"), error);
    if (!combined)
        return false;
    if (combined->isEmpty())
        return true;
    const int combinedEvID = combined->first().at(2).toInt();
    const QList<ScoreEvent> events = ScoringTables::ListScoreEvents(m_da);
    for (const SubEventRow &sub : SubEvents::LoadSubEvents(m_da, combinedEvID)) {
        const auto standard = std::find_if(events.cbegin(), events.cend(), [&](const ScoreEvent &e) { return e.evID == sub.SSevID; });
        if (standard == events.cend() || standard->isTrack() || standard->name.contains(QStringLiteral("跳高")))
            continue;
        // Eleven rows over the marks the day draws under the mask: 100 points a step.
        const QString mask = standard->RF;
        qint64 low = 1;
        for (int i = 1; i < mask.count(QLatin1Char('#')); ++i)
            low *= 10;
        QStringList lines;
        for (int k = 0; k <= 10; ++k)
            lines << largemeet::underMask(mask, low + k * low / 2) + QLatin1Char('\t') + QString::number(100 + 100 * k);
        CustomScoreTable table(m_da, *standard);
        if (!table.load())
            return failWith(error, QStringLiteral("the custom table of %1").arg(sub.SSevID));
        table.paste(lines.join(QLatin1Char('\n')), true);
        if (!table.use().inUse)
            return failWith(error, QStringLiteral("the custom table of %1 is not in use: %2").arg(sub.SSevID).arg(m_log.boxes.join(QLatin1Char('\n'))));
        ScoreStandard own;
        own.evID = sub.SSevID;
        own.custom = true;
        own.name = standard->name;
        if (!SubEvents::chooseStandard(m_da, combinedEvID, sub.pos, own)
            || !SubEvents::setCoefficient(m_da, combinedEvID, sub.pos, QStringLiteral("2")))
            return failWith(error, QStringLiteral("the sub-event %1 of %2: %3").arg(sub.subevID).arg(combinedEvID).arg(m_da.lastError().text()));
        m_log.customTableSubEvent = combinedEvID * 1000 + sub.subevID;
        return true;
    }
    return true;
}

// ---- 2. entries ----

bool MeetDay::entries(QString *error)
{
    return returnWorkbooks(error) && importWorkbooks(error);
}

bool MeetDay::returnWorkbooks(QString *error)
{
    BoxLog boxes(m_log.boxes);
    const std::optional<QList<SignBookLayout>> layouts = readSignBookLayouts(m_da, error);
    if (!layouts)
        return false;
    const auto athletes = growthRows(m_da,
                                     QStringLiteral("SELECT athID, tID, IFNULL(name, ''), IFNULL(sex, ''), IFNULL(birth, ''), "
                                                    "IFNULL(aNo, '') FROM tb_Ath ORDER BY athID"),
                                     {}, error);
    const auto entries = growthRows(m_da, QStringLiteral("SELECT athID, gID, eventID FROM tb_Sign ORDER BY athID, gID, eventID"), {},
                                    error);
    const auto events = growthRows(m_da,
                                   QStringLiteral("SELECT E.gID, E.eventID, ev.event FROM tb_Event E JOIN tb_JBevent J ON J.eventID = "
                                                  "E.eventID JOIN tb_evID ev ON ev.evID = J.evID"),
                                   {}, error);
    const auto teams = growthRows(m_da, QStringLiteral("SELECT gID, tID, tName FROM tb_Team WHERE gID > 0 ORDER BY tID"), {}, error);
    // The limits a unit fills its form by: events per athlete, athletes per event (0: none).
    const auto limits = growthRows(m_da,
                                   QStringLiteral("SELECT gID, IFNULL(aLES0, 0), IFNULL(aLES1, 0), IFNULL(eLRS0, 0), IFNULL(eLRS1, 0) "
                                                  "FROM tb_Group"),
                                   {}, error);
    if (!athletes || !entries || !events || !teams || !limits)
        return false;
    QHash<int, QVariantList> limitsOf;
    for (const QVariantList &l : *limits)
        limitsOf.insert(l.at(0).toInt(), l);
    QHash<QString, QString> eventName; // "gID|eventID"
    for (const QVariantList &e : *events)
        eventName.insert(e.at(0).toString() + QLatin1Char('|') + e.at(1).toString(), e.at(2).toString());
    QHash<qint64, QStringList> titlesOf;
    for (const QVariantList &e : *entries)
        titlesOf[e.at(0).toLongLong()].append(eventName.value(e.at(1).toString() + QLatin1Char('|') + e.at(2).toString()));
    QHash<QString, QList<QVariantList>> athletesOf; // "tID|sex"
    for (const QVariantList &a : *athletes)
        athletesOf[a.at(1).toString() + QLatin1Char('|') + a.at(3).toString()].append(a);

    const QString folder = signBookFolder(m_ctx.AppPath);
    if (!QDir().mkpath(folder))
        return failWith(error, QStringLiteral("cannot make %1").arg(folder));
    QRandomGenerator random = stream("entries");
    QList<std::pair<QString, SignBookFill>> books;
    for (const SignBookLayout &L : *layouts) {
        const std::optional<SignBookFamily> family = readSignBookFamily(m_da, L.GgID, error);
        if (!family)
            return false;
        for (const QVariantList &t : *teams) {
            if (t.at(0).toInt() != L.GgID)
                continue;
            const int number = t.at(1).toInt() % 1000;
            // The unit's form from its athletes and entries, less what out leaves out.
            const auto fillUnit = [&](const LeftOut &out) {
                SignBookFill fill;
                fill.unit = t.at(2).toString();
                fill.TZ = QStringLiteral("团长") + QString::number(number);
                fill.Leader = dayLeader(number);
                fill.coacher = dayCoaches(number);
                fill.Doctor = dayDoctor(number);
                for (const SignBookBlock &b : L.blocks) {
                    const QString key = QString::number(b.gID * 1000 + number) + QLatin1Char('|') + b.sex;
                    // A unit fills its form within the limits: the meet it comes from may hold
                    // more (the large meet's entries are drawn without them), which the import
                    // refuses.
                    const QVariantList limit = limitsOf.value(b.gID);
                    const bool men = b.sex == QStringLiteral("男");
                    const int perAthlete = limit.value(men ? 1 : 2).toInt();
                    const int perEvent = limit.value(men ? 3 : 4).toInt();
                    QHash<QString, int> inEvent;
                    int at = 0;
                    for (const QVariantList &a : athletesOf.value(key)) {
                        const qint64 athID = a.at(0).toLongLong();
                        const QString name = a.at(2).toString();
                        if (athID < 0) {
                            if (name.isEmpty())
                                fill.teamEvents[b.label] += titlesOf.value(athID);
                            continue;
                        }
                        const QString who = b.label + QLatin1Char('|') + QString::number(at++);
                        if (out.athletes.contains(who))
                            continue;
                        SignBookFillRow row;
                        row.name = nameWithoutMarks(name);
                        row.test = name.endsWith(TestEntrantMark);
                        row.special = name.endsWith(SpecialRecruitMark);
                        row.birth = a.at(4).toString();
                        row.aNo = a.at(5).toString();
                        for (const QString &title : titlesOf.value(athID)) {
                            if ((perAthlete > 0 && row.events.size() >= perAthlete) || (perEvent > 0 && inEvent.value(title) >= perEvent)
                                || out.entries.contains(who + QLatin1Char('|') + title))
                                continue;
                            row.events << title;
                            ++inEvent[title];
                        }
                        fill.athletes[b.label].append(row);
                    }
                }
                return fill;
            };
            // The unit checks its form as the import will (team sizes, quotas, the events of
            // each athlete) and takes out what breaks a rule before sending it.
            const QString file = folder + QLatin1Char('/') + L.groupName + QLatin1Char('_') + t.at(2).toString()
                                 + QStringLiteral("_报名表.xlsx");
            LeftOut out;
            SignBookFill fill = fillUnit(out);
            if (!writeFilledSignBook(file, L, fill, error) || !limitsLeftOut(file, *family, out, error))
                return false;
            if (!out.athletes.isEmpty() || !out.entries.isEmpty()) {
                fill = fillUnit(out);
                if (!writeFilledSignBook(file, L, fill, error))
                    return false;
            }
            books.append({L.groupName + QLatin1Char('_') + fill.unit + QStringLiteral("_报名表.xlsx"), fill});
            ++m_log.workbooksWritten;
        }
    }
    // One unit sends its workbook again with a birth date nobody can read: the file is refused
    // whole and its unit keeps what the first workbook gave it.
    if (!books.isEmpty() && !layouts->isEmpty()) {
        const int pick = random.bounded(int(books.size()));
        SignBookFill bad = books.at(pick).second;
        for (auto it = bad.athletes.begin(); it != bad.athletes.end(); ++it)
            if (!it->isEmpty()) {
                (*it)[random.bounded(int(it->size()))].birth = QStringLiteral("生日不详");
                break;
            }
        const QString group = books.at(pick).first.section(QLatin1Char('_'), 0, 0);
        const SignBookLayout *layout = nullptr;
        for (const SignBookLayout &L : *layouts)
            if (L.groupName == group)
                layout = &L;
        m_log.refusedWorkbook = group + QLatin1Char('_') + bad.unit + QStringLiteral("_补报_报名表.xlsx");
        bad.unit = books.at(pick).second.unit;
        if (layout && !writeFilledSignBook(folder + QLatin1Char('/') + m_log.refusedWorkbook, *layout, bad, error))
            return false;
    }
    return true;
}

bool MeetDay::importWorkbooks(QString *error)
{
    BoxLog boxes(m_log.boxes);
    const QString folder = signBookFolder(m_ctx.AppPath);
    MD5 md5;
    const std::optional<SignBookMeet> meet = SignBookMeet::load(m_da, error);
    SignBookList list;
    if (!meet || !list.ListSignBooks(folder, *meet, md5, error))
        return false;
    // The import window's run: the good workbooks first, then the late bad one, as they came in.
    SignBookImport import(m_da, m_ctx, md5, folder);
    list.select(SignBookFilter::All, SignBookSelection::SelectAll);
    int badRow = -1;
    for (int i = 0; i < list.rows().size(); ++i)
        if (list.rows().at(i).fileName == m_log.refusedWorkbook)
            badRow = i;
    if (badRow >= 0)
        list.toggle(badRow);
    import.ImportSignBooks(list, SignBookFilter::All);
    if (badRow >= 0) {
        list.select(SignBookFilter::All, SignBookSelection::ClearAll);
        list.toggle(badRow);
        import.ImportSignBooks(list, SignBookFilter::All);
    }
    for (const SignBookRow &row : list.rows())
        if (row.state == SignBookState::Imported)
            ++m_log.workbooksImported;
    return true;
}

// ---- 3. bib numbers ----

bool MeetDay::bibs(QString *error)
{
    BoxLog boxes(m_log.boxes);
    BibRanges ranges(m_da);
    const auto units = ranges.CountTeamSexes() ? ranges.LoadTeamRanges(0) : std::nullopt;
    if (!units)
        return failWith(error, ranges.lastError().text());
    const BibRangeLayout layout = layOutBibRanges(*units, 1, 6, BibAllocation::ByEntrants, 0, false);
    if (layout.kind != BibRangeLayout::Ok)
        return failWith(error, QStringLiteral("the units do not fit six digits"));
    if (!ranges.NumberByRanges(layout.units))
        return failWith(error, ranges.lastError().text());
    m_log.numberedAthletes = int(queryNumber(m_da, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID > 0")).value_or(0));
    return true;
}

// ---- 4. rounds, grouping, late changes, timetable ----

bool MeetDay::rounds(QString *error)
{
    BoxLog boxes(m_log.boxes);
    // The rounds window's default schemes stored (with the entry counts they were set for).
    {
        RoundsGrid grid(m_da);
        if (!grid.fill(RoundSchemeOptions{}, true))
            return failWith(error, QStringLiteral("the rounds: %1").arg(grid.lastError().text()));
        const SaveRoundsOutcome out = SaveRounds(m_da, grid.rows(), FieldRoundNames{});
        if (!out.stored())
            return failWith(error, QStringLiteral("storing the rounds: %1").arg(out.message));
        m_log.roundsStored = int(queryNumber(m_da, QStringLiteral("SELECT count(*) FROM tb_ER")).value_or(0));
    }
    // Every first round grouped, its lanes or trial order drawn.
    {
        const std::optional<HeatList> list = readHeatList(m_da, QString(), error);
        if (!list)
            return false;
        QList<HeatListItem> items = list->items;
        GroupingService service(6);
        const AutoGroupOutcome out = service.groupRounds(m_da, items, true);
        if (!out.failed.isEmpty())
            return failWith(error, out.failureText());
        m_log.roundsGrouped = int(out.grouped.size());
    }
    // A late entry into a free lane of a track heat, and a withdrawal from another round.
    {
        QRandomGenerator random = stream("late");
        const auto heats = growthRows(m_da,
                                      QStringLiteral("SELECT R.gID, R.eventID, R.roundID, R.sgID, group_concat(R.LO), ev.sex, count(*) "
                                                     "FROM tb_Result R JOIN tb_JBevent J ON J.eventID = R.eventID "
                                                     "JOIN tb_evID ev ON ev.evID = J.evID "
                                                     "WHERE R.roundID < 9 AND ev.TF = '径赛' AND IFNULL(ev.mltperson, 0) = 0 "
                                                     "AND ev.sex IN ('男子', '女子') "
                                                     "GROUP BY R.gID, R.eventID, R.roundID, R.sgID HAVING count(*) < 8 "
                                                     "ORDER BY R.gID, R.eventID, R.roundID, R.sgID"),
                                      {}, error);
        if (!heats)
            return false;
        for (const QVariantList &h : *heats) {
            const QString sex = h.at(5).toString().left(1);
            // Someone of the group and sex not in the round, of a unit below its entries in the
            // event, whom the late-entry checks let in without a question: no limit is broken.
            const auto candidates = growthRows(m_da,
                                               QStringLiteral("SELECT A.athID, IFNULL(G.aLES0, 0), IFNULL(G.aLES1, 0), "
                                                              "IFNULL(G.qndxN, 0) FROM tb_Ath A JOIN tb_Team T ON T.tID = A.tID "
                                                              "JOIN tb_Group G ON G.gID = T.gID WHERE T.gID = ? AND A.sex = ? "
                                                              "AND A.athID > 0 AND A.name NOT LIKE '%◆' AND A.name NOT LIKE '%★' "
                                                              "AND NOT EXISTS (SELECT 1 FROM tb_Sign S WHERE S.athID = A.athID "
                                                              "AND S.gID = T.gID AND S.eventID = ?) AND (SELECT count(*) FROM tb_Sign S "
                                                              "JOIN tb_Ath U ON U.athID = S.athID WHERE S.gID = T.gID AND S.eventID = ? "
                                                              "AND U.tID = A.tID AND U.athID > 0) < CASE WHEN A.sex = '男' THEN "
                                                              "IFNULL(NULLIF(G.eLRS0, 0), 99) ELSE IFNULL(NULLIF(G.eLRS1, 0), 99) END "
                                                              "ORDER BY A.athID"),
                                               {h.at(0), sex, h.at(1), h.at(1)}, error);
            if (!candidates)
                return false;
            qint64 candidate = 0;
            for (const QVariantList &c : *candidates) {
                const std::optional<AthleteEventCounts> counts = countAthleteEvents(m_da, c.at(0).toLongLong(),
                                                                                     RoundKey{h.at(0).toInt(), h.at(1).toInt(), h.at(2).toInt()}, error);
                if (!counts)
                    return false;
                const int limit = (sex == QStringLiteral("男") ? c.at(1) : c.at(2)).toInt();
                if (limit > 0 && counts->entries >= limit)
                    continue;
                if (!athleteEventLimitQuestion(false, limit, c.at(3).toInt(), *counts, h.at(2).toInt())) {
                    candidate = c.at(0).toLongLong();
                    break;
                }
            }
            if (candidate == 0)
                continue;
            const int lane = freePosition(h.at(4).toString());
            LateEntry entry;
            entry.round = RoundKey{h.at(0).toInt(), h.at(1).toInt(), h.at(2).toInt()};
            entry.candidate = candidate;
            entry.sex = sex;
            entry.heat = h.at(3).toInt();
            entry.position = lane;
            qint64 nextTmp = -900000;
            if (!placeLateEntry(m_da, entry, {}, nextTmp, error))
                return false;
            m_log.lateEntrant = entry.candidate;
            m_log.lateRound = entry.round.gerID();
            break;
        }
        // The withdrawal: an athlete of some other track round with more than one entrant, drawn
        // from all of them; only the one drawn is read whole.
        const QString withdrawable = QStringLiteral(
            " FROM tb_Result R JOIN tb_Ath A ON A.athID = R.athID JOIN (SELECT gID, eventID, roundID "
            "FROM tb_Result GROUP BY gID, eventID, roundID HAVING count(*) > 2) X "
            "ON X.gID = R.gID AND X.eventID = R.eventID AND X.roundID = R.roundID "
            "WHERE R.athID > 0 AND R.roundID < 9 AND R.athID <> ?");
        const auto count = growthRows(m_da, QStringLiteral("SELECT count(*)") + withdrawable, {m_log.lateEntrant}, error);
        if (!count)
            return false;
        const int withdrawableCount = count->isEmpty() ? 0 : count->first().value(0).toInt();
        const auto rows = withdrawableCount == 0
                              ? std::optional<QList<QVariantList>>(QList<QVariantList>())
                              : growthRows(m_da,
                                           QStringLiteral("SELECT R.gID, R.eventID, R.roundID, R.athID, A.sex") + withdrawable
                                               + QStringLiteral(" ORDER BY R.gID, R.eventID, R.roundID, R.athID LIMIT 1 OFFSET ?"),
                                           {m_log.lateEntrant, random.bounded(withdrawableCount)}, error);
        if (!rows)
            return false;
        if (!rows->isEmpty()) {
            const QVariantList &w = rows->first();
            const RoundKey round{w.at(0).toInt(), w.at(1).toInt(), w.at(2).toInt()};
            if (!withdrawLateEntry(m_da, round, w.at(3).toLongLong(), w.at(4).toString(), error))
                return false;
            m_log.withdrawn = w.at(3).toLongLong();
            m_log.withdrawnRound = round.gerID();
        }
        // The next id a new relay placeholder takes, as the session keeps it.
        const std::optional<qint64> lowest = queryNumber(m_da, QStringLiteral("SELECT IFNULL(min(athID), 0) FROM tb_Ath"));
        if (!lowest)
            return failWith(error, m_da.lastError().text());
        qint64 nextTmp = std::min(m_ctx.NextTmpAthID, std::min<qint64>(*lowest, 0) - 1);
        // A relay team of a unit not yet in the round, placed late into a free lane: its unit's
        // placeholder holds the entry (one is made when the team has none).
        const auto relayHeats = growthRows(m_da,
                                           QStringLiteral("SELECT R.gID, R.eventID, R.roundID, R.sgID, group_concat(R.LO), ev.sex "
                                                          "FROM tb_Result R JOIN tb_JBevent J ON J.eventID = R.eventID "
                                                          "JOIN tb_evID ev ON ev.evID = J.evID WHERE R.roundID < 9 AND ev.TF = '径赛' "
                                                          "AND IFNULL(ev.mltperson, 0) = 1 AND ev.sex IN ('男子', '女子') "
                                                          "GROUP BY R.gID, R.eventID, R.roundID, R.sgID HAVING count(*) < 8 "
                                                          "ORDER BY R.gID, R.eventID, R.roundID, R.sgID"),
                                           {}, error);
        if (!relayHeats)
            return false;
        for (const QVariantList &h : *relayHeats) {
            const RoundKey round{h.at(0).toInt(), h.at(1).toInt(), h.at(2).toInt()};
            const std::optional<EntryPanelSetup> panel = readEntryPanel(m_da, round, true, h.at(5).toString().left(1), error);
            if (!panel)
                return false;
            const auto team = std::find_if(panel->rows.cbegin(), panel->rows.cend(), [](const PanelRow &r) { return !r.inRound; });
            if (team == panel->rows.cend())
                continue;
            LateEntry entry;
            entry.round = round;
            entry.teamEvent = true;
            entry.candidate = team->athID;
            entry.tID = team->tID;
            entry.letter = team->name;
            entry.sex = panel->sexWord;
            entry.heat = h.at(3).toInt();
            entry.position = freePosition(h.at(4).toString());
            const std::optional<qint64> holder = placeLateEntry(m_da, entry, panel->placeholders, nextTmp, error);
            if (!holder)
                return false;
            m_log.lateRelay = *holder;
            m_log.lateRelayRound = round.gerID();
            break;
        }
        m_ctx.NextTmpAthID = nextTmp;
        // A replacement ("替换参赛"): an entrant of a field round gives its place to a team mate
        // not in the round, whom the late-entry checks let in without a question. The entrants
        // are read in their order a page at a time: the first with such a team mate is taken.
        constexpr int kEntrantsPage = 32;
        bool replaced = false;
        for (int page = 0; !replaced; ++page) {
            const auto entrants = growthRows(m_da,
                                             QStringLiteral("SELECT R.gID, R.eventID, R.roundID, R.sgID, R.LO, R.athID, A.tID, A.sex, "
                                                            "IFNULL(G.aLES0, 0), IFNULL(G.aLES1, 0), IFNULL(G.qndxN, 0) FROM tb_Result R "
                                                            "JOIN tb_Ath A ON A.athID = R.athID JOIN tb_Group G ON G.gID = R.gID "
                                                            "JOIN tb_JBevent J ON J.eventID = R.eventID JOIN tb_evID ev ON ev.evID = J.evID "
                                                            "WHERE R.roundID < 9 AND ev.TF = '田赛' AND IFNULL(ev.mltperson, 0) = 0 "
                                                            "AND R.athID > 0 AND R.athID NOT IN (?, ?) AND A.name NOT LIKE '%◆' "
                                                            "AND A.name NOT LIKE '%★' ORDER BY R.gID, R.eventID, R.roundID, R.sgID, R.LO, "
                                                            "R.athID LIMIT ? OFFSET ?"),
                                             {m_log.lateEntrant, m_log.withdrawn, kEntrantsPage, page * kEntrantsPage}, error);
            if (!entrants)
                return false;
            if (entrants->isEmpty())
                break;
            for (const QVariantList &e : *entrants) {
                const auto mates = growthRows(m_da,
                                              QStringLiteral("SELECT A.athID FROM tb_Ath A WHERE A.tID = ? AND A.sex = ? AND A.athID > 0 "
                                                             "AND A.name NOT LIKE '%◆' AND A.name NOT LIKE '%★' AND NOT EXISTS (SELECT 1 "
                                                             "FROM tb_Sign S WHERE S.athID = A.athID AND S.gID = ? AND S.eventID = ?) "
                                                             "ORDER BY A.athID"),
                                              {e.at(6), e.at(7), e.at(0), e.at(1)}, error);
                if (!mates)
                    return false;
                qint64 candidate = 0;
                for (const QVariantList &m : *mates) {
                    const std::optional<AthleteEventCounts> counts = countAthleteEvents(m_da, m.at(0).toLongLong(),
                                                                                         RoundKey{e.at(0).toInt(), e.at(1).toInt(), e.at(2).toInt()}, error);
                    if (!counts)
                        return false;
                    const int limit = (e.at(7).toString() == QStringLiteral("男") ? e.at(8) : e.at(9)).toInt();
                    if ((limit == 0 || counts->entries < limit)
                        && !athleteEventLimitQuestion(false, limit, e.at(10).toInt(), *counts, e.at(2).toInt())) {
                        candidate = m.at(0).toLongLong();
                        break;
                    }
                }
                if (candidate == 0)
                    continue;
                LateEntry entry;
                entry.round = RoundKey{e.at(0).toInt(), e.at(1).toInt(), e.at(2).toInt()};
                entry.candidate = candidate;
                entry.tID = e.at(6).toInt();
                entry.sex = e.at(7).toString();
                entry.heat = e.at(3).toInt();
                entry.position = e.at(4).toInt();
                entry.replaced = e.at(5).toLongLong();
                if (!placeLateEntry(m_da, entry, {}, nextTmp, error))
                    return false;
                m_log.replacement = candidate;
                m_log.replaced = entry.replaced;
                m_log.replaceRound = entry.round.gerID();
                replaced = true;
                break;
            }
        }
    }
    // Every round placed into the units of the meet's days, in the order of the lists (first
    // rounds before finals), the units of a kind filled one after the other. A meet whose days
    // cannot hold its rounds is lengthened as its staff would, before anything is stored: the
    // placing is tried on the timetable as shown, the regulations get the days the rest needs
    // (their units are added), and the rounds are placed again over all the units; the
    // timetable is stored once, when every round has its place.
    for (int lengthened = 0;; ++lengthened) {
        const auto units = readTimetableUnits(m_da);
        const auto rows = loadTimetableRows(m_da, true);
        if (!units || !rows)
            return failWith(error, QStringLiteral("the timetable: %1").arg(m_da.lastError().text()));
        UnitSchedule schedule;
        schedule.load(*units, *rows);
        QList<int> grids;
        int left = 0, placedAll = 0;
        for (const TimetableKind kind : {TimetableKind::Track, TimetableKind::Field}) {
            QList<int> ofKind;
            for (int n = 0; n < schedule.gridCount(); ++n)
                if (UnitSchedule::kindOfGrid(n) == kind)
                    ofKind << n;
            grids += ofKind;
            const int total = int(schedule.list(kind).size());
            if (ofKind.isEmpty() || total == 0)
                continue;
            const int perUnit = (total + int(ofKind.size()) - 1) / int(ofKind.size());
            int placed = 0;
            int unit = 0;
            // A unit that would run past midnight hands the rest to the next one; what the last
            // unit cannot take stays in the list.
            while (!schedule.list(kind).isEmpty()) {
                unit = std::max(unit, std::min(int(ofKind.size()) - 1, placed / perUnit));
                const int n = ofKind.at(unit);
                if (!schedule.startAfter(n, int(schedule.grid(n).rows.size()))) {
                    if (++unit == int(ofKind.size()))
                        break;
                    continue;
                }
                QString why;
                if (!schedule.InsertRoundInUnit(0, n, int(schedule.grid(n).rows.size()), &why))
                    return failWith(error, QStringLiteral("placing a round: %1").arg(why));
                ++placed;
            }
            left += int(schedule.list(kind).size());
            placedAll += placed;
        }
        if (left == 0 || lengthened == 10) {
            if (!schedule.SaveUnits(m_da, grids, error))
                return false;
            m_log.roundsPlaced = placedAll;
            m_log.roundsUnplaced = left;
            break;
        }
        // The days the rest needs, at the pace of the days so far.
        Regulations regulations(m_da);
        RegulationSettings settings = regulations.load(QDate(2026, 5, 14));
        const int days = int(settings.dateS.daysTo(settings.dateE)) + 1;
        const int more = std::max(1, (left * days + placedAll - 1) / std::max(1, placedAll));
        settings.dateE = settings.dateE.addDays(more);
        if (Regulations::check(settings) != RegulationRefusal::None || !regulations.save(settings))
            return failWith(error, QStringLiteral("lengthening the meet: %1").arg(regulations.error().text()));
        m_log.daysAdded += more;
    }
    if (!RenumberTimeID(m_da, error))
        return false;
    const std::optional<QList<ClashEntry>> clashes = searchClashes(m_da, defaultClashThresholds(), error);
    if (!clashes)
        return false;
    m_log.clashes = int(clashes->size());
    return true;
}

// ---- 5. results ----

bool MeetDay::typeHeats(const QSet<QString> &done, const HeatSaved &saved, QString *error)
{
    BoxLog boxes(m_log.boxes);
    // The heats in the order of the timetable, as the day runs them (a record broken in one
    // heat is the bar of the heats after it).
    const auto heats = growthRows(m_da,
                                  QStringLiteral("SELECT S.gID, S.eventID, S.roundID, S.sgID, ev.event, ev.TF, ev.RF FROM tb_SG S "
                                                 "JOIN tb_ER E ON E.gID = S.gID AND E.eventID = S.eventID AND E.roundID = S.roundID "
                                                 "JOIN tb_JBevent J ON J.eventID = S.eventID JOIN tb_evID ev ON ev.evID = J.evID "
                                                 "WHERE S.sgID < 100 AND S.roundID <> 9 AND EXISTS (SELECT 1 FROM tb_Result R "
                                                 "WHERE R.gID = S.gID AND R.eventID = S.eventID AND R.roundID = S.roundID "
                                                 "AND R.sgID = S.sgID) ORDER BY E.gcID, E.timeID, S.gID, S.eventID, S.roundID, S.sgID"),
                                  {}, error);
    if (!heats)
        return false;
    // The result entry window's logic, as the operator has it open all day.
    ResultEntry entry(m_da, m_ctx.AppPath + QStringLiteral("/DAT"));
    if (!entry.loadSettings(error))
        return false;
    HeatStore store(m_da);
    const auto verbFailed = [error](const char *verb, const ResultEntry::EditOutcome &out) {
        return failWith(error, QStringLiteral("%1: %2").arg(QString::fromLatin1(verb), out.error));
    };
    for (const QVariantList &h : *heats) {
        const RoundKey round{h.at(0).toInt(), h.at(1).toInt(), h.at(2).toInt()};
        const int sgID = h.at(3).toInt();
        // Each heat draws from a stream of its own: a heat typed again after a restart is
        // typed as it was.
        QRandomGenerator random(m_seed ^ quint32(qHash(heatKey(round.gID, round.eventID, round.roundID, sgID))));
        const QString event = h.at(4).toString();
        const bool track = h.at(5).toString() == QStringLiteral("径赛");
        const bool vertical = !track && event.contains(QStringLiteral("跳高"));
        const QString mask = h.at(6).toString();
        const bool hand = track && mask.endsWith(QStringLiteral(".##")) && random.bounded(6) == 0;
        // Track heats without a timing terminal are typed from the judges' sheets: the hand
        // times and one heat in three of the others. Every other heat comes from the officials'
        // terminals and is checked in the review list.
        const bool bySheet = track && (hand || random.bounded(3) == 0);
        const QString wind = track && largemeet::rankedSprint(event)
                                 ? formatWind(QString::number(random.bounded(-15, 35) / 10.0, 'f', 1))
                                 : QString();
        if (done.contains(heatKey(round.gID, round.eventID, round.roundID, sgID)))
            continue;
        const std::optional<RoundSettings> settings = store.readRoundSettings(round, error);
        if (!settings)
            return false;
        const auto rows = growthRows(m_da,
                                     QStringLiteral("SELECT R.athID, IFNULL(A.name, '') FROM tb_Result R JOIN tb_Ath A "
                                                    "ON A.athID = R.athID WHERE R.gID = ? AND R.eventID = ? AND R.roundID = ? "
                                                    "AND R.sgID = ? ORDER BY R.LO, R.athID"),
                                     {round.gID, round.eventID, round.roundID, sgID}, error);
        if (!rows)
            return false;
        // What the day gives each row: a status word, a mark level with the row before, or a
        // mark of its own; on the field and on timed track heats the terminal's detail with it.
        QList<TypedResult> typed;
        QList<largemeet::RankedEntry> delivered;
        QList<bool> ordinary;
        const QList<qint64> plan = vertical ? largemeet::rankedHeights(event) : QList<qint64>();
        largemeet::RankedEntry previous;
        for (const QVariantList &row : *rows) {
            TypedResult t{round.gID, round.eventID, round.roundID, sgID, row.at(0).toLongLong(), {}, {}};
            largemeet::RankedEntry e;
            const int roll = random.bounded(100);
            if (roll < 4) {
                t.remark = QStringLiteral("DNS");
                ++m_log.noShows;
            } else if (roll < 6) {
                t.remark = QStringLiteral("DQ");
                ++m_log.disqualified;
            } else if (roll < 8) {
                t.remark = track ? QStringLiteral("DNF") : QStringLiteral("NM");
                ++m_log.noMarks;
            } else if (vertical) {
                // Level with the row before, height by height: a tie the failures do not break.
                const bool level = !previous.result.isEmpty() && roll < 16;
                e = level ? previous : largemeet::rankedHeightEntry(random, mask, plan);
                m_log.ties += level ? 1 : 0;
            } else if (!previous.result.isEmpty() && roll < 16) {
                // Level with the row before: the terminal's detail breaks the tie or not.
                e.result = previous.result;
                if (!track)
                    e = largemeet::rankedAttempts(random, mask, e.result, event.contains(QStringLiteral("跳远")));
                else if (!bySheet)
                    e.Aff = random.bounded(3) == 0 ? previous.Aff : e.result + QString::number(random.bounded(10));
                ++m_log.ties;
            } else {
                e.result = drawMark(mask, random);
                if (hand)
                    e.result = ToHandTime(e.result, mask, false, false);
                if (!track)
                    e = largemeet::rankedAttempts(random, mask, e.result, event.contains(QStringLiteral("跳远")));
                else if (!bySheet)
                    e.Aff = e.result + QString::number(random.bounded(10));
            }
            if (!e.result.isEmpty())
                previous = e;
            t.result = e.result;
            typed << t;
            delivered << e;
            const QString name = row.at(1).toString();
            ordinary << !(name.endsWith(TestEntrantMark) || name.endsWith(SpecialRecruitMark));
        }
        // A final typed from the judges' sheets has two athletes level at its last scoring
        // place: they share its points with the first place that scores none.
        if (bySheet && !hand && round.roundID == 6 && settings->gN == 1) {
            const int places = std::min<int>(settings->CJ,
                                             int(settings->points.split(QChar(0x3001), Qt::SkipEmptyParts).size()));
            QList<int> marked;
            for (int i = 0; i < typed.size(); ++i)
                if (ordinary.at(i) && !typed.at(i).result.isEmpty())
                    marked << i;
            std::stable_sort(marked.begin(), marked.end(), [&](int a, int b) {
                return settings->compareResults(typed.at(a).result, typed.at(b).result) < 0;
            });
            if (places >= 1 && marked.size() > places) {
                typed[marked.at(places)].result = typed.at(marked.at(places - 1)).result;
                delivered[marked.at(places)].result = typed.at(marked.at(places)).result;
                ++m_log.lastPlaceTies;
            }
        }
        // The terminals deliver first: the heat's height plan (as the height-plan window stores
        // it), then each row's result with its detail or its status word, and the heat's wind,
        // the heat waiting for review ("未编"), as the data server writes them.
        if (vertical) {
            QStringList heights;
            for (const qint64 height : plan)
                heights << largemeet::underMask(mask, height);
            const QString key = QStringLiteral("%1|%2|%3|%4").arg(round.gID).arg(round.eventID).arg(round.roundID).arg(sgID);
            if (!storeHeightPlans(m_da, {StoredHeightPlan{key, heights.join(QLatin1Char('|'))}}, error))
                return false;
        }
        ViewWork work{largemeet::RankedView{round.gID, round.eventID, round.roundID, sgID, event}};
        if (!bySheet) {
            SqlBatch batch(m_da);
            for (int i = 0; i < typed.size(); ++i) {
                if (delivered.at(i).result.isEmpty() && typed.at(i).remark.isEmpty())
                    continue;
                ++work.results;
                if (!growthRun(m_da,
                               QStringLiteral("UPDATE tb_Result SET result = ?, Aff = ?, remark = ? WHERE gID = ? "
                                              "AND eventID = ? AND roundID = ? AND athID = ?"),
                               {delivered.at(i).result, delivered.at(i).Aff, typed.at(i).remark, round.gID, round.eventID,
                                round.roundID, typed.at(i).athID},
                               error))
                    return false;
            }
            if (!growthRun(m_da,
                           QStringLiteral("UPDATE tb_SG SET state = 'BJ' WHERE gID = ? AND eventID = ? AND roundID = ? AND sgID = ?"),
                           {round.gID, round.eventID, round.roundID, sgID}, error)
                || (!wind.isEmpty()
                    && !growthRun(m_da,
                                  QStringLiteral("UPDATE tb_SG SET WH = ? WHERE gID = ? AND eventID = ? AND roundID = ? AND sgID = ?"),
                                  {wind, round.gID, round.eventID, round.roundID, sgID}, error)))
                return false;
            if (!batch.finish())
                return failWith(error, batch.error().text());
        }
        // Then the operator: a delivered heat checked from the review list, where it is ranked
        // as it loads; a heat from the sheets opened in the unfinished list, its wind typed, its
        // rows typed one by one, and ranked.
        const ListFilter list = bySheet ? ListFilter::Unfinished : ListFilter::Delivered;
        if (!openResultView(entry, list, *settings, event, sgID, error))
            return false;
        // The review list ranks a delivered heat as it loads it.
        work.ranked = !bySheet;
        if (bySheet) {
            if (!wind.isEmpty()) {
                const ResultEntry::EditOutcome out = entry.editWind(sgID, wind);
                if (!out.ok)
                    return verbFailed("editWind", out);
            }
            for (const TypedResult &t : std::as_const(typed)) {
                ResultEntry::EditOutcome out;
                if (!t.remark.isEmpty())
                    out = entry.editRemark(t.athID, t.remark);
                else if (!t.result.isEmpty())
                    out = entry.editResult(t.athID, t.result);
                else
                    continue;
                ++work.results;
                if (!out.ok)
                    return verbFailed(t.remark.isEmpty() ? "editResult" : "editRemark", out);
                if (out.cancelled)
                    return failWith(error, QStringLiteral("the entry of %1 in heat %2 of %3 was refused").arg(t.athID).arg(sgID).arg(round.gerID()));
                showNotes(out.notes);
            }
            if (entry.sheet() && entry.sheet()->anyResult()) {
                const ResultEntry::EditOutcome out = entry.rank();
                if (!out.ok || out.cancelled)
                    return verbFailed("rank", out);
                showNotes(out.notes);
                work.ranked = true;
            }
        }
        if (wind.startsWith(QLatin1Char('+')) && wind.mid(1).toDouble() > 2.0)
            ++m_log.windyHeats;
        // The heat finished ("编排 完成"), unless it is its round's whole and hands qualifiers to a
        // next round: that one is grouped first, and the heat finished after the hand-over.
        if (!(entry.layout().qualifierShown && entry.layout().nextRound)) {
            if (!finishShownHeat(entry, error))
                return false;
            work.finished = true;
        }
        if (hand)
            ++m_log.handTimes;
        m_log.heatsDelivered += bySheet ? 0 : 1;
        ++m_log.heatsTyped;
        m_log.viewWork.append(work);
        m_typedRounds.insert(round.gerID());
        if (saved)
            saved(typed);
    }
    return true;
}

bool MeetDay::rankRounds(QString *error)
{
    BoxLog boxes(m_log.boxes);
    // Each heat was ranked and finished in result entry; the rounds of several heats are then
    // ranked as a whole in their "综合" view (overall places, the marks of the next round and
    // the place points or sub-event points), from the list it stands in, and finished unless
    // they hand qualifiers on (that comes with the hand-over). As the operator ranks what was
    // typed: the rounds typed since the last pass; the first pass of a session (a meet
    // reopened after a restart) goes over every round.
    const auto rounds = growthRows(m_da,
                                   QStringLiteral("SELECT E.gID, E.eventID, E.roundID, ev.event FROM tb_ER E "
                                                  "JOIN tb_JBevent J ON J.eventID = E.eventID JOIN tb_evID ev ON ev.evID = J.evID "
                                                  "WHERE E.roundID <> 9 AND E.gN > 1 AND EXISTS (SELECT 1 FROM tb_Result R "
                                                  "WHERE R.gID = E.gID AND R.eventID = E.eventID AND R.roundID = E.roundID) "
                                                  "ORDER BY E.gcID, E.timeID, E.gID, E.eventID, E.roundID"),
                                   {}, error);
    const auto totals = rounds ? growthRows(m_da,
                                            QStringLiteral("SELECT E.gID, E.eventID, ev.event FROM tb_ER E JOIN tb_JBevent J "
                                                           "ON J.eventID = E.eventID JOIN tb_evID ev ON ev.evID = J.evID "
                                                           "WHERE E.roundID = 9 ORDER BY E.gID, E.eventID"),
                                            {}, error)
                               : std::nullopt;
    if (!totals)
        return false;
    ResultEntry entry(m_da, m_ctx.AppPath + QStringLiteral("/DAT"));
    if (!entry.loadSettings(error))
        return false;
    HeatStore store(m_da);
    QSet<qint64> totalsTyped;
    for (const qint64 gerID : std::as_const(m_typedRounds)) {
        const RoundKey key = RoundKey::fromGerID(gerID);
        if (key.isSubEventRound())
            totalsTyped.insert(RoundKey{key.gID, 1000 + ((key.eventID / 100) % 10 + 3) * 100 + key.roundID, 9}.gerID());
    }
    const auto rankWhole = [&](const RoundKey &key, const QString &event, bool total) {
        const std::optional<ListFilter> list = listOfHeat(m_da, key, total ? 1 : HeatView::AllHeats, error);
        if (!list)
            return false;
        // Finished before (a pass after a restart): nothing to do.
        if (*list == ListFilter::Finished)
            return true;
        const std::optional<RoundSettings> settings = store.readRoundSettings(key, error);
        if (!settings)
            return false;
        entry.chooseUnit(UnitItem{QString(), total ? CombinedUnitID : AllUnitsID});
        if (!openResultView(entry, *list, *settings, event, total ? 1 : HeatView::AllHeats, error))
            return false;
        // The review list ranked the view as it loaded; the operator ranks one shown as it is
        // stored (a combined total is ranked at once, as its window does).
        ViewWork work{largemeet::RankedView{key.gID, key.eventID, key.roundID, total ? 1 : HeatView::AllHeats, event}};
        work.ranked = true;
        if (*list != ListFilter::Delivered) {
            const ResultEntry::EditOutcome out = entry.rank();
            if (!out.ok || out.cancelled)
                return failWith(error, QStringLiteral("ranking %1: %2").arg(key.gerID()).arg(out.error));
            showNotes(out.notes);
        }
        const bool handsOver = entry.layout().qualifierShown && entry.layout().nextRound;
        const std::optional<int> open = total ? readUnfinishedSubEvents(m_da, key, error) : std::optional<int>(0);
        if (!open)
            return false;
        if (!handsOver && *open == 0) {
            if (!finishShownHeat(entry, error))
                return false;
            work.finished = true;
        }
        m_log.viewWork.append(work);
        ++m_log.viewsRanked;
        return true;
    };
    for (const QVariantList &r : *rounds) {
        const RoundKey key{r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt()};
        if (m_rankedOnce && !m_typedRounds.contains(key.gerID()))
            continue;
        if (!rankWhole(key, r.at(3).toString(), false))
            return false;
    }
    // The combined events' totals from the sub-event points just given, as the combined
    // events' list shows them: rebuilt, ranked, finished once every sub-event is.
    for (const QVariantList &t : *totals) {
        const RoundKey key{t.at(0).toInt(), t.at(1).toInt(), 9};
        if (m_rankedOnce && !totalsTyped.contains(key.gerID()))
            continue;
        if (!rankWhole(key, t.at(2).toString(), true))
            return false;
    }
    m_rankedOnce = true;
    m_typedRounds.clear();
    return true;
}

bool MeetDay::results(QString *error)
{
    // A heat typed stays typed: the next pass types only the heats the advance grouped.
    QSet<QString> done;
    const HeatSaved typed = [&done](const QList<TypedResult> &heat) {
        done.insert(heatKey(heat.first().gID, heat.first().eventID, heat.first().roundID, heat.first().sgID));
    };
    for (;;) {
        if (!typeHeats(done, typed, error) || !rankRounds(error))
            return false;
        const std::optional<int> advanced = advance(error);
        if (!advanced)
            return false;
        if (*advanced == 0)
            return true;
    }
}

std::optional<int> MeetDay::advance(QString *error)
{
    BoxLog boxes(m_log.boxes);
    // Rounds below the final whose every row has a result or a status word, whose next round
    // holds nobody yet.
    const auto rounds = growthRows(m_da,
                                   QStringLiteral("SELECT E.gID, E.eventID, E.roundID, E.gN, ev.TF, ev.event FROM tb_ER E "
                                                  "JOIN tb_JBevent J ON J.eventID = E.eventID JOIN tb_evID ev ON ev.evID = J.evID "
                                                  "WHERE E.roundID < 7 AND EXISTS (SELECT 1 FROM tb_Result R WHERE R.gID = E.gID "
                                                  "AND R.eventID = E.eventID AND R.roundID = E.roundID) AND NOT EXISTS (SELECT 1 "
                                                  "FROM tb_Result R WHERE R.gID = E.gID AND R.eventID = E.eventID AND R.roundID = "
                                                  "E.roundID AND IFNULL(R.result, '') = '' AND IFNULL(R.remark, '') = '') "
                                                  "ORDER BY E.gID, E.eventID, E.roundID"),
                                   {}, error);
    if (!rounds)
        return std::nullopt;
    HeatStore store(m_da);
    HeatCatalogue catalogue;
    if (!catalogue.read(m_da, error))
        return std::nullopt;
    // "录取分组" in result entry: the round's whole view (its one heat, or "综合") from the list
    // it stands in, ranked, its qualifiers handed over; the next round grouped from them (the
    // heat window's seeding and order of heats), then the view finished.
    ResultEntry entry(m_da, m_ctx.AppPath + QStringLiteral("/DAT"));
    if (!entry.loadSettings(error))
        return std::nullopt;
    entry.chooseUnit(UnitItem{QString(), AllUnitsID});
    int grouped = 0;
    for (const QVariantList &r : *rounds) {
        const RoundKey round{r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt()};
        const std::optional<NextRoundInfo> next = readNextRound(m_da, round, error);
        if (!next)
            return std::nullopt;
        if (!next->next)
            continue;
        const RoundKey to = *next->next;
        const std::optional<qint64> there = queryNumber(
            m_da, QStringLiteral("SELECT count(*) FROM tb_Result WHERE gID = :g AND eventID = :e AND roundID = :r"),
            {{QStringLiteral("g"), to.gID}, {QStringLiteral("e"), to.eventID}, {QStringLiteral("r"), to.roundID}});
        const std::optional<qint64> heats = queryNumber(
            m_da, QStringLiteral("SELECT IFNULL(gN, 0) FROM tb_ER WHERE gID = :g AND eventID = :e AND roundID = :r"),
            {{QStringLiteral("g"), to.gID}, {QStringLiteral("e"), to.eventID}, {QStringLiteral("r"), to.roundID}});
        if (!there || !heats)
            return failWith(error, m_da.lastError().text()), std::nullopt;
        if (*there > 0)
            continue;
        const std::optional<RoundSettings> settings = store.readRoundSettings(round, error);
        if (!settings)
            return std::nullopt;
        const QString event = r.at(5).toString();
        const int view = r.at(3).toInt() > 1 ? HeatView::AllHeats : 1;
        const std::optional<ListFilter> list = listOfHeat(m_da, round, view, error);
        if (!list)
            return std::nullopt;
        if (!openResultView(entry, *list, *settings, event, view, error))
            return std::nullopt;
        ViewWork work{largemeet::RankedView{round.gID, round.eventID, round.roundID, view, event}};
        // Shown as stored (heat and lane order): ranked first, as the hand-over asks.
        if (entry.sheet() && entry.sheet()->order() != SortOrder::Overall) {
            const ResultEntry::EditOutcome out = entry.rank();
            if (!out.ok || out.cancelled)
                return failWith(error, QStringLiteral("ranking %1: %2").arg(round.gerID()).arg(out.error)), std::nullopt;
            showNotes(out.notes);
            work.ranked = true;
        }
        std::optional<HandOver> hand = entry.handOver();
        // Told to rank first (no qualifier marked), the operator ranks and hands over again.
        if (!hand && !m_log.boxes.isEmpty() && m_log.boxes.last().contains(NoQualifiersNote)) {
            const ResultEntry::EditOutcome out = entry.rank();
            if (!out.ok || out.cancelled)
                return failWith(error, QStringLiteral("ranking %1: %2").arg(round.gerID()).arg(out.error)), std::nullopt;
            showNotes(out.notes);
            work.ranked = true;
            hand = entry.handOver();
        }
        if (!hand)
            return failWith(error, QStringLiteral("the hand-over of %1 was refused: %2")
                                       .arg(round.gerID())
                                       .arg(m_log.boxes.isEmpty() ? QString() : m_log.boxes.last())),
                   std::nullopt;
        HeatGrid grid;
        int heatCount = std::max<int>(1, int(*heats));
        if (!SnakeSeedHeats(grid, parseNextRoundAths(hand->NextRoundAths), heatCount, event, 6))
            return failWith(error, QStringLiteral("seeding %1").arg(to.gerID())), std::nullopt;
        const bool track = r.at(4).toString() == QStringLiteral("径赛");
        QRandomGenerator random(m_seed ^ quint32(to.gerID()));
        const CatalogueRound cat = catalogue.of(to.eventID);
        ShuffleHeatRows(grid, track, std::min(cat.NpG, 8), random);
        GroupingSaveOptions options;
        options.nextRound = true;
        options.teamHandOver = hand->NextRoundTeam;
        options.previousRoundID = round.roundID;
        if (!SaveGrouping(m_da, to, grid, options, error) || !finishShownHeat(entry, error))
            return std::nullopt;
        work.finished = true;
        m_log.viewWork.append(work);
        ++grouped;
    }
    m_log.roundsAdvanced += grouped;
    return grouped;
}

// ---- 6. totals ----

bool MeetDay::totals(QString *error)
{
    BoxLog boxes(m_log.boxes);
    // The statistics pass ends on the mixed athletes; the rows are left with the counts and
    // totals of every athlete, as the results book prints them first.
    return largemeet::statisticsPass(m_da, error) && teamTotals(error);
}

bool MeetDay::teamTotals(QString *error)
{
    SqlBatch batch(m_da);
    if (!CalcTeamPlaces(m_da, QStringLiteral(" "), 0, error) || !CalcTeamScore(m_da, QString(), true, 0, error))
        return false;
    return batch.finish() || failWith(error, batch.error().text());
}

// ---- the books ----

bool MeetDay::orderBook(DocBridge &bridge, const BookChapterHook &chapter, QString *error)
{
    BoxLog boxes(m_log.boxes);
    // The order-book window: every chapter ticked in the list's order, the layouts it asks
    // about confirmed (the rosters with bibs, names and events, the heats with bibs, names and
    // units), the paper A4.
    std::optional<QList<BookChapter>> list = readChapterList(m_da, error);
    if (!list)
        return false;
    if (list->isEmpty())
        return failWith(error, QStringLiteral("the meet has no order book chapters"));
    for (BookChapter &c : *list)
        c.chSel = true;
    if (!SaveChapterList(m_da, *list, error))
        return false;
    for (const QString &name : {RosterChapterName, HeatChapterName})
        if (!CheckChapterLayout(m_da, name, error))
            return false;
    const RosterLayout roster{0, false};
    const BookHeatLayout heats{true, true, true, false, false};
    const QList<BookPaper> papers = bookPaperItems();
    const auto a4 = std::find_if(papers.cbegin(), papers.cend(), [](const BookPaper &p) { return p.code == QStringLiteral("A4"); });
    if (a4 == papers.cend() || !storeChapterLayout(m_da, RosterChapterName, roster.code(), roster.description(), error)
        || !storeChapterLayout(m_da, HeatChapterName, heats.code(), heats.description(), error)
        || !storeBookPaper(m_da, a4->item, error))
        return false;
    // The bibs print with the six digits the numbering gave them.
    if (!storeBookBibDigits(m_ctx, m_da, 6, error))
        return false;
    m_log.orderBookChapters = int(list->size());
    // The build command, as the window's button runs it.
    const OrderBookBuild built = CreateOrderBook(m_ctx, bridge, m_da, readBookPaper(m_da).code, bookTableOpen(true),
                                                 [&chapter](int, const QString &name) {
                                                     if (chapter && !name.isEmpty())
                                                         chapter(name);
                                                 });
    if (!built.converted)
        return failWith(error, QStringLiteral("the order book was not made: %1 %2")
                                   .arg(built.error, m_log.boxes.isEmpty() ? QString() : m_log.boxes.last()));
    if (!built.notes.leftOut.isEmpty() || !built.notes.tidyFailure.isEmpty())
        return failWith(error, QStringLiteral("the order book left out: ") + built.notes.message());
    m_log.orderBookFile = built.target;
    ++m_log.orderBooksBuilt;
    return true;
}

bool MeetDay::awards(QString *error)
{
    BoxLog boxes(m_log.boxes);
    // The selection window: some units and some of their athletes ticked for the sportsmanship
    // award, one or two coaches of some main-group units chosen, the coaches' order written
    // again as the window closes.
    QRandomGenerator random = stream("awards");
    FairPlayAwards awards(m_da);
    const std::optional<QList<FairPlayTeam>> teams = awards.teams();
    if (!teams)
        return failWith(error, awards.error());
    for (const FairPlayTeam &t : *teams) {
        if (random.bounded(3) != 0)
            continue;
        if (!awards.awardTeam(t.tID, true))
            return failWith(error, awards.error());
        ++m_log.awardedTeams;
        const std::optional<QList<FairPlayAthlete>> athletes = awards.athletes(t.tID);
        if (!athletes)
            return failWith(error, awards.error());
        if (athletes->isEmpty())
            continue;
        if (!awards.awardAthlete(athletes->at(random.bounded(int(athletes->size()))).athID, true))
            return failWith(error, awards.error());
        ++m_log.awardedAthletes;
    }
    std::optional<QList<CoachChoice>> coaches = awards.coaches();
    if (!coaches)
        return failWith(error, awards.error());
    int lastTeam = 0;
    bool teamChosen = false;
    for (CoachChoice &c : *coaches) {
        if (c.tID != lastTeam) {
            lastTeam = c.tID;
            teamChosen = random.bounded(2) == 0;
        }
        // The first coach of a chosen unit, now and then the second too.
        if (!teamChosen || c.pos > 1 || (c.pos == 1 && random.bounded(2) == 0) || c.ticked)
            continue;
        if (!awards.chooseCoach(c, true))
            return failWith(error, awards.error());
        c.ticked = true;
    }
    if (!awards.storeCoaches(*coaches))
        return failWith(error, awards.error());
    m_log.chosenCoaches = int(queryNumber(m_da, QStringLiteral("SELECT count(*) FROM tb_ExCoach")).value_or(0));
    return true;
}

bool MeetDay::resultsBook(DocBridge &bridge, QString *error)
{
    BoxLog boxes(m_log.boxes);
    // The results book window: all nine chapters ticked in the list's order, every day's
    // announcements, B5; the book read from the statistics pass the window runs.
    std::optional<QList<ResultsBookChapter>> list = readResultsBookList(m_da, error);
    if (!list)
        return false;
    for (ResultsBookChapter &c : *list)
        c.chSel = true;
    const std::optional<int> ticked = SaveBookChapters(m_da, *list, error);
    if (!ticked)
        return false;
    m_log.resultsBookChapters = *ticked;
    StatsEngine engine(m_da);
    const std::optional<StatBaseScores> base = readStatBaseScores(m_da, error);
    if (!base || !engine.run(base->include, error))
        return false;
    const QString target = resultsBookTarget(m_ctx);
    if (bridge.PrepDocFile(target, 0) != 0)
        return failWith(error, QStringLiteral("the results book's file is held: ") + target);
    if (!InfoCreatBook(m_ctx, bridge, engine, QStringLiteral("B5"), target, BookAnnouncements{true, {}}, {}, error))
        return error && !error->isEmpty() ? false : failWith(error, QStringLiteral("the results book was not converted"));
    m_log.resultsBookFile = target;
    ++m_log.resultsBooksBuilt;
    // The book's pass, like the statistics window's, leaves the team rows with the mixed
    // entries' figures (its last pass); the totals of every athlete are put back, as the team
    // totals window shows them.
    return teamTotals(error);
}

} // namespace meetday
