// The timetable as a Word document: where it goes (a meet name with a path in it included), what
// it holds, the rounds renumbered first, the meet's schema the same afterwards (a failed
// conversion included), and the timetable window's button.
#include "scheduling/timetabledoc.h"

#include "core/codepage.h"
#include "documents/schedulechapter.h"
#include "scheduling/ui/frmrc.h"
#include "support/copyingconverter.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// 甲组 with a 100米 final in the morning unit (placed at position 4) and a long jump final
// in the afternoon unit; a left-over unit row of group 0.
class TimetableDocTest : public testing::Test {
protected:
    // addRound's last argument is the unit, so the 100米 final sits alone in unit 1 and the long
    // jump final alone in unit 2.
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        // Used raw, this name would lead out of the book folder. target() expects it flattened to
        // _x, while the document's pH attribute keeps ../x.
        ctx.CurGameName = QStringLiteral("../x");
        meet.addGroup(1, QStringLiteral("甲组"));
        const int m100 = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        const int jump = meet.addCatalogueEvent(152, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛"));
        meet.addGroupEvent(1, m100);
        meet.addGroupEvent(1, jump);
        meet.addRound(1, m100, 6, 1, 1);
        meet.addRound(1, jump, 6, 1, 2);
        meet.exec({QStringLiteral("INSERT INTO tb_GC (gcID, GameCell, gcTime, gcTimeF) VALUES"
                                  " (1, '5月1日（六）上午', '08:30', '08:30'), (2, '5月1日（六）下午', '14:30', '14:30')"),
                   QStringLiteral("UPDATE tb_ER SET roundName = '决赛', athN = 8, CJ = 8, timeID = 4, bsTime = '09:00'"),
                   QStringLiteral("PRAGMA foreign_keys = OFF"),
                   QStringLiteral("INSERT INTO tb_Team (tID, gID, tName) VALUES (7, 0, '旧单位')"),
                   QStringLiteral("PRAGMA foreign_keys = ON")});
    }
    // Lists the name and SQL of the entries in sqlite_master, so a column added to a table or a
    // helper table left behind makes the text differ.
    QString schema() { return meet.rows(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name")).join('\n'); }
    // Decodes with the encoding the markup declares. A file that cannot be opened marks the test
    // as failed but still returns, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    QString written(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return fromGb18030(f.readAll());
    }
    QString target() const { return folder.file(QStringLiteral("秩序册/_x-日程表.DOCX")); }

    // ctx is built from folder, so folder must be declared before it. Members are destroyed in
    // reverse order, so the folder also outlives the rest.
    TempAppFolder folder;
    AppContext ctx = folder.context();
    FixtureMeet meet;
    MsgBoxHook boxes;
};

TEST_F(TimetableDocTest, TheDocumentGoesIntoTheBookFolderAndTheSchemaStaysAsItWas)
{
    // This converter copies its input, so the file at the .DOCX target is the markup itself and
    // can be read as text.
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    const QString before = schema();
    QString error;
    ASSERT_TRUE(ExportTimetableDoc(ctx, converter.bridge, meet.da(), false, &error)) << error.toStdString();
    EXPECT_EQ(timetableDocTarget(ctx), target());
    ASSERT_EQ(converter.opened, QStringList{target()}) << "a meet name with a path in it writes inside 秩序册";
    EXPECT_TRUE(converter.messages.shown.isEmpty());
    EXPECT_TRUE(converter.bridge.ExportStart.isValid());
    EXPECT_EQ(schema(), before);
    EXPECT_EQ(meet.count(QStringLiteral("tb_Team"), QStringLiteral("gID = 0")), 0);
    // Both finals started at position 4. Numbered afresh within its unit, each becomes 1.
    EXPECT_EQ(meet.rows(QStringLiteral("SELECT eventID, timeID FROM tb_ER ORDER BY eventID")),
              (QStringList{QStringLiteral("1102|1"), QStringLiteral("1152|1")}))
        << "the positions as the window shows them";

    const QString markup = written(target());
    EXPECT_TRUE(markup.startsWith(QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r v='秩序册' pT='A4'")))
        << markup.toStdString();
    EXPECT_TRUE(markup.contains(QStringLiteral("pH='../x'")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<t v='竞赛日程表'>\r\n<p v='5月1日（六）上午' s='RCunit'/>\r\n<p v='径赛' s='RCtf'/>\r\n"
                                               "<tt br='0'>\r\n<cw>7.2|1.65|1.35|1.25|3.8|1.25</cw>\r\n")));
    // The round name, the two eights and the start are the values SetUp wrote into tb_ER.
    EXPECT_TRUE(markup.contains(QStringLiteral("<L LH='.8' FZ='12'>1.甲组 男子 100米|决赛|8人|1组|按成绩取8名|09:00</L>")));

    // A second click replaces the document of the first.
    ASSERT_TRUE(ExportTimetableDoc(ctx, converter.bridge, meet.da(), false, &error)) << error.toStdString();
    EXPECT_EQ(converter.opened.size(), 2);
    EXPECT_TRUE(converter.messages.shown.isEmpty());
}

TEST_F(TimetableDocTest, AFailedConversionLeavesTheSchemaAsItWas)
{
    // The inner block closes the script before it is run. Linux refuses to execute a file that is
    // still open for writing.
    const QString converterPath = folder.file(QStringLiteral("failconv"));
    {
        QFile f(converterPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 3\n");
    }
    // Without the execute bit the script could not start, and the test would meet a different
    // failure from a converter that runs and exits with 3.
    QFile::setPermissions(converterPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    BridgeMessageLog messages;
    DocBridge bridge(ctx, messages);
    bridge.setConverterPath(converterPath);
    const QString before = schema();
    EXPECT_FALSE(ExportTimetableDoc(ctx, bridge, meet.da()));
    // This has to be an ASSERT, since the next line reads shown[0].
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith(QStringLiteral("9003"))) << messages.shown[0].toStdString();
    EXPECT_EQ(schema(), before);
    EXPECT_FALSE(QFile::exists(target()));
}

TEST_F(TimetableDocTest, WithoutScheduledRoundsTheDocumentHoldsOnlyItsRoot)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    // Unit 0 means not scheduled, the same value SaveUnit writes for a round taken out of its
    // unit.
    meet.exec({QStringLiteral("UPDATE tb_ER SET gcID = 0, timeID = 0")});
    ASSERT_TRUE(ExportTimetableDoc(ctx, converter.bridge, meet.da()));
    const QString markup = written(target());
    EXPECT_FALSE(markup.contains(QStringLiteral("<t"))) << markup.toStdString();
    // An empty root may be written with an end tag or closed in itself, and both forms pass.
    EXPECT_TRUE(markup.endsWith(QStringLiteral("</r>\r\n")) || markup.endsWith(QStringLiteral("/>\r\n"))) << markup.toStdString();
    // The export must not leave a column LQ behind in tb_ER, even when it had no round to write.
    EXPECT_EQ(meet.value(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('tb_ER') WHERE name = 'LQ'")).toInt(), 0);
}

TEST_F(TimetableDocTest, TheTimetableWindowsButtonWritesItAndGivesTheWindowBack)
{
    CopyingBridge converter(ctx, folder.file(QStringLiteral("fakeconv")));
    SchedulingWindowContext context{&ctx, nullptr, {}, {}};
    context.bridge = &converter.bridge;
    frmRC w(ctx, meet.da(), context);
    // A maximised window would not keep the size set on the next line.
    w.setWindowState(Qt::WindowNoState);
    w.resize(1400, 950);
    w.show();
    // Lets the pending show and layout events run before the button's visibility is checked.
    QCoreApplication::processEvents();
    ASSERT_NE(w.imgWordRC(), nullptr);
    EXPECT_TRUE(w.imgWordRC()->isVisible());
    EXPECT_EQ(w.imgWordRC()->toolTip(), QStringLiteral("导出 Word格式的 日程表"));
    // The two sub-group starts are stored with a bar between them. In the document they would
    // appear as 09:00, a tab and 09:05, but only with the switch on.
    meet.exec({QStringLiteral("UPDATE tb_ER SET sgbTimes = '09:00|09:05' WHERE gcID > 0")});
    w.imgWordRC()->click();
    EXPECT_EQ(converter.opened, QStringList{target()});
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(written(target()).contains(QStringLiteral("09:00\t09:05")));
    // The order-book window's switch of the sub-group start times reaches this document too.
    ASSERT_TRUE(SetSubGroupTimesLine(meet.da(), true));
    // The switch was set through the database while the window stayed open, so the export has to
    // read it at the click and not rely on what the window loaded.
    w.imgWordRC()->click();
    EXPECT_TRUE(written(target()).contains(QStringLiteral("09:00\t09:05"))) << written(target()).toStdString();
    EXPECT_TRUE(boxes.shown().isEmpty());
}

} // namespace
