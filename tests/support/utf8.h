// Chinese texts in tests are written as UTF-8 literals.
#pragma once
#include <QString>

inline QString u(const char *text)
{
    return QString::fromUtf8(text);
}
