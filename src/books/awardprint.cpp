/*
 * Turns finished rounds into certificate data, from database rows to placeholder maps.
 * readAwardUnits and readAwardRounds supply the choices, readAwardRows loads one chosen round and
 * opens relay teams into runners, tickAwardRows decides by rank which rows count, and
 * awardCertificates makes one map per ticked row. markAwardRoundPrinted then moves the round from
 * the list of open rounds to that of printed ones through tb_SG.JZ. The functions keep nothing
 * between calls; everything passes through their arguments and the database.
 */
#include "books/awardprint.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/texthelpers.h"
#include "meetdb/archives.h"
#include "results/resulttext.h"
#include "scheduling/heatwindow.h"

#include <QDir>
#include <QTime>

namespace {

QString awardReadFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("失败：") + da.lastError().text();
}

// A stored unit day ("2026-05-01") as certificates print dates; "" when it is no day.
QString awardDayText(const QString &stored)
{
    // Only the first ten characters count, so a time after the day does no harm. Month and day
    // lose their leading zeros: 2026-05-01 becomes 2026年5月1日. A round without a unit brings an
    // empty text and gets "".
    const QDate day = QDate::fromString(stored.left(10), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() ? day.toString(QStringLiteral("yyyy年M月d日")) : QString();
}

// Every other text, an empty one included, counts as track and with that falls under the
// hand-timing conversion in readAwardRows.
RoundKind awardKindOf(const QString &TF)
{
    if (TF == QStringLiteral("田赛"))
        return RoundKind::Field;
    if (TF == QStringLiteral("全能"))
        return RoundKind::Combined;
    return RoundKind::Track;
}

// Works on its own copy, so the row keeps its star and only the certificate loses it.
QString withoutStarMark(QString text)
{
    return text.remove(QStringLiteral("★"));
}

// A runner of a relay's leg order.
struct AwardRunner {
    int leg = 0;
    qint64 athID = 0;
    QString name;
    QString idNo;
    QString studentNo;
    QString birth;
    QString teacher;
};

// Replaces only what belongs to a person. Place, rank, team, result, grade and athID stay the team
// entry's, which keeps the runner's row tied to the team.
void takeRunner(AwardRow &row, const AwardRunner &runner, int bibDigits)
{
    row.bib = FormatAthNo(runner.athID, bibDigits);
    row.name = runner.name;
    row.idNo = runner.idNo;
    row.studentNo = runner.studentNo;
    row.birth = runner.birth;
    row.teacher = runner.teacher;
}

} // namespace

std::optional<AwardUnitList> readAwardUnits(DataAccess &da, const QDateTime &now, QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT gcID, IFNULL(GameCell, ''), IFNULL(gday, ''), IFNULL(gCell, '')"
                                       " FROM tb_GC WHERE gcID > 0 ORDER BY gcID"));
    if (!rs) {
        failWith(error, awardReadFailure(QStringLiteral("读取竞赛单元"), da));
        return std::nullopt;
    }
    AwardUnitList list;
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString half = now.time() < QTime(13, 0) ? QStringLiteral("上午") : QStringLiteral("下午");
    // Without this flag a second unit on the same half day would take over the default; the first
    // one wins. defaultIndex alone cannot tell, since its 0 may be a match or the fallback.
    bool found = false;
    for (; !rs->Eof(); rs->MoveNext()) {
        if (!found && rs->text(2) == today && rs->text(3) == half) {
            list.defaultIndex = int(list.items.size());
            found = true;
        }
        list.items << AwardUnit{rs->text(1), rs->value(0).toInt()};
    }
    // Added last and without condition, so defaultIndex 0 is valid even in a meet with no units.
    list.items << AwardUnit{QStringLiteral("全部竞赛单元"), AwardAllUnits};
    return list;
}

QString AwardEventRound::eventText() const
{
    return round.roundID < 6 ? event + QStringLiteral("（") + roundName + QStringLiteral("）") : event;
}

QString AwardEventRound::itemText() const
{
    return padCp936(gName, 12) + sex + QStringLiteral("  ") + eventText();
}

// An open round has JZ = 1, a printed one JZ = 2. With AwardAllUnits, :all = 1 switches the unit
// test off, which also lets in rounds whose gcID is NULL. The LEFT JOIN keeps those rounds, with
// an empty date; a round missing its group, event or heat row is dropped by the inner joins.
std::optional<QList<AwardEventRound>> readAwardRounds(DataAccess &da, int gcID, bool printed, QString *error)
{
    // A round is seen through its one heat, or through heat 100 (all heats together) when it
    // has several.
    auto rs = da.OpenRs(
        QStringLiteral("SELECT ER.gID, ER.eventID, ER.roundID, IFNULL(G.gName, ''), IFNULL(X.sex, ''),"
                       " IFNULL(X.event, ''), IFNULL(ER.roundName, ''), IFNULL(X.BZ, 0), IFNULL(X.mltperson, 0),"
                       " IFNULL(X.RF, ''), IFNULL(X.TF, ''), IFNULL(ER.gcID, 0), IFNULL(C.gday, '')"
                       " FROM tb_ER AS ER"
                       " INNER JOIN tb_JBevent AS J ON ER.eventID = J.eventID"
                       " INNER JOIN tb_evID AS X ON X.evID = J.evID"
                       " INNER JOIN tb_Group AS G ON ER.gID = G.gID"
                       " INNER JOIN tb_SG AS SG ON SG.gID = ER.gID AND SG.eventID = ER.eventID AND SG.roundID = ER.roundID"
                       " LEFT JOIN tb_GC AS C ON C.gcID = ER.gcID"
                       " WHERE SG.state = 'CJ' AND SG.JZ = :jz"
                       " AND ((ER.gN = 1 AND SG.sgID = 1) OR (ER.gN > 1 AND SG.sgID = 100))"
                       " AND (:all = 1 OR ER.gcID = :gc)"
                       " ORDER BY IFNULL(ER.gcID, 0), IFNULL(ER.timeID, 0), ER.gID, ER.eventID, ER.roundID"),
        {}, {},
        {{QStringLiteral("jz"), printed ? 2 : 1},
         {QStringLiteral("all"), gcID == AwardAllUnits ? 1 : 0},
         {QStringLiteral("gc"), gcID}});
    if (!rs) {
        failWith(error, awardReadFailure(QStringLiteral("读取已完赛项目"), da));
        return std::nullopt;
    }
    QList<AwardEventRound> out;
    for (; !rs->Eof(); rs->MoveNext()) {
        AwardEventRound r;
        // Columns are read by position, 0 to 12; a change to the SELECT list must be followed
        // here.
        r.round = RoundKey{rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt()};
        r.gName = rs->text(3);
        r.sex = rs->text(4);
        r.event = rs->text(5);
        r.roundName = rs->text(6);
        r.standard = rs->value(7).toInt() == 1;
        r.team = rs->value(8).toInt() == 1;
        r.RF = rs->text(9);
        r.TF = rs->text(10);
        r.gcID = rs->value(11).toInt();
        r.date = awardDayText(rs->text(12));
        out << r;
    }
    return out;
}

QString AwardHandTime(const QString &result, const QString &mask)
{
    const QString hand = ToHandTime(result, mask, false, true);
    return hand.isEmpty() ? result : hand;
}

QString AwardResultUnit(const QString &result, const AwardEventRound &round)
{
    return round.standard ? AddResultUnit(result, awardKindOf(round.TF)) : result;
}

std::optional<QList<AwardRow>> readAwardRows(DataAccess &da, const AwardEventRound &round, int places, bool handTime,
                                             int bibDigits, QString *error)
{
    const SqlBinds key{{QStringLiteral("g"), round.round.gID},
                       {QStringLiteral("e"), round.round.eventID},
                       {QStringLiteral("r"), round.round.roundID}};
    auto rs = da.OpenRs(QStringLiteral("SELECT R.mpos, A.athID, IFNULL(A.name, ''), IFNULL(T.tName, ''),"
                                       " IFNULL(R.result, ''), IFNULL(R.isDJ, ''), IFNULL(A.s, ''), IFNULL(A.aNo, ''),"
                                       " IFNULL(A.birth, ''), IFNULL(T.tAName, ''), IFNULL(A.ATeacher, '')"
                                       " FROM tb_Team AS T INNER JOIN tb_Ath AS A ON T.tID = A.tID"
                                       " INNER JOIN tb_Result AS R ON A.athID = R.athID"
                                       " WHERE R.score > 0 AND R.gID = :g AND R.eventID = :e AND R.roundID = :r"
                                       " ORDER BY R.mpos, A.athID"),
                        {}, {}, key);
    if (!rs) {
        failWith(error, awardReadFailure(QStringLiteral("读取得分运动员"), da));
        return std::nullopt;
    }
    // Hand timing touches track results only; field and combined results stay as stored even when
    // handTime is set.
    const bool hand = handTime && awardKindOf(round.TF) == RoundKind::Track;
    QList<AwardRow> scoring;
    for (; !rs->Eof(); rs->MoveNext()) {
        AwardRow row;
        // A missing place reads as 0, which tickAwardRows does not tick whatever the number of
        // places.
        row.place = rs->value(0).toInt();
        row.rank = row.place;
        row.placeText = placeNumeral(QString::number(row.place), 16);
        row.athID = rs->value(1).toLongLong();
        row.name = rs->text(2);
        row.team = rs->text(3);
        row.result = hand ? AwardHandTime(rs->text(4), round.RF) : rs->text(4);
        row.grade = rs->text(5);
        row.idNo = rs->text(6);
        row.studentNo = rs->text(7);
        row.birth = rs->text(8);
        // Empty only when the team's name is empty too, which is why hiddenAwardColumns also
        // compares it with the name instead of testing for emptiness alone.
        row.fullTeam = rs->text(9).isEmpty() ? row.team : rs->text(9);
        row.teacher = rs->text(10);
        // A team entry gets no number of its own; its leg 1 runner brings one in below.
        if (row.athID > 0)
            row.bib = FormatAthNo(row.athID, bibDigits);
        scoring << row;
    }
    rs.reset();

    // Keyed by the team entry's athID, the same value the scoring row carries. The ORDER BY puts
    // the runners into each list by leg.
    QMap<qint64, QList<AwardRunner>> legs;
    auto bc = da.OpenRs(QStringLiteral("SELECT BC.TathID, IFNULL(BC.bc, 0), A.athID, IFNULL(A.name, ''), IFNULL(A.s, ''),"
                                       " IFNULL(A.aNo, ''), IFNULL(A.birth, ''), IFNULL(A.ATeacher, '')"
                                       " FROM tb_Ath AS A INNER JOIN tb_BC AS BC ON A.athID = BC.athID"
                                       " WHERE BC.gID = :g AND BC.eventID = :e AND BC.roundID = :r"
                                       " ORDER BY BC.TathID, BC.bc"),
                        {}, {}, key);
    if (!bc) {
        failWith(error, awardReadFailure(QStringLiteral("读取接力棒次"), da));
        return std::nullopt;
    }
    for (; !bc->Eof(); bc->MoveNext())
        legs[bc->value(0).toLongLong()] << AwardRunner{bc->value(1).toInt(), bc->value(2).toLongLong(), bc->text(3),
                                                       bc->text(4), bc->text(5), bc->text(6), bc->text(7)};

    QList<AwardRow> out;
    for (AwardRow row : std::as_const(scoring)) {
        if (row.athID > 0) {
            out << row;
            continue;
        }
        const QList<AwardRunner> runners = legs.value(row.athID);
        QList<AwardRow> others;
        // A team placed 2nd with legs 1 to 4 yields four rows: its own, now filled with leg 1,
        // then three marked runner with place 2 and the same result. others holds these back so
        // that the team's row goes out first. A team with no legs goes out as it was read.
        for (const AwardRunner &runner : runners) {
            if (runner.leg == 1) {
                takeRunner(row, runner, bibDigits);
                continue;
            }
            AwardRow member = row;
            member.runner = true;
            takeRunner(member, runner, bibDigits);
            others << member;
        }
        out << row << others;
    }
    // Done last, because the runners' rows exist only now; they carry the team's rank and so are
    // ticked with it.
    tickAwardRows(out, places);
    return out;
}

// Sets every tick afresh, so earlier ticks are lost. It goes by rank, not by count: places = 3
// ticks three rows for the ranks 1, 2, 2, 4 but four for 1, 2, 3, 3. With places = 0 nothing is
// ticked.
void tickAwardRows(QList<AwardRow> &rows, int places)
{
    for (AwardRow &row : rows)
        row.ticked = row.rank >= 1 && row.rank <= places;
}

QList<int> hiddenAwardColumns(const QList<AwardRow> &rows)
{
    // True for a list without rows, so then all six optional columns are hidden.
    auto empty = [&rows](QString AwardRow::*field) {
        return std::all_of(rows.cbegin(), rows.cend(), [field](const AwardRow &r) { return (r.*field).isEmpty(); });
    };
    QList<int> hidden;
    const std::pair<int, QString AwardRow::*> optional[] = {{AwGrade, &AwardRow::grade},
                                                            {AwIdNo, &AwardRow::idNo},
                                                            {AwStudentNo, &AwardRow::studentNo},
                                                            {AwBirth, &AwardRow::birth},
                                                            {AwFullTeam, &AwardRow::fullTeam},
                                                            {AwTeacher, &AwardRow::teacher}};
    for (const auto &[col, field] : optional) {
        const bool sameAsTeam = col == AwFullTeam && std::all_of(rows.cbegin(), rows.cend(), [](const AwardRow &r) {
                                    return r.fullTeam == r.team;
                                });
        if (empty(field) || sameAsTeam)
            hidden << col;
    }
    return hidden;
}

QList<AwardPlaceholders> awardCertificates(const AwardEventRound &round, const QList<AwardRow> &rows,
                                           const AwardPrintDay &day, bool chineseUnits)
{
    QList<AwardPlaceholders> out;
    for (const AwardRow &row : rows) {
        if (!row.ticked)
            continue;
        // The keys, brackets included, must be spelled as in the design's texts. A fresh map per
        // row keeps one athlete's values out of the next certificate.
        AwardPlaceholders c;
        c[QStringLiteral("[姓名]")] = row.name;
        c[QStringLiteral("[名次]")] = row.placeText;
        c[QStringLiteral("[单位]")] = withoutStarMark(row.team);
        c[QStringLiteral("[单位全名]")] = withoutStarMark(row.fullTeam.isEmpty() ? row.team : row.fullTeam);
        c[QStringLiteral("[组别]")] = round.gName;
        c[QStringLiteral("[性别]")] = round.sex;
        c[QStringLiteral("[项目]")] = round.eventText();
        c[QStringLiteral("[比赛日期]")] = round.date;
        c[QStringLiteral("[成绩]")] = chineseUnits ? AwardResultUnit(row.result, round) : row.result;
        c[QStringLiteral("[运动会名]")] = day.meetName;
        c[QStringLiteral("[身份证号]")] = row.idNo;
        c[QStringLiteral("[学籍号]")] = row.studentNo;
        c[QStringLiteral("[出生日期]")] = row.birth;
        c[QStringLiteral("[指导教师]")] = row.teacher;
        c[QStringLiteral("[号码]")] = row.bib;
        c[QStringLiteral("[等级]")] = row.grade;
        c[QStringLiteral("[打印日期]")] = day.today.toString(QStringLiteral("yyyy年M月d日"));
        out << c;
    }
    return out;
}

QString awardFolder(const QString &outPath)
{
    return QDir(outPath).filePath(QStringLiteral("奖状"));
}

// Only names the file; neither this nor awardFolder creates the folder.
QString awardTarget(const QString &outPath, const AwardEventRound &round)
{
    return QDir(awardFolder(outPath)).filePath(captionFileName(QString(), round.itemText(), QStringLiteral(".DOCX")));
}

QString awardMissingDesignText(bool team)
{
    return QStringLiteral("请先设计 【") + (team ? QStringLiteral("团体") : QStringLiteral("个人"))
           + QStringLiteral("项目】 奖状模板！");
}

// The condition names no heat, so heat 100 is marked along with the single heats; readAwardRounds
// looks at just one of them, and which one depends on the number of heats. A failed update is
// picked up from batch.finish(), not from ExecSql.
bool markAwardRoundPrinted(DataAccess &da, const RoundKey &round, QString *error)
{
    SqlBatch batch(da);
    da.ExecSql(QStringLiteral("UPDATE tb_SG SET JZ = 2 WHERE gID = :g AND eventID = :e AND roundID = :r"), {}, {},
               {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID}, {QStringLiteral("r"), round.roundID}});
    if (!batch.finish())
        return failWith(error, QStringLiteral("标记打印完成失败：") + batch.error().text());
    return true;
}
