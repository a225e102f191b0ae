/*
 * Turns the update service's list and a downloaded file into decisions and disk changes. A list
 * reply is parsed into entries, each name is mapped to a checked path under the program folder,
 * and time comparison tells whether the local copy is current. Installing works on the staged
 * download: it is measured, unpacked if needed, hashed against the manifest entry and only then
 * renamed over the target. Apart from installation and its helpers the functions keep no state and
 * touch no file. Failures come back as invalid times, error texts or empty digests, not
 * exceptions.
 */
#include "services/updaterules.h"

#include "core/fileutil.h"
#include "services/updatemanifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <cstdio>
#include <zlib.h>

namespace {

const QString updateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// One part of a path from the service: a plain name that stays in its folder.
bool safeUpdatePart(const QString &part)
{
    // An empty part arises from a leading, trailing or doubled separator, so an absolute path such
    // as "/a" is caught here or by the separator test below.
    if (part.isEmpty() || part == QStringLiteral(".") || part == QStringLiteral(".."))
        return false;
    for (const QChar c : part) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// Unpacks the zlib stream of source into target, stopping past maxBytes; the stream must end
// exactly where the file ends.
QString inflateBounded(const QString &source, const QString &target, qint64 maxBytes)
{
    // Every failure returns a text and may leave a partial target behind; the caller deletes it.
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("解压缩时不能读写文件");
    // Zeroed fields make zlib use its own allocator and start without input. From here on each way
    // out has to pass inflateEnd, or the decoder's memory leaks.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return QStringLiteral("解压缩失败");
    qint64 written = 0;
    int status = Z_OK;
    QByteArray output(65536, '\0');
    while (status != Z_STREAM_END) {
        QByteArray input = in.read(65536);
        if (input.isEmpty())
            break;
        zs.next_in = reinterpret_cast<Bytef *>(input.data());
        zs.avail_in = uInt(input.size());
        // One input block can unpack to many output blocks, so the output buffer is reused until
        // the input is used up.
        while (zs.avail_in > 0 && status != Z_STREAM_END) {
            zs.next_out = reinterpret_cast<Bytef *>(output.data());
            zs.avail_out = uInt(output.size());
            status = inflate(&zs, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END) {
                inflateEnd(&zs);
                return QStringLiteral("压缩文件已损坏");
            }
            const qint64 produced = output.size() - zs.avail_out;
            written += produced;
            // Tested before the write, so the target never grows past the limit. With a limit of
            // 100000, a first full block of 65536 is written; a second makes 131072 and stops the
            // unpacking.
            if (written > maxBytes) {
                inflateEnd(&zs);
                return QStringLiteral("解压后的文件大于更新清单所列");
            }
            if (out.write(output.constData(), produced) != produced) {
                inflateEnd(&zs);
                return QStringLiteral("解压缩时不能写文件");
            }
        }
        // The stream is complete but bytes follow it, in this block or still in the file.
        if (status == Z_STREAM_END && (zs.avail_in > 0 || !in.atEnd())) {
            inflateEnd(&zs);
            return QStringLiteral("压缩文件已损坏");
        }
    }
    inflateEnd(&zs);
    // The input ran out before the end mark: a cut-off or empty file.
    if (status != Z_STREAM_END)
        return QStringLiteral("压缩文件已损坏");
    // QFile buffers its writes, so a full disk may show only at this flush.
    return out.flush() ? QString() : QStringLiteral("解压缩时不能写文件");
}

// On failure the digest is empty and size keeps the caller's value; a caller that starts with -1
// then fails its size comparison too.
QByteArray fileSha256(const QString &path, qint64 *size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    *size = file.size();
    return hash.result();
}

} // namespace

QString updateTimeText(const QDateTime &time)
{
    return time.toString(updateTimeFormat);
}

QDateTime updateTime(const QString &text)
{
    const QString t = text.trimmed();
    // The strict form is tried first; the others also take single-digit months, days and hours, as
    // in "2024/3/5 9:07:00".
    for (const QString &format : {updateTimeFormat, QStringLiteral("yyyy-M-d H:mm:ss"), QStringLiteral("yyyy/M/d H:mm:ss")}) {
        const QDateTime time = QLocale::c().toDateTime(t, format);
        if (time.isValid())
            return time;
    }
    return {};
}

// Missing fields read as empty through value(), so a short or empty reply gives a list without
// entries instead of an access out of range.
UpdateList parseUpdateList(const QString &text)
{
    UpdateList list;
    const QStringList fields = text.split(QStringLiteral("→"));
    list.fieldCount = int(fields.size());
    const QStringList items = fields.value(0).split(QStringLiteral("↓"));
    // Whatever follows the last "↓" is no entry.
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        const QStringList parts = items[i].split(QStringLiteral("↑"));
        if (parts.size() != 3)
            continue;
        UpdateListEntry entry;
        entry.folder = parts[0];
        entry.name = parts[1];
        entry.serverTimeText = parts[2];
        // An unreadable time does not drop the entry; its time stays invalid, and
        // updateFileCurrent then never calls the file current.
        entry.serverTime = updateTime(parts[2]);
        list.entries.append(entry);
    }
    list.folders = fields.value(1);
    bool ok = false;
    // Text that is no whole number gives 0, which updatePauseMs takes as no cap.
    const int cap = fields.value(2).trimmed().toInt(&ok);
    list.speedCapGiven = ok;
    list.speedCap = ok ? cap : 0;
    if (list.fieldCount == 5)
        list.notice = fields[4];
    return list;
}

// Case matters and at most one suffix goes: "a.ZIP.NU" becomes "a.ZIP".
QString stripTransferSuffix(const QString &name)
{
    if (name.endsWith(QStringLiteral(".NU")))
        return name.left(name.size() - 3);
    if (name.endsWith(QStringLiteral(".ZIP")))
        return name.left(name.size() - 4);
    if (name.endsWith(QStringLiteral(".rar"))) {
        const QString rest = name.left(name.size() - 4);
        const qsizetype dot = rest.lastIndexOf(QLatin1Char('.'));
        const qsizetype tail = rest.size() - dot - 1;
        // The test for a dot is needed beside the length: "HLP.rar" leaves "HLP" with dot -1, so
        // tail is 3 - (-1) - 1 = 3 and would pass alone.
        if (dot >= 0 && (tail == 3 || tail == 4))
            return rest;
    }
    return name;
}

// With "w" kept, folder "w" and name "img|a.txt.rar" give "w/img/a.txt". Were "w" not kept, the
// folder would be dropped and the result be "img/a.txt".
UpdateTarget LvLocalPath(const QString &folder, const QString &name, const QStringList &keptFolders,
                         const QString &programFileName)
{
    UpdateTarget target;
    QString plain = name;
    plain.replace(QLatin1Char('|'), QLatin1Char('\\'));
    const QStringList parts = stripTransferSuffix(plain).split(QLatin1Char('\\'));
    // Whole names: "w" is not kept because "wx" is, and no folder is kept by an empty name.
    const bool keptFolder = !folder.isEmpty() && keptFolders.contains(folder);
    // Both "|" and "\" separate by now, so two parts mean one sub-folder and a file.
    bool safe = parts.size() <= 2;
    for (const QString &part : parts)
        safe = safe && safeUpdatePart(part);
    // A folder that is not kept never enters the path, so only a kept one is checked.
    if (keptFolder)
        safe = safe && safeUpdatePart(folder);
    if (!safe) {
        target.error = QStringLiteral("更新文件的名称不安全：") + folder + QLatin1Char('/') + name;
        return target;
    }
    const QString file = parts.last();
    const QString sub = parts.size() == 2 ? parts.first() + QLatin1Char('/') : QString();
    if (!keptFolder) {
        // Only the bare name outside a kept folder is the program. It is staged in DAT, while its
        // time is compared with the installed executable.
        if (parts.size() == 1 && file == UpdateProgramName) {
            target.program = true;
            target.relative = QStringLiteral("DAT/") + programFileName;
            target.compared = programFileName;
            return target;
        }
        target.relative = sub + file;
    } else {
        target.relative = folder + QLatin1Char('/') + sub + file;
    }
    target.compared = target.relative;
    return target;
}

bool updateFileCurrent(const QDateTime &localTime, const QDateTime &serverTime)
{
    if (!localTime.isValid() || !serverTime.isValid())
        return false;
    // The difference counts in both directions: 29 seconds is current, 30 is not.
    return std::llabs(localTime.secsTo(serverTime)) < 30;
}

// The result is always in the standard form, even if both inputs are unreadable; then it is
// UpdateFirstTime.
QString laterTimeMark(const QString &a, const QString &b)
{
    const QDateTime first = updateTime(UpdateFirstTime);
    QDateTime ta = updateTime(a);
    QDateTime tb = updateTime(b);
    if (!ta.isValid())
        ta = first;
    if (!tb.isValid())
        tb = first;
    return updateTimeText(qMax(ta, tb));
}

int updatePauseMs(qint64 bytesDone, int speedCap, qint64 elapsedMs)
{
    if (speedCap <= 0 || elapsedMs <= 0)
        return 100;
    if (double(bytesDone) / double(elapsedMs) <= double(speedCap))
        return 100;
    // The cap is in bytes per millisecond. 1000000 bytes at a cap of 100 should take 10000 ms; if
    // 4000 have passed, the pause is 6000.
    const double wait = std::round(double(bytesDone) / speedCap - double(elapsedMs));
    return int(qBound(100.0, wait, 60000.0));
}

double updateSpeed(qint64 bytes, qint64 elapsedMs)
{
    return elapsedMs > 0 ? double(bytes) / double(elapsedMs) : 0.0;
}

QString updateProgressCaption(bool program, double fraction, double speed)
{
    // The C locale keeps the decimal point whatever the system's language; a fraction of 0.125
    // shows as 12.50.
    const QLocale c = QLocale::c();
    return (program ? QStringLiteral("升级软件") : QStringLiteral("更新文件")) + QStringLiteral("中...")
         + c.toString(fraction * 100.0, 'f', 2) + QStringLiteral("%（") + c.toString(speed, 'f', 2)
         + QStringLiteral("KB/S）");
}

// All checks and changes to the content happen before the rename, so a failure at any step leaves
// the old file in place. The download itself is not deleted here on failure.
QString installStagedUpdate(const QString &appPath, const QString &staged, bool zip, const QString &relative,
                            const UpdateManifestFile &expected, bool executable)
{
    const QFileInfo downloaded(staged);
    // isFile() follows links, hence the separate link test.
    if (!downloaded.isFile() || downloaded.isSymLink())
        return QStringLiteral("没有下载到文件");
    if (downloaded.size() != expected.downloadBytes)
        return QStringLiteral("下载的文件大小与更新清单不符");
    QString content = staged;
    if (zip) {
        content = staged + QStringLiteral(".unz");
        const QString why = inflateBounded(staged, content, expected.installedBytes);
        if (!why.isEmpty()) {
            QFile::remove(content);
            return why;
        }
    }
    // Removes only the unpacked copy; without unpacking, content is the download itself and stays.
    const auto discard = [&] {
        if (content != staged)
            QFile::remove(content);
    };
    qint64 size = -1;
    // The left side runs first and fills size, so the order of the two comparisons matters.
    if (fileSha256(content, &size) != expected.sha256 || size != expected.installedBytes) {
        discard();
        return QStringLiteral("文件内容与更新清单不符");
    }
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    QString error;
    // "w/img/a.txt" needs the folder "w/img"; a name without a slash lies directly in the program
    // folder and needs none.
    if (slash > 0 && !makeFolderWithin(appPath, relative.left(slash), &error)) {
        discard();
        return QStringLiteral("不能建立文件夹：") + error;
    }
    const QString target = appPath + QLatin1Char('/') + relative;
    if (!symbolicLinkOnPath(appPath, target).isEmpty() || QFileInfo(target).isDir()) {
        discard();
        return QStringLiteral("目标位置不是普通文件");
    }
    // Gives 0644, or 0755 for an executable, replacing whatever mode the download had.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (executable)
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    QFile::setPermissions(content, permissions);
    // Set before the rename, so the file never appears under its final name with the download's
    // time, which later checks would compare with the server's.
    SetFileDate(content, expected.time);
    // rename() replaces the name itself: a link at the target is replaced, never followed.
    if (std::rename(QFile::encodeName(content).constData(), QFile::encodeName(target).constData()) != 0) {
        discard();
        return QStringLiteral("不能替换文件：") + target;
    }
    syncFolderOf(target);
    return {};
}
