/*
 * Turns database rows into the chooser's list, its ticks into print marks, and its settings to and
 * from comma-separated text. listHeats builds the rows with their grey flags, the selection
 * functions then change nothing but the ticks, and SaveHeatPrintFlags numbers the ticked rows in
 * tb_SG.PS. The mode fixed at construction decides which rows are listed, what makes them grey and
 * which settings row is written. A failed read returns an empty optional and passes its message to
 * failWith.
 */
#include "results/sheetchooser.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/settingsrows.h"
#include "meetdb/archives.h"
#include "meetdb/meetchecks.h"
#include "scheduling/heatwindow.h"
#include "setup/subevents.h"

#include <QDate>
#include <algorithm>
#include <QDir>
#include <QHash>
#include <QRegularExpression>

namespace {

// Paper index 0, own page off, long-jump wind on, carry on: the same starting values as
// SheetSettings. ResltTab shares this default because only its first part is read.
const QString kSheetDefault = QStringLiteral("0,0,1,1");

SysRowKey sqTableRow() { return SysRowKey::of(QStringLiteral("Print"), QStringLiteral("SQTable")); }
SysRowKey resltTabRow() { return SysRowKey::of(QStringLiteral("Print"), QStringLiteral("ResltTab")); }
SysRowKey rCardRow() { return SysRowKey::byTypeOnly(QStringLiteral("RCard")); }

// The four parts of a settings value; fewer than four read as the default.
QStringList sheetParts(const QString &value)
{
    // A short value is replaced as a whole, not filled up: "2,1" reads as "0,0,1,1", so its paper
    // index 2 is dropped too.
    const QStringList parts = value.split(QLatin1Char(','));
    return parts.size() < 4 ? kSheetDefault.split(QLatin1Char(',')) : parts;
}

int sheetPart(const QStringList &parts, int i)
{
    // A part that is not a number gives 0, and so does an index past the end, because value() then
    // returns an empty string.
    return parts.value(i).trimmed().toInt();
}

QString sheetFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("失败：") + da.lastError().text();
}

} // namespace

SheetMode sheetModeFromValue(int value)
{
    switch (value) {
    case 1: return SheetMode::Announcements;
    case 3: return SheetMode::TimingCards;
    default: return SheetMode::RecordSheets;
    }
}

QString sheetModeCaption(const QString &softTitle, SheetMode mode)
{
    switch (mode) {
    case SheetMode::Announcements: return softTitle + QStringLiteral("__成绩公告(组合)");
    case SheetMode::TimingCards: return softTitle + QStringLiteral("__终点手计时卡");
    case SheetMode::RecordSheets: break;
    }
    return softTitle + QStringLiteral("__成绩记录表");
}

QStringList sheetOptionCaptions(SheetMode mode)
{
    // Both lists keep the order of SheetListOption: First, Second, All.
    if (mode == SheetMode::Announcements)
        return {QStringLiteral("不列出小组"), QStringLiteral("只列出决赛最终"), QStringLiteral("全部")};
    return {QStringLiteral("只列出第一赛次"), QStringLiteral("只列出非首赛次"), QStringLiteral("全部")};
}

qint64 packedRoundKey(int gID, int eventID, int roundID)
{
    // Group 3, event 12, round 6 gives 300126; sub-event rounds 10 and 11 of that event both give
    // 300128. The real roundID therefore cannot be taken back out of the key, and rows carry it
    // separately. Event numbers must stay below 10000, or gID() and eventID() unpack wrong values.
    return qint64(gID) * 100000 + qint64(eventID) * 10 + (roundID >= 10 ? 8 : roundID);
}

QString SheetHeatRow::heatText() const
{
    return sgID == 100 ? QStringLiteral("综合") : QString::number(sgID);
}

QString sheetRoundLabel(int timeID, const QString &gName, const QString &sex, const QString &event,
                        const QString &roundName, int eventID, int roundID)
{
    QString label;
    if (!roundName.isEmpty())
        label = QStringLiteral("%1. ").arg(timeID, 2);
    label += padCp936(gName, 12) + sex + QStringLiteral("  ");
    if (roundID >= 10)
        return label + SubEventName(eventID, roundID);
    return label + padCp936(event, 20) + roundName;
}

QString sheetRoundWhen(const QString &gday, const QString &bsTime)
{
    // Only the first ten characters are parsed, so a time after the date does no harm. A day that
    // does not parse is shown as it was stored.
    const QDate day = QDate::fromString(gday.left(10), QStringLiteral("yyyy-MM-dd"));
    const QString date = day.isValid() ? QStringLiteral("%1月%2日").arg(day.month()).arg(day.day()) : gday;
    return date + QLatin1Char(' ') + bsTime;
}

QString sheetRefusal(SheetMode mode, const SheetHeatRow &row)
{
    if (mode != SheetMode::RecordSheets)
        return QStringLiteral("未编排，不能勾选它！");
    // The label of an ordinary round ends with its round name, so its ending tells whether an
    // earlier round has to be finished first. Trimming matters because padding can leave blanks at
    // the end.
    QString text = QStringLiteral("未分组，不能勾选它！");
    const QString label = row.label.trimmed();
    if (label.endsWith(QStringLiteral("决赛")) || label.endsWith(QStringLiteral("复赛")))
        text += QStringLiteral("\r\n\r\n前一赛次结束并录取分组后才能勾选！");
    return text;
}

void selectAllHeats(QList<SheetHeatRow> &rows)
{
    // Only adds ticks: a grey row keeps whatever state it has.
    for (SheetHeatRow &row : rows)
        if (row.choosable())
            row.checked = true;
}

void invertHeatSelection(QList<SheetHeatRow> &rows)
{
    // A ticked row is always unticked, even a grey one, while an unticked row becomes ticked only
    // when it is choosable.
    for (SheetHeatRow &row : rows)
        row.checked = row.checked ? false : row.choosable();
}

void clearHeatSelection(QList<SheetHeatRow> &rows)
{
    for (SheetHeatRow &row : rows)
        row.checked = false;
}

// The converted expression is anchored at both ends, so a pattern needs its own "*" on each side
// to find a word inside a label.
void selectHeatsLike(QList<SheetHeatRow> &rows, const QString &pattern)
{
    // The patterns are Like patterns over the whole label: "*" any run of characters.
    const QRegularExpression like(QRegularExpression::wildcardToRegularExpression(pattern));
    for (SheetHeatRow &row : rows)
        if (row.choosable())
            row.checked = like.match(row.label).hasMatch();
}

QString unitRecordSheetTarget(const QString &outPath, const QString &unitText, const QString &kind)
{
    return QDir(outPath).filePath(captionFileName(QStringLiteral("记录表  "), unitText + QLatin1Char('-') + kind, QStringLiteral(".DOCX")));
}

int bibDigitsSpinnerStart(int bibClothDigits, int athNoDigits)
{
    // A value out of range is passed over, not clamped: 7 and 4 give 4, 7 and 2 give 3.
    if (bibClothDigits >= 3 && bibClothDigits <= 6)
        return bibClothDigits;
    if (athNoDigits >= 3 && athNoDigits <= 6)
        return athNoDigits;
    return 3;
}

void printResultTableTagged(QString &tag, const std::function<void()> &print)
{
    // The tag is cleared as soon as print returns, so the callback has to finish all drawing that
    // depends on the tag before returning.
    tag = QStringLiteral("PrintResultTable");
    print();
    tag.clear();
}

SheetChooser::SheetChooser(DataAccess &da, SheetMode mode, std::function<QDateTime()> now)
    : m_da(da), m_mode(mode), m_now(std::move(now))
{
}

std::optional<QList<SheetUnit>> SheetChooser::readUnits(int *defaultIndex, QString *error) const
{
    auto rs = m_da.OpenRs(QStringLiteral("SELECT gcID, GameCell, gday, gCell FROM tb_GC WHERE gcID > 0 ORDER BY gcID"));
    if (!rs) {
        failWith(error, sheetFailure(QStringLiteral("读取竞赛单元"), m_da));
        return std::nullopt;
    }
    // The clock is read once, so the date and the half of the day come from the same moment.
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString half = now.time() < QTime(13, 0) ? QStringLiteral("上午") : QStringLiteral("下午");
    QList<SheetUnit> units;
    // Stays 0 when no unit matches and also when there are no units, so check the list before
    // using the index.
    int chosen = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        // There is no break, so a later match replaces an earlier one. The size before the append
        // is the index this unit is about to get.
        if (rs->text(2).left(10) == today && rs->text(3) == half)
            chosen = int(units.size());
        units << SheetUnit{rs->text(1), rs->value(0).toInt()};
    }
    if (defaultIndex)
        *defaultIndex = chosen;
    return units;
}

std::optional<QList<SheetHeatRow>> SheetChooser::listHeats(int gcID, const QString &kind, SheetListOption option,
                                                            QString *error) const
{
    // The left join keeps rounds that have no heats, with a null sgID, and the loop drops them
    // later. startRows counts the result rows of this one heat and decides the grey state of the
    // sheets and cards. Within a kind the rows come by timeID and then sgID, an order that
    // SaveHeatPrintFlags passes on to the print marks.
    auto rs = m_da.OpenRs(
        QStringLiteral(
            "SELECT X.TF, R.timeID, G.gName, X.sex, X.event,"
            " CASE WHEN R.roundName = '9' THEN '' ELSE IFNULL(R.roundName, '') END AS roundName,"
            " S.sgID, R.isFZ, IFNULL(S.state, '') AS state, R.eventID, R.roundID, C.gday, R.bsTime, R.gN, R.gID,"
            " (SELECT COUNT(*) FROM tb_Result AS T WHERE T.gID = R.gID AND T.eventID = R.eventID"
            " AND T.roundID = R.roundID AND T.sgID = S.sgID) AS startRows"
            " FROM tb_ER AS R INNER JOIN tb_GC AS C ON C.gcID = R.gcID"
            " INNER JOIN tb_Group AS G ON G.gID = R.gID"
            " INNER JOIN tb_Event AS E ON E.gID = R.gID AND E.eventID = R.eventID"
            " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID"
            " INNER JOIN tb_evID AS X ON X.evID = J.evID"
            " LEFT JOIN tb_SG AS S ON S.gID = R.gID AND S.eventID = R.eventID AND S.roundID = R.roundID"
            " WHERE X.TF = :tf AND R.gcID = :gc"
            " ORDER BY CASE X.TF WHEN '田赛' THEN 3 WHEN '径赛' THEN 2 WHEN '全能' THEN 0 ELSE 1 END,"
            " R.timeID, S.sgID"),
        {}, {}, {{QStringLiteral("tf"), kind}, {QStringLiteral("gc"), gcID}});
    if (!rs) {
        failWith(error, sheetFailure(QStringLiteral("读取项目小组"), m_da));
        return std::nullopt;
    }
    const bool announcements = m_mode == SheetMode::Announcements;
    // Whether a round is the first of its event, asked once per round.
    QHash<qint64, bool> firstRounds;
    QList<SheetHeatRow> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        SheetHeatRow row;
        row.roundID = rs->value(QStringLiteral("roundID")).toInt();
        const int gID = rs->value(QStringLiteral("gID")).toInt();
        const int eventID = rs->value(QStringLiteral("eventID")).toInt();
        row.packedKey = packedRoundKey(gID, eventID, row.roundID);
        row.gN = rs->value(QStringLiteral("gN")).toInt();
        const QVariant heat = rs->value(QStringLiteral("sgID"));
        row.sgID = heat.isNull() ? 0 : heat.toInt();
        if (announcements) {
            // With gN 3, heats 1 to 3 count as single and only the combined row 100 survives First
            // or Second. With gN 1 the one heat is no duplicate of a combined row and stays
            // listed.
            const bool single = !heat.isNull() && row.sgID < 100 && row.gN > 1;
            if (option != SheetListOption::All && single)
                continue;
            if (option == SheetListOption::Second && row.roundID != 6)
                continue;
        } else if (option != SheetListOption::All) {
            // Heats of one round share a packedKey, so IsFirstRound runs once for all of them. The
            // key is handed over as an int, which is certain to hold it for gID up to 21473.
            auto known = firstRounds.constFind(row.packedKey);
            const bool first = known != firstRounds.cend()
                                   ? *known
                                   : *firstRounds.insert(row.packedKey, IsFirstRound(m_da, int(row.packedKey), 0, -1));
            // First keeps the rounds that are first, Second keeps those that are not; the one
            // comparison serves both.
            if (first != (option == SheetListOption::First))
                continue;
        }
        // Rounds without heats have nothing to mark. The combined row 100 is offered to the
        // announcements alone, since sheets and cards are made per heat.
        if (heat.isNull() || (!announcements && row.sgID == 100))
            continue;
        row.TF = rs->text(QStringLiteral("TF"));
        row.label = sheetRoundLabel(rs->value(QStringLiteral("timeID")).toInt(), rs->text(QStringLiteral("gName")),
                                    rs->text(QStringLiteral("sex")), rs->text(QStringLiteral("event")),
                                    rs->text(QStringLiteral("roundName")), eventID, row.roundID);
        row.when = sheetRoundWhen(rs->text(QStringLiteral("gday")), rs->text(QStringLiteral("bsTime")));
        if (announcements) {
            // heat() is built from packedKey, roundID and sgID, so these must be set before this
            // lookup. It compares the real roundID, which keeps sub-event rounds with the same
            // packedKey apart.
            const bool finished = rs->text(QStringLiteral("state")) == QStringLiteral("CJ")
                                  || m_choosable.contains(row.heat());
            row.labelGrey = row.heatGrey = !finished;
        } else if (rs->text(QStringLiteral("isFZ")) == QStringLiteral("Y")) {
            row.labelGrey = row.heatGrey = rs->value(QStringLiteral("startRows")).toInt() == 0;
        } else {
            // Only the heat turns grey here and the label keeps its normal look; choosable() reads
            // heatGrey, so the row still cannot be ticked.
            row.heatGrey = true;
        }
        rows << row;
    }
    return rows;
}

PrintMarks SheetChooser::SaveHeatPrintFlags(const QList<SheetHeatRow> &rows, QString *error) const
{
    QList<SheetHeat> ticked;
    for (const SheetHeatRow &row : rows)
        if (row.checked)
            ticked << row.heat();
    // Returning before the batch opens leaves the marks of an earlier choice in place.
    if (ticked.isEmpty())
        return PrintMarks::NothingTicked;
    SqlBatch batch(m_da);
    // Clearing must come before the numbering, or it would wipe the new marks.
    m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET PS = 0"));
    for (int i = 0; i < ticked.size(); ++i) {
        const SheetHeat &h = ticked.at(i);
        // Numbering starts at 1 because 0 means not marked: ticks on the second, fifth and sixth
        // rows become PS 1, 2 and 3.
        m_da.ExecSql(QStringLiteral("UPDATE tb_SG SET PS = :ps WHERE gID = :g AND eventID = :e AND roundID = :r AND sgID = :s"),
                     {}, {},
                     {{QStringLiteral("ps"), i + 1}, {QStringLiteral("g"), h.gID}, {QStringLiteral("e"), h.eventID},
                      {QStringLiteral("r"), h.roundID}, {QStringLiteral("s"), h.sgID}});
    }
    // The outcome of the whole batch is judged here, not after each statement.
    if (batch.finish())
        return PrintMarks::Saved;
    failWith(error, QStringLiteral("标记打印小组失败！") + batch.error().text());
    return PrintMarks::Failed;
}

SheetSettings SheetChooser::readSettings() const
{
    SettingsRows rows(m_da);
    SheetSettings s;
    const QStringList sq = sheetParts(rows.read(sqTableRow(), kSheetDefault));
    // A stored index outside the three papers is pulled to the nearest one: 7 becomes 2, -1
    // becomes 0.
    s.sheetPaper = std::clamp(sheetPart(sq, 0), 0, 2);
    s.ownPage = sheetPart(sq, 1) != 0;
    s.longJumpWind = sheetPart(sq, 2) != 0;
    s.carry = sheetPart(sq, 3) != 0;
    s.resultPaper = std::clamp(sheetPart(sheetParts(rows.read(resltTabRow(), kSheetDefault)), 0), 0, 2);
    s.cardCode = rows.read(rCardRow(), QStringLiteral("3")).trimmed();
    return s;
}

bool SheetChooser::writeSettings(const SheetSettings &s) const
{
    SettingsRows rows(m_da);
    // Only the row of the current mode is written; changes to the other fields of s are not
    // stored.
    switch (m_mode) {
    case SheetMode::RecordSheets:
        // The order of the parts must match the indexes in readSettings: paper 1 with only wind
        // and carry on is written as "1,0,1,1".
        return rows.write(sqTableRow(), QStringLiteral("%1,%2,%3,%4")
                                            .arg(s.sheetPaper)
                                            .arg(s.ownPage ? 1 : 0)
                                            .arg(s.longJumpWind ? 1 : 0)
                                            .arg(s.carry ? 1 : 0));
    case SheetMode::Announcements:
        // The fixed tail brings the value to four parts. With the paper index alone, sheetParts
        // would put the default in its place and lose the choice.
        return rows.write(resltTabRow(), QString::number(s.resultPaper) + QStringLiteral(",0.8,0.8,1"));
    case SheetMode::TimingCards:
        // An empty code is stored as "1", although SheetSettings starts with "3".
        return rows.write(rCardRow(), s.cardCode.isEmpty() ? QStringLiteral("1") : s.cardCode);
    }
    // Reached only if m_mode holds a value that is none of the enumerators.
    return false;
}

bool SheetChooser::deleteOldCarryRows() const
{
    return m_da.ExecSql(QStringLiteral("DELETE FROM tb_sys WHERE Type = 'JG2JS'"));
}

bool SheetChooser::storeBibClothDigits(int digits) const
{
    // An UPDATE changes an existing row and creates none, so the uHMWS row has to be there
    // already.
    return m_da.ExecSql(QStringLiteral("UPDATE tb_sys SET Name = :n WHERE Type = 'uHMWS'"), {}, {},
                        {{QStringLiteral("n"), QString::number(digits)}});
}
