// The parts of an Office package (a zip file), read whole into memory and written back.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

class ZipParts {
public:
    // Every entry of the zip file; nullopt with the reason when it cannot be read, or when its
    // entries hold more than maxBytes unpacked (-1: no limit).
    static std::optional<ZipParts> read(const QString &path, QString *error, qint64 maxBytes = -1);
    // Writes a new zip file with the parts in their order; false with the reason on failure
    // (no file is left behind then).
    bool write(const QString &path, QString *error) const;

    bool contains(const QString &name) const;
    QByteArray part(const QString &name) const;
    // Replaces the part, or adds it at the end.
    void setPart(const QString &name, const QByteArray &data);
    const QList<std::pair<QString, QByteArray>> &parts() const { return m_parts; }

private:
    QList<std::pair<QString, QByteArray>> m_parts;
};
