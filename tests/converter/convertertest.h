// What the converter's tests share: a folder with the default template, markup written as
// GB18030, a conversion run in-process, and the parts of the result read back.
#pragma once
#include "core/codepage.h"
#include "docconvert.h"
#include "docxnames.h"
#include "templatebuilder.h"
#include "zipparts.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ConverterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(writeDefaultTemplate(templatePath(), &error)) << error.toStdString();
    }
    QString templatePath() const { return dir.filePath(QStringLiteral("DAT/J000.DAT")); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Writes markup (the prolog is added) and converts it; the exit code, reason in reason.
    int convert(const QString &body, const QString &out = QStringLiteral("out.docx.DAT"), const QString &templ = QString())
    {
        const QString markup = path(QStringLiteral("m.xml"));
        QFile f(markup);
        const QByteArray bytes = toGb18030(QStringLiteral("<?xml version='1.0' encoding='GB2312' ?>") + body);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return -1;
        f.close();
        notes.clear();
        return runDocConverter({markup, templ.isEmpty() ? templatePath() : templ, path(out)}, &reason, &notes);
    }
    // A part of the produced package.
    QByteArray part(const QString &name, const QString &out = QStringLiteral("out.docx.DAT"))
    {
        QString error;
        const std::optional<ZipParts> parts = ZipParts::read(path(out), &error);
        EXPECT_TRUE(parts) << error.toStdString();
        return parts ? parts->part(name) : QByteArray();
    }
    QDomDocument document()
    {
        QDomDocument doc;
        EXPECT_TRUE(doc.setContent(part(QStringLiteral("word/document.xml")), true));
        return doc;
    }

    QTemporaryDir dir;
    QString reason;
    QStringList notes;
};

// Elements of WordprocessingML below a node.
inline QList<QDomElement> wordElements(const QDomNode &node, const QString &name)
{
    QList<QDomElement> out;
    const QDomNodeList list = node.isDocument() ? node.toDocument().elementsByTagNameNS(DocxNs::W, name)
                                                : node.toElement().elementsByTagNameNS(DocxNs::W, name);
    for (int i = 0; i < list.size(); ++i)
        out.append(list.at(i).toElement());
    return out;
}

// The w:val (or another attribute) of the first such element below a node; "" when none.
inline QString wordAttr(const QDomNode &node, const QString &name, const QString &attr = QStringLiteral("val"))
{
    const QList<QDomElement> list = wordElements(node, name);
    return list.isEmpty() ? QString() : list.first().attributeNS(DocxNs::W, attr);
}

// The text of a node's runs, line breaks as "\n", tabs as "\t".
inline QString wordText(const QDomNode &node)
{
    QString out;
    for (const QDomElement &r : wordElements(node, QStringLiteral("r"))) {
        for (QDomNode c = r.firstChild(); !c.isNull(); c = c.nextSibling()) {
            const QString n = c.localName();
            if (n == QStringLiteral("t") || n == QStringLiteral("instrText"))
                out += c.toElement().text();
            else if (n == QStringLiteral("br"))
                out += QLatin1Char('\n');
            else if (n == QStringLiteral("tab"))
                out += QLatin1Char('\t');
        }
    }
    return out;
}
