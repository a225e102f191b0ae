// The same hostile and foreign meet files brought into a program folder through every way a meet
// file comes in: restored at the login, downloaded, copied over the master before the start,
// left beside it as a newer or an older ".ZD1", left as the working copy of a session that did
// not end, found in an older installation, and found on the other side of a removable-drive
// synchronisation. Each is refused or filed apart with its reason, the other meets' archives
// stay byte for byte, and no archive folder is made for a name that was refused; a meet of its
// own goes in through every one of them.
#include "app/splashloader.h"
#include "core/aes.h"
#include "core/fileutil.h"
#include "core/sealed.h"
#include "meetdb/admission.h"
#include "meetdb/archives.h"
#include "meetdb/drivesync.h"
#include "meetdb/interruptedsave.h"
#include "meetdb/loginlogic.h"
#include "meetdb/meetdbfiles.h"
#include "meetdb/migration.h"
#include "platform/settingsstore.h"
#include "support/meetdbtestfiles.h"
#include "support/msgboxhook.h"
#include "support/qstringprinter.h"
#include "support/tempappfolder.h"
#include "support/utf8.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cctype>
#include <memory>
#include <gtest/gtest.h>

namespace {

const QDateTime kInMasterTime(QDate(2025, 3, 1), QTime(8, 0));
const QString kInJia = u("甲运动会");
const QString kInYi = u("乙运动会");
const QString kInLang = u("郎溪县运动会");
const QString kInJiaKey = u("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
const QString kInYiKey = u("11111111111111111111111111111111");
const QString kInLangKey = u("cccccccccccccccccccccccccccccccc");

// A meet file that comes in: the name its settings hold, its key, and what must become of it.
struct InFile {
    const char *label;
    QString name;
    QString key;
    QString reason; // "" : a meet of its own, which goes in
};

const QList<InFile> &inFiles()
{
    static const QList<InFile> files = {
        {"another meet's name with another key", kInYi, u("22222222222222222222222222222222"),
         u("已有同名运动会“乙运动会”的存档")},
        {"a look-alike of another meet's name", u("\uF92C溪县运动会"), u("33333333333333333333333333333333"),
         u("已有同名运动会“\uF92C溪县运动会”的存档")},
        {"a name the rule refuses", u("../../外/x"), u("44444444444444444444444444444444"),
         u("运动会名“../../外/x”包含了禁用符号“/”")},
        {"blanks at the ends", u(" 乙运动会 "), u("55555555555555555555555555555555"),
         u("运动会名“ 乙运动会 ”的开头或结尾有空白")},
        // The key an earlier program shipped in every sample: no key at all.
        {"another meet's name with the old shipped key", kInYi, u("4017f624c86a4c4511d0998b308beba0"),
         u("已有同名运动会“乙运动会”的存档")},
        {"a meet of its own", u("丙运动会"), u("66666666666666666666666666666666"), QString()},
    };
    return files;
}

// What became of the file.
enum class InOutcome { Entered, Refused, FiledApart };

const char *inOutcomeName(InOutcome outcome)
{
    return outcome == InOutcome::Entered ? "entered" : outcome == InOutcome::Refused ? "refused" : "filed apart";
}

// What a way of coming in did: the outcome and the text the user was shown.
struct InArrival {
    InOutcome outcome = InOutcome::Refused;
    QString told;
};

QByteArray inDigest(const QString &file)
{
    return QCryptographicHash::hash(meetdbtest::readAll(file), QCryptographicHash::Sha1);
}

// A program folder holding three meets: 甲 (the master, two archives), 乙 and 郎溪县运动会 (two
// archives each), each of a key of its own.
class MeetFilesInTest : public testing::TestWithParam<InFile> {
public:
    // A fresh program folder as above, and a scratch folder beside it, for each way in.
    void setUpFolders()
    {
        settings.reset();
        appFolder = std::make_unique<TempAppFolder>();
        scratchDir = std::make_unique<QTemporaryDir>();
        ctx = appFolder->context();
        settings = std::make_unique<SettingsStore>(scratch(u("settings.ini")));
        ASSERT_TRUE(settings->SaveAppSetting(RegConnName, SealStr(RegConnPrefix + ctx.MasterDbFile)));
        // The meets' files are made once and copied: a meet database takes a while to make.
        const auto copied = [this](const QString &made, const QString &name, const QString &key, const QString &path,
                                   const QDateTime &time) {
            if (!QFileInfo::exists(made))
                meetdbtest::makeKeyedMaster(made, name, key);
            QDir().mkpath(QFileInfo(path).path());
            ASSERT_TRUE(QFile::copy(made, path));
            ASSERT_TRUE(SetFileDate(path, time));
        };
        const struct {
            QString meet;
            QString key;
        } meets[] = {{kInJia, kInJiaKey}, {kInYi, kInYiKey}, {kInLang, kInLangKey}};
        for (const auto &[meet, key] : meets) {
            const QString made = templates.filePath(key + u(".ZD"));
            if (meet == kInJia)
                copied(made, meet, key, ctx.MasterDbFile, kInMasterTime);
            for (int day = 1; day <= 2; ++day) {
                const QDateTime time(QDate(2025, 2, day), QTime(9, 0));
                copied(made, meet, key, gameArchiveFolder(ctx.AppPath, meet) + u("/") + archiveLabel(time) + ArchiveExtension, time);
            }
        }
        m_file = scratch(u("foreign.ZD"));
        copied(templates.filePath(u("foreign.ZD")), GetParam().name, GetParam().key, m_file, kInMasterTime);
        m_master = inDigest(ctx.MasterDbFile);
    }
    QString scratch(const QString &relative) const { return scratchDir->filePath(relative); }

    // Every archive under GamesBackUp with the digest of its bytes.
    QStringList archives() const
    {
        QStringList found;
        QDirIterator it(ctx.AppPath + u("/GamesBackUp"), {u("*.ZB")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            found << path.mid(ctx.AppPath.size()) + u(" ") + QString::fromLatin1(inDigest(path).toHex());
        }
        found.sort();
        return found;
    }
    QStringList folders() const
    {
        return QDir(ctx.AppPath + u("/GamesBackUp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // The file, written where a way finds it, dated.
    void place(const QString &path, const QDateTime &time) const
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(m_file, path));
        ASSERT_TRUE(SetFileDate(path, time));
    }
    // The file as it was filed apart beside path, or "".
    QString filedApart(const QString &path) const
    {
        const QFileInfo info(path);
        const QStringList aside = QDir(info.path()).entryList({info.fileName() + u(".另存-*")}, QDir::Files);
        return aside.size() == 1 ? info.path() + u("/") + aside.first() : QString();
    }

    QTemporaryDir templates;
    std::unique_ptr<TempAppFolder> appFolder;
    std::unique_ptr<QTemporaryDir> scratchDir;
    AppContext ctx;
    std::unique_ptr<SettingsStore> settings;
    MsgBoxHook boxes;
    QString m_file;
    QByteArray m_master;
};

// --- the ways ------------------------------------------------------------------------------

InArrival restoredAtLogin(MeetFilesInTest &t)
{
    // An archive that lies in a folder of a name of its own, as another program left it.
    t.place(t.ctx.AppPath + u("/GamesBackUp/外来运动会/25年06月01日09时00分.ZB"), QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    MeetChoice choice(t.ctx, programGameNameReader(t.ctx));
    QList<MeetItem> meets;
    QString why;
    EXPECT_TRUE(choice.listMeets(&meets, &why));
    const MeetItem folder{u("外来运动会"), MeetArchived};
    QString next;
    ChosenMeet entered;
    if (choice.prepareDataTime(folder, choice.dataTimes(folder).items.first(), &why, &entered, &next)) {
        EXPECT_EQ(entered.name, t.GetParam().name);
        EXPECT_EQ(meetNameOfFile(aES(), t.ctx.MasterDbFile), t.GetParam().name);
        return {InOutcome::Entered, QString()};
    }
    EXPECT_EQ(inDigest(t.ctx.MasterDbFile), t.m_master);
    EXPECT_FALSE(next.isEmpty());
    return {InOutcome::Refused, why};
}

InArrival downloaded(MeetFilesInTest &t)
{
    const QString joined = t.ctx.TempPath + u("/") + JoinedBackupName;
    t.place(joined, kInMasterTime.addDays(3));
    MeetChoice choice(t.ctx, programGameNameReader(t.ctx));
    QList<MeetItem> meets;
    QString why;
    EXPECT_TRUE(choice.listMeets(&meets, &why));
    QString next;
    if (choice.mayBecomeMaster(joined, QString(), &why, nullptr, &next))
        return {InOutcome::Entered, QString()};
    EXPECT_FALSE(next.isEmpty());
    return {InOutcome::Refused, why};
}

// Copied over the master before the start: the login's list admits it.
InArrival copiedOverTheMaster(MeetFilesInTest &t)
{
    t.place(t.ctx.MasterDbFile, kInMasterTime.addDays(3));
    MeetChoice choice(t.ctx, programGameNameReader(t.ctx));
    QList<MeetItem> meets;
    QString why;
    EXPECT_TRUE(choice.listMeets(&meets, &why));
    if (choice.masterNote().isEmpty()) {
        EXPECT_EQ(meets.first().name, t.GetParam().name);
        EXPECT_EQ(meets.first().itemData, MeetOfMaster);
        return {InOutcome::Entered, QString()};
    }
    EXPECT_FALSE(QFileInfo::exists(t.ctx.MasterDbFile));
    const QString aside = t.filedApart(t.ctx.MasterDbFile);
    EXPECT_EQ(meetdbtest::readAll(aside), meetdbtest::readAll(t.m_file));
    for (const MeetItem &meet : std::as_const(meets))
        EXPECT_NE(meet.itemData, MeetOfMaster);
    // Choosing another meet now archives nothing into any folder: the copied-in master is gone.
    const MeetItem yi{kInYi, MeetArchived};
    EXPECT_TRUE(choice.prepareDataTime(yi, choice.dataTimes(yi).items.first(), &why)) << why.toStdString();
    EXPECT_EQ(meetNameOfFile(aES(), t.ctx.MasterDbFile), kInYi);
    return {aside.isEmpty() ? InOutcome::Refused : InOutcome::FiledApart, choice.masterNote()};
}

InArrival saveCopy(MeetFilesInTest &t, int secondsAfterMaster)
{
    const QString copy = t.ctx.MasterDbFile + u("1");
    t.place(copy, kInMasterTime.addSecs(secondsAfterMaster));
    const InterruptedSaveRepair repair = RestoreInterruptedSave(t.ctx);
    if (repair.note.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(copy));
        if (secondsAfterMaster > 0) {
            EXPECT_TRUE(repair.replaced);
            EXPECT_EQ(meetdbtest::readAll(t.ctx.MasterDbFile), meetdbtest::readAll(t.m_file));
        } else {
            EXPECT_EQ(listGameArchives(t.ctx.AppPath, t.GetParam().name).size(), 1);
        }
        return {InOutcome::Entered, QString()};
    }
    EXPECT_FALSE(repair.replaced);
    EXPECT_EQ(inDigest(t.ctx.MasterDbFile), t.m_master);
    const QString aside = t.filedApart(copy);
    EXPECT_EQ(meetdbtest::readAll(aside), meetdbtest::readAll(t.m_file));
    return {aside.isEmpty() ? InOutcome::Refused : InOutcome::FiledApart, repair.note};
}

InArrival newerSaveCopy(MeetFilesInTest &t)
{
    return saveCopy(t, 60);
}

InArrival olderSaveCopy(MeetFilesInTest &t)
{
    return saveCopy(t, -60);
}

// The working copy of a session that did not end, named by its marker.
InArrival leftSession(MeetFilesInTest &t)
{
    const QString work = t.ctx.TempPath + u("/Left01") + WorkCopyExtension;
    QString why;
    EXPECT_TRUE(copyDatabasePart(t.m_file, work, &why)) << why.toStdString();
    {
        QFile marker(t.ctx.OpenFlagFile);
        EXPECT_TRUE(marker.open(QIODevice::WriteOnly));
        const QByteArray bytes = buildSessionMarker(readMarkerMasterCopy(t.ctx.MasterDbFile).value_or(QByteArray()), u("Left01"));
        EXPECT_EQ(marker.write(bytes), bytes.size());
    }
    EXPECT_TRUE(SetFileDate(t.ctx.OpenFlagFile, kInMasterTime.addDays(1)));
    QString note;
    const Recovery recovery = RecoverLeftSession(t.ctx, programLeftSessionServices(t.ctx, *t.settings), &note);
    if (recovery == Recovery::SavedAndArchived) {
        EXPECT_TRUE(note.isEmpty());
        EXPECT_EQ(meetNameOfFile(aES(), t.ctx.MasterDbFile), t.GetParam().name);
        EXPECT_EQ(listGameArchives(t.ctx.AppPath, t.GetParam().name).size(), 1);
        return {InOutcome::Entered, QString()};
    }
    EXPECT_EQ(recovery, Recovery::FiledApart);
    EXPECT_EQ(inDigest(t.ctx.MasterDbFile), t.m_master);
    EXPECT_FALSE(QFileInfo::exists(t.ctx.OpenFlagFile));
    EXPECT_FALSE(QFileInfo::exists(work));
    return {t.filedApart(work).isEmpty() ? InOutcome::Refused : InOutcome::FiledApart, note};
}

// An older installation holding the file as its master and as an archive.
InArrival migrated(MeetFilesInTest &t)
{
    const QString old = t.scratch(u("old/"));
    t.place(old + u("GamesBackUp/外来运动会/25年06月01日09时00分.ZD"), QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    t.place(old + MasterDbName, kInMasterTime.addDays(3));
    const MigrationResult result = Migration(t.ctx.AppPath, t.ctx.MasterDbFile).run({old});
    const QString box = migrationReportText(result);
    if (result.refused.isEmpty()) {
        EXPECT_EQ(result.archives.size(), 1);
        EXPECT_EQ(result.master, old + MasterDbName);
        return {InOutcome::Entered, QString()};
    }
    EXPECT_EQ(result.refused.size(), 2) << box.toStdString();
    EXPECT_TRUE(result.archives.isEmpty());
    EXPECT_TRUE(result.master.isEmpty());
    EXPECT_EQ(inDigest(t.ctx.MasterDbFile), t.m_master);
    EXPECT_TRUE(box.contains(u("未迁移："))) << box.toStdString();
    EXPECT_FALSE(box.contains(old)) << box.toStdString();
    return {InOutcome::Refused, box};
}

// The other side of a synchronisation (a removable drive) holding the file as a newer master and
// as an archive of the folder its name would have there.
InArrival synchronised(MeetFilesInTest &t)
{
    const QString drive = t.scratch(u("usb"));
    const QString other = drive + u("/meets/");
    t.place(other + MasterDbName, kInMasterTime.addDays(3));
    const QString otherFolder = archiveFolderName(t.GetParam().name);
    t.place(other + u("GamesBackUp/") + otherFolder + u("/25年06月01日09时00分.ZB"), QDateTime(QDate(2025, 6, 1), QTime(9, 0)));
    DriveSyncJob job;
    job.programFolder = t.ctx.AppPath;
    job.target = other;
    job.drives.usbDrives = {drive};
    job.drives.localRoots = {u("/"), drive};
    job.now = kInMasterTime.addDays(4);
    const DriveSyncResult result = RunDriveSync(job);
    EXPECT_TRUE(result.links.isEmpty());
    EXPECT_TRUE(result.failed.isEmpty()) << result.failed.join(u(", ")).toStdString();
    const QString box = syncReport(true, u("Login"), result.refused).text;
    if (result.refused.isEmpty()) {
        EXPECT_EQ(meetdbtest::readAll(t.ctx.MasterDbFile), meetdbtest::readAll(t.m_file));
        EXPECT_EQ(listGameArchives(t.ctx.AppPath, t.GetParam().name).size(), 1);
        return {InOutcome::Entered, QString()};
    }
    // Both files of the other side are kept out here (and this side's archives of a meet of
    // that name out of the other side's folder, where it is another meet's).
    QStringList refusedIn;
    for (const MeetFileRefusal &refusal : result.refused)
        if (refusal.file.startsWith(other))
            refusedIn << refusal.file;
    EXPECT_EQ(refusedIn.size(), 2) << box.toStdString();
    EXPECT_EQ(inDigest(t.ctx.MasterDbFile), t.m_master);
    EXPECT_TRUE(box.contains(u("以下运动会数据没有同步"))) << box.toStdString();
    return {InOutcome::Refused, box};
}

struct InWay {
    const char *name;
    InArrival (*bringIn)(MeetFilesInTest &);
    InOutcome keptOut; // what becomes of a file that may not come in this way
};

const InWay kInWays[] = {
    {"restored at the login", restoredAtLogin, InOutcome::Refused},
    {"downloaded", downloaded, InOutcome::Refused},
    {"copied over the master", copiedOverTheMaster, InOutcome::FiledApart},
    {"left as a newer .ZD1", newerSaveCopy, InOutcome::FiledApart},
    {"left as an older .ZD1", olderSaveCopy, InOutcome::FiledApart},
    {"left as a session's working copy", leftSession, InOutcome::FiledApart},
    {"found in an older installation", migrated, InOutcome::Refused},
    {"found on the other side of a synchronisation", synchronised, InOutcome::Refused},
};

} // namespace

TEST_P(MeetFilesInTest, EveryWayInRefusesOrFilesApartWithTheReasonAndLeavesTheOtherMeetsAsTheyWere)
{
    const InFile &file = GetParam();
    for (const InWay &way : kInWays) {
        SCOPED_TRACE(way.name);
        setUpFolders();
        const QStringList otherMeets = archives();
        ASSERT_EQ(otherMeets.size(), 6);
        const QStringList foldersBefore = folders();
        const InArrival arrival = way.bringIn(*this);
        const InOutcome expected = file.reason.isEmpty() ? InOutcome::Entered : way.keptOut;
        EXPECT_EQ(arrival.outcome, expected) << inOutcomeName(arrival.outcome) << " " << arrival.told.toStdString();
        if (!file.reason.isEmpty()) {
            EXPECT_TRUE(arrival.told.contains(file.reason)) << arrival.told.toStdString();
            EXPECT_FALSE(arrival.told.contains(ctx.AppPath)) << arrival.told.toStdString();
            // What to do next: a file filed apart for another meet's name is given its name back
            // once that meet is renamed.
            if (arrival.outcome == InOutcome::FiledApart && file.reason.startsWith(u("已有同名")) && way.bringIn != leftSession)
                EXPECT_TRUE(arrival.told.contains(u("把另存的文件改名为“ZAZOzovTFDB.ZD"))) << arrival.told.toStdString();
            // No folder for it: only the one the restore found it in was not there before.
            QStringList now = folders();
            now.removeAll(u("外来运动会"));
            EXPECT_EQ(now, foldersBefore);
        }
        // The other meets' archives, byte for byte.
        const QStringList after = archives();
        for (const QString &archive : otherMeets)
            EXPECT_TRUE(after.contains(archive)) << archive.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MeetFilesInTest, testing::ValuesIn(inFiles()),
                         [](const testing::TestParamInfo<InFile> &info) {
                             std::string name;
                             for (const char c : std::string(info.param.label))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
