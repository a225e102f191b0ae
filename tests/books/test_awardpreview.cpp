// The certificate designer's preview: stored first, refused without texts, and converted into a
// Word document whose frames stand where the design puts its texts.
#include "books/awardpreview.h"
#include "core/msgbox.h"
#include "docxbuilder.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "meetdb/shippedawards.h"
#include "support/officepdf.h"
#include "support/pdftext.h"
#include "support/tempappfolder.h"

#include <QDomDocument>
#include <gtest/gtest.h>

namespace {

// Elements are looked up by this namespace and their local name, so the checks don't depend on
// which prefix the document gives WordprocessingML.
const QString kWordNs = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Each test gets its own meet, application folder, copying converter and message box hook. The
// order of the members matters: ctx is built from folder, and converter from both, so folder must
// stay declared before ctx and ctx before converter.
class AwardPreviewTest : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test goes on with a meet that did
    // not open.
    void SetUp() override { ASSERT_TRUE(meet.isOpen()); }

    // The sizes are those of the sheet as it lies, width above height, with the landscape flag set
    // beside them. Saved, the design reads 32K|1|184|130: name, landscape, width and height in
    // millimetres. It holds no texts until a test adds them.
    static AwardDesign landscape32K()
    {
        AwardDesign design;
        design.paperName = QStringLiteral("32K");
        design.landscape = true;
        design.widthMm = 184;
        design.heightMm = 130;
        return design;
    }

    FixtureMeet meet;
    TempAppFolder folder;
    AppContext ctx = folder.context();
    CopyingBridge converter{ctx, folder.file(QStringLiteral("fakeconv"))};
    MsgBoxHook boxes;
};

// The design has paper settings but an empty items list. The call must return false after one
// information box, with nothing opened and no target file, yet the paper row must already be in
// the database.
TEST_F(AwardPreviewTest, AKindWithoutTextsIsStoredAndToldToBeDesignedWithoutAFile)
{
    EXPECT_FALSE(PreviewAwardDesign(ctx, converter.bridge, meet.da(), AwardKind::Team, landscape32K(), true, false));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().at(0).prompt, QStringLiteral("请先设计奖状模板！"));
    EXPECT_EQ(boxes.shown().at(0).style, MsgInformation);
    EXPECT_TRUE(converter.opened.isEmpty());
    EXPECT_FALSE(QFile::exists(awardPreviewTarget(ctx)));
    // Paper1 is the row of the Team kind. The saved row proves that storing comes before the check
    // for texts, so a refused preview does not lose the paper settings.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT Name, val FROM tb_Award ORDER BY awID")),
              (QStringList{QStringLiteral("McSJCh|8|1|0"), QStringLiteral("Paper1|32K|1|184|130")}))
        << "the design was saved first";
}

// Two texts with different settings go through the whole path, from design to markup to Word
// document, and each property is read back from the XML. The first text leaves font name, weight
// and colour unset, so it also pins their defaults: 宋体, not bold, black.
TEST_F(AwardPreviewTest, TheConvertedPreviewHasOneFrameAtEachTextsPlaceOnOnePageOfThePaper)
{
    AwardDesign design = landscape32K();
    AwardText meetName;
    // Geometry is left, top, width and height in twips, about 567 to the centimetre: 567, 1134,
    // 5669, 850 is 1 cm, 2 cm, 10 cm, 1.5 cm, the first expected frame.
    meetName.setGeometry(567, 1134, 5669, 850);
    meetName.setText(QStringLiteral("[运动会名]\r\n组委会"));
    meetName.setFontSize(21);
    meetName.setAlignment(AwardText::AlignRight);
    AwardText title;
    title.setGeometry(1134, 567, 7938, 1134);
    title.setText(QStringLiteral("奖  状"));
    title.setFontName(QStringLiteral("隶书"));
    title.setFontSize(36);
    title.setBold(true);
    // Red sits in the lowest byte of the colour number, so 255 must come out as FF0000 in the
    // document, where red is written first.
    title.setColour(255);
    title.setAlignment(AwardText::AlignCentre);
    design.items << meetName << title;

    ASSERT_TRUE(PreviewAwardDesign(ctx, converter.bridge, meet.da(), AwardKind::Individual, design, false, false));
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.shown().value(0).prompt.toStdString();
    // The path is spelled out here rather than taken from awardPreviewTarget, so a change of the
    // file's name or folder fails the test.
    const QString target = ctx.OutPath + QStringLiteral("/奖状-效果预览.DOCX");
    ASSERT_EQ(converter.opened, QStringList{target});

    const OfficeOpened opened = openedByOffice(target);
    ASSERT_TRUE(opened.reason.isEmpty()) << opened.reason.toStdString();
    QDomDocument doc;
    // The second argument turns on namespace processing; without it the lookups by namespace below
    // would find nothing.
    ASSERT_TRUE(doc.setContent(opened.documentXml, true));
    struct Frame {
        double x, y, w, h; // cm
        QString font;
        int halfPoints;
        bool bold;
        QString colour;
        QString align;
        QString text;
    };
    // Word stores font sizes in half points, so 21 becomes 42 and 36 becomes 72. The order is that
    // of design.items.
    const QList<Frame> expected{{1.00, 2.00, 10.00, 1.50, QStringLiteral("宋体"), 42, false, QStringLiteral("000000"),
                                 QStringLiteral("right"), QStringLiteral("[运动会名]组委会")},
                                {2.00, 1.00, 14.00, 2.00, QStringLiteral("隶书"), 72, true, QStringLiteral("FF0000"),
                                 QStringLiteral("center"), QStringLiteral("奖  状")}};
    QList<QDomElement> framed;
    const QDomNodeList paragraphs = doc.elementsByTagNameNS(kWordNs, QStringLiteral("p"));
    // Only paragraphs with frame properties count, so an unframed paragraph in the document does
    // not disturb the comparison by index.
    for (int i = 0; i < paragraphs.size(); ++i)
        if (!paragraphs.at(i).toElement().elementsByTagNameNS(kWordNs, QStringLiteral("framePr")).isEmpty())
            framed << paragraphs.at(i).toElement();
    // This must stay fatal: the loop indexes framed by the length of expected.
    ASSERT_EQ(framed.size(), expected.size()) << "one frame per text";
    for (int i = 0; i < expected.size(); ++i) {
        const Frame &f = expected.at(i);
        // A missing element gives a null one whose attributes read as empty or 0, so the
        // comparison fails instead of crashing.
        const QDomElement frame = framed.at(i).elementsByTagNameNS(kWordNs, QStringLiteral("framePr")).at(0).toElement();
        EXPECT_EQ(frame.attributeNS(kWordNs, QStringLiteral("x")).toInt(), cmToTwips(f.x)) << i;
        EXPECT_EQ(frame.attributeNS(kWordNs, QStringLiteral("y")).toInt(), cmToTwips(f.y)) << i;
        EXPECT_EQ(frame.attributeNS(kWordNs, QStringLiteral("w")).toInt(), cmToTwips(f.w)) << i;
        EXPECT_EQ(frame.attributeNS(kWordNs, QStringLiteral("h")).toInt(), cmToTwips(f.h)) << i;
        EXPECT_EQ(frame.attributeNS(kWordNs, QStringLiteral("hAnchor")), QStringLiteral("page")) << i;
        EXPECT_EQ(framed.at(i).elementsByTagNameNS(kWordNs, QStringLiteral("jc")).at(0).toElement().attributeNS(kWordNs, QStringLiteral("val")),
                  f.align) << i;
        const QDomElement run = framed.at(i).elementsByTagNameNS(kWordNs, QStringLiteral("rPr")).at(0).toElement();
        // The texts are Chinese, and Word takes the font of such characters from the eastAsia
        // attribute.
        EXPECT_EQ(run.elementsByTagNameNS(kWordNs, QStringLiteral("rFonts")).at(0).toElement().attributeNS(kWordNs, QStringLiteral("eastAsia")),
                  f.font) << i;
        EXPECT_EQ(run.elementsByTagNameNS(kWordNs, QStringLiteral("sz")).at(0).toElement().attributeNS(kWordNs, QStringLiteral("val")).toInt(),
                  f.halfPoints) << i;
        EXPECT_EQ(!run.elementsByTagNameNS(kWordNs, QStringLiteral("b")).isEmpty(), f.bold) << i;
        EXPECT_EQ(run.elementsByTagNameNS(kWordNs, QStringLiteral("color")).at(0).toElement().attributeNS(kWordNs, QStringLiteral("val")),
                  f.colour) << i;
        // The line break is an element of its own, not text, so the two lines join here as
        // [运动会名]组委会; the break is counted after the loop.
        QString text;
        const QDomNodeList texts = framed.at(i).elementsByTagNameNS(kWordNs, QStringLiteral("t"));
        for (int k = 0; k < texts.size(); ++k)
            text += texts.at(k).toElement().text();
        EXPECT_EQ(text, f.text) << "the placeholders stay";
    }
    EXPECT_EQ(framed.at(0).elementsByTagNameNS(kWordNs, QStringLiteral("br")).size(), 1) << "the line break";
    const QDomElement page = doc.elementsByTagNameNS(kWordNs, QStringLiteral("pgSz")).at(0).toElement();
    EXPECT_EQ(page.attributeNS(kWordNs, QStringLiteral("w")).toInt(), cmToTwips(18.4));
    EXPECT_EQ(page.attributeNS(kWordNs, QStringLiteral("h")).toInt(), cmToTwips(13));
    if (opened.officeInstalled)
        EXPECT_EQ(opened.pages, 1);
}

// The starting designs a new meet carries (and an older meet is mended to) print as an office
// program lays them out: the sentence on its three lines without a "\r\n" in it, and no text
// clipped by its frame.
TEST_F(AwardPreviewTest, TheStartingDesignsPrintEveryTextWhole)
{
    const QString soffice = officeProgram();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (0, 'Paper1', '32K|1|184|130'), (1, 'Paper0', '32K|1|184|130')")});
    // Ids 0 and 1 are taken by the two paper rows above.
    int id = 2;
    for (const ShippedAwardText &t : shippedAwardTexts())
        meet.exec({QStringLiteral("INSERT INTO tb_Award (awID, Name, val) VALUES (%1, '%2', '%3')").arg(id++).arg(t.name, t.current)});
    const std::optional<AwardDesignSet> designs = LoadAwardDesigns(meet.da());
    ASSERT_TRUE(designs);

    QTemporaryDir dir;
    QStringList documents;
    // Both kinds write the same preview target, so each is converted to its own file before the
    // next overwrites it. Individual comes first, matching the order of addressees and who below.
    for (const AwardKind kind : {AwardKind::Individual, AwardKind::Team}) {
        ASSERT_TRUE(PreviewAwardDesign(ctx, converter.bridge, meet.da(), kind, designs->kinds.value(kind), false, false));
        const QString docx = dir.filePath(QStringLiteral("kind%1.docx").arg(int(kind)));
        // The target still holds markup, because the bridge's converter only copies; the real
        // conversion happens here and returns an empty string on success.
        ASSERT_EQ(convertMarkupToDocx(awardPreviewTarget(ctx), docx), QString());
        documents << docx;
    }
    QList<QByteArray> pdfs;
    EXPECT_EQ(officePdfPages(soffice, documents, &pdfs), (QList<int>{1, 1}));
    const QStringList addressees{QStringLiteral("[姓名]同学："), QStringLiteral("[单位]：")};
    const QStringList who{QStringLiteral("您在"), QStringLiteral("您队在")};
    for (qsizetype k = 0; k < pdfs.size(); ++k) {
        SCOPED_TRACE(k);
        const QList<PdfPageText> pages = pdfPageTexts(pdfs[k]);
        ASSERT_EQ(pages.size(), 1);
        const PdfPageText &page = pages.first();
        const QString all = page.joined();
        for (const QString &line : {who[k] + QStringLiteral("[运动会名]中"), QStringLiteral("参加 [组别] [性别] [项目]，"),
                                    QStringLiteral("以 [成绩] 荣获："), addressees[k], QStringLiteral("第[名次]名"),
                                    QStringLiteral("[运动会名] 组委会"), QStringLiteral("[比赛日期]")})
            EXPECT_TRUE(all.contains(line)) << line.toStdString() << " in " << all.toStdString();
        // Finding the words in the joined text does not show where a line begins; a run starting
        // with them does.
        EXPECT_TRUE(page.hasRunStartingWith(QStringLiteral("参加"))) << "the second line starts a line";
        EXPECT_TRUE(page.hasRunStartingWith(QStringLiteral("以"))) << "the third line starts a line";
        EXPECT_FALSE(all.contains(QLatin1Char('\\'))) << all.toStdString();
        EXPECT_EQ(page.clippedRuns, QStringList()) << "texts cut by their frames";
    }
}

} // namespace
