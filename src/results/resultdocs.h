// What result entry's document buttons work out without a screen: the print mark of a single
// announcement, the heats the combined print hands to the sheets chooser, the Word
// announcement's target and markup, the Excel export's job, and the following round's start
// list and record sheets. The writers themselves (print preview, converter, spreadsheet) belong
// to the documents subsystem and come in through the results window context's hooks.
//
// Every target named from a group, event, unit or round text is one plain file name in the
// export folder (the archive folder's rule), so no text of the meet can reach another folder.
#pragma once
#include "documents/gridprint.h"
#include "meetdb/rules/roundkey.h"
#include "results/heatsheet.h"
#include "results/sheetchooser.h"

#include <QList>
#include <QString>
#include <optional>

class DataAccess;
class MarkupWriter;

// 单独打印: every heat's print mark cleared and the shown heat (100 for the all-heats view)
// marked 1, in one batch.
bool markShownHeatForPrint(DataAccess &da, const RoundKey &round, int sgID, QString *error = nullptr);

// 组合打印: the heats result entry shows, given to the chooser as choosable (no state is
// written): the heat itself, or for the all-heats view (100) every heat of the round.
QList<SheetHeat> shownHeatsForChooser(const RoundKey &round, int sgID, const QList<int> &heatsOfRound);

// The event-round text of a round list entry: what follows its first ".", trimmed, double blanks
// made single ("甲组 男子 100米 预赛").
QString eventRoundText(const QString &listText);

// "<outPath>/成绩公告 <event-round> <heat>.DOCX".
QString announcementDocTarget(const QString &outPath, const QString &eventRound, const QString &heatText);
// The Word announcement of one heat: the root (成绩册 and the paper's attributes), the chapter
// 成绩公告 and the heat's block; the caller finishes the document. False when the heat cannot be
// read (the caller then gives the document up).
bool writeAnnouncementDoc(MarkupWriter &out, DataAccess &da, qint64 gerID, int sgID, const QString &paper,
                          const QString &meetName, int bibDigits, QString *error = nullptr);

// The Excel export of the shown heat, or of the whole round for the all-heats view: the target
// "<appPath>/导出的文件/成绩信息  <event-round> <heat>.XLSX", the title, and the round and heat
// as numbers the writer binds (sgID 0: every heat of the round).
struct ResultXlsxJob {
    QString target;
    QString title;
    qint64 gerID = 0;
    int sgID = 0;
    bool operator==(const ResultXlsxJob &) const = default;
};
ResultXlsxJob resultXlsxJob(const QString &appPath, const QString &eventRound, const QString &heatText, qint64 gerID,
                            int sgID);

// The following round's start list: its title (group, sex, event and round joined by blanks),
// its time text (the unit and start, or "未安排") and its rows in heat and lane order, each
// with the result the athlete has in the rows result entry shows ("" when not there).
struct NextRoundList {
    QString title;
    QString timeText;
    QList<NextRoundEntry> entries;
    int timeID = 0;
};
std::optional<NextRoundList> readNextRoundList(DataAccess &da, const RoundKey &next, const QList<HeatRow> &shown,
                                               int bibDigits, QString *error = nullptr);
// The margin the printers take: the spinner's tenths of a centimetre × 66.7.
double announcementMarginTwips(int tenths);

// "<outPath>/记录表  <timeID>.<round title>.DOCX", the round part one plain file name.
QString nextRoundRecordSheetTarget(const QString &outPath, int timeID, const QString &roundTitle);

// ---- The announcement print settings frame ----

// "有得分的" may be chosen only for a final shown in one heat (of a one-heat final) or as "综合".
bool pointsRowsAllowed(const RoundKey &round, int sgID, int heatCount);
// The rows option shown: a saved "有得分的" shows as "有信息的" where it is not allowed (the
// saved choice comes back where it is).
int shownPrintRows(int saved, bool pointsAllowed);
// The margin spinner's tenths of a centimetre as centimetres with one decimal ("0.8").
QString marginCentimetres(int tenths);
// The paper code of the announcements' paper index: 0 "A4", else "B5".
QString announcementPaperCode(int paper);

// ---- The following round's record sheets ----

// What the record-sheet writer is given for the following round: Print/FZNext's paper (index 0
// A4, 1 B5, 2 16K) and copies, and Print/SQTable's long-jump wind and carried-marks flags.
RecordSheetsJob nextRoundRecordSheetsJob(const QString &target, int paperIndex, int copies, bool longJumpWind,
                                         bool carry);

// ---- The instruction videos of result entry (imgV's menu) ----

struct ResultEntryVideo {
    QString caption;   // the menu item
    QString file;      // in the program folder's Help folder, without ".mp4"
    int width = 0;     // the size the video is made for
    int height = 0;
};
// The menu's title item, then the five videos.
inline const QString ResultEntryVideoMenuTitle = QStringLiteral("选择视频：");
QList<ResultEntryVideo> resultEntryVideos();
