/*
 * Cuts a database copy into small files for the upload and turns the files that come back into one
 * database again. SplitBackupParts writes as many pieces as backupPartCount works out. On the way
 * back backupPartNames vets the service's reply before a name is used, JoinDBParts uses up the
 * parts as it builds the target, checkRestoredDatabase judges the result and installRestoredMaster
 * swaps it in once the master is archived. No state is shared, so callers must keep that order:
 * installRestoredMaster does not look into the joined file itself.
 */
#include "meetdb/backupparts.h"

#include "core/aes.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "meetdb/meetdbfiles.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QString kPartListSeparator = QStringLiteral("↑");

// The first bytes of the old engine's database files carry its name from offset 4.
bool isOldEngineFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The name takes bytes 4 to 18, so 20 bytes are enough to compare it. A shorter or unreadable
    // file counts as not of the old engine and is left to the later checks.
    const QByteArray head = file.read(20);
    return head.size() == 20 && (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

void removeFiles(const QStringList &paths)
{
    // A file that stays behind is only logged, and the remaining ones are still tried.
    for (const QString &path : paths)
        if (!KillFile(path))
            qWarning("could not remove %s", qPrintable(path));
}

} // namespace

int backupPartCount(qint64 bytes)
{
    // Rounds up: 128,000 bytes give 255,999 / 128,000 = 1 part, 128,001 bytes give 2.
    return bytes <= 0 ? 0 : int((bytes + BackupPartBytes - 1) / BackupPartBytes);
}

QString backupPartNumber(int index, int count)
{
    // Tested before the counting number, so a single part travels as "99" and three parts as "01",
    // "02", "99". With the full 99 parts the last but one is "98", so no number occurs twice.
    if (index == count - 1)
        return QString::number(BackupPartLimit);
    return QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

QString backupCopyPath(const QString &tempPath)
{
    for (int i = 0; i < 9; ++i) {
        const QString path = tempPath + QStringLiteral("/cbDB%1.tmp").arg(i);
        if (KillFile(path))
            return path;
    }
    // The last name is given without trying to clear it, so an old file may still stand there.
    return tempPath + QStringLiteral("/cbDB9.tmp");
}

bool SplitBackupParts(const QString &source, const QString &folder, QStringList *parts, QString *error)
{
    parts->clear();
    QFile copy(source);
    if (!copy.open(QIODevice::ReadOnly))
        return failWith(error, copy.errorString());
    // The count is fixed here and checked before the loop, so a refused copy leaves no part
    // behind.
    const int count = backupPartCount(copy.size());
    if (count == 0)
        return failWith(error, QStringLiteral("the copy is empty"));
    if (count > BackupPartLimit)
        return failWith(error, QStringLiteral("%1 bytes need %2 parts, more than %3")
                                   .arg(copy.size()).arg(count).arg(BackupPartLimit));
    for (int n = 0; n < count; ++n) {
        // Only the last block may be shorter: 300,000 bytes give 128,000, 128,000 and 44,000. An
        // empty block means that reading failed or the copy shrank meanwhile, and it counts as a
        // failure below.
        const QByteArray block = copy.read(BackupPartBytes);
        const QString path = folder + QStringLiteral("/%1.tmp").arg(n);
        QFile part(path);
        const bool written = !block.isEmpty() && KillFile(path) && part.open(QIODevice::WriteOnly)
                          && part.write(block) == block.size() && part.flush();
        part.close();
        // Listed before the result is looked at, so that the cleanup also removes a part that was
        // written halfway.
        parts->append(path);
        if (!written) {
            failWith(error, QStringLiteral("part %1 not written: %2")
                                .arg(path, block.isEmpty() ? copy.errorString() : part.errorString()));
            removeFiles(*parts);
            parts->clear();
            return false;
        }
    }
    return true;
}

bool isPlainPartName(const QString &name)
{
    // Refusing a leading dot also rules out "." and "..".
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.size() > 100)
        return false;
    // The ranges are spelled out because QChar's own letter and digit tests accept other scripts
    // too. Path separators, colons and blanks fall through to the refusal.
    for (const QChar c : name) {
        const bool allowed = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                          || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')
                          || c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!allowed)
            return false;
    }
    return true;
}

QStringList backupPartNames(const QString &reply, QString *refusal)
{
    // split gives at least one item even for an empty reply, so removeLast has something to take;
    // an empty reply then ends as "no backup".
    QStringList names = reply.split(kPartListSeparator);
    // The list ends with the separator: every item but the last names a part.
    names.removeLast();
    if (names.isEmpty()) {
        failWith(refusal, QStringLiteral("网络上没有该会员帐号备份的运动会数据！"));
        return {};
    }
    if (names.size() > BackupPartLimit) {
        failWith(refusal, QStringLiteral("服务器给出的备份文件多于 %1 个（%2 个），未下载任何文件。")
                              .arg(BackupPartLimit)
                              .arg(names.size()));
        return {};
    }
    // One bad name refuses the whole list, since a database cannot be joined from some of its
    // parts.
    for (const QString &name : std::as_const(names)) {
        if (!isPlainPartName(name)) {
            failWith(refusal, QStringLiteral("服务器给出的备份文件名无效：“") + name + QStringLiteral("”，未下载任何文件。"));
            return {};
        }
    }
    return names;
}

bool JoinDBParts(const QStringList &partFiles, const QString &target, QString *error, qint64 maxBytes)
{
    if (!KillFile(target))
        return failWith(error, QStringLiteral("cannot remove the old %1").arg(target));
    // The sizes are added up before the target is created. A missing part counts as 0 here and is
    // caught when its turn comes in the loop.
    qint64 total = 0;
    for (const QString &part : partFiles)
        total += QFileInfo(part).size();
    if (total > maxBytes) {
        removeFiles(partFiles);
        return failWith(error, QStringLiteral("the parts hold %1 bytes, more than a backup can (%2)").arg(total).arg(maxBytes));
    }
    QFile joined(target);
    if (!joined.open(QIODevice::WriteOnly)) {
        removeFiles(partFiles);
        return failWith(error, joined.errorString());
    }
    for (qsizetype i = 0; i < partFiles.size(); ++i) {
        QFile part(partFiles[i]);
        QByteArray bytes;
        // readAll can return some bytes and still have failed, so the error state is checked as
        // well as the length.
        const bool read = part.open(QIODevice::ReadOnly) && !(bytes = part.readAll()).isEmpty()
                       && part.error() == QFileDevice::NoError;
        part.close();
        if (!read || joined.write(bytes) != bytes.size()) {
            failWith(error, read ? joined.errorString()
                                 : QStringLiteral("part %1 missing or empty").arg(partFiles[i]));
            joined.close();
            // Parts before i were deleted as they were joined; mid(i) covers the failing one and
            // those after it.
            removeFiles(partFiles.mid(i));
            removeFiles({target});
            return false;
        }
        // The bytes are already in the target, so a part that cannot be deleted does not fail the
        // join.
        if (!KillFile(partFiles[i]))
            qWarning("could not remove the joined part %s", qPrintable(partFiles[i]));
    }
    // Buffered bytes may reach the disk only now, so a full disk can show up here after every
    // write seemed to succeed.
    if (!joined.flush()) {
        failWith(error, joined.errorString());
        joined.close();
        removeFiles({target});
        return false;
    }
    joined.close();
    return true;
}

RestoredDbCheck checkRestoredDatabase(const QString &path, QString *why)
{
    // Comes first so that such a file gets its own answer instead of the general NotMeetDatabase.
    if (isOldEngineFile(path)) {
        failWith(why, QStringLiteral("a database of the old engine"));
        return RestoredDbCheck::OldEngine;
    }
    if (!isCompleteDatabase(path, why))
        return RestoredDbCheck::NotMeetDatabase;
    const std::optional<DbTrailer> trailer = readDbTrailer(aES(), path, why);
    if (!trailer)
        return RestoredDbCheck::NotMeetDatabase;
    // A trailer can be readable and still carry an empty name, which is not enough to be taken for
    // a meet.
    if (trailer->gameName.isEmpty()) {
        failWith(why, QStringLiteral("the trailer names no meet"));
        return RestoredDbCheck::NotMeetDatabase;
    }
    if (checkMeetSettings(path, why) != DbFileCheck::Complete)
        return RestoredDbCheck::NotMeetDatabase;
    return RestoredDbCheck::MeetDatabase;
}

bool installRestoredMaster(const QString &joined, const QString &master,
                           const std::function<bool(QString *archive, QString *error)> &archiveMaster,
                           QString *error, const ReplaceFile &replace)
{
    QString archive;
    // Must succeed before the move: until then the master is untouched, and afterwards the archive
    // is the copy to fall back on. An empty path with success means there was no master.
    if (!archiveMaster(&archive, error))
        return false;
    const ReplaceFile move = replace ? replace : ReplaceFile(MoveFileSafe);
    if (move(joined, master))
        return true;
    qWarning("cannot move %s onto %s", qPrintable(joined), qPrintable(master));
    // This message fits when the master stayed in place or its archive is copied back below; the
    // later one takes over when that copy fails too.
    failWith(error, QStringLiteral("下载的数据库未能放到当前运动会数据库的位置，当前运动会数据库未改变"));
    // The master must never be lost: a replacement that failed halfway gets the archive back.
    if (!QFileInfo::exists(master) && !archive.isEmpty() && !CopyFileSafe(archive, master, false, false)) {
        qWarning("nor could the archive %s be copied back", qPrintable(archive));
        failWith(error, QStringLiteral("下载的数据库未能放到当前运动会数据库的位置，当前运动会数据库也未能放回，"
                                       "可在登录窗口从它的历史数据进入"));
    }
    return false;
}
