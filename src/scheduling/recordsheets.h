// What the heat window does before the record sheets of a following round are written: the
// print flags of the round's heats and the target document's name.
#pragma once
#include "meetdb/rules/roundkey.h"

#include <QString>
#include <optional>

class DataAccess;

// Every heat's print flag cleared, then each heat below 100 of the round flagged with its own
// number, in one batch.
bool markRecordSheetHeats(DataAccess &da, const RoundKey &round, QString *error = nullptr);
// "<outPath>/记录表  <round>.DOCX"; the round's caption (from the database) made one plain file
// name, so it cannot reach outside the export folder.
QString recordSheetTarget(const QString &outPath, const QString &roundCaption);
// The caption rule of the export: only at "完成" or "重新分组"; else the note to show.
QString recordSheetRefusal(const QString &cmdFZCaption);

// Whether the following round is held in the same competition unit as the round just ranked:
// its judges then need the sheets before the window closes. nullopt when it cannot be read.
std::optional<bool> nextRoundInSameUnit(DataAccess &da, const RoundKey &ranked, const RoundKey &next);
// What the window says when it closes before those sheets went out (the round's caption).
QString unexportedRecordSheetsNotice(const QString &roundCaption);
