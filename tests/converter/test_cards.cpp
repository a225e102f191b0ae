// Card and certificate documents: records filled into the program's templates, and award
// certificates of items at their place on the page.
#include "support/sourcetree.h"
#include "convertertest.h"
#include "docxbuilder.h"
#include "stocktemplates.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Adds the stock templates to the shared fixture. GoogleTest makes a new fixture object for each
// test, so the templates are built at most once per test if the build succeeds, and whatever
// stock() writes goes into that test's own temporary folder.
class CardTest : public ConverterTest {
protected:
    // Writes the program's template of that path into the test folder; its path there.
    QString stock(const QString &relative)
    {
        // An empty list means not built yet. A test that calls stock() several times pays for the
        // build only on the first call.
        if (m_stock.isEmpty()) {
            QString error;
            // EXPECT rather than ASSERT, because a fatal assertion returns without a value and
            // cannot stand in a function that returns a QString. The failure is recorded and the
            // search below still runs.
            EXPECT_TRUE(stockTemplates(sourceTreePath(QStringLiteral("tools/masterdb/data")), &m_stock, &error)) << error.toStdString();
        }
        for (const auto &[info, parts] : m_stock) {
            if (info.path != relative)
                continue;
            const QString target = path(relative);
            // The relative path can carry folders of its own, such as 成绩证明/模板, so they are made
            // below the test folder first.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QString error;
            EXPECT_TRUE(parts.write(target, &error)) << error.toStdString();
            return target;
        }
        // The empty path returned here makes convert() fall back to the default template, so
        // without this recorded failure a misspelt name would show up only as puzzling text
        // mismatches.
        ADD_FAILURE() << "no template " << relative.toStdString();
        return {};
    }

    QList<std::pair<StockTemplate, ZipParts>> m_stock;
};

// The body's top-level tables.
QList<QDomElement> cardTables(const QDomDocument &doc)
{
    // Walks only the direct children of the body. wordElements would search at every depth and
    // also count a table nested inside a card's cell.
    QList<QDomElement> out;
    const QDomElement body = doc.documentElement().firstChildElement(QStringLiteral("body"));
    for (QDomElement e = body.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (e.localName() == QStringLiteral("tbl"))
            out.append(e);
    return out;
}

// Counts only breaks of type "page", since a plain line break is the same w:br element without
// that type. Pages begun by a section break or by pageBreakBefore are not counted. With one break
// between neighbouring pages, n pages give n - 1.
int cardPageBreaks(const QDomDocument &doc)
{
    int n = 0;
    for (const QDomElement &br : wordElements(doc, QStringLiteral("br")))
        if (br.attributeNS(DocxNs::W, QStringLiteral("type")) == QStringLiteral("page"))
            ++n;
    return n;
}

// One timing record whose values follow from i, so that a card can be traced back to its record.
// The number is "1" plus i padded to two digits, and the lane runs from 1 to 8 and starts again: i
// = 7 gives number 107 in lane 7, i = 13 gives number 113 in lane 5.
QString cardTimingRecord(int i)
{
    return QStringLiteral("<a ge='初中男子 100米 预赛 %1/4组' time='5-1 9:00' t='号码/单位/姓名' n='选手%1' d='一中' h='1%2' l='%3'/>")
        .arg(i)
        .arg(i, 2, 10, QLatin1Char('0'))
        .arg((i - 1) % 8 + 1);
}

} // namespace

// Thirteen records at four cards a page need four pages, the last only partly used: 3 * 4 + 1.
TEST_F(CardTest, ThirteenTimingCardsOfStyleThreeFillFourPages)
{
    QString records;
    for (int i = 1; i <= 13; ++i)
        records += cardTimingRecord(i);
    ASSERT_EQ(convert(QStringLiteral("<r v='手计时卡'>") + records + QStringLiteral("</r>"), QStringLiteral("out.docx.DAT"),
                      stock(QStringLiteral("DAT/J003.DAT"))),
              0)
        << reason.toStdString();
    QDomDocument doc = document();
    const QList<QDomElement> pages = cardTables(doc);
    ASSERT_EQ(pages.size(), 4);
    EXPECT_EQ(cardPageBreaks(doc), 3);
    // Holds for the three unused cards too: their placeholders must be cleared, not left standing.
    EXPECT_FALSE(wordText(doc).contains(QStringLiteral("{{")));
    // Four cards a page, in order; the last page holds card 13 and three empty cards.
    const QList<QDomElement> first = wordElements(pages[0], QStringLiteral("tc"));
    ASSERT_EQ(first.size(), 4);
    EXPECT_TRUE(wordText(first[0]).contains(QStringLiteral("初中男子 100米 预赛 1/4组")));
    // The record's t is printed as the label, and its h, d and n follow it, parted by spaces.
    EXPECT_TRUE(wordText(first[0]).contains(QStringLiteral("号码/单位/姓名：101 一中 选手1")));
    EXPECT_TRUE(wordText(first[3]).contains(QStringLiteral("选手4")));
    const QList<QDomElement> last = wordElements(pages[3], QStringLiteral("tc"));
    ASSERT_EQ(last.size(), 4);
    EXPECT_TRUE(wordText(last[0]).contains(QStringLiteral("选手13")));
    // Lane (13 - 1) % 8 + 1 = 5.
    EXPECT_TRUE(wordText(last[0]).contains(QStringLiteral("道次/顺序：5")));
    for (int k = 1; k < 4; ++k) {
        // An unused card loses the record's fields but keeps the wording printed on the template,
        // so it can still be filled in by hand.
        EXPECT_FALSE(wordText(last[k]).contains(QStringLiteral("选手"))) << k;
        EXPECT_TRUE(wordText(last[k]).contains(QStringLiteral("手计时成绩"))) << k;
    }
}

TEST_F(CardTest, AthleteCardsFillSlotsWithPhotoAndMeetNameAndDropABadPhoto)
{
    // A real picture encoded in memory, so the first record carries a photo that decodes. The
    // second record carries base64 of bytes that are no picture, and the third has no photo
    // element at all.
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(qRgb(120, 60, 30));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(photo.save(&buffer, "PNG"));
    const QString markup = QStringLiteral(
        "<r v='参赛卡' tb='1'><t gn='第十届市运会' dt='2026年05月01日～05月03日'/>"
        "<a g='初中组' t='一中' s='男' n='张三' h='101' e='100米、跳远' x='S1' i='110' b='2012-01-01'>\t<p>%1</p></a>"
        "<a g='初中组' t='二中' s='女' n='李四' h='202' e='800米' x='S2' i='220' b='2012-02-02'>\t<p>%2</p></a>"
        "<a g='初中组' t='三中' s='女' n='王五' h='303' e='铅球' x='S3' i='330' b='2012-03-03'></a></r>")
                               .arg(QString::fromLatin1(png.toBase64()), QString::fromLatin1(QByteArray("broken").toBase64()));
    ASSERT_EQ(convert(markup, QStringLiteral("out.docx.DAT"), stock(QStringLiteral("参赛证/参赛证模板.docx"))), 0) << reason.toStdString();
    // One note for the picture that cannot be read. It does not fail the conversion, and a record
    // without a photo is no cause for a note.
    ASSERT_EQ(notes.size(), 1) << notes.join(QLatin1Char('\n')).toStdString();

    QDomDocument doc = document();
    const QList<QDomElement> pages = cardTables(doc);
    ASSERT_EQ(pages.size(), 1);
    const QList<QDomElement> cards = wordElements(pages[0], QStringLiteral("tc"));
    // The page has six slots and three records, so the cell count stays at six.
    ASSERT_EQ(cards.size(), 6);
    EXPECT_TRUE(wordText(cards[0]).contains(QStringLiteral("姓名：张三　性别：男")));
    EXPECT_TRUE(wordText(cards[0]).contains(QStringLiteral("项目：100米、跳远")));
    EXPECT_TRUE(wordText(cards[0]).contains(QStringLiteral("第十届市运会")));
    EXPECT_TRUE(wordText(cards[2]).contains(QStringLiteral("单位：三中")));
    EXPECT_EQ(wordElements(cards[0], QStringLiteral("drawing")).size(), 1);
    // The card with the bad picture stays in its slot and merely has no drawing, as does the one
    // that never had a photo.
    EXPECT_EQ(wordElements(cards[1], QStringLiteral("drawing")).size(), 0);
    EXPECT_EQ(wordElements(cards[2], QStringLiteral("drawing")).size(), 0);
    EXPECT_FALSE(wordText(doc).contains(QStringLiteral("{{")));
}

// Runs three conversions that all write out.docx.DAT, so each result must be read before the next
// convert() replaces it.
TEST_F(CardTest, APlainLayoutRepeatsTheBodyPerRecord)
{
    // The publishing sheet: one page, its QR code at 15.29 cm.
    ASSERT_EQ(convert(QStringLiteral("<r v='参赛卡' tb='0'><a h='http://app.example.test/G1' g='市运会'>"
                                     "<p pw='15.29' ph='15.29' u='http://app.example.test/G1'></p></a></r>"),
                      QStringLiteral("out.docx.DAT"), stock(QStringLiteral("DAT/W005.DAT"))),
              0)
        << reason.toStdString();
    QDomDocument doc = document();
    EXPECT_EQ(cardPageBreaks(doc), 0);
    EXPECT_TRUE(wordText(doc).contains(QStringLiteral("网址：http://app.example.test/G1")));
    const QDomElement extent = doc.elementsByTagNameNS(DocxNs::WP, QStringLiteral("extent")).at(0).toElement();
    // DrawingML measures in EMU, 360000 to the centimetre: 15.29 cm is 5504400. Rounding matters
    // because the floating-point product may fall just short of the whole number.
    EXPECT_EQ(extent.attribute(QStringLiteral("cx")), QString::number(qRound64(15.29 * 360000)));

    // Result certificates: one page per athlete, every field filled.
    ASSERT_EQ(convert(QStringLiteral("<r v='奖证'><a n='张三' s='男' t='一中' e='初中组 男子 100米' c='11.20' f='+0.3' g='市运会' d='2026年5月1日'/>"
                                     "<a n='李四' s='男' t='二中' e='初中组 男子 100米' c='11.50' f=''/></r>"),
                      QStringLiteral("out.docx.DAT"), stock(QStringLiteral("成绩证明/模板/成绩证明-径赛.docx"))),
              0)
        << reason.toStdString();
    doc = document();
    const QString text = wordText(doc);
    // Two records, so a single break between them and none after the last.
    EXPECT_EQ(cardPageBreaks(doc), 1);
    EXPECT_EQ(text.count(QStringLiteral("成 绩 证 明")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("兹证明 一中 张三（男）在市运会初中组 男子 100米比赛中")));
    EXPECT_TRUE(text.contains(QStringLiteral("取得成绩 11.20　风速 +0.3")));
    // No wind: no words about one.
    EXPECT_TRUE(text.contains(QStringLiteral("取得成绩 11.50。")));
    // The record with an empty f must lose the label as well as the value; clearing the value
    // alone would leave this text behind.
    EXPECT_FALSE(text.contains(QStringLiteral("风速 。")));
    EXPECT_FALSE(text.contains(QStringLiteral("{{")));

    // A combined total's certificate, in points.
    ASSERT_EQ(convert(QStringLiteral("<r v='奖证'><a n='王五' s='男' t='一中' e='男 七项全能' c='4520' f='' g='市运会' d='2026年5月2日'/></r>"),
                      QStringLiteral("out.docx.DAT"), stock(QStringLiteral("成绩证明/模板/成绩证明-全能.docx"))),
              0)
        << reason.toStdString();
    EXPECT_TRUE(wordText(document()).contains(QStringLiteral("取得总成绩 4520 分。")));
}

// A run boundary may fall anywhere inside a placeholder. Here {{n}} is spread over three runs, the
// middle one bold, and the section {{#x}}...{{/x}} opens in one run and closes in the next.
TEST_F(CardTest, AFieldSplitOverRunsIsStillFilled)
{
    // Starts from the default template's parts and replaces only the document part, so the rest of
    // the package stays as it was.
    ZipParts templ = defaultTemplateParts();
    templ.setPart(QStringLiteral("word/document.xml"),
                  QStringLiteral("<w:document xmlns:w=\"%1\"><w:body><w:p><w:r><w:t>姓名：{{</w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
                                 "<w:t>n</w:t></w:r><w:r><w:t>}} {{h}}{{#x}}（</w:t></w:r><w:r><w:t>{{x}}）{{/x}}</w:t></w:r></w:p>"
                                 "<w:sectPr/></w:body></w:document>")
                      .arg(DocxNs::W)
                      .toUtf8());
    QString error;
    ASSERT_TRUE(templ.write(path(QStringLiteral("split.docx")), &error)) << error.toStdString();
    // The record has no x, so the section must vanish together with the brackets around its field.
    ASSERT_EQ(convert(QStringLiteral("<r v='参赛卡' tb='0'><a n='张三' h='7'/></r>"), QStringLiteral("out.docx.DAT"),
                      path(QStringLiteral("split.docx"))),
              0)
        << reason.toStdString();
    // A section over two runs goes with its empty field.
    EXPECT_EQ(wordText(document()), QStringLiteral("姓名：张三 7"));
}

TEST_F(CardTest, AwardCertificateItemsStandAtTheirPlace)
{
    // As the checks below show, pa gives left, top, width and height in centimetres, then after
    // the "=" the font, size in points, bold, italic, colour and alignment, where 2 centres and 0
    // sets left. A "$" in v becomes a line break.
    ASSERT_EQ(convert(QStringLiteral("<r v='奖证' pT='29.7,21' pM='1,1,1,1,1,1'>"
                                     "<a><p pa='3.00,4.50,20.00,2.00,=,黑体,36,1,0,C00000,2' v='奖  状'/>"
                                     "<p pa='2.50,8.00,24.00,5.00,=,宋体,16,0,1,000000,0' v='张三 同学：$在100米比赛中获得第一名'/></a>"
                                     "<a><p pa='3.00,4.50,20.00,2.00,=,黑体,36,1,0,C00000,2' v='奖  状'/></a></r>")),
              0)
        << reason.toStdString();
    QDomDocument doc = document();
    const QList<QDomElement> frames = wordElements(doc, QStringLiteral("framePr"));
    // Two items on the first certificate and one on the second, in document order.
    ASSERT_EQ(frames.size(), 3);
    auto attr = [](const QDomElement &e, const char *name) { return e.attributeNS(DocxNs::W, QString::fromLatin1(name)); };
    EXPECT_EQ(attr(frames[0], "x"), QString::number(cmToTwips(3)));
    EXPECT_EQ(attr(frames[0], "y"), QString::number(cmToTwips(4.5)));
    EXPECT_EQ(attr(frames[0], "w"), QString::number(cmToTwips(20)));
    EXPECT_EQ(attr(frames[0], "h"), QString::number(cmToTwips(2)));
    // Anchored to the page, the offsets count from the paper's edge; the 1 cm margins do not shift
    // them.
    EXPECT_EQ(attr(frames[0], "hAnchor"), QStringLiteral("page"));
    EXPECT_EQ(attr(frames[0], "vAnchor"), QStringLiteral("page"));
    // framePr sits in the paragraph's properties, so the paragraph itself is two parents up.
    const QDomElement title = frames[0].parentNode().parentNode().toElement();
    EXPECT_EQ(wordAttr(title, QStringLiteral("jc")), QStringLiteral("center"));
    EXPECT_EQ(wordAttr(title, QStringLiteral("color")), QStringLiteral("C00000"));
    // w:sz counts half points: 36 pt is 72.
    EXPECT_EQ(wordAttr(title, QStringLiteral("sz")), QStringLiteral("72"));
    EXPECT_EQ(wordAttr(title, QStringLiteral("rFonts"), QStringLiteral("eastAsia")), QStringLiteral("黑体"));
    EXPECT_EQ(wordElements(title, QStringLiteral("b")).size(), 1);
    const QDomElement body = frames[1].parentNode().parentNode().toElement();
    EXPECT_EQ(wordText(body), QStringLiteral("张三 同学：\n在100米比赛中获得第一名"));
    EXPECT_FALSE(wordElements(body, QStringLiteral("i")).isEmpty());
    EXPECT_EQ(wordAttr(body, QStringLiteral("jc")), QStringLiteral("left"));
    // Landscape paper of the certificate's size; one page for each certificate.
    EXPECT_EQ(wordAttr(doc, QStringLiteral("pgSz"), QStringLiteral("w")), QString::number(cmToTwips(29.7)));
    EXPECT_EQ(wordAttr(doc, QStringLiteral("pgSz"), QStringLiteral("orient")), QStringLiteral("landscape"));
    EXPECT_EQ(cardPageBreaks(doc), 1);

    // Each differs from a valid pa in one way: a colour word in place of hex digits, only six of
    // the eleven fields, a width of zero. All must be refused as bad markup.
    for (const char *pa : {"3,4,20,2,=,黑体,36,1,0,red,2", "3,4,20,2,=,黑体", "3,4,0,2,=,黑体,36,1,0,C00000,2"}) {
        SCOPED_TRACE(pa);
        EXPECT_EQ(convert(QStringLiteral("<r v='奖证' pT='29.7,21'><a><p pa='%1' v='x'/></a></r>").arg(QString::fromUtf8(pa))),
                  DocConvBadMarkup);
    }
}

// Checks the QR code from outside: the picture is taken out of the finished package and decoded by
// a separate program. Without that program the test is skipped, not failed.
TEST_F(CardTest, AQrCodeOnAConvertedCardReadsBackAsItsText)
{
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    const QString address = QStringLiteral("http://bm.example.test/G20260501");
    ASSERT_EQ(convert(QStringLiteral("<r v='参赛卡' tb='1'><t gn='' dt=''/><a x='市运会 网络报名' n='%1' b='2026年4月1日' h='密码：' "
                                     "g='初中组' t='一中' s='123456' i='1'>\t<p pw='2.5' ph='2.5' u='%1'></p></a></r>")
                          .arg(address),
                      QStringLiteral("out.docx.DAT"), stock(QStringLiteral("DAT/J005.DAT"))),
              0)
        << reason.toStdString();
    QDomDocument doc = document();
    // The drawing names its picture only by a relationship id; the rels part maps that id to a
    // file.
    const QString embed = doc.elementsByTagNameNS(DocxNs::A, QStringLiteral("blip")).at(0).toElement().attributeNS(DocxNs::R, QStringLiteral("embed"));
    QDomDocument rels;
    ASSERT_TRUE(rels.setContent(part(QStringLiteral("word/_rels/document.xml.rels"))));
    QString target;
    const QDomNodeList list = rels.elementsByTagName(QStringLiteral("Relationship"));
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).toElement().attribute(QStringLiteral("Id")) == embed)
            target = list.at(i).toElement().attribute(QStringLiteral("Target"));
    ASSERT_FALSE(target.isEmpty());
    const QString png = path(QStringLiteral("qr.png"));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The relationship's target is relative to the folder of the document part, hence the "word/"
    // in front.
    const QByteArray bytes = part(QStringLiteral("word/") + target);
    ASSERT_EQ(f.write(bytes), bytes.size());
    // Closing flushes the buffered bytes, which the other process could otherwise miss.
    f.close();
    QProcess p;
    // With --raw the output is the decoded text alone, without the symbol type in front; -q keeps
    // status messages out.
    p.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), address);
}
