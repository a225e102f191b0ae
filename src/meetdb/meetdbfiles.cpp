/*
 * Reads and writes the pieces around a meet's SQLite database: the encrypted trailer after its
 * last page, the session marker, the password table inside it and the half-finished copy beside
 * it. Whatever works on the database alone first gets its length from the SQLite header, because
 * the trailer makes the file longer than the database. The checks sort a file into complete,
 * damaged or unreadable, and GetGameName renames a file only when it is damaged. Checks and
 * lookups by path open the file read-only and immutable under a work limit, while the password
 * functions work on a connection the caller has opened.
 */
#include "meetdb/meetdbfiles.h"
#include "core/failwith.h"

#include "core/aes.h"
#include "core/fileutil.h"
#include "core/sealed.h"
#include "core/msgbox.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace {

// These sizes are the on-disk format, so changing one makes existing files unreadable. KeyChars is
// counted in UTF-16 units: 16 units are 32 bytes, exactly one RecordSize. NameChars gives 76 bytes
// of text, which needs the longer name record of the 0xFF layout.
constexpr int EndMarkSize = 16;
constexpr int KeyChars = 16;
constexpr int NameChars = 38;
constexpr int RecordSize = 32;
constexpr qint64 SqliteHeaderSize = 100;

// Pads on the left and also cuts on the left: a text longer than width keeps its end, so the
// result is exactly width characters long.
QString rightAligned(const QString &text, int width)
{
    return text.size() >= width ? text.right(width) : QString(width - text.size(), QLatin1Char(' ')) + text;
}

// Blanks only: the records pad with blanks, and other white space belongs to the text.
QString trimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && text.at(to - 1) == QLatin1Char(' '))
        --to;
    return text.mid(from, to - from);
}

// An empty optional means the record did not decrypt with this key. That is different from a
// record that holds an empty text.
std::optional<QString> decipherText(const aES &aes, const QByteArray &record, const QByteArray &key)
{
    const std::optional<QByteArray> plain = aes.DecryptData(record, key);
    if (!plain)
        return std::nullopt;
    return fromUtf16Le(*plain);
}

// Mask of the marker byte at a position: fixed, position-dependent, never zero.
quint8 markerMask(int position)
{
    const quint32 x = static_cast<quint32>(position) * 2654435761u + 0x5Au;
    const quint8 mask = static_cast<quint8>((x >> 13) ^ (x >> 24) ^ 0xA5u);
    return mask == 0 ? 0x3C : mask;
}

// firstPosition is the offset of the bytes within the whole marker. Reader and writer must pass
// the same one, or the masks do not match and the text comes out wrong.
void scramble(QByteArray &bytes, int firstPosition)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(static_cast<quint8>(bytes[i]) ^ markerMask(firstPosition + static_cast<int>(i)));
}

bool endsInMark(const QByteArray &bytes)
{
    if (bytes.size() < EndMarkSize)
        return false;
    const QByteArray last = bytes.right(EndMarkSize);
    return last == QByteArray(EndMarkSize, '\xFF') || last == QByteArray(EndMarkSize, '\0');
}

// Returns fewer bytes than asked when the file is shorter: with a 100-byte file and length 176 it
// starts at 0 and returns 100. A read that delivers less than the computed span counts as a
// failure, so callers never parse a partial tail.
std::optional<QByteArray> readTail(const QString &path, qint64 length, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(error, file.errorString());
        return std::nullopt;
    }
    const qint64 size = file.size();
    const qint64 from = std::max<qint64>(0, size - length);
    if (!file.seek(from)) {
        failWith(error, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.read(size - from);
    if (bytes.size() != size - from) {
        failWith(error, file.errorString());
        return std::nullopt;
    }
    return bytes;
}

// The salt goes in first, then the password as UTF-16LE, and the result is lower-case hex.
// checkDbPassword compares this text exactly, so a change of order, encoding or case would make it
// refuse every stored password.
QString passwordDigest(const QByteArray &salt, const QString &password)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(toUtf16Le(password));
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

// The last 16 bytes select the layout. All 0xFF (sum 4080) means a 176-byte trailer with a 96-byte
// name record, all zero means 144 bytes with a 64-byte name, and anything else means 128 bytes
// without an end mark. Only uniform bytes can reach the sums 0 and 4080, so the sum is an exact
// test.
std::optional<TrailerLayout> trailerLayout(const QByteArray &last16, qint64 fileSize)
{
    if (last16.size() != EndMarkSize)
        return std::nullopt;
    int sum = 0;
    for (char c : last16)
        sum += static_cast<quint8>(c);
    TrailerLayout layout;
    layout.endMark = (sum == 0 || sum == 16 * 255) ? EndMarkSize : 0;
    const int extraName = sum == 16 * 255 ? RecordSize : 0;
    layout.size = layout.endMark + extraName + 4 * RecordSize;
    if (fileSize < layout.size)
        return std::nullopt;
    // For a file of N bytes ending in 0xFF, recordsEnd is N-48. The password is then at N-176, the
    // key at N-144 and the name at N-112, whose 96 bytes stop at N-16, just before the end mark.
    const qint64 recordsEnd = fileSize - layout.endMark - extraName;
    layout.passwordAt = recordsEnd - 128;
    layout.keyAt = recordsEnd - 96;
    layout.nameAt = recordsEnd - 64;
    layout.nameLength = 64 + extraName;
    return layout;
}

// A text over 38 characters loses its beginning, since rightAligned keeps the end. The meet name
// is shortened that way before the code after it is touched.
QString nameRecordText(const QString &gameName, const QString &gameCode)
{
    return rightAligned(gameName + QStringLiteral("||") + gameCode, NameChars);
}

// The first "||" divides the text. Without one the whole text is the name and the code is empty.
// Either output may be null.
void splitNameRecord(const QString &text, QString *gameName, QString *gameCode)
{
    const QString trimmed = trimBlanks(text);
    const qsizetype at = trimmed.indexOf(QStringLiteral("||"));
    if (gameName)
        *gameName = at < 0 ? trimmed : trimmed.left(at);
    if (gameCode)
        *gameCode = at < 0 ? QString() : trimmed.mid(at + 2);
}

// Writes only the 0xFF layout; the two shorter ones are just read. An empty result means failure,
// with the reason in error.
QByteArray buildDbTrailer(const aES &aes, const DbTrailer &trailer, QString *error)
{
    const QByteArray password = toUtf16Le(trailer.password);
    // The password may use at most 28 of the record's 32 bytes, which is 14 UTF-16 units: 28 + 4
    // fits, while 15 units give 30 + 4 and are refused. An empty password is refused too.
    if (password.isEmpty() || password.size() + 4 > RecordSize)
        return failWith(error, QStringLiteral("the password does not fit its record")), QByteArray();
    // The key is trimmed before it encrypts anything because parseDbTrailer trims the stored key
    // before deciphering; untrimmed blanks would give the two sides different key bytes. A key
    // that is too long is refused, as cutting it would cause the same mismatch.
    const QString key = trimBlanks(trailer.key);
    if (key.size() > KeyChars)
        return failWith(error, QStringLiteral("the key is longer than %1 characters").arg(KeyChars)), QByteArray();
    const QByteArray keyBytes = toUtf16Le(key);

    QByteArray out;
    out.reserve(DbTrailerSize);
    out += aes.EncryptData(password, keyBytes);
    out += toUtf16Le(rightAligned(key, KeyChars));
    out += aes.EncryptData(toUtf16Le(nameRecordText(trailer.gameName, trailer.gameCode)), keyBytes);
    out += QByteArray(EndMarkSize, '\xFF');
    // The sum of the records depends on what EncryptData returns. A trailer of any other length
    // would shift the offsets, which the reader counts from the end of the file.
    if (out.size() != DbTrailerSize)
        return failWith(error, QStringLiteral("the trailer could not be built")), QByteArray();
    return out;
}

// Fails only when the bytes are too short for their layout. A password or name record that does
// not decrypt just leaves its fields empty, so a returned trailer does not prove that its contents
// were readable.
std::optional<DbTrailer> parseDbTrailer(const aES &aes, const QByteArray &fileBytes)
{
    // Offsets are counted from the end, so the bytes may be a whole file or its tail.
    const auto layout = trailerLayout(fileBytes.right(EndMarkSize), fileBytes.size());
    if (!layout)
        return std::nullopt;
    DbTrailer trailer;
    trailer.key = trimBlanks(fromUtf16Le(fileBytes.mid(layout->keyAt, RecordSize)));
    const QByteArray keyBytes = toUtf16Le(trailer.key);
    if (auto password = decipherText(aes, fileBytes.mid(layout->passwordAt, RecordSize), keyBytes))
        trailer.password = *password;
    if (auto name = decipherText(aes, fileBytes.mid(layout->nameAt, layout->nameLength), keyBytes))
        splitNameRecord(*name, &trailer.gameName, &trailer.gameCode);
    return trailer;
}

std::optional<DbTrailer> readDbTrailer(const aES &aes, const QString &path, QString *error)
{
    const auto tail = readTail(path, DbTrailerSize, error);
    if (!tail)
        return std::nullopt;
    auto trailer = parseDbTrailer(aes, *tail);
    if (!trailer)
        failWith(error, QStringLiteral("%1 is too short for a trailer").arg(path));
    return trailer;
}

// The trailer is built completely before the path is looked at, so a password or key that does not
// fit leaves the file untouched. Each failure both fills fault and shows a box; callers need not
// report it again.
bool AppendDbTrailer(const aES &aes, const QString &path, const QString &message, const QString &key,
                     const QString &gameName, const QString &gameCode, FileFault *fault)
{
    FileFault failure;
    QString why;
    const QByteArray trailer = buildDbTrailer(aes, {message, key, gameName, gameCode}, &why);
    if (trailer.isEmpty()) {
        failure = {FileFault::InvalidCall, why};
    } else {
        const QFileInfo file(path);
        // A dangling link does not exist for QFileInfo, so the link test is needed to report it as
        // an access error rather than as a missing file. Links are refused even when their target
        // could be written.
        if (!file.exists() && !file.isSymLink())
            failure = {FileFault::FileNotFound, QStringLiteral("%1 does not exist").arg(path)};
        else if (file.isSymLink() || !file.isFile() || !file.isWritable())
            failure = {FileFault::FileAccess, QStringLiteral("%1 cannot be written").arg(path)};
        else if (!appendToOwnFile(path, trailer, &why))
            failure = {FileFault::DeviceIo, why};
        else
            return true;
    }
    if (fault)
        *fault = failure;
    showTrailerError(failure);
    return false;
}

QString faultText(const FileFault &fault)
{
    return QStringLiteral("ErrNo:%1\r\n\r\nErrDes:%2").arg(fault.number).arg(fault.description);
}

void showTrailerError(const FileFault &fault)
{
    MsgBoxEx(faultText(fault), MsgCritical, QStringLiteral("AddDNEErr"));
}

// Asking for the name can rename the file: one found damaged is moved aside. An empty result has
// several causes, and trouble is filled only for unreadable and damaged files, not for a missing
// file or an unreadable trailer. gameCode is written only once a trailer has been read.
QString GetGameName(const aES &aes, const QString &dbFile, QString *gameCode, MeetFileTrouble *trouble)
{
    const QFileInfo info(dbFile);
    if (!info.isFile())
        return {};
    QString why;
    DbFileCheck check = checkDatabaseFile(dbFile, &why);
    // The settings are read only after the database itself passed, so the first check's verdict
    // and reason are kept when it fails.
    if (check == DbFileCheck::Complete)
        check = checkMeetSettings(dbFile, &why);
    switch (check) {
    case DbFileCheck::Complete:
        break;
    case DbFileCheck::Unreadable:
        // Out of file handles, no permission, a failing disk: the file may be a good meet.
        qWarning("%s cannot be read (%s); it stays as it is", qPrintable(dbFile), qPrintable(why));
        if (trouble)
            *trouble = {MeetFileTrouble::Unreadable, dbFile, QString(), why};
        return {};
    case DbFileCheck::Damaged: {
        qWarning("%s is no complete meet database (%s); moving it aside", qPrintable(dbFile), qPrintable(why));
        QString moveError;
        // If the rename fails, trouble carries the reason for that failure instead of the damage,
        // which is then found only in the log.
        const QString movedTo = moveFileAside(dbFile, QStringLiteral("损坏"), QDateTime::currentDateTime(), &moveError);
        if (trouble)
            *trouble = movedTo.isEmpty() ? MeetFileTrouble{MeetFileTrouble::NotMoved, dbFile, QString(), moveError}
                                         : MeetFileTrouble{MeetFileTrouble::MovedAside, dbFile, movedTo, why};
        return {};
    }
    }
    const auto trailer = readDbTrailer(aes, dbFile, &why);
    if (!trailer) {
        qWarning("no meet name in %s: %s", qPrintable(dbFile), qPrintable(why));
        return {};
    }
    if (gameCode)
        *gameCode = trailer->gameCode;
    return trailer->gameName;
}

// Builds path.tag-stamp and, when that name is taken, tries the endings -1 to -99. Returns the new
// path, or an empty string with the reason in error.
QString moveFileAside(const QString &path, const QString &tag, const QDateTime &now, QString *error)
{
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 0; n < 100; ++n) {
        const QString aside = path + QLatin1Char('.') + tag + QLatin1Char('-') + stamp + (n ? QStringLiteral("-%1").arg(n) : QString());
        // The link test also catches a dangling link, which exists() reports as absent although
        // the name is taken.
        if (QFileInfo::exists(aside) || isSymLinkPath(aside))
            continue;
        // A failed rename ends the search at once; only taken names lead to another try.
        if (RenameFile(path, aside, false))
            return aside;
        failWith(error, QStringLiteral("cannot rename %1 to %2").arg(path, aside));
        return {};
    }
    failWith(error, QStringLiteral("no free name beside %1").arg(path));
    return {};
}

QString meetFileTroubleText(const MeetFileTrouble &trouble)
{
    switch (trouble.kind) {
    case MeetFileTrouble::None:
        return {};
    case MeetFileTrouble::MovedAside:
        return msgLines({QStringLiteral("运动会数据文件已损坏，不能打开："), trouble.file,
                         QStringLiteral("该文件没有删除，已改名保存为："), trouble.movedTo});
    case MeetFileTrouble::NotMoved:
        return msgLines({QStringLiteral("运动会数据文件已损坏，不能打开："), trouble.file,
                         QStringLiteral("该文件没有删除，但未能改名（") + trouble.why + QStringLiteral("），仍在原处。")});
    case MeetFileTrouble::Unreadable:
        return msgLines({QStringLiteral("不能读取运动会数据文件："), trouble.file, QStringLiteral("原因：") + trouble.why,
                         QStringLiteral("该文件保持不变。请关闭其他程序或重启电脑后，再运行软件。")});
    }
    return {};
}

// Gives the length of the database without whatever follows it: a page size of 4096 and a page
// count of 10 give 40960, even if a trailer makes the file longer. 0 means the header cannot vouch
// for a length.
qint64 sqliteDatabaseLength(const QByteArray &header)
{
    static const QByteArray magic("SQLite format 3\0", 16);
    if (header.size() < SqliteHeaderSize || !header.startsWith(magic))
        return 0;
    const auto *bytes = reinterpret_cast<const uchar *>(header.constData());
    qint64 pageSize = qFromBigEndian<quint16>(bytes + 16);
    // The field has 16 bits and cannot hold 65536, so SQLite stores that page size as 1.
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return 0;
    const quint32 changeCounter = qFromBigEndian<quint32>(bytes + 24);
    const quint32 pageCount = qFromBigEndian<quint32>(bytes + 28);
    const quint32 validFor = qFromBigEndian<quint32>(bytes + 92);
    // The page count holds only if it was written together with the current change counter. SQLite
    // could fall back on the file size otherwise, but here a trailer may be included in that size,
    // so the header is rejected.
    if (pageCount == 0 || validFor != changeCounter)
        return 0;
    return pageSize * pageCount;
}

// Registers this object's address with the connection. The object must therefore stay in place and
// be destroyed before the connection is closed, which is why the functions here declare it in a
// block that ends before sqlite3_close.
SqliteWorkBound::SqliteWorkBound(sqlite3 *db, SqliteWorkLimit limit) : m_db(db), m_limit(limit)
{
    m_clock.start();
    sqlite3_progress_handler(m_db, std::max(1, m_limit.stepsPerLook), &SqliteWorkBound::onProgress, this);
}

SqliteWorkBound::~SqliteWorkBound()
{
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

QString SqliteWorkBound::why() const
{
    return QStringLiteral("more work than allowed (%1 steps, %2 ms)").arg(m_steps).arg(m_clock.elapsed());
}

// Called by SQLite after every stepsPerLook steps; a nonzero return aborts the running statement.
// Steps are counted in whole looks: with 300 per look and a limit of 1000, the fourth look (1200)
// stops it. Once exceeded, the flag stays set, so later statements under the same bound are
// aborted as well.
int SqliteWorkBound::onProgress(void *self)
{
    auto *bound = static_cast<SqliteWorkBound *>(self);
    bound->m_steps += std::max(1, bound->m_limit.stepsPerLook);
    if (bound->m_steps > bound->m_limit.steps || bound->m_clock.elapsed() > bound->m_limit.ms)
        bound->m_exceeded = true;
    return bound->m_exceeded ? 1 : 0;
}

bool isCompleteDatabase(const QString &path, QString *error)
{
    return checkDatabaseFile(path, error) == DbFileCheck::Complete;
}

namespace {

// A read-only connection to the database at the start of a file that never writes, locks or
// journals it.
int openForCheck(const QString &path, sqlite3 **db)
{
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?mode=ro&immutable=1";
    return sqlite3_open_v2(uri.constData(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
}

// The cheap part of the test: the header and as many bytes as it announces. The length, or 0
// with *result saying why not.
qint64 announcedDatabaseLength(const QString &path, DbFileCheck *result, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(error, file.errorString());
        *result = DbFileCheck::Unreadable;
        return 0;
    }
    const QByteArray header = file.read(SqliteHeaderSize);
    // A short header counts as unreadable only if the read reported an error. A file that is
    // simply too short goes on, gets length 0 and is called damaged.
    if (header.size() < SqliteHeaderSize && file.error() != QFileDevice::NoError) {
        failWith(error, file.errorString());
        *result = DbFileCheck::Unreadable;
        return 0;
    }
    const qint64 length = sqliteDatabaseLength(header);
    *result = DbFileCheck::Damaged;
    if (length == 0) {
        failWith(error, QStringLiteral("no valid database header"));
        return 0;
    }
    // Only a file shorter than announced is damaged; extra bytes are expected, since the trailer
    // follows the database.
    if (file.size() < length) {
        failWith(error, QStringLiteral("%1 bytes of a %2-byte database").arg(file.size()).arg(length));
        return 0;
    }
    *result = DbFileCheck::Complete;
    return length;
}

} // namespace

// Looks at the header and the file size only. Damage inside the pages goes unnoticed here;
// checkDatabaseFile finds that.
bool hasCompleteDatabaseLength(const QString &path, QString *error)
{
    DbFileCheck result = DbFileCheck::Unreadable;
    return announcedDatabaseLength(path, &result, error) > 0;
}

// The header test comes first because it is cheap and its length also sizes the memory mapping.
// After that quick_check goes through the pages.
DbFileCheck checkDatabaseFile(const QString &path, QString *error)
{
    DbFileCheck headerResult = DbFileCheck::Unreadable;
    const qint64 length = announcedDatabaseLength(path, &headerResult, error);
    if (length == 0)
        return headerResult;

    // Read-only and immutable: the check must not lock, journal or change the file.
    sqlite3 *db = nullptr;
    const int opened = openForCheck(path, &db);
    DbFileCheck result = DbFileCheck::Unreadable;
    // Only what SQLite finds in the bytes proves damage; anything else (no file handles, an I/O
    // error, no memory) says nothing about the file.
    auto failure = [&]() {
        failWith(error, QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open"));
        // The low byte is the primary result code; without the mask an extended code would match
        // neither constant.
        const int code = db ? (sqlite3_errcode(db) & 0xff) : SQLITE_CANTOPEN;
        return code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? DbFileCheck::Damaged : DbFileCheck::Unreadable;
    };
    if (opened != SQLITE_OK) {
        result = failure();
    } else {
        // The check reads every page: mapped, it reads them without a system call per page.
        // A refused mapping only makes it slower.
        const QByteArray mapping = "PRAGMA mmap_size=" + QByteArray::number(length);
        if (sqlite3_exec(db, mapping.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            qWarning("no memory mapping for the check of %s: %s", qPrintable(path), sqlite3_errmsg(db));
        // The check's work grows with the file, but its constraints run expressions of the
        // file's own: a time limit keeps even those from holding the program.
        SqliteWorkBound bound(db, {std::numeric_limits<qint64>::max(), 4 * MeetCheckWorkLimit.ms});
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr) != SQLITE_OK) {
            result = failure();
        } else if (sqlite3_step(stmt) != SQLITE_ROW) {
            // Running out of time is judged as damage, not as unreadable, so GetGameName will move
            // such a file aside.
            result = bound.exceeded() ? DbFileCheck::Damaged : failure();
            if (bound.exceeded())
                failWith(error, bound.why());
        } else {
            // The first row is enough: it is either the single "ok" or the first problem found,
            // which becomes the error text.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            const QString found = QString::fromUtf8(text ? text : "");
            result = found == QLatin1String("ok") ? DbFileCheck::Complete : DbFileCheck::Damaged;
            if (result != DbFileCheck::Complete)
                failWith(error, found);
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

// Reads tb_sys to its end, because a damaged page shows only when its rows are fetched. An empty
// table passes; a missing table or column already fails in the prepare and counts as damage.
DbFileCheck checkMeetSettings(const QString &path, QString *error, SqliteWorkLimit limit)
{
    sqlite3 *db = nullptr;
    DbFileCheck result = DbFileCheck::Unreadable;
    if (openForCheck(path, &db) != SQLITE_OK) {
        failWith(error, QStringLiteral("cannot open: ") + QString::fromUtf8(db ? sqlite3_errmsg(db) : "no memory"));
    } else {
        SqliteWorkBound bound(db, limit);
        sqlite3_stmt *stmt = nullptr;
        int step = sqlite3_prepare_v2(db, "SELECT Type, Name, vval FROM tb_sys", -1, &stmt, nullptr);
        if (step == SQLITE_OK) {
            step = SQLITE_ROW;
            while (step == SQLITE_ROW)
                step = sqlite3_step(stmt);
        }
        // The code is taken before sqlite3_finalize and sqlite3_close, while it still belongs to
        // the failed prepare or step.
        const int code = sqlite3_errcode(db) & 0xff;
        if (step == SQLITE_DONE) {
            result = DbFileCheck::Complete;
        } else if (bound.exceeded()) {
            result = DbFileCheck::Damaged;
            failWith(error, QStringLiteral("settings unreadable: ") + bound.why());
        } else {
            // No such table or a damaged page prove the file wrong; a failing disk proves nothing.
            result = code == SQLITE_IOERR || code == SQLITE_NOMEM || code == SQLITE_CANTOPEN || code == SQLITE_BUSY
                         ? DbFileCheck::Unreadable
                         : DbFileCheck::Damaged;
            failWith(error, QStringLiteral("settings unreadable: ") + QString::fromUtf8(sqlite3_errmsg(db)));
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

namespace {

// The first column of the first row of a query (its texts bound as ?1, ?2 …) in the database at
// the start of the file, the file only read and within the limit; nullopt when there is no row
// or the file cannot be read.
std::optional<QString> firstTextInFile(const QString &path, const QString &sql, const QStringList &texts,
                                       SqliteWorkLimit limit)
{
    sqlite3 *db = nullptr;
    std::optional<QString> value;
    if (openForCheck(path, &db) == SQLITE_OK) {
        SqliteWorkBound bound(db, limit);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            for (int i = 0; i < texts.size(); ++i) {
                const QByteArray bytes = texts.at(i).toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the text at once; bytes is gone at the end of
                // each turn of the loop.
                sqlite3_bind_text(stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            }
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
                // The length is asked for after sqlite3_column_text, since that call may convert
                // the value and change its size. A NULL column gives an empty text, not an empty
                // optional.
                value = QString::fromUtf8(text, sqlite3_column_bytes(stmt, 0));
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

} // namespace

// A missing row, a NULL, an empty value and an unreadable file all give an empty string; the
// caller cannot tell them apart.
QString meetSettingInFile(const QString &path, const QString &type, const QString &name, SqliteWorkLimit limit)
{
    return firstTextInFile(path, QStringLiteral("SELECT vval FROM tb_sys WHERE Type = ?1 AND Name = ?2"), {type, name}, limit)
        .value_or(QString());
}

// The name in the database row wins over the trailer's, but only if the trailer gave a name at
// all. The code comes from the trailer in every case. Through GetGameName this call can move a
// damaged file aside.
QString meetNameOfFile(const aES &aes, const QString &dbFile, QString *gameCode, MeetFileTrouble *trouble)
{
    const QString trailerName = GetGameName(aes, dbFile, gameCode, trouble);
    if (trailerName.isEmpty())
        return QString();
    const QString rowName = firstTextInFile(dbFile, MeetNameRowSql, {}, MeetCheckWorkLimit).value_or(QString());
    return rowName.isEmpty() ? trailerName : rowName;
}

// Unlike meetNameOfFile, this runs no check and never renames the file. The row is asked first, so
// a name is found even when the trailer is missing.
QString meetNameHeldInFile(const aES &aes, const QString &dbFile)
{
    const QString rowName = firstTextInFile(dbFile, MeetNameRowSql, {}, MeetCheckWorkLimit).value_or(QString());
    if (!rowName.isEmpty())
        return rowName;
    const std::optional<DbTrailer> trailer = readDbTrailer(aes, dbFile);
    return trailer ? trailer->gameName : QString();
}

// Copies just the length announced by the header, so the trailer stays behind and the target is a
// plain SQLite file. Only the length is tested, not the pages.
bool copyDatabasePart(const QString &master, const QString &target, QString *error)
{
    qint64 length = 0;
    {
        QFile source(master);
        if (!source.open(QIODevice::ReadOnly))
            return failWith(error, source.errorString());
        length = sqliteDatabaseLength(source.read(SqliteHeaderSize));
        if (length == 0 || source.size() < length)
            return failWith(error, QStringLiteral("%1 holds no complete database").arg(master));
    }
    return writeReplacingCopy(master, length, target, false, error);
}

// Takes the last 512 bytes before the end mark, if there is one. A shorter body is filled with
// zeros in front: 300 bytes including a mark leave 284, preceded by 228 zeros.
QByteArray markerMasterCopy(const QByteArray &masterTail)
{
    const QByteArray body = endsInMark(masterTail) ? masterTail.left(masterTail.size() - EndMarkSize) : masterTail;
    QByteArray copy = body.right(MarkerCopySize);
    if (copy.size() < MarkerCopySize)
        copy.prepend(QByteArray(MarkerCopySize - copy.size(), '\0'));
    return copy;
}

std::optional<QByteArray> readMarkerMasterCopy(const QString &masterPath, QString *error)
{
    // The extra 16 bytes make up for the end mark that markerMasterCopy may cut off, so a full
    // copy remains.
    const auto tail = readTail(masterPath, MarkerCopySize + EndMarkSize, error);
    if (!tail)
        return std::nullopt;
    return markerMasterCopy(*tail);
}

// The marker is the masked master copy followed by the masked work name, 512 + 32 = 544 bytes. A
// name over 16 characters would keep only its last 16.
QByteArray buildSessionMarker(const QByteArray &masterCopy, const QString &workName)
{
    QByteArray copy = masterCopy.left(MarkerCopySize);
    if (copy.size() < MarkerCopySize)
        copy.append(QByteArray(MarkerCopySize - copy.size(), '\0'));
    scramble(copy, 0);
    QByteArray name = toUtf16Le(rightAligned(workName, KeyChars));
    scramble(name, MarkerCopySize);
    return copy + name;
}

// Needs only the last 32 bytes, whatever comes before them. They are unmasked as positions from
// MarkerCopySize on, matching buildSessionMarker.
QString markerWorkName(const QByteArray &marker)
{
    if (marker.size() < 2 * KeyChars)
        return {};
    QByteArray name = marker.right(2 * KeyChars);
    scramble(name, MarkerCopySize);
    const QString text = trimBlanks(fromUtf16Le(name));
    if (text.isEmpty() || text.size() > KeyChars)
        return {};
    // Only ASCII letters and digits pass, so a damaged marker gives an empty name rather than one
    // with a separator or a dot in it.
    for (QChar c : text)
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return {};
    return text;
}

QString readMarkerWorkName(const QString &markerPath)
{
    QFile file(markerPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return markerWorkName(file.readAll());
}

// The account is the primary key, so replacing keeps one row per account and the old password
// stops working. The table name is put into the text because SQL cannot bind identifiers. A new
// random salt is drawn on each call.
bool setDbPassword(const QSqlDatabase &db, const QString &account, const QString &password, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (account TEXT PRIMARY KEY NOT NULL, "
                               "salt TEXT NOT NULL, digest TEXT NOT NULL)")
                    .arg(DbPasswordTable)))
        return failWith(error, q.lastError().text());
    QByteArray salt(16, '\0');
    // fillRange writes 32-bit words, so the 16 bytes are filled as 4 of them; the salt size has to
    // stay a multiple of 4.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    if (!q.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (account, salt, digest) VALUES (?, ?, ?)").arg(DbPasswordTable)))
        return failWith(error, q.lastError().text());
    q.addBindValue(account);
    q.addBindValue(QString::fromLatin1(salt.toHex()));
    q.addBindValue(passwordDigest(salt, password));
    if (!q.exec())
        return failWith(error, q.lastError().text());
    return true;
}

DbLogin checkDbPassword(const QSqlDatabase &db, const QString &account, const QString &password, QString *error)
{
    // A statement that cannot even be prepared (a locked or unreadable file) is a failure to
    // read, reported with its own error, never a refusal.
    QSqlQuery q(db);
    // The table is looked up first so that a database without one is Refused, while a later
    // prepare error can only mean Failed.
    if (!q.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?"))) {
        failWith(error, q.lastError().text());
        return DbLogin::Failed;
    }
    q.addBindValue(DbPasswordTable);
    if (!q.exec() || !q.next()) {
        failWith(error, q.lastError().text());
        return DbLogin::Failed;
    }
    if (q.value(0).toInt() == 0) {
        failWith(error, QStringLiteral("the database holds no password record"));
        return DbLogin::Refused;
    }
    if (!q.prepare(QStringLiteral("SELECT salt, digest FROM %1 WHERE account=?").arg(DbPasswordTable))) {
        failWith(error, q.lastError().text());
        return DbLogin::Failed;
    }
    q.addBindValue(account);
    if (!q.exec()) {
        failWith(error, q.lastError().text());
        return DbLogin::Failed;
    }
    // An unknown account, an empty password and a wrong one end in the same message. The salt is
    // turned back from hex to the raw bytes that setDbPassword hashed.
    if (q.next() && !password.isEmpty()
        && passwordDigest(QByteArray::fromHex(q.value(0).toString().toLatin1()), password) == q.value(1).toString())
        return DbLogin::Accepted;
    failWith(error, QStringLiteral("not a valid account name or password."));
    return DbLogin::Refused;
}

// Looks for the master's path with "1" added, the name a save gives its finished copy. The copy
// must be strictly newer: with equal dates the master stays. True means the master was replaced,
// even if the marker could not be deleted.
bool PromoteInterruptedSave(const QString &masterDbFile, const QString &openFlagFile)
{
    const QString copy = masterDbFile + QLatin1Char('1');
    if (!QFileInfo(copy).isFile() || GetFileDate(copy) <= GetFileDate(masterDbFile))
        return false;
    QString why;
    if (!isCompleteDatabase(copy, &why)) {
        qWarning("%s is not complete (%s); the master stays", qPrintable(copy), qPrintable(why));
        return false;
    }
    // The rename replaces the master in one step; the marker belongs to the session whose
    // save this copy finished.
    if (!RenameFile(copy, masterDbFile, true)) {
        qWarning("could not put %s in place of the master", qPrintable(copy));
        return false;
    }
    // The marker goes only after the rename has succeeded. Deleted earlier, a failed rename would
    // leave neither a new master nor the means to resume the working copy.
    if (!KillFile(openFlagFile))
        qWarning("could not remove the session marker %s", qPrintable(openFlagFile));
    return true;
}
