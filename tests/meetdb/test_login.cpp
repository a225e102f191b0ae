#include "core/aes.h"
#include "core/fileutil.h"
#include "support/utf8.h"
#include "support/meetdbtestfiles.h"
#include "core/sealed.h"
#include "meetdb/archives.h"
#include "meetdb/loginlogic.h"
#include "platform/settingsstore.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QDateTime kLoginMasterDate(QDate(2025, 3, 18), QTime(14, 5, 30));
const QDateTime kNow(QDate(2025, 3, 20), QTime(8, 15));
constexpr qint64 kMiB = 1048576;

// A program folder with a master (whose meet name the fake reader gives) and archives.
class MeetChoiceTest : public testing::Test {
protected:
    MeetChoiceTest()
        : ctx(app.context()),
          choice(ctx, [this](const QString &file, MeetFileTrouble *) { return QFile::exists(file) ? masterMeet : QString(); },
                 [] { return kNow; })
    {
    }

    void write(const QString &path, const QByteArray &bytes, const QDateTime &date)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        ASSERT_TRUE(SetFileDate(path, date));
    }
    void writeMaster(const QByteArray &bytes = "master state") { write(ctx.MasterDbFile, bytes, kLoginMasterDate); }
    QString archive(const QString &meet, const char *label) const
    {
        return gameArchiveFolder(ctx.AppPath, meet) + "/" + u(label) + ".ZB";
    }
    void writeArchive(const QString &meet, const char *label, const QByteArray &bytes = "archived state")
    {
        const QDateTime date = QDateTime::fromString(u("20") + u(label), u("yyyy年MM月dd日HH时mm分"));
        write(archive(meet, label), bytes, date);
    }
    QList<MeetItem> meets()
    {
        QList<MeetItem> list;
        QString why;
        EXPECT_TRUE(choice.listMeets(&list, &why)) << why.toStdString();
        return list;
    }
    QStringList texts(const DataTimes &times) const
    {
        QStringList out;
        for (const DataTimeItem &t : times.items)
            out << QStringLiteral("%1 %2").arg(t.itemData).arg(t.text);
        return out;
    }

    TempAppFolder app;
    AppContext ctx;
    QString masterMeet = u("甲运动会");
    MeetChoice choice;
};

QStringList names(const QList<MeetItem> &items)
{
    QStringList out;
    for (const MeetItem &m : items)
        out << QStringLiteral("%1 %2").arg(m.itemData).arg(m.name);
    return out;
}

} // namespace

TEST_F(MeetChoiceTest, MeetListHasTheMasterThenArchivedMeetsNewestFirstThenOnline)
{
    writeMaster();
    writeArchive(masterMeet, "25年01月01日10时00分");           // the master's own folder
    writeArchive(u("乙运动会"), "24年12月31日23时59分");
    writeArchive(u("丙运动会"), "25年03月01日09时00分");
    writeArchive(u("丙运动会"), "23年05月01日09时00分");
    QDir().mkpath(gameArchiveFolder(ctx.AppPath, u("丁运动会")));  // no archive: not a meet
    write(gameArchiveFolder(ctx.AppPath, u("戊运动会")) + "/readme.txt", "x", kNow);

    EXPECT_EQ(names(meets()), (QStringList{u("1 甲运动会"), u("0 丙运动会"), u("0 乙运动会"), u("-1 ") + OnlineMeetItem}));
    EXPECT_EQ(choice.currentMeet(), masterMeet);
}

TEST_F(MeetChoiceTest, MeetListWithoutMasterAndWithAMeetNameThatIsNoPlainFolder)
{
    // No master: archives and the online item only.
    writeArchive(u("乙运动会"), "24年12月31日23时59分");
    EXPECT_EQ(names(meets()), (QStringList{u("0 乙运动会"), u("-1 ") + OnlineMeetItem}));

    // A master whose name holds a "/" is a meet no one may enter: it is filed apart beside
    // itself (the box says where), and the archives an older program kept in the cleaned
    // folder are listed as that folder's.
    masterMeet = u("市/区运动会");
    writeMaster();
    writeArchive(masterMeet, "25年01月01日10时00分");
    EXPECT_EQ(names(meets()), (QStringList{u("0 市_区运动会"), u("0 乙运动会"), u("-1 ") + OnlineMeetItem}));
    EXPECT_FALSE(QFileInfo::exists(ctx.MasterDbFile));
    const QStringList aside = QDir(ctx.AppPath).entryList({MasterDbName + u(".另存-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(meetdbtest::readAll(ctx.AppPath + u("/") + aside.first()), QByteArray("master state"));
    EXPECT_TRUE(choice.masterNote().contains(u("运动会名“市/区运动会”包含了禁用符号“/”"))) << choice.masterNote().toStdString();
    EXPECT_TRUE(choice.masterNote().contains(u("它已另存为软件文件夹中的“") + aside.first() + u("”")))
        << choice.masterNote().toStdString();
    EXPECT_FALSE(choice.masterNote().contains(ctx.AppPath));
}

// The master's data times: the current data, then every archive of another state, newest first.
// The master's own copy (the exit archived it, under its minute or, beside an earlier exit's
// state of that minute, the next) is the current data and is not offered twice; the state of an
// earlier exit in the same minute is.
TEST_F(MeetChoiceTest, DataTimesOfTheMasterMeet)
{
    const QByteArray master(int(kMiB + kMiB / 4), 'x');
    writeMaster(master);
    writeArchive(masterMeet, "25年03月18日14时05分");   // an earlier exit of the same minute
    write(archive(masterMeet, "25年03月18日14时06分"), master, kLoginMasterDate);   // the master's own copy
    writeArchive(masterMeet, "24年12月31日23时59分", QByteArray(327155, 'y'));
    writeArchive(masterMeet, "25年03月01日09时00分");
    write(gameArchiveFolder(ctx.AppPath, masterMeet) + "/25年03月02日09时00分.bak", "x", kNow);

    meets();
    const DataTimes times = choice.dataTimes({masterMeet, MeetOfMaster});
    EXPECT_FALSE(times.locked);
    EXPECT_EQ(texts(times), (QStringList{u("1 25年03月18日14时05分（当前数据，文件大小 1.250 M）"),
                                         u("0 25年03月18日14时05分（历史数据，文件大小 0.000 M）"),
                                         u("0 25年03月01日09时00分（历史数据，文件大小 0.000 M）"),
                                         u("0 24年12月31日23时59分（历史数据，文件大小 0.312 M）")}));
    EXPECT_EQ(times.items.at(3).label(), u("24年12月31日23时59分"));

    // The same minute's other state is restored, not the master's own copy.
    QString why;
    ASSERT_TRUE(choice.prepareDataTime({masterMeet, MeetOfMaster}, times.items.at(1), &why)) << why.toStdString();
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("archived state"));
}

TEST_F(MeetChoiceTest, DataTimesOfAnArchivedMeetAndOfTheOnlineItem)
{
    writeMaster();
    writeArchive(u("乙运动会"), "25年03月18日14时05分");   // same minute as the master: another meet, listed
    const DataTimes times = choice.dataTimes({u("乙运动会"), MeetArchived});
    EXPECT_EQ(texts(times), (QStringList{u("0 25年03月18日14时05分（历史数据，文件大小 0.000 M）")}));
    EXPECT_TRUE(choice.dataTimes({OnlineMeetItem, MeetOnline}).items.isEmpty());
}

TEST_F(MeetChoiceTest, AnUnclosedSessionLocksTheChoiceToTheMaster)
{
    writeMaster();
    writeArchive(masterMeet, "25年03月01日09时00分");
    write(ctx.OpenFlagFile, "marker", kNow);
    const DataTimes times = choice.dataTimes({masterMeet, MeetOfMaster});
    EXPECT_TRUE(times.locked);
    EXPECT_EQ(texts(times), (QStringList{u("1 ") + UnclosedSessionItem}));
    EXPECT_EQ(times.items.first().label(), QString());
    // An archived meet is not affected.
    EXPECT_FALSE(choice.dataTimes({u("乙运动会"), MeetArchived}).locked);
}

TEST(LoginTexts, FileSizesInMiB)
{
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {{0, "0.000"}, {327155, "0.312"}, {kMiB, "1.000"}, {kMiB + kMiB / 4, "1.250"}, {25 * kMiB, "25.000"}};
    for (const auto &c : cases)
        EXPECT_EQ(fileSizeMiB(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
}

TEST_F(MeetChoiceTest, EnteringAnArchiveArchivesTheMasterFirst)
{
    writeMaster("current state");
    writeArchive(masterMeet, "25年03月01日09时00分", "old state");
    ASSERT_EQ(names(meets()).first(), u("1 甲运动会"));
    const DataTimes times = choice.dataTimes({masterMeet, MeetOfMaster});
    ASSERT_EQ(times.items.size(), 2);

    QString why;
    ASSERT_TRUE(choice.prepareDataTime({masterMeet, MeetOfMaster}, times.items.at(1), &why)) << why.toStdString();
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("old state"));
    EXPECT_EQ(GetFileDate(ctx.MasterDbFile), QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    // The state that was current is an archive under its own time, and the chosen one stays.
    EXPECT_EQ(meetdbtest::readAll(archive(masterMeet, "25年03月18日14时05分")), QByteArray("current state"));
    EXPECT_EQ(GetFileDate(archive(masterMeet, "25年03月18日14时05分")), kLoginMasterDate);
    EXPECT_EQ(meetdbtest::readAll(archive(masterMeet, "25年03月01日09时00分")), QByteArray("old state"));

    // The current data needs nothing.
    const DataTimes now = choice.dataTimes({masterMeet, MeetOfMaster});
    ASSERT_TRUE(choice.prepareDataTime({masterMeet, MeetOfMaster}, now.items.first(), &why));
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("old state"));
}

TEST_F(MeetChoiceTest, EnteringAnotherMeetsArchiveFilesTheMasterUnderItsOwnMeet)
{
    writeMaster("current state");
    writeArchive(u("乙运动会"), "25年03月01日09时00分", "other meet");
    meets();
    QString why;
    ASSERT_TRUE(choice.prepareDataTime({u("乙运动会"), MeetArchived},
                                       choice.dataTimes({u("乙运动会"), MeetArchived}).items.first(), &why));
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("other meet"));
    EXPECT_EQ(meetdbtest::readAll(archive(masterMeet, "25年03月18日14时05分")), QByteArray("current state"));
}

// A meet that takes the master's place keeps the name in its database; the archive folder that
// name gives must be its own (the folder it comes from, or the replaced master's meet's, into
// which the master is archived first) or free, never another meet's nor a link. A refusal
// changes nothing, not even an archive of the master.
TEST_F(MeetChoiceTest, AMeetThatWouldTakeAnotherMeetsArchivesNeverBecomesTheMaster)
{
    // Each file holds "meet:<its meet name>", which this reader gives.
    MeetChoice named(ctx, [this](const QString &file, MeetFileTrouble *) {
        const QString text = QString::fromUtf8(meetdbtest::readAll(file));
        return text.startsWith(u("meet:")) ? text.mid(5) : masterMeet;
    }, [] { return kNow; });
    writeMaster("meet:甲运动会");
    // 乙运动会 was called 丙运动会 when this archive was made; a later meet of that name has
    // archives of its own.
    writeArchive(u("乙运动会"), "25年03月01日09时00分", "meet:丙运动会");
    writeArchive(u("丙运动会"), "25年03月02日09时00分", "meet:丙运动会");
    QList<MeetItem> list;
    QString why;
    ASSERT_TRUE(named.listMeets(&list, &why));
    const MeetItem older{u("乙运动会"), MeetArchived};
    const DataTimeItem time = named.dataTimes(older).items.first();

    EXPECT_FALSE(named.prepareDataTime(older, time, &why));
    EXPECT_EQ(why, u("已有同名运动会“丙运动会”的存档"));
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("meet:甲运动会"));
    EXPECT_FALSE(QFileInfo::exists(gameArchiveFolder(ctx.AppPath, masterMeet)));

    // Downloads: a name of its own or the master's goes on, another meet's does not.
    const QString download = ctx.TempPath + u("/download.db");
    const struct {
        const char *name;
        QString refusal;
    } downloads[] = {{"丁运动会", QString()}, {"甲运动会", QString()}, {"丙运动会", u("已有同名运动会“丙运动会”的存档")}};
    for (const auto &d : downloads) {
        write(download, "meet:" + QByteArray(d.name), kNow);
        QString refusal;
        EXPECT_EQ(named.mayBecomeMaster(download, QString(), &refusal), d.refusal.isEmpty()) << d.name;
        EXPECT_EQ(refusal, d.refusal) << d.name;
    }

    // Once the other meet's folder is gone, the archive is restored under its own name.
    ASSERT_TRUE(QDir(gameArchiveFolder(ctx.AppPath, u("丙运动会"))).removeRecursively());
    ASSERT_TRUE(named.prepareDataTime(older, time, &why)) << why.toStdString();
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("meet:丙运动会"));
    EXPECT_EQ(meetdbtest::readAll(archive(masterMeet, "25年03月18日14时05分")), QByteArray("meet:甲运动会"));
}

// Archives behind a link are no meet's history here: not listed, not restored, and the master
// is never archived through one.
TEST_F(MeetChoiceTest, NothingIsReadOrWrittenThroughALinkedArchiveFolder)
{
    writeMaster("current state");
    const QString outside = app.path() + u("/../outside");
    write(outside + u("/25年03月01日09时00分.ZB"), "their state", QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    ASSERT_TRUE(QFile::link(outside, gameArchiveFolder(ctx.AppPath, u("乙运动会"))));
    ASSERT_TRUE(QFile::link(outside, gameArchiveFolder(ctx.AppPath, masterMeet)));
    EXPECT_EQ(names(meets()), (QStringList{u("1 甲运动会"), u("-1 ") + OnlineMeetItem}));
    EXPECT_EQ(choice.dataTimes({masterMeet, MeetOfMaster}).items.size(), 1);
    EXPECT_TRUE(choice.dataTimes({u("乙运动会"), MeetArchived}).items.isEmpty());

    QString why;
    EXPECT_FALSE(choice.prepareDataTime({u("乙运动会"), MeetArchived}, {u("25年03月01日09时00分（历史数据）"), DataTimeArchive}, &why));
    EXPECT_EQ(why, u("运动会“乙运动会”的存档文件夹是符号链接"));
    EXPECT_FALSE(choice.BackUpCurDB(&why));
    EXPECT_EQ(why, u("运动会“甲运动会”的存档文件夹是符号链接"));
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("current state"));
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{u("25年03月01日09时00分.ZB")});
}

// The master replaced while the list is shown (copied in from another program folder, say):
// it is neither entered under the name the list showed nor archived into that meet's folder;
// the refusal says so and that the list is made anew.
TEST_F(MeetChoiceTest, AMasterReplacedSinceTheListIsNeitherEnteredNorArchivedUnderTheListedName)
{
    writeMaster("current state");
    writeArchive(u("乙运动会"), "25年03月01日09时00分", "other meet");
    ASSERT_EQ(names(meets()).first(), u("1 甲运动会"));
    const DataTimeItem current = choice.dataTimes({masterMeet, MeetOfMaster}).items.first();
    const DataTimeItem other = choice.dataTimes({u("乙运动会"), MeetArchived}).items.first();
    masterMeet = u("丙运动会");
    writeMaster("another meet");

    QString why;
    QString next;
    EXPECT_FALSE(choice.prepareDataTime({u("甲运动会"), MeetOfMaster}, current, &why, nullptr, &next));
    EXPECT_EQ(why, u("当前运动会数据库在列出运动会之后已被替换（现在是运动会“丙运动会”）"));
    EXPECT_EQ(next, u("运动会列表已更新，请重新选择。"));
    EXPECT_TRUE(choice.masterReplaced());
    // Choosing another meet archives nothing under the listed name either.
    EXPECT_FALSE(choice.prepareDataTime({u("乙运动会"), MeetArchived}, other, &why));
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("another meet"));
    EXPECT_FALSE(QFileInfo::exists(gameArchiveFolder(ctx.AppPath, u("甲运动会"))));

    // Listed anew, it goes on under its own name.
    ASSERT_EQ(names(meets()).first(), u("1 丙运动会"));
    ChosenMeet entered;
    ASSERT_TRUE(choice.prepareDataTime({u("丙运动会"), MeetOfMaster}, choice.dataTimes({u("丙运动会"), MeetOfMaster}).items.first(),
                                       &why, &entered))
        << why.toStdString();
    EXPECT_EQ(entered.name, u("丙运动会"));
    EXPECT_FALSE(choice.masterReplaced());
}

TEST_F(MeetChoiceTest, BackUpCurDBKeepsAnIdenticalArchiveAndNamesADifferentOneAfterNow)
{
    writeMaster("current state");
    meets();
    // The same state archived already: nothing new.
    write(archive(masterMeet, "25年03月18日14时05分"), "current state", kLoginMasterDate);
    QString why;
    ASSERT_TRUE(choice.BackUpCurDB(&why));
    EXPECT_EQ(listArchives(gameArchiveFolder(ctx.AppPath, masterMeet)).size(), 1);
    EXPECT_TRUE(QFile::exists(ctx.MasterDbFile));

    // Another state under the same name: the master is archived under the present time.
    write(archive(masterMeet, "25年03月18日14时05分"), "something else", kLoginMasterDate);
    ASSERT_TRUE(choice.BackUpCurDB(&why));
    EXPECT_EQ(meetdbtest::readAll(archive(masterMeet, "25年03月18日14时05分")), QByteArray("something else"));
    EXPECT_EQ(meetdbtest::readAll(archive(masterMeet, "25年03月20日08时15分")), QByteArray("current state"));
    EXPECT_TRUE(QFile::exists(ctx.MasterDbFile));

    // No master: nothing to do.
    ASSERT_TRUE(QFile::remove(ctx.MasterDbFile));
    EXPECT_TRUE(choice.BackUpCurDB(&why));
}

TEST_F(MeetChoiceTest, AFailedCopyNeverLeavesTheMasterMissing)
{
    writeMaster("current state");
    writeArchive(masterMeet, "25年03月01日09时00分", "old state");
    meets();
    const DataTimeItem old = choice.dataTimes({masterMeet, MeetOfMaster}).items.at(1);
    // The copy is written beside the master first; a folder in that place stops it.
    QDir().mkpath(ctx.MasterDbFile + ".~copy/in-the-way");

    QString why;
    EXPECT_FALSE(choice.prepareDataTime({masterMeet, MeetOfMaster}, old, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("current state"));
    EXPECT_EQ(GetFileDate(ctx.MasterDbFile), kLoginMasterDate);

    // An archive that vanished since the list was made: nothing is touched.
    ASSERT_TRUE(QDir(ctx.MasterDbFile + ".~copy").removeRecursively());
    ASSERT_TRUE(QFile::remove(archive(masterMeet, "25年03月01日09时00分")));
    EXPECT_FALSE(choice.prepareDataTime({masterMeet, MeetOfMaster}, old, &why));
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("current state"));
}

TEST(InitialAccount, FirstStartStoresTheAccountWithTheSealedPassword)
{
    TempAppFolder app;
    SettingsStore settings(app.file(QStringLiteral("settings.ini")));
    const InitialAccount first = initialAccount(settings);
    EXPECT_EQ(first.user, u("579"));
    EXPECT_EQ(first.password, u("579"));
    EXPECT_EQ(settings.appSetting(InitUserSetting), u("579"));
    const QString storedPwd = settings.appSetting(InitPwdSetting);
    EXPECT_NE(storedPwd, u("579"));
    EXPECT_EQ(UnsealStr(storedPwd).value_or(QString()), u("579"));
    EXPECT_EQ(initialAccountHint(first), u("初始帐号和密码都是579，保证数据安全请尽快注册会员帐号！"));

    // An account of the user's own, set in the settings, is offered; its password is not shown.
    ASSERT_TRUE(settings.SaveAppSetting(InitUserSetting, u("club7")));
    ASSERT_TRUE(settings.SaveAppSetting(InitPwdSetting, SealStr(u("s3cret"))));
    const InitialAccount own = initialAccount(settings);
    EXPECT_EQ(own.user, u("club7"));
    EXPECT_EQ(own.password, u("s3cret"));
    EXPECT_FALSE(initialAccountHint(own).contains(u("s3cret")));

    // A damaged password value falls back to the first account's password.
    ASSERT_TRUE(settings.SaveAppSetting(InitPwdSetting, u("not sealed")));
    EXPECT_EQ(initialAccount(settings).password, u("579"));
}

// Each folder under GamesBackUp is listed with its own archives and restored from them, even
// when two folder names give one folder for a meet name (a blank at the end of one).
TEST_F(MeetChoiceTest, EachFolderListsAndRestoresItsOwnArchives)
{
    writeMaster("current state");
    const QString root = ctx.AppPath + u("/GamesBackUp/");
    write(root + u("乙运动会/25年03月01日09时00分.ZB"), "plain", QDateTime(QDate(2025, 3, 1), QTime(9, 0)));
    write(root + u("乙运动会 /25年02月01日09时00分.ZB"), "with a blank", QDateTime(QDate(2025, 2, 1), QTime(9, 0)));
    EXPECT_EQ(names(meets()), (QStringList{u("1 甲运动会"), u("0 乙运动会"), u("0 乙运动会 "), u("-1 ") + OnlineMeetItem}));
    const MeetItem blank{u("乙运动会 "), MeetArchived};
    const DataTimes times = choice.dataTimes(blank);
    EXPECT_EQ(texts(times), (QStringList{u("0 25年02月01日09时00分（历史数据，文件大小 0.000 M）")}));
    EXPECT_EQ(texts(choice.dataTimes({u("乙运动会"), MeetArchived})),
              (QStringList{u("0 25年03月01日09时00分（历史数据，文件大小 0.000 M）")}));

    QString why;
    ASSERT_TRUE(choice.prepareDataTime(blank, times.items.first(), &why)) << why.toStdString();
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("with a blank"));
}

// What keeps an archive from being restored is told in the user's words, without a path.
TEST_F(MeetChoiceTest, ARestoreThatCannotBeDoneSaysWhyWithoutAPath)
{
    writeMaster("current state");
    writeArchive(masterMeet, "25年03月01日09时00分", "old state");
    meets();
    const DataTimeItem old = choice.dataTimes({masterMeet, MeetOfMaster}).items.at(1);
    ASSERT_TRUE(QFile::remove(archive(masterMeet, "25年03月01日09时00分")));
    QString why;
    EXPECT_FALSE(choice.prepareDataTime({masterMeet, MeetOfMaster}, old, &why));
    EXPECT_EQ(why, u("所选的存档（25年03月01日09时00分）已不在运动会“甲运动会”的存档文件夹中"));

    writeArchive(masterMeet, "25年03月01日09时00分", "old state");
    QDir().mkpath(ctx.MasterDbFile + ".~copy/in-the-way");
    EXPECT_FALSE(choice.prepareDataTime({masterMeet, MeetOfMaster}, old, &why));
    EXPECT_EQ(why, u("所选的存档未能复制为当前运动会数据库（磁盘空间不足或没有写入权限）"));
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), QByteArray("current state"));
}

// A meet renamed, then restored from an archive of its earlier name while that name's folder
// holds archives of its own (an earlier restore's exits): the folder is its own by its key, and
// the restore goes on; another meet's folder of that name still refuses it.
TEST_F(MeetChoiceTest, AnArchiveMayBeRestoredIntoItsOwnMeetsEarlierFolder)
{
    const QString key = u("0123456789abcdef0123456789abcdef");
    const auto meetFile = [](const QString &path, const QString &name, const QString &meetKey) {
        QDir().mkpath(QFileInfo(path).path());
        meetdbtest::makeMaster(path, u("pw"), u("k"), name, QString());
        meetdbtest::withDatabase(path, [&meetKey](const QSqlDatabase &db) {
            meetdbtest::exec(db, u("INSERT INTO tb_sys (Type, Name, vval) VALUES ('存档', 'MeetKey', '%1')").arg(meetKey));
        });
    };
    AppContext &app = ctx;
    MeetChoice real(app, programGameNameReader(app), [] { return kNow; });
    meetFile(ctx.MasterDbFile, u("秋季运动会"), key);
    const QString earlier = gameArchiveFolder(ctx.AppPath, u("秋季运动会")) + u("/25年03月01日09时00分.ZB");
    meetFile(earlier, u("春季运动会"), key);
    ASSERT_TRUE(SetFileDate(earlier, QDateTime(QDate(2025, 3, 1), QTime(9, 0))));
    const QString theirs = gameArchiveFolder(ctx.AppPath, u("春季运动会")) + u("/25年03月05日09时00分.ZB");
    const QByteArray master = meetdbtest::readAll(ctx.MasterDbFile);

    QList<MeetItem> list;
    QString why;
    ASSERT_TRUE(real.listMeets(&list, &why));
    const MeetItem renamed{u("秋季运动会"), MeetOfMaster};
    const DataTimeItem time = real.dataTimes(renamed).items.at(1);
    meetFile(theirs, u("春季运动会"), u("fedcba9876543210fedcba9876543210"));
    EXPECT_FALSE(real.prepareDataTime(renamed, time, &why));
    EXPECT_EQ(why, u("已有同名运动会“春季运动会”的存档"));
    EXPECT_EQ(meetdbtest::readAll(ctx.MasterDbFile), master);

    ASSERT_TRUE(QFile::remove(theirs));
    meetFile(theirs, u("春季运动会"), key);
    ASSERT_TRUE(real.prepareDataTime(renamed, time, &why)) << why.toStdString();
    EXPECT_EQ(GetGameName(aES(), ctx.MasterDbFile), u("春季运动会"));
}
