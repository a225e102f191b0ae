// The parts of an Office package (a zip file), read whole into memory and written back.
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class ZipParts {
public:
    // Every entry of the zip file but those named in skip; nullopt with the reason when it cannot
    // be read, or when its entries (the skipped ones too) hold more than maxBytes unpacked (-1:
    // no limit), which is known before any of them is unpacked. *unpacked: what they hold.
    static std::optional<ZipParts> read(const QString &path, QString *error, qint64 maxBytes = -1,
                                        const QStringList &skip = {}, qint64 *unpacked = nullptr);
    // Unpacks one entry piece by piece into piece (false from it stops); false with the reason
    // when the file or the entry cannot be read, or the entry holds more than maxBytes.
    static bool readEntryInPieces(const QString &path, const QString &name, qint64 maxBytes,
                                  const std::function<bool(const QByteArray &piece)> &piece, QString *error);
    // Writes a new zip file with the parts in their order; false with the reason on failure
    // (no file is left behind then).
    bool write(const QString &path, QString *error) const;

    bool contains(const QString &name) const;
    // The part's bytes (a part set in pieces joined).
    QByteArray part(const QString &name) const;
    // The part's bytes as they are held: one piece, or the pieces it was set in.
    QList<QByteArray> partPieces(const QString &name) const;
    // Replaces the part, or adds it at the end.
    void setPart(const QString &name, const QByteArray &data);
    // The same for a part given in pieces, one after the other (a long document part): they
    // go into the package as one entry and are never joined in memory.
    void setPartPieces(const QString &name, const QList<QByteArray> &pieces);
    // Every part in its order, each part's bytes whole.
    QList<std::pair<QString, QByteArray>> parts() const;

private:
    QList<std::pair<QString, QList<QByteArray>>> m_parts;
};
