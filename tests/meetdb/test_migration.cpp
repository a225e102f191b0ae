// Taking the meets of older installations into a fresh program folder: old installations laid
// out in a temporary directory, with masters and archives that are real meet databases.
#include "support/datedfile.h"
#include "support/meetdbtestfiles.h"
#include "support/tempappfolder.h"

#include "core/fileutil.h"
#include "meetdb/archives.h"
#include "meetdb/migration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDateTime kOld2023(QDate(2023, 4, 1), QTime(9, 0));
const QDateTime kOld2024(QDate(2024, 5, 12), QTime(9, 0));

} // namespace

class MigrationTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_ctx = m_app.context();
        meetdbtest::makeMaster(meet2023(), "pw", "k", "2023年运动会", QString());
        meetdbtest::makeMaster(meet2024(), "pw", "k", "2024年运动会", QString());
        m_2023 = meetdbtest::readAll(meet2023());
        m_2024 = meetdbtest::readAll(meet2024());
    }
    QString meet2023() const { return m_dir.path() + "/t2023.db"; }
    QString meet2024() const { return m_dir.path() + "/t2024.db"; }
    QString old(const QString &relative) const { return m_dir.path() + "/old/" + relative; }
    QString own(const QString &relative) const { return m_ctx.AppPath + "/" + relative; }
    QStringList archivesHere(const QString &meet) const { return listArchives(own("GamesBackUp/" + meet)); }

    MigrationResult migrate(const QStringList &folders)
    {
        Migration migration(m_ctx.AppPath, m_ctx.MasterDbFile);
        return migration.run(folders);
    }

    QTemporaryDir m_dir;
    TempAppFolder m_app;
    AppContext m_ctx;
    QByteArray m_2023;
    QByteArray m_2024;
};

TEST_F(MigrationTest, TheNewestMeetDatabaseBecomesTheMaster)
{
    ASSERT_TRUE(writeDatedFile(old("a/ZAZOzovTFDB.ZD"), m_2024, kOld2024));
    ASSERT_TRUE(writeDatedFile(old("b/ZAZOzovTFDB.ZD"), m_2023, kOld2023));
    // Newer still, but a file of an older engine: never taken.
    ASSERT_TRUE(writeDatedFile(old("c/ZAZOzovTFDB.ZD"), QByteArray("Standard Jet DB").leftJustified(4096, '\0'),
                          kOld2024.addDays(30)));
    // Newer still, but its settings never end: refused within the bound of the check.
    ASSERT_TRUE(QDir().mkpath(old("d")));
    meetdbtest::makeEndlessSettingsMaster(old("d/ZAZOzovTFDB.ZD"), "pw", "k", "2025年运动会", QString());
    ASSERT_TRUE(SetFileDate(old("d/ZAZOzovTFDB.ZD"), kOld2024.addDays(60)));
    // The account file of an old installation stays where it is.
    ASSERT_TRUE(writeDatedFile(old("a/会员帐号文件.ZEH"), "account", kOld2024));

    const MigrationResult result = migrate({old("b/"), old("a/"), old("c/"), old("d/"), own("")});
    EXPECT_EQ(result.master, old("a/ZAZOzovTFDB.ZD"));
    EXPECT_EQ(result.skipped, (QStringList{old("c/ZAZOzovTFDB.ZD"), old("d/ZAZOzovTFDB.ZD")}));
    EXPECT_EQ(meetdbtest::readAll(m_ctx.MasterDbFile), m_2024);
    EXPECT_EQ(GetFileDate(m_ctx.MasterDbFile), kOld2024);
    EXPECT_FALSE(QFileInfo::exists(own("会员帐号文件.ZEH")));
}

TEST_F(MigrationTest, EachMeetKeepsItsThreeNewestArchivesAsThisProgramsArchives)
{
    const QString five = QStringLiteral("2024年春季运动会");
    const QString autumn = QStringLiteral("秋季运动会");
    const QString winter = QStringLiteral("冬季运动会");
    const QString meetFile = m_dir.path() + "/meet.db";
    const auto archive = [&](const QString &path, const QString &meet, const QDateTime &time) {
        meetdbtest::makeKeyedMaster(meetFile, meet, QString());
        return writeDatedFile(path, meetdbtest::readAll(meetFile), time);
    };
    for (int day = 1; day <= 5; ++day) {
        const QDateTime t(QDate(2024, 3, day), QTime(10, 0));
        ASSERT_TRUE(archive(old("a/GamesBackUp/" + five + "/" + archiveLabel(t) + ".ZD"), five, t));
    }
    // Two archives of another meet, one of them of this program already.
    ASSERT_TRUE(archive(old("a/GamesBackUp/秋季运动会/23年10月01日08时00分.ZD"), autumn, kOld2023));
    ASSERT_TRUE(archive(old("a/GamesBackUp/秋季运动会/23年10月02日08时00分.ZB"), autumn, kOld2023.addDays(1)));
    // The newest of a third meet is no meet database: the next three are taken instead.
    ASSERT_TRUE(writeDatedFile(old("b/GamesBackUp/冬季运动会/24年12月09日08时00分.ZD"), "not a database", kOld2024));
    for (int day = 1; day <= 4; ++day)
        ASSERT_TRUE(archive(old(QString("b/GamesBackUp/冬季运动会/24年12月0%1日08时00分.ZD").arg(day)), winter,
                            QDateTime(QDate(2024, 12, day), QTime(8, 0))));
    // A sample meet and files that are no archives stay behind.
    ASSERT_TRUE(writeDatedFile(old("a/GamesBackUp/某市田径运动会（示例）/24年01月01日08时00分.ZD"), m_2024, kOld2024));
    ASSERT_TRUE(writeDatedFile(old("a/GamesBackUp/" + five + "/备注.txt"), "note", kOld2024));
    // Our own folder is among the folders found, with an archive of its own.
    ASSERT_TRUE(writeDatedFile(own("GamesBackUp/本届/25年01月01日08时00分.ZB"), m_2024, kOld2024));

    const MigrationResult result = migrate({own(""), old("a/"), old("b/")});
    EXPECT_EQ(archivesHere(five), (QStringList{"24年03月05日10时00分.ZB", "24年03月04日10时00分.ZB", "24年03月03日10时00分.ZB"}));
    EXPECT_EQ(archivesHere(autumn), (QStringList{"23年10月02日08时00分.ZB", "23年10月01日08时00分.ZB"}));
    EXPECT_EQ(archivesHere(winter), (QStringList{"24年12月04日08时00分.ZB", "24年12月03日08时00分.ZB", "24年12月02日08时00分.ZB"}));
    EXPECT_FALSE(QFileInfo::exists(own("GamesBackUp/某市田径运动会（示例）")));
    EXPECT_EQ(QDir(own("GamesBackUp/" + five)).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(result.archives.size(), 8);
    EXPECT_TRUE(result.refused.isEmpty());
    for (const QString &archive : result.archives)
        EXPECT_FALSE(archive.contains("本届")) << archive.toStdString();
    EXPECT_EQ(meetdbtest::readAll(own("GamesBackUp/本届/25年01月01日08时00分.ZB")), m_2024);
}

// Every meet file of an older installation passes the admission here: it is filed under the
// name it holds, never its old folder's, and only where that name is its own; an archive
// already here stays as it is, and the old one of the same minute takes the next free name.
// The last box says what was carried and what was not, and why.
TEST_F(MigrationTest, OldMeetFilesGoUnderTheirOwnNamesBesideWhatIsHereAndTheBoxSaysWhatWasNot)
{
    const QString yiKey = "11111111111111111111111111111111";
    const QString otherKey = "22222222222222222222222222222222";
    const QDateTime minute(QDate(2026, 1, 1), QTime(0, 0));
    // This folder's meet 乙, one archive.
    const QString here = own("GamesBackUp/乙运动会/26年01月01日00时00分.ZB");
    meetdbtest::makeKeyedMaster(here, "乙运动会", yiKey, "here");
    ASSERT_TRUE(SetFileDate(here, minute));
    const QByteArray hereBytes = meetdbtest::readAll(here);

    const QString file = m_dir.path() + "/file.db";
    const auto oldArchive = [&](const QString &path, const QString &meet, const QString &key) {
        meetdbtest::makeKeyedMaster(file, meet, key, "old");
        return writeDatedFile(path, meetdbtest::readAll(file), minute);
    };
    // Another state of the same meet, of the same minute: taken beside it.
    ASSERT_TRUE(oldArchive(old("a/GamesBackUp/乙运动会/26年01月01日00时00分.ZD"), "乙运动会", yiKey));
    const QByteArray sameMeet = meetdbtest::readAll(old("a/GamesBackUp/乙运动会/26年01月01日00时00分.ZD"));
    // Another meet called 乙, in an old folder of that name and in one of another name.
    ASSERT_TRUE(oldArchive(old("b/GamesBackUp/乙运动会/26年01月01日00时00分.ZD"), "乙运动会", otherKey));
    ASSERT_TRUE(oldArchive(old("b/GamesBackUp/外来运动会/25年12月01日00时00分.ZD"), "乙运动会", otherKey));
    // A meet whose settings hold a name no meet may have, in a folder of a harmless name.
    ASSERT_TRUE(oldArchive(old("b/GamesBackUp/外来运动会/25年11月01日00时00分.ZD"), "../../外/x", otherKey));
    // A meet of a name of its own, filed under that name though its old folder has another.
    ASSERT_TRUE(oldArchive(old("b/GamesBackUp/旧名/25年10月01日00时00分.ZD"), "丙运动会", ""));
    // The newest master is another meet's 乙: the next newest becomes the master.
    meetdbtest::makeKeyedMaster(old("b/ZAZOzovTFDB.ZD"), "乙运动会", otherKey);
    ASSERT_TRUE(SetFileDate(old("b/ZAZOzovTFDB.ZD"), kOld2024.addDays(1)));
    meetdbtest::makeKeyedMaster(old("a/ZAZOzovTFDB.ZD"), "乙运动会", yiKey);
    ASSERT_TRUE(SetFileDate(old("a/ZAZOzovTFDB.ZD"), kOld2024));

    const MigrationResult result = migrate({old("a/"), old("b/")});
    EXPECT_EQ(meetdbtest::readAll(here), hereBytes);
    EXPECT_EQ(archivesHere("乙运动会"), (QStringList{"26年01月01日00时01分.ZB", "26年01月01日00时00分.ZB"}));
    EXPECT_EQ(meetdbtest::readAll(own("GamesBackUp/乙运动会/26年01月01日00时01分.ZB")), sameMeet);
    EXPECT_EQ(archivesHere("丙运动会"), QStringList{"25年10月01日00时00分.ZB"});
    EXPECT_EQ(QDir(own("GamesBackUp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), (QStringList{"丙运动会", "乙运动会"}));
    EXPECT_EQ(result.master, old("a/ZAZOzovTFDB.ZD"));
    EXPECT_EQ(meetdbtest::readAll(m_ctx.MasterDbFile), meetdbtest::readAll(old("a/ZAZOzovTFDB.ZD")));
    ASSERT_EQ(result.refused.size(), 4);

    const QString box = migrationReportText(result);
    EXPECT_TRUE(box.contains("已迁移：当前运动会数据库（运动会“乙运动会”）、2 个运动会存档。")) << box.toStdString();
    for (const char *line : {"存档（26年01月01日00时00分）（运动会“乙运动会”）：已有同名运动会“乙运动会”的存档",
                             "存档（25年12月01日00时00分）（运动会“乙运动会”）：已有同名运动会“乙运动会”的存档",
                             "存档（25年11月01日00时00分）：运动会名“../../外/x”包含了禁用符号“/”",
                             "当前运动会数据库（运动会“乙运动会”）：已有同名运动会“乙运动会”的存档",
                             "请先进入已有的运动会“乙运动会”，在【竞赛规程】中修改运动会名称",
                             "会员帐号没有迁移：登录时请输入原来的会员帐号和密码。", "软件将自动退出，请重新打开软件。"})
        EXPECT_TRUE(box.contains(QString::fromUtf8(line))) << line << "\n" << box.toStdString();
    EXPECT_FALSE(box.contains(m_dir.path())) << box.toStdString();

    // Nothing found: the box says so, and still what is never carried.
    const QString nothing = migrationReportText(MigrationResult{});
    EXPECT_TRUE(nothing.startsWith("本机上没有找到往届运动会数据，没有迁移任何文件。")) << nothing.toStdString();
    EXPECT_TRUE(nothing.contains("会员帐号没有迁移")) << nothing.toStdString();
}

TEST_F(MigrationTest, BooksArriveWhenMissingOrNewer)
{
    ASSERT_TRUE(writeDatedFile(old("a/秩序册/第一天/秩序册.docx"), "old book", kOld2024));
    ASSERT_TRUE(writeDatedFile(old("a/成绩册/成绩册.docx"), "old results", kOld2024));
    ASSERT_TRUE(writeDatedFile(old("a/成绩册/已有.docx"), "old", kOld2024.addSecs(20)));
    ASSERT_TRUE(writeDatedFile(own("成绩册/已有.docx"), "here", kOld2024));

    migrate({old("a/")});
    EXPECT_EQ(meetdbtest::readAll(own("秩序册/第一天/秩序册.docx")), "old book");
    EXPECT_EQ(meetdbtest::readAll(own("成绩册/成绩册.docx")), "old results");
    EXPECT_EQ(meetdbtest::readAll(own("成绩册/已有.docx")), "here");
    EXPECT_FALSE(QFileInfo::exists(m_ctx.MasterDbFile));
}

TEST(MigrationNames, SearchMaskFolderListAndArchiveNames)
{
    EXPECT_EQ(migrationScanMask("meetmanager"), "meetmanager|ZAZOzovTFDB.ZD");
    EXPECT_EQ(migrationFolders("|/a/|/b c/|"), (QStringList{"/a/", "/b c/"}));
    EXPECT_TRUE(migrationFolders("|").isEmpty());

    for (const char *name : {"24年05月12日09时30分.ZD", "24年05月12日09时30分.ZB"})
        EXPECT_TRUE(isMigratableArchiveName(name)) << name;
    for (const char *name : {"24年05月12日09时30分.ZD1", "2024年05月12日09时30分.ZD", "24年5月12日09时30分.ZD", "ZAZOzovTFDB.ZD",
                             "24-05-12-09-30-.ZD"})
        EXPECT_FALSE(isMigratableArchiveName(name)) << name;
    EXPECT_TRUE(isSampleMeetName("某市田径运动会（示例）"));
    EXPECT_FALSE(isSampleMeetName("2024年田径运动会"));
    // Migration passes over sample meets by their pattern, not every name that begins with 某.
    for (const char *name : {"某市田径运动会（示例）", "某中学田径运动会（示例）", "某田径运动会（示例）"})
        EXPECT_TRUE(isSampleMeetFolder(name)) << name;
    for (const char *name : {"某校春季运动会（示例）", "某中学田径运动会", "某市第三中学田径运动会（示例）", "2024年田径运动会（示例）",
                             "某市田径运动会（示例）备份"})
        EXPECT_FALSE(isSampleMeetFolder(name)) << name;
}
