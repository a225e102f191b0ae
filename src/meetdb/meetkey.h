// A meet's key: a random text that the meet database carries from its first entry on, and so do
// its archives, which are copies of it. It tells a meet's own archive folders from another
// meet's: after a rename and the restore of an archive made before it, the folder of the later
// name holds archives of the same key, so the meet may take that name back and its archives
// join there. A meet prepared from the last one for a new edition gets a key of its own, and so
// does a meet made from the sample: the sample's states are copies of one shipped file, so a key
// they share proves nothing (see ensureMeetKey and keyOffTheSample).
#pragma once
#include <QString>

class DataAccess;

inline const QString MeetKeyType = QStringLiteral("存档");
inline const QString MeetKeyName = QStringLiteral("MeetKey");

// The open meet's key; "" when it has none (a meet of an older program not entered since) or
// only the key that an earlier program shipped in every sample, which no meet may own.
QString readMeetKey(DataAccess &da);
// Gives the open meet a new key in place of any it had; false when the row could not be written.
bool writeNewMeetKey(DataAccess &da);
// The key a meet database file (a master or an archive) carries, the file only read; "" when it
// carries none or cannot be read.
QString meetKeyOfFile(const QString &dbFile);

// When a meet is entered: a meet without a key takes the key of the newest archive carrying one
// in the archive folder it was chosen from (folderName under GamesBackUp: its own history), else
// a new one; the sample (gameName) always draws a new one, since any folder may hold copies of
// it. False when the row could not be written (the meet then goes on without a key).
bool ensureMeetKey(DataAccess &da, const QString &appPath, const QString &folderName, const QString &gameName);
// Whether a meet renamed from oldName to newName leaves the sample and so becomes a meet of its
// own, which draws a key of its own in the same step (writeNewMeetKey).
bool keyOffTheSample(const QString &oldName, const QString &newName);
