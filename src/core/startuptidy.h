// The tidy of a program folder at every start (and before a synchronisation with a removable
// drive): sounds move under DAT, files of earlier versions, leftover downloads, old exports,
// stale entry-form folders and retired folders go. It shows nothing and goes past whatever it
// cannot remove.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

// Tidies the program folder (with or without a trailing "/"), judging file ages against now.
// Returns what it tried and failed to move or remove, for callers that want to know.
QStringList TidyAppFolder(const QString &folder, const QDateTime &now);
