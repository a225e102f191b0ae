// The heats and lanes of the scheduled rounds as an Excel table (分组表), as electronic timing
// systems take them in: one row per athlete in a heat, by unit and position in the unit, with a
// running number of the track heats when every round is exported. The order-book window's
// "导出Excel分组表" writes it for the whole meet (OutExcelFZ).
#pragma once
#include <QString>

class DataAccess;
class DocBridge;
struct AppContext;

enum class HeatXlsxResult {
    Written, // converted into the target (which then opens)
    NoHeats, // no scheduled round has a heat with anybody in it: no file
    Failed,  // the meet could not be read (why in *error) or the conversion failed (the bridge
             // has said why; *error empty)
};

// Writes the heats of one round (roundKey gID × 1000000 + eventID × 100 + roundID) or of every
// scheduled round (roundKey 0) and converts them into target (kind "X"). title: the sheet's
// title line ("" none). The caller has readied the target.
HeatXlsxResult ExportHeatXlsx(DocBridge &bridge, AppContext &ctx, DataAccess &da, const QString &target, qint64 roundKey,
                              const QString &title, QString *error = nullptr);

// "<OutPath>/分组表.XLSX" (the program folder's export folder).
QString heatXlsxTarget(const AppContext &ctx);

// The order-book window's button: the target readied (a target held by another program is
// refused with the bridge's message), then every scheduled round's heats exported under the
// title "分组表". A meet without heats and a read failure are told in a box. True when written.
bool OutExcelFZ(AppContext &ctx, DocBridge &bridge, DataAccess &da);
