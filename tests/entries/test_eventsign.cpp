// The entrant list of an event (frmEventSign): who is listed and in what order, which columns
// tell nothing and are hidden, the list of two events, the spreadsheet export with its file
// name kept inside the export folder, and the window shown offscreen.
#include "entries/eventsign.h"

#include "core/codepage.h"
#include "documents/docbridge.h"
#include "documents/markupwriter.h"
#include "entries/ui/frmeventsign.h"
#include "platform/gridmodel.h"
#include "platform/ui/gridview.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// 甲组 (1) with its sub-group 甲组A (2); the units 一  中 (rows 1001, 2001) and 二  中 (1002,
// 2002). Events of 甲组, all men's:
//  - 100 m (1101): 张  三 (12, 一  中 in 甲组A), 李  四 (1000001, not numbered, 二  中 in 甲组),
//    王  五 (7, 一  中 in 甲组);
//  - long jump (1151): 王  五 and 赵  六 (8), both of 一  中 in 甲组; 200 m (1102): 李  四;
//  - relay (1111): 一  中's teams A (王  五 a member) and B (赵  六 a member), 二  中's one team.
struct EntrantMeet {
    FixtureMeet meet;

    EntrantMeet()
    {
        meet.addGroup(1, QStringLiteral("甲组"));
        meet.addGroup(2, QStringLiteral("甲组A"), 1);
        meet.addGroupEvent(1, meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米")));
        meet.addGroupEvent(1, meet.addCatalogueEvent(151, QStringLiteral("男子"), QStringLiteral("跳远"), QStringLiteral("田赛")));
        meet.addGroupEvent(1, meet.addCatalogueEvent(111, QStringLiteral("男子"), QStringLiteral("4×100米")));
        meet.addGroupEvent(1, meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("200米")));
        meet.addTeam(1, 1, QStringLiteral("一  中"));
        meet.addTeam(2, 1, QStringLiteral("一  中"));
        meet.addTeam(1, 2, QStringLiteral("二  中"));
        meet.addTeam(2, 2, QStringLiteral("二  中"));
        meet.addAthlete(12, 2001, QStringLiteral("张  三"));
        meet.addAthlete(1000001, 1002, QStringLiteral("李  四"));
        meet.addAthlete(7, 1001, QStringLiteral("王  五"));
        meet.addAthlete(8, 1001, QStringLiteral("赵  六"));
        meet.addAthlete(-1, 1001, QString());
        meet.addAthlete(-2, 1001, QString());
        meet.addAthlete(-3, 1002, QString());
        meet.exec({QStringLiteral("UPDATE tb_Ath SET eTeam = CASE athID WHEN -1 THEN 'A队' WHEN -2 THEN 'B队' ELSE '' END "
                                  "WHERE athID < 0"),
                   QStringLiteral("INSERT INTO tb_Sign (athID, gID, eventID, eTeam) VALUES "
                                  "(12, 1, 1101, ''), (1000001, 1, 1101, ''), (7, 1, 1101, ''), "
                                  "(7, 1, 1151, ''), (8, 1, 1151, ''), (1000001, 1, 1102, ''), "
                                  "(-2, 1, 1111, 'B队'), (-1, 1, 1111, 'A队'), (-3, 1, 1111, ''), "
                                  "(7, 1, 1111, 'A队'), (8, 1, 1111, 'B队')")});
    }
    // The list's shown rows as "a|b|…" of the shown columns.
    static QStringList shown(const GridModel &g)
    {
        QStringList rows;
        for (int r = 0; r < g.rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < g.cols(); ++c)
                if (eventSignColumnShown(g, c))
                    cells << QString(g.text(r, c)).replace(QStringLiteral("\r\n"), QStringLiteral("/"));
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    QStringList list(int eventID, int other = 0, int digits = 0)
    {
        GridModel g;
        setupEventSignGrid(g);
        QString error;
        EXPECT_TRUE(LoadEventSign(g, meet.da(), 1, eventID, other, digits, &error)) << error.toStdString();
        return shown(g);
    }
};

TEST(EventSign, EntrantsByUnitLetterSexAndIdWithTheirNumbers)
{
    EntrantMeet m;
    // Unit by number, then id; the unnumbered athlete shows no number.
    EXPECT_EQ(m.list(1101, 0, 4), (QStringList{"单位|号码|姓名|所在/组别", "一  中|0007|王  五|甲组", "一  中|0012|张  三|甲组A",
                                                "二  中||李  四|甲组"}));
    // Without bib numbers the number column tells nothing.
    EXPECT_EQ(m.list(1101), (QStringList{"单位|姓名|所在/组别", "一  中|王  五|甲组", "一  中|张  三|甲组A", "二  中|李  四|甲组"}));
}

TEST(EventSign, ColumnsThatTellNothingAreHidden)
{
    EntrantMeet m;
    // One unit's row and one sex: sex and group go, the unit stays.
    EXPECT_EQ(m.list(1151), (QStringList{"单位|姓名", "一  中|王  五", "一  中|赵  六"}));
    // One entrant: only the empty columns go.
    EXPECT_EQ(m.list(1102), (QStringList{"单位|性别|姓名|所在/组别", "二  中|男|李  四|甲组"}));
    // Team entries: their letters, no name and no number; members under their team's letter.
    EXPECT_EQ(m.list(1111, 0, 3), (QStringList{"单位|队名|号码|姓名", "一  中|A队||", "一  中|A队|007|王  五",
                                                "一  中|B队||", "一  中|B队|008|赵  六", "二  中|||"}));
}

// Athletes of the first event who are entered in the second too, with their entry in the first.
TEST(EventSign, TwoEventsListTheirCommonAthletes)
{
    EntrantMeet m;
    EXPECT_EQ(m.list(1101, 1151), (QStringList{"单位|性别|姓名|所在/组别", "一  中|男|王  五|甲组"}));
    EXPECT_EQ(m.list(1101, 1111), (QStringList{"单位|性别|姓名|所在/组别", "一  中|男|王  五|甲组"}));
    EXPECT_EQ(m.list(1111, 1101), (QStringList{"单位|队名|性别|姓名|所在/组别", "一  中|A队|男|王  五|甲组"}));
    EXPECT_EQ(m.list(1151, 1102), QStringList{"单位"}) << "nobody in both";
    EXPECT_EQ(m.list(1101, 1101), QStringList{"单位"}) << "an event with itself";
}

// A converter that copies its markup to the output, so the test reads what was written.
void writeEntrantFakeConverter(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_GT(f.write("#!/bin/sh\ncp \"$1\" \"$3\"\n"), 0);
    f.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class RecordedEntrantMessages : public BridgeMessages {
public:
    void show(int entry, const QString &params, bool) override { shown << QString::number(entry) + params; }
    QStringList shown;
};

struct EntrantExport {
    EntrantMeet m;
    TempAppFolder folder;
    AppContext ctx = folder.context();
    RecordedEntrantMessages messages;
    QStringList opened;
    std::unique_ptr<DocBridge> bridge;

    EntrantExport()
    {
        ctx.CurGameName = QStringLiteral("春季运动会");
        BridgeHooks hooks;
        hooks.open = [this](const QString &path) {
            opened << path;
            return true;
        };
        bridge = std::make_unique<DocBridge>(ctx, messages, hooks);
        bridge->setConverterPath(folder.file(QStringLiteral("fakeconv")));
        writeEntrantFakeConverter(bridge->converterPath());
    }
    // The lines of the file written (the markup, as the fake converter copies it).
    QStringList written(const QString &path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return fromGb18030(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

TEST(EventSign, TheExportWritesTheShownColumnsAsASheet)
{
    EntrantExport e;
    frmEventSign w(e.ctx, e.m.meet.da(), nullptr, e.bridge.get());
    w.setWindowTitle(QStringLiteral("报名表 甲组 男 100米"));
    ASSERT_TRUE(w.LoadEventSign(1, 1101));
    w.show();
    w.lbOutXlsxES()->click();
    EXPECT_TRUE(w.isEnabled());
    const QString target = e.folder.file(QStringLiteral("导出的文件/报名表 甲组 男 100米.XLSX"));
    EXPECT_EQ(e.opened, QStringList{target});
    EXPECT_TRUE(e.messages.shown.isEmpty()) << e.messages.shown.join(QLatin1Char('\n')).toStdString();
    const QStringList lines = e.written(target);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines.at(0), QStringLiteral("<?xml version='1.0' encoding='GB18030' ?><r pT='A4' pM='2,2,2.5,2,1.2,1.2' or='1'>"));
    EXPECT_EQ(lines.mid(1), (QStringList{"<hf>春季运动会</hf>",
                                         "<M>报名表 甲组 男 100米</M>", "<w>4|4|4</w>", "<t>s|s|s</t>",
                                         "<H>单位|姓名|所在$组别</H>", "<L>一  中|王  五|甲组</L>", "<L>一  中|张  三|甲组A</L>",
                                         "<L>二  中|李  四|甲组</L>", "</r>"}));
}

// No common athlete: the sheet has its header lines only. A caption with separators and dots
// stays one file inside the export folder, and the title keeps the caption as it is.
TEST(EventSign, AnEmptyListAndAHostileCaptionStayInsideTheExportFolder)
{
    EntrantExport e;
    frmEventSign w(e.ctx, e.m.meet.da(), nullptr, e.bridge.get());
    const QString caption = QStringLiteral("../兼项表 甲组/男 <跳远>＋200米..");
    w.setWindowTitle(caption);
    ASSERT_TRUE(w.LoadEventSign(1, 1151, 1102));
    EXPECT_EQ(w.fgES()->model().rows(), 1);
    w.lbOutXlsxES()->click();
    const QString target = eventSignTarget(e.ctx, caption);
    EXPECT_EQ(target, e.folder.file(QStringLiteral("导出的文件/_兼项表 甲组_男 _跳远_＋200米.XLSX")));
    EXPECT_EQ(e.opened, QStringList{target});
    EXPECT_EQ(QDir(e.folder.file(QStringLiteral("导出的文件"))).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
    const QStringList lines = e.written(target);
    EXPECT_EQ(lines.mid(1), (QStringList{"<hf>春季运动会</hf>", "<M>../兼项表 甲组/男 &lt;跳远&gt;＋200米..</M>", "<w>4</w>",
                                         "<t>s</t>", "<H>单位</H>", "</r>"}));
}

TEST(EventSign, ShowEventSignSetsTheCaptionAndFillsTheListBeforeShowing)
{
    EntrantMeet m;
    AppContext ctx;
    ctx.BibClothDigits = 3;
    QString caption;
    QStringList rows;
    bool modal = false;
    ShowEventSign(nullptr, ctx, m.meet.da(), QStringLiteral("兼项表 甲组 男 100米＋跳远"), 1, 1101, 1151, nullptr,
                  [&](frmEventSign &w) {
                      caption = w.windowTitle();
                      rows = EntrantMeet::shown(w.fgES()->model());
                      modal = w.isModal();
                  });
    EXPECT_EQ(caption, QStringLiteral("兼项表 甲组 男 100米＋跳远"));
    EXPECT_EQ(rows, (QStringList{"单位|性别|号码|姓名|所在/组别", "一  中|男|007|王  五|甲组"}));
    EXPECT_TRUE(modal);
}

TEST(EventSign, EscapeInTheListClosesTheWindow)
{
    EntrantMeet m;
    AppContext ctx;
    frmEventSign w(ctx, m.meet.da());
    ASSERT_TRUE(w.LoadEventSign(1, 1101));
    w.show();
    w.fgES()->setFocus();
    QTest::keyClick(w.fgES(), Qt::Key_Down);
    EXPECT_TRUE(w.isVisible());
    QTest::keyClick(w.fgES(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST(EventSign, AListThatCannotBeReadIsTold)
{
    EntrantMeet m;
    m.meet.exec({QStringLiteral("DROP TABLE tb_Sign")});
    AppContext ctx;
    MsgBoxHook boxes;
    frmEventSign w(ctx, m.meet.da());
    EXPECT_FALSE(w.LoadEventSign(1, 1101));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().prompt.startsWith(QStringLiteral("读取报名表失败！")));
    EXPECT_EQ(w.fgES()->model().rows(), 1);
}

} // namespace
