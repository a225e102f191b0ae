// The meet database side of a heat sheet: reading a round's settings, a heat's (or all heats')
// start-list rows with their results and the heats' winds or height plans, and writing back
// the rows a ranking or an edit changed.
//
// Reading takes a fixed number of queries whatever the size of the heat. Writing sends each
// changed row once, only its changed columns, by its key and with bound values, all in one
// transaction: a failure leaves every row as it was and says why. A store keeps the statements
// of its reads and writes prepared while it lives, so that a pass over many rounds through one
// store does not parse them again for every round.
#pragma once
#include "results/heatsheet.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <map>
#include <memory>
#include <optional>

class DataAccess;
class QSqlError;
class QSqlQuery;
class Recordset;

// A result row from a query that names its columns as tb_Result does (sgID, LO, athID, result,
// pos, mpos, pp, isQq, score, point, isDJ, isJL, remark, Aff) with the athlete's name and
// eTeam and the unit's tName.
HeatRow heatRowFrom(const Recordset &rs);

class HeatStore {
public:
    explicit HeatStore(DataAccess &da);
    ~HeatStore();
    HeatStore(const HeatStore &) = delete;
    HeatStore &operator=(const HeatStore &) = delete;

    // The round's settings as the round list gives them; nullopt (and *error) when the round
    // does not exist or cannot be read.
    std::optional<RoundSettings> readRoundSettings(const RoundKey &round, QString *error = nullptr);
    // The settings of every round of the round list at once (by the round's gerID), for a pass
    // over many rounds; nullopt (and *error) when they cannot be read.
    std::optional<QHash<qint64, RoundSettings>> readAllRoundSettings(QString *error = nullptr);
    // The same for the rounds of some events alone, each event as gID × 10000 + eventID (the
    // numbers go into the statement's text).
    std::optional<QHash<qint64, RoundSettings>> readEventRoundSettings(const QSet<qint64> &events, QString *error = nullptr);
    // The condition on a table with gID and eventID (aliased alias) that takes the rows of the
    // events; "0" for none.
    static QString eventsCondition(const QString &alias, const QSet<qint64> &events);
    // The settings text of a row of the round list (gN, timeID, gcID, jfBS, MC, RQ, CJ, TF, RF,
    // mltperson, BM, epScore, pScore, eaLRS, bsTime by name).
    static QString settingsTextOf(const Recordset &row);
    // The points list of an event: the last "、" part of its own rule with "," read as "、",
    // else the group's points.
    static QString pointsListOf(const QString &epScore, const QString &pScore);

    // Whether special recruits are ranked beside the others (settings row 号码).
    bool readSpecialHandling();

    // The rows of the heat (or of every heat for "综合") in the order of the view's list,
    // each keyed; nullopt (and *error) when they cannot be read.
    std::optional<HeatSheet> load(const RoundSettings &round, const HeatView &view, bool specialHandling,
                                  QString *error = nullptr);

    // Writes the rows of the sheet that differ from what is stored, in one transaction. On
    // success the sheet holds them as stored; on failure nothing is written and *error says why.
    bool write(HeatSheet &sheet, QString *error = nullptr);

private:
    // The settings of the rounds the condition (" WHERE ...", "" for all) takes.
    std::optional<QHash<qint64, RoundSettings>> readRoundSettingsWhere(const QString &where, QString *error);
    // The statement prepared on the meet's connection, kept for the store's life; nullptr (and
    // *why) when it cannot be prepared.
    QSqlQuery *prepared(const QString &sql, QSqlError *why);
    // Runs the statement with its values in order (*out: the query, to read its rows); false
    // and *why on a failure, which the caller reports or counts.
    bool run(const QString &sql, const QVariantList &binds, QSqlQuery **out, QSqlError *why);

    DataAccess &m_da;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_statements;
};
