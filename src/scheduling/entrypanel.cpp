/*
 * Gathers what the panel beside the heats shows for a round and decides how its grid reacts to
 * keys. readEntryPanel comes first: it reads the limits and the group family, then either finishes
 * the rows of a relay or lists the units, each with a ready SQL filter. For athletes the rows
 * follow one unit at a time, when readUnitCandidates is given that setup and one of its units. The
 * layout is worked out from the same setup. The remaining functions touch no database and hold
 * small rules on marks, name length, videos and scrolling.
 */
#include "scheduling/entrypanel.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/texthelpers.h"
#include "meetdb/teamfamily.h"
#include "meetdb/rules/namemarks.h"
#include "scheduling/roundentries.h"

#include <QSet>
#include <algorithm>

namespace {

// Design widths of the panel's columns, in twips.
constexpr int kPanelMarkerWidth = 300;
constexpr int kPanelGroupWidth = 870;
constexpr int kPanelNarrowWidth = 330;
constexpr int kPanelNumberWidth = 660;
constexpr int kPanelUnitWidth = 1260;
constexpr int kPanelNameWidth = 1065;
constexpr int kPanelLetterWidth = 660;
constexpr int kPanelFrameMargin = 345;
constexpr int kPanelFrameLeast = 2895;

QString panelReadFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("：") + da.lastError().text();
}

// A field of eaLRS as a limit: a number above 0, else none.
int panelLimitField(const QStringList &fields, int index)
{
    bool ok = false;
    // value() gives an empty string past the last field, so a text with fewer commas ends up with
    // 0 for the parts it lacks, as do words and negative numbers.
    const int n = fields.value(index).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 0;
}

bool endsWithMark(const QString &text, const QString &mark) { return text.endsWith(mark); }

} // namespace

PanelEventLimits readPanelEventLimits(const QString &eaLRS)
{
    PanelEventLimits limits;
    QString rest = eaLRS.trimmed();
    // "2-10,6,4" gives 2 teams, then total 10, men 6 and women 4. Just one digit is looked at:
    // "12-5" is not split, and as a total it is no number, so it sets no limit.
    if (rest.size() >= 2 && rest.at(0).isDigit() && rest.at(1) == QLatin1Char('-')) {
        limits.teams = rest.at(0).digitValue();
        rest = rest.mid(2);
    }
    const QStringList fields = rest.split(QLatin1Char(','));
    limits.total = panelLimitField(fields, 0);
    limits.men = panelLimitField(fields, 1);
    limits.women = panelLimitField(fields, 2);
    return limits;
}

// Rests on tID being gID * 1000 plus the unit's number. The remainder lets a full tID be passed
// too: 3007 with the groups 1 and 3 gives the terms 1007 and 3007. A query that takes the filter
// must call tb_Ath A.
QString panelTeamFilter(const QList<int> &familyGIDs, int teamNumber)
{
    QStringList terms;
    for (const int g : familyGIDs)
        terms << QStringLiteral("A.tID=") + QString::number(qint64(g) * 1000 + teamNumber % 1000);
    // With no group the condition matches nothing; an empty pair of brackets would not be valid
    // SQL.
    if (terms.isEmpty())
        return QStringLiteral("(1=0)");
    // The brackets keep the "or" terms together when the caller adds further conditions with AND.
    return QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString panelSexCondition(const QString &sexWord)
{
    if (sexWord == QStringLiteral("男"))
        return QStringLiteral("A.sex='男'");
    if (sexWord == QStringLiteral("女"))
        return QStringLiteral("A.sex='女'");
    // Even for a mixed round an athlete whose sex is empty or another word is left out.
    return QStringLiteral("(A.sex='男' or A.sex='女')");
}

int PanelLayout::frameWidth() const
{
    // Hidden columns count 0. For one group of one sex with bib numbers and no special recruits
    // the sum is 345 + 300 + 660 + 1065 + 330 = 2700, so the least width of 2895 applies.
    int sum = kPanelFrameMargin;
    for (const PanelColumn &c : cols)
        sum += c.width;
    return std::max(sum, kPanelFrameLeast);
}

PanelLayout panelLayout(bool teamEvent, int teams, bool bibNumbers, bool mixedRound, bool severalGroups,
                        bool specialRecruits)
{
    PanelLayout l;
    // A column that is not wanted stays in the list with width 0, so the column numbers are the
    // same in both layouts and agree with those given at PanelRow.
    l.cols = {
        {QString(), kPanelMarkerWidth},
        {QStringLiteral("组别"), teamEvent || !severalGroups ? 0 : kPanelGroupWidth},
        {QStringLiteral("性\r\n别"), teamEvent || !mixedRound ? 0 : kPanelNarrowWidth},
        teamEvent ? PanelColumn{QStringLiteral("单位"), kPanelUnitWidth}
                  : PanelColumn{QStringLiteral("号码"), bibNumbers ? kPanelNumberWidth : 0},
        teamEvent ? PanelColumn{QStringLiteral("队名"), teams >= 2 ? kPanelLetterWidth : 0}
                  : PanelColumn{QStringLiteral("姓名"), kPanelNameWidth},
        {QStringLiteral("测\r\n验"), kPanelNarrowWidth},
        {QStringLiteral("特\r\n长"), specialRecruits ? kPanelNarrowWidth : 0},
    };
    return l;
}

PanelLayout EntryPanelSetup::layout(int bibDigits, bool specialRecruits) const
{
    // Any sex word other than the two single ones counts as mixed and shows the sex column;
    // bibDigits of 0 hides the number column.
    return panelLayout(teamEvent, limits.teams, bibDigits != 0, sexWord != QStringLiteral("男") && sexWord != QStringLiteral("女"),
                       family.size() > 1, specialRecruits);
}

QString panelTeamLetter(int n, int teams)
{
    // Past 26 there is no letter after Z to give, so the result is empty, just as for a unit that
    // enters one team.
    if (teams < 2 || n < 1 || n > 26)
        return QString();
    return QString(QChar(u'A' + (n - 1))) + QStringLiteral("队");
}

QString withoutEntryMark(const QString &text)
{
    // Takes a mark to be one character long and removes a single one, so a text ending in two
    // marks keeps the first.
    if (endsWithMark(text, TestEntrantMark) || endsWithMark(text, SpecialRecruitMark))
        return text.chopped(1);
    return text;
}

std::optional<EntryPanelSetup> readEntryPanel(DataAccess &da, const RoundKey &round, bool teamEvent,
                                              const QString &sexWord, QString *error)
{
    EntryPanelSetup p;
    p.round = round;
    p.teamEvent = teamEvent;
    p.sexWord = sexWord;
    p.sexCondition = panelSexCondition(sexWord);

    // The event's limits: a sub-event round stands under its combined event.
    const int eventID = entryEventID(round);
    auto ev = da.OpenRs(QStringLiteral("SELECT eaLRS, re FROM tb_Event WHERE gID = :g AND eventID = :e"), {}, {},
                        {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), eventID}});
    if (!ev) {
        failWith(error, panelReadFailure(QStringLiteral("读取项目限报"), da));
        return std::nullopt;
    }
    // An event without a row is no failure: the limits keep their defaults, one team per unit and
    // no limit on athletes.
    if (!ev->Eof()) {
        p.limits = readPanelEventLimits(ev->text(0));
        p.outsideLimits = ev->value(1).toInt() == 1;
    }

    auto groups = da.OpenRs(QStringLiteral("SELECT gID, GgID, gName, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN"
                                           " FROM tb_Group WHERE gID = :g OR GgID = :g ORDER BY gID"),
                            {}, {}, {{QStringLiteral("g"), round.gID}});
    if (!groups) {
        failWith(error, panelReadFailure(QStringLiteral("读取组别"), da));
        return std::nullopt;
    }
    for (; !groups->Eof(); groups->MoveNext()) {
        PanelGroup g;
        g.gID = groups->value(0).toInt();
        g.GgID = groups->value(1).toInt();
        g.gName = groups->text(2);
        g.LRS0 = groups->value(3).toInt();
        g.eLRS0 = groups->value(4).toInt();
        g.aLES0 = groups->value(5).toInt();
        g.LRS1 = groups->value(6).toInt();
        g.eLRS1 = groups->value(7).toInt();
        g.aLES1 = groups->value(8).toInt();
        g.LRS = groups->value(9).toInt();
        g.qndxN = groups->value(10).toInt();
        // When tb_Group has no row for the round's group, p.group keeps its defaults and the
        // family holds at most sub-groups.
        if (g.gID == round.gID)
            p.group = g;
        // A sub-group of a sub-group is not of the family: only the round's group's own.
        if (g.gID == round.gID || g.GgID == round.gID)
            p.family << g;
    }

    // This branch returns at its own end, so for a relay nextBib and the unit list stay at their
    // defaults.
    if (teamEvent) {
        // One row per team of the group (and per letter where a unit enters several); the
        // sign-up's test unit is no team of the meet.
        auto teams = da.OpenRs(QStringLiteral("SELECT tID, tName FROM tb_Team WHERE gID = :g AND IFNULL(tName, '') <> :test ORDER BY tID"),
                               {}, {}, {{QStringLiteral("g"), round.gID}, {QStringLiteral("test"), TestTeamName}});
        // The ids are negative, so the descending order puts the one nearest zero first. The
        // search below stops at its first match and depends on this order.
        auto entries = da.OpenRs(QStringLiteral("SELECT A.athID, A.tID, A.eTeam FROM tb_Ath AS A INNER JOIN tb_Sign AS S"
                                                " ON A.athID = S.athID"
                                                " WHERE A.athID < 0 AND S.gID = :g AND S.eventID = :e"
                                                " ORDER BY A.athID DESC"),
                                 {}, {}, {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), eventID}});
        // The start list is looked up by the round's own eventID, whereas entries are looked up by
        // the one from entryEventID; for a sub-event round the two may differ.
        auto inRound = queryTexts(da, QStringLiteral("SELECT athID FROM tb_Result WHERE gID = :g AND eventID = :e"
                                                     " AND roundID = :r AND athID < 0"),
                                  {{QStringLiteral("g"), round.gID},
                                   {QStringLiteral("e"), round.eventID},
                                   {QStringLiteral("r"), round.roundID}});
        if (!teams || !entries || !inRound) {
            failWith(error, panelReadFailure(QStringLiteral("读取接力队"), da));
            return std::nullopt;
        }
        // The entries are copied into a list because they are searched again for every team and
        // letter, while the record set is walked through once.
        struct TeamEntry {
            qint64 athID;
            int tID;
            QString letter;
        };
        QList<TeamEntry> entered;
        for (; !entries->Eof(); entries->MoveNext())
            entered << TeamEntry{entries->value(0).toLongLong(), entries->value(1).toInt(), entries->text(2)};
        // Ids are kept as the texts queryTexts returns, so a lookup has to turn its number into
        // text first.
        const QSet<QString> started(inRound->begin(), inRound->end());
        // At least one row per team, also when eaLRS starts with "0-". A limit of 2 with 8 teams
        // gives 16 rows.
        const int letters = std::max(1, p.limits.teams);
        for (; !teams->Eof(); teams->MoveNext()) {
            const int tID = teams->value(0).toInt();
            for (int n = 1; n <= letters; ++n) {
                PanelRow row;
                row.tID = tID;
                row.idText = teams->text(1);
                row.name = panelTeamLetter(n, p.limits.teams);
                // A stored letter carries the entry's mark; the row matches it without.
                for (const TeamEntry &e : std::as_const(entered)) {
                    // For a unit with one team row.name is empty here, so the entry matches only
                    // when its stored letter is empty or nothing but a mark.
                    if (e.tID != tID || withoutEntryMark(e.letter) != row.name)
                        continue;
                    row.athID = e.athID;
                    row.inRound = started.contains(QString::number(e.athID));
                    // The stored text replaces the plain letter, so that the grid shows the mark
                    // and the two flags agree with it.
                    if (e.letter != row.name) {
                        row.name = e.letter;
                        row.test = endsWithMark(e.letter, TestEntrantMark);
                        row.special = endsWithMark(e.letter, SpecialRecruitMark);
                    }
                    // Should two entries of a team carry the same letter, the later one gets no
                    // row of its own.
                    break;
                }
                // Added whether or not an entry was found; athID 0 tells that the team has not
                // entered with this letter.
                p.rows << row;
            }
        }
        // The placeholders later changes take or move an entry to.
        auto holders = da.OpenRs(QStringLiteral("SELECT athID, tID, sex, name, eTeam FROM tb_Ath"
                                                " WHERE athID < 0 AND tID / 1000 = :g AND sex = :s ORDER BY athID DESC"),
                                 {}, {}, {{QStringLiteral("g"), round.gID}, {QStringLiteral("s"), sexWord}});
        auto signs = da.OpenRs(QStringLiteral("SELECT athID, gID, eventID, eTeam FROM tb_Sign"
                                              " WHERE athID < 0 AND gID = :g AND eventID = :e ORDER BY athID DESC"),
                               {}, {}, {{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), eventID}});
        if (!holders || !signs) {
            failWith(error, panelReadFailure(QStringLiteral("读取接力队"), da));
            return std::nullopt;
        }
        // These were selected by the round's sex word itself and not through sexCondition, so a
        // "混" round gets just the placeholders stored under that word, entered in the event or
        // not.
        for (; !holders->Eof(); holders->MoveNext())
            p.placeholders << PlaceholderAthlete{holders->value(0).toLongLong(), holders->value(1).toInt(),
                                                 holders->text(2), holders->text(3), holders->text(4)};
        for (; !signs->Eof(); signs->MoveNext())
            p.placeholderEntries << PlaceholderEntry{signs->value(0).toLongLong(), signs->value(1).toInt(),
                                                     signs->value(2).toInt(), signs->text(3)};
        return p;
    }

    // After the highest bib: an athlete entered since the numbering holds an id from 1000000 on,
    // which no bib cloth can carry and the panel would refuse as a number.
    const std::optional<qint64> top =
        queryNumber(da, QStringLiteral("SELECT COALESCE(MAX(athID), 0) FROM tb_Ath WHERE athID > 0 AND athID < 1000000"));
    if (!top) {
        failWith(error, panelReadFailure(QStringLiteral("读取号码"), da));
        return std::nullopt;
    }
    // COALESCE turns a meet without numbered athletes into 0, so the first bib is 1; a highest bib
    // of 350 gives 351.
    p.nextBib = *top + 1;
    QList<int> familyIDs;
    for (const PanelGroup &g : std::as_const(p.family))
        familyIDs << g.gID;
    // Units are taken from the round's own group alone. One that stands only in a sub-group is
    // therefore not listed, although the filters reach across the whole family.
    auto teams = da.OpenRs(QStringLiteral("SELECT tID % 1000, tName FROM tb_Team WHERE gID = :g AND IFNULL(tName, '') <> :test ORDER BY tID"),
                           {}, {}, {{QStringLiteral("g"), round.gID}, {QStringLiteral("test"), TestTeamName}});
    if (!teams) {
        failWith(error, panelReadFailure(QStringLiteral("读取参赛单位"), da));
        return std::nullopt;
    }
    for (; !teams->Eof(); teams->MoveNext()) {
        const int number = teams->value(0).toInt();
        // With the groups 1 and 11 in the family, the team 1005 becomes number 5 with a filter on
        // 1005 and 11005.
        p.teams << PanelTeam{teams->text(1), number, panelTeamFilter(familyIDs, number)};
    }
    return p;
}

std::optional<QList<PanelRow>> readUnitCandidates(DataAccess &da, const EntryPanelSetup &panel, const PanelTeam &team,
                                                  int bibDigits, QString *error)
{
    // The filter and the sex condition are built here from numbers and fixed words only.
    const SqlBinds round{{QStringLiteral("g"), panel.round.gID},
                         {QStringLiteral("e"), panel.round.eventID},
                         {QStringLiteral("r"), panel.round.roundID}};
    // tb_Ath is joined under the name A only because the unit's filter refers to A.tID.
    const std::optional<QStringList> inRound =
        queryTexts(da,
                   QStringLiteral("SELECT R.athID FROM tb_Result AS R INNER JOIN tb_Ath AS A ON R.athID = A.athID"
                                  " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r AND ")
                       + team.filter,
                   round);
    // The names and the values are both joined by "|" and pair up by position, so the filter has
    // to stay before the sex condition and neither may contain that character.
    auto rs = da.OpenRs(QStringLiteral("SELECT G.gName, T.tID, A.sex, A.athID, A.name, A.eTeam"
                                       " FROM (tb_Group AS G INNER JOIN tb_Team AS T ON G.gID = T.gID)"
                                       " INNER JOIN tb_Ath AS A ON T.tID = A.tID"
                                       " WHERE <WhtID> AND <sex> AND A.athID > 0 ORDER BY T.tID, A.sex, A.athID"),
                        QStringLiteral("WhtID|sex"), team.filter + QLatin1Char('|') + panel.sexCondition);
    if (!inRound || !rs) {
        failWith(error, panelReadFailure(QStringLiteral("读取运动员"), da));
        return std::nullopt;
    }
    const QSet<QString> started(inRound->begin(), inRound->end());
    QList<PanelRow> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        PanelRow row;
        row.groupName = rs->text(0);
        row.tID = rs->value(1).toInt();
        row.sex = rs->text(2);
        row.athID = rs->value(3).toLongLong();
        row.idText = FormatAthNo(row.athID, bibDigits);
        // Without a name the athlete is shown by eTeam, and the marks below are then read from
        // that text.
        row.name = rs->text(4).isEmpty() ? rs->text(5) : rs->text(4);
        row.test = endsWithMark(row.name, TestEntrantMark);
        row.special = endsWithMark(row.name, SpecialRecruitMark);
        row.inRound = started.contains(QString::number(row.athID));
        rows << row;
    }
    return rows;
}

bool panelNumberKeyPasses(int key)
{
    // Ctrl+V arrives as 22 and is not among these, so a paste by that key is refused here.
    return (key >= '0' && key <= '9') || key == 8 || key == 13 || key == 27;
}

PanelNameKey panelNameKey(int key, const QString &editorText, const QString &selected, const QString &clipboard)
{
    // Backspace and Enter have to pass before the length is measured, or a text already at its
    // limit could be neither shortened nor confirmed.
    if (key == 8 || key == 13 || (key >= 37 && key <= 40))
        return PanelNameKey::Take;
    const bool paste = key == 22;
    const QString added = paste ? clipboard : QString(QChar(key));
    // Chinese characters take two bytes each. With 13 of them in the editor (26 bytes) and two
    // selected, typing another gives 26 + 2 - 4 = 24 and is taken; with nothing selected it gives
    // 28 and is dropped.
    const int bytes = cp936Length(editorText) + cp936Length(added) - cp936Length(selected);
    if (bytes <= PanelNameBytes)
        return PanelNameKey::Take;
    return paste ? PanelNameKey::RefusePaste : PanelNameKey::Drop;
}

QStringList panelVideoMenu()
{
    return {QStringLiteral("选择视频："), QStringLiteral("-"), QStringLiteral("    新增队员参赛"), QStringLiteral("    替换队员参赛"),
            QStringLiteral("-"), QStringLiteral("    补报参赛"), QStringLiteral("    更改报项")};
}

QString panelVideoName(int item)
{
    // The numbers are positions in the list of panelVideoMenu, where 0 is the heading and 1 and 4
    // are separators. An item added or moved there needs the same change here.
    switch (item) {
    case 2: return QStringLiteral("072 成绩录入_新增队员参赛");
    case 3: return QStringLiteral("073 成绩录入_替换队员参赛");
    case 5: return QStringLiteral("074 成绩录入_补报参赛");
    case 6: return QStringLiteral("075 成绩录入_更改报项");
    default: return QString();
    }
}

QString panelMissingVideoText(const QString &path)
{
    return QStringLiteral("Help 文件夹内丢失 ") + path + QStringLiteral(".mp4 文件！");
}

bool heatCellOfTeam(const QString &cellText, const QString &team)
{
    // The line break before the name keeps a team from matching a longer name that merely ends the
    // same way. Without the check for an empty team, every cell ending in a line break would
    // match.
    return !team.isEmpty() && cellText.endsWith(QStringLiteral("\r\n") + team);
}

int heatCellViewStart(int firstVisible, int index, int cellStart, int cellSize, int viewSize, bool visible)
{
    if (!visible)
        return index;
    // Most of the cell hangs past the edge: one more step brings it in.
    if (cellStart + cellSize * 6 / 10 > viewSize)
        return firstVisible + 1;
    // The view stays while the first six tenths of the cell fit. In a view of 500, a cell of 50
    // starting at 470 reaches 470 + 30 = 500 and stays; starting at 480 it reaches 510, and the
    // view moves on by one.
    return firstVisible;
}
