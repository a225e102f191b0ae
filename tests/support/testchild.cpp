/*
 * Keeps a table of functions by name, and starts the running binary again with one of the names in
 * an environment variable, where the new process looks it up.
 */
#include "support/testchild.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcess>

namespace {

const char *const kTestChildVariable = "MEET_TEST_CHILD";

// Built on first use, so that static TestChild objects of other source files can register before
// main() in whatever order they are initialized.
QHash<QString, std::function<int()>> &testChildren()
{
    static QHash<QString, std::function<int()>> children;
    return children;
}

} // namespace

TestChild::TestChild(const char *name, std::function<int()> main)
{
    testChildren().insert(QString::fromUtf8(name), std::move(main));
}

const std::function<int()> *requestedTestChild()
{
    const QString name = qEnvironmentVariable(kTestChildVariable);
    if (name.isEmpty())
        return nullptr;
    const auto it = testChildren().constFind(name);
    return it == testChildren().constEnd() ? nullptr : &it.value();
}

void startTestChild(QProcess &process, const QString &name, const QProcessEnvironment &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    // Inserted after extra, so that extra cannot replace the child's name.
    env.insert(QString::fromLatin1(kTestChildVariable), name);
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QCoreApplication::applicationFilePath(), {});
}
