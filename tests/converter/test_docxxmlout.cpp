// The converter writes its document bodies with its own writer: the bytes must
// be those Qt's stream writer gives for the same calls, or the documents would
// change under the office programs and the golden files.
#include "docxnames.h"
#include "docxxmlout.h"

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

} // namespace
