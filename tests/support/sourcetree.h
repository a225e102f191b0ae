// Files of the source tree that tests compare with (expected outputs kept beside the tests).
#pragma once
#include <QString>

// The path of a file given relative to the top of the source tree.
QString sourceTreePath(const QString &relative);
