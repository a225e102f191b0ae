/*
 * Checks the file helpers on real files in a temporary folder: searching, deleting, copying,
 * moving and dating them, plus random names, number texts and the award reminder. Tests on files
 * build their tree with the fixture's write() and then look at both the return value and what is
 * left on disk, since a helper may report failure and still have changed something. MsgBoxHook
 * records the message boxes and supplies answers, so nothing waits for a user. The later tests
 * plant symbolic links to a second temporary folder and verify that its content survives.
 */
#include "core/fileutil.h"
#include "support/msgboxhook.h"
#include "support/resourcelimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// QTemporaryDir gives each test its own empty folder and removes it with the fixture, so file
// names can repeat between tests.
class FileUtilTest : public testing::Test {
protected:
    QString path(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

    // Makes the parent folders too, so write("t/new.txt/inside.txt") turns new.txt into a folder.
    // An existing file is truncated, and a failed ASSERT ends this helper but not the test.
    void write(const QString &relative, const QByteArray &content = "x")
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(full);
        ASSERT_EQ(f.write(content), content.size());
    }

    QByteArray read(const QString &relative) const
    {
        QFile f(path(relative));
        // The marker keeps a file that cannot be opened apart from an empty one, which reads as an
        // empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    bool exists(const QString &relative) const
    {
        const QFileInfo fi(path(relative));
        // QFileInfo::exists() looks at a link's target, so a link that points nowhere would pass
        // as absent without the second check.
        return fi.exists() || fi.isSymLink();
    }

    QStringList entries(const QString &relative = QString()) const
    {
        // Hidden and System bring in dot files and broken links, so a comparison with the full
        // list also reveals leftovers of a helper. Sorting by name makes the order predictable.
        return QDir(path(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                              QDir::Name);
    }

    // A file outside the tree under test that links in it point to; it must stay "mine".
    static QString preciousFile(const QTemporaryDir &outside)
    {
        const QString precious = outside.path() + QStringLiteral("/precious");
        QFile f(precious);
        // EXPECT is needed here, because the ASSERT macros return without a value and do not
        // compile in a function that returns a QString.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write("mine"), 4);
        return precious;
    }

    QTemporaryDir m_dir;
};

const QDateTime kOld(QDate(2020, 1, 2), QTime(3, 4, 5));

} // namespace

TEST_F(FileUtilTest, DirExSeesHiddenFilesAndFoldersOnlyWhenAsked)
{
    write("b.txt");
    write("a.txt");
    write("noext");
    write(".hidden.dat");
    QDir().mkpath(path("folder"));
    // Where several files match, the first by name is returned: a.txt, although b.txt was written
    // earlier. Folders are found only with DirFolder, and letter case counts, so b.TXT misses
    // b.txt.
    struct Case { const char *pattern; int mask; const char *found; } cases[] = {
        {"*.txt", DirNormal, "a.txt"},
        {"*.*", DirNormal, "a.txt"},
        {"noext", DirNormal, "noext"},
        {"*.dat", DirNormal, ".hidden.dat"},       // second search, with the hidden mask
        {".hidden.dat", DirHidden, ".hidden.dat"},
        {"folder", DirNormal, ""},
        {"folder", DirFolder, "folder"},
        {"nothing*", DirNormal, ""},
        {"b.TXT", DirNormal, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DirEx(path(QString::fromUtf8(c.pattern)), c.mask), QString::fromUtf8(c.found)) << c.pattern;
    // An empty pattern finds nothing, whereas a path that ends in a slash searches that folder for
    // its first file.
    EXPECT_EQ(DirEx(QString()), QString());
    EXPECT_EQ(DirEx(m_dir.path() + QLatin1Char('/')), QStringLiteral("a.txt"));
}

TEST_F(FileUtilTest, DirSearchContinuesTheLastPattern)
{
    write("1.dat");
    write("2.dat");
    write("3.txt");
    DirSearch search;
    EXPECT_EQ(search.DirEx(path("*.dat")), QStringLiteral("1.dat"));
    // This text in place of a pattern asks for the next match of the previous search. Once the
    // matches run out the result is empty, and a real pattern starts afresh.
    EXPECT_EQ(search.DirEx(QStringLiteral("无参")), QStringLiteral("2.dat"));
    EXPECT_EQ(search.DirEx(QStringLiteral("无参")), QString());
    EXPECT_EQ(search.DirEx(path("*.txt")), QStringLiteral("3.txt"));
}

TEST_F(FileUtilTest, WildcardsStandForRunsAndSingleCharacters)
{
    // A question mark takes exactly one character, so "?.b" fits a.b but not ab.b. Square brackets
    // are plain characters and no set, hence a[1].* does not match a1.txt. The pattern *.* also
    // accepts a name without a dot.
    struct Case { const char *name; const char *pattern; bool match; } cases[] = {
        {"D~abc.tmp", "D~*", true}, {"xD~abc", "D~*", false}, {"a.b", "?.b", true},
        {"ab.b", "?.b", false},     {"a[1].txt", "a[1].*", true}, {"a1.txt", "a[1].*", false},
        {"noext", "*.*", true},     {"报名表.xls", "*.xls", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wildcardMatches(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.match) << c.name;
    EXPECT_TRUE(wildcardMatches(QStringLiteral("a.EXE"), QStringLiteral("*.exe"), Qt::CaseInsensitive));
}

TEST_F(FileUtilTest, KillFileRemovesHiddenAndReadOnlyFilesButNoFolders)
{
    write(".hidden");
    write("ro.txt");
    // Takes away the write permission, so that the deletion has to cope with a read-only file.
    QFile::setPermissions(path("ro.txt"), QFileDevice::ReadOwner);
    write("D~1");
    write("D~2");
    QDir().mkpath(path("D~folder"));
    write("keep");

    EXPECT_TRUE(KillFile(path(".hidden")));
    EXPECT_TRUE(KillFile(path("ro.txt")));
    EXPECT_TRUE(KillFile(path("D~*")));
    // Nothing to delete counts as success. ShellDelete answers false in that situation.
    EXPECT_TRUE(KillFile(path("nothing.here")));
    EXPECT_EQ(entries(), QStringList({"D~folder", "keep"}));
}

TEST_F(FileUtilTest, CopyReplacesTargetWithCompleteCopyAndKeepsItsTime)
{
    write("src.dat", "new content");
    ASSERT_TRUE(SetFileDate(path("src.dat"), kOld));
    // The old text is longer than the new 11 bytes, so a copy that wrote over it without
    // truncating would leave a visible tail.
    write("dst/dst.dat", "old content that is longer");
    MsgBoxHook boxes;

    EXPECT_TRUE(CopyFileSafe(path("src.dat"), path("dst/dst.dat")));
    EXPECT_EQ(read("dst/dst.dat"), QByteArray("new content"));
    EXPECT_EQ(GetFileDate(path("dst/dst.dat")), kOld);
    // The target must be alone in its folder: a temporary companion of the copy may not stay
    // behind.
    EXPECT_EQ(entries("dst"), QStringList({"dst.dat"}));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(FileUtilTest, FailedCopyKeepsTargetAndReportsAsAsked)
{
    // warnLocked wins over showError: with both set, the milder text about an open file appears.
    // With neither set the failure is silent, and X003.DAT stays silent even though showError is
    // set.
    struct Case { const char *source; bool warnLocked, showError; long style; const char *text; } cases[] = {
        {"missing.dat", false, true, MsgCritical, "该文件不能正常复制！"},
        {"missing.dat", true, true, MsgInformation, "可能该文件被打开的状态，导致不能同步！"},
        {"missing.dat", true, false, MsgInformation, "可能该文件被打开的状态，导致不能同步！"},
        {"missing.dat", false, false, 0, nullptr},
        {"X003.DAT", false, true, 0, nullptr},
    };
    write("target.dat", "keep me");
    for (const Case &c : cases) {
        MsgBoxHook boxes;
        const QString source = path(QString::fromUtf8(c.source));
        EXPECT_FALSE(CopyFileSafe(source, path("target.dat"), c.warnLocked, c.showError));
        EXPECT_EQ(read("target.dat"), QByteArray("keep me"));
        if (!c.text) {
            EXPECT_TRUE(boxes.shown().isEmpty()) << c.source;
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().first().prompt, source + QStringLiteral("\r\n\r\n") + QString::fromUtf8(c.text));
        EXPECT_EQ(boxes.shown().first().style, c.style);
    }
    // None of the failed copies may leave a partial or temporary file beside the target.
    EXPECT_EQ(entries(), QStringList({"target.dat"}));
}

TEST_F(FileUtilTest, MoveKeepsSourceWhenTargetFolderIsMissing)
{
    write("a.dat", "data");
    ASSERT_TRUE(SetFileDate(path("a.dat"), kOld));
    MsgBoxHook boxes;
    // The missing folder is not created. The move fails without a message and the source keeps its
    // content.
    EXPECT_FALSE(MoveFileSafe(path("a.dat"), path("no/such/folder/a.dat")));
    EXPECT_EQ(read("a.dat"), QByteArray("data"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // With the folder present, an existing target is replaced, and the source's date moves along
    // with the data.
    write("b.dat", "old");
    EXPECT_TRUE(MoveFileSafe(path("a.dat"), path("b.dat")));
    EXPECT_FALSE(exists("a.dat"));
    EXPECT_EQ(read("b.dat"), QByteArray("data"));
    EXPECT_EQ(GetFileDate(path("b.dat")), kOld);
}

TEST_F(FileUtilTest, RenameReplacesFilesOnlyWhenAskedAndNeverFolders)
{
    struct Case { const char *name; bool targetIsFolder, targetIsFile, overwrite, renamed; } cases[] = {
        {"free target", false, false, false, true},
        {"file, overwrite", false, true, true, true},
        {"file, no overwrite", false, true, false, false},
        {"folder, no overwrite", true, false, false, false},
        {"folder, overwrite", true, false, true, false},
    };
    for (const Case &c : cases) {
        // Clears what the previous case left, so old.txt and new.txt exist only as this case
        // describes.
        QDir(path("t")).removeRecursively();
        write("t/old.txt", "old");
        if (c.targetIsFile)
            write("t/new.txt", "there");
        if (c.targetIsFolder)
            write("t/new.txt/inside.txt", "inside");
        EXPECT_EQ(RenameFile(path("t/old.txt"), path("t/new.txt"), c.overwrite), c.renamed) << c.name;
        if (c.renamed) {
            EXPECT_EQ(read("t/new.txt"), QByteArray("old")) << c.name;
            EXPECT_FALSE(exists("t/old.txt")) << c.name;
        } else {
            EXPECT_EQ(read("t/old.txt"), QByteArray("old")) << c.name;
            // After a refused rename both sides must be untouched; for a folder as target, that
            // means the file inside it.
            EXPECT_EQ(c.targetIsFolder ? read("t/new.txt/inside.txt") : read("t/new.txt"),
                      QByteArray(c.targetIsFolder ? "inside" : "there"))
                << c.name;
        }
    }
    write("d/sub/f.txt", "f");
    // The source may itself be a folder, and its content moves with it as long as the target name
    // is free.
    EXPECT_TRUE(RenameFile(path("d/sub"), path("moved"), false));
    EXPECT_EQ(read("moved/f.txt"), QByteArray("f"));
    EXPECT_FALSE(RenameFile(path("missing"), path("x"), true));
}

TEST_F(FileUtilTest, ShellDeleteRemovesFoldersButNeverFollowsLinks)
{
    write("outside/precious.txt", "keep");
    write("tree/.hidden", "h");
    write("tree/sub/deep.txt", "d");
    // One link lies deep in a tree and one is deleted directly. Both lead to the same folder,
    // whose file must outlive the two deletions.
    ASSERT_TRUE(QFile::link(path("outside"), path("tree/sub/link")));
    ASSERT_TRUE(QFile::link(path("outside"), path("linkonly")));

    EXPECT_TRUE(ShellDelete(path("tree")));
    // With a trailing slash the system resolves the link to the folder behind it, so the slash
    // must not make the deletion work on the target.
    EXPECT_TRUE(ShellDelete(path("linkonly/")));
    EXPECT_FALSE(exists("tree"));
    EXPECT_FALSE(exists("linkonly"));
    EXPECT_EQ(read("outside/precious.txt"), QByteArray("keep"));
    // The tree is already gone, and deleting nothing is reported as failure.
    EXPECT_FALSE(ShellDelete(path("tree")));

    write("a1.tmp");
    write("a2.tmp");
    QDir().mkpath(path("a3.tmp"));
    // Here a pattern takes folders as well: a3.tmp goes together with the two files, while
    // KillFile would leave it.
    EXPECT_TRUE(ShellDelete(path("a*.tmp")));
    EXPECT_EQ(entries(), QStringList({"outside"}));
}

TEST_F(FileUtilTest, ShellDeleteWithConfirmKeepsWhatTheUserDeclines)
{
    write("f/x.txt");
    MsgBoxHook boxes;
    boxes.answer(MsgNo);
    // A declined question returns false, the same value as a failed deletion, so the result alone
    // does not tell a caller which of the two happened.
    EXPECT_FALSE(ShellDelete(path("f"), true));
    EXPECT_TRUE(exists("f/x.txt"));
    boxes.answer(MsgYes);
    EXPECT_TRUE(ShellDelete(path("f"), true));
    EXPECT_FALSE(exists("f"));
    EXPECT_EQ(boxes.shown().size(), 2);
}

TEST_F(FileUtilTest, FileDatesOfAbsentFilesAndTheThirtySecondRule)
{
    // Stands for "no date". Hidden files and folders get it too, although they exist on disk.
    const QDateTime none(QDate(2008, 1, 1), QTime(0, 0));
    write(".hidden");
    QDir().mkpath(path("folder"));
    for (const char *name : {"missing", ".hidden", "folder"})
        EXPECT_EQ(GetFileDate(path(QString::fromUtf8(name))), none) << name;
    // Two missing files share the same substitute date, so neither is newer than the other.
    EXPECT_FALSE(IsNewer30s(path("missing"), path("missing2")));
    EXPECT_FALSE(SetFileDate(path("missing"), kOld));

    write("a");
    write("b");
    ASSERT_TRUE(SetFileDate(path("b"), kOld));
    EXPECT_EQ(GetFileDate(path("b")), kOld);
    // The difference must exceed 30 seconds: 31 counts as newer, exactly 30 does not, and an older
    // file gives a negative difference.
    struct Case { int seconds; bool newer; } cases[] = {{31, true}, {30, false}, {0, false}, {-31, false}};
    for (const Case &c : cases) {
        ASSERT_TRUE(SetFileDate(path("a"), kOld.addSecs(c.seconds)));
        EXPECT_EQ(IsNewer30s(path("a"), path("b")), c.newer) << c.seconds;
    }
    // The last case left a at 2020-01-02 03:03:34, which is still far later than the 2008 date
    // used for a missing file.
    EXPECT_TRUE(IsNewer30s(path("a"), path("missing")));
}

TEST(FileUtil, FileNameOf)
{
    // Both kinds of slash separate folders. A path that ends in one has an empty file name, and a
    // name without any comes back whole.
    struct Case { const char *path, *name; } cases[] = {
        {"/a/b/c.txt", "c.txt"}, {"abc", "abc"}, {"/a/b/", ""}, {"C:\\x\\y.doc", "y.doc"}, {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileNameOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST(FileUtil, RandomNameKeepsToItsClassesAndLengths)
{
    // A fixed seed yields the same sequence on each run, so a failure can be repeated.
    QRandomGenerator rng(7);
    // The digit class stops at 8, so a 9 in a name fails the test. For a combined mask the check
    // is that no character falls outside the union, not that both classes occur.
    struct Case { int mask; int minLen, maxLen; const char *allowed; } cases[] = {
        {RandomDigit, 6, 6, "012345678"},
        {RandomUpper, 1, 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {RandomLower | RandomDigit, 6, 12, "abcdefghijklmnopqrstuvwxyz012345678"},
    };
    for (const Case &c : cases)
        for (int i = 0; i < 200; ++i) {
            const QString name = RandomName(c.mask, c.minLen, c.maxLen, &rng);
            EXPECT_GE(name.size(), c.minLen);
            EXPECT_LE(name.size(), c.maxLen);
            for (const QChar ch : name)
                EXPECT_TRUE(QString::fromLatin1(c.allowed).contains(ch)) << qPrintable(name);
        }
    // Without a character class there is nothing to draw from, so the result is empty despite the
    // minimum length of 6.
    EXPECT_EQ(RandomName(0, 6, 6, &rng), QString());
}

TEST(FileUtil, RandomNamesInQuickSuccessionDoNotRepeat)
{
    // The set swallows duplicates, so its size drops below 2000 as soon as one name repeats. With
    // 61 characters there are about 51 billion names of length 6 alone, which makes a chance
    // repeat among 2000 very unlikely.
    QSet<QString> names;
    for (int i = 0; i < 2000; ++i)
        names.insert(RandomName(RandomUpper | RandomLower | RandomDigit, 6, 12));
    EXPECT_EQ(names.size(), 2000);
}

TEST(FileUtil, FormatNum2)
{
    // At most two decimals, without trailing zeros: 2.25 stays, 1.5 gets no second digit and 2 no
    // point. With blankZero, -0.001 gives an empty text, so the value counts as zero after
    // rounding, and no minus sign remains.
    struct Case { float value; bool blankZero; const char *text; } cases[] = {
        {1.5f, false, "1.5"}, {2.f, false, "2"},   {2.25f, false, "2.25"}, {0.f, false, "0"},
        {0.f, true, ""},      {10.f, false, "10"}, {0.1f, false, "0.1"},   {-0.001f, true, ""},
        {-1.5f, false, "-1.5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatNum2(c.value, c.blankZero), QString::fromUtf8(c.text)) << c.value;
}

TEST(FileUtil, CheckAwardDesignRemindsAfterTwoWeeks)
{
    const QString conn = QStringLiteral("award_test");
    {
        // The database handle and the query live in this block because Qt wants both gone before
        // the connection is removed. Otherwise it warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE tb_Award (Name TEXT, Val TEXT)")));
        const QDate today(2024, 6, 1);
        // Calendar days count, not hours: 23:59:59 on May 17 is already 15 days before June 1. A
        // text that is no date is treated like a missing row.
        struct Case { const char *val; const char *shows; } cases[] = {
            {nullptr, "请先【设计奖状】"},
            {"not a date", "请先【设计奖状】"},
            {"2024-05-18 16:30:05", nullptr},              // 14 days
            {"2024-05-17 23:59:59", "离上次【设计奖状】已超过2周"}, // 15 days
            {"2024-06-01 08:00:00", nullptr},
        };
        for (const Case &c : cases) {
            ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM tb_Award")));
            if (c.val) {
                // Prepared again in each pass, since running the DELETE on the same query object
                // discards the earlier statement.
                ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO tb_Award (Name, Val) VALUES ('AwardDate', ?)")));
                q.addBindValue(QString::fromUtf8(c.val));
                ASSERT_TRUE(q.exec());
            }
            MsgBoxHook boxes;
            EXPECT_EQ(CheckAwardDesign(db, today), c.shows != nullptr) << (c.val ? c.val : "no row");
            if (!c.shows) {
                EXPECT_TRUE(boxes.shown().isEmpty());
                continue;
            }
            ASSERT_EQ(boxes.shown().size(), 1);
            EXPECT_TRUE(boxes.shown().first().prompt.startsWith(QString::fromUtf8(c.shows)));
            EXPECT_EQ(boxes.shown().first().title, QStringLiteral("提示"));
        }
        MsgBoxHook boxes;
        // Relies on the row left by the last case of the loop. If that case had no row, the UPDATE
        // would change nothing and the other reminder would appear.
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE tb_Award SET Val = '2024-05-01 10:00:00'")));
        ASSERT_TRUE(CheckAwardDesign(db, QDate(2024, 6, 1)));
        EXPECT_EQ(boxes.shown().first().prompt,
                  QStringLiteral("离上次【设计奖状】已超过2周\r\n\r\n将进入【奖状设计】窗口：设计奖状、效果预览\r\n\r\n"
                                 "确保：导出的奖状适合奖状纸张"));
    }
    QSqlDatabase::removeDatabase(conn);
}

// --- deleting inside a folder, writing own files ----------------------------------------------

TEST_F(FileUtilTest, CleanUpsNeverLeaveTheirRootThroughLinks)
{
    QTemporaryDir outside;
    for (const char *name : {"a.exe", "keep.txt", "sub/b.exe"}) {
        QDir().mkpath(outside.path() + QStringLiteral("/sub"));
        QFile f(outside.path() + QLatin1Char('/') + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    write("root/Temp/x.exe");
    write("root/Temp/y.txt");
    write("root/tree/inner/z.doc");
    ASSERT_TRUE(QFile::link(outside.path(), path("root/linked")));
    ASSERT_TRUE(QFile::link(outside.path(), path("root/tree/inner/link")));
    // This link matches *.exe and points to a real a.exe outside, so following it would delete the
    // wrong file.
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/a.exe"), path("root/Temp/link.exe")));
    const QString root = path("root");

    QStringList failures;
    // Patterns in a linked folder: refused, and reported.
    EXPECT_FALSE(RemoveMatchingWithin(root, QStringLiteral("linked"), {QStringLiteral("*.exe")}, false, &failures));
    EXPECT_EQ(failures.size(), 1);
    // Patterns in a real folder: a matching link goes as a link.
    EXPECT_TRUE(RemoveMatchingWithin(root, QStringLiteral("Temp"), {QStringLiteral("*.exe")}, false));
    // Both x.exe and link.exe are gone; y.txt did not match the pattern.
    EXPECT_EQ(entries("root/Temp"), QStringList{QStringLiteral("y.txt")});
    // A tree with a link inside: the link goes, what it points to stays.
    EXPECT_TRUE(RemoveTreeWithin(root, QStringLiteral("tree")));
    EXPECT_FALSE(exists("root/tree"));
    // A link named as the tree: removed as a link.
    EXPECT_TRUE(RemoveTreeWithin(root, QStringLiteral("linked")));
    EXPECT_FALSE(exists("root/linked"));
    // A path through a link, or out of the root, is refused.
    ASSERT_TRUE(QFile::link(outside.path(), path("root/again")));
    // The last part, sub, is a real folder, but the way to it leads through a link. A link is
    // accepted only as the final part, where it is itself the thing to remove.
    EXPECT_FALSE(RemoveTreeWithin(root, QStringLiteral("again/sub")));
    EXPECT_FALSE(RemoveTreeWithin(root, QStringLiteral("../outside")));
    // A path that does not exist inside the root counts as done, so the two refusals above cannot
    // be explained by a missing target.
    EXPECT_TRUE(RemoveTreeWithin(root, QStringLiteral("not/there")));

    QStringList left = QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{QStringLiteral("a.exe"), QStringLiteral("keep.txt"), QStringLiteral("sub")}));
    // The listing above covers just the top level, so the file in sub is checked separately.
    EXPECT_TRUE(QFile::exists(outside.path() + QStringLiteral("/sub/b.exe")));
}

TEST_F(FileUtilTest, CopiesReplaceLinksAsLinksAndStopShortWithoutHarm)
{
    QTemporaryDir outside;
    const QString precious = preciousFile(outside);
    write("source", QByteArray(100000, 's'));
    ASSERT_TRUE(QFile::link(precious, path("target")));
    EXPECT_TRUE(CopyFileSafe(path("source"), path("target"), false, false));
    // The link was replaced by a regular file. Writing through it would have left a link here and
    // overwritten the precious file.
    EXPECT_FALSE(QFileInfo(path("target")).isSymLink());
    EXPECT_EQ(read("target"), QByteArray(100000, 's'));

    // A copy whose writes stop half-way (a full disk) leaves the old target and no companion.
    write("old", "old content");
    {
        // Half the size of the 100000-byte source, so the copy gets under way and then breaks off
        // in the middle.
        FileSizeLimit diskFull(50000);
        ASSERT_TRUE(diskFull.ok());
        QString why;
        EXPECT_FALSE(writeReplacingCopy(path("source"), -1, path("old"), true, &why));
        EXPECT_FALSE(why.isEmpty());
    }
    EXPECT_EQ(read("old"), QByteArray("old content"));
    // The companion name is the target's name with .~copy added, and a failed copy has to remove
    // it.
    EXPECT_FALSE(exists("old.~copy"));

    // Appending never goes through a link.
    ASSERT_TRUE(QFile::link(precious, path("append")));
    EXPECT_FALSE(appendToOwnFile(path("append"), "tail"));
    EXPECT_TRUE(appendToOwnFile(path("old"), " tail"));
    EXPECT_EQ(read("old"), QByteArray("old content tail"));
    QFile f(precious);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read at the very end, so this covers the copy onto the link as well as the refused append.
    EXPECT_EQ(f.readAll(), QByteArray("mine"));
}

TEST_F(FileUtilTest, CopiesBetweenTwoFoldersFollowNoLinkOnEitherSide)
{
    QTemporaryDir outside;
    const QString precious = preciousFile(outside);
    write("from/sub/file.txt", "copied");
    // Written for its folder: it makes to/sub exist before the copies go there.
    write("to/sub/.keep");
    ASSERT_TRUE(QFile::link(precious, path("from/linked.txt")));
    ASSERT_TRUE(QFile::link(outside.path(), path("from/linkedsub")));
    ASSERT_TRUE(QFile::link(precious, path("to/sub/taken.txt")));
    ASSERT_TRUE(QFile::link(outside.path(), path("to/linkedsub")));

    struct Case {
        const char *what;
        const char *source;
        const char *target;
        bool copied;
    };
    // The first row shows that the plain copy works, so each later refusal comes from the one
    // thing that row changes. A link as target is refused here, whereas CopyFileSafe replaces it
    // with a file.
    const Case cases[] = {
        {"plain", "sub/file.txt", "sub/file.txt", true},
        {"a linked source file", "linked.txt", "sub/new.txt", false},
        {"a source through a linked folder", "linkedsub/precious", "sub/new.txt", false},
        {"a linked target file", "sub/file.txt", "sub/taken.txt", false},
        {"a target through a linked folder", "sub/file.txt", "linkedsub/new.txt", false},
        {"out of the root", "sub/file.txt", "../escaped.txt", false},
    };
    for (const Case &c : cases) {
        QString why;
        EXPECT_EQ(copyFileWithin(path("from"), QString::fromUtf8(c.source), path("to"), QString::fromUtf8(c.target), true,
                                 &why),
                  c.copied)
            << c.what;
        // The reason is filled in exactly when the copy is refused, so a caller can show it
        // without a further check.
        EXPECT_EQ(why.isEmpty(), c.copied) << c.what << ": " << why.toStdString();
    }
    EXPECT_EQ(read("to/sub/file.txt"), QByteArray("copied"));
    EXPECT_FALSE(exists("to/sub/new.txt"));
    EXPECT_TRUE(QFileInfo(path("to/sub/taken.txt")).isSymLink());
    EXPECT_FALSE(exists("escaped.txt"));
    // A copy that followed to/linkedsub would show up here as new.txt beside the precious file.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"precious"});

    // Folders are made level by level, and never through a link.
    EXPECT_TRUE(makeFolderWithin(path("to"), QStringLiteral("a/b/c")));
    EXPECT_TRUE(QFileInfo(path("to/a/b/c")).isDir());
    EXPECT_FALSE(makeFolderWithin(path("to"), QStringLiteral("linkedsub/d")));
    // A link in the middle of the path stops the creation even when it points to a file.
    EXPECT_FALSE(makeFolderWithin(path("to"), QStringLiteral("sub/taken.txt/d")));

    // The links of a tree, and a link on the way down to a folder.
    EXPECT_EQ(symbolicLinksWithin(path("from")), (QStringList{path("from/linked.txt"), path("from/linkedsub")}));
    // A start folder that is itself a link is reported as such and not entered.
    EXPECT_EQ(symbolicLinksWithin(path("from/linkedsub")), QStringList{path("from/linkedsub")});
    // Returns the first link met on the way down from the base; the parts below it, x and y, need
    // not exist.
    EXPECT_EQ(symbolicLinkOnPath(path(""), path("to/linkedsub/x/y")), path("to/linkedsub"));
    EXPECT_EQ(symbolicLinkOnPath(path(""), path("to/sub")), QString());
    // The path lies outside the base, so the result is empty although from/linkedsub is a link.
    EXPECT_EQ(symbolicLinkOnPath(path("to"), path("from/linkedsub")), QString());
}
