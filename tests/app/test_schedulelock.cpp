/*
 * Exercises the schedule lock from its stored password form up to its dialogs, against a temporary
 * meet database and settings file. The plain tests call the hash and match functions directly. The
 * fixture tests build ScheduleLock objects over one shared AppContext and database, so a state set
 * through one object is seen by the next. They compare three things after a step: the flag in the
 * context, the value in tb_sys and the message boxes caught by the hook. Answers to questions are
 * queued before the call that asks them, and the dialog tests act as the user inside a callback
 * that receives the dialog.
 */
#include "app/schedulelock.h"

#include "core/appcontext.h"
#include "app/ui/frmlock.h"
#include "support/fixturemeet.h"
#include "platform/settingsstore.h"
#include "support/msgboxhook.h"

#include <QLabel>
#include <QLineEdit>
#include <QPasswordDigestor>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// The program's round count makes every lock and unlock of this binary take a visible moment;
// the count travels with the digest, so a small one tests the same paths.
const bool lockRoundsLoweredForTests = (setLockDigestRoundsForTests(1000), true);

// A meet with one round and two heats, the program's settings in a temporary file.
class ScheduleLockTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs against a
        // meet that did not open.
        ASSERT_TRUE(meet.isOpen());
        meet.addGroup(1, QStringLiteral("甲组"));
        // The returned id ties the group, the round and both heats to the same event, so this call
        // has to come before them.
        const int e = meet.addCatalogueEvent(102, QStringLiteral("男子"), QStringLiteral("100米"));
        meet.addGroupEvent(1, e);
        meet.addRound(1, e, 0, 2, 1);
        meet.addHeat(1, e, 0, 1);
        meet.addHeat(1, e, 0, 2);
    }

    // Each call gives a new object over the same context, database, settings and generator. Tests
    // use this to show that the state lives in those and not in one ScheduleLock.
    ScheduleLock makeLock() { return ScheduleLock(ctx, meet.da(), settings, &random); }
    // Reads the column by SQL, past ScheduleLock, so an expectation on it checks what was really
    // written. An empty result does not show that the row exists; lockRows() is there for that.
    QString storedLock() { return meet.value(QStringLiteral("SELECT vval FROM tb_sys WHERE Type = '锁定前期'")).toString(); }
    int lockRows() { return meet.count(QStringLiteral("tb_sys"), QStringLiteral("Type = '锁定前期'")); }
    // Makes every write to tb_sys fail.
    void refuseSettingsWrites()
    {
        // The triggers stop inserts and updates but not reads, so storedLock() still works
        // afterwards. The text given to RAISE comes back as the database error, which lets a test
        // look for it in the message shown.
        meet.exec({QStringLiteral("CREATE TRIGGER no_update BEFORE UPDATE ON tb_sys BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                   QStringLiteral("CREATE TRIGGER no_insert BEFORE INSERT ON tb_sys BEGIN SELECT RAISE(ABORT, 'refused'); END")});
    }
    void enterResults(const QString &state)
    {
        // Gives the state to a single heat; the confirmation tests rely on one heat with results
        // being enough to raise the warning.
        meet.exec({QStringLiteral("UPDATE tb_SG SET state = '%1' WHERE sgID = 2").arg(state)});
    }

    FixtureMeet meet;
    AppContext ctx;
    QTemporaryDir settingsDir;
    // Members are built in the order they are declared, so settingsDir must stay above this line:
    // its path is used here.
    SettingsStore settings{settingsDir.filePath(QStringLiteral("settings.ini"))};
    // The fixed seed makes the salts the same on every run.
    QRandomGenerator random{77};
    MsgBoxHook boxes;
};

// ---- Stored form of the password -----------------------------------------------------------

TEST(LockPasswordHash, MatchesOnlyTheExactPasswordAndNeverHoldsIt)
{
    QRandomGenerator random(5);
    // Both hashes below draw from the same generator. The first draw moves it on, so the same
    // password gives two different strings.
    const QString stored = hashLockPassword(QStringLiteral("秩序2025"), random);
    EXPECT_FALSE(stored.contains(QStringLiteral("秩序2025")));
    EXPECT_NE(stored, hashLockPassword(QStringLiteral("秩序2025"), random)) << "every lock draws a new salt";

    // The match compares the text exactly: a blank before or after it is already a mismatch.
    // Trimming is done by lock() and unlock(), not here.
    const struct {
        const char *typed;
        bool matches;
    } cases[] = {{"秩序2025", true}, {"秩序2025 ", false}, {" 秩序2025", false}, {"秩序2024", false}, {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(lockPasswordMatches(QString::fromUtf8(c.typed), stored), c.matches) << c.typed;
}

TEST(LockPasswordHash, RowOfAnOlderProgramHoldsThePasswordInClear)
{
    // A stored value without the digest prefix is compared as plain text, again without trimming.
    EXPECT_TRUE(lockPasswordMatches(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(lockPasswordMatches(QStringLiteral("abc "), QStringLiteral("abc")));
    // A damaged digest opens nothing, not even with its own text.
    const QString damaged = QStringLiteral("pbkdf2-sha256$x$AAAA$BBBB");
    EXPECT_FALSE(lockPasswordMatches(damaged, damaged));
}

TEST(LockPasswordHash, RoundCountComesFromTheRowWithinABound)
{
    // A row forged with a huge round count would hold the unlock for an hour; it opens nothing.
    const QByteArray salt = QByteArrayLiteral("0123456789abcdef");
    // Builds a stored row by hand in the form prefix$rounds$salt$digest, with salt and digest in
    // Base64, so that the round count can be set to values hashLockPassword() would not write.
    const auto row = [&](int rounds) {
        // The cap keeps the test itself fast: for 2000000000 the row names that count, but the
        // digest is derived with 1000 rounds. For -5 the cap changes nothing, and Qt returns an
        // empty key for a count below 1.
        const QByteArray digest = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "pw", salt,
                                                                     std::min(rounds, 1000), 32);
        return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
            .arg(rounds)
            .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
    };
    EXPECT_TRUE(lockPasswordMatches(QStringLiteral("pw"), row(1000)));
    EXPECT_FALSE(lockPasswordMatches(QStringLiteral("pw"), row(2000000000)));
    EXPECT_FALSE(lockPasswordMatches(QStringLiteral("pw"), row(-5)));
}

// ---- The state and where it takes effect ---------------------------------------------------

TEST_F(ScheduleLockTest, LoadCreatesAMissingRowUnlockedAndFollowsTheStoredValue)
{
    // Starts from the wrong value on purpose, so the test passes only if load() overwrites the
    // flag.
    ctx.SchedLocked = true;
    // The optional carries two answers: whether the state could be read, and whether it is locked.
    // Here it holds false, which is not the same as being empty.
    EXPECT_EQ(makeLock().load(), std::optional<bool>(false));
    EXPECT_FALSE(ctx.SchedLocked);
    EXPECT_EQ(lockRows(), 1);
    EXPECT_EQ(storedLock(), QString());

    ASSERT_EQ(makeLock().lock(QStringLiteral("pw")), ScheduleLock::LockResult::Locked);
    // The next run of the program reads the lock from the meet.
    AppContext restarted;
    ScheduleLock again(restarted, meet.da(), settings, &random);
    EXPECT_EQ(again.load(), std::optional<bool>(true));
    EXPECT_TRUE(restarted.SchedLocked);
    // Still one row after a lock and a second load, so both reuse the row that the first load
    // created.
    EXPECT_EQ(lockRows(), 1);
}

TEST_F(ScheduleLockTest, LockClosesThePreMeetMenuAndTheEntryImportOnly)
{
    ScheduleLock lock = makeLock();
    // Codes in this list follow the lock; those in the next list stay open in both states.
    const int preMeet[] = {1, 2, 11, 12, 13, 14, 21, 22, 23, 31, 32, 33, 34, 35, 36, 41, 42, 43, 44, 45};
    const int inMeet[] = {51, 52, 53, 54, 55, 61, 62, 63, 81, 82, 83, 84};
    for (bool locked : {false, true}) {
        // Only the context flag changes, with no load() and no write to the meet. The lock object
        // made before the loop must therefore read the flag anew at each question.
        ctx.SchedLocked = locked;
        EXPECT_EQ(lock.isLocked(), locked);
        for (int code : preMeet)
            EXPECT_EQ(lock.canOpen(code), !locked) << code;
        for (int code : inMeet)
            EXPECT_TRUE(lock.canOpen(code)) << code;
        EXPECT_EQ(lock.canOpenWindow(QStringLiteral("frmSignProExcelLoad")), !locked);
        EXPECT_TRUE(lock.canOpenWindow(QStringLiteral("frmSignProExcel")));
        EXPECT_TRUE(lock.canOpenWindow(QStringLiteral("frmSpeFun")));
    }
    // The canOpen calls only answer and show nothing. checkOpenWindow() also tells the user, with
    // one box. It is refused here because the loop ended with the flag at true.
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(lock.checkOpenWindow(QStringLiteral("frmSignProExcelLoad")));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("前期编排已锁定")));
}

// ---- Lock ----------------------------------------------------------------------------------

TEST_F(ScheduleLockTest, LockStoresADigestOfTheTrimmedPasswordAndNeverShowsIt)
{
    ScheduleLock lock = makeLock();
    // An optional tests true when it holds a value, even the value false, so this checks that
    // loading worked, not that the schedule is locked.
    ASSERT_TRUE(lock.load());
    EXPECT_EQ(lock.lock(QStringLiteral("  secret1 ")), ScheduleLock::LockResult::Locked);
    EXPECT_TRUE(ctx.SchedLocked);
    const QString stored = storedLock();
    EXPECT_FALSE(stored.contains(QStringLiteral("secret1")));
    EXPECT_TRUE(lockPasswordMatches(QStringLiteral("secret1"), stored));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_FALSE(boxes.shown()[0].prompt.contains(QStringLiteral("secret1")));
    EXPECT_EQ(boxes.shown()[0].style, MsgInformation);
}

TEST_F(ScheduleLockTest, EmptyOrBlankPasswordLeavesTheLockOff)
{
    ScheduleLock lock = makeLock();
    ASSERT_TRUE(lock.load());
    // A null string and one of three blanks must end alike, since trimming leaves nothing of
    // either.
    for (const QString typed : {QString(), QStringLiteral("   ")}) {
        // Without this, the box from the first pass would satisfy the check in the second.
        boxes.clear();
        EXPECT_EQ(lock.lock(typed), ScheduleLock::LockResult::EmptyPassword);
        EXPECT_FALSE(ctx.SchedLocked);
        EXPECT_EQ(storedLock(), QString());
        EXPECT_TRUE(boxes.anyContains(QStringLiteral("加锁密码不能为空！")));
    }
}

TEST_F(ScheduleLockTest, LockThatCannotBeStoredSaysSoAndStaysOff)
{
    ScheduleLock lock = makeLock();
    ASSERT_TRUE(lock.load());
    // Must come after load(), which has to insert the missing row. From here on, the write made by
    // lock() is the one that fails.
    refuseSettingsWrites();
    EXPECT_EQ(lock.lock(QStringLiteral("pw")), ScheduleLock::LockResult::Failed);
    EXPECT_FALSE(ctx.SchedLocked);
    EXPECT_EQ(storedLock(), QString());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, MsgCritical);
    // The database's own error text reaches the user.
    EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("refused")));
}

// ---- Unlock --------------------------------------------------------------------------------

struct UnlockCase {
    const char *name;
    const char *masterSetting;   // "" = the setting is not there
    const char *typed;
    bool unlocks;
};

TEST_F(ScheduleLockTest, UnlockTakesTheLockPasswordAsTypedOrTheRecoveryPassword)
{
    const UnlockCase cases[] = {
        {"lock password", "", "secret1", true},
        {"blanks around it are trimmed at unlock as at lock", "", " secret1  ", true},
        {"wrong password", "", "secret2", false},
        {"empty text", "", "", false},
        {"recovery password by default", "", "kelbrut", true},
        {"recovery password from the setting", "Rescue-9", "Rescue-9", true},
        {"the default no longer opens once the setting is set", "Rescue-9", "kelbrut", false},
        {"lock password still opens with the setting", "Rescue-9", "secret1", true},
    };
    for (const UnlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(settings.SaveAppSetting(LockMasterSettingName, QString::fromUtf8(c.masterSetting)));
        ScheduleLock lock = makeLock();
        // After a case that does not unlock, the schedule is still locked when the next case
        // arrives here. lock() must then succeed again and replace the stored digest.
        ASSERT_EQ(lock.lock(QStringLiteral("secret1")), ScheduleLock::LockResult::Locked);
        // Drops the box shown by lock(), so the check below sees only what unlock() shows.
        boxes.clear();

        const auto result = lock.unlock(QString::fromUtf8(c.typed));
        EXPECT_EQ(result == ScheduleLock::UnlockResult::Unlocked, c.unlocks);
        EXPECT_EQ(ctx.SchedLocked, !c.unlocks);
        EXPECT_EQ(storedLock().isEmpty(), c.unlocks);
        EXPECT_EQ(boxes.anyContains(QStringLiteral("解锁密码不对！")), !c.unlocks);
        // A new object reads the row back into the context, so the next line fails if the flag and
        // the stored value had drifted apart.
        ASSERT_TRUE(makeLock().load());
        EXPECT_EQ(ctx.SchedLocked, !c.unlocks) << "the state read back from the meet";
    }
}

TEST_F(ScheduleLockTest, PasswordWithBlanksOpensTheLockItSet)
{
    ScheduleLock lock = makeLock();
    ASSERT_EQ(lock.lock(QStringLiteral("  甲 乙 ")), ScheduleLock::LockResult::Locked);
    // Only the outer blanks are trimmed: the stored password is 甲 乙 with its inner blank, so 甲乙
    // does not match. The failed try leaves the lock in place for the correct one that follows.
    EXPECT_EQ(lock.unlock(QStringLiteral("甲乙")), ScheduleLock::UnlockResult::WrongPassword);
    EXPECT_EQ(lock.unlock(QStringLiteral("  甲 乙 ")), ScheduleLock::UnlockResult::Unlocked);
    EXPECT_FALSE(ctx.SchedLocked);
    EXPECT_EQ(storedLock(), QString());
}

TEST_F(ScheduleLockTest, LockLeftByAnOlderProgramOpensWithItsClearPassword)
{
    meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('锁定前期', '', 'old12')")});
    ScheduleLock lock = makeLock();
    // Any text in the row that is not empty counts as locked, whether or not it is a digest.
    EXPECT_EQ(lock.load(), std::optional<bool>(true));
    EXPECT_EQ(lock.unlock(QStringLiteral("old1")), ScheduleLock::UnlockResult::WrongPassword);
    EXPECT_EQ(lock.unlock(QStringLiteral("old12")), ScheduleLock::UnlockResult::Unlocked);
    EXPECT_EQ(storedLock(), QString());
}

TEST_F(ScheduleLockTest, UnlockThatCannotBeStoredKeepsTheLock)
{
    ScheduleLock lock = makeLock();
    // The lock has to be stored before writes are refused, or there would be nothing to unlock.
    ASSERT_EQ(lock.lock(QStringLiteral("pw")), ScheduleLock::LockResult::Locked);
    refuseSettingsWrites();
    boxes.clear();
    EXPECT_EQ(lock.unlock(QStringLiteral("pw")), ScheduleLock::UnlockResult::Failed);
    // The password was right, but the flag may only drop once the row is cleared. Otherwise the
    // program would run unlocked while the meet still said locked.
    EXPECT_TRUE(ctx.SchedLocked);
    EXPECT_FALSE(storedLock().isEmpty());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, MsgCritical);
}

// ---- Double confirmation -----------------------------------------------------------------

struct ConfirmCase {
    const char *name;
    const char *state;        // heat state; "" = no results, "?" = the heats cannot be read
    // Replies in the order the boxes appear. An empty list with a box expected stands for closing
    // the box, which counts as not agreeing.
    QList<int> answers;
    int boxesShown;
    bool goesOn;
};

TEST_F(ScheduleLockTest, UnlockWithResultsNeedsTwoYes)
{
    // CJ and BP count as results and bring up the questions, while XX and an empty state do not.
    // The second question is asked only after Yes to the first.
    const ConfirmCase cases[] = {
        {"no results: no question", "", {}, 0, true},
        {"heat not finished", "XX", {}, 0, true},
        {"results, first No", "CJ", {MsgNo}, 1, false},
        {"results, second No", "CJ", {MsgYes, MsgNo}, 2, false},
        {"results, both Yes", "CJ", {MsgYes, MsgYes}, 2, true},
        {"results under review", "BP", {MsgYes, MsgYes}, 2, true},
        {"box closed", "BP", {}, 1, false},
        // A count that cannot be read may hide results: the user is warned all the same.
        {"heats unreadable, first No", "?", {MsgNo}, 1, false},
        {"heats unreadable, both Yes", "?", {MsgYes, MsgYes}, 2, true},
    };
    // Remembers whether the heat table is renamed at the moment. Two unreadable cases follow each
    // other, and a second rename would fail because tb_SG is already gone.
    bool heatsAway = false;
    for (const ConfirmCase &c : cases) {
        SCOPED_TRACE(c.name);
        const bool unreadable = QString::fromUtf8(c.state) == QLatin1String("?");
        if (unreadable != heatsAway) {
            meet.exec({unreadable ? QStringLiteral("ALTER TABLE tb_SG RENAME TO tb_SG_away")
                                  : QStringLiteral("ALTER TABLE tb_SG_away RENAME TO tb_SG")});
            heatsAway = unreadable;
        }
        // While the table is renamed, an UPDATE on tb_SG has no table to work on.
        if (!unreadable)
            enterResults(QString::fromUtf8(c.state));
        boxes.clear();
        for (int a : c.answers)
            boxes.answer(a);
        EXPECT_EQ(makeLock().confirmUnlock(), c.goesOn);
        ASSERT_EQ(boxes.shown().size(), c.boxesShown);
        if (c.boxesShown >= 1) {
            EXPECT_EQ(boxes.shown()[0].style, 292);
            EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("特别提示"));
            EXPECT_TRUE(boxes.shown()[0].prompt.contains(QStringLiteral("强烈建议不要解锁！")));
        }
        if (c.boxesShown == 2)
            EXPECT_EQ(boxes.shown()[1].style, 324);
    }
}

TEST_F(ScheduleLockTest, OrderBookOfferOnlyWhileUnlocked)
{
    boxes.answer(MsgYes);
    EXPECT_TRUE(makeLock().offerLockAfterOrderBook());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].style, 36);
    ctx.SchedLocked = true;
    EXPECT_FALSE(makeLock().offerLockAfterOrderBook());
    // The count is still 1: once locked, the offer returns false without asking, so no second
    // answer is queued.
    EXPECT_EQ(boxes.shown().size(), 1);
}

// ---- The lock dialog ---------------------------------------------------------------------

TEST_F(ScheduleLockTest, LockDialogNeedsThePasswordTwice)
{
    ScheduleLock lock = makeLock();
    ASSERT_TRUE(lock.load());
    // The expectations in the callback count only if it is called; this flag proves that it was.
    bool ran = false;
    const bool locked = LockSchedule(lock, nullptr, nullptr, [&](frmLock &dialog) {
        ran = true;
        EXPECT_EQ(dialog.cmdLock()->text(), QStringLiteral("加锁"));
        EXPECT_EQ(dialog.boxLabel()->text(), QStringLiteral("加锁密码："));
        EXPECT_EQ(dialog.txtPWD()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.txtPWD()->maxLength(), 12);
        dialog.show();
        QTest::keyClicks(dialog.txtPWD(), QStringLiteral("abc"));
        QTest::keyClicks(dialog.txtPWD2(), QStringLiteral("abd"));
        dialog.cmdLock()->click();
        EXPECT_TRUE(boxes.anyContains(QStringLiteral("两次输入的密码不一致！")));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(ctx.SchedLocked);
        // Only the second field is typed again. This matches only if the first field kept its text
        // and the new keys replaced the old ones in the second; appended, they would give abdabc.
        QTest::keyClicks(dialog.txtPWD2(), QStringLiteral("abc"));
        // Return in the field must do the same as a click on the button.
        QTest::keyClick(dialog.txtPWD2(), Qt::Key_Return);
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(ctx.SchedLocked);
    EXPECT_TRUE(lockPasswordMatches(QStringLiteral("abc"), storedLock()));
}

TEST_F(ScheduleLockTest, WrongPasswordKeepsTheUnlockDialogOpen)
{
    ScheduleLock lock = makeLock();
    ASSERT_EQ(lock.lock(QStringLiteral("abc")), ScheduleLock::LockResult::Locked);
    boxes.clear();
    const bool unlocked = UnlockSchedule(lock, nullptr, nullptr, [&](frmLock &dialog) {
        EXPECT_EQ(dialog.cmdLock()->text(), QStringLiteral("解锁"));
        // The unlock form of the dialog has no second password field, so code using txtPWD2() must
        // expect null there.
        EXPECT_EQ(dialog.txtPWD2(), nullptr);
        dialog.show();
        QTest::keyClicks(dialog.txtPWD(), QStringLiteral("abx"));
        QTest::keyClick(dialog.txtPWD(), Qt::Key_Return);
        EXPECT_TRUE(boxes.anyContains(QStringLiteral("解锁密码不对！")));
        EXPECT_TRUE(dialog.isVisible());
        // A wrong password is not an outcome: the dialog stays open for another try, and closing
        // it then makes UnlockSchedule() return false.
        EXPECT_EQ(dialog.outcome(), frmLock::Result::None);
        dialog.reject();   // the window's close button
    });
    EXPECT_FALSE(unlocked);
    EXPECT_TRUE(ctx.SchedLocked);

    // The heats have no results in this test, so the dialog comes up without the two questions.
    const bool second = UnlockSchedule(lock, nullptr, nullptr, [&](frmLock &dialog) {
        dialog.show();
        QTest::keyClicks(dialog.txtPWD(), QStringLiteral("abc"));
        dialog.cmdLock()->click();
    });
    EXPECT_TRUE(second);
    EXPECT_FALSE(ctx.SchedLocked);
}

TEST_F(ScheduleLockTest, DecliningTheConfirmationShowsNoDialog)
{
    ScheduleLock lock = makeLock();
    ASSERT_EQ(lock.lock(QStringLiteral("abc")), ScheduleLock::LockResult::Locked);
    enterResults(QStringLiteral("CJ"));
    // Queued after lock(), which shows a box of its own, so that both answers are left for the two
    // questions.
    boxes.answer(MsgYes);
    boxes.answer(MsgNo);
    bool shown = false;
    // The callback would set the flag if a dialog were made. It stays false, so the questions come
    // before the dialog and a No ends the call there.
    EXPECT_FALSE(UnlockSchedule(lock, nullptr, nullptr, [&](frmLock &) { shown = true; }));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(ctx.SchedLocked);
}

} // namespace
