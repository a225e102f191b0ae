// The upgrade steps of the layouts from 2009 to 2018, each named by the stamp it records. They
// run in the driver's table (upgradesteps.cpp) after the baseline. A step that must rebuild a
// table others refer to and also move keys that relations carry along comes in two parts of
// one stamp: the schema part (relations suspended, no stamp) and the data part (relations on,
// records the stamp).
#pragma once
#include "meetdb/upgradesteps.h"

// Widths of the athletes' birth date and number and of the units' bib range.
StepResult UpDB090414(UpgradeContext &ctx);
// The order book loses its page columns and gains chapters 12 to 15.
StepResult UpDB090901(UpgradeContext &ctx);
// Combined events move from 190-199/290-299 into 410-419/510-519; their legacy sub-event rounds
// (round 8) take the combined event's number; the sub-events get their names and coefficients.
StepResult UpDB100423Schema(UpgradeContext &ctx);
StepResult UpDB100423(UpgradeContext &ctx);
// Identity card and photo of the athletes, tb_Sign.SR and tb_Team.WebSign.
StepResult UpDB101018(UpgradeContext &ctx);
// The athlete-card and certificate layouts are reset to the built-in ones.
StepResult UpDB140224(UpgradeContext &ctx);
// The 2014 grade standards, with the catalogue of the old layout shifted to make room for the
// new hurdle and steeplechase events. Refused (both parts) while the catalogue holds a track
// event numbered above 45, which the shift would push into the field events.
StepResult UpDB140228Schema(UpgradeContext &ctx);
StepResult UpDB140228(UpgradeContext &ctx);
// Relay leg orders get their team placeholder column; result rows get their defaults.
StepResult UpDB180901(UpgradeContext &ctx);

