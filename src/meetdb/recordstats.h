// The records set at the meet (tb_recordTJ), rebuilt from the record marks that result entry
// leaves on the results (tb_Result.isJL = a category's code). A marked result gives a row for
// its own category and one for every earlier category (smaller reID) that its group may
// break and whose running record it beats; categories whose record moves during the meet
// (jsRef = 1) take the beating result as the record that later results must beat.
//
// The close-out, the statistics and the publishing of team totals call it before they read
// tb_recordTJ. It is derived data: every call replaces the table and recomputes the running
// records (tb_recordlist.tmp_JL) from the standing ones, so two calls give the same table.
#pragma once
#include <QString>

class DataAccess;

// Rebuilds tb_recordTJ and the running records in one transaction; false (and nothing
// changed) when a statement fails, with the reason in *error.
bool BuildRecordStats(DataAccess &da, QString *error);
// As above; the reason of a failure is in the log and da.lastError().
bool BuildRecordStats(DataAccess &da);
