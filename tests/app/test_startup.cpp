/*
 * Runs the start-up sequence on made-up machines, each a temporary directory with its own program,
 * cache, desktop and system temp folders. A test changes some condition, starts, and then checks
 * whether the start went on, which box was shown and what became of the folders. Answers to
 * questions are queued in the message box hook beforehand, because the boxes come up inside the
 * call. The last group puts links and a blocking file into the program folder and compares an
 * outside folder before and after, to show that nothing is changed through a link.
 */
#include "app/startup.h"
#include "support/utf8.h"
#include "support/msgboxhook.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A machine of our own: program folder, cache, desktop and temp all inside one temp dir.
struct Machine {
    QTemporaryDir root;
    StartEnvironment env;

    // Gives a machine that starts without any box, so a test only has to spoil the one thing it is
    // about. The relative path decides where the program folder lies, which is what the temp and
    // desktop tests vary.
    explicit Machine(const QString &appRelative = u("soft/运动会"))
    {
        env.appPath = root.path() + "/" + appRelative;
        env.cacheFolder = root.path() + "/cache";
        // Differs from the bare folder name 桌面, so the desktop test with this path exercises the
        // configured folder and not that name.
        env.desktopFolder = root.path() + "/home/桌面x";
        env.systemTemp = root.path() + "/systmp";
        env.now = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
        env.serviceDomain = u("example.com");
        for (const QString &d : {env.appPath, env.cacheFolder, env.desktopFolder, env.systemTemp})
            QDir().mkpath(d);
        // These are the folders counted as a sign of a complete installation; without them a
        // normal start would be taken for a damaged upgrade.
        makeFixedFolders({"DAT", "GamesBackUp", "Help", "手工表格、常用文件"});
    }
    void makeFixedFolders(std::initializer_list<const char *> names)
    {
        for (const char *n : names)
            QDir().mkpath(env.appPath + "/" + u(n));
    }
    // The StartUp object dies when this returns. A test that needs the program to count as still
    // running must keep an object of its own, as SecondInstanceIsRefused does.
    bool start(AppContext &ctx) { StartUp s(env); return s.run(ctx); }
};

} // namespace

TEST(StartUp, NormalStartSetsPathsAndFolders)
{
    Machine m;
    // The sub-folder makes the old export folder non-empty, so its disappearance shows that the
    // removal takes the contents along.
    QDir().mkpath(m.env.appPath + "/OutFile/sub");
    MsgBoxHook hook;
    AppContext ctx;
    ASSERT_TRUE(m.start(ctx));
    EXPECT_TRUE(hook.shown().isEmpty());
    EXPECT_EQ(ctx.AppPath, m.env.appPath);
    EXPECT_EQ(ctx.MasterDbFile, m.env.appPath + u("/ZAZOzovTFDB.ZD"));
    EXPECT_EQ(ctx.OpenFlagFile, m.env.appPath + u("/TFDB.ZL"));
    EXPECT_EQ(ctx.OutPath, m.env.appPath + u("/导出的文件"));
    EXPECT_EQ(ctx.TempPath, m.env.appPath + u("/Temp"));
    EXPECT_FALSE(ctx.SoftVer.isEmpty());
    EXPECT_TRUE(ctx.Md5Obj && ctx.AesObj);
    for (const char *sub : {"GamesBackUp", "Temp", "秩序册", "成绩册", "秩序册用文件", "导出的文件"})
        EXPECT_TRUE(QDir(m.env.appPath + "/" + u(sub)).exists()) << sub;
    EXPECT_FALSE(QDir(m.env.appPath + "/OutFile").exists());
    EXPECT_EQ(ctx.CachePath, m.env.cacheFolder + "/" + hiddenCacheFolderName() + "/");
    // The trailing slash is cut off because QFileInfo takes the text after the last slash as the
    // name, and that would be empty.
    EXPECT_TRUE(QFileInfo(ctx.CachePath.chopped(1)).isHidden());
}

TEST(StartUp, SecondInstanceIsRefused)
{
    Machine m;
    MsgBoxHook hook;
    AppContext first, second;
    // Must stay alive until the second start has been tried, as it stands for the running program.
    StartUp running(m.env);
    ASSERT_TRUE(running.run(first));
    EXPECT_FALSE(m.start(second));
    ASSERT_EQ(hook.shown().size(), 1);
    EXPECT_TRUE(hook.shown()[0].prompt.startsWith(u("软件已运行！")));
    EXPECT_EQ(hook.shown()[0].style, 64);
}

TEST(StartUp, LockOfACrashedRunDoesNotBlock)
{
    Machine m;
    // A lock file naming a process that no longer exists.
    QFile lock(m.env.appPath + "/.instance.lock");
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // Laid out as QLockFile writes it: process id, program name and host name, one to a line. The
    // host must be this machine, since a process can only be looked up locally, and the id is far
    // above what Linux hands out.
    lock.write("2147480000\nmeetmanager\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    MsgBoxHook hook;
    AppContext ctx;
    EXPECT_TRUE(m.start(ctx));
    EXPECT_TRUE(hook.shown().isEmpty());
}

TEST(StartUp, FolderRefusals)
{
    // The box names the temporary folder found and says to move the program folder out of it.
    struct Case { const char *appRelative; bool inSystemTemp; const char *folderRelative; } cases[] = {
        {"x/Local Settings/Temp/Rar$EX00/app", false, "x/Local Settings/Temp"},
        {"x/local settings/temp/rar$ex00/app", false, "x/local settings/temp"},
        {"app", true, ""},
    };
    for (const auto &c : cases) {
        Machine m(u(c.appRelative));
        // Makes the whole root the system's temp folder, so the program folder "app" lies inside
        // it without any telling name in its path.
        if (c.inSystemTemp)
            m.env.systemTemp = m.root.path();
        MsgBoxHook hook;
        AppContext ctx;
        EXPECT_FALSE(m.start(ctx)) << c.appRelative;
        ASSERT_EQ(hook.shown().size(), 1) << c.appRelative;
        const QString prompt = hook.shown()[0].prompt;
        EXPECT_TRUE(prompt.startsWith(u("软件不能在系统的临时文件夹里运行！"))) << c.appRelative;
        // cleanPath removes the slash left over when folderRelative is empty, so the third case
        // expects the root itself. The second case expects its lower-case spelling, as the box
        // quotes the path as found.
        const QString folder = QDir::cleanPath(m.root.path() + "/" + u(c.folderRelative));
        EXPECT_TRUE(prompt.contains(u("临时文件夹 ") + folder + u(" 里面"))) << qPrintable(prompt);
        EXPECT_TRUE(prompt.contains(u("请把软件文件夹整个移出系统的临时文件夹"))) << c.appRelative;
        EXPECT_FALSE(prompt.contains(u("D或E"))) << c.appRelative;
        EXPECT_EQ(hook.shown()[0].style, 16);
        EXPECT_FALSE(QDir(m.env.appPath + "/Temp").exists()) << "nothing created before a refusal";
    }

    StartEnvironment root;
    // Points at the real root directory, so the refusal has to come before anything is created.
    root.appPath = "/";
    root.codePageWorks = true;
    MsgBoxHook hook;
    AppContext ctx;
    EXPECT_FALSE(StartUp(root).run(ctx));
    ASSERT_EQ(hook.shown().size(), 1);
    EXPECT_TRUE(hook.shown()[0].prompt.startsWith(u("不能在磁盘根目录下运行！")));
}

TEST(StartUp, DamagedUpgradeCountsMissingFolders)
{
    // Two of the four missing still starts; three missing ends the start.
    for (int present = 0; present <= 4; ++present) {
        Machine m(u("only"));
        // The constructor has already made all four folders. They are cleared away so that exactly
        // the first `present` of them can be put back.
        QDir(m.env.appPath).removeRecursively();
        QDir().mkpath(m.env.appPath);
        const char *names[] = {"DAT", "GamesBackUp", "Help", "手工表格、常用文件"};
        for (int i = 0; i < present; ++i)
            QDir().mkpath(m.env.appPath + "/" + u(names[i]));
        MsgBoxHook hook;
        AppContext ctx;
        const bool started = m.start(ctx);
        EXPECT_EQ(started, present >= 2) << present;
        if (!started)
            EXPECT_TRUE(hook.anyContains(u("https://www.example.com/LV 网址")));
    }
    // With no service domain set, the box says so instead of giving an address.
    Machine bare(u("bare"));
    bare.env.serviceDomain.clear();
    // Removing three of the four leaves only one, which is past the limit of two missing.
    QDir(bare.env.appPath + u("/DAT")).removeRecursively();
    QDir(bare.env.appPath + u("/Help")).removeRecursively();
    QDir(bare.env.appPath + u("/GamesBackUp")).removeRecursively();
    MsgBoxHook hook;
    AppContext ctx;
    EXPECT_FALSE(bare.start(ctx));
    EXPECT_TRUE(hook.anyContains(ServiceNotConfiguredText));
    // Looks for the separator alone, so an address with any scheme or an empty host would be
    // noticed.
    EXPECT_FALSE(hook.anyContains(u("://")));
}

TEST(StartUp, DesktopQuestion)
{
    // Yes means moving the folder first, so the start ends; No means running from the desktop all
    // the same.
    for (int answer : {MsgYes, MsgNo}) {
        Machine m(u("home/桌面x/运动会"));
        MsgBoxHook hook;
        hook.answer(answer);
        AppContext ctx;
        EXPECT_EQ(m.start(ctx), answer == MsgNo);
        ASSERT_EQ(hook.shown().size(), 1);
        EXPECT_EQ(hook.shown()[0].style, 36);
        EXPECT_TRUE(hook.shown()[0].prompt.contains(u("      运动会")));
        EXPECT_TRUE(hook.shown()[0].prompt.endsWith(u("\r\n\r\n\r\n\r\n是否先移动软件文件夹后，再运行软件？")));
    }
    // A folder named 桌面 anywhere in the path, in any letter case for Desktop.
    Machine m(u("x/DeskTop/app"));
    MsgBoxHook hook;
    hook.answer(MsgNo);
    AppContext ctx;
    EXPECT_TRUE(m.start(ctx));
    EXPECT_EQ(hook.shown().size(), 1);
}

TEST(StartUp, CodePageFailureEndsTheStart)
{
    Machine m;
    m.env.codePageWorks = false;
    MsgBoxHook hook;
    AppContext ctx;
    EXPECT_FALSE(m.start(ctx));
    ASSERT_EQ(hook.shown().size(), 1);
    EXPECT_EQ(hook.shown()[0].title, u("格式、系统区域设置"));
}

TEST(StartUp, CacheFallbacks)
{
    Machine m;
    const QString app = m.env.appPath;
    const QString temp = m.root.path() + "/temp", tmp = m.root.path() + "/tmp";
    QDir().mkpath(temp);
    QDir().mkpath(tmp);

    // A read-only cache folder falls back to TEMP without a hidden sub-folder.
    QFile::setPermissions(m.env.cacheFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Tries a real write, since the permission bits alone do not tell whether this user is bound
    // by them. If the write succeeds, the read-only expectation is skipped.
    const bool readOnlyWorks = !QFile(m.env.cacheFolder + "/x").open(QIODevice::WriteOnly);
    m.env.envTemp = temp;
    m.env.envTmp = tmp;
    if (readOnlyWorks)   // root ignores permissions
        EXPECT_EQ(chooseCachePath(m.env, app), temp + "/");
    // Write access is given back so that the temporary directory can be removed at the end.
    QFile::setPermissions(m.env.cacheFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // From here the candidates are taken away one by one: cache folder, TEMP, then TMP. A TMP that
    // names a missing folder counts the same as an unset one, and the program's DAT folder is the
    // last resort.
    m.env.cacheFolder.clear();
    EXPECT_EQ(chooseCachePath(m.env, app), temp + "/");
    m.env.envTemp.clear();
    EXPECT_EQ(chooseCachePath(m.env, app), tmp + "/");
    m.env.envTmp = m.root.path() + "/missing";
    EXPECT_EQ(chooseCachePath(m.env, app), app + "/DAT/");
    m.env.envTmp.clear();
    EXPECT_EQ(chooseCachePath(m.env, app), app + "/DAT/");
    EXPECT_FALSE(QFile::exists(temp + "/~tmp.~DAT"));
}

// --- links in the program folder ---------------------------------------------------------------

namespace {

// A folder outside the program folder with a file of its own, and a listing of it to compare.
struct OutsideFolder {
    QTemporaryDir dir;
    OutsideFolder()
    {
        QDir().mkpath(dir.path() + "/sub");
        // Includes names with the D~ and ~ beginnings of scratch files, so a tidy-up that followed
        // a link would find something to delete.
        for (const char *name : {"precious.doc", "setup.exe", "D~download", "sub/deep.doc", "~scratch"}) {
            QFile f(dir.path() + "/" + u(name));
            // EXPECT is used because ASSERT contains a plain return of a void value, which a
            // constructor does not allow.
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            EXPECT_EQ(f.write("mine"), 4);
        }
    }
    // Each entry is a path with its size, so removed, added and resized files show up; a rewrite
    // of the same length would not.
    QStringList listing() const
    {
        QStringList out;
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            out << it.filePath() + QStringLiteral(" %1").arg(it.fileInfo().size());
        }
        // QDirIterator promises no order, and two listings can only be compared once sorted.
        out.sort();
        return out;
    }
};

} // namespace

TEST(StartUp, OldExportFolderThatIsALinkGoesAsALink)
{
    Machine m;
    OutsideFolder outside;
    const QStringList before = outside.listing();
    ASSERT_TRUE(QFile::link(outside.dir.path(), m.env.appPath + "/OutFile"));
    MsgBoxHook hook;
    AppContext ctx;
    ASSERT_TRUE(m.start(ctx));
    // isSymLink looks at the entry itself, so it would also notice a link left behind with its
    // target gone, which exists() would miss.
    EXPECT_FALSE(QFileInfo(m.env.appPath + "/OutFile").isSymLink());
    EXPECT_EQ(outside.listing(), before);
}

TEST(StartUp, WorkingFilesThatAreLinksRefuseTheFolderAndNameTheFile)
{
    for (const char *name : {"Temp", "GamesBackUp", "TFDB.ZL", "ZAZOzovTFDB.ZD", "ZAZOzovTFDB.ZD1"}) {
        SCOPED_TRACE(name);
        Machine m;
        OutsideFolder outside;
        QDir().mkpath(m.env.appPath + "/Temp");
        QFile(m.env.appPath + "/Temp/D~old").open(QIODevice::WriteOnly);
        const QStringList before = outside.listing();
        const QString link = m.env.appPath + "/" + u(name);
        // Makes room for the link where a real folder is in the way. For Temp this also removes
        // D~old, hence the exception in the last check of the loop.
        QDir(link).removeRecursively();
        // Names with a dot are files and link to a single file; the others are folders and link to
        // the whole outside folder.
        const QString target = u(name).contains('.') ? outside.dir.path() + "/precious.doc" : outside.dir.path();
        ASSERT_TRUE(QFile::link(target, link));
        MsgBoxHook hook;
        AppContext ctx;
        EXPECT_FALSE(m.start(ctx));
        ASSERT_EQ(hook.shown().size(), 1);
        // Named as it lies in the program folder, never by a full path.
        EXPECT_TRUE(hook.shown()[0].prompt.contains(u("软件文件夹中的“") + u(name) + u("”是一个链接")))
            << hook.shown()[0].prompt.toStdString();
        EXPECT_FALSE(hook.shown()[0].prompt.contains(m.env.appPath)) << hook.shown()[0].prompt.toStdString();
        EXPECT_EQ(outside.listing(), before);
        EXPECT_TRUE(QFileInfo::exists(m.env.appPath + "/Temp/D~old") || u(name) == u("Temp"))
            << "a refused folder is not tidied";
    }
}

TEST(StartUp, TempThatCannotBeMadeIsNamedAsTheCause)
{
    Machine m;
    // An ordinary file of that name keeps the folder from being created, whatever the user's
    // permissions are.
    QFile blocker(m.env.appPath + "/Temp");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MsgBoxHook hook;
    AppContext ctx;
    EXPECT_FALSE(m.start(ctx));
    ASSERT_EQ(hook.shown().size(), 1);
    EXPECT_TRUE(hook.shown()[0].prompt.startsWith(u("软件文件夹不能写入：")));
    EXPECT_TRUE(hook.shown()[0].prompt.contains(m.env.appPath + "/Temp"));
}
