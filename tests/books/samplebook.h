// The books' chapters on the whole sample meet, and what a Word document's tables hold: for the
// tests that have an office program open a book of the sample meet.
#pragma once
#include "core/dataaccess.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/connection.h"
#include "support/samplemeetdb.h"
#include "docxnames.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>

// Builds the sample meet's database in dir, lets write put its chapters into an A4 order book
// (秩序册 with a table of contents) and finishes the markup. The markup's path; "" after a
// failure of the test (write fails the test itself, or returns false with why).
inline QString writeSampleBook(const QTemporaryDir &dir, const QString &connection,
                               const std::function<bool(MarkupWriter &out, DataAccess &da, QString *error)> &write)
{
    const QString path = dir.filePath(QStringLiteral("sample.db"));
    QString error;
    if (!buildSampleMeetDatabase(path, &error)) {
        ADD_FAILURE() << error.toStdString();
        return {};
    }
    const QString markup = dir.filePath(QStringLiteral("book.xml"));
    bool written = false;
    {
        QSqlDatabase db = openMeetConnection(path, connection, &error);
        if (db.isOpen()) {
            DataAccess da(db);
            QFile file(markup);
            if (file.open(QIODevice::WriteOnly)) {
                MarkupWriter out(file);
                out.beginDocument(MarkupAttrs{{QStringLiteral("v"), QStringLiteral("秩序册")}, {QStringLiteral("content"), QStringLiteral("1")}}
                                      .append(PaperAttr(QStringLiteral("A4"), QStringLiteral("某某区中学生田径运动会"))));
                written = write(out, da, &error) && !testing::Test::HasFailure() && out.finish(&error);
            } else {
                error = file.errorString();
            }
        }
        db = QSqlDatabase();
        closeMeetConnection(connection);
    }
    if (!written) {
        ADD_FAILURE() << "the sample book was not written: " << error.toStdString();
        return {};
    }
    return markup;
}

// The cells of each row of the tables of a Word document, each its text (or what text(cell)
// makes of it) after what mark(cell) puts in front.
inline QList<QStringList> documentTableCells(const QByteArray &documentXml, const std::function<QString(const QDomElement &tc)> &mark,
                                             const std::function<QString(const QDomElement &tc)> &text = {})
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(documentXml, true));
    QList<QStringList> out;
    const QDomNodeList rows = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("tr"));
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells;
        const QDomNodeList tcs = rows.at(r).toElement().elementsByTagNameNS(DocxNs::W, QStringLiteral("tc"));
        for (int c = 0; c < tcs.size(); ++c) {
            const QDomElement tc = tcs.at(c).toElement();
            cells << mark(tc) + (text ? text(tc) : tc.text());
        }
        out << cells;
    }
    return out;
}

// The mark of a cell in a vertical merge: "^" for the cell that starts it, "@" for one that
// continues it, "" for none.
inline QString verticalMergeMark(const QDomElement &tc)
{
    const QDomNodeList merges = tc.elementsByTagNameNS(DocxNs::W, QStringLiteral("vMerge"));
    if (merges.isEmpty())
        return QString();
    return merges.at(0).toElement().attributeNS(DocxNs::W, QStringLiteral("val")) == QStringLiteral("restart")
               ? QStringLiteral("^")
               : QStringLiteral("@");
}
