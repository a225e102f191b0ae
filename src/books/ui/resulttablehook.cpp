/*
 * Passes a result table job to PrintResultTable; the books' context is copied into the hook, while
 * the open meet and the clock are asked for at each call, and the parent window is not used.
 */
#include "books/ui/resulttablehook.h"

#include "books/resultprint.h"
#include "books/ui/bookswindows.h"
#include "results/sheetchooser.h"

std::function<void(QWidget *parent, const ResultTableJob &job)> resultTableHook(const BooksWindowContext &books,
                                                                                DataAccess *meet)
{
    return [books, meet](QWidget *, const ResultTableJob &job) {
        DataAccess *da = meet ? meet : books.meetData();
        if (!books.ctx || !da)
            return;
        PrintResultTable(*da, *books.ctx, job.rows, job.paper, job.margin, job.gcID, job.copies, books.currentTime());
    };
}
