// A Word document from a report markup tree and a template package: the template's parts are
// kept, its body is replaced, and a header (the meet name) and a footer (page numbers) are added.
#pragma once
#include "docxextras.h"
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
// The marker of a picture element's drawing (a QR code at its size, a photograph fitted into
// the box in cm); "" for an empty picture cell or a picture that cannot be read, which is noted.
QString docxPicture(DocxExtras &extras, const MarkupNode &p, double boxW, double boxH, const QString &photoType = QString());
// The same drawing as XML to place directly; "" in the same cases.
QByteArray docxPictureXml(DocxExtras &extras, const MarkupNode &p, double boxW, double boxH,
                          const QString &photoType = QString());

// Notes of what was left out (unreadable pictures and included files) are added to notes.
bool buildDocx(const MarkupNode &root, const ZipParts &templ, ZipParts &out, QString *error, QStringList *notes = nullptr);

// Card and certificate documents ("参赛卡", "手计时卡", "奖证"): records filled into the
// template's fields, or award certificates of positioned text items.
bool docxIsCardDocument(const MarkupNode &root);
bool buildCardDocx(const MarkupNode &root, const ZipParts &templ, ZipParts &out, DocxExtras &extras, QString *error);
