// The sign-up notice (报名须知): a few lines of instructions for the participating units,
// printed on the Excel entry workbooks' instruction sheet or shown on the online sign-up site.
// Each caller keeps its own notice as settings rows (Type "SignInfo" for the workbooks,
// "WebSign" for the online sign-up), one row per line, Name the line's number. The dialog
// frmSignProInfo edits them; this is its logic.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

enum class SignNoticeMode { ExcelBooks = 1, WebSign = 2 };

// Longest line a notice takes, in characters.
inline constexpr int SignNoticeMaxLine = 100;

// "SignInfo" or "WebSign".
QString signNoticeType(SignNoticeMode mode);
// "Excel空白报名表" or "网络报名系统".
QString signNoticeModeName(SignNoticeMode mode);

// The stored lines in order of their number, trimmed, empty ones left out, joined by "\r\n";
// nullopt (and why) when the rows cannot be read.
std::optional<QString> loadSignNotice(DataAccess &da, SignNoticeMode mode, QString *error = nullptr);

// The lines of a typed text (any line break), trimmed, empty ones left out.
QStringList signNoticeLines(const QString &text);
// How many of those lines are longer than SignNoticeMaxLine characters.
int countLongNoticeLines(const QString &text);

// Stores the lines of text as rows numbered from "0" (a missing row is created) and deletes
// every row numbered from the count of lines on, all in one batch. Returns the stored lines
// joined by "\r\n" (NoticeText); nullopt (and why) when a line is too long or the write failed,
// and then nothing is changed.
std::optional<QString> storeSignNotice(DataAccess &da, SignNoticeMode mode, const QString &text,
                                       QString *error = nullptr);
