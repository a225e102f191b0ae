// Opens a heat in result entry's logic as the window does: the list filter, the unit and kind,
// the round found in that list by its key, then the heat loaded.
#pragma once
#include "results/resultentry.h"

#include "setup/subevents.h"
#include "support/msgboxhook.h"
#include "resultentrymeet.h"

#include <gtest/gtest.h>

inline void openHeat(ResultEntry &entry, int gcID, RoundKind kind, qint64 gerID, int sgID = 1,
                     ListFilter filter = ListFilter::Unfinished)
{
    entry.setFilter(filter);
    entry.chooseUnit(UnitItem{QString(), gcID});
    entry.chooseKind(kind);
    const auto items = entry.listRounds();
    ASSERT_TRUE(items);
    bool found = false;
    for (const RoundListItem &i : *items)
        if (i.gerID == gerID) {
            QString error;
            ASSERT_TRUE(entry.chooseRound(i, &error)) << error.toStdString();
            found = true;
        }
    ASSERT_TRUE(found) << gerID;
    const HeatLoad load = entry.loadHeat(sgID);
    ASSERT_TRUE(load.ok) << load.error.toStdString();
}

// The small result-entry meet with its typing rounds and sub-event names, and result entry's
// logic on it with its settings loaded; boxes are answered through the hook.
class TypingMeetTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(meet.isOpen());
        ResultEntryMeet::build(meet);
        OpenSubEventNames(&meet.da(), true);
        ResultEntryMeet::addTypingRounds(meet);
        ASSERT_TRUE(entry.loadSettings());
    }
    void TearDown() override { OpenSubEventNames(nullptr, false); }

    // Chooses the round in its unit's list and loads the heat.
    void open(int gcID, RoundKind kind, qint64 gerID, int sgID = 1, ListFilter filter = ListFilter::Unfinished)
    {
        openHeat(entry, gcID, kind, gerID, sgID, filter);
    }

    FixtureMeet meet;
    MsgBoxHook boxes;
    ResultEntry entry{meet.da(), meet.folder()};
};
