// windowsbench: the work windows on the large meet as a whole meet day leaves it, offscreen.
//   windowsbench [--runs N] [--seed S] [--tiny] [--keep]
// Each row is the median of its runs after one warm-up:
//   an opening: from the window's constructor to its first complete paint, the event loop
//   drained (its posted events, zero timers and paint events handled); target 150 ms;
//   an action: from the click or key to the same drained loop; target one frame, 16 ms.
// The ratio is the median over the target's milliseconds, so a row within its target shows a
// ratio of at most 1. The meet day runs once first, not timed; the windows then work on the
// meet it left, in one session on one connection as the program's. Result entry types, ranks
// and finishes in two heats: a finished heat of a round of several heats, whose all-heats view
// stands finished on its places, and a heat of the largest round of the meet. The heat window's
// grouping comes last: it regroups a round that had its results.
// Everything lies in a temporary folder of its own, removed at the end (unless --keep).
#include "barepasses.h"
#include "benchkit.h"
#include "largemeet.h"
#include "meetday.h"

#include "app/mainwindowload.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "entries/ui/entrieswindows.h"
#include "entries/ui/frmhm.h"
#include "entries/ui/frmsignup.h"
#include "entries/ui/frmteam.h"
#include "meetdb/connection.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "results/ranking.h"
#include "results/resultentry.h"
#include "results/ui/frmcjlr.h"
#include "results/ui/frmsqtszr.h"
#include "results/ui/resultswindows.h"
#include "scheduling/ui/frmfz.h"
#include "scheduling/ui/frmjxtj.h"
#include "scheduling/ui/frmrc.h"
#include "scheduling/ui/frmsc.h"
#include "scheduling/ui/schedulingwindows.h"
#include "setup/subevents.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <QtTest/QTest>
#include <cstdio>
#include <memory>

namespace {

constexpr double kOpeningMs = 150;
constexpr double kActionMs = 16;

// Lets the event loop run until what the last step posted is done: its events, its zero timers
// and the paint they ask for, twice over for what those post in turn.
void drainEvents()
{
    for (int pass = 0; pass < 2; ++pass) {
        bool reached = false;
        QTimer::singleShot(0, qApp, [&reached] { reached = true; });
        while (!reached)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// The entry form's caller: a window of its own that the form hides and shows again.
class BenchSignUpCaller : public SignUpCaller {
public:
    QWidget *signUpCallerWindow() override { return &m_window; }
    void signUpUnitsChanged() override {}

private:
    QWidget m_window;
};

// A row of the table: its runs against its target's milliseconds.
bench::Phase windowRow(const QString &name, double targetMs)
{
    return bench::Phase{name, QStringLiteral("%1 ms").arg(targetMs), 1.0, {}, {}};
}

// The meet day on the meet at path, every phase to the team totals, nothing timed.
bool runMeetDay(const QString &path, const QString &appPath, quint32 seed, QString *error)
{
    const QString connection = QStringLiteral("windowsbench-day");
    bool ok = false;
    {
        QSqlDatabase db = openMeetConnection(path, connection, error);
        if (!db.isOpen())
            return false;
        DataAccess da(db);
        AppContext ctx;
        ctx.setAppPath(appPath);
        meetday::MeetDay day(da, ctx, seed);
        ok = day.setup(error) && day.entries(error) && day.bibs(error) && day.rounds(error) && day.results(error)
             && day.totals(error);
    }
    closeMeetConnection(connection);
    return ok;
}

// What the windows are opened with, as the main window leaves it for them.
struct Session {
    AppContext ctx;
    EntriesWindowContext entries;
    SchedulingWindowContext scheduling;
    ResultsWindowContext results;
};

// A query's first row, each field as text; empty without a row.
QStringList firstRow(DataAccess &da, const QString &sql)
{
    const auto rs = da.OpenRs(sql);
    QStringList row;
    if (rs && !rs->Eof())
        for (int i = 0; i < rs->fieldCount(); ++i)
            row << rs->text(i);
    return row;
}

} // namespace

int main(int argc, char *argv[])
{
    // Offscreen unless a display is asked for: the windows paint into memory as on screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::CommandLine line = bench::parseCommandLine(app, QStringLiteral("Times the work windows on a large meet."), 7);
    const std::shared_ptr<int> boxes = bench::answerBoxesByDefault(QStringLiteral("windowsbench"));
    const std::unique_ptr<QTemporaryDir> folder = bench::benchFolder(QStringLiteral("windowsbench"), line.keep);
    if (!folder)
        return 1;
    QTemporaryDir &work = *folder;
    const largemeet::Options options = largemeet::benchOptions(line.seed, line.tiny);
    const QString meet = work.filePath(QStringLiteral("large.db"));
    const QString appPath = work.filePath(QStringLiteral("app"));
    QString error;
    const auto built = bench::timeMs([&] {
        return largemeet::buildLargeMeetDatabase(meet, QStringLiteral("windowsbench"), options, &error)
               && bench::meetDayBefore(meet, &error) && QDir().mkpath(appPath) && runMeetDay(meet, appPath, line.seed, &error);
    });
    if (!built) {
        std::fprintf(stderr, "windowsbench: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::fprintf(stderr, "windowsbench: meet written and its day run in %.1f s under %s\n", *built / 1000, qUtf8Printable(work.path()));

    QList<bench::Phase> rows;
    QList<bench::Phase> actionRows;
    const QString connection = QStringLiteral("windowsbench");
    {
        QSqlDatabase db = openMeetConnection(meet, connection, &error);
        if (!db.isOpen()) {
            std::fprintf(stderr, "windowsbench: %s\n", qUtf8Printable(error));
            return 1;
        }
        DataAccess da(db);
        Session s;
        s.ctx.setAppPath(appPath);
        MainWindowLoad(s.ctx, da).run(QDateTime::currentDateTime(), {});
        OpenSubEventNames(&da, true);
        s.entries.ctx = &s.ctx;
        s.scheduling.ctx = &s.ctx;
        s.results.ctx = &s.ctx;
        s.results.now = [] { return QDateTime::currentDateTime(); };

        // The unit with the most athletes, by the name of its main group.
        const QStringList biggest = firstRow(
            da, QStringLiteral("SELECT (SELECT gName FROM tb_Group WHERE gID = G.GgID), T.tName FROM tb_Ath A"
                               " JOIN tb_Team T ON T.tID = A.tID JOIN tb_Group G ON G.gID = T.gID WHERE A.athID > 0"
                               " GROUP BY G.GgID, T.tID % 1000 ORDER BY count(*) DESC LIMIT 1"));
        BenchSignUpCaller caller;

        // Each opening: the window built and shown, the loop drained; then closed, not timed.
        const auto opening = [&](const QString &name, const std::function<QWidget *()> &make,
                                 const std::function<void(QWidget &)> &actions = {}) {
            bench::Phase row = windowRow(QStringLiteral("open ") + name, kOpeningMs);
            for (int run = 0; run <= line.runs; ++run) {
                std::unique_ptr<QWidget> w;
                const auto ms = bench::timeMs([&] {
                    w.reset(make());
                    if (!w)
                        return false;
                    w->show();
                    drainEvents();
                    return true;
                });
                if (!ms) {
                    std::fprintf(stderr, "windowsbench: %s did not open\n", qUtf8Printable(name));
                    return;
                }
                if (run > 0)
                    row.record(*ms, kOpeningMs);
                if (run == line.runs && actions)
                    actions(*w);
                w->close();
                drainEvents();
            }
            rows << row;
        };
        // An action timed runs + 1 times, the first not counted.
        const auto action = [&](const QString &name, const std::function<bool(int run)> &step) {
            bench::Phase row = windowRow(name, kActionMs);
            const int boxesBefore = *boxes;
            for (int run = 0; run <= line.runs; ++run) {
                const auto ms = bench::timeMs([&] {
                    if (!step(run))
                        return false;
                    drainEvents();
                    return true;
                });
                if (!ms) {
                    std::fprintf(stderr, "windowsbench: %s could not be done\n", qUtf8Printable(name));
                    return;
                }
                if (run > 0)
                    row.record(*ms, kActionMs);
            }
            // An action answered by a box did not do what its row names.
            if (*boxes > boxesBefore)
                std::fprintf(stderr, "windowsbench: %s: %d boxes answered by their default button\n", qUtf8Printable(name),
                             *boxes - boxesBefore);
            actionRows << row;
        };

        // The row of the heat result entry types in: by its athlete, its result and a result
        // one step off that no row of the heat holds, typed alternately.
        struct TypedRow {
            qint64 athID = 0;
            QString result, other;
        };
        // A row of the heat shown whose result came without details (typing over details asks
        // first); none when the heat holds tied places (finishing would ask about them) or
        // "综合" is shown.
        const auto typeableRow = [](frmCJLR &entry) {
            const HeatSheet *sheet = entry.entry().sheet();
            if (!sheet || sheet->view().allHeats() || CheckTies(*sheet).any())
                return TypedRow{};
            QSet<QString> held;
            for (const HeatRow &h : sheet->rows())
                held.insert(h.result);
            const GridModel &grid = entry.fgCJ()->model();
            for (int r = grid.fixedRows(); r < grid.rows(); ++r) {
                const HeatRow *h = sheet->row(grid.rowData(r).toLongLong());
                if (!h || !h->Aff.isEmpty() || h->result.isEmpty() || !h->result.back().isDigit())
                    continue;
                for (int step = 1; step < 10; ++step) {
                    QString off = h->result;
                    off.back() = QChar(u'0' + (off.back().digitValue() + step) % 10);
                    if (!held.contains(off))
                        return TypedRow{h->athID, h->result, off};
                }
            }
            return TypedRow{};
        };
        // Such a row in the heat shown, or else in the first heat of the round shown that has one.
        const auto typeableHeat = [&](frmCJLR &entry) {
            TypedRow found = typeableRow(entry);
            for (int j = 0; !found.athID && j < entry.cpXZ()->ListCount(); ++j) {
                entry.cpXZ()->setListIndex(j);
                found = typeableRow(entry);
            }
            return found;
        };
        // Typing, ranking and finishing in the heat shown, each row of the table named after it.
        const auto heatActions = [&](frmCJLR &entry, const QString &heat, const TypedRow &typed) {
            drainEvents();
            GridView &grid = *entry.fgCJ();
            // The row's result typed in its cell and Enter pressed.
            const auto type = [&](int run) {
                const int row = typed.athID ? grid.model().findRowByData(typed.athID, grid.model().fixedRows()) : -1;
                if (row < 0 || !grid.startEdit(row, frmCJLR::ColResult) || !grid.lineEditor())
                    return false;
                grid.setEditText(run % 2 ? typed.result : typed.other);
                QTest::keyClick(grid.lineEditor(), Qt::Key_Return);
                return true;
            };
            const QString prefix = QStringLiteral("result entry, ") + heat + QStringLiteral(": ");
            action(prefix + QStringLiteral("typing a result and Enter"), type);
            action(prefix + QStringLiteral("ranking the heat"), [&](int) {
                entry.cmdSort()->click();
                return true;
            });
            // Finishing an unchanged heat does nothing: a result is typed first, and the row
            // times both, as an operator correcting a finished heat does them.
            action(prefix + QStringLiteral("finishing the heat, a result typed first"), [&](int run) {
                if (!type(run))
                    return false;
                drainEvents();
                entry.cmdSub()->click();
                return true;
            });
        };
        // The rounds of the meet up to their finals with a result typed from the sheets, the
        // largest (the most rows) first: each key and kind.
        QList<QStringList> largest;
        if (const auto rs = da.OpenRs(QStringLiteral(
                "SELECT R.gID * 1000000 + R.eventID * 100 + R.roundID, ev.TF FROM tb_Result R"
                " JOIN tb_JBevent J ON J.eventID = R.eventID JOIN tb_evID ev ON ev.evID = J.evID"
                " WHERE R.roundID <= 6 GROUP BY R.gID, R.eventID, R.roundID"
                " HAVING sum(IFNULL(R.Aff, '') = '' AND R.result GLOB '*[0-9]') > 0"
                " ORDER BY count(*) DESC, R.gID, R.eventID, R.roundID")))
            for (; !rs->Eof(); rs->MoveNext())
                largest << QStringList{rs->text(0), rs->text(1)};

        opening(QStringLiteral("the team list (frmTeam)"), [&] { return new frmTeam(s.ctx, da, s.entries); });
        opening(QStringLiteral("the entry form of the biggest unit (frmSignUp)"), [&]() -> QWidget * {
            return biggest.size() == 2 ? new frmSignUp(s.ctx, da, nullptr, &caller, biggest[0], biggest[1]) : nullptr;
        });
        opening(QStringLiteral("the bib window (frmHM)"), [&] { return new frmHM(s.ctx, da, s.entries); });
        opening(QStringLiteral("the rounds window (frmSC)"), [&] { return new frmSC(s.ctx, da, s.scheduling); });
        opening(QStringLiteral("the timetable (frmRC)"), [&] { return new frmRC(s.ctx, da, s.scheduling); },
                [&](QWidget &w) {
                    // The unit with the most rows, a row far down it.
                    auto &rc = static_cast<frmRC &>(w);
                    GridView *grid = nullptr;
                    for (int n = 0; n < rc.unitGridCount(); ++n)
                        if (!grid || rc.fgA(n)->model().rows() > grid->model().rows())
                            grid = rc.fgA(n);
                    action(QStringLiteral("a click on a timetable row"), [&](int run) {
                        if (!grid || grid->model().rows() < 3)
                            return false;
                        const int row = grid->model().rows() - 1 - run % 2;
                        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(row, 1).center());
                        return true;
                    });
                });
        opening(QStringLiteral("the clash statistics (frmJXTJ)"), [&] { return new frmJXTJ(s.ctx, da, s.scheduling); });
        opening(QStringLiteral("result entry (frmCJLR)"), [&] { return new frmCJLR(s.ctx, da, s.results); },
                [&](QWidget &w) {
                    auto &entry = static_cast<frmCJLR &>(w);
                    // The finished heats: the day left none unfinished.
                    entry.optCJ(int(ListFilter::Finished))->click();
                    drainEvents();
                    action(QStringLiteral("result entry: switching the round"), [&](int run) {
                        if (entry.cpXM()->ListCount() < 2)
                            return false;
                        entry.cpXM()->setListIndex(run % 2);
                        return true;
                    });
                    // A round of several heats for the heats and the typing.
                    for (int i = 0; i < entry.cpXM()->ListCount() && entry.cpXZ()->ListCount() < 3; ++i)
                        entry.cpXM()->setListIndex(i);
                    drainEvents();
                    action(QStringLiteral("result entry: switching the heat"), [&](int run) {
                        if (entry.cpXZ()->ListCount() < 2)
                            return false;
                        entry.cpXZ()->setListIndex(run % 2);
                        return true;
                    });
                    // The heat the switching left shown, or else the first heat with a row to
                    // type of the list's rounds of several heats: finished, its round's
                    // all-heats view finished with it.
                    TypedRow typed = typeableHeat(entry);
                    for (int i = 0; !typed.athID && i < entry.cpXM()->ListCount(); ++i) {
                        entry.cpXM()->setListIndex(i);
                        if (entry.cpXZ()->ListCount() >= 3)
                            typed = typeableHeat(entry);
                    }
                    heatActions(entry, QStringLiteral("a finished heat of a round of several heats"), typed);
                    // A heat of the largest round of the meet that has a row to type, from the
                    // list of every unit.
                    for (int i = 0; i < entry.cpRQ()->ListCount(); ++i)
                        if (entry.cpRQ()->ItemData(i) == AllUnitsID)
                            entry.cpRQ()->setListIndex(i);
                    typed = TypedRow{};
                    for (int k = 0; k < largest.size() && !typed.athID; ++k) {
                        entry.cpTF()->setListIndex(largest.at(k).at(1) == QStringLiteral("田赛") ? 1 : 0);
                        bool shown = false;
                        for (int i = 0; i < entry.cpXM()->ListCount() && !shown; ++i) {
                            shown = entry.cpXM()->ItemData(i) == largest.at(k).at(0).toInt();
                            if (shown)
                                entry.cpXM()->setListIndex(i);
                        }
                        if (shown)
                            typed = typeableHeat(entry);
                    }
                    heatActions(entry, QStringLiteral("a heat of the largest round"), typed);
                });
        opening(QStringLiteral("the sheets chooser (frmSQTSZR)"),
                [&] { return new frmSQTSZR(s.ctx, da, s.results, SheetMode::RecordSheets); });
        opening(QStringLiteral("the heat window (frmFZ)"), [&] { return new frmFZ(s.ctx, da, s.scheduling, HeatWindowHandOver{}); },
                [&](QWidget &w) {
                    auto &heats = static_cast<frmFZ &>(w);
                    // The two rounds of the most heats.
                    int first = -1, second = -1;
                    for (int i = 0; i < heats.list().items.size(); ++i) {
                        const int gN = heats.list().items.at(i).gN;
                        if (first < 0 || gN > heats.list().items.at(first).gN) {
                            second = first;
                            first = i;
                        } else if (second < 0 || gN > heats.list().items.at(second).gN)
                            second = i;
                    }
                    action(QStringLiteral("heat window: switching the round"), [&](int run) {
                        if (second < 0)
                            return false;
                        heats.cpXM()->setListIndex(run % 2 ? first : second);
                        return true;
                    });
                });
        // Grouping a round is the work before the meet: the heat window as it opens then, on
        // the first round of the most heats, its heats no longer finished and its results not
        // yet typed (a round that has run is not grouped again).
        {
            const QStringList round = firstRow(da, QStringLiteral("SELECT gID * 1000000 + eventID * 100 + roundID FROM tb_ER"
                                                                  " WHERE roundID = 0 ORDER BY gN DESC LIMIT 1"));
            if (!round.isEmpty()) {
                const QString key = QString::number(round.first().toLongLong());
                da.ExecSql(QStringLiteral("UPDATE tb_SG SET state = '' WHERE gID * 1000000 + eventID * 100 + roundID = ") + key);
                da.ExecSql(QStringLiteral("UPDATE tb_Result SET result = '', remark = '' WHERE gID * 1000000 + eventID * 100 + roundID = ")
                           + key);
            }
            const bool begun = s.ctx.GameBegun;
            s.ctx.GameBegun = false;
            frmFZ heats(s.ctx, da, s.scheduling, HeatWindowHandOver{});
            heats.show();
            drainEvents();
            int biggest = -1;
            for (int i = 0; !round.isEmpty() && i < heats.list().items.size(); ++i)
                if (heats.list().items.at(i).gerID == round.first().toLongLong())
                    biggest = i;
            heats.cpXM()->setListIndex(std::max(0, biggest));
            drainEvents();
            action(QStringLiteral("heat window before the meet: grouping the round"), [&](int) {
                if (biggest < 0 || !heats.cmdFZ()->isVisible() || !heats.cmdFZ()->isEnabled())
                    return false;
                heats.cmdFZ()->click();
                return true;
            });
            heats.close();
            s.ctx.GameBegun = begun;
        }
        OpenSubEventNames(nullptr, false);
    }
    closeMeetConnection(connection);

    std::printf("Work windows, median of %d runs after one warm-up (ms); ratio = median / target\n\n", line.runs);
    std::printf("%s\n", qUtf8Printable(bench::phaseTable(QStringLiteral("large meet as its day leaves it"), rows + actionRows)));
    if (*boxes > 0)
        std::printf("(%d boxes answered by their default button)\n", *boxes);
    return 0;
}
