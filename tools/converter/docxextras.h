// What a document adds to its template's package besides its body: pictures, the parts and
// relationships of included chapters with their styles and numbering, namespaces the included
// bodies need on the root, and the notes reported on the error output.
#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QXmlStreamWriter;
class ZipParts;

// Inserts a child before the closing tag of a package part's root element; false when the
// part has no such tag.
bool docxInsertBefore(QByteArray &xml, const QByteArray &closing, const QByteArray &child);

// Starts a document part: the declaration, the namespaces, w:document and w:body.
void docxStartDocument(QXmlStreamWriter &w);

// A picture ready to be stored in the package.
struct DocxImage {
    QByteArray bytes;
    QString ext;   // "png" or "jpeg"
    int width = 0; // pixels
    int height = 0;
};

// The picture of a QR code of text (UTF-8, error correction M), black on white with its quiet
// zone; nullopt with the reason when the text cannot be encoded.
std::optional<DocxImage> docxQrImage(const QString &text, QString *error);

// A photograph from its stored text (base64, with or without a "data:" prefix, or hexadecimal
// digits) and optional type; decoded and checked here, re-encoded, and scaled down when it is
// larger than the cap. nullopt with the reason when it cannot be read.
std::optional<DocxImage> docxPhotoImage(const QString &text, const QString &type, QString *error);

// The largest side of a stored photograph in pixels, and the longest photo text taken.
inline constexpr int DocxPhotoMaxSide = 1200;
inline constexpr qsizetype DocxPhotoMaxText = 16 * 1024 * 1024;

// Size in cm of a picture of w × h pixels that fits into a box of boxW × boxH cm.
std::pair<double, double> docxFitPicture(int w, int h, double boxW, double boxH);

class DocxExtras {
public:
    struct Relationship {
        QString id;
        QString type;
        QString target;
        bool external = false;
    };

    // Stores a picture as a part of its own; the id of its relationship.
    QString addImage(const DocxImage &image);
    // The inline drawing (a w:drawing element) of a stored picture of the given size in cm.
    QByteArray drawing(const QString &relId, double widthCm, double heightCm);

    // A fragment of WordprocessingML that a writer places as a comment and that replaces the
    // comment when the part is finished; the comment's text.
    QString rawMarker(const QByteArray &fragment);
    // Replaces every marker in a finished part; false when one is missing.
    bool resolveRaw(QByteArray &xml) const;

    // A new id for drawing elements, unique in the document.
    int nextShapeId() { return m_shapeId++; }

    // Adds the package's new parts, relationships, content types, styles, numbering and root
    // namespaces to out (a copy of the template with the document's part already set).
    bool apply(ZipParts &out, QString *error) const;

    QList<std::pair<QString, QByteArray>> parts;
    QList<Relationship> rels;
    QMap<QString, QString> defaultTypes;           // extension → content type
    QList<std::pair<QString, QString>> overrides;  // part name → content type
    QList<QByteArray> styles;                      // style elements to add to the template's
    QSet<QString> styleIds;                        // every style id the output will hold
    QByteArray numbering;                          // the output's numbering part ("" none)
    bool numberingChanged = false;
    QMap<QString, QString> namespaces;             // prefix → namespace, for the document root (ordered: the same output every run)
    QStringList ignorable;                         // prefixes of mc:Ignorable on the root
    QStringList notes;                             // one line each, for the error output
    int includes = 0;
    qint64 includedBytes = 0;                      // what the included chapters unpacked to

private:
    QList<QByteArray> m_raw;
    int m_shapeId = 1;
};
