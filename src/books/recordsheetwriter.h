// The judges' check-in and result sheets (检录、成绩记录表) that the judges fill in by hand: for
// every heat marked for print (tb_SG.PS above 0, in PS order) one block with the heat's title
// and date, its athletes in lane or trial order, empty columns for check-in and results (one
// per trial of a field event, three per height of a vertical jump), the signatures and the
// event's standing records. The blocks stand in sections of their paper and orientation,
// several to a page where they fit, a cut line between them.
//
// The windows that order the sheets mark the heats and ready the target first:
//
//     markRecordSheetHeats(da, nextRound);                        // tb_SG.PS
//     bridge.PrepDocFile(job.target, 0);
//     MakeRecordSheets(bridge, ctx, da, job, &error);             // converts and opens
#pragma once
#include <QString>
#include <optional>

class DataAccess;
class DocBridge;
class MarkupWriter;
struct AppContext;
struct RecordSheetsJob;

enum class RecordSheetsResult {
    Written, // converted into the target (which then opens)
    NoHeats, // no heat is marked for print: no file
    Failed,  // the meet could not be read (why in *error) or the conversion failed (the bridge
             // has said why; *error empty)
};

// Writes the sheets of the marked heats as a whole document (root 成绩记录表) into out. The job
// gives the paper ("A4", "B5" or "K6" for 16开; another code is read as A4), the copies of each
// heat's block, whether each block starts a page of its own, the second line per athlete for
// the winds of the long and triple jumps, and whether a field final shows the first three
// trials each athlete carried from the qualifying round. The meet's name heads every block,
// the program's title (or the meet's name) stands beside the records. Everything is read
// before anything is written: a failed read writes nothing.
RecordSheetsResult WriteRecordSheets(MarkupWriter &out, DataAccess &da, const RecordSheetsJob &job,
                                     const AppContext &ctx, QString *error = nullptr);

// The sheets converted into job.target (kind 成绩记录表, the default template) and opened. The
// caller has readied the target.
RecordSheetsResult MakeRecordSheets(DocBridge &bridge, AppContext &ctx, DataAccess &da, const RecordSheetsJob &job,
                                    QString *error = nullptr);

// The standing records of the group's record kinds in the event, as "name:value" joined by
// "，" ("" when the group has no kinds or the event no records). A kind that follows the meet
// shows instead the best mark of this meet that beats it, among the marks of groups of that
// kind flagged with its code or with the code of a kind listed after it. tf is the event's
// kind ("径赛", "田赛"); with the event's own rule it decides which mark is better. nullopt when
// the meet cannot be read.
std::optional<QString> GetRecordLine(DataAccess &da, const QString &tf, int gID, int eventID);
