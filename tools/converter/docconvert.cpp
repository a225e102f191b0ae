#include "docconvert.h"

#include "docxbuilder.h"
#include "docxinclude.h"
#include "markuptree.h"
#include "sheetbuilder.h"
#include "zipparts.h"
#include <QFile>

int runDocConverter(const QStringList &args, QString *reason, QStringList *notes)
{
    if (args.size() != 3 || !args[2].endsWith(QStringLiteral(".DAT"), Qt::CaseInsensitive)) {
        *reason = QStringLiteral("usage: MARKUP TEMPLATE OUTPUT.DAT");
        return DocConvUsage;
    }
    const QString &markupPath = args[0], &templatePath = args[1], &outPath = args[2];
    QFile markupFile(markupPath);
    if (!markupFile.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("%1: %2").arg(markupPath, markupFile.errorString());
        return DocConvBadMarkup;
    }
    QString why;
    std::optional<MarkupNode> root = parseMarkup(markupFile.readAll(), &why);
    markupFile.close();
    if (!root) {
        *reason = QStringLiteral("%1: %2").arg(markupPath, why);
        return DocConvBadMarkup;
    }
    // A spreadsheet's root names no document kind.
    if (!root->has(QStringLiteral("v"))) {
        bool writeFailed = false;
        if (!buildXlsx(*root, outPath, &why, &writeFailed)) {
            *reason = why;
            return writeFailed ? DocConvWriteFailed : DocConvBadMarkup;
        }
        return DocConvOk;
    }
    // The template may come from the user as well: it unpacks to no more than a chapter may.
    const std::optional<ZipParts> templ = ZipParts::read(templatePath, &why, docxIncludeCap());
    if (!templ) {
        *reason = why;
        return DocConvBadTemplate;
    }
    ZipParts out;
    if (!buildDocx(*root, *templ, out, &why, notes)) {
        *reason = QStringLiteral("%1: %2").arg(markupPath, why);
        return DocConvBadMarkup;
    }
    // The markup's tree is not needed to pack the document: it goes before the package is
    // written.
    root.reset();
    if (!out.write(outPath, &why)) {
        *reason = why;
        return DocConvWriteFailed;
    }
    return DocConvOk;
}
