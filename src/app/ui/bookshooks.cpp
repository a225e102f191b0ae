#include "app/ui/bookshooks.h"

#include "books/ui/bookswindows.h"
#include "books/ui/resultxlsxhook.h"
#include "results/ui/resultswindows.h"
#include "scheduling/ui/schedulingwindows.h"

void bindBooksHooks(const BooksWindowContext &books, SchedulingWindowContext &scheduling, ResultsWindowContext &results)
{
    // One binding per hook, each to the books' function for its job, with the books' bridge
    // and meet. Still empty, their controls hidden: the heat window's record sheets
    // (scheduling.makeRecordSheets); result entry's certificate designer
    // (results.certificateDesigner); the record sheets, timing cards and announcements of the
    // sheets chooser and result entry (results.makeRecordSheets, results.makeTimingCards,
    // results.printResultTable).
    Q_UNUSED(scheduling);
    results.exportResultXlsx = resultXlsxHook(books, results.meetData);
}
