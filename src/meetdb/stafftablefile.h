// The staff tables that come with the program: day plans and their lines, staff sections,
// their posts, official grades and persons. The build writes one file per table into the
// program folder's DAT folder, named exactly like the table and without extension; a meet that
// gets the staff tables by an upgrade is filled from them.
//
// A file is a UTF-8 text of our own: the line StaffTableMagic, then one line per row with the
// values of the table's columns in their order, separated by tabs. Inside a value "\t", "\n",
// "\r" and "\\" stand for a tab, a line feed, a carriage return and a backslash; a value that is
// exactly "\N" is a Null.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

inline const QString StaffTableMagic = QStringLiteral("meet-staff-table 1");

namespace StaffTableFile {
// The staff tables, parents before the tables that refer to them.
QStringList tableNames();
// Writes the rows as given; the file appears only complete.
bool write(const QString &path, const QList<QVariantList> &rows, QString *error);
// A value as a file writes it, and back ("\\N" is a Null, an invalid QVariant). The text
// tables of the build use the same escapes.
QString escapeValue(const QVariant &value);
QVariant unescapeValue(const QString &cell);
// The rows of a file, each as its values by position; nullopt (and *error) when the file cannot
// be read or is not a staff table of ours.
std::optional<QList<QVariantList>> read(const QString &path, QString *error);
} // namespace StaffTableFile
