/*
 * Builds the record sheets of the heats marked in tb_SG.PS as one markup document. Heats, start
 * lists, relay legs, height plans and record lines are all read first, so a failed read or an
 * empty selection ends before anything is written. Each heat gets one of four forms, which
 * together with the paper decides its page, column widths and usable height. The pager takes the
 * heats in PS order, estimates each block from fixed row heights and opens a new section when a
 * block no longer fits. Row heights, header texts and column widths therefore depend on each other
 * across functions.
 */
#include "books/recordsheetwriter.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"
#include "core/texthelpers.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "meetdb/rules/resultmask.h"
#include "results/resulttext.h"
#include "results/roundsettings.h"
#include "results/sheetchooser.h"
#include "scheduling/relaylegs.h"

#include <QDate>
#include <QHash>
#include <QSet>

namespace {

// The four layouts of a sheet.
enum class RecordSheetForm {
    Track,      // one result column: track events, and field events measured in time or won by the smaller mark
    Trial,      // three trials
    TrialFinal, // three trials, the best three, then three more (landscape)
    HighJump,   // three attempts under each height (landscape)
};

// Portrait sheets ("1") and landscape ones ("0"); a change of class starts a new section.
QString recordSheetFormClass(RecordSheetForm form)
{
    return form == RecordSheetForm::Track || form == RecordSheetForm::Trial ? QStringLiteral("1") : QStringLiteral("0");
}

enum class RecordSheetPaper { A4, B5, K6 };

RecordSheetPaper recordSheetPaperOf(const QString &code)
{
    // The comparison is case-sensitive, and an unknown or empty code falls through to A4.
    if (code == QLatin1String("B5"))
        return RecordSheetPaper::B5;
    if (code == QLatin1String("K6"))
        return RecordSheetPaper::K6;
    return RecordSheetPaper::A4;
}

// What a form takes on a paper: the section's page, its usable height (the paper's height less
// 2.1 cm), the widths the unit and name are shrunk to, and the column widths.
struct RecordSheetLayout {
    MarkupAttrs section;
    double usable = 0;
    int teamWidth = 10;
    int nameWidth = 16;
    QList<double> widths;
    // How many heights one block has room for; each takes three attempt columns.
    int heightsPerBlock = 0; // high jump only
};

RecordSheetLayout recordSheetLayout(RecordSheetForm form, RecordSheetPaper paper)
{
    const auto page = [paper](const QString &orientation, const QString &margins) {
        const QString size = paper == RecordSheetPaper::A4 ? QStringLiteral("A4") : paper == RecordSheetPaper::B5 ? QStringLiteral("B5") : QStringLiteral("16K");
        return MarkupAttrs{{QStringLiteral("pT"), size}, {QStringLiteral("pO"), orientation}, {QStringLiteral("pM"), margins}};
    };
    const QString narrowMargins = QStringLiteral("1,1,1.2,1.2,0.6,0.6");
    const bool a4 = paper == RecordSheetPaper::A4;
    const bool k6 = paper == RecordSheetPaper::K6;
    RecordSheetLayout l;
    switch (form) {
    case RecordSheetForm::Track:
        l.section = page(QStringLiteral("1"), a4 ? QStringLiteral("1,1,2,2,0.6,0.6") : k6 ? QStringLiteral("1,1,1.3,1.3,0.6,0.6") : narrowMargins);
        // A4 upright gives 29.7 - 2.1 = 27.6; the landscape forms below start from the short side,
        // 21 - 2.1 = 18.9. The pager counts block heights down from this value, so it has to agree
        // with the page named in the section.
        l.usable = a4 ? 27.6 : k6 ? 23.9 : 23.6;
        l.teamWidth = a4 ? 12 : 10;
        l.nameWidth = 16;
        l.widths = a4 ? QList<double>{1.1, 2.8, 1.4, 3.6, 1.1, 2.8, 1.1, 3.1} : QList<double>{1, 2.3, 1.4, 3.6, 1, 2.5, 1, 3};
        break;
    case RecordSheetForm::Trial:
        l.section = page(QStringLiteral("1"), a4 ? QStringLiteral("1,1,1.5,1.5,0.6,0.6") : narrowMargins);
        l.usable = a4 ? 27.6 : k6 ? 23.9 : 23.6;
        l.teamWidth = 10;
        l.nameWidth = a4 ? 15 : 14;
        l.widths = a4 ? QList<double>{1.2, 2.3, 1.4, 3.3, 1.5, 1.5, 1.5, 1.5, 1.2, 2.4}
                      : QList<double>{1, 2.3, 1.4, 3.1, 1.4, 1.4, 1.4, 1.4, 1, k6 ? 1.4 : 1.2};
        break;
    case RecordSheetForm::TrialFinal:
        l.section = page(QStringLiteral("0"), a4 ? QStringLiteral("1,1,1.8,1.8,0.6,0.6") : k6 ? QStringLiteral("1,1,1.3,1.3,0.6,0.6") : narrowMargins);
        l.usable = a4 ? 18.9 : k6 ? 16.3 : 16.1;
        l.teamWidth = a4 ? 12 : 10;
        l.nameWidth = a4 ? 16 : 15;
        l.widths = a4 ? QList<double>{1.1, 2.8, 1.4, 3.6, 1.5, 1.5, 1.5, 1.5, 1.1, 1.5, 1.5, 1.5, 1.5, 1.1, 3}
                      : QList<double>{1, 2.3, 1.4, 3.3, 1.4, 1.4, 1.4, 1.4, 1, 1.4, 1.4, 1.4, 1.4, 1, k6 ? 2.2 : 2.1};
        break;
    case RecordSheetForm::HighJump:
        l.section = page(QStringLiteral("0"), a4 ? QStringLiteral("1,1,1.4,1.4,0.6,0.6") : narrowMargins);
        l.usable = a4 ? 18.9 : k6 ? 16.3 : 16.1;
        l.teamWidth = 10;
        l.nameWidth = 15;
        l.heightsPerBlock = a4 ? 12 : 9;
        // Four leading columns, three narrow ones per height and three closing ones: on A4 4 + 3 *
        // 12 + 3 = 43 columns, on the other papers 4 + 3 * 9 + 3 = 34. The header that block()
        // builds for this form must come to the same number.
        l.widths = QList<double>{1, 2.3, 1.4, 3.3} + QList<double>(3 * l.heightsPerBlock, 0.4)
                   + QList<double>{1.2, 1, k6 ? 2.4 : 2.3};
        break;
    }
    return l;
}

// A header cell; "/@90" in front asks for the text at 90 % of its width.
MarkupCell recordSheetHeaderCell(const QString &spec)
{
    if (!spec.startsWith(QStringLiteral("/@90")))
        return MarkupCell(spec);
    // Cuts off the four characters of the marker, so that it never shows in the printed text.
    MarkupCell cell(spec.mid(4));
    cell.shrinkPercent = 90;
    return cell;
}

QStringList recordSheetHeaderTexts(RecordSheetForm form)
{
    // Each list needs as many texts as recordSheetLayout() has widths for the form: 8 for Track,
    // 10 for Trial, 15 for TrialFinal. HighJump gets an empty list because block() makes its
    // header from the height plan.
    switch (form) {
    case RecordSheetForm::Track:
        return {"/@90道序", "单  位", "号码", "姓  名", "/@90检录", "成  绩", "/@90名次", "备注"};
    case RecordSheetForm::Trial:
        return {"/@90序号", "单  位", "号码", "姓  名", "一", "二", "三", "成绩", "/@90名次", "备注"};
    case RecordSheetForm::TrialFinal:
        return {"/@90序号", "单  位", "号码", "姓  名", "一", "二", "三", "/@90前三优", "/@90序号", "四", "五", "六", "成绩", "/@90名次", "备注"};
    case RecordSheetForm::HighJump:
        break;
    }
    return {};
}

// A marked heat as the sheets read it.
struct RecordSheetHeatRow {
    QString TF, gName, sex, event, roundName, gday, bsTime, RF, WH, subEventName;
    int timeID = 0, gID = 0, eventID = 0, roundID = 0, sgID = 0, gN = 0;
    bool team = false;
    bool reversed = false; // the smaller mark wins (tb_evID.bm)
};

// One row of a heat's start list.
struct RecordSheetEntry {
    int LO = 0;
    qint64 athID = 0;
    QString name, eTeam, tName, Aff;
};

// A heat with everything its blocks print.
struct RecordSheetHeat {
    RecordSheetHeatRow h;
    RecordSheetForm form = RecordSheetForm::Track;
    QList<RecordSheetEntry> entries;
    QHash<qint64, QList<RelayLeg>> legs; // by the team's entry (tb_BC.TathID), an empty leg empty
    bool carried = false;                // the final shows the trials carried from the qualifying round
    QString recordLine;
    // Filled for the HighJump form only; empty when the heat has no plan yet.
    QStringList heights;
};

RecordSheetForm recordSheetFormOf(const RecordSheetHeatRow &h)
{
    if (h.TF == QStringLiteral("田赛")) {
        // This test comes before the ones by event and round, so a field event with a colon in its
        // result format, or one where the smaller mark wins, gets the single result column even in
        // a final.
        if (h.RF.contains(QLatin1Char(':')) || h.reversed)
            return RecordSheetForm::Track;
        if (h.event.contains(QStringLiteral("跳高")))
            return RecordSheetForm::HighJump;
        // Round 6 alone gets the six-trial sheet. The carry check in readSheetHeatsWhole() relies
        // on the same number when it looks for rounds below 6.
        return h.roundID == 6 ? RecordSheetForm::TrialFinal : RecordSheetForm::Trial;
    }
    // Track events; and a combined event's own heat (its total), whose sheet lists the athletes
    // with one result column. Its sub-events' heats are heats of their own events.
    return RecordSheetForm::Track;
}

qint64 recordSheetHeatKey(int gID, int eventID, int roundID, int sgID)
{
    // Packs the four numbers into one key: group 2, event 1015, round 6, heat 3 gives (2000000 +
    // 101500 + 6) * 1000 + 3 = 2101506003. Keys stay distinct only while eventID is below 10000,
    // roundID below 100 and sgID below 1000.
    return (qint64(gID) * 1000000 + qint64(eventID) * 100 + roundID) * 1000 + sgID;
}

std::optional<QList<RecordSheetHeatRow>> readSheetHeats(DataAccess &da)
{
    // PS both selects a heat and sets its place in the print order. The left join finds the name
    // of a combined event's part: event 1205 in round 12 looks for subevID 205 and evID 12 + 300 +
    // 100 * 2 = 512, the inner division being an integer one. Rounds below 10 find no match there
    // but stay in the list with an empty subName.
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT IFNULL(V.TF, '') AS TF, IFNULL(R.timeID, 0) AS timeID, IFNULL(G.gName, '') AS gName, IFNULL(V.sex, '') AS sex,"
        " IFNULL(V.event, '') AS event, CASE WHEN R.roundName = '9' THEN '' ELSE IFNULL(R.roundName, '') END AS roundName,"
        " R.gID, R.eventID, R.roundID, S.sgID, IFNULL(R.gN, 0) AS gN, IFNULL(C.gday, '') AS gday, IFNULL(R.bsTime, '') AS bsTime,"
        " IFNULL(V.mltperson, 0) AS mltperson, IFNULL(V.bm, 0) AS bm, IFNULL(V.RF, '') AS RF, IFNULL(S.WH, '') AS WH,"
        " IFNULL(CS.ERname, '') AS subName"
        " FROM tb_SG AS S INNER JOIN tb_ER AS R ON R.gID = S.gID AND R.eventID = S.eventID AND R.roundID = S.roundID"
        " INNER JOIN tb_Group AS G ON G.gID = R.gID"
        " INNER JOIN tb_Event AS E ON E.gID = R.gID AND E.eventID = R.eventID"
        " INNER JOIN tb_JBevent AS J ON J.eventID = R.eventID INNER JOIN tb_evID AS V ON V.evID = J.evID"
        " INNER JOIN tb_GC AS C ON C.gcID = R.gcID"
        " LEFT JOIN tb_comsubevent AS CS ON R.roundID >= 10 AND CS.subevID = R.eventID % 1000"
        "  AND CS.evID = R.roundID + 300 + 100 * ((R.eventID % 1000) / 100)"
        " WHERE S.PS > 0 ORDER BY S.PS, R.gID, R.eventID, R.roundID, S.sgID"));
    if (!rs)
        return std::nullopt;
    QList<RecordSheetHeatRow> heats;
    for (; !rs->Eof(); rs->MoveNext()) {
        RecordSheetHeatRow h;
        h.TF = rs->text("TF");
        h.timeID = rs->value("timeID").toInt();
        h.gName = rs->text("gName");
        h.sex = rs->text("sex");
        h.event = rs->text("event");
        h.roundName = rs->text("roundName");
        h.gID = rs->value("gID").toInt();
        h.eventID = rs->value("eventID").toInt();
        h.roundID = rs->value("roundID").toInt();
        h.sgID = rs->value("sgID").toInt();
        h.gN = rs->value("gN").toInt();
        h.gday = rs->text("gday");
        h.bsTime = rs->text("bsTime");
        h.team = rs->value("mltperson").toInt() == 1;
        h.reversed = rs->value("bm").toInt() == 1;
        h.RF = rs->text("RF");
        h.WH = rs->text("WH");
        h.subEventName = rs->text("subName");
        heats.append(h);
    }
    return heats;
}

// The start lists of every marked heat, by heat, in lane or trial order.
std::optional<QHash<qint64, QList<RecordSheetEntry>>> readSheetEntries(DataAccess &da)
{
    // One query fetches the lists of all marked heats, using the same PS condition as
    // readSheetHeats(). Within a heat the rows go by LO, and those sharing an LO by point.
    auto rs = da.OpenRs(QStringLiteral(
        "SELECT R.gID, R.eventID, R.roundID, R.sgID, IFNULL(R.LO, 0) AS LO, R.athID, IFNULL(A.name, '') AS name,"
        " IFNULL(A.eTeam, '') AS eTeam, IFNULL(T.tName, '') AS tName, IFNULL(R.Aff, '') AS Aff"
        " FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID INNER JOIN tb_Team AS T ON T.tID = A.tID"
        " INNER JOIN tb_SG AS S ON S.gID = R.gID AND S.eventID = R.eventID AND S.roundID = R.roundID AND S.sgID = R.sgID"
        " WHERE S.PS > 0 ORDER BY R.gID, R.eventID, R.roundID, R.sgID, R.LO, R.point"));
    if (!rs)
        return std::nullopt;
    QHash<qint64, QList<RecordSheetEntry>> entries;
    // Appending keeps the query's order inside each heat, so the lists need no sorting afterwards.
    for (; !rs->Eof(); rs->MoveNext())
        entries[recordSheetHeatKey(rs->value("gID").toInt(), rs->value("eventID").toInt(), rs->value("roundID").toInt(),
                             rs->value("sgID").toInt())]
            .append({rs->value("LO").toInt(), rs->value("athID").toLongLong(), rs->text("name"), rs->text("eTeam"),
                     rs->text("tName"), rs->text("Aff")});
    return entries;
}

// Reads the marked heats with their start lists, legs, records and heights.
std::optional<QList<RecordSheetHeat>> readSheetHeatsWhole(DataAccess &da, bool carryQualifying, QString *error)
{
    // Takes the text of da.lastError() at the moment it is called, so it belongs directly behind
    // the step that failed. It returns nullopt itself, which lets each step leave with a single
    // return.
    const auto failed = [&](const QString &what) {
        failWith(error, what + QStringLiteral("读取失败：") + da.lastError().text());
        return std::nullopt;
    };
    const std::optional<QList<RecordSheetHeatRow>> read = readSheetHeats(da);
    if (!read)
        return failed(QStringLiteral("记录表小组"));
    // No marked heats is not a failure: the empty list goes back without an error text, and
    // WriteRecordSheets() turns it into NoHeats.
    if (read->isEmpty())
        return QList<RecordSheetHeat>{};
    const std::optional<QHash<qint64, QList<RecordSheetEntry>>> entries = readSheetEntries(da);
    if (!entries)
        return failed(QStringLiteral("记录表名单"));

    // Caches for this one run. Heats of the same round share their relay legs and the answer about
    // earlier rounds, and heats of the same event and group share the record line, so three heats
    // of one relay read its legs once.
    QHash<qint64, QHash<qint64, QList<RelayLeg>>> legsOfRound;
    QHash<qint64, bool> earlierOfRound;
    QHash<QString, QString> recordLines;
    QList<RecordSheetHeat> heats;
    for (const RecordSheetHeatRow &h : *read) {
        RecordSheetHeat heat;
        heat.h = h;
        heat.form = recordSheetFormOf(h);
        // A heat without a start list gets an empty one here and is still printed, with its head
        // and foot but no rows.
        heat.entries = entries->value(recordSheetHeatKey(h.gID, h.eventID, h.roundID, h.sgID));
        // The heat key without its sgID part, so all heats of a round meet at the same cache
        // entry. The number ranges that keep heat keys distinct apply here too.
        const qint64 round = qint64(h.gID) * 1000000 + qint64(h.eventID) * 100 + h.roundID;
        if (h.team) {
            if (!legsOfRound.contains(round)) {
                const auto legs = readRelayLegs(da, RoundKey{h.gID, h.eventID, h.roundID});
                if (!legs)
                    return failed(QStringLiteral("接力棒次"));
                legsOfRound.insert(round, *legs);
            }
            heat.legs = legsOfRound.value(round);
        }
        if (heat.form == RecordSheetForm::TrialFinal && carryQualifying) {
            if (!earlierOfRound.contains(round)) {
                // A final shows carried trials only if the event has a round before it for this
                // group. With a count of 0 the final stands alone, and its trial columns stay
                // blank for the judges.
                const std::optional<qint64> earlier = queryNumber(
                    da, QStringLiteral("SELECT COUNT(*) FROM tb_ER WHERE gID = :g AND eventID = :e AND roundID < 6"),
                    {{QStringLiteral("g"), h.gID}, {QStringLiteral("e"), h.eventID}});
                if (!earlier)
                    return failed(QStringLiteral("赛次"));
                earlierOfRound.insert(round, *earlier > 0);
            }
            heat.carried = earlierOfRound.value(round);
        }
        // The group is part of the key because the records that apply are assigned per group; TF
        // is part of it because it is passed on to decide which mark is the better one.
        const QString recordKey = QStringLiteral("%1|%2|%3").arg(h.TF).arg(h.gID).arg(h.eventID);
        if (!recordLines.contains(recordKey)) {
            const std::optional<QString> line = GetRecordLine(da, h.TF, h.gID, h.eventID);
            if (!line)
                return failed(QStringLiteral("纪录"));
            recordLines.insert(recordKey, *line);
        }
        heat.recordLine = recordLines.value(recordKey);
        if (heat.form == RecordSheetForm::HighJump)
            heat.heights = readHeightPlan(h.WH);
        heats.append(heat);
    }
    return heats;
}

// Each line of a cell on a line of its own, the cell shrunk as its widest line needs.
MarkupCell recordSheetLinesCell(const QStringList &lines, int width)
{
    MarkText text;
    // 0 means that no line has asked for shrinking yet. The smallest percentage wins: lines that
    // need 80 and 70 give the whole cell 70, since the shrinking applies to the cell and not to a
    // single line.
    int percent = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.lineBreak();
        text.text(lines.at(i));
        // A width of 0 switches the fitting off; the bib cell of a relay row uses this.
        const int p = width > 0 ? fitTextPercent(lines.at(i), width) : 0;
        if (p > 0 && (percent == 0 || p < percent))
            percent = p;
    }
    MarkupCell cell(text);
    cell.shrinkPercent = percent;
    return cell;
}

MarkupCell recordSheetMergeStart(MarkupCell cell)
{
    // Starts a cell that reaches down over the next row. That row must hold
    // MarkupCell::joinAbove() in the same column, as the wind row in rows() does.
    cell.merge = MarkupCell::Merge::DownStart;
    return cell;
}

// The first three trials and winds an athlete carried from the qualifying round (tb_Result.Aff
// of the final's row, "t1^t2^…$w1^w2^…"), each padded to three.
struct RecordSheetCarried {
    // Three empty strings from the start, so the assignments by index below stay in range and an
    // athlete without carried trials still yields three cells.
    QStringList marks = QStringList(3);
    QStringList winds = QStringList(3);
};

RecordSheetCarried recordSheetCarriedTrials(const QString &aff)
{
    RecordSheetCarried carried;
    // The '$' sets the winds apart from the marks, so its presence tells a jump with winds from a
    // detail of marks only. If the text can't be read, the three blanks are returned and the sheet
    // is still printed.
    const std::optional<AttemptDetail> detail =
        readAttempts(aff, aff.contains(QLatin1Char('$')) ? FieldKind::HorizontalJump : FieldKind::Throw);
    if (!detail)
        return carried;
    // value(i) gives an empty string past the end of a list, so two marks fill two cells and leave
    // the third blank; entries after the third are not taken over.
    for (int i = 0; i < 3; ++i) {
        carried.marks[i] = detail->marks.value(i);
        carried.winds[i] = detail->winds.value(i);
    }
    return carried;
}

QList<MarkupCell> recordSheetCells(const QStringList &texts)
{
    QList<MarkupCell> cells;
    for (const QString &t : texts)
        cells.append(MarkupCell(t));
    return cells;
}

const MarkupAttrs &recordSheetRowAttrs()
{
    // heat() reserves the same 0.75 for each ordinary row; changing it here alone would make the
    // page estimate wrong.
    static const MarkupAttrs attrs{{QStringLiteral("rh"), QStringLiteral("0.75")}};
    return attrs;
}

// "3. 甲组 男子 100米 预赛 1/2组", and the day and start: "5月1日 09:00".
QString recordSheetHeatTitle(const RecordSheetHeatRow &h)
{
    QString event = h.event + QLatin1Char(' ') + h.roundName;
    // From round 10 on, the name of the part replaces both the event and the round name. If no
    // name was found, the event stands alone.
    if (h.roundID >= 10)
        event = h.subEventName.isEmpty() ? h.event : h.subEventName;
    QString title = QString::number(h.timeID) + QStringLiteral(". ") + h.gName + QLatin1Char(' ') + h.sex + QLatin1Char(' ') + event;
    // The heat number is shown only if the round has more than one heat: heat 1 of 2 adds "1/2组",
    // a single heat adds nothing.
    if (h.gN > 1)
        title += QStringLiteral(" %1/%2组").arg(h.sgID).arg(h.gN);
    return title;
}

QString recordSheetHeatDay(const RecordSheetHeatRow &h)
{
    const QDate day = QDate::fromString(h.gday, Qt::ISODate);
    // If the stored day is not an ISO date, the title row shows just the start time.
    if (!day.isValid())
        return h.bsTime;
    return QStringLiteral("%1月%2日 ").arg(day.month()).arg(day.day()) + h.bsTime;
}

// Writes the blocks of the marked heats into sections, paging them by height.
class RecordSheetPager {
public:
    // out and job are kept as references and must outlive the pager. The foot of each block shows
    // SoftTitle, or the meet's name when that is empty.
    RecordSheetPager(MarkupWriter &out, const RecordSheetsJob &job, const AppContext &ctx)
        : m_out(out), m_job(job), m_paper(recordSheetPaperOf(job.paper)), m_meetName(ctx.CurGameName),
          m_footerTitle(ctx.SoftTitle.isEmpty() ? ctx.CurGameName : ctx.SoftTitle), m_bibDigits(ctx.BibClothDigits)
    {
    }

    void heat(const RecordSheetHeat &heat)
    {
        const RecordSheetLayout layout = recordSheetLayout(heat.form, m_paper);
        // The event name must match exactly. Each athlete then takes two rows, the marks above and
        // the winds below, which is why the height below counts the entries twice.
        const bool windLines = m_job.longJumpWind && !heat.h.team
                               && (heat.h.event == QStringLiteral("跳远") || heat.h.event == QStringLiteral("三级跳远"));
        int extraLines = 0;
        // Each leg after the first adds a line to the team's row, so four legs add three. The
        // max() keeps a team without legs from counting as minus one; rows() gives it a plain
        // single-line row.
        if (heat.h.team)
            for (const RecordSheetEntry &e : heat.entries)
                extraLines += std::max(0, int(heat.legs.value(e.athID).size()) - 1);
        // 1.96 is the head that block() writes, 0.36 + 0.85 + 0.75, and 0.85 + 0.36 are its two
        // foot rows. Eight athletes need 1.96 + 6 + 1.21 = 9.17, or 15.17 with wind rows. If a row
        // height in block() changes, this sum has to follow.
        const double height = 1.96 + 0.75 * (windLines ? 2 : 1) * heat.entries.size() + 0.85 + 0.36 + 0.75 * extraLines;
        // Zero or a negative number still prints one copy. The copies of a heat follow one another
        // directly, before the next heat begins.
        const int copies = std::max(1, m_job.copies);
        for (int copy = 0; copy < copies; ++copy) {
            if (heat.form != RecordSheetForm::HighJump) {
                place(heat.form, layout, height, false);
                block(heat, layout, windLines, {});
                continue;
            }
            // A vertical jump's plan: the first heights, then a block for those that follow.
            const int n = layout.heightsPerBlock;
            place(heat.form, layout, height, false);
            block(heat, layout, false, heat.heights.mid(0, n));
            // Any plan brings a second block, even one that fits into the first. On A4 a plan of 5
            // heights gives a block with 5 heights and 7 blanks, then one with 12 blanks; a plan
            // of 14 puts the last two at the head of the second block. Without a plan there is one
            // blank block.
            if (!heat.heights.isEmpty()) {
                // Marked as a continuation, so with one heat per page it may stay on the page of
                // its first block if there is room.
                place(heat.form, layout, height, true);
                block(heat, layout, false, heat.heights.mid(n, n));
            }
        }
    }

    void finish()
    {
        // place() closes a section only when it opens the next one, so the last section is still
        // open after the last heat and has to be ended here.
        if (m_sectionOpen)
            m_out.end();
    }

private:
    // Opens a section for the block when it must stand on a new page, else the cut line.
    void place(RecordSheetForm form, const RecordSheetLayout &layout, double height, bool continuation)
    {
        const QString formClass = recordSheetFormClass(form);
        // m_class starts out empty and matches no form, so the first block always opens a section.
        // The height asked for includes the cut line if a block already stands on the page. With
        // 27.6 usable and blocks of 9.17, the first leaves 18.43 and the second, with its line,
        // 7.28; the third goes to a new page.
        const bool newSection = (m_job.ownPage && !continuation) || formClass != m_class
                                || m_remaining < height + (m_blocks > 0 ? kCutLineHeight : 0);
        if (newSection) {
            if (m_sectionOpen)
                m_out.end();
            // Track and Trial blocks have the same class and can share a section, which keeps the
            // page and margins of the block that opened it.
            m_out.begin(QStringLiteral("NP"), layout.section);
            m_sectionOpen = true;
            m_class = formClass;
            m_remaining = layout.usable;
            // Back to 0, so that no cut line is drawn above the first block of a page.
            m_blocks = 0;
        } else if (m_blocks > 0) {
            m_out.paragraph(MarkText(QString(52, QLatin1Char('-'))), QStringLiteral("wtCutLine"));
            m_remaining -= kCutLineHeight;
        }
        // A block taller than a whole page is placed all the same; the remainder then falls below
        // zero, which forces a new section for the block after it.
        m_remaining -= height;
        ++m_blocks;
    }

    void block(const RecordSheetHeat &heat, const RecordSheetLayout &layout, bool windLines, const QStringList &heights)
    {
        const RecordSheetHeatRow &h = heat.h;
        // The group opened here is closed at the end of this method; all rows of the block, head
        // and foot included, belong between the two.
        m_out.begin(QStringLiteral("g"));
        m_out.columnWidths(layout.widths);
        m_out.alignments(QStringLiteral("^|^|^|^"));
        const bool track = heat.form == RecordSheetForm::Track;
        const QString rmc = track ? QStringLiteral("2") : QStringLiteral("3");
        m_out.element(QStringLiteral("tT"), {{QStringLiteral("rmc"), rmc}, {QStringLiteral("rh"), QStringLiteral("0.36")}},
                      markupRow({m_meetName, track ? QStringLiteral("径赛检录、成绩记录表") : QStringLiteral("检录、成绩记录表")}));
        m_out.element(QStringLiteral("tT"), {{QStringLiteral("rmc"), rmc}, {QStringLiteral("rh"), QStringLiteral("0.85")}},
                      markupRow({recordSheetHeatTitle(h), recordSheetHeatDay(h)}));
        if (heat.form == RecordSheetForm::HighJump) {
            QList<MarkupCell> cells{recordSheetHeaderCell("/@90序号"), MarkupCell("单  位"), MarkupCell("号码"), MarkupCell("姓  名")};
            for (int i = 0; i < layout.heightsPerBlock; ++i) {
                // Each height heads its three attempts; a height not planned yet is a blank the
                // judges fill in, over its own three columns as well.
                const QString height = heights.value(i);
                // The text goes into the third cell of its group, behind two empty ones, so each
                // height adds three header cells to match its three columns. value(i) is empty
                // past the end of the plan, and the space then keeps the third cell from being
                // empty like the two before it.
                cells << MarkupCell() << MarkupCell() << MarkupCell(height.isEmpty() ? QStringLiteral(" ") : height);
            }
            cells << MarkupCell("成绩") << recordSheetHeaderCell("/@90名次") << MarkupCell("备注");
            m_out.element(QStringLiteral("tH"), {{QStringLiteral("HM"), QStringLiteral("1")}, {QStringLiteral("rh"), QStringLiteral("0.75")}},
                          markupRow(cells));
        } else {
            QList<MarkupCell> cells;
            for (const QString &spec : recordSheetHeaderTexts(heat.form))
                cells << recordSheetHeaderCell(spec);
            m_out.element(QStringLiteral("tH"), {{QStringLiteral("rh"), QStringLiteral("0.75")}}, markupRow(cells));
        }
        for (const RecordSheetEntry &e : heat.entries)
            rows(heat, layout, e, windLines);
        m_out.element(QStringLiteral("tb"), {{QStringLiteral("rh"), QStringLiteral("0.85")}},
                      markupRow({QStringLiteral("检录员：         记录员：         主裁判：         裁判长：")}));
        m_out.element(QStringLiteral("tb"), {{QStringLiteral("lmc"), QStringLiteral("3")}, {QStringLiteral("rh"), QStringLiteral("0.36")}},
                      markupRow({m_footerTitle, heat.recordLine}));
        m_out.end();
    }

    void rows(const RecordSheetHeat &heat, const RecordSheetLayout &layout, const RecordSheetEntry &e, bool windLines)
    {
        const RecordSheetCarried carried = heat.carried ? recordSheetCarriedTrials(e.Aff) : RecordSheetCarried{};
        const QString LO = QString::number(e.LO);
        if (heat.h.team) {
            const QList<RelayLeg> legs = heat.legs.value(e.athID);
            // A relay team without entered legs still gets its row: the team's name, no bib, and
            // eTeam in the name column.
            if (legs.isEmpty()) {
                m_out.row({LO, FitTextWidth(e.tName, layout.teamWidth), QString(), e.eTeam}, recordSheetRowAttrs());
                return;
            }
            QStringList team{e.tName};
            if (!e.eTeam.isEmpty())
                team << QLatin1Char('(') + e.eTeam + QLatin1Char(')');
            QStringList bibs, names;
            // Each runner on the line of its leg: the officials read the order from the lines.
            for (const RelayLeg &leg : legs) {
                // An empty leg adds an empty bib instead of being skipped, so bib and name of the
                // legs after it stay on the same line.
                bibs << (leg.empty() ? QString() : FormatAthNo(leg.athID, m_bibDigits));
                names << leg.name;
            }
            QList<MarkupCell> cells{LO, recordSheetLinesCell(team, layout.teamWidth), recordSheetLinesCell(bibs, 0),
                                    recordSheetLinesCell(names, layout.nameWidth)};
            // The four leading cells come first in each kind of row, so the carried marks land
            // under the first three trial columns.
            if (heat.carried)
                cells += recordSheetCells(carried.marks);
            // One leg gives 0.75 and four legs 0.75 + 0.5 * 3 = 2.25. heat() reserves 0.75 per
            // line, 3.0 for the same team, so the estimate is on the large side.
            m_out.row(cells, {{QStringLiteral("rh"), markupNumber(0.75 + 0.5 * (legs.size() - 1))}});
            return;
        }
        const QString bib = FormatAthNo(e.athID, m_bibDigits);
        if (windLines) {
            QList<MarkupCell> cells{recordSheetMergeStart(MarkupCell(LO)), recordSheetMergeStart(FitTextWidth(e.tName, layout.teamWidth)),
                                    recordSheetMergeStart(MarkupCell(bib)), recordSheetMergeStart(FitTextWidth(e.name, layout.nameWidth))};
            if (heat.carried)
                cells += recordSheetCells(carried.marks);
            m_out.row(cells, recordSheetRowAttrs());
            // One joining cell for each of the four merged cells above; with fewer, the winds
            // would no longer stand under their marks.
            QList<MarkupCell> wind(4, MarkupCell::joinAbove());
            if (heat.carried)
                wind += recordSheetCells(carried.winds);
            m_out.row(wind, recordSheetRowAttrs());
            return;
        }
        QList<MarkupCell> cells{LO, FitTextWidth(e.tName, layout.teamWidth), bib, FitTextWidth(e.name, layout.nameWidth)};
        if (heat.carried)
            cells += recordSheetCells(carried.marks);
        m_out.row(cells, recordSheetRowAttrs());
    }

    static constexpr double kCutLineHeight = 1.97512;

    MarkupWriter &m_out;
    const RecordSheetsJob &m_job;
    RecordSheetPaper m_paper;
    QString m_meetName;
    QString m_footerTitle;
    int m_bibDigits = 0;
    QString m_class;
    bool m_sectionOpen = false;
    // Height left on the open page, in the same unit as RecordSheetLayout::usable.
    double m_remaining = 0;
    // Blocks placed in the open section; any number above 0 means that the next block there needs
    // a cut line.
    int m_blocks = 0;
};

// A record of the group's kinds in the event, with the value the line shows.
struct RecordSheetStanding {
    int reID = 0;
    QString code, name, value;
    // False keeps the stored value even if a mark of this meet beats it.
    bool followsMeet = true;
};

} // namespace

std::optional<QString> GetRecordLine(DataAccess &da, const QString &tf, int gID, int eventID)
{
    // An event number holds two parts: 2015 splits into agID 2 and evID 15.
    const int agID = eventID / 1000;
    const int evID = eventID % 1000;
    const std::optional<QStringList> codes =
        queryTexts(da, QStringLiteral("SELECT IFNULL(R.code, '') FROM tb_record AS R INNER JOIN tb_GR AS G ON R.reID = G.reID"
                                      " WHERE G.gID = :g"),
                   {{QStringLiteral("g"), gID}});
    if (!codes)
        return std::nullopt;
    // A group without records gets an empty line, which is success; nullopt is returned only when
    // a query fails.
    if (codes->isEmpty())
        return QString();
    auto records = da.OpenRs(QStringLiteral("SELECT DISTINCT L.reID, L.result, IFNULL(R.code, '') AS code, IFNULL(R.name, '') AS name, R.jsRef"
                                            " FROM (tb_record AS R INNER JOIN tb_recordlist AS L ON R.reID = L.reID)"
                                            " INNER JOIN tb_GR AS G ON R.reID = G.reID"
                                            " WHERE IFNULL(L.result, '') <> '' AND R.agID = :ag AND L.evID = :ev AND G.gID = :g"
                                            " ORDER BY L.reID"),
                             {}, {}, {{QStringLiteral("ag"), agID}, {QStringLiteral("ev"), evID}, {QStringLiteral("g"), gID}});
    auto event = da.OpenRs(QStringLiteral("SELECT IFNULL(RF, '') AS RF, IFNULL(bm, 0) AS bm FROM tb_evID WHERE evID = :ev"),
                           {}, {}, {{QStringLiteral("ev"), evID}});
    if (!records || !event)
        return std::nullopt;
    const ResultMask mask(event->Eof() ? QString() : event->text("RF"));
    // Decides which mark counts as better, from TF and the event's bm flag; an event missing from
    // tb_evID is treated as not reversed.
    const ResultMask::Better better = ResultMask::direction(tf, !event->Eof() && event->value("bm").toInt() == 1);
    QList<RecordSheetStanding> list;
    for (; !records->Eof(); records->MoveNext()) {
        const QString value = records->text("result");
        // A stored text that the event's format takes as empty is no usable record and is left out
        // of the line.
        if (mask.isEmpty(value))
            continue;
        // A record follows the marks of this meet if jsRef is 1 or was never set; any other value
        // freezes it.
        const QVariant jsRef = records->value("jsRef");
        list.append({records->value("reID").toInt(), records->text("code").trimmed(), records->text("name"), value,
                     !jsRef.isValid() || jsRef.isNull() || jsRef.toInt() == 1});
    }
    if (list.isEmpty())
        return QString();

    // The marks of this meet in the event (every group) flagged with a record code; the codes
    // are the operators' own texts and are matched here, never put into the statement.
    auto marks = da.OpenRs(QStringLiteral("SELECT IFNULL(result, '') AS result, IFNULL(isJL, '') AS isJL, gID FROM tb_Result"
                                          " WHERE eventID = :e AND IFNULL(isJL, '') <> ''"),
                           {}, {}, {{QStringLiteral("e"), eventID}});
    auto applies = da.OpenRs(QStringLiteral("SELECT gID, reID FROM tb_GR"));
    if (!marks || !applies)
        return std::nullopt;
    // Pairs of group and record. The marks come from every group in the event, and a mark may
    // replace a record only if its own group is assigned to that record.
    QSet<QPair<int, int>> mayBreak;
    for (; !applies->Eof(); applies->MoveNext())
        mayBreak.insert({applies->value("gID").toInt(), applies->value("reID").toInt()});
    struct Mark {
        QString result, code;
        int gID = 0;
    };
    QList<Mark> flagged;
    for (; !marks->Eof(); marks->MoveNext()) {
        const QString code = marks->text("isJL").trimmed();
        // Keeps the marks whose code is one of this group's, ignoring case and outer spaces. The
        // break adds a mark once even if two records share a code.
        for (const QString &groupCode : *codes)
            if (code.compare(groupCode.trimmed(), Qt::CaseInsensitive) == 0) {
                flagged.append({marks->text("result"), code, marks->value("gID").toInt()});
                break;
            }
    }
    for (qsizetype i = 0; i < list.size(); ++i) {
        for (const Mark &m : std::as_const(flagged)) {
            if (m.code.compare(list.at(i).code, Qt::CaseInsensitive) != 0)
                continue;
            // A mark flagged for one record is also tried on those before it in reID order: with
            // records A, B, C, a mark flagged B is compared with B and A but not with C. Values
            // change in place, so the next mark has to beat the best so far, and an equal mark
            // changes nothing.
            for (qsizetype n = i; n >= 0; --n) {
                RecordSheetStanding &r = list[n];
                if (r.followsMeet && mayBreak.contains({m.gID, r.reID}) && mask.compare(m.result, r.value, better) < 0)
                    r.value = m.result;
            }
        }
    }
    QStringList parts;
    for (const RecordSheetStanding &r : std::as_const(list))
        parts << r.name + QLatin1Char(':') + r.value;
    return parts.join(QStringLiteral("，"));
}

RecordSheetsResult WriteRecordSheets(MarkupWriter &out, DataAccess &da, const RecordSheetsJob &job, const AppContext &ctx,
                                     QString *error)
{
    if (error)
        error->clear();
    // All reading happens before beginDocument(), so with Failed or NoHeats nothing has been
    // written to out.
    const std::optional<QList<RecordSheetHeat>> heats = readSheetHeatsWhole(da, job.carry, error);
    if (!heats)
        return RecordSheetsResult::Failed;
    if (heats->isEmpty())
        return RecordSheetsResult::NoHeats;
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("成绩记录表")}});
    RecordSheetPager pager(out, job, ctx);
    for (const RecordSheetHeat &heat : *heats)
        pager.heat(heat);
    pager.finish();
    return RecordSheetsResult::Written;
}

RecordSheetsResult MakeRecordSheets(DocBridge &bridge, AppContext &ctx, DataAccess &da, const RecordSheetsJob &job,
                                    QString *error)
{
    if (error)
        error->clear();
    // The callback can only report true or false, so the exact outcome is carried out through this
    // variable.
    RecordSheetsResult result = RecordSheetsResult::Written;
    const bool written = MakeMarkupDocument(ctx, bridge, QStringLiteral("成绩记录表"), job.target, 1, [&](MarkupWriter &out, QString *why) {
        result = WriteRecordSheets(out, da, job, ctx, why);
        return result == RecordSheetsResult::Written;
    }, error);
    if (written)
        return RecordSheetsResult::Written;
    // The callback also returns false when no heats are marked, and this tells that case from a
    // real failure. If the sheets were written but making the document failed, result still says
    // Written, and the answer is Failed.
    return result == RecordSheetsResult::NoHeats ? RecordSheetsResult::NoHeats : RecordSheetsResult::Failed;
}
