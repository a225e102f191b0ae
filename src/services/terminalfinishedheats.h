// What the officials' terminals write never lands in a heat the operator has finished: only
// result entry changes a finished heat (its places, points and qualifiers hang on it). Besides
// their results (refused before anything is written), terminals send remarks at the call room,
// rows in place of a query's rows and plain statements on the start lists and heats; any of
// these may reach a finished heat. On the terminals' own connection, temporary triggers note
// every start-list row of a finished heat (its own, or its round's all-heats view) that such a
// command adds, changes or deletes (a row a conflict replaces too: INSERT OR REPLACE, REPLACE,
// UPDATE OR REPLACE), and every finished heat any column of which it changes (its state, key,
// plan, times, check-in) or that it deletes or replaces; the command looks at the notes before it commits, and a command that wrote
// into a finished heat is rolled back and answered with the heats named.
#pragma once
#include <QStringList>
#include <optional>

class DataAccess;
struct RoundKey;
struct sqlite3;
struct TerminalReply;

// A heat as the terminals' refusals name it: "甲组 男子100米 预赛 第5组", "… 综合" for the
// round's all-heats view (sgID 100).
QString terminalHeatCaption(DataAccess &da, const RoundKey &round, int sgID);

// Sets the triggers up on the connection (once; later calls only look) and clears the notes,
// at the start of a command. False (and *why) when they could not be set up: the command is
// then not run.
bool watchFinishedHeats(sqlite3 *db, QString *why);

// The finished heats the command wrote into since watchFinishedHeats, read inside its batch:
// "甲组 男子100米 预赛 第1组", "… 综合" for the all-heats view. nullopt (and *why) when the
// notes cannot be read.
std::optional<QStringList> finishedHeatsWritten(DataAccess &da, QString *why);

// The answer to a command that wrote into finished heats: notStored (the command's "RsE…未保存，")
// then "已完成：" and the heats; nullopt when it wrote into none. Notes that cannot be read
// refuse the command as well. The caller leaves its batch unfinished, so nothing is written.
std::optional<TerminalReply> finishedHeatsRefusal(DataAccess &da, const QString &notStored);
