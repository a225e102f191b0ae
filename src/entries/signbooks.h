// The entry workbooks the units send back: which sheet of a workbook is a unit's entry form
// (CheckSignBookTemplate), and the list of returned files in the program folder's "报名表"
// folder with their states, counts, filters and selection (ListSignBooks). The window that
// shows the list and imports the selected files uses these; nothing here writes the meet.
#pragma once
#include "platform/excelsheetreader.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class DataAccess;
class MD5;

// ---- The entry sheet -------------------------------------------------------------------------

// The entry sheet of a returned workbook: the first sheet, in workbook order, laid out as the
// blank entry form (row 5 titles, "备注" at or after column 8, the header labels), cut off after
// its "备注" column.
struct SignBookSheet {
    ExcelSheet sheet;
    int sheetIndex = 0;    // its place in the workbook, from 0
    int remarkColumn = 0;  // the column of the "备注" title in row 5; the event columns are
                           // 8 .. remarkColumn - 1
};

// The sheet of an already read workbook that passes the check, if any.
std::optional<SignBookSheet> findSignBookSheet(const ExcelWorkbook &book);

// A returned workbook as read once for the list and the import: the digest of its bytes (as
// FileMD5 gives it) and, when it was parsed, its entry sheet or why it has none.
struct SignBookFile {
    QString md5;
    bool parsed = false;
    std::optional<SignBookSheet> sheet;
    QString why; // parsed without an entry sheet: the reader's message, or that no sheet is one
};
// Reads the file at path once, within the workbook reader's bounds: its digest, and its entry
// sheet when parseIf (given the digest) says so. nullopt (and *error) when it cannot be read.
std::optional<SignBookFile> readSignBookFile(const QString &path, const MD5 &md5,
                                             const std::function<bool(const QString &md5)> &parseIf,
                                             QString *error = nullptr);
// Why a workbook is refused in a few words for the list's note: a message of the reader or
// the import without the file's name before it.
QString signBookNoteReason(const QString &path, const QString &why);
// Reads the workbook and finds its entry sheet. nullopt when the file cannot be read (*error
// then holds the reader's message) or no sheet passes (*error empty).
std::optional<SignBookSheet> readSignBookSheet(const QString &path, QString *error = nullptr);
// True when some sheet of the workbook at path is an entry form; any read error gives false.
bool CheckSignBookTemplate(const QString &path, QString *error = nullptr);

// ---- The list of returned files --------------------------------------------------------------

// The folder the units' workbooks are copied into.
QString signBookFolder(const QString &appPath);

// Group and unit named by a returned file ("<group>_<unit>_报名表.xls" or ".xlsx", any case);
// nullopt for any other name.
struct SignBookName {
    QString group;
    QString unit;
};
std::optional<SignBookName> parseSignBookName(const QString &fileName);

// What the list needs of the meet: its groups by name and their units' import marks.
// Names compare as the meet database compares them (ASCII letters without regard to case).
class SignBookMeet {
public:
    // Reads tb_Group (gID > 0) and tb_Team; nullopt (and *error) when a query fails.
    static std::optional<SignBookMeet> load(DataAccess &da, QString *error = nullptr);

    void addGroup(int gID, const QString &gName);
    void addUnit(int gID, const QString &tName, const QString &ostMD5);
    std::optional<int> groupId(const QString &gName) const;
    // The unit's tb_Team.ostMD5 in the group; nullopt when the group has no such unit.
    std::optional<QString> unitMark(int gID, const QString &tName) const;

private:
    QHash<QString, int> m_groups;
    QHash<QString, QString> m_marks; // key: gID, "|", the folded unit name
};

// The import mark of a file: "XLS" and its FileMD5 ("XLS" for .xlsx files too: the marks
// stored by earlier imports start so).
QString signBookMark(const QString &md5);

enum class SignBookState { NotImported, Imported, Invalid };
// "" not imported, "√" imported, "×" invalid.
QString signBookStateText(SignBookState state);

struct SignBookRow {
    QString fileName;
    QDateTime fileTime;  // last modification, local
    qint64 fileSize = 0;
    SignBookName name;
    SignBookState state = SignBookState::NotImported;
    bool selected = false;
    QString note;        // "新表", "无此单位", "无此组别", "坏表：<why>" or ""
    // The file as the list read it: the import takes it while the file's time and size stay.
    std::shared_ptr<const SignBookFile> file;

    // "yy-MM-dd hh:mm", as the list shows it.
    QString timeText() const;
};

enum class SignBookFilter { All, NotImported, Imported, Invalid };
// "全部", "未导入", "已导入", "无效".
QString signBookFilterText(SignBookFilter filter);

struct SignBookCounts {
    int notImported = 0;
    int imported = 0;
    int invalid = 0;
    int all() const { return notImported + imported + invalid; }
    int of(SignBookFilter filter) const;
};
// An option's caption: its text and its count in brackets ("未导入(3)").
QString signBookFilterCaption(SignBookFilter filter, const SignBookCounts &counts);

enum class SignBookSelection { SelectAll, ClearAll, Invert };

class SignBookList {
public:
    // Lists the returned workbooks in folder, keeping the rows of files listed before whose
    // time and size are unchanged; a changed file is listed again at the end, a file that is
    // gone loses its row. Only regular files count (no links, no folders, no hidden files or
    // the owner files "~$…" a spreadsheet program leaves while a workbook is open). False (and
    // *error) when the folder cannot be read; the rows are then as they were.
    bool ListSignBooks(const QString &folder, const SignBookMeet &meet, const MD5 &md5, QString *error = nullptr);

    const QList<SignBookRow> &rows() const { return m_rows; }
    SignBookCounts counts() const;
    // The rows a filter shows, as indexes into rows(), in the filter's order: all rows by
    // state (not imported, imported, invalid) then by name; the not imported and the invalid
    // ones newest first; the imported ones by name.
    QList<int> shown(SignBookFilter filter) const;

    // The selection buttons: on the rows the filter shows, never on an invalid one.
    void select(SignBookFilter filter, SignBookSelection how);
    // Enter or a double click in the selection column: inverts one row's selection. False
    // (nothing changes) for an invalid row or an index outside the list.
    bool toggle(int index);

    // What an import leaves on a row: imported, or invalid with the note "坏表" and, when
    // given, why; unselected.
    void setImported(int index);
    void setInvalid(int index, const QString &why = QString());

private:
    SignBookRow listed(const QString &folder, const QString &fileName, const QDateTime &time, qint64 size,
                       const SignBookMeet &meet, const MD5 &md5) const;

    QList<SignBookRow> m_rows;
};
