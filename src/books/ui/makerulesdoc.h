// The main menu's item that writes the competition rules document (MakeRulesDoc): no window of
// its own, the document written for the open meet, converted and opened.
#pragma once
#include "platform/workwindows.h"

struct BooksWindowContext;

// The menu's action: the document through the context's bridge (null: a bridge of the
// program's own, kept for the messages it shows after the action has returned); a failure the
// bridge has not told is shown in a box.
MenuAction makeRulesDocAction(const BooksWindowContext &context);
