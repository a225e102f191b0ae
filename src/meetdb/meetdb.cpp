#include "meetdb/meetdb.h"
#include "core/failwith.h"

#include "core/appcontext.h"
#include "core/fileutil.h"
#include "meetdb/meetdbfiles.h"
#include "core/sealed.h"
#include "core/msgbox.h"
#include "platform/settingsstore.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Settings value that names the account of the meet databases.
const QString DbAccountSetting = QStringLiteral("DbAccount");
const QString ZevInfo = QStringLiteral("<zevinfo>");

const QString XmView = QStringLiteral("vw_XM");
const QString XmCreate = QStringLiteral(
    "CREATE VIEW vw_XM AS SELECT tb_Event.gID, tb_JBevent.eventID, tb_JBevent.agID, tb_evID.*, tb_Event.jfBS "
    "FROM (tb_evID INNER JOIN tb_JBevent ON tb_evID.evID = tb_JBevent.evID) "
    "INNER JOIN tb_Event ON tb_JBevent.eventID = tb_Event.eventID");
const QString XmCondition = QStringLiteral("where gID=-1");

// Characters of new database passwords besides digits and Latin letters; each is one UTF-16
// unit, so that 14 characters fill the trailer's password record exactly.
const QString PasswordSymbols = QStringLiteral("§¤¥£¢©®°±µ¶×÷¿¡«»¬");
constexpr int PasswordLength = 14;

QString nextConnectionName(const char *prefix)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++counter);
}

// A connection to a stage file for one step of the save, closed and removed when it ends.
class StageConnection {
public:
    explicit StageConnection(const QString &path) : m_name(nextConnectionName("MeetDbSave"))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        m_ok = QFileInfo(path).isFile() && db.open();
        if (!m_ok) {
            m_error = db.lastError().text();
            return;
        }
        // Stage files are scratch, remade after any interruption: their writes need no flush.
        // The copy that replaces the master is flushed on its own.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA synchronous=OFF")))
            qWarning("stage file %s keeps its flushes: %s", qPrintable(path), qPrintable(q.lastError().text()));
    }
    ~StageConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    StageConnection(const StageConnection &) = delete;
    StageConnection &operator=(const StageConnection &) = delete;

    bool ok() const { return m_ok; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
    QString m_error;
    bool m_ok = false;
};

// A stage copy made afresh: the old one goes first, so that a failed copy leaves none. Stage
// copies are scratch and remade after any interruption, so they are not flushed; QFile::copy
// writes beside the target and renames, so a stage file is never half a copy.
bool replaceCopy(const QString &source, const QString &target)
{
    if (KillFile(target) && QFile::copy(source, target))
        return true;
    qWarning("could not copy %s to %s", qPrintable(source), qPrintable(target));
    return false;
}

} // namespace

// --- held files -----------------------------------------------------------------------------

bool MeetDb::HeldFile::hold(const QString &path, bool create, QString *error)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    // Never through a link: the marker is rewritten and cut to its size while it is held.
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0644);
    if (fd < 0)
        return failWith(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        return failWith(error, why == EWOULDBLOCK ? QStringLiteral("%1 is held by another session").arg(path)
                                                  : QString::fromLocal8Bit(std::strerror(why)));
    }
    m_fd = fd;
    return true;
}

bool MeetDb::HeldFile::replaceContent(const QByteArray &bytes, QString *error)
{
    if (m_fd < 0)
        return failWith(error, QStringLiteral("the file is not held"));
    // A longer marker of an older version must not keep its tail: readers take the name from
    // the last 32 bytes.
    if (::pwrite(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0) != bytes.size()
        || ::ftruncate(m_fd, bytes.size()) != 0 || ::fsync(m_fd) != 0)
        return failWith(error, QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

void MeetDb::HeldFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing drops the lock
    m_fd = -1;
}

// --- construction ---------------------------------------------------------------------------

MeetDb::MeetDb(const AppContext &context, SettingsStore &settings, MeetValues &values)
    : m_context(context), m_settings(settings), m_values(values)
{
    m_values.CurGameName.clear();
    m_account = m_settings.appSetting(DbAccountSetting);
    if (m_account.isEmpty()) {
        m_account = DefaultDbAccount;
        if (!m_settings.SaveAppSetting(DbAccountSetting, m_account))
            qWarning("could not store the database account setting");
    }
}

MeetDb::~MeetDb()
{
    closeConnection();
    m_heldMaster.release();
    m_heldMarker.release();
}

QDateTime MeetDb::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTime();
}

std::unique_ptr<Recordset> MeetDb::GetRs(const QString &sql, const QString &names, const QString &values,
                                         const SqlBinds &binds)
{
    return m_da.GetRs(sql, names, values, binds);
}

bool MeetDb::RunSql(const QString &sql, const QString &names, const QString &values, const SqlBinds &binds)
{
    return m_da.RunSql(sql, names, values, binds);
}

QString MeetDb::GetGameName(const QString &dbFile)
{
    return ::GetGameName(m_aes, dbFile, &m_values.GameCode);
}

// --- opening --------------------------------------------------------------------------------

bool MeetDb::ABC(const QString &target)
{
    if (m_started) {
        qWarning("a meet session is opened only once");
        return false;
    }
    m_started = true;
    m_target = target;
    m_open = OpenWorkCopy();
    return m_open;
}

void MeetDb::failOpen(const QString &why)
{
    qWarning("the meet could not be opened: %s", qPrintable(why));
    closeConnection();
    m_heldMarker.release();
    m_heldMaster.release();
    m_failedOpen = true;
}

bool MeetDb::OpenWorkCopy()
{
    m_failedOpen = false;

    // The master is the one named by RegConn, which the start writes for this program folder.
    const std::optional<QString> regConn = UnsealStr(m_settings.appSetting(QStringLiteral("RegConn")));
    QString masterPath = regConn ? *regConn : QString();
    masterPath.replace(ZevInfo, QString());
    const qsizetype at = masterPath.lastIndexOf(QLatin1Char('/') + MasterDbName);
    if (at <= 0 || at + 1 + MasterDbName.size() != masterPath.size()) {
        failOpen(QStringLiteral("RegConn names no master database"));
        return false;
    }
    m_programFolder = masterPath.left(at);
    m_masterPath = masterPath;
    m_markerPath = m_programFolder + QLatin1Char('/') + OpenFlagName;

    // Held from the start, so that a second program on this folder never touches the working
    // copy or the marker of this session.
    QString why;
    if (!m_heldMaster.hold(m_masterPath, false, &why)) {
        m_lockRefused = QFileInfo(m_masterPath).isFile();
        failOpen(why);
        return false;
    }

    const bool markerPresent = QFileInfo(m_markerPath).isFile();
    m_workName = markerPresent ? readMarkerWorkName(m_markerPath) : QString();

    const auto trailer = readDbTrailer(m_aes, m_masterPath, &why);
    const auto masterCopy = readMarkerMasterCopy(m_masterPath, &why);
    if (!trailer || !masterCopy) {
        failOpen(why);
        return false;
    }
    m_password = trailer->password;
    m_values.CurGameName = trailer->gameName;
    m_values.GameCode = trailer->gameCode;
    m_masterCopy = *masterCopy;

    if (m_workName.isEmpty())
        m_workName = RandomName(RandomUpper | RandomLower | RandomDigit, 6, 12, m_random);
    m_workCopy = m_context.TempPath + QLatin1Char('/') + m_workName + WorkCopyExtension;
    // The start refused linked working files, but one may have been made since: the working
    // copy would then be made, opened and saved wherever the link points.
    for (const QString &path : {m_context.TempPath, m_workCopy}) {
        if (isSymLinkPath(path)) {
            MsgBoxEx(msgLines({QStringLiteral("软件文件夹中的工作文件是一个链接（快捷方式）："), path,
                               QStringLiteral("为保护链接所指向的文件，软件不能打开运动会数据。"),
                               QStringLiteral("请删除该链接后，再重新运行软件。")}),
                     MsgCritical, QStringLiteral("提示"));
            m_endProgram = true;
            failOpen(QStringLiteral("%1 is a link").arg(path));
            return false;
        }
    }

    m_resumed = markerPresent && QFileInfo(m_workCopy).isFile();
    if (m_resumed)
        swfDate = GetFileDate(m_workCopy);
    else if (!freshWorkCopy())
        return false;

    for (;;) {
        OpenStep step = connectWorkCopy(&why);
        if (step == OpenStep::Opened && !writeMarker(&why))
            step = OpenStep::Failed;
        if (step == OpenStep::Opened)
            return true;
        closeConnection();
        m_heldMarker.release();
        if (!m_resumed) {
            failOpen(step == OpenStep::Refused ? QStringLiteral("the master's password is refused") : why);
            return false;
        }
        // The resumed copy holds the last session's work. Only a copy proved unusable (it
        // refuses the master's password, or its bytes are no database) gives way to a fresh
        // copy, and even then it is kept aside first; a busy or unreadable one stays as it is.
        QString checkWhy;
        if (step != OpenStep::Refused && checkDatabaseFile(m_workCopy, &checkWhy) != DbFileCheck::Damaged) {
            keepBusyWorkCopy(why);
            return false;
        }
        QString asideWhy;
        const QString aside = moveFileAside(m_workCopy, QStringLiteral("留存"), now(), &asideWhy);
        if (aside.isEmpty()) {
            keepBusyWorkCopy(asideWhy);
            return false;
        }
        qWarning("the working copy %s cannot be resumed (%s); kept as %s, copying the master again",
                 qPrintable(m_workCopy), qPrintable(why), qPrintable(aside));
        m_resumed = false;
        swfDate = QDateTime();
        if (!freshWorkCopy())
            return false;
    }
}

bool MeetDb::freshWorkCopy()
{
    QString why;
    if (copyDatabasePart(m_masterPath, m_workCopy, &why))
        return true;
    qWarning("cannot copy the master to %s: %s", qPrintable(m_workCopy), qPrintable(why));
    MsgBoxEx(msgLines({QStringLiteral("发生未知错误！"), QStringLiteral("请重启电脑再打开软件试试。")}), MsgCritical,
             QStringLiteral("提示"));
    m_endProgram = true;
    failOpen(why);
    return false;
}

void MeetDb::keepBusyWorkCopy(const QString &why)
{
    MsgBoxEx(msgLines({QStringLiteral("运动会数据文件正被其他程序使用，或暂时不能读取："), m_workCopy,
                       QStringLiteral("原因：") + why, QStringLiteral("上次的修改仍保留在该文件中，没有丢失。"),
                       QStringLiteral("请关闭其他程序（或重启电脑）后，再运行软件。")}),
             MsgCritical, QStringLiteral("提示"));
    // The marker names this copy: the next start resumes it.
    m_keepMarker = true;
    m_endProgram = true;
    failOpen(why);
}

MeetDb::OpenStep MeetDb::connectWorkCopy(QString *error)
{
    closeConnection();
    m_connectionName = nextConnectionName("MeetDb");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_workCopy);
    m_da.setDatabase(db);
    m_da.setOpener([this](QSqlDatabase &connection) { return openConnection(connection); });
    if (RecreateDbObject(XmView, XmCreate, XmCondition, error))
        return OpenStep::Opened;
    return m_refusedAccount ? OpenStep::Refused : OpenStep::Failed;
}

// The session's "connection text": the working copy, the account and the password, checked
// against the database's password record on every (re)connect.
bool MeetDb::openConnection(QSqlDatabase &db)
{
    // SQLite would make an empty database in place of a missing file.
    if (!QFileInfo(m_workCopy).isFile() || !db.open())
        return false;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys=ON"))) {
        db.close();
        return false;
    }
    q.finish();
    QString why;
    const DbLogin login = checkDbPassword(db, m_account, m_password, &why);
    if (login == DbLogin::Accepted)
        return true;
    if (login == DbLogin::Refused)
        m_refusedAccount = true;
    qWarning("the working copy refuses the session: %s", qPrintable(why));
    db.close();
    return false;
}

bool MeetDb::RecreateDbObject(const QString &object, const QString &createSql, const QString &condition,
                              QString *error)
{
    m_refusedAccount = false;
    const bool existed = m_da.GetRs(QStringLiteral("select * from %1 %2").arg(object, condition)) != nullptr;
    if (m_refusedAccount)
        return false;
    if (!m_da.database().isOpen())
        return failWith(error, m_da.lastError().text());
    // SQLite keeps a view as its text and expands "tb_evID.*" whenever the view is read, so a
    // view whose text is this very statement is the view it would make: re-creating it would
    // only cost a transaction's flushes at every opening. A table is always made afresh.
    const bool current = existed && !condition.isEmpty()
                         && queryTexts(m_da, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = :name"),
                                       {{QStringLiteral("name"), object}})
                                == QStringList{createSql};
    if (existed && !current) {
        // One transaction: one set of flushes at every opening, and never a meet left without
        // the object when the second statement fails.
        SqlBatch batch(m_da);
        m_da.RunSql((condition.isEmpty() ? QStringLiteral("DROP TABLE ") : QStringLiteral("DROP VIEW ")) + object);
        m_da.RunSql(createSql);
        if (!batch.finish())
            qWarning("%s kept as it was: %s", qPrintable(object), qPrintable(batch.error().text()));
    } else if (!existed && !m_da.RunSql(createSql)) {
        return failWith(error, m_da.lastError().text());
    }
    // The meet goes on under the name of its settings (the trailer's where they hold none), as
    // meetNameOfFile reads it from a file.
    const auto rs = m_da.GetRs(MeetNameRowSql);
    if (!rs)
        return failWith(error, m_da.lastError().text());
    if (!rs->Eof() && !rs->text(QStringLiteral("vval")).isEmpty())
        m_values.CurGameName = rs->text(QStringLiteral("vval"));
    return true;
}

bool MeetDb::writeMarker(QString *error)
{
    if (!m_heldMarker.hold(m_markerPath, true, error)
        || !m_heldMarker.replaceContent(buildSessionMarker(m_masterCopy, m_workName), error))
        return false;
    // The next start compares this date with the master's to tell an unfinished session.
    if (!SetFileDate(m_markerPath, now()))
        return failWith(error, QStringLiteral("cannot date the marker"));
    return true;
}

void MeetDb::closeConnection()
{
    if (m_connectionName.isEmpty())
        return;
    // Those with connections of their own to the working copy let go of it first: the save
    // copies, replaces and deletes the file.
    m_da.closing();
    {
        QSqlDatabase db = m_da.database();
        if (db.isOpen())
            db.close();
    }
    m_da.setOpener({});
    m_da.setDatabase(QSqlDatabase());
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

// --- ending ---------------------------------------------------------------------------------

void MeetDb::ClassTerminate()
{
    if (m_failedOpen) {
        // The marker of a session that another program holds is not ours to delete.
        if (!m_lockRefused && !m_keepMarker && !m_markerPath.isEmpty() && QFileInfo(m_markerPath).isFile()
            && !RemoveTreeWithin(m_programFolder, OpenFlagName))
            qWarning("could not remove the session marker");
        return;
    }
    if (!m_open)
        return;
    m_open = false;
    closeConnection();
    const QString np = newPassword();
    m_heldMaster.release();
    m_heldMarker.release();
    const QString target = m_target.isEmpty() ? m_masterPath : m_target;
    m_values.DbSaved = false;
    m_saveCrashed = false;
    SaveWorkCopy(m_workCopy, target, np, m_password);
    // A save that stopped (a full disk, no permission) must not look like one that worked.
    if (m_saveFailureBox && !m_values.DbSaved && !m_saveCrashed && QFileInfo(m_workCopy).isFile())
        MsgBoxEx(saveFailedText(target, m_workCopy), MsgCritical, QStringLiteral("数据未保存"));
}

bool MeetDb::Discard()
{
    const bool opened = !m_failedOpen && m_started;
    m_open = false;
    closeConnection();
    m_heldMaster.release();
    m_heldMarker.release();
    if (!opened) {
        // A failed open made no working copy of its own; only its marker may be left.
        m_failedOpen = true;
        ClassTerminate();
        return true;
    }
    m_failedOpen = true;   // nothing of this session is saved any more
    QStringList failures;
    const QString work = FileNameOf(m_workCopy);
    bool gone = RemoveMatchingWithin(m_context.AppPath, QStringLiteral("Temp"),
                                     {work, work + QLatin1Char('0'), work + QLatin1Char('1'), work + QLatin1Char('2')},
                                     false, &failures);
    // A complete copy beside the target would replace it at the next start.
    const QString target = m_target.isEmpty() ? m_masterPath : m_target;
    if (!m_values.DbSaved && !KillFile(target + QLatin1Char('1'))) {
        failures << target + QLatin1Char('1');
        gone = false;
    }
    if (!m_keepMarker && !m_lockRefused && !RemoveTreeWithin(m_programFolder, OpenFlagName, &failures))
        gone = false;
    for (const QString &failure : std::as_const(failures))
        qWarning("not removed: %s", qPrintable(failure));
    return gone;
}

QString saveFailedText(const QString &target, const QString &workCopy)
{
    return msgLines({QStringLiteral("运动会数据未能保存（磁盘空间不足或没有写入权限）！"),
                     QStringLiteral("运动会数据文件没有更新：") + target,
                     QStringLiteral("本次的修改仍保存在：") + workCopy,
                     QStringLiteral("请检查磁盘空间和写入权限；下次启动软件时会自动恢复这些修改。")});
}

QString MeetDb::newPassword()
{
    QRandomGenerator *random = m_random ? m_random : QRandomGenerator::system();
    QString password;
    for (int i = 0; i < PasswordLength; ++i) {
        switch (random->bounded(4)) {
        case 0: password += QChar(u'0' + random->bounded(10)); break;
        case 1: password += QChar(u'a' + random->bounded(26)); break;
        case 2: password += QChar(u'A' + random->bounded(26)); break;
        default: password += PasswordSymbols.at(random->bounded(static_cast<int>(PasswordSymbols.size()))); break;
        }
    }
    return password;
}

bool MeetDb::AppendDbTrailer(const QString &path, const QString &message, const QString &key)
{
    return ::AppendDbTrailer(m_aes, path, message, key, m_values.CurGameName, m_values.GameCode);
}

// Stages 2 to 4: the old password must open the copy; then the record takes the new one.
bool MeetDb::changePassword(const QString &file, const QString &oldPassword, const QString &newPassword)
{
    StageConnection connection(file);
    return connection.ok() && checkDbPassword(connection.db(), m_account, oldPassword) == DbLogin::Accepted
           && setDbPassword(connection.db(), m_account, newPassword);
}

// Stages 15 to 17: the compaction logs in with the new password, as the engine did, and
// writes a compacted copy.
bool MeetDb::compact(const QString &source, const QString &target, const QString &password)
{
    StageConnection connection(source);
    if (!connection.ok() || checkDbPassword(connection.db(), m_account, password) != DbLogin::Accepted)
        return false;
    QSqlQuery q(connection.db());
    if (!q.prepare(QStringLiteral("VACUUM INTO ?"))) {
        qWarning("compaction failed: %s", qPrintable(q.lastError().text()));
        return false;
    }
    q.addBindValue(target);
    const bool done = q.exec();
    if (!done)
        qWarning("compaction failed: %s", qPrintable(q.lastError().text()));
    return done;
}

void MeetDb::SaveWorkCopy(const QString &w, const QString &target, QString np, const QString &op)
{
    const QString w0 = w + QLatin1Char('0');
    const QString w1 = w + QLatin1Char('1');
    const QString w2 = w + QLatin1Char('2');
    const QString targetCopy = target + QLatin1Char('1');
    auto fault = [this](int stage) { return m_stageHook ? m_stageHook(stage) : StageFault::None; };
    // Clean-ups in Temp never leave the program folder, whatever links it holds.
    auto removeInTemp = [this](const QString &pattern) {
        QStringList failures;
        const bool removed = RemoveMatchingWithin(m_context.AppPath, QStringLiteral("Temp"), {pattern}, false, &failures);
        for (const QString &failure : std::as_const(failures))
            qWarning("not removed: %s", qPrintable(failure));
        return removed;
    };
    StageFault f = StageFault::None;
#define MEETDB_STAGE(n)                                                                                              \
    f = fault(n);                                                                                                    \
    if (f == StageFault::Crash) {                                                                                    \
        m_saveCrashed = true;                                                                                        \
        return;                                                                                                      \
    }

    // Until stage 19 a failing step only makes the save fall back to the old password or the
    // uncompacted copy.
    MEETDB_STAGE(0)
    bool ok = f == StageFault::None && replaceCopy(w, w0);
    MEETDB_STAGE(1)
    ok = ok && f == StageFault::None && hasCompleteDatabaseLength(w0);
    if (ok) {
        MEETDB_STAGE(2)
        ok = f == StageFault::None;
    }
    if (ok) {
        MEETDB_STAGE(3)
        ok = f == StageFault::None && changePassword(w0, op, np);
    }
    MEETDB_STAGE(4)
    const bool changed = ok && f == StageFault::None && hasCompleteDatabaseLength(w0);
    if (!changed) {
        np = op;
        replaceCopy(w, w0);
    }

    MEETDB_STAGE(11)
    ok = f == StageFault::None;
    MEETDB_STAGE(12)
    ok = ok && f == StageFault::None && replaceCopy(w0, w1);
    MEETDB_STAGE(13)
    ok = ok && f == StageFault::None && hasCompleteDatabaseLength(w1);
    MEETDB_STAGE(14)
    ok = f == StageFault::None && KillFile(w2) && ok;
    if (ok) {
        MEETDB_STAGE(15)
        ok = f == StageFault::None;
    }
    if (ok) {
        MEETDB_STAGE(16)
        ok = f == StageFault::None && compact(w1, w2, np);
    }
    MEETDB_STAGE(17)
    const bool compacted = ok && f == StageFault::None && hasCompleteDatabaseLength(w2);
    if (!compacted) {
        MEETDB_STAGE(18)
        np = op;
        // A failed fallback leaves no W2, and stage 19 stops the save.
        if (f != StageFault::None ? !KillFile(w2) : !replaceCopy(w, w2))
            qWarning("no uncompacted copy %s", qPrintable(w2));
    }

    // From here an error stops the save with the step's box, without the clean-up.
    auto errorBox = [](int stage, const FileFault &fileFault) {
        MsgBoxEx(faultText(fileFault), MsgCritical, QStringLiteral("DCErr-DCStep:%1").arg(stage));
    };
    const FileFault injected{FileFault::FileAccess, QStringLiteral("injected failure")};
#define MEETDB_CHECKED_STAGE(n)                                                                                      \
    MEETDB_STAGE(n)                                                                                                  \
    if (f == StageFault::Error) {                                                                                    \
        errorBox(n, injected);                                                                                       \
        return;                                                                                                      \
    }

    bool complete = false;
    do {
        MEETDB_CHECKED_STAGE(19)
        m_values.DbSaved = false;
        if (!hasCompleteDatabaseLength(w2))
            break;
        MEETDB_STAGE(20)
        if (f == StageFault::Error) {
            showTrailerError(injected);
            break;
        }
        if (!AppendDbTrailer(w2, np, op))
            break;
        MEETDB_CHECKED_STAGE(21)
        if (!hasCompleteDatabaseLength(w2))
            break;
        // The new master carries this date; the next start compares it with the marker's.
        if (!SetFileDate(w2, now()))
            qWarning("could not date %s", qPrintable(w2));
        MEETDB_CHECKED_STAGE(22)
        if (!CopyFileSafe(w2, targetCopy, false, false)) {
            errorBox(22, {FileFault::FileAccess, QStringLiteral("cannot copy %1 to %2").arg(w2, targetCopy)});
            return;
        }
        MEETDB_CHECKED_STAGE(23)
        // The one full check: the bytes that replace the master, as they lie beside it. The
        // earlier stages only made, renamed or extended files whose content this proves, so
        // they test header and length alone.
        if (!isCompleteDatabase(targetCopy))
            break;
        MEETDB_CHECKED_STAGE(24)
        if (!RenameFile(targetCopy, target, true)) {
            errorBox(24, {FileFault::FileAccess, QStringLiteral("cannot rename %1 to %2").arg(targetCopy, target)});
            return;
        }
        // Only now is the meet saved: the target holds the new master.
        m_values.DbSaved = true;
        MEETDB_CHECKED_STAGE(25)
        if (!hasCompleteDatabaseLength(target)) {
            m_values.DbSaved = false;
            break;
        }
        MEETDB_CHECKED_STAGE(26)
        if (!removeInTemp(FileNameOf(w))) {
            errorBox(26, {FileFault::FileAccess, QStringLiteral("cannot delete %1").arg(w)});
            return;
        }
        MEETDB_CHECKED_STAGE(27)
        if (!RemoveTreeWithin(m_programFolder, OpenFlagName)) {
            errorBox(27, {FileFault::FileAccess, QStringLiteral("cannot delete %1").arg(m_markerPath)});
            return;
        }
        complete = true;
    } while (false);

    // After a complete save, stage files that an earlier, interrupted save left go as well.
    const QString stageFiles[] = {w0, w1, w2};
    for (int i = 0; i < 3; ++i) {
        MEETDB_CHECKED_STAGE(29 + i)
        const QString pattern = complete ? QStringLiteral("*%1%2").arg(WorkCopyExtension).arg(i) : FileNameOf(stageFiles[i]);
        if (!removeInTemp(pattern)) {
            errorBox(29 + i, {FileFault::FileAccess, QStringLiteral("cannot delete %1/%2").arg(m_context.TempPath, pattern)});
            return;
        }
    }
    MEETDB_CHECKED_STAGE(32)
    // qt_temp.*: what a scratch copy interrupted by a crash leaves behind.
    for (const char *pattern : {"*.exe", "*.?" "?!", "~*", "qt_temp.*"})
        if (!removeInTemp(QLatin1String(pattern)))
            qWarning("could not tidy %s/%s", qPrintable(m_context.TempPath), pattern);
    MEETDB_CHECKED_STAGE(33)
#undef MEETDB_CHECKED_STAGE
#undef MEETDB_STAGE
}
