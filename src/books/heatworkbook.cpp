/*
 * Turns the heats of the scheduled rounds into a spreadsheet with one row per athlete. One query
 * fetches the rows in the order they are printed and the export walks them once, so the running
 * number of the track heats rests entirely on that order. The rows are read before any markup is
 * written, so a failed read or a meet without heats ends the export before a document is begun.
 * The bridge then converts the markup into the target, which must have been readied; the
 * whole-meet export does that itself and tells the outcome in boxes.
 */
#include "books/heatworkbook.h"

#include "books/sheetmarkup.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "core/recordset.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"

#include <QRegularExpression>
#include <optional>

namespace {

// One athlete in a heat of a scheduled round.
struct HeatSheetRow {
    QString kind;
    int gcID = 0;
    // The round's key, gID × 1000000 + eventID × 100 + roundID: group 3, event 12, round 1 give
    // 3001201. Together with sgID it names one heat.
    qint64 gerID = 0;
    int roundID = 0;
    int sgID = 0;
    qint64 athID = 0;
    QString name, gName, sex, tName, roundName, event, gameCell;
    int LO = 0;
};

// The start lists of the scheduled rounds (or of one), by unit and position in the unit; the
// rounds of a unit that share a position (track and field are numbered apart) one after the
// other, so that no two rounds' rows mix.
std::optional<QList<HeatSheetRow>> readHeatSheetRows(DataAccess &da, qint64 roundKey)
{
    // A round not yet placed in a half-day unit has no positive gcID and stays out, even when it
    // is asked for by its key.
    QString where = QStringLiteral("ER.gcID > 0");
    QVariantList binds;
    if (roundKey != 0) {
        where += QStringLiteral(" AND ER.gID = ? AND ER.eventID = ? AND ER.roundID = ?");
        // Takes the key apart again, 3001201 into 3, 12 and 1. This holds only while event numbers
        // stay below 10000 and round numbers below 100.
        binds << roundKey / 1000000 << (roundKey / 100) % 10000 << roundKey % 100;
    }
    // The columns are read by position below, so the list and the indexes must change together.
    // The inner joins drop a result whose athlete, team, group or event row is missing, while a
    // missing half-day unit only leaves its text empty. The sort keeps the rows of one heat next
    // to each other, which the running number relies on.
    auto rs = da.OpenRs(
        QStringLiteral("SELECT IFNULL(ev.TF, ''), ER.gcID, ER.gID * 1000000 + ER.eventID * 100 + ER.roundID, ER.roundID,"
                       " R.sgID, R.athID, IFNULL(A.name, ''), IFNULL(G.gName, ''), IFNULL(ev.sex, ''), IFNULL(T.tName, ''),"
                       " IFNULL(ER.roundName, ''), IFNULL(ev.event, ''), R.LO, IFNULL(GC.GameCell, '')"
                       " FROM tb_Result AS R"
                       " INNER JOIN tb_SG AS SG ON SG.gID = R.gID AND SG.eventID = R.eventID AND SG.roundID = R.roundID"
                       " AND SG.sgID = R.sgID"
                       " INNER JOIN tb_ER AS ER ON ER.gID = R.gID AND ER.eventID = R.eventID AND ER.roundID = R.roundID"
                       " INNER JOIN tb_JBevent AS J ON J.eventID = ER.eventID INNER JOIN tb_evID AS ev ON ev.evID = J.evID"
                       " INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
                       " INNER JOIN tb_Group AS G ON G.gID = ER.gID LEFT JOIN tb_GC AS GC ON GC.gcID = ER.gcID"
                       " WHERE ")
            + where
            + QStringLiteral(" ORDER BY ER.gcID, ER.timeID,"
                             " CASE ev.TF WHEN '径赛' THEN 0 WHEN '全能' THEN 1 WHEN '田赛' THEN 2 ELSE 3 END,"
                             " ER.gID, ER.eventID, ER.roundID, R.sgID, R.LO"),
        {}, {}, SqlBinds::positional(binds));
    if (!rs)
        return std::nullopt;
    QList<HeatSheetRow> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        HeatSheetRow r;
        r.kind = rs->text(0);
        r.gcID = rs->value(1).toInt();
        r.gerID = rs->value(2).toLongLong();
        r.roundID = rs->value(3).toInt();
        r.sgID = rs->value(4).toInt();
        r.athID = rs->value(5).toLongLong();
        r.name = rs->text(6);
        r.gName = rs->text(7);
        r.sex = rs->text(8);
        r.tName = rs->text(9);
        r.roundName = rs->text(10);
        r.event = rs->text(11);
        r.LO = rs->value(12).toInt();
        r.gameCell = rs->text(13);
        rows.append(r);
    }
    return rows;
}

// Numbers outside 1 to 10 have no numeral in the table and come out as digits: 4 gives 四, 12 gives
// 12.
QString heatSheetNumeral(int n)
{
    static const QString numerals = QStringLiteral("一二三四五六七八九十");
    return n >= 1 && n <= numerals.size() ? QString(numerals.at(n - 1)) : QString::number(n);
}

// A field sub-event of a combined event by its round name ("4/7"): "七项全能之四跳高".
QString heatSheetSubEventText(const HeatSheetRow &r)
{
    static const QRegularExpression position(QStringLiteral("^\\s*(\\d+)\\s*/\\s*(\\d+)\\s*$"));
    // An empty result tells the caller to print the event and the round name as they are; rounds
    // up to 9 and anything but field events end here.
    if (r.roundID <= 9 || r.kind != QStringLiteral("田赛"))
        return {};
    const QRegularExpressionMatch m = position.match(r.roundName);
    if (!m.hasMatch())
        return {};
    // The round name holds position and total, the text wants the total first, so the captures are
    // used in reverse.
    return heatSheetNumeral(m.captured(2).toInt()) + QStringLiteral("项全能之") + heatSheetNumeral(m.captured(1).toInt())
           + r.event;
}

// The unit's date and half day: "10月16日（星期四）上午" gives "10月16日（上午）".
QString heatSheetUnitText(const QString &gameCell)
{
    // Keeps all up to the opening full-width bracket and adds the last two characters, so the text
    // must end with a half day of two characters. Without that bracket it is returned unchanged.
    const qsizetype open = gameCell.indexOf(QStringLiteral("（"));
    if (open < 0)
        return gameCell;
    return gameCell.left(open + 1) + gameCell.right(2) + QStringLiteral("）");
}

// Takes out ordinary and ideographic blanks, so a name stored padded as "张  三" enters the sheet as
// "张三".
QString withoutBlanks(QString name)
{
    name.remove(QLatin1Char(' '));
    name.remove(QChar(0x3000));
    return name;
}

} // namespace

HeatXlsxResult ExportHeatXlsx(DocBridge &bridge, AppContext &ctx, DataAccess &da, const QString &target, qint64 roundKey,
                              const QString &title, QString *error)
{
    // Emptied at the start, so that any text found in it afterwards belongs to this export.
    if (error)
        error->clear();
    bridge.ExportStart = QDateTime::currentDateTime();
    const std::optional<QList<HeatSheetRow>> rows = readHeatSheetRows(da, roundKey);
    if (!rows) {
        failWith(error, QStringLiteral("分组读取失败：") + da.lastError().text());
        return HeatXlsxResult::Failed;
    }
    if (rows->isEmpty())
        return HeatXlsxResult::NoHeats;

    // The same flag decides the bib column here and the bib cell in each row; if the two
    // disagreed, the later cells would stand under the wrong headings.
    const bool bibs = ctx.BibClothDigits > 0;
    const bool running = roundKey == 0;
    // The cells of each row are appended in exactly this order, the two optional columns included.
    QList<SheetColumn> columns{{QStringLiteral("田径"), QStringLiteral("1.2")},
                               {QStringLiteral("场地"), QStringLiteral("1.2")},
                               {QStringLiteral("组别"), QStringLiteral("2.2")},
                               {QStringLiteral("性别"), QStringLiteral("1.2")}};
    if (bibs)
        columns.append({QStringLiteral("编号"), QStringLiteral("1.2")});
    columns += QList<SheetColumn>{{QStringLiteral("姓名"), QStringLiteral("1.8")},
                                  {QStringLiteral("单位"), QStringLiteral("2.8")},
                                  {QStringLiteral("项目"), QStringLiteral("3")},
                                  {QStringLiteral("赛次"), QStringLiteral("4")},
                                  {QStringLiteral("场次"), QStringLiteral("3.2"), true},
                                  {QStringLiteral("分组"), QStringLiteral("1"), true},
                                  {QStringLiteral("道序"), QStringLiteral("1"), true},
                                  {QStringLiteral("备注"), QStringLiteral("1.2")}};
    if (running)
        columns.append({QStringLiteral("流水号"), QStringLiteral("3.8"), true});

    const bool written = MakeMarkupDocument(ctx, bridge, QStringLiteral("X"), target, 1, [&](MarkupWriter &out, QString *) {
        writeSheetHead(out, ctx.CurGameName, title, columns);
        // The running number counts the track heats; a field heat between them neither takes
        // nor uses a number.
        int heatNumber = 0;
        // The heat last counted, as round key and heat; the zeros stand for none yet.
        std::pair<qint64, int> counted{0, 0};
        for (const HeatSheetRow &r : *rows) {
            // The second cell, the venue, is left blank but has to be there to hold its column.
            QStringList cells{r.kind, QString(), r.gName, r.sex};
            if (bibs)
                cells << FormatAthNo(r.athID, ctx.BibClothDigits);
            const QString subEvent = heatSheetSubEventText(r);
            // A sub-event text takes the place of both the event and the round name. Otherwise a
            // round name of "9" is printed as a blank.
            cells << withoutBlanks(r.name) << r.tName << (subEvent.isEmpty() ? r.event : subEvent)
                  << (subEvent.isEmpty() ? (r.roundName == QLatin1String("9") ? QString() : r.roundName) : subEvent)
                  << QString::number(r.gcID) << QString::number(r.sgID) << QString::number(r.LO)
                  << heatSheetUnitText(r.gameCell);
            if (running) {
                QString number;
                if (r.kind == QStringLiteral("径赛")) {
                    // A new number is taken only when the heat changes. Two rows of track heat 1,
                    // a field row and a row of track heat 2 give 1, 1, blank, 2; the field row
                    // leaves the remembered heat alone.
                    if (counted != std::pair{r.gerID, r.sgID}) {
                        counted = {r.gerID, r.sgID};
                        ++heatNumber;
                    }
                    number = QString::number(heatNumber);
                }
                cells << number;
            }
            writeSheetRow(out, cells);
        }
        return true;
    }, error);
    return written ? HeatXlsxResult::Written : HeatXlsxResult::Failed;
}

QString heatXlsxTarget(const AppContext &ctx)
{
    return ctx.OutPath + QStringLiteral("/分组表.XLSX");
}

bool OutExcelFZ(AppContext &ctx, DocBridge &bridge, DataAccess &da)
{
    const QString target = heatXlsxTarget(ctx);
    // The bridge has told the operator why the target is refused, so no second box is shown.
    if (bridge.PrepDocFile(target, 0) != 0)
        return false;
    QString error;
    switch (ExportHeatXlsx(bridge, ctx, da, target, 0, QStringLiteral("分组表"), &error)) {
    case HeatXlsxResult::Written:
        return true;
    case HeatXlsxResult::NoHeats:
        MsgBoxEx(QStringLiteral("还没有安排到竞赛单元的分组，没有可导出的分组表。"), MsgInformation, QStringLiteral("提示"));
        return false;
    case HeatXlsxResult::Failed:
        // An empty error means the bridge has already given the reason.
        if (!error.isEmpty())
            MsgBoxEx(msgLines({QStringLiteral("分组表导出失败！"), error}), MsgCritical, QStringLiteral("错误"));
        return false;
    }
    return false;
}
