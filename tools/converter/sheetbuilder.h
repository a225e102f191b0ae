// An Excel workbook from the spreadsheet form of the report markup: root r with pT, pM and or,
// then hf, M, w, t, H and the data rows L.
#pragma once
#include "markuptree.h"

// Excel's paper code of a paper code of the markup (A4 9, B5 JIS 13); 0 (the printer's default)
// for any other.
int sheetPaperCode(const QString &paper);

// Writes the workbook to path; false with the reason (and no file) when the markup is not a
// valid spreadsheet or the file cannot be written (then writeFailed is set).
bool buildXlsx(const MarkupNode &root, const QString &path, QString *error, bool *writeFailed = nullptr);
