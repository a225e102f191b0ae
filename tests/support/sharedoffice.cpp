#include "support/sharedoffice.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QThread>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kKeeperVariable = "MEET_TEST_OFFICE_KEEPER";
const char *const kKeeperProgramVariable = "MEET_TEST_OFFICE_PROGRAM";
const char *const kStopVariable = "MEET_TEST_OFFICE_STOP";
// A first start on a busy machine of two cores takes a minute and more.
constexpr int kStartSeconds = 300;
// Unused this long, the keeper ends the program: a run interrupted before the binary's last
// test leaves no office program behind for long.
constexpr qint64 kIdleSeconds = 600;

// The folder of this test binary's keeper: its lock, its state files, the program's profile.
QString keeperFolder()
{
    const QByteArray binary = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray id = QCryptographicHash::hash(binary, QCryptographicHash::Md5).toHex().left(16);
    return QDir::tempPath() + QStringLiteral("/meet-tests-office-keeper-") + QString::fromLatin1(id);
}

QString folderFile(const QString &folder, const char *name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}

QString officeProfileUrl(const QString &folder)
{
    return QUrl::fromLocalFile(folderFile(folder, "profile")).toString();
}

// LibreOffice makes the pipe it accepts connections on once it is the one program of its
// profile, after the pipe through which later starts of the same profile hand it their
// documents: its socket shows that the program takes documents. The sockets of the pipes lie
// in the system's pipe folder under the user's id.
QString acceptPipeName(const QString &folder)
{
    return QStringLiteral("meettestoffice") + QFileInfo(folder).fileName().section(QLatin1Char('-'), -1);
}

QStringList acceptPipePaths(const QString &folder)
{
    const QString file = QStringLiteral("/OSL_PIPE_%1_%2").arg(getuid()).arg(acceptPipeName(folder));
    return {QStringLiteral("/tmp") + file, QStringLiteral("/var/tmp") + file};
}

bool acceptPipeExists(const QString &folder)
{
    for (const QString &path : acceptPipePaths(folder)) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            return true;
    }
    return false;
}

qint64 readNumber(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

bool writeNumber(const QString &path, qint64 value)
{
    QSaveFile f(path);
    const QByteArray text = QByteArray::number(value);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
}

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The keeper's lock: exclusive while the program starts or ends, shared while a render hands
// it documents. A process that dies lets go of it.
int openLock(const QString &folder)
{
    return ::open(QFile::encodeName(folderFile(folder, "lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

bool lockAs(int fd, int operation)
{
    while (::flock(fd, operation) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

void noteUse(const QString &folder)
{
    writeNumber(folderFile(folder, "used"), QDateTime::currentSecsSinceEpoch());
}

bool keeperReady(const QString &folder)
{
    return processAlive(readNumber(folderFile(folder, "ready"))) && acceptPipeExists(folder);
}

QString fileTail(const QString &path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    if (f.size() > bytes)
        f.seek(f.size() - bytes);
    return QString::fromLocal8Bit(f.readAll());
}

// The process group of the office program a keeper started, if it still runs with this
// folder's profile (a keeper that was killed leaves it behind).
void endStrayOffice(const QString &folder)
{
    const qint64 group = readNumber(folderFile(folder, "office.group"));
    if (group > 0) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(group));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(QFile::encodeName(folder)))
            ::kill(-pid_t(group), SIGKILL);
    }
    QFile::remove(folderFile(folder, "office.group"));
}

// Starts the keeper of folder and waits until its program takes documents; why not, or "".
QString startKeeper(const QString &folder, const QString &soffice, const QProcessEnvironment &environment)
{
    endStrayOffice(folder);
    QFile::remove(folderFile(folder, "ready"));
    QFile::remove(folderFile(folder, "stop"));
    QProcess keeper;
    QProcessEnvironment env = environment;
    env.insert(QString::fromLatin1(kKeeperVariable), folder);
    env.insert(QString::fromLatin1(kKeeperProgramVariable), soffice);
    keeper.setProgram(QCoreApplication::applicationFilePath());
    keeper.setProcessEnvironment(env);
    keeper.setStandardInputFile(QProcess::nullDevice());
    keeper.setStandardOutputFile(folderFile(folder, "keeper.log"));
    keeper.setStandardErrorFile(folderFile(folder, "keeper.log"), QIODevice::Append);
    qint64 pid = 0;
    if (!keeper.startDetached(&pid))
        return QStringLiteral("the office keeper could not be started");
    QElapsedTimer clock;
    clock.start();
    while (!keeperReady(folder)) {
        if (!processAlive(pid))
            return QStringLiteral("the office keeper ended before its program took documents:\n")
                   + fileTail(folderFile(folder, "keeper.log"), 2000) + fileTail(folderFile(folder, "office.log"), 2000);
        if (clock.elapsed() > kStartSeconds * 1000) {
            ::kill(pid_t(pid), SIGTERM);
            return QStringLiteral("the office program took no documents within %1 s").arg(kStartSeconds);
        }
        QThread::msleep(100);
    }
    return {};
}

// A document that the program holds open: without one, it ends after the first conversion it
// is handed.
bool writeHeldDocument(const QString &path)
{
    QSaveFile f(path);
    const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
                            "office:mimetype=\"application/vnd.oasis.opendocument.text\">"
                            "<office:body><office:text><text:p/></office:text></office:body></office:document>\n";
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
}

// Ends the office program's process group: politely first, so that it lets go of its profile.
void endOfficeGroup(QProcess &office, qint64 group)
{
    if (group <= 0)
        return;
    ::kill(-pid_t(group), SIGTERM);
    QElapsedTimer clock;
    clock.start();
    // The group outlives its first process: the program proper is its child.
    while (::kill(-pid_t(group), 0) == 0 && clock.elapsed() < 20000) {
        office.waitForFinished(100);
    }
    if (::kill(-pid_t(group), 0) == 0)
        ::kill(-pid_t(group), SIGKILL);
    office.waitForFinished(5000);
}

} // namespace

SharedOfficeLease::SharedOfficeLease(const QString &soffice, const QProcessEnvironment &environment)
    : m_folder(keeperFolder())
{
    if (!QDir().mkpath(m_folder)) {
        m_problem = QStringLiteral("no folder for the office keeper at ") + m_folder;
        return;
    }
    m_lockFd = openLock(m_folder);
    if (m_lockFd < 0) {
        m_problem = QStringLiteral("the office keeper's lock could not be opened in ") + m_folder;
        return;
    }
    // Started under the exclusive lock, handed documents under the shared one; the keeper may
    // end the program between the two (when it was unused for long), and is then started again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!lockAs(m_lockFd, LOCK_EX)) {
            m_problem = QStringLiteral("the office keeper's lock could not be taken");
            return;
        }
        if (!keeperReady(m_folder)) {
            m_problem = startKeeper(m_folder, soffice, environment);
            if (!m_problem.isEmpty()) {
                ::flock(m_lockFd, LOCK_UN);
                return;
            }
        }
        noteUse(m_folder);
        ::flock(m_lockFd, LOCK_UN);
        if (!lockAs(m_lockFd, LOCK_SH)) {
            m_problem = QStringLiteral("the office keeper's lock could not be taken");
            return;
        }
        if (keeperReady(m_folder)) {
            m_profileUrl = officeProfileUrl(m_folder);
            return;
        }
        ::flock(m_lockFd, LOCK_UN);
    }
    m_problem = QStringLiteral("the shared office program ended as it was being started");
}

SharedOfficeLease::~SharedOfficeLease()
{
    if (m_lockFd < 0)
        return;
    if (!m_profileUrl.isEmpty())
        noteUse(m_folder);
    ::close(m_lockFd);
}

QString SharedOfficeLease::officeLog() const
{
    return fileTail(folderFile(m_folder, "office.log"), 4000);
}

QString requestedOfficeKeeper()
{
    return qEnvironmentVariable(kKeeperVariable);
}

int runOfficeKeeper(const QString &folder)
{
    const QString soffice = qEnvironmentVariable(kKeeperProgramVariable);
    const QString held = folderFile(folder, "held.fodt");
    if (soffice.isEmpty() || !QDir(folder).mkpath(QStringLiteral("profile")) || !writeHeldDocument(held)) {
        fprintf(stderr, "office keeper: no program or no profile in %s\n", qPrintable(folder));
        return 1;
    }
    // A program killed with its keeper leaves its socket: only the new program's counts.
    for (const QString &pipe : acceptPipePaths(folder))
        QFile::remove(pipe);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(kKeeperVariable));
    env.remove(QString::fromLatin1(kKeeperProgramVariable));
    QProcess office;
    office.setProcessEnvironment(env);
    office.setStandardInputFile(QProcess::nullDevice());
    office.setProcessChannelMode(QProcess::MergedChannels);
    office.setStandardOutputFile(folderFile(folder, "office.log"));
    // A group of its own, so that the keeper ends the program proper too, not only its
    // launcher.
    office.setChildProcessModifier([] { ::setsid(); });
    office.start(soffice, {QStringLiteral("-env:UserInstallation=") + officeProfileUrl(folder), QStringLiteral("--headless"),
                           QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--nolockcheck"),
                           QStringLiteral("--accept=pipe,name=") + acceptPipeName(folder) + QStringLiteral(";urp;"), held});
    if (!office.waitForStarted(60000)) {
        fprintf(stderr, "office keeper: %s did not start\n", qPrintable(soffice));
        return 1;
    }
    const qint64 group = office.processId();
    writeNumber(folderFile(folder, "office.group"), group);
    QElapsedTimer clock;
    clock.start();
    bool ready = false;
    while (!(ready = acceptPipeExists(folder)) && clock.elapsed() < kStartSeconds * 1000 && !office.waitForFinished(100)) {
    }
    const int lockFd = openLock(folder);
    if (ready && lockFd >= 0) {
        noteUse(folder);
        writeNumber(folderFile(folder, "ready"), QCoreApplication::applicationPid());
        for (;;) {
            if (office.waitForFinished(1000))
                break; // the program ended by itself (it crashed): the next render starts another
            const bool stopAsked = QFile::exists(folderFile(folder, "stop"));
            const auto idle = [&folder] {
                return QDateTime::currentSecsSinceEpoch() - readNumber(folderFile(folder, "used")) > kIdleSeconds;
            };
            if (!stopAsked && !idle())
                continue;
            // No render may be handing documents as the program ends; the lock is held until
            // it has ended, so that the next start finds the profile free.
            if (stopAsked ? !lockAs(lockFd, LOCK_EX) : ::flock(lockFd, LOCK_EX | LOCK_NB) != 0)
                continue;
            if (stopAsked || idle())
                break;
            ::flock(lockFd, LOCK_UN);
        }
    } else {
        fprintf(stderr, "office keeper: the program took no documents:\n%s\n",
                qPrintable(fileTail(folderFile(folder, "office.log"), 2000)));
    }
    QFile::remove(folderFile(folder, "ready"));
    endOfficeGroup(office, group);
    QFile::remove(folderFile(folder, "office.group"));
    for (const QString &pipe : acceptPipePaths(folder))
        QFile::remove(pipe);
    QDir(folderFile(folder, "profile")).removeRecursively();
    QFile::remove(held);
    if (lockFd >= 0)
        ::close(lockFd);
    return ready ? 0 : 1;
}

bool officeStopRequested()
{
    return !qEnvironmentVariableIsEmpty(kStopVariable);
}

int stopOfficeKeeper()
{
    const QString folder = keeperFolder();
    if (!QFileInfo::exists(folder))
        return 0;
    const qint64 keeper = readNumber(folderFile(folder, "ready"));
    if (processAlive(keeper)) {
        writeNumber(folderFile(folder, "stop"), QCoreApplication::applicationPid());
        QElapsedTimer clock;
        clock.start();
        while (processAlive(keeper) && clock.elapsed() < 120000)
            QThread::msleep(100);
        if (processAlive(keeper)) {
            fprintf(stderr, "the office keeper %lld did not end\n", keeper);
            return 1;
        }
    }
    // A keeper that was killed leaves its program behind; a start under way finishes first.
    const int lockFd = openLock(folder);
    if (lockFd >= 0 && lockAs(lockFd, LOCK_EX))
        endStrayOffice(folder);
    const bool removed = QDir(folder).removeRecursively();
    if (lockFd >= 0)
        ::close(lockFd);
    return removed ? 0 : 1;
}
