// Three chapters of the order book that print what the operators typed into the officials
// editor and the schedule-lines editor: the officials by class (组委会、工作机构、仲裁裁判等),
// the opening and closing ceremonies (开闭幕式), and the activities of each meet day with the
// daily timetable (活动日程、作息时间).
//
// Each writer reads everything it prints before it writes, so a query that fails leaves the
// document as it was. Like the other chapter writers they take the paper code of the book; these
// three chapters look the same on every paper.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;
class MarkupWriter;

// The classes of officials (tb_class.cID) and their section titles in the chapter.
constexpr int WorkerClassCount = 4;
QString workerClassTitle(int cID); // 组委会, 工作机构, 仲裁及评委, 裁判名单

// One printed row of a class: the post on the first row of a job (empty on its further rows),
// then five name cells. In class 0 the second cell holds the person's unit and post (depbus).
struct WorkerRow {
    int P = 0;         // running number of the row within its class, from 0
    QString depjob;    // "post:"; in class 1 the department padded in front of it
    QStringList cells; // always five
    int cID = 0;

    bool operator==(const WorkerRow &) const = default;
};

// The rows of one class: the class's persons (those whose level is a row of tb_JL) in job and
// person order, five to a row. A name of more than 10 bytes in code page 936 (the name, "(女)"
// for a woman, the level's mark) takes two cells; with only the fifth cell left it starts a
// further row. In class 0 every person has a row of their own. nullopt when the meet cannot be
// read, with why in *error.
std::optional<QList<WorkerRow>> BuildWorkerTable(DataAccess &da, int cID, QString *error = nullptr);

// The officials: one untitled chapter per class with persons. Class 2 prints each post as a
// heading over a table of its names; the others print their section title over one table of
// posts and names. False (and nothing written) when the meet cannot be read.
bool WriteWorkerChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error = nullptr);
// The numbered programme of the opening ceremony (tb_wrd ID 0) and of the closing one (ID 1);
// a line with neither time nor content is left out. Nothing when no line is left.
bool WriteCeremonyChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error = nullptr);
// The activities of the meet days (tb_wr rows from ID 3, the day's date over its lines) and the
// daily timetable (ID 2). Nothing when neither has a line.
bool WriteDailyChapter(MarkupWriter &out, DataAccess &da, const QString &paper, QString *error = nullptr);
