#include "meetdb/meetchecks.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "meetdb/schema.h"
#include "meetdb/schemacreate.h"
#include "meetdb/schemaprobe.h"
#include "core/msgbox.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>

namespace {

const QString kBr = QStringLiteral("\r\n");

// A check that could not read the meet: the user learns why, and the work window waits.
bool failRead(DataAccess &da, const QString &routine)
{
    showMeetUnreadable(da, routine);
    return false;
}

// The answer of a check that lists what is missing: nothing missing gives True; a list
// shown in a box, or no list because the meet could not be read, gives False.
bool answerWithList(DataAccess &da, const QString &routine, const std::optional<QStringList> &missing,
                    const std::function<QString(const QStringList &)> &prompt, long style, const QString &title)
{
    if (!missing)
        return failRead(da, routine);
    if (missing->isEmpty())
        return true;
    MsgBoxEx(prompt(*missing), style, title);
    return false;
}

const QString &fileNameForbidden()
{
    static const QString chars = QStringLiteral("\\/:*?\"<>|");
    return chars;
}

} // namespace

// ---- Checks -----------------------------------------------------------------------------

void showMeetUnreadable(DataAccess &da, const QString &routine)
{
    MsgBoxEx(QStringLiteral("无法读取比赛数据库！") + MsgBr2 + da.lastError().text(), MsgCritical, routine);
}

std::optional<QStringList> familiesWithoutEvents(DataAccess &da)
{
    return queryTexts(da, QStringLiteral(
        "SELECT G.gName FROM tb_Group G WHERE G.gID = G.GgID AND G.gID > 0 AND NOT EXISTS ("
        " SELECT 1 FROM tb_Event E INNER JOIN tb_Group S ON S.gID = E.gID"
        " WHERE S.GgID = G.gID AND E.sel = 1) ORDER BY G.gID"));
}

bool CheckGroupEvents(DataAccess &da)
{
    return answerWithList(da, QStringLiteral("CheckGroupEvents"), familiesWithoutEvents(da), [](const QStringList &names) {
        return QStringLiteral("以下组别（或其子组别）：") + MsgBr2 + QStringLiteral("  ") + names.join(QStringLiteral("、"))
               + MsgBr2 + QStringLiteral("未设置比赛项目！请先设置比赛项目。");
    }, MsgInformation, QStringLiteral("提示"));
}

std::optional<QStringList> eventsWithoutFinal(DataAccess &da)
{
    // Only events the group holds: the rounds window shows no others, so it could not add
    // the final the message asks for.
    return queryTexts(da, QStringLiteral(
        "SELECT Cat(G.gName, ' ', V.sex, ' ', V.event) FROM tb_Event E"
        " INNER JOIN tb_Group G ON G.gID = E.gID"
        " INNER JOIN tb_JBevent J ON J.eventID = E.eventID"
        " INNER JOIN tb_evID V ON V.evID = J.evID"
        " WHERE E.sel = 1"
        " AND EXISTS (SELECT 1 FROM tb_ER R WHERE R.gID = E.gID AND R.eventID = E.eventID AND R.roundID < 6)"
        " AND NOT EXISTS (SELECT 1 FROM tb_ER R WHERE R.gID = E.gID AND R.eventID = E.eventID AND R.roundID = 6)"
        " ORDER BY E.gID, E.eventID"));
}

bool CheckFinals(DataAccess &da)
{
    return answerWithList(da, QStringLiteral("CheckFinals"), eventsWithoutFinal(da), [](const QStringList &events) {
        return QStringLiteral("以下项目无决赛：") + MsgBr2 + events.join(kBr) + MsgBr2
               + QStringLiteral("请先进入“赛次设置”中设置！");
    }, MsgCritical, QStringLiteral("无法继续"));
}

std::optional<int> unscheduledRoundCount(DataAccess &da)
{
    const auto n = queryNumber(da, QStringLiteral(
        "SELECT count(*) FROM tb_ER WHERE IFNULL(gcID, 0) = 0 AND roundID <> 9"));
    if (!n)
        return std::nullopt;
    return static_cast<int>(*n);
}

bool CheckAllScheduled(DataAccess &da)
{
    const auto n = unscheduledRoundCount(da);
    if (!n)
        return failRead(da, QStringLiteral("CheckAllScheduled"));
    if (*n == 0)
        return true;
    MsgBoxEx(QStringLiteral("本届运动会还有 %1 个项目赛次未做日程安排！").arg(*n) + MsgBr2
                 + QStringLiteral("请进入“日程安排”里面完成这些项目的日程安排！"),
             MsgCritical, QStringLiteral("提示"));
    return false;
}

GameNameFault gameNameFault(const QString &name)
{
    if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace(); }))
        return GameNameFault::Empty;
    if (name.size() > 32)
        return GameNameFault::TooLong;
    // The name is checked by rule rather than by making a file of it: a name such as
    // "..\x" makes a file somewhere else, and would later do so wherever the name builds a
    // path.
    for (const QChar c : name) {
        if (fileNameForbidden().contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F
            || c.category() == QChar::Other_Control)
            return GameNameFault::Forbidden;
    }
    if (name.contains(QStringLiteral("..")) || name.count(QLatin1Char('.')) == name.size())
        return GameNameFault::Forbidden;
    // File names were written in code page 936; a character it cannot write ("部分特殊中文符号")
    // would come out as "?".
    if (cp936Works() && fromCp936(toCp936(name)) != name)
        return GameNameFault::Forbidden;
    return GameNameFault::None;
}

bool CheckGameName(const QString &name)
{
    switch (gameNameFault(name)) {
    case GameNameFault::None:
        return true;
    case GameNameFault::Empty:
        MsgBoxEx(QStringLiteral("运动会名不能为空！"), MsgInformation, QStringLiteral("提示"));
        return false;
    case GameNameFault::TooLong:
        MsgBoxEx(QStringLiteral("运动会名太长！") + MsgBr2 + QStringLiteral("运动会名最多32个汉字(或字符)。"),
                 MsgInformation, QStringLiteral("提示"));
        return false;
    case GameNameFault::Forbidden:
        break;
    }
    MsgBoxEx(QStringLiteral("运动会名：") + MsgBr2 + QStringLiteral("    ") + name + MsgBr2
                 + QStringLiteral("包含了禁用符号，请重新设置运动会名！") + MsgBr2
                 + QStringLiteral("注：运动会名禁用 \\ / : * ? < > | \" 及部分特殊中文符号"),
             MsgInformation, QStringLiteral("提示"));
    return false;
}

bool IsFirstRound(DataAccess &da, int groupOrPacked, int eventID, int roundID)
{
    int g = groupOrPacked;
    const bool packed = roundID == -1;
    if (packed) {
        roundID = groupOrPacked % 10;
        eventID = (groupOrPacked % 100000) / 10;
        g = groupOrPacked / 100000;
    }
    if (roundID == 0)
        return true;
    if (roundID > 6)
        return packed;
    const auto earlier = queryNumber(da,
        QStringLiteral("SELECT count(*) FROM tb_ER WHERE gID = :g AND eventID = :e AND roundID < :r"),
        {{QStringLiteral("g"), g}, {QStringLiteral("e"), eventID}, {QStringLiteral("r"), roundID}});
    return earlier && *earlier == 0;
}

bool ConfirmRegroup(DataAccess &da, const QString &groupList)
{
    QStringList names;
    QStringList mainIds; // whole numbers, written as digits
    QSet<QString> seen;
    const QStringList listed = groupList.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &name : listed) {
        if (seen.contains(name))
            continue;
        seen.insert(name);
        auto rs = da.OpenRs(QStringLiteral("SELECT gID FROM tb_Group WHERE gName = :name"), {}, {},
                            {{QStringLiteral("name"), name}});
        if (!rs)
            return failRead(da, QStringLiteral("ConfirmRegroup"));
        if (rs->RecordCount() != 1)
            continue;
        // A group id is a whole number; anything else in its place (a damaged or forged meet
        // file can hold any text there) names no group here and never reaches a statement.
        bool isNumber = false;
        const qint64 gID = rs->text(0).toLongLong(&isNumber);
        if (!isNumber)
            continue;
        const auto grouped = queryNumber(da, QStringLiteral(
            "SELECT count(*) FROM tb_ER R INNER JOIN tb_Group G ON G.gID = R.gID"
            " WHERE R.isFZ = 'Y' AND G.GgID = :g"), {{QStringLiteral("g"), gID}});
        if (!grouped)
            return failRead(da, QStringLiteral("ConfirmRegroup"));
        if (*grouped > 0) {
            names << name;
            mainIds << QString::number(gID);
        }
    }
    if (names.isEmpty())
        return true;
    const int answer = MsgBoxEx(
        QStringLiteral("以下组别有项目已完成【赛前分组】") + MsgBr2 + names.join(QStringLiteral("↑")) + MsgBr2
            + QStringLiteral("若继续导入报名表，对应组别的项目需重新进行【赛前分组】") + MsgBr2 + MsgBr2
            + QStringLiteral("是否继续导入报名表？"),
        MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("提示"));
    if (answer != MsgYes)
        return false;
    // The ids were read as numbers and go into the text as their digits.
    if (!da.ExecSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'A' WHERE isFZ = 'Y' AND gID IN"
                                   " (SELECT gID FROM tb_Group WHERE GgID IN (<ids>))"),
                    QStringLiteral("ids"), mainIds.join(QLatin1Char(',')))) {
        // Importing now would leave grouped rounds that no longer match their entries.
        MsgBoxEx(QStringLiteral("无法标记需重新分组的项目！") + MsgBr2 + da.lastError().text(), MsgCritical,
                 QStringLiteral("ConfirmRegroup"));
        return false;
    }
    return true;
}

// ---- Repairs ----------------------------------------------------------------------------

void purgeUnselectedRoundsIn(DataAccess &da)
{
    da.ExecSql(QStringLiteral(
        "DELETE FROM tb_ER WHERE roundID < 7 AND EXISTS (SELECT 1 FROM tb_Event E"
        " WHERE E.gID = tb_ER.gID AND E.eventID = tb_ER.eventID AND IFNULL(E.sel, 0) = 0)"));
    // Combined events of the group that hold a sub-event, selected (1) or not (0).
    const QString holders = QStringLiteral(
        "SELECT 1 FROM tb_Event E INNER JOIN tb_JBevent J ON J.eventID = E.eventID"
        " INNER JOIN tb_evID V ON V.evID = J.evID"
        " INNER JOIN tb_comsubevent C ON C.evID = V.evID"
        " WHERE E.gID = tb_ER.gID AND V.TF = '全能' AND 1000 + C.subevID = tb_ER.eventID"
        " AND IFNULL(E.sel, 0) = ");
    da.ExecSql(QStringLiteral("DELETE FROM tb_ER WHERE roundID = 8 AND EXISTS (") + holders
               + QStringLiteral("0) AND NOT EXISTS (") + holders + QStringLiteral("1)"));
}

bool PurgeUnselectedRounds(DataAccess &da)
{
    SqlBatch batch(da);
    purgeUnselectedRoundsIn(da);
    return batch.finish();
}

void fillHeatRowsIn(DataAccess &da, int roundIDBelow)
{
    // Each round counts its own heats 1..gN (at most 255), and a round of several heats below
    // 100 adds the all-heats row: a join of every round with every possible heat number read
    // the rounds 255 times over, and the rounds window runs this at every close.
    da.ExecSql(QStringLiteral(
                   "WITH RECURSIVE heat(g, e, r, n, k) AS ("
                   " SELECT gID, eventID, roundID, min(gN, 255), 1 FROM tb_ER WHERE gN > 0 AND roundID < :below"
                   " UNION ALL SELECT g, e, r, n, k + 1 FROM heat WHERE k < n)"
                   " INSERT INTO tb_SG (gID, eventID, roundID, sgID)"
                   " SELECT W.g, W.e, W.r, W.k FROM (SELECT g, e, r, k FROM heat"
                   " UNION ALL SELECT gID, eventID, roundID, 100 FROM tb_ER WHERE gN > 1 AND gN < 100 AND roundID < :below) AS W"
                   " WHERE NOT EXISTS (SELECT 1 FROM tb_SG S WHERE S.gID = W.g AND S.eventID = W.e AND S.roundID = W.r"
                   " AND S.sgID = W.k)"),
               {}, {}, {{QStringLiteral("below"), roundIDBelow}});
}

bool FillHeatRows(DataAccess &da)
{
    SqlBatch batch(da);
    fillHeatRowsIn(da, 256);
    return batch.finish();
}

bool AddTeamDrawNo(DataAccess &da, QRandomGenerator &rng)
{
    const QSqlDatabase db = da.database();
    if (!liveColumn(db, QStringLiteral("tb_Team"), QStringLiteral("ctID"))) {
        QString error;
        const SchemaColumn *ctID = meetSchema().table(QStringLiteral("tb_Team"))->workColumn(QStringLiteral("ctID"));
        if (!addSchemaColumn(db, QStringLiteral("tb_Team"), *ctID, &error)) {
            da.noteFailure(QSqlError(QString(), error, QSqlError::StatementError));
            return false;
        }
    }
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT T.tID, EXISTS (SELECT 1 FROM tb_Ath A WHERE A.tID = T.tID AND A.athID > 0)"
        " FROM tb_Team T WHERE T.gID > 0 ORDER BY T.tID"));
    if (!rs)
        return false;
    QList<std::pair<qint64, bool>> teams;
    for (; !rs->Eof(); rs->MoveNext())
        teams.append({rs->value(0).toLongLong(), rs->value(1).toInt() != 0});
    rs.reset();
    std::shuffle(teams.begin(), teams.end(), rng);

    SqlBatch batch(da);
    int next = 0;
    for (const auto &[tID, hasAthletes] : teams) {
        if (!da.ExecSql(QStringLiteral("UPDATE tb_Team SET ctID = :n WHERE tID = :t"), {}, {},
                        {{QStringLiteral("n"), hasAthletes ? ++next : 0}, {QStringLiteral("t"), tID}}))
            break;
    }
    return batch.finish();
}

bool DropTeamDrawNo(DataAccess &da)
{
    if (!liveColumn(da.database(), QStringLiteral("tb_Team"), QStringLiteral("ctID")))
        return true;
    return da.ExecSql(QStringLiteral("ALTER TABLE tb_Team DROP COLUMN ctID"));
}

bool ReplaceDbObject(DataAccess &da, const QString &name, const QString &createSql,
                     const QString &whereText)
{
    static const QRegularExpression kPlainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!kPlainName.match(name).hasMatch()) {
        da.noteFailure(QSqlError(QString(), QStringLiteral("not a plain table or view name: ") + name,
                                 QSqlError::StatementError));
        return false;
    }
    SqlBatch batch(da);
    const bool exists = da.OpenRs(QStringLiteral("SELECT * FROM ") + name + QLatin1Char(' ') + whereText) != nullptr;
    if (exists)
        da.ExecSql((whereText.isEmpty() ? QStringLiteral("DROP TABLE ") : QStringLiteral("DROP VIEW ")) + name);
    da.ExecSql(createSql);
    return batch.finish();
}
