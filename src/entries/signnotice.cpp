/*
 * Loads, checks and stores the sign-up notice, which is kept as one settings row per line under a
 * type chosen by the mode. Typed text passes through signNoticeLines both for counting overlong
 * lines and for storing, so the two agree on what a line is. Storing overwrites rows by number,
 * adds those that are missing and removes the surplus, and returns the text in the form it was
 * saved.
 */
#include "entries/signnotice.h"

#include "core/dataaccess.h"

#include <QRegularExpression>

QString signNoticeType(SignNoticeMode mode)
{
    return mode == SignNoticeMode::ExcelBooks ? QStringLiteral("SignInfo") : QStringLiteral("WebSign");
}

QString signNoticeModeName(SignNoticeMode mode)
{
    return mode == SignNoticeMode::ExcelBooks ? QStringLiteral("Excel空白报名表") : QStringLiteral("网络报名系统");
}

std::optional<QString> loadSignNotice(DataAccess &da, SignNoticeMode mode, QString *error)
{
    // Name is sorted by its numeric value; as text, line "10" would come before line "2".
    const auto values = queryTexts(da, QStringLiteral("SELECT vval FROM tb_sys WHERE Type = :type ORDER BY Val(Name)"),
                                   SqlBinds{{QStringLiteral(":type"), signNoticeType(mode)}});
    if (!values) {
        if (error)
            *error = da.lastError().text();
        return std::nullopt;
    }
    QStringList lines;
    for (const QString &value : *values) {
        const QString line = value.trimmed();
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines.join(QStringLiteral("\r\n"));
}

QStringList signNoticeLines(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines;
    for (const QString &line : text.split(breaks)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

int countLongNoticeLines(const QString &text)
{
    int count = 0;
    for (const QString &line : signNoticeLines(text))
        if (line.size() > SignNoticeMaxLine)
            ++count;
    return count;
}

std::optional<QString> storeSignNotice(DataAccess &da, SignNoticeMode mode, const QString &text, QString *error)
{
    const QStringList lines = signNoticeLines(text);
    // Checked before the batch starts, so a refused text leaves the stored rows untouched.
    if (countLongNoticeLines(text) > 0) {
        if (error)
            *error = QStringLiteral("报名须知有超过%1个字符的行").arg(SignNoticeMaxLine);
        return std::nullopt;
    }
    const QString type = signNoticeType(mode);
    QSqlError failure;
    const bool stored = runAsOneBatch(da, [&] {
        for (int j = 0; j < lines.size(); ++j) {
            const SqlBinds binds{{QStringLiteral(":type"), type},
                                 {QStringLiteral(":name"), QString::number(j)},
                                 {QStringLiteral(":vval"), lines.at(j)}};
            if (!da.RunSql(QStringLiteral("UPDATE tb_sys SET vval = :vval WHERE Type = :type AND Name = :name"), {}, {},
                           binds))
                return false;
            // No row was updated, so this line number does not exist yet and is inserted.
            if (da.lastRowsAffected() == 0
                && !da.RunSql(QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES (:type, :name, :vval)"), {},
                              {}, binds))
                return false;
        }
        // Removes what a longer earlier notice left behind: three lines saved over five keep rows
        // 0 to 2 and delete 3 and 4. With an empty text the loop does nothing, the count is 0 and
        // every row from 0 on goes; the result is then an empty text, not nullopt.
        return da.RunSql(QStringLiteral("DELETE FROM tb_sys WHERE Type = :type AND Val(Name) >= :count"), {}, {},
                         SqlBinds{{QStringLiteral(":type"), type}, {QStringLiteral(":count"), int(lines.size())}});
    }, &failure);
    if (!stored) {
        if (error)
            *error = failure.text();
        return std::nullopt;
    }
    return lines.join(QStringLiteral("\r\n"));
}
