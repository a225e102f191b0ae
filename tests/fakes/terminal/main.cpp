// The test terminal at the command line: pair with the code the data service shows and send a
// command, listen for the server's address announcement, or open many connections for load.
//   testterminal --port P --code C [--host H] [--k K] [--timeout MS] CD [DAT]
//   testterminal --port P --code C --load N         N connections, each sending AUT
//   testterminal --announce PORT [--host H]         the first announcement heard on PORT
#include "fakes/terminal/testterminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTcpSocket>
#include <cstdio>

// Does one of three jobs by the options given: --announce is looked at before --load, and --load
// before a single request. The jobs wait through helpers that run this thread's event loop, so the
// application object must exist first and app.exec() is not called. The result goes to standard
// output and the exit code: 0 when what was wanted came, 1 when it did not, 2 when the command or
// the code is lacking.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("An officials' terminal for trying the data service."));
    parser.addHelpOption();
    const QCommandLineOption host({QStringLiteral("host")}, QStringLiteral("server address"), QStringLiteral("address"),
                                  QStringLiteral("127.0.0.1"));
    const QCommandLineOption port({QStringLiteral("port")}, QStringLiteral("server port"), QStringLiteral("port"),
                                  QStringLiteral("55556"));
    const QCommandLineOption code({QStringLiteral("code")}, QStringLiteral("pairing code"), QStringLiteral("code"));
    const QCommandLineOption k({QStringLiteral("k")}, QStringLiteral("check text 0..9 (random)"), QStringLiteral("k"),
                               QStringLiteral("-1"));
    const QCommandLineOption timeout({QStringLiteral("timeout")}, QStringLiteral("answer time-out in ms"),
                                     QStringLiteral("ms"), QStringLiteral("5000"));
    const QCommandLineOption load({QStringLiteral("load")}, QStringLiteral("connections sending AUT"), QStringLiteral("n"));
    const QCommandLineOption announce({QStringLiteral("announce")}, QStringLiteral("listen for the announcement"),
                                      QStringLiteral("port"));
    parser.addOptions({host, port, code, k, timeout, load, announce});
    parser.addPositionalArgument(QStringLiteral("CD"), QStringLiteral("command"));
    parser.addPositionalArgument(QStringLiteral("DAT"), QStringLiteral("its data"));
    parser.process(app);

    const QHostAddress address(parser.value(host));
    // The time-out counts for each wait on its own: a single request may use it once for the
    // challenge and once more for the answer.
    const int waitMs = parser.value(timeout).toInt();
    if (parser.isSet(announce)) {
        // Here the host is the local address the socket is bound to, not the server's.
        const std::optional<QString> heard = hearServerAnnouncement(address, quint16(parser.value(announce).toUInt()), waitMs);
        std::printf("%s\n", heard ? qPrintable(*heard) : "(nothing heard)");
        return heard ? 0 : 1;
    }
    const quint16 serverPort = quint16(parser.value(port).toUInt());
    if (parser.isSet(load)) {
        const int n = parser.value(load).toInt();
        // Held by pointer because a terminal can't be copied or moved, and its socket's handler
        // keeps the terminal's address while the vector grows.
        std::vector<std::unique_ptr<TestTerminal>> terminals;
        int answered = 0;
        for (int i = 0; i < n; ++i) {
            terminals.push_back(std::make_unique<TestTerminal>(parser.value(code)));
            // A terminal that fails to connect stays in the list without sending, so the count
            // falls short of n and the wait below runs its full time.
            if (terminals.back()->connectTo(address, serverPort, waitMs))
                terminals.back()->send(QStringLiteral("AUT"), QString());
        }
        terminalWait(
            [&] {
                // Counted afresh, as the wait calls this many times; an answer counts whether or
                // not its digest holds.
                answered = 0;
                for (const auto &terminal : terminals)
                    answered += terminal->answersWaiting() > 0 ? 1 : 0;
                return answered == n;
            },
            waitMs);
        std::printf("%d of %d connections answered\n", answered, n);
        return answered == n ? 0 : 1;
    }
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty() || !parser.isSet(code))
        parser.showHelp(2);
    TestTerminal terminal(parser.value(code));
    if (!terminal.connectTo(address, serverPort, waitMs)) {
        std::fprintf(stderr, "could not connect\n");
        return 1;
    }
    // None stands alike for a time-out, a closed connection and an answer that fails its digest or
    // echo; args.value(1) is empty when DAT is left out.
    const std::optional<TestTerminal::Answer> answer =
        terminal.request(args[0], args.value(1), parser.value(k).toInt(), waitMs);
    if (!answer) {
        std::fprintf(stderr, "no checked answer\n");
        return 1;
    }
    std::printf("%s\n", qPrintable(answer->dat));
    return 0;
}
