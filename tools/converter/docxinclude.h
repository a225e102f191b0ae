// A chapter that is a Word document of its own, taken into the document being written.
#pragma once
#include "docxextras.h"

// The most an included chapter may unpack to.
inline constexpr qint64 DocxIncludeMaxBytes = 256LL * 1024 * 1024;

// The body of the .docx at path without its last section properties, as a fragment of
// WordprocessingML to place in the document; its pictures and other parts get new names and
// relationship ids, the styles the output lacks and its numbering (with new ids) go into
// extras. nullopt with the reason when the file is not a readable Word document; extras is
// then unchanged.
std::optional<QByteArray> docxIncludeBody(const QString &path, DocxExtras &extras, QString *error);
