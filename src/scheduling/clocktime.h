// Start times of rounds and competition units: "HH:MM" texts as the meet keeps them, and the
// minutes since midnight they stand for. Every reader and writer of a start goes through here,
// so that a start is never written outside its own day: a time that would fall before 00:00 or
// after 23:59 gives nothing, and the caller refuses the change with a box naming the round.
#pragma once
#include <QString>
#include <optional>

// The minutes of "HH:MM" ("8:30" and outer blanks are taken as well); nothing for an empty or
// unreadable text or a time outside 00:00–23:59.
std::optional<int> clockMinutes(const QString &text);

// "HH:MM" of minutes since midnight; nothing outside 0 … 1439.
std::optional<QString> clockText(int minutes);

// A start moved by minutes (negative: earlier); nothing when the start cannot be read or the
// moved time leaves its day.
std::optional<QString> movedClock(const QString &text, int minutes);
