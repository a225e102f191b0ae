// What the results book window chooses before a book is made: the whole chapter list (the
// nine chapters of a new meet made when the list is empty), its order and ticks stored back,
// whether any final has finished, and the competition days with their units for the
// announcements at the end of the book.
#pragma once
#include "books/resultsbook.h"

#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// Every row of the results book's chapter list in list order (chP, then ID); when the list is
// empty its nine chapters are made first, with the team totals, the totals by sex, the records
// broken and the event placings ticked. nullopt and why when that fails.
std::optional<QList<ResultsBookChapter>> readResultsBookList(DataAccess &da, QString *error = nullptr);

// Stores the list as shown: the i-th row (from 1) gets chP i and its tick, matched by ID, all in
// one batch. The number of ticked rows, or nullopt and why when the write failed.
std::optional<int> SaveBookChapters(DataAccess &da, const QList<ResultsBookChapter> &shown, QString *error = nullptr);

// The finished finals: first heats of finals (round 6) and of combined-event totals (round 9),
// the heat 100 of an event run in one heat; nullopt and why when they cannot be counted.
std::optional<int> countFinishedFinals(DataAccess &da, QString *error = nullptr);

// A day of the meet with its competition units (in unit order); "全部" holds every unit.
struct ResultsBookDay {
    QString text;      // 2026年05月01日
    QList<int> units;
};
// The meet's days in date order and, when there is more than one, "全部" last.
std::optional<QList<ResultsBookDay>> readResultsBookDays(DataAccess &da, QString *error = nullptr);
