// The optional columns of the entry form: the widths the meet's switches give, the width of
// the form that follows, and the option dialog frmSignCol that edits the five switches.
#include "entries/signcolumns.h"

#include "entries/signgrid.h"
#include "entries/ui/frmsigncol.h"
#include "meetdb/bmlimit.h"
#include "platform/gridmodel.h"
#include "support/fixturemeet.h"
#include "support/msgboxhook.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// An entry grid of the fixed columns, two events and the remark.
void signColumnsGrid(GridModel &g)
{
    g.setCols(SignCol::FirstEvent + 3);
    for (int c = 0; c < g.cols(); ++c)
        g.setColWidth(c, 555);
    // The label keeps a width of its own, so the form-width sums below count it as 930 and not
    // 555.
    g.setColWidth(SignCol::Label, 930);
}

// Lists the widths in the order of the five switches. The remark is taken as the last column
// because its index moves with the number of events.
QList<int> signColumnWidths(const GridModel &g)
{
    return {g.colWidth(SignCol::Birth), g.colWidth(SignCol::RegNo), g.colWidth(SignCol::Test), g.colWidth(SignCol::Special),
            g.colWidth(g.cols() - 1)};
}

TEST(ApplySignColumns, TheSwitchesGiveTheColumnsTheirWidths)
{
    // A short value is filled from the default 1,1,1,0,0, so "1,0" still shows the test column at
    // 345. Fields after the fifth have no effect on the widths.
    const struct {
        const char *bmLimit;
        QList<int> widths;
    } cases[] = {
        {"1,1,1,0,0", {930, 2205, 345, 0, 0}},
        {"1,0", {930, 0, 345, 0, 0}}, // padded from the default
        {"0,0,0,1,1,1,8", {0, 0, 0, 345, 1200}},
        {"1,1,1,1,1", {930, 2205, 345, 345, 1200}},
        {"2,1,1,1,y", {0, 2205, 345, 345, 0}}, // only "1" shows a column
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bmLimit);
        GridModel g;
        signColumnsGrid(g);
        ApplySignColumns(g, BmLimit(QString::fromUtf8(c.bmLimit)));
        EXPECT_EQ(signColumnWidths(g), c.widths);
        EXPECT_EQ(g.colHidden(SignCol::Birth), c.widths.at(0) == 0);
        EXPECT_EQ(g.colWidth(SignCol::FirstEvent), 555) << "event columns stay";
    }
}

TEST(ApplySignColumns, TheFormIsNeverNarrowerThan9200NorWiderThanTheScreen)
{
    GridModel g;
    signColumnsGrid(g);
    ApplySignColumns(g, BmLimit(QStringLiteral("0,0,0,0,0")));
    // 8 columns of 555 (one of 930) with every optional column off: far below the least.
    EXPECT_EQ(signFormWidth(g, 60, 120, 20000), SignFormMinWidth);
    // Applied to the same grid again, so columns hidden by the call above must get their widths
    // back for the sum to hold.
    ApplySignColumns(g, BmLimit(QStringLiteral("1,1,1,1,1")));
    // This comes to 8730; with the 1080 added below the form is 9810, between the least width and
    // the screen's 20000, so neither bound hides an error in the sum.
    const int shown = 555 * 5 + 930 + 930 + 2205 + 345 + 345 + 1200;
    EXPECT_EQ(signFormWidth(g, 300, 120, 20000), shown + 600 + 360 + 120);
    // 9000 is below the least width too, so the screen's limit wins when the two conflict.
    EXPECT_EQ(signFormWidth(g, 300, 120, 9000), 9000) << "at most the screen's width";
    g.setColHidden(SignCol::Marker, true);
    // A hidden column drops out of the sum: 8730 - 555 + 1080 = 9255, still just above the least
    // width, so the difference shows.
    EXPECT_EQ(signFormWidth(g, 300, 120, 20000), shown - 555 + 1080);
}

struct SignColDialog {
    FixtureMeet meet;
    QString stored() { return meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'BmLimit'")).toString(); }
    void store(const QString &value)
    {
        // Deleting first leaves exactly one row of this name, whatever the meet held before.
        meet.exec({QStringLiteral("DELETE FROM tb_sys WHERE Name = 'BmLimit'"),
                   QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('BmLimit', 'BmLimit', '%1')").arg(value)});
    }
    QList<bool> ticks(const frmSignCol &w)
    {
        QList<bool> on;
        for (int i = 0; i < BmLimit::SwitchCount; ++i)
            on << w.chkBL(i)->isChecked();
        return on;
    }
};

// Confirming changes the five switches and keeps the fields the regulations and the online
// sign-up wrote; cancelling writes nothing.
TEST(FrmSignCol, ConfirmingWritesTheFiveSwitchesAndKeepsTheRest)
{
    SignColDialog d;
    d.store(QStringLiteral("1,1,0,1,0,1,12"));
    {
        frmSignCol w(d.meet.da());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("报名表可选项设置"));
        EXPECT_EQ(d.ticks(w), (QList<bool>{true, true, false, true, false}));
        EXPECT_EQ(w.chkBL(0)->text(), QStringLiteral("可填写出生年月"));
        EXPECT_EQ(w.chkBL(4)->text(), QStringLiteral("可填队员备注信息"));
        // Each click flips a tick: switches 0, 2 and 4 turn 1,1,0,1,0 into 0,1,1,1,1, and the
        // trailing 1,12 must survive.
        w.chkBL(0)->click();
        w.chkBL(2)->click();
        w.chkBL(4)->click();
        // The dialog is never run with exec(); click() calls the connected slots directly, so
        // result() can be read at once.
        w.cmdSub()->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    EXPECT_EQ(d.stored(), QStringLiteral("0,1,1,1,1,1,12"));
    {
        frmSignCol w(d.meet.da());
        // Had this change been written, the second field would read 0.
        w.chkBL(1)->click();
        w.cmdCancel()->click();
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_EQ(d.stored(), QStringLiteral("0,1,1,1,1,1,12"));
}

TEST(FrmSignCol, AShortValueShowsTheDefaultsOfItsMissingFields)
{
    SignColDialog d;
    d.store(QStringLiteral("1,0"));
    frmSignCol w(d.meet.da());
    EXPECT_EQ(d.ticks(w), (QList<bool>{true, false, true, false, false}));
    // Confirming without a click still writes the filled-in defaults, so two stored fields become
    // five.
    w.cmdSub()->click();
    EXPECT_EQ(d.stored(), QStringLiteral("1,0,1,0,0"));
}

TEST(FrmSignCol, AFailedWriteIsShownAndKeepsTheDialogOpen)
{
    SignColDialog d;
    d.store(QStringLiteral("1,1,1,0,0"));
    // The trigger aborts updates only, so the row stored above stays readable and the dialog's
    // save is what fails.
    d.meet.exec({QStringLiteral("CREATE TRIGGER sys_read_only BEFORE UPDATE ON tb_sys BEGIN SELECT RAISE(ABORT, 'read-only'); END")});
    MsgBoxHook boxes;
    frmSignCol w(d.meet.da());
    w.chkBL(3)->click();
    w.cmdSub()->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown().first().prompt.contains(QStringLiteral("read-only")));
    EXPECT_NE(w.result(), QDialog::Accepted);
    // A save that went through would have left 1,1,1,1,0.
    EXPECT_EQ(d.stored(), QStringLiteral("1,1,1,0,0"));
}

} // namespace
