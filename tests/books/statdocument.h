// A statistics table written as the results book and the one-table documents write it: the grid
// through MakeJxtjDocx into markup (a converter that copies), then made a Word document by the
// real converter and, where LibreOffice is installed, counted in pages; and the cells of that
// document's tables as text.
#pragma once
#include "core/appcontext.h"
#include "documents/markuproutines.h"
#include "platform/gridmodel.h"
#include "samplebook.h"
#include "support/copyingconverter.h"
#include "support/officepdf.h"
#include "support/pdftext.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <gtest/gtest.h>

// The grid's one-table A4 markup titled title, written in folder by a converter that copies:
// its path, or empty (and the test failed) when it was not written.
inline QString statGridMarkup(TempAppFolder &folder, const GridModel &grid, const QString &title)
{
    AppContext ctx = folder.context();
    ctx.CurGameName = QStringLiteral("某某区中学生田径运动会");
    QDir().mkpath(ctx.OutPath);
    CopyingBridge converter(ctx, folder.file(QStringLiteral("conv.sh")));
    const QString target = ctx.OutPath + QLatin1Char('/') + title + QStringLiteral(".Docx");
    if (!MakeJxtjDocx(ctx, converter.bridge, title, target, grid, 0, false, 0)) {
        ADD_FAILURE() << converter.messages.shown.join(QLatin1Char('\n')).toStdString();
        return {};
    }
    return target;
}

// The grid as a one-table A4 document titled title; a failure fails the test (reason set).
inline OfficeOpened statGridDocument(const GridModel &grid, const QString &title)
{
    TempAppFolder folder;
    const QString target = statGridMarkup(folder, grid, title);
    if (target.isEmpty())
        return {QStringLiteral("the markup was not written")};
    // The copying converter left the markup at the target: the real one converts it now.
    return openedByOffice(target);
}

// The text an office program draws on each page of the grid's one-table document; empty (and a
// skipped test's message in why) where LibreOffice is not installed, a failure of the test where
// the document was not made.
inline QList<PdfPageText> statGridPages(const GridModel &grid, const QString &title, QString *why)
{
    const QString soffice = officeProgram();
    if (soffice.isEmpty()) {
        *why = QStringLiteral("LibreOffice (soffice) is not installed: the pages are not looked at");
        return {};
    }
    TempAppFolder folder;
    const QString target = statGridMarkup(folder, grid, title);
    if (target.isEmpty())
        return {};
    const QString docx = folder.file(QStringLiteral("table.docx"));
    const QString reason = convertMarkupToDocx(target, docx);
    if (!reason.isEmpty()) {
        ADD_FAILURE() << reason.toStdString();
        return {};
    }
    QList<QByteArray> pdfs;
    officePdfPages(soffice, {docx}, &pdfs);
    QString error;
    const QList<PdfPageText> pages = pdfPageTexts(pdfs.value(0), &error);
    EXPECT_FALSE(pages.isEmpty()) << error.toStdString();
    return pages;
}

// The cells of each row of a Word document's tables: "^" before a cell that starts a vertical
// merge, "@" for one that continues it, then its text with each line break as "/".
inline QList<QStringList> statDocumentRows(const QByteArray &documentXml)
{
    return documentTableCells(documentXml, verticalMergeMark, [](const QDomElement &tc) {
        QString text;
        const QDomNodeList runs = tc.elementsByTagNameNS(DocxNs::W, QStringLiteral("r"));
        for (int i = 0; i < runs.size(); ++i)
            for (QDomElement e = runs.at(i).firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
                if (e.localName() == QStringLiteral("t"))
                    text += e.text();
                else if (e.localName() == QStringLiteral("br"))
                    text += QLatin1Char('/');
        return text;
    });
}
