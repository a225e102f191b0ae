#include "app/ui/bookshooks.h"

#include "books/ui/awarddesignhook.h"
#include "books/ui/bookswindows.h"
#include "books/ui/resulttablehook.h"
#include "books/ui/resultxlsxhook.h"
#include "books/ui/sheethooks.h"
#include "results/ui/resultswindows.h"
#include "scheduling/ui/schedulingwindows.h"

void bindBooksHooks(const BooksWindowContext &books, SchedulingWindowContext &scheduling, ResultsWindowContext &results)
{
    // One binding per hook, each to the books' function for its job, with the books' bridge
    // and meet (the meet the result windows are given, else the open one).
    results.exportResultXlsx = resultXlsxHook(books, results.meetData);
    results.printResultTable = resultTableHook(books, results.meetData);
    scheduling.makeRecordSheets = heatWindowRecordSheetsHook(books, results.meetData);
    results.makeRecordSheets = recordSheetsHook(books, results.meetData);
    results.makeTimingCards = timingCardsHook(books, results.meetData);
    results.certificateDesigner = certificateDesignerHook(books, results.meetData);
}
