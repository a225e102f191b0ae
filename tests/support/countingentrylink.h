// Result entry as the officials' terminals' side sees it: the round, heat and list it shows
// (heat 2 of round 1110100 under "未编" unless a test says otherwise), its reloads counted and
// what it was told of the server indicator kept.
#pragma once
#include "results/resultentrylink.h"

class CountingEntryLink : public ResultEntryLink {
public:
    QString gerID() const override { return shownGerID; }
    int sgID() const override { return shownSgID; }
    QString optCJt() const override { return list; }
    void cpXZ_Change() override { ++reloads; }
    void setServerOnLine(bool on) override { serverOnLine = on; }
    void setServerIndicatorEnabled(bool enabled) override { indicatorEnabled = enabled; }
    void setWindowEnabled(bool) override {}

    QString shownGerID = QStringLiteral("1110100");
    int shownSgID = 2;
    QString list = QStringLiteral("未编");
    int reloads = 0;
    bool serverOnLine = false;
    bool indicatorEnabled = true;
};
