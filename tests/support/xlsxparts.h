// .xlsx packages put together part by part, for the workbook reader's tests and its fuzz target:
// the smallest workbook around a sheet, a package read back into its parts, and any part
// replaced or added. Header only, so that the fuzz target can use it without the test library.
#pragma once
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

using XlsxPartList = QList<QPair<QString, QByteArray>>;

// A workbook of one sheet "Sheet1" with the given sheet XML; the shared strings, styles and
// workbook parts are added when given (the workbook part has a default).
inline XlsxPartList minimalXlsxParts(const QByteArray &sheetXml, const QByteArray &sharedStrings = {},
                                     const QByteArray &styles = {}, const QByteArray &workbookXml = {})
{
    const QByteArray ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray workbookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + ns + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!sharedStrings.isNull())
        workbookRels += "<Relationship Id=\"rId2\" Type=\"" + ns + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!styles.isNull())
        workbookRels += "<Relationship Id=\"rId3\" Type=\"" + ns + "/styles\" Target=\"styles.xml\"/>";
    workbookRels += "</Relationships>";
    XlsxPartList parts = {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + ns + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
         "</Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         !workbookXml.isNull() ? workbookXml
                               : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                 "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""
                                 " xmlns:r=\"" + ns + "\"><sheets>"
                                 "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml},
    };
    if (!sharedStrings.isNull())
        parts.append({QStringLiteral("xl/sharedStrings.xml"), sharedStrings});
    if (!styles.isNull())
        parts.append({QStringLiteral("xl/styles.xml"), styles});
    return parts;
}

// A sheet part holding the given <sheetData> content.
inline QByteArray sheetXmlWith(const QByteArray &sheetData)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
           + sheetData + "</sheetData></worksheet>";
}

// Writes the parts as a zip package to path, deflated or (stored) as they are; false on any
// failure.
inline bool writeXlsxParts(const QString &path, const XlsxPartList &parts, bool deflated = true)
{
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    for (const auto &[name, data] : parts) {
        zip_source_t *source = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index =
            source ? zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(zip);
            return false;
        }
        if (!deflated && zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0) {
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

// The parts of a package as they lie in it, in its order; empty when it cannot be read.
inline XlsxPartList readXlsxParts(const QString &path)
{
    XlsxPartList parts;
    int code = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return parts;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_file_t *file = nullptr;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !(file = zip_fopen_index(zip, zip_uint64_t(i), 0))) {
            parts.clear();
            break;
        }
        QByteArray data(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(file, data.data(), st.size);
        zip_fclose(file);
        if (got != zip_int64_t(st.size)) {
            parts.clear();
            break;
        }
        parts.append({QString::fromUtf8(st.name), data});
    }
    zip_discard(zip);
    return parts;
}

// The parts with one part's content replaced (or added when missing).
inline XlsxPartList withXlsxPart(XlsxPartList parts, const QString &name, const QByteArray &content)
{
    for (auto &part : parts)
        if (part.first == name) {
            part.second = content;
            return parts;
        }
    parts.append({name, content});
    return parts;
}

// The content of one part ("" when missing).
inline QByteArray xlsxPart(const XlsxPartList &parts, const QString &name)
{
    for (const auto &part : parts)
        if (part.first == name)
            return part.second;
    return {};
}
