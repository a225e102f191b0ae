// Chapters that are Word documents of their own, and pictures: QR codes and photographs.
#include "convertertest.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Checks what the converter takes in from outside its markup: whole Word files as chapters, and
// pictures given as text or drawn as QR codes. The helpers make the input, a flat PNG and a small
// hand-written Word package, and read the relationships of the output. Most tests convert a short
// markup text, then follow ids through the produced parts, from the body to the relationships or
// numbering and on to the stored bytes. The last two call the photo decoder and the package reader
// directly, to test what they refuse.
QByteArray includePng(int w, int h, QRgb colour)
{
    // RGB32 has no transparency, so the picture is one opaque colour and its size is what the
    // tests can measure.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device open for writing; the buffer then puts the PNG straight into
    // bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A chapter as an office program writes it: a picture, a numbered list of two items in a style
// of its own, a header reference in its last section, and numbering ids that clash with ours.
void writeIncludedChapter(const QString &path, const QByteArray &png)
{
    const QString w = DocxNs::W, r = DocxNs::R;
    ZipParts pkg;
    // The one override marks the main document. Styles, numbering and header fall under the
    // general xml default, and the picture is covered by the png default.
    pkg.setPart(QStringLiteral("[Content_Types].xml"),
                QStringLiteral("<Types xmlns=\"%1\"><Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                               "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
                               "<Override PartName=\"/word/document.xml\" ContentType=\"%2\"/></Types>")
                    .arg(DocxNs::CT, DocxNs::CtMain)
                    .toUtf8());
    pkg.setPart(QStringLiteral("_rels/.rels"), QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2\" Target=\"word/document.xml\"/></Relationships>")
                                                  .arg(DocxNs::Rel, DocxNs::RelDoc)
                                                  .toUtf8());
    // The body refers to rId7 and rId8 by id, while styles and numbering are tied to the document
    // by relationship type alone. Targets are relative to the word folder, so media/image1.png
    // means the part word/media/image1.png set below.
    pkg.setPart(QStringLiteral("word/_rels/document.xml.rels"),
                QStringLiteral("<Relationships xmlns=\"%1\"><Relationship Id=\"rId1\" Type=\"%2\" Target=\"styles.xml\"/>"
                               "<Relationship Id=\"rId2\" Type=\"%3\" Target=\"numbering.xml\"/>"
                               "<Relationship Id=\"rId7\" Type=\"%4\" Target=\"media/image1.png\"/>"
                               "<Relationship Id=\"rId8\" Type=\"%5\" Target=\"header1.xml\"/></Relationships>")
                    .arg(DocxNs::Rel, DocxNs::RelStyles, DocxNs::RelNumbering, DocxNs::RelImage, DocxNs::RelHeader)
                    .toUtf8());
    pkg.setPart(QStringLiteral("word/media/image1.png"), png);
    pkg.setPart(QStringLiteral("word/header1.xml"), QStringLiteral("<w:hdr xmlns:w=\"%1\"><w:p/></w:hdr>").arg(w).toUtf8());
    // Style id 1 is meant to collide with the template's heading, and its red FF0000 is the mark
    // that would betray it in the output. ChapterList carries a numId inside the style, so a
    // paragraph can belong to the list without naming it.
    pkg.setPart(QStringLiteral("word/styles.xml"),
                QStringLiteral("<w:styles xmlns:w=\"%1\"><w:style w:type=\"paragraph\" w:styleId=\"1\"><w:name w:val=\"heading 1\"/>"
                               "<w:rPr><w:color w:val=\"FF0000\"/></w:rPr></w:style>"
                               "<w:style w:type=\"paragraph\" w:styleId=\"ChapterList\"><w:name w:val=\"Chapter List\"/>"
                               "<w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style></w:styles>")
                    .arg(w)
                    .toUtf8());
    // The chain to keep is numId 1 to abstractNum 0. Both list paragraphs of the body depend on
    // it, one through its style and one directly.
    pkg.setPart(QStringLiteral("word/numbering.xml"),
                QStringLiteral("<w:numbering xmlns:w=\"%1\"><w:abstractNum w:abstractNumId=\"0\"><w:nsid w:val=\"1A2B3C4D\"/>"
                               "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"·\"/></w:lvl>"
                               "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>")
                    .arg(w)
                    .toUtf8());
    // The fragment uses the prefixes wp, a, pic and r without declaring them; the root element of
    // word/document.xml below binds them. An extent of 720000 is 2 cm, at 360000 units to the
    // centimetre.
    const QString drawing = QStringLiteral(
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"720000\" cy=\"720000\"/><wp:docPr id=\"1\" name=\"p\"/>"
        "<a:graphic><a:graphicData uri=\"%1\"><pic:pic><pic:nvPicPr><pic:cNvPr id=\"1\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:embed=\"rId7\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
        "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"720000\" cy=\"720000\"/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr>"
        "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>")
                                .arg(DocxNs::Pic);
    // The first list item gets its number through the ChapterList style, the second through its
    // own numPr, so both ways of numbering are exercised. The six values go in with a single arg
    // call, which does not search inserted text for further place marks; drawing has already had
    // its own filled in.
    pkg.setPart(QStringLiteral("word/document.xml"),
                QStringLiteral("<w:document xmlns:w=\"%1\" xmlns:r=\"%2\" xmlns:wp=\"%3\" xmlns:a=\"%4\" xmlns:pic=\"%5\"><w:body>"
                               "<w:p><w:r><w:t>规程正文</w:t></w:r></w:p><w:p>%6</w:p>"
                               "<w:p><w:pPr><w:pStyle w:val=\"ChapterList\"/></w:pPr><w:r><w:t>第一条</w:t></w:r></w:p>"
                               "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>第二条</w:t></w:r></w:p>"
                               "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId8\"/><w:pgSz w:w=\"5000\" w:h=\"5000\"/></w:sectPr>"
                               "</w:body></w:document>")
                    .arg(w, r, DocxNs::WP, DocxNs::A, DocxNs::Pic, drawing)
                    .toUtf8());
    QString error;
    // ASSERT macros return from the function they stand in, which is why this helper returns void.
    // A failure here ends the helper but not the test that called it.
    ASSERT_TRUE(pkg.write(path, &error)) << error.toStdString();
}

// The relationship targets of the produced document by id.
QHash<QString, QString> includeRelTargets(const QByteArray &rels)
{
    // Parsed without namespace processing, so the search below goes by the literal tag name and
    // relies on Relationship being written without a prefix. EXPECT is used because a function
    // that returns a value cannot hold an ASSERT.
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(rels));
    QHash<QString, QString> out;
    const QDomNodeList list = doc.elementsByTagName(QStringLiteral("Relationship"));
    for (int i = 0; i < list.size(); ++i)
        out.insert(list.at(i).toElement().attribute(QStringLiteral("Id")), list.at(i).toElement().attribute(QStringLiteral("Target")));
    return out;
}

// Gives a photo in the text form that markup carries. Base64 is plain ASCII, so the Latin-1
// conversion loses nothing, and the text can be put into an attribute or an element without
// escaping.
QString includeBase64Png(int w, int h)
{
    return QString::fromLatin1(includePng(w, h, qRgb(40, 90, 160)).toBase64());
}

} // namespace

// Includes the same file twice, because one copy alone would not show ids being shared. Pictures
// and lists must be separate for each copy, while the style they have in common must be added
// once.
TEST_F(ConverterTest, AnIncludedChapterKeepsItsPictureStylesAndNumberedList)
{
    const QByteArray png = includePng(30, 20, qRgb(200, 0, 0));
    writeIncludedChapter(path(QStringLiteral("规程.docx")), png);
    // Included twice: each copy's list gets numbering of its own.
    ASSERT_EQ(convert(QStringLiteral("<r v='秩序册' pT='A4'><t v='日程'><p v='前'/></t><t f='%1' v='竞赛规程'/><t f='%1' v='再一次'/></r>")
                          .arg(path(QStringLiteral("规程.docx")))),
              0)
        << reason.toStdString();
    EXPECT_TRUE(notes.isEmpty()) << notes.join(QLatin1Char('\n')).toStdString();
    QDomDocument doc = document();
    const QString text = wordText(doc);
    // The sentence stands once in the included file, so two copies give two.
    EXPECT_EQ(text.count(QStringLiteral("规程正文")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("竞赛规程")));

    // Its last section (with a header of its own) stays behind: the document keeps one section.
    EXPECT_EQ(wordElements(doc, QStringLiteral("sectPr")).size(), 1);
    EXPECT_TRUE(wordElements(doc, QStringLiteral("headerReference")).isEmpty());

    // The picture: a new relationship to a copy of its part.
    const QHash<QString, QString> rels = includeRelTargets(part(QStringLiteral("word/_rels/document.xml.rels")));
    QStringList embeds;
    const QDomNodeList blips = doc.elementsByTagNameNS(DocxNs::A, QStringLiteral("blip"));
    for (int i = 0; i < blips.size(); ++i)
        embeds.append(blips.at(i).toElement().attributeNS(DocxNs::R, QStringLiteral("embed")));
    // One picture in each of two copies gives two blips. The assertion also guards the indexing on
    // the next line.
    ASSERT_EQ(embeds.size(), 2);
    EXPECT_NE(embeds[0], embeds[1]);
    for (const QString &id : embeds) {
        ASSERT_TRUE(rels.contains(id)) << id.toStdString();
        // Relationship targets are relative to the word folder, hence the prefix. Both copies must
        // hold the original bytes unchanged.
        EXPECT_EQ(part(QStringLiteral("word/") + rels.value(id)), png);
    }

    // The numbered list: each copy points at a list of the output's numbering.
    QStringList numIds;
    for (const QDomElement &n : wordElements(doc, QStringLiteral("numId")))
        numIds.append(n.attributeNS(DocxNs::W, QStringLiteral("val")));
    // Four list paragraphs reach the output, but two of them are numbered through ChapterList and
    // have no numId in the body. That leaves one for each copy.
    ASSERT_EQ(numIds.size(), 2);
    EXPECT_NE(numIds[0], numIds[1]);
    QDomDocument numbering;
    // Namespace processing is switched on because the lookups below ask for attributes by
    // namespace.
    ASSERT_TRUE(numbering.setContent(part(QStringLiteral("word/numbering.xml")), true));
    QHash<QString, QString> abstractOf;
    for (const QDomElement &n : wordElements(numbering, QStringLiteral("num")))
        abstractOf.insert(n.attributeNS(DocxNs::W, QStringLiteral("numId")), wordAttr(n, QStringLiteral("abstractNumId")));
    QSet<QString> abstracts;
    for (const QDomElement &a : wordElements(numbering, QStringLiteral("abstractNum")))
        abstracts.insert(a.attributeNS(DocxNs::W, QStringLiteral("abstractNumId")));
    // Follows each body numId to its num and on to an abstractNum that exists; a break at either
    // step would leave the paragraph without its list definition.
    for (const QString &id : numIds) {
        ASSERT_TRUE(abstractOf.contains(id));
        EXPECT_TRUE(abstracts.contains(abstractOf.value(id)));
    }
    // The numbering part counts as part of the document when it has both a relationship and a
    // content type, so both are checked.
    EXPECT_TRUE(rels.values().contains(QStringLiteral("numbering.xml")));
    EXPECT_TRUE(part(QStringLiteral("[Content_Types].xml")).contains("/word/numbering.xml"));

    // The style the template lacks comes along, once; the template's own heading stays its own.
    const QString styles = QString::fromUtf8(part(QStringLiteral("word/styles.xml")));
    EXPECT_EQ(styles.count(QStringLiteral("w:styleId=\"ChapterList\"")), 1);
    EXPECT_EQ(styles.count(QStringLiteral("w:styleId=\"1\"")), 1);
    // This colour occurs in the included file's style 1, so its absence shows that the clashing
    // style was not copied over the template's.
    EXPECT_FALSE(styles.contains(QStringLiteral("FF0000")));
}

// Tries a file that is no package, a missing one and a system file that is no Word document. Each
// conversion must still return 0, leave one note and put a sentence in the chapter where the text
// would have been.
TEST_F(ConverterTest, AnUnreadableIncludeIsNotedAndTheRestIsStillMade)
{
    QFile text(path(QStringLiteral("notes.docx")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    ASSERT_GT(text.write("not a zip file"), 0);
    text.close();
    for (const QString &f : {path(QStringLiteral("notes.docx")), path(QStringLiteral("missing.docx")), QStringLiteral("/etc/passwd")}) {
        SCOPED_TRACE(f.toStdString());
        ASSERT_EQ(convert(QStringLiteral("<r v='秩序册'><t f='%1' v='附件'/><t v='日程'><p v='日程正文'/></t></r>").arg(f)), 0)
            << reason.toStdString();
        // Exactly one note is expected on every pass, so convert() has to start its notes afresh
        // for each conversion.
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes[0].contains(f)) << notes[0].toStdString();
        const QString body = wordText(document());
        // The note gives the full path, but the document shows the file name alone: for
        // /etc/passwd the sentence says passwd.
        EXPECT_TRUE(body.contains(QStringLiteral("未能插入文件“%1”").arg(QFileInfo(f).fileName())));
        EXPECT_TRUE(body.contains(QStringLiteral("日程正文")));
    }

    // The converter program says so on its error output and still succeeds.
    const QString markup = path(QStringLiteral("inc.xml"));
    QFile m(markup);
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    // Here the program reads a file of its own, so the markup needs its XML declaration. It names
    // GB2312 while the bytes are GB18030, which extends that encoding.
    ASSERT_GT(m.write(toGb18030(QStringLiteral("<?xml version='1.0' encoding='GB2312' ?><r v='秩序册'><t f='%1' v='附件'/></r>")
                                    .arg(path(QStringLiteral("missing.docx"))))),
              0);
    m.close();
    QProcess p;
    p.start(QStringLiteral(MEET_CONVERTER_EXE), {markup, templatePath(), path(QStringLiteral("inc.docx.DAT"))});
    // The time limit makes a hanging converter fail the test instead of blocking the run.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    EXPECT_TRUE(err.contains(QStringLiteral("missing.docx"))) << err.toStdString();
    // trimmed() has removed the final line end, so no newline left means the message is a single
    // line.
    EXPECT_EQ(err.count(QLatin1Char('\n')), 0);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("inc.docx.DAT"))));
}

// Sends good, damaged and empty photos through one conversion, so that a bad one can be seen not
// to disturb its neighbours. The later checks rely on document order: roster photo, confirmation
// photo, QR code.
TEST_F(ConverterTest, PhotosAreCheckedCappedAndLeftOutWhenUnreadable)
{
    // Twice as wide as high, so the ratio of 2.0 checked below shows whether the shape survived
    // scaling.
    const QString good = includeBase64Png(2400, 1200);
    // Valid base64 of bytes that are no picture: it must be refused when the image is decoded, not
    // when the text is.
    const QString bad = QString::fromLatin1(QByteArray("this is no picture at all").toBase64());
    // A roster line of photos: a large one, a damaged one, an empty cell; then a confirmation
    // row with its own photo, and a QR code standing alone.
    ASSERT_EQ(convert(QStringLiteral("<r v='秩序册'><t v='名单'><tt><cw>3|3|3</cw><L LH='3.84'><p>%1</p><p>%2</p><p/></L></tt>"
                                     "<tt><cw>4|4</cw><L LH='3' p='data:image/png;base64,%1' pt='png'>张三|</L></tt>"
                                     "<p pw='2.5' ph='2.5' u='http://bm.example.test/G1'></p></t></r>")
                          .arg(good, bad)),
              0)
        << reason.toStdString();
    // The single note belongs to the damaged photo; an empty cell is normal and must not be
    // reported.
    ASSERT_EQ(notes.size(), 1) << notes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notes[0].contains(QStringLiteral("picture left out")));

    QDomDocument doc = document();
    const QList<QDomElement> tables = wordElements(doc, QStringLiteral("tbl"));
    ASSERT_EQ(tables.size(), 2);
    const QList<QDomElement> cells = wordElements(tables[0], QStringLiteral("tc"));
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(wordElements(cells[0], QStringLiteral("drawing")).size(), 1);
    EXPECT_EQ(wordElements(cells[1], QStringLiteral("drawing")).size(), 0);
    EXPECT_EQ(wordElements(cells[2], QStringLiteral("drawing")).size(), 0);
    // The photo fits its cell (3 cm less the margins) and keeps its shape.
    const QDomElement extent = doc.elementsByTagNameNS(DocxNs::WP, QStringLiteral("extent")).at(0).toElement();
    const double cx = extent.attribute(QStringLiteral("cx")).toDouble(), cy = extent.attribute(QStringLiteral("cy")).toDouble();
    // The bound is the full 3 cm column, 1080000 units; the margins are not subtracted, so the
    // check holds whatever their exact width.
    EXPECT_LE(cx, 3 * 360000);
    EXPECT_NEAR(cx / cy, 2.0, 0.01);
    const QList<QDomElement> second = wordElements(tables[1], QStringLiteral("tc"));
    ASSERT_EQ(second.size(), 2);
    // The bar in the row's text makes two cells, the name and an empty one, and the row's photo
    // goes into the second.
    EXPECT_EQ(wordElements(second[1], QStringLiteral("drawing")).size(), 1);

    // The stored picture is the decoded one, capped in size.
    const QHash<QString, QString> rels = includeRelTargets(part(QStringLiteral("word/_rels/document.xml.rels")));
    const QString firstEmbed = doc.elementsByTagNameNS(DocxNs::A, QStringLiteral("blip")).at(0).toElement().attributeNS(DocxNs::R, QStringLiteral("embed"));
    const QImage stored = QImage::fromData(part(QStringLiteral("word/") + rels.value(firstEmbed)));
    ASSERT_FALSE(stored.isNull());
    // Equality, not merely an upper bound: the long side must be scaled down to the cap and no
    // further.
    EXPECT_EQ(std::max(stored.width(), stored.height()), DocxPhotoMaxSide);

    // The QR code stands alone at its size: 2.5 cm.
    const QDomNodeList extents = doc.elementsByTagNameNS(DocxNs::WP, QStringLiteral("extent"));
    // Roster photo, confirmation photo and QR code make three; the damaged photo and the empty
    // cell add none.
    ASSERT_EQ(extents.size(), 3);
    // 2.5 cm times 360000 is 900000, for width and height alike.
    EXPECT_EQ(extents.at(2).toElement().attribute(QStringLiteral("cx")), QStringLiteral("900000"));
    EXPECT_EQ(extents.at(2).toElement().attribute(QStringLiteral("cy")), QStringLiteral("900000"));
    EXPECT_TRUE(part(QStringLiteral("[Content_Types].xml")).toLower().contains("extension=\"png\""));
}

// Feeds the decoder texts that go wrong in different ways, from characters outside base64 to a
// picture signature with nothing behind it. Each must give no image and a reason; the last case is
// one character over the permitted length.
TEST(DocxPictures, PhotoTextsThatAreNotPictures)
{
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"empty", QString()},
        {"not base64", QStringLiteral("%%%%")},
        {"text bytes", QString::fromLatin1(QByteArray("GIF89a but cut").toBase64())},
        {"png header only", QString::fromLatin1(QByteArray("\x89PNG\r\n\x1a\n", 8).toBase64())},
        {"too long", QString(DocxPhotoMaxText + 1, QLatin1Char('A'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each case starts with an empty reason and cannot pass
        // on the text left by the one before.
        QString why;
        EXPECT_FALSE(docxPhotoImage(c.text, QStringLiteral("jpg"), &why));
        EXPECT_FALSE(why.isEmpty());
    }
    // A hexadecimal photo text reads as well as base64, whatever type is stored with it.
    QString why;
    // Hexadecimal digits are also valid base64 characters, so the decoder has to tell the two
    // apart. The stated type is jpg although the bytes are PNG, so the content has to decide.
    const auto hex = docxPhotoImage(QString::fromLatin1(includePng(10, 20, qRgb(1, 2, 3)).toHex()), QStringLiteral("jpg"), &why);
    ASSERT_TRUE(hex) << why.toStdString();
    EXPECT_EQ(hex->width, 10);
    EXPECT_EQ(hex->height, 20);
}

// Two parts of 600 bytes unpack to 1200 in total, which lets one package be read once at the limit
// and once beyond it.
TEST_F(ConverterTest, APackageThatUnpacksToMoreThanTheLimitIsRefused)
{
    ZipParts pkg;
    pkg.setPart(QStringLiteral("a.bin"), QByteArray(600, 'x'));
    pkg.setPart(QStringLiteral("b.bin"), QByteArray(600, 'y'));
    QString error;
    ASSERT_TRUE(pkg.write(path(QStringLiteral("big.zip")), &error)) << error.toStdString();
    // A total exactly equal to the limit is still accepted.
    EXPECT_TRUE(ZipParts::read(path(QStringLiteral("big.zip")), &error, 1200));
    // Each part fits, the two together do not.
    EXPECT_FALSE(ZipParts::read(path(QStringLiteral("big.zip")), &error, 1000));
    // The wording is checked so that a refusal for some other cause, such as a damaged package,
    // does not pass for the size limit.
    EXPECT_TRUE(error.contains(QStringLiteral("unpacked"))) << error.toStdString();
}
