// The books' chapters on the whole sample meet, the sample meet's rounds placed as the operators
// place them, and what a Word document's tables hold: for the tests that have an office program
// open a book of the sample meet.
#pragma once
#include "core/dataaccess.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "meetdb/connection.h"
#include "scheduling/groupingservice.h"
#include "scheduling/heatwindow.h"
#include "scheduling/roundsgrid.h"
#include "scheduling/roundsstore.h"
#include "support/msgboxhook.h"
#include "support/samplemeetdb.h"
#include "docxnames.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>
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

// The sample meet as the operators take it to the order book: the default rounds stored, every
// first round grouped with its lanes drawn, and the rounds placed in the meet's four units, the
// first rounds in the first day's, the rest in the second's.
inline void scheduleSampleMeet(DataAccess &da)
{
    MsgBoxHook boxes;
    RoundsGrid grid(da);
    ASSERT_TRUE(grid.fill(RoundSchemeOptions{}, true)) << grid.lastError().text().toStdString();
    const SaveRoundsOutcome stored = SaveRounds(da, grid.rows(), FieldRoundNames{});
    ASSERT_TRUE(stored.stored()) << stored.message.toStdString();
    QString error;
    std::optional<HeatList> list = readHeatList(da, QString(), &error);
    ASSERT_TRUE(list) << error.toStdString();
    const AutoGroupOutcome grouped = GroupingService(4).groupRounds(da, list->items, true);
    ASSERT_TRUE(grouped.failed.isEmpty()) << grouped.failureText().toStdString();
    ASSERT_FALSE(grouped.grouped.isEmpty());

    auto rs = da.OpenRs(QStringLiteral("SELECT ER.gID, ER.eventID, ER.roundID, V.TF FROM tb_ER AS ER"
                                       " INNER JOIN tb_JBevent AS J ON J.eventID = ER.eventID INNER JOIN tb_evID AS V ON V.evID = J.evID"
                                       " WHERE ER.roundID <> 9 ORDER BY ER.roundID IN (2, 4, 6), ER.gID, ER.eventID, ER.roundID"));
    ASSERT_TRUE(rs);
    QHash<QString, int> positions;
    QHash<QString, int> placedOfKind;
    for (; !rs->Eof(); rs->MoveNext()) {
        const int roundID = rs->value(2).toInt();
        const QString kind = rs->text(3);
        const int day = roundID == 2 || roundID == 4 || roundID == 6 ? 1 : 0;
        const int unit = 1 + 2 * day + placedOfKind[kind + QString::number(day)]++ % 2;
        const int timeID = ++positions[QString::number(unit) + kind];
        ASSERT_TRUE(da.ExecSql(QStringLiteral("UPDATE tb_ER SET gcID = :u, timeID = :t, bsTime = :b"
                                              " WHERE gID = :g AND eventID = :e AND roundID = :r"),
                               {}, {},
                               {{QStringLiteral("u"), unit}, {QStringLiteral("t"), timeID},
                                {QStringLiteral("b"), QStringLiteral("%1:%2").arg(8 + timeID / 2, 2, 10, QLatin1Char('0'))
                                                          .arg(timeID % 2 ? QStringLiteral("00") : QStringLiteral("30"))},
                                {QStringLiteral("g"), rs->value(0)}, {QStringLiteral("e"), rs->value(1)},
                                {QStringLiteral("r"), roundID}}))
            << da.lastError().text().toStdString();
    }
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

// The paragraphs of a Word document whose style is the chapter heading, in order.
inline QStringList headingTexts(const QByteArray &documentXml)
{
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(documentXml, true));
    QStringList out;
    const QDomNodeList paragraphs = doc.elementsByTagNameNS(DocxNs::W, QStringLiteral("p"));
    for (int i = 0; i < paragraphs.size(); ++i) {
        const QDomElement p = paragraphs.at(i).toElement();
        const QDomElement style = p.firstChildElement(QStringLiteral("pPr")).firstChildElement(QStringLiteral("pStyle"));
        if (style.attributeNS(DocxNs::W, QStringLiteral("val")) == QStringLiteral("1"))
            out << p.text();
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
