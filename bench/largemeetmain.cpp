// largemeet: writes the benchmarks' large meet as a master, for a benchmark or a look at it.
//   largemeet --out <file> [--seed N] [--tiny]
#include "largemeet.h"

#include "core/aes.h"
#include "core/msgbox.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

// Turns the command line into a largemeet::Options, passes it with the output path to
// writeLargeMeetMaster, and reports failures on stderr. The exit code is 0 once the master is
// written, 1 when writing fails and 2 when --out is absent.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the benchmarks' large meet as a master meet database."));
    parser.addHelpOption();
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("The master to write."), QStringLiteral("file"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the meet (1)."), QStringLiteral("n"),
                                        QStringLiteral("1"));
    const QCommandLineOption tinyOption(QStringLiteral("tiny"), QStringLiteral("The tiny size of the tests."));
    parser.addOptions({outOption, seedOption, tinyOption});
    // Ends the process itself for --help or an unknown option, so the lines below see only
    // arguments that parsed.
    parser.process(app);
    if (!parser.isSet(outOption)) {
        std::fprintf(stderr, "largemeet: --out is required\n");
        return 2;
    }
    // Set before the write, so a message box raised during it becomes a stderr line. The style is
    // ignored: even a yes/no question gets MsgOK.
    setMsgBoxPresenter([](const QString &prompt, long, const QString &title) {
        std::fprintf(stderr, "largemeet: %s: %s\n", qUtf8Printable(title), qUtf8Printable(prompt));
        return int(MsgOK);
    });
    largemeet::Options options;
    options.dataDir = largemeet::defaultDataDir();
    options.softVersion = QStringLiteral(MEET_SOFT_VERSION);
    // Without --seed this parses the default "1"; text that is no unsigned number gives 0.
    options.seed = parser.value(seedOption).toUInt();
    options.sizes = parser.isSet(tinyOption) ? largemeet::Sizes::tiny() : largemeet::Sizes::full();
    QString error;
    if (!largemeet::writeLargeMeetMaster(aES(), parser.value(outOption), options, &error)) {
        std::fprintf(stderr, "largemeet: %s\n", qUtf8Printable(error));
        return 1;
    }
    return 0;
}
