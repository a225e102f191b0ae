#include "results/heatstore.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/settingsrows.h"

#include <QMap>
#include <QStringList>

namespace {

// The columns a sheet writes, in one place: name and value of a row.
struct HeatStoreColumn {
    const char *name;
    QVariant (*value)(const ResultColumns &);
};

// Empty texts are written as empty texts, never as Null.
QVariant heatStoreText(const QString &text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

const HeatStoreColumn kHeatStoreColumns[] = {
    {"result", [](const ResultColumns &c) { return heatStoreText(c.result); }},
    {"pos", [](const ResultColumns &c) { return QVariant(c.pos); }},
    {"mpos", [](const ResultColumns &c) { return QVariant(c.mpos); }},
    {"pp", [](const ResultColumns &c) { return QVariant(c.pp); }},
    {"isQq", [](const ResultColumns &c) { return heatStoreText(c.isQq); }},
    {"score", [](const ResultColumns &c) { return QVariant(c.score); }},
    {"point", [](const ResultColumns &c) { return QVariant(c.point); }},
    {"isDJ", [](const ResultColumns &c) { return heatStoreText(c.isDJ); }},
    {"isJL", [](const ResultColumns &c) { return heatStoreText(c.isJL); }},
    {"remark", [](const ResultColumns &c) { return heatStoreText(c.remark); }},
    {"Aff", [](const ResultColumns &c) { return heatStoreText(c.Aff); }},
};
constexpr int kHeatStoreColumnCount = int(std::size(kHeatStoreColumns));

// Rows per statement: far below SQLite's limit on bound values.
constexpr int kHeatStoreRowsPerStatement = 200;

// Which columns of the row differ from what is stored, one bit per column.
int changedColumnsOf(const HeatRow &row)
{
    int bits = 0;
    for (int c = 0; c < kHeatStoreColumnCount; ++c)
        if (kHeatStoreColumns[c].value(row) != kHeatStoreColumns[c].value(row.stored))
            bits |= 1 << c;
    return bits;
}

// One statement for rows that changed the same columns: the new values as a table joined
// to the round's rows by athlete.
bool writeHeatRows(DataAccess &da, const RoundKey &round, int columns, const QList<const HeatRow *> &rows)
{
    QStringList names{QStringLiteral("athID")};
    QStringList sets;
    for (int c = 0; c < kHeatStoreColumnCount; ++c) {
        if (!(columns & (1 << c)))
            continue;
        const QString name = QString::fromLatin1(kHeatStoreColumns[c].name);
        names << name;
        sets << QStringLiteral("%1 = v.%1").arg(name);
    }
    const QString tuple = QLatin1Char('(') + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))
        + QLatin1Char(')');
    QStringList tuples;
    QVariantList binds;
    for (const HeatRow *r : rows) {
        tuples << tuple;
        binds << r->athID;
        for (int c = 0; c < kHeatStoreColumnCount; ++c)
            if (columns & (1 << c))
                binds << kHeatStoreColumns[c].value(*r);
    }
    binds << round.gID << round.eventID << round.roundID;
    const QString sql = QStringLiteral("WITH v(%1) AS (VALUES %2) UPDATE tb_Result SET %3 FROM v"
                                       " WHERE tb_Result.gID = ? AND tb_Result.eventID = ? AND tb_Result.roundID = ?"
                                       " AND tb_Result.athID = v.athID")
                            .arg(names.join(QStringLiteral(", ")), tuples.join(QStringLiteral(", ")),
                                 sets.join(QStringLiteral(", ")));
    return da.ExecSql(sql, {}, {}, SqlBinds::positional(binds));
}

QString heatStoreFailure(const QString &what, const QString &why)
{
    return what + QStringLiteral("：") + why;
}

} // namespace

HeatRow heatRowFrom(const Recordset &rs)
{
    HeatRow r;
    r.sgID = rs.value(QStringLiteral("sgID")).toInt();
    r.LO = rs.value(QStringLiteral("LO")).toInt();
    r.athID = rs.value(QStringLiteral("athID")).toLongLong();
    r.name = rs.text(QStringLiteral("name"));
    r.tName = rs.text(QStringLiteral("tName"));
    r.eTeam = rs.text(QStringLiteral("eTeam"));
    r.result = rs.text(QStringLiteral("result"));
    r.pos = rs.value(QStringLiteral("pos")).toInt();
    r.mpos = rs.value(QStringLiteral("mpos")).toInt();
    r.pp = rs.value(QStringLiteral("pp")).toInt();
    r.isQq = rs.text(QStringLiteral("isQq"));
    r.score = rs.value(QStringLiteral("score")).toDouble();
    r.point = rs.value(QStringLiteral("point")).toDouble();
    r.isDJ = rs.text(QStringLiteral("isDJ"));
    r.isJL = rs.text(QStringLiteral("isJL"));
    r.remark = rs.text(QStringLiteral("remark"));
    r.Aff = rs.text(QStringLiteral("Aff"));
    return r;
}

HeatStore::HeatStore(DataAccess &da) : m_da(da) {}

QString HeatStore::pointsListOf(const QString &epScore, const QString &pScore)
{
    if (epScore.trimmed().isEmpty())
        return pScore;
    QString points = epScore.section(QStringLiteral("、"), -1);
    points.replace(QLatin1Char(','), QStringLiteral("、"));
    return points;
}

QString HeatStore::settingsTextOf(const Recordset &row)
{
    const bool track = row.text(QStringLiteral("TF")) == QStringLiteral("径赛");
    const bool combined = row.text(QStringLiteral("TF")) == QStringLiteral("全能");
    const QVariant jfBS = row.value(QStringLiteral("jfBS"));
    // A letter first means "no number": Val reads it as 0.
    const int eaLRS = static_cast<int>(jetVal(row.text(QStringLiteral("eaLRS"))).toDouble());
    return QStringList{jfBS.isValid() ? jetCStr(jfBS) : QStringLiteral("1"),
                       (track ? QStringLiteral("@") : QStringLiteral("＠")) + row.text(QStringLiteral("RF")),
                       track ? QString::number(row.value(QStringLiteral("MC")).toInt()) : row.text(QStringLiteral("RQ")),
                       QString::number(row.value(QStringLiteral("CJ")).toInt()),
                       combined ? QStringLiteral("0") : QString::number(row.value(QStringLiteral("mltperson")).toInt()),
                       combined ? QStringLiteral("99") : QString::number(row.value(QStringLiteral("gcID")).toInt()),
                       combined ? QStringLiteral("0") : QString::number(row.value(QStringLiteral("timeID")).toInt()),
                       QString::number(row.value(QStringLiteral("gN")).toInt()),
                       combined ? QStringLiteral("0") : QString::number(row.value(QStringLiteral("BM")).toInt()),
                       pointsListOf(row.text(QStringLiteral("epScore")), row.text(QStringLiteral("pScore"))),
                       combined ? QStringLiteral("0") : QString::number(eaLRS),
                       row.text(QStringLiteral("bsTime"))}
        .join(QLatin1Char('|'));
}

std::optional<RoundSettings> HeatStore::readRoundSettings(const RoundKey &round, QString *error)
{
    const auto rs = m_da.OpenRs(
        QStringLiteral("SELECT R.gN, R.timeID, R.gcID, G.gName, X.sex, X.event, E.jfBS, R.roundName, R.MC, E.RQ, R.CJ,"
                       " X.TF, X.RF, X.mltperson, X.bm AS BM, E.epScore, G.pScore, E.eaLRS, R.bsTime"
                       " FROM tb_ER AS R INNER JOIN tb_Group AS G ON G.gID = R.gID"
                       " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID"
                       " INNER JOIN tb_evID AS X ON X.evID = J.evID"
                       " LEFT JOIN tb_Event AS E ON E.gID = R.gID AND E.eventID = R.eventID"
                       " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r"),
        {}, {},
        {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
    if (!rs) {
        failWith(error, heatStoreFailure(QStringLiteral("读取赛次设置"), m_da.lastError().text()));
        return std::nullopt;
    }
    if (rs->Eof()) {
        failWith(error, QStringLiteral("没有这个赛次：%1").arg(round.gerID()));
        return std::nullopt;
    }
    const QString roundText = rs->text(QStringLiteral("event")) + QLatin1Char(' ') + rs->text(QStringLiteral("roundName"));
    return RoundSettings::fromSettingsText(settingsTextOf(*rs), round, roundText);
}

bool HeatStore::readSpecialHandling()
{
    const SettingsRows rows(m_da);
    return specialRecruitHandlingOn(rows.find(SysRowKey::byTypeOnly(QStringLiteral("号码"))).row.Name);
}

std::optional<HeatSheet> HeatStore::load(const RoundSettings &round, const HeatView &view, bool specialHandling,
                                         QString *error)
{
    QVariantMap binds{{QStringLiteral("g"), round.round.gID},
                      {QStringLiteral("e"), round.round.eventID},
                      {QStringLiteral("r"), round.round.roundID}};
    const auto heats = m_da.OpenRs(QStringLiteral("SELECT sgID, WH FROM tb_SG WHERE gID = :g AND eventID = :e"
                                                  " AND roundID = :r AND sgID < 100 ORDER BY sgID"),
                                   {}, {}, SqlBinds(binds));
    if (!heats) {
        failWith(error, heatStoreFailure(QStringLiteral("读取分组"), m_da.lastError().text()));
        return std::nullopt;
    }

    if (!view.allHeats())
        binds.insert(QStringLiteral("s"), view.sgID);
    QString order;
    switch (view.filter) {
    case ListFilter::Unfinished:
        order = QStringLiteral("R.sgID, R.LO");
        break;
    case ListFilter::Delivered:
        order = view.allHeats() ? QStringLiteral("R.mpos") : QStringLiteral("R.pos");
        break;
    case ListFilter::Finished:
        order = QStringLiteral("R.pp, R.mpos");
        break;
    }
    const auto rs = m_da.OpenRs(
        QStringLiteral("SELECT R.sgID, R.LO, R.athID, A.name, T.tName, R.result, R.pos, R.isQq, R.score, R.remark,"
                       " R.point, R.mpos, A.eTeam, R.isDJ, R.isJL, R.pp, R.Aff"
                       " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID"
                       " INNER JOIN tb_Team AS T ON T.tID = A.tID"
                       " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r")
            + (view.allHeats() ? QString() : QStringLiteral(" AND R.sgID = :s"))
            + QStringLiteral(" ORDER BY ") + order + QStringLiteral(", R.athID"),
        {}, {}, SqlBinds(binds));
    if (!rs) {
        failWith(error, heatStoreFailure(QStringLiteral("读取成绩"), m_da.lastError().text()));
        return std::nullopt;
    }

    HeatSheet sheet(round, view, specialHandling);
    for (; !heats->Eof(); heats->MoveNext())
        sheet.setHeightPlan(heats->value(0).toInt(), heats->text(1));
    for (; !rs->Eof(); rs->MoveNext())
        sheet.addStoredRow(heatRowFrom(*rs));
    return sheet;
}

bool HeatStore::write(HeatSheet &sheet, QString *error)
{
    // Rows that changed the same columns go in one statement.
    QMap<int, QList<const HeatRow *>> byColumns;
    for (const HeatRow &r : sheet.rows())
        if (const int columns = changedColumnsOf(r))
            byColumns[columns] << &r;
    if (byColumns.isEmpty())
        return true;

    SqlBatch batch(m_da);
    for (auto it = byColumns.cbegin(); it != byColumns.cend() && m_da.RunSqlNu == 0; ++it)
        for (qsizetype at = 0; at < it.value().size() && m_da.RunSqlNu == 0; at += kHeatStoreRowsPerStatement)
            writeHeatRows(m_da, sheet.round().round, it.key(), it.value().mid(at, kHeatStoreRowsPerStatement));
    if (!batch.finish())
        return failWith(error, heatStoreFailure(QStringLiteral("保存成绩"), batch.error().text()));
    sheet.markStored();
    return true;
}
