// The schedule lock: once the pre-meet work (groups, entries, bib numbers, rounds, heats,
// timetable, order book) is done, the organisers lock it with a password of their own. While
// it is on, the pre-meet part of the main menu (buttons 0 to 4) and the other ways into that
// work (the Excel entry-form import of the About window) stay closed, and the heat window
// works only in its in-meet mode. The state lives in the settings row Type "锁定前期" (empty
// Name), so it travels with the meet database: an empty vval is unlocked, anything else locked.
//
// The row keeps a salted PBKDF2 digest of the password, never the password itself, and the
// program never shows the password back. A row written by an older program may still hold the
// password in clear; it is checked as such and goes away with the next unlock. The recovery
// password that opens every lock is a setting of the program (SettingsStore), not a text
// built into it.
#pragma once
#include <QString>
#include <optional>

struct AppContext;
class DataAccess;
class QRandomGenerator;
class SettingsStore;

// The settings row of the lock.
inline const QString LockRowType = QStringLiteral("锁定前期");
// Where the recovery password lives in the settings store, and its value when none is set.
inline const QString LockMasterSettingName = QStringLiteral("LockMaster");
inline const QString DefaultLockMaster = QStringLiteral("kelbrut");

// The password a typed text stands for, the same at lock and at unlock: blanks around it are
// not part of it.
QString lockPasswordText(const QString &typed);
// A password as stored in the row: "pbkdf2-sha256$<iterations>$<salt>$<digest>" (base64).
QString hashLockPassword(const QString &password, QRandomGenerator &random);
// Tests only: fewer rounds for new digests. Each digest keeps its own count, so rows written
// either way are checked alike.
void setLockDigestRoundsForTests(int rounds);
// True when password matches a value stored by hashLockPassword, or an older row's clear text.
// A stored round count beyond ten times the program's own matches nothing.
bool lockPasswordMatches(const QString &password, const QString &stored);

// True when a menu item (code = button × 10 + item) may be opened: every item of the
// pre-meet buttons 0 to 4 is closed while the lock is on.
bool menuItemOpenWhenLocked(int menuCode);
// Windows outside the main menu that change the pre-meet work and are closed while locked.
bool windowClosedByLock(const QString &window);

class ScheduleLock {
public:
    // random: the salt source (nullptr: the system's generator).
    ScheduleLock(AppContext &ctx, DataAccess &da, const SettingsStore &settings,
                 QRandomGenerator *random = nullptr);

    // Reads the row, creating it unlocked when it is missing, and sets SchedLocked from it.
    // nullopt when the row can be neither read nor created (SchedLocked unchanged).
    std::optional<bool> load();

    // The one check every way into the locked functions asks.
    bool isLocked() const;
    bool canOpen(int menuCode) const;
    bool canOpenWindow(const QString &window) const;
    // As canOpenWindow, telling the user why when the window stays closed.
    bool checkOpenWindow(const QString &window) const;

    enum class LockResult { Locked, EmptyPassword, Failed };
    // Locks with the typed password (lockPasswordText): stores its digest, sets SchedLocked and
    // reminds the user to keep it. An empty password changes nothing and says so; a row that
    // cannot be written says so and leaves the lock off.
    LockResult lock(const QString &typed);

    enum class UnlockResult { Unlocked, WrongPassword, Failed };
    // Unlocks when the typed text (blanks trimmed, as at lock) is the lock's password or the
    // recovery password:
    // empties the row and clears SchedLocked. A wrong password says so.
    UnlockResult unlock(const QString &typed);

    // True when results were entered for some heat (state "CJ" or "BP"); nullopt when the
    // heats cannot be read.
    std::optional<bool> resultsEntered() const;
    // Before the unlock dialog: with results entered the user must agree twice (both boxes
    // default to No); true when the dialog may be shown. A meet that cannot be read counts as
    // one with results.
    bool confirmUnlock() const;

    // After the order book was made: offers to lock while the schedule is unlocked; true when
    // the user wants the lock dialog.
    bool offerLockAfterOrderBook() const;

    // The recovery password: the setting, or its default when the setting is empty.
    QString masterPassword() const;

private:
    AppContext &m_ctx;
    DataAccess &m_da;
    const SettingsStore &m_settings;
    QRandomGenerator *m_random;
};
