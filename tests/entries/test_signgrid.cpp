// The entry grid of a main group (BuildSignGrid) against golden cases: each folder under
// tests/entries/cases holds a meet's setup (input.sql, its first lines naming the main group
// and the mode) and the grid it must give (expected.txt, see signgriddump.h). Then the pieces
// the grid's users rely on: cell data, block labels and the blank Word forms.
#include "entries/buildsigngrid.h"
#include "entries/signgrid.h"
#include "entries/signgridsource.h"
#include "documents/markuproutines.h"
#include "documents/markupwriter.h"
#include "platform/gridmodel.h"
#include "support/fixturemeet.h"
#include "support/sourcetree.h"
#include "signgriddump.h"

#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QString signCaseFile(const QString &name, const QString &file)
{
    return sourceTreePath(QStringLiteral("tests/entries/cases/%1/%2").arg(name, file));
}

// Runs a case's statements; "-- group: N" and "-- mode: export" name what to build.
struct SignCaseInput {
    int GgID = 1;
    SignGridMode mode = SignGridMode::Entry;
};

SignCaseInput signLoadCase(FixtureMeet &meet, const QString &sql)
{
    SignCaseInput input;
    static const QRegularExpression groupLine(QStringLiteral(R"(^--\s*group:\s*(\d+))"));
    for (const QString &line : sql.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (const auto m = groupLine.match(trimmed); m.hasMatch())
            input.GgID = m.captured(1).toInt();
        if (trimmed == QLatin1String("-- mode: export"))
            input.mode = SignGridMode::Export;
    }
    meet.execScript(sql);
    return input;
}

class SignGridCase : public testing::TestWithParam<const char *> {};

TEST_P(SignGridCase, GivesTheExpectedGrid)
{
    const QString name = QString::fromUtf8(GetParam());
    FixtureMeet meet;
    const SignCaseInput input = signLoadCase(meet, readTestFile(signCaseFile(name, QStringLiteral("input.sql"))));
    QString error;
    const auto source = readSignGridSource(meet.da(), input.GgID, &error);
    ASSERT_TRUE(source.has_value()) << error.toStdString();
    GridModel grid;
    BuildSignGrid(grid, *source, input.mode);
    const QString actual = signGridDump(grid);
    EXPECT_EQ(actual.toStdString(), readTestFile(signCaseFile(name, QStringLiteral("expected.txt"))).toStdString());
}

// Drawn from the cases the entry form's layout names: one group, a family with sub-groups,
// mixed blocks, team letters, two remarks of one event number, events outside the per-athlete
// limit, and the blank forms of the export.
INSTANTIATE_TEST_SUITE_P(Cases, SignGridCase,
                         testing::Values("one-group", "sub-groups", "mixed", "team-letters", "remarks", "outside-limit",
                                         "export", "export-family"),
                         [](const testing::TestParamInfo<const char *> &info) {
                             return QString::fromUtf8(info.param).remove(QLatin1Char('-')).toStdString();
                         });

TEST(SignGridCells, EventDataReadsBackAndRefusesOtherTexts)
{
    const SignCellEvent relay{12, 1311, QStringLiteral("2-4,3,2"), true};
    EXPECT_EQ(relay.data(), QStringLiteral("121311↑2-4,3,2↑1"));
    EXPECT_EQ(SignCellEvent::parse(relay.data()), relay);
    EXPECT_EQ(SignCellEvent::parse(QStringLiteral("11101↑↑0")), (SignCellEvent{1, 1101, QString(), false}));
    for (const char *bad : {"", "11101", "11101↑0", "x↑↑0", "0↑↑0", "11101↑↑0↑1"})
        EXPECT_FALSE(SignCellEvent::parse(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(SignGridLabels, BlocksNameTheirGroupAndSex)
{
    struct Case {
        const char *label;
        const char *group;
        const char *sex;
    } cases[] = {
        {"男子", "甲组", "男"},
        {"混合", "甲组", "混"},
        {"甲组A\r\n女子", "甲组A", "女"},
    };
    for (const Case &c : cases) {
        const SignBlock block = SignGrid::parseLabel(QString::fromUtf8(c.label), QStringLiteral("甲组"));
        EXPECT_EQ(block.groupName, QString::fromUtf8(c.group)) << c.label;
        EXPECT_EQ(block.sex, QString::fromUtf8(c.sex)) << c.label;
    }
    EXPECT_EQ(SignGrid::labelOf(QStringLiteral("甲组A"), true, QStringLiteral("女")), QStringLiteral("甲组A\r\n女子"));
    EXPECT_EQ(SignGrid::labelOf(QStringLiteral("甲组"), false, QStringLiteral("混")), QStringLiteral("混合"));
    EXPECT_EQ(padTwoCharacterName(QStringLiteral("张三")), QStringLiteral("张  三"));
    EXPECT_EQ(padTwoCharacterName(QStringLiteral("欧阳修")), QStringLiteral("欧阳修"));
    EXPECT_EQ(nameWithMark(nameWithoutMarks(QStringLiteral("张  三★")), true, true), QStringLiteral("张  三◆"));
}

// The blank forms go to the grid-to-Word writer: one per main group, the marker column left
// out, the label column headed "组别", the number column's "序号" on one line, shaded cells "—"
// and the numbered blank rows.
TEST(SignGridBlankForms, OnePerMainGroupReadyForTheWordWriter)
{
    FixtureMeet meet;
    meet.exec({QStringLiteral("INSERT INTO tb_Group (gID, gName, GgID, agID, LRS0, LRS1) VALUES (1, '甲组', 1, 1, 3, 0), "
                              "(2, '乙组', 2, 1, 0, 2)")});
    const int m100 = meet.addCatalogueEvent(101, QStringLiteral("男子"), QStringLiteral("100米"));
    const int w100 = meet.addCatalogueEvent(201, QStringLiteral("女子"), QStringLiteral("100米"));
    meet.addGroupEvent(1, m100);
    meet.addGroupEvent(2, w100);
    meet.exec({QStringLiteral("UPDATE tb_Event SET re = 0")});

    std::vector<BlankSignForm> forms;
    QString error;
    ASSERT_TRUE(buildBlankSignForms(meet.da(), forms, &error)) << error.toStdString();
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].groupName, QStringLiteral("甲组"));
    EXPECT_EQ(forms[1].groupName, QStringLiteral("乙组"));

    const GridModel &men = *forms[0].grid;
    EXPECT_TRUE(men.colHidden(SignCol::Marker));
    EXPECT_EQ(men.text(0, SignCol::Label), QStringLiteral("组别"));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("form.xml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    MarkupWriter out(file);
    out.beginDocument({{QStringLiteral("v"), QStringLiteral("成绩册")}});
    GridToTable(QStringLiteral("甲组报名表（草稿用）"), men, out, 0, false);
    const QString markup = out.text();
    EXPECT_TRUE(markup.contains(QStringLiteral("<L Head='y' Hmerge='y' LH='.8'>组别|序号|姓名|")));
    EXPECT_FALSE(markup.contains(SignText::NewAthleteMarker));
    // Three numbered rows of the men's block, the label merged down.
    EXPECT_TRUE(markup.contains(QStringLiteral("<L LH='.7'>@/$男子$/|1|")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<L LH='.7'>@|2|")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<L LH='.7'>@|3|")));
    EXPECT_FALSE(markup.contains(QStringLiteral("<L LH='.7'>@|4|")));
    // The women's group: LRS1 = 2.
    EXPECT_EQ(forms[1].grid->rows(), 1 + 2);
}

} // namespace
