// The tidy of a program folder at every start (and before a synchronisation with a removable
// drive): sounds move under DAT, files of earlier versions, leftover downloads, old exports,
// stale entry-form folders and retired folders go. It shows nothing and goes past whatever it
// cannot remove.
#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

// The beginning of the name of every download's file in the Temp folder ("D~…"), of the parts
// of a restore ("D~<part>") and of a download's companion beside its target ("….D~…"): what a
// program ended in the middle of a download leaves there, the next start's tidy removes.
inline const QString DownloadPrefix = QStringLiteral("D~");
// The file that the parts of a restore are joined into in the Temp folder.
inline const QString JoinedRestoreName = QStringLiteral("ZEV.tmp");

// Tidies the program folder (with or without a trailing "/"), judging file ages against now.
// Returns what it tried and failed to move or remove, for callers that want to know.
QStringList TidyAppFolder(const QString &folder, const QDateTime &now);
