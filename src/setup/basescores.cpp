#include "setup/basescores.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "core/jetfunctions.h"
#include "core/msgbox.h"

#include <QRegularExpression>
#include <cmath>

namespace BaseScores {

std::optional<QList<TeamBaseScores>> LoadBaseScores(DataAccess &da)
{
    // A team of a group family has a row in each member group, so it is listed once per group.
    auto rs = da.OpenRs(QStringLiteral("SELECT G.gName, T.tName, T.deScore, T.mdeScore, T.wdeScore, T.gID, T.tID"
                                       " FROM tb_Group AS G INNER JOIN tb_Team AS T ON G.gID = T.gID"
                                       " ORDER BY T.gID, T.tID"));
    if (!rs)
        return std::nullopt;
    QList<TeamBaseScores> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        TeamBaseScores row;
        row.gName = rs->text(0);
        row.tName = rs->text(1);
        row.deScore = rs->value(2).toDouble();
        row.mdeScore = rs->value(3).toDouble();
        row.wdeScore = rs->value(4).toDouble();
        row.gID = rs->value(5).toInt();
        row.tID = rs->value(6).toInt();
        rows.append(row);
    }
    return rows;
}

std::optional<double> typedScore(const QString &typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return 0.0;
    static const QRegularExpression plainNumber(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!plainNumber.match(text).hasMatch())
        return std::nullopt;
    return text.toDouble();
}

QString typedScoreText(double value)
{
    return shownScore(storedScore(value));
}

QString notAScoreText(const QString &typed)
{
    return QStringLiteral("“") + typed.trimmed() + QStringLiteral("”不是数字！") + MsgBr2
           + QStringLiteral("基础分只能输入数字，可带小数点和负号，如 2.5、-1。");
}

double cellScore(const QString &cellText)
{
    return jetVal(cellText).toDouble();
}

double storedScore(double value)
{
    // Through the shortest decimal text of value × 100, so that the rounding sees the digits
    // that were typed rather than the binary value's tail.
    const double hundredths = QString::number(value * 100, 'g', 15).toDouble();
    return std::round(hundredths) / 100;
}

QString shownScore(double value)
{
    return FormatNum2(static_cast<float>(value), true);
}

bool SaveBaseScores(DataAccess &da, const QList<TeamBaseScores> &rows, QString *error)
{
    if (rows.isEmpty())
        return true;
    SqlBatch batch(da);
    for (const TeamBaseScores &row : rows) {
        // Every row is written, changed or not: the grid is the whole truth when it closes.
        if (!da.ExecSql(QStringLiteral("UPDATE tb_Team SET deScore = :de, mdeScore = :mde, wdeScore = :wde"
                                       " WHERE tID = :tID"),
                        {}, {},
                        {{QStringLiteral("de"), storedScore(row.deScore)},
                         {QStringLiteral("mde"), storedScore(row.mdeScore)},
                         {QStringLiteral("wde"), storedScore(row.wdeScore)},
                         {QStringLiteral("tID"), row.tID}}))
            break;
    }
    if (!batch.finish())
        return failWith(error, batch.error().text());
    return true;
}

} // namespace BaseScores
