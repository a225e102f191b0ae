// A test binary as a child process of one of its own tests: for what only another process can
// show, such as a program killed in the middle of its work. The test starts its own binary with
// the name of a registered child; main() then runs that child in place of the tests.
#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <functional>

class QProcess;

// Registers a child under its name (a static object of the test file).
class TestChild {
public:
    TestChild(const char *name, std::function<int()> main);
};

// The child that this process was started as, or nullptr when it runs the tests.
const std::function<int()> *requestedTestChild();

// Starts this binary as the named child, with the given environment values added.
void startTestChild(QProcess &process, const QString &name, const QProcessEnvironment &extra = {});
