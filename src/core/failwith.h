// The way a routine that reports failure by return value also says why.
#pragma once
#include <QString>

// Stores the message where the caller asked for it and returns false.
inline bool failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}
