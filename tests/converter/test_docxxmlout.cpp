// The converter writes its document bodies with its own writer: the bytes must
// be those Qt's stream writer gives for the same calls, or the documents would
// change under the office programs and the golden files.
#include "docxnames.h"
#include "docxxmlout.h"
#include "zipparts.h"

#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <gtest/gtest.h>

namespace {

// The same little document through both writers: empty and open elements,
// attributes of every kind, texts, a comment and raw markup, the text in the
// run and in an attribute.
std::pair<QByteArray, QByteArray> bothWriters(const QString &text)
{
    QByteArray qt;
    {
        QXmlStreamWriter w(&qt);
        w.writeStartDocument(QStringLiteral("1.0"), true);
        w.writeNamespace(DocxNs::W, QStringLiteral("w"));
        w.writeNamespace(DocxNs::R, QStringLiteral("r"));
        w.writeStartElement(DocxNs::W, QStringLiteral("document"));
        w.writeStartElement(DocxNs::W, QStringLiteral("body"));
        w.writeStartElement(DocxNs::W, QStringLiteral("p"));
        w.writeEndElement();
        w.writeStartElement(DocxNs::W, QStringLiteral("p"));
        w.writeStartElement(DocxNs::W, QStringLiteral("pPr"));
        w.writeEmptyElement(DocxNs::W, QStringLiteral("pStyle"));
        w.writeAttribute(DocxNs::W, QStringLiteral("val"), text);
        w.writeEmptyElement(DocxNs::W, QStringLiteral("keepNext"));
        w.writeEndElement();
        w.writeStartElement(DocxNs::W, QStringLiteral("r"));
        w.writeEmptyElement(DocxNs::W, QStringLiteral("sz"));
        w.writeAttribute(DocxNs::W, QStringLiteral("val"), QString::number(-21));
        w.writeAttribute(DocxNs::R, QStringLiteral("id"), QStringLiteral("rId7"));
        w.writeStartElement(DocxNs::W, QStringLiteral("t"));
        w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        w.writeCharacters(text);
        w.writeEndElement();
        w.writeStartElement(DocxNs::W, QStringLiteral("t"));
        w.writeCharacters(QString());
        w.writeEndElement();
        w.writeComment(QStringLiteral("note 中"));
        w.writeEndElement();
        w.writeStartElement(DocxNs::W, QStringLiteral("r"));
        w.writeComment(QStringLiteral("x"));
        w.writeEndDocument();
    }
    QByteArray own = "kept:";
    {
        DocxXmlOut w(&own);
        w.startDocument();
        w.start("w:p");
        w.end();
        w.start("w:p");
        w.start("w:pPr");
        w.empty("w:pStyle");
        w.attribute("w:val", text);
        w.empty("w:keepNext");
        w.end();
        w.start("w:r");
        w.empty("w:sz");
        w.attribute("w:val", qint64(-21));
        w.attribute("r:id", "rId7");
        w.start("w:t");
        w.attribute("xml:space", "preserve");
        w.characters(text);
        w.end();
        w.start("w:t");
        w.characters(QString());
        w.end();
        w.comment(QStringLiteral("note 中"));
        w.end();
        w.start("w:r");
        w.raw("<!--x-->");
        w.endDocument();
    }
    return {"kept:" + qt, own};
}

TEST(DocxXmlOut, WritesWhatQtsStreamWriterWrites)
{
    const QString astral = QString::fromUcs4(U"\U0001F600\U00020000");
    const struct {
        const char *what;
        QString text;
    } cases[] = {
        {"plain", QStringLiteral("10.5")},
        {"empty", QString()},
        {"markup characters", QStringLiteral("a<b>&c\"d'e]]>f")},
        {"blanks", QStringLiteral("a\tb\nc\rd e")},
        {"control characters left out",
         QStringLiteral("a") + QChar(1) + QChar(0x1F) + QChar(0x0B) + QStringLiteral("b")},
        {"non-characters left out", QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF) + QStringLiteral("b")},
        {"two- and three-byte forms", QStringLiteral("é߿ࠀ张三\uFFFD")},
        {"beyond the basic plane", astral + QStringLiteral("x") + astral},
    };
    for (const auto &c : cases) {
        const auto [qt, own] = bothWriters(c.text);
        EXPECT_EQ(own, qt) << c.what;
    }
}

TEST(DocxXmlOut, ALoneSurrogateBecomesTheReplacementCharacter)
{
    QByteArray own;
    {
        DocxXmlOut w(&own);
        w.start("w:t");
        w.characters(QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00));
        w.endDocument();
    }
    EXPECT_EQ(own, QByteArray("<w:t>a\xEF\xBF\xBD"
                              "b\xEF\xBF\xBD</w:t>\n"));
}

// A long body is written in pieces and packed without joining them: the pieces must
// hold exactly the bytes of one buffer, across every seam (a text cut by a piece's
// end, an empty piece left out), and the package must unpack to them.
TEST(DocxXmlOut, ALongBodyInPiecesIsTheSameBytesAndPacksWhole)
{
    const QString text = QStringLiteral("张三<&>") + QString(300, QLatin1Char('x'));
    const auto write = [&](DocxXmlOut &w) {
        w.startDocument();
        for (int i = 0; i < 30000; ++i) {
            w.start("w:p");
            w.empty("w:jc");
            w.attribute("w:val", qint64(i));
            w.characters(text);
            w.end();
        }
        w.endDocument();
    };
    QByteArray whole;
    {
        DocxXmlOut w(&whole);
        write(w);
    }
    QList<QByteArray> pieces;
    {
        DocxXmlOut w(&pieces);
        write(w);
    }
    ASSERT_GT(pieces.size(), 2) << "the body is long enough for several pieces";
    EXPECT_EQ(pieces.join(), whole);

    ZipParts parts;
    parts.setPart(QStringLiteral("a.xml"), QByteArray("<a/>"));
    parts.setPartPieces(QStringLiteral("word/document.xml"), QList<QByteArray>{pieces.first(), QByteArray()} + pieces.mid(1));
    parts.setPart(QStringLiteral("z.xml"), QByteArray("<z/>"));
    EXPECT_EQ(parts.part(QStringLiteral("word/document.xml")), whole);
    QTemporaryDir dir;
    QString why;
    ASSERT_TRUE(parts.write(dir.filePath(QStringLiteral("out.docx")), &why)) << why.toStdString();
    const std::optional<ZipParts> back = ZipParts::read(dir.filePath(QStringLiteral("out.docx")), &why);
    ASSERT_TRUE(back.has_value()) << why.toStdString();
    EXPECT_EQ(back->part(QStringLiteral("word/document.xml")), whole);
    EXPECT_EQ(back->part(QStringLiteral("a.xml")), QByteArray("<a/>"));
    EXPECT_EQ(back->part(QStringLiteral("z.xml")), QByteArray("<z/>"));
}

} // namespace
