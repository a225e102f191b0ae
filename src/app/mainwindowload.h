// What the main window does to the open meet when it loads, as plain steps on the meet's
// settings rows, so that they run and are tested without a window:
//   PCStop/Min        idle minutes (read)
//   CreTeam/MidPri    "0" for a university meet (written)
//   WebBM/gCode       the meet's web code, when none is known yet (read)
//   Sound/Sound       sound switch, "1" on and "0" off (created with "1")
//   uHMWS             its Name is the number of bib-cloth digits (read)
//   号码              the first comma field of vval is the number of athlete-number digits (read)
//   锁定前期          the schedule lock password, empty when unlocked (created empty)
//   规程/GameName     the meet name, kept equal to the program's (read or written)
// It also tells whether the meet has begun and removes update kits left in the program folder.
// The sounds of the menu live here as well: their files, and the switch that governs them.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct AppContext;
class DataAccess;

// The sounds of the menu, in AppPath/DAT/Sound/.
inline const QString FilmSound = QStringLiteral("film.wav");   // the mouse reaches a button
inline const QString Film2Sound = QStringLiteral("film2.wav"); // the mouse reaches an item
// The file to play for a menu sound: AppPath/DAT/Sound/<name> when the sound is on and the
// file exists, else "".
QString menuSoundFile(const AppContext &ctx, bool soundOn, const QString &name);

// A meet of a university or college: its name holds "大学", "学院" or "专科" and none of "附",
// "小学", "中学" (an attached school holds the same words).
bool isUniversityMeet(const QString &gameName);

// Idle minutes when the PCStop/Min row is missing or holds no positive number.
constexpr int DefaultIdleMinutes = 9;

struct MainLoadOutcome {
    int PCStopMin = DefaultIdleMinutes;
    bool SoundOn = true;
    int AthNoDigits = 0;
    bool scheduleLocked = false;   // the lock row holds a password
    // The error that ended the load early (lock, meet name, and what follows them); the window
    // shows it titled "FrmMain_Load".
    QString error;
    // Rows of the first steps that could not be written; the load goes on past them.
    QStringList writeFailures;
};

class MainWindowLoad {
public:
    // checkGameBegun answers whether the meet has begun at a time; empty: the lifecycle's rule.
    using GameBegunCheck = std::function<bool(DataAccess &, const QDateTime &)>;

    MainWindowLoad(AppContext &ctx, DataAccess &da);

    // The steps of the load in their order; the program-wide values they set go into the
    // context (GameCode, GameBegun, BibClothDigits, CurGameName).
    MainLoadOutcome run(const QDateTime &now, const GameBegunCheck &checkGameBegun);

    // Single steps.
    int readIdleMinutes() const;
    // Writes CreTeam/MidPri = "0" for a university meet; true when nothing had to be written
    // or the write succeeded.
    bool markUniversityMeet();
    void takeGameCode();
    // Reads the switch, creating the row with "1" when missing.
    bool readSound();
    // Stores the switch; false when the row could not be written.
    bool writeSound(bool on);
    // Deletes update kits left in the program folder; false when one could not be deleted.
    bool removeLeftUpdateKits() const;
    void readDigits(int *athNoDigits);
    // Reads the lock row, creating it empty when missing; the password, or nullopt when the
    // row can be neither read nor created.
    std::optional<QString> readLockRow();
    // Keeps the stored meet name and the program's equal; false when the write failed.
    bool syncGameName();

private:
    AppContext &m_ctx;
    DataAccess &m_da;
};
