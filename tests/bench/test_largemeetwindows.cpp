// The work windows on the large meet as it is generated: a meet the program could have written
// opens in every one of them without a box, without an offer to group or place what the meet
// should already hold, and closing each leaves the meet's rows as they were.
#include "largemeet.h"

#include "app/mainwindowload.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "entries/ui/entrieswindows.h"
#include "entries/ui/frmhm.h"
#include "entries/ui/frmsignup.h"
#include "entries/ui/frmteam.h"
#include "platform/ui/gridview.h"
#include "results/ui/frmcjlr.h"
#include "results/ui/frmsqtszr.h"
#include "results/ui/resultswindows.h"
#include "scheduling/ui/frmfz.h"
#include "scheduling/ui/frmjxtj.h"
#include "scheduling/ui/frmrc.h"
#include "scheduling/ui/frmsc.h"
#include "scheduling/ui/schedulingwindows.h"
#include "setup/subevents.h"
#include "support/meetdbtestfiles.h"
#include "support/msgboxhook.h"
#include "support/sqlrows.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace meetdbtest;

namespace {

// The entry form's caller: a window of its own that the form hides and shows again.
class LargeMeetSignUpCaller : public SignUpCaller {
public:
    // The window stays a member of the caller, so the form gets only a borrowed pointer and must
    // not delete it. The caller has to outlive the form that holds it.
    QWidget *signUpCallerWindow() override { return &m_window; }
    void signUpUnitsChanged() override {}

private:
    QWidget m_window;
};

// The rows of the meet a window could change, table by table, in one order.
QStringList meetRows(const QSqlDatabase &db)
{
    QStringList rows;
    // Each table's name goes in ahead of its rows, so a dump reads in sections. The sort takes the
    // first four columns, so a table added here needs at least four or SQLite rejects the query.
    for (const char *table : {"tb_Event", "tb_ER", "tb_SG", "tb_Result", "tb_Sign", "tb_Ath", "tb_Team", "tb_GC", "tb_JBevent"})
        rows << QString::fromLatin1(table) << sqlRows(db, QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2, 3, 4").arg(QString::fromLatin1(table)));
    return rows;
}

} // namespace

TEST(LargeMeetWindows, EveryWorkWindowOpensOnTheGeneratedMeetWithoutARepair)
{
    QTemporaryDir dir;
    largemeet::Options options = largemeet::benchOptions(1, true);
    const QString path = dir.filePath(QStringLiteral("large.db"));
    QString error;
    ASSERT_TRUE(largemeet::buildLargeMeetDatabase(path, QStringLiteral("pw"), options, &error)) << error.toStdString();
    withDatabase(path, [&](const QSqlDatabase &db) {
        DataAccess da(db);
        AppContext ctx;
        ctx.setAppPath(dir.path());
        // The program's own load step runs before the rows are first read, so nothing it writes
        // counts as a window's change.
        MainWindowLoad(ctx, da).run(QDateTime::currentDateTime(), {});
        OpenSubEventNames(&da, true);
        EntriesWindowContext entries{&ctx, nullptr, {}, nullptr};
        SchedulingWindowContext scheduling{&ctx, nullptr};
        ResultsWindowContext results{&ctx, nullptr};
        results.now = [] { return QDateTime::currentDateTime(); };
        // Finds the unit with the most athletes, counted over a whole family: teams 3005 and 4005,
        // in two sub-groups of one main group, share the remainder 5 and count as one unit. Team
        // entries, with ids below zero, are left out.
        const QStringList biggest = sqlRows(db, QStringLiteral("SELECT (SELECT gName FROM tb_Group WHERE gID = G.GgID) || '|' || T.tName"
                                                               " FROM tb_Ath A JOIN tb_Team T ON T.tID = A.tID JOIN tb_Group G"
                                                               " ON G.gID = T.gID WHERE A.athID > 0 GROUP BY G.GgID, T.tID % 1000"
                                                               " ORDER BY count(*) DESC LIMIT 1"))
                                        .value(0)
                                        .split(QLatin1Char('|'));
        // Without athletes the query gives no row, and splitting the empty text yields one part
        // instead of two, so the test stops here before the parts are used.
        ASSERT_EQ(biggest.size(), 2);
        LargeMeetSignUpCaller caller;
        const QStringList before = meetRows(db);
        MsgBoxHook boxes;

        // Each window is made through a function so that it is built only on its turn, after the
        // one before it is gone. An empty check means that opening and closing quietly is enough.
        const struct {
            const char *name;
            std::function<QWidget *()> make;
            std::function<void(QWidget &)> check;
        } windows[] = {
            {"frmTeam", [&] { return new frmTeam(ctx, da, entries); }, {}},
            {"frmSignUp", [&] { return new frmSignUp(ctx, da, nullptr, &caller, biggest[0], biggest[1]); }, {}},
            {"frmHM", [&] { return new frmHM(ctx, da, entries); }, {}},
            {"frmSC", [&] { return new frmSC(ctx, da, scheduling); }, {}},
            {"frmFZ", [&] { return new frmFZ(ctx, da, scheduling, HeatWindowHandOver{}); },
             [](QWidget &w) {
                 const auto &heats = static_cast<frmFZ &>(w);
                 EXPECT_GT(heats.list().items.size(), 0);
                 EXPECT_EQ(heats.list().ungrouped, 0) << "every round is grouped: nothing to offer";
                 EXPECT_FALSE(heats.tmLoad()->isActive());
             }},
            {"frmRC", [&] { return new frmRC(ctx, da, scheduling); },
             [](QWidget &w) {
                 const auto &timetable = static_cast<frmRC &>(w);
                 // The fixed rows are taken off the row count, so a grid holding nothing but those
                 // gives 0.
                 for (const int kind : {0, 1})
                     EXPECT_EQ(timetable.fgW(kind)->model().rows() - timetable.fgW(kind)->model().fixedRows(), 0)
                         << "every round has its unit";
             }},
            {"frmJXTJ", [&] { return new frmJXTJ(ctx, da, scheduling); }, {}},
            {"frmCJLR", [&] { return new frmCJLR(ctx, da, results); }, {}},
            {"frmSQTSZR", [&] { return new frmSQTSZR(ctx, da, results, SheetMode::RecordSheets); }, {}},
        };
        for (const auto &window : windows) {
            SCOPED_TRACE(window.name);
            std::unique_ptr<QWidget> w(window.make());
            ASSERT_NE(w, nullptr);
            w->show();
            // Lets the events queued by showing the window run before the check looks at it.
            QCoreApplication::processEvents();
            if (window.check)
                window.check(*w);
            w->close();
            QCoreApplication::processEvents();
            // Read only after closing, so boxes from opening, checking and closing all count.
            // Clearing the list afterwards keeps a box from being reported again under the next
            // window's name.
            for (const ShownBox &b : boxes.shown())
                ADD_FAILURE() << "a box: " << b.title.toStdString() << ": " << b.prompt.toStdString();
            boxes.clear();
        }
        // What closing the windows changed: the rows gone and the rows come.
        const QStringList after = meetRows(db);
        // A row edited in place shows up twice: "5|a" turned into "5|b" gives "- 5|a" and "+ 5|b".
        QStringList changed;
        for (const QString &row : before)
            if (!after.contains(row))
                changed << QStringLiteral("- ") + row;
        for (const QString &row : after)
            if (!before.contains(row))
                changed << QStringLiteral("+ ") + row;
        // The message stops at twenty lines, and rows gone come before rows added.
        EXPECT_TRUE(changed.isEmpty()) << changed.mid(0, 20).join(QLatin1Char('\n')).toStdString();
        // Pairs with the opening call above, made while the data access it was given still exists.
        OpenSubEventNames(nullptr, false);
    });
}
