// Result entry's Excel export (imgExcel) as the books serve it: the hook the shell puts into
// the result windows' context (ResultsWindowContext::exportResultXlsx).
#pragma once
#include <functional>

class DataAccess;
class QWidget;
struct BooksWindowContext;
struct ResultXlsxJob;

// The job taken as it is: the target readied (one held by another program is refused with the
// bridge's message), the round, or the one heat of it, exported under the job's title with the
// window disabled meanwhile; a meet that cannot be read is told in a box. True when written.
// meet: the meet the results are read from (null: the open meet of the books' context).
std::function<bool(QWidget *parent, const ResultXlsxJob &job)> resultXlsxHook(const BooksWindowContext &books,
                                                                               DataAccess *meet = nullptr);
