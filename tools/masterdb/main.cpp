// masterdb: writes the first master meet database (the sample meet) into a program folder.
//   masterdb --data <tools/masterdb/data> --app <program folder>
// The build runs it after laying out the program folder.
#include "masterdbgenerator.h"

#include "core/aes.h"
#include "core/msgbox.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes the master meet database of a program folder."));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the text tables."),
                                        QStringLiteral("folder"));
    const QCommandLineOption appOption(QStringLiteral("app"), QStringLiteral("The program folder."),
                                       QStringLiteral("folder"));
    parser.addOption(dataOption);
    parser.addOption(appOption);
    parser.process(app);
    if (!parser.isSet(dataOption) || !parser.isSet(appOption)) {
        std::fprintf(stderr, "masterdb: --data and --app are required\n");
        return 2;
    }
    // No screen at build time: a box the file layer raises is written out instead.
    setMsgBoxPresenter([](const QString &prompt, long, const QString &title) {
        std::fprintf(stderr, "masterdb: %s: %s\n", qUtf8Printable(title), qUtf8Printable(prompt));
        return int(MsgOK);
    });

    masterdb::BuildOptions options;
    options.dataDir = parser.value(dataOption);
    options.softVersion = QStringLiteral(MEET_SOFT_VERSION);
    const aES aes;
    QString report;
    QString error;
    if (!masterdb::generateProgramFolder(aes, parser.value(appOption), options, &report, &error)) {
        std::fprintf(stderr, "masterdb: %s\n", qUtf8Printable(error));
        return 1;
    }
    std::printf("masterdb: %s\n", qUtf8Printable(report));
    return 0;
}
