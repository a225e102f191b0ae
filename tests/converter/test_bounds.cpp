// What the converter holds to when its input comes from elsewhere: markup nested without end,
// a chapter that unpacks to the cap (a lower one set through its environment), a template that
// claims gigabytes. The
// converter runs as the program runs it, a process of its own, here under a lowered limit of
// its address space: past it an allocation fails, as it would on a machine short of memory.
#include "convertertest.h"
#include "docxinclude.h"
#include "markuptree.h"

#include <QProcess>
#include <QtEndian>
#include <sys/resource.h>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBoundsUnderAddressSanitizer = true;
#else
constexpr bool kBoundsUnderAddressSanitizer = false;
#endif

// The address space the converter may use for a document whose chapters unpack to the
// program's cap of 256 MiB (it needs about 800 MiB of it).
constexpr rlim_t kConverterAddressSpace = rlim_t(1024) << 20;
// A lower cap set through the converter's environment, and the address space that bounds a
// document of chapters that unpack to it: the converter's own needs (about 250 MiB of address
// space for the program and its libraries) and a few times the chapters, which it streams; a
// converter that held a chapter's tree whole would need many times more.
constexpr qint64 kConfiguredCap = 24LL << 20;
constexpr rlim_t kConfiguredAddressSpace = (rlim_t(256) << 20) + 6 * rlim_t(kConfiguredCap);

struct BoundedConversion {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    QString errors;
};

// Runs the converter program on markup and template; addressSpace 0: no lowered limit; cap 0:
// the converter's own cap.
BoundedConversion runConverter(const QString &markup, const QString &templ, const QString &out, rlim_t addressSpace,
                               qint64 cap = 0)
{
    QProcess p;
    if (cap > 0) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(DocxIncludeCapVariable), QString::number(cap >> 20));
        p.setProcessEnvironment(env);
    }
    if (addressSpace > 0)
        p.setChildProcessModifier([addressSpace] {
            const rlimit limit{addressSpace, addressSpace};
            setrlimit(RLIMIT_AS, &limit);
        });
    p.start(QStringLiteral(MEET_CONVERTER_EXE), {markup, templ, out});
    BoundedConversion run;
    if (!p.waitForFinished(100000)) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitCode();
    run.status = p.exitStatus();
    run.errors = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return run;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray gbMarkup(const QString &body)
{
    return toGb18030(QStringLiteral("<?xml version='1.0' encoding='GB2312' ?>") + body);
}

// A Word document whose body repeats one paragraph until its document part holds about bytes.
void writeBigChapter(const QString &path, qint64 bytes)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:document xmlns:w=\""
                          + DocxNs::W.toUtf8() + "\"><w:body>";
    const QByteArray paragraph = "<w:p><w:r><w:t>第一章 总则 第一条 本规程适用于本届运动会全部比赛项目。</w:t></w:r></w:p>";
    const QByteArray tail = "<w:p><w:r><w:t>规程结束</w:t></w:r></w:p><w:sectPr/></w:body></w:document>";
    QByteArray document;
    document.reserve(bytes + paragraph.size() + head.size() + tail.size());
    document += head;
    while (document.size() < bytes)
        document += paragraph;
    document += tail;
    ZipParts pkg;
    pkg.setPart(QStringLiteral("[Content_Types].xml"),
                QStringLiteral("<Types xmlns=\"%1\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                               "<Override PartName=\"/word/document.xml\" ContentType=\"%2\"/></Types>")
                    .arg(DocxNs::CT, DocxNs::CtMain)
                    .toUtf8());
    pkg.setPart(QStringLiteral("word/document.xml"), document);
    QString error;
    ASSERT_TRUE(pkg.write(path, &error)) << error.toStdString();
}

// Makes the zip file claim that its entry name unpacks to size bytes (in its local and its
// central header alike); the data stays what it was.
bool claimUnpackedSize(const QString &path, const QByteArray &name, quint32 size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray zip = f.readAll();
    int patched = 0;
    for (const auto &[signature, sizeAt, nameAt] : {std::tuple{QByteArray("PK\x03\x04"), 22, 30},
                                                    std::tuple{QByteArray("PK\x01\x02"), 24, 46}}) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            if (zip.mid(at + nameAt, name.size()) != name)
                continue;
            qToLittleEndian<quint32>(size, zip.data() + at + sizeAt);
            ++patched;
        }
    }
    return patched == 2 && f.seek(0) && f.write(zip) == zip.size();
}

} // namespace

TEST_F(ConverterTest, MarkupNestedWithoutEndIsRefusedWithItsExitCode)
{
    QString nested;
    for (int i = 0; i < 1000000; ++i)
        nested += QStringLiteral("<t>");
    for (int i = 0; i < 1000000; ++i)
        nested += QStringLiteral("</t>");
    // A document and a spreadsheet alike.
    for (const QString &root : {QStringLiteral("<r v='秩序册'>"), QStringLiteral("<r>")}) {
        SCOPED_TRACE(root.toStdString());
        const QString markup = path(QStringLiteral("nested.xml"));
        ASSERT_TRUE(writeBytes(markup, gbMarkup(root + nested + QStringLiteral("</r>"))));
        const BoundedConversion run = runConverter(markup, templatePath(), path(QStringLiteral("nested.DAT")), 0);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, DocConvBadMarkup) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QStringLiteral("deeper"))) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("nested.DAT"))));
    }

    // Markup as deep as it may be still converts.
    QString allowed;
    for (int i = 0; i < MarkupMaxDepth - 1; ++i)
        allowed += QStringLiteral("<t v='x'>");
    for (int i = 0; i < MarkupMaxDepth - 1; ++i)
        allowed += QStringLiteral("</t>");
    QString why;
    EXPECT_TRUE(parseMarkup(gbMarkup(QStringLiteral("<r v='秩序册'>") + allowed + QStringLiteral("</r>")), &why))
        << why.toStdString();
    EXPECT_FALSE(parseMarkup(gbMarkup(QStringLiteral("<r v='秩序册'><t>") + allowed + QStringLiteral("</t></r>")), &why));
}

TEST(MarkupTree, AVeryDeepTreeIsFreedWithoutRecursion)
{
    // Deeper than any stack takes one frame per level.
    MarkupNode root;
    MarkupNode *at = &root;
    for (int i = 0; i < 1000000; ++i) {
        at->children.append(MarkupNode{});
        at = &at->children.last();
        at->name = QStringLiteral("t");
    }
    MarkupNode copy = root;   // a second owner of the same children
    root = MarkupNode{};
    EXPECT_EQ(copy.children.size(), 1);
}

// A chapter that unpacks to nearly the cap converts whole while the converter's address space
// stays within what the cap allows. The cap is configured lower than the program's quarter of
// a gigabyte so that the same bound shows in seconds; one chapter past it is refused.
TEST_F(ConverterTest, AChapterUnpackingToTheCapStaysWithinTheBound)
{
    if (kBoundsUnderAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer's shadow memory needs the address space the limit takes away";
    const QString chapter = path(QStringLiteral("规程.docx"));
    writeBigChapter(chapter, kConfiguredCap - (512 << 10));
    ASSERT_LT(QFileInfo(chapter).size(), 1 << 20);
    const QString markup = path(QStringLiteral("book.xml"));
    ASSERT_TRUE(writeBytes(markup, gbMarkup(QStringLiteral("<r v='秩序册'><t f='%1' v='竞赛规程'/><t v='日程'><p v='日程正文'/></t></r>")
                                                .arg(chapter))));
    const QString out = path(QStringLiteral("book.docx.DAT"));
    const BoundedConversion run = runConverter(markup, templatePath(), out, kConfiguredAddressSpace, kConfiguredCap);
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.errors.toStdString();
    ASSERT_EQ(run.exitCode, DocConvOk) << run.errors.toStdString();
    // The chapter is in the book, to its last paragraph.
    QString error;
    const std::optional<ZipParts> parts = ZipParts::read(out, &error);
    ASSERT_TRUE(parts) << error.toStdString();
    const QByteArray document = parts->part(QStringLiteral("word/document.xml"));
    EXPECT_GT(document.size(), kConfiguredCap - (512 << 10));
    EXPECT_TRUE(document.contains("规程结束"));
    EXPECT_TRUE(document.contains("日程正文"));

    // A chapter past the cap is left out, its place saying so, and the rest of the book made.
    writeBigChapter(chapter, kConfiguredCap + (1 << 20));
    QFile::remove(out);
    const BoundedConversion past = runConverter(markup, templatePath(), out, kConfiguredAddressSpace, kConfiguredCap);
    EXPECT_EQ(past.status, QProcess::NormalExit) << past.errors.toStdString();
    ASSERT_EQ(past.exitCode, DocConvOk) << past.errors.toStdString();
    EXPECT_TRUE(past.errors.contains(QStringLiteral("more than 24 MB"))) << past.errors.toStdString();
    const std::optional<ZipParts> book = ZipParts::read(out, &error);
    ASSERT_TRUE(book) << error.toStdString();
    const QByteArray without = book->part(QStringLiteral("word/document.xml"));
    EXPECT_FALSE(without.contains("规程结束"));
    EXPECT_TRUE(without.contains("未能插入文件"));
    EXPECT_TRUE(without.contains("日程正文"));
}

TEST_F(ConverterTest, ATemplateClaimingGigabytesIsRefusedBeforeItIsRead)
{
    if (kBoundsUnderAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer's shadow memory needs the address space the limit takes away";
    const QString templ = path(QStringLiteral("big.DAT"));
    ASSERT_TRUE(QFile::copy(templatePath(), templ));
    ASSERT_TRUE(claimUnpackedSize(templ, "word/styles.xml", 3000000000U));
    const QString markup = path(QStringLiteral("m.xml"));
    ASSERT_TRUE(writeBytes(markup, gbMarkup(QStringLiteral("<r v='秩序册'><p v='正文'/></r>"))));
    const BoundedConversion run = runConverter(markup, templ, path(QStringLiteral("t.docx.DAT")), kConverterAddressSpace);
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.errors.toStdString();
    EXPECT_EQ(run.exitCode, DocConvBadTemplate) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.contains(QStringLiteral("unpacked"))) << run.errors.toStdString();
}
