// The data service window offscreen on a small meet: the unit chosen by the clock, the weather
// stored, the pairing code, the list of the terminals' addresses, and the closing question;
// everything on 127.0.0.1.
#include "services/ui/frmserver.h"

#include "core/appcontext.h"
#include "fakes/fakeclients.h"
#include "fakes/fakecloudresults.h"
#include "fakes/terminal/testterminal.h"
#include "platform/settingsstore.h"
#include "platform/ui/combopro.h"
#include "platform/ui/netstategif.h"
#include "results/resultentrylink.h"
#include "services/terminalcommands.h"
#include "support/countingentrylink.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the data service window inside the test process, with its clock fixed at this moment, its
// server on loopback and result entry replaced by a counting link. SetUp seeds a meet of four
// half-day units and fills the context; load() then builds the window from that context, so a test
// that needs other settings changes them before calling it. Terminals are played by TestTerminal,
// which pairs with the window's current code on the port the server reports. Effects are read back
// from the meet's tables, from ctx and from the entry link as well as from the controls.
const QDateTime kSecondDayMorning(QDate(2026, 5, 2), QTime(9, 30));

// The units come out in the order first morning, first afternoon, second morning, second
// afternoon, with gcID 1 to 4, so a unit's index is its gcID minus 1. The halves are Chinese text
// and need fromUtf8; the dates are plain ASCII.
QList<ServiceUnit> twoDaysOfUnits()
{
    QList<ServiceUnit> units;
    const char *days[] = {"2026-05-01", "2026-05-02"};
    int gcID = 0;
    for (const char *day : days)
        for (const char *half : {"上午", "下午"})
            units << ServiceUnit{++gcID, QString(), QString::fromLatin1(day), QString::fromUtf8(half), {}, {}};
    return units;
}

TEST(DataServiceTest, UnitChosenByTheClock)
{
    struct Case {
        QDateTime now;
        int index;
    };
    // The day picks the pair of units and 13:00 splits it: on 2 May 12:59:59 still gives index 2
    // and 13:00:00 gives 3. An evening hour stays with that day's afternoon, so 20:00 on 1 May
    // gives 1.
    const Case cases[] = {
        {kSecondDayMorning, 2},
        {QDateTime(QDate(2026, 5, 2), QTime(12, 59, 59)), 2},
        {QDateTime(QDate(2026, 5, 2), QTime(13, 0)), 3},
        {QDateTime(QDate(2026, 5, 1), QTime(20, 0)), 1},
        {QDateTime(QDate(2026, 5, 9), QTime(9, 0)), 0}, // not a meet day: the first unit
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseServiceUnit(twoDaysOfUnits(), c.now), c.index) << qPrintable(c.now.toString());
    // With no units there is no first one to fall back on, so the result is -1 and not the 0 of a
    // day outside the meet.
    EXPECT_EQ(chooseServiceUnit({}, kSecondDayMorning), -1);
    // The literal holds a single backslash: the text 28\C70 splits at \C into 28 and 70.
    EXPECT_EQ(splitUnitWeather(QStringLiteral("28\\C70")), (std::pair{QStringLiteral("28"), QStringLiteral("70")}));
    EXPECT_EQ(splitUnitWeather(QString()), (std::pair{QString(), QString()}));
}

class FrmServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and the test body is then skipped; TearDown still runs
        // and finds a null window.
        ASSERT_TRUE(meet.isOpen());
        // The second unit's NULLs are deliberate test data, and the other three carry different
        // values, so a value shown for the wrong unit is noticed.
        meet.exec({QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gday, gCell, TP, HM) VALUES "
                                  "(1, '5月1日上午', '2026-05-01', '上午', '20', '50'), "
                                  "(2, '5月1日下午', '2026-05-01', '下午', NULL, NULL), "
                                  "(3, '5月2日上午', '2026-05-02', '上午', '26', '60'), "
                                  "(4, '5月2日下午', '2026-05-02', '下午', '27', '61')"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('规程', 'dateE', '2026-5-2')")});
        ctx = app.context();
        ctx.CurGameName = QStringLiteral("第十届运动会");
        ctx.CJLRLoaded = true;
        links.attach(&entry);
        // The pairing code is kept in these settings; a file in a temporary folder keeps the tests
        // away from the settings of the machine they run on.
        settings = std::make_unique<SettingsStore>(settingsDir.filePath(QStringLiteral("settings.ini")));
        context.ctx = &ctx;
        context.now = [] { return kSecondDayMorning; };
        context.settings = settings.get();
        context.links = &links;
    }

    // The window works with references and pointers to the fixture's members, and QPointer does
    // not delete what it points to, so the window must go here, before those members are
    // destroyed. If the test already closed and deleted it, the pointer is null and the delete
    // does nothing.
    void TearDown() override
    {
        delete window.data();
    }

    // Kept out of SetUp so that a test can still change ctx and context first. The ASSERT on
    // Load() leaves only this function, not the calling test, which goes on with a window that
    // exists but did not load.
    void load()
    {
        DataServiceSetup setup;
        DATServerOptions server;
        server.listenAddress = QHostAddress::LocalHost;
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // the real number comes from server()->serverPort().
        server.port = 0;
        setup.serverOptions = server;
        ServerAnnouncementOptions announce;
        announce.target = QHostAddress::LocalHost;
        announce.bindAddress = QHostAddress::LocalHost;
        announce.intervalMs = 3600000; // no tick within a test: the announcement tests listen on loopback
        setup.announcementOptions = announce;
        // One made-up adapter replaces the machine's own, so the number of announcement sockets is
        // 1 wherever the test runs.
        setup.adapters = [] {
            return QList<AnnouncedAdapter>{{QStringLiteral("eth0"), QStringLiteral("192.168.1.5"),
                                            QStringLiteral("255.255.255.0"), true}};
        };
        setup.useTray = false;
        window = new frmServer(ctx, meet.da(), context, setup);
        ASSERT_TRUE(window->Load());
    }

    FixtureMeet meet;
    TempAppFolder app;
    // Declared before settings, so the store is destroyed first and the folder is removed after
    // it.
    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsStore> settings;
    AppContext ctx;
    CountingEntryLink entry;
    ResultEntryLinks links;
    ServicesWindowContext context;
    // Becomes null by itself when the window is deleted, which lets the closing test see the
    // deletion and TearDown avoid a second one.
    QPointer<frmServer> window;
};

TEST_F(FrmServerTest, LoadChoosesTodaysUnitAndOkStoresItsWeather)
{
    load();
    EXPECT_TRUE(ctx.ServerOn);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("数据服务"));
    // The meet stores the date as 2026-5-2; the window gives it back with padded month and day.
    EXPECT_EQ(window->GameEndDate(), QStringLiteral("2026-05-02"));
    ASSERT_EQ(window->cpRQ()->ListCount(), 4);
    // The fixed clock says 2 May 09:30, so index 2 is chosen, which is the row with gcID 3.
    EXPECT_EQ(window->cpRQ()->ListIndex(), 2);
    EXPECT_EQ(window->rbgcID(), 3);
    EXPECT_EQ(window->txtTP()->text(), QStringLiteral("26"));
    EXPECT_EQ(window->txtHM()->text(), QStringLiteral("60"));
    EXPECT_EQ(window->cpRQ()->ItemSt(1), QStringLiteral("\\C")) << "missing weather reads as empty";
    // No web code: no client, no poll, no online indicator.
    EXPECT_EQ(window->http(), nullptr);
    EXPECT_EQ(window->poll(), nullptr);
    EXPECT_TRUE(window->netState()->isHidden());
    EXPECT_TRUE(window->LastResultMark().isEmpty());
    EXPECT_TRUE(window->OnLine());
    EXPECT_FALSE(window->announcement()->isRunning()) << "the announcement waits for 确定";

    // The chosen unit answers for <gcID> in the terminals' queries.
    TestTerminal terminal(window->pairingCode());
    ASSERT_TRUE(terminal.connectTo(QHostAddress::LocalHost, window->server()->serverPort()));
    // The server puts the chosen unit's 3 in place of <gcID>, hence the morning of 2 May in the
    // answer; ↓ ends the row.
    const auto answer = terminal.request(QStringLiteral("GRS"), QStringLiteral("SELECT GameCell FROM tb_GC WHERE gcID = <gcID>"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->dat, QStringLiteral("5月2日上午↓"));

    // The spaces around the value must be trimmed, and the apostrophe must reach the table as text
    // without breaking the statement that stores it.
    window->txtTP()->setText(QStringLiteral(" 31' "));
    window->txtHM()->setText(QStringLiteral("55"));
    window->cmdHide_Click();
    // Unit 4 is read along with unit 3 to show that only the chosen unit's row was written.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT gcID, TP, HM FROM tb_GC WHERE gcID IN (3, 4) ORDER BY gcID")),
              (QStringList{QStringLiteral("3|31'|55"), QStringLiteral("4|27|61")}));
    // The list entry has to change with the table, because choosing a unit again fills the two
    // boxes from it.
    EXPECT_EQ(window->cpRQ()->ItemSt(2), QStringLiteral("31'\\C55"));
    EXPECT_TRUE(window->announcement()->isRunning());
    EXPECT_EQ(window->announcement()->socketCount(), 1);
    // Either hidden or minimized will do; only a window still open on the screen fails.
    EXPECT_FALSE(window->isVisible() && !window->isMinimized());

    // Choosing another unit shows its weather.
    window->cpRQ()->setListIndex(0);
    EXPECT_EQ(window->rbgcID(), 1);
    EXPECT_EQ(window->txtTP()->text(), QStringLiteral("20"));
    EXPECT_EQ(window->txtHM()->text(), QStringLiteral("50"));
}

TEST_F(FrmServerTest, NewPairingCodeLeavesTheOldTerminalUnanswered)
{
    load();
    const QString oldCode = window->pairingCode();
    EXPECT_EQ(window->lbCode()->text(), oldCode);
    TestTerminal old(oldCode);
    ASSERT_TRUE(old.connectTo(QHostAddress::LocalHost, window->server()->serverPort()));
    // A full exchange with the old code first, so that the later silence can only come from the
    // change of code.
    ASSERT_TRUE(old.request(QStringLiteral("AUT"), QString()).has_value());

    window->cmdNewCode_Click();
    const QString newCode = window->pairingCode();
    EXPECT_NE(newCode, oldCode);
    EXPECT_EQ(window->lbCode()->text(), newCode);
    EXPECT_EQ(lanPairingCode(settings.get()), newCode) << "the new code is kept for the next start";

    // Its connection ends at once; connecting again, it is sent no challenge of its code, and
    // its request gets no answer.
    EXPECT_TRUE(old.waitClosed());
    // The wait is cut to one second because the challenge it waits for is not expected to come.
    EXPECT_FALSE(old.connectTo(QHostAddress::LocalHost, window->server()->serverPort(), 1000));
    // The spy must exist before the frame is sent, or the refusal could pass unseen. Waiting for
    // it shows that the server has dealt with the frame, so the zero answers below are not just
    // early.
    QSignalSpy refused(window->server(), &DATServer::FrameRefused);
    old.send(QStringLiteral("AUT"), QString());
    EXPECT_TRUE(terminalWait([&refused] { return !refused.isEmpty(); }, 5000));
    EXPECT_EQ(old.answersWaiting(), 0);

    TestTerminal paired(newCode);
    ASSERT_TRUE(paired.connectTo(QHostAddress::LocalHost, window->server()->serverPort()));
    EXPECT_TRUE(paired.request(QStringLiteral("AUT"), QString()).has_value());
}

// The operator sees each address with its connections, how many paired and its last request,
// the busiest first, refreshed while the window is shown; a new code empties the list.
TEST_F(FrmServerTest, TheAddressesOfTheTerminalsAreListedWithTheirConnectionsAndLastRequest)
{
    load();
    window->show();
    const quint16 port = window->server()->serverPort();
    // Several addresses of the 127 range let one machine appear as separate terminals; the list
    // groups connections by address.
    const QHostAddress flooder(QStringLiteral("127.0.0.2"));
    const QHostAddress paired(QStringLiteral("127.0.0.3"));
    // Three connections that send nothing, and one that pairs and asks a query.
    const std::vector<std::unique_ptr<QTcpSocket>> silent = openTerminalConnections(QHostAddress::LocalHost, port, 3, 5000, flooder);
    ASSERT_EQ(silent.size(), 3u);
    TestTerminal terminal(window->pairingCode());
    ASSERT_TRUE(terminal.connectTo(QHostAddress::LocalHost, port, 5000, paired));
    ASSERT_TRUE(terminal.request(QStringLiteral("AUT"), QString()).has_value());
    // The cell shows whole seconds, so the bounds are widened by one second: a request at
    // 10:00:05.4 is shown as 10:00:05, which would lie before an exact lower bound of 10:00:05.3.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(terminal.request(QStringLiteral("GRS"), QStringLiteral("SELECT COUNT(*) FROM tb_GC")).has_value());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    QTableWidget *list = window->tblPeers();
    // Joins each row's cells with |, leaving the time column empty because its value differs from
    // run to run; that is the gap between the two bars in the expected rows.
    const auto rows = [list] {
        QStringList all;
        for (int row = 0; row < list->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < list->columnCount(); ++column)
                cells << (column == 3 ? QString() : list->item(row, column)->text());
            all << cells.join(QLatin1Char('|'));
        }
        return all;
    };
    // The window's own refresh brings them in.
    const QStringList expected{QStringLiteral("127.0.0.2|3|0||无"), QStringLiteral("127.0.0.3|1|1||查询（GRS）")};
    ASSERT_TRUE(terminalWait([&] { return rows() == expected; }, 5000)) << qPrintable(rows().join(QLatin1Char('/')));
    const QTime at = QTime::fromString(list->item(1, 3)->text(), QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(at.isValid()) << qPrintable(list->item(1, 3)->text());
    EXPECT_TRUE(QDateTime(before.date(), at) >= before && QDateTime(before.date(), at) <= after) << qPrintable(at.toString());
    EXPECT_EQ(window->lbPeers()->text(), QStringLiteral("终端连接：2个地址，4个连接，其中1个已配对"));

    // The operator changes the code: every connection ends, and the list says so.
    window->cmdNewCode_Click();
    // Called directly, so the check need not wait for the window's own refresh.
    window->refreshPeers();
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(window->lbPeers()->text(), QStringLiteral("终端连接：0个地址，0个连接，其中0个已配对"));
}

TEST_F(FrmServerTest, WithAWebCodeTheCloudResultsArePolledAtOnce)
{
    FakeService fake;
    ASSERT_TRUE(fake.listening());
    FakeCloudResults cloud(fake);
    // Must be set before load(): the window creates its client and its poll while loading, and
    // only with a web code.
    ctx.GameCode = QStringLiteral("ABCD");
    context.createHttpClient = fakeServiceClients(fake, ctx);
    load();
    ASSERT_NE(window->http(), nullptr);
    ASSERT_NE(window->poll(), nullptr);
    EXPECT_FALSE(window->netState()->isHidden());
    EXPECT_TRUE(terminalWait([&] { return !fake.log(QStringLiteral("s/bpDnResult.asp")).isEmpty(); }, 5000));
    EXPECT_TRUE(terminalWait([&] { return window->OnLine(); }, 5000));
    EXPECT_TRUE(window->netState()->OnLine());
    EXPECT_TRUE(entry.serverOnLine) << "result entry's indicator follows";
}

TEST_F(FrmServerTest, ClosingAsksAndOnlyYesEndsTheService)
{
    load();
    const quint16 port = window->server()->serverPort();
    MsgBoxHook boxes;
    // The answer is set before close(), which does not return until the question has been
    // answered.
    boxes.answer(MsgNo);
    window->show();
    // After a No the close is refused, and the server and the context's flag must both stay as
    // they were.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("确定要关闭 收发数据服务 吗？"));
    EXPECT_EQ(boxes.shown()[0].style, 292);
    EXPECT_TRUE(window->server()->isListening());
    EXPECT_TRUE(ctx.ServerOn);

    boxes.answer(MsgYes);
    QSignalSpy unloaded(window.data(), &frmServer::unloaded);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(unloaded.size(), 1);
    // The window is deleted through a posted event. No event loop runs here to deliver it, so it
    // is sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(ctx.ServerOn);
    EXPECT_FALSE(entry.indicatorEnabled);
    // Listening on the same port number is possible only if the window's server has really
    // released it.
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, port)) << "the port is free again";
}

} // namespace
