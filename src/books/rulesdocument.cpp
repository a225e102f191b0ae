/*
 * Builds the competition rules of a meet as a list of styled paragraphs and turns them into a Word
 * document. Data flows one way: the settings, groups, events, catalogue, records and grades are
 * read into one RulesMeet, the eight numbered sections are composed from it as RulesParagraph
 * entries, and the list is then handed to the markup writer. Before the read, placeholder round
 * systems in the event catalogue are replaced in the database, so building the text can change the
 * meet. The sections about groups share one helper that numbers the items and sets the end marks,
 * while small clause functions supply the wording. A failed read ends the work with a message
 * before any paragraph is written.
 */
#include "books/rulesdocument.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "meetdb/archives.h"
#include "meetdb/rules/admissionrule.h"
#include "setup/grades.h"
#include "setup/groupstore.h"
#include "setup/records.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Serves two ends: an event whose round system is just this gets no item in section five, and
// FillOldRoundSystems stores it where no better system is found.
const QString kRulesFinal = QStringLiteral("决赛");
const QString kRulesTitle = QStringLiteral("gcTitle");
const QString kRulesBody = QStringLiteral("gcPreface");
const QString kRulesSign = QStringLiteral("gcSign");
const QString kRulesMen = QStringLiteral("男子");
const QString kRulesWomen = QStringLiteral("女子");

// A group's selected event as the rules read it.
struct RulesEvent {
    // Also the key under which the event is filed in RulesMeet::events.
    int gID = 0;
    int eventID = 0;
    int evID = 0;
    int order = 0; // the catalogue's order: the event number, combined events after the others
    QString sex;
    QString event;
    // Follows the first character of the sex in the brackets of rulesEventEntry, as in "男" +
    // remark.
    QString remark;
    QString TF;
    // The round system as text. The placeholders "-1" and "0" are replaced in the catalogue before
    // the events are read.
    QString rounds;
    // The event's own entry limit as stored text; rulesOwnLimit lists its forms and puts it into
    // words.
    QString eaLRS;
    bool re = false;
    // Multiplier of the placing points. 1 gives no clause of its own; with a rule in epScore it is
    // worked into that rule's points.
    double jfBS = 1;
    // The event's own admission rule as stored text. When it parses, it takes precedence over a
    // clause that names the multiplier alone.
    QString epScore;

    QString caption() const { return sex + event; }
};

// An event name of the catalogue with its kind, in the catalogue's order.
struct RulesCatalogueName {
    QString event;
    QString TF;
};

// A record whose breaking earns a group's athletes extra points. addp is left out of the text when
// the meet doubles the placing points instead.
struct RulesRecord {
    QString name;
    QString code;
    double addp = 0;
};

// A grade with a bonus, built only from rows that are selected; the row djID 0 holds the group's
// mode and goes into gradeModes.
struct RulesGrade {
    QString remark;
    QString code;
    double adds = 0;
};

// Everything the document says, read before any of it is written.
struct RulesMeet {
    // The place and the three dates stay as stored and are empty when the setting is missing; they
    // are put into words only when the paragraphs are built.
    QString place;
    QString dateS;
    QString dateE;
    QString dateBM;
    QList<GroupRow> groups;
    QHash<int, QList<RulesEvent>> events; // per group, in eventID order
    QList<RulesCatalogueName> catalogue;
    RecordScoring scoring;
    // Per group, ordered by jbID and then by points, which is the order the clause names them in.
    QHash<int, QList<RulesRecord>> records;
    QHash<int, QList<RulesGrade>> grades;
    QHash<int, double> gradeModes; // DJadds of a group's row djID 0
};

// Events that differ only in the hundreds of evID share a place: 105 and 205 both give 5, while
// 405 gives 105. The query in rulesReadCatalogue repeats this formula in SQL, so the two must
// change together.
int rulesCatalogueOrder(int evID)
{
    return evID % 100 + (evID > 399 ? 100 : 0);
}

QString rulesNumber(double value)
{
    return AdmissionRule::shortestForm(value);
}

QString rulesDateText(const QDate &date)
{
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

// A stored date ("yyyy-mm-dd") as the document writes it ("2025年10月8日"); a text that is no
// date is written as it stands.
QString rulesDate(const QString &stored)
{
    const std::optional<QDateTime> value = dateFromText(stored);
    if (!value || !value->date().isValid())
        return stored.trimmed();
    return rulesDateText(value->date());
}

// ---- Reading ------------------------------------------------------------------------------

bool rulesSetting(DataAccess &da, const char *name, QString &value, QString *error)
{
    // A missing row is no error: the value becomes empty and the document goes on without it. Only
    // a failed read returns false.
    const SettingsRows::Lookup row = SettingsRows(da).find(SysRowKey::byNameOnly(QString::fromUtf8(name)));
    if (row.outcome == SettingsRows::Outcome::Failed)
        return failWith(error, da.lastError().text());
    value = row.outcome == SettingsRows::Outcome::Found ? row.row.vval : QString();
    return true;
}

bool rulesReadEvents(DataAccess &da, RulesMeet &meet, QString *error)
{
    // Inner joins drop a selected event that has no catalogue entry. The sort by eventID within a
    // group fixes the order of its limits and concurrent events in section four.
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT e.gID, e.eventID, v.evID, v.sex, v.event, v.remark, v.TF, v.rounds, e.eaLRS, e.re, e.jfBS, e.epScore"
        " FROM tb_Event AS e INNER JOIN tb_JBevent AS j ON j.eventID = e.eventID"
        " INNER JOIN tb_evID AS v ON v.evID = j.evID WHERE e.sel = 1 AND e.gID > 0 ORDER BY e.gID, e.eventID"));
    if (!rs)
        return failWith(error, da.lastError().text());
    for (; !rs->Eof(); rs->MoveNext()) {
        RulesEvent e;
        e.gID = rs->value(0).toInt();
        e.eventID = rs->value(1).toInt();
        e.evID = rs->value(2).toInt();
        e.order = rulesCatalogueOrder(e.evID);
        e.sex = rs->text(3).trimmed();
        e.event = rs->text(4).trimmed();
        e.remark = rs->text(5).trimmed();
        e.TF = rs->text(6).trimmed();
        e.rounds = rs->text(7).trimmed();
        e.eaLRS = rs->text(8).trimmed();
        // Only a stored 1 counts as set; null and other numbers read as false.
        e.re = rs->value(9).toInt() == 1;
        // An empty multiplier counts once, as the events window stores it.
        e.jfBS = rs->value(10).isNull() || rs->text(10).trimmed().isEmpty() ? 1 : rs->value(10).toDouble();
        e.epScore = rs->text(11).trimmed();
        meet.events[e.gID].append(e);
    }
    return true;
}

bool rulesReadCatalogue(DataAccess &da, RulesMeet &meet, QString *error)
{
    // Variants with the same number, name and kind collapse into one row, so a men's and a women's
    // event with evID 105 and 205 give one name. MIN(evID) settles the order of different names
    // that share a number.
    auto rs = da.OpenRs(QStringLiteral("SELECT evID % 100 + CASE WHEN evID > 399 THEN 100 ELSE 0 END AS k, event, TF"
                                       " FROM tb_evID GROUP BY k, event, TF ORDER BY k, MIN(evID)"));
    if (!rs)
        return failWith(error, da.lastError().text());
    for (; !rs->Eof(); rs->MoveNext())
        meet.catalogue.append({rs->text(1).trimmed(), rs->text(2).trimmed()});
    return true;
}

bool rulesReadRecords(DataAccess &da, RulesMeet &meet, QString *error)
{
    // The scoring mode holds for the whole meet, while the records are read per group. Both must
    // succeed, as rulesRecordClause words the records according to the mode.
    RecordStore store(da);
    const std::optional<int> mode = store.readMode();
    if (!mode)
        return failWith(error, store.lastError().text());
    meet.scoring = RecordScoring::fromMode(*mode);
    // DISTINCT keeps a record from being named twice when a group is linked to it more than once.
    auto rs = da.OpenRs(QStringLiteral("SELECT DISTINCT g.gID, r.reID, r.name, r.code, r.addp, r.jbID FROM tb_GR AS g"
                                       " INNER JOIN tb_record AS r ON r.reID = g.reID ORDER BY g.gID, r.jbID, r.addp, r.reID"));
    if (!rs)
        return failWith(error, da.lastError().text());
    for (; !rs->Eof(); rs->MoveNext())
        meet.records[rs->value(0).toInt()].append({rs->text(2).trimmed(), rs->text(3).trimmed(), rs->value(4).toDouble()});
    return true;
}

bool rulesReadGrades(DataAccess &da, RulesMeet &meet, QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT gID, djID, DJcode, djRemark, DJadds, sel FROM tb_DJscore WHERE gID > 0"
                                       " ORDER BY gID, DJadds, djID"));
    if (!rs)
        return failWith(error, da.lastError().text());
    for (; !rs->Eof(); rs->MoveNext()) {
        const int gID = rs->value(0).toInt();
        // In the row with djID 0 the DJadds column holds the repeat mode and not points, so it
        // must be taken out before the test of the selection. The other rows arrive with rising
        // points, which orders the grade clause.
        if (rs->value(1).toInt() == 0)
            meet.gradeModes.insert(gID, rs->value(4).toDouble());
        else if (rs->value(5).toInt() == 1)
            meet.grades[gID].append({rs->text(3).trimmed(), rs->text(2).trimmed(), rs->value(4).toDouble()});
    }
    return true;
}

std::optional<RulesMeet> rulesReadMeet(DataAccess &da, QString *error)
{
    RulesMeet meet;
    // The chain stops at the first failure, so the error text belongs to the read that failed. The
    // four table reads below work the same way.
    if (!rulesSetting(da, "Place", meet.place, error) || !rulesSetting(da, "dateS", meet.dateS, error)
        || !rulesSetting(da, "dateE", meet.dateE, error) || !rulesSetting(da, "DateBM", meet.dateBM, error))
        return std::nullopt;
    GroupStore groups(da);
    if (!groups.reload()) {
        failWith(error, groups.lastError().text());
        return std::nullopt;
    }
    meet.groups = groups.groups();
    if (!rulesReadEvents(da, meet, error) || !rulesReadCatalogue(da, meet, error) || !rulesReadRecords(da, meet, error)
        || !rulesReadGrades(da, meet, error))
        return std::nullopt;
    return meet;
}

// ---- The groups' items --------------------------------------------------------------------

// One paragraph per group under its bold heading; body writes the group's text after it and
// may write nothing (the paragraph then has no end mark). Returns the number of items.
int rulesGroupItems(const QList<GroupRow> &groups, QList<RulesParagraph> &out,
                    const std::function<void(MarkText &, const GroupRow &)> &body)
{
    // Neighbouring groups with the same GgID form one item: only the first carries the number, and
    // only the last ends in a full stop. GgIDs 1, 1, 2 give the headings "1．", none, "2．", the end
    // marks "；", "。", "。" and the result 2. The list must therefore keep groups of one GgID
    // together.
    int items = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const GroupRow &g = groups.at(i);
        const bool startsItem = i == 0 || groups.at(i - 1).GgID != g.GgID;
        const bool endsItem = i + 1 == groups.size() || groups.at(i + 1).GgID != g.GgID;
        if (startsItem)
            ++items;
        MarkText text;
        text.bold((startsItem ? QString::number(items) + QStringLiteral("．") : QString()) + g.gName + QStringLiteral("："));
        // The length after the heading is the mark to compare with: when body has added nothing
        // the length is unchanged, and no end mark follows the bare heading.
        const qsizetype heading = text.marked().size();
        body(text, g);
        if (text.marked().size() > heading)
            text.text(endsItem ? QStringLiteral("。") : QStringLiteral("；"));
        out.append({kRulesBody, text});
    }
    return items;
}

// ---- 三 the events ------------------------------------------------------------------------

// One event name with the group's variants of it: the name alone for exactly a men's and a
// women's without remarks, else each variant's sex and remark in brackets.
QString rulesEventEntry(const QString &name, const QList<const RulesEvent *> &variants)
{
    // The order of the two variants does not matter. A single men's event fails this test and
    // becomes name + "(男)"; two variants with remarks become name + "(男…，女…)".
    if (variants.size() == 2 && variants[0]->remark.isEmpty() && variants[1]->remark.isEmpty()
        && ((variants[0]->sex == kRulesMen && variants[1]->sex == kRulesWomen)
            || (variants[0]->sex == kRulesWomen && variants[1]->sex == kRulesMen)))
        return name;
    QStringList parts;
    for (const RulesEvent *v : variants)
        parts << v->sex.left(1) + v->remark;
    return name + QLatin1Char('(') + parts.join(QStringLiteral("，")) + QLatin1Char(')');
}

QString rulesGroupEvents(const RulesMeet &meet, const QList<RulesEvent> &events)
{
    // Walks the catalogue rather than the group's events, so every group lists its events in the
    // same order.
    QStringList entries;
    for (const RulesCatalogueName &name : meet.catalogue) {
        // The variants point into the caller's list, which outlives them here; they are used only
        // within this turn of the loop.
        QList<const RulesEvent *> variants;
        for (const RulesEvent &e : events)
            if (e.event == name.event && e.TF == name.TF)
                variants << &e;
        // More than three variants of one name cannot be told apart in a short entry.
        if (variants.isEmpty() || variants.size() > 3)
            continue;
        const QString entry = rulesEventEntry(name.event, variants);
        // One name and kind can stand in the catalogue under two numbers, and would then match the
        // same variants again; the repeated entry is dropped.
        if (!entries.contains(entry))
            entries << entry;
    }
    return entries.join(QStringLiteral("、"));
}

// ---- 四 the entry limits ------------------------------------------------------------------

QString rulesTeamClause(const GroupRow &g)
{
    // In all these limits 0 means none is set. Men 10, women 0 and total 12 give
    // "各队限报男子10人、女子报名人数不限（总人数不超过12人）".
    const int men = g.limit(GroupLimit::LRS0);
    const int women = g.limit(GroupLimit::LRS1);
    const int total = g.limit(GroupLimit::LRS);
    QString text;
    if (men == women) {
        if (men == 0)
            text = QStringLiteral("男女报名人数不限");
        else
            text = (total ? QStringLiteral("各队限报各") : QStringLiteral("各队限报男女各")) + QString::number(men) + QStringLiteral("人");
    } else {
        text = (men ? QStringLiteral("各队限报男子") + QString::number(men) + QStringLiteral("人") : QStringLiteral("各队男子报名人数不限"))
               + QStringLiteral("、")
               + (women ? QStringLiteral("女子") + QString::number(women) + QStringLiteral("人") : QStringLiteral("女子报名人数不限"));
    }
    if (total)
        text += QStringLiteral("（总人数不超过") + QString::number(total) + QStringLiteral("人）");
    return text;
}

QString rulesEventsPerAthlete(int limit)
{
    return limit ? QStringLiteral("限报") + QString::number(limit) + QStringLiteral("个单项") : QStringLiteral("所报单项数不限");
}

QString rulesAthleteClause(const GroupRow &g)
{
    // Equal limits merge into one clause for everyone. Men 2 and women 0 differ, and give
    // "男子限报2个单项、女子所报单项数不限".
    const int men = g.limit(GroupLimit::aLES0);
    const int women = g.limit(GroupLimit::aLES1);
    if (men == women)
        return QStringLiteral("每人") + rulesEventsPerAthlete(men);
    return kRulesMen + rulesEventsPerAthlete(men) + QStringLiteral("、") + kRulesWomen + rulesEventsPerAthlete(women);
}

QString rulesEntriesPerEvent(int limit)
{
    return limit ? QStringLiteral("限报") + QString::number(limit) + QStringLiteral("人") : QStringLiteral("报名人数不限");
}

QString rulesPerEventClause(const GroupRow &g)
{
    // Equal limits are said once for both sexes, two zeros as unlimited entries. Otherwise each
    // sex gets a clause of its own through rulesEntriesPerEvent, where a single 0 again means
    // unlimited.
    const int men = g.limit(GroupLimit::eLRS0);
    const int women = g.limit(GroupLimit::eLRS1);
    if (men == women)
        return QStringLiteral("每个单项")
               + (men ? QStringLiteral("限报男女各") + QString::number(men) + QStringLiteral("人") : QStringLiteral("报名人数不限"));
    return QStringLiteral("每个单项男子") + rulesEntriesPerEvent(men) + QStringLiteral("、每个单项女子") + rulesEntriesPerEvent(women);
}

// The sex a group's selected events all belong to: "男子" or "女子"; "" when it holds events of
// both, a mixed event or none.
QString rulesGroupSex(const QList<RulesEvent> &events)
{
    // Returns at the first event that breaks the rule. A group without events also yields "", so
    // rulesLimitsText gives it the clauses for both sexes.
    QString sex;
    for (const RulesEvent &e : events) {
        if ((e.sex != kRulesMen && e.sex != kRulesWomen) || (!sex.isEmpty() && e.sex != sex))
            return QString();
        sex = e.sex;
    }
    return sex;
}

// The limits of a group of one sex: only that sex's clauses, its word once.
QString rulesOneSexClauses(const GroupRow &g, const QString &sex)
{
    // The caller passes a non-empty result of rulesGroupSex, so whatever is not men is women.
    // Women with a team limit of 8, no total, 2 events each and 3 entries per event give
    // "各队限报女子8人，每人限报2个单项，每个单项限报3人".
    const bool men = sex == kRulesMen;
    const int team = g.limit(men ? GroupLimit::LRS0 : GroupLimit::LRS1);
    const int perAthlete = g.limit(men ? GroupLimit::aLES0 : GroupLimit::aLES1);
    const int perEvent = g.limit(men ? GroupLimit::eLRS0 : GroupLimit::eLRS1);
    const int total = g.limit(GroupLimit::LRS);
    QString text = team ? QStringLiteral("各队限报") + sex + QString::number(team) + QStringLiteral("人")
                        : QStringLiteral("各队") + sex + QStringLiteral("报名人数不限");
    if (total)
        text += QStringLiteral("（总人数不超过") + QString::number(total) + QStringLiteral("人）");
    return text + QStringLiteral("，每人") + rulesEventsPerAthlete(perAthlete) + QStringLiteral("，每个单项")
           + rulesEntriesPerEvent(perEvent);
}

// An event's own limit after its sex and name, in words, for every form the events window and
// older meets store: "n" (athletes), "T-M" (T teams of M members), "T-" (T teams; the members
// are the group's), a mixed event's "total,men,women" with the total "n", "T-M", "T-" or "-"
// (none) and either part possibly empty. A number of 0 sets nothing, as it does for the
// entries; a team form without its number of teams is one team, as the entry form reads it.
// "" when the text sets nothing the entries would read.
QString rulesOwnLimit(const QString &stored)
{
    // Splitting keeps empty parts and returns at least one, so at(0) below holds even for an empty
    // text, and ",2,3" keeps its men's and women's numbers in places 1 and 2.
    const QStringList parts = stored.split(QLatin1Char(','));
    // The leading whole number of a part, when it is above 0.
    const auto positive = [](const QString &text) -> std::optional<int> {
        const QString t = text.trimmed();
        // Nine digits at most keep the number within an int. Reading stops at the first other
        // character, so "12人" gives 12, while "人" gives no digits, hence 0 and no value.
        qsizetype digits = 0;
        while (digits < t.size() && digits < 9 && t.at(digits).isDigit())
            ++digits;
        const int n = t.left(digits).toInt();
        return n > 0 ? std::optional<int>(n) : std::nullopt;
    };
    const QString head = parts.at(0).trimmed();
    const qsizetype dash = head.indexOf(QLatin1Char('-'));
    // A dash in first place makes no team form: "-" means there is no total, and "-5" is read as a
    // total of 5. Only text before the dash turns the number after it into members of a team.
    const bool teamForm = dash > 0;
    const std::optional<int> total = positive(dash >= 0 ? head.mid(dash + 1) : head);
    const std::optional<int> men = parts.size() > 1 ? positive(parts.at(1)) : std::nullopt;
    const std::optional<int> women = parts.size() > 2 ? positive(parts.at(2)) : std::nullopt;
    const auto person = [](const char *sex, int n) { return QString::fromUtf8(sex) + QStringLiteral("不超过%1人").arg(n); };
    QStringList bySex;
    if (men)
        bySex << person("男", *men);
    if (women)
        bySex << person("女", *women);
    const QString sexes = bySex.join(QStringLiteral("，"));
    // Decided by the commas alone, even when the parts after them are empty; it selects the
    // wording for men and women together.
    const bool mixed = parts.size() > 1;

    if (teamForm) {
        // "2-4" gives "每个参赛单位限报2队(每队限报4人)" and "2-" ends after the teams. "1-4,2,2" gives
        // "每个参赛单位限报1队(每队男女共4人：男不超过2人，女不超过2人)". A team count of 0 falls back to 1.
        const int teams = positive(head.left(dash)).value_or(1);
        QString members;
        if (total)
            members = (mixed ? QStringLiteral("每队男女共%1人") : QStringLiteral("每队限报%1人")).arg(*total)
                      + (sexes.isEmpty() ? QString() : QStringLiteral("：") + sexes);
        else if (!sexes.isEmpty())
            members = QStringLiteral("每队") + sexes;
        return QStringLiteral("每个参赛单位限报%1队").arg(teams) + (members.isEmpty() ? QString() : QLatin1Char('(') + members + QLatin1Char(')'));
    }
    // "3" gives "限报3人"; "6,3,3" goes on to the next case and gives "每个参赛单位限报6人(男不超过3人，女不超过3人)".
    if (total && !mixed)
        return QStringLiteral("限报%1人").arg(*total);
    if (total)
        return QStringLiteral("每个参赛单位限报%1人").arg(*total) + (sexes.isEmpty() ? QString() : QLatin1Char('(') + sexes + QLatin1Char(')'));
    // No total of its own: the men's and women's parts alone.
    QStringList own;
    // ",2,3" gives "每个参赛单位限报男子2人、女子3人". With neither part above 0 the list stays empty, and the ""
    // returned tells rulesLimitsText to leave the event out.
    if (men)
        own << kRulesMen + QString::number(*men) + QStringLiteral("人");
    if (women)
        own << kRulesWomen + QString::number(*women) + QStringLiteral("人");
    return own.isEmpty() ? QString() : QStringLiteral("每个参赛单位限报") + own.join(QStringLiteral("、"));
}

QString rulesLimitsText(const GroupRow &g, const QList<RulesEvent> &events)
{
    // A group whose events are all of one sex is spoken of in that sex's clauses alone.
    const QString sex = rulesGroupSex(events);
    QString text = !sex.isEmpty() ? rulesOneSexClauses(g, sex)
                                  : rulesTeamClause(g) + QStringLiteral("，") + rulesAthleteClause(g) + QStringLiteral("，")
                                        + rulesPerEventClause(g);
    // The general limits come first, then the exceptions of single events, then the events open to
    // concurrent entry. Each of the last two parts brings its own "；", so an absent one leaves no
    // stray mark.
    QStringList own;
    QStringList concurrent;
    for (const RulesEvent &e : events) {
        if (const QString limit = rulesOwnLimit(e.eaLRS); !limit.isEmpty())
            own << e.caption() + limit;
        if (e.re)
            concurrent << e.caption();
    }
    if (!own.isEmpty())
        text += QStringLiteral("；") + own.join(QStringLiteral("，"));
    if (!concurrent.isEmpty())
        text += QStringLiteral("；") + concurrent.join(QStringLiteral("，")) + QStringLiteral("等项目可兼报");
    return text;
}

// ---- 五 the round systems -----------------------------------------------------------------

bool rulesOldRoundSystem(const QString &rounds)
{
    // The two stored placeholders that name no round system. FillOldRoundSystems uses this test to
    // find the rows to replace, and rulesRoundSystems to pass over them.
    return rounds == QStringLiteral("-1") || rounds == QStringLiteral("0");
}

void rulesRoundSystems(const RulesMeet &meet, QList<RulesParagraph> &out)
{
    // The events are gathered from a hash, whose order is not fixed; the sort by catalogue order
    // and then evID makes the text the same on each run. Entries with equal evID come from one
    // catalogue row, so their order makes no difference.
    QList<const RulesEvent *> events;
    for (const QList<RulesEvent> &list : meet.events)
        for (const RulesEvent &e : list)
            events << &e;
    std::stable_sort(events.begin(), events.end(), [](const RulesEvent *a, const RulesEvent *b) {
        return a->order != b->order ? a->order < b->order : a->evID < b->evID;
    });
    // systems keeps the order of first appearance, which the hash of names alone would lose. A
    // name is listed once per system, however many groups and sexes hold the event.
    QStringList systems;
    QHash<QString, QStringList> names;
    for (const RulesEvent *e : events) {
        if (e->rounds.isEmpty() || e->rounds == kRulesFinal || rulesOldRoundSystem(e->rounds))
            continue;
        if (!systems.contains(e->rounds))
            systems << e->rounds;
        QStringList &list = names[e->rounds];
        if (!list.contains(e->event))
            list << e->event;
    }
    out.append({kRulesBody, MarkText(QStringLiteral("1．采用中国田协审定的最新田径规则")
                                     + (systems.isEmpty() ? QStringLiteral("。") : QStringLiteral("；")))});
    // Item 1 is the fixed sentence above, so the first system gets number 2. That sentence ends in
    // "；" only when such items follow, and the last of them closes with the full stop.
    for (qsizetype i = 0; i < systems.size(); ++i)
        out.append({kRulesBody, MarkText(QString::number(i + 2) + QStringLiteral("．") + names.value(systems[i]).join(QStringLiteral("、"))
                                         + QStringLiteral("：采用") + systems[i] + QStringLiteral("制")
                                         + (i + 1 == systems.size() ? QStringLiteral("。") : QStringLiteral("；")))});
}

// ---- 六 placing, points and bonuses -------------------------------------------------------

// The places admitted and scored with their points; how they shrink and when the event is
// cancelled when few enter.
QString rulesPlacing(const AdmissionRule &rule, const QString &points)
{
    // n2 = 0 means the places do not shrink, and an n3 of 0 or 1 gives no cancelling clause. With
    // n1 = 8, n2 = 1, n5 = 9 and n3 = 3 the text admits 8 places, one fewer below 9 entrants, and
    // cancels below 3.
    if (rule.n1 <= 0)
        return QStringLiteral("只比赛排名次不计名次分");
    QString text = QStringLiteral("录取前%1名，按").arg(rule.n1) + points + QStringLiteral("计分");
    if (rule.n2 > 0)
        text += QStringLiteral("，参赛不足%1人(队)递减%2名录取").arg(rule.n5).arg(rule.n2);
    if (rule.n3 > 1)
        text += QStringLiteral("，参赛不足%1人(队)则取消比赛").arg(rule.n3);
    return text;
}

QString rulesCaptions(const QList<const RulesEvent *> &events)
{
    QStringList captions;
    for (const RulesEvent *e : events)
        captions << e->caption();
    return captions.join(QStringLiteral("、"));
}

bool rulesSameMultiplier(double a, double b)
{
    // The multipliers are floating-point numbers, so equality is taken within a small tolerance
    // instead of bit by bit.
    return qAbs(a - b) < 1e-9;
}

// The events scored by a multiplier of their own, grouped by it in ascending order, and the
// events with points of their own, grouped by multiplier and rule: one clause per group.
void rulesEventClauses(const QList<RulesEvent> &events, QList<std::function<void(MarkText &)>> &clauses)
{
    // An event goes into one list at most. With a rule of its own it goes to ownRules whatever its
    // multiplier; without either it gets no clause, as the group's general placing covers it.
    QList<const RulesEvent *> multiplied;
    QList<std::pair<const RulesEvent *, AdmissionRule>> ownRules;
    for (const RulesEvent &e : events) {
        if (const std::optional<AdmissionRule> rule = AdmissionRule::fromEventText(e.epScore))
            ownRules.append({&e, *rule});
        else if (!rulesSameMultiplier(e.jfBS, 1))
            multiplied << &e;
    }
    std::stable_sort(multiplied.begin(), multiplied.end(),
                     [](const RulesEvent *a, const RulesEvent *b) { return a->jfBS < b->jfBS; });
    // The sort has put equal multipliers side by side, so one pass collects each group. The inner
    // loop moves i on, which is why the outer one has no step.
    for (qsizetype i = 0; i < multiplied.size();) {
        QList<const RulesEvent *> same;
        const double factor = multiplied[i]->jfBS;
        while (i < multiplied.size() && rulesSameMultiplier(multiplied[i]->jfBS, factor))
            same << multiplied[i++];
        // The clause runs later, when these locals are gone, so the list and the factor are
        // captured by value. The pointers in the list still need the events themselves to be alive
        // by then.
        clauses.append([same, factor](MarkText &text) {
            text.bold(rulesCaptions(same)).text(QStringLiteral("按")).bold(rulesNumber(factor)).text(QStringLiteral("倍计名次得分"));
        });
    }
    // Multiplier first, then the rule's text, so that events which share both stand together for
    // the grouping below. Rules are compared as stored text and not by meaning.
    std::stable_sort(ownRules.begin(), ownRules.end(), [](const auto &a, const auto &b) {
        if (!rulesSameMultiplier(a.first->jfBS, b.first->jfBS))
            return a.first->jfBS < b.first->jfBS;
        return a.first->epScore < b.first->epScore;
    });
    for (qsizetype i = 0; i < ownRules.size();) {
        QList<const RulesEvent *> same;
        const RulesEvent *head = ownRules[i].first;
        const AdmissionRule rule = ownRules[i].second;
        while (i < ownRules.size() && rulesSameMultiplier(ownRules[i].first->jfBS, head->jfBS)
               && ownRules[i].first->epScore == head->epScore)
            same << ownRules[i++].first;
        // The points are printed with the multiplier already applied: 9, 7, 6 at a multiplier of 2
        // become "18、14、12". No separate multiplier clause is written for these events.
        QStringList points;
        for (const double p : rule.points)
            points << rulesNumber(p * head->jfBS);
        const QString placing = rulesPlacing(rule, points.join(QStringLiteral("、")));
        clauses.append([same, placing](MarkText &text) { text.bold(rulesCaptions(same)).text(placing); });
    }
}

void rulesRecordClause(const RecordScoring &scoring, const QList<RulesRecord> &records, MarkText &text)
{
    for (qsizetype i = 0; i < records.size(); ++i) {
        const RulesRecord &r = records.at(i);
        text.text((i ? QStringLiteral("、破") : QStringLiteral("破")) + r.name);
        if (!r.code.isEmpty())
            text.text(QStringLiteral("(")).bold(r.code).text(QStringLiteral(")"));
        if (!scoring.doublePoints)
            text.text(QStringLiteral("加") + rulesNumber(r.addp) + QStringLiteral("分"));
    }
    // Doubling replaces the points per record, so the loop above has named none, and the return
    // skips the sentences on repeated breaks and on teams, which speak of added points.
    if (scoring.doublePoints) {
        text.text(QStringLiteral("，双倍计名次分"));
        return;
    }
    text.text(QStringLiteral("，同一运动员/队多次破同一项目纪录时，")
              + (scoring.everyBreak ? QStringLiteral("多次加破纪录分") : QStringLiteral("只加一次最高分")));
    if (scoring.teamTwice)
        text.text(QStringLiteral("（")).bold(QStringLiteral("团体项目破纪录时，双倍加破纪录分")).text(QStringLiteral("）"));
}

void rulesGradeClause(RepeatMode mode, const QList<RulesGrade> &grades, MarkText &text)
{
    for (qsizetype i = 0; i < grades.size(); ++i) {
        const RulesGrade &g = grades.at(i);
        text.text((i ? QStringLiteral("、达") : QStringLiteral("达")) + g.remark);
        if (!g.code.isEmpty())
            text.text(QStringLiteral("(")).bold(g.code).text(QStringLiteral(")"));
        text.text(QStringLiteral("加") + rulesNumber(g.adds) + QStringLiteral("分"));
    }
    // Settles what several grades reached in one event are worth; the wording depends on the mode
    // alone and not on the grades listed before it.
    switch (mode) {
    case RepeatMode::NoBonus: text.text(QStringLiteral("，达等级不加分")); break;
    case RepeatMode::HighestOnly: text.text(QStringLiteral("，同一运动员同一项目多次达等级时只加一次最高分")); break;
    case RepeatMode::Every: text.text(QStringLiteral("，同一运动员同一项目多次达等级时累计加分")); break;
    }
}

RepeatMode rulesGradeMode(const RulesMeet &meet, int gID)
{
    // A group without its mode row counts the highest bonus once, as the groups window gives it.
    const int adds = qRound(meet.gradeModes.value(gID, 1));
    return adds == 0 ? RepeatMode::NoBonus : adds == 1 ? RepeatMode::HighestOnly : RepeatMode::Every;
}

void rulesScoringText(const RulesMeet &meet, const GroupRow &g, MarkText &text)
{
    // Clauses are collected as functions before anything is written, so "；" is set only between
    // those that exist, and each can still mix bold and plain text.
    QList<std::function<void(MarkText &)>> clauses;
    // When the group's text does not parse as a rule it is printed as stored, and an empty one
    // gives no clause. The points come from pScore as text, without any event's multiplier.
    if (const std::optional<AdmissionRule> rule = AdmissionRule::fromGroup(g.FDC, QString())) {
        const QString placing = rulesPlacing(*rule, g.pScore.trimmed());
        clauses.append([placing](MarkText &t) { t.text(placing); });
    } else if (const QString stored = g.FDC.trimmed(); !stored.isEmpty()) {
        clauses.append([stored](MarkText &t) { t.text(stored); });
    }
    // value() returns a copy that shares its storage with the list in meet.events. The clauses
    // keep pointers into that storage, so the events in meet must stay unchanged until the loop at
    // the end has run them.
    rulesEventClauses(meet.events.value(g.gID), clauses);
    const QList<RulesRecord> records = meet.records.value(g.gID);
    // meet may be captured by reference because the clauses run before this function returns.
    if (!records.isEmpty())
        clauses.append([&meet, records](MarkText &t) { rulesRecordClause(meet.scoring, records, t); });
    const QList<RulesGrade> grades = meet.grades.value(g.gID);
    if (!grades.isEmpty()) {
        const RepeatMode mode = rulesGradeMode(meet, g.gID);
        clauses.append([mode, grades](MarkText &t) { rulesGradeClause(mode, grades, t); });
    }
    for (qsizetype i = 0; i < clauses.size(); ++i) {
        if (i)
            text.text(QStringLiteral("；"));
        clauses[i](text);
    }
}

void rulesTitle(QList<RulesParagraph> &out, const QString &text)
{
    out.append({kRulesTitle, MarkText(text)});
}

} // namespace

// Replaces each placeholder in the catalogue by the first real system, in evID order, among
// entries with the same last two digits and kind, or by "决赛" when there is none. If 105 holds "0"
// and 205 of the same kind a real system, 105 takes that of 205.
bool FillOldRoundSystems(DataAccess &da, QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT evID, TF, rounds FROM tb_evID ORDER BY evID"));
    if (!rs)
        return failWith(error, da.lastError().text());
    // The first real round system of each event number and kind.
    QHash<QString, QString> real;
    // Updates wait until the whole catalogue is read, as the system an old row needs may stand in
    // a later row.
    QList<std::pair<int, QString>> old;
    for (; !rs->Eof(); rs->MoveNext()) {
        const int evID = rs->value(0).toInt();
        const QString key = QString::number(evID % 100) + QLatin1Char('|') + rs->text(1).trimmed();
        const QString rounds = rs->text(2).trimmed();
        if (rulesOldRoundSystem(rounds))
            old.append({evID, key});
        else if (!rounds.isEmpty() && !real.contains(key))
            real.insert(key, rounds);
    }
    // A catalogue without placeholders is left untouched, so repeated runs write nothing.
    if (old.isEmpty())
        return true;
    // The results of the single updates are not tested in the loop; finish() reports whether the
    // batch went through.
    SqlBatch batch(da);
    for (const auto &[evID, key] : old)
        da.ExecSql(QStringLiteral("UPDATE tb_evID SET rounds = :rounds WHERE evID = :evID"), {}, {},
                   {{QStringLiteral("rounds"), real.value(key, kRulesFinal)}, {QStringLiteral("evID"), evID}});
    if (!batch.finish())
        return failWith(error, batch.error().text());
    return true;
}

std::optional<QList<RulesParagraph>> BuildRulesParagraphs(DataAccess &da, const QString &meetName, const QDate &today,
                                                          QString *error)
{
    // Must come before the read, since rulesReadEvents takes the round systems from the catalogue
    // this call updates. From the completed read on, nothing below can fail.
    if (!FillOldRoundSystems(da, error))
        return std::nullopt;
    const std::optional<RulesMeet> read = rulesReadMeet(da, error);
    if (!read)
        return std::nullopt;
    const RulesMeet &meet = *read;

    QList<RulesParagraph> out;
    out.append({QStringLiteral("gcgName"), MarkText(meetName)});
    out.append({QStringLiteral("标题1"), MarkText(QStringLiteral("竞赛规程"))});
    out.append({kRulesBody, MarkText(QStringLiteral("序言(序言须自行修改！以下内容请认真检查，并根据具体情况补充、修改！)"))});

    // An empty date is left out, so a meet with one date shows it without the "～".
    QStringList days;
    for (const QString &stored : {meet.dateS, meet.dateE})
        if (!stored.trimmed().isEmpty())
            days << rulesDate(stored);
    rulesTitle(out, QStringLiteral("一、比赛日期：") + days.join(QStringLiteral("～")));
    rulesTitle(out, QStringLiteral("二、竞赛地点：") + meet.place.trimmed());

    rulesTitle(out, QStringLiteral("三、竞赛分组、项目设置："));
    // A group without events leaves its heading standing alone, and rulesGroupItems then sets no
    // end mark.
    rulesGroupItems(meet.groups, out, [&meet](MarkText &text, const GroupRow &g) {
        text.text(rulesGroupEvents(meet, meet.events.value(g.gID)));
    });

    rulesTitle(out, QStringLiteral("四、参赛办法："));
    rulesGroupItems(meet.groups, out, [&meet](MarkText &text, const GroupRow &g) {
        text.text(rulesLimitsText(g, meet.events.value(g.gID)));
    });

    rulesTitle(out, QStringLiteral("五、竞赛规则："));
    rulesRoundSystems(meet, out);

    rulesTitle(out, QStringLiteral("六、录取名次与计分、奖励办法："));
    // The count numbers the closing item on team totals, which follows the groups: three items
    // make it "4．", and no groups at all "1．".
    const int items = rulesGroupItems(meet.groups, out, [&meet](MarkText &text, const GroupRow &g) {
        rulesScoringText(meet, g, text);
    });
    out.append({kRulesBody, MarkText().bold(QString::number(items + 1)
                                            + QStringLiteral("．团体总分以各项得分之和排名，若总分相同时，破纪录人(或队)次多者列前"
                                                             "（且破高级别纪录多者列前），再相同第一名多者列前...以此类推。"))});

    rulesTitle(out, QStringLiteral("七、报名办法："));
    out.append({kRulesBody, MarkText().bold(QStringLiteral("1．报名截止日期：")).text(rulesDate(meet.dateBM))});
    out.append({kRulesBody, MarkText().bold(QStringLiteral("2．报名办法：")).text(QStringLiteral("请自行补充"))});

    rulesTitle(out, QStringLiteral("八、注意事项："));
    out.append({kRulesBody, MarkText(QStringLiteral("1．未尽事宜另行通知；"))});
    out.append({kRulesBody, MarkText(QStringLiteral("2．本竞赛规程最终解释权归运动会组委会。"))});

    out.append({kRulesSign, MarkText(meetName + QStringLiteral("组委会"))});
    out.append({kRulesSign, MarkText(rulesDateText(today))});
    return out;
}

// Does no reading and reports no failure; the paragraphs are complete when it is called and keep
// their order and styles.
void WriteRulesDocument(MarkupWriter &out, const QString &meetName, const QList<RulesParagraph> &paragraphs)
{
    out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("竞赛规程")}}.append(PaperAttr(QStringLiteral("A4"), meetName)));
    for (const RulesParagraph &p : paragraphs)
        out.paragraph(p.text, p.style);
}

QString rulesDocTarget(const AppContext &ctx)
{
    return ctx.AppPath + QStringLiteral("/秩序册/") + captionFileName(QString(), ctx.CurGameName, QStringLiteral("-竞赛规程.DOCX"));
}

bool MakeRulesDocument(AppContext &ctx, DocBridge &bridge, DataAccess &da, const QDate &today, QString *error)
{
    // The folder is made first, as the document is to be saved there; mkpath also succeeds when it
    // already exists.
    const QString target = rulesDocTarget(ctx);
    if (!QDir().mkpath(QFileInfo(target).path()))
        return failWith(error, QStringLiteral("无法创建文件夹：") + QFileInfo(target).path());
    // The paragraphs are built in full before the first call on the writer, so a failed read puts
    // nothing into the document. Its reason goes into why, the callback's own error argument.
    return MakeMarkupDocument(ctx, bridge, QStringLiteral("竞赛规程"), target, 1, [&](MarkupWriter &out, QString *why) {
        const std::optional<QList<RulesParagraph>> paragraphs = BuildRulesParagraphs(da, ctx.CurGameName, today, why);
        if (!paragraphs)
            return false;
        WriteRulesDocument(out, ctx.CurGameName, *paragraphs);
        return true;
    }, error);
}
