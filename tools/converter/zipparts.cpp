#include "zipparts.h"

#include <QFile>
#include <zip.h>

namespace {

QString zipErrorText(int code)
{
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&err));
    zip_error_fini(&err);
    return text;
}

} // namespace

std::optional<ZipParts> ZipParts::read(const QString &path, QString *error, qint64 maxBytes)
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!za) {
        *error = QStringLiteral("%1: %2").arg(path, zipErrorText(code));
        return std::nullopt;
    }
    ZipParts out;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(zip_strerror(za)));
            zip_discard(za);
            return std::nullopt;
        }
        const QString name = QString::fromUtf8(st.name);
        total += qint64(st.size);
        if (maxBytes >= 0 && (st.size > zip_uint64_t(maxBytes) || total > maxBytes)) {
            *error = QStringLiteral("%1: more than %2 MB unpacked").arg(path).arg(maxBytes / (1024 * 1024));
            zip_discard(za);
            return std::nullopt;
        }
        QByteArray data(static_cast<qsizetype>(st.size), Qt::Uninitialized);
        zip_file_t *zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        const zip_int64_t got = zf ? zip_fread(zf, data.data(), st.size) : -1;
        if (zf)
            zip_fclose(zf);
        if (got != static_cast<zip_int64_t>(st.size)) {
            *error = QStringLiteral("%1: cannot read %2").arg(path, name);
            zip_discard(za);
            return std::nullopt;
        }
        out.m_parts.append({name, data});
    }
    zip_discard(za);
    return out;
}

bool ZipParts::write(const QString &path, QString *error) const
{
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        *error = QStringLiteral("%1: %2").arg(path, zipErrorText(code));
        return false;
    }
    for (const auto &[name, data] : m_parts) {
        zip_source_t *src = zip_source_buffer(za, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (!src || zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(zip_strerror(za)));
            if (src)
                zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    // libzip writes to a temporary file and renames it on close: no half file on failure.
    if (zip_close(za) != 0) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(zip_strerror(za)));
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

QByteArray ZipParts::part(const QString &name) const
{
    for (const auto &p : m_parts)
        if (p.first == name)
            return p.second;
    return {};
}

void ZipParts::setPart(const QString &name, const QByteArray &data)
{
    for (auto &p : m_parts) {
        if (p.first == name) {
            p.second = data;
            return;
        }
    }
    m_parts.append({name, data});
}
