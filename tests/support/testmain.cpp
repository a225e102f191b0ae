// Shared main() of every test binary: a GUI application so that widget tests can run
// offscreen, and GoogleTest on top.
#include "platform/resources.h"
#include "support/casedeadline.h"
#include "support/sharedoffice.h"
#include "support/testchild.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // No test touches the user's home: configuration, cache and data folders (and Qt's own
    // state files, such as the file dialog's) go to a folder of this run.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.path() + QStringLiteral("/cache")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    // Started as the keeper of the office program its tests share, or by the build's last test
    // of this binary to end that program (support/sharedoffice.h): no tests, no windows.
    if (const QString folder = requestedOfficeKeeper(); !folder.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runOfficeKeeper(folder);
    }
    if (officeStopRequested()) {
        QCoreApplication app(argc, argv);
        return stopOfficeKeeper();
    }
    // The embedded web pages draw through shared GL contexts, set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    initMeetResources();
    // Started by one of its own tests as a child process: that child's work, not the tests.
    if (const std::function<int()> *child = requestedTestChild())
        return (*child)();
    testing::InitGoogleTest(&argc, argv);
    installCaseDeadline(testing::UnitTest::GetInstance()->listeners());
    const int failed = RUN_ALL_TESTS();
    // ctest counts a run whose every case was skipped (an office program or a tool missing) as
    // skipped, and only such a run: one case skipped among others that passed leaves the run
    // passed, and a failure stays a failure.
    const testing::UnitTest &run = *testing::UnitTest::GetInstance();
    if (failed == 0 && run.successful_test_count() == 0 && run.skipped_test_count() > 0)
        printf("[ ALL SKIPPED ] every case of this run was skipped\n");
    return failed;
}
