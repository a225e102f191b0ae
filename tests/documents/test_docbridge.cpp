/*
 * Drives DocBridge with a shell script as the converter and with recording hooks and messages, so
 * that no office program is involved. A conversion runs from the markup file through the script to
 * a .DAT file beside the target, which is renamed to the target and then opened or printed. The
 * fixture's context, clock and hook answers are shared with the bridge, and tests change them
 * between calls. A test writes its script before converting and writes the markup again for each
 * further conversion, because a conversion removes it, whether it succeeds or fails.
 */
#include "documents/docbridge.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

struct ShownBridgeMessage {
    int entry;
    QString params;
    bool wait;
};

class RecordedBridgeMessages : public BridgeMessages {
public:
    void show(int entry, const QString &params, bool wait) override { shown.append({entry, params, wait}); }
    QList<ShownBridgeMessage> shown;
};

QByteArray readBridgeFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The folder must exist, since QFile creates none. A failed ASSERT leaves only this function; the
// calling test goes on, though marked as failed.
void writeBridgeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// A bridge whose converter is a shell script in the program folder; the script records its
// arguments one a line in args.txt beside it and then does what the test asks.
class DocBridgeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ctx = folder.context();
        ctx.ServiceDomain = QStringLiteral("example.com");
        // The hooks read openSucceeds and clock at the time of the call, so a test can change them
        // after the bridge is made.
        hooks.open = [this](const QString &path) {
            opened.append(path);
            return openSucceeds;
        };
        // Printing reports failure each time, which sends a print request on to the box and the
        // help page.
        hooks.print = [this](const QString &path) {
            printed.append(path);
            return false;
        };
        hooks.openHelpPage = [this](const QUrl &url) {
            helpPages.append(url);
            return true;
        };
        hooks.afterConversion = [this] { ++cleanUps; };
        hooks.now = [this] { return clock; };
        bridge = std::make_unique<DocBridge>(ctx, messages, hooks);
        // The name holds full-width and plain blanks, so a path split at blanks on its way to the
        // converter would show in args.txt.
        markup = folder.file(QStringLiteral("DAT/　 　markup"));
        writeBridgeFile(markup, "<?xml version='1.0' encoding='GB18030' ?><r v='x'>\r\n</r>\r\n");
    }

    void fakeConverter(const QString &body)
    {
        const QString path = folder.file(ConverterFileName);
        // The arguments are recorded first, so they are there even when the body exits with an
        // error. The script must be executable, which a freshly written file is not; hence the
        // permissions.
        writeBridgeFile(path, ("#!/bin/sh\nprintf '%s\\n' \"$1\" \"$2\" \"$3\" > \"$(dirname \"$0\")/args.txt\"\n" + body + "\n").toUtf8());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList converterArgs() const
    {
        // The last newline would leave an empty piece, which is skipped; an empty argument would
        // vanish the same way and move the later ones up.
        return QString::fromUtf8(readBridgeFile(folder.file(QStringLiteral("args.txt")))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TempAppFolder folder;
    AppContext ctx;
    RecordedBridgeMessages messages;
    BridgeHooks hooks;
    // Members are destroyed in reverse order, so the bridge goes before the context, messages and
    // hooks it was built from.
    std::unique_ptr<DocBridge> bridge;
    QString markup;
    QStringList opened, printed;
    QList<QUrl> helpPages;
    int cleanUps = 0;
    bool openSucceeds = true;
    QDateTime clock = QDateTime(QDate(2026, 5, 1), QTime(9, 0));
};

} // namespace

TEST_F(DocBridgeTest, OutputIsRenamedToATargetWithBlanksAndDollarsAndOpened)
{
    fakeConverter(QStringLiteral("printf 'doc' > \"$3\""));
    const QString target = folder.file(QStringLiteral("导出的文件/A $1 b/男子 100$米.docx"));
    // -1 is success and 0 failure. The last argument 1 opens the result, 2 prints it. An empty
    // fourth argument makes the second converter argument DAT/J000.DAT.
    ASSERT_EQ(bridge->ConvertXmlDoc(QStringLiteral("兼项统计表"), markup, target, QString(), 1), -1);
    EXPECT_EQ(readBridgeFile(target), "doc");
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".DAT")));
    EXPECT_FALSE(QFileInfo::exists(markup));
    EXPECT_EQ(converterArgs(), (QStringList{markup, folder.file(QStringLiteral("DAT/J000.DAT")), target + QStringLiteral(".DAT")}));
    EXPECT_EQ(opened, QStringList{target});
    EXPECT_EQ(cleanUps, 1);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(ctx.CachePath, folder.file(QStringLiteral("DAT/")));
}

TEST_F(DocBridgeTest, EachFailureNamesItsCauseAndMovesTheCacheToDat)
{
    // An exit code of 3 counts as a failure even though the script wrote its output, and exit code
    // 0 without output fails as well.
    struct Case {
        const char *name;
        QString script; // empty: no converter at all
        bool writeMarkup;
        QString cause;
        QString detail;
    } cases[] = {
        {"missing markup", QStringLiteral("printf d > \"$3\""), false, QStringLiteral("x"), QString()},
        {"no converter", QString(), true, QStringLiteral("x2d"), QString()},
        {"converter error", QStringLiteral("echo 'line 3: bad | thing' >&2; printf d > \"$3\"; exit 3"), true,
         QStringLiteral("ErrNo:3"), QStringLiteral("line 3: bad / thing")},
        {"no output", QStringLiteral("true"), true, QStringLiteral("dat"), QString()},
    };
    // The cases share one fixture, so messages, converter and markup are set up anew each time.
    // CachePath is pointed elsewhere first, or its return to DAT would not show.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.shown.clear();
        ctx.CachePath = QStringLiteral("/elsewhere/");
        QFile::remove(folder.file(ConverterFileName));
        if (!c.script.isEmpty())
            fakeConverter(c.script);
        if (c.writeMarkup)
            writeBridgeFile(markup, "<r/>");
        else
            QFile::remove(markup);
        const QString target = folder.file(QStringLiteral("导出的文件/表.docx"));
        EXPECT_EQ(bridge->ConvertXmlDoc(QStringLiteral("纪录表"), markup, target, QString(), 1), 0);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].entry, MsgConvertFailed);
        const QStringList params = messages.shown[0].params.split(QLatin1Char('|'));
        // The bar separates the parameters, so one in the converter's own words must be changed:
        // "bad | thing" arrives as "bad / thing". Left in, it would make four pieces.
        ASSERT_EQ(params.size(), 3);
        EXPECT_EQ(params[0], target);
        EXPECT_EQ(params[1], c.cause);
        if (!c.detail.isEmpty())
            EXPECT_EQ(params[2], c.detail);
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".DAT")));
        EXPECT_FALSE(QFileInfo::exists(markup));
        EXPECT_EQ(ctx.CachePath, folder.file(QStringLiteral("DAT/")));
        EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(DocBridgeTest, ATargetHeldByAnOfficeProgramIsLeftAlone)
{
    const QString target = folder.file(QStringLiteral("导出的文件/秩序册.docx"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    writeBridgeFile(target, "old");
    writeBridgeFile(folder.file(QStringLiteral("导出的文件/.~lock.秩序册.docx#")), "user");
    // Here -1 means that the target must not be written, 0 that it is free. The argument 1
    // announces the replacement before the lock is reported, so two messages come; 0 leaves that
    // announcement out.
    EXPECT_EQ(bridge->PrepDocFile(target, 1), -1);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[0].entry, MsgTargetReplaced);
    EXPECT_EQ(messages.shown[1].entry, MsgTargetHeld);
    EXPECT_EQ(messages.shown[1].params, target);
    EXPECT_TRUE(messages.shown[1].wait);
    EXPECT_EQ(readBridgeFile(target), "old");

    // Once the office program let go, the old file is deleted without a word.
    QFile::remove(folder.file(QStringLiteral("导出的文件/.~lock.秩序册.docx#")));
    messages.shown.clear();
    EXPECT_EQ(bridge->PrepDocFile(target, 0), 0);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(DocBridgeTest, ATargetThatCannotBeDeletedGets9002)
{
    const QString target = folder.file(QStringLiteral("导出的文件/秩序册.docx"));
    QDir().mkpath(target); // a folder of that name cannot be replaced by a document
    EXPECT_EQ(bridge->PrepDocFile(target, 0), -1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].entry, MsgTargetHeld);
}

TEST_F(DocBridgeTest, DefaultsLongConversionsAndActions)
{
    MsgBoxHook boxes;
    fakeConverter(QStringLiteral("printf 'doc' > \"$3\""));
    // 75 seconds before the fixed clock, so the message must carry 1 分 and 15.
    bridge->ExportStart = clock.addSecs(-75);
    // With no target given, the document goes to TempPath under the title with .DOCX. The result
    // stays -1 although printing fails, as it speaks of the conversion only.
    ASSERT_EQ(bridge->ConvertXmlDoc(QStringLiteral("秩序册"), markup, QString(), QStringLiteral("/t/J001.DAT"), 2), -1);
    const QString target = ctx.TempPath + QStringLiteral("/秩序册.DOCX");
    EXPECT_EQ(readBridgeFile(target), "doc");
    EXPECT_EQ(converterArgs().value(1), QStringLiteral("/t/J001.DAT"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].entry, MsgConvertSlow);
    EXPECT_EQ(messages.shown[0].params, QStringLiteral("秩序册|1 分 |15"));
    // Printing found no office program: the box says so and the help page opens.
    EXPECT_EQ(printed, QStringList{target});
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, 16);
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(target));
    ASSERT_FALSE(helpPages.isEmpty());
    EXPECT_EQ(helpPages.last().toString(), QStringLiteral("https://www.example.com/help/H.asp?r=wps"));
    EXPECT_TRUE(boxes.shown()[0].prompt.endsWith(QStringLiteral("马上打开办公软件的安装说明网页。")));
    // No service domain set: the box names what to install and nothing of the online service;
    // no page opens.
    ctx.ServiceDomain.clear();
    const qsizetype pagesBefore = helpPages.size();
    bridge->OpenFailMsg(target);
    EXPECT_TRUE(boxes.shown().last().prompt.endsWith(QStringLiteral("WPS Office 或 Microsoft Office。")));
    EXPECT_FALSE(boxes.shown().last().prompt.contains(ServiceNotConfiguredText));
    EXPECT_FALSE(boxes.shown().last().prompt.contains(QStringLiteral("网页")));
    EXPECT_EQ(helpPages.size(), pagesBefore);
    bridge->OpenFailMsg(target + QStringLiteral(".gone"));
    EXPECT_EQ(boxes.shown().last().style, 17);

    // A short conversion, or a kind outside the list, reports no time.
    messages.shown.clear();
    writeBridgeFile(markup, "<r/>");
    bridge->ExportStart = clock.addSecs(-12);
    ASSERT_EQ(bridge->ConvertXmlDoc(QStringLiteral("成绩册"), markup, folder.file(QStringLiteral("b.docx")), QString(), 0), -1);
    writeBridgeFile(markup, "<r/>");
    bridge->ExportStart = clock.addSecs(-600);
    ASSERT_EQ(bridge->ConvertXmlDoc(QStringLiteral("兼项统计表"), markup, folder.file(QStringLiteral("c.docx")), QString(), 0), -1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(DocBridgeTexts, MessagesAndTimes)
{
    EXPECT_EQ(conversionTimeText(75), std::make_pair(QStringLiteral("1 分 "), QStringLiteral("15")));
    EXPECT_EQ(conversionTimeText(59), std::make_pair(QString(), QStringLiteral("59")));
    // Minutes are not carried into hours: 3600 gives 60 minutes and 0 seconds.
    EXPECT_EQ(conversionTimeText(3600), std::make_pair(QStringLiteral("60 分 "), QStringLiteral("0")));
    for (const int entry : {9001, 9002, 9003, 9004})
        EXPECT_TRUE(bridgeMessageText(entry).contains(QStringLiteral("$0$"))) << entry;
    EXPECT_TRUE(bridgeMessageText(9005).isEmpty());
    EXPECT_TRUE(reportsConversionTime(QStringLiteral("1001手计时卡")));
    EXPECT_FALSE(reportsConversionTime(QStringLiteral("兼项统计表")));
}

TEST_F(DocBridgeTest, TheStartChecksThatTheConverterAnswers)
{
    const QString program = converterProgramPath(ctx);
    EXPECT_EQ(program, folder.file(ConverterFileName));
    // The check returns an empty text when the converter is usable. Exit code 2 counts as the
    // answer of a converter, while 0 does not, so a program that merely runs successfully is
    // turned down.
    EXPECT_FALSE(checkConverterProgram(program).isEmpty());
    fakeConverter(QStringLiteral("exit 2"));
    EXPECT_EQ(checkConverterProgram(program), QString());
    fakeConverter(QStringLiteral("exit 0"));
    EXPECT_FALSE(checkConverterProgram(program).isEmpty());
}
