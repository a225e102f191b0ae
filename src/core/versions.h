// Program versions and schema stamps read as numbers.
#pragma once
#include <QString>
#include <optional>

// The leading whole number of a text, sign allowed, as the old Val read settings values; no value
// when the text does not start with digits.
std::optional<qint64> leadingNumber(const QString &text);

// Compares two program versions ("major.minor.revision") part by part as numbers, a missing part
// counting as 0: "9.9.9" is older than "10.0.0", "2025.3.25" older than "2025.10.1". Negative
// when a is older, 0 when equal, positive when a is newer. The main window uses it too, to refuse
// its menu to a program older than the one that last opened the meet.
int compareVersions(const QString &a, const QString &b);

// A stamp as a number: its leading digits ("090323" gives 90323); 0 for no digits.
qint64 stampNumber(const QString &text);
