// Archives of the master meet database in a temporary program folder: names from the master's
// time, at most 32 per meet, other files left alone, meet names that cannot leave GamesBackUp,
// and a failed copy that reports no path and leaves the master in place.
#include "support/tempappfolder.h"

#include "core/fileutil.h"
#include "meetdb/archives.h"
#include "meetdb/meetkey.h"
#include "support/fixturemeet.h"
#include "support/meetdbtestfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString kMeet = QStringLiteral("2025年春季田径运动会");

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ArchivesTest : public testing::Test {
protected:
    void SetUp() override { m_app = m_folder.context(); }

    // Writes the master with the given content and last-write time.
    void writeMaster(const QByteArray &bytes, const QDateTime &time)
    {
        ASSERT_TRUE(writeFile(m_app.MasterDbFile, bytes));
        ASSERT_TRUE(SetFileDate(m_app.MasterDbFile, time));
    }
    QString meetFolder() const { return gameArchiveFolder(m_app.AppPath, kMeet); }
    // n archives a day apart, the oldest on 1 January 2024 at 08:00.
    void makeArchives(int n)
    {
        QDir().mkpath(meetFolder());
        for (int i = 0; i < n; ++i) {
            const QDateTime t(QDate(2024, 1, 1).addDays(i), QTime(8, 0));
            ASSERT_TRUE(writeFile(meetFolder() + "/" + archiveLabel(t) + ".ZB", "old"));
        }
    }

    TempAppFolder m_folder;
    AppContext m_app;
};

TEST_F(ArchivesTest, CopiesTheMasterUnderItsLastWriteTime)
{
    writeMaster("meet database", QDateTime(QDate(2025, 3, 18), QTime(14, 5, 30)));

    const QString path = BackUpGameDB(m_app, kMeet);

    EXPECT_EQ(path, meetFolder() + "/25年03月18日14时05分.ZB");
    EXPECT_EQ(readFile(path), "meet database");
    EXPECT_EQ(readFile(m_app.MasterDbFile), "meet database");
    EXPECT_EQ(listArchives(meetFolder()), QStringList{"25年03月18日14时05分.ZB"});
}

TEST_F(ArchivesTest, ArchivingAnUnchangedMasterTwiceGivesOneArchive)
{
    writeMaster("state", QDateTime(QDate(2025, 3, 18), QTime(14, 5)));
    const QString first = BackUpGameDB(m_app, kMeet);
    EXPECT_EQ(BackUpGameDB(m_app, kMeet), first);
    EXPECT_EQ(listArchives(meetFolder()), QStringList{"25年03月18日14时05分.ZB"});
    EXPECT_EQ(readFile(first), "state");
}

// Exits in the same minute each keep their state: a later one takes the next free minute, so
// the names still read as archives, sort in time order and count towards the 32.
TEST_F(ArchivesTest, ExitsInTheSameMinuteKeepEveryArchive)
{
    makeArchives(ArchiveLimit - 2);
    // An archive a minute later is already there (the clock went back): it stays too.
    ASSERT_TRUE(writeFile(meetFolder() + "/25年03月18日14时07分.ZB", "later"));
    const struct {
        QTime written;
        QByteArray state;
        const char *archive;
    } exits[] = {{QTime(14, 5, 10), "first run", "25年03月18日14时05分.ZB"},
                 {QTime(14, 5, 50), "second run", "25年03月18日14时06分.ZB"},
                 {QTime(14, 5, 55), "third", "25年03月18日14时08分.ZB"}};
    for (const auto &exit : exits) {
        writeMaster(exit.state, QDateTime(QDate(2025, 3, 18), exit.written));
        EXPECT_EQ(BackUpGameDB(m_app, kMeet), meetFolder() + "/" + QString::fromUtf8(exit.archive));
    }
    for (const auto &exit : exits)
        EXPECT_EQ(readFile(meetFolder() + "/" + QString::fromUtf8(exit.archive)), exit.state) << exit.archive;
    EXPECT_EQ(readFile(meetFolder() + "/25年03月18日14时07分.ZB"), "later");
    // Thirty older ones, one later, three exits: the two oldest went.
    const QStringList left = listArchives(meetFolder());
    EXPECT_EQ(left.size(), ArchiveLimit);
    EXPECT_EQ(left.first(), "25年03月18日14时08分.ZB");
    EXPECT_EQ(left.last(), archiveLabel(QDateTime(QDate(2024, 1, 3), QTime(8, 0))) + ".ZB");
}

struct PruneCase {
    const char *label;
    int existing;
    int limit;
    int remaining;
    int oldestKeptDay; // day index (from 1 January 2024) of the oldest archive left
};

class ArchivePruneTest : public ArchivesTest, public testing::WithParamInterface<PruneCase> {};

TEST_P(ArchivePruneTest, KeepsTheNewestArchivesUpToTheLimit)
{
    makeArchives(GetParam().existing);
    ASSERT_TRUE(writeFile(meetFolder() + "/说明.txt", "not an archive"));
    writeMaster("now", QDateTime(QDate(2025, 3, 18), QTime(14, 5)));

    ASSERT_FALSE(BackUpGameDB(m_app, kMeet, GetParam().limit).isEmpty());

    const QStringList left = listArchives(meetFolder());
    EXPECT_EQ(left.size(), GetParam().remaining);
    EXPECT_EQ(left.first(), "25年03月18日14时05分.ZB");
    EXPECT_EQ(left.last(), archiveLabel(QDateTime(QDate(2024, 1, 1).addDays(GetParam().oldestKeptDay), QTime(8, 0)))
                               + ".ZB");
    EXPECT_TRUE(QFile::exists(meetFolder() + "/说明.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ArchivePruneTest,
    testing::Values(PruneCase{"ThirtySecondArchiveIsAdded", 31, 32, 32, 0},
                    PruneCase{"ThirtyThirdDropsTheOldest", 32, 32, 32, 1},
                    // Left by an older installation: the nine oldest go.
                    PruneCase{"FortyArchivesAreCutToTheLimit", 40, 32, 32, 9},
                    PruneCase{"NoLimitKeepsEverything", 40, 0, 41, 0}),
    [](const testing::TestParamInfo<PruneCase> &info) { return info.param.label; });

TEST_F(ArchivesTest, ReplacingTheNewestArchiveCostsNoOlderOne)
{
    makeArchives(32);
    // The master was last written at the time of the newest archive.
    writeMaster("again", QDateTime(QDate(2024, 1, 1).addDays(31), QTime(8, 0, 40)));
    ASSERT_FALSE(BackUpGameDB(m_app, kMeet).isEmpty());
    EXPECT_EQ(listArchives(meetFolder()).size(), 32);
}

TEST_F(ArchivesTest, AFailedCopyGivesNoPathAndKeepsMasterAndArchives)
{
    makeArchives(32);
    const QDateTime t(QDate(2025, 3, 18), QTime(14, 5));
    writeMaster("master", t);
    // A folder where the new archive should go: the copy cannot take its name.
    ASSERT_TRUE(QDir().mkpath(meetFolder() + "/" + archiveLabel(t) + ".ZB"));

    BackUpReport report;
    EXPECT_EQ(BackUpGameDB(m_app, kMeet, ArchiveLimit, &report), QString());
    EXPECT_FALSE(report.error.isEmpty());
    EXPECT_EQ(readFile(m_app.MasterDbFile), "master");
    EXPECT_EQ(listArchives(meetFolder()).size(), 32);
}

TEST_F(ArchivesTest, NoMasterGivesNoPathAndNoFolder)
{
    EXPECT_EQ(BackUpGameDB(m_app, kMeet), QString());
    EXPECT_FALSE(QFileInfo::exists(meetFolder()));
}

struct NameCase {
    const char *label;
    QString gameName;
    QString folderName;
};

class ArchiveFolderNameTest : public ArchivesTest, public testing::WithParamInterface<NameCase> {};

TEST_P(ArchiveFolderNameTest, ArchivesStayInsideGamesBackUp)
{
    EXPECT_EQ(archiveFolderName(GetParam().gameName), GetParam().folderName);

    writeMaster("m", QDateTime(QDate(2025, 3, 18), QTime(14, 5)));
    const QString path = BackUpGameDB(m_app, GetParam().gameName);
    ASSERT_FALSE(path.isEmpty());
    const QFileInfo archive(path);
    EXPECT_EQ(QFileInfo(archive.canonicalPath()).canonicalPath(), QFileInfo(m_folder.file("GamesBackUp")).canonicalFilePath());
    EXPECT_EQ(QFileInfo(archive.canonicalPath()).fileName(), GetParam().folderName);
    // Nothing was written beside the program folder.
    EXPECT_FALSE(QFileInfo::exists(m_folder.path() + "/../x"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ArchiveFolderNameTest,
    testing::Values(NameCase{"PlainNameIsKept", "2025年春季田径运动会", "2025年春季田径运动会"},
                    NameCase{"ParentReference", "../x", "_x"},
                    NameCase{"Separator", "a/b", "a_b"},
                    NameCase{"BackslashAndColon", "a\\b:c", "a_b_c"},
                    NameCase{"AbsolutePath", "/etc", "_etc"},
                    NameCase{"DotsOnly", "..", "_"},
                    NameCase{"Empty", "", "_"},
                    NameCase{"HiddenName", ".meet", "meet"},
                    NameCase{"ControlCharacter", QStringLiteral("a\nb"), "a_b"}),
    [](const testing::TestParamInfo<NameCase> &info) { return info.param.label; });

// A file named after a caption is created: the whole name within 255 bytes, a working name
// with the converter's ".DAT" beside it too, the prefix and extension kept.
TEST_F(ArchivesTest, FileNamesFromLongCaptionsFitTheFileSystem)
{
    const QString longChinese = QString(120, QChar(u'赛'));                  // 360 bytes
    const QString emoji = QStringLiteral("😀").repeated(80);                 // 320 bytes, surrogate pairs
    const struct {
        QString prefix, caption, extension;
    } cases[] = {{QStringLiteral("取消名单—"), longChinese, QStringLiteral(".XLSX")},
                 {QString(), longChinese, QStringLiteral("-日程表.DOCX")},
                 {QStringLiteral("记录表  "), emoji, QStringLiteral(".DOCX")},
                 {QString(), QStringLiteral("甲组 男子 100米"), QStringLiteral(".XLSX")},
                 {QString(), QStringLiteral("a/b\u202Ec  "), QStringLiteral(".Docx")}};
    for (const auto &c : cases) {
        const QString name = captionFileName(c.prefix, c.caption, c.extension);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(name.startsWith(c.prefix));
        EXPECT_TRUE(name.endsWith(c.extension));
        EXPECT_LE(name.toUtf8().size() + 4, 255);
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        EXPECT_TRUE(QString::fromUtf8(name.toUtf8()) == name); // no half character
        QFile file(m_folder.file(name + QStringLiteral(".DAT")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    }
    EXPECT_EQ(captionFileName(QString(), QStringLiteral("甲组 男子 100米"), QStringLiteral(".XLSX")),
              QStringLiteral("甲组 男子 100米.XLSX"));
    EXPECT_EQ(captionFileName(QString(), QStringLiteral("a/b\u202Ec  "), QStringLiteral(".Docx")), QStringLiteral("a_b_c.Docx"));
}

// --- Reading the archives back ------------------------------------------------------------------

TEST_F(ArchivesTest, ListsArchivesNewestFirstAndOnlyThoseThatMatch)
{
    QDir().mkpath(meetFolder());
    for (const char *name : {"24年12月31日23时59分.ZB", "25年03月01日09时00分.ZB", ".25年02月01日09时00分.ZB",
                             "25年03月01日09时00分.ZB.bak", "备份.ZB", "25年3月1日9时0分.ZB"})
        ASSERT_TRUE(writeFile(meetFolder() + "/" + QString::fromUtf8(name), "x"));
    EXPECT_EQ(listArchives(meetFolder()), QStringList({"25年03月01日09时00分.ZB", "24年12月31日23时59分.ZB"}));
    EXPECT_TRUE(isArchiveName("25年03月18日14时05分.zb"));
    EXPECT_FALSE(isArchiveName("25年03月18日14时05分.ZD"));
}

TEST_F(ArchivesTest, ArchivedMeetsComeLatestFirstAndFoldersWithoutArchivesAreLeftOut)
{
    const QString root = m_folder.file("GamesBackUp");
    for (const auto &[meet, archive] : {std::pair<const char *, const char *>{"甲运动会", "24年05月01日10时00分.ZB"},
                                        {"乙运动会", "25年03月01日09時00分.ZB"},
                                        {"乙运动会", "25年01月01日09时00分.ZB"},
                                        {"丙运动会", "25年02月01日09时00分.ZB"},
                                        {"空运动会", "readme.txt"}}) {
        QDir().mkpath(root + "/" + QString::fromUtf8(meet));
        ASSERT_TRUE(writeFile(root + "/" + QString::fromUtf8(meet) + "/" + QString::fromUtf8(archive), "x"));
    }
    QStringList listed;
    for (const ArchivedMeet &m : listArchivedMeets(m_app.AppPath))
        listed << m.folderName + ":" + m.newestArchive;
    // "09時" is no archive name: 乙运动会's newest archive is that of 1 January.
    EXPECT_EQ(listed, QStringList({"丙运动会:25年02月01日09时00分.ZB", "乙运动会:25年01月01日09时00分.ZB",
                                   "甲运动会:24年05月01日10时00分.ZB"}));
}

// --- A meet that takes a new name ---------------------------------------------------------------

namespace {

// What GamesBackUp holds before a rename, and what must be there after it.
struct FolderMoveCase {
    const char *label;
    QString newName;
    // "folder:content" under GamesBackUp, one archive of that content ("" content: an empty folder)
    QStringList before;
    ArchiveFolderMove result;
    QStringList after;    // "folder:archive content" of every archive under GamesBackUp
    QString why = {};     // what the refusal tells the user
};

QStringList archivesUnder(const QString &root)
{
    QStringList found;
    for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        for (const QString &archive : listArchives(root + "/" + folder))
            found << folder + ":" + QString::fromUtf8(readFile(root + "/" + folder + "/" + archive));
    return found;
}

} // namespace

class ArchiveFolderMoveTest : public ArchivesTest, public testing::WithParamInterface<FolderMoveCase> {};

TEST_P(ArchiveFolderMoveTest, TheArchivesFollowTheNameOrNothingChanges)
{
    const FolderMoveCase &c = GetParam();
    const QString root = m_folder.file("GamesBackUp");
    for (const QString &entry : c.before) {
        const QString folder = entry.section(':', 0, 0);
        const QString content = entry.section(':', 1);
        ASSERT_TRUE(QDir().mkpath(root + "/" + folder));
        if (!content.isEmpty())
            ASSERT_TRUE(writeFile(root + "/" + folder + "/25年03月18日14时05分.ZB", content.toUtf8()));
    }
    QString why;
    EXPECT_EQ(moveGameArchiveFolder(m_app.AppPath, kMeet, c.newName, &why), c.result);
    EXPECT_EQ(why.isEmpty(), c.result != ArchiveFolderMove::Refused) << why.toStdString();
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(archivesUnder(root), c.after);
    // Nothing of the meet is left behind when its folder moved.
    if (c.result == ArchiveFolderMove::Moved)
        EXPECT_FALSE(QFileInfo::exists(meetFolder()));
}

INSTANTIATE_TEST_SUITE_P(
    Renames, ArchiveFolderMoveTest,
    testing::Values(
        FolderMoveCase{"ToANewName", QStringLiteral("第一届区运会"), {kMeet + ":本届"}, ArchiveFolderMove::Moved,
                       {QStringLiteral("第一届区运会:本届")}},
        FolderMoveCase{"OverAnEmptyFolder", QStringLiteral("第一届区运会"),
                       {kMeet + ":本届", QStringLiteral("第一届区运会:")}, ArchiveFolderMove::Moved,
                       {QStringLiteral("第一届区运会:本届")}},
        FolderMoveCase{"NothingArchivedYet", QStringLiteral("第一届区运会"), {}, ArchiveFolderMove::Nothing, {}},
        // The name is made a plain folder name: the meet's folder stays inside GamesBackUp.
        FolderMoveCase{"UnsafeName", QStringLiteral("../../x"), {kMeet + ":本届"}, ArchiveFolderMove::Moved,
                       {QStringLiteral("_.._x:本届")}},
        FolderMoveCase{"SameFolder", kMeet + "  ", {kMeet + ":本届"}, ArchiveFolderMove::Nothing, {kMeet + ":本届"}},
        FolderMoveCase{"AnotherMeetsArchives", QStringLiteral("第一届区运会"),
                       {kMeet + ":本届", QStringLiteral("第一届区运会:他届")}, ArchiveFolderMove::Refused,
                       {kMeet + ":本届", QStringLiteral("第一届区运会:他届")}, QStringLiteral("已有同名运动会“第一届区运会”的存档")},
        FolderMoveCase{"AnotherMeetsArchivesWithNoneOfItsOwn", QStringLiteral("第一届区运会"),
                       {QStringLiteral("第一届区运会:他届")}, ArchiveFolderMove::Refused,
                       {QStringLiteral("第一届区运会:他届")}, QStringLiteral("已有同名运动会“第一届区运会”的存档")}),
    [](const testing::TestParamInfo<FolderMoveCase> &info) { return std::string(info.param.label); });

// A link in GamesBackUp is never moved nor moved into: it could lead the archives anywhere.
TEST_F(ArchivesTest, AMeetFolderThatIsALinkIsNotMoved)
{
    const QString root = m_folder.file("GamesBackUp");
    const QString outside = m_folder.file("elsewhere");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(QFile::link(outside, meetFolder()));
    QString why;
    EXPECT_EQ(moveGameArchiveFolder(m_app.AppPath, kMeet, QStringLiteral("第一届区运会"), &why), ArchiveFolderMove::Refused);
    // The meet is named, not the path.
    EXPECT_EQ(why, QStringLiteral("运动会“2025年春季田径运动会”的存档文件夹是符号链接"));
    EXPECT_TRUE(isSymLinkPath(meetFolder()));
    EXPECT_FALSE(QFileInfo::exists(gameArchiveFolder(m_app.AppPath, QStringLiteral("第一届区运会"))));

    // The same for a link in the new name's place, even an empty one.
    ASSERT_TRUE(QFile::remove(meetFolder()));
    ASSERT_TRUE(QDir().mkpath(meetFolder()));
    ASSERT_TRUE(QFile::link(outside, gameArchiveFolder(m_app.AppPath, QStringLiteral("第一届区运会"))));
    EXPECT_EQ(moveGameArchiveFolder(m_app.AppPath, kMeet, QStringLiteral("第一届区运会"), &why), ArchiveFolderMove::Refused);
    EXPECT_EQ(why, QStringLiteral("运动会“第一届区运会”的存档文件夹是符号链接"));
    EXPECT_TRUE(QFileInfo(meetFolder()).isDir());
    EXPECT_TRUE(QDir(outside).isEmpty());
}

// --- Whose folder a name gives ------------------------------------------------------------------

struct ClaimCase {
    const char *label;
    // What GamesBackUp holds: "folder" an empty folder, "folder/archive" an archive, "folder>" a
    // link to a folder outside the program folder, ">" GamesBackUp itself such a link, "folder|"
    // a file in the folder's place.
    QStringList before;
    QString name;
    QStringList own;
    ArchiveFolderClaim claim;
    QString refusal;
};

class ArchiveFolderClaimTest : public ArchivesTest, public testing::WithParamInterface<ClaimCase> {};

TEST_P(ArchiveFolderClaimTest, ANameOwnsItsFolderOnlyWhenNoOtherMeetDoes)
{
    const ClaimCase &c = GetParam();
    const QString root = m_folder.file("GamesBackUp");
    const QString outside = m_folder.file("elsewhere");
    ASSERT_TRUE(QDir().mkpath(outside));
    for (const QString &entry : c.before) {
        if (entry == ">") {
            ASSERT_TRUE(QDir(root).removeRecursively());
            ASSERT_TRUE(QFile::link(outside, root));
        } else if (entry.endsWith('>')) {
            ASSERT_TRUE(QFile::link(outside, root + "/" + entry.chopped(1)));
        } else if (entry.endsWith('|')) {
            ASSERT_TRUE(writeFile(root + "/" + entry.chopped(1), "not a folder"));
        } else {
            ASSERT_TRUE(QDir().mkpath(root + "/" + entry.section('/', 0, 0)));
            if (entry.contains('/'))
                ASSERT_TRUE(writeFile(root + "/" + entry, "archive"));
        }
    }
    const ArchiveFolderClaim claim = claimArchiveFolder(m_app.AppPath, c.name, c.own);
    EXPECT_EQ(claim, c.claim);
    EXPECT_EQ(archiveFolderRefusal(claim, c.name), c.refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Claims, ArchiveFolderClaimTest,
    testing::Values(
        ClaimCase{"NoFolderYet", {}, "秋季运动会", {}, ArchiveFolderClaim::Free, ""},
        ClaimCase{"AnEmptyFolder", {"秋季运动会"}, "秋季运动会", {}, ArchiveFolderClaim::Free, ""},
        ClaimCase{"AnotherMeetsArchives", {"秋季运动会/25年03月18日14时05分.ZB"}, "秋季运动会", {},
                  ArchiveFolderClaim::Taken, "已有同名运动会“秋季运动会”的存档"},
        // Anything in it makes the folder another meet's, an archive or not.
        ClaimCase{"SomethingElseInIt", {"秋季运动会/说明.txt"}, "秋季运动会", {}, ArchiveFolderClaim::Taken,
                  "已有同名运动会“秋季运动会”的存档"},
        // A file is no meet's archive: the refusal says what is in the way.
        ClaimCase{"AFileInItsPlace", {"秋季运动会|"}, "秋季运动会", {}, ArchiveFolderClaim::Blocked,
                  "运动会“秋季运动会”的存档文件夹被同名的文件占用"},
        ClaimCase{"TheMeetsOwnFolder", {"秋季运动会/25年03月18日14时05分.ZB"}, "秋季运动会", {"秋季运动会"},
                  ArchiveFolderClaim::Own, ""},
        // A name that gives the same folder as another (a control character becomes "_").
        ClaimCase{"AnotherNameOfTheSameFolder", {"秋季_运动会/25年03月18日14时05分.ZB"}, "秋季\n运动会", {"秋季_运动会"},
                  ArchiveFolderClaim::Own, ""},
        ClaimCase{"ALinkedFolder", {"秋季运动会>"}, "秋季运动会", {}, ArchiveFolderClaim::Linked,
                  "运动会“秋季运动会”的存档文件夹是符号链接"},
        ClaimCase{"ALinkedFolderIsNoOnesOwn", {"秋季运动会>"}, "秋季运动会", {"秋季运动会"}, ArchiveFolderClaim::Linked,
                  "运动会“秋季运动会”的存档文件夹是符号链接"},
        ClaimCase{"ALinkedGamesBackUp", {">"}, "秋季运动会", {}, ArchiveFolderClaim::Linked,
                  "运动会“秋季运动会”的存档文件夹是符号链接"}),
    [](const testing::TestParamInfo<ClaimCase> &info) { return std::string(info.param.label); });

// --- Nothing through a link -----------------------------------------------------------------------

struct LinkedArchiveCase {
    const char *label;
    QString linked;   // under the program folder: what is a link to the folder outside
    QString reason;
};

class LinkedArchiveTest : public ArchivesTest, public testing::WithParamInterface<LinkedArchiveCase> {};

// An archive folder that is (or lies behind) a link to a folder outside the program folder is
// neither written, pruned nor read: its 32 archives out there stay as they are, and the meet
// lists none of them.
TEST_P(LinkedArchiveTest, NothingIsWrittenPrunedOrReadThroughALink)
{
    const LinkedArchiveCase &c = GetParam();
    const QString outside = m_folder.file("elsewhere");
    const QString outsideArchives = c.linked == "GamesBackUp" ? outside + "/" + kMeet : outside;
    ASSERT_TRUE(QDir().mkpath(outsideArchives));
    for (int i = 0; i < ArchiveLimit; ++i)
        ASSERT_TRUE(writeFile(outsideArchives + "/" + archiveLabel(QDateTime(QDate(2024, 1, 1).addDays(i), QTime(8, 0))) + ".ZB",
                              "theirs"));
    QDir(m_folder.file(c.linked)).removeRecursively();
    ASSERT_TRUE(QFile::link(outside, m_folder.file(c.linked)));
    writeMaster("master", QDateTime(QDate(2025, 3, 18), QTime(14, 5)));

    BackUpReport report;
    EXPECT_EQ(BackUpGameDB(m_app, kMeet, ArchiveLimit, &report), QString());
    EXPECT_EQ(report.reason, c.reason);
    EXPECT_EQ(listArchives(outsideArchives).size(), ArchiveLimit);
    EXPECT_FALSE(QFileInfo::exists(outsideArchives + "/25年03月18日14时05分.ZB"));
    EXPECT_TRUE(listGameArchives(m_app.AppPath, kMeet).isEmpty());
    EXPECT_TRUE(listArchivedMeets(m_app.AppPath).isEmpty());
    EXPECT_EQ(writeGameArchive(m_app.AppPath, kMeet, m_app.MasterDbFile, "25年03月18日14时06分.ZB"), QString());
    EXPECT_EQ(makeGameArchiveFolder(m_app.AppPath, kMeet), QString());
    EXPECT_FALSE(QFileInfo::exists(outsideArchives + "/25年03月18日14时06分.ZB"));
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkedArchiveTest,
    testing::Values(LinkedArchiveCase{"TheMeetsFolder", "GamesBackUp/" + kMeet, "运动会“2025年春季田径运动会”的存档文件夹是符号链接"},
                    LinkedArchiveCase{"GamesBackUp", "GamesBackUp", "运动会“2025年春季田径运动会”的存档文件夹是符号链接"}),
    [](const testing::TestParamInfo<LinkedArchiveCase> &info) { return std::string(info.param.label); });

// An archive name that is a link is never written through, counted nor pruned.
TEST_F(ArchivesTest, AnArchiveNameThatIsALinkIsNeitherReplacedNorPruned)
{
    makeArchives(ArchiveLimit);
    const QString outsideFile = m_folder.file("elsewhere.ZB");
    ASSERT_TRUE(writeFile(outsideFile, "theirs"));
    // The oldest archive's name leads outside.
    const QString oldest = meetFolder() + "/" + archiveLabel(QDateTime(QDate(2024, 1, 1), QTime(8, 0))) + ".ZB";
    ASSERT_TRUE(QFile::remove(oldest));
    ASSERT_TRUE(QFile::link(outsideFile, oldest));
    const QDateTime t(QDate(2025, 3, 18), QTime(14, 5));
    writeMaster("master", t);

    // The new archive's own name is a link: nothing is written through it.
    const QString newest = meetFolder() + "/" + archiveLabel(t) + ".ZB";
    ASSERT_TRUE(QFile::link(outsideFile, newest));
    BackUpReport report;
    EXPECT_EQ(BackUpGameDB(m_app, kMeet, ArchiveLimit, &report), QString());
    EXPECT_EQ(report.reason, QStringLiteral("无法写入运动会“2025年春季田径运动会”的存档"));
    EXPECT_EQ(readFile(outsideFile), "theirs");

    // Without it, the archive is made; the linked oldest counts for nothing and stays.
    ASSERT_TRUE(QFile::remove(newest));
    EXPECT_EQ(BackUpGameDB(m_app, kMeet, ArchiveLimit, &report), newest);
    EXPECT_EQ(listArchives(meetFolder()).size(), ArchiveLimit);
    EXPECT_TRUE(isSymLinkPath(oldest));
    EXPECT_EQ(readFile(outsideFile), "theirs");
}

// A file where the meet's folder should be: nothing is archived, and the user learns why.
TEST_F(ArchivesTest, AFileInTheFoldersPlaceIsToldInTheMeetsWords)
{
    ASSERT_TRUE(writeFile(meetFolder(), "not a folder"));
    writeMaster("master", QDateTime(QDate(2025, 3, 18), QTime(14, 5)));
    BackUpReport report;
    EXPECT_EQ(BackUpGameDB(m_app, kMeet, ArchiveLimit, &report), QString());
    EXPECT_EQ(report.reason, QStringLiteral("运动会“2025年春季田径运动会”的存档文件夹被同名的文件占用"));
    EXPECT_FALSE(report.error.isEmpty());
    EXPECT_EQ(readFile(meetFolder()), "not a folder");
}

// --- A meet's own earlier folder ------------------------------------------------------------------

namespace {

const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kOtherKey = QStringLiteral("fedcba9876543210fedcba9876543210");

// A meet database file (as an archive holds it) of the meet name, carrying the key ("" none).
void writeMeetArchive(const QString &path, const QString &meetName, const QString &key, const QDateTime &written)
{
    QDir().mkpath(QFileInfo(path).path());
    meetdbtest::createMeetFile(path, QStringLiteral("pw"), meetName);
    if (!key.isEmpty())
        meetdbtest::withDatabase(path, [&key](const QSqlDatabase &db) {
            meetdbtest::exec(db, QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('存档', 'MeetKey', '%1')").arg(key));
        });
    ASSERT_TRUE(SetFileDate(path, written));
}

// "folder/archive" of every archive under GamesBackUp, in name order.
QStringList archiveNamesUnder(const QString &root)
{
    QStringList found;
    for (const QString &folder : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        for (const QString &archive : listArchives(root + "/" + folder))
            found.prepend(folder + "/" + archive);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

// A meet renamed, then restored from an archive made before the rename, goes on under its old
// name; the folder of its later name holds archives of its own key, so it may take that name
// back, and its archives join the earlier ones there: no two in one name, nothing else moved,
// and a save that fails afterwards puts them back. Another meet's folder of that name (another
// key, or none) stays refused.
TEST_F(ArchivesTest, AMeetsOwnEarlierFolderTakesItsArchivesIn)
{
    const QString later = QStringLiteral("秋季运动会");
    const QString root = m_folder.file("GamesBackUp");
    const QString laterFolder = gameArchiveFolder(m_app.AppPath, later);
    const QDateTime t(QDate(2025, 3, 18), QTime(14, 5));
    writeMeetArchive(laterFolder + "/25年03月18日14时05分.ZB", kMeet, kKey, t);
    writeMeetArchive(meetFolder() + "/25年03月18日14时05分.ZB", kMeet, kKey, t.addSecs(20));
    writeMeetArchive(meetFolder() + "/25年03月19日09时00分.ZB", kMeet, kKey, t.addDays(1));
    ASSERT_TRUE(writeFile(meetFolder() + "/说明.txt", "kept"));
    const QStringList before = archiveNamesUnder(root);
    const QByteArray sameMinute = readFile(meetFolder() + "/25年03月18日14时05分.ZB");

    EXPECT_EQ(claimArchiveFolder(m_app.AppPath, later, {}, kKey), ArchiveFolderClaim::Own);
    for (const QString &key : {kOtherKey, QString()}) {
        QString why;
        EXPECT_EQ(claimArchiveFolder(m_app.AppPath, later, {}, key), ArchiveFolderClaim::Taken);
        EXPECT_EQ(moveGameArchiveFolder(m_app.AppPath, kMeet, later, &why, key), ArchiveFolderMove::Refused);
        EXPECT_EQ(why, QStringLiteral("已有同名运动会“秋季运动会”的存档"));
        EXPECT_EQ(archiveNamesUnder(root), before);
    }

    QString why;
    QList<JoinedArchive> joined;
    ASSERT_EQ(moveGameArchiveFolder(m_app.AppPath, kMeet, later, &why, kKey, &joined), ArchiveFolderMove::Moved)
        << why.toStdString();
    EXPECT_EQ(archiveNamesUnder(root), QStringList({later + "/25年03月18日14时05分.ZB", later + "/25年03月18日14时06分.ZB",
                                                    later + "/25年03月19日09时00分.ZB"}));
    EXPECT_EQ(readFile(laterFolder + "/25年03月18日14时06分.ZB"), sameMinute);
    EXPECT_EQ(readFile(meetFolder() + "/说明.txt"), "kept");

    ASSERT_TRUE(moveGameArchiveFolderBack(m_app.AppPath, kMeet, later, joined, &why)) << why.toStdString();
    EXPECT_EQ(archiveNamesUnder(root), before);
    EXPECT_EQ(readFile(meetFolder() + "/25年03月18日14时05分.ZB"), sameMinute);

    // Nothing else in the old folder: it goes once its archives have joined.
    ASSERT_TRUE(QFile::remove(meetFolder() + "/说明.txt"));
    ASSERT_EQ(moveGameArchiveFolder(m_app.AppPath, kMeet, later, &why, kKey, &joined), ArchiveFolderMove::Moved);
    EXPECT_FALSE(QFileInfo::exists(meetFolder()));
    EXPECT_EQ(listArchives(laterFolder).size(), 3);

    // An old folder without an archive joins nothing: there is no move a failed save would take back.
    ASSERT_TRUE(QDir().mkpath(meetFolder()));
    ASSERT_TRUE(writeFile(meetFolder() + "/说明.txt", "kept"));
    EXPECT_EQ(moveGameArchiveFolder(m_app.AppPath, kMeet, later, &why, kKey, &joined), ArchiveFolderMove::Nothing);
    EXPECT_TRUE(joined.isEmpty());
    EXPECT_EQ(listArchives(laterFolder).size(), 3);
    EXPECT_EQ(readFile(meetFolder() + "/说明.txt"), "kept");
}

// Entering a meet of an older program, which carries no key: it takes the key of its own
// history (the folder it was chosen from), else a new one; a key it has stays.
TEST_F(ArchivesTest, AMeetWithoutAKeyTakesItsHistorysKey)
{
    const QString folder = QStringLiteral("乙运动会");
    const QString path = m_folder.file("GamesBackUp/" + folder);
    writeMeetArchive(path + "/25年03月19日09时00分.ZB", kMeet, QString(), QDateTime(QDate(2025, 3, 19), QTime(9, 0)));
    writeMeetArchive(path + "/25年03月18日14时05分.ZB", kMeet, kKey, QDateTime(QDate(2025, 3, 18), QTime(14, 5)));
    writeMeetArchive(path + "/25年03月17日14时05分.ZB", kMeet, kOtherKey, QDateTime(QDate(2025, 3, 17), QTime(14, 5)));

    FixtureMeet meet;
    ASSERT_EQ(readMeetKey(meet.da()), QString());
    ASSERT_TRUE(ensureMeetKey(meet.da(), m_app.AppPath, folder, kMeet));
    EXPECT_EQ(readMeetKey(meet.da()), kKey);
    ASSERT_TRUE(ensureMeetKey(meet.da(), m_app.AppPath, QStringLiteral("丙运动会"), kMeet));
    EXPECT_EQ(readMeetKey(meet.da()), kKey);

    FixtureMeet fresh;
    ASSERT_TRUE(ensureMeetKey(fresh.da(), m_app.AppPath, QStringLiteral("丙运动会"), kMeet));
    const QString drawn = readMeetKey(fresh.da());
    EXPECT_EQ(drawn.size(), 32);
    EXPECT_NE(drawn, kKey);
    ASSERT_TRUE(writeNewMeetKey(fresh.da()));
    EXPECT_NE(readMeetKey(fresh.da()), drawn);
}

// The sample is shipped as one file, so every meet made of it once carried one key: that key is
// no key, and so proves no folder a meet's own. The sample entered draws a key of its own
// (even when restored from the list of a meet made of it, whose key it must not take), and a
// meet renamed off the sample draws another.
TEST_F(ArchivesTest, TheSamplesShippedKeyIsNoMeetsAndTheSampleDrawsItsOwn)
{
    const QString shipped = QStringLiteral("4017f624c86a4c4511d0998b308beba0");
    const QString sample = QStringLiteral("某某区中学生田径运动会（示例）");
    const QString jia = QStringLiteral("甲运动会");
    const QString folder = gameArchiveFolder(m_app.AppPath, jia);
    // 甲 was made of the sample: the sample's shipped state and 甲's own states, all of the
    // shipped key, and one state of 甲's own key.
    writeMeetArchive(folder + "/25年03月01日09时00分.ZB", sample, shipped, QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    writeMeetArchive(folder + "/25年03月02日09时00分.ZB", jia, shipped, QDateTime(QDate(2025, 3, 2), QTime(9, 0)));
    writeMeetArchive(folder + "/25年03月03日09时00分.ZB", jia, kKey, QDateTime(QDate(2025, 3, 3), QTime(9, 0)));

    EXPECT_EQ(meetKeyOfFile(folder + "/25年03月02日09时00分.ZB"), QString());
    EXPECT_EQ(meetKeyOfFile(folder + "/25年03月03日09时00分.ZB"), kKey);
    // Another meet of the shipped key proves nothing here: 甲's folder is taken.
    EXPECT_EQ(claimArchiveFolder(m_app.AppPath, jia, {}, shipped), ArchiveFolderClaim::Taken);
    EXPECT_EQ(claimArchiveFolder(m_app.AppPath, jia, {}, kKey), ArchiveFolderClaim::Own);

    // A meet still carrying the shipped key has none: at its entry, 甲 takes its history's.
    FixtureMeet old;
    old.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('存档', 'MeetKey', '%1')").arg(shipped)});
    EXPECT_EQ(readMeetKey(old.da()), QString());
    ASSERT_TRUE(ensureMeetKey(old.da(), m_app.AppPath, jia, jia));
    EXPECT_EQ(readMeetKey(old.da()), kKey);

    // The sample restored from 甲's list draws a key of its own, not 甲's.
    FixtureMeet restored;
    restored.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('存档', 'MeetKey', '%1')").arg(shipped)});
    ASSERT_TRUE(ensureMeetKey(restored.da(), m_app.AppPath, jia, sample));
    const QString own = readMeetKey(restored.da());
    EXPECT_EQ(own.size(), 32);
    EXPECT_NE(own, kKey);
    EXPECT_NE(own, shipped);

    // Only a rename that leaves the sample makes a meet of its own.
    EXPECT_TRUE(keyOffTheSample(sample, jia));
    EXPECT_FALSE(keyOffTheSample(sample, QStringLiteral("某某市田径运动会（示例）")));
    EXPECT_FALSE(keyOffTheSample(jia, QStringLiteral("乙运动会")));
}

// Names that look the same (a compatibility ideograph beside its unified twin, a composed letter
// beside the decomposed one) are one meet's to everyone reading the lists: a folder of the
// twin name that holds anything is another meet's, unless it holds the meet's own archives or
// is the folder the meet itself leaves by a rename. The name stays as typed.
TEST_F(ArchivesTest, ANameThatLooksLikeAnotherMeetsIsTaken)
{
    const struct {
        const char *label;
        QString existing;
        QString wanted;
    } cases[] = {
        {"compatibility ideograph", QStringLiteral("郎溪县运动会"), QStringLiteral("\uF92C溪县运动会")},
        {"unified ideograph beside the compatibility one", QStringLiteral("\uFA0C州运动会"), QStringLiteral("兀州运动会")},
        {"decomposed beside composed", QStringLiteral("Caf\u00E9运动会"), QStringLiteral("Cafe\u0301运动会")},
        {"full-width digits", QStringLiteral("2025年运动会"), QStringLiteral("\uFF12\uFF10\uFF12\uFF15年运动会")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(QDir(m_folder.file("GamesBackUp")).removeRecursively());
        const QString theirs = gameArchiveFolder(m_app.AppPath, c.existing);
        writeMeetArchive(theirs + "/25年03月01日09时00分.ZB", c.existing, kOtherKey, QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
        ASSERT_NE(archiveFolderName(c.wanted), archiveFolderName(c.existing));
        EXPECT_EQ(lookAlikeForm(c.wanted), lookAlikeForm(c.existing));

        EXPECT_EQ(claimArchiveFolder(m_app.AppPath, c.wanted), ArchiveFolderClaim::Taken);
        EXPECT_EQ(claimArchiveFolder(m_app.AppPath, c.wanted, {}, kKey), ArchiveFolderClaim::Taken);
        EXPECT_EQ(claimArchiveFolder(m_app.AppPath, c.wanted, {}, kOtherKey), ArchiveFolderClaim::Free);
        QString why;
        EXPECT_EQ(moveGameArchiveFolder(m_app.AppPath, kMeet, c.wanted, &why, kKey), ArchiveFolderMove::Refused);
        EXPECT_EQ(why, QStringLiteral("已有同名运动会“%1”的存档").arg(c.wanted));

        // The meet itself renamed to its look-alike takes its folder along.
        EXPECT_EQ(archiveFolderRenameRefusal(m_app.AppPath, c.existing, c.wanted), QString());
        ASSERT_EQ(moveGameArchiveFolder(m_app.AppPath, c.existing, c.wanted, &why), ArchiveFolderMove::Moved) << why.toStdString();
        EXPECT_EQ(archiveNamesUnder(m_folder.file("GamesBackUp")),
                  QStringList{archiveFolderName(c.wanted) + "/25年03月01日09时00分.ZB"});
    }
}
