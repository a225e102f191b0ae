// Reading the heats and rows of the result announcements and writing their blocks: one query
// for the heats, one per block for its rows, one per block for a relay's legs or a combined
// event's sub-event results; the records and the sub-event names once per call.
#include "results/declare.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"
#include "documents/markupwriter.h"
#include "results/heatstore.h"
#include "results/resulttext.h"
#include "setup/subevents.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>

namespace {

// What a call reads once and every block shares.
class DeclareCall {
public:
    // The writer and the database are held by reference, so both must outlive this object, which
    // serves a single WriteDeclare call.
    DeclareCall(MarkupWriter &out, DataAccess &da, bool a4, int bibDigits)
        : m_out(out), m_da(da), m_a4(a4), m_bibDigits(bibDigits)
    {
    }

    bool writeHeats(const QList<DeclareHeat> &heats, QString *error);

private:
    bool writeBlock(const DeclareHeat &heat, QString *error);
    std::optional<QList<HeatRow>> readRows(const DeclareHeat &heat, QList<std::pair<int, QString>> &heatWinds);
    bool records(QList<DeclareRecordName> &out);
    bool subEventNames(int combinedEvID, QStringList &out);

    DeclareCodes DeclareTrack(const DeclareHeat &heat, const QList<HeatRow> &rows,
                              const QHash<qint64, QList<std::pair<qint64, QString>>> &legs);
    DeclareCodes DeclareField(const DeclareHeat &heat, const QList<HeatRow> &rows);
    DeclareCodes DeclareHighJump(const DeclareHeat &heat, const QList<HeatRow> &rows);
    DeclareCodes DeclareCombined(const DeclareHeat &heat, const QList<HeatRow> &rows, const QStringList &names,
                                 const QHash<qint64, QStringList> &results, const QHash<qint64, QStringList> &points);

    void titleRow(const DeclareHeat &heat);
    void header(const QStringList &cells, const MarkupAttrs &attrs = {});
    void row(const QStringList &cells);
    QString bib(qint64 athID) const { return FormatAthNo(athID, m_bibDigits); }
    QString orderCell(const DeclareHeat &heat, const HeatRow &r) const;

    MarkupWriter &m_out;
    DataAccess &m_da;
    bool m_a4 = true;
    int m_bibDigits = 0;
    // Kept apart from m_venue because an empty venue is a valid answer: testing the text itself
    // would read the setting again for each title when no place is entered.
    bool m_venueRead = false;
    QString m_venue;
    // Unset means not read yet, while a set but empty list means the table had no rows. A failed
    // read leaves it unset.
    std::optional<QList<DeclareRecordName>> m_records;
    std::optional<QMap<int, QStringList>> m_subEventNames;
    // writeBlock sets these before it calls one of the Declare methods, since header() passes them
    // to declareTitleCells for each heading line.
    QList<double> m_widths; // the block's columns
};

// Takes its detail from the connection's last error, so call it straight after the failed query,
// before another one runs on the same DataAccess.
QString declareFailure(const QString &what, DataAccess &da)
{
    return what + QStringLiteral("：") + da.lastError().text();
}

QList<MarkupCell> declareCells(const QStringList &texts)
{
    QList<MarkupCell> cells;
    cells.reserve(texts.size());
    for (const QString &t : texts)
        cells.append(MarkupCell(t));
    return cells;
}

// The list cut or padded with empty fields to n.
QStringList declarePadded(QStringList list, int n)
{
    // At most one of the two steps changes the list: two texts brought to 3 gain one empty field,
    // while five lose the last two.
    while (list.size() < n)
        list.append(QString());
    return list.mid(0, n);
}

// Names the column that orderCell fills: 小组 where it prints the heat number, 道序 or 序号 where it
// prints the row's LO. Both turn on allHeats(), so change them together.
QString declareOrderTitle(const DeclareHeat &heat)
{
    if (heat.allHeats())
        return QStringLiteral("小组");
    return heat.track() ? QStringLiteral("道序") : QStringLiteral("序号");
}

// The total of a combined event with at most two decimals; a text that is no number stays.
QString declareTotal(const QString &result)
{
    const QString text = result.trimmed();
    if (text.isEmpty())
        return {};
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? FormatNum2(static_cast<float>(value), false) : text;
}

} // namespace

// The venue is the same for the whole call, so the first title reads it and later ones reuse it.
void DeclareCall::titleRow(const DeclareHeat &heat)
{
    if (!m_venueRead) {
        m_venue = SettingsRows(m_da).read(SysRowKey::of(QStringLiteral("地点"), QStringLiteral("Place")));
        m_venueRead = true;
    }
    m_out.element(QStringLiteral("tT"), {}, markupRow(declareCells(declareTitle(heat, m_venue))));
}

// The attributes go on the heading row itself; DeclareCombined is the one caller that passes any.
void DeclareCall::header(const QStringList &cells, const MarkupAttrs &attrs)
{
    m_out.element(QStringLiteral("tH"), attrs, markupRow(declareTitleCells(cells, m_widths)));
}

void DeclareCall::row(const QStringList &cells)
{
    m_out.row(declareCells(cells));
}

QString DeclareCall::orderCell(const DeclareHeat &heat, const HeatRow &r) const
{
    const int order = heat.allHeats() ? r.sgID : r.LO;
    // An order of 0 or less stands for none and prints as a blank cell instead of a number.
    return order > 0 ? QString::number(order) : QString();
}

// writeBlock calls this only after a block has noted a record code, so a call whose results carry
// none does not query tb_record at all.
bool DeclareCall::records(QList<DeclareRecordName> &out)
{
    if (!m_records) {
        auto rs = m_da.OpenRs(QStringLiteral("SELECT IFNULL(code, ''), IFNULL(name, '') FROM tb_record ORDER BY reID"));
        if (!rs)
            return false;
        QList<DeclareRecordName> list;
        for (; !rs->Eof(); rs->MoveNext())
            list.append({rs->text(0).trimmed(), rs->text(1)});
        m_records = list;
    }
    out = *m_records;
    return true;
}

// Collects the names of all combined events in one pass, keyed by evID. The pos order within an
// event becomes the column order in DeclareCombined and the index under which writeBlock files the
// results. An event without sub-events gives an empty list and still counts as success.
bool DeclareCall::subEventNames(int combinedEvID, QStringList &out)
{
    if (!m_subEventNames) {
        // The LEFT JOIN keeps a sub-event that has no tb_evID row, as an empty name. Dropping it
        // would move the later names one column to the left, away from their results.
        auto rs = m_da.OpenRs(QStringLiteral("SELECT C.evID, IFNULL(X.event, '') FROM tb_comsubevent AS C"
                                             " LEFT JOIN tb_evID AS X ON X.evID = C.subevID ORDER BY C.evID, C.pos, C.subevID"));
        if (!rs)
            return false;
        QMap<int, QStringList> names;
        for (; !rs->Eof(); rs->MoveNext())
            names[rs->value(0).toInt()].append(rs->text(1));
        m_subEventNames = names;
    }
    out = m_subEventNames->value(combinedEvID);
    return true;
}

// Returns nullopt only when the query fails; a heat without results gives an empty list. heatWinds
// receives one entry for each heat that has rows, in sgID order, for the footer.
std::optional<QList<HeatRow>> DeclareCall::readRows(const DeclareHeat &heat, QList<std::pair<int, QString>> &heatWinds)
{
    QVariantMap binds{{QStringLiteral("g"), heat.round.gID},
                      {QStringLiteral("e"), heat.round.eventID},
                      {QStringLiteral("r"), heat.round.roundID}};
    // The :s placeholder is in the SQL only for a single heat, so this bind and the WHERE branch
    // below must turn on the same test.
    if (!heat.allHeats())
        binds.insert(QStringLiteral("s"), heat.sgID);
    // The join to tb_SG includes sgID; without it an athlete would be repeated for each heat of
    // the round. The LEFT JOINs keep results whose athlete, team or heat row is absent, with empty
    // texts in their place.
    auto rs = m_da.OpenRs(
        QStringLiteral("SELECT R.sgID, R.LO, R.athID, IFNULL(A.name, '') AS name, IFNULL(A.eTeam, '') AS eTeam,"
                       " IFNULL(T.tName, '') AS tName, IFNULL(R.result, '') AS result, IFNULL(R.pos, 0) AS pos,"
                       " IFNULL(R.mpos, 0) AS mpos, IFNULL(R.pp, 0) AS pp, IFNULL(R.isQq, '') AS isQq,"
                       " IFNULL(R.score, 0) AS score, IFNULL(R.point, 0) AS point, IFNULL(R.isDJ, '') AS isDJ,"
                       " IFNULL(R.isJL, '') AS isJL, IFNULL(R.remark, '') AS remark, IFNULL(R.Aff, '') AS Aff,"
                       " IFNULL(S.WH, '') AS heatWH"
                       " FROM tb_Result AS R LEFT JOIN tb_Ath AS A ON A.athID = R.athID"
                       " LEFT JOIN tb_Team AS T ON T.tID = A.tID"
                       " LEFT JOIN tb_SG AS S ON S.gID = R.gID AND S.eventID = R.eventID AND S.roundID = R.roundID"
                       " AND S.sgID = R.sgID"
                       " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r"
                       " AND ")
            + (heat.allHeats() ? QStringLiteral("R.sgID > 0") : QStringLiteral("R.sgID = :s"))
            + QStringLiteral(" ORDER BY IFNULL(R.pp, 0), R.sgID, R.LO, R.athID"),
        {}, {}, SqlBinds(binds));
    if (!rs)
        return std::nullopt;
    QList<HeatRow> rows;
    QMap<int, QString> winds;
    for (; !rs->Eof(); rs->MoveNext()) {
        const HeatRow r = heatRowFrom(*rs);
        // The wind comes along with each row of a heat, so later inserts only write the same value
        // again: three rows of heat 1 and two of heat 2 leave two entries.
        winds.insert(r.sgID, rs->text(QStringLiteral("heatWH")));
        rows.append(r);
    }
    heatWinds.clear();
    for (auto it = winds.cbegin(); it != winds.cend(); ++it)
        heatWinds.append({it.key(), it.value()});
    return rows;
}

// A negative athID marks a relay team, and legs is looked up by that same id. The first runner
// shares the line with the team's place and result, and the others follow on lines of their own. A
// team without legs is written like a single athlete, under its own name.
DeclareCodes DeclareCall::DeclareTrack(const DeclareHeat &heat, const QList<HeatRow> &rows,
                                       const QHash<qint64, QList<std::pair<qint64, QString>>> &legs)
{
    header({QStringLiteral("名次"), declareOrderTitle(heat), QStringLiteral("号码"), QStringLiteral("姓  名"),
            QStringLiteral("单  位"), QStringLiteral("成绩"), declareAdvanceTitle(heat), QStringLiteral("备注")});
    DeclareCodes codes;
    for (const HeatRow &r : rows) {
        // The codes of each row are gathered while it is written, and writeBlock builds the legend
        // from them afterwards.
        codes.note(r);
        const QList<std::pair<qint64, QString>> order = r.athID < 0 ? legs.value(r.athID) : QList<std::pair<qint64, QString>>();
        // A tName "X" with eTeam "2" gives "X_2"; with no eTeam the underscore is left out as
        // well.
        const QString team = r.eTeam.isEmpty() ? r.tName : r.tName + QLatin1Char('_') + r.eTeam;
        row({DeclarePosCell(r, heat.allHeats(), heat.track()), orderCell(heat, r),
             order.isEmpty() ? bib(r.athID) : bib(order.first().first), order.isEmpty() ? r.name : order.first().second,
             team, r.result, declareAdvanceCell(heat, r), declareRemarkCell(r)});
        // Leg 0 already stands on the team's line, so four legs make one full line and three short
        // ones that hold just a number and a name.
        for (qsizetype i = 1; i < order.size(); ++i)
            row({QString(), QString(), bib(order[i].first), order[i].second});
    }
    return codes;
}

DeclareCodes DeclareCall::DeclareField(const DeclareHeat &heat, const QList<HeatRow> &rows)
{
    const bool final = heat.round.isFinal();
    const int attempts = final ? 6 : 3;
    QStringList head{QStringLiteral("名次"), declareOrderTitle(heat), QStringLiteral("号码"), QStringLiteral("姓  名"),
                     QStringLiteral("单  位")};
    for (const char *n : {"一", "二", "三", "四", "五", "六"}) {
        // Stops once the attempt headings have joined the five fixed ones: outside a final that is
        // at size 8, after 三.
        if (head.size() == 5 + attempts)
            break;
        head.append(QString::fromUtf8(n));
    }
    head << QStringLiteral("成绩") << declareAdvanceTitle(heat) << QStringLiteral("备注");
    header(head);
    // The triple jump, 三级跳远, contains this text too, so it is read with winds as the long jump is.
    const bool jump = heat.event.contains(QStringLiteral("跳远"));
    DeclareCodes codes;
    for (const HeatRow &r : rows) {
        codes.note(r);
        // A jump written without its winds reads as a throw does.
        std::optional<AttemptDetail> detail =
            readAttempts(r.Aff, jump && r.Aff.contains(QLatin1Char('$')) ? FieldKind::HorizontalJump : FieldKind::Throw);
        // Attempts that cannot be read leave blank cells, but the athlete's line is still written
        // with its result. The padding also guarantees that marks[i] exists for each attempt
        // below.
        const QStringList marks = declarePadded(detail ? detail->marks : QStringList(), attempts);
        const QStringList winds = detail ? detail->winds : QStringList();
        QStringList cells{DeclarePosCell(r, heat.allHeats(), heat.track()), orderCell(heat, r), bib(r.athID), r.name,
                          r.tName};
        for (int i = 0; i < attempts; ++i) {
            // Outside a final the wind shares the cell of its mark: 7.05 with +1.2 becomes "7.05
            // +1.2". The size test protects winds[i], and trimmed() removes the space left when
            // either part is empty.
            if (!final && winds.size() >= 3)
                cells.append((marks[i] + QLatin1Char(' ') + winds[i]).trimmed());
            else
                cells.append(marks[i]);
        }
        cells << r.result << declareAdvanceCell(heat, r) << declareRemarkCell(r);
        row(cells);
        // In a final the winds get a line of their own, moved past the five fixed columns so that
        // each stands under its attempt. With fewer than six winds no such line is written.
        if (final && winds.size() >= 6)
            row(QStringList(5, QString()) + winds.mid(0, 6));
    }
    return codes;
}

// Heights run six to a line. With eight heights the first heading line holds 1 to 6 and a second
// holds 7 and 8; an athlete's marks wrap at the same points, so each mark stays in the column of
// its height.
DeclareCodes DeclareCall::DeclareHighJump(const DeclareHeat &heat, const QList<HeatRow> &rows)
{
    const QStringList heights = readHeightPlan(heat.WH);
    const QStringList fixed{QStringLiteral("名次"), declareOrderTitle(heat), QStringLiteral("号码"), QStringLiteral("姓  名"),
                            QStringLiteral("单  位")};
    header(fixed + declarePadded(heights.mid(0, 6), 6)
           + QStringList{QStringLiteral("成绩"), declareAdvanceTitle(heat), QStringLiteral("备注")});
    for (qsizetype at = 6; at < heights.size(); at += 6)
        header(QStringList(5, QString()) + heights.mid(at, 6));
    DeclareCodes codes;
    for (const HeatRow &r : rows) {
        codes.note(r);
        // Marks that cannot be read count as none: the athlete gets six blank cells and no further
        // lines.
        const QStringList marks = readHeightMarks(r.Aff).value_or(QStringList());
        QStringList cells{DeclarePosCell(r, heat.allHeats(), heat.track()), orderCell(heat, r), bib(r.athID), r.name,
                          r.tName};
        cells << declarePadded(marks.mid(0, 6), 6) << r.result << declareAdvanceCell(heat, r) << declareRemarkCell(r);
        row(cells);
        // The extra lines follow the athlete's own marks and not the height plan, so an athlete
        // with six marks or fewer takes one line even when the bar went on.
        for (qsizetype at = 6; at < marks.size(); at += 6)
            row(QStringList(5, QString()) + marks.mid(at, 6));
    }
    return codes;
}

DeclareCodes DeclareCall::DeclareCombined(const DeclareHeat &heat, const QList<HeatRow> &rows, const QStringList &names,
                                          const QHash<qint64, QStringList> &results,
                                          const QHash<qint64, QStringList> &points)
{
    const int n = int(names.size());
    // Decided for the whole block before the heading is written, because the heading carries the
    // attribute. One point value anywhere gives each athlete a second line, blank where that
    // athlete has none, so all of them take the same number of lines.
    bool anyPoint = false;
    for (const HeatRow &r : rows)
        for (const QString &p : points.value(r.athID))
            anyPoint = anyPoint || !p.isEmpty();
    // The athlete's four columns stand over both lines only when there is a line of points.
    MarkupAttrs attrs;
    if (anyPoint)
        attrs.add(QStringLiteral("LCB"), QStringLiteral("4"));
    header(QStringList{QStringLiteral("名次"), QStringLiteral("号码"), QStringLiteral("姓  名"), QStringLiteral("单  位")}
               + names + QStringList{QStringLiteral("成绩"), declareAdvanceTitle(heat), QStringLiteral("备注")},
           attrs);
    DeclareCodes codes;
    for (const HeatRow &r : rows) {
        codes.note(r);
        QStringList cells{DeclarePosCell(r, false, false), bib(r.athID), r.name, r.tName};
        cells << declarePadded(results.value(r.athID), n) << declareTotal(r.result) << declareAdvanceCell(heat, r)
              << declareRemarkCell(r);
        row(cells);
        if (anyPoint)
            row(QStringList(4, QString()) + declarePadded(points.value(r.athID), n));
    }
    return codes;
}

// Reads the rows and any legs or sub-event results first, then writes widths, title, heading,
// rows, footer and legend. The record names are read after the block has been opened, so a false
// return can leave it half written; the caller must roll the output back, as writeHeats does.
bool DeclareCall::writeBlock(const DeclareHeat &heat, QString *error)
{
    const bool combined = heat.combinedTotal();
    // The last three digits are the evID used in tb_comsubevent: 1205 gives 205. The sub-events'
    // own eventIDs are formed the other way in the query below, as 1000 + subevID.
    const int combinedEvID = heat.round.eventID % 1000;
    QStringList names;
    int widthsKey = 0;
    if (combined) {
        if (!subEventNames(combinedEvID, names))
            return failWith(error, declareFailure(QStringLiteral("读取全能子项"), m_da));
        widthsKey = combinedWidthsKey(heat.event, int(names.size()));
        if (widthsKey < 0) {
            // A decathlon's announcement is its title row.
            m_out.begin(QStringLiteral("g"));
            titleRow(heat);
            m_out.end();
            return true;
        }
    }

    QList<std::pair<int, QString>> heatWinds;
    const std::optional<QList<HeatRow>> rows = readRows(heat, heatWinds);
    if (!rows)
        return failWith(error, declareFailure(QStringLiteral("读取成绩"), m_da));
    // The layout depends on the rows as well as on the heat, so they have to be read before it. It
    // then decides which further query the block needs.
    const DeclareLayout layout = declareLayoutOf(heat, *rows);

    // The relay legs, or the sub-event results, of the block.
    QHash<qint64, QList<std::pair<qint64, QString>>> legs;
    QHash<qint64, QStringList> subResults;
    QHash<qint64, QStringList> subPoints;
    const SqlBinds roundBinds{{QStringLiteral("g"), heat.round.gID},
                              {QStringLiteral("e"), heat.round.eventID},
                              {QStringLiteral("r"), heat.round.roundID}};
    bool teamRows = false;
    for (const HeatRow &r : *rows)
        teamRows = teamRows || r.athID < 0;
    // The legs are queried only when a negative athID shows that there are teams. The query covers
    // the whole round, so legs of teams in other heats may be loaded too; DeclareTrack simply
    // never looks them up.
    if (layout == DeclareLayout::Table && teamRows) {
        auto rs = m_da.OpenRs(QStringLiteral("SELECT B.TathID, B.athID, IFNULL(A.name, '') FROM tb_BC AS B"
                                             " LEFT JOIN tb_Ath AS A ON A.athID = B.athID"
                                             " WHERE B.gID = :g AND B.eventID = :e AND B.roundID = :r"
                                             " ORDER BY B.tID, B.bc"),
                              {}, {}, roundBinds);
        if (!rs)
            return failWith(error, declareFailure(QStringLiteral("读取接力棒次"), m_da));
        // Legs are appended as they are read, so the query's order by bc decides which runner
        // comes first on the team's line.
        for (; !rs->Eof(); rs->MoveNext())
            legs[rs->value(0).toLongLong()].append({rs->value(1).toLongLong(), rs->text(2)});
    } else if (layout == DeclareLayout::Combined && !rows->isEmpty()) {
        // Sub-event results lie in rounds whose roundID is the last two digits of the combined
        // eventID: for 1205 that is round 5 of each sub-event. This keeps them apart from results
        // that the same sub-event holds under other rounds.
        auto rs = m_da.OpenRs(
            QStringLiteral("SELECT R.athID, IFNULL(R.result, ''), IFNULL(R.point, 0), Val(IFNULL(E.roundName, ''))"
                           " FROM tb_Result AS R INNER JOIN tb_ER AS E ON E.gID = R.gID AND E.eventID = R.eventID"
                           " AND E.roundID = R.roundID"
                           " WHERE R.gID = :g AND R.roundID = :code"
                           " AND R.eventID IN (SELECT 1000 + subevID FROM tb_comsubevent WHERE evID = :cev)"
                           " ORDER BY R.athID, Val(IFNULL(E.roundName, '')), R.eventID"),
            {}, {},
            {{QStringLiteral("g"), heat.round.gID},
             {QStringLiteral("code"), heat.round.eventID % 100},
             {QStringLiteral("cev"), combinedEvID}});
        if (!rs)
            return failWith(error, declareFailure(QStringLiteral("读取全能子项成绩"), m_da));
        const int n = int(names.size());
        for (; !rs->Eof(); rs->MoveNext()) {
            const qint64 athID = rs->value(0).toLongLong();
            QStringList &results = subResults[athID];
            QStringList &points = subPoints[athID];
            // The athlete's first result turns the empty lists into n empty fields and later ones
            // leave the length alone, so any index from 0 to n - 1 is valid below.
            results = declarePadded(results, n);
            points = declarePadded(points, n);
            // Each result under its own sub-event, by the number of its round name ("3/7").
            int at = rs->value(3).toInt() - 1;
            // A number outside 1 to n, or a column already taken, sends the result to the first
            // column whose result is still empty. With n = 7, a number of 0 gives at = -1 and
            // takes this path. When no column is free the result is left out.
            if (at < 0 || at >= n || !results[at].isEmpty() || !points[at].isEmpty()) {
                at = int(results.indexOf(QString()));
                if (at < 0)
                    continue;
            }
            results[at] = rs->text(1);
            points[at] = FormatNum2(static_cast<float>(rs->value(2).toDouble()), true);
        }
    }

    m_out.begin(QStringLiteral("g"));
    const DeclareColumns columns = declareColumns(layout, heat.round.isFinal(), widthsKey, m_a4, m_bibDigits);
    // Assigned outside the test below, so a block without columns does not keep the widths of the
    // block before it.
    m_widths = columns.widths;
    if (!columns.isEmpty()) {
        m_out.columnWidths(columns.widths);
        m_out.alignments(columns.aligns);
    }
    titleRow(heat);
    DeclareCodes codes;
    // Each method returns the codes it noted while writing its rows, which is why the legend can
    // only follow the table.
    switch (layout) {
    case DeclareLayout::Table: codes = DeclareTrack(heat, *rows, legs); break;
    case DeclareLayout::Attempts: codes = DeclareField(heat, *rows); break;
    case DeclareLayout::Heights: codes = DeclareHighJump(heat, *rows); break;
    case DeclareLayout::Combined: codes = DeclareCombined(heat, *rows, names, subResults, subPoints); break;
    }
    const QStringList footer = declareFooter(heat, layout, heatWinds);
    if (!footer.isEmpty())
        m_out.element(QStringLiteral("tb"), {}, markupRow(declareCells(footer)));
    QList<DeclareRecordName> recordNames;
    if (!codes.records.isEmpty() && !records(recordNames))
        return failWith(error, declareFailure(QStringLiteral("读取纪录"), m_da));
    const QStringList legend = DeclareLegend(codes, recordNames);
    // Four legend entries to a line: six entries make a line of four and one of two, and an empty
    // legend writes nothing.
    for (qsizetype at = 0; at < legend.size(); at += 4)
        m_out.element(QStringLiteral("te"), {}, markupRow(declareCells(legend.mid(at, 4))));
    m_out.end();
    return true;
}

// A failure in any block takes back all the blocks of this call, not just the last, so the output
// gains either every heat or none. An empty list writes nothing and succeeds.
bool DeclareCall::writeHeats(const QList<DeclareHeat> &heats, QString *error)
{
    const MarkupWriter::Savepoint start = m_out.savepoint();
    for (const DeclareHeat &heat : heats)
        if (!writeBlock(heat, error)) {
            m_out.rollback(start);
            return false;
        }
    return true;
}

namespace {

// The heats of a call, in the order their blocks are written.
std::optional<QList<DeclareHeat>> readDeclareHeats(DataAccess &da, const QString &heatKey, const QList<int> &units)
{
    // The placeholders are positional, so values must be appended to binds in the order in which
    // their question marks enter the text.
    QString where;
    QVariantList binds;
    if (!heatKey.isEmpty()) {
        // The digit limits also keep the conversions in range: twelve digits fit toLongLong and
        // three fit toInt.
        static const QRegularExpression keyForm(QStringLiteral(R"(^(\d{1,12})\|(\d{1,3})$)"));
        const QRegularExpressionMatch m = keyForm.match(heatKey.trimmed());
        // A key of another form gives an empty list and not nullopt, so the caller writes nothing
        // yet reports success. A key of blanks alone ends here too, since it is tested for
        // emptiness before it is trimmed.
        if (!m.hasMatch())
            return QList<DeclareHeat>{};
        const RoundKey round = RoundKey::fromGerID(m.captured(1).toLongLong());
        where = QStringLiteral("S.gID = ? AND S.eventID = ? AND S.roundID = ? AND S.sgID = ?");
        binds << round.gID << round.eventID << round.roundID << m.captured(2).toInt();
    } else {
        where = QStringLiteral("S.state IN ('CJ', 'BP')");
        // Two units give "IN (?, ?)". An empty list adds no condition, which means heats of all
        // units.
        if (!units.isEmpty()) {
            where += QStringLiteral(" AND ER.gcID IN (") + QStringList(units.size(), QStringLiteral("?")).join(QStringLiteral(", "))
                + QLatin1Char(')');
            for (const int unit : units)
                binds << unit;
        }
    }
    // Sex by the event's digit: men (1, 4), women (2, 5), mixed (3, 6).
    auto rs = da.OpenRs(
        QStringLiteral("SELECT S.gID, S.eventID, S.roundID, S.sgID, IFNULL(S.WH, ''), IFNULL(G.gName, ''),"
                       " IFNULL(X.sex, ''), IFNULL(X.event, ''), IFNULL(X.TF, ''), IFNULL(X.BZ, 0),"
                       " IFNULL(ER.roundName, ''), IFNULL(ER.gN, 1), IFNULL(ER.MC, 0), IFNULL(ER.CJ, 0), IFNULL(C.rQ, '')"
                       " FROM tb_SG AS S INNER JOIN tb_ER AS ER ON ER.gID = S.gID AND ER.eventID = S.eventID"
                       " AND ER.roundID = S.roundID"
                       " LEFT JOIN tb_Group AS G ON G.gID = S.gID"
                       " LEFT JOIN tb_JBevent AS J ON J.eventID = S.eventID"
                       " LEFT JOIN tb_evID AS X ON X.evID = J.evID"
                       " LEFT JOIN tb_GC AS C ON C.gcID = ER.gcID"
                       " WHERE ")
            + where
            + QStringLiteral(" ORDER BY S.gID, ((S.eventID % 1000) / 100 + 2) % 3,"
                             " CASE WHEN S.roundID < 7 THEN 0 WHEN S.roundID > 9 THEN 1 ELSE 2 END,"
                             " S.eventID, S.roundID, S.sgID"),
        {}, {}, SqlBinds::positional(binds));
    if (!rs)
        return std::nullopt;
    // The list keeps the query's order. Within a group, event digit 4 gives (4 + 2) % 3 = 0 and so
    // sorts with digit 1. Rounds below 7 come first, then those above 9, and 7 to 9 last.
    QList<DeclareHeat> heats;
    for (; !rs->Eof(); rs->MoveNext()) {
        DeclareHeat h;
        // Fields are taken by position, so a column added in the middle of the SELECT shifts all
        // the indexes after it.
        h.round = RoundKey{rs->value(0).toInt(), rs->value(1).toInt(), rs->value(2).toInt()};
        h.sgID = rs->value(3).toInt();
        h.WH = rs->text(4);
        h.gName = rs->text(5);
        h.sex = rs->text(6);
        h.event = rs->text(7);
        h.TF = rs->text(8);
        h.BZ = rs->value(9).toInt();
        h.roundName = rs->text(10);
        h.gN = rs->value(11).toInt();
        h.MC = rs->value(12).toInt();
        h.CJ = rs->value(13).toInt();
        h.rQ = rs->text(14);
        // Later steps choose by the event text, as DeclareField does when it looks for 跳远, so a
        // round of a sub-event must carry the sub-event's name here. Without a known name the text
        // from tb_evID stays.
        if (h.round.isSubEventRound()) {
            const QString name = SubEventName(h.round.eventID, h.round.roundID);
            if (!name.isEmpty())
                h.event = name;
        }
        heats.append(h);
    }
    return heats;
}

} // namespace

bool WriteDeclare(MarkupWriter &out, DataAccess &da, const QString &heatKey, const QList<int> &units,
                  const QString &paper, int bibDigits, QString *error)
{
    // No heats is a valid outcome: only a failed query gives nullopt and an error, while an empty
    // list runs through writeHeats and returns true.
    const std::optional<QList<DeclareHeat>> heats = readDeclareHeats(da, heatKey, units);
    if (!heats)
        return failWith(error, declareFailure(QStringLiteral("读取分组"), da));
    // The comparison is exact, so any other paper text, "a4" included, selects the columns for the
    // other size.
    DeclareCall call(out, da, paper == QLatin1String("A4"), bibDigits);
    return call.writeHeats(*heats, error);
}

bool WriteDeclare(MarkupWriter &out, DataAccess &da, const QString &heatKey, const QString &unitCondition,
                  const QString &paper, int bibDigits, QString *error)
{
    std::optional<QList<int>> units;
    // The condition is parsed only when no heat key is given, because readDeclareHeats ignores the
    // units beside a key. A condition that cannot be parsed is therefore an error only without a
    // key.
    if (heatKey.isEmpty()) {
        units = parseUnitCondition(unitCondition);
        if (!units)
            return failWith(error, QStringLiteral("不能识别的比赛单元条件：") + unitCondition);
    }
    return WriteDeclare(out, da, heatKey, units.value_or(QList<int>()), paper, bibDigits, error);
}
