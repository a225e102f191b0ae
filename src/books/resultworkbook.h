// The results as one flat Excel table (成绩信息): from result entry for the heat or round it
// shows, from the results book for a day. One row per result, a relay team's row split into its
// runners; the optional columns (bib, wind, sub-event points, identity and student numbers,
// coach) only where the meet has something for them.
#pragma once
#include <QList>
#include <QString>

class DataAccess;
class DocBridge;
struct AppContext;

// Which results: the rounds held in some competition units (a day of the results book; no
// units: every round), or one round with one heat of it (0: every heat). Numbers only: the
// writer binds them into its statements.
struct ResultXlsxSelection {
    QList<int> units;
    qint64 gerID = 0; // a round: gID × 1000000 + eventID × 100 + roundID; 0: by units
    int sgID = 0;

    static ResultXlsxSelection ofUnits(const QList<int> &units) { return {units, 0, 0}; }
    static ResultXlsxSelection ofRound(qint64 gerID, int sgID) { return {{}, gerID, sgID}; }
};

// Whether a title orders each round's rows by heat place ("… 2组": it ends in a digit and
// "组") rather than by overall place.
bool titleOrdersByHeatPlace(const QString &title);

// Writes the workbook and converts it into target (kind "X"), which then opens. The caller has
// readied the target. title: the sheet's title line ("" none). False when the meet cannot be
// read (why in *error) or the conversion failed (the bridge has said why; *error empty).
bool ExportResultXlsx(DocBridge &bridge, AppContext &ctx, DataAccess &da, const QString &target, const QString &title,
                      const ResultXlsxSelection &selection, QString *error = nullptr);
