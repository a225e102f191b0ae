// The blank Word entry forms: one document per main group in the export folder's
// "Word空白报名表" (a group name with a path in it included), the folder emptied first without
// following a link, and every way the export can fail ending in "OutWordTableErr".
#include "services/blankwordforms.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/msgbox.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/officepdf.h"
#include "support/pdftext.h"
#include "support/tempappfolder.h"
#include "zipparts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two main groups, 甲组 (men's 100 m) and "a/b" (women's 100 m); a converter that copies the
// markup to the target.
class BlankWordFormsTest : public testing::Test {
protected:
    // Gives each test two main groups, hooks that only write down what they are told, and a file
    // outside the export folder that has to survive every export.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen() && outside.isValid());
        // Both rows have gID equal to GgID, which makes them main groups. The slash in "a/b"
        // cannot stand in a file name, so the second form shows how such a name is turned into
        // one.
        meet.exec({QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, LRS1) VALUES (1, '甲组', 1, 1, 3, 0), "
                                  "(2, 'a/b', 2, 1, 0, 2)")});
        const int m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
        const int w100 = meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, m100);
        meet.addGroupEvent(2, w100);
        hooks.busy = [this](const QString &text) { busy << text; };
        // Returning true reports the folder as opened without starting a file manager.
        hooks.openFolder = [this](const QString &path) {
            opened << path;
            return true;
        };
        // Lies in a temporary directory of its own. The tests plant links to it, so an emptying
        // that followed a link would delete it.
        QFile kept(outside.filePath(QStringLiteral("kept.docx")));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("not the program's") > 0);
    }
    QString folder() const { return folder_.file(QStringLiteral("导出的文件/Word空白报名表")); }
    // Hidden and system entries are listed too, so that a leftover such as a dangling link shows
    // up and is not passed over.
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name); }
    bool outsideKept() const { return QFile::exists(outside.filePath(QStringLiteral("kept.docx"))); }
    // Expects the traces of exactly one failed export. A test that exports twice must clear boxes
    // and busy in between, since the box is counted. The ASSERT leaves only this helper; the
    // calling test goes on.
    void expectFailed(const QString &why)
    {
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("OutWordTableErr"))) << boxes.shown()[0].prompt.toStdString();
        EXPECT_TRUE(boxes.shown()[0].prompt.contains(why)) << boxes.shown()[0].prompt.toStdString();
        EXPECT_EQ(boxes.shown()[0].style, MsgCritical);
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("错误"));
        EXPECT_EQ(busy.value(busy.size() - 1, QStringLiteral("<none>")), QString()) << "the busy state ends";
        EXPECT_TRUE(opened.isEmpty());
    }

    // Declared before ctx, which is initialised from it; members are built in the order they are
    // declared.
    TempAppFolder folder_;
    AppContext ctx = folder_.context();
    FixtureMeet meet;
    MsgBoxHook boxes;
    QTemporaryDir outside;
    BlankWordFormsHooks hooks;
    QStringList busy;
    QStringList opened;
};

TEST_F(BlankWordFormsTest, EveryMainGroupGetsItsFormAndTheFolderHoldsNothingElse)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // A form left from an earlier export, for a group the meet no longer has. It must be gone
    // afterwards.
    QFile old(folder() + QStringLiteral("/旧组别报名表（草稿用）.Docx"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") > 0);
    // Closed before the export, because some platforms will not delete a file that is still open.
    old.close();
    // A link inside the folder to the file outside: emptying has to remove the link and leave its
    // target.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("kept.docx")), folder() + QStringLiteral("/planted.Docx")));

    CopyingBridge converter(ctx, folder_.file(QStringLiteral("fakeconv")));
    EXPECT_TRUE(OutWordTable(ctx, converter.bridge, meet.da(), hooks));
    // The slash became an underscore, and neither the old form nor the link is left.
    EXPECT_EQ(files(), (QStringList{QStringLiteral("a_b报名表（草稿用）.Docx"), QStringLiteral("甲组报名表（草稿用）.Docx")}));
    EXPECT_TRUE(outsideKept()) << "the planted link went as a link";
    EXPECT_TRUE(converter.opened.isEmpty()) << "the forms are left closed; the folder opens";
    EXPECT_TRUE(converter.messages.shown.isEmpty());
    EXPECT_EQ(busy, (QStringList{QStringLiteral("正导出Word空白报名表（用于报名草稿），请稍候...."), QString()}));
    EXPECT_EQ(opened, QStringList{folder()});
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].prompt, QStringLiteral("Word空白报名表已导出到文件夹：\r\n") + folder()
                                           + QStringLiteral("\r\n\r\n仅用于各参赛单位作为报名草稿表用\r\n正式报名表已网上报名表为准！"));

    // The form's title keeps the group's own name; the grid is the export-mode form.
    QFile form(folder() + QStringLiteral("/a_b报名表（草稿用）.Docx"));
    ASSERT_TRUE(form.open(QIODevice::ReadOnly));
    const QString markup = fromGb18030(form.readAll());
    EXPECT_TRUE(markup.contains(QStringLiteral("<t v='a/b报名表（草稿用）'>"))) << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("<L Head='y' Hmerge='y' LH='.8'>组别|")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<L LH='.7'>@|2|")));
}

TEST_F(BlankWordFormsTest, AFolderThatCannotBeWrittenOrALinkInItsPlaceStopsTheExport)
{
    CopyingBridge converter(ctx, folder_.file(QStringLiteral("fakeconv")));
    // Only the parent is made, so that the name of the export folder is free for the blocking
    // file.
    ASSERT_TRUE(QDir().mkpath(folder_.file(QStringLiteral("导出的文件"))));
    {
        // A plain file under the folder's name keeps the folder from being made. The inner block
        // closes it before the export runs.
        QFile blocking(folder());
        ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(OutWordTable(ctx, converter.bridge, meet.da(), hooks));
    expectFailed(QStringLiteral("Word空白报名表"));

    // The first failure's box and busy texts are dropped, as expectFailed counts one box for one
    // export.
    boxes.clear();
    busy.clear();
    ASSERT_TRUE(QFile::remove(folder()));
    // This time the whole export folder is a link to the outside directory. Emptying or writing
    // through it would touch kept.docx or add forms beside it.
    ASSERT_TRUE(QFile::link(outside.path(), folder()));
    EXPECT_FALSE(OutWordTable(ctx, converter.bridge, meet.da(), hooks));
    expectFailed(QStringLiteral("Word空白报名表"));
    EXPECT_TRUE(outsideKept()) << "nothing behind the link was emptied";
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.docx")}) << "nor written";
}

TEST_F(BlankWordFormsTest, AFormThatCannotBeMadeOrAMeetThatCannotBeReadStopsTheExport)
{
    // Every conversion fails here. The groups are done in order, so the box must name the form of
    // 甲组 and the bridge must have reported only once.
    FailingBridge failing(ctx, folder_.file(QStringLiteral("failconv")));
    const BridgeMessageLog &messages = failing.messages;
    DocBridge &bridge = failing.bridge;
    EXPECT_FALSE(OutWordTable(ctx, bridge, meet.da(), hooks));
    ASSERT_EQ(messages.shown.size(), 1) << "the first failure stops: no second form is tried";
    EXPECT_TRUE(messages.shown[0].startsWith(QStringLiteral("9003")));
    expectFailed(QStringLiteral("甲组报名表（草稿用）.Docx"));
    EXPECT_TRUE(files().isEmpty());

    boxes.clear();
    busy.clear();
    // Without the table the events cannot be read. The converter made next is a working one, so
    // the failure can come only from the meet, and the box has to carry the database's text naming
    // tb_Event.
    meet.exec({QStringLiteral("DROP TABLE tb_Event")});
    CopyingBridge converter(ctx, folder_.file(QStringLiteral("fakeconv")));
    EXPECT_FALSE(OutWordTable(ctx, converter.bridge, meet.da(), hooks));
    expectFailed(QStringLiteral("tb_Event"));
    EXPECT_TRUE(converter.opened.isEmpty());
}

// A form of eleven events as an office program prints it: each event's name and the narrow
// columns' headings "序号" and "测验" stand on one line, the hurdles' long remark under its name
// on three lines broken after its comma and before its numbers (the page has no room for more),
// and the form, wider than an upright A4 page, is set across the page.
TEST(BlankWordForms, AnOfficeProgramPrintsEachEventsNameOnOneLine)
{
    FixtureMeet meet;
    TempAppFolder folder;
    AppContext ctx = folder.context();
    ctx.CurGameName = QStringLiteral("某某区中学生田径运动会");
    meet.exec({QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, LRS1) VALUES (1, '初中男子组', 1, 1, 4, 0)")});
    const QStringList names{QStringLiteral("100米"), QStringLiteral("200米"), QStringLiteral("400米"), QStringLiteral("800米"),
                            QStringLiteral("1500米"), QStringLiteral("110米栏"), QStringLiteral("跳高"), QStringLiteral("跳远"),
                            QStringLiteral("铅球"), QStringLiteral("四项全能"), QStringLiteral("4×100米")};
    // Catalogue ids run from 102 to 112. The first six names, up to the hurdles, are entered as 径赛
    // and the rest as 田赛.
    for (int i = 0; i < names.size(); ++i)
        meet.addGroupEvent(1, meet.addCatalogueEvent(102 + i, QStringLiteral("男子"), names.at(i), i < 6 ? QStringLiteral("径赛") : QStringLiteral("田赛")));
    // The remark is the long text of the page check: it is expected in the pieces "U16组栏高",
    // "0.914米," and "栏距8.7米", each whole on a line. The second update makes the last event a
    // relay.
    meet.exec({QStringLiteral("UPDATE tb_evID SET remark = 'U16组栏高0.914米,栏距8.7米' WHERE event = '110米栏'"),
               QStringLiteral("UPDATE tb_evID SET mltperson = 1 WHERE event = '4×100米'")});
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    BlankWordFormsHooks hooks;
    // The busy hook is left as it is by default; the export has to manage without one being set.
    hooks.openFolder = [](const QString &) { return true; };
    MsgBoxHook boxes;
    ASSERT_TRUE(OutWordTable(ctx, converter.bridge, meet.da(), hooks));
    // The copying converter left the markup at the target: the real one converts it now.
    const QString docx = folder.file(QStringLiteral("form.docx"));
    // An empty text from the conversion means success, so a failure prints its reason here.
    ASSERT_EQ(convertMarkupToDocx(blankWordFormPath(ctx, QStringLiteral("初中男子组")), docx), QString());
    QString why;
    const std::optional<ZipParts> parts = ZipParts::read(docx, &why);
    ASSERT_TRUE(parts) << why.toStdString();
    // Word measures pages in twentieths of a point: 16838 / 20 is 841.9 points or 297 mm, and
    // 11906 gives 210 mm, so this is A4 laid across.
    EXPECT_TRUE(parts->part(QStringLiteral("word/document.xml")).contains("<w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"));
    // The checks up to here need no office program and have already run when the test is skipped.
    if (officeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the page is not looked at";
    const QList<PdfPageText> pages = officePageTexts(docx, 1);
    ASSERT_EQ(pages.size(), 1);
    // A name broken over two lines is found on neither, so this fails as soon as a column gets too
    // narrow for its heading.
    for (const QString &name : names + QStringList{QStringLiteral("U16组栏高"), QStringLiteral("0.914米,"), QStringLiteral("栏距8.7米"),
                                                   QStringLiteral("序号"), QStringLiteral("测验")})
        EXPECT_TRUE(pages[0].hasLineHolding(name)) << name.toStdString() << ": " << pages[0].lines().join(QLatin1Char('\n')).toStdString();
}

} // namespace
