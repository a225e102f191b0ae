// The program's compiled-in resources live in the static library; the linker keeps them
// only when someone asks, so main() and the tests call this once.
#pragma once
void initMeetResources();
