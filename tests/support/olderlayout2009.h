// The schema changes of the upgrade steps from 2009 to 2018 (and the later widening of the
// catalogue remarks they rely on), as entries of the older-layout builder (olderlayout.h).
#pragma once
#include "support/olderlayout.h"

LayoutChange bookPages090901LayoutChange();
LayoutChange combinedEvents100423LayoutChange();
LayoutChange identity101018LayoutChange();
LayoutChange grades140228LayoutChange();
LayoutChange results180901LayoutChange();
LayoutChange remarks20210201LayoutChange();
