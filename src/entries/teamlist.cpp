/*
 * Keeps the list of participating units of one main group in step with the database. load() picks
 * the main group and fills m_rows from its rows in tb_Team; the methods for a single unit take its
 * index in m_rows, turn it into the unit number (team id modulo 1000) and apply the change by that
 * number, so that the sub-groups of the family follow. These writes end in reload(), after which
 * an index held from before may mean another unit. Deleting and replacing units pass through a
 * TypedGuard, asked first and then wrapped around the write. Methods writing with their own SQL
 * leave the reason of a failure in m_error.
 */
#include "entries/teamlist.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "entries/signgrid.h"
#include "meetdb/teamfamily.h"
#include "meetdb/typedguard.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// The groups of main group <G>'s family (group 0 belongs to no family).
const QString kTeamFamily = QStringLiteral("gID IN (SELECT gID FROM tb_Group WHERE GgID = <G> AND gID > 0)");
// Shared by schoolMode() and setSchoolMode(), so both reach the same settings row; it holds "1"
// for on and "0" for off.
const SysRowKey kTeamSchoolMode = SysRowKey::of(QStringLiteral("CreTeam"), QStringLiteral("MidPri"));

// Asked first titled "提示", then titled as given: Yes twice goes on.
bool teamAskTwice(const QString &prompt, const QString &secondTitle)
{
    // The second button, No, is the default, so pressing Enter through both boxes does not
    // confirm. A No to the first box skips the second.
    const long style = MsgYesNo | MsgQuestion | MsgDefaultButton2;
    return MsgBoxEx(prompt, style, MsgTitleNote) == MsgYes && MsgBoxEx(prompt, style, secondTitle) == MsgYes;
}

// A statement of this file with its main group <G> and unit number <n> filled in.
QString teamFill(const QString &sql, int G, int n = 0)
{
    // Both values are whole numbers, so they go into the statement without quoting. Statements
    // that have no <n> leave n at 0.
    return *DataAccess::fillPlaceholders(sql, QStringLiteral("G|n"), QStringLiteral("%1|%2").arg(G).arg(n));
}

bool teamIsDoubleByte(QChar c)
{
    // A character is wide when code page 936 stores it in two bytes: a Chinese character does, a
    // Latin letter takes one.
    return cp936Length(QString(c)) == 2;
}

// Blanks ignored, as pasted names are compared.
QString teamWithoutBlanks(QString name)
{
    name.remove(QLatin1Char(' '));
    name.remove(QChar(0x3000));
    return name;
}

} // namespace

TeamList::TeamList(DataAccess &da, AppContext &ctx) : m_da(da), m_ctx(ctx) {}

// Returns false so that a method can record the reason and leave in one expression, as in "return
// batch.finish() || fail(batch.error())".
bool TeamList::fail(const QSqlError &error)
{
    m_error = error;
    return false;
}

// The callback is optional. Callers pair busy(true) with busy(false) and put no return between the
// two, or the busy state would stay on.
void TeamList::busy(bool on) const
{
    if (m_busy)
        m_busy(on);
}

// ---- The list -----------------------------------------------------------------------------

std::optional<QList<TeamListGroup>> TeamList::mainGroups()
{
    // Listing the groups may write: the row of group 0 is put in first if it is missing. It never
    // shows up in the list itself.
    const auto zero = queryNumber(m_da, QStringLiteral("SELECT count(*) FROM tb_Group WHERE gID = 0"));
    if (!zero) {
        fail(m_da.lastError());
        return std::nullopt;
    }
    if (*zero == 0 && !m_da.ExecSql(QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID) VALUES (0, '分组', 0)"))) {
        fail(m_da.lastError());
        return std::nullopt;
    }
    // A main group is its own family head, gID = GgID; a sub-group carries the head's id in GgID.
    // Group 0 is inserted with GgID 0 and would match too, so gID > 0 has to drop it.
    auto rs = m_da.OpenRs(QStringLiteral("SELECT gID, gName FROM tb_Group WHERE gID = GgID AND gID > 0 ORDER BY gID"));
    if (!rs) {
        fail(m_da.lastError());
        return std::nullopt;
    }
    QList<TeamListGroup> groups;
    for (; !rs->Eof(); rs->MoveNext())
        groups.append({rs->value(0).toInt(), rs->text(1)});
    return groups;
}

bool TeamList::load(int G)
{
    // Set before anything else, because reload() and the later statements take their main group
    // from here.
    m_group = G;
    QSqlError why;
    const bool renumbered = renumberTeamFamilies(m_da, G, &why);
    if (!reload())
        return false;
    // A failed renumbering is reported only after the rows are read, so the list is filled even
    // when load() returns false for it.
    return renumbered || fail(why);
}

bool TeamList::reload()
{
    // Emptied before the query, so a failed read leaves an empty list and not the units of the
    // group shown before.
    m_rows.clear();
    // The main group's own rows stand for the whole family. A team id is gID * 1000 + number, so
    // group 3 holds its unit 12 as 3012, and ordering by tID is ordering by unit number.
    auto rs = m_da.OpenRs(QStringLiteral("SELECT tID, tName, tAName FROM tb_Team WHERE gID = <G> ORDER BY tID"),
                          QStringLiteral("G"), QString::number(m_group));
    if (!rs)
        return fail(m_da.lastError());
    for (; !rs->Eof(); rs->MoveNext())
        m_rows.append({rs->value(0).toLongLong(), rs->text(1), rs->text(2)});
    return true;
}

// ---- Names --------------------------------------------------------------------------------

QString TeamList::cleanName(const QString &typed)
{
    // "+" is one of the forbidden characters; in a unit's name it stays as its full-width form.
    QString text = typed;
    text.replace(QLatin1Char('+'), QStringLiteral("＋"));
    return CleanText(text, QStringLiteral("_"), true, 1);
}

// Spreads a name of two characters if at least one is wide; the first one decides the gap. "北京"
// gets two blanks between its characters, "A京" one, and "AB" stays as it is. Names of other
// lengths are just cleaned.
QString TeamList::shortNameOf(const QString &typed)
{
    const QString name = cleanName(typed);
    if (name.size() != 2 || (!teamIsDoubleByte(name[0]) && !teamIsDoubleByte(name[1])))
        return name;
    return name.left(1) + (teamIsDoubleByte(name[0]) ? QStringLiteral("  ") : QStringLiteral(" ")) + name.right(1);
}

// Returns an empty string when the name may be used. index is the unit being renamed, left out so
// that it may keep its own name; an index outside the list, such as -1, compares with every unit.
// Blanks count here, unlike in pasteTeams().
QString TeamList::shortNameRefusal(int index, const QString &name) const
{
    if (name.isEmpty())
        return QStringLiteral("单位名称不能为空！");
    for (int i = 0; i < count(); ++i)
        if (i != index && m_rows[i].tName == name)
            return QStringLiteral("单位【") + name + QStringLiteral("】已经存在！");
    return QString();
}

// The limit comes from the team ids: with 1000 as its number, a unit of group 3 would get 4000,
// which reads as number 0 of group 4.
void TeamList::tellFull()
{
    MsgBoxEx(QStringLiteral("每个组别最多999个参赛单位！") + MsgBr2 + QStringLiteral("不能再添加比赛单位了。"), MsgInformation,
             MsgTitleNote);
}

// Describes an existing unit by its present name and number; the caller then adds what is to
// change. index must be valid, it is not checked here.
TeamChange TeamList::unitChange(int index) const
{
    TeamChange change;
    change.tName = m_rows[index].tName;
    change.number = m_rows[index].number();
    return change;
}

// Reloads after a failure as well, so m_rows shows what the table really holds. The result is that
// of the write, not of the reload.
bool TeamList::writeUnit(TeamChange change)
{
    change.group = QString::number(m_group);
    const bool ok = AddModfiyTeam(m_da, change);
    reload();
    return ok;
}

bool TeamList::addUnit(const QString &tName)
{
    TeamChange change;
    change.tName = tName;
    return writeUnit(change);
}

// Does not use writeUnit(), because failure has to reach AddModfiyTeam; it therefore fills in the
// group and reloads by itself.
bool TeamList::addUnit(const QString &tName, const QString &fields, TeamFamilyFailure *failure)
{
    TeamChange change;
    change.tName = tName;
    change.fields = fields;
    change.quiet = true;
    change.group = QString::number(m_group);
    const bool ok = AddModfiyTeam(m_da, change, failure);
    reload();
    return ok;
}

bool TeamList::renameUnit(int index, const QString &tName)
{
    // tName keeps the old name, which identifies the unit, while the new one travels in newTName.
    TeamChange change = unitChange(index);
    change.newTName = tName;
    return writeUnit(change);
}

bool TeamList::setFullName(int index, const QString &tAName)
{
    TeamChange change = unitChange(index);
    change.newTAName = tAName;
    // An empty newTAName alone cannot ask for removal, since renameUnit() leaves it empty too.
    // This flag tells "remove the full name" from "leave it alone".
    change.clearTAName = tAName.isEmpty();
    return writeUnit(change);
}

// ---- Moving and deleting ------------------------------------------------------------------

bool TeamList::swapNumbers(int a, int b)
{
    const QString names = QStringLiteral("G|a|b");
    const QString values = QStringLiteral("%1|%2|%3").arg(m_group).arg(a).arg(b);
    // Three updates exchange the numbers throughout the family without two rows ever sharing an
    // id. With a = 2 and b = 3 in group 5: 5002 becomes -5002, 5003 becomes 5002, then -5002
    // becomes 5003. Their order must stay; finish() answers for the three together.
    SqlBatch batch(m_da);
    // Unit a waits below zero while unit b takes its number.
    m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = -tID WHERE tID % 1000 = <a> AND ") + kTeamFamily, names, values);
    m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = gID * 1000 + <a> WHERE tID % 1000 = <b> AND tID > 0 AND ")
                     + kTeamFamily,
                 names, values);
    // The waiting row is found by its full negative id, because the remainder of a negative number
    // is negative and would not equal a.
    m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = gID * 1000 + <b> WHERE tID = -(gID * 1000 + <a>) AND ")
                     + kTeamFamily,
                 names, values);
    return batch.finish() || fail(batch.error());
}

bool TeamList::moveUnit(int index, bool up)
{
    const int other = up ? index - 1 : index + 1;
    // Moving the first unit up or the last one down ends here, quietly and without touching the
    // database.
    if (index < 0 || index >= count() || other < 0 || other >= count())
        return false;
    busy(true);
    const bool ok = swapNumbers(m_rows[index].number(), m_rows[other].number());
    busy(false);
    reload();
    if (!ok)
        MsgBoxEx(up ? QStringLiteral("上移单位失败！") : QStringLiteral("下移单位失败！"), MsgCritical, MsgTitleNote);
    return ok;
}

// Gives nullopt, with m_error set, when the ids cannot be read. Number 7 in a family of groups 3
// and 4 takes in the athletes of teams 3007 and 4007.
std::optional<TypedReach> TeamList::athletesReach(int number)
{
    // Every group of the family: a unit's athletes stand in the sub-groups' rows as often as in
    // the main group's. Number 0: every unit of the family.
    const auto ids = queryTexts(m_da, teamFill(QStringLiteral("SELECT athID FROM tb_Ath WHERE tID IN (SELECT tID FROM tb_Team"
                                                              " WHERE (<n> = 0 OR tID % 1000 = <n>) AND ")
                                                   + kTeamFamily + QStringLiteral(") ORDER BY athID"),
                                               m_group, number));
    if (!ids) {
        fail(m_da.lastError());
        return std::nullopt;
    }
    TypedReach reach;
    for (const QString &id : *ids)
        reach.athlete(id.toLongLong());
    return reach;
}

// Deleting units goes as deleting their athletes would not: refused while any of them stands in
// a drawn heat or holds a result, the rows named.
std::optional<TypedGuard> TeamList::unitGuard(int number, const QString &refusal, const QString &plainQuestion)
{
    const std::optional<TypedReach> reach = athletesReach(number);
    if (!reach)
        return std::nullopt;
    TypedStep step;
    step.what = QStringLiteral("删除单位");
    step.rule = TypedRule::RefuseDrawn;
    // The wording is fixed by the caller and does not depend on which rows are touched.
    step.refusal = [refusal](const TypedTouch &) { return refusal; };
    // Only deleteUnit() hands over a question; the other callers leave it out, either asking in
    // their own words or expecting that it has been asked.
    step.plainQuestion = plainQuestion;
    step.plainTitle = QStringLiteral("操作提示");
    return TypedGuard(m_da, *reach, step);
}

bool TeamList::deleteNumber(int number)
{
    SqlBatch batch(m_da);
    // Athletes, entries and the unit's other rows go with it by relation.
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_Team WHERE tID % 1000 = <n> AND ") + kTeamFamily, QStringLiteral("G|n"),
                 QStringLiteral("%1|%2").arg(m_group).arg(number));
    QSqlError why;
    // The renumbering shares the batch with the deletion: if it fails, the rollback brings the
    // unit and its athletes back, so no half-done state remains.
    if (!renumberTeamFamilies(m_da, m_group, &why)) {
        batch.rollback();
        return fail(why);
    }
    return batch.finish() || fail(batch.error());
}

QString TeamList::errorText(const QSqlError &error)
{
    // Errors built in this class from a guard's text have neither a native code nor a database
    // text. They show number 0 and get their wording from error.text().
    const QString number = error.nativeErrorCode().isEmpty() ? QStringLiteral("0") : error.nativeErrorCode();
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return QStringLiteral("Number：") + number + QStringLiteral("\r\n") + QStringLiteral("Description：") + text.trimmed();
}

namespace {

// Used by mayDeleteUnit(), removeUnit() and deleteUnit(), so the three refuse in the same words.
const QString kTeamGroupedRefusal =
    QStringLiteral("该单位的运动员报名参加的项目已经完成分组！") + MsgBr2 + QStringLiteral("             不能删除单位！");

} // namespace

// The guard's answer for unit index: Go, or the refusal (or failure) shown.
bool TeamList::unitGoesAhead(std::optional<TypedGuard> &guard)
{
    QString why;
    // No guard means athletesReach() failed, and it has already put the reason into m_error.
    if (!guard) {
        MsgBoxEx(errorText(m_error), MsgCritical, QStringLiteral("删除单位失败！"));
        return false;
    }
    if (guard->goesAhead(&why))
        return true;
    // An empty reason is a plain no with nothing left to report, so no further box appears and
    // m_error stays untouched.
    if (!why.isEmpty()) {
        m_error = QSqlError(why, QString(), QSqlError::UnknownError);
        MsgBoxEx(errorText(m_error), MsgCritical, QStringLiteral("删除单位失败！"));
    }
    return false;
}

// Changes nothing in the database. It lets a caller learn whether deletion is possible before
// putting its own question and calling removeUnit().
bool TeamList::mayDeleteUnit(int index)
{
    if (index < 0 || index >= count())
        return false;
    std::optional<TypedGuard> guard = unitGuard(m_rows[index].number(), kTeamGroupedRefusal);
    return unitGoesAhead(guard);
}

// A refusal is shown, but a deletion that fails afterwards is not: the caller gets false and finds
// the reason in m_error. deleteUnit() is the variant that shows it.
bool TeamList::removeUnit(int index)
{
    if (index < 0 || index >= count())
        return false;
    // Asked again inside the deletion: a heat drawn or a result typed since the caller asked
    // stops it.
    std::optional<TypedGuard> guard = unitGuard(m_rows[index].number(), kTeamGroupedRefusal);
    if (!unitGoesAhead(guard))
        return false;
    return removeGuarded(*guard, index);
}

bool TeamList::removeGuarded(TypedGuard &guard, int index)
{
    busy(true);
    QString why;
    // Cleared first, so a valid m_error after the batch can only come from this deletion. If it is
    // still empty on failure, the guard itself stopped the batch and its text in why is used
    // instead.
    m_error = QSqlError();
    // Taken before the batch, while index still points at the right row.
    const int number = m_rows[index].number();
    const bool ok = guard.runBatch([&] { return deleteNumber(number); }, &why);
    if (!ok && !m_error.isValid())
        m_error = QSqlError(why, QString(), QSqlError::UnknownError);
    busy(false);
    reload();
    return ok;
}

bool TeamList::deleteUnit(int index)
{
    if (index < 0 || index >= count())
        return false;
    std::optional<TypedGuard> guard = unitGuard(m_rows[index].number(), kTeamGroupedRefusal,
                                                QStringLiteral("确定删除代表队【") + m_rows[index].tName + QStringLiteral("】吗？"));
    if (!unitGoesAhead(guard))
        return false;
    // From here on m_rows has been read again: index may mean the following unit, or lie past the
    // end if the last one was deleted.
    const bool ok = removeGuarded(*guard, index);
    if (!ok)
        MsgBoxEx(errorText(m_error), MsgCritical, QStringLiteral("删除单位失败！"));
    return ok;
}

// ---- Copying and pasting ------------------------------------------------------------------

bool TeamList::replaceUnits(int sourceG)
{
    SqlBatch batch(m_da);
    const QString G = QString::number(m_group);
    // Deletes the units of the main group and its sub-groups alike; the copies below are written
    // for the same set of groups.
    m_da.ExecSql(QStringLiteral("DELETE FROM tb_Team WHERE ") + kTeamFamily, QStringLiteral("G"), G);
    const auto family = queryTexts(m_da, QStringLiteral("SELECT gID FROM tb_Group WHERE GgID = :G AND gID > 0 ORDER BY gID"),
                                   {{QStringLiteral("G"), m_group}});
    // Read after the deletion, so sourceG must lie outside this family; a group inside it would
    // have no units left to copy.
    auto source = m_da.OpenRs(QStringLiteral("SELECT tName, tAName FROM tb_Team WHERE gID = :s ORDER BY tID"), {}, {},
                              {{QStringLiteral("s"), sourceG}});
    if (!family || !source) {
        // Fetched before the rollback, which works on the same connection and could replace the
        // last error.
        const QSqlError why = m_da.lastError();
        batch.rollback();
        return fail(why);
    }
    int number = 0;
    for (; !source->Eof(); source->MoveNext()) {
        // Units are numbered anew from 1 in source order, which closes gaps. Source teams 2001 and
        // 2003 copied into a family of groups 5 and 6 become 5001 and 6001, then 5002 and 6002.
        ++number;
        for (const QString &g : *family)
            m_da.ExecSql(QStringLiteral("INSERT INTO tb_Team (tID, gID, tName, tAName) VALUES (:t, :g, :n, :a)"), {}, {},
                         {{QStringLiteral("t"), g.toLongLong() * 1000 + number},
                          {QStringLiteral("g"), g.toInt()},
                          {QStringLiteral("n"), source->text(0)},
                          {QStringLiteral("a"), source->text(1)}});
    }
    // Lets go of the open read before the batch is finished on the same connection.
    source.reset();
    return batch.finish() || fail(batch.error());
}

// Passes up to four gates before writing: the guard's refusal, a question if the group has units,
// a second one if those have athletes, and the guard again around the replacement. A target
// without units is filled unasked.
bool TeamList::copyFrom(const TeamListGroup &source)
{
    // The name is needed for the messages only, so a failed read leaves it empty and does not stop
    // the copy.
    const auto groupName = queryTexts(m_da, QStringLiteral("SELECT gName FROM tb_Group WHERE gID = :G"),
                                      {{QStringLiteral("G"), m_group}});
    const QString name = groupName && !groupName->isEmpty() ? groupName->first() : QString();
    // The family's units go with their athletes: not while one of them is in the heats.
    std::optional<TypedGuard> guard = unitGuard(0, QStringLiteral("“") + name
                                                        + QStringLiteral("”中以下运动员已经分组或已有成绩，不能从其他组别复制单位（将清除原有的单位及运动员）："));
    if (!guard) {
        MsgBoxEx(TeamList::errorText(m_error), MsgCritical, QStringLiteral("单位复制失败！"));
        return false;
    }
    QString why;
    if (!guard->goesAhead(&why)) {
        if (!why.isEmpty())
            MsgBoxEx(why, MsgCritical, QStringLiteral("单位复制失败！"));
        return false;
    }
    if (count() > 0) {
        const QString prompt = name + QStringLiteral("已经有 %1 个单位存在！").arg(count()) + MsgBr2
                               + QStringLiteral("若继续从“") + source.gName + QStringLiteral("”复制单位，将清除“") + name
                               + QStringLiteral("”中原有的单位及运动员。") + MsgBr2 + QStringLiteral("继续复制单位吗？");
        if (MsgBoxEx(prompt, MsgYesNo | MsgQuestion | MsgDefaultButton2, MsgTitleNote) != MsgYes)
            return false;
        // Athletes (with their entries and results) go with the units: asked once more.
        const auto athletes = queryNumber(m_da, teamFill(QStringLiteral("SELECT count(*) FROM tb_Ath WHERE tID IN"
                                                                        " (SELECT tID FROM tb_Team WHERE ")
                                                             + kTeamFamily + QStringLiteral(")"),
                                                         m_group));
        if (!athletes) {
            fail(m_da.lastError());
            MsgBoxEx(TeamList::errorText(m_error), MsgCritical, QStringLiteral("单位复制失败！"));
            return false;
        }
        if (*athletes > 0
            && MsgBoxEx(QStringLiteral("“") + name + QStringLiteral("”中的 %1 名运动员及其报名、成绩将被全部删除！").arg(*athletes)
                            + MsgBr2 + QStringLiteral("确定继续复制单位吗？"),
                        MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("再次确认"))
                   != MsgYes)
            return false;
    }
    busy(true);
    // Same pattern as in removeGuarded(): cleared so that an error of replaceUnits() can be told
    // from a stop by the guard.
    m_error = QSqlError();
    const bool ok = guard->runBatch([&] { return replaceUnits(source.gID); }, &why);
    if (!ok && !m_error.isValid())
        m_error = QSqlError(why, QString(), QSqlError::UnknownError);
    busy(false);
    reload();
    if (!ok)
        MsgBoxEx(TeamList::errorText(m_error), MsgCritical, QStringLiteral("单位复制失败！"));
    return ok;
}

PastedTeams TeamList::pasteTeams(const QString &text)
{
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\n|\r"));
    PastedTeams out;
    // Names already used, without blanks. Each unit added joins them, so a name repeated within
    // the pasted text is left over the second time.
    QStringList taken;
    for (const TeamListRow &row : std::as_const(m_rows))
        taken << teamWithoutBlanks(row.tName);
    for (const QString &line : text.split(kLineBreak)) {
        if (line.trimmed().isEmpty())
            continue;
        // One field is a short name alone; two are a short and a full name in either order. With
        // three or more, just the first is used, as the short name.
        const QStringList fields = line.split(QLatin1Char('\t'));
        QString shortName = fields[0];
        QString fullName;
        if (fields.size() == 2) {
            // The longer of the two is the full name.
            const bool secondShorter = fields[1].size() < fields[0].size();
            shortName = fields[secondShorter ? 1 : 0];
            fullName = fields[secondShorter ? 0 : 1];
        }
        shortName = cleanName(shortName);
        // A pasted name of two characters takes two blanks between them, whatever they are.
        shortName = shortName.size() == 2 ? padTwoCharacterName(shortName) : cp936Left(shortName, ShortNameLength).trimmed();
        // Cleaned first, since the limit applies to the text that is stored; trimmed last, since
        // the cut can leave a blank at the end.
        fullName = cp936Left(cleanName(fullName), FullNameLength).trimmed();
        // A unit needs a short name, a number below 1000 and a name of its own.
        if (shortName.isEmpty() || count() >= MaxUnits || taken.contains(teamWithoutBlanks(shortName))) {
            out.leftOver << line;
            continue;
        }
        TeamChange change;
        change.tName = shortName;
        change.tAName = fullName;
        if (!writeUnit(change)) {
            // A failed write does not end the paste: the line is kept as it was typed, for
            // tellPasted(), and the next one is tried.
            out.leftOver << line;
            continue;
        }
        taken << teamWithoutBlanks(shortName);
        ++out.added;
    }
    return out;
}

void TeamList::tellPasted(const PastedTeams &pasted)
{
    // Lines left over are told first; the number added follows in any case, even when it is 0.
    if (!pasted.leftOver.isEmpty())
        MsgBoxEx(QStringLiteral("如下队未添加成功：") + MsgBr2 + pasted.leftOver.join(QStringLiteral("\r\n")), MsgInformation,
                 MsgTitleNote);
    MsgBoxEx(QStringLiteral("成功添加 %1 个队！").arg(pasted.added) + MsgBr2, MsgInformation, MsgTitleNote);
}

// ---- Clearing -----------------------------------------------------------------------------

bool TeamList::clearEntries()
{
    // Works on the whole meet, not on m_group. The units stay, with their ostMD5 emptied, and the
    // resets are in one batch with the deletions so that they take effect together.
    SqlBatch batch(m_da);
    // Entries, results and relay orders go with the athletes by relation.
    for (const char *sql : {"DELETE FROM tb_Ath", "DELETE FROM tb_Sign", "UPDATE tb_SG SET state = ''",
                            "UPDATE tb_ER SET isFZ = 'N'", "UPDATE tb_Team SET ostMD5 = ''"})
        m_da.ExecSql(QString::fromUtf8(sql));
    SettingsRows(m_da).write(SysRowKey::of(QStringLiteral("TMaID"), QStringLiteral("TMaID")), QStringLiteral("-1"));
    if (!batch.finish())
        return fail(batch.error());
    // Follows the -1 stored in the settings row, and only once the batch is through; after a
    // failure the counter in memory still fits the database.
    m_ctx.NextTmpAthID = -1;
    return true;
}

ClearedEntries TeamList::clearAllEntries()
{
    ClearedEntries out;
    // Every typed row of the meet goes with the athletes: the question says how much.
    QString why;
    const std::optional<TypedTouch> typed = readTypedTouch(m_da, TypedReach().rows({}), &why);
    if (!typed) {
        MsgBoxEx(QStringLiteral("清空全部报名信息失败！") + MsgBr2 + why, MsgCritical, QStringLiteral("清空全部报名信息"));
        return out;
    }
    // A row with a remark but no result counts too, because that text is lost as well.
    const qsizetype results = std::count_if(typed->rows.cbegin(), typed->rows.cend(),
                                            [](const TypedRow &r) { return !r.result.isEmpty() || !r.remark.isEmpty(); });
    QStringList lines{QStringLiteral("将删除所有的运动员及所有报名信息！")};
    if (!typed->none())
        lines << QStringLiteral("本届运动会已录入的 %1 项成绩（%2 个已完成的组）将一并删除，不能恢复！")
                     .arg(results)
                     .arg(typed->finishedHeats());
    lines << QStringLiteral("本功能用于清空上届运动会的信息，为新一届运动会作准备。")
          << QStringLiteral("项目定义、纪录设置、组别设置、项目设置等基本设置将保留。")
          << QStringLiteral("确定要“清空全部报名信息”吗？");
    if (!teamAskTwice(msgLines(lines), QStringLiteral("再次确定")))
        return out;
    busy(true);
    out.entriesCleared = clearEntries();
    busy(false);
    // The units are not offered for deletion unless the entries are gone.
    if (!out.entriesCleared) {
        MsgBoxEx(QStringLiteral("清空全部报名信息失败！") + MsgBr2 + TeamList::errorText(m_error), MsgCritical,
                 QStringLiteral("清空全部报名信息"));
        return out;
    }
    // A separate decision: a No here returns with entriesCleared true and unitsDeleted false, so
    // the caller can tell how far it went.
    if (!teamAskTwice(QStringLiteral("是否删除所有的参赛单位？"), QStringLiteral("再次确定")))
        return out;
    busy(true);
    // Has no group condition: the units of all main groups go, not just those in the list.
    out.unitsDeleted = m_da.ExecSql(QStringLiteral("DELETE FROM tb_Team"));
    busy(false);
    if (!out.unitsDeleted) {
        fail(m_da.lastError());
        MsgBoxEx(QStringLiteral("删除参赛单位失败！") + MsgBr2 + TeamList::errorText(m_error), MsgCritical,
                 QStringLiteral("清空全部报名信息"));
    }
    return out;
}

// ---- School-meet mode ---------------------------------------------------------------------

bool TeamList::schoolMode() const
{
    // "0" is the default handed to the read, so the mode is off until it has been switched on.
    return SettingsRows(m_da).read(kTeamSchoolMode, QStringLiteral("0")) == QLatin1String("1");
}

bool TeamList::setSchoolMode(bool on)
{
    return SettingsRows(m_da).write(kTeamSchoolMode, on ? QStringLiteral("1") : QStringLiteral("0")) || fail(m_da.lastError());
}
