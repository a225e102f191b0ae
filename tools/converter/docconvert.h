// The converter program's work: three arguments (markup, template, output path ending in
// ".DAT"), a Word document from the template, or a workbook for a spreadsheet markup.
#pragma once
#include <QString>
#include <QStringList>

// Exit codes of the converter; the bridge reports any code other than 0 with its reason.
enum DocConverterExit {
    DocConvOk = 0,
    DocConvUsage = 2,       // wrong arguments
    DocConvBadMarkup = 3,   // the markup cannot be read or asks for something unknown
    DocConvBadTemplate = 4, // the template cannot be read
    DocConvWriteFailed = 5, // the output cannot be written
};

// Converts; the exit code, with the reason in reason when it is not DocConvOk. What was left
// out of a document that was still made (an unreadable picture or included file) is added to
// notes, one line each.
int runDocConverter(const QStringList &args, QString *reason, QStringList *notes = nullptr);
