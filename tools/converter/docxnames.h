// Names the converter and the template tool share: the namespaces of WordprocessingML and the
// style ids the default template defines and the converter looks for.
#pragma once
#include <QString>

namespace DocxNs {
inline const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
inline const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
inline const QString Rel = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
inline const QString CT = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
inline const QString RelDoc =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");
inline const QString RelStyles = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles");
inline const QString RelSettings =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings");
inline const QString RelHeader = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/header");
inline const QString RelFooter = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer");
inline const QString CtMain =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
inline const QString CtStyles = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
inline const QString CtSettings =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
inline const QString CtHeader = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml");
inline const QString CtFooter = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
} // namespace DocxNs

// Style ids of the default template. Chapter titles are "heading 1", whose id is "1" as in
// Chinese-localised documents, so that s='1' of the writers finds it too.
namespace DocxStyle {
inline const QString Heading1Name = QStringLiteral("heading 1");
inline const QString Toc1Name = QStringLiteral("toc 1");
inline const QString TocHeadingName = QStringLiteral("TOC Heading");
inline const QString HeaderName = QStringLiteral("header");
inline const QString FooterName = QStringLiteral("footer");
inline const QString TableName = QStringLiteral("MeetTable");
inline const QString NoteName = QStringLiteral("MeetNote");
} // namespace DocxStyle

// Names of pictures, numbering and the markup-compatibility namespace.
namespace DocxNs {
inline const QString WP = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
inline const QString A = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
inline const QString Pic = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
inline const QString RelImage = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");
inline const QString RelNumbering =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering");
inline const QString CtNumbering =
    QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml");
} // namespace DocxNs
