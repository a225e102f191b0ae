#include "meetdb/meetchecks.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/preparedrows.h"
#include "core/texthelpers.h"
#include "meetdb/schema.h"
#include "meetdb/schemacreate.h"
#include "meetdb/schemaprobe.h"
#include "meetdb/typedguard.h"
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

QString typedGameName(const QString &text)
{
    QString name = text;
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    name.remove(QLatin1Char('\t'));
    return name.trimmed();
}

QStringList gameNameForbiddenCharacters(const QString &name)
{
    // File names were written in code page 936; a character it cannot write ("部分特殊中文符号")
    // would come out as "?".
    const bool checkCodePage = cp936Works();
    QStringList found;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        QString character(c);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            character += name.at(++i);
        // The forbidden characters of every user text, those no file name takes, and the
        // controls; a name such as "..\x" would make a file somewhere else wherever it builds
        // a path.
        const bool forbidden = character.size() == 1
                                   ? forbiddenChars().contains(c) || fileNameForbidden().contains(c) || c.unicode() < 0x20
                                         || c.unicode() == 0x7F || c.category() == QChar::Other_Control
                                         || isHiddenControl(c) || c.isSurrogate()
                                   : false;
        if ((forbidden || (checkCodePage && fromCp936(toCp936(character)) != character)) && !found.contains(character))
            found << character;
    }
    return found;
}

GameNameFault gameNameFault(const QString &name)
{
    if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace(); }))
        return GameNameFault::Empty;
    if (name.size() > 32)
        return GameNameFault::TooLong;
    // The name is checked by rule rather than by making a file of it, and nothing is taken out
    // of it unseen: the user is told what is wrong.
    if (!gameNameForbiddenCharacters(name).isEmpty())
        return GameNameFault::Forbidden;
    // A name with a dot at either end gives the folder of the name without it (another meet's);
    // ".." leads out of a folder.
    if (name.contains(QStringLiteral("..")) || name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')))
        return GameNameFault::Forbidden;
    return GameNameFault::None;
}

namespace {

// Whether a character shows nothing of its own between quotes: a control or format mark, a
// blank, a mark that combines with the character before it (here the quote), or a letter that
// prints blank.
bool showsAsNothing(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return true;
    default:
        break;
    }
    // Hangul fillers and the braille blank are letters and symbols that print as a blank.
    return code == 0x115F || code == 0x1160 || code == 0x3164 || code == 0xFFA0 || code == 0x2800;
}

// The forbidden characters of a name, each quoted: the visible ones as they are, the others by
// their code ("〈U+00A0〉"), as the message boxes write the marks that turn text around.
QString quotedForbiddenCharacters(const QString &name)
{
    QString named;
    for (const QString &character : gameNameForbiddenCharacters(name)) {
        const char32_t code = character.size() == 2 && character.at(0).isHighSurrogate()
                                  ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                                  : character.at(0).unicode();
        if (showsAsNothing(code))
            named += QStringLiteral("〈U+%1〉").arg(QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        else
            named += QStringLiteral("“") + character + QStringLiteral("”");
    }
    return named;
}

// Why a forbidden name is refused, after the name: its characters, or its dots.
QString forbiddenNameWhat(const QString &name)
{
    const QString named = quotedForbiddenCharacters(name);
    return named.isEmpty() ? QStringLiteral("不能以“.”开头或结尾，也不能含“..”") : QStringLiteral("包含了禁用符号") + named;
}

} // namespace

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
    case GameNameFault::Untrimmed:
        MsgBoxEx(gameNameProblem(name, GameNameFault::Untrimmed) + QStringLiteral("，请重新设置运动会名！"), MsgInformation,
                 QStringLiteral("提示"));
        return false;
    }
    // The characters are named, so that the user knows what to take out.
    MsgBoxEx(QStringLiteral("运动会名：") + MsgBr2 + QStringLiteral("    ") + shownMeetName(name) + MsgBr2 + forbiddenNameWhat(name)
                 + QStringLiteral("，请重新设置运动会名！") + MsgBr2
                 + QStringLiteral("注：运动会名禁用 \\ / : * ? < > | \" ' & + = % # ↑ ↓ → □ ◇ 及部分特殊中文符号；") + kBr
                 + QStringLiteral("“.”不能在开头或结尾，也不能连用。"),
             MsgInformation, QStringLiteral("提示"));
    return false;
}

MeetName storedMeetName(const QString &text)
{
    MeetName meet;
    meet.name = typedGameName(text);
    meet.fault = gameNameFault(meet.name);
    return meet;
}

MeetName heldMeetName(const QString &held)
{
    MeetName meet{held, gameNameFault(held)};
    if (meet.usable() && typedGameName(held) != held)
        meet.fault = GameNameFault::Untrimmed;
    return meet;
}

QString shownMeetName(const QString &name)
{
    constexpr qsizetype most = 32;
    if (name.size() <= most)
        return name;
    // Cut by whole characters: half of a surrogate pair shows as nothing.
    const qsizetype cut = name.at(most - 1).isHighSurrogate() ? most - 1 : most;
    return name.left(cut) + QStringLiteral("…");
}

QString gameNameProblem(const QString &name, GameNameFault fault)
{
    const QString quoted = QStringLiteral("运动会名“") + shownMeetName(name) + QStringLiteral("”");
    switch (fault) {
    case GameNameFault::None:
        return QString();
    case GameNameFault::Empty:
        return QStringLiteral("运动会名为空");
    case GameNameFault::TooLong:
        return quoted + QStringLiteral("太长（最多32个汉字或字符）");
    case GameNameFault::Forbidden:
        return quoted + forbiddenNameWhat(name);
    case GameNameFault::Untrimmed:
        return quoted + QStringLiteral("的开头或结尾有空白");
    }
    return QString();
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

bool ConfirmRegroup(DataAccess &da, const QString &groupList, bool *regroups)
{
    if (regroups)
        *regroups = false;
    QList<qint64> regrouped;
    QSet<qint64> fromEntries;
    QList<qint64> kept;
    QSet<QString> seen;
    const QStringList listed = groupList.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // The grouped rounds of a family: regrouped after an import, or kept when they have run. A
    // round is drawn from the entries when it is its event's first round, a combined event's
    // sub-event round or total (drawn with them); a later round from the qualifiers of the one
    // before it.
    // The family's rounds are found by their key before any round of the meet is looked into.
    const QString grouped = QStringLiteral("SELECT E.gID * 1000000 + E.eventID * 100 + E.roundID, CASE WHEN E.roundID >= 9"
                                           " OR E.roundID = (SELECT MIN(F.roundID) FROM tb_ER F WHERE F.gID = E.gID"
                                           " AND F.eventID = E.eventID) THEN 1 ELSE 0 END, CASE WHEN ")
                            + roundHasRunCondition(QStringLiteral("E"))
                            + QStringLiteral(" THEN 1 ELSE 0 END FROM tb_ER E WHERE E.isFZ = 'Y'"
                                             " AND E.gID IN (SELECT gID FROM tb_Group WHERE GgID = :g)");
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
        // file can hold any text there) names no group here.
        bool isNumber = false;
        const qint64 gID = rs->text(0).toLongLong(&isNumber);
        if (!isNumber)
            continue;
        const auto rounds = queryRows(da, grouped, {{QStringLiteral("g"), gID}});
        if (!rounds)
            return failRead(da, QStringLiteral("ConfirmRegroup"));
        for (const QVariantList &r : *rounds) {
            const qint64 key = r.value(0).toLongLong();
            if (r.value(2).toInt() != 0) {
                kept << key;
                continue;
            }
            regrouped << key;
            if (r.value(1).toInt() != 0)
                fromEntries.insert(key);
        }
    }
    if (regrouped.isEmpty() && kept.isEmpty())
        return true;
    if (regroups)
        *regroups = !regrouped.isEmpty();
    std::sort(regrouped.begin(), regrouped.end());
    std::sort(kept.begin(), kept.end());
    const auto regroupedNames = roundNames(da, regrouped);
    const auto keptNames = regroupedNames ? roundNames(da, kept) : std::nullopt;
    if (!keptNames)
        return failRead(da, QStringLiteral("ConfirmRegroup"));
    // Nothing is marked here: a table that is then refused must leave the grouping as it was.
    // The import marks the rounds of each table it writes (markRegroupIn), never a round that
    // has run. Each round is named with the window that draws it again: the heat window's
    // pre-meet grouping draws a round from the entries, result entry's 录取分组 one from the
    // qualifiers of the round before.
    QStringList parts;
    if (!regroupedNames->isEmpty()) {
        QStringList lines;
        for (int i = 0; i < regrouped.size() && i < regroupedNames->size(); ++i)
            lines << regroupedNames->at(i)
                         + (fromEntries.contains(regrouped.at(i)) ? QStringLiteral("：在【赛前分组】中重新分组")
                                                                   : QStringLiteral("：在【成绩录入】→【录取分组】中重新分组"));
        parts << QStringLiteral("以下赛次已完成分组，若继续导入报名表，需重新分组：") + QStringLiteral("\r\n") + typedBoxLines(lines);
    }
    if (!keptNames->isEmpty())
        parts << QStringLiteral("以下赛次已有成绩，保持原分组不变，不重新分组；导入的新运动员请在【赛中修改】中安排参赛：") + QStringLiteral("\r\n")
                     + typedBoxLines(*keptNames);
    parts << QStringLiteral("是否继续导入报名表？");
    const int answer = MsgBoxEx(msgLines(parts), MsgYesNo | MsgQuestion | MsgDefaultButton2, QStringLiteral("提示"));
    return answer == MsgYes;
}

bool markRegroupIn(DataAccess &da, qint64 gID)
{
    // A round that has run keeps its heats: the unit's new athletes go in through the heat
    // window's late entries.
    return da.ExecSql(QStringLiteral("UPDATE tb_ER SET isFZ = 'A' WHERE isFZ = 'Y' AND gID IN"
                                     " (SELECT gID FROM tb_Group WHERE GgID = :g) AND NOT ")
                          + roundHasRunCondition(QStringLiteral("tb_ER")),
                      {}, {}, {{QStringLiteral("g"), gID}});
}

// ---- Repairs ----------------------------------------------------------------------------

void purgeUnselectedRoundsIn(DataAccess &da)
{
    // What the operators typed is never purged: an event that has run keeps all its rounds (an
    // older program let its tick go without a word; ticked again, it is whole), and so does an
    // older sub-event round that has run.
    const QString eventHasRun = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM tb_ER AS K WHERE K.gID = tb_ER.gID"
                                               " AND K.eventID = tb_ER.eventID AND K.roundID < 7 AND ")
                                + roundHasRunCondition(QStringLiteral("K")) + QLatin1Char(')');
    da.ExecSql(QStringLiteral(
                   "DELETE FROM tb_ER WHERE roundID < 7 AND EXISTS (SELECT 1 FROM tb_Event E"
                   " WHERE E.gID = tb_ER.gID AND E.eventID = tb_ER.eventID AND IFNULL(E.sel, 0) = 0)")
               + eventHasRun);
    // Combined events of the group that hold a sub-event, selected (1) or not (0).
    const QString holders = QStringLiteral(
        "SELECT 1 FROM tb_Event E INNER JOIN tb_JBevent J ON J.eventID = E.eventID"
        " INNER JOIN tb_evID V ON V.evID = J.evID"
        " INNER JOIN tb_comsubevent C ON C.evID = V.evID"
        " WHERE E.gID = tb_ER.gID AND V.TF = '全能' AND 1000 + C.subevID = tb_ER.eventID"
        " AND IFNULL(E.sel, 0) = ");
    da.ExecSql(QStringLiteral("DELETE FROM tb_ER WHERE roundID = 8 AND EXISTS (") + holders
               + QStringLiteral("0) AND NOT EXISTS (") + holders + QStringLiteral("1) AND NOT ")
               + roundHasRunCondition(QStringLiteral("tb_ER")));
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
