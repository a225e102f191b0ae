// The result announcements on the print preview as the books serve them: the hook the shell
// puts into the result windows' context (ResultsWindowContext::printResultTable), used by result
// entry's single print and by the sheets chooser.
#pragma once
#include <functional>

class DataAccess;
class QWidget;
struct BooksWindowContext;
struct ResultTableJob;

// The job taken as it is (the caller has marked the heats in tb_SG.PS and set the session's
// print tag): the announcements laid out on the program's preview, which then shows, with the
// books' clock in the footer. meet: the meet read (null: the open meet of the books' context);
// without a meet nothing happens.
std::function<void(QWidget *parent, const ResultTableJob &job)> resultTableHook(const BooksWindowContext &books,
                                                                                DataAccess *meet = nullptr);
