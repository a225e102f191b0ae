// The upgrade steps from the staff tables (190102) to the last layout that records a stamp
// (20250219). Each is a routine of the step table (upgradesteps.h) and follows its rules: every
// change probes the live schema or the rows first, a change that fails is counted and the step
// goes on.
#pragma once
#include "meetdb/upgradesteps.h"

// Staff tables (only for a meet some early program left at exactly 190101 without them), or
// else team full names, certificate settings moved into tb_Award and the order-book chapters
// rebuilt. Reads the staff files of ctx.AppPath's DAT folder.
StepResult UpDB190102(UpgradeContext &ctx);
// Heat start times and column sizes; rebuilds tb_Ath, so relations are suspended.
StepResult UpDB20201016(UpgradeContext &ctx);
// The catalogue remarks become 30 wide (relations suspended; safe to repeat) ...
StepResult UpDB20210201Schema(UpgradeContext &ctx);
// ... then the race walks are renumbered (relations carry the ids along), timing by hand goes
// and the 2021 standards and remarks are written. Safe to repeat.
StepResult UpDB20210201(UpgradeContext &ctx);
// Entry limits as text, team-event flags, team letters, relay sizes, lane orders (relations
// suspended: tb_Event is rebuilt).
StepResult UpDB20210302(UpgradeContext &ctx);
// Entry limits of team events that are not in the teams-total form are cleared.
StepResult UpDB20210303(UpgradeContext &ctx);

// Heat, result, unit, team and group columns and default settings rows (relations suspended).
StepResult UpDB20220109(UpgradeContext &ctx);
// Name widths, default lane orders, the certificate printing row (relations suspended).
StepResult UpDB20230910(UpgradeContext &ctx);
// Team officials, new columns and the relation of the record statistics (relations suspended;
// safe to repeat) ...
StepResult UpDB20250219Schema(UpgradeContext &ctx);
// ... then lane orders, sign-up rows, record-category ids (the referring rows follow through
// their relations), official grades, the 2025 standards and timing modes.
StepResult UpDB20250219(UpgradeContext &ctx);
// The 2025 standards and timing modes alone: what must be written again after the 2014
// standards have been made up at a later open.
StepResult UpDB20250219Standards(UpgradeContext &ctx);

// Shared by the steps that write grade standards: whether a standard event (BZ = 1) of that
// number and name exists, and the writing of threshold fields into one tb_evDJ row ("-" empties
// the column, a value sets it, an empty field leaves it; fields in the order of columns).
bool standardEventExists(UpgradeContext &ctx, int evID, const QString &event);
void writeGradeThresholds(UpgradeContext &ctx, int evID, const QString &mode, const QStringList &columns,
                          const QStringList &fields);
