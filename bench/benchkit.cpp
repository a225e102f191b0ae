/*
 * Measures work in milliseconds, takes medians and performs the bare disk and SQLite operations
 * that serve as limits, then lays the figures out as a text table. Two scope-bound wrappers, one
 * for a descriptor and one for a connection, release what they hold on every early return.
 * Failures travel back as false or nullopt, with the reason passed to failWith. The message box
 * presenter is state shared by two helpers: answerBoxesByDefault installs one and leaves it in
 * place, while AgreeToQuestions swaps in its own and later puts back the one it found.
 */
#include "benchkit.h"

#include "core/failwith.h"
#include "core/msgbox.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace bench {

namespace {

// Reads errno, so it must be called right after the failing call, before anything else can
// overwrite the code.
QString systemError(const QString &path)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// A descriptor closed when the scope ends.
class BenchFd {
public:
    explicit BenchFd(int fd) : m_fd(fd) {}
    ~BenchFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BenchFd(const BenchFd &) = delete;
    BenchFd &operator=(const BenchFd &) = delete;
    int get() const { return m_fd; }
    // Closes now, so that a failing close is seen.
    bool close()
    {
        const int fd = m_fd;
        // Cleared before the close, so the destructor doesn't close the same number again, even
        // when this close fails.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// A connection to a file, closed when the scope ends.
class BenchDb {
public:
    BenchDb(const QString &path, int flags)
    {
        const QByteArray name = QFile::encodeName(path);
        // SQLite usually hands out a handle even when opening fails. It carries the error message
        // and still has to be closed, which is why the failure is kept in a flag and m_db isn't
        // used to detect it.
        if (sqlite3_open_v2(name.constData(), &m_db, flags, nullptr) != SQLITE_OK)
            m_failed = true;
    }
    ~BenchDb() { sqlite3_close(m_db); }
    BenchDb(const BenchDb &) = delete;
    BenchDb &operator=(const BenchDb &) = delete;

    bool ok() const { return !m_failed; }
    QString errorText() const { return QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "cannot open"); }
    // Runs one statement; the first field of its first row ("" without a row).
    std::optional<QString> run(const QByteArray &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        // The -1 makes SQLite read up to the terminating zero; only the first statement in the
        // text is compiled.
        if (m_failed || sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return std::nullopt;
        // A single step: a query's later rows are never fetched, so a timed SELECT counts the work
        // up to its first row.
        const int step = sqlite3_step(stmt);
        std::optional<QString> result;
        if (step == SQLITE_ROW) {
            // The text belongs to the statement and dies with sqlite3_finalize, so it is copied
            // into a QString first. A NULL field comes out as "".
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            result = QString::fromUtf8(text ? text : "");
        } else if (step == SQLITE_DONE) {
            // A null QString still counts as a value, so a statement without rows differs from a
            // failed one, which leaves result at nullopt.
            result = QString();
        }
        sqlite3_finalize(stmt);
        return result;
    }

private:
    sqlite3 *m_db = nullptr;
    bool m_failed = false;
};

} // namespace

std::optional<double> timeMs(const std::function<bool()> &fn)
{
    QElapsedTimer clock;
    clock.start();
    if (!fn())
        return std::nullopt;
    // Nanoseconds to milliseconds, keeping the fraction: 1,500,000 ns gives 1.5.
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Sorts its own copy, so the caller's list keeps its run order. 3, 1, 2 gives the middle value 2;
// 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5; an empty list gives 0.
double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype mid = values.size() / 2;
    return values.size() % 2 ? values.at(mid) : (values.at(mid - 1) + values.at(mid)) / 2;
}

bool durableCopy(const QString &source, const QString &target, QString *error)
{
    BenchFd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0)
        return failWith(error, systemError(source));
    // O_TRUNC empties the target before the first read, so source and target must be different
    // files.
    BenchFd out(::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0)
        return failWith(error, systemError(target));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), static_cast<size_t>(buffer.size()));
        // A signal interrupted the call before any data moved; the same read is simply tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failWith(error, systemError(source));
        if (n == 0)
            break;
        // write may take fewer bytes than offered, so done moves forward until the whole block is
        // out.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.get(), buffer.constData() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return failWith(error, systemError(target));
            done += w;
        }
    }
    // The flush needs the descriptor still open, so it comes before the close. If it fails, the
    // close is skipped here and left to the destructor.
    if (::fsync(out.get()) != 0 || !out.close())
        return failWith(error, systemError(target));
    // Flushing a file doesn't guarantee that its name in the folder has reached the disk, so the
    // folder is flushed as well.
    const QString folder = QFileInfo(target).absolutePath();
    BenchFd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::fsync(dir.get()) != 0)
        return failWith(error, systemError(folder));
    return true;
}

std::optional<QString> queryOnce(const QString &path, const QByteArray &sql, bool write, QString *error)
{
    // Neither mode includes SQLITE_OPEN_CREATE, so a missing file is an error and no empty
    // database appears in its place.
    BenchDb db(path, write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    const std::optional<QString> value = db.run(sql);
    if (!value)
        failWith(error, QStringLiteral("%1: %2: %3").arg(path, QString::fromUtf8(sql), db.errorText()));
    return value;
}

std::optional<double> timeStatementMs(const QString &path, const QByteArray &sql, QString *error)
{
    BenchDb db(path, SQLITE_OPEN_READWRITE);
    if (!db.ok()) {
        failWith(error, QStringLiteral("%1: %2").arg(path, db.errorText()));
        return std::nullopt;
    }
    // The clock covers preparing, the first step and finalizing; opening and closing the
    // connection stay outside it.
    const auto ms = timeMs([&] { return db.run(sql).has_value(); });
    if (!ms)
        failWith(error, QStringLiteral("%1: %2: %3").arg(path, QString::fromUtf8(sql), db.errorText()));
    return ms;
}

bool plainQuickCheck(const QString &path, QString *error)
{
    const std::optional<QString> found = queryOnce(path, "PRAGMA quick_check", false, error);
    // A sound database yields the single row "ok"; otherwise the first row describes a problem,
    // and that one alone is reported. When the query itself failed, queryOnce has already passed
    // on the reason.
    if (found && *found != QLatin1String("ok"))
        return failWith(error, QStringLiteral("%1: %2").arg(path, *found));
    return found.has_value();
}

bool vacuumInto(const QString &source, const QString &target, QString *error)
{
    // VACUUM INTO refuses a target that already holds data, so an old copy has to go first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return failWith(error, QStringLiteral("cannot remove %1").arg(target));
    QByteArray quoted = target.toUtf8();
    // Doubling the quote keeps a path with an apostrophe inside the SQL literal: o'k.db becomes
    // 'o''k.db'.
    quoted.replace('\'', "''");
    return queryOnce(source, "VACUUM INTO '" + quoted + "'", true, error).has_value();
}

// A median of 12 ms against a limit of 8 ms gives 1.5. Without limit runs the limit is 0, and the
// result is 0 instead of a division by zero.
double Phase::ratio() const
{
    const double limit = limitMs();
    return limit > 0 ? medianMs() / limit : 0;
}

QString phaseTable(const QString &title, const QList<Phase> &phases)
{
    QString out = title + QLatin1Char('\n');
    // Five is the length of the heading "phase", the narrowest the column can be.
    qsizetype nameWidth = 5;
    for (const Phase &p : phases)
        nameWidth = std::max(nameWidth, p.name.size());
    const auto row = [nameWidth](const QString &name, const QString &ms, const QString &limit, const QString &ratio,
                                 const QString &target, const QString &limitName) {
        // A negative width pads on the right, so names align left and figures align right. Each
        // arg call fills the lowest marker left, so a name must not itself contain something like
        // %2.
        return QStringLiteral("  %1  %2  %3  %4  %5  %6\n")
            .arg(name, -static_cast<int>(nameWidth))
            .arg(ms, 10)
            .arg(limit, 10)
            .arg(ratio, 6)
            .arg(target, 7)
            .arg(limitName);
    };
    out += row(QStringLiteral("phase"), QStringLiteral("median ms"), QStringLiteral("limit ms"), QStringLiteral("ratio"),
               QStringLiteral("target"), QStringLiteral("limit"));
    for (const Phase &p : phases) {
        // The mark takes one character either way, which keeps the figures aligned: a target of
        // 3.0 shows as "3.0 " at ratio 3.0 and "3.0!" at 3.2. The unrounded ratio is compared, so
        // 3.004 prints as 3.00 and is still marked.
        const QString target = p.target ? QStringLiteral("%1%2").arg(*p.target, 0, 'f', 1).arg(p.ratio() <= *p.target ? QStringLiteral(" ") : QStringLiteral("!"))
                                        : QString();
        out += row(p.name, QString::number(p.medianMs(), 'f', 2), QString::number(p.limitMs(), 'f', 2),
                   QString::number(p.ratio(), 'f', 2), target, p.limitName);
    }
    return out;
}

CommandLine parseCommandLine(const QCoreApplication &app, const QString &description, int defaultRuns)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Counted runs (%1).").arg(defaultRuns), QStringLiteral("n"),
                                        QString::number(defaultRuns));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the large meet (1)."), QStringLiteral("n"),
                                        QStringLiteral("1"));
    const QCommandLineOption tinyOption(QStringLiteral("tiny"), QStringLiteral("A tiny large meet, to try the benchmark out."));
    const QCommandLineOption keepOption(QStringLiteral("keep"), QStringLiteral("Keep the temporary folder with the meets."));
    parser.addOptions({runsOption, seedOption, tinyOption, keepOption});
    // Ends the program itself on --help or an unknown option, so the lines below see only
    // arguments that parsed.
    parser.process(app);
    CommandLine line;
    // Text that isn't a number converts to 0 and is raised to 1, so the medians have at least one
    // run.
    line.runs = std::max(1, parser.value(runsOption).toInt());
    line.seed = parser.value(seedOption).toUInt();
    line.tiny = parser.isSet(tinyOption);
    line.keep = parser.isSet(keepOption);
    return line;
}

std::shared_ptr<int> answerBoxesByDefault(const QString &program)
{
    // Shared by the presenter and the caller: the count stays valid whichever of them lets go
    // first, and the caller can read it after the work.
    auto boxes = std::make_shared<int>(0);
    setMsgBoxPresenter([boxes, program](const QString &prompt, long style, const QString &title) {
        if ((*boxes)++ == 0)
            std::fprintf(stderr, "%s: box %s (answered by default): %s\n", qUtf8Printable(program), qUtf8Printable(title),
                         qUtf8Printable(prompt));
        return msgBoxFallbackAnswer(style);
    });
    return boxes;
}

// Setting nullptr serves to fetch the presenter in force, which is kept for the destructor and
// copied into the new one. Nested objects must end in reverse order, since each puts back what it
// found.
AgreeToQuestions::AgreeToQuestions() : m_others(setMsgBoxPresenter(nullptr))
{
    setMsgBoxPresenter([others = m_others](const QString &prompt, long style, const QString &title) {
        // A question answered here never reaches the earlier presenter, so a count kept there
        // doesn't include it.
        return msgBoxFields(style).buttons == MsgYesNo ? int(MsgYes) : others(prompt, style, title);
    });
}

AgreeToQuestions::~AgreeToQuestions()
{
    setMsgBoxPresenter(m_others);
}

std::unique_ptr<QTemporaryDir> benchFolder(const QString &program, bool keep)
{
    // QTemporaryDir replaces the X's with random characters, so runs side by side get separate
    // folders.
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + program + QStringLiteral("-XXXXXX"));
    if (!folder->isValid()) {
        std::fprintf(stderr, "%s: no temporary folder: %s\n", qUtf8Printable(program), qUtf8Printable(folder->errorString()));
        return nullptr;
    }
    // Removal happens when the returned object is destroyed, so the caller must hold it for as
    // long as the files are in use.
    folder->setAutoRemove(!keep);
    return folder;
}

} // namespace bench
