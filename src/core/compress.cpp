/*
 * Converts between plain data and a single zlib stream, in 64 KiB steps, so memory use does not
 * grow with file size. The two stream loops do the work on open devices. The file functions wrap
 * them through convertFile, which opens both files, runs the loop and publishes the target only on
 * success. Errors travel back as CompError codes, and the first one stops the loop. The remaining
 * functions forward to these, the resource forms after checking that the resource exists.
 */
#include "core/compress.h"

#include <QFile>
#include <QIODevice>
#include <QSaveFile>

#include <zlib.h>

namespace {

constexpr qint64 kChunk = 64 * 1024;

bool writeAll(QIODevice &out, const char *data, qint64 size)
{
    // A short write, as on a full disk, counts as a failure just like -1.
    return out.write(data, size) == size;
}

// Runs a whole file through one of the stream forms. The target is written to a companion file
// and takes its name only when everything succeeded.
int convertFile(const QString &target, const QString &source, const std::function<int(QIODevice &, QIODevice &)> &run)
{
    QFile in(source);
    // The source is opened first, so a missing one is reported before anything is created beside
    // the target.
    if (!in.open(QIODevice::ReadOnly))
        return CompSourceError;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return CompTargetError;
    const int result = run(in, out);
    if (result != CompOk) {
        out.cancelWriting();
        return result;
    }
    // Buffered data is flushed and the file renamed here, so a write error may show only now.
    return out.commit() ? CompOk : CompTargetError;
}

} // namespace

int deflateStream(QIODevice &in, QIODevice &out, int level)
{
    // zlib itself would take -1 as its default level; here it is refused.
    if (level < 0 || level > 9)
        return CompLevelError;
    z_stream zs {};
    if (deflateInit(&zs, level) != Z_OK)
        return CompLevelError;
    QByteArray input(kChunk, Qt::Uninitialized);
    QByteArray output(kChunk, Qt::Uninitialized);
    int result = CompOk;
    int flush = Z_NO_FLUSH;
    while (result == CompOk && flush != Z_FINISH) {
        const qint64 got = in.read(input.data(), kChunk);
        if (got < 0) {
            result = CompSourceError;
            break;
        }
        // An empty source also gets Z_FINISH on the first pass, so it still yields a complete,
        // valid stream.
        flush = in.atEnd() || got == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef *>(input.data());
        zs.avail_in = static_cast<uInt>(got);
        // A full output buffer may mean deflate holds more, so it runs again; room left over means
        // this input is used up.
        do {
            zs.next_out = reinterpret_cast<Bytef *>(output.data());
            zs.avail_out = static_cast<uInt>(kChunk);
            // Z_BUF_ERROR is let through: it only says there was nothing left to do, as when the
            // previous pass filled the buffer exactly.
            if (deflate(&zs, flush) == Z_STREAM_ERROR) {
                result = CompDataError;
                break;
            }
            if (!writeAll(out, output.constData(), kChunk - zs.avail_out)) {
                result = CompTargetError;
                break;
            }
        } while (zs.avail_out == 0);
    }
    // Errors break out of the loops instead of returning, so zlib's state is freed on each path.
    deflateEnd(&zs);
    return result;
}

int inflateStream(QIODevice &in, QIODevice &out)
{
    z_stream zs {};
    if (inflateInit(&zs) != Z_OK)
        return CompDataError;
    QByteArray input(kChunk, Qt::Uninitialized);
    QByteArray output(kChunk, Qt::Uninitialized);
    int result = CompOk;
    int status = Z_OK;
    while (result == CompOk && status != Z_STREAM_END) {
        const qint64 got = in.read(input.data(), kChunk);
        if (got < 0) {
            result = CompSourceError;
            break;
        }
        if (got == 0) {
            result = CompDataError; // the stream ended before its trailer
            break;
        }
        zs.next_in = reinterpret_cast<Bytef *>(input.data());
        zs.avail_in = static_cast<uInt>(got);
        // Inflate until this input is used up and no output is pending (a full output buffer
        // may hide more).
        do {
            zs.next_out = reinterpret_cast<Bytef *>(output.data());
            zs.avail_out = static_cast<uInt>(kChunk);
            // Output is written before the trailer's checksum is verified, so on CompDataError a
            // direct caller's device may already hold partial data.
            status = inflate(&zs, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                result = CompDataError;
            else if (!writeAll(out, output.constData(), kChunk - zs.avail_out))
                result = CompTargetError;
        } while (result == CompOk && status != Z_STREAM_END && (zs.avail_in > 0 || zs.avail_out == 0));
        // Bytes after the end of the stream mean the file is not one zlib stream.
        if (result == CompOk && status == Z_STREAM_END && (zs.avail_in > 0 || !in.atEnd()))
            result = CompDataError;
    }
    inflateEnd(&zs);
    return result;
}

int CompFile(const QString &target, const QString &source, int level)
{
    // Checked before convertFile, so a bad level touches neither file.
    if (level < 0 || level > 9)
        return CompLevelError;
    return convertFile(target, source, [level](QIODevice &in, QIODevice &out) { return deflateStream(in, out, level); });
}

int DecompFile(const QString &target, const QString &source)
{
    return convertFile(target, source, [](QIODevice &in, QIODevice &out) { return inflateStream(in, out); });
}

int CompressFile(const QString &target, const QString &source, int level)
{
    return CompFile(target, source, level);
}

int DecompressFile(const QString &target, const QString &source)
{
    return DecompFile(target, source);
}

int ExtractResFile(const QString &target, const QString &resource)
{
    // -1 lies outside CompError, which keeps a missing resource distinct from an unreadable one.
    if (!QFile::exists(resource))
        return -1;
    return DecompressFile(target, resource);
}

int ExtractResFile(const QString &target, int resId)
{
    return ExtractResFile(target, QStringLiteral(":/custom/%1.z").arg(resId));
}
