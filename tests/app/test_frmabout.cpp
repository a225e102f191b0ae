/*
 * Runs the About window on a fixture database, with hooks in place of the windows it opens. The
 * idle minutes come from a row of tb_sys into the spinner; a finished change goes from there to
 * the label, the running idle check and back to the row. A button hands over to another window and
 * closes this one, while a plain close brings the main window back. Hooks and rows are set before
 * window() is called, because the window reads them as it is built.
 */
#include "app/ui/frmabout.h"

#include "core/appcontext.h"
#include "app/exitflow.h"
#include "app/schedulelock.h"
#include "support/fixturemeet.h"
#include "platform/settingsstore.h"
#include "support/msgboxhook.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FrmAboutTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ctx.SoftVer = QStringLiteral("2.5.13");
        hooks.setIdleMinutes = [this](int m) { idleMinutes = m; };
        hooks.openUpdater = [this] { opened << QStringLiteral("updater"); };
        hooks.openBlankEntryForm = [this] { opened << QStringLiteral("frmSignProExcel"); };
        hooks.openEntryFormImport = [this] { opened << QStringLiteral("frmSignProExcelLoad"); };
        hooks.showMainWindow = [this] { ++mainShown; };
    }
    // Without an argument there is no schedule lock, and the entry form import is open.
    std::unique_ptr<frmAbout> window(ScheduleLock *lock = nullptr)
    {
        return std::make_unique<frmAbout>(ctx, meet.da(), lock, hooks);
    }
    // Reads the row past the window, so a test sees what was really stored; a missing row gives an
    // empty string.
    QString storedMinutes()
    {
        return meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = 'PCStop' AND Name = 'Min'")).toString();
    }

    FixtureMeet meet;
    AppContext ctx;
    AboutHooks hooks;
    MsgBoxHook boxes;
    // 0 lies outside the spinner's range of 3 to 30, so it can only mean that the hook was not
    // called.
    int idleMinutes = 0;
    int mainShown = 0;
    QStringList opened;
};

TEST_F(FrmAboutTest, ShowsTheVersionAndTheStoredIdleMinutes)
{
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('PCStop', 'Min', '12')")});
    auto w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("澄川田径运动会管理系统__关于"));
    EXPECT_EQ(w->lbMS(0)->text(), QStringLiteral("版本：(2.5.13)"));
    EXPECT_EQ(w->udM()->value(), 12);
    EXPECT_EQ(w->lbM()->text(), QStringLiteral("12"));
    EXPECT_EQ(w->udM()->minimum(), 3);
    EXPECT_EQ(w->udM()->maximum(), 30);
    // Filling the spinner changes its value from code; that must not be taken for a choice of the
    // user.
    EXPECT_EQ(idleMinutes, 0) << "loading changes nothing";
    EXPECT_EQ(storedMinutes(), QStringLiteral("12"));
}

TEST_F(FrmAboutTest, MissingRowShowsNineMinutes)
{
    EXPECT_EQ(window()->udM()->value(), 9);
}

TEST_F(FrmAboutTest, SpinnerSetsTheIdleCloseAndTheRow)
{
    auto w = window();
    w->udM()->setValue(3);
    EXPECT_EQ(idleMinutes, 3);
    EXPECT_EQ(w->lbM()->text(), QStringLiteral("3"));
    // There was no row before, so this first change has to create it.
    EXPECT_EQ(storedMinutes(), QStringLiteral("3"));
    EXPECT_EQ(idleMinutesSetting(meet.da()), 3);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Blocks updates but not inserts; it works here because the change to 3 has already created
    // the row.
    meet.exec({QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON tb_sys BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    w->udM()->setValue(4);
    // The new time counts for the running program even though it could not be stored; the user
    // gets one box about the failure.
    EXPECT_EQ(idleMinutes, 4);
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, MsgCritical);
}

// Typed minutes count once the typing is done: digit by digit, "31" would pass through 3, and
// a value out of range shows the stored one again instead of standing beside it.
TEST_F(FrmAboutTest, TypedMinutesAreStoredOnlyWhenFinished)
{
    auto w = window();
    w->show();
    // The spinner's inner edit field, which receives the keys as it would from a user.
    QLineEdit *edit = w->udM()->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    w->udM()->setFocus();
    // Selecting the text makes the typed digits replace the 9 shown instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("2"));
    EXPECT_EQ(storedMinutes(), QString()) << "nothing stored while typing";
    EXPECT_EQ(idleMinutes, 0);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(w->udM()->value(), 9) << "2 is below the range: the stored value shows again";
    EXPECT_EQ(idleMinutes, 0);

    // The stored value is back in the field after the refused 2, so it has to be selected again.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("25"));
    EXPECT_EQ(idleMinutes, 0) << "2 on the way to 25 is not taken";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(idleMinutes, 25);
    EXPECT_EQ(storedMinutes(), QStringLiteral("25"));
    EXPECT_EQ(w->lbM()->text(), QStringLiteral("25"));
}

// The window holds its texts on one line each and its whole caption.
TEST_F(FrmAboutTest, WindowHoldsItsTextsAndCaption)
{
    auto w = window();
    w->show();
    // Makes the layout compute its sizes now, so the widths measured below are the final ones.
    w->layout()->activate();
    const QFontMetrics fm(w->lbMS(5)->font());
    EXPECT_GE(w->lbMS(5)->width(), fm.horizontalAdvance(w->lbMS(5)->text()));
    EXPECT_GE(w->width(), QFontMetrics(w->font()).horizontalAdvance(w->windowTitle()));
    // Equal limits mean a window of fixed size: the user cannot widen it if a text is cut off, so
    // it has to fit from the start.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
}

// Holds the accessor as a member pointer, since the button itself exists only once a window is
// built.
struct ButtonCase {
    const char *name;
    QPushButton *(frmAbout::*button)() const;
    const char *opens;
};

TEST_F(FrmAboutTest, EachButtonHandsOverToItsWindowAndCloses)
{
    const ButtonCase cases[] = {
        {"update", &frmAbout::cmdLv, "updater"},
        {"blank entry form", &frmAbout::cmdXlsCreat, "frmSignProExcel"},
        {"entry form import", &frmAbout::cmdXlsLoad, "frmSignProExcelLoad"},
    };
    for (const ButtonCase &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // A new window for each case, as the click closes the one before.
        auto w = window();
        w->show();
        QPushButton *button = ((*w).*c.button)();
        ASSERT_TRUE(button->isVisible());
        button->click();
        EXPECT_EQ(opened, QStringList{QString::fromUtf8(c.opens)});
        // Handover() is what keeps the closing window from showing the main window, so it has to
        // be set before the close.
        EXPECT_TRUE(w->Handover());
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(mainShown, 0) << "the window opened shows the main window later";
    }
}

TEST_F(FrmAboutTest, ClosingWithoutHandoverShowsTheMainWindow)
{
    auto w = window();
    w->show();
    w->close();
    EXPECT_EQ(mainShown, 1);
}

// An empty hook hides its button and leaves the others alone, so the user cannot click one that
// leads nowhere.
TEST_F(FrmAboutTest, ButtonsOfWindowsNotYetThereAreHidden)
{
    hooks.openUpdater = nullptr;
    auto w = window();
    w->show();
    EXPECT_FALSE(w->cmdLv()->isVisible());
    EXPECT_TRUE(w->cmdXlsCreat()->isVisible());
}

// The lock is asked at the click, not when the window is built: the import button can still be
// pressed, but it shows a box and leaves the window open without a handover.
TEST_F(FrmAboutTest, ScheduleLockKeepsTheEntryImportClosed)
{
    QTemporaryDir settingsDir;
    SettingsStore settings(settingsDir.filePath(QStringLiteral("settings.ini")));
    ScheduleLock lock(ctx, meet.da(), settings);
    ASSERT_EQ(lock.lock(QStringLiteral("pw")), ScheduleLock::LockResult::Locked);
    // Drops whatever locking may have shown, so the text found below comes from the click.
    boxes.clear();

    auto w = window(&lock);
    w->show();
    w->cmdXlsLoad()->click();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->Handover());
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("前期编排已锁定")));

    w->cmdXlsCreat()->click();   // a blank form changes nothing
    EXPECT_EQ(opened, QStringList{QStringLiteral("frmSignProExcel")});
}

} // namespace
