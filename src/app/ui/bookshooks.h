// Where the shell binds the hooks that the windows below the books leave for them. Result
// entry, the sheets chooser and the heat window cannot include the books (they sit below them),
// so their contexts carry hooks for the books' documents and windows; here each is bound to the
// books' function that takes the hook's job as it is. A hook left empty keeps its control hidden.
#pragma once

struct BooksWindowContext;
struct ResultsWindowContext;
struct SchedulingWindowContext;

// Binds the books' hooks of the scheduling and result windows before they are registered.
void bindBooksHooks(const BooksWindowContext &books, SchedulingWindowContext &scheduling, ResultsWindowContext &results);
