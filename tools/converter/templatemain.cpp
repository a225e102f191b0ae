// Writes the default Word template of the documents into the program folder: --app DIR.
#include "templatebuilder.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--app"));
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: doctemplate --app PROGRAM_FOLDER\n");
        return 2;
    }
    QString error;
    if (!writeDefaultTemplate(args[at + 1] + QStringLiteral("/DAT/J000.DAT"), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
