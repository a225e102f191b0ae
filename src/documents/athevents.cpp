#include "documents/athevents.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/preparedrows.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <optional>

QString athEventName(const QString &event, const QString &sex, const QString &eTeam, qint64 athID)
{
    QString name = event;
    if (name.endsWith(QLatin1Char('A')))
        name.chop(1);
    if (sex == QStringLiteral("混合")) {
        if (name == QStringLiteral("双打"))
            name = QStringLiteral("混双");
        else if (athID > 0)
            name.prepend(QStringLiteral("混"));
    }
    return name + eTeam;
}

namespace {

// Whether an athlete's stored list is to be written again: a list is stored even when empty,
// never left Null.
bool athEventListChanged(bool storedNull, const QString &stored, const QString &list)
{
    return storedNull || stored != list;
}

} // namespace

namespace {

// The lists the entries give, by athlete id (an athlete without entries has none); nullopt with
// why when the entries cannot be read.
std::optional<QList<std::pair<qint64, QString>>> athEventListsFromEntries(DataAccess &da, QString *error)
{
    // Individual events before team events, each kind in catalogue order. A large meet has
    // thousands of athletes: the entries come in athlete order, read forward once, and each
    // athlete's list is joined as they come; an event's name is made once per event.
    QSqlError why;
    QList<std::pair<qint64, QString>> lists;
    QHash<qint64, QString> eventNames; // by evID * 2 + (1 for a real athlete)
    const bool read = forEachRow(da, QStringLiteral("SELECT S.athID, V.evID, V.event, V.sex, IFNULL(S.eTeam, '') AS eTeam"
                                                    " FROM tb_Sign AS S"
                                                    " INNER JOIN tb_JBevent AS J ON J.eventID = S.eventID"
                                                    " INNER JOIN tb_evID AS V ON V.evID = J.evID"
                                                    " ORDER BY S.athID, V.mltperson, V.evID"), {}, [&](const SqlRowView &e) {
        const qint64 athID = e.toLongLong(0);
        const qint64 key = e.toLongLong(1) * 2 + (athID > 0 ? 1 : 0);
        auto name = eventNames.constFind(key);
        if (name == eventNames.cend())
            name = eventNames.insert(key, athEventName(e.text(2), e.text(3), QString(), athID));
        if (lists.isEmpty() || lists.last().first != athID)
            lists.append({athID, QString()});
        else
            lists.last().second += QStringLiteral("、");
        lists.last().second += *name;
        lists.last().second += e.text(4);
    }, &why);
    if (!read) {
        failWith(error, QStringLiteral("报名项目读取失败：") + why.text());
        return std::nullopt;
    }
    return lists;
}

} // namespace

bool BuildAthEvents(AppContext &ctx, DataAccess &da, bool force, QString *error)
{
    if (!force) {
        ctx.AthEventsBuilt = false;
        return true;
    }
    AthEventLists lists;
    if (!lists.begin(ctx, da, error))
        return false;
    if (!lists.rebuilding())
        return true;
    // Only the lists that change are written.
    QSqlError why;
    const bool compared = forEachRow(da, QStringLiteral("SELECT athID, events FROM tb_Ath ORDER BY athID"), {},
                                     [&](const SqlRowView &a) { lists.list(a.toLongLong(0), a.text(1)); }, &why);
    if (!compared)
        return failWith(error, QStringLiteral("运动员读取失败：") + why.text());
    return lists.finish(ctx, da, error);
}

bool AthEventLists::begin(AppContext &ctx, DataAccess &da, QString *error)
{
    m_rebuilding = !ctx.AthEventsBuilt;
    m_changed.clear();
    m_fromEntries.clear();
    if (!m_rebuilding)
        return true;
    std::optional<QList<std::pair<qint64, QString>>> lists = athEventListsFromEntries(da, error);
    if (!lists)
        return false;
    m_fromEntries = std::move(*lists);
    return true;
}

QString AthEventLists::list(qint64 athID, const QString &stored)
{
    if (!m_rebuilding)
        return stored.isNull() ? QStringLiteral("") : stored;
    // The entries' lists stand in athlete order.
    const auto at = std::lower_bound(m_fromEntries.cbegin(), m_fromEntries.cend(), athID,
                                     [](const std::pair<qint64, QString> &l, qint64 id) { return l.first < id; });
    // An athlete without entries gets an empty text, not Null.
    const QString list = at != m_fromEntries.cend() && at->first == athID ? at->second : QStringLiteral("");
    if (athEventListChanged(stored.isNull(), stored, list))
        m_changed.append({athID, list});
    return list;
}

bool AthEventLists::finish(AppContext &ctx, DataAccess &da, QString *error)
{
    if (!m_rebuilding)
        return true;
    SqlBatch batch(da);
    // A failed statement spoils the batch, which then says why.
    const bool stored = storeAthEventLists(da, m_changed);
    if (!batch.finish() || !stored)
        return failWith(error, QStringLiteral("运动员的项目未能保存：") + batch.error().text());
    ctx.AthEventsBuilt = true;
    m_rebuilding = false;
    return true;
}

QList<std::pair<qint64, QString>> changedAthEventLists(Recordset &athletes, const QHash<qint64, QStringList> &names)
{
    // Only the lists that change are written.
    QList<std::pair<qint64, QString>> changed;
    for (; !athletes.Eof(); athletes.MoveNext()) {
        const qint64 athID = athletes.value(0).toLongLong();
        const QVariant stored = athletes.value(1);
        QString list = names.value(athID).join(QStringLiteral("、"));
        if (list.isNull())
            list = QStringLiteral(""); // stored as an empty text, not Null
        if (athEventListChanged(stored.isNull(), stored.toString(), list))
            changed.append({athID, list});
    }
    return changed;
}

bool storeAthEventLists(DataAccess &da, const QList<std::pair<qint64, QString>> &lists)
{
    for (const auto &[athID, list] : lists)
        if (!da.ExecSql(QStringLiteral("UPDATE tb_Ath SET events = :events WHERE athID = :athID"), {}, {},
                        {{QStringLiteral("events"), list}, {QStringLiteral("athID"), athID}}))
            return false;
    return true;
}
