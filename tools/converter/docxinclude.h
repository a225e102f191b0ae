// A chapter that is a Word document of its own, taken into the document being written.
#pragma once
#include "docxextras.h"

// The most the chapters included in one document may unpack to, all together; also the most a
// template may unpack to.
inline constexpr qint64 DocxIncludeMaxBytes = 256LL * 1024 * 1024;
// The environment variable that sets a lower cap than that, in whole MiB (a machine short of
// memory); a value that is no number from 1 up, or above the cap, leaves the cap as it is.
inline constexpr char DocxIncludeCapVariable[] = "MEETDOCCONV_UNPACKED_CAP_MB";
// The cap this run holds to: DocxIncludeMaxBytes, or the lower one the environment sets.
qint64 docxIncludeCap();
// The most a part of a package that is read into a tree of its own (relationships, content
// types, styles, numbering, a card template's body) may unpack to: such a tree takes many
// times the bytes of its part. A chapter's body is never read whole: it is read as a stream.
inline constexpr qint64 DocxTreePartMaxBytes = 16LL * 1024 * 1024;

// The body of the .docx at path without its last section properties, as a fragment of
// WordprocessingML to place in the document; its pictures and other parts get new names and
// relationship ids, the styles the output lacks and its numbering (with new ids) go into
// extras. nullopt with the reason when the file is not a readable Word document, or would take
// the document's chapters past docxIncludeCap(); extras is then unchanged.
std::optional<QByteArray> docxIncludeBody(const QString &path, DocxExtras &extras, QString *error);
