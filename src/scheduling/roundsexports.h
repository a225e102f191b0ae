// The two documents of the rounds window (frmSC): the rounds table as a Word file, written from
// the window's grid as it shows, and the list of the entries of events that are not held for too
// few entries (取消名单) as an Excel file, one line per entry with the athlete's events that are.
#pragma once
#include "scheduling/roundsgrid.h"

#include <QList>
#include <QString>
#include <optional>

class DataAccess;
class DocBridge;
class GridModel;
class MarkupWriter;
struct AppContext;

// The rounds table: the header row of the numbers in two lines ("预\r\n组数" …) while the visible
// grid is written as a one-chapter document to OutPath/赛次设置表.Docx and opened; the header
// takes its own texts again. False when nothing was written (the bridge said why).
bool exportRoundsTable(AppContext &ctx, DocBridge &bridge, GridModel &grid);

// One line of the cancellation list.
struct CancelledEntry {
    QString group;
    QString sex;
    QString event;
    QString team;
    QString bib;
    QString name;      // the athlete, or a team entry's team letter
    QString remaining; // the athlete's events that are held, joined by "、"
    QString remark;
};

// The entries of the rows that are not held: event rows with entries and no heats in any round,
// combined-event rows with entries and no scoring places. In row order, each event's entries by
// unit and athlete. nullopt when the meet cannot be read (da.lastError()).
std::optional<QList<CancelledEntry>> cancelledEntries(DataAccess &da, const QList<RoundsRow> &rows, int bibDigits);

// The list as spreadsheet markup: the header lines, then one line per entry numbered from 1.
void writeCancelList(MarkupWriter &out, const QString &meetName, const QList<CancelledEntry> &entries);

// OutPath/取消名单—<meet>.XLSX, the meet's name made one safe file name as for its archive folder.
QString cancelListTarget(const AppContext &ctx);

// The whole export, opened when written. False when it stopped: *error says why, or is empty
// when the bridge has told the user itself (the target held, the conversion failed).
bool exportCancelList(AppContext &ctx, DocBridge &bridge, DataAccess &da, const QList<RoundsRow> &rows, QString *error);
