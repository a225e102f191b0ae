// The judges' record sheets and the hand-timing cards as the books serve them to the windows
// below them: the heat window's "导出Word成绩记录表" (SchedulingWindowContext::makeRecordSheets),
// and the sheets chooser's and result entry's record sheets and timing cards
// (ResultsWindowContext::makeRecordSheets, makeTimingCards). Each hook takes its job as it is:
// the window has marked the heats (or names the round) and readied the record sheets' target.
#pragma once
#include <QString>
#include <functional>

class DataAccess;
class QWidget;
struct BooksWindowContext;
struct RecordSheetsJob;
struct TimingCardsJob;

// meet: the meet the sheets and cards are read from (null: the open meet of the books' context).
// A meet that cannot be read, and a job that finds nothing to print, are told in a box.

// The record sheets of the heats marked for print, written to the job's target and opened.
std::function<void(QWidget *parent, const RecordSheetsJob &job)> recordSheetsHook(const BooksWindowContext &books,
                                                                                 DataAccess *meet = nullptr);
// The same for the heat window, which gives the job's parts one by one (never a page per table).
std::function<void(QWidget *parent, const QString &paper, const QString &target, int copies, bool longJumpWind, bool carry)>
heatWindowRecordSheetsHook(const BooksWindowContext &books, DataAccess *meet = nullptr);
// The timing cards of the job's round, or of the heats marked for print when it names none.
std::function<void(QWidget *parent, const TimingCardsJob &job)> timingCardsHook(const BooksWindowContext &books,
                                                                               DataAccess *meet = nullptr);
