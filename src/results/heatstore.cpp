/*
 * Reads the settings of rounds and the result rows of heats from the meet database, and writes
 * back the columns that changed. Settings are first joined into one text with "|" between the
 * fields, which RoundSettings then parses. Loading reads the heats' plans before the rows, since
 * each row is keyed as it enters the sheet. Loading and writing rows both go through run(), which
 * binds values to statements cached by their SQL text; a sheet is marked as stored only after its
 * whole batch has succeeded.
 */
#include "results/heatstore.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/settingsrows.h"

#include <QSqlError>
#include <QSqlQuery>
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
    // Qt binds a null QString as SQL Null, so an empty but non-null text takes its place.
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// An entry's position is its bit in the column mask. The SET list and the bound values both walk
// this table in order, which keeps each value with its column; a new entry is compared and written
// without further code. The mask is an int, so the table has to stay below 32 entries.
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
    // With only pos (entry 1) and score (entry 5) changed, the mask is 2 + 32 = 34.
    int bits = 0;
    for (int c = 0; c < kHeatStoreColumnCount; ++c)
        if (kHeatStoreColumns[c].value(row) != kHeatStoreColumns[c].value(row.stored))
            bits |= 1 << c;
    return bits;
}

// The statement that writes the given columns of one row, found by its key.
QString heatStoreUpdateSql(int columns)
{
    // Mask 34 gives "pos = ?, score = ?". At least one bit must be set, or the SET list would be
    // empty and the statement invalid; write() leaves out rows with mask 0. Rows with the same
    // mask give the same text and so share one prepared statement.
    QStringList sets;
    for (int c = 0; c < kHeatStoreColumnCount; ++c)
        if (columns & (1 << c))
            sets << QStringLiteral("%1 = ?").arg(QString::fromLatin1(kHeatStoreColumns[c].name));
    return QStringLiteral("UPDATE tb_Result SET %1 WHERE gID = ? AND eventID = ? AND roundID = ? AND athID = ?")
        .arg(sets.join(QStringLiteral(", ")));
}

// The columns of a result row as the heat store's row query lists them.
const char *const kHeatStoreRowColumns[] = {"sgID", "LO", "athID", "name", "tName", "result", "pos", "isQq", "score",
                                            "remark", "point", "mpos", "eTeam", "isDJ", "isJL", "pp", "Aff"};

// A heat row from the fields of a result row, field(i) giving the i-th of kHeatStoreRowColumns.
template <typename Field>
HeatRow heatRowOf(Field field)
{
    // The numbers are positions in kHeatStoreRowColumns, and the SELECT in load() lists its
    // columns in that same order. A column added or moved in one place has to follow in all three,
    // or values land in the wrong fields.
    HeatRow r;
    r.sgID = field(0).toInt();
    r.LO = field(1).toInt();
    r.athID = field(2).toLongLong();
    r.name = jetCStr(field(3));
    r.tName = jetCStr(field(4));
    r.result = jetCStr(field(5));
    r.pos = field(6).toInt();
    r.isQq = jetCStr(field(7));
    r.score = field(8).toDouble();
    r.remark = jetCStr(field(9));
    r.point = field(10).toDouble();
    r.mpos = field(11).toInt();
    r.eTeam = jetCStr(field(12));
    r.isDJ = jetCStr(field(13));
    r.isJL = jetCStr(field(14));
    r.pp = field(15).toInt();
    r.Aff = jetCStr(field(16));
    return r;
}

QString heatStoreFailure(const QString &what, const QString &why)
{
    return what + QStringLiteral("：") + why;
}

} // namespace

HeatRow heatRowFrom(const Recordset &rs)
{
    // Fields are looked up by name here, so the recordset may hold its columns in any order,
    // unlike the query in load().
    return heatRowOf([&rs](int c) { return rs.value(QLatin1String(kHeatStoreRowColumns[c])); });
}

HeatStore::HeatStore(DataAccess &da) : m_da(da) {}

// Defined here, where QSqlQuery is a complete type, as destroying the cached unique_ptrs requires.
HeatStore::~HeatStore() = default;

QSqlQuery *HeatStore::prepared(const QString &sql, QSqlError *why)
{
    // The lookup makes an empty slot for a new text, and q refers to that slot. It is filled only
    // once prepare has succeeded. The cache keeps ownership; callers get a plain pointer.
    std::unique_ptr<QSqlQuery> &q = m_statements[sql];
    if (!q) {
        auto fresh = std::make_unique<QSqlQuery>(m_da.database());
        // Results are read once from front to back with next(), so the driver need not keep rows
        // already passed.
        fresh->setForwardOnly(true);
        if (!fresh->prepare(sql)) {
            *why = fresh->lastError();
            // The empty slot is removed so that a failed text leaves nothing in the cache and is
            // prepared afresh next time. After this q no longer refers to anything.
            m_statements.erase(sql);
            return nullptr;
        }
        q = std::move(fresh);
    }
    return q.get();
}

bool HeatStore::run(const QString &sql, const QVariantList &binds, QSqlQuery **out, QSqlError *why)
{
    QSqlQuery *q = prepared(sql, why);
    if (!q)
        return false;
    // Values are bound by position, and a reused statement keeps its earlier ones, so binds must
    // hold one value for each "?" or an old value would be used again.
    for (qsizetype i = 0; i < binds.size(); ++i)
        q->bindValue(int(i), binds[i]);
    if (!q->exec()) {
        *why = q->lastError();
        return false;
    }
    // Callers that read rows take the cached statement from here and finish it when done; an
    // update passes nullptr.
    if (out)
        *out = q;
    return true;
}

QString HeatStore::pointsListOf(const QString &epScore, const QString &pScore)
{
    if (epScore.trimmed().isEmpty())
        return pScore;
    // The event's own list is what follows the last "、", or the whole text when there is none. Its
    // commas then become the separator of the group's list: "x、9,7,6" gives "9、7、6".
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
    // The fields are told apart by position alone, so their order and number must match what
    // RoundSettings::fromSettingsText reads. A track event gets the plain "@" and its MC number,
    // any other the full-width "＠" and the RQ text. A combined event gets fixed values for
    // mltperson, gcID, timeID, BM and eaLRS, whatever its row holds. An event without a usable
    // jfBS counts as "1".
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

namespace {

// The round list's settings of rounds, with the key columns first.
const QString kHeatStoreRoundSettings = QStringLiteral(
    "SELECT R.gID, R.eventID, R.roundID, R.gN, R.timeID, R.gcID, G.gName, X.sex, X.event, E.jfBS, R.roundName, R.MC,"
    " E.RQ, R.CJ, X.TF, X.RF, X.mltperson, X.bm AS BM, E.epScore, G.pScore, E.eaLRS, R.bsTime"
    " FROM tb_ER AS R INNER JOIN tb_Group AS G ON G.gID = R.gID"
    " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID"
    " INNER JOIN tb_evID AS X ON X.evID = J.evID"
    " LEFT JOIN tb_Event AS E ON E.gID = R.gID AND E.eventID = R.eventID");

std::optional<RoundSettings> heatStoreSettingsOf(const Recordset &rs)
{
    // The key is read by position, so gID, eventID and roundID must stay the first three columns
    // of the SELECT.
    const RoundKey round{rs.value(0).toInt(), rs.value(1).toInt(), rs.value(2).toInt()};
    const QString roundText = rs.text(QStringLiteral("event")) + QLatin1Char(' ') + rs.text(QStringLiteral("roundName"));
    return RoundSettings::fromSettingsText(HeatStore::settingsTextOf(rs), round, roundText);
}

} // namespace

std::optional<RoundSettings> HeatStore::readRoundSettings(const RoundKey &round, QString *error)
{
    const auto rs = m_da.OpenRs(
        kHeatStoreRoundSettings + QStringLiteral(" WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r"), {}, {},
        {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
    if (!rs) {
        failWith(error, heatStoreFailure(QStringLiteral("读取赛次设置"), m_da.lastError().text()));
        return std::nullopt;
    }
    // Besides an unknown key, a round whose group or event definition is absent also ends here,
    // since those are inner joins. A round without a tb_Event row is still found, through the left
    // join.
    if (rs->Eof()) {
        failWith(error, QStringLiteral("没有这个赛次：%1").arg(round.gerID()));
        return std::nullopt;
    }
    return heatStoreSettingsOf(*rs);
}

std::optional<QHash<qint64, RoundSettings>> HeatStore::readAllRoundSettings(QString *error)
{
    return readRoundSettingsWhere(QString(), error);
}

std::optional<QHash<qint64, RoundSettings>> HeatStore::readEventRoundSettings(const QSet<qint64> &events, QString *error)
{
    return readRoundSettingsWhere(QStringLiteral(" WHERE ") + eventsCondition(QStringLiteral("R"), events), error);
}

QString HeatStore::eventsCondition(const QString &alias, const QSet<qint64> &events)
{
    // A condition that is false for every row: an empty set selects nothing and the caller gets an
    // empty hash, not an error.
    if (events.isEmpty())
        return QStringLiteral("0");
    // The groups first, so that the key's index finds the rows of each group.
    QSet<qint64> groups;
    QStringList keys;
    for (const qint64 event : events) {
        // An event's number is gID * 10000 + eventID: 120305 gives group 12, event 305. The
        // division finds the group only while eventID stays below 10000.
        groups.insert(event / 10000);
        keys << QString::number(event);
    }
    QStringList gIDs;
    for (const qint64 g : groups)
        gIDs << QString::number(g);
    return QStringLiteral("(%1.gID IN (%2) AND %1.gID * 10000 + %1.eventID IN (%3))")
        .arg(alias, gIDs.join(QLatin1Char(',')), keys.join(QLatin1Char(',')));
}

std::optional<QHash<qint64, RoundSettings>> HeatStore::readRoundSettingsWhere(const QString &where, QString *error)
{
    const auto rs = m_da.OpenRs(kHeatStoreRoundSettings + where);
    if (!rs) {
        failWith(error, heatStoreFailure(QStringLiteral("读取赛次设置"), m_da.lastError().text()));
        return std::nullopt;
    }
    QHash<qint64, RoundSettings> rounds;
    // Rounds whose text yields no settings are left out, so a lookup by gerID has to allow for a
    // missing entry.
    for (; !rs->Eof(); rs->MoveNext())
        if (std::optional<RoundSettings> settings = heatStoreSettingsOf(*rs))
            rounds.insert(settings->round.gerID(), *settings);
    return rounds;
}

bool HeatStore::readSpecialHandling()
{
    const SettingsRows rows(m_da);
    return specialRecruitHandlingOn(rows.find(SysRowKey::byTypeOnly(QStringLiteral("号码"))).row.Name);
}

std::optional<HeatSheet> HeatStore::load(const RoundSettings &round, const HeatView &view, bool specialHandling,
                                         QString *error)
{
    // Both queries below use these three values; the second adds the heat when the view shows only
    // one.
    QVariantList binds{round.round.gID, round.round.eventID, round.round.roundID};
    HeatSheet sheet(round, view, specialHandling);
    QSqlError why;
    QSqlQuery *heats = nullptr;
    if (!run(QStringLiteral("SELECT sgID, WH FROM tb_SG WHERE gID = ? AND eventID = ? AND roundID = ?"
                            " AND sgID < 100 ORDER BY sgID"),
             binds, &heats, &why)) {
        failWith(error, heatStoreFailure(QStringLiteral("读取分组"), why.text()));
        return std::nullopt;
    }
    // The plans have to be in the sheet before the first row, because addStoredRow keys the row
    // with its heat's plan at once.
    while (heats->next())
        sheet.setHeightPlan(heats->value(0).toInt(), jetCStr(heats->value(1)));
    // next() returns false at the end and on an error alike; only lastError tells them apart. It
    // is read before finish(), which frees the cached statement for its next use.
    const bool heatsRead = !heats->lastError().isValid();
    heats->finish();
    if (!heatsRead) {
        failWith(error, heatStoreFailure(QStringLiteral("读取分组"), heats->lastError().text()));
        return std::nullopt;
    }

    // The heat is the fourth value, matching the "AND R.sgID = ?" that the row query adds under
    // the same test.
    if (!view.allHeats())
        binds << view.sgID;
    QString order;
    switch (view.filter) {
    case ListFilter::Unfinished:
        order = QStringLiteral("R.sgID, R.LO");
        break;
    case ListFilter::Delivered:
        // Places across all heats are in mpos, those within one heat in pos. The sort is
        // ascending, so rows with 0 come before place 1 and place codes come after the real
        // places.
        order = view.allHeats() ? QStringLiteral("R.mpos") : QStringLiteral("R.pos");
        break;
    case ListFilter::Finished:
        order = QStringLiteral("R.pp, R.mpos");
        break;
    }
    QSqlQuery *rs = nullptr;
    // The inner joins leave out a result whose athlete or team is not found. The closing athID
    // settles equal sort values, so the same data loads in the same order each time.
    const QString rowsSql =
        QStringLiteral("SELECT R.sgID, R.LO, R.athID, A.name, T.tName, R.result, R.pos, R.isQq, R.score, R.remark,"
                       " R.point, R.mpos, A.eTeam, R.isDJ, R.isJL, R.pp, R.Aff"
                       " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID"
                       " INNER JOIN tb_Team AS T ON T.tID = A.tID"
                       " WHERE R.gID = ? AND R.eventID = ? AND R.roundID = ?")
        + (view.allHeats() ? QString() : QStringLiteral(" AND R.sgID = ?"))
        + QStringLiteral(" ORDER BY ") + order + QStringLiteral(", R.athID");
    if (!run(rowsSql, binds, &rs, &why)) {
        failWith(error, heatStoreFailure(QStringLiteral("读取成绩"), why.text()));
        return std::nullopt;
    }
    while (rs->next())
        sheet.addStoredRow(heatRowOf([rs](int c) {
            // A Null goes on as an invalid QVariant, whatever type the driver gave it; number
            // columns then read as 0.
            const QVariant v = rs->value(c);
            return v.isNull() ? QVariant() : v;
        }));
    const bool rowsRead = !rs->lastError().isValid();
    rs->finish();
    // A read that broke off midway gives up the partly filled sheet, so a short list is not taken
    // for the full heat.
    if (!rowsRead) {
        failWith(error, heatStoreFailure(QStringLiteral("读取成绩"), rs->lastError().text()));
        return std::nullopt;
    }
    // Keying may have corrected results on the way in, so a freshly loaded sheet can already have
    // changes to write.
    return sheet;
}

bool HeatStore::write(HeatSheet &sheet, QString *error)
{
    const RoundKey &key = sheet.round().round;
    // The pointers lead into the sheet's own rows, so no row may be added or removed until the
    // loop below is done. Columns that did not change are not sent, and keep whatever the database
    // holds by then.
    QList<std::pair<const HeatRow *, int>> changed;
    for (const HeatRow &r : sheet.rows())
        if (const int columns = changedColumnsOf(r))
            changed.append({&r, columns});
    if (changed.isEmpty())
        return true;

    SqlBatch batch(m_da);
    for (const auto &[row, columns] : changed) {
        QVariantList binds;
        // The same walk over the bits as in heatStoreUpdateSql, followed by the four key values of
        // its WHERE. Mask 34 binds six values: pos, score, gID, eventID, roundID, athID.
        for (int c = 0; c < kHeatStoreColumnCount; ++c)
            if (columns & (1 << c))
                binds << kHeatStoreColumns[c].value(*row);
        binds << key.gID << key.eventID << key.roundID << row->athID;
        if (m_da.RunSqlNu > 0)
            break;
        QSqlError why;
        // The statement runs on a query of this class, so its error has to be handed to m_da, and
        // the loop goes on to the RunSqlNu test before the next row is sent.
        if (!run(heatStoreUpdateSql(columns), binds, nullptr, &why))
            m_da.noteFailure(why);
    }
    // On failure the sheet keeps both its edits and its stored copies, so the caller can still
    // write again or call discardChanges().
    if (!batch.finish())
        return failWith(error, heatStoreFailure(QStringLiteral("保存成绩"), batch.error().text()));
    // Marking earlier would make unsaved rows look stored, and a later write would pass them over.
    sheet.markStored();
    return true;
}
