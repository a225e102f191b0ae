/*
 * Holds the parts of a zip package in memory as an ordered list of names, each with its content in
 * one or more byte pieces, and moves them from and to disk with libzip. read fills the list after
 * checking the total size, write stores it in list order, and the lookups and setters work on
 * memory alone. readEntryInPieces stays apart from the list: it streams one entry of a file to a
 * callback. Failures leave a reason in the caller's error string, which must not be null.
 */
#include "zipparts.h"

#include <QFile>
#include <limits>
#include <zip.h>

namespace {

// A failed zip_open gives only a number, as there is no archive to ask. The text belongs to err,
// so it is copied before zip_error_fini.
QString zipErrorText(int code)
{
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

} // namespace

// The first pass adds up the declared sizes, the second unpacks. A negative maxBytes sets no
// limit, a total equal to the limit passes, and entries named in skip count towards the total
// although they are not unpacked. unpacked may be null and is set only on success.
std::optional<ZipParts> ZipParts::read(const QString &path, QString *error, qint64 maxBytes, const QStringList &skip,
                                       qint64 *unpacked)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        *error = QStringLiteral("%1: %2").arg(path, zipErrorText(code));
        return std::nullopt;
    }
    // The message is built before the call, so text from zip_strerror is copied while za still
    // exists.
    const auto fail = [&](const QString &why) {
        *error = why;
        zip_discard(za);
        return std::nullopt;
    };
    const zip_int64_t count = zip_get_num_entries(za, 0);
    // The sizes first: nothing is unpacked of a package that holds too much.
    QList<zip_stat_t> entries;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0)
            return fail(QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(zip_strerror(za))));
        // Compares with the room left instead of adding first, so total cannot overflow.
        if (st.size > zip_uint64_t(std::numeric_limits<qint64>::max() - total))
            return fail(QStringLiteral("%1: more than can be unpacked").arg(path));
        total += qint64(st.size);
        if (maxBytes >= 0 && total > maxBytes)
            return fail(QStringLiteral("%1: more than %2 MB unpacked").arg(path).arg(maxBytes / (1024 * 1024)));
        entries.append(st);
    }
    ZipParts out;
    for (const zip_stat_t &st : std::as_const(entries)) {
        // st.name points into the archive, which must therefore stay open throughout this loop.
        const QString name = QString::fromUtf8(st.name);
        if (skip.contains(name))
            continue;
        QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        zip_file_t *zf = zip_fopen_index(za, st.index, 0);
        const zip_int64_t got = zf ? zip_fread(zf, data.data(), st.size) : -1;
        if (zf)
            zip_fclose(zf);
        // A short read fails just like an entry that cannot be opened, which gives -1. An empty
        // entry reads 0 of 0 and passes.
        if (got != static_cast<zip_int64_t>(st.size))
            return fail(QStringLiteral("%1: cannot read %2").arg(path, name));
        out.m_parts.append({name, {data}});
    }
    zip_discard(za);
    if (unpacked)
        *unpacked = total;
    return out;
}

// The limit applies to this entry alone. An empty entry succeeds without a call to piece. False
// with an empty error means that piece itself asked to stop; false with a text means a failure.
bool ZipParts::readEntryInPieces(const QString &path, const QString &name, qint64 maxBytes,
                                 const std::function<bool(const QByteArray &piece)> &piece, QString *error)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        *error = QStringLiteral("%1: %2").arg(path, zipErrorText(code));
        return false;
    }
    zip_stat_t st;
    zip_file_t *zf = nullptr;
    bool ok = false;
    if (zip_stat(za, name.toUtf8().constData(), 0, &st) != 0) {
        *error = QStringLiteral("%1: no %2").arg(path, name);
    } else if (maxBytes >= 0 && st.size > zip_uint64_t(maxBytes)) {
        *error = QStringLiteral("%1: %2 holds more than %3 MB unpacked").arg(path, name).arg(maxBytes / (1024 * 1024));
    } else if (!(zf = zip_fopen_index(za, st.index, 0))) {
        *error = QStringLiteral("%1: cannot read %2").arg(path, name);
    } else {
        // The entry's own size bounds what is read, whatever the data would give.
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        zip_uint64_t left = st.size;
        ok = true;
        while (ok && left > 0) {
            // At most 1 MiB at a time, so an entry of 2.5 MiB takes at least three reads.
            const zip_int64_t got = zip_fread(zf, buffer.data(), std::min<zip_uint64_t>(left, zip_uint64_t(buffer.size())));
            if (got <= 0) {
                *error = QStringLiteral("%1: cannot read %2").arg(path, name);
                ok = false;
            } else {
                left -= zip_uint64_t(got);
                // The piece may share the buffer's bytes. If the callback keeps it, the next
                // buffer.data() detaches and leaves the kept bytes alone.
                ok = piece(buffer.left(qsizetype(got)));
                if (!ok)
                    error->clear();
            }
        }
        zip_fclose(zf);
    }
    zip_discard(za);
    return ok;
}

bool ZipParts::write(const QString &path, QString *error) const
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        *error = QStringLiteral("%1: %2").arg(path, zipErrorText(code));
        return false;
    }
    for (const auto &[name, pieces] : m_parts) {
        // The bytes stay in the parts until the package is closed; libzip reads them there.
        zip_source_t *src = nullptr;
        if (pieces.size() == 1) {
            // The final 0 tells libzip not to free the bytes, which the QByteArrays own.
            src = zip_source_buffer(za, pieces.first().constData(), static_cast<zip_uint64_t>(pieces.first().size()), 0);
        } else {
            QList<zip_buffer_fragment_t> fragments;
            for (const QByteArray &piece : pieces)
                if (!piece.isEmpty())
                    fragments.append({reinterpret_cast<zip_uint8_t *>(const_cast<char *>(piece.constData())),
                                      static_cast<zip_uint64_t>(piece.size())});
            src = zip_source_buffer_fragment(za, fragments.constData(), static_cast<zip_uint64_t>(fragments.size()), 0);
        }
        if (!src || zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(zip_strerror(za)));
            // The archive takes over src only when the add succeeds; otherwise it must be freed
            // here.
            if (src)
                zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    // libzip writes to a temporary file and renames it on close: no half file on failure.
    if (zip_close(za) != 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(zip_strerror(za)));
        // A failed zip_close leaves the archive open, so it still has to be discarded; after a
        // success za is gone.
        zip_discard(za);
        return false;
    }
    return true;
}

bool ZipParts::contains(const QString &name) const
{
    for (const auto &p : m_parts)
        if (p.first == name)
            return true;
    return false;
}

// An absent part gives an empty array just as an empty part does; contains tells them apart. A
// single piece comes back without copying its bytes, and several are joined in a buffer reserved
// at their full size.
QByteArray ZipParts::part(const QString &name) const
{
    const QList<QByteArray> pieces = partPieces(name);
    if (pieces.size() <= 1)
        return pieces.value(0);
    QByteArray joined;
    qsizetype size = 0;
    for (const QByteArray &piece : pieces)
        size += piece.size();
    joined.reserve(size);
    for (const QByteArray &piece : pieces)
        joined += piece;
    return joined;
}

// An empty list means there is no such part, since a held part has at least one piece.
QList<QByteArray> ZipParts::partPieces(const QString &name) const
{
    for (const auto &p : m_parts)
        if (p.first == name)
            return p.second;
    return {};
}

void ZipParts::setPart(const QString &name, const QByteArray &data)
{
    setPartPieces(name, {data});
}

// An existing part is replaced at its old position, so the order that write follows stays the
// same; a new name goes to the end.
void ZipParts::setPartPieces(const QString &name, const QList<QByteArray> &pieces)
{
    // A part always holds one piece at least, empty or not.
    const QList<QByteArray> held = pieces.isEmpty() ? QList<QByteArray>{QByteArray()} : pieces;
    for (auto &p : m_parts) {
        if (p.first == name) {
            p.second = held;
            return;
        }
    }
    m_parts.append({name, held});
}

// Parts held in several pieces are joined here, which makes a second copy of their bytes.
QList<std::pair<QString, QByteArray>> ZipParts::parts() const
{
    QList<std::pair<QString, QByteArray>> out;
    for (const auto &p : m_parts)
        out.append({p.first, part(p.first)});
    return out;
}
