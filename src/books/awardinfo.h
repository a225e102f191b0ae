// The award ceremony information (颁奖信息): how many records were broken and grades reached at
// the meet, and for every group the team rankings of the three team-total views (团体, 男子,
// 女子), from the lowest honoured place up to first, the way the presenters read them out.
// The rankings are the team totals of the last statistics pass (the same tables the statistics
// window shows), so the document says what the window says.
#pragma once
#include <QString>

class DataAccess;
class DocBridge;
class MarkupWriter;
class StatsEngine;
struct AppContext;

// The places a ceremony can honour.
inline constexpr int AwardInfoMostPlaces = 20;

// "第" + numeral + "名" for places 1 … 20 (第三名); "" for any other place.
QString awardPlaceText(int place);

// The document: the record and grade lines, then per group and view a heading and a table from
// place `places` up to first (tied teams each on their own line; the team's full name where it
// has one of its own). False (why in *error) when a count or a table cannot be read.
bool writeAwardInfo(MarkupWriter &out, const StatsEngine &engine, int places, QString *error = nullptr);

// "<OutPath>/颁奖信息.DOCX".
QString awardInfoTarget(const AppContext &ctx);

// Writes the document for places 1 … places and has the converter make and open it. False when
// the target could not be readied or the conversion failed (the bridge has told why), or when
// the markup could not be written (why in *error).
bool MakeAwardInfo(AppContext &ctx, DocBridge &bridge, const StatsEngine &engine, int places, QString *error = nullptr);
