// The document converter: report markup and a template in, a .docx or .xlsx out.
// Run by the program as an outside process; a failure ends with a non-zero code and its reason.
#include "docconvert.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString reason;
    QStringList notes;
    const int rc = runDocConverter(app.arguments().mid(1), &reason, &notes);
    for (const QString &note : notes)
        std::fprintf(stderr, "%s\n", note.toLocal8Bit().constData());
    if (rc != DocConvOk)
        std::fprintf(stderr, "%s\n", reason.toLocal8Bit().constData());
    return rc;
}
