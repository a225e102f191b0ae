/*
 * Turns a class count and a name prefix per grade, plus one naming style, into the unit rows of a
 * school meet. load() fills m_grades and m_style, which the other methods work on by list index,
 * so it has to run first. Style and prefix edits reach the database at once, while counts stay in
 * memory until create() runs. create() compares those counts with the stored classes, gets consent
 * for deletions and then has writeClasses() change the rows. The link between them is the id rule
 * tID = gID * 1000 + class number, which is why tID % 1000 gives the class.
 */
#include "entries/classteams.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "meetdb/typedguard.h"

#include <QRegularExpression>

namespace {

const SysRowKey kClassStyle = SysRowKey::of(QStringLiteral("CreTeam"), QStringLiteral("Style"));
// The position of each character is its digit value; ClassName indexes by it.
const QString kClassDigits = QStringLiteral("〇一二三四五六七八九");
const QString kClassTitle = QStringLiteral("快速创建参赛班级");

// Keeps an unknown style, such as a stored 7, from reaching the rest of the code: it becomes 0.
int classStyleOf(int style)
{
    return style >= 0 && style <= 3 ? style : 0;
}

} // namespace

// Numbers below 10 are padded with blanks in styles 0 to 2, so they line up with two-digit ones. j
// must not be negative, since style 1 looks up each character of the number as a digit.
QString ClassName(int style, int j, const QString &prefix)
{
    const QString number = QString::number(j);
    switch (classStyleOf(style)) {
    case 1: {
        QString digits;
        // Converts digit by digit, so 10 becomes "一〇" and not "十".
        for (const QChar c : number)
            digits += kClassDigits.at(c.digitValue());
        return digits + (j < 10 ? QStringLiteral("  ") : QString()) + QStringLiteral("班");
    }
    case 2:
        return prefix + number + (j < 10 ? QStringLiteral(" ") : QString()) + QStringLiteral("班");
    case 3: {
        // Full-width brackets while the prefix is short; a long prefix leaves them no room.
        const bool wide = cp936Length(prefix) <= 4;
        return prefix + (wide ? QStringLiteral("（") : QStringLiteral("(")) + number
               + (wide ? QStringLiteral("）") : QStringLiteral(")"));
    }
    default:
        return number + (j < 10 ? QStringLiteral(" ") : QString()) + QStringLiteral("班");
    }
}

ClassTeams::ClassTeams(DataAccess &da) : m_da(da) {}

// Returns false so that callers can record the error and leave in one expression.
bool ClassTeams::fail(const QSqlError &error)
{
    m_error = error;
    return false;
}

bool ClassTeams::load()
{
    m_grades.clear();
    // gID = GgID picks the main groups. tN counts only the main group's own units, whereas
    // loweredGrades() looks at the whole family.
    auto rs = m_da.OpenRs(QStringLiteral("SELECT G.gID, G.gName, G.PreStr,"
                                         " (SELECT count(*) FROM tb_Team T WHERE T.gID = G.gID) AS tN"
                                         " FROM tb_Group G WHERE G.gID > 0 AND G.gID = G.GgID ORDER BY G.gID"));
    if (!rs)
        return fail(m_da.lastError());
    for (; !rs->Eof(); rs->MoveNext())
        m_grades.append({rs->value(0).toInt(), rs->text(1), rs->text(2), rs->value(3).toInt()});
    // Ends the read before getOrCreate, which may have to insert the settings row.
    rs.reset();
    SettingsRows rows(m_da);
    const auto found = rows.getOrCreate(kClassStyle, QStringLiteral("0"));
    if (!found.ok())
        return fail(m_da.lastError());
    // Text that is not a number converts to 0, which is also the default style.
    m_style = classStyleOf(found.row.vval.trimmed().toInt());
    return true;
}

bool ClassTeams::setStyle(int style)
{
    m_style = classStyleOf(style);
    return SettingsRows(m_da).write(kClassStyle, QString::number(m_style)) || fail(m_da.lastError());
}

QString ClassTeams::preview(int index) const
{
    // value() yields an empty grade for an index outside the list, so the preview then simply has
    // no prefix.
    const QString prefix = m_grades.value(index).prefix;
    return ClassName(m_style, 1, prefix) + QStringLiteral("、") + ClassName(m_style, 2, prefix) + QStringLiteral("...");
}

QString ClassTeams::cleanPrefix(const QString &typed)
{
    // Cutting comes after cleaning, so removed characters do not use up the length limit.
    return CleanText(typed, QString(), true, 2).left(MaxPrefixLength);
}

bool ClassTeams::setPrefix(int index, const QString &prefix)
{
    if (index < 0 || index >= m_grades.size())
        return false;
    if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Group SET PreStr = :p WHERE gID = :g"), {}, {},
                      {{QStringLiteral("p"), prefix}, {QStringLiteral("g"), m_grades[index].gID}}))
        return fail(m_da.lastError());
    // The list follows only once the database has taken the prefix, so both stay equal after a
    // failure.
    m_grades[index].prefix = prefix;
    return true;
}

std::optional<int> ClassTeams::parseCount(const QString &typed)
{
    // Three digits at most keeps the number within MaxClasses and toInt() from overflowing. "1 2"
    // is read as 12; an empty text or "-1" is refused.
    static const QRegularExpression kWhole(QStringLiteral("^[0-9]{1,3}$"));
    QString text = typed;
    text.remove(QLatin1Char(' '));
    if (!kWhole.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

// Stores the count unchecked: it must already lie in 0 to 999, as parseCount() ensures, because
// class 1000 would get an id in the next group's range.
void ClassTeams::setCount(int index, int count)
{
    if (index >= 0 && index < m_grades.size())
        m_grades[index].count = count;
}

void ClassTeams::tellBadCount(const QString &typed)
{
    MsgBoxEx(QStringLiteral("班级数“") + typed + QStringLiteral("”无效！") + MsgBr2
                 + QStringLiteral("班级数须为0～%1的整数。").arg(MaxClasses),
             MsgInformation, MsgTitleNote);
}

std::optional<QStringList> ClassTeams::loweredGrades()
{
    QStringList lines;
    for (const ClassGrade &grade : std::as_const(m_grades)) {
        // Takes the highest class number, not the number of classes: with classes 1, 2 and 5 and a
        // count of 3, class 5 would go, so the grade is listed as 5 → 3. IFNULL makes a family
        // without units 0 rather than NULL.
        const auto highest = queryNumber(m_da, QStringLiteral("SELECT IFNULL(MAX(tID % 1000), 0) FROM tb_Team"
                                                              " WHERE gID IN (SELECT gID FROM tb_Group WHERE GgID = :g"
                                                              " AND gID > 0)"),
                                         {{QStringLiteral("g"), grade.gID}});
        if (!highest)
            return std::nullopt;
        if (*highest > grade.count)
            lines << grade.gName + QStringLiteral("：%1 → %2 个班").arg(*highest).arg(grade.count);
    }
    return lines;
}

bool ClassTeams::writeClasses()
{
    SqlBatch batch(m_da);
    // With a count of 0 the inner loop creates nothing and the delete takes classes 1 and up.
    for (const ClassGrade &grade : std::as_const(m_grades)) {
        // The main group belongs to its own family, so it gets its classes here together with its
        // sub-groups.
        const auto family = queryTexts(m_da, QStringLiteral("SELECT gID FROM tb_Group WHERE GgID = :g AND gID > 0"
                                                            " ORDER BY gID"),
                                       {{QStringLiteral("g"), grade.gID}});
        if (!family) {
            // Read before the rollback, which could replace the connection's last error.
            const QSqlError why = m_da.lastError();
            batch.rollback();
            return fail(why);
        }
        for (const QString &text : *family) {
            const qint64 g = text.toLongLong();
            // Classes 1 … c keep their ids (and athletes) and take their new names.
            for (int j = 1; j <= grade.count; ++j) {
                // Group 12, class 3 gives 12003.
                const SqlBinds row{{QStringLiteral("t"), g * 1000 + j}, {QStringLiteral("g"), g}};
                // IGNORE leaves an existing row in place. REPLACE would delete it first, and its
                // athletes could go with it.
                m_da.ExecSql(QStringLiteral("INSERT OR IGNORE INTO tb_Team (tID, gID) VALUES (:t, :g)"), {}, {}, row);
                m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tName = :n WHERE tID = :t"), {}, {},
                             {{QStringLiteral("n"), ClassName(m_style, j, grade.prefix)}, {QStringLiteral("t"), g * 1000 + j}});
            }
            // The classes beyond the count go, with their athletes by relation.
            m_da.ExecSql(QStringLiteral("DELETE FROM tb_Team WHERE gID = :g AND tID % 1000 > :c"), {}, {},
                         {{QStringLiteral("g"), g}, {QStringLiteral("c"), grade.count}});
        }
    }
    // Classes have no full names.
    m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET tAName = ''"));
    return batch.finish() || fail(batch.error());
}

std::optional<QList<qint64>> ClassTeams::athletesBeyond()
{
    QList<qint64> athletes;
    for (const ClassGrade &grade : std::as_const(m_grades)) {
        const auto ids = queryTexts(m_da, QStringLiteral("SELECT athID FROM tb_Ath WHERE tID IN (SELECT tID FROM tb_Team"
                                                         " WHERE tID % 1000 > :c AND gID IN (SELECT gID FROM tb_Group"
                                                         " WHERE GgID = :g AND gID > 0)) ORDER BY athID"),
                                    {{QStringLiteral("c"), grade.count}, {QStringLiteral("g"), grade.gID}});
        if (!ids)
            return std::nullopt;
        for (const QString &id : *ids)
            athletes << id.toLongLong();
    }
    return athletes;
}

bool ClassTeams::create()
{
    const auto lowered = loweredGrades();
    // Athletes are looked up only when some grade shrinks; otherwise the list is empty. A failed
    // first query also yields an empty list here and is caught by the !lowered test below.
    const auto beyond = lowered && !lowered->isEmpty() ? athletesBeyond() : std::optional<QList<qint64>>(QList<qint64>());
    if (!lowered || !beyond) {
        fail(m_da.lastError());
        MsgBoxEx(QStringLiteral("创建班级失败！") + MsgBr2 + m_error.text(), MsgCritical, kClassTitle);
        return false;
    }
    // The classes beyond the counts go as units do: not while their athletes stand in drawn
    // heats or hold results (named); otherwise asked twice.
    TypedReach reach;
    for (const qint64 athID : *beyond)
        reach.athlete(athID);
    TypedStep step;
    step.what = QStringLiteral("减少班级数（") + lowered->join(QStringLiteral("；")) + QStringLiteral("）");
    step.rule = TypedRule::RefuseDrawn;
    step.refusal = [](const TypedTouch &) {
        return QStringLiteral("多出的班级中，以下运动员已经分组或已有成绩，不能减少班级数：");
    };
    TypedGuard guard(m_da, reach, step);
    QString why;
    // An empty reason means the guard stopped without an error to report, so no failure box
    // follows.
    if (!guard.goesAhead(&why)) {
        if (!why.isEmpty())
            MsgBoxEx(QStringLiteral("创建班级失败！") + MsgBr2 + why, MsgCritical, kClassTitle);
        return false;
    }
    if (!lowered->isEmpty()) {
        const QString prompt = QStringLiteral("以下年级的班级数减少了：") + MsgBr2 + lowered->join(QStringLiteral("\r\n")) + MsgBr2
                               + QStringLiteral("多出的班级将连同其运动员、报名及成绩一起删除！") + MsgBr2
                               + QStringLiteral("确定继续创建班级吗？");
        const long style = MsgYesNo | MsgQuestion | MsgDefaultButton2;
        // The second box appears only after a Yes to the first, and No is the default button in
        // both.
        if (MsgBoxEx(prompt, style, MsgTitleNote) != MsgYes || MsgBoxEx(prompt, style, QStringLiteral("再次确认")) != MsgYes)
            return false;
    }
    // Cleared so that a valid m_error after the batch can only come from writeClasses(); otherwise
    // the box below shows the guard's own reason.
    m_error = QSqlError();
    if (guard.runBatch([this] { return writeClasses(); }, &why))
        return true;
    MsgBoxEx(QStringLiteral("创建班级失败！") + MsgBr2 + (m_error.isValid() ? m_error.text() : why), MsgCritical, kClassTitle);
    return false;
}
