// The records chapter: the standing records of every record category, grouped by sex, as the
// order book prints them and the records window exports them on their own.
#pragma once
#include <QString>

class DataAccess;
class DocBridge;
class MarkupWriter;
struct AppContext;

// Writes one chapter per category that holds a standing record with a result: under the
// category's name, for 男子, 女子 and 混合 in turn, a heading paragraph and a table of the
// records (a record's remark on a row of its own). paper "A4" sets the wider columns. Writes
// nothing when there is nothing to list; false (and nothing written) when the meet cannot be
// read, with the reason in *error.
bool WriteRecordChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error = nullptr);

// Where the records table goes: 秩序册/<meet name>-纪录表.DOCX in the program folder, the meet
// name made one safe file name (it comes from the database, which a restore can fill with
// anything).
QString recordTableTarget(const AppContext &ctx);

// The records table as a Word document, opened when done. False when the target could not be
// readied or the conversion failed (the bridge has said why) or when the markup could not be
// written (*error says why).
bool ExportRecordTable(AppContext &ctx, DocBridge &bridge, DataAccess &da, QString *error = nullptr);
