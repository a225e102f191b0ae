// The files of a meet: the master database with its trailer, the ".ZD1" copy that a save
// leaves when it could not put the new master in place, the session marker, the working copy
// in the Temp folder and the stage files of a save.
//
// Master = an SQLite database followed by a 176-byte trailer:
//   0   32  password record: the database password (UTF-16LE) enciphered with aES under the key
//   32  32  key: the password in force before the save, right-aligned in 16 characters, UTF-16LE
//   64  96  meet name record: "name||code" right-aligned in 38 characters, UTF-16LE, enciphered
//   160 16  end mark: 16 bytes 0xFF
// Older masters end in a 144-byte trailer (16 zero bytes at the end, name record of 64 bytes)
// or a 128-byte one (no end mark); readers tell them apart by the sum of the last 16 bytes.
//
// SQLite would write over bytes after the database, so the working copy is the master without
// its trailer, and a save appends a new trailer to the finished copy. "Is this file a good
// database" is answered by the database itself (header, length, quick_check), never by its size,
// so a small meet is as good as a large one.
#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QString>
#include <optional>

class aES;
class QSqlDatabase;
struct sqlite3;

inline constexpr int DbTrailerSize = 176;
inline constexpr int SessionMarkerSize = 544;
inline constexpr int MarkerCopySize = 512;
inline const QString MasterDbName = QStringLiteral("ZAZOzovTFDB.ZD");
inline const QString OpenFlagName = QStringLiteral("TFDB.ZL");
inline const QString WorkCopyExtension = QStringLiteral(".swf");

// Where the records of a trailer lie, from the last 16 bytes of the file and its size.
struct TrailerLayout {
    int endMark = 0;            // 16 when the file ends in 0xFF or zero bytes, else 0
    int size = 0;               // 176, 144 or 128
    qint64 passwordAt = 0;      // offsets from the start of the file
    qint64 keyAt = 0;
    qint64 nameAt = 0;
    int nameLength = 0;         // 96 or 64
};
// nullopt when the file is too short to hold the trailer the last 16 bytes announce.
std::optional<TrailerLayout> trailerLayout(const QByteArray &last16, qint64 fileSize);

// The plain content of a trailer. Readers fill the fields they could decipher; a record that
// does not decipher under the key stays empty.
struct DbTrailer {
    QString password;
    QString key;        // blanks trimmed
    QString gameName;
    QString gameCode;   // empty when the name record holds no "||"
};

// "name||code" right-aligned in 38 characters (only the last 38 remain), and back (blanks
// trimmed, split at the first "||").
QString nameRecordText(const QString &gameName, const QString &gameCode);
void splitNameRecord(const QString &text, QString *gameName, QString *gameCode);

// The 176-byte trailer. Empty (and *error) when the password does not fit the 32-byte record
// (more than 14 UTF-16 units or empty) or the key is longer than 16 characters.
QByteArray buildDbTrailer(const aES &aes, const DbTrailer &trailer, QString *error = nullptr);
// The trailer at the end of the bytes (a whole file, or at least its trailer).
std::optional<DbTrailer> parseDbTrailer(const aES &aes, const QByteArray &fileBytes);
// The trailer of a file; reads only its end. nullopt (and *error) when the file cannot be read
// or is too short.
std::optional<DbTrailer> readDbTrailer(const aES &aes, const QString &path, QString *error = nullptr);

// An error of the file layer in the form the error boxes show: a number and a description.
struct FileFault {
    // The numbers the old program's boxes showed for these errors.
    enum Number { InvalidCall = 5, FileNotFound = 53, DeviceIo = 57, FileAccess = 75 };
    int number = 0;
    QString description;
};

// Appends the trailer for the password (message), key and meet name to the file. On failure
// shows the "AddDNEErr" box (style 16, "ErrNo:" number, "ErrDes:" description) and gives
// false; *fault then holds what the box showed.
bool AppendDbTrailer(const aES &aes, const QString &path, const QString &message, const QString &key,
                     const QString &gameName, const QString &gameCode, FileFault *fault = nullptr);
// "ErrNo:" number, a blank line, "ErrDes:" description: the text of the save's error boxes.
QString faultText(const FileFault &fault);
// The box of a failed trailer append.
void showTrailerError(const FileFault &fault);

// What the meet-name lookup found wrong with a file, for the window that shows it.
struct MeetFileTrouble {
    enum Kind {
        None,
        MovedAside,  // no complete database: renamed beside itself (movedTo), never deleted
        NotMoved,    // no complete database, and the rename failed (why): it stays in place
        Unreadable,  // could not be read at all (why): left as it is
    };
    Kind kind = None;
    QString file;
    QString movedTo;
    QString why;
};
// The box text that names the file and where it is now ("" for None).
QString meetFileTroubleText(const MeetFileTrouble &trouble);

// The meet's name in its own settings: the first row named GameName, the one the regulations
// write and every session reads.
inline const QString MeetNameRowSql = QStringLiteral("SELECT vval FROM tb_sys WHERE Name = 'GameName'");

// The name of the meet a database file holds, the one a session of it goes on under: its
// settings row (MeetNameRowSql), or the trailer's name where that row is missing or empty. ""
// for a file that is no meet, which GetGameName (run first, with the same arguments) tells and
// moves aside.
QString meetNameOfFile(const aES &aes, const QString &dbFile, QString *gameCode = nullptr,
                       MeetFileTrouble *trouble = nullptr);

// The same name read without side effects, for a file that is not the master the login lists
// (a working copy, which has no trailer, or a file coming in from elsewhere): the settings row,
// or the trailer's name where that row is missing or empty; "" when neither reads. The file is
// only read, within the bound of a check.
QString meetNameHeldInFile(const aES &aes, const QString &dbFile);

// The meet name in a database file's trailer; *gameCode (when given) becomes the web code of
// the same record. A missing file gives "" and leaves *gameCode as it was. A file whose bytes
// prove it is no complete database, or whose settings cannot be read within the bound of
// checkMeetSettings, is moved aside (moveFileAside, tag "损坏") and gives ""; a file that cannot
// be read is left alone and gives "". Nothing here deletes a file; *trouble says
// what happened.
QString GetGameName(const aES &aes, const QString &dbFile, QString *gameCode = nullptr,
                    MeetFileTrouble *trouble = nullptr);
// Renames a file beside itself to "<name>.<tag>-yyyyMMdd-HHmmss" (a free name), so that it is
// kept but no longer taken for what it was. The new path, or "" (and *error) when it could not
// be moved.
QString moveFileAside(const QString &path, const QString &tag, const QDateTime &now, QString *error = nullptr);

// --- SQLite files -------------------------------------------------------------------------

// Length in bytes of the SQLite database whose header (at least 100 bytes) starts the data:
// page size times the page count in the header. 0 when the bytes are no SQLite header or the
// header's page count is not valid (SQLite marks it so; every database written by the SQLite
// this program uses carries a valid one).
qint64 sqliteDatabaseLength(const QByteArray &header);
// True when the file starts with a complete SQLite database: a valid header, at least as many
// bytes as the header announces (a trailer may follow) and a passing PRAGMA quick_check.
bool isCompleteDatabase(const QString &path, QString *error = nullptr);
// Only the cheap part of that test (header and length, no quick_check): for a file made by a
// step that reports its own failure, whose content a full check proves later.
bool hasCompleteDatabaseLength(const QString &path, QString *error = nullptr);
// The same test, telling a file whose bytes prove it is no complete database (Damaged) from one
// that could not be read at all (Unreadable: no file handles, no permission, an I/O error),
// which proves nothing about the file.
enum class DbFileCheck { Complete, Damaged, Unreadable };
DbFileCheck checkDatabaseFile(const QString &path, QString *error = nullptr);

// The work SQLite may do for one check of a meet file that came from outside the program (a
// download, a drive, another installation): a settings "table" that is a view without end, or
// one that is merely very slow, must not hold the program. Counted in the steps of SQLite's
// virtual machine, with a time limit besides; a check that needs more proves the file damaged.
struct SqliteWorkLimit {
    qint64 steps;
    int ms;
    // How many steps run between two looks at the clock: fewer find a slow statement sooner.
    int stepsPerLook = 10000;
};
inline constexpr SqliteWorkLimit MeetCheckWorkLimit{20'000'000, 10'000};
// SQLite's progress handler on one connection while it lives, counting the steps of the
// connection's statements: past the limit's steps or time, the running statement ends with
// SQLITE_INTERRUPT and exceeded() tells it was the bound. One bound per connection at a time.
class SqliteWorkBound {
public:
    SqliteWorkBound(sqlite3 *db, SqliteWorkLimit limit);
    ~SqliteWorkBound();
    SqliteWorkBound(const SqliteWorkBound &) = delete;
    SqliteWorkBound &operator=(const SqliteWorkBound &) = delete;
    bool exceeded() const { return m_exceeded; }
    // The work done when it stopped, for a message.
    QString why() const;

private:
    static int onProgress(void *self);

    sqlite3 *m_db;
    SqliteWorkLimit m_limit;
    QElapsedTimer m_clock;
    qint64 m_steps = 0;
    bool m_exceeded = false;
};
// Whether the settings table (tb_sys) of the database at the start of the file reads to its end
// within the limit, the file only read: Complete; Damaged when it is missing, cannot be read, or
// needs more work than allowed; Unreadable when the file could not be opened at all.
DbFileCheck checkMeetSettings(const QString &path, QString *error = nullptr, SqliteWorkLimit limit = MeetCheckWorkLimit);
// The value (vval) of the settings row of that Type and Name in the database at the start of
// the file, the file only read and within the limit; "" when the row is missing or the file or
// its settings cannot be read (an archive, a file from outside: nothing is told).
QString meetSettingInFile(const QString &path, const QString &type, const QString &name,
                          SqliteWorkLimit limit = MeetCheckWorkLimit);
// Copies the database part of a master (everything before its trailer) to target. The target
// appears only complete: it is written beside and then takes its name.
bool copyDatabasePart(const QString &master, const QString &target, QString *error = nullptr);

// --- Session marker -----------------------------------------------------------------------

// The 512 bytes of the master that the marker keeps: those before the last 16 when the file
// ends in 16 bytes 0xFF or 16 zero bytes, else the last 512 (zero-filled when shorter).
QByteArray markerMasterCopy(const QByteArray &masterTail);
std::optional<QByteArray> readMarkerMasterCopy(const QString &masterPath, QString *error = nullptr);
// The 544 marker bytes: the scrambled master copy, then the working copy's name (without
// ".swf") right-aligned in 16 characters, UTF-16LE, scrambled.
QByteArray buildSessionMarker(const QByteArray &masterCopy, const QString &workName);
// The working copy's name from a marker's last 32 bytes; "" when the marker is shorter than 32
// bytes or the name is not 1 to 16 letters and digits (nothing else may become a path).
QString markerWorkName(const QByteArray &marker);
QString readMarkerWorkName(const QString &markerPath);

// --- Database password ----------------------------------------------------------------------

// The database password lives inside the database as a record of the account and a salted
// digest of the password (never the password itself), in this table.
inline const QString DbPasswordTable = QStringLiteral("tb_DbLogin");
// The account name of the meet databases before it became a setting.
inline const QString DefaultDbAccount = QStringLiteral("gardenerQRT4lemon6");

// Writes (or rewrites) the record of the account with the password.
bool setDbPassword(const QSqlDatabase &db, const QString &account, const QString &password,
                   QString *error = nullptr);
enum class DbLogin { Accepted, Refused, Failed };
// Accepted when the database holds the account's record and the password matches it; Refused
// when it does not (also when the database holds no password records at all); Failed when the
// database could not be read.
DbLogin checkDbPassword(const QSqlDatabase &db, const QString &account, const QString &password,
                        QString *error = nullptr);

// --- Interrupted save ---------------------------------------------------------------------

// The start's repair of an interrupted save: a ".ZD1" copy (masterDbFile + "1") that is a
// complete database and newer than the master (a missing master counts as 2008-01-01) replaces
// the master, and the marker is deleted. True when it did.
bool PromoteInterruptedSave(const QString &masterDbFile, const QString &openFlagFile);
