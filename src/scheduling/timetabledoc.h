// The timetable as a Word document (the timetable window's "导出 Word格式的 日程表"): the rounds
// renumbered in the order shown, the schedule chapter written into a document of its own and
// converted to 秩序册/<meet>-日程表.DOCX, which then opens.
#pragma once
#include <QString>

class DataAccess;
class DocBridge;
struct AppContext;

// Where the document goes: 秩序册/<meet name>-日程表.DOCX in the program folder, the meet name
// made one safe file name (it comes from the database, which a restore can fill with anything).
QString timetableDocTarget(const AppContext &ctx);

// Writes and opens the document; the meet's schema is left as it is. subGroupTimesLine: the
// sub-group start times under their rounds. False when the target could not be readied or the
// conversion failed (the bridge has said why), or when the rounds could not be prepared or the
// markup written (why in *error).
bool ExportTimetableDoc(AppContext &ctx, DocBridge &bridge, DataAccess &da, bool subGroupTimesLine = false,
                        QString *error = nullptr);
