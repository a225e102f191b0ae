#include "meetdb/teamfamily.h"

#include "core/dataaccess.h"
#include "core/preparedrows.h"
#include "meetdb/schema.h"
#include "meetdb/schemaprobe.h"
#include "core/msgbox.h"

#include <QHash>
#include <QRegularExpression>

namespace {

const QString kColumnSep = QStringLiteral(",");
const QString kListSep = QStringLiteral("↓");
const QString kValueSep = QStringLiteral("↑");
constexpr int kMaxTeamNumber = 999;
constexpr int kFullNameWidth = 36;

// Column = value pairs of one row, a later value of a column replacing the earlier one.
class Assignments {
public:
    void set(const QString &column, const QVariant &value)
    {
        const int i = m_columns.indexOf(column);
        if (i >= 0) {
            m_values[i] = value;
            return;
        }
        m_columns << column;
        m_values << value;
    }
    bool isEmpty() const { return m_columns.isEmpty(); }
    // "a" = :v0, "b" = :v1 ... and the bound values.
    QString setClause(QVariantMap &binds) const
    {
        QStringList parts;
        for (int i = 0; i < m_columns.size(); ++i) {
            const QString key = QStringLiteral("v%1").arg(i);
            parts << sqlName(m_columns[i]) + QStringLiteral(" = :") + key;
            binds.insert(key, m_values[i]);
        }
        return parts.join(QStringLiteral(", "));
    }

private:
    QStringList m_columns;
    QVariantList m_values;
};

// One run of AddModfiyTeam: the step reached and why it stopped.
class FamilyWriter {
public:
    explicit FamilyWriter(DataAccess &da) : m_da(da) {}

    bool run(const TeamChange &change);
    const TeamFamilyFailure &failure() const { return m_failure; }

private:
    bool fail(const QString &description, const QString &number = QStringLiteral("0"))
    {
        m_failure.step = m_step;
        m_failure.number = number;
        m_failure.description = description;
        return false;
    }
    bool failSql(const QSqlError &error)
    {
        const QString code = error.nativeErrorCode();
        return fail(error.databaseText().isEmpty() ? error.text() : error.databaseText(),
                    code.isEmpty() ? QStringLiteral("0") : code);
    }
    bool failSql() { return failSql(m_readError.isValid() ? m_readError : m_da.lastError()); }

    bool findGroup(const QString &group, int *gID, int *mainID);
    bool loadColumns();
    bool checkFields(const TeamFields &fields);
    // Sets a column of the row, refusing a text longer than the column holds.
    bool assign(Assignments &row, const QString &column, const QString &value);
    std::optional<qint64> count(const QString &sql, const QVariantMap &binds);
    // The rows of a read, through the statements the batch keeps: a run of imports writes a
    // unit per table. nullopt when it failed (failSql tells why).
    std::optional<QList<QVariantList>> read(const QString &sql, const SqlBinds &binds);

    DataAccess &m_da;
    int m_step = 0;
    TeamFamilyFailure m_failure;
    QHash<QString, QString> m_columnNames; // lower case -> as the table writes it
    QHash<QString, int> m_widths;          // lower case -> characters of a TEXT(n) column
    QSqlError m_readError;                 // why the last read failed
};

std::optional<QList<QVariantList>> FamilyWriter::read(const QString &sql, const SqlBinds &binds)
{
    m_readError = QSqlError();
    return queryRows(m_da, sql, binds, &m_readError);
}

std::optional<qint64> FamilyWriter::count(const QString &sql, const QVariantMap &binds)
{
    const auto rows = read(sql, SqlBinds(binds));
    if (!rows || rows->isEmpty())
        return std::nullopt;
    return rows->first().value(0).toLongLong();
}

bool FamilyWriter::findGroup(const QString &group, int *gID, int *mainID)
{
    static const QRegularExpression kWholeNumber(QStringLiteral("^[0-9]+$"));
    // Group 0 holds the meet-wide rows; no unit belongs to it.
    auto rows = read(QStringLiteral("SELECT gID, GgID FROM tb_Group WHERE gID = :id AND gID > 0"),
                     {{QStringLiteral("id"), kWholeNumber.match(group).hasMatch() ? group.toLongLong() : -1}});
    if (rows && rows->isEmpty())
        rows = read(QStringLiteral("SELECT gID, GgID FROM tb_Group WHERE gName = :name AND gID > 0"), {{QStringLiteral("name"), group}});
    if (!rows)
        return failSql();
    if (rows->isEmpty()) {
        m_failure.groupMissing = true;
        return fail(QString());
    }
    *gID = rows->first().value(0).toInt();
    *mainID = rows->first().value(1).toInt();
    if (*mainID <= 0)
        return fail(QStringLiteral("组别“%1”没有有效的主组别").arg(group));
    return true;
}

bool FamilyWriter::loadColumns()
{
    // The columns as last read, on which connection and file and at which version of the schema:
    // a run of imports writes a unit per table, and the schema does not change meanwhile.
    struct Known {
        QString connection, file;
        qint64 version = -1;
        QHash<QString, QString> names;
        QHash<QString, int> widths;
    };
    static Known known;
    const QSqlDatabase db = m_da.database();
    const auto schema = queryRows(m_da, QStringLiteral("PRAGMA schema_version"));
    const auto version = schema && !schema->isEmpty() && !schema->first().isEmpty() ? std::optional(schema->first().first().toLongLong())
                                                                                     : std::nullopt;
    if (version && *version == known.version && db.connectionName() == known.connection && db.databaseName() == known.file) {
        m_columnNames = known.names;
        m_widths = known.widths;
        return true;
    }
    // The names and types alone: a unit is written per entry table imported, and the table's
    // relations and collations are not this writer's to know.
    QString error;
    const auto columns = readLiveColumns(db, QStringLiteral("tb_Team"), &error);
    if (!columns)
        return fail(error);
    for (const SchemaColumn &c : *columns) {
        m_columnNames.insert(c.name.toLower(), c.name);
        if (c.type.type == JetType::Text && c.type.width > 0)
            m_widths.insert(c.name.toLower(), c.type.width);
    }
    if (version)
        known = Known{db.connectionName(), db.databaseName(), *version, m_columnNames, m_widths};
    return true;
}

bool FamilyWriter::checkFields(const TeamFields &fields)
{
    for (const QString &column : fields.columns) {
        const QString key = column.trimmed().toLower();
        if (!m_columnNames.contains(key))
            return fail(QStringLiteral("参赛单位表没有“%1”列").arg(column));
        // The family's keys are this routine's to write.
        if (key == QLatin1String("tid") || key == QLatin1String("gid"))
            return fail(QStringLiteral("“%1”列不能在此修改").arg(column));
    }
    return true;
}

bool FamilyWriter::assign(Assignments &row, const QString &column, const QString &value)
{
    const QString key = column.trimmed().toLower();
    const int width = m_widths.value(key, 0);
    if (width > 0 && value.size() > width)
        return fail(QStringLiteral("“%1”太长：%2 列最多 %3 个字符").arg(value, m_columnNames.value(key)).arg(width));
    row.set(m_columnNames.value(key), value);
    return true;
}

bool FamilyWriter::run(const TeamChange &change)
{
    m_step = 1;
    const QString tAName = change.tAName.left(kFullNameWidth);
    int gID = 0;
    int mainID = 0;
    if (!findGroup(change.group, &gID, &mainID))
        return false;

    m_step = 2;
    const auto familyRows =
        read(QStringLiteral("SELECT gID FROM tb_Group WHERE GgID = :main AND gID > 0 ORDER BY gID"), {{QStringLiteral("main"), mainID}});
    if (!familyRows)
        return failSql();
    QList<int> family;
    for (const QVariantList &r : *familyRows)
        family << r.value(0).toInt();

    // The unit's number: its row in the main group, else the next number that is free in
    // every group of the family.
    const QVariantMap nameBinds{{QStringLiteral("main"), mainID}, {QStringLiteral("name"), change.tName}};
    const auto own = read(QStringLiteral("SELECT tID % 1000 FROM tb_Team WHERE gID = :main AND tName = :name ORDER BY tID LIMIT 1"),
                          SqlBinds(nameBinds));
    if (!own)
        return failSql();
    qint64 number = change.number;
    if (number > kMaxTeamNumber)
        return fail(QStringLiteral("单位编号%1超出%2").arg(number).arg(kMaxTeamNumber));
    if (number > 0) {
        // The caller named the unit by its number.
    } else if (!own->isEmpty()) {
        number = own->first().value(0).toLongLong();
    } else {
        const auto highest = count(QStringLiteral("SELECT IFNULL(MAX(T.tID % 1000), 0) FROM tb_Team T"
                                                  " INNER JOIN tb_Group G ON G.gID = T.gID"
                                                  " WHERE G.GgID = :main AND G.gID > 0"),
                                   {{QStringLiteral("main"), mainID}});
        if (!highest)
            return failSql();
        number = *highest + 1;
        if (number > kMaxTeamNumber)
            return fail(QStringLiteral("该组别的单位编号已用到%1，不能再添加单位").arg(kMaxTeamNumber));
    }

    m_step = 3;
    QString error;
    const auto fields = parseTeamFields(change.fields, &error);
    if (!fields)
        return fail(error);
    if (!loadColumns() || !checkFields(*fields))
        return false;

    SqlBatch batch(m_da);
    for (const int g : family) {
        const qint64 t = g * 1000LL + number;
        const QVariantMap rowBinds{{QStringLiteral("t"), t}, {QStringLiteral("name"), change.tName}};
        const auto row = read(QStringLiteral("SELECT IFNULL(tName = :name, 0) FROM tb_Team WHERE tID = :t"), SqlBinds(rowBinds));
        if (!row)
            return failSql();
        const bool exists = !row->isEmpty();
        const bool sameName = exists && row->first().value(0).toInt() != 0;
        if (!sameName) {
            // Another row of this group carries the unit's name: the family's numbers
            // disagree, and row t (when there is one) belongs to another unit.
            const auto elsewhere = count(QStringLiteral("SELECT count(*) FROM tb_Team WHERE gID = :g AND tName = :name"
                                                        " AND tID <> :t"),
                                         {{QStringLiteral("g"), g}, {QStringLiteral("name"), change.tName},
                                          {QStringLiteral("t"), t}});
            if (!elsewhere)
                return failSql();
            if (*elsewhere > 0)
                return fail(QStringLiteral("组别 %1 中单位“%2”的编号与主组别不一致，请先在【参赛单位】窗口中核对")
                                .arg(g).arg(change.tName));
        }

        Assignments values;
        if (!exists) {
            Assignments added;
            if (!assign(added, QStringLiteral("tName"), change.tName))
                return false;
            if (!tAName.isEmpty() && !assign(added, QStringLiteral("tAName"), tAName))
                return false;
            // A group that lacked the unit gets it under the names the others now take.
            if (!change.newTName.isEmpty() && !assign(added, QStringLiteral("tName"), change.newTName))
                return false;
            if (!change.newTAName.isEmpty() && !assign(added, QStringLiteral("tAName"), change.newTAName))
                return false;
            if (!m_da.ExecSql(QStringLiteral("INSERT INTO tb_Team (tID, gID) VALUES (:t, :g)"), {}, {},
                              {{QStringLiteral("t"), t}, {QStringLiteral("g"), g}}))
                return failSql();
            values = added;
        } else {
            if (!tAName.isEmpty() && !assign(values, QStringLiteral("tAName"), tAName))
                return false;
            if (!change.newTName.isEmpty() || !change.newTAName.isEmpty() || change.clearTAName) {
                if (!change.newTName.isEmpty() && !assign(values, QStringLiteral("tName"), change.newTName))
                    return false;
                if (!change.newTAName.isEmpty() && !assign(values, QStringLiteral("tAName"), change.newTAName))
                    return false;
                if (change.clearTAName && change.newTAName.isEmpty()
                    && !assign(values, QStringLiteral("tAName"), QStringLiteral("")))
                    return false;
            } else if (change.deleteAthletes) {
                // A failure here is counted and rolls the family back at the end.
                m_da.ExecSql(QStringLiteral("DELETE FROM tb_Ath WHERE tID = :t"), {}, {}, {{QStringLiteral("t"), t}});
            } else {
                m_step = 4;
                if (fields->columns.isEmpty())
                    return fail(QString()); // an existing unit with nothing to change
            }
        }
        for (int i = 0; i < fields->columns.size(); ++i)
            if (!assign(values, fields->columns[i], fields->values[i]))
                return false;
        if (!values.isEmpty()) {
            QVariantMap binds{{QStringLiteral("t"), t}};
            const QString set = values.setClause(binds);
            if (!m_da.ExecSql(QStringLiteral("UPDATE tb_Team SET ") + set + QStringLiteral(" WHERE tID = :t"), {}, {},
                              SqlBinds(binds)))
                return failSql();
        }
    }
    if (!batch.finish())
        return failSql(batch.error());
    return true;
}

} // namespace

QString teamFieldText(const QStringList &columns, const QStringList &values)
{
    if (columns.isEmpty())
        return QString();
    return columns.join(kColumnSep) + kListSep + values.join(kValueSep);
}

std::optional<TeamFields> parseTeamFields(const QString &text, QString *error)
{
    TeamFields out;
    if (text.isEmpty())
        return out;
    const qsizetype sep = text.indexOf(kListSep);
    const QString columns = sep < 0 ? text : text.left(sep);
    const QString values = sep < 0 ? QString() : text.mid(sep + kListSep.size());
    if (!columns.isEmpty())
        out.columns = columns.split(kColumnSep);
    const QStringList v = values.split(kValueSep);
    if ((sep < 0 && !out.columns.isEmpty()) || v.size() < out.columns.size()) {
        if (error)
            *error = QStringLiteral("列“%1”缺少对应的值").arg(columns);
        return std::nullopt;
    }
    out.values = v.mid(0, out.columns.size());
    return out;
}

bool AddModfiyTeam(DataAccess &da, const TeamChange &change, TeamFamilyFailure *failure)
{
    FamilyWriter writer(da);
    // The writer's transaction has ended (committed or rolled back) when run() returns.
    const bool ok = writer.run(change);
    if (failure)
        *failure = writer.failure();
    if (ok || writer.failure().groupMissing || change.quiet)
        return ok;
    MsgBoxEx(QStringLiteral("添加/修改 单位 发生未知错误！\r\n\r\n") + writer.failure().number + QStringLiteral("：")
                 + writer.failure().description,
             MsgCritical, QStringLiteral("AddModfiyTeam ErrNo:%1").arg(writer.failure().step));
    return false;
}

bool renumberTeamFamilies(DataAccess &da, int mainGroupID, QSqlError *error)
{
    const auto failed = [&](const QSqlError &why) {
        if (error)
            *error = why;
        return false;
    };
    SqlBatch batch(da);
    // Group 0 holds the meet-wide rows; no unit belongs to it.
    auto rs = da.OpenRs(QStringLiteral("SELECT DISTINCT G.GgID, T.tID % 1000 AS n FROM tb_Team T"
                                       " INNER JOIN tb_Group G ON G.gID = T.gID"
                                       " WHERE G.gID > 0 AND (<main> = 0 OR G.GgID = <main>)"
                                       " ORDER BY G.GgID, n"),
                        QStringLiteral("main"), QString::number(mainGroupID));
    if (!rs) {
        const QSqlError why = da.lastError();
        batch.rollback();
        return failed(why);
    }
    QList<std::pair<int, int>> numbers; // family, unit number; ascending within a family
    for (; !rs->Eof(); rs->MoveNext())
        numbers.append({rs->value(0).toInt(), rs->value(1).toInt()});
    rs.reset();
    // Numbers only fall and are taken in ascending order, so no new id meets an old one.
    int family = -1;
    int rank = 0;
    for (const auto &[GgID, n] : numbers) {
        rank = GgID == family ? rank + 1 : 1;
        family = GgID;
        if (n == rank)
            continue;
        if (!da.ExecSql(QStringLiteral("UPDATE tb_Team SET tID = gID * 1000 + <rank> WHERE tID % 1000 = <n>"
                                       " AND gID IN (SELECT gID FROM tb_Group WHERE GgID = <family> AND gID > 0)"),
                        QStringLiteral("rank|n|family"), QStringLiteral("%1|%2|%3").arg(rank).arg(n).arg(GgID)))
            break;
    }
    if (!batch.finish())
        return failed(batch.error());
    return true;
}
