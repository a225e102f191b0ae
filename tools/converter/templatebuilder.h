// The default Word template of the documents ("DAT/J000.DAT"): the paragraph styles the
// writers name, the chapter heading, the contents, header and footer, and a table style.
#pragma once
#include <QString>

class ZipParts;

// The template's package parts.
ZipParts defaultTemplateParts();
// Writes the template file; false with the reason.
bool writeDefaultTemplate(const QString &path, QString *error);
