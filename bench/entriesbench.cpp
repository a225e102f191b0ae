// entriesbench: the entries' work on the large meet, phase by phase, each against the same
// rows read by one bare SQL pass on the same file in the same runs.
//   entriesbench [--runs N] [--seed S] [--tiny] [--keep]
// Phases:
//   entry grid and unit: the entry grid of the family with the most events (BuildSignGrid) and
//   its unit with the most athletes shown in it (LoadTeamEntries, with what it tidies away).
//   bib numbers: every listed athlete renumbered by ApplyNewNumbers (numbers 1, 2, ... in list
//   order, entries, results and leg orders following), against the same ids parked and set by
//   two bare UPDATE statements in one transaction on another copy of the same file.
//   bib numbers by ranges: every unit of every main group given a block by its entrants
//   (layOutBibRanges, not timed) and its athletes numbered inside it (NumberByRanges), against the
//   same bare renumbering as the phase before.
//   blank workbooks: every main group's blank Excel entry workbook (CreateBlankSignBooks, into
//   the program folder's "Excel空白报名表"), against the same cells written by libxlsxwriter
//   alone, with no format but the border without which an empty cell of the form is not stored,
//   no list, protection or page setup, and put on the disk by one flush
//   (the program's files take their names only once they are on the disk).
//   returned workbooks: a workbook per unit of every main group (laid out as the blank ones,
//   filled from the meet's own athletes and entries less what would break the meet's limits,
//   written once and not timed), every one imported
//   (ImportSignBooks after the list is read) into a fresh copy of the meet, against the
//   workbook reader alone over the same files plus, in one transaction on another copy, one
//   bare DELETE of each unit's old athletes (their entries and results go with them by the
//   meet's keys, as they do on import) and one bare INSERT pass of the same athletes and entries.
// Every run works on a fresh copy of the meet, so a phase that writes finds the same rows each
// time. Everything lies in a temporary folder of its own, removed at the end (unless --keep).
#include "barepasses.h"
#include "benchkit.h"
#include "largemeet.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/md5.h"
#include "core/msgbox.h"
#include "entries/bibnumbers.h"
#include "entries/bibranges.h"
#include "entries/signbookimport.h"
#include "entries/signbooks.h"
#include "entries/signgrid.h"
#include "entries/signsheet.h"
#include "entries/signworkbook.h"
#include "meetdb/connection.h"
#include "platform/excelsheetreader.h"
#include "support/signbookfill.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlite3.h>
#include <xlsxwriter.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using bench::ReturnedBooks;
using bench::bareRenumbering;
using bench::plainImport;

// What the phases work on: the family with the most events and its unit with the most athletes.
struct EntriesTarget {
    int GgID = 0;
    QString family;
    int groups = 0;
    int events = 0;
    QString unit;
    QList<int> unitTeams; // the unit's tID in each group of the family
    int athletes = 0;
    int entries = 0;
};

// A plain connection to a file, closed when the scope ends; steps through every row of a
// statement and reads every field, as a reader of those rows must at the least.
class PlainDb {
public:
    explicit PlainDb(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            m_failed = true;
    }
    ~PlainDb() { sqlite3_close(m_db); }
    PlainDb(const PlainDb &) = delete;
    PlainDb &operator=(const PlainDb &) = delete;

    // Every row of the statement (with the number bound to each "?"); nullopt on a failure.
    std::optional<QList<QStringList>> rows(const QByteArray &sql, const QList<qint64> &numbers = {})
    {
        sqlite3_stmt *stmt = nullptr;
        if (m_failed || sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return std::nullopt;
        for (int i = 0; i < numbers.size(); ++i)
            sqlite3_bind_int64(stmt, i + 1, numbers.at(i));
        QList<QStringList> out;
        int step;
        while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                row << QString::fromUtf8(text ? text : "");
            }
            out << row;
        }
        sqlite3_finalize(stmt);
        if (step != SQLITE_DONE)
            return std::nullopt;
        return out;
    }
    QString errorText() const { return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "cannot open"); }

private:
    sqlite3 *m_db = nullptr;
    bool m_failed = false;
};

QByteArray placeholders(qsizetype n)
{
    QByteArrayList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << "?";
    return marks.join(", ");
}

bool findTarget(const QString &path, EntriesTarget &target, QString *error)
{
    PlainDb db(path);
    const auto family = db.rows("SELECT g.GgID, m.gName, count(DISTINCT g.gID), count(*) FROM tb_Group g "
                                "JOIN tb_Group m ON m.gID = g.GgID JOIN tb_Event e ON e.gID = g.gID "
                                "WHERE g.gID > 0 AND e.sel = 1 GROUP BY g.GgID ORDER BY count(*) DESC, g.GgID LIMIT 1");
    if (!family || family->isEmpty())
        return failWith(error, QStringLiteral("no family with events: %1").arg(db.errorText()));
    target.GgID = family->first().at(0).toInt();
    target.family = family->first().at(1);
    target.groups = family->first().at(2).toInt();
    target.events = family->first().at(3).toInt();
    const auto unit = db.rows("SELECT t.tName, count(a.athID) FROM tb_Team t JOIN tb_Group g ON g.gID = t.gID "
                              "LEFT JOIN tb_Ath a ON a.tID = t.tID AND a.athID > 0 WHERE g.GgID = ? "
                              "GROUP BY t.tName ORDER BY count(a.athID) DESC, min(t.tID) LIMIT 1",
                              {target.GgID});
    if (!unit || unit->isEmpty())
        return failWith(error, QStringLiteral("the family %1 has no unit").arg(target.family));
    target.unit = unit->first().at(0);
    target.athletes = unit->first().at(1).toInt();
    // The name is the generator's own text: no quote in it.
    const auto teams = db.rows("SELECT t.tID FROM tb_Team t JOIN tb_Group g ON g.gID = t.gID WHERE g.GgID = ? AND t.tName = '"
                                   + target.unit.toUtf8() + "' ORDER BY t.tID",
                               {target.GgID});
    if (!teams)
        return failWith(error, db.errorText());
    QList<qint64> ids;
    for (const QStringList &t : *teams) {
        target.unitTeams << t.first().toInt();
        ids << t.first().toLongLong();
    }
    const auto entries = db.rows("SELECT count(*) FROM tb_Sign s JOIN tb_Ath a ON a.athID = s.athID WHERE a.tID IN ("
                                     + placeholders(ids.size()) + ")",
                                 ids);
    target.entries = entries && !entries->isEmpty() ? entries->first().first().toInt() : 0;
    return true;
}

// The rows the phase reads: the family's groups with their limits, its selected events, the
// unit's rows, athletes and entries, and the results of its athletes.
bool plainReadOfGridAndUnit(PlainDb &db, const EntriesTarget &target, QString *error)
{
    QList<qint64> teams;
    for (const int t : target.unitTeams)
        teams << t;
    const QByteArray in = placeholders(teams.size());
    const QList<std::pair<QByteArray, QList<qint64>>> statements = {
        {"SELECT gID, GgID, gName, LRS0, eLRS0, aLES0, LRS1, eLRS1, aLES1, LRS, qndxN FROM tb_Group "
         "WHERE gID > 0 AND GgID = ? ORDER BY gID",
         {target.GgID}},
        {"SELECT E.gID, G.gName, ev.sex, ev.event, ev.remark, ev.mltperson, ev.evID, E.eventID, E.eaLRS, E.re "
         "FROM tb_evID AS ev INNER JOIN tb_JBevent AS J ON ev.evID = J.evID INNER JOIN tb_Event AS E ON J.eventID = E.eventID "
         "INNER JOIN tb_Group AS G ON G.gID = E.gID WHERE E.sel = 1 AND G.gID > 0 AND G.GgID = ? ORDER BY E.gID, E.eventID",
         {target.GgID}},
        {"SELECT T.tID, G.gID, G.gName, T.TZ, T.Leader, T.Doctor, T.coacher FROM tb_Team AS T INNER JOIN tb_Group AS G "
         "ON G.gID = T.gID WHERE G.GgID = ? AND G.gID > 0 AND T.tID IN (" + in + ") ORDER BY T.tID",
         QList<qint64>{target.GgID} + teams},
        {"SELECT athID, tID, name, sex, birth, aNo, Remark FROM tb_Ath WHERE tID IN (" + in + ") ORDER BY tID, sex, athID", teams},
        {"SELECT S.athID, S.gID, S.eventID, S.eTeam FROM tb_Sign AS S INNER JOIN tb_Ath AS A ON A.athID = S.athID "
         "WHERE A.tID IN (" + in + ") ORDER BY S.athID, S.gID, S.eventID",
         teams},
        {"SELECT DISTINCT R.athID FROM tb_Result AS R INNER JOIN tb_Ath AS A ON A.athID = R.athID WHERE A.tID IN (" + in + ")",
         teams},
    };
    for (const auto &[sql, numbers] : statements)
        if (!db.rows(sql, numbers))
            return failWith(error, QStringLiteral("%1: %2").arg(QString::fromUtf8(sql), db.errorText()));
    return true;
}

// The program's work of the phase on the file, on a connection opened beforehand as the meet
// session's is: the grid of the family, then the unit in it. Its milliseconds.
std::optional<double> gridAndUnit(const QString &path, const EntriesTarget &target, int run, QString *error)
{
    const QString connection = QStringLiteral("entriesbench-%1").arg(run);
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        AppContext ctx;
        SignSheet sheet(da, ctx);
        ms = bench::timeMs([&] {
            return sheet.chooseGroup(target.GgID, SignGridMode::Entry, error) && sheet.LoadTeamEntries(target.unit, error);
        });
        if (ms && sheet.grid().rows() <= 1) {
            failWith(error, QStringLiteral("the family %1 left the grid empty").arg(target.family));
            ms.reset();
        }
    }
    closeMeetConnection(connection);
    return ms;
}

// The numbering the phase applies: the list of every named athlete and its numbers 1, 2, ...
bool bibNumberingOf(const QString &path, QList<std::pair<qint64, qint64>> &idToNumber, QString *error)
{
    const QString connection = QStringLiteral("entriesbench-bib-list");
    bool ok = false;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (db.isOpen()) {
            DataAccess da(db);
            BibNumbering numbering(da);
            const auto rows = numbering.loadList();
            if (!rows) {
                failWith(error, numbering.lastError().text());
            } else {
                idToNumber.clear();
                for (int i = 0; i < rows->size(); ++i)
                    idToNumber.append({rows->at(i).athID, i + 1});
                ok = !idToNumber.isEmpty() || failWith(error, QStringLiteral("the meet lists no athlete"));
            }
        }
    }
    closeMeetConnection(connection);
    return ok;
}

// The program's renumbering on a copy, on a connection opened beforehand as the meet session's is.
std::optional<double> bibRenumbering(const QString &path, const QList<std::pair<qint64, qint64>> &idToNumber, int run,
                                     QString *error)
{
    const QString connection = QStringLiteral("entriesbench-bib-%1").arg(run);
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        BibNumbering numbering(da);
        // The heats are drawn: the numbering asks first, naming the bibs that change, and the
        // operator agrees.
        {
            const bench::AgreeToQuestions agree;
            ms = bench::timeMs([&] { return numbering.ApplyNewNumbers(idToNumber); });
        }
        if (!ms)
            failWith(error, numbering.lastError().text());
        else if (queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID BETWEEN 1 AND ?"),
                             SqlBinds::positional({qint64(idToNumber.size())}))
                 != qint64(idToNumber.size())) {
            failWith(error, QStringLiteral("the renumbering left other ids"));
            ms.reset();
        }
    }
    closeMeetConnection(connection);
    return ms;
}

// The program's numbering by ranges on a copy: the blocks laid out first (not timed), then the
// athletes numbered inside them.
std::optional<double> rangeRenumbering(const QString &path, int run, int *athletes, QString *error)
{
    const QString connection = QStringLiteral("entriesbench-ranges-%1").arg(run);
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        BibRanges ranges(da);
        const auto units = ranges.CountTeamSexes() ? ranges.LoadTeamRanges(0) : std::nullopt;
        if (!units) {
            failWith(error, ranges.lastError().text());
            return std::nullopt;
        }
        const BibRangeLayout layout = layOutBibRanges(*units, 1, 6, BibAllocation::ByEntrants, 0, false);
        if (layout.kind != BibRangeLayout::Ok) {
            failWith(error, QStringLiteral("the large meet's units do not fit six digits"));
            return std::nullopt;
        }
        {
            const bench::AgreeToQuestions agree;
            ms = bench::timeMs([&] { return ranges.NumberByRanges(layout.units); });
        }
        if (!ms)
            failWith(error, ranges.lastError().text());
        *athletes = int(queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID BETWEEN 1 AND 999999")).value_or(0));
    }
    closeMeetConnection(connection);
    return ms;
}


// The blank workbooks' cells, written by libxlsxwriter alone into folder: the same texts and
// numbers in the same places, and the form's empty cells, which a workbook stores only with a
// format (a border, as the form's have); nothing else. Its milliseconds.
std::optional<double> plainBlankWorkbooks(const QList<SignBookLayout> &layouts, const QString &folder, QString *error)
{
    return bench::timeMs([&] {
        const QByteArray tmp = QFile::encodeName(folder);
        for (const SignBookLayout &L : layouts) {
            lxw_workbook_options options = {};
            options.tmpdir = const_cast<char *>(tmp.constData());
            const QByteArray path = QFile::encodeName(folder + QStringLiteral("/") + signBookFileName(L.groupName));
            lxw_workbook *book = workbook_new_opt(path.constData(), &options);
            if (!book)
                return failWith(error, QStringLiteral("libxlsxwriter cannot create %1").arg(QString::fromUtf8(path)));
            lxw_format *box = workbook_add_format(book);
            format_set_border(box, LXW_BORDER_THIN);
            lxw_worksheet *info = workbook_add_worksheet(book, "操作说明");
            for (int r = 0; r < 17; ++r)
                worksheet_write_string(info, lxw_row_t(r), 0, "报名须知", nullptr);
            lxw_worksheet *ws = workbook_add_worksheet(book, (L.groupName + QStringLiteral("报名表")).toUtf8().constData());
            const auto put = [&](int row, int column, const QString &text) {
                worksheet_write_string(ws, lxw_row_t(row - 1), lxw_col_t(column - 1), text.toUtf8().constData(), nullptr);
            };
            for (int r = 1; r <= 4; ++r) {
                put(r, 1, QStringLiteral("单位"));
                put(r, 8, QStringLiteral("备注"));
            }
            for (int c = 1; c <= L.remarkColumn(); ++c)
                put(5, c, c >= 8 && c < L.remarkColumn() ? L.eventTitles.at(c - 8) : QStringLiteral("标题"));
            int row = SignBookFirstBlockRow;
            int helper = SignBookCol::LastHelper;
            for (const SignBookBlock &b : L.blocks) {
                // Each row: label, number or "团体", and a blank for every other cell of the form.
                const int rows = (b.hasTeamRow() ? 1 : 0) + b.athleteRows;
                for (int i = 0; i < rows; ++i, ++row) {
                    put(row, 1, b.label);
                    if (b.hasTeamRow() && i == 0)
                        put(row, 3, QStringLiteral("团体"));
                    else
                        worksheet_write_number(ws, lxw_row_t(row - 1), 1, i, nullptr);
                    for (int c = 3; c <= L.remarkColumn(); ++c)
                        worksheet_write_blank(ws, lxw_row_t(row - 1), lxw_col_t(c - 1), box);
                }
                if (!b.limitsText.isEmpty()) {
                    put(3, helper, b.label);
                    put(4, helper--, b.limitsText);
                }
            }
            for (int i = 0; i < L.units.size(); ++i)
                put(1, SignBookCol::LastHelper - i, L.units.at(i));
            if (workbook_close(book) != LXW_NO_ERROR)
                return failWith(error, QStringLiteral("libxlsxwriter cannot write %1").arg(QString::fromUtf8(path)));
        }
        const int fd = ::open(tmp.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool flushed = fd >= 0 && ::syncfs(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        return flushed || failWith(error, QStringLiteral("cannot flush %1").arg(folder));
    });
}

// The program's blank workbooks of every main group, written into appFolder. Its milliseconds.
std::optional<double> blankWorkbooks(const QString &path, const QString &appFolder, int run, QString *error)
{
    const QString connection = QStringLiteral("entriesbench-books-%1").arg(run);
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        SignBookCommon common;
        common.meetName = QStringLiteral("entriesbench");
        common.deadline = QDate(2025, 3, 8);
        common.notice = {QStringLiteral("报名须知")};
        common.sheetKey = QStringLiteral("bench");
        ms = bench::timeMs([&] {
            return CreateBlankSignBooks(da, appFolder, common, error).has_value();
        });
    }
    closeMeetConnection(connection);
    return ms;
}

// The layouts of the meet's workbooks and how many rows they hold.
std::optional<QList<SignBookLayout>> blankWorkbookLayouts(const QString &path, QString *error)
{
    const QString connection = QStringLiteral("entriesbench-layouts");
    std::optional<QList<SignBookLayout>> layouts;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        layouts = readSignBookLayouts(da, error);
    }
    closeMeetConnection(connection);
    return layouts;
}

// Writes the workbooks into folder, each unit's athletes and entries in its blocks, less what
// would break the meet's limits (each workbook is written, checked as the import checks it, and
// written again without what it must leave out).
bool writeReturnedBooks(const QString &path, const QList<SignBookLayout> &layouts, const QString &folder, ReturnedBooks &books,
                        QString *error)
{
    PlainDb db(path);
    const auto athletes = db.rows("SELECT athID, tID, IFNULL(name, ''), IFNULL(sex, ''), IFNULL(birth, ''), IFNULL(aNo, '') "
                                  "FROM tb_Ath ORDER BY athID");
    const auto entries = db.rows("SELECT athID, gID, eventID FROM tb_Sign ORDER BY athID, gID, eventID");
    const auto events = db.rows("SELECT E.gID, E.eventID, ev.event FROM tb_Event E JOIN tb_JBevent J ON J.eventID = E.eventID "
                                "JOIN tb_evID ev ON ev.evID = J.evID");
    if (!athletes || !entries || !events)
        return failWith(error, db.errorText());
    QHash<QString, QString> eventName; // "gID|eventID"
    for (const QStringList &e : *events)
        eventName.insert(e.at(0) + QLatin1Char('|') + e.at(1), e.at(2));
    QHash<QString, QList<std::pair<int, int>>> entriesOf; // athID -> its entries
    for (const QStringList &e : *entries)
        entriesOf[e.at(0)].append({e.at(1).toInt(), e.at(2).toInt()});
    QHash<QString, QList<QStringList>> athletesOf; // "tID|sex"
    for (const QStringList &a : *athletes)
        athletesOf[a.at(1) + QLatin1Char('|') + a.at(3)].append(a);
    const auto teams = db.rows("SELECT gID, tID, tName FROM tb_Team WHERE gID > 0 ORDER BY tID");
    if (!teams)
        return failWith(error, db.errorText());

    // The unit's fill; with books, its rows are also counted there.
    const auto fillUnit = [&](const SignBookLayout &L, int number, const LeftOut &out, SignBookFill &fill, ReturnedBooks *books) {
        for (const SignBookBlock &b : L.blocks) {
            const QString key = QString::number(b.gID * 1000 + number) + QLatin1Char('|') + b.sex;
            int row = 0;
            for (const QStringList &a : athletesOf.value(key)) {
                const bool team = a.at(0).toLongLong() < 0;
                if (team != a.at(2).isEmpty())
                    continue;
                const QString who = team ? QString() : b.label + QLatin1Char('|') + QString::number(row++);
                if (!team && out.athletes.contains(who))
                    continue;
                QList<std::pair<int, int>> kept;
                QStringList titles;
                for (const auto &[gID, eventID] : entriesOf.value(a.at(0))) {
                    const QString title = eventName.value(QString::number(gID) + QLatin1Char('|') + QString::number(eventID));
                    if (team || !out.entries.contains(who + QLatin1Char('|') + title)) {
                        kept.append({gID, eventID});
                        titles.append(title);
                    }
                }
                if (team) {
                    fill.teamEvents[b.label] += titles;
                } else {
                    SignBookFillRow row;
                    row.name = nameWithoutMarks(a.at(2));
                    row.test = a.at(2).endsWith(TestEntrantMark);
                    row.special = a.at(2).endsWith(SpecialRecruitMark);
                    row.birth = a.at(4);
                    row.aNo = a.at(5);
                    row.events = titles;
                    fill.athletes[b.label].append(row);
                }
                if (!books)
                    continue;
                const int index = int(books->athletes.size());
                books->athletes.append({b.gID * 1000 + number, a.at(2), a.at(3), a.at(4), a.at(5)});
                for (const auto &[gID, eventID] : kept)
                    books->entries.append({index, gID, eventID});
            }
        }
    };

    const QString connection = QStringLiteral("entriesbench-returned");
    bool ok = true;
    {
        QSqlDatabase meetDb = openMeetConnection(path, connection, error);
        if (!meetDb.isOpen())
            return false;
        DataAccess da(meetDb);
        for (qsizetype l = 0; ok && l < layouts.size(); ++l) {
            const SignBookLayout &L = layouts.at(l);
            const auto family = readSignBookFamily(da, L.GgID, error);
            if (!family) {
                ok = false;
                break;
            }
            for (const QStringList &t : *teams) {
                if (t.at(0).toInt() != L.GgID)
                    continue;
                const int number = t.at(1).toInt() % 1000;
                const QString file = folder + QLatin1Char('/') + L.groupName + QLatin1Char('_') + t.at(2) + QStringLiteral("_报名表.xlsx");
                SignBookFill whole;
                whole.unit = t.at(2);
                fillUnit(L, number, {}, whole, nullptr);
                LeftOut out;
                ok = writeFilledSignBook(file, L, whole, error) && limitsLeftOut(file, *family, out, error);
                if (!ok)
                    break;
                SignBookFill fill;
                fill.unit = t.at(2);
                fillUnit(L, number, out, fill, &books);
                ok = writeFilledSignBook(file, L, fill, error);
                if (!ok)
                    break;
                books.files.append(file);
            }
        }
    }
    closeMeetConnection(connection);
    return ok;
}

// The import of every returned workbook into the meet at path, its list read beforehand. Its
// milliseconds; *imported counts the files imported.
std::optional<double> importReturnedBooks(const QString &path, const QString &appFolder, int run, int *imported, QString *error)
{
    const QString connection = QStringLiteral("entriesbench-import-%1").arg(run);
    std::optional<double> ms;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return std::nullopt;
        DataAccess da(db);
        AppContext ctx;
        ctx.setAppPath(appFolder);
        MD5 md5;
        const QString folder = signBookFolder(appFolder);
        const auto meet = SignBookMeet::load(da, error);
        SignBookList list;
        if (!meet || !list.ListSignBooks(folder, *meet, md5, error))
            return std::nullopt;
        list.select(SignBookFilter::All, SignBookSelection::SelectAll);
        // The meet has results: each unit's workbook asks before it deletes them, and the
        // operator agrees (every other box keeps its default).
        {
            const bench::AgreeToQuestions agree;
            ms = bench::timeMs([&] {
                SignBookImport(da, ctx, md5, folder).ImportSignBooks(list, SignBookFilter::All);
                return true;
            });
        }
        *imported = list.counts().imported;
    }
    closeMeetConnection(connection);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Phases of a few milliseconds: more runs than the session's for a steady median.
    const bench::CommandLine line = bench::parseCommandLine(app, QStringLiteral("Times the entries' work on a large meet."), 31);
    const int runs = line.runs;

    // No screen: a box the program would show is answered with its default (the import's
    // question whether to delete athletes with results excepted); the first one is written out.
    const std::shared_ptr<int> boxes = bench::answerBoxesByDefault(QStringLiteral("entriesbench"));
    const std::unique_ptr<QTemporaryDir> folder = bench::benchFolder(QStringLiteral("entriesbench"), line.keep);
    if (!folder)
        return 1;
    QTemporaryDir &work = *folder;
    const largemeet::Options options = largemeet::benchOptions(line.seed, line.tiny);
    const QString meet = work.filePath(QStringLiteral("large.db"));
    QString error;
    EntriesTarget target;
    const auto built = bench::timeMs([&] {
        return largemeet::buildLargeMeetDatabase(meet, QStringLiteral("entriesbench"), options, &error)
               && findTarget(meet, target, &error);
    });
    if (!built) {
        std::fprintf(stderr, "entriesbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::fprintf(stderr, "entriesbench: meet written in %.1f s under %s\n", *built / 1000, qUtf8Printable(work.path()));

    QList<bench::Phase> phases = {
        {QStringLiteral("entry grid and unit"), QStringLiteral("the same rows read by one bare SQL pass"), 3.0, {}, {}},
        {QStringLiteral("bib numbers: every athlete renumbered"),
         QStringLiteral("the same ids parked and set by two bare UPDATE statements"), 3.0, {}, {}},
        {QStringLiteral("bib numbers by unit ranges"),
         QStringLiteral("every id parked and set by two bare UPDATE statements (as above)"), 3.0, {}, {}},
        {QStringLiteral("blank workbooks"), QStringLiteral("the same cells written by libxlsxwriter alone, one disk flush"), 3.0, {}, {}},
        {QStringLiteral("returned workbooks imported"),
         QStringLiteral("the reader alone over the same files, the units' old rows deleted and the same rows inserted bare"), 3.0, {}, {}},
    };
    const auto layouts = blankWorkbookLayouts(meet, &error);
    if (!layouts) {
        std::fprintf(stderr, "entriesbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    int workbookRows = 0;
    for (const SignBookLayout &L : *layouts)
        workbookRows += L.blockRows();
    int rangeAthletes = 0;
    QList<std::pair<qint64, qint64>> idToNumber;
    if (!bibNumberingOf(meet, idToNumber, &error)) {
        std::fprintf(stderr, "entriesbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    const QString bareCopy = work.filePath(QStringLiteral("bare.db"));
    const QString copy = work.filePath(QStringLiteral("run.db"));
    // The returned workbooks, written once into a program folder of their own.
    const QString returnedApp = work.filePath(QStringLiteral("returned"));
    ReturnedBooks returned;
    if (!QDir().mkpath(signBookFolder(returnedApp)) || !writeReturnedBooks(meet, *layouts, signBookFolder(returnedApp), returned, &error)) {
        std::fprintf(stderr, "entriesbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    int importedBooks = 0;
    // The first run is not counted: it brings the file into the cache.
    for (int i = 0; i <= runs; ++i) {
        QFile::remove(copy);
        if (!QFile::copy(meet, copy)) {
            std::fprintf(stderr, "entriesbench: cannot copy %s\n", qUtf8Printable(meet));
            return 1;
        }
        std::optional<double> limit;
        {
            PlainDb plain(copy);
            limit = bench::timeMs([&] { return plainReadOfGridAndUnit(plain, target, &error); });
        }
        const auto ms = limit ? gridAndUnit(copy, target, i, &error) : std::nullopt;
        if (!ms) {
            std::fprintf(stderr, "entriesbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        if (i > 0) {
            phases[0].record(*ms, *limit);
        }
        // The workbooks: each run into folders of its own, made fresh.
        const QString plainFolder = work.filePath(QStringLiteral("plain-%1").arg(i));
        const QString appFolder = work.filePath(QStringLiteral("app-%1").arg(i));
        if (!QDir().mkpath(plainFolder) || !QDir().mkpath(appFolder)) {
            std::fprintf(stderr, "entriesbench: cannot make the workbook folders\n");
            return 1;
        }
        const auto booksLimit = plainBlankWorkbooks(*layouts, plainFolder, &error);
        const auto books = booksLimit ? blankWorkbooks(copy, appFolder, i, &error) : std::nullopt;
        if (!books) {
            std::fprintf(stderr, "entriesbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        QDir(plainFolder).removeRecursively();
        QDir(appFolder).removeRecursively();
        if (i > 0) {
            phases[3].record(*books, *booksLimit);
        }

        // The renumbering writes: each side works on a fresh copy of its own.
        QFile::remove(copy);
        QFile::remove(bareCopy);
        if (!QFile::copy(meet, copy) || !QFile::copy(meet, bareCopy)) {
            std::fprintf(stderr, "entriesbench: cannot copy %s\n", qUtf8Printable(meet));
            return 1;
        }
        const auto bare = bareRenumbering(bareCopy, idToNumber, &error);
        const auto bib = bare ? bibRenumbering(copy, idToNumber, i, &error) : std::nullopt;
        if (!bib) {
            std::fprintf(stderr, "entriesbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        if (i > 0) {
            phases[1].record(*bib, *bare);
        }
        QFile::remove(copy);
        if (!QFile::copy(meet, copy)) {
            std::fprintf(stderr, "entriesbench: cannot copy %s\n", qUtf8Printable(meet));
            return 1;
        }
        const auto byRanges = rangeRenumbering(copy, i, &rangeAthletes, &error);
        if (!byRanges) {
            std::fprintf(stderr, "entriesbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        if (i > 0) {
            phases[2].record(*byRanges, *bare);
        }

        // The returned workbooks: each side on a fresh copy of its own.
        QFile::remove(copy);
        QFile::remove(bareCopy);
        if (!QFile::copy(meet, copy) || !QFile::copy(meet, bareCopy)) {
            std::fprintf(stderr, "entriesbench: cannot copy %s\n", qUtf8Printable(meet));
            return 1;
        }
        const auto importLimit = plainImport(bareCopy, returned, &error);
        const auto import = importLimit ? importReturnedBooks(copy, returnedApp, i, &importedBooks, &error) : std::nullopt;
        if (!import) {
            std::fprintf(stderr, "entriesbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        // Every file keeps within the limits: a file refused would time a box, not an import.
        if (importedBooks != int(returned.files.size())) {
            std::fprintf(stderr, "entriesbench: only %d of %lld returned workbooks were imported\n", importedBooks,
                         qint64(returned.files.size()));
            return 1;
        }
        if (i > 0) {
            phases[4].record(*import, *importLimit);
        }
    }
    std::printf("Entries, median of %d runs after one warm-up (ms); ratio = median / limit, both measured in the same "
                "runs on the same file\n\n",
                runs);
    const QString title = QStringLiteral("large meet: family %1 (%2 groups, %3 events), unit %4 (%5 athletes, %6 entries); "
                                         "%7 athletes renumbered, %8 by unit ranges")
                              .arg(target.family)
                              .arg(target.groups)
                              .arg(target.events)
                              .arg(target.unit)
                              .arg(target.athletes)
                              .arg(target.entries)
                              .arg(idToNumber.size())
                              .arg(rangeAthletes);
    std::printf("%s\n", qUtf8Printable(bench::phaseTable(title, phases)));
    std::printf("blank workbooks: %lld main groups, %d block rows in all\n", qint64(layouts->size()), workbookRows);
    std::printf("returned workbooks: %lld files (%d imported), %lld athlete rows, %lld entries\n", qint64(returned.files.size()),
                importedBooks, qint64(returned.athletes.size()), qint64(returned.entries.size()));
    if (*boxes > 0)
        std::printf("(%d boxes answered by their default button)\n", *boxes);
    return 0;
}
