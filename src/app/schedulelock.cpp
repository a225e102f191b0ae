/*
 * Turns the pre-meet lock on and off and answers what stays reachable while it is on. The state is
 * held twice: in the value of one settings row, and in SchedLocked of the context, which the query
 * methods read without touching the database. So load() must run before the queries can speak for
 * the opened meet. lock() and unlock() write the row first and change the flag only when that
 * write succeeded, so the two stay in step.
 */
#include "app/schedulelock.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/md5.h"
#include "core/settingsrows.h"
#include "core/msgbox.h"
#include "platform/settingsstore.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

namespace {

// First field of a stored row. A row that starts otherwise is compared as clear text, so changing
// this text would turn existing digests into plain passwords.
const QString kHashScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 100000;
// The most rounds a stored row may ask for: ten times what this program writes. The count is
// read from the meet file, and a forged count must not hold the unlock for hours.
constexpr int kMaxIterations = 10 * kIterations;
// The program's own round count; tests lower it (the count travels with each digest).
constinit int lockDigestRounds = kIterations;
constexpr int kSaltBytes = 16;
// Digests are compared whole, so another length here would stop existing rows from matching. The
// salt length may change, since each row carries its own salt.
constexpr int kDigestBytes = 32;


SysRowKey lockRowKey()
{
    return {LockRowType, QStringLiteral(""), true, false};
}

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kDigestBytes);
}

void reportRowFailure(DataAccess &da)
{
    MsgBoxEx(msgLines({QStringLiteral("前期编排锁的状态未能保存！"), da.lastError().text()}), MsgCritical, MsgTitleNote);
}

} // namespace

QString hashLockPassword(const QString &password, QRandomGenerator &random)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The array starts uninitialised, so the loop has to fill every byte; bounded(256) gives 0 to
    // 255.
    for (qsizetype i = 0; i < salt.size(); ++i)
        salt[i] = static_cast<char>(random.bounded(256));
    // One copy of the count serves both the stored field and the derivation. If they differed, the
    // row could not be matched again.
    const int rounds = lockDigestRounds;
    // Base64 text holds no '$', so the row splits back into exactly these four fields.
    return QStringList{kHashScheme, QString::number(rounds), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(password, salt, rounds).toBase64())}
        .join(QLatin1Char('$'));
}

void setLockDigestRoundsForTests(int rounds)
{
    // A count of 0 or less becomes 1, because lockPasswordMatches refuses a row whose count is not
    // positive.
    lockDigestRounds = rounds > 0 ? rounds : 1;
}

bool lockPasswordMatches(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // A row such as "abc" splits into one field, not four, and is compared directly with the typed
    // password.
    if (parts.size() != 4 || parts[0] != kHashScheme)
        return sameBytes(password.toUtf8(), stored.toUtf8());   // a row written by an older program
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The limit is 1000000 rounds: a row asking for 1000001 is refused here, before any derivation
    // starts.
    if (!ok || iterations <= 0 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray digest = QByteArray::fromBase64(parts[3].toLatin1());
    // The derivation uses the row's own salt and count, so a row written with another count still
    // matches. A digest field that decodes to nothing is refused.
    return !digest.isEmpty() && sameBytes(derive(password, salt, iterations), digest);
}

bool menuItemOpenWhenLocked(int menuCode)
{
    // The division drops the item digit: 47 gives button 4 and is closed, 50 gives button 5 and is
    // open. It rounds toward zero, so -1 to -9 also count as button 0.
    const int button = menuCode / 10;
    return button < 0 || button > 4;
}

bool windowClosedByLock(const QString &window)
{
    // The Excel entry-form import rewrites units and entries and may send grouped rounds back
    // to be regrouped; the blank form it complements changes nothing.
    static const QSet<QString> closed = {QStringLiteral("frmSignProExcelLoad")};
    return closed.contains(window);
}

ScheduleLock::ScheduleLock(AppContext &ctx, DataAccess &da, const SettingsStore &settings, QRandomGenerator *random)
    : m_ctx(ctx), m_da(da), m_settings(settings), m_random(random ? random : QRandomGenerator::system())
{
}

std::optional<bool> ScheduleLock::load()
{
    // A meet without the row gets one with an empty value, which the test below reads as unlocked.
    const SettingsRows::Lookup row = SettingsRows(m_da).getOrCreate(lockRowKey(), QStringLiteral(""));
    if (!row.ok())
        return std::nullopt;
    m_ctx.SchedLocked = !row.row.vval.isEmpty();
    return m_ctx.SchedLocked;
}

bool ScheduleLock::isLocked() const
{
    return m_ctx.SchedLocked;
}

bool ScheduleLock::canOpen(int menuCode) const
{
    return !isLocked() || menuItemOpenWhenLocked(menuCode);
}

bool ScheduleLock::canOpenWindow(const QString &window) const
{
    return !isLocked() || !windowClosedByLock(window);
}

bool ScheduleLock::checkOpenWindow(const QString &window) const
{
    if (canOpenWindow(window))
        return true;
    MsgBoxEx(msgLines({QStringLiteral("前期编排已锁定，不能使用此功能！"),
                       QStringLiteral("若需增删运动员、增删参赛项目，请在“赛中修改”中操作；或先解锁前期编排。")}),
             MsgInformation, MsgTitleNote);
    return false;
}

QString lockPasswordText(const QString &typed)
{
    return typed.trimmed();
}

ScheduleLock::LockResult ScheduleLock::lock(const QString &typed)
{
    // Trimming comes before the empty test, so a text of blanks alone is refused as empty.
    const QString password = lockPasswordText(typed);
    if (password.isEmpty()) {
        MsgBoxEx(QStringLiteral("加锁密码不能为空！"), MsgInformation, MsgTitleNote);
        return LockResult::EmptyPassword;
    }
    // A failed write returns here, before SchedLocked is touched.
    if (!SettingsRows(m_da).write(lockRowKey(), hashLockPassword(password, *m_random))) {
        reportRowFailure(m_da);
        return LockResult::Failed;
    }
    m_ctx.SchedLocked = true;
    MsgBoxEx(QStringLiteral("前期编排已锁定，请牢记加锁密码！"), MsgInformation, MsgTitleNote);
    return LockResult::Locked;
}

ScheduleLock::UnlockResult ScheduleLock::unlock(const QString &typed)
{
    // Unlike load(), this does not create the row. A missing row is no failure: stored stays
    // empty, and then only the recovery password can be accepted.
    const SettingsRows::Lookup row = SettingsRows(m_da).find(lockRowKey());
    if (row.outcome == SettingsRows::Outcome::Failed) {
        reportRowFailure(m_da);
        return UnlockResult::Failed;
    }
    const QString stored = row.ok() ? row.row.vval : QString();
    const QString password = lockPasswordText(typed);
    // Both emptiness tests matter. A recovery setting made of blanks trims to an empty text, and
    // an empty row would equal an empty password in the clear-text comparison; neither may unlock.
    const bool accepted = (!password.isEmpty()
                           && sameBytes(password.toUtf8(), lockPasswordText(masterPassword()).toUtf8()))
                          || (!stored.isEmpty() && lockPasswordMatches(password, stored));
    if (!accepted) {
        MsgBoxEx(QStringLiteral("解锁密码不对！"), MsgInformation, MsgTitleNote);
        return UnlockResult::WrongPassword;
    }
    // Emptying the row is what unlocks the meet, and it drops the old digest as well. The flag
    // follows only once this is written.
    if (!SettingsRows(m_da).write(lockRowKey(), QStringLiteral(""))) {
        reportRowFailure(m_da);
        return UnlockResult::Failed;
    }
    m_ctx.SchedLocked = false;
    return UnlockResult::Unlocked;
}

std::optional<bool> ScheduleLock::resultsEntered() const
{
    auto rs = m_da.OpenRs(QStringLiteral("SELECT COUNT(*) FROM tb_SG WHERE state IN ('CJ', 'BP')"));
    // COUNT(*) gives one row even when no heat matches, so a missing row means the heats could not
    // be read, not that there are none.
    if (!rs || rs->Eof())
        return std::nullopt;
    return rs->value(0).toInt() > 0;
}

bool ScheduleLock::confirmUnlock() const
{
    // Only a definite "no results" skips the questions; nullopt differs from false and so leads to
    // both boxes.
    if (resultsEntered() == std::optional<bool>(false))
        return true;
    const QString prompt = msgLines({QStringLiteral("已经有项目录入完比赛成绩。"),
                                     QStringLiteral("强烈建议不要解锁！以免丢失比赛成绩数据。"),
                                     QStringLiteral("若需增删运动员、增删参赛项目，请在“赛中修改”中操作。"),
                                     QStringLiteral("                 是否强行解锁！")});
    const QString title = QStringLiteral("特别提示");
    if (MsgBoxEx(prompt, MsgYesNo | MsgQuestion | MsgDefaultButton2, title) != MsgYes)
        return false;
    return MsgBoxEx(prompt, MsgYesNo | MsgInformation | MsgDefaultButton2, title) == MsgYes;
}

bool ScheduleLock::offerLockAfterOrderBook() const
{
    if (isLocked())
        return false;
    // Nothing is locked here: Yes only tells the caller to show the lock dialog.
    return MsgBoxEx(msgLines({QStringLiteral("秩序册创建成功！"), QStringLiteral("建议锁定前期编排工作！"),
                              QStringLiteral("若还需对前期编排进行修改，以后还可解锁。")}),
                    MsgYesNo | MsgQuestion, MsgTitleNote)
           == MsgYes;
}

QString ScheduleLock::masterPassword() const
{
    const QString value = m_settings.appSetting(LockMasterSettingName);
    return value.isEmpty() ? DefaultLockMaster : value;
}
