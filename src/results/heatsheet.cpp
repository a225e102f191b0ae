/*
 * Keeps the rows of a result grid in memory and works out how each is ranked. Rows enter through
 * addStoredRow or addRow, and both end in rebuildKey, which turns the result text into a ranking
 * key and a class and may correct the result. Keying looks up the heat's height plan, so
 * setHeightPlan has to come before the rows of that heat. A stored copy beside each row's working
 * columns decides what counts as changed, what markStored accepts and what discardChanges brings
 * back.
 */
#include "results/heatsheet.h"

#include <QStringList>

bool RowPick::covers(const HeatRow &row) const
{
    switch (kind) {
    case Kind::All:
        return true;
    case Kind::Athlete:
        return row.athID == value;
    case Kind::Heat:
        return row.sgID == value;
    }
    return false;
}

int rowClassOf(const QString &name, const QString &eTeam, bool specialHandling, bool hasResult)
{
    const QString &marked = name.isEmpty() ? eTeam : name;
    int base = ClassOrdinary;
    // The test entrant mark counts whatever specialHandling says; the special recruit mark counts
    // only while handling is on, otherwise the row is ordinary.
    if (marked.endsWith(TestEntrantMark))
        base = ClassTestEntrant;
    else if (specialHandling && marked.endsWith(SpecialRecruitMark))
        base = ClassSpecialRecruit;
    // A special recruit without a result gets 1 + 5 = 6; baseClass() finds the 1 again as 6 % 5,
    // and hasResult() is false because 6 is not below 5.
    return hasResult ? base : base + NoResultAddend;
}

QString correctionReport(const QList<ResultCorrection> &corrections, const QString &mask)
{
    int best = 0;
    int fitted = 0;
    int unreadable = 0;
    for (const ResultCorrection &c : corrections) {
        switch (c.kind) {
        case CorrectionKind::BestAttempt:
            ++best;
            break;
        case CorrectionKind::Fitted:
            ++fitted;
            break;
        case CorrectionKind::Unreadable:
            ++unreadable;
            break;
        }
    }
    QStringList parts;
    if (best > 0)
        parts << QStringLiteral("有 %1 个【确定成绩】\r\n\r\n因最终【确定成绩】与比赛的【详细过程信息】不符\r\n\r\n"
                                "导致最终【确定成绩】被修改")
                     .arg(best);
    if (fitted > 0)
        parts << QStringLiteral("有 %1 个【确定成绩】不符合成绩格式 %2\r\n\r\n已按成绩格式补齐").arg(fitted).arg(mask);
    if (unreadable > 0)
        parts << QStringLiteral("有 %1 个【确定成绩】不符合成绩格式 %2，无法识别\r\n\r\n按无成绩排名，请重新录入")
                     .arg(unreadable)
                     .arg(mask);
    if (parts.isEmpty())
        return QString();
    return parts.join(QStringLiteral("\r\n\r\n")) + QStringLiteral("\r\n\r\n请注意：核查颜色为蓝色粗体的【成绩】");
}

HeatSheet::HeatSheet(const RoundSettings &round, const HeatView &view, bool specialHandling)
    : m_round(round), m_view(view), m_specialHandling(specialHandling), m_order(view.loadOrder())
{
}

int HeatSheet::indexOf(qint64 athID) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].athID == athID)
            return i;
    return -1;
}

// The pointer leads into m_rows, so adding a row may leave it dangling.
HeatRow *HeatSheet::row(qint64 athID)
{
    const int i = indexOf(athID);
    return i < 0 ? nullptr : &m_rows[i];
}

const HeatRow *HeatSheet::row(qint64 athID) const
{
    const int i = indexOf(athID);
    return i < 0 ? nullptr : &m_rows[i];
}

void HeatSheet::addStoredRow(const HeatRow &row)
{
    HeatRow r = row;
    // Copied before keying, so a result that rebuildKey corrects differs from its stored copy and
    // the row counts as changed.
    r.stored = static_cast<const ResultColumns &>(row);
    m_rows.append(r);
    rebuildKey(int(m_rows.size()) - 1);
}

void HeatSheet::addRow(const HeatRow &row)
{
    m_rows.append(row);
    rebuildKey(int(m_rows.size()) - 1);
}

void HeatSheet::rebuildKey(int index)
{
    HeatRow &r = m_rows[index];
    const RankKeyOutcome out = MakeRankKey(r.result, r.Aff, m_round, heightPlan(r.sgID));
    r.key = out.key;
    r.hints = out.hints;
    r.rowClass = rowClassOf(r.name, r.eTeam, m_specialHandling, out.hasResult());
    r.corrected = out.correction.has_value();
    if (!out.correction)
        return;
    // An unreadable text stays stored as it is: the operator sees it and types it again.
    const QString before = r.result;
    if (*out.correction != CorrectionKind::Unreadable)
        r.result = out.result;
    // One correction is kept per athlete, the latest. The i-- makes the loop look again at the
    // index the next entry has moved into.
    for (qsizetype i = 0; i < m_corrections.size(); ++i)
        if (m_corrections[i].athID == r.athID)
            m_corrections.removeAt(i--);
    m_corrections.append({r.athID, before, out.result, *out.correction});
}

int HeatSheet::countOfClass(int baseClass) const
{
    int n = 0;
    for (const HeatRow &r : m_rows)
        if (r.baseClass() == baseClass)
            ++n;
    return n;
}

bool HeatSheet::anyResult() const
{
    for (const HeatRow &r : m_rows)
        if (r.hasResult())
            return true;
    return false;
}

QList<const HeatRow *> HeatSheet::changedRows() const
{
    QList<const HeatRow *> out;
    for (const HeatRow &r : m_rows)
        if (r.changed())
            out << &r;
    return out;
}

void HeatSheet::markStored()
{
    for (HeatRow &r : m_rows)
        r.stored = static_cast<const ResultColumns &>(r);
}

void HeatSheet::discardChanges()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        // Only the result columns are copied back. Keying may then correct the same stored result
        // again, which leaves that row changed.
        static_cast<ResultColumns &>(m_rows[i]) = m_rows[i].stored;
        rebuildKey(i);
    }
}
