/*
 * Plays a seeded or given list of late changes on a small meet and audits the standings after
 * them. walkKinds pairs each kind of step with a pick, which draws a step from what the meet holds
 * at that moment, and a run, which makes the change through the program's own stores and windows.
 * playWalk builds the meet, runs the steps one by one and calls walkAudit when a step wrote
 * something or is the last. The steps share one WalkMeet and one WalkBoxes, which answers message
 * boxes in place of a person, so both must be in place before a step runs. runWalk picks from a
 * seed and, after a failure, shortens the list by replaying it without single steps; replayWalk
 * plays a list as given.
 */
#include "walk.h"

#include "walkaudit.h"
#include "walkmeet.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "entries/entrystore.h"
#include "entries/signbookimport.h"
#include "entries/signsheet.h"
#include "core/appcontext.h"
#include "services/signtabledownload.h"
#include "meetdb/rules/admissionrule.h"
#include "meetdb/standingschange.h"
#include "results/heightplans.h"
#include "results/noshows.h"
#include "results/resultentry.h"
#include "results/roundstandings.h"
#include "scheduling/groupingstore.h"
#include "scheduling/heatgrid.h"
#include "scheduling/lateentries.h"
#include "scheduling/qualifyingmarks.h"
#include "scheduling/roundsgrid.h"
#include "scheduling/roundsstore.h"
#include "scheduling/seeding.h"
#include "setup/catalogueedits.h"
#include "setup/groupevents.h"
#include "setup/groupstore.h"
#include "setup/records.h"
#include "setup/regulations.h"
#include "setup/scoringtables.h"
#include "setup/subevents.h"

#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <functional>

namespace {

// ---- The boxes: 是 to every question --------------------------------------------------------------

// Answers every box as the walk does (是, 确定) and keeps what it said; while `ties` is false the
// tie question is answered 否 (the ties looked at and let stand), as the auditor's finishing does.
class WalkBoxes {
public:
    // Installs a presenter that answers without showing anything and keeps the one it replaces.
    // The presenter is one for the whole program and the lambda holds this object's address, so
    // the object has to stay where it is until its destructor has put the old presenter back.
    WalkBoxes()
    {
        m_previous = setMsgBoxPresenter([this](const QString &prompt, long style, const QString &title) {
            m_said << title + QStringLiteral("：") + prompt;
            // The low three bits of the style hold the set of buttons; the icon and default-button
            // flags lie above them. MsgYesNo | MsgQuestion | MsgDefaultButton2 therefore still
            // compares equal to MsgYesNo, and gets 是 even though its default is the second button.
            const long buttons = style & 7;
            int answer = MsgOK;
            // The title alone tells the tie question from other questions, so a changed title
            // would have it answered 是 whatever yesToTies holds. Boxes with a single button fall
            // through to MsgOK.
            if (buttons == MsgYesNo || buttons == MsgYesNoCancel)
                answer = (title == QStringLiteral("并列提示") && !yesToTies) ? MsgNo : MsgYes;
            else if (buttons == MsgRetryCancel)
                answer = MsgCancel;
            else if (buttons == MsgAbortRetryIgnore)
                answer = MsgIgnore;
            setMsgResult(answer);
            return answer;
        });
    }
    // Puts the earlier presenter back, because a box shown after this point would otherwise reach
    // a dead object. Two of these alive at once must go in reverse order of creation, or the wrong
    // presenter is left installed.
    ~WalkBoxes() { setMsgBoxPresenter(std::move(m_previous)); }
    // Hands over what the boxes have said since the last call and forgets it. playWalk calls it
    // just before a step, to drop earlier texts, and again just after, so that a failure report
    // quotes the boxes of that step only.
    QStringList take()
    {
        QStringList said = m_said;
        m_said.clear();
        return said;
    }
    bool yesToTies = true;

private:
    QStringList m_said;
    MsgBoxPresenter m_previous;
};

// ---- What a step works on --------------------------------------------------------------------------

struct WalkRound {
    // One row of tb_ER with the number of result rows it holds. It is a snapshot: a step may add
    // or remove rows, so the pickers read the rounds afresh for each step.
    RoundKey key;
    // Number of heats as tb_ER gives it, 1 when the column is null. Above 1 the round also has the
    // view of all heats together, numbered 100.
    int gN = 1;
    // Counted from tb_Result, so a round that exists but has nobody drawn into it has 0 and is
    // passed over by the pickers.
    int athletes = 0;
};

// Lists the rounds of the meet, those without result rows included. The fixed ORDER BY matters:
// picks are made by index, so the same seed reaches the same round only while the order stays the
// same.
QList<WalkRound> walkRounds(WalkMeet &m)
{
    QList<WalkRound> rounds;
    for (const QString &row : m.meet.rows(QStringLiteral(
             "SELECT E.gID, E.eventID, E.roundID, IFNULL(E.gN, 1), (SELECT COUNT(*) FROM tb_Result AS R WHERE R.gID = E.gID"
             " AND R.eventID = E.eventID AND R.roundID = E.roundID) FROM tb_ER AS E ORDER BY E.gID, E.eventID, E.roundID"))) {
        // A row comes back as one string with its columns joined by |, so the indexes below follow
        // the order of the SELECT list. A column put in the middle of it shifts them.
        const QStringList f = row.split(QLatin1Char('|'));
        rounds << WalkRound{{f[0].toInt(), f[1].toInt(), f[2].toInt()}, f[3].toInt(), f[4].toInt()};
    }
    return rounds;
}

// Athletes with a result row in the round, in ascending athID. A heat number from 1 to 99 narrows
// the list to that heat; 0 and 100 give the whole round. runDrawn compares this list with a sorted
// one and the pickers index into it, so both depend on the order.
QList<qint64> walkAthletes(WalkMeet &m, const RoundKey &round, int sgID = 0)
{
    QList<qint64> ids;
    for (const QString &id :
         m.meet.rows(QStringLiteral("SELECT athID FROM tb_Result WHERE gID = %1 AND eventID = %2 AND roundID = %3%4 ORDER BY athID")
                         .arg(round.gID).arg(round.eventID).arg(round.roundID)
                         .arg(sgID > 0 && sgID < 100 ? QStringLiteral(" AND sgID = %1").arg(sgID) : QString())))
        ids << id.toLongLong();
    return ids;
}

// Takes the heats from the result rows and not from tb_SG, so a heat left without athletes is not
// offered as a view to open.
QList<int> walkHeats(WalkMeet &m, const RoundKey &round)
{
    QList<int> heats;
    for (const QString &h : m.meet.rows(QStringLiteral("SELECT DISTINCT sgID FROM tb_Result WHERE gID = %1 AND eventID = %2"
                                                       " AND roundID = %3 ORDER BY sgID")
                                            .arg(round.gID).arg(round.eventID).arg(round.roundID)))
        heats << h.toInt();
    return heats;
}

// The stored state of one view; sgID may also be 100, which has a tb_SG row of its own to ask for.
// The steps compare it with CJ, the state of a finished view, and a null state reads as not
// finished.
QString walkState(WalkMeet &m, const RoundKey &round, int sgID)
{
    return m.meet.value(QStringLiteral("SELECT IFNULL(state, '') FROM tb_SG WHERE gID = %1 AND eventID = %2 AND roundID = %3"
                                       " AND sgID = %4")
                            .arg(round.gID).arg(round.eventID).arg(round.roundID).arg(sgID))
        .toString();
}

// Draws one element evenly by index. The list must not be empty, so callers test that first. The
// result is a reference into the list: with a temporary list it has to be copied within the same
// statement, as the assignments to s.value do.
template<typename T>
const T &walkPick(QRandomGenerator &random, const QList<T> &list)
{
    return list[int(random.bounded(quint32(list.size())))];
}

// A result an athlete of the event might get: a handful of values, so that ties happen.
QString walkResultFor(int eventID, QRandomGenerator &random)
{
    // Only the last three digits choose the range, so events whose numbers differ by whole
    // thousands get the same marks.
    const int ev = eventID % 1000;
    // Both are in hundredths. Times start at the best mark and go up; the jumps and throws start
    // at the best mark and go down, hence the negative steps. The default covers other events with
    // 10.00 to 10.70.
    int base = 0, step = 0;
    switch (ev) {
    case 101: case 105: base = 1040; step = 10; break;
    case 103: base = 4980; step = 40; break;
    case 115: base = 4150; step = 20; break;
    case 152: case 156: base = 720; step = -10; break;
    case 153: base = 160; step = -5; break;
    case 201: case 205: base = 1240; step = 20; break;
    case 260: case 262: base = 1250; step = -40; break;
    default: base = 1000; step = 10; break;
    }
    // One of eight values, few enough for two athletes of a round to share a mark often. For event
    // 101 a draw of 3 gives 1040 + 10 * 3 = 1070, written 10.70; for event 153 it gives 160 - 5 *
    // 3 = 145, written 01.45. Both halves are padded to two digits, the form in which results are
    // typed here.
    const int value = base + step * int(random.bounded(8u));
    return QStringLiteral("%1.%2").arg(value / 100, 2, 10, QLatin1Char('0')).arg(value % 100, 2, 10, QLatin1Char('0'));
}

// The rounds whose views hold rows, with the views of each (a heat, 100 for all heats).
QList<std::pair<RoundKey, int>> walkViews(WalkMeet &m, bool totals)
{
    // The views come in the order of the rounds and then of the heats, with the view of all heats
    // last. Seeds depend on this order, since a view is drawn by its index.
    QList<std::pair<RoundKey, int>> views;
    for (const WalkRound &r : walkRounds(m)) {
        // Round 9 is the total of a combined event. Its rows are worked out from the sub-events,
        // so steps that type into a row leave it out, while ranking, finishing and sending back
        // ask for it with totals set.
        if (r.athletes == 0 || (r.key.roundID == 9 && !totals))
            continue;
        const QList<int> heats = walkHeats(m, r.key);
        for (const int h : heats)
            views.append({r.key, h});
        // A round of two heats with rows in both gives three views: 1, 2 and 100. A round of one
        // heat has no separate view of all heats, and a total does not get one whatever its gN
        // says.
        if (r.gN > 1 && r.key.roundID != 9)
            views.append({r.key, 100});
    }
    return views;
}

// ---- Running a step ----------------------------------------------------------------------------

struct WalkRun {
    // What a step is given to work with. playWalk makes a new one for each step, so note and
    // refused start clean; the meet and the boxes are only referred to and outlive it.
    WalkMeet &m;
    WalkBoxes &boxes;
    // Passed on to the program code that changes standings, so that a step's change goes through
    // the same keeper of the standings as in the program.
    StandingsChanger changer;
    // Set when a step finds nothing to do, such as a heat already finished. That is no failure:
    // the step still returns an empty string.
    QString note;
    // The step was refused as the rules say (it changed nothing, and should not).
    bool refused = false;

    DataAccess &da() { return m.da(); }
    bool open(ResultEntry &entry, const RoundKey &round, int sgID, QString *error) { return m.open(entry, round, sgID, error); }
};

// A step's outcome: "" when the program did what it should (or refused as it should), else what
// went wrong.
using WalkStepRun = std::function<QString(WalkRun &, const WalkStep &)>;
using WalkStepPick = std::function<std::optional<WalkStep>(WalkMeet &, QRandomGenerator &)>;

// A kind of step: how to draw one and how to make it. Keeping both together means a kind added to
// walkKinds is at once drawn, replayed and listed by walkStepKinds.
struct WalkKind {
    // Must be the same text that pick puts into WalkStep::kind, because playWalk finds the run by
    // looking that text up. It is also the name by which WalkOptions::off switches the kind off.
    QString name;
    // Share of the draws, relative to the sum of the weights of the kinds left on. With all kinds
    // on the sum is 61, so 成绩 with 12 comes up in about one draw out of five.
    int weight = 1;
    // Returns nullopt when the meet has nothing such a step could work on; playWalk then draws
    // again.
    WalkStepPick pick;
    WalkStepRun run;
};

// A cancelled edit counts as proper behaviour, since the program may ask and accept a no. Only an
// edit neither made nor cancelled is a failure of the walk.
QString editOutcome(const ResultEntry::EditOutcome &out)
{
    return out.ok || out.cancelled ? QString() : QStringLiteral("失败：") + out.error;
}

// Opens the view the step names; "" and the entry ready, or why not (a view gone: skipped).
bool walkOpened(WalkRun &run, ResultEntry &entry, const WalkStep &s, QString *why)
{
    // The settings are loaded before the view is opened, on the entry object that opens it; each
    // caller makes a new ResultEntry, so nothing is carried over from an earlier step.
    if (!entry.loadSettings(why))
        return false;
    // A step picked earlier may name a heat that has since lost its athletes, above all in a
    // replay with steps left out. Here why is left alone, so the caller returns it empty and the
    // step counts as skipped, not as failed.
    if (s.sgID != 100 && walkAthletes(run.m, s.round, s.sgID).isEmpty()) {
        run.note = QStringLiteral("（该组已无运动员）");
        return false;
    }
    if (!run.open(entry, s.round, s.sgID, why)) {
        *why = QStringLiteral("打开失败：") + *why;
        return false;
    }
    return true;
}

// Draws a view evenly among all of them, so a round with more heats comes up more often. totals
// lets the combined totals in. Nothing is drawn from the generator when there is no view.
std::optional<WalkStep> pickView(WalkMeet &m, QRandomGenerator &random, const QString &kind, bool totals)
{
    const auto views = walkViews(m, totals);
    if (views.isEmpty())
        return std::nullopt;
    // The names refer into views, so they are copied into the step before the list goes out of
    // scope.
    const auto &[round, sgID] = walkPick(random, views);
    WalkStep s;
    s.kind = kind;
    s.round = round;
    s.sgID = sgID;
    return s;
}

// Draws a view and then an athlete in it. Totals are left out, as their rows are not typed. In the
// view of all heats the athlete may come from any heat, and the step keeps sgID 100, so it is
// typed in that view.
std::optional<WalkStep> pickRow(WalkMeet &m, QRandomGenerator &random, const QString &kind)
{
    std::optional<WalkStep> s = pickView(m, random, kind, false);
    if (!s)
        return std::nullopt;
    const QList<qint64> athletes = walkAthletes(m, s->round, s->sgID);
    if (athletes.isEmpty())
        return std::nullopt;
    s->athID = walkPick(random, athletes);
    return s;
}

// Types a remark or a result, told apart by the step's kind. An empty value is typed too and
// clears the cell.
QString runTyped(WalkRun &run, const WalkStep &s)
{
    ResultEntry entry(run.da(), run.m.meet.folder());
    QString why;
    if (!walkOpened(run, entry, s, &why))
        return why;
    // In a replay the step that put the athlete in this heat may have been left out. The row is
    // then missing, and the step is skipped so that this cannot pass for the failure being looked
    // for.
    if (!entry.sheet() || !entry.sheet()->row(s.athID)) {
        run.note = QStringLiteral("（不在该组）");
        return QString();
    }
    return editOutcome(s.kind == QStringLiteral("备注") ? entry.editRemark(s.athID, s.value) : entry.editResult(s.athID, s.value));
}

// Ranks the view without typing anything first, which shows whether ranking again leaves the
// standings as the rows give them. Tie questions raised on the way are answered by WalkBoxes.
QString runRanked(WalkRun &run, const WalkStep &s)
{
    ResultEntry entry(run.da(), run.m.meet.folder());
    QString why;
    if (!walkOpened(run, entry, s, &why))
        return why;
    return editOutcome(entry.rank());
}

// Finishes a view that is not yet finished. The state is read from the database first, so a
// finished view is passed over without being opened.
QString runFinished(WalkRun &run, const WalkStep &s)
{
    if (walkState(run.m, s.round, s.sgID) == QLatin1String("CJ")) {
        run.note = QStringLiteral("（已完成）");
        return QString();
    }
    ResultEntry entry(run.da(), run.m.meet.folder());
    QString why;
    if (!walkOpened(run, entry, s, &why))
        return why;
    // Only Kind::Failed is an error. A view the program declines to finish, for instance because
    // results are missing, is a correct answer and just goes into the note.
    const ResultEntry::FinishOutcome done = entry.finishHeat({});
    if (done.kind == ResultEntry::FinishOutcome::Kind::Failed)
        return QStringLiteral("失败：") + done.error;
    run.note = done.ok() ? QStringLiteral("（已完成）") : QStringLiteral("（未完成）");
    return QString();
}

// The reverse of runFinished: only a view in state CJ can go back.
QString runSentBack(WalkRun &run, const WalkStep &s)
{
    if (walkState(run.m, s.round, s.sgID) != QLatin1String("CJ")) {
        run.note = QStringLiteral("（未完成）");
        return QString();
    }
    ResultEntry entry(run.da(), run.m.meet.folder());
    QString why;
    // A finished view is opened from the list of finished ones, which is why this does not go
    // through walkOpened. The || stops at the first call that fails, so why holds the reason from
    // that call.
    if (!entry.loadSettings(&why) || !run.m.openIn(entry, s.round, s.sgID, ListFilter::Finished, &why))
        return QStringLiteral("打开失败：") + why;
    return entry.backToUnfinished(&why) ? QString() : QStringLiteral("失败：") + why;
}

// The next-round wizard: the view hands its qualifiers over, the next round is checked, seeded
// and saved (number of times: 完成, then 导出记录表, 关闭 or the upload saving it again).
QString runDrawn(WalkRun &run, const WalkStep &s)
{
    // A round with no round after it has nowhere to hand its qualifiers, so the step ends with
    // nothing done and no failure.
    const std::optional<NextRoundInfo> next = readNextRound(run.da(), s.round);
    if (!next || !next->next)
        return QString();
    ResultEntry entry(run.da(), run.m.meet.folder());
    QString why;
    if (!walkOpened(run, entry, s, &why))
        return why;
    // Two further reasons to stop before anything is written: the view offers no qualifiers at
    // all, or it offers them but has none to hand over at present. Both are ordinary states of a
    // meet in progress.
    if (!entry.layout().qualifierShown) {
        run.note = QStringLiteral("（无录取分组）");
        return QString();
    }
    const std::optional<HandOver> handOver = entry.handOver();
    if (!handOver) {
        run.note = QStringLiteral("（未录取分组）");
        return QString();
    }
    const QList<Qualifier> qualifiers = parseNextRoundAths(handOver->NextRoundAths);
    QList<qint64> ids;
    for (const Qualifier &q : qualifiers)
        ids << q.athID;
    // Checks the next round as it stands before it is drawn again. The answer carries a refusal, a
    // question to put, and what the round holds now, which the saving below starts from.
    const std::optional<NextRoundRedraw> redraw =
        checkNextRoundRedraw(run.da(), *next->next, roundCaption(run.da(), *next->next), ids, &why);
    if (!redraw)
        return QStringLiteral("失败：") + why;
    // A refusal comes before the question: a redraw that is refused must not be offered. The box
    // goes through WalkBoxes, so its text appears in the report if the audit then finds something.
    if (!redraw->refusal.isEmpty()) {
        MsgBoxEx(redraw->refusal, MsgInformation, QStringLiteral("提示"));
        return QString();
    }
    if (!redraw->question.isEmpty()
        && MsgBoxEx(redraw->question, MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("特别提示")) != MsgYes)
        return QString();
    HeatGrid grid;
    // At least one heat and no more heats than qualifiers. The step's 2 stays 2 with eight
    // qualifiers, becomes 1 with a single one, and a value that is no number becomes 1. The inner
    // max keeps the upper bound at 1 for an empty list, as std::clamp needs a lower bound not
    // above the upper one.
    int heats = std::clamp(s.value.toInt(), 1, std::max(1, int(qualifiers.size())));
    if (!SnakeSeedHeats(grid, qualifiers, heats, QStringLiteral("决赛"), 0))
        return QStringLiteral("失败：分组");
    // One NextRoundSave serves all three saves, started from what the check found held. A new one
    // for each save would lose the link between the first save and the ones that repeat it.
    NextRoundSave save;
    save.start(redraw->held);
    GroupingSaveOptions options;
    options.nextRound = true;
    options.teamHandOver = handOver->NextRoundTeam;
    options.previousRoundID = s.round.roundID;
    // Saving the draw changes the standings as well, so it gets the same changer as the other
    // steps.
    options.keeper = run.changer;
    // 完成, then the record sheets' export saving the same grid again, and the upload once two
    // entrants of a heat changed places in the grid.
    for (int i = 0; i < 3; ++i) {
        // The i == 2 in the condition keeps this loop out of the first two saves. On the third it
        // swaps places 1 and 2 of the first heat with more than one entrant, and then stops. If
        // each heat has a single entrant, the grid is saved a third time unchanged.
        for (int h = 1; i == 2 && h <= grid.heats(); ++h)
            if (grid.count(h) > 1) {
                grid.swapCells(h, 1, 2);
                break;
            }
        if (!save.save(run.da(), *next->next, grid, options, &why))
            return QStringLiteral("第 %1 次保存失败：").arg(i + 1) + why;
    }
    // What the wizard promised: the next round holds the athletes handed over.
    QList<qint64> drawn = walkAthletes(run.m, *next->next);
    // The qualifiers come in the order of the hand-over and the rows in order of athID, so the
    // first are sorted before the two are compared. Comparing whole lists catches a missing
    // athlete, an extra one and one entered twice. The swap above changes places only and must not
    // show here.
    std::sort(ids.begin(), ids.end());
    if (drawn != ids)
        return QStringLiteral("下一赛次的运动员不是录取的运动员");
    return QString();
}

// A test (◆) or special-recruit (★) mark set or taken off, in the heat window's panel or the
// entry form, as a change of the standings.
QString runMarked(WalkRun &run, const WalkStep &s)
{
    // The name is read at the time of the step and not when it was picked, since an earlier step
    // may have marked the athlete or removed him.
    const QString name = run.m.meet.value(QStringLiteral("SELECT IFNULL(name, '') FROM tb_Ath WHERE athID = %1").arg(s.athID)).toString();
    if (name.isEmpty()) {
        run.note = QStringLiteral("（无此运动员）");
        return QString();
    }
    // The value carries two things: its first character is the mark, and its ending says which
    // window the change comes from. Both marks are a single QChar, which left(1) here and chop(1)
    // below count on.
    const QString mark = s.value.left(1);
    // Strips all marks at the end, so the new name carries at most one. With ★ chosen, 甲◆ becomes
    // 甲★, and the same step made again turns 甲★ into 甲.
    QString bare = name;
    while (bare.endsWith(QStringLiteral("◆")) || bare.endsWith(QStringLiteral("★")))
        bare.chop(1);
    // Decided by the last character only: the mark is taken off when the name already ends with it
    // and set otherwise. Every step of this kind therefore changes the name.
    const bool set = !name.endsWith(mark);
    const QString renamed = set ? bare + mark : bare;
    QString error;
    StandingsChangeOutcome outcome;
    EntryStore store(run.da());
    // The entry form has its own change, built by athleteMarkChange. The heat window's panel has
    // none, so the branch below puts it together from the panel's rename.
    if (s.value.endsWith(QStringLiteral("报名表"))) {
        outcome = makeStandingsChange(run.da(), run.changer, athleteMarkChange(store, s.athID, name, renamed), &error);
    } else {
        StandingsChange c;
        c.kind = StandingsChange::Kind::Ranking;
        c.action = markChangeAction(bare, mark, set);
        // The lambda refers to locals of this function. That holds because the change is made
        // before the function returns; the change must not be stored for later.
        c.change = [&](bool, QString *why) { return renamePanelAthlete(run.da(), s.athID, renamed, why); };
        // Copied into the lambda, unlike the references above, so the list of athletes affected
        // does not depend on the step.
        const qint64 athID = s.athID;
        c.athletes = [athID] { return QList<qint64>{athID}; };
        outcome = makeStandingsChange(run.da(), run.changer, c, &error);
    }
    // Outcomes other than Failed pass. A change that was asked about and declined leaves the meet
    // as it was, which the audit can judge.
    return outcome == StandingsChangeOutcome::Failed ? QStringLiteral("失败：") + error : QString();
}

// Draws an athlete with at least one result row, because a mark on somebody who is in no round
// could not move any standings. DISTINCT gives each athlete the same chance however many rounds he
// is in.
std::optional<WalkStep> pickMarked(WalkMeet &m, QRandomGenerator &random)
{
    const QStringList ids = m.meet.rows(QStringLiteral("SELECT DISTINCT A.athID FROM tb_Ath AS A INNER JOIN tb_Result AS R"
                                                       " ON R.athID = A.athID WHERE A.athID > 0 ORDER BY A.athID"));
    if (ids.isEmpty())
        return std::nullopt;
    WalkStep s;
    s.kind = QStringLiteral("标记");
    s.athID = walkPick(random, ids).toLongLong();
    s.value = walkPick(random, QStringList{QStringLiteral("◆（赛中修改）"), QStringLiteral("★（赛中修改）"),
                                           QStringLiteral("◆（报名表）"), QStringLiteral("★（报名表）")});
    return s;
}

// No-shows barred from later rounds: a row of another round of an athlete marked DNC.
QString runNoShow(WalkRun &run, const WalkStep &s)
{
    QString error;
    // Looks through the whole round and not one heat, as the mark is given for the round. An
    // athlete no longer in it is skipped.
    if (walkAthletes(run.m, s.round).indexOf(s.athID) < 0) {
        run.note = QStringLiteral("（不在该赛次）");
        return QString();
    }
    // A false return with no error text means that nothing was marked, and passes. Only a false
    // return with a text is a failure. The step's number is the round in which the athlete failed
    // to appear; s.round is the later one that gets the mark.
    return markNoShows(run.da(), {NoShowMark{s.athID, s.round.gerID()}}, s.number, &error) ? QString() : error.isEmpty() ? QString() : QStringLiteral("失败：") + error;
}

// Needs an athlete with rows in at least two rounds: one for the mark and one where he did not
// appear. The second is drawn from his other rows, whether it comes before or after the first.
std::optional<WalkStep> pickNoShow(WalkMeet &m, QRandomGenerator &random)
{
    std::optional<WalkStep> s = pickRow(m, random, QStringLiteral("无故弃权"));
    if (!s)
        return std::nullopt;
    // The round the no-show was marked in: another of his.
    const QStringList own = m.meet.rows(QStringLiteral("SELECT gID * 1000000 + eventID * 100 + roundID FROM tb_Result WHERE athID = %1"
                                                       " AND NOT (gID = %2 AND eventID = %3 AND roundID = %4)")
                                            .arg(s->athID).arg(s->round.gID).arg(s->round.eventID).arg(s->round.roundID));
    if (own.isEmpty())
        return std::nullopt;
    // The round is packed into one number, group * 1000000 + event * 100 + round, so group 2,
    // event 1205, round 1 would give 2120501. The remainder keeps it below 1000000000 and so
    // within an int.
    s->number = int(walkPick(random, own).toLongLong() % 1000000000);
    return s;
}

// The common way for a prepared change to be made. Only Failed becomes a text; a declined change
// returns empty like one that was made.
QString runChange(WalkRun &run, const StandingsChange &change)
{
    QString error;
    return makeStandingsChange(run.da(), run.changer, change, &error) == StandingsChangeOutcome::Failed
               ? QStringLiteral("失败：") + error
               : QString();
}

// Points by place. Three lists have eight places and one has six, so a draw can alter the number
// of places that score as well as their worth.
const QStringList kWalkPoints{QStringLiteral("9、7、6、5、4、3、2、1"), QStringLiteral("11、9、8、7、6、5、4、3"),
                              QStringLiteral("7、5、4、3、2、1"), QStringLiteral("10、8、6、5、4、3、2、1")};
// Three of the rules begin with 8 and one with 6, so a walk meets both cases of runGroupRule: the
// first number kept, and the first number changed together with the points.
const QStringList kWalkRules{QStringLiteral("8、1、3、9"), QStringLiteral("8、2、3、9"), QStringLiteral("6、1、3、9"),
                             QStringLiteral("8、1、2、9")};

// The step's number is the group and its value the new list of points. The store is loaded again
// for each step, since other steps may have changed the groups.
QString runGroupPoints(WalkRun &run, const WalkStep &s)
{
    GroupStore store(run.da());
    if (!store.load())
        return QStringLiteral("失败：读取组别");
    return runChange(run, store.pointsChange(s.number, s.value));
}

// Changes one group's rule and then checks that the other groups were left alone. The totals of
// the others are read before and after as text, group|event|places, so that one comparison covers
// all of them.
QString runGroupRule(WalkRun &run, const WalkStep &s)
{
    GroupStore store(run.da());
    if (!store.load())
        return QStringLiteral("失败：读取组别");
    const QList<QString> others = run.m.meet.rows(QStringLiteral("SELECT gID || '|' || eventID || '|' || IFNULL(CJ, 0) FROM tb_ER"
                                                                 " WHERE roundID = 9 AND gID <> %1 ORDER BY gID, eventID")
                                                      .arg(s.number));
    // A rule whose first number changes brings its own points, as the groups window gives them.
    const std::optional<AdmissionRule> rule = AdmissionRule::fromGroup(s.value, QString());
    // Read before the change, because the old first number is needed to decide whether new points
    // go with the rule.
    const QString before = run.m.meet.value(QStringLiteral("SELECT FDC FROM tb_Group WHERE gID = %1").arg(s.number)).toString();
    const std::optional<AdmissionRule> old = AdmissionRule::fromGroup(before, QString());
    QString points;
    // From 8、1、3、9 to 6、1、3、9 the first number changes, so the default points for 6 are written
    // out and joined with 、. From 8、1、3、9 to 8、2、3、9 it stays and points is left empty.
    if (rule && old && rule->n1 != old->n1) {
        QStringList p;
        for (const double v : AdmissionRule::defaultPoints(rule->n1))
            p << AdmissionRule::shortestForm(v);
        points = p.join(QStringLiteral("、"));
    }
    // A change that failed is reported as such at once; the comparison after it would only hide
    // the cause.
    const QString failed = runChange(run, store.ruleChange(s.number, s.value, points));
    if (!failed.isEmpty())
        return failed;
    // One group's rule never reaches the totals of another.
    const QList<QString> after = run.m.meet.rows(QStringLiteral("SELECT gID || '|' || eventID || '|' || IFNULL(CJ, 0) FROM tb_ER"
                                                                " WHERE roundID = 9 AND gID <> %1 ORDER BY gID, eventID")
                                                     .arg(s.number));
    // This looks at something the step itself must guarantee. Both lists go into the message in
    // full, so the total that moved can be found from the report.
    if (after != others)
        return QStringLiteral("其他组别的全能录取名次被改动：") + QStringList(others).join(QLatin1Char(',')) + QStringLiteral(" → ")
               + QStringList(after).join(QLatin1Char(','));
    return QString();
}

// The events whose settings the steps change, with their groups. Relay, high jump and both
// combined events are among them, as they are ranked or scored in ways of their own.
// pickRoundsWindow and the eventPick steps draw from this list.
const QList<std::pair<int, int>> kWalkEvents{{WalkMeet::Men, WalkMeet::M100},   {WalkMeet::Men, WalkMeet::M400},
                                             {WalkMeet::Men, WalkMeet::MLong},  {WalkMeet::Men, WalkMeet::MHigh},
                                             {WalkMeet::Men, WalkMeet::MRelay}, {WalkMeet::Men, WalkMeet::MCombined},
                                             {WalkMeet::Women, WalkMeet::W100}, {WalkMeet::Women, WalkMeet::WShot},
                                             {WalkMeet::Women, WalkMeet::WCombined}};

QString runEventRule(WalkRun &run, const WalkStep &s)
{
    GroupEvents events(run.da());
    QString text;
    // An empty value takes the event's own rule off, so that it follows its group again. Otherwise
    // the points are parsed beside a fixed group rule, and eventText gives them back in the form
    // stored for an event.
    if (!s.value.isEmpty()) {
        const std::optional<AdmissionRule> rule = AdmissionRule::fromGroup(QStringLiteral("8、1、3、9"), s.value);
        if (!rule)
            return QStringLiteral("失败：规则");
        text = rule->eventText();
    }
    return runChange(run, events.ruleChange(s.round.gID, s.round.eventID, text));
}

// The multiplier is passed on as text, since one of the drawn values is 1.5.
QString runMultiplier(WalkRun &run, const WalkStep &s)
{
    GroupEvents events(run.da());
    return runChange(run, events.multiplierChange(s.round.gID, s.round.eventID, s.value));
}

// The rounds window closed with one number changed.
QString runRoundsWindow(WalkRun &run, const WalkStep &s)
{
    RoundsGrid grid(run.da());
    // The grid is filled from the database for each step, as the window would be when opened, so
    // the rows hold the present numbers and only one cell differs when they are saved.
    if (!grid.fill(loadRoundsSettings(run.da()).schemeOptions(), false))
        return QStringLiteral("失败：") + grid.lastError().text();
    QList<RoundsRow> rows = grid.rows();
    bool found = false;
    for (RoundsRow &r : rows)
        if (r.gID == s.round.gID && r.eventID == s.round.eventID && r.kind != RoundsRowKind::SubEvent) {
            // A cell holding 0 is left alone, so the step does not open up a column the event does
            // not use. ColFinalScoring is the exception: it may be typed even where it holds 0.
            if (r.cell(s.number) == 0 && s.number != ColFinalScoring)
                continue;
            r.setCell(s.number, s.value.toInt());
            found = true;
        }
    // The event has no row or its cell is 0. Nothing is saved then, so that a step without a
    // change does not pass for one.
    if (!found) {
        run.note = QStringLiteral("（无此栏）");
        return QString();
    }
    // All rows are handed over, changed or not, as a closing window would do. A failure can show
    // in the outcome or in the error text, so both are looked at and both go into the message.
    const RoundsClosing closing = closeRounds(run.da(), run.changer, rows, FieldRoundNames{});
    if (closing.outcome.kind == SaveRoundsOutcome::Kind::Failed || !closing.error.isEmpty())
        return QStringLiteral("失败：") + closing.outcome.message + closing.error;
    return QString();
}

// Draws an event and a column, then in half of the cases replaces both by a combined total.
// Without that the totals would come up only in the two draws out of nine that hit a combined
// event.
std::optional<WalkStep> pickRoundsWindow(WalkMeet &, QRandomGenerator &random)
{
    WalkStep s;
    s.kind = QStringLiteral("赛次设置");
    const auto &[g, e] = walkPick(random, kWalkEvents);
    s.round = {g, e, 0};
    const bool combined = e == WalkMeet::MCombined || e == WalkMeet::WCombined;
    // A combined event only has its scoring places changed here. Other events get one of the first
    // two advancement columns or the scoring places.
    s.number = combined ? int(ColFinalScoring) : walkPick(random, QList<int>{ColFirstByPlace, ColFirstByPlace + 1, ColFinalScoring});
    // The combined totals' places typed half the time.
    if (random.bounded(2u)) {
        // The round is set in two goes because the event depends on the group drawn: the men's
        // combined event for the men, the women's for the women.
        s.round = {random.bounded(2u) ? WalkMeet::Men : WalkMeet::Women, 0, 0};
        s.round.eventID = s.round.gID == WalkMeet::Men ? WalkMeet::MCombined : WalkMeet::WCombined;
        s.number = ColFinalScoring;
    }
    // A first round admits someone (a round that admits nobody can never hand over).
    s.value = QString::number(s.number == ColFinalScoring ? 2 + int(random.bounded(7u)) : 1 + int(random.bounded(3u)));
    return s;
}

// The qualifying-marks window closing with the long jump's standard changed.
QString runStandard(WalkRun &run, const WalkStep &s)
{
    // The mark is filed under group * 10000 + event, so group 1 with event 1152 would give 11152.
    const QList<StoredMark> marks{StoredMark{s.round.gID * 10000 + s.round.eventID, s.value}};
    // The program says which rounds the new standard touches. With none there are no standings to
    // keep and the mark is simply stored; otherwise it goes through the changer, so that the marks
    // and the standings change together.
    const StandingsChange change = QualifyingMarks::storeChange(run.da(), marks);
    QString error;
    const StandingsChangeOutcome outcome = change.rounds.isEmpty()
                                               ? (QualifyingMarks::store(run.da(), marks, &error) ? StandingsChangeOutcome::Done
                                                                                                  : StandingsChangeOutcome::Failed)
                                               : makeStandingsChange(run.da(), run.changer, change, &error);
    if (outcome == StandingsChangeOutcome::Failed)
        return QStringLiteral("失败：") + error;
    // Read back, because an outcome other than Failed does not prove that the standard was
    // written. Here, unlike in runChange, a change that was declined is therefore reported. A
    // cleared standard compares equal, as a null QString equals an empty one.
    const QString stored = run.m.meet.value(QStringLiteral("SELECT IFNULL(RQ, '') FROM tb_Event WHERE gID = %1 AND eventID = %2")
                                                .arg(s.round.gID).arg(s.round.eventID)).toString();
    if (stored != s.value)
        return QStringLiteral("及格标准未保存：") + stored;
    return QString();
}

// The combined scoring options saved in result entry with a total or a sub-event shown.
QString runQnf(WalkRun &run, const WalkStep &s)
{
    // The options are saved with a view open, as in the program, so a total or sub-event that is
    // gone by now skips the step.
    ResultEntry entry(run.da(), run.m.meet.folder());
    QString why;
    if (!walkOpened(run, entry, s, &why))
        return why;
    QnfOptions options;
    // The step's number packs two options: tens for the mode and units for df. 21 means mode 2
    // with df 1, and 10 means mode 1 with df 0.
    options.mode = SubEventMode(s.number / 10);
    options.df = s.number % 10;
    return editOutcome(entry.saveQnf(options));
}

// Takes rounds numbered 9 and up that have rows: the combined totals and their sub-events. They
// are shown as heat 1. The number drawn is one of 0, 1, 10, 11, 20 and 21, which runQnf takes
// apart again.
std::optional<WalkStep> pickQnf(WalkMeet &m, QRandomGenerator &random)
{
    QList<RoundKey> rounds;
    for (const WalkRound &r : walkRounds(m))
        if (r.key.roundID >= 9 && r.athletes > 0)
            rounds << r.key;
    if (rounds.isEmpty())
        return std::nullopt;
    WalkStep s;
    s.kind = QStringLiteral("全能记分");
    s.round = walkPick(random, rounds);
    s.sgID = 1;
    s.number = int(random.bounded(3u)) * 10 + int(random.bounded(2u));
    return s;
}

// The step's number is the sub-event and its value the new coefficient. No change from the store
// means there is nothing to do, so the step passes without writing.
QString runWeight(WalkRun &run, const WalkStep &s)
{
    const std::optional<StandingsChange> change = SubEvents::coefficientChange(run.da(), s.round.eventID % 1000, s.number, s.value);
    return change ? runChange(run, *change) : QString();
}

// The height-plan window closing with the high jump's plan given. A finished heat whose rows hold
// attempts keeps its plan (refused).
QString runHeightPlan(WalkRun &run, const WalkStep &s)
{
    // The key under which the window files a plan: group|event|round|heat. The plan in force is
    // read before the store, because the check at the end compares with it.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(s.round.gID).arg(s.round.eventID).arg(s.round.roundID).arg(s.sgID);
    const QString where = QStringLiteral("gID = %1 AND eventID = %2 AND roundID = %3").arg(s.round.gID).arg(s.round.eventID).arg(s.round.roundID);
    const QString before = run.m.meet.value(QStringLiteral("SELECT IFNULL(WH, '') FROM tb_SG WHERE %1 AND sgID = %2").arg(where).arg(s.sgID)).toString();
    // Worked out here from the tables, apart from the program's own guard, so that the two can
    // disagree. The heat counts as finished if it or the view of all heats is in state CJ. INSTR
    // counts from 1, so > 1 asks for at least one character before the first $ in Aff; a $ in
    // first place does not count as an attempt.
    const bool locked = run.m.meet.value(QStringLiteral("SELECT COUNT(*) FROM tb_SG WHERE %1 AND state = 'CJ' AND sgID IN (%2, 100)").arg(where).arg(s.sgID)).toInt() > 0
                        && run.m.meet.value(QStringLiteral("SELECT COUNT(*) FROM tb_Result WHERE %1 AND sgID = %2 AND INSTR(IFNULL(Aff, ''), '$') > 1").arg(where).arg(s.sgID)).toInt() > 0;
    QString error;
    const HeightPlansStore stored = storeHeightPlansGuarded(run.da(), {StoredHeightPlan{key, s.value}}, &error);
    // Only Failed is an error. A plan kept back by the guard is what is expected of a locked heat.
    if (stored.outcome == HeightPlansOutcome::Failed)
        return QStringLiteral("失败：") + error;
    const QString after = run.m.meet.value(QStringLiteral("SELECT IFNULL(WH, '') FROM tb_SG WHERE %1 AND sgID = %2").arg(where).arg(s.sgID)).toString();
    // Compares the stored plan itself and not the outcome reported, so a guard that says it
    // refused but has written is found as well.
    if (locked && after != before)
        return QStringLiteral("已完成小组的升高计划被改动：") + before + QStringLiteral(" → ") + after;
    return QString();
}

// Sets or clears the record mark of one row. A row that is gone, or whose result has been cleared
// since, cannot carry a mark and is skipped; the tests run left to right so that no missing sheet
// or row is used.
QString runRecordMark(WalkRun &run, const WalkStep &s)
{
    ResultEntry entry(run.da(), run.m.meet.folder());
    QString why;
    if (!walkOpened(run, entry, s, &why))
        return why;
    if (!entry.sheet() || !entry.sheet()->row(s.athID) || !entry.sheet()->row(s.athID)->hasResult()) {
        run.note = QStringLiteral("（无成绩）");
        return QString();
    }
    return editOutcome(entry.chooseMark(s.athID, ResultEntry::EntryColumn::Record, s.value));
}

// When the new mode touches no standings, modeChange gives no change and the mode is written
// directly; otherwise it is written as part of the change.
QString runRecordMode(WalkRun &run, const WalkStep &s)
{
    RecordStore records(run.da());
    const std::optional<StandingsChange> change = records.modeChange(s.number);
    if (!change) {
        return records.writeMode(s.number) ? QString() : QStringLiteral("失败：记录方式");
    }
    return runChange(run, *change);
}

// The regulations window closing: the special recruits placed apart or as ordinary athletes,
// their scoring place, or a rule for every group.
QString runRegulations(WalkRun &run, const WalkStep &s)
{
    Regulations regulations(run.da());
    // A fixed day and not today's, so that the settings loaded do not depend on when the walk is
    // run and a seed can be repeated.
    RegulationSettings settings = regulations.load(QDate(2026, 5, 1));
    if (s.value == QStringLiteral("特招单独排名"))
        settings.specialMode = SpecialRecruitMode::OneRoundNoMedalTable;
    else if (s.value == QStringLiteral("特招同等对待"))
        settings.specialMode = SpecialRecruitMode::AsOrdinary;
    else if (s.value == QStringLiteral("特招记分名次"))
        settings.entry.specialPlace = s.number;
    else {
        // Any other value is a rule for every group, written as rule/points:
        // 8、1、3、9/9、7、6、5、4、3、2、1 is cut at the slash into the rule and its eight points.
        settings.rule.allGroups = true;
        const std::optional<AdmissionRule> rule = AdmissionRule::fromGroup(s.value.section(QLatin1Char('/'), 0, 0),
                                                                           s.value.section(QLatin1Char('/'), 1, 1));
        if (!rule)
            return QStringLiteral("失败：规则");
        settings.rule.rule = *rule;
    }
    // As the window closes: the days checked, the changes of the standings made, then the rest
    // saved (the rule pushed to every group).
    const int differing = settings.rule.allGroups
                              ? run.m.meet.value(QStringLiteral("SELECT COUNT(*) FROM tb_Group WHERE gID > 0 AND (FDC <> '%1' OR pScore <> '%2')")
                                                     .arg(settings.rule.rule.fdcText(), settings.rule.rule.pointsText())).toInt()
                              : 0;
    // Comes before any change, because a refusal after the standings had moved would leave the
    // meet half changed. A refusal is a correct answer and ends the step without a failure; false
    // without a refusal is an error.
    if (!regulations.keepsRoundsThatHaveRun(settings))
        return regulations.refused() ? QString() : QStringLiteral("失败：") + regulations.error().text();
    // Made one after the other, and the first failure ends the step. The settings are saved only
    // when all of them have gone through.
    for (const StandingsChange &c : regulations.standingsChanges(settings)) {
        const QString failed = runChange(run, c);
        if (!failed.isEmpty())
            return failed;
    }
    if (!regulations.save(settings))
        return regulations.refused() ? QString() : QStringLiteral("保存失败：") + regulations.error().text();
    // How many groups differed was counted before the save. If none did, the save had nothing to
    // push and the checks below would say nothing about it.
    if (settings.rule.allGroups && differing > 0) {
        // Every group holds the rule, and every combined total admits what it gives.
        const QString fdc = settings.rule.rule.fdcText();
        const QString points = settings.rule.rule.pointsText();
        // The same count as before the save must now be 0: it takes in a group whose rule or whose
        // points differ from the text just saved.
        const int others = run.m.meet.value(QStringLiteral("SELECT COUNT(*) FROM tb_Group WHERE gID > 0 AND (FDC <> '%1' OR pScore <> '%2')")
                                                .arg(fdc, points)).toInt();
        if (others > 0)
            return QStringLiteral("组别的规则未改为：") + fdc + QLatin1Char('/') + points;
        // (a combined event with a rule of its own follows that rule)
        for (const QString &row : run.m.meet.rows(QStringLiteral("SELECT R.gID, R.eventID, IFNULL(R.CJ, 0),"
                                                                 " (SELECT COUNT(*) FROM tb_Sign AS S WHERE S.gID = R.gID"
                                                                 " AND S.eventID = R.eventID AND S.athID > 0) FROM tb_ER AS R"
                                                                 " INNER JOIN tb_Event AS E ON E.gID = R.gID AND E.eventID = R.eventID"
                                                                 " WHERE R.roundID = 9 AND IFNULL(E.epScore, '') = ''"))) {
            // The columns are group, event, admitted places and entrants. Only entries with a
            // positive athID are counted as entrants.
            const QStringList f = row.split(QLatin1Char('|'));
            // The places depend on the number of entrants as well as on the rule, so each combined
            // event has its own expected figure, worked out by the rule itself.
            const int places = settings.rule.rule.places(f[3].toInt()).places;
            if (f[2].toInt() != places)
                return QStringLiteral("全能 %1|%2 的录取名次 %3，规则给 %4").arg(f[0], f[1], f[2]).arg(places);
        }
    }
    return QString();
}

// A late entry placed in a free position of a round's heat (the heat window's 安排参赛).
QString runPlaced(WalkRun &run, const WalkStep &s)
{
    // The athlete may be in another heat of the round already, so the whole round is searched.
    // Placing him twice would give him two rows in one round.
    if (walkAthletes(run.m, s.round).contains(s.athID)) {
        run.note = QStringLiteral("（已在该赛次）");
        return QString();
    }
    // A step without a heat, sgID 0, goes to heat 1.
    const int heat = std::max(1, s.sgID);
    // One past the highest position taken in the heat: with positions up to 6 this is 7, and in an
    // empty heat 0 + 1 = 1. Gaps lower down are not filled, so no one has to move.
    const int position = run.m.meet.value(QStringLiteral("SELECT IFNULL(MAX(LO), 0) + 1 FROM tb_Result WHERE gID = %1 AND eventID = %2"
                                                         " AND roundID = %3 AND sgID = %4")
                                              .arg(s.round.gID).arg(s.round.eventID).arg(s.round.roundID).arg(heat)).toInt();
    LateEntry entry;
    entry.round = s.round;
    entry.candidate = s.athID;
    entry.sex = s.round.gID == WalkMeet::Men ? QStringLiteral("男") : QStringLiteral("女");
    entry.heat = heat;
    entry.position = position;
    qint64 next = -100;
    QString error;
    const std::optional<qint64> placed = placeLateEntry(run.da(), entry, {}, next, &error, run.changer);
    // No placement and no error text means the program declined, which passes. Only an error text
    // is a failure.
    return placed || error.isEmpty() ? QString() : QStringLiteral("失败：") + error;
}

// Draws a round and an athlete from a team of its group. The relay is left out because single
// athletes are not placed in it, and the view of all heats because a place needs a heat. The
// athlete may be in the round already; runPlaced then skips the step.
std::optional<WalkStep> pickPlaced(WalkMeet &m, QRandomGenerator &random)
{
    std::optional<WalkStep> s = pickView(m, random, QStringLiteral("安排参赛"), false);
    if (!s || s->round.eventID == WalkMeet::MRelay || s->sgID == 100)
        return std::nullopt;
    const QStringList ids = m.meet.rows(QStringLiteral("SELECT A.athID FROM tb_Ath AS A INNER JOIN tb_Team AS T ON T.tID = A.tID"
                                                       " WHERE A.athID > 0 AND T.gID = %1 ORDER BY A.athID").arg(s->round.gID));
    if (ids.isEmpty())
        return std::nullopt;
    s->athID = walkPick(random, ids).toLongLong();
    return s;
}

// The counterpart of runPlaced, with the same reading of the result: a withdrawal declined without
// an error text passes. The athlete is looked for first, since an earlier step may have taken his
// row away.
QString runWithdrawn(WalkRun &run, const WalkStep &s)
{
    if (!walkAthletes(run.m, s.round).contains(s.athID)) {
        run.note = QStringLiteral("（不在该赛次）");
        return QString();
    }
    QString error;
    const bool done = withdrawLateEntry(run.da(), s.round, s.athID, s.round.gID == WalkMeet::Men ? QStringLiteral("男") : QStringLiteral("女"),
                                        &error, run.changer);
    return done || error.isEmpty() ? QString() : QStringLiteral("失败：") + error;
}

// A unit's returned entry table imported again without its athletes: their rows go, as the
// import writes a file it asked about.
QString runImported(WalkRun &run, const WalkStep &s)
{
    QString error;
    // The step's number is the group. What the program knows of it is read first, because the
    // losses and the writing below are both worked out against it.
    const std::optional<SignBookFamily> family = readSignBookFamily(run.da(), s.number, &error);
    if (!family)
        return QStringLiteral("失败：") + error;
    const std::optional<SignBookLosses> losses = readSignBookLosses(run.da(), *family, s.value, &error);
    if (!losses)
        return QStringLiteral("失败：") + error;
    // Asks only when something would be lost. A no ends the step before anything is written and is
    // not a failure.
    if (!losses->none() && !confirmSignBookLosses(*losses))
        return QString();
    SignBookIds ids{1000000, -100, false};
    // The empty plan stands for a table without athletes. Writing it removes the unit's entries
    // and their rows, and the changer brings the standings into line with that.
    if (!writeSignBookPlan(run.da(), *family, s.value, SignBookPlan{}, QStringLiteral("XLS"), ids, &error, {}, run.changer))
        return QStringLiteral("失败：") + error;
    return QString();
}

// The entry tables' window as a download run sees it: one marked row.
class WalkTableGrid : public SignTableGrid {
public:
    // Stands in for the window with the least a run needs. Each index gives the same row, and the
    // calls that only update the display do nothing.
    explicit WalkTableGrid(const SignTableRow &row) : m_row(row) {}
    int tableRows() const override { return 2; }
    SignTableRow tableRow(int) const override { return m_row; }
    void showTableRow(int) override {}
    void setTableState(int, const QString &) override {}
    void setTableReason(int, const QString &reason) override { reasons << reason; }
    void tableImported(int, int, const QString &) override {}
    void setTableProgress(int) override {}
    void CountStates() override {}
    void RefreshRN() override {}
    void setTablesWorking(bool) override {}
    void setTablesHourglass(bool) override {}
    // The reasons the run gives for its table, kept because runDownloaded puts them in the note of
    // the step.
    QStringList reasons;

private:
    SignTableRow m_row;
};

// The sign-up site handing out one table.
class WalkTableFetcher : public SignTableFetcher {
public:
    // Hands out the bytes it was made with and ignores the address and bounds asked for, so the
    // walk needs no network and gets the same table each time.
    explicit WalkTableFetcher(QByteArray table) : m_table(std::move(table)) {}
    SignTableFetch fetch(const QString &, const DownloadBounds &) override { return {SignTableFetch::Got, m_table, {}}; }

private:
    QByteArray m_table;
};

// The online sign-up's entry tables window downloading a unit's table anew: one athlete of it
// entered in the 100 m, the unit's other athletes (and their rows) gone, as the run imports it.
QString runDownloaded(WalkRun &run, const WalkStep &s)
{
    // The table names the group by its name and not its number, so the name is read from the meet;
    // it has to match for the run to find the group.
    const QString group = run.m.meet.value(QStringLiteral("SELECT gName FROM tb_Group WHERE gID = %1").arg(s.number)).toString();
    const QString sex = s.number == WalkMeet::Men ? QStringLiteral("男子") : QStringLiteral("女子");
    // One group, one sex, one unit's athlete and one event. The athlete's name is made from 新来 and
    // the unit, so it differs from the names already there and the unit's former athletes are
    // missing from the new table.
    const QByteArray table = (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r><g v='") + group
                              + QStringLiteral("'><s v='") + sex + QStringLiteral("'><a v='新来") + s.value
                              + QStringLiteral("'><e>100米</e></a></s></g></r>"))
                                 .toUtf8();
    AppContext ctx;
    ctx.GameCode = QStringLiteral("AB12");
    ctx.NextTmpAthID = -100;
    SignTableRow row;
    // The two keys differ in the joining character: a full-width ＿ here and a plain _ in fileKey.
    row.key = group + QStringLiteral("＿") + s.value;
    row.fileKey = group + QStringLiteral("_") + s.value;
    row.tableTime = QStringLiteral("26-05-01 08:00:00");
    row.marked = true;
    WalkTableGrid grid(row);
    WalkTableFetcher fetcher(table);
    SignTableDownload download(run.da(), ctx, grid, fetcher, SignXmlCaps{});
    download.setSecondMs(1);
    // Set before the run starts, because the import happens inside DownSignTables and its loss of
    // rows has to go through the changer.
    download.setStandingsChanger(run.changer);
    download.DownSignTables();
    // The step itself reports no failure. The reasons go into the note, and whether the import
    // left the standings right is for the audit to say.
    run.note = grid.reasons.join(QLatin1Char(' ')).trimmed();
    return QString();
}

// A row of a sub-event's custom scoring table edited (项目定义 → 全能查分表 → 自定义查分表).
QString runCustomTable(WalkRun &run, const WalkStep &s)
{
    // The list of scoring events is searched afresh, and the step's number is the event number as
    // that list gives it.
    std::optional<ScoreEvent> event;
    for (const ScoreEvent &e : ScoringTables::ListScoreEvents(run.da()))
        if (e.evID == s.number)
            event = e;
    if (!event)
        return QStringLiteral("失败：无此项目");
    CustomScoreTable table(run.da(), *event);
    // Set before load and before any edit, so that an edit to a row in use also changes the scores
    // drawn from it. The folder is the one walkChanger fills in for changes that name none.
    table.setStandingsKeeper(run.changer, run.m.meet.folder() + QStringLiteral("/DAT"));
    if (!table.load())
        return QStringLiteral("失败：读取查分表");
    if (table.count() == 0) {
        run.note = QStringLiteral("（空表）");
        return QString();
    }
    // For this kind athID is no athlete but a number that picks the row. The remainder keeps it
    // within the table: 4 in a table of three rows gives row 1. A table shortened by earlier
    // deletions can thus still be edited.
    const int row = int(s.athID % table.count());
    if (s.value == QStringLiteral("删除"))
        table.deleteRow(row);
    else
        table.editPoints(row, s.value);
    // An edit gives no verdict here; if it wrote anything, the audit that follows compares the
    // scores.
    return QString();
}

// An event's ranking direction (比慢) turned in the catalogue: refused once a result of the event
// is typed (its places and points were ranked that way), made otherwise.
QString runReversed(WalkRun &run, const WalkStep &s)
{
    // The catalogue number without its thousands. Its last two digits say which event it is: above
    // 49 a field event, otherwise track, so 152 is field by its 52 and 101 is track by its 1.
    const int evID = s.round.eventID % 1000;
    const EventKind kind = evID % 100 > 49 ? EventKind::field() : EventKind::track();
    const QString bm = QStringLiteral("SELECT IFNULL(bm, 0) FROM tb_evID WHERE evID = %1").arg(evID);
    const bool reversed = run.m.meet.value(bm).toInt() == 1;
    // Looks for a typed result in any event with the same last two digits and a number below 400,
    // since the definition is kept by those two digits. A result in 205 therefore counts for 105
    // as well.
    const bool typed = run.m.meet.value(QStringLiteral("SELECT COUNT(*) FROM tb_Result WHERE eventID % 1000 % 100 = %1"
                                                       " AND eventID % 1000 < 400 AND TRIM(IFNULL(result, '')) <> ''")
                                            .arg(evID % 100)).toInt() > 0;
    // Asks for the opposite of the present direction, so a change that is accepted can be seen in
    // the table.
    const bool made = EventCatalogue::setDefinition(run.da(), kind, evID % 100, EventCatalogue::DefinitionField::Reversed,
                                                    reversed ? 0 : 1);
    // Three things must agree: what the call returned, what the table holds now, and whether a
    // result was typed. Reading the table again finds a call that reports one thing and does
    // another.
    const bool turned = (run.m.meet.value(bm).toInt() == 1) != reversed;
    if (turned != made)
        return QStringLiteral("比慢的保存与结果不符");
    if (typed && turned)
        return QStringLiteral("已有成绩的项目改了排序方向");
    if (!typed && !turned)
        return QStringLiteral("未有成绩的项目不能改排序方向");
    // Lets a correct refusal count as the step having had its effect. It writes nothing, so
    // playWalk could not tell it from a step that walked past its target.
    run.refused = !made;
    return QString();
}

// The list of all kinds with weights, picks and runs. Order and weights are part of what a seed
// means: playWalk goes down the list with a random number, so adding, moving or reweighting a kind
// sends the same seed on another walk. The list is built anew on each call and holds no state of a
// walk.
QList<WalkKind> walkKinds()
{
    // Makes a pick that draws a row and then a value suited to its event. The names are captured
    // by value because the picks are used after this function has returned.
    const auto rowPick = [](const QString &kind, const std::function<QString(int, QRandomGenerator &)> &value) -> WalkStepPick {
        return [kind, value](WalkMeet &m, QRandomGenerator &random) {
            std::optional<WalkStep> s = pickRow(m, random, kind);
            if (s)
                s->value = value(s->round.eventID, random);
            return s;
        };
    };
    // Makes a pick for steps that need only a view. totals says whether the combined totals may be
    // drawn too.
    const auto viewPick = [](const QString &kind, bool totals) -> WalkStepPick {
        return [kind, totals](WalkMeet &m, QRandomGenerator &random) { return pickView(m, random, kind, totals); };
    };
    // Makes a pick for a setting of an event: group and event from kWalkEvents, with round 0
    // because the setting belongs to the event and not to one round.
    const auto eventPick = [](const QString &kind, const QStringList &values) -> WalkStepPick {
        return [kind, values](WalkMeet &, QRandomGenerator &random) {
            WalkStep s;
            s.kind = kind;
            const auto &[g, e] = walkPick(random, kWalkEvents);
            s.round = {g, e, 0};
            s.value = walkPick(random, values);
            return std::optional(s);
        };
    };
    QList<WalkKind> kinds;
    kinds << WalkKind{QStringLiteral("成绩"), 12,
                      rowPick(QStringLiteral("成绩"),
                              [](int eventID, QRandomGenerator &random) {
                                  // One draw in ten clears the result, so walks also pass through
                                  // rounds that were complete and are not any more.
                                  return random.bounded(10u) == 0 ? QString() : walkResultFor(eventID, random);
                              }),
                      runTyped};
    kinds << WalkKind{QStringLiteral("备注"), 3,
                      rowPick(QStringLiteral("备注"),
                              [](int, QRandomGenerator &random) {
                                  // The null string at the end takes a remark off again; without
                                  // it an athlete once marked could only change from one remark to
                                  // another.
                                  return walkPick(random, QStringList{QStringLiteral("DNS"), QStringLiteral("DQ"), QStringLiteral("DNF"),
                                                                      QStringLiteral("DNC"), QStringLiteral("NM"), QString()});
                              }),
                      runTyped};
    kinds << WalkKind{QStringLiteral("排名"), 5, viewPick(QStringLiteral("排名"), true), runRanked};
    kinds << WalkKind{QStringLiteral("编排完成"), 5, viewPick(QStringLiteral("编排完成"), true), runFinished};
    kinds << WalkKind{QStringLiteral("退回未完成"), 4, viewPick(QStringLiteral("退回未完成"), true), runSentBack};
    kinds << WalkKind{QStringLiteral("录取分组"), 3,
                      [](WalkMeet &m, QRandomGenerator &random) -> std::optional<WalkStep> {
                          QList<std::pair<RoundKey, int>> views;
                          // Only rounds below 6 are drawn. A round of several heats is taken in
                          // its view of all heats, 100, since qualifiers are chosen across heats;
                          // a round of one heat as heat 1.
                          for (const WalkRound &r : walkRounds(m))
                              if (r.key.roundID < 6 && r.athletes > 0)
                                  views.append({r.key, r.gN > 1 ? 100 : 1});
                          if (views.isEmpty())
                              return std::nullopt;
                          WalkStep s;
                          s.kind = QStringLiteral("录取分组");
                          std::tie(s.round, s.sgID) = walkPick(random, views);
                          // In one heat or two.
                          s.value = QString::number(1 + int(random.bounded(2u)));
                          return s;
                      },
                      runDrawn};
    kinds << WalkKind{QStringLiteral("标记"), 3, pickMarked, runMarked};
    kinds << WalkKind{QStringLiteral("无故弃权"), 2, pickNoShow, runNoShow};
    kinds << WalkKind{QStringLiteral("名次分"), 1,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("名次分");
                          s.number = 1 + int(random.bounded(2u));
                          s.value = walkPick(random, kWalkPoints);
                          return std::optional(s);
                      },
                      runGroupPoints};
    kinds << WalkKind{QStringLiteral("录取规则"), 2,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("录取规则");
                          s.number = 1 + int(random.bounded(2u));
                          s.value = walkPick(random, kWalkRules);
                          return std::optional(s);
                      },
                      runGroupRule};
    kinds << WalkKind{QStringLiteral("项目规则"), 1,
                      eventPick(QStringLiteral("项目规则"), QStringList{QString(), QStringLiteral("12、10、8、7、6、5、4、3"),
                                                                        QStringLiteral("5、3、1")}),
                      runEventRule};
    kinds << WalkKind{QStringLiteral("记分倍数"), 1,
                      eventPick(QStringLiteral("记分倍数"), QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1.5")}),
                      runMultiplier};
    kinds << WalkKind{QStringLiteral("赛次设置"), 2, pickRoundsWindow, runRoundsWindow};
    kinds << WalkKind{QStringLiteral("及格标准"), 1,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("及格标准");
                          s.round = {WalkMeet::Men, WalkMeet::MLong, 0};
                          // The empty value removes the standard, so a walk also goes from having
                          // one to having none and back.
                          s.value = walkPick(random, QStringList{QStringLiteral("07.00"), QStringLiteral("06.80"), QString(),
                                                                 QStringLiteral("06.50")});
                          return std::optional(s);
                      },
                      runStandard};
    kinds << WalkKind{QStringLiteral("全能记分"), 1, pickQnf, runQnf};
    kinds << WalkKind{QStringLiteral("子项系数"), 1,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("子项系数");
                          // The group is 0 because runWeight reads only the event; the coefficient
                          // change is not asked for by group.
                          s.round = {0, random.bounded(2u) ? WalkMeet::MCombined : WalkMeet::WCombined, 9};
                          s.number = 1 + int(random.bounded(2u));
                          s.value = walkPick(random, QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("0.5")});
                          return std::optional(s);
                      },
                      runWeight};
    kinds << WalkKind{QStringLiteral("升高计划"), 3,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("升高计划");
                          s.round = {WalkMeet::Men, WalkMeet::MHigh, 6};
                          s.sgID = 1;
                          // The plans differ in where they start and in their steps, and the empty
                          // one takes the plan away, so attempts already recorded can meet a plan
                          // that no longer has their heights.
                          s.value = walkPick(random, QStringList{QStringLiteral("1.50|1.55|1.60"), QStringLiteral("1.50|1.60"),
                                                                 QStringLiteral("1.45|1.50|1.55|1.60"), QString()});
                          return std::optional(s);
                      },
                      runHeightPlan};
    kinds << WalkKind{QStringLiteral("破纪录"), 2,
                      [](WalkMeet &m, QRandomGenerator &random) -> std::optional<WalkStep> {
                          // A row with a result: marked as breaking the meet record, or no longer.
                          const QStringList rows = m.meet.rows(QStringLiteral(
                              "SELECT gID, eventID, roundID, sgID, athID, IFNULL(isJL, '') FROM tb_Result"
                              " WHERE TRIM(IFNULL(result, '')) <> '' AND roundID <> 9 ORDER BY gID, eventID, roundID, athID"));
                          if (rows.isEmpty())
                              return std::nullopt;
                          const QStringList f = walkPick(random, rows).split(QLatin1Char('|'));
                          WalkStep s;
                          s.kind = QStringLiteral("破纪录");
                          s.round = {f[0].toInt(), f[1].toInt(), f[2].toInt()};
                          s.sgID = f[3].toInt();
                          s.athID = f[4].toLongLong();
                          // Turns the mark over: a row without one gets MR, a row with any mark
                          // loses it. The same row drawn twice ends as it began.
                          s.value = f[5].isEmpty() ? QStringLiteral("MR") : QString();
                          return s;
                      },
                      runRecordMark};
    kinds << WalkKind{QStringLiteral("破纪录记分"), 1,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("破纪录记分");
                          s.number = random.bounded(2u) ? 0 : 1;
                          return std::optional(s);
                      },
                      runRecordMode};
    kinds << WalkKind{QStringLiteral("规程"), 1,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("规程");
                          // The first three change how special recruits are treated, the last
                          // three carry a rule and its points for every group. The number drawn
                          // below, 1 to 8, is read only for 特招记分名次.
                          s.value = walkPick(random, QStringList{QStringLiteral("特招单独排名"), QStringLiteral("特招同等对待"),
                                                                 QStringLiteral("特招记分名次"), QStringLiteral("8、1、3、9/9、7、6、5、4、3、2、1"),
                                                                 QStringLiteral("8、2、3、9/9、7、6、5、4、3、2、1"),
                                                                 QStringLiteral("6、1、3、9/7、5、4、3、2、1")});
                          s.number = 1 + int(random.bounded(8u));
                          return std::optional(s);
                      },
                      runRegulations};
    kinds << WalkKind{QStringLiteral("安排参赛"), 1, pickPlaced, runPlaced};
    kinds << WalkKind{QStringLiteral("报名表导入"), 1,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("报名表导入");
                          s.number = 1 + int(random.bounded(2u));
                          // The units depend on the group: group 1 has three to draw from and
                          // group 2 has two, so the group must be drawn first.
                          s.value = walkPick(random, s.number == 1 ? QStringList{QStringLiteral("一中"), QStringLiteral("二中"), QStringLiteral("三中")}
                                                                   : QStringList{QStringLiteral("一中"), QStringLiteral("二中")});
                          return std::optional(s);
                      },
                      runImported};
    kinds << WalkKind{QStringLiteral("下载报名表"), 1,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("下载报名表");
                          s.number = 1 + int(random.bounded(2u));
                          s.value = walkPick(random, s.number == 1 ? QStringList{QStringLiteral("一中"), QStringLiteral("二中"), QStringLiteral("三中")}
                                                                   : QStringList{QStringLiteral("一中"), QStringLiteral("二中")});
                          return std::optional(s);
                      },
                      runDownloaded};
    kinds << WalkKind{QStringLiteral("打开全能"), 1,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("打开全能");
                          s.round = {random.bounded(2u) ? WalkMeet::Men : WalkMeet::Women,
                                     0, 9};
                          s.round.eventID = s.round.gID == WalkMeet::Men ? WalkMeet::MCombined : WalkMeet::WCombined;
                          s.sgID = 1;
                          return std::optional(s);
                      },
                      [](WalkRun &run, const WalkStep &s) {
                          // Opens the total and does nothing else. If opening alone writes to the
                          // meet, playWalk sees the change and audits it like that of any other
                          // step.
                          ResultEntry entry(run.da(), run.m.meet.folder());
                          QString why;
                          return walkOpened(run, entry, s, &why) ? QString() : why;
                      }};
    kinds << WalkKind{QStringLiteral("查分表"), 1,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("查分表");
                          s.number = walkPick(random, QList<int>{105, 156, 205, 262});
                          // Picks a row of the table, not an athlete; runCustomTable brings it
                          // into the range of the rows there are.
                          s.athID = 1 + random.bounded(5u);
                          s.value = walkPick(random, QStringList{QStringLiteral("删除"), QStringLiteral("950"), QStringLiteral("650"),
                                                                 QStringLiteral("450")});
                          return std::optional(s);
                      },
                      runCustomTable};
    kinds << WalkKind{QStringLiteral("比慢"), 1,
                      [](WalkMeet &, QRandomGenerator &random) {
                          WalkStep s;
                          s.kind = QStringLiteral("比慢");
                          s.round = {0, walkPick(random, QList<int>{WalkMeet::M100, WalkMeet::MLong, WalkMeet::WShot}), 0};
                          return std::optional(s);
                      },
                      runReversed};
    kinds << WalkKind{QStringLiteral("取消参赛"), 1,
                      [](WalkMeet &m, QRandomGenerator &random) { return pickRow(m, random, QStringLiteral("取消参赛")); }, runWithdrawn};
    return kinds;
}

// ---- The walk ------------------------------------------------------------------------------------

// The auditor's verdict after a step; "" when every check holds.
QString walkAudit(WalkMeet &m, bool finishing, QByteArray *teamInputs)
{
    // The checks go from the rows outwards, and each runs only while nothing has been found. A
    // wrong row would also upset the team totals and the finishing, and the report would then show
    // effects instead of the cause.
    QStringList found = auditStandings(m.meet.db());
    // The team totals read the rows' points and places, the athletes' names and the settings:
    // worked out again when those changed.
    const QByteArray inputs = m.meet.value(QStringLiteral(
        "SELECT (SELECT group_concat(R.gID || ',' || R.roundID || ',' || R.athID || ',' || IFNULL(R.score, 0) || ','"
        " || IFNULL(R.mpos, 0), ';') FROM tb_Result AS R) || (SELECT group_concat(athID || IFNULL(name, '') || tID, ';') FROM tb_Ath)"
        " || (SELECT group_concat(Type || Name || IFNULL(vval, ''), ';') FROM tb_sys)")).toString().toUtf8();
    // teamInputs belongs to the caller and lasts for the whole walk. It is updated only after the
    // team totals came out right, so totals found wrong are not taken as checked for the same
    // inputs.
    if (found.isEmpty() && inputs != *teamInputs) {
        found = auditTeamTotals(m.da());
        if (found.isEmpty())
            *teamInputs = inputs;
    }
    // Asked for at the start, at the last step, or after each audited step with finishEveryStep.
    // It looks for views that could not be brought to an end.
    if (found.isEmpty() && finishing)
        found = m.unfinishable();
    // At most twelve findings are written out, with the full count after them: fifteen findings
    // give twelve lines and 共 15 处.
    return found.mid(0, 12).join(QLatin1Char('\n')) + (found.size() > 12 ? QStringLiteral("\n……共 %1 处").arg(found.size()) : QString());
}

// Gives the function that keeps the standings right through a change. It refers to the meet, so it
// must not outlive it; playWalk makes one for each step, within the life of the meet.
StandingsChanger walkChanger(WalkMeet &m)
{
    // As the program binds it: the program folder's DAT folder holds the standard tables (none here).
    return [&m](const StandingsChange &change, QString *error) {
        // The change comes in as const, so a copy takes the folder. A folder already named by the
        // caller is kept.
        StandingsChange withTables = change;
        if (withTables.tablesFolder.isEmpty())
            withTables.tablesFolder = m.meet.folder() + QStringLiteral("/DAT");
        return changeStandings(m.da(), withTables, error);
    };
}

// What playWalk found; runWalk and replayWalk turn it into their own results.
struct WalkPlay {
    // Empty when the walk held to its end.
    QString failure;
    // Index of the step that failed. It stays -1 when nothing failed and also when the meet could
    // not be built or was wrong before the first step; with no step to blame, runWalk then does
    // not shorten the list.
    int failedAt = -1;
    // Kinds that wrote to the meet or were rightly refused at least once. The test of the seeds
    // joins these sets to see that no kind walks past its target.
    QSet<QString> effective;
};

// Plays the steps given (or, with a generator, the steps it picks, appended to steps).
WalkPlay playWalk(QList<WalkStep> &steps, const WalkOptions &options, QRandomGenerator *random)
{
    WalkPlay play;
    // A new meet for each play, so a replay starts from the same state as the walk it repeats. The
    // boxes come after it and before the build, so questions raised while building are answered
    // too.
    WalkMeet m(options.byTables);
    WalkBoxes boxes;
    QString error;
    if (!m.build(&error)) {
        play.failure = QStringLiteral("运动会未能建立：") + error;
        return play;
    }
    QByteArray teamInputs;
    // The untouched meet must pass all checks, finishing included; otherwise the first step would
    // be blamed for what was there before it. This also fills teamInputs for the audits to come.
    if (const QString audit = walkAudit(m, true, &teamInputs); !audit.isEmpty()) {
        play.failure = QStringLiteral("开始时：\n") + audit;
        return play;
    }
    QList<WalkKind> kinds = walkKinds();
    // Kinds switched off go before the weights are added up and the pointers taken, so they are
    // neither drawn nor found in a replay.
    kinds.removeIf([&](const WalkKind &k) { return options.off.contains(k.name); });
    // Points into kinds, which must not change from here on. The loops go through std::as_const so
    // that the list is not detached and its elements stay where they are.
    QHash<QString, const WalkKind *> byName;
    int weights = 0;
    for (const WalkKind &k : std::as_const(kinds)) {
        byName.insert(k.name, &k);
        weights += k.weight;
    }
    const int count = random ? options.steps : int(steps.size());
    for (int i = 0; i < count; ++i) {
        if (random) {
            std::optional<WalkStep> step;
            // A kind may find nothing to work on, for instance no row with a result, so up to
            // twenty draws are made for one step.
            for (int tries = 0; tries < 20 && !step; ++tries) {
                // A weighted draw: the number goes down by each weight until it falls within one.
                // With all kinds on, 13 passes 成绩 (12), leaving 1, which falls within 备注 (3).
                int at = int(random->bounded(quint32(weights)));
                for (const WalkKind &k : std::as_const(kinds)) {
                    if (at < k.weight) {
                        step = k.pick(m, *random);
                        break;
                    }
                    at -= k.weight;
                }
            }
            if (!step)
                continue;
            steps << *step;
        }
        const WalkStep &s = steps[i];
        const WalkKind *kind = byName.value(s.kind);
        if (!kind)
            continue;
        // Made anew for each step, so a refusal noted by one step is not counted for the next.
        WalkRun run{m, boxes, walkChanger(m), QString()};
        // Drops what boxes said during the last audit, so that the report does not ascribe it to
        // this step.
        boxes.take();
        // A step that wrote nothing (refused, declined, nothing to do) leaves the meet as the last
        // audit found it.
        const qint64 changesBefore = m.meet.value(QStringLiteral("SELECT total_changes()")).toLongLong();
        const QString failed = kind->run(run, s);
        const QStringList said = boxes.take();
        // total_changes() counts the rows this connection has inserted, updated or deleted since
        // it was opened. Comparing it with the count from before the step shows whether anything
        // was written, whichever table it went to and whatever the step returned.
        const bool wrote = m.meet.value(QStringLiteral("SELECT total_changes()")).toLongLong() != changesBefore;
        // A refusal counts as well, because for some kinds, such as 比慢 once results are typed,
        // refusing is the proper effect.
        if (wrote || run.refused)
            play.effective.insert(s.kind);
        QString found = failed;
        // The audit is left out when the step reported a failure of its own, which says more, and
        // when nothing was written. The last step is audited in any case, with finishing, so a
        // walk does not end unchecked.
        if (found.isEmpty() && (wrote || i + 1 == count))
            found = walkAudit(m, options.finishEveryStep || i + 1 == count, &teamInputs);
        if (!found.isEmpty()) {
            play.failure = found;
            // What the boxes said often explains the failure. The text is cut at 1500 characters
            // to keep the report readable.
            if (!said.isEmpty())
                play.failure += QStringLiteral("\n（该步的提示：") + said.join(QStringLiteral(" / ")).left(1500) + QStringLiteral("）");
            play.failedAt = i;
            return play;
        }
    }
    return play;
}

} // namespace

// One line for a report, with the parts the step uses and no others. A step typing 10.70 for
// athlete 105 in heat 2 of round 1 would read 成绩 1|1101|1 第2组 运动员105 “10.70”.
QString WalkStep::text() const
{
    QStringList parts{kind};
    if (round.eventID)
        parts << QStringLiteral("%1|%2|%3").arg(round.gID).arg(round.eventID).arg(round.roundID);
    // 100 is the view of all heats and is written 综合, not as a heat number.
    if (sgID)
        parts << (sgID == 100 ? QStringLiteral("综合") : QStringLiteral("第%1组").arg(sgID));
    if (athID)
        parts << QStringLiteral("运动员%1").arg(athID);
    if (number)
        parts << QStringLiteral("#%1").arg(number);
    // Tests for null and not for empty: a null value is left out, while a value that is set but
    // empty is shown as “”.
    if (!value.isNull())
        parts << QStringLiteral("“%1”").arg(value);
    return parts.join(QLatin1Char(' '));
}

// A walk that passed gives its heading line only. After a failure the steps left from the
// shortening follow, numbered from 1, and then what was found. The heading names the way
// sub-events are scored, as a replay needs the same option.
QString WalkOutcome::report() const
{
    QStringList lines{QStringLiteral("种子 %1（%2），%3 步")
                          .arg(seed)
                          .arg(byTables ? QStringLiteral("子项按查分表记分") : QStringLiteral("子项按名次记分"))
                          .arg(stepsRun)};
    if (ok)
        return lines.first();
    lines << QStringLiteral("出错前的步骤（已去掉无关的步骤）：");
    for (int i = 0; i < steps.size(); ++i)
        lines << QStringLiteral("  %1. %2").arg(i + 1).arg(steps[i].text());
    lines << QStringLiteral("出错：") << failure;
    return lines.join(QLatin1Char('\n'));
}

// Read from the same list that playWalk draws from, and without regard to WalkOptions::off, so a
// kind added there is expected by the test without a second list to keep up.
QStringList walkStepKinds()
{
    QStringList names;
    for (const WalkKind &k : walkKinds())
        names << k.name;
    return names;
}

// Plays the given steps in order, without a generator, and returns the failure or an empty string.
// Kinds switched off in the options are passed over. How sub-events are scored comes from
// options.byTables alone, as there is no seed here to decide it.
QString replayWalk(const QList<WalkStep> &steps, const WalkOptions &options, int *failedAt)
{
    // playWalk takes the list by reference because it appends to it when picking; the copy lets
    // this function take a const one.
    QList<WalkStep> copy = steps;
    const WalkPlay play = playWalk(copy, options, nullptr);
    if (failedAt)
        *failedAt = play.failedAt;
    return play.failure;
}

// Walks one seed and, if it fails, tries to cut its steps down to those that matter. The seed
// decides the picks and, by being even, the scoring by tables, so the same seed and options give
// the same walk.
WalkOutcome runWalk(quint32 seed, const WalkOptions &given)
{
    WalkOptions options = given;
    // Seed 10 is scored by tables, seed 7 by places unless the options ask for tables. The result
    // is written into the copy of the options, so the replays below use the same kind of meet.
    options.byTables = options.byTables || seed % 2 == 0;
    WalkOutcome out;
    out.seed = seed;
    out.byTables = options.byTables;
    QRandomGenerator random(seed);
    QList<WalkStep> steps;
    const WalkPlay play = playWalk(steps, options, &random);
    // Taken before any shortening, so it tells how many steps were walked and not how many are
    // left in the report.
    out.stepsRun = int(steps.size());
    out.effective = play.effective;
    if (play.failure.isEmpty()) {
        out.steps = steps;
        return out;
    }
    out.ok = false;
    out.failure = play.failure;
    // Cut after the step that failed, which makes it the last of the list. The shortening below
    // relies on that.
    QList<WalkStep> kept = play.failedAt >= 0 ? steps.mid(0, play.failedAt + 1) : steps;
    if (options.shrink && play.failedAt >= 0) {
        // Each step left out in turn, from the last but one back: kept out when the walk still
        // fails without it.
        WalkOptions replay = options;
        // Starts at the last but one, because the last step is the one that fails and has to stay.
        // Going backwards, a removal at i leaves the indexes below i as they were, so the loop can
        // simply go on. Each try plays a whole walk on a new meet: forty steps mean up to
        // thirty-nine replays.
        for (int i = int(kept.size()) - 2; i >= 0; --i) {
            QList<WalkStep> fewer = kept;
            fewer.removeAt(i);
            int at = -1;
            const QString failure = replayWalk(fewer, replay, &at);
            // The shorter list must still fail at its last step. Of ten steps, nine are left after
            // a removal, and the failure has to come at index 8. A failure further forward is a
            // different one, brought about by the missing step, and the step is put back.
            if (!failure.isEmpty() && at == int(fewer.size()) - 1) {
                kept = fewer;
                // The text can change when a step is gone, for example in the places it names, so
                // the one belonging to the steps kept is reported.
                out.failure = failure;
            }
        }
    }
    out.steps = kept;
    return out;
}
