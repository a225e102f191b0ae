// The announcements read the marked heats in one query, each heat's rows in one query, and the
// legend's records and custom grades once per printout. Every query is a fixed text: what
// changes between heats and options is chosen from the fixed fragments below, and the heat's
// numbers are bound.
#include "books/resultprint.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/fileutil.h"
#include "core/texthelpers.h"
#include "documents/vsprint.h"
#include "meetdb/meetdb.h"
#include "setup/subevents.h"

#include <QCursor>
#include <QGuiApplication>
#include <QStringList>
#include <cmath>

namespace {

// The ten widths add up to 9060, which is kAnnTableWidth; setUp centres the table by that figure,
// so a changed column width has to be carried over there. The gap table uses the same format.
const QString kAnnFormat = QStringLiteral("^+550|^+550|<+1200|^+900|<+1200|>+1400|^+600|^+600|^+760|<+1300");
constexpr double kAnnTableWidth = 9060;
constexpr int kAnnCols = 10;
// Table columns count from 1 here, as TableCell takes them, while the lists of headers and cells
// count from 0.
constexpr int kAnnTeamCol = 3;
constexpr int kAnnNameCol = 5;
// Repeats the 1200 of columns 3 and 5 in kAnnFormat. nameSize measures against this figure and not
// against the format, so the two must change together.
constexpr double kAnnNameColWidth = 1200; // the team and the name column alike
constexpr double kAnnBodySize = 10.5;
// A short team or name prints at the body size rounded to whole points (10.5 rounds to even).
constexpr double kAnnShortSize = 10;
// Below this a long team or name shrinks no further: it is cut rather than made unreadable.
constexpr double kAnnSmallestSize = 4;
// Room a copy needs at least before it starts on the page it would share.
constexpr double kAnnRoomNeeded = 2540;
constexpr int kAnnLegendCols = 6;
// An item longer than this in code page 936 takes two legend columns. "DNC:无故弃权" is 4 + 8 = 12
// bytes and still fits in one.
constexpr int kAnnLegendItemBytes = 12;
constexpr int kAnnAllHeats = 100;

// One heat marked for printing. The round key is gID × 100000 + event number × 100 + roundID.
struct AnnHeat {
    // readHeats fills this struct by position, so the order of the fields must stay the order of
    // the columns in its SELECT.
    QString gsName;
    QString event;
    QString roundName;
    int timeID = 0;
    QString TF;
    int gerID = 0;
    int sgID = 0;
    int gN = 0;

    // With gerID 201512 (group 2, event number 15, round 12) this gives 12. The event number is
    // only the last three digits of the eventID.
    int roundID() const { return gerID % 100; }
    bool allHeats() const { return sgID == kAnnAllHeats; }
};

// What the kind of heat decides about its table: what column 2 and column 9 show, column 9's
// header, and whether the rows are of this heat alone.
struct AnnVariant {
    // The name of a column of tb_Result, put behind "R." in the query of readRows; QqPoint below
    // is a whole SQL expression. Both come from the literals in annVariant and never from data,
    // because they are joined into the query text unbound.
    QString sgLO;
    QString QqPoint;
    QString header9;
    bool thisHeat = true;
};

// The tests run from the narrow case to the wide one: rounds 6 and 9 are also below 10, so they
// must be asked about before the general cases for rounds below 10. What is left at the end are
// rounds from 10 up, which show R.point.
AnnVariant annVariant(const AnnHeat &heat)
{
    // The score takes the place of the admission mark only when that mark is empty and the row
    // either has a score or a name ending in ★. A row marked Q with a score of 5 therefore still
    // shows Q.
    static const QString admitted =
        QStringLiteral("CASE WHEN (A.name LIKE '%★' OR R.score <> 0) AND R.isQq = '' THEN R.score ELSE R.isQq END");
    const int roundID = heat.roundID();
    const bool final = roundID == 6 || roundID == 9;
    // One table then stands for the round's whole outcome: either there are fewer than two heats,
    // or this is the sheet of all heats together.
    const bool single = heat.gN < 2 || heat.allHeats();
    if (final && single && heat.gN == 1)
        return {QStringLiteral("LO"), QStringLiteral("R.score"), QStringLiteral("名次分"), true};
    // Reached with gN of 2 or more only for the sheet of all heats, so column 2 names each row's
    // heat and the rows are not limited to one heat.
    if (final && single)
        return {QStringLiteral("sgID"), QStringLiteral("R.score"), QStringLiteral("名次分"), false};
    // One heat out of several, in rounds 6 and 9 as well: column 9 stays blank with no header,
    // since it is the sheet of all heats that shows points or admission.
    if (roundID < 10 && heat.sgID < kAnnAllHeats && heat.gN > 1)
        return {QStringLiteral("LO"), QStringLiteral("''"), QString(), true};
    if (roundID < 10)
        return {heat.allHeats() ? QStringLiteral("sgID") : QStringLiteral("LO"), admitted, QStringLiteral("录取"), false};
    // In rounds from 10 up the heat number alone decides: above 99 it takes the rows of all heats,
    // below that only its own.
    if (heat.sgID > 99)
        return {QStringLiteral("sgID"), QStringLiteral("R.point"), QStringLiteral("记分"), false};
    return {QStringLiteral("LO"), QStringLiteral("R.point"), QStringLiteral("记分"), true};
}

// The text is added after an existing WHERE condition, hence the leading AND, and it relies on the
// alias R for tb_Result. Any op besides 1 and 2 leaves all rows in.
QString annRowFilter(int op)
{
    if (op == 1)
        return QStringLiteral(" AND (R.result <> '' OR R.remark <> '')");
    if (op == 2)
        return QStringLiteral(" AND R.score <> 0");
    return {};
}

struct AnnRow {
    // The sheet of a single heat prints pos and the sheet of all heats prints mpos, apart from the
    // track rows marked Q that printCopy treats separately.
    int pos = 0;
    int mpos = 0;
    QString sgLO;
    QString tName;
    qint64 athID = 0;
    QString name;
    QString result;
    QString isDJ;
    QString isJL;
    QString QqPoint;
    QString remark;
};

// The codes a legend can list, with their names and a used-flag each.
class AnnLegend {
public:
    // Builds codes and names as parallel lists: the six fixed grades, the records, the custom
    // grades, then admission and remark codes. This order is also the order in which the legend
    // prints them. A query that fails leaves its part out, and the fixed codes remain.
    void read(DataAccess &da)
    {
        QStringList codes, names;
        if (auto rs = da.OpenRs(QStringLiteral("SELECT code, name FROM tb_record ORDER BY reID"))) {
            for (; !rs->Eof(); rs->MoveNext()) {
                codes << rs->text(0);
                names << QStringLiteral("破") + rs->text(1);
            }
        }
        if (auto rs = da.OpenRs(QStringLiteral("SELECT DJcode, djRemark FROM tb_DJscore WHERE gID = 0 AND djID > 10"
                                               " ORDER BY djID"))) {
            for (; !rs->Eof(); rs->MoveNext()) {
                const QString code = rs->text(0).trimmed(), remark = rs->text(1).trimmed();
                // Both lists grow together or not at all, so that a code and its name keep the
                // same index.
                if (!code.isEmpty() && !remark.isEmpty()) {
                    codes << code;
                    names << remark;
                }
            }
        }
        m_codes = QStringLiteral("WJ|DJ|J1|J2|J3|SJ").split(QLatin1Char('|')) + codes
                  + QStringLiteral("Q|q|DNS|DQ|DNF|DNC").split(QLatin1Char('|'));
        m_names = QStringLiteral("国际健将|运动健将|一级|二级|三级|少年级").split(QLatin1Char('|')) + names
                  + QStringLiteral("按名次录取|按成绩录取|弃权|犯规|中退|无故弃权").split(QLatin1Char('|'));
        // Sized from m_codes, since mark uses one index for both lists.
        m_used = QList<bool>(m_codes.size(), false);
    }

    // Marks the first code equal to the value that is not marked yet.
    bool mark(const QString &value)
    {
        // Most rows have no grade or record; without this test an empty value could match a record
        // whose code is blank.
        if (value.isEmpty())
            return false;
        // The comparison is exact and tells Q from q. When a code stands in the list twice, say as
        // a fixed and as a custom grade, the first row that has it marks the first entry and the
        // second row marks the other.
        for (int i = 0; i < m_codes.size(); ++i)
            if (!m_used.at(i) && m_codes.at(i) == value) {
                m_used[i] = true;
                return true;
            }
        return false;
    }

    // A remark names at most one code: the first of these it holds that is still unmarked.
    void markRemark(const QString &remark)
    {
        // The order decides which code a remark with several of them marks. For "DQ q" the first
        // such row marks DQ; on the next one DQ is already used, mark returns false and the search
        // goes on to q.
        for (const char *code : {"DNC", "DNF", "DQ", "DNS", "q"}) {
            const QString c = QString::fromLatin1(code);
            if (remark.contains(c) && mark(c))
                return;
        }
    }

    QStringList takeItems()
    {
        QStringList items;
        for (int i = 0; i < m_codes.size(); ++i)
            if (m_used.at(i))
                items << m_codes.at(i) + QLatin1Char(':') + m_names.at(i);
        // The flags are cleared with the reading, so the next table's legend starts empty. Each
        // copy marks its codes afresh while its rows are written.
        m_used.fill(false);
        return items;
    }

private:
    QStringList m_codes;
    QStringList m_names;
    QList<bool> m_used;
};

// One printout: the preview, the options and the legend it shares across heats.
class AnnPrintout {
public:
    // Keeps references to the preview's document, the heading and the meet, so all three must
    // outlive the printout.
    AnnPrintout(VsPrint &preview, const ResultTableHeading &heading, DataAccess &da, int op, int gcID, int copies)
        : m_vp(preview.vp), m_heading(heading), m_da(da), m_op(op), m_gcID(gcID), m_copies(copies)
    {
    }

    // Has to run before printHeats: it reads the legend's codes, sets the page and starts the
    // document. Ending the document is left to layoutResultTable.
    void setUp(const QString &paper, double marginTB);
    void printHeats();

private:
    QList<AnnHeat> readHeats();
    // No value means the query failed, an empty list that no row passed the filters; printHeats
    // skips the heat in both cases.
    std::optional<QList<AnnRow>> readRows(const AnnHeat &heat, const AnnVariant &variant);
    QString title(const AnnHeat &heat) const;
    void printCopy(const AnnHeat &heat, const AnnVariant &variant, const QList<AnnRow> &rows, const QString &heading);
    void printLegend();
    double nameSize(const QString &text, bool bold);

    PrintDoc &m_vp;
    const ResultTableHeading &m_heading;
    DataAccess &m_da;
    int m_op = 0;
    int m_gcID = 0;
    int m_copies = 1;
    AnnLegend m_legend;
};

} // namespace

void AnnPrintout::setUp(const QString &paper, double marginTB)
{
    // Until this is read the code list is empty, and marking a code would have no effect.
    m_legend.read(m_da);
    m_vp.Tag = m_heading.tag;
    m_vp.DocName = QStringLiteral("成绩公告");
    m_vp.setPaperSize(paper == QLatin1String("A4") ? PaperA4 : PaperB5);
    m_vp.setOrientation(OrientPortrait);
    m_vp.MarginTop = m_vp.MarginBottom = std::trunc(marginTB);
    // Needs the paper size and orientation set above, because PageWidth depends on them. A page
    // 11900 wide gets (11900 - 9060) / 2 = 1420 on each side.
    m_vp.MarginLeft = m_vp.MarginRight = (m_vp.PageWidth() - kAnnTableWidth) / 2;
    m_vp.FontName = QStringLiteral("宋体");
    m_vp.FontSize = kAnnBodySize;
    m_vp.FontBold = false;
    m_vp.HdrFontName = QStringLiteral("宋体");
    m_vp.HdrFontSize = 8;
    m_vp.Header = m_heading.meetName + QStringLiteral("||成绩公告");
    const QDateTime at = m_heading.printedAt;
    m_vp.Footer = m_heading.softTitle + QStringLiteral("||") + at.toString(QStringLiteral("yyyy-M-d hh:mm"))
                  + QStringLiteral("  - %d -");
    m_vp.PageBorder = 3;
    m_vp.StartDoc();
}

QList<AnnHeat> AnnPrintout::readHeats()
{
    QList<AnnHeat> heats;
    // The inner joins drop a marked heat whose group, event or round has no row. The round name is
    // blanked for round 9, so the title then has the event alone. The key packs group 2, eventID
    // 1015, round 6 into 201506.
    auto rs = m_da.OpenRs(QStringLiteral(
        "SELECT TRIM(IFNULL(G.gName, '') || ' ' || IFNULL(e.sex, '')) AS gsName, e.event,"
        " CASE WHEN R.roundID = 9 OR R.roundName = '9' THEN '' ELSE R.roundName END AS roundName, R.timeID, e.TF,"
        " R.gID * 100000 + (R.eventID % 1000) * 100 + R.roundID AS gerID, s.sgID, R.gN"
        " FROM tb_SG AS s"
        " INNER JOIN tb_Group AS G ON G.gID = s.gID"
        " INNER JOIN tb_JBevent AS j ON j.eventID = s.eventID"
        " INNER JOIN tb_ER AS R ON R.gID = s.gID AND R.eventID = s.eventID AND R.roundID = s.roundID"
        " INNER JOIN tb_evID AS e ON e.evID = j.evID"
        " WHERE s.PS > 0 ORDER BY s.PS"));
    // A failed query looks the same as no marked heat: the document comes out without tables.
    if (!rs)
        return heats;
    for (; !rs->Eof(); rs->MoveNext())
        heats << AnnHeat{rs->text(0), rs->text(1), rs->text(2), rs->value(3).toInt(), rs->text(4),
                         rs->value(5).toInt(), rs->value(6).toInt(), rs->value(7).toInt()};
    return heats;
}

std::optional<QList<AnnRow>> AnnPrintout::readRows(const AnnHeat &heat, const AnnVariant &variant)
{
    QVariantMap binds{{QStringLiteral("gerID"), heat.gerID}};
    QString heatFilter;
    // The placeholder and its binding are added together, so a query over all heats of the round
    // has neither.
    if (variant.thisHeat) {
        heatFilter = QStringLiteral(" AND R.sgID = :sgID");
        binds.insert(QStringLiteral("sgID"), heat.sgID);
    }
    // The values are read by position below, so a new column belongs at the end or all indexes
    // after it shift. The key expression must match the one in readHeats, since it is compared
    // with the gerID made there. Rows are ordered by R.pp, with heat and then lane deciding
    // between equals.
    auto rs = m_da.OpenRs(
        QStringLiteral("SELECT R.pos, R.mpos, R.") + variant.sgLO + QStringLiteral(" AS sgLO, T.tName, R.athID, A.name,"
                       " R.result, R.isDJ, R.isJL, ") + variant.QqPoint + QStringLiteral(" AS QqPoint, R.remark, A.eTeam"
                       " FROM tb_Team AS T"
                       " INNER JOIN tb_Ath AS A ON T.tID = A.tID"
                       " INNER JOIN tb_Result AS R ON A.athID = R.athID"
                       " INNER JOIN tb_SG AS g ON g.gID = R.gID AND g.eventID = R.eventID AND g.roundID = R.roundID"
                       " AND g.sgID = R.sgID"
                       " INNER JOIN tb_ER AS ER ON ER.gID = g.gID AND ER.eventID = g.eventID AND ER.roundID = g.roundID"
                       " WHERE ER.gID * 100000 + (ER.eventID % 1000) * 100 + ER.roundID = :gerID")
            + heatFilter + annRowFilter(m_op) + QStringLiteral(" ORDER BY R.pp, R.sgID, R.LO"),
        {}, {}, SqlBinds(binds));
    if (!rs)
        return std::nullopt;
    QList<AnnRow> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        AnnRow r;
        r.pos = rs->value(0).toInt();
        r.mpos = rs->value(1).toInt();
        r.sgLO = rs->text(2);
        r.tName = rs->text(3);
        r.athID = rs->value(4).toLongLong();
        r.name = rs->text(5);
        if (r.name.isEmpty())
            r.name = rs->text(11); // a team entry shows its team letter
        r.result = rs->text(6);
        // Trimmed because the legend compares whole strings: a grade with a trailing space would
        // print but find no legend entry.
        r.isDJ = rs->text(7).trimmed();
        r.isJL = rs->text(8).trimmed();
        r.QqPoint = rs->text(9);
        r.remark = rs->text(10);
        rows << r;
    }
    return rows;
}

QString AnnPrintout::title(const AnnHeat &heat) const
{
    const int roundID = heat.roundID();
    // Rebuilds the eventID from the key for rounds from 10 up: 201512 / 100 = 2015, % 1000 = 15,
    // plus 1000 = 1015. This holds for event IDs from 1000 to 1999.
    QString title = roundID >= 10 ? SubEventName(1000 + (heat.gerID / 100) % 1000, roundID)
                                  : heat.event + QLatin1Char(' ') + heat.roundName;
    title = heat.gsName + QLatin1Char(' ') + title;
    if (m_gcID >= 1 && m_gcID <= 98)
        title = QString::number(heat.timeID) + QStringLiteral(". ") + title;
    // Heat 2 of 4 reads "2/4组". With fewer than two heats the text stays empty, and the trimming
    // below removes the space left at the end.
    QString heatText;
    if (heat.allHeats())
        heatText = QStringLiteral("综合成绩");
    else if (heat.gN >= 2)
        heatText = QString::number(heat.sgID) + QLatin1Char('/') + QString::number(heat.gN) + QStringLiteral("组");
    return (title + QLatin1Char(' ') + heatText).trimmed();
}

void AnnPrintout::printHeats()
{
    // The list of heats is complete before the first row query runs, so no heat query is open
    // while rows are read and printed.
    for (const AnnHeat &heat : readHeats()) {
        const AnnVariant variant = annVariant(heat);
        const std::optional<QList<AnnRow>> rows = readRows(heat, variant);
        if (!rows || rows->isEmpty())
            continue;
        const QString heading = title(heat);
        // Copies of one heat follow each other before the next heat starts, and all are printed
        // from the same rows. A count below 1 prints nothing.
        for (int copy = 0; copy < m_copies; ++copy)
            printCopy(heat, variant, *rows, heading);
    }
}

// The size of a team or a name by its length in code page 936; a longer text starts at 8 pt.
// Where our font draws it wider than the cell at that size (wide Latin capitals are more than
// half a Chinese character), it gets smaller until it fits: a fixed row would cut it.
double AnnPrintout::nameSize(const QString &text, bool bold)
{
    // A Chinese character counts as two bytes, so a name of six is 12 bytes and starts at 9 pt,
    // one of seven starts at 8.
    const int bytes = cp936Length(text);
    double fit = bytes <= 8 ? kAnnShortSize : bytes <= 10 ? 11 : bytes <= 12 ? 9 : 8;
    const double room = PrintDoc::cellTextRoom(kAnnNameColWidth);
    const double size = m_vp.FontSize;
    // TextWidth measures with the document's current font, so size and weight are set on the
    // document for the measuring and put back at the end. Otherwise the next text would inherit
    // them.
    const bool wasBold = m_vp.FontBold;
    m_vp.FontBold = bold;
    // The size is applied before each measurement and falls by half a point while the text is too
    // wide. A text too wide at 9 and 8.5 but not at 8 gives 8. At 4 the loop stops whether the
    // text fits or not.
    for (m_vp.FontSize = fit; fit > kAnnSmallestSize && m_vp.TextWidth(text) > room; m_vp.FontSize = fit)
        fit -= 0.5;
    m_vp.FontSize = size;
    m_vp.FontBold = wasBold;
    return fit;
}

void AnnPrintout::printCopy(const AnnHeat &heat, const AnnVariant &variant, const QList<AnnRow> &rows,
                            const QString &heading)
{
    // Only the start is checked, not the height of the whole table. A new page needs no gap, and
    // neither does the top of the first page, where CurrentY is still near the top margin.
    if (m_vp.CurrentY + kAnnRoomNeeded > m_vp.PageHeight() - m_vp.MarginBottom) {
        m_vp.NewPage();
    } else if (m_vp.CurrentY > m_vp.MarginTop + 100) {
        // Something already stands on the page: a gap before this table.
        m_vp.TableBorder = TableBorderNone;
        m_vp.StartTable();
        m_vp.AddTable(kAnnFormat);
        m_vp.TableCell(TableSetting::Rows, 0, 0, 1);
        m_vp.TableCell(TableSetting::RowHeight, 1, 0, 600);
        m_vp.EndTable();
    }

    const int n = int(rows.size());
    const bool admitted = variant.header9 == QStringLiteral("录取");
    m_vp.TableBorder = TableBorderNone;
    m_vp.StartTable();
    m_vp.AddTable(kAnnFormat);
    // Title, header, n athletes and a closing row: with 8 athletes that makes 11 rows, the
    // athletes in rows 3 to 10 and the closing row in 11.
    m_vp.TableCell(TableSetting::Rows, 0, 0, n + 3);

    printTableTitleRow(m_vp, 1, 400, kAnnCols, heading);

    m_vp.TableCell(TableSetting::RowHeight, 2, 0, 400);
    const QStringList headers = {QStringLiteral("名次"), heat.allHeats() ? QStringLiteral("小组") : QStringLiteral("道序"),
                                 QStringLiteral("单  位"), QStringLiteral("号码"), QStringLiteral("姓  名"),
                                 QStringLiteral("成  绩"), QStringLiteral("等级"), QStringLiteral("纪录"), variant.header9,
                                 QStringLiteral("备  注")};
    for (int c = 0; c < kAnnCols; ++c)
        m_vp.TableCell(TableSetting::Text, 2, c + 1, headers.at(c));

    const bool track = heat.TF == QStringLiteral("径赛");
    for (int i = 0; i < n; ++i) {
        const AnnRow &r = rows.at(i);
        const int row = i + 3;
        m_vp.TableCell(TableSetting::RowHeight, row, 0, 300);
        int place = heat.allHeats() ? r.mpos : r.pos;
        // On the sheet of all heats, a track athlete marked Q shows the place in the heat, in
        // bold, instead of the overall one. Second in the heat and seventh overall prints a bold 2
        // with Q, but a plain 7 with q.
        if (heat.allHeats() && track && r.QqPoint == QStringLiteral("Q")) {
            place = r.pos;
            m_vp.TableCell(TableSetting::FontBold, row, 1, true);
        }
        // Column 9 may hold an admission mark, points or nothing. Only text that reads as a number
        // is reformatted; Q, q and an empty text pass through unchanged.
        QString column9 = r.QqPoint;
        bool isNumber = false;
        const double value = column9.toDouble(&isNumber);
        // Points print as result entry shows them: a shared place's third rounded to hundredths.
        if (isNumber)
            column9 = FormatNum2(static_cast<float>(value), true);
        // Places outside 1 to 998 print as an empty cell, 0 and 999 among them. The order of this
        // list is the order of the headers above.
        const QStringList cells = {place >= 1 && place <= 998 ? QString::number(place) : QString(), r.sgLO, r.tName,
                                   FormatAthNo(r.athID, m_heading.bibDigits), r.name, r.result, r.isDJ, r.isJL,
                                   column9, r.remark};
        for (int c = 0; c < kAnnCols; ++c)
            m_vp.TableCell(TableSetting::Text, row, c + 1, cells.at(c));
        // A row with a record is bold throughout. This is settled before the sizes are, because
        // bold text is wider and nameSize has to measure it as it will print.
        const bool bold = !r.isJL.isEmpty();
        if (bold)
            m_vp.TableCell(TableSetting::FontBold, row, 0, true);
        m_vp.TableCell(TableSetting::FontSize, row, kAnnTeamCol, nameSize(r.tName, bold));
        m_vp.TableCell(TableSetting::FontSize, row, kAnnNameCol, nameSize(r.name, bold));

        m_legend.mark(r.isDJ);
        m_legend.mark(r.isJL);
        if (admitted && (r.QqPoint == QStringLiteral("Q") || r.QqPoint == QStringLiteral("q")))
            m_legend.mark(r.QqPoint);
        m_legend.markRemark(r.remark);
    }

    // A low row across all ten columns closes the table. Its index is n + 3, the last of the rows
    // set at the start.
    m_vp.TableCell(TableSetting::RowHeight, n + 3, 0, 80);
    m_vp.TableCell(TableSetting::ColSpan, n + 3, 1, kAnnCols);
    m_vp.TableCell(TableSetting::FontSize, n + 3, 1, 9);
    m_vp.EndTable();

    // Comes after the row loop, when all codes of this copy are marked.
    printLegend();
}

void AnnPrintout::printLegend()
{
    const QStringList items = m_legend.takeItems();
    if (items.isEmpty())
        return;
    // Both side margins are equal, so this is the table's width again: 9060 / 6 = 1510 for each
    // legend column.
    const double width = (m_vp.PageWidth() - 2 * m_vp.MarginLeft) / kAnnLegendCols;
    QStringList format;
    for (int c = 0; c < kAnnLegendCols; ++c)
        format << QString::number(width, 'f', 2);
    // The table rules belong to the announcement table alone, not to the rows of its legend.
    const QString tag = m_vp.Tag;
    m_vp.Tag.clear();
    m_vp.TableBorder = TableBorderNone;
    m_vp.FontSize = 9;
    m_vp.StartTable();
    m_vp.AddTable(format.join(QLatin1Char('|')));
    m_vp.TableCell(TableSetting::RowHeight, 0, 0, 300);
    int row = 1, col = 1;
    // The table begins with one row and grows as items wrap; a row has to exist before its cells
    // are written.
    m_vp.TableCell(TableSetting::Rows, 0, 0, row);
    for (const QString &item : items) {
        const int span = cp936Length(item) > kAnnLegendItemBytes ? 2 : 1;
        // An item of two columns is not split: at column 6 it would end in 6 + 2 - 1 = 7, so it
        // moves to a new row and column 6 stays empty.
        if (col + span - 1 > kAnnLegendCols) {
            ++row;
            col = 1;
            m_vp.TableCell(TableSetting::Rows, 0, 0, row);
        }
        m_vp.TableCell(TableSetting::Text, row, col, item);
        if (span > 1)
            m_vp.TableCell(TableSetting::ColSpan, row, col, span);
        col += span;
    }
    m_vp.EndTable();
    // The size and the tag belong to the shared document, so both go back for the next heat's
    // table; without this its rows would print at 9 pt.
    m_vp.FontSize = kAnnBodySize;
    m_vp.Tag = tag;
}

// The document is ended even when no heat printed, so the caller gets a finished, empty one.
void layoutResultTable(VsPrint &preview, const ResultTableHeading &heading, DataAccess &data, int op,
                       const QString &Paper, double PaperMarginTB, int gcID, int CopyN)
{
    AnnPrintout printout(preview, heading, data, op, gcID, CopyN);
    printout.setUp(Paper, PaperMarginTB);
    printout.printHeats();
    preview.vp.EndDoc();
}

void PrintResultTable(DataAccess &meet, const AppContext &context, int op, const QString &Paper, double PaperMarginTB,
                      int gcID, int CopyN, const QDateTime &printedAt)
{
    ResultTableHeading heading;
    heading.meetName = context.CurGameName;
    heading.softTitle = context.SoftTitle;
    // With no meet open the tag is empty and the announcements are laid out all the same.
    heading.tag = context.TheMeetDb ? context.TheMeetDb->Tag : QString();
    heading.bibDigits = context.BibClothDigits;
    heading.printedAt = printedAt;
    VsPrint &preview = printPreview();
    // The wait cursor needs a running GUI application; without one it is left alone. The override
    // is taken back before the preview is shown, so the window does not open with a wait cursor.
    const bool busy = qGuiApp != nullptr;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    layoutResultTable(preview, heading, meet, op, Paper, PaperMarginTB, gcID, CopyN);
    if (busy)
        QGuiApplication::restoreOverrideCursor();
    showPrintPreview(preview);
}
