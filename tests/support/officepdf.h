// What an office program makes of the documents the converter writes: LibreOffice, run headless
// with the tests' own set of fonts (officefonts.h), turns them into PDF files whose pages a test
// counts. Every render of a test binary goes to the one LibreOffice its processes share
// (sharedoffice.h): a start costs some twenty seconds of CPU, a document handed to it a
// fraction of one. Header-only: a test binary that includes it links the converter's library
// (docconv), as tools/converter/CMakeLists.txt does for the converter's and the books' tests.
//
//     const OfficeOpened book = openedByOffice(markupPath);   // convertedByConverter: no pages
//     ASSERT_TRUE(book.reason.isEmpty()) << book.reason.toStdString();
//     EXPECT_TRUE(book.documentXml.contains(...));
//     if (book.officeInstalled)
//         EXPECT_EQ(book.pages, 3);
#pragma once
#include "docconvert.h"
#include "officefonts.h"
#include "stocktemplates.h"
#include "support/casedeadline.h"
#include "support/pdftext.h"
#include "support/sharedoffice.h"
#include "support/sourcetree.h"
#include "templatebuilder.h"
#include "zipparts.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <gtest/gtest.h>
#include <utility>

// The pages of a PDF file's bytes.
inline int pdfPageCount(const QByteArray &pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(pdf).count(page));
}

// LibreOffice's program; "" when it is not installed.
inline QString officeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Turns the documents into PDF files in outDir with LibreOffice: the test binary's shared
// program, or where none could be had one started for these documents with a profile of its
// own. False when LibreOffice failed or did not finish; log: what it said (with the end of the
// shared program's own log, where the conversions are told).
inline bool officeConvertToPdf(const QString &soffice, const QStringList &docs, const QString &outDir, QString *log)
{
    // Waiting for the program (its start, other processes' documents before these) is not the
    // test's own work: the waits below have their own bounds.
    const CaseClockPause pause;
    const QProcessEnvironment environment = officeEnvironment();
    const SharedOfficeLease shared(soffice, environment);
    QTemporaryDir ownProfile;
    QString profile = shared.profileUrl();
    if (profile.isEmpty()) {
        static bool told = false;
        if (!std::exchange(told, true))
            fprintf(stderr, "No shared office program (%s): each render starts one of its own.\n", qPrintable(shared.problem()));
        profile = QUrl::fromLocalFile(ownProfile.path()).toString();
    }
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.setProcessEnvironment(environment);
    office.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                      QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                      QStringLiteral("--outdir"), outDir}
                          + docs);
    const bool finished = office.waitForFinished(240000) && office.exitStatus() == QProcess::NormalExit && office.exitCode() == 0;
    if (log) {
        *log = QString::fromLocal8Bit(office.readAll());
        if (!shared.profileUrl().isEmpty())
            *log += QStringLiteral("\nThe shared office program's log ends:\n") + shared.officeLog();
    }
    return finished;
}

// Turns the documents into PDF files with LibreOffice, all handed to it at once; the pages of
// each, -1 (and a failure of the test) where no PDF came out. pdfs: each PDF's bytes (empty
// where none came out), for a test that reads what the pages show.
inline QList<int> officePdfPages(const QString &soffice, const QStringList &docs, QList<QByteArray> *pdfs = nullptr)
{
    // Pages laid out in fonts other than the tests' own would be counted wrong: say what is
    // missing instead.
    if (const QString problem = officeFontsProblem(); !problem.isEmpty()) {
        ADD_FAILURE() << problem.toStdString();
        if (pdfs)
            for (qsizetype i = 0; i < docs.size(); ++i)
                pdfs->append(QByteArray());
        return QList<int>(docs.size(), -1);
    }
    QTemporaryDir outDir;
    EXPECT_TRUE(outDir.isValid());
    QString log;
    EXPECT_TRUE(officeConvertToPdf(soffice, docs, outDir.path(), &log)) << "LibreOffice failed or did not finish\n" << log.toStdString();
    QList<int> pages;
    for (const QString &doc : docs) {
        QFile pdf(outDir.filePath(QFileInfo(doc).completeBaseName() + QStringLiteral(".pdf")));
        const QByteArray bytes = pdf.open(QIODevice::ReadOnly) ? pdf.readAll() : QByteArray();
        if (pdfs)
            pdfs->append(bytes);
        // To look at the pages by hand: MEET_TEST_KEEP_PDF=<folder> keeps a copy of each PDF.
        if (const QString keep = qEnvironmentVariable("MEET_TEST_KEEP_PDF"); !keep.isEmpty() && !bytes.isEmpty())
            QFile::copy(pdf.fileName(), keep + QLatin1Char('/') + QFileInfo(pdf.fileName()).fileName());
        pages.append(bytes.isEmpty() ? -1 : pdfPageCount(bytes));
        if (pages.last() < 0)
            ADD_FAILURE() << doc.toStdString() << ": no PDF\n" << log.toStdString();
    }
    return pages;
}

// The pages LibreOffice prints of one document, as text; a failure of the test when it prints
// other than the pages expected.
inline QList<PdfPageText> officePageTexts(const QString &doc, int expectedPages)
{
    QList<QByteArray> pdfs;
    EXPECT_EQ(officePdfPages(officeProgram(), {doc}, &pdfs), QList<int>{expectedPages}) << doc.toStdString();
    return pdfPageTexts(pdfs.value(0));
}

// What the converter and an office program made of one markup document.
struct OfficeOpened {
    QString reason;         // why the conversion failed; empty when the document was made
    QByteArray documentXml; // word/document.xml of the document
    int pages = -1;         // the pages of LibreOffice's PDF; -1 without LibreOffice or a PDF
    bool officeInstalled = false;
};

// Converts a markup file as the program does (the converter with the default template, or
// templ) into docx; why not, or "".
inline QString convertMarkupToDocx(const QString &markupPath, const QString &docx, const QString &templ = QString())
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return QStringLiteral("no temporary folder");
    QString reason;
    QString templatePath = templ;
    if (templatePath.isEmpty()) {
        templatePath = dir.filePath(QStringLiteral("J000.DAT"));
        if (!writeDefaultTemplate(templatePath, &reason))
            return reason;
    }
    const QString output = dir.filePath(QStringLiteral("document.docx.DAT"));
    if (runDocConverter({markupPath, templatePath, output}, &reason) != DocConvOk)
        return reason.isEmpty() ? QStringLiteral("the converter failed") : reason;
    QFile::remove(docx);
    if (!QFile::rename(output, docx))
        return QStringLiteral("the converted document could not be put at ") + docx;
    return QString();
}

// The markup converted into docx, and its document.xml.
inline OfficeOpened convertIntoDocx(const QString &markupPath, const QString &docx, const QString &templ)
{
    OfficeOpened converted;
    converted.reason = convertMarkupToDocx(markupPath, docx, templ);
    if (!converted.reason.isEmpty())
        return converted;
    if (const std::optional<ZipParts> parts = ZipParts::read(docx, &converted.reason))
        converted.documentXml = parts->part(QStringLiteral("word/document.xml"));
    return converted;
}

// The document.xml of a markup file converted as the program converts it, without an office
// program; reason says why there is none.
inline OfficeOpened convertedByConverter(const QString &markupPath, const QString &templ = QString())
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {QStringLiteral("no temporary folder")};
    return convertIntoDocx(markupPath, dir.filePath(QStringLiteral("document.docx")), templ);
}

// As convertedByConverter, and where LibreOffice is installed the pages it lays the document
// out on.
inline OfficeOpened openedByOffice(const QString &markupPath, const QString &templ = QString())
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {QStringLiteral("no temporary folder")};
    const QString docx = dir.filePath(QStringLiteral("document.docx"));
    OfficeOpened opened = convertIntoDocx(markupPath, docx, templ);
    const QString soffice = officeProgram();
    opened.officeInstalled = !soffice.isEmpty();
    if (opened.reason.isEmpty() && opened.officeInstalled)
        opened.pages = officePdfPages(soffice, {docx}).value(0, -1);
    return opened;
}

// The program folder's stock template at path ("DAT/J003.DAT") written into dir under its file
// name ("J003.DAT"); "" (and a failure of the test) when it cannot be.
inline QString writeStockTemplate(const QTemporaryDir &dir, const QString &path)
{
    QList<std::pair<StockTemplate, ZipParts>> stock;
    QString error;
    if (!stockTemplates(sourceTreePath(QStringLiteral("tools/masterdb/data")), &stock, &error)) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    const QString file = dir.filePath(QFileInfo(path).fileName());
    for (const auto &[info, parts] : stock)
        if (info.path == path) {
            if (parts.write(file, &error))
                return file;
            ADD_FAILURE() << error.toStdString();
            return {};
        }
    ADD_FAILURE() << "no stock template " << path.toStdString();
    return {};
}
