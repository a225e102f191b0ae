// Writes the program folder's templates: the default Word template of the documents and the
// card, certificate and chapter templates. --app PROGRAM_FOLDER --data MASTER_DATA_FOLDER.
#include "stocktemplates.h"
#include "templatebuilder.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--app")), data = args.indexOf(QStringLiteral("--data"));
    if (at < 0 || at + 1 >= args.size() || data < 0 || data + 1 >= args.size()) {
        std::fprintf(stderr, "usage: doctemplate --app PROGRAM_FOLDER --data MASTER_DATA_FOLDER\n");
        return 2;
    }
    QString error;
    if (!writeDefaultTemplate(args[at + 1] + QStringLiteral("/DAT/J000.DAT"), &error)
        || !writeStockTemplates(args[at + 1], args[data + 1], &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
