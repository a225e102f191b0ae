/*
 * Checks that the platform layer finds, names and ends helper programs, opens documents and
 * removes files. The closing rules run first against a fake table, which hands out a prepared
 * child list and records the pids it is asked to end, while MsgBoxHook collects the warnings. The
 * listing is then read from a made-up proc tree in a temporary folder. A last process test uses
 * live sleep programs, so it needs that command and a readable system process table.
 */
#include "platform/processes.h"
#include "support/msgboxhook.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

class FakeTable : public ProcessTable {
public:
    std::optional<QList<ProcessEntry>> children;
    QList<qint64> ended;

    std::optional<QList<ProcessEntry>> childProcesses() const override { return children; }
    // Records the pid and reports success without signalling, so invented pids such as 11 can't
    // hit a real process.
    bool terminate(qint64 pid) override
    {
        ended.append(pid);
        return true;
    }
};

// Creates missing parent folders first, since each pid has its own. The ASSERT macros need a void
// function and leave only this helper, not the calling test.
void writeProcFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(content), content.size());
}

} // namespace

TEST(Processes, NamesMatchTheEndOfTheProgramName)
{
    // A trailing .EXE and letter case don't count, and the name must end the program's name:
    // ms-excel ends in excel, excelsior merely begins with it. An empty name must match nothing,
    // although every text ends with the empty one.
    struct Case { const char *program, *name; bool match; } cases[] = {
        {"EXCEL.EXE", "Excel", true}, {"excel", "Excel", true},       {"ms-excel", "Excel", true},
        {"excelsior", "Excel", false}, {"soffice.bin", "Excel", false}, {"WINWORD.EXE", "Winword", true},
        {"meetconv", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(processNameMatches(QString::fromUtf8(c.program), QString::fromUtf8(c.name)), c.match) << c.program;
}

TEST(Processes, CloseProcessesWarnsOnceAndEndsEveryMatch)
{
    FakeTable table;
    // Pids 11 and 13 match and 12 does not, so two programs are ended behind a single warning.
    table.children = QList<ProcessEntry>{{11, "excel"}, {12, "meetconv"}, {13, "EXCEL.EXE"}};
    MsgBoxHook boxes;
    EXPECT_TRUE(CloseProcesses(table, QStringLiteral("Excel"), true));
    EXPECT_EQ(table.ended, QList<qint64>({11, 13}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown().first().prompt,
              QStringLiteral("请关闭已打开的 Excel 软件！\r\n\r\n以防止您正在编辑的 Excel 文档信息丢失。\r\n\r\n"
                             "关闭 Excel 软件后，请点击“确定”按钮继续。"));
    EXPECT_EQ(boxes.shown().first().style, MsgInformation);
    EXPECT_EQ(boxes.shown().first().title, QStringLiteral("提示"));
}

TEST(Processes, CloseProcessesWithNothingToEndOrNoListShowsNothing)
{
    MsgBoxHook boxes;
    FakeTable table;
    table.children = QList<ProcessEntry>{{12, "meetconv"}};
    EXPECT_TRUE(CloseProcesses(table, QStringLiteral("Excel"), true));
    // No list at all differs from a list without matches: the first gives false, the second true,
    // and neither shows a box.
    table.children.reset();
    EXPECT_FALSE(CloseProcesses(table, QStringLiteral("Excel"), true));
    EXPECT_TRUE(table.ended.isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST(Processes, ProcTableListsOnlyChildrenOfTheGivenProcess)
{
    QTemporaryDir proc;
    const qint64 me = 4242;
    // The program name itself holds a space and brackets, so the parent pid 4242 is found only by
    // counting from the last closing bracket.
    writeProcFile(proc.path() + "/100/stat", "100 (conv (x)) S 4242 100 100 0 -1");
    // The explicit length keeps the arguments after the first zero byte; without it QByteArray
    // would stop there.
    writeProcFile(proc.path() + "/100/cmdline", QByteArray("/opt/app/meetconv\0--in\0a.xml\0", 30));
    writeProcFile(proc.path() + "/101/stat", "101 (excel) S 1 101 101 0 -1");      // the user's own program
    writeProcFile(proc.path() + "/101/cmdline", QByteArray("/usr/bin/excel\0", 15));
    // With no command line the name must come from the brackets in stat.
    writeProcFile(proc.path() + "/102/stat", "102 (kworker) S 4242 0 0 0 -1");      // no command line
    writeProcFile(proc.path() + "/103/stat", "garbage");
    writeProcFile(proc.path() + "/self/stat", "4242 (me) S 1 1 1 0 -1");

    ProcProcessTable table(proc.path(), me);
    const auto children = table.childProcesses();
    ASSERT_TRUE(children.has_value());
    ASSERT_EQ(children->size(), 2);
    EXPECT_EQ(children->at(0).pid, 100);
    EXPECT_EQ(children->at(0).program, QStringLiteral("meetconv"));
    EXPECT_EQ(children->at(1).pid, 102);
    EXPECT_EQ(children->at(1).program, QStringLiteral("kworker"));
    EXPECT_FALSE(ProcProcessTable(proc.path() + "/missing", me).childProcesses().has_value());
}

TEST(Processes, EndsARealChildButNotOtherPrograms)
{
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted());
    ProcProcessTable table;
    EXPECT_TRUE(CloseProcesses(table, QStringLiteral("cat"), false));
    EXPECT_EQ(child.state(), QProcess::Running);
    EXPECT_TRUE(CloseProcesses(table, QStringLiteral("sleep"), false));
    // Ten seconds is well short of the sixty the child sleeps, so it can't pass by ending on its
    // own.
    EXPECT_TRUE(child.waitForFinished(10000));
    // QProcess reports CrashExit on Unix when a signal ended the program.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // A program started on its own is no child of ours: it is left running.
    qint64 detached = 0;
    ASSERT_TRUE(QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("60")}, QString(), &detached));
    EXPECT_TRUE(CloseProcesses(table, QStringLiteral("sleep"), false));
    // The call answers true for a pid that is no child, yet the process must still exist
    // afterwards.
    EXPECT_TRUE(table.terminate(detached));
    // Signal 0 delivers nothing and only tests whether the pid exists.
    EXPECT_EQ(::kill(static_cast<pid_t>(detached), 0), 0);
    // Clears up the detached program, which would otherwise outlive the test.
    ASSERT_EQ(::kill(static_cast<pid_t>(detached), SIGKILL), 0);
}

TEST(Processes, OpenDocumentFallsBackToTheFolder)
{
    QList<QUrl> asked;
    // Captured by reference, so changing it later makes the same opener refuse.
    bool accept = true;
    const UrlOpener opener = [&](const QUrl &url) {
        asked.append(url);
        return accept;
    };
    EXPECT_TRUE(OpenDocument(QStringLiteral("/data/成绩/公告.docx"), opener));
    EXPECT_EQ(asked, QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/data/成绩/公告.docx"))}));

    asked.clear();
    accept = false;
    EXPECT_FALSE(OpenDocument(QStringLiteral("/data/成绩/公告.docx"), opener));
    // The file is tried first, then its folder; the result stays false because the opener refused
    // both.
    EXPECT_EQ(asked, QList<QUrl>({QUrl::fromLocalFile(QStringLiteral("/data/成绩/公告.docx")),
                                  QUrl::fromLocalFile(QStringLiteral("/data/成绩"))}));
    // An empty path must fail before the opener is asked.
    asked.clear();
    EXPECT_FALSE(OpenDocument(QString(), opener));
    EXPECT_TRUE(asked.isEmpty());
}

TEST(Processes, KillFileQuietRemovesAndIgnoresEmptyPaths)
{
    QTemporaryDir dir;
    writeProcFile(dir.path() + "/x.tmp", "x");
    KillFileQuiet(QString());
    KillFileQuiet(dir.path() + "/x.tmp");
    EXPECT_FALSE(QFile::exists(dir.path() + "/x.tmp"));
}
