// Files of the source tree that tests compare with (expected outputs kept beside the tests).
#pragma once
#include <QString>

// The path of a file given relative to the top of the source tree.
QString sourceTreePath(const QString &relative);
// The UTF-8 text of a file (a kept case's input or expected output); a file that cannot be
// read fails the current test and gives "".
QString readTestFile(const QString &path);
