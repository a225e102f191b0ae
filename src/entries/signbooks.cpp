/*
 * Finds the entry form among a workbook's sheets and keeps a list of returned workbooks, each
 * matched by its file name to a group and unit of the meet. ListSignBooks picks the names that
 * fit, keeps rows whose file is unchanged and hands the others to listed(), which looks up the
 * group, then the unit's mark, and only then reads the file. The MD5 digest of the bytes, compared
 * with that mark, decides whether the workbook is parsed at all. Filters, selection and import
 * results address rows by index, so an index from shown() holds only until the next listing.
 */
#include "entries/signbooks.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/fileutil.h"
#include "core/md5.h"
#include "platform/excelcells.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// The header cells of the entry form and the texts they hold (row, column, text).
struct SignBookHeader {
    int row;
    int column;
    const char *text;
};
const SignBookHeader signBookHeaders[] = {
    {1, 1, "单位"}, {1, 8, "备注"}, {2, 1, "团长"}, {2, 8, "队医"}, {3, 1, "领队"}, {3, 8, "电话"},
    {4, 1, "教练"}, {5, 1, "组别"}, {5, 2, "序号"}, {5, 3, "姓名"}, {5, 5, "注册号/学号"}, {5, 6, "测验"},
    {5, 7, "特长"},
};
// Cell (5,4) may hold any of these: the birth date title, or the one for a bib number.
const char *const signBookBirthTitles[] = {"出生年月日", "出生年月", "号码"};

constexpr int signBookFirstEventColumn = 8;
constexpr int signBookTitleRow = 5;
// The team doctor's value stands at row 2, column 10, which may lie beyond a "备注" in column 9.
constexpr int signBookDoctorRow = 2;
constexpr int signBookDoctorColumn = 10;

// A header holds its text as text: a formula showing it is not the form's own title.
bool signBookCellHolds(const ExcelSheet &sheet, int row, int column, const QString &text)
{
    // The match is exact: a title with a trailing space or a different case fails, and the sheet
    // is then no entry form.
    const ExcelCell &cell = sheet.cell(row, column);
    return cell.kind == ExcelCellKind::Text && cell.text == text;
}

// The name as the meet database compares names: ASCII letters without regard to case.
QString signBookNameKey(const QString &name)
{
    // For example "Team A组" becomes "team a组", while "Ä" and "ä" stay different keys. Stored and
    // looked-up names must both pass through here, or they would not meet.
    QString key = name;
    for (QChar &c : key)
        if (c.unicode() < 128)
            c = c.toLower();
    return key;
}

// The order of the two does not matter, since a name ending in ".xlsx" does not end in ".xls".
const QString signBookSuffixes[] = {QStringLiteral("_报名表.xlsx"), QStringLiteral("_报名表.xls")};

int signBookStateOrder(SignBookState state)
{
    switch (state) {
    case SignBookState::NotImported:
        return 0;
    case SignBookState::Imported:
        return 1;
    case SignBookState::Invalid:
        return 2;
    }
    return 3;
}

bool signBookNameBefore(const SignBookRow &a, const SignBookRow &b)
{
    // Names that differ only in case are equal when folded; the second, case-sensitive comparison
    // then decides, so that "A_x" comes before "a_x" and two different names never count as equal.
    const int folded = a.fileName.compare(b.fileName, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a.fileName < b.fileName;
}

bool signBookFilterShows(SignBookFilter filter, SignBookState state)
{
    switch (filter) {
    case SignBookFilter::All:
        return true;
    case SignBookFilter::NotImported:
        return state == SignBookState::NotImported;
    case SignBookFilter::Imported:
        return state == SignBookState::Imported;
    case SignBookFilter::Invalid:
        return state == SignBookState::Invalid;
    }
    return false;
}

} // namespace

// ---- The entry sheet -------------------------------------------------------------------------

std::optional<SignBookSheet> findSignBookSheet(const ExcelWorkbook &book)
{
    for (qsizetype s = 0; s < book.sheets.size(); ++s) {
        const ExcelSheet &sheet = book.sheets.at(s);
        // At least one row must follow the titles: a sheet of 5 rows is passed over, one of 6 is
        // looked at further.
        if (sheet.rowCount() <= signBookTitleRow)
            continue;
        int remark = 0;
        // The leftmost "备注" from column 8 on wins. Zero can stand for "not found" because the
        // search starts at 8. The "备注" at row 1, column 8 is another label and plays no part here.
        for (int c = signBookFirstEventColumn; c <= sheet.columnCount() && remark == 0; ++c)
            if (signBookCellHolds(sheet, signBookTitleRow, c, QStringLiteral("备注")))
                remark = c;
        if (remark == 0)
            continue;
        SignBookSheet found;
        found.sheet = sheet;
        found.sheetIndex = int(s);
        found.remarkColumn = remark;
        // The columns after "备注" are hidden helpers of the form (unit names, limits texts),
        // not entries; the team doctor's cell is the one value kept beyond it.
        const ExcelCell doctor = sheet.cell(signBookDoctorRow, signBookDoctorColumn);
        // The cut is made on the copy, so the caller's workbook stays whole. The doctor's cell had
        // to be copied before it: with "备注" in column 9 the cut takes column 10 away and the value
        // is put back, while from column 10 on it survives the cut.
        found.sheet.cutAfterColumn(remark);
        if (remark < signBookDoctorColumn)
            found.sheet.setCell(signBookDoctorRow, signBookDoctorColumn, doctor);
        // One of the birth titles is enough, but every entry of signBookHeaders must match.
        // Checking the cut sheet loses nothing: the required labels stand in columns 1 to 8 and
        // "备注" is never left of column 8.
        bool headers = std::any_of(std::begin(signBookBirthTitles), std::end(signBookBirthTitles), [&](const char *title) {
            return signBookCellHolds(found.sheet, signBookTitleRow, 4, QString::fromUtf8(title));
        });
        for (const SignBookHeader &header : signBookHeaders)
            headers = headers && signBookCellHolds(found.sheet, header.row, header.column, QString::fromUtf8(header.text));
        if (headers)
            return found;
    }
    return std::nullopt;
}

std::optional<SignBookFile> readSignBookFile(const QString &path, const MD5 &md5,
                                             const std::function<bool(const QString &md5)> &parseIf, QString *error)
{
    // Digest and parsing both work on these same bytes, so the digest belongs to the content that
    // was parsed even if the file is replaced on disk meanwhile. Only a failure here gives nullopt
    // and uses *error; trouble with the content goes to file.why.
    const std::optional<QByteArray> bytes = ExcelSheetReader::readFileBytes(path, error);
    if (!bytes)
        return std::nullopt;
    SignBookFile file;
    file.md5 = md5.FileBytesMD5(*bytes);
    // An empty parseIf counts as a refusal. The result then holds just the digest, and parsed ==
    // false tells it apart from a workbook that was parsed but has no entry form.
    if (!parseIf || !parseIf(file.md5))
        return file;
    file.parsed = true;
    if (const std::optional<ExcelWorkbook> book = ExcelSheetReader::readBytes(*bytes, path, &file.why)) {
        file.sheet = findSignBookSheet(*book);
        if (!file.sheet)
            file.why = QStringLiteral("找不到报名表工作表（第5行的标题与空白报名表的不同）");
    }
    return file;
}

QString signBookNoteReason(const QString &path, const QString &why)
{
    // Both forms of the file's label are tried in turn, then the joining characters go. For
    // "a.xls", the text "报名表文件【a.xls】：x" loses the label, then "：", and leaves "x".
    QString reason = why;
    for (const QString &named : {excelWorkbookLabel(path), QStringLiteral("报名表文件【%1】").arg(QFileInfo(path).fileName())})
        if (reason.startsWith(named))
            reason.remove(0, named.size());
    while (reason.startsWith(QStringLiteral("的")) || reason.startsWith(QStringLiteral("：")))
        reason.remove(0, 1);
    return reason.trimmed();
}

std::optional<SignBookSheet> readSignBookSheet(const QString &path, QString *error)
{
    // Cleared first so that an empty *error beside a nullopt result means the workbook was read
    // but no sheet passed, not a message left from an earlier call.
    if (error)
        error->clear();
    const std::optional<ExcelWorkbook> book = ExcelSheetReader::read(path, error);
    if (!book)
        return std::nullopt;
    return findSignBookSheet(*book);
}

bool CheckSignBookTemplate(const QString &path, QString *error)
{
    return readSignBookSheet(path, error).has_value();
}

// ---- The list of returned files --------------------------------------------------------------

QString signBookFolder(const QString &appPath)
{
    return appPath + QStringLiteral("/报名表");
}

std::optional<SignBookName> parseSignBookName(const QString &fileName)
{
    for (const QString &suffix : signBookSuffixes) {
        if (!fileName.endsWith(suffix, Qt::CaseInsensitive))
            continue;
        // What is left is "<group>_<unit>", the unit ending at a further "_" if there is one.
        const QString stem = fileName.left(fileName.size() - suffix.size());
        // "甲组_一中_2_报名表.xls" leaves the stem "甲组_一中_2" with first = 2 and second = 5, so the unit
        // is the 5 - 2 - 1 = 2 characters from position 3, "一中". Without a second "_" the length
        // -1 takes the rest. "甲组_报名表.xls" has no "_" in its stem and is refused.
        const qsizetype first = stem.indexOf(QLatin1Char('_'));
        if (first < 0)
            return std::nullopt;
        const qsizetype second = stem.indexOf(QLatin1Char('_'), first + 1);
        return SignBookName{stem.left(first), stem.mid(first + 1, second < 0 ? -1 : second - first - 1)};
    }
    return std::nullopt;
}

std::optional<SignBookMeet> SignBookMeet::load(DataAccess &da, QString *error)
{
    SignBookMeet meet;
    // The ORDER BY matters: addGroup and addUnit keep the first of equal names, so the lowest gID,
    // and below the lowest tID, wins when names differ only in ASCII case.
    auto groups = da.GetRs(QStringLiteral("SELECT gID, gName FROM tb_Group WHERE gID > 0 ORDER BY gID"));
    if (!groups) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    for (; !groups->Eof(); groups->MoveNext())
        meet.addGroup(groups->value(0).toInt(), groups->text(1));
    auto teams = da.GetRs(QStringLiteral("SELECT gID, tName, ostMD5 FROM tb_Team WHERE gID > 0 ORDER BY tID"));
    if (!teams) {
        failWith(error, da.lastError().text());
        return std::nullopt;
    }
    for (; !teams->Eof(); teams->MoveNext())
        meet.addUnit(teams->value(0).toInt(), teams->text(1), teams->text(2));
    return meet;
}

void SignBookMeet::addGroup(int gID, const QString &gName)
{
    const QString key = signBookNameKey(gName);
    if (!m_groups.contains(key))
        m_groups.insert(key, gID);
}

void SignBookMeet::addUnit(int gID, const QString &tName, const QString &ostMD5)
{
    // Units of the same name in different groups stay apart, as in "3|一中" and "4|一中". The number
    // ends at the first "|", so a "|" inside a unit name cannot make two groups' keys equal.
    const QString key = QString::number(gID) + QLatin1Char('|') + signBookNameKey(tName);
    if (!m_marks.contains(key))
        m_marks.insert(key, ostMD5);
}

std::optional<int> SignBookMeet::groupId(const QString &gName) const
{
    const auto found = m_groups.constFind(signBookNameKey(gName));
    return found == m_groups.constEnd() ? std::nullopt : std::optional<int>(*found);
}

std::optional<QString> SignBookMeet::unitMark(int gID, const QString &tName) const
{
    // An empty mark is still a value: the unit exists but carries no mark. Only nullopt means
    // there is no such unit, and listed() depends on this difference for its "无此单位" note.
    const auto found = m_marks.constFind(QString::number(gID) + QLatin1Char('|') + signBookNameKey(tName));
    return found == m_marks.constEnd() ? std::nullopt : std::optional<QString>(*found);
}

QString signBookMark(const QString &md5)
{
    return QStringLiteral("XLS") + md5;
}

QString signBookStateText(SignBookState state)
{
    switch (state) {
    case SignBookState::NotImported:
        return QString();
    case SignBookState::Imported:
        return QStringLiteral("√");
    case SignBookState::Invalid:
        return QStringLiteral("×");
    }
    return QString();
}

QString SignBookRow::timeText() const
{
    // "MM" is the month and "mm" the minute; 5 March 2024, 14:07 gives "24-03-05 14:07".
    return fileTime.toString(QStringLiteral("yy-MM-dd hh:mm"));
}

QString signBookFilterText(SignBookFilter filter)
{
    switch (filter) {
    case SignBookFilter::All:
        return QStringLiteral("全部");
    case SignBookFilter::NotImported:
        return QStringLiteral("未导入");
    case SignBookFilter::Imported:
        return QStringLiteral("已导入");
    case SignBookFilter::Invalid:
        return QStringLiteral("无效");
    }
    return QString();
}

// For a given filter this equals the number of rows shown() returns, as both go by the row's state
// alone.
int SignBookCounts::of(SignBookFilter filter) const
{
    switch (filter) {
    case SignBookFilter::All:
        return all();
    case SignBookFilter::NotImported:
        return notImported;
    case SignBookFilter::Imported:
        return imported;
    case SignBookFilter::Invalid:
        return invalid;
    }
    return 0;
}

QString signBookFilterCaption(SignBookFilter filter, const SignBookCounts &counts)
{
    return QStringLiteral("%1(%2)").arg(signBookFilterText(filter)).arg(counts.of(filter));
}

SignBookRow SignBookList::listed(const QString &folder, const QString &fileName, const QDateTime &time, qint64 size,
                                 const SignBookMeet &meet, const MD5 &md5) const
{
    SignBookRow row;
    row.fileName = fileName;
    row.fileTime = time;
    row.fileSize = size;
    // Dereferenced without a test, so the name must parse. ListSignBooks sees to that: its
    // wildcards demand the suffix and one more "_" before it.
    row.name = *parseSignBookName(fileName);
    const QString path = folder + QLatin1Char('/') + fileName;
    const std::optional<int> gID = meet.groupId(row.name.group);
    // With an unknown group no unit can be looked up, so the file is not even read and row.file
    // stays null.
    if (!gID) {
        row.state = SignBookState::Invalid;
        row.note = QStringLiteral("无此组别");
        return row;
    }
    const std::optional<QString> mark = meet.unitMark(*gID, row.name.unit);
    // Read once: the digest, and the entry sheet unless the file was imported already.
    const auto imported = [&](const QString &digest) {
        // A missing unit or an empty mark never counts as imported. Case is ignored, so the mark
        // "xlsAB12" fits the digest "ab12".
        return mark && mark->startsWith(QStringLiteral("XLS"), Qt::CaseInsensitive)
               && mark->compare(signBookMark(digest), Qt::CaseInsensitive) == 0;
    };
    QString why;
    const std::optional<SignBookFile> file =
        readSignBookFile(path, md5, [&](const QString &digest) { return !imported(digest); }, &why);
    const auto bad = [&](const QString &reason) {
        row.state = SignBookState::Invalid;
        row.note = QStringLiteral("坏表：") + signBookNoteReason(path, reason);
        return row;
    };
    if (!file)
        return bad(why);
    // Set before the entry form is checked, so a workbook that was read but refused still carries
    // its digest and reason. Copies of the row share this one object instead of copying the sheet.
    row.file = std::make_shared<const SignBookFile>(*file);
    // parseIf declines only for a digest that matches the unit's mark, so an unparsed file here is
    // an imported one.
    if (!file->parsed) {
        row.state = SignBookState::Imported;
        return row;
    }
    if (!file->sheet)
        return bad(file->why);
    // A file whose unit is missing is also "not imported": select() and toggle() may still choose
    // it, it just does not start selected.
    row.state = SignBookState::NotImported;
    if (!mark) {
        row.note = QStringLiteral("无此单位"); // imported only after the unit is created: not chosen
        return row;
    }
    row.note = QStringLiteral("新表");
    row.selected = true;
    return row;
}

bool SignBookList::ListSignBooks(const QString &folder, const SignBookMeet &meet, const MD5 &md5, QString *error)
{
    QDir dir(folder);
    // This return comes before m_rows is touched, which keeps the old list intact when the folder
    // cannot be read.
    if (!dir.exists() || !dir.isReadable())
        return failWith(error, QStringLiteral("不能读取文件夹“%1”。").arg(folder));
    // Regular files only: a link is not followed, whatever it points to.
    QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::NoSort);
    // By name, character by character: the same order whatever the machine's language.
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.fileName() < b.fileName(); });
    // The hash finds a file by name but has no order of its own; order keeps the sorted sequence
    // for the files listed anew.
    QHash<QString, QFileInfo> present;
    QStringList order;
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (entry.isSymLink() || !entry.isFile() || name.startsWith(QLatin1Char('.')) || name.startsWith(QStringLiteral("~$")))
            continue;
        if (!wildcardMatches(name, QStringLiteral("*_*_报名表.xls"), Qt::CaseInsensitive)
            && !wildcardMatches(name, QStringLiteral("*_*_报名表.xlsx"), Qt::CaseInsensitive))
            continue;
        present.insert(name, entry);
        order.append(name);
    }
    QList<SignBookRow> rows;
    QSet<QString> kept;
    for (const SignBookRow &row : std::as_const(m_rows)) {
        const auto file = present.constFind(row.fileName);
        // Time and size must both agree. A row that passes is taken over whole, with its state,
        // selection, note and read file, and is not compared with meet again.
        if (file == present.constEnd() || file->lastModified() != row.fileTime || file->size() != row.fileSize)
            continue;
        rows.append(row);
        kept.insert(row.fileName);
    }
    for (const QString &name : std::as_const(order)) {
        // New and changed files get here and go behind the kept rows: from a, b, c with b changed
        // comes a, c, b. A changed file starts afresh, without its former selection or note.
        if (kept.contains(name))
            continue;
        const QFileInfo &file = present[name];
        rows.append(listed(folder, name, file.lastModified(), file.size(), meet, md5));
    }
    m_rows = rows;
    return true;
}

SignBookCounts SignBookList::counts() const
{
    SignBookCounts counts;
    for (const SignBookRow &row : m_rows) {
        // Each row adds to exactly one counter, so all() equals the number of rows.
        switch (row.state) {
        case SignBookState::NotImported:
            ++counts.notImported;
            break;
        case SignBookState::Imported:
            ++counts.imported;
            break;
        case SignBookState::Invalid:
            ++counts.invalid;
            break;
        }
    }
    return counts;
}

QList<int> SignBookList::shown(SignBookFilter filter) const
{
    QList<int> indexes;
    for (int i = 0; i < m_rows.size(); ++i)
        if (signBookFilterShows(filter, m_rows.at(i).state))
            indexes.append(i);
    // Files with the same time fall back on the name, which keeps their order the same from call
    // to call.
    const auto newestFirst = [this](int a, int b) {
        const SignBookRow &x = m_rows.at(a);
        const SignBookRow &y = m_rows.at(b);
        return x.fileTime != y.fileTime ? x.fileTime > y.fileTime : signBookNameBefore(x, y);
    };
    const auto byName = [this](int a, int b) { return signBookNameBefore(m_rows.at(a), m_rows.at(b)); };
    const auto byState = [this](int a, int b) {
        const int x = signBookStateOrder(m_rows.at(a).state);
        const int y = signBookStateOrder(m_rows.at(b).state);
        return x != y ? x < y : signBookNameBefore(m_rows.at(a), m_rows.at(b));
    };
    // The indexes were collected in list order; sorting them leaves m_rows alone, so they stay
    // valid for rows(), toggle() and the set functions.
    switch (filter) {
    case SignBookFilter::All:
        std::stable_sort(indexes.begin(), indexes.end(), byState);
        break;
    case SignBookFilter::NotImported:
    case SignBookFilter::Invalid:
        std::stable_sort(indexes.begin(), indexes.end(), newestFirst);
        break;
    case SignBookFilter::Imported:
        std::stable_sort(indexes.begin(), indexes.end(), byName);
        break;
    }
    return indexes;
}

void SignBookList::select(SignBookFilter filter, SignBookSelection how)
{
    // Rows the filter hides keep their selection. Changing selected does not alter a row's state,
    // so the set of shown rows stays right during the loop.
    for (const int i : shown(filter)) {
        SignBookRow &row = m_rows[i];
        if (row.state == SignBookState::Invalid)
            continue;
        // ClearAll matches neither part and so gives false; Invert turns true into false and false
        // into true.
        row.selected = how == SignBookSelection::SelectAll || (how == SignBookSelection::Invert && !row.selected);
    }
}

bool SignBookList::toggle(int index)
{
    // index is a place in rows(), not a line of the filtered view; a caller showing a filter must
    // first map it through shown().
    if (index < 0 || index >= m_rows.size() || m_rows.at(index).state == SignBookState::Invalid)
        return false;
    m_rows[index].selected = !m_rows.at(index).selected;
    return true;
}

void SignBookList::setImported(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    SignBookRow &row = m_rows[index];
    row.state = SignBookState::Imported;
    row.selected = false;
    row.note.clear();
    // Its sheet is not needed any more; its digest is the unit's mark now.
    if (row.file) {
        // A new object replaces the old one because the shared one is const and copies of the row
        // may still hold it. Its parsed stays false and its sheet empty, just as listed() leaves
        // an imported file.
        SignBookFile digest;
        digest.md5 = row.file->md5;
        row.file = std::make_shared<const SignBookFile>(digest);
    }
}

void SignBookList::setInvalid(int index, const QString &why)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // Unlike setImported, this keeps row.file. The state also lasts through later listings until
    // the file's time or size changes.
    m_rows[index].state = SignBookState::Invalid;
    m_rows[index].selected = false;
    m_rows[index].note = why.isEmpty() ? QStringLiteral("坏表") : QStringLiteral("坏表：") + why;
}
