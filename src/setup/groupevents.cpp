/*
 * Reads and writes the group rows of tb_Event, which say what each group holds and with which
 * settings, and does the eventID arithmetic behind the events grid. Reads return nullopt and
 * writes false on failure, leaving the reason in the shared m_error. Work of several statements
 * runs in one batch, so it stands or falls as a whole. The family rule is not enforced by the
 * selecting step itself: familyHolder has to be asked first. Changes that affect points are also
 * offered as StandingsChange objects, which run the plain setters when they are carried out.
 */
#include "setup/groupevents.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"
#include "meetdb/lifecycle.h"
#include "meetdb/rules/entrylimit.h"
#include "setup/catalogueedits.h"
#include "setup/eventreach.h"

#include <cmath>

namespace {

// The names g and e are fixed here, so a statement run with these binds must use :g and :e for the
// group and the event.
SqlBinds groupEventBinds(int gID, int eventID)
{
    return {{QStringLiteral("g"), gID}, {QStringLiteral("e"), eventID}};
}

// The eventIDs of the three sex variants of one grid row.
QList<int> variantIdsOf(int eventID)
{
    // Going through the row key makes the result the same whichever variant is given: 1502 gives
    // key 302, and from that 1402, 1502 and 1602.
    const int key = GroupEvents::rowKeyOf(eventID);
    return {GroupEvents::eventIdOf(key, SexBlock::Men), GroupEvents::eventIdOf(key, SexBlock::Women),
            GroupEvents::eventIdOf(key, SexBlock::Mixed)};
}

} // namespace

// Only a reference is kept, so the DataAccess must outlive this object.
GroupEvents::GroupEvents(DataAccess &da) : m_da(da) {}

bool GroupEvents::fail()
{
    // Takes whatever error the connection holds now, so it has to run straight after the failed
    // statement, before another one can replace it.
    return failWith(m_da.lastError());
}

bool GroupEvents::failWith(const QSqlError &error)
{
    // The error stays until the next failure; apart from unselect, successful calls do not clear
    // it. So lastError() tells something only right after a call that failed.
    m_error = error;
    return false;
}

// ---- Keys ------------------------------------------------------------------------------------

SexBlock GroupEvents::blockOf(int eventID)
{
    const int hundreds = (eventID % 1000) / 100;
    // Hundreds 1, 2, 3 are men, women, mixed of the ordinary events, and 4, 5, 6 the same of the
    // combined ones. Adding 2 before the modulo maps both runs to 0, 1, 2: for 1502, (5 + 2) % 3 =
    // 1, Women. The thousands are cut off first, so the age group plays no part.
    return static_cast<SexBlock>((hundreds + 2) % 3);
}

// Drops the age group and the sex from an eventID, so that the variants of one event share a key.
// It must give the same number as the eID expression in the query of rows(), or a grid row and its
// stored events would not meet.
int GroupEvents::rowKeyOf(int eventID)
{
    const int inCatalogue = eventID % 1000;
    // 1203 gives 3, while 1502 gives 2 + 300 = 302. The added 300 keeps combined events apart from
    // ordinary ones with the same last two digits.
    return inCatalogue % 100 + (inCatalogue >= 400 ? 300 : 0);
}

// The inverse of rowKeyOf and blockOf for eventIDs from 1000 to 1999; the result lies in that
// range whatever thousands the key was taken from.
int GroupEvents::eventIdOf(int eID, SexBlock block)
{
    // Block values start at 0 but the hundreds at 1, hence the + 1: key 302 with Women gives 1000
    // + 302 + 200 = 1502.
    return 1000 + eID + 100 * (static_cast<int>(block) + 1);
}

QString GroupEvents::sexWord(SexBlock block)
{
    switch (block) {
    case SexBlock::Men:
        return QStringLiteral("男子");
    case SexBlock::Women:
        return QStringLiteral("女子");
    case SexBlock::Mixed:
        break;
    }
    return QStringLiteral("混合");
}

std::optional<QList<GroupEventRow>> GroupEvents::rows()
{
    // Sorting by the last two digits puts the sexes of one event next to each other, as 105 and
    // 205 both sort as 5. Team events add 1000 to that and so follow the individual ones of the
    // same kind.
    auto rs = m_da.OpenRs(QStringLiteral(
        "SELECT TF, event, remark, sex, mltperson, evID,"
        " CASE WHEN TF = '全能' THEN evID % 100 + 300 ELSE evID % 100 END AS eID"
        " FROM tb_evID WHERE sel = 1"
        " ORDER BY CASE TF WHEN '径赛' THEN 0 WHEN '田赛' THEN 1 ELSE 2 END,"
        " evID % 100 + mltperson * 1000, sex"));
    if (!rs) {
        fail();
        return std::nullopt;
    }
    QList<GroupEventRow> out;
    for (; !rs->Eof(); rs->MoveNext()) {
        QString name = rs->text(QStringLiteral("event"));
        const QString remark = rs->text(QStringLiteral("remark"));
        if (!remark.isEmpty())
            name += QStringLiteral("（") + remark + QStringLiteral("）");
        const int eID = rs->value(QStringLiteral("eID")).toInt();
        // Both key and name must match. Where the sexes use one number for differently named
        // events, each name gets its own grid row, so eID alone does not identify a row.
        auto same = std::find_if(out.begin(), out.end(),
                                 [&](const GroupEventRow &r) { return r.eID == eID && r.name == name; });
        if (same == out.end()) {
            GroupEventRow row;
            row.eID = eID;
            row.kind = rs->text(QStringLiteral("TF"));
            row.form = row.kind == u"全能" ? row.kind
                       : rs->value(QStringLiteral("mltperson")).toInt() == 1 ? QStringLiteral("团体")
                                                                             : QStringLiteral("单项");
            row.name = name;
            out.append(row);
            // The append may move the list's storage, so the iterator is taken anew before the sex
            // flag is set through it.
            same = out.end() - 1;
        }
        // Each catalogue record sets one flag; the row's other fields come from the first variant
        // met.
        const QString sex = rs->text(QStringLiteral("sex"));
        if (sex == u"男子")
            same->has[0] = true;
        else if (sex == u"女子")
            same->has[1] = true;
        else if (sex == u"混合")
            same->has[2] = true;
    }
    return out;
}

bool GroupEvents::rekeyAndPurge()
{
    // One batch: the first re-key statement alone leaves every group event on a negative key.
    SqlBatch batch(m_da);
    // The purge runs only once the re-key has succeeded. The error is copied before the rollback,
    // so nothing the rollback does can replace the reason that is reported.
    if (!EventCatalogue::rekeyGroupEvents(m_da) || !PurgeJBevent(m_da)) {
        const QSqlError error = m_da.lastError();
        batch.rollback();
        return failWith(error);
    }
    if (!batch.finish())
        return failWith(batch.error());
    return true;
}

bool GroupEvents::fillAgeGroups()
{
    // NULL and 0 both count as empty; other values stay as they are.
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET agID = 1 WHERE agID IS NULL OR agID = 0")))
        return fail();
    return true;
}

// ---- A group's rows ----------------------------------------------------------------------------

std::optional<QList<GroupEventSettings>> GroupEvents::settings(int gID)
{
    auto rs = m_da.OpenRs(QStringLiteral("SELECT eventID, sel, eaLRS, epScore, jfBS, jpXS, rE FROM tb_Event"
                                         " WHERE gID = :g ORDER BY eventID"),
                          {}, {}, {{QStringLiteral("g"), gID}});
    if (!rs) {
        fail();
        return std::nullopt;
    }
    QList<GroupEventSettings> out;
    for (; !rs->Eof(); rs->MoveNext()) {
        GroupEventSettings s;
        s.eventID = rs->value(QStringLiteral("eventID")).toInt();
        s.sel = rs->value(QStringLiteral("sel")).toInt() == 1;
        s.eaLRS = rs->text(QStringLiteral("eaLRS"));
        s.epScore = rs->text(QStringLiteral("epScore"));
        const QVariant jf = rs->value(QStringLiteral("jfBS"));
        // Only NULL becomes 1 here; a stored 0 is passed on as 0, unlike the medal coefficient
        // below, where 0 also reads as 1.
        s.jfBS = jf.isNull() ? 1 : jf.toDouble();
        const QVariant jp = rs->value(QStringLiteral("jpXS"));
        s.jpXS = jp.isNull() || jp.toDouble() == 0 ? 1 : jp.toDouble();
        s.rE = rs->value(QStringLiteral("rE")).toInt() != 0;
        out.append(s);
    }
    return out;
}

std::optional<GroupEventSettings> GroupEvents::settingsOf(int gID, int eventID)
{
    // Reads the whole group and picks one row. A failed read and a missing row both end in
    // nullopt, so the result alone does not tell them apart.
    const auto all = settings(gID);
    if (all)
        for (const GroupEventSettings &s : *all)
            if (s.eventID == eventID)
                return s;
    return std::nullopt;
}

std::optional<bool> GroupEvents::hasRows(int gID)
{
    // Rows with sel = 0 count too, which is how the single unheld row from markSetUp makes a group
    // pass as set up.
    const auto n = queryNumber(m_da, QStringLiteral("SELECT COUNT(*) FROM tb_Event WHERE gID = :g"),
                               {{QStringLiteral("g"), gID}});
    if (!n) {
        fail();
        return std::nullopt;
    }
    return *n > 0;
}

QString GroupEvents::caption(int eventID)
{
    const auto texts = queryTexts(m_da,
                                  QStringLiteral("SELECT V.sex || ' ' || V.event FROM tb_JBevent J"
                                                 " INNER JOIN tb_evID V ON V.evID = J.evID WHERE J.eventID = :e"),
                                  {{QStringLiteral("e"), eventID}});
    if (texts && !texts->isEmpty())
        return texts->first();
    // A caption is only for display, so a failed lookup or an unknown event falls back to the bare
    // number and leaves m_error untouched.
    return QString::number(eventID);
}

// ---- Selecting -----------------------------------------------------------------------------------

std::optional<QString> GroupEvents::familyHolder(int gID, int eventID)
{
    // A main group meets every group that names it; a sub-group only its main group.
    const auto names = queryTexts(m_da,
                                  QStringLiteral("SELECT O.gName FROM tb_Event E"
                                                 " INNER JOIN tb_Group O ON O.gID = E.gID"
                                                 " INNER JOIN tb_Group M ON M.gID = :g"
                                                 " WHERE E.eventID = :e AND E.sel = 1 AND O.gID <> M.gID"
                                                 " AND ((M.GgID = M.gID AND O.GgID = M.gID)"
                                                 "   OR (M.GgID <> M.gID AND O.gID = M.GgID))"
                                                 " ORDER BY O.gID"),
                                  groupEventBinds(gID, eventID));
    if (!names) {
        fail();
        return std::nullopt;
    }
    // An empty text means the event is free and nullopt that the check failed, so callers must
    // test both. When several sub-groups hold the event, the one with the lowest gID is named.
    return names->isEmpty() ? QString() : names->first();
}

QString GroupEvents::familyRefusal(const QString &caption, const QString &holder)
{
    return caption + QStringLiteral(" 已被 ") + holder + QStringLiteral(" 选用！\n\n大组别、小组别 不能同时选用相同项目。");
}

bool GroupEvents::select(int gID, int eventID, double jpXS, bool rE)
{
    // The family rule is not checked here; the caller asks familyHolder before.
    const SqlBinds binds = groupEventBinds(gID, eventID);
    SqlBatch batch(m_da);
    // Adds the row only when there is none, so jpXS and rE have no effect on a row the group
    // already had. The coefficient is stored whole and at least 1: 2.5 becomes 3, 0.4 becomes 1.
    m_da.ExecSql(QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, jfBS, jpXS, rE, eaLRS, epScore)"
                                " SELECT :g, :e, 1, 1, :jp, :re, '', ''"
                                " WHERE NOT EXISTS (SELECT 1 FROM tb_Event WHERE gID = :g AND eventID = :e)"),
                 {}, {},
                 {{QStringLiteral("g"), gID}, {QStringLiteral("e"), eventID},
                  {QStringLiteral("jp"), jpXS >= 0.5 ? std::round(jpXS) : 1.0}, {QStringLiteral("re"), rE ? 1 : 0}});
    // Needed for the row that was already there with sel = 0, which the insert above passes over;
    // only sel changes, so its old settings come back.
    m_da.ExecSql(QStringLiteral("UPDATE tb_Event SET sel = 1 WHERE gID = :g AND eventID = :e"), {}, {}, binds);
    // A combined event brings its sub-events, unheld, where the group has no row for them;
    // other events have no sub-event rows, so this adds nothing for them.
    m_da.ExecSql(QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, jfBS, jpXS, rE, eaLRS, epScore)"
                                    " SELECT :g, 1000 + C.subevID, 0, 1, 1, 0, '', '' FROM tb_comsubevent C"
                                    " WHERE C.evID = :e % 1000 AND NOT EXISTS (SELECT 1 FROM tb_Event X"
                                    "   WHERE X.gID = :g AND X.eventID = 1000 + C.subevID)"),
                     {}, {}, binds);
    // The results of the single statements are not looked at; success or failure is taken from the
    // batch here.
    if (!batch.finish())
        return failWith(batch.error());
    return true;
}

std::optional<int> GroupEvents::entryCount(int gID, int eventID)
{
    const auto n = queryNumber(m_da, QStringLiteral("SELECT COUNT(*) FROM tb_Sign WHERE gID = :g AND eventID = :e"),
                               groupEventBinds(gID, eventID));
    if (!n) {
        fail();
        return std::nullopt;
    }
    return int(*n);
}

QString GroupEvents::unselectQuestion(int entries, bool team)
{
    // The second placeholder completes the word 运动队 or 运动员, so 3 entries of a team event read “已经有
    // 3 运动队报该项目！”.
    return QStringLiteral("已经有 %1 运动%2报该项目！\n\n确认要取消该项目吗？")
        .arg(entries)
        .arg(team ? QStringLiteral("队") : QStringLiteral("员"));
}

bool GroupEvents::unselect(int gID, int eventID, bool team)
{
    // Cleared first because a false return has two meanings: with a valid lastError() something
    // failed, without one the step was refused or declined.
    m_error = QSqlError();
    QString why;
    // Looks at why at the moment it is called. An empty text leaves m_error cleared, for a refusal
    // or a declined question; any other text becomes the error.
    const auto failed = [&] { return why.isEmpty() ? false : failWith(QSqlError(QString(), why, QSqlError::UnknownError)); };
    const std::optional<int> entries = entryCount(gID, eventID);
    if (!entries)
        return false;
    // What the rounds' purge takes once the event is no longer held: its own rounds and, for a
    // combined event, its sub-event rounds in the group.
    TypedReach reach;
    reachOwnRounds(reach, eventID, gID);
    // From 400 upwards the number within the catalogue is a combined event, whose sub-event rounds
    // are reached as well: 1402 gives 402, while 1203 gives 203 and skips this.
    if (eventID % 1000 >= 400 && !reachSubEventRounds(m_da, reach, eventID % 1000, gID, &why))
        return failed();
    TypedStep step = eventRefusedStep(caption(eventID), QStringLiteral("取消"));
    // Without entries the question stays empty. The entries are counted before the guard runs,
    // since the batch below deletes them.
    step.plainQuestion = *entries > 0 ? unselectQuestion(*entries, team) : QString();
    TypedGuard guard(m_da, reach, step);
    if (!guard.goesAhead(&why))
        return failed();
    const SqlBinds binds = groupEventBinds(gID, eventID);
    const bool stood = guard.runBatch(
        [&] {
            // The row is only marked unheld, not deleted, so select can restore its settings; the
            // entries, however, are gone for good. If the delete fails, the update is not tried.
            return m_da.ExecSql(QStringLiteral("DELETE FROM tb_Sign WHERE gID = :g AND eventID = :e"), {}, {}, binds)
                   && m_da.ExecSql(QStringLiteral("UPDATE tb_Event SET sel = 0 WHERE gID = :g AND eventID = :e"), {}, {}, binds);
        },
        &why);
    return stood || failed();
}

// ---- Settings -----------------------------------------------------------------------------------

bool GroupEvents::setLimit(int gID, int eventID, const QString &eaLRS)
{
    const SqlBinds binds{{QStringLiteral("g"), gID}, {QStringLiteral("e"), eventID}, {QStringLiteral("v"), eaLRS}};
    // The text is stored as given, without a look at its form; malformedTeamLimits finds
    // unreadable team limits afterwards. Like the other setters it only updates, so a group
    // without a row for the event gets nothing stored and no error.
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Event SET eaLRS = :v WHERE gID = :g AND eventID = :e"), {}, {}, binds))
        return fail();
    return true;
}

bool GroupEvents::setRule(int gID, int eventID, const QString &epScore)
{
    const SqlBinds binds{{QStringLiteral("g"), gID}, {QStringLiteral("e"), eventID}, {QStringLiteral("v"), epScore}};
    // Writes the text alone and scores nothing again; ruleChange wraps this call for that. An
    // empty text leaves the event without a rule of its own.
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Event SET epScore = :v WHERE gID = :g AND eventID = :e"), {}, {},
                      binds))
        return fail();
    return true;
}

bool GroupEvents::setMultiplier(int gID, int eventID, const QString &typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    // Fractions are kept, unlike the medal coefficient: “1.5” stores 1.5, while an empty text,
    // “abc”, “0” and “-2” all store 1.
    const SqlBinds binds{{QStringLiteral("g"), gID}, {QStringLiteral("e"), eventID},
                         {QStringLiteral("v"), ok && value > 0 ? value : 1.0}};
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Event SET jfBS = :v WHERE gID = :g AND eventID = :e"), {}, {}, binds))
        return fail();
    return true;
}

namespace {

// The group's rounds scored again with what store writes, under the words what (a rule: the
// group's combined totals' places follow it too).
StandingsChange groupEventPointsChange(int gID, const QString &what, std::function<bool(QString *)> store,
                                       StandingsChange::Kind kind = StandingsChange::Kind::Points)
{
    StandingsChange change;
    change.action = what;
    change.kind = kind;
    change.groups = {gID};
    // The change owns its copy of the store function, as it runs after this function has returned.
    // The first argument is not needed by these writes.
    change.change = [store = std::move(store)](bool, QString *error) { return store(error); };
    return change;
}

} // namespace

QString GroupEvents::groupAndEvent(int gID, int eventID)
{
    const auto names = queryTexts(m_da, QStringLiteral("SELECT gName FROM tb_Group WHERE gID = :g"), {{QStringLiteral("g"), gID}});
    // Falls back to the group's number when its name cannot be read, so the action text always has
    // something to show.
    const QString group = names && !names->isEmpty() ? names->first().trimmed() : QString::number(gID);
    return group + QLatin1Char(' ') + caption(eventID);
}

StandingsChange GroupEvents::ruleChange(int gID, int eventID, const QString &epScore)
{
    return groupEventPointsChange(gID, QStringLiteral("修改 %1 的特殊记分规则").arg(groupAndEvent(gID, eventID)),
                                  [this, gID, eventID, epScore](QString *error) {
                                      // The text is captured by value but the object only by
                                      // pointer, so it must still exist when the change runs. The
                                      // :: is required: the member failWith hides the free
                                      // function, which takes the caller's error text instead of
                                      // setting m_error.
                                      return setRule(gID, eventID, epScore) || ::failWith(error, m_error.text());
                                  },
                                  StandingsChange::Kind::Rule);
}

StandingsChange GroupEvents::multiplierChange(int gID, int eventID, const QString &typed)
{
    // Keeps the default kind, Points, whereas ruleChange passes Rule. The typed text is captured
    // raw and turned into a number only when setMultiplier runs.
    return groupEventPointsChange(gID, QStringLiteral("修改 %1 的记分倍数").arg(groupAndEvent(gID, eventID)),
                                  [this, gID, eventID, typed](QString *error) {
                                      return setMultiplier(gID, eventID, typed) || ::failWith(error, m_error.text());
                                  });
}

bool GroupEvents::writeVariants(int gID, int eventID, const QString &column, const QVariant &value)
{
    // All three variants are addressed whether or not they exist, and those without a row in the
    // group are simply not matched. For 1203 these are 1103, 1203 and 1303.
    const QList<int> ids = variantIdsOf(eventID);
    const SqlBinds binds{{QStringLiteral("g"), gID},
                         {QStringLiteral("a"), ids[0]},
                         {QStringLiteral("b"), ids[1]},
                         {QStringLiteral("c"), ids[2]},
                         {QStringLiteral("v"), value}};
    // column is one of this class's own names, never typed.
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Event SET %1 = :v WHERE gID = :g AND eventID IN (:a, :b, :c)").arg(column),
                      {}, {}, binds))
        return fail();
    return true;
}

bool GroupEvents::setMedalCoefficient(int gID, int eventID, const QString &typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    // Rounds halves away from zero, and anything below 1 then becomes 1: “2.5” stores 3, “0.4”
    // rounds to 0 and stores 1, and so do “-3” and an empty text.
    const long whole = ok ? std::lround(value) : 0;
    return writeVariants(gID, eventID, QStringLiteral("jpXS"), whole > 0 ? double(whole) : 1.0);
}

bool GroupEvents::setConcurrent(int gID, int eventID, bool on)
{
    return writeVariants(gID, eventID, QStringLiteral("rE"), on ? 1 : 0);
}

AdmissionRule GroupEvents::panelRule(const QString &stored, const QString &groupText)
{
    // Three steps: the event's own text, then the group's, then a default-constructed rule when
    // neither can be read, so the panel always has a rule to open with.
    if (const std::optional<AdmissionRule> own = AdmissionRule::fromEventText(stored))
        return *own;
    return AdmissionRule::fromEventText(groupText).value_or(AdmissionRule{});
}

QString GroupEvents::sameRuleMessage()
{
    return QStringLiteral("特殊记分规则和“基本规程”或“组别设置”窗口设置一样！\n\n故没必要设置 特殊记分规则");
}

QString GroupEvents::concurrentQuestion()
{
    return QStringLiteral("可兼项：表示该项不参与运动员限报项目数统计\n\n一般单项不勾选【可兼项】\n\n确定该项目是【可兼项】吗？");
}

// ---- Choosing a group never set up ---------------------------------------------------------------

QString GroupEvents::copyQuestion(const QString &group, const QString &previous)
{
    return group + QStringLiteral(" 未做过项目设置！\n\n是否参考“") + previous + QStringLiteral("”的项目设置？");
}

std::optional<QStringList> GroupEvents::copyFrom(int fromGID, int toGID)
{
    const auto held = settings(fromGID);
    if (!held)
        return std::nullopt;
    QStringList skipped;
    QList<GroupEventSettings> copied;
    // The family checks and captions are all read before the batch opens, so a failed check leaves
    // toGID untouched.
    for (const GroupEventSettings &s : *held) {
        if (!s.sel)
            continue;
        // Asked for the receiving group. Copying from a main group into its own sub-group
        // therefore leaves out the events, since the main group itself holds each of them.
        const auto holder = familyHolder(toGID, s.eventID);
        if (!holder)
            return std::nullopt;
        if (holder->isEmpty())
            copied.append(s);
        else
            skipped.append(caption(s.eventID));
    }
    // The inserts read the source rows again inside SQL, so stored values go over as they are,
    // without the defaults settings() puts in for NULL. They do not look for existing rows: toGID
    // is taken to have none yet.
    SqlBatch batch(m_da);
    for (const GroupEventSettings &s : copied)
        m_da.ExecSql(QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, jfBS, epScore, jpXS, rE, eaLRS)"
                                    " SELECT :to, eventID, 1, jfBS, epScore, jpXS, rE, eaLRS FROM tb_Event"
                                    " WHERE gID = :from AND eventID = :e"),
                     {}, {},
                     {{QStringLiteral("to"), toGID}, {QStringLiteral("from"), fromGID}, {QStringLiteral("e"), s.eventID}});
    if (!batch.finish()) {
        failWith(batch.error());
        return std::nullopt;
    }
    // An empty list means that nothing was left out; failure is nullopt.
    return skipped;
}

QString GroupEvents::copySkippedMessage(const QStringList &skipped)
{
    return QStringLiteral("以下项目已被大组别或小组别选用，未复制：\n\n") + skipped.join(QLatin1Char('\n')) +
           QStringLiteral("\n\n大组别、小组别 不能同时选用相同项目。");
}

bool GroupEvents::markSetUp(int fromGID, int toGID)
{
    // With sel = 0 the new row holds nothing, so familyHolder ignores it, yet hasRows now counts
    // it. The lowest held eventID is taken; if fromGID holds no event, no row is added and the
    // call still succeeds.
    if (!m_da.ExecSql(QStringLiteral("INSERT INTO tb_Event (gID, eventID, sel, jfBS, epScore, jpXS, rE, eaLRS)"
                                     " SELECT :to, eventID, 0, jfBS, epScore, jpXS, rE, eaLRS FROM tb_Event"
                                     " WHERE gID = :from AND sel = 1 ORDER BY eventID LIMIT 1"),
                      {}, {}, {{QStringLiteral("to"), toGID}, {QStringLiteral("from"), fromGID}}))
        return fail();
    return true;
}

// ---- Closing --------------------------------------------------------------------------------------

std::optional<QStringList> GroupEvents::malformedTeamLimits()
{
    // Only team events are read, through mltperson = 1. Unheld rows are included, whose limits
    // would come back into use with select.
    auto rs = m_da.OpenRs(QStringLiteral("SELECT G.gName, V.sex, V.event, E.eventID, E.eaLRS FROM tb_Event E"
                                         " INNER JOIN tb_Group G ON G.gID = E.gID"
                                         " INNER JOIN tb_JBevent J ON J.eventID = E.eventID"
                                         " INNER JOIN tb_evID V ON V.evID = J.evID"
                                         " WHERE V.mltperson = 1 ORDER BY E.gID, E.eventID"));
    if (!rs) {
        fail();
        return std::nullopt;
    }
    QStringList out;
    for (; !rs->Eof(); rs->MoveNext()) {
        // Mixed teams are checked with their own flag, told from the eventID: 1305 has hundreds 3,
        // and (3 + 2) % 3 = 2 is Mixed.
        const bool mixed = blockOf(rs->value(QStringLiteral("eventID")).toInt()) == SexBlock::Mixed;
        if (!EntryLimit::teamLimitWellFormed(rs->text(QStringLiteral("eaLRS")), mixed))
            out.append(rs->text(QStringLiteral("gName")) + QLatin1Char('\t') + rs->text(QStringLiteral("sex")) +
                       QLatin1Char('\t') + rs->text(QStringLiteral("event")));
    }
    return out;
}

QString GroupEvents::malformedMessage(const QStringList &lines)
{
    return QStringLiteral("以下团体项目：\n\n") + lines.join(QLatin1Char('\n')) +
           QStringLiteral("\n已设置限报队员数，但设置不符合规范\n\n请重新设置");
}
