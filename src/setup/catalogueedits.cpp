/*
 * Checks and writes the edits of the event catalogue (tb_evID), where an event is a number within
 * a kind and its sex variants are up to three rows. Names and numbers are checked before a write,
 * while most edits address the three evIDs with one statement. Steps that could spoil results
 * already typed first collect the rounds they touch in a TypedReach and put them to a TypedGuard;
 * after that the user is asked where entries would be lost, and the statements then run as one
 * batch through the guard. A false result means that nothing was changed, because the step was
 * refused, declined, needless or failed.
 */
#include "setup/catalogueedits.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "meetdb/rules/resultmask.h"
#include "setup/eventreach.h"

namespace EventCatalogue {

namespace {

const QString kCatalogueEditTitle = QStringLiteral("提示");

// The variants stand in the order of the sex index (0 men, 1 women, 2 mixed), ready for an SQL IN
// list; a variant without a row simply matches nothing.
QString variantList(const EventKind &kind, int number)
{
    return QStringLiteral("%1, %2, %3").arg(kind.evID(number, 0)).arg(kind.evID(number, 1)).arg(kind.evID(number, 2));
}

// The group tables' keys of the variants: 1000 + evID.
QString groupEventList(const EventKind &kind, int number)
{
    return QStringLiteral("%1, %2, %3")
        .arg(1000 + kind.evID(number, 0)).arg(1000 + kind.evID(number, 1)).arg(1000 + kind.evID(number, 2));
}

QString variantWhere(const EventKind &kind, int number)
{
    // The leading blank and the closed bracket let this follow a table name or a SET clause
    // directly, and let callers append an AND or an ORDER BY.
    return QStringLiteral(" WHERE evID IN (") + variantList(kind, number) + QStringLiteral(")");
}

// A read or write that failed, shown with the database's reason; always false.
bool catalogueFailed(DataAccess &da, const QString &headline)
{
    // The reason comes from lastError(), so callers come here straight from the failed call,
    // before anything else runs on da.
    MsgBoxEx(headline + MsgBr2 + da.lastError().text(), MsgCritical, kCatalogueEditTitle);
    return false;
}

// A batch that failed: rolled back already; the user sees why.
bool catalogueBatchFailed(DataAccess &da)
{
    return catalogueFailed(da, QStringLiteral("修改未能保存，已全部撤销！"));
}

// A step that could not be written (its batch rolled back): the user sees why.
bool catalogueNotWritten(const QString &why)
{
    MsgBoxEx(QStringLiteral("修改未能保存，已全部撤销！") + MsgBr2 + why, MsgCritical, kCatalogueEditTitle);
    return false;
}

// The guard did not let the step go: refused or declined (its box was the answer), or the
// meet could not be read (why).
bool catalogueGuardFailed(const QString &why)
{
    return why.isEmpty() ? false : catalogueNotWritten(why);
}

// The rows of every group that stand on the event number's sex variants (1000 + evID), and for
// a combined event its sub-event rounds: what deleting or renumbering the number moves.
bool reachVariants(DataAccess &da, TypedReach &reach, const EventKind &kind, int number, QString *why)
{
    for (int i = 0; i < 3; ++i) {
        reach.rows({.eventID = 1000 + kind.evID(number, i)});
        if (kind.isCombined() && !reachSubEventRounds(da, reach, kind.evID(number, i), std::nullopt, why))
            return false;
    }
    return true;
}

// Runs statements in order inside an open batch; false at the first failure.
bool catalogueRunAll(DataAccess &da, const QStringList &statements)
{
    // Stopping at once keeps a later statement from working on rows that an earlier one should
    // have moved or removed. Undoing the earlier ones is left to the batch around the call.
    for (const QString &sql : statements)
        if (!da.ExecSql(sql))
            return false;
    return true;
}

bool endsInCombinedSuffix(const QString &name)
{
    // These endings tell combined events from the others by name: checkName demands one of them
    // for a combined event and refuses them all for track and field events.
    return name.endsWith(QStringLiteral("全能")) || name.endsWith(QStringLiteral("项群"))
           || name.endsWith(QStringLiteral("专项"));
}

bool variantInUse(DataAccess &da, int evID)
{
    // Each call fetches the whole set of used events, so a caller that asks about several
    // variants, as deleteEvent does, should fetch the set once instead.
    return eventsInUse(da).contains(evID);
}

// One column of rows to reshape: where the values are and which rows.
struct ReshapeTarget {
    QString table;
    QString column;
    QString where;
};

// A new value held between the reading and the writing pass of changeResultFormat; the rowid finds
// its row again without relying on the table's own key.
struct ReshapedValue {
    qint64 rowid = 0;
    QString value;
};

} // namespace

QString cleanEventName(const QString &typed)
{
    QString name = typed;
    // The star and both cases of the letter x become the multiplication sign, so 4*100, 4x100 and
    // 4X100 give one name. checkName compares names exactly and would otherwise miss such
    // duplicates.
    name.replace(QLatin1Char('*'), QChar(0x00D7));
    name.replace(QLatin1Char('x'), QChar(0x00D7));
    name.replace(QLatin1Char('X'), QChar(0x00D7));
    return CleanText(name, QString(), true, 2);
}

QString cleanRemark(const QString &typed)
{
    QString remark = typed;
    // The pair has to go before the single characters: "a\r\nb" becomes "a,b", while replacing \n
    // and \r one by one would give "a,,b".
    remark.replace(QStringLiteral("\r\n"), QStringLiteral(","));
    remark.replace(QLatin1Char('\n'), QLatin1Char(','));
    remark.replace(QLatin1Char('\r'), QLatin1Char(','));
    return CleanText(remark, QString(), true, 1);
}

// Cleans the typed name and tests it against the rules for its kind, showing a box for a rule it
// breaks. The result carries the cleaned name, which is the one to store, whether it was accepted,
// and the indexes in rows of hidden namesakes that the user wants shown again.
NameCheck checkName(const EventKind &kind, const QString &typed, bool onAddLine, const QList<ShownName> &rows)
{
    NameCheck check;
    check.name = cleanEventName(typed);
    const QString &name = check.name;
    // A name that is too long is noted rather than returned at once, so the rules below still get
    // to show their own boxes; the note then withholds acceptance at the end.
    bool refused = false;
    if (cp936Length(name) > kNameStoredBytes) {
        MsgBoxEx(QStringLiteral("项目名最多9个汉字（18个英文字符）") + MsgBr2 + QStringLiteral("请修改项目名"), MsgInformation,
                 kCatalogueEditTitle);
        refused = true;
    }
    if (onAddLine) {
        // An empty add line is no error: it is accepted before the ending rules are reached, so an
        // accepted name can be empty here, whereas an existing row must keep a name.
        if (name.isEmpty()) {
            check.accepted = !refused;
            return check;
        }
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].name != name)
                continue;
            const QString exists = QStringLiteral("项目：") + name + QStringLiteral(" 已经存在！不能添加该项目！");
            QList<int> hidden;
            // The search can start at i because that is the first row with this name. If rows 2
            // and 5 share it and row 5 is hidden, the list is {5} and the user is asked whether to
            // show it.
            for (int j = i; j < rows.size(); ++j)
                if (rows[j].hidden && rows[j].name == name)
                    hidden.append(j);
            if (hidden.isEmpty()) {
                MsgBoxEx(exists, MsgInformation, kCatalogueEditTitle);
            } else if (MsgBoxEx(exists + MsgBr2 + QStringLiteral("只是该项目隐藏而已，是否显示该项目？"), MsgYesNo | MsgQuestion,
                                kCatalogueEditTitle)
                       == MsgYes) {
                check.rowsToShow = hidden;
            }
            return check;
        }
    }
    if (!kind.isCombined() && endsInCombinedSuffix(name)) {
        MsgBoxEx(QStringLiteral("径赛、田赛项目的名称不能以“全能/项群/专项”结尾！"), MsgInformation, kCatalogueEditTitle);
        return check;
    }
    if (kind.isCombined() && !endsInCombinedSuffix(name)) {
        MsgBoxEx(QStringLiteral("全能 项目的名称必须以“全能/项群/专项”二字结尾！"), MsgInformation, kCatalogueEditTitle);
        return check;
    }
    if (!onAddLine && name.isEmpty()) {
        MsgBoxEx(QStringLiteral("项目名称不能为空！"), MsgInformation, kCatalogueEditTitle);
        return check;
    }
    check.accepted = !refused;
    return check;
}

bool checkNonZero(const QString &columnTitle, const QString &typed)
{
    // toInt() gives 0 for text that is not a whole number, so an empty cell, "abc" and "2.5" are
    // refused along with "0"; a negative number passes.
    if (typed.trimmed().toInt() != 0)
        return true;
    // Column titles may be broken over several lines; the breaks are removed so that the title
    // reads as one phrase in the box.
    QString title = columnTitle;
    title.remove(QLatin1Char('\r'));
    title.remove(QLatin1Char('\n'));
    MsgBoxEx(QStringLiteral("【") + title + QStringLiteral("】 不能设置为 0 ！"), MsgInformation, kCatalogueEditTitle);
    return false;
}

// A new event starts as its men's variant alone, already offered, with a final only and no round
// rule (rdGID -1). The women's and mixed rows come into being when offerVariant is called for
// them. The heat size starts at 8 for track events and at 100 for the other kinds.
bool addEvent(DataAccess &da, const EventKind &kind, int number, const QString &name)
{
    const bool ok = da.ExecSql(
        QStringLiteral("INSERT INTO tb_evID (evID, sex, TF, event, RF, MpG, NpG, rounds, rdGID, sel, BZ, mltperson, RpT,"
                       " bm, zdCS, remark) VALUES (:evID, '男子', :tf, :name, :rf, 5, :npg, '决赛', -1, 1, 0, 0, 0, 0, 0, '')"),
        {}, {},
        {{QStringLiteral("evID"), kind.evID(number, 0)},
         {QStringLiteral("tf"), kind.kindText},
         {QStringLiteral("name"), name},
         {QStringLiteral("rf"), kind.isCombined() ? QStringLiteral("####") : QStringLiteral("##.##")},
         {QStringLiteral("npg"), kind == EventKind::track() ? 8 : 100}});
    if (!ok)
        catalogueFailed(da, QStringLiteral("项目未能添加！"));
    return ok;
}

namespace {

// The ranking direction decides every place, mark and point worked out from the results typed
// (and the points a sub-event looks up, the records and grades they reach): once a round of
// the event has run in any group it stays as it was.
bool mayReverse(DataAccess &da, const EventKind &kind, int number, int reversed)
{
    const std::optional<QStringList> shown = queryTexts(
        da, QStringLiteral("SELECT IFNULL(event, '') || '|' || IFNULL(TF, '') FROM tb_evID") + variantWhere(kind, number)
                + QStringLiteral(" AND IFNULL(bm, 0) <> :bm ORDER BY evID"),
        {{QStringLiteral("bm"), reversed}});
    if (!shown)
        return catalogueFailed(da, QStringLiteral("无法读取项目！"));
    // The query returns just the variants whose direction would really change, counting a null bm
    // as 0. With none of them there is nothing to protect, so the guard is not asked.
    if (shown->isEmpty())
        return true;
    const QString name = shown->first().section(QLatin1Char('|'), 0, 0);
    const QString word = shown->first().section(QLatin1Char('|'), 1) == QStringLiteral("径赛") ? QStringLiteral("比慢")
                                                                                                : QStringLiteral("比小");
    TypedReach reach;
    for (int i = 0; i < 3; ++i)
        reach.rows({.eventID = 1000 + kind.evID(number, i)});
    TypedStep step;
    step.what = QStringLiteral("修改项目【") + name + QStringLiteral("】的") + word;
    step.rule = TypedRule::Refuse;
    step.refusal = [name, word](const TypedTouch &) {
        return QStringLiteral("项目：") + name + QStringLiteral(" 已有成绩录入，不能修改“") + word + QStringLiteral("”！") + MsgBr2
               + QStringLiteral("各赛次的名次、录取、得分（含全能子项的查分）都已按现在的排序得出。") + MsgBr2
               + QStringLiteral("以下成绩已录入：");
    };
    QString why;
    TypedGuard guard(da, reach, step);
    // The guard is used for its verdict only; the write itself follows in setDefinition as a
    // statement of its own.
    return guard.goesAhead(&why) || catalogueGuardFailed(why);
}

} // namespace

// Writes one field into all variants of the event at once, so that the men's, women's and mixed
// rows keep the same definition.
bool setDefinition(DataAccess &da, const EventKind &kind, int number, DefinitionField field, const QVariant &value)
{
    if (field == DefinitionField::Reversed && !mayReverse(da, kind, number, value.toInt()))
        return false;
    // A column name cannot be bound as an SQL parameter, so it is put into the text, but it comes
    // from this fixed list; the typed value is bound.
    QString column;
    switch (field) {
    case DefinitionField::Name: column = QStringLiteral("event"); break;
    case DefinitionField::Minutes: column = QStringLiteral("MpG"); break;
    case DefinitionField::HeatSize: column = QStringLiteral("NpG"); break;
    case DefinitionField::Remark: column = QStringLiteral("remark"); break;
    case DefinitionField::Members: column = QStringLiteral("RpT"); break;
    case DefinitionField::Reversed: column = QStringLiteral("bm"); break;
    }
    const bool ok = da.ExecSql(QStringLiteral("UPDATE tb_evID SET ") + column + QStringLiteral(" = :value")
                                   + variantWhere(kind, number),
                               {}, {}, {{QStringLiteral("value"), value}});
    if (!ok)
        catalogueFailed(da, QStringLiteral("修改未能保存！"));
    return ok;
}

bool setRoundScheme(DataAccess &da, const EventKind &kind, int number, const RoundSchemeChoice &choice)
{
    // This choice writes nothing and shows no box, so the caller gets false without a message.
    if (choice.data == -2)
        return false;
    // The text and the rule number are written together. A positive data is kept as the rule, so 7
    // stores rdGID 7, while 0 or a negative number stores -1, the value addEvent starts with.
    const bool ok = da.ExecSql(QStringLiteral("UPDATE tb_evID SET rounds = :rounds, rdGID = :rdGID") + variantWhere(kind, number),
                               {}, {},
                               {{QStringLiteral("rounds"), choice.text},
                                {QStringLiteral("rdGID"), choice.data > 0 ? choice.data : -1}});
    if (!ok)
        catalogueFailed(da, QStringLiteral("修改未能保存！"));
    return ok;
}

// Offers one sex variant with the definition of its grid row. The insert creates the row if it is
// missing and is ignored otherwise, and the update then fills either one, so a variant that was
// withdrawn earlier comes back with the current definition but keeps its own round rule. A
// definition marked standard is stored with bm 0, whatever its reversed flag says.
bool offerVariant(DataAccess &da, const EventKind &kind, int number, int sexIndex, const CatalogueEvent &definition)
{
    static const QString sexes[3] = {QStringLiteral("男子"), QStringLiteral("女子"), QStringLiteral("混合")};
    const int evID = kind.evID(number, sexIndex);
    SqlBatch batch(da);
    // The round rule is not part of the grid row: a new variant takes its sibling's.
    const bool ok =
        da.ExecSql(QStringLiteral("INSERT OR IGNORE INTO tb_evID (evID, rdGID) VALUES (:evID,"
                                  " (SELECT rdGID FROM tb_evID") + variantWhere(kind, number)
                       + QStringLiteral(" ORDER BY evID LIMIT 1))"),
                   {}, {}, {{QStringLiteral("evID"), evID}})
        && da.ExecSql(QStringLiteral("UPDATE tb_evID SET sex = :sex, TF = :tf, event = :name, RF = :rf, MpG = :mpg,"
                                     " NpG = :npg, rounds = :rounds, remark = :remark, BZ = :bz, mltperson = :team,"
                                     " RpT = :rpt, bm = :bm, zdCS = 0, sel = 1 WHERE evID = :evID"),
                      {}, {},
                      {{QStringLiteral("sex"), sexes[sexIndex]},
                       {QStringLiteral("tf"), kind.kindText},
                       {QStringLiteral("name"), definition.name},
                       {QStringLiteral("rf"), definition.RF},
                       {QStringLiteral("mpg"), definition.MpG.toInt()},
                       {QStringLiteral("npg"), definition.NpG.toInt()},
                       {QStringLiteral("rounds"), definition.rounds},
                       {QStringLiteral("remark"), definition.remark},
                       {QStringLiteral("bz"), definition.standard ? 1 : 0},
                       {QStringLiteral("team"), definition.team ? 1 : 0},
                       {QStringLiteral("rpt"), definition.RpT},
                       {QStringLiteral("bm"), definition.reversed && !definition.standard ? 1 : 0},
                       {QStringLiteral("evID"), evID}});
    if (!ok || !batch.finish())
        return catalogueBatchFailed(da);
    return true;
}

// Stops offering one variant but keeps its catalogue row with sel 0, so that offerVariant can
// bring it back. The group rows and entries are touched only if the variant is in use.
bool withdrawVariant(DataAccess &da, const EventKind &kind, int number, int sexIndex, const QString &name)
{
    static const QString sexWord[3] = {QStringLiteral("男子"), QStringLiteral("女子"), QStringLiteral("混合")};
    const int evID = kind.evID(number, sexIndex);
    // What goes with the variant in the groups: its rounds (a variant that serves as a sub-event
    // keeps its row here, and with it its sub-event rounds) and, for a combined event, its
    // sub-event rounds, which the purge takes once no group holds it. A variant that has run
    // stays offered.
    const std::optional<qint64> subEvent =
        queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_comsubevent WHERE subevID = %1").arg(evID));
    if (!subEvent)
        return catalogueFailed(da, QStringLiteral("无法读取全能项目的子项！"));
    QString why;
    TypedReach reach;
    if (*subEvent > 0)
        reachOwnRounds(reach, 1000 + evID);
    else
        reach.rows({.eventID = 1000 + evID});
    if (kind.isCombined() && !reachSubEventRounds(da, reach, evID, std::nullopt, &why))
        return catalogueGuardFailed(why);
    // The guard comes before the questions below, so the user is not asked to confirm a step that
    // typed results rule out.
    TypedGuard guard(da, reach, eventRefusedStep(sexWord[sexIndex] + QStringLiteral(" ") + name, QStringLiteral("取消")));
    if (!guard.goesAhead(&why))
        return catalogueGuardFailed(why);

    const bool inUse = variantInUse(da, evID);
    if (inUse) {
        const QString prompt = QStringLiteral("项目：") + sexWord[sexIndex] + QStringLiteral(" ") + name
                               + QStringLiteral(" 已被使用，建议不要取消！") + MsgBr2
                               + QStringLiteral("若取消：将删除各组别的该项目，并同时删除各组别中已报该项的报名信息！") + MsgBr2
                               + QStringLiteral("是否取消该项目吗？");
        // Withdrawing a used variant drops entries in the groups, so it takes two confirmations,
        // and No is the default button in both. Any answer other than Yes leaves before a
        // statement has run.
        if (MsgBoxEx(prompt, MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("特别提示")) != MsgYes)
            return false;
        if (MsgBoxEx(prompt, MsgYesNoCancel | MsgQuestion | MsgDefaultButton2, QStringLiteral("再次特别提示")) != MsgYes)
            return false;
    }
    QStringList statements;
    // The remainder finds the variant in every group, since the group key is built as group * 1000
    // + evID: evID 105 matches 1105, 2105 and so on.
    if (inUse) {
        // A variant that serves as a sub-event keeps its group-table row for the combined event.
        statements << QStringLiteral("DELETE FROM tb_JBevent WHERE evID = %1"
                                     " AND evID NOT IN (SELECT subevID FROM tb_comsubevent)").arg(evID)
                   << QStringLiteral("UPDATE tb_Event SET sel = 0 WHERE eventID % 1000 = %1").arg(evID);
    }
    statements << QStringLiteral("UPDATE tb_evID SET sel = 0 WHERE evID = %1").arg(evID);
    return guard.runBatch([&] { return catalogueRunAll(da, statements); }, &why) || catalogueNotWritten(why);
}

bool setTeamEvent(DataAccess &da, const EventKind &kind, int number, bool team)
{
    // Results of one kind stand for nothing in the other: an event that has run keeps its kind.
    QString why;
    TypedReach reach;
    if (!reachVariants(da, reach, kind, number, &why))
        return catalogueGuardFailed(why);
    // The name is wanted only for the guard's message, so a failed read does not stop the step;
    // the event's number stands in for it.
    const std::optional<QStringList> name =
        queryTexts(da, QStringLiteral("SELECT event FROM tb_evID") + variantWhere(kind, number) + QStringLiteral(" ORDER BY evID"));
    TypedGuard guard(da, reach,
                     eventRefusedStep(name && !name->isEmpty() ? name->first() : QString::number(number),
                                      QStringLiteral("修改为【") + (team ? QStringLiteral("团体") : QStringLiteral("单项"))
                                          + QStringLiteral("】")));
    if (!guard.goesAhead(&why))
        return catalogueGuardFailed(why);
    // The sign of athID tells the entries apart: athletes are positive, teams negative. Changing
    // to a team event drops the athletes, changing back drops the teams. The count and the delete
    // share this text, so the number the user confirms is counted over the same rows that are
    // deleted.
    const QString entries = QStringLiteral(" FROM tb_Sign WHERE eventID IN (") + groupEventList(kind, number)
                            + (team ? QStringLiteral(") AND athID > 0") : QStringLiteral(") AND athID < 0"));
    const std::optional<qint64> count = queryNumber(da, QStringLiteral("SELECT count(*)") + entries);
    if (!count) {
        return catalogueFailed(da, QStringLiteral("无法读取报名信息！"));
    }
    if (*count > 0) {
        const QString kindWord = team ? QStringLiteral("团体") : QStringLiteral("单项");
        const QString prompt = QStringLiteral("已有 %1 ").arg(*count)
                               + (team ? QStringLiteral("名运动员") : QStringLiteral("个运动队"))
                               + QStringLiteral("报名参赛该项目！") + MsgBr2 + QStringLiteral("若设置为【") + kindWord
                               + QStringLiteral("】项目，将删除这些报名参赛信息；") + MsgBr2
                               + QStringLiteral("是否确定要修改该项目为【") + kindWord + QStringLiteral("】项目？");
        if (MsgBoxEx(prompt, MsgYesNo | MsgQuestion, kCatalogueEditTitle) != MsgYes)
            return false;
    }
    QStringList statements;
    if (*count > 0)
        statements << QStringLiteral("DELETE") + entries;
    statements << QStringLiteral("UPDATE tb_evID SET mltperson = %1").arg(team ? 1 : 0) + variantWhere(kind, number);
    return guard.runBatch([&] { return catalogueRunAll(da, statements); }, &why) || catalogueNotWritten(why);
}

// Changes the event's result mask and brings the stored results, records, thresholds and scoring
// rows into the new shape. The first pass reads and converts without writing; the second writes
// the values and the mask in one batch.
bool changeResultFormat(DataAccess &da, const EventKind &kind, int number, const QString &oldMask,
                        const QString &newMask)
{
    if (oldMask == newMask)
        return false;
    const ResultMask from(oldMask);
    const ResultMask to(newMask);
    const QString variants = QStringLiteral("(") + variantList(kind, number) + QStringLiteral(")");
    const QString groupEvents = QStringLiteral("(") + groupEventList(kind, number) + QStringLiteral(")");
    // The position in this list matters: the values read for targets[i] are kept in reshaped[i],
    // and the writing loop pairs them again by index. A table with two columns to convert is
    // listed once for each.
    const QList<ReshapeTarget> targets = {
        {QStringLiteral("tb_Result"), QStringLiteral("result"), QStringLiteral("eventID IN ") + groupEvents},
        {QStringLiteral("tb_recordlist"), QStringLiteral("result"), QStringLiteral("evID IN ") + variants},
        {QStringLiteral("tb_recordlist"), QStringLiteral("tmp_JL"), QStringLiteral("evID IN ") + variants},
        {QStringLiteral("tb_recordTJ"), QStringLiteral("result"), QStringLiteral("eventID IN ") + groupEvents},
        {QStringLiteral("tb_recordTJ"), QStringLiteral("tmp_JL"), QStringLiteral("eventID IN ") + groupEvents},
        // The meet's own grade thresholds and scoring rows compare with the results, so they
        // take the new shape too.
        {QStringLiteral("tb_evDJ"), QStringLiteral("WJ"), QStringLiteral("Mode = '自定' AND evID IN ") + variants},
        {QStringLiteral("tb_evDJ"), QStringLiteral("DJ"), QStringLiteral("Mode = '自定' AND evID IN ") + variants},
        {QStringLiteral("tb_evDJ"), QStringLiteral("J1"), QStringLiteral("Mode = '自定' AND evID IN ") + variants},
        {QStringLiteral("tb_evDJ"), QStringLiteral("J2"), QStringLiteral("Mode = '自定' AND evID IN ") + variants},
        {QStringLiteral("tb_evDJ"), QStringLiteral("J3"), QStringLiteral("Mode = '自定' AND evID IN ") + variants},
        {QStringLiteral("tb_evDJ"), QStringLiteral("SJ"), QStringLiteral("Mode = '自定' AND evID IN ") + variants},
        {QStringLiteral("tb_comCF"), QStringLiteral("sCJ"), QStringLiteral("evID IN ") + variants},
    };

    // Every value is reshaped before anything is written: one value that cannot take the new
    // mask keeps the event as it is.
    QList<QList<ReshapedValue>> reshaped;
    // Without a mask there is no shape to bring the stored values from: only the mask is set.
    for (const ReshapeTarget &t : oldMask.isEmpty() ? QList<ReshapeTarget>() : targets) {
        auto rs = da.OpenRs(QStringLiteral("SELECT rowid, ") + t.column + QStringLiteral(" FROM ") + t.table
                            + QStringLiteral(" WHERE ") + t.where);
        if (!rs) {
            return catalogueFailed(da, QStringLiteral("无法读取该项目的成绩！"));
        }
        QList<ReshapedValue> values;
        for (; !rs->Eof(); rs->MoveNext()) {
            const QString value = rs->text(1);
            if (value.trimmed().isEmpty())
                continue;
            // A value left at the bare mask (a threshold not set) stays the bare mask.
            if (from.isEmpty(value)) {
                values.append({rs->value(0).toLongLong(), to.emptyResult()});
                continue;
            }
            QString error;
            // A value that does not fit the new mask ends the whole change here, with the reason
            // shown and the batch not yet opened.
            const std::optional<QString> now = ResultMask::reshape(from, to, value, &error);
            if (!now) {
                MsgBoxEx(error, MsgInformation, kCatalogueEditTitle);
                return false;
            }
            values.append({rs->value(0).toLongLong(), *now});
        }
        // Appended even when it is empty, since a skipped list would shift the later ones onto the
        // wrong targets.
        reshaped.append(values);
    }

    SqlBatch batch(da);
    bool ok = true;
    // The bound is the number of lists read, not the number of targets: without an old mask
    // nothing was read, and only the mask below is written.
    for (qsizetype i = 0; ok && i < reshaped.size(); ++i) {
        const ReshapeTarget &t = targets[i];
        const bool scoring = t.table == QStringLiteral("tb_comCF");
        // Scoring rows are keyed by their result: they step aside first so that no new value
        // meets an old one.
        if (scoring && !reshaped[i].isEmpty())
            ok = da.ExecSql(QStringLiteral("UPDATE tb_comCF SET sCJ = '~' || rowid WHERE ") + t.where);
        for (const ReshapedValue &v : std::as_const(reshaped[i])) {
            if (!ok)
                break;
            // A scoring row also holds its result as a plain number in lCJ, which is worked out
            // again from the new text so that the two agree.
            const QString set = scoring ? QStringLiteral("sCJ = :value, lCJ = :plain") : t.column + QStringLiteral(" = :value");
            SqlBinds binds{{QStringLiteral("value"), v.value}, {QStringLiteral("rowid"), v.rowid}};
            if (scoring)
                binds = {{QStringLiteral("value"), v.value},
                         {QStringLiteral("plain"), ResultMask::plainNumber(v.value)},
                         {QStringLiteral("rowid"), v.rowid}};
            ok = da.ExecSql(QStringLiteral("UPDATE ") + t.table + QStringLiteral(" SET ") + set
                                + QStringLiteral(" WHERE rowid = :rowid"),
                            {}, {}, binds);
        }
    }
    // The mask changes in the same batch as the values, so stored results are not left in a shape
    // their event no longer has.
    ok = ok && da.ExecSql(QStringLiteral("UPDATE tb_evID SET RF = :rf") + variantWhere(kind, number), {}, {},
                          {{QStringLiteral("rf"), newMask}});
    if (!ok || !batch.finish())
        return catalogueBatchFailed(da);
    return true;
}

bool canDeleteEvent(DataAccess &da, const EventKind &kind, int number)
{
    // The lookup below is about track and field events that combined events use as sub-events. A
    // combined event passes without it, and deleteEvent removes its list of sub-events.
    if (kind.isCombined())
        return true;
    const QString variants = variantList(kind, number);
    const std::optional<qint64> used = queryNumber(
        da, QStringLiteral("SELECT count(*) FROM tb_comsubevent WHERE subevID IN (%1) OR SSevID IN (%1)").arg(variants));
    // An empty optional means that the read failed, which must not pass for a count of zero.
    if (used && *used == 0)
        return true;
    if (!used) {
        return catalogueFailed(da, QStringLiteral("无法读取全能项目的子项！"));
    }
    MsgBoxEx(QStringLiteral("该项目已被全能项目使用，不能删除！") + MsgBr2
                 + QStringLiteral("若不单独比赛用，把【男、女、混】三列的勾去掉即可。"),
             MsgCritical, kCatalogueEditTitle);
    return false;
}

bool rekeyGroupEvents(DataAccess &da)
{
    // Two passes keep a new key from meeting an old one that has not moved yet. Keys up to 32767
    // first drop below zero (1105 becomes -31663), then each key is built afresh from its group
    // and event: group 1 with evID 104 gives 1104. Both must run inside the caller's batch.
    return da.ExecSql(QStringLiteral("UPDATE tb_JBevent SET eventID = -32768 + eventID"))
           && da.ExecSql(QStringLiteral("UPDATE tb_JBevent SET eventID = agID * 1000 + evID"));
}

// Deletes all variants of an event and closes the gap in the numbering. If number 5 goes, 6
// becomes 5 and 7 becomes 6, and the keys built from those numbers move along. The checks and the
// question come first; the statements are then collected in order and run as one batch.
bool deleteEvent(DataAccess &da, const EventKind &kind, int number)
{
    if (!canDeleteEvent(da, kind, number))
        return false;
    // The numbers above the deleted one, each moving down by one.
    const std::optional<QStringList> above = queryTexts(
        da, QStringLiteral("SELECT DISTINCT evID % 100 FROM tb_evID WHERE TF = :tf AND evID % 100 > %1"
                           " AND evID >= %2 AND evID < %3 ORDER BY 1")
                .arg(number).arg(kind.evID(0, 0)).arg(kind.evID(0, 3)),
        {{QStringLiteral("tf"), kind.kindText}});
    // Deleting the highest number gives an empty list, which is fine; only a failed read stops
    // here.
    if (!above) {
        return catalogueFailed(da, QStringLiteral("无法读取项目！"));
    }
    // The event's rows in the groups go with it, and those of every event above it take new
    // keys: neither happens to what the operators typed.
    QString why;
    TypedReach reach;
    if (!reachVariants(da, reach, kind, number, &why))
        return catalogueGuardFailed(why);
    for (const QString &text : *above)
        if (!reachVariants(da, reach, kind, text.toInt(), &why))
            return catalogueGuardFailed(why);
    TypedStep step;
    step.what = QStringLiteral("删除该项目");
    step.rule = TypedRule::Refuse;
    step.refusal = [](const TypedTouch &) {
        return QStringLiteral("该项目已有成绩录入，或其后的项目（删除后将重新编号）已有成绩录入，不能删除该项目！") + MsgBr2
               + QStringLiteral("若只是不再比赛该项目，把【男、女、混】三列的勾去掉即可。") + MsgBr2 + QStringLiteral("以下成绩已录入：");
    };
    TypedGuard guard(da, reach, step);
    if (!guard.goesAhead(&why))
        return catalogueGuardFailed(why);

    const QSet<int> used = eventsInUse(da);
    bool inUse = false;
    for (int i = 0; i < 3; ++i)
        inUse = inUse || used.contains(kind.evID(number, i));
    // If groups already use the event, the box warns that their entries will go and has No as its
    // default button.
    const bool yes =
        inUse ? MsgBoxEx(QStringLiteral("该项目已被使用，建议不要删除！") + MsgBr2
                             + QStringLiteral("若删除：将删除各组别的该项目，并同时删除各组别中已报该项的报名信息！") + MsgBr2
                             + QStringLiteral("是否删除该项目吗？"),
                         MsgYesNo | MsgQuestion | MsgDefaultButton2, kCatalogueEditTitle) == MsgYes
              : MsgBoxEx(QStringLiteral("确定要删除该项目吗？"), MsgYesNo | MsgQuestion, kCatalogueEditTitle) == MsgYes;
    if (!yes)
        return false;

    QStringList steps;
    const QString variants = variantList(kind, number);
    // The sub-event rounds of a combined event are kept on its sub-events with the combined
    // event's number as their round.
    const auto subEventRounds = [](int combinedNumber, const QString &combinedVariants) {
        return QStringLiteral("roundID = %1 AND eventID IN (SELECT 1000 + subevID FROM tb_comsubevent WHERE evID IN (%2))")
            .arg(combinedNumber).arg(combinedVariants);
    };
    if (kind.isCombined()) {
        // The rounds go first because their condition looks up the sub-events in tb_comsubevent;
        // once those rows were deleted, it would find none.
        steps << QStringLiteral("DELETE FROM tb_ER WHERE ") + subEventRounds(number, variants)
              << QStringLiteral("DELETE FROM tb_comsubevent WHERE evID IN (%1)").arg(variants);
    }
    // Records set at the meet have no relation to the events: they go and follow by hand.
    steps << QStringLiteral("DELETE FROM tb_recordTJ WHERE eventID IN (%1)").arg(groupEventList(kind, number))
          << QStringLiteral("DELETE FROM tb_evID WHERE evID IN (%1)").arg(variants);
    // Row by row in ascending order: each row moves into the place the one below it left.
    for (const QString &text : *above) {
        const int n = text.toInt();
        if (kind.isCombined()) {
            // This has to come before the statements that move tb_comsubevent: the condition still
            // looks for the event's old evIDs. For n = 6, round 6 becomes round 5 on the
            // sub-events listed under number 6.
            steps << QStringLiteral("UPDATE tb_ER SET roundID = %1 WHERE ").arg(n - 1)
                         + subEventRounds(n, variantList(kind, n));
        }
        // All three variants are handled, whether or not they have rows; an update for a missing
        // one changes nothing.
        for (int i = 0; i < 3; ++i) {
            const int evID = kind.evID(n, i);
            if (kind.isCombined())
                steps << QStringLiteral("UPDATE tb_comsubevent SET evID = %1 WHERE evID = %2").arg(evID - 1).arg(evID);
            else
                steps << QStringLiteral("UPDATE tb_comsubevent SET SSevID = %1 WHERE SSevID = %2").arg(evID - 1).arg(evID);
            // 999 + evID is 1000 plus the lowered evID, so the meet's records keep pointing at the
            // same event: 1106 becomes 1105 as evID 106 becomes 105.
            steps << QStringLiteral("UPDATE tb_recordTJ SET eventID = %1 WHERE eventID = %2").arg(999 + evID).arg(1000 + evID)
                  << QStringLiteral("UPDATE tb_evID SET evID = %1 WHERE evID = %2").arg(evID - 1).arg(evID);
        }
    }
    // The group keys are rebuilt last because they are calculated from evID and need the new
    // numbers. As part of the same batch, a failure there also undoes the deletion and the
    // renumbering.
    return guard.runBatch([&] { return catalogueRunAll(da, steps) && rekeyGroupEvents(da); }, &why)
           || catalogueNotWritten(why);
}

} // namespace EventCatalogue
