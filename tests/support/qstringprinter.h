// Texts in a failed expectation as text, not as a list of UTF-16 units.
#pragma once
#include <QString>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
