/*
 * Reads the officials and the schedules from the meet's database and writes them as markup
 * chapters of the order book. BuildWorkerTable packs the persons of one class into rows of name
 * cells, which WriteWorkerChapter hands to one of two table layouts. The ceremony and daily
 * chapters share one reader of tb_wrd, where the sets 0 and 1 are the ceremonies, 2 the timetable
 * and higher IDs the meet days. Each chapter does its reading before it writes, so a failed read
 * leaves no half-written chapter, and a chapter without data is skipped as a success.
 */
#include "books/workerchapters.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/recordset.h"
#include "documents/markupwriter.h"

namespace {

// A name of more bytes than this takes two cells of the officials' tables.
constexpr int kWorkerCellBytes = 10;
// Class 1 prints the department in a column of this many bytes before the post.
constexpr int kWorkerDepartmentBytes = 11;
// The tables below are laid out for this number, five name columns or a post and five names, so
// their widths and alignments must change with it.
constexpr int kWorkerNameCells = 5;

// Counts bytes, not characters, because a Chinese character takes two: "裁判" is 4 bytes and gets 7
// blanks to reach 11. A longer text is returned uncut.
QString padToCp936Bytes(const QString &text, int bytes)
{
    const int have = cp936Length(text);
    return have >= bytes ? text : text + QString(bytes - have, QLatin1Char(' '));
}

MarkupAttrs workerRowAttrs(const char *height)
{
    return {{QStringLiteral("LH"), QString::fromLatin1(height)}};
}

MarkupAttrs workerTableOpen(const char *br)
{
    return {{QStringLiteral("br"), QString::fromLatin1(br)}};
}

// Class 2: each post a heading over a table of its names, centred, without the section title.
void writeJudgesClass(MarkupWriter &out, const QList<WorkerRow> &rows)
{
    bool tableOpen = false;
    for (const WorkerRow &row : rows) {
        // Only the first row of a post carries text here; a continuation row is empty and adds its
        // names to the table already open.
        if (!row.depjob.isEmpty()) {
            if (tableOpen)
                out.end();
            // Drops the colon that BuildWorkerTable puts after every post.
            out.paragraph(row.depjob.chopped(1), QStringLiteral("1"));
            out.begin(QStringLiteral("tt"), workerTableOpen("0"));
            out.columnWidths({3, 3, 3, 3, 3});
            out.alignments(QStringLiteral("^|^|^|^|^"));
            tableOpen = true;
        }
        QList<MarkupCell> names;
        // A long name leaves the cell after it empty; skipping the empty ones closes the gap.
        for (const QString &name : row.cells)
            if (!name.isEmpty())
                names.append(name);
        if (!names.isEmpty())
            out.row(names, workerRowAttrs(".8"));
    }
    if (tableOpen)
        out.end();
}

// Classes 0, 1 and 3: the section title over one table, the post in bold before the names. A
// cell whose text ends with "：" stands alone on its row: the operators use it for a heading
// inside the table.
void writeClassTable(MarkupWriter &out, int cID, const QList<WorkerRow> &rows)
{
    out.paragraph(workerClassTitle(cID), QStringLiteral("1"));
    out.begin(QStringLiteral("tt"), workerTableOpen("0"));
    if (cID == 0) {
        out.columnWidths({2.3, 2.8, 9});
        out.alignments(QStringLiteral("+|-|-"));
    } else if (cID == 1) {
        out.columnWidths({3.6, 2.28, 2.28, 2.28, 2.28, 2.28});
        out.alignments(QStringLiteral("+|-|-|-|-|-"));
    } else {
        out.columnWidths({3.8, 2.24, 2.24, 2.24, 2.24, 2.24});
        out.alignments(QStringLiteral("+|-|-|-|-|-"));
    }
    // Class 0 has post, name and depbus; the others have the post and five names.
    const int width = cID == 0 ? 3 : 6;
    for (const WorkerRow &row : rows) {
        // The first name cell is taken even when empty, so the post always keeps column 0; later
        // empty cells are skipped.
        QList<MarkupCell> cells{MarkText().bold(row.depjob), row.cells.value(0)};
        for (int i = 1; i < row.cells.size(); ++i) {
            const QString &text = row.cells.at(i);
            if (text.isEmpty())
                continue;
            // Replaces what the row has gathered so far, the post included. In class 0 the text
            // tested is depbus, in classes 1 and 3 a name.
            if (text.endsWith(QStringLiteral("：")))
                cells = {text};
            else
                cells.append(text);
        }
        // Fills a short row, such as a lone heading, with empty cells up to the table's width.
        cells.resize(width);
        out.row(cells, workerRowAttrs(".8"));
    }
    out.end();
    out.paragraph(QString());
}

// A line of a schedule set (tb_wrd).
struct ScheduleLine {
    int ID = 0;
    QString sTime;
    QString sDet;
    QString spot;
};

// The lines of the sets chosen by where (a condition of the program's own) that have a time or
// a content, in the order given.
std::optional<QList<ScheduleLine>> readScheduleLines(DataAccess &da, const QString &where, const QString &order,
                                                     QString *error)
{
    // IFNULL makes a null count as empty; a line that has only a place is therefore left out.
    const auto rs = da.OpenRs(QStringLiteral("SELECT ID, sTime, sDet, sPot FROM tb_wrd WHERE (%1)"
                                             " AND (IFNULL(sTime, '') <> '' OR IFNULL(sDet, '') <> '') ORDER BY %2")
                                  .arg(where, order));
    if (!rs) {
        failWith(error, QStringLiteral("日程读取失败：") + da.lastError().text());
        return std::nullopt;
    }
    QList<ScheduleLine> lines;
    for (; !rs->Eof(); rs->MoveNext())
        lines.append({rs->value(QStringLiteral("ID")).toInt(), rs->text(QStringLiteral("sTime")),
                      rs->text(QStringLiteral("sDet")), rs->text(QStringLiteral("sPot"))});
    return lines;
}

struct ScheduleDay {
    int ID = 0;
    QString NameDate;
};

std::optional<QList<ScheduleDay>> readScheduleDays(DataAccess &da, QString *error)
{
    // The IDs up to 2 are the ceremonies and the timetable, not days.
    const auto rs = da.OpenRs(QStringLiteral("SELECT ID, NameDate FROM tb_wr WHERE ID > 2 ORDER BY ID"));
    if (!rs) {
        failWith(error, QStringLiteral("日程读取失败：") + da.lastError().text());
        return std::nullopt;
    }
    QList<ScheduleDay> days;
    for (; !rs->Eof(); rs->MoveNext())
        days.append({rs->value(QStringLiteral("ID")).toInt(), rs->text(QStringLiteral("NameDate"))});
    return days;
}

// Leaves the table open for the caller, who adds the rows and must call end().
void writeScheduleTableHead(MarkupWriter &out, const QString &title, const QList<double> &widths, const QString &align,
                            const QList<MarkupCell> &head)
{
    out.paragraph(title, QStringLiteral("1"));
    out.begin(QStringLiteral("tt"), workerTableOpen("1"));
    out.columnWidths(widths);
    out.alignments(align);
    out.row(head, {{QStringLiteral("Head"), QStringLiteral("y")}, {QStringLiteral("LH"), QStringLiteral(".8")}});
}

} // namespace

QString workerClassTitle(int cID)
{
    static const QStringList titles = QStringLiteral("组委会|工作机构|仲裁及评委|裁判名单").split(QLatin1Char('|'));
    // A class outside the list yields an empty title.
    return titles.value(cID);
}

// One pass over the persons, sorted by job and then by place. A new row starts with a new job,
// when the name cells are used up, and in class 0 for every person.
std::optional<QList<WorkerRow>> BuildWorkerTable(DataAccess &da, int cID, QString *error)
{
    // Persons whose level is not a row of tb_JL are left out, as are jobs without persons.
    const auto rs = da.OpenRs(QStringLiteral("SELECT j.R, p.P, j.dep, j.job, p.name, p.sex, L.sign, p.depbus FROM tb_per p"
                                             " INNER JOIN tb_job j ON j.cID = p.cID AND j.R = p.R"
                                             " INNER JOIN tb_class c ON c.cID = p.cID"
                                             " INNER JOIN tb_JL L ON L.jlID = p.jlID"
                                             " WHERE j.cID = :cID ORDER BY j.R, p.P"),
                              {}, {}, SqlBinds{{QStringLiteral("cID"), cID}});
    if (!rs) {
        failWith(error, QStringLiteral("工作人员读取失败：") + da.lastError().text());
        return std::nullopt;
    }
    QList<WorkerRow> rows;
    int next = kWorkerNameCells + 1; // the next free name cell, 1..5; 6: the row is full
    // Empty until the first row is started, so the first person always counts as a new job and
    // rows.last() below has a row to refer to.
    std::optional<int> lastJob;
    QString lastDepartment;
    const auto startRow = [&](const QString &depjob) {
        rows.append({int(rows.size()), depjob, QStringList(kWorkerNameCells, QString()), cID});
        next = 1;
    };
    for (; !rs->Eof(); rs->MoveNext()) {
        const int R = rs->value(QStringLiteral("R")).toInt();
        const bool newJob = !lastJob || *lastJob != R;
        // In class 0 a further person of the same job gets a row too, but with an empty post.
        if (cID == 0 || newJob || next > kWorkerNameCells) {
            QString depjob;
            if (newJob) {
                depjob = rs->text(QStringLiteral("job")) + QLatin1Char(':');
                // The department, or blanks in its place, fills 11 bytes so that the posts line
                // up: a department of 6 bytes gets 5 blanks, and the next job of the same
                // department gets 11. A longer one pushes its post to the right.
                if (cID == 1) {
                    const QString department = rs->text(QStringLiteral("dep"));
                    // A department that goes on from the job before is printed once.
                    depjob.prepend(lastJob && department == lastDepartment ? QString(kWorkerDepartmentBytes, QLatin1Char(' '))
                                                                           : padToCp936Bytes(department, kWorkerDepartmentBytes));
                    lastDepartment = department;
                }
            }
            startRow(depjob);
            lastJob = R;
        }
        QString text = rs->text(QStringLiteral("name"));
        if (rs->value(QStringLiteral("sex")).toInt() == 1)
            text += QStringLiteral("(女)");
        text += rs->text(QStringLiteral("sign"));
        // A name of three Chinese characters is 6 bytes and "(女)" adds 4, which makes 10 and still
        // fits one cell; any sign after it makes the text take two.
        if (cp936Length(text) <= kWorkerCellBytes) {
            rows.last().cells[next - 1] = text;
            next += 1;
        } else if (next == kWorkerNameCells) {
            // Two cells are needed and one is left: the name goes on a further row of the job.
            startRow(QString());
            // The last cell of the row before stays empty. The name uses cells 1 and 2 of the new
            // row, so cell 3 is the next free one.
            rows.last().cells[0] = text;
            next = 3;
        } else {
            // At cell 4 the name also uses up cell 5 and next becomes 6, which makes the next
            // person start a row.
            rows.last().cells[next - 1] = text;
            next += 2;
        }
        // A class 0 row holds a single person, always in the first cell, so the second is free for
        // depbus even after a long name.
        if (cID == 0)
            rows.last().cells[1] = rs->text(QStringLiteral("depbus"));
    }
    return rows;
}

bool WriteWorkerChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error)
{
    Q_UNUSED(paper);
    // All classes are read before the first one is written, so an error in the last leaves the
    // output untouched.
    QList<QList<WorkerRow>> classes;
    for (int cID = 0; cID < WorkerClassCount; ++cID) {
        std::optional<QList<WorkerRow>> rows = BuildWorkerTable(da, cID, error);
        if (!rows)
            return false;
        classes.append(*rows);
    }
    for (int cID = 0; cID < WorkerClassCount; ++cID) {
        if (classes.at(cID).isEmpty())
            continue;
        out.beginChapter(MarkText());
        if (cID == 2)
            writeJudgesClass(out, classes.at(cID));
        else
            writeClassTable(out, cID, classes.at(cID));
        out.end();
    }
    return true;
}

bool WriteCeremonyChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error)
{
    Q_UNUSED(paper);
    const std::optional<QList<ScheduleLine>> lines = readScheduleLines(da, QStringLiteral("ID < 2"), QStringLiteral("ID, p"), error);
    if (!lines)
        return false;
    // Nothing entered is no error: the chapter is left out and the book goes on.
    if (lines->isEmpty())
        return true;
    out.beginChapter(MarkText());
    for (const int ID : {0, 1}) {
        QList<ScheduleLine> ceremony;
        for (const ScheduleLine &line : *lines)
            if (line.ID == ID)
                ceremony.append(line);
        if (ceremony.isEmpty())
            continue;
        out.paragraph(ID == 0 ? QStringLiteral("开幕式") : QStringLiteral("闭幕式"), QStringLiteral("1"));
        out.begin(QStringLiteral("tt"), workerTableOpen("1"));
        out.columnWidths({.95, 12.5, 1.5});
        out.alignments(QStringLiteral("^|-|-"));
        // The number counts the printed lines, not their p: if the second of three lines is empty
        // and was not read, the others still print as 1. and 2.
        for (qsizetype i = 0; i < ceremony.size(); ++i)
            out.row({QStringLiteral("%1.").arg(i + 1), ceremony.at(i).sDet, ceremony.at(i).sTime}, workerRowAttrs(".8"));
        out.end();
        out.paragraph(QString());
    }
    out.end();
    return true;
}

bool WriteDailyChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error)
{
    Q_UNUSED(paper);
    const std::optional<QList<ScheduleLine>> activities = readScheduleLines(da, QStringLiteral("ID > 2"), QStringLiteral("ID, p"), error);
    if (!activities)
        return false;
    const std::optional<QList<ScheduleLine>> timetable = readScheduleLines(da, QStringLiteral("ID = 2"), QStringLiteral("p"), error);
    if (!timetable)
        return false;
    std::optional<QList<ScheduleDay>> days = QList<ScheduleDay>();
    // The days are read only when there are activities to group; otherwise the empty list above
    // stands and this query cannot fail the chapter.
    if (!activities->isEmpty() && !(days = readScheduleDays(da, error)))
        return false;
    if (activities->isEmpty() && timetable->isEmpty())
        return true;
    out.beginChapter(MarkText());
    if (!activities->isEmpty()) {
        writeScheduleTableHead(out, QStringLiteral("大会活动日程"), {2.1, 2.6, 5.8, 4.2}, QStringLiteral("-|-|-|-"),
                               {"日期", "时间", "内容", "地点"});
        // The days set the order and a day without lines prints nothing. A line whose ID matches
        // no day is not printed.
        for (const ScheduleDay &day : *days) {
            // A day with three lines gives one cell with the date that merges down and two that
            // join it from above.
            bool first = true;
            for (const ScheduleLine &line : *activities) {
                if (line.ID != day.ID)
                    continue;
                // The day's date spans its lines.
                out.row({first ? MarkupCell::mergeDown(day.NameDate) : MarkupCell::joinAbove(), line.sTime, line.sDet, line.spot},
                        workerRowAttrs(".75"));
                first = false;
            }
        }
        out.end();
        out.paragraph(QString());
    }
    // The timetable holds for every day, so it has no date column, and it is written even when
    // there are no activities.
    if (!timetable->isEmpty()) {
        writeScheduleTableHead(out, QStringLiteral("作息时间表"), {3.5, 6.2, 5}, QStringLiteral("-|-|-"), {"时间", "事项", "地点"});
        for (const ScheduleLine &line : *timetable)
            out.row({line.sTime, line.sDet, line.spot}, workerRowAttrs(".75"));
        out.end();
        out.paragraph(QString());
    }
    out.end();
    return true;
}
