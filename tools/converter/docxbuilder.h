// A Word document from a report markup tree and a template package: the template's parts are
// kept, its body is replaced, and a header (the meet name) and a footer (page numbers) are added.
#pragma once
#include "markuptree.h"
#include "zipparts.h"

// Page size in twips of a paper code ("A4", "B5" JIS, "16K", or "w,h" in cm); nullopt when the
// code is none of them.
struct DocxPageSize {
    int width = 0;
    int height = 0;
};
std::optional<DocxPageSize> docxPageSize(const QString &paper);

// Centimetres to twips.
int cmToTwips(double cm);

// Writes the document into out (a copy of the template with the new parts); false with the
// reason when the markup asks for something this converter cannot do or the template is broken.
bool buildDocx(const MarkupNode &root, const ZipParts &templ, ZipParts &out, QString *error);
