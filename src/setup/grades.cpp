/*
 * Keeps the grades that results can earn: the thresholds per event, the names and codes of the
 * meet's own grades, and which grades a group judges and pays a bonus for. GradeStandards works on
 * the thresholds in tb_evDJ and on the custom names and codes in tb_DJscore, whose gID 0 rows hold
 * the definitions; GroupGradeStore works on the groups' rows. A store must run prepare before
 * custom codes or names are asked of it, because codeOf and nameOf answer from the copy loaded
 * there. Edits of several statements run in a SqlBatch, and the store keeps the reason for a
 * failure in m_error.
 */
#include "setup/grades.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "meetdb/rules/resultmask.h"

#include <QMultiMap>
#include <algorithm>

// The position decides the djID, index + 1, and runs from the highest grade down, an order
// raisesFor relies on. Custom grades use the same threshold columns in rows of their own mode, so
// custom index 2 has its threshold in J1.
const std::array<StandardGrade, GradeCount> StandardGrades{{
    {1, "WJ", "国际健将", "WJ"},
    {2, "DJ", "运动健将", "DJ"},
    {3, "J1", "一级", "J1"},
    {4, "J2", "二级", "J2"},
    {5, "J3", "三级", "J3"},
    {6, "SJ", "少年级", "SJ"},
}};

QString standardGradeName(int index)
{
    return QString::fromUtf8(StandardGrades[size_t(index)].name);
}

QString thresholdColumn(int index)
{
    return QString::fromLatin1(StandardGrades[size_t(index)].column);
}

namespace {

constexpr int kGradeNameBytes = 8;
constexpr int kGradeCodeBytes = 3;

QString thresholdColumnList()
{
    QStringList columns;
    for (int i = 0; i < GradeCount; ++i)
        columns << thresholdColumn(i);
    return columns.join(QStringLiteral(", "));
}

// "WJ = '' AND DJ = '' …": every threshold of a row is empty.
QString allThresholdsEmpty()
{
    QStringList parts;
    for (int i = 0; i < GradeCount; ++i)
        parts << QStringLiteral("COALESCE(TRIM(%1), '') = ''").arg(thresholdColumn(i));
    return parts.join(QStringLiteral(" AND "));
}

// A group's rows as the frame shows them; grades without a row are neither judged nor paid.
std::optional<GroupGradeSet> readGroupGradeSet(DataAccess &da, int gID)
{
    auto rs = da.GetRs(QStringLiteral("SELECT djID, DJadds, sel FROM tb_DJscore WHERE gID = <g>"), QStringLiteral("g"),
                       QString::number(gID));
    if (!rs)
        return std::nullopt;
    GroupGradeSet set;
    for (int k = 0; k < GradeCount; ++k) {
        set.standard[size_t(k)].djID = k + 1;
        set.custom[size_t(k)].djID = FirstCustomGrade + k;
    }
    for (; !rs->Eof(); rs->MoveNext()) {
        const int djID = rs->value(QStringLiteral("djID")).toInt();
        const int adds = int(rs->value(QStringLiteral("DJadds")).toDouble());
        GroupGrade *grade = nullptr;
        // Row djID 0 is no grade: its DJadds holds the repeat mode, 0 for no bonus, 2 for every
        // one and any other value for the highest only. setRepeatMode writes the enum's number
        // there, so the two must stay in step.
        if (djID == 0)
            set.mode = adds == 0 ? RepeatMode::NoBonus : adds == 2 ? RepeatMode::Every : RepeatMode::HighestOnly;
        else if (djID >= 1 && djID <= GradeCount)
            grade = &set.standard[size_t(djID - 1)];
        else if (djID >= FirstCustomGrade && djID < FirstCustomGrade + GradeCount)
            grade = &set.custom[size_t(djID - FirstCustomGrade)];
        if (grade) {
            grade->judged = rs->value(QStringLiteral("sel")).toInt() == 1;
            grade->bonus = std::max(0, adds);
        }
    }
    return set;
}

} // namespace

namespace GradeStandards {

std::optional<std::array<CustomGrade, GradeCount>> customGrades(DataAccess &da)
{
    std::array<CustomGrade, GradeCount> grades;
    for (int k = 0; k < GradeCount; ++k)
        grades[size_t(k)].djID = FirstCustomGrade + k;
    // Rows of gID 0 define the custom grades. The bounds 11 to 16 have to agree with
    // FirstCustomGrade and GradeCount, because the djID is turned into an array index without
    // another check.
    auto rs = da.GetRs(QStringLiteral("SELECT djID, djRemark, DJcode FROM tb_DJscore WHERE gID = 0 AND djID > 10"
                                      " AND djID < 17 ORDER BY djID"));
    if (!rs)
        return std::nullopt;
    for (; !rs->Eof(); rs->MoveNext()) {
        CustomGrade &g = grades[size_t(rs->value(QStringLiteral("djID")).toInt() - FirstCustomGrade)];
        g.name = rs->text(QStringLiteral("djRemark"));
        // An empty code is stored as one blank; trimming makes it empty again for the checks in
        // codeRefusal.
        g.code = rs->text(QStringLiteral("DJcode")).trimmed();
    }
    return grades;
}

std::optional<QList<GradeStandardRow>> list(DataAccess &da)
{
    auto events = da.GetRs(QStringLiteral("SELECT evID, Sex, TF, event, remark, RF FROM tb_evID"
                                          " WHERE COALESCE(mltperson, 0) = 0"
                                          " ORDER BY CASE Sex WHEN '男子' THEN 1 WHEN '女子' THEN 2 ELSE 3 END, evID"));
    // Modes in the order the timing modes are read (a text order would put 手计 before 电计),
    // the meet's own standards last.
    auto standards = da.GetRs(QStringLiteral("SELECT evID, Mode, %1 FROM tb_evDJ ORDER BY evID, CASE Mode WHEN '电计' THEN 0"
                                             " WHEN '手计' THEN 1 WHEN '感应' THEN 2 WHEN '自定' THEN 4 ELSE 3 END, Mode")
                                  .arg(thresholdColumnList()));
    if (!events || !standards)
        return std::nullopt;
    QMultiMap<int, GradeStandardRow> byEvent;
    QList<int> order;
    for (; !standards->Eof(); standards->MoveNext()) {
        GradeStandardRow row;
        row.evID = standards->value(QStringLiteral("evID")).toInt();
        row.mode = standards->text(QStringLiteral("Mode"));
        for (int i = 0; i < GradeCount; ++i)
            row.thresholds[size_t(i)] = standards->text(thresholdColumn(i));
        byEvent.insert(row.evID, row);
    }
    QList<GradeStandardRow> rows;
    for (; !events->Eof(); events->MoveNext()) {
        GradeStandardRow base;
        base.evID = events->value(QStringLiteral("evID")).toInt();
        base.sex = events->text(QStringLiteral("Sex"));
        base.TF = events->text(QStringLiteral("TF"));
        base.event = events->text(QStringLiteral("event"));
        const QString remark = events->text(QStringLiteral("remark"));
        if (!remark.isEmpty())
            base.event += QStringLiteral("（") + remark + QStringLiteral("）");
        base.RF = events->text(QStringLiteral("RF"));
        // QMultiMap gives the latest insert first; the rows came in mode order.
        QList<GradeStandardRow> own = byEvent.values(base.evID);
        std::reverse(own.begin(), own.end());
        bool hasCustom = false;
        for (const GradeStandardRow &s : own) {
            GradeStandardRow row = base;
            row.mode = s.mode;
            row.thresholds = s.thresholds;
            hasCustom = hasCustom || row.isCustom();
            rows << row;
        }
        // An event without stored custom standards gets an unstored row to type into, so one with
        // 电计 and 手计 rows yields three. storeThreshold creates the real row on the first entry.
        if (!hasCustom) {
            GradeStandardRow row = base;
            row.mode = CustomGradeMode;
            row.stored = false;
            rows << row;
        }
    }
    return rows;
}

QString thresholdValue(const QString &mask, const QString &typed)
{
    return ResultMask(mask).normalise(typed);
}

bool storeThreshold(DataAccess &da, int evID, int index, const QString &value)
{
    if (index < 0 || index >= GradeCount)
        return false;
    // The insert makes sure there is a row for the update and ignores one already there, which
    // needs a unique key over evID and Mode. The mode is fixed to the custom one, so the standards
    // of the timing modes stay as they are. Clearing the last value leaves an empty row that
    // prepare removes.
    SqlBatch batch(da);
    da.ExecSql(QStringLiteral("INSERT OR IGNORE INTO tb_evDJ (evID, Mode) VALUES (<ev>, :mode)"), QStringLiteral("ev"),
               QString::number(evID), {{QStringLiteral("mode"), CustomGradeMode}});
    da.ExecSql(QStringLiteral("UPDATE tb_evDJ SET %1 = :value WHERE evID = <ev> AND Mode = :mode").arg(thresholdColumn(index)),
               QStringLiteral("ev"), QString::number(evID),
               {{QStringLiteral("value"), value}, {QStringLiteral("mode"), CustomGradeMode}});
    return batch.finish();
}

QString withoutBlanks(const QString &typed)
{
    QString text = typed;
    // Blanks inside the text go too, both the plain one and the full-width one of Chinese text.
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x3000));
    return text;
}

QString nameRefusal(const std::array<CustomGrade, GradeCount> &grades, int index, const QString &name)
{
    // Four Chinese characters are 8 bytes and pass; a fifth makes 10 and is refused. An empty
    // result means the name is accepted.
    if (cp936Length(name) > kGradeNameBytes)
        return QStringLiteral("自定义等级名称不能超过8个字符（4个汉字）！");
    if (name.isEmpty())
        return QString();
    // The grade's own slot is skipped so that entering its present name again is no clash. Names
    // compare with letter case, unlike codes.
    for (int k = 0; k < GradeCount; ++k)
        if (k != index && grades[size_t(k)].name == name)
            return QStringLiteral("自定义等级名称：") + name + QStringLiteral(" 已存在，请重新输入！");
    return QString();
}

// Returns the reason a code cannot be used, or an empty text when it can. Typing j1 is refused
// because it equals the standard J1 without case; an empty code passes, since several grades may
// have none.
QString codeRefusal(const std::array<CustomGrade, GradeCount> &grades, int index, const QString &code)
{
    if (cp936Length(code) > kGradeCodeBytes)
        return QStringLiteral("自定义等级代码不能超过3个字符！");
    if (code.isEmpty())
        return QString();
    // Result marks compare without letter case, so neither do the codes here.
    for (const StandardGrade &g : StandardGrades)
        if (code.compare(QString::fromLatin1(g.code), Qt::CaseInsensitive) == 0)
            return QStringLiteral("等级代码：") + code + QStringLiteral(" 已被标准等级：") + QString::fromUtf8(g.name)
                   + QStringLiteral(" 所使用！");
    for (int k = 0; k < GradeCount; ++k)
        if (k != index && grades[size_t(k)].code.compare(code, Qt::CaseInsensitive) == 0)
            return QStringLiteral("自定义等级代码：") + code + QStringLiteral(" 已存在，请重新输入！");
    return QString();
}

bool storeName(DataAccess &da, int djID, const QString &name)
{
    // There is no gID in the condition: the new name goes to the definition row and also to the
    // copies that ensureRow put into the groups.
    return da.ExecSql(QStringLiteral("UPDATE tb_DJscore SET djRemark = :name WHERE djID = <dj>"), QStringLiteral("dj"),
                      QString::number(djID), {{QStringLiteral("name"), name}});
}

bool storeCode(DataAccess &da, int djID, const QString &code)
{
    // As with names, the groups' copies change too. The blank stands for no code, and codeOf
    // answers the same blank, so that stored rows and lookups agree.
    return da.ExecSql(QStringLiteral("UPDATE tb_DJscore SET DJcode = :code WHERE djID = <dj>"), QStringLiteral("dj"),
                      QString::number(djID), {{QStringLiteral("code"), code.isEmpty() ? QStringLiteral(" ") : code}});
}

} // namespace GradeStandards

// ---- A group's grades ------------------------------------------------------------------------

GroupGradeStore::GroupGradeStore(DataAccess &da) : m_da(da)
{
    for (int k = 0; k < GradeCount; ++k)
        m_custom[size_t(k)].djID = FirstCustomGrade + k;
}

bool GroupGradeStore::fail()
{
    m_error = m_da.lastError();
    return false;
}

bool GroupGradeStore::anyCustomInUse() const
{
    return std::any_of(m_inUse.begin(), m_inUse.end(), [](bool used) { return used; });
}

bool GroupGradeStore::prepare()
{
    m_inUse.fill(false);
    // Custom rows without any threshold go first, so that standards cleared earlier do not remain
    // as stored rows.
    if (!m_da.ExecSql(QStringLiteral("DELETE FROM tb_evDJ WHERE Mode = :mode AND ") + allThresholdsEmpty(), {}, {},
                      {{QStringLiteral("mode"), CustomGradeMode}}))
        return fail();
    const auto grades = GradeStandards::customGrades(m_da);
    if (!grades)
        return fail();
    m_custom = *grades;
    SqlBatch batch(m_da);
    // A custom grade is in use when at least one event has a threshold for it. Without one no
    // result can reach the grade, so its selection is taken back in every group.
    for (int k = 0; k < GradeCount; ++k) {
        const std::optional<qint64> used = queryNumber(
            m_da, QStringLiteral("SELECT COUNT(*) FROM tb_evDJ WHERE Mode = :mode AND COALESCE(TRIM(%1), '') <> ''")
                      .arg(thresholdColumn(k)),
            {{QStringLiteral("mode"), CustomGradeMode}});
        if (!used) {
            m_error = m_da.lastError();
            batch.rollback();
            return false;
        }
        m_inUse[size_t(k)] = *used > 0;
        if (!m_inUse[size_t(k)])
            m_da.ExecSql(QStringLiteral("UPDATE tb_DJscore SET sel = 0 WHERE djID = %1 AND sel <> 0").arg(FirstCustomGrade + k));
    }
    if (!batch.finish()) {
        m_error = batch.error();
        return false;
    }
    return true;
}

QString GroupGradeStore::codeOf(int djID) const
{
    if (djID >= 1 && djID <= GradeCount)
        return QString::fromLatin1(StandardGrades[size_t(djID - 1)].code);
    if (djID >= FirstCustomGrade && djID < FirstCustomGrade + GradeCount) {
        const QString code = m_custom[size_t(djID - FirstCustomGrade)].code;
        // An empty code would match the unmarked results, whose isDJ setJudged sets to '', and a
        // count or clearing by code would then take them for this grade.
        return code.isEmpty() ? QStringLiteral(" ") : code;
    }
    return QString();
}

QString GroupGradeStore::nameOf(int djID) const
{
    if (djID >= 1 && djID <= GradeCount)
        return standardGradeName(djID - 1);
    if (djID >= FirstCustomGrade && djID < FirstCustomGrade + GradeCount)
        return m_custom[size_t(djID - FirstCustomGrade)].name;
    return QString();
}

std::optional<GroupGradeSet> GroupGradeStore::load(int gID)
{
    const QString g = QString::number(gID);
    // Loading a group for the first time writes its mode row, whose DJadds of 1 reads back as
    // HighestOnly. An existing row keeps its mode.
    if (!m_da.ExecSql(QStringLiteral("INSERT OR IGNORE INTO tb_DJscore (gID, djID, DJcode, DJadds, sel) VALUES (<g>, 0, '0', 1, 0)"),
                      QStringLiteral("g"), g)) {
        fail();
        return std::nullopt;
    }
    std::optional<GroupGradeSet> set = readGroupGradeSet(m_da, gID);
    if (!set)
        fail();
    return set;
}

std::optional<int> GroupGradeStore::markedResults(int gID, const QString &code)
{
    const std::optional<qint64> n = queryNumber(
        m_da, QStringLiteral("SELECT COUNT(gID) FROM tb_Result WHERE gID = :g AND isDJ = :code"),
        {{QStringLiteral("g"), gID}, {QStringLiteral("code"), code}});
    if (!n) {
        fail();
        return std::nullopt;
    }
    return int(*n);
}

bool GroupGradeStore::ensureRow(int gID, int djID)
{
    // The names g|dj and their values are matched by position, so both lists must keep the same
    // order. A new row starts as judged with no bonus: setJudged overwrites both, while setBonus
    // leaves sel at 1.
    return m_da.ExecSql(QStringLiteral("INSERT OR IGNORE INTO tb_DJscore (gID, djID, DJcode, djRemark, DJadds, sel)"
                                       " VALUES (<g>, <dj>, :code, :name, 0, 1)"),
                        QStringLiteral("g|dj"), QStringLiteral("%1|%2").arg(gID).arg(djID),
                        {{QStringLiteral("code"), codeOf(djID)}, {QStringLiteral("name"), nameOf(djID)}});
}

bool GroupGradeStore::setJudged(int gID, int djID, bool judged, int bonus, bool clearMarks)
{
    // Marks and selection change in one batch, so that a failing statement does not leave a grade
    // switched off with its marks still on the results.
    SqlBatch batch(m_da);
    if (clearMarks)
        m_da.ExecSql(QStringLiteral("UPDATE tb_Result SET isDJ = '' WHERE gID = :g AND isDJ = :code"), {}, {},
                     {{QStringLiteral("g"), gID}, {QStringLiteral("code"), codeOf(djID)}});
    ensureRow(gID, djID);
    m_da.ExecSql(QStringLiteral("UPDATE tb_DJscore SET sel = %1, DJadds = %2 WHERE gID = %3 AND djID = %4")
                     .arg(judged ? 1 : 0)
                     .arg(bonus)
                     .arg(gID)
                     .arg(djID));
    if (!batch.finish()) {
        m_error = batch.error();
        return false;
    }
    return true;
}

bool GroupGradeStore::setBonus(int gID, int djID, int bonus)
{
    SqlBatch batch(m_da);
    ensureRow(gID, djID);
    m_da.ExecSql(QStringLiteral("UPDATE tb_DJscore SET DJadds = %1 WHERE gID = %2 AND djID = %3").arg(bonus).arg(gID).arg(djID));
    if (!batch.finish()) {
        m_error = batch.error();
        return false;
    }
    return true;
}

bool GroupGradeStore::setRepeatMode(int gID, RepeatMode mode)
{
    SqlBatch batch(m_da);
    // The insert supplies the mode row for a group that load has not yet seen; without it the
    // update would change nothing.
    m_da.ExecSql(QStringLiteral("INSERT OR IGNORE INTO tb_DJscore (gID, djID, DJcode, DJadds, sel) VALUES (%1, 0, '0', 1, 0)").arg(gID));
    m_da.ExecSql(QStringLiteral("UPDATE tb_DJscore SET DJadds = %1 WHERE gID = %2 AND djID = 0").arg(int(mode)).arg(gID));
    if (!batch.finish()) {
        m_error = batch.error();
        return false;
    }
    return true;
}

RepeatMode GroupGradeStore::repeatModeFor(bool anyBonus, bool highestOnly)
{
    if (!anyBonus)
        return RepeatMode::NoBonus;
    return highestOnly ? RepeatMode::HighestOnly : RepeatMode::Every;
}

QList<BonusRaise> GroupGradeStore::raisesFor(const std::array<GroupGrade, GradeCount> &highestFirst)
{
    QList<BonusRaise> raises;
    int largest = 0;
    // Walks from the lowest grade up and lifts a bonus that is smaller than one below it. Judged
    // bonuses of 5, 0, 3 and 2, highest first, leave the 2 and 3 alone, raise the 0 to 3 and keep
    // the 5. Grades that are not judged neither raise others nor get raised.
    for (auto it = highestFirst.rbegin(); it != highestFirst.rend(); ++it) {
        if (!it->judged)
            continue;
        if (it->bonus < largest)
            raises << BonusRaise{it->djID, largest};
        largest = std::max(largest, it->bonus);
    }
    return raises;
}

bool GroupGradeStore::raiseAllGroups()
{
    // gID 0 holds definitions, not a group, and is left out. The raises of all groups are
    // collected before the first write, so a failed read changes nothing.
    const std::optional<QStringList> groups = queryTexts(m_da, QStringLiteral("SELECT DISTINCT gID FROM tb_DJscore WHERE gID > 0"
                                                                              " ORDER BY gID"));
    if (!groups)
        return fail();
    QList<QPair<int, BonusRaise>> raises;
    for (const QString &g : *groups) {
        const std::optional<GroupGradeSet> set = readGroupGradeSet(m_da, g.toInt());
        if (!set)
            return fail();
        // The standard and the custom grades are two ladders: neither raises the other.
        for (const BonusRaise &r : raisesFor(set->standard) + raisesFor(set->custom))
            raises << qMakePair(g.toInt(), r);
    }
    if (raises.isEmpty())
        return true;
    // Plain updates are enough, as a grade needs a row with sel 1 to be judged and so to appear
    // among the raises.
    SqlBatch batch(m_da);
    for (const auto &[gID, r] : raises)
        m_da.ExecSql(QStringLiteral("UPDATE tb_DJscore SET DJadds = %1 WHERE gID = %2 AND djID = %3").arg(r.bonus).arg(gID).arg(r.djID));
    if (!batch.finish()) {
        m_error = batch.error();
        return false;
    }
    return true;
}
