// The updater against the fake update service on loopback, in a program folder of its own: what
// the lists say and where the files go, the 30-second rule, the time mark sent with the next
// check, the signed manifest every download must match (and each way a file is refused, the
// old one staying), a new program staged in DAT, and the window's close and support gesture.
#include "services/updater.h"

#include "core/fileutil.h"
#include "core/sealed.h"
#include "fakes/fakeclients.h"
#include "fakes/fakeupdateservice.h"
#include "platform/settingsstore.h"
#include "services/ui/frmlv.h"
#include "support/msgboxhook.h"
#include "support/tempappfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

// Each listed file takes this time unless a test gives another, and local dates are set as offsets
// from it, so the results don't depend on the clock. The list text in
// ListsTimesAndPausesFollowTheirRules spells the same moment out and has to change with it.
const QDateTime kServerTime(QDate(2026, 11, 30), QTime(8, 0, 0));
const QString kProgramFile = QStringLiteral("meetmanager");

// The "<missing>" text keeps an absent file apart from an empty one, so a failed comparison shows
// which of the two it was.
QByteArray installedBytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file is closed before its date is set, because a later flush would stamp it with the present
// time. ASSERT macros return only from the function they stand in, which must return void, so a
// failure here is recorded but the calling test goes on.
void writeDated(const QString &path, const QByteArray &bytes, const QDateTime &time)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_TRUE(SetFileDate(path, time));
}

// Fills only what a normal, correctly served file needs. The other fields, such as served,
// inManifest and switches, keep their defaults until a refusal case changes them.
FakeUpdateService::File updateFile(const QString &folder, const QString &name, const QByteArray &installed,
                                   const QDateTime &time = kServerTime)
{
    FakeUpdateService::File file;
    file.folder = folder;
    file.name = name;
    file.installed = installed;
    file.time = time;
    return file;
}

QString postedBody(const FakeService::Request &request)
{
    return postedText(request);
}

// Stands in for the update window: the hooks count or record what the updater asks for, and run()
// takes the place of the timers. Tests set up ctx, settings and service first, call publish(), and
// only then start a check.
class UpdaterTest : public testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without the
    // loopback service or a settings folder.
    void SetUp() override
    {
        ASSERT_TRUE(fake.listening());
        ASSERT_TRUE(settingsDir.isValid());
        ctx.SoftVer = QStringLiteral("1.0.0");
        clients = fakeServiceClients(fake, ctx);
    }

    // Built on the first call, so a test can still change the settings or ctx before the updater
    // exists; the refusal tests store a manifest time this way. The options hold pointers to ctx
    // and settings, which therefore have to outlive the updater.
    Updater &updater()
    {
        if (!m_updater) {
            UpdaterOptions options;
            options.ctx = &ctx;
            options.settings = &settings;
            options.programFileName = kProgramFile;
            options.publicKey = key.publicKey;
            options.createClient = clients;
            UpdaterHooks hooks;
            hooks.windowVisible = [this] { return visible; };
            hooks.showWindow = [this] { ++shown; };
            // The hook goes through m_updater, which is assigned only once the constructor has
            // returned, so it must not be called during construction. The answer of unload() is
            // kept so that a test can tell whether the window was allowed to go.
            hooks.closeWindow = [this] { closed = m_updater->unload(); };
            hooks.programStaged = [this] { ++staged; };
            m_updater = std::make_unique<Updater>(options, hooks);
        }
        return *m_updater;
    }

    // Runs a check and everything it chains (the file check after the program's, each
    // download after its pause) as the timers would.
    void run(int code)
    {
        updater().SoftLv(code);
        ASSERT_TRUE(updater().tmLV().isActive());
        EXPECT_EQ(updater().tmLV().interval(), 1000);
        // Each pass does the work of one pending timer: a check if tmLV is active, otherwise one
        // download. When neither is active the chain has ended. The limit of 100 turns a check
        // that keeps rearming itself into a failure instead of a hang.
        for (int step = 0; step < 100; ++step) {
            if (updater().tmLV().isActive())
                updater().sendCheck();
            else if (updater().tmLvDF().isActive())
                updater().DownNextFile();
            else
                return;
        }
        FAIL() << "the checks did not come to an end";
    }

    QString file(const QString &relative) const { return app.file(relative); }

    // The order of these members matters, since they are built from top to bottom and destroyed in
    // reverse. ctx comes from app, service needs fake and key, and settings needs settingsDir.
    // m_updater is last, so it goes first, while everything its options and hooks refer to still
    // exists.
    TempAppFolder app;
    AppContext ctx = app.context();
    FakeService fake;
    // The service signs with this pair and updater() receives its public half, so manifests match
    // unless a test gives the service another key. value() throws if no pair could be made.
    UpdateKeyPair key = makeUpdateKeyPair().value();
    FakeUpdateService service{fake, key};
    QTemporaryDir settingsDir;
    SettingsStore settings{settingsDir.filePath(QStringLiteral("settings.ini"))};
    MsgBoxHook boxes;
    std::function<ZEVxmlHttp *(QObject *)> clients;
    // Read through the hook at each call, not copied at construction. It stays false here, so the
    // checks run as for a hidden window, which is why a check that finds nothing new shows no box.
    bool visible = false;
    int shown = 0;
    int staged = 0;
    bool closed = false;
    std::unique_ptr<Updater> m_updater;
};

} // namespace

TEST(UpdateRules, ListedNamesGoToTheirFoldersAndNothingLeavesTheProgramFolder)
{
    struct Case {
        const char *folder;
        const char *name;
        const char *relative;   // "" when refused
        bool program;
    };
    // The suffixes .NU, .rar and .ZIP are dropped when another extension is left: help.chm.rar
    // becomes help.chm, but HLP.rar stays as it is. One "|" stands for one subfolder, so
    // "Sound|tick.wav" gives Sound/tick.wav, while "a|b|c" and the empty name after "Sound|" are
    // refused. The program goes to DAT under its local name, whatever folder is listed.
    const Case cases[] = {
        {"", "x.dll.NU", "x.dll", false},
        {"", "help.chm.rar", "help.chm", false},
        {"", "HLP.rar", "HLP.rar", false},
        {"", "table.dat.ZIP", "table.dat", false},
        {"media", "Sound|tick.wav", "Sound/tick.wav", false},
        {"media", "plain.txt", "plain.txt", false},
        {"wx", "guide.docx", "wx/guide.docx", false},
        {"wx", "img|a.png", "wx/img/a.png", false},
        // Folders are kept by their whole names only.
        {"w", "guide.docx", "guide.docx", false},
        {"wx2", "guide.docx", "guide.docx", false},
        {"", "澄川田径运动会编排.exe", "DAT/meetmanager", true},
        {"media", "澄川田径运动会编排.exe", "DAT/meetmanager", true},
        {"media", "澄川田径运动会编排.exe.ZIP", "DAT/meetmanager", true},
        {"", "..|x", "", false},
        {"", "/x", "", false},
        {"", "a|b|c", "", false},
        {"", "Sound|", "", false},
        {"", "C:x", "", false},
        {"", "..", "", false},
    };
    for (const Case &c : cases) {
        // Only wx is a kept folder here, so a file listed under media, w or wx2 lands directly in
        // the program folder.
        const UpdateTarget target =
            LvLocalPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.name), QStringList{QStringLiteral("wx")}, kProgramFile);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(target.relative, QString::fromUtf8(c.relative));
        // An accepted row must have no error and a refused one must have one, so a refusal can't
        // pass as an empty path alone.
        EXPECT_EQ(target.error.isEmpty(), *c.relative != '\0');
        EXPECT_EQ(target.program, c.program);
        // The program is written to DAT, but its age is judged by the running file, so compared
        // differs from relative here.
        if (c.program)
            EXPECT_EQ(target.compared, kProgramFile);
    }
    // A kept folder whose name climbs out is refused as well.
    EXPECT_FALSE(LvLocalPath(QStringLiteral(".."), QStringLiteral("x"), QStringList{QStringLiteral("..")}, kProgramFile).error.isEmpty());
}

TEST(UpdateRules, ListsTimesAndPausesFollowTheirRules)
{
    // "→" separates the fields, "↓" the entries and "↑" the columns of an entry. The first field
    // holds three entries: x.dll with a good time, b with an unreadable time, which is kept with
    // an invalid date, and "tail", which has too few columns and is dropped. That leaves two
    // entries, then the folders "wx" and the cap 256.
    const UpdateList three = parseUpdateList(QStringLiteral("a↑x.dll↑2026-11-30 08:00:00↓wx↑b↑bad↓tail→wx→256"));
    EXPECT_EQ(three.fieldCount, 3);
    ASSERT_EQ(three.entries.size(), 2);
    EXPECT_EQ(three.entries[0].serverTime, kServerTime);
    EXPECT_FALSE(three.entries[1].serverTime.isValid());
    EXPECT_EQ(three.folders, QStringLiteral("wx"));
    EXPECT_TRUE(three.speedCapGiven);
    EXPECT_EQ(three.speedCap, 256);
    EXPECT_TRUE(three.notice.isEmpty());
    // The five fields are an empty list, "wx", "x", an empty one and the notice. "x" is not a
    // number, so no cap counts as given. The "|" stays in the parsed notice and becomes a line
    // break only in the box.
    const UpdateList five = parseUpdateList(QStringLiteral("→wx→x→→新版本|请升级"));
    EXPECT_EQ(five.fieldCount, 5);
    EXPECT_TRUE(five.entries.isEmpty());
    EXPECT_FALSE(five.speedCapGiven);
    EXPECT_EQ(five.notice, QStringLiteral("新版本|请升级"));

    // 29 whole seconds apart is current, 30 is not, either way round.
    EXPECT_TRUE(updateFileCurrent(kServerTime.addSecs(-29), kServerTime));
    EXPECT_FALSE(updateFileCurrent(kServerTime.addSecs(-30), kServerTime));
    EXPECT_FALSE(updateFileCurrent(kServerTime.addSecs(30), kServerTime));
    // A file without a valid date counts as out of date, so it is fetched.
    EXPECT_FALSE(updateFileCurrent(QDateTime(), kServerTime));

    EXPECT_EQ(laterTimeMark(QStringLiteral("2026-01-02 00:00:00"), QStringLiteral("2026-01-01 00:00:00")),
              QStringLiteral("2026-01-02 00:00:00"));
    // Neither mark can be read as a time, so the result falls back to the first time, which asks
    // for everything.
    EXPECT_EQ(laterTimeMark(QStringLiteral("kein"), QString()), UpdateFirstTime);

    struct Pause {
        qint64 bytes;
        int cap;
        qint64 elapsed;
        int ms;
    };
    // The pause fits bytes / cap milliseconds less the time already spent, held between 100 and
    // 60000. For 100000 bytes at cap 10 that is 10000 - 1000 = 9000. With 1000 bytes and 50 ms
    // spent, 100 - 50 = 50 is raised to 100; at cap 1, 100000 - 10 is cut to 60000. A cap of zero
    // or less means no limit, leaving the shortest pause.
    for (const Pause &p : {Pause{1000, 10, 50, 100}, Pause{100000, 10, 1000, 9000}, Pause{100000, 1, 10, 60000},
                           Pause{1000, 0, 5, 100}, Pause{1000, -4, 5, 100}, Pause{1000, 10, 0, 100},
                           Pause{1050, 10, 100, 100}})
        EXPECT_EQ(updatePauseMs(p.bytes, p.cap, p.elapsed), p.ms) << p.bytes << " " << p.cap << " " << p.elapsed;
    EXPECT_EQ(updateProgressCaption(true, 0.125, 3.2), QStringLiteral("升级软件中...12.50%（3.20KB/S）"));
}

TEST(UpdateManifestTest, OnlyTheWholeTextSignedWithTheProgramsKeyIsTaken)
{
    const UpdateKeyPair key = makeUpdateKeyPair().value();
    const UpdateKeyPair other = makeUpdateKeyPair().value();
    UpdateManifest manifest;
    manifest.issued = kServerTime;
    manifest.files.append({QStringLiteral("media"), QStringLiteral("Sound|tick.wav"), 3, 3,
                           QCryptographicHash::hash("abc", QCryptographicHash::Sha256), kServerTime});
    const QByteArray text = signManifestBody(manifestBody(manifest), key.privatePem);
    ASSERT_FALSE(text.isEmpty());

    const std::optional<UpdateManifest> read = readSignedManifest(text, key.publicKey);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->issued, kServerTime);
    const UpdateManifestFile *tick = read->find(QStringLiteral("media"), QStringLiteral("Sound|tick.wav"));
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(tick->sha256, manifest.files[0].sha256);
    // A file is found by folder and name together, so the same name under another folder is not a
    // match.
    EXPECT_EQ(read->find(QString(), QStringLiteral("Sound|tick.wav")), nullptr);

    QString error;
    EXPECT_FALSE(readSignedManifest(text, other.publicKey, &error));
    EXPECT_EQ(error, QStringLiteral("更新清单的签名不符"));
    EXPECT_FALSE(readSignedManifest(text, builtInUpdateKey()));
    // One bit is changed at the start, early in the text, inside a file name and near the end,
    // each time in a fresh copy, so a single changed byte must be enough for refusal. indexOf
    // relies on the file name standing as plain text in the manifest.
    for (qsizetype at : {qsizetype(0), qsizetype(20), text.indexOf("tick"), text.size() - 5}) {
        QByteArray flipped = text;
        flipped[at] = char(flipped[at] ^ 0x01);
        EXPECT_FALSE(readSignedManifest(flipped, key.publicKey)) << "byte " << at;
    }
    EXPECT_FALSE(readSignedManifest(manifestBody(manifest), key.publicKey, &error));
    // Bytes added after the signed text are refused too, so nothing can ride along behind a good
    // signature.
    EXPECT_FALSE(readSignedManifest(text + "x\n", key.publicKey));
    // Signing reports failure through an empty result, which is why the text is checked for
    // emptiness before it is used above.
    EXPECT_TRUE(signManifestBody("body\n", QByteArray("not a key")).isEmpty());
}

TEST(UpdateManifestTest, TheKeptFoldersAreSignedPlainNames)
{
    const UpdateKeyPair key = makeUpdateKeyPair().value();
    UpdateManifest manifest;
    manifest.issued = kServerTime;
    manifest.folders = {QStringLiteral("wx"), QStringLiteral("帮助")};
    const QByteArray body = manifestBody(manifest);
    // The names stand on one line, separated by tabs and written as UTF-8. A name therefore can't
    // hold a tab or a line break.
    EXPECT_TRUE(body.contains("\nfolders\twx\t" + QStringLiteral("帮助").toUtf8() + "\n"));
    const std::optional<UpdateManifest> read = readSignedManifest(signManifestBody(body, key.privatePem), key.publicKey);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->folders, manifest.folders);
    manifest.folders.clear();
    EXPECT_TRUE(parseManifestBody(manifestBody(manifest)).value_or(UpdateManifest{}).folders.isEmpty());

    const QByteArray head = "LVMANIFEST 2\nissued 2026-11-30 08:00:00\n";
    // One bad line at a time follows the same head: a name that climbs out, one with a slash, an
    // empty one, one given twice, and a line without the keyword. Each must also give an error
    // text.
    for (const QByteArray &line : {QByteArray("folders\t..\n"), QByteArray("folders\ta/b\n"), QByteArray("folders\t\n"),
                                   QByteArray("folders\twx\twx\n"), QByteArray("wx\n")}) {
        QString error;
        EXPECT_FALSE(parseManifestBody(head + line, &error)) << line.constData();
        EXPECT_FALSE(error.isEmpty());
    }
}

// Where a file goes is the signed manifest's to say: a list that leaves out a folder, or names
// one the manifest does not keep, moves no file; folders are kept by their whole names.
TEST_F(UpdaterTest, TheSignedManifestAloneSaysWhereAFileGoes)
{
    // The list names no folder at all while the manifest keeps wx and media2, so a file in wx/ can
    // only have got there through the manifest.
    service.setFolders(QString());
    service.setManifestFolders({QStringLiteral("wx"), QStringLiteral("media2")});
    service.setFiles({updateFile(QStringLiteral("wx"), QStringLiteral("guide.docx"), "docx"),
                      updateFile(QStringLiteral("media"), QStringLiteral("a.txt"), "a"),
                      updateFile(QStringLiteral("media2"), QStringLiteral("b.txt"), "b")});
    service.publish();
    run(2);
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("wx/guide.docx"))), "docx");
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("guide.docx"))));
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("a.txt"))), "a") << "media is not kept because media2 is";
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("media2/b.txt"))), "b");

    // The list names a folder the manifest does not keep: the file stays out of it.
    service.setFolders(QStringLiteral("wx,tools"));
    service.setManifestFolders({});
    service.setFiles({updateFile(QStringLiteral("tools"), QStringLiteral("c.txt"), "c")});
    service.publish();
    run(2);
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("c.txt"))), "c");
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("tools"))));
    // A folder that isn't kept changes only where the file lands; it is not a reason to refuse the
    // file.
    EXPECT_TRUE(updater().refused().isEmpty()) << updater().refused().join(QLatin1Char('\n')).toStdString();
}

// A symbolic link in the program folder where a file goes, or where its folder goes, is never
// written through: the file is refused, the link stays and what it points at is untouched.
TEST_F(UpdaterTest, NothingIsWrittenThroughALinkInTheProgramFolder)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    // Nine days older than the listed file, so the 30-second rule would call for a download. The
    // refusal must then come from the link and not from the file being current.
    writeDated(outside.filePath(QStringLiteral("victim.dll")), "outside", kServerTime.addDays(-9));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("victim.dll")), file(QStringLiteral("x.dll"))));
    ASSERT_TRUE(QFile::link(outside.path(), file(QStringLiteral("wx"))));
    service.setFiles({updateFile({}, QStringLiteral("x.dll.NU"), "inside"),
                      updateFile(QStringLiteral("wx"), QStringLiteral("guide.docx"), "docx"),
                      updateFile({}, QStringLiteral("good.txt"), "good")});
    service.publish();

    run(2);

    EXPECT_EQ(installedBytesOf(outside.filePath(QStringLiteral("victim.dll"))), "outside");
    EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("guide.docx"))));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("x.dll"))).isSymLink()) << "the link is refused, not replaced";
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("wx"))).isSymLink());
    // A refused file doesn't stop the rest: the ordinary one listed after the two links is still
    // installed.
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("good.txt"))), "good");
    const QString refused = updater().refused().join(QLatin1Char('\n'));
    EXPECT_TRUE(refused.contains(QStringLiteral("x.dll.NU：目标位置不是普通文件"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("guide.docx："))) << refused.toStdString();
    EXPECT_EQ(updater().refused().size(), 2);
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("目标位置不是普通文件")));
}

// The staging folder reached through a symbolic link in the program folder (its own name, or
// Temp above it) is not used: nothing is made, downloaded or left in what the link points at,
// nothing is installed, and a box says why.
TEST_F(UpdaterTest, NothingIsStagedThroughALinkInTheProgramFolder)
{
    service.setFiles({updateFile({}, QStringLiteral("good.txt"), "good")});
    service.publish();
    const QString temp = file(QStringLiteral("Temp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    // The real Temp is moved aside so that its name is free for a link, and is moved back once
    // both links have been tried.
    ASSERT_TRUE(QDir().rename(temp, temp + QStringLiteral(".real")));
    for (const char *linked : {"Temp/LvStage", "Temp"}) {
        SCOPED_TRACE(linked);
        QTemporaryDir outside;
        ASSERT_TRUE(outside.isValid());
        const QString link = file(QString::fromLatin1(linked));
        // For "Temp/LvStage" this makes an ordinary Temp to hold the link; for "Temp" the parent
        // is the program folder, which is already there.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        ASSERT_TRUE(QFile::link(outside.path(), link));
        // Cleared on each pass, or the box from the first link would satisfy the check for the
        // second.
        boxes.clear();

        run(2);

        EXPECT_TRUE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("good.txt"))));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(boxes.anyContains(QStringLiteral("不能建立暂存文件夹")));
        // Removes the link itself, not the folder behind it. This comes before the recursive
        // removal, because on the second pass Temp is the link and the removal would otherwise
        // start in the outside folder.
        ASSERT_TRUE(QFile::remove(link));
        QDir(temp).removeRecursively();
    }
    ASSERT_TRUE(QDir().rename(temp + QStringLiteral(".real"), temp));
    // The same files and service now succeed with an ordinary Temp, which shows that the link
    // alone caused the refusals.
    run(2);
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("good.txt"))), "good");
}

TEST_F(UpdaterTest, FilesAreInstalledWhereTheirNamesSayWhenThirtySecondsOlderAndTheMarkIsSentNext)
{
    const QDateTime newest = kServerTime.addSecs(600);
    writeDated(file(QStringLiteral("old29.txt")), "old", kServerTime.addSecs(-29));
    writeDated(file(QStringLiteral("old30.txt")), "old", kServerTime.addSecs(-30));
    // Listed at 08:10:00 and dated five seconds later here, so it is current and skipped. Its
    // listed time is still the newest of all, and the mark has to take it from this skipped entry.
    writeDated(file(QStringLiteral("kept.txt")), "kept", newest.addSecs(5));
    service.setFolders(QStringLiteral("wx"));
    service.setSpeedCap(512);
    service.setFiles({updateFile({}, QStringLiteral("x.dll.NU"), "dll"),
                      updateFile({}, QStringLiteral("help.chm.rar"), "chm"),
                      updateFile({}, QStringLiteral("HLP.rar"), "hlp"),
                      updateFile(QStringLiteral("media"), QStringLiteral("Sound|tick.wav"), "wav", kServerTime.addSecs(60)),
                      updateFile(QStringLiteral("wx"), QStringLiteral("guide.docx"), "docx"),
                      updateFile({}, QStringLiteral("table.dat.ZIP"), QByteArray(5000, 'z')),
                      updateFile({}, QStringLiteral("old29.txt"), "new"),
                      updateFile({}, QStringLiteral("old30.txt"), "new"),
                      updateFile({}, QStringLiteral("kept.txt"), "never", newest)});
    service.publish();

    run(2);

    EXPECT_EQ(installedBytesOf(file(QStringLiteral("x.dll"))), "dll");
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("help.chm"))), "chm");
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("HLP.rar"))), "hlp");
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("Sound/tick.wav"))), "wav");
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("wx/guide.docx"))), "docx");
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("table.dat"))), QByteArray(5000, 'z'));
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("old29.txt"))), "old");
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("old30.txt"))), "new");
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("kept.txt"))), "kept");
    // An installed file gets its listed time, not the time of the download. The next check then
    // finds no difference and leaves it alone.
    EXPECT_EQ(GetFileDate(file(QStringLiteral("Sound/tick.wav"))), kServerTime.addSecs(60));
    EXPECT_EQ(GetFileDate(file(QStringLiteral("x.dll"))), kServerTime);
    EXPECT_EQ(ctx.DownSpeedCap, 512);
    EXPECT_TRUE(updater().refused().isEmpty()) << updater().refused().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(updater().LvCode(), -2);
    EXPECT_EQ(updater().bar(), 100);
    // The window unloaded itself after the last file: the update is told as done.
    EXPECT_TRUE(closed);
    EXPECT_EQ(updater().caption(), QStringLiteral("软件文件更新完成"));
    EXPECT_FALSE(updater().LvRunning());
    EXPECT_FALSE(ctx.SoftUpdated);
    // Nothing is left in the staging folder.
    EXPECT_TRUE(QDir(updater().stagingFolder()).entryList(QDir::Files).isEmpty());

    // The newest time of a skipped file is later than any downloaded one: it is kept, and the
    // next file check sends it.
    EXPECT_EQ(HexX80DecodeA(settings.altSetting(UpdateTimeSetting)).value_or(QString()), updateTimeText(newest));
    run(2);
    const QList<FakeService::Request> checks = service.checks();
    ASSERT_EQ(checks.size(), 2);
    EXPECT_EQ(postedBody(checks[0]), QStringLiteral("'0','14','34','wx'↓2008-01-01 00:00:00"));
    EXPECT_EQ(postedBody(checks[1]), QStringLiteral("'0','14','34','wx'↓") + updateTimeText(newest));
    EXPECT_EQ(checks[1].code, 2);
    // From scratch sends the first time again.
    run(3);
    EXPECT_TRUE(postedBody(service.checks().last()).endsWith(UpdateFirstTime));
}

TEST_F(UpdaterTest, AnEmptyProgramListGoesOnToTheFileCheckASecondLater)
{
    // The program's own date goes out with the program check, after the version from ctx, so it is
    // fixed here to make the posted body predictable.
    writeDated(file(kProgramFile), "program", kServerTime);
    service.publish();
    updater().SoftLv(1);
    updater().sendCheck();
    EXPECT_EQ(updater().LvCode(), 2);
    EXPECT_TRUE(updater().tmLV().isActive());
    EXPECT_EQ(updater().tmLV().interval(), 1000);
    updater().sendCheck();
    const QList<FakeService::Request> checks = service.checks();
    ASSERT_EQ(checks.size(), 2);
    EXPECT_EQ(checks[0].code, 1);
    EXPECT_EQ(postedBody(checks[0]), QStringLiteral("'0','14'↓1.0.0↓") + updateTimeText(kServerTime));
    EXPECT_EQ(checks[1].code, 2);
    EXPECT_EQ(updater().LvCode(), -2);
    EXPECT_EQ(updater().caption(), QStringLiteral("无需升级更新！"));
    // Hidden, the check told nobody.
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(UpdaterTest, ANewProgramIsStagedInDatBesideTheRunningOneAndHandedOver)
{
    // One hour behind the listed time, so the new program is due without being forced.
    writeDated(file(kProgramFile), "running", kServerTime.addSecs(-3600));
    service.setProgramFiles({updateFile(QStringLiteral("soft"), UpdateProgramName, "new program")},
                            QStringLiteral("新版本 2.0|更稳定"));
    service.publish();

    run(1);

    // Stops the test here if no box came up, since first() and last() need a list that isn't
    // empty.
    ASSERT_FALSE(boxes.shown().isEmpty());
    EXPECT_EQ(boxes.shown().first().title, QStringLiteral("发现新版软件，软件将自动升级！"));
    EXPECT_EQ(boxes.shown().first().prompt, QStringLiteral("新版本 2.0\r\n更稳定"));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(ctx.SoftUpdated);
    // The running file is left as it was; the new one waits in DAT until the programStaged hook
    // hands over.
    EXPECT_EQ(installedBytesOf(file(kProgramFile)), "running");
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("DAT/") + kProgramFile)), "new program");
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("DAT/") + kProgramFile)).isExecutable());
    EXPECT_EQ(staged, 1);
    EXPECT_TRUE(boxes.shown().last().prompt.contains(QStringLiteral("软件将关闭，再自动重新打开")));
}

TEST_F(UpdaterTest, ACurrentProgramIsDownloadedOnlyWhenForced)
{
    // Ten seconds from the listed time is within the 30-second rule, so the first check must leave
    // DAT empty.
    writeDated(file(kProgramFile), "running", kServerTime.addSecs(10));
    service.setProgramFiles({updateFile(QStringLiteral("soft"), UpdateProgramName, "new program")});
    service.publish();
    run(1);
    EXPECT_FALSE(ctx.SoftUpdated);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("DAT/") + kProgramFile)));

    // Ctrl and the right button on the bar: the program comes whatever its time.
    updater().supportClick(true, true);
    EXPECT_TRUE(updater().ForceSoft());
    EXPECT_EQ(updater().LvCode(), 1);
    // run() isn't used because it would call SoftLv again, while supportClick has already started
    // the check. The loop then takes the downloads one by one.
    updater().sendCheck();
    while (updater().tmLvDF().isActive())
        updater().DownNextFile();
    EXPECT_TRUE(postedBody(service.checks().last()).endsWith(UpdateForcedProgramTime));
    // Forcing lasts for one check only; the next one goes by the file's date again.
    EXPECT_FALSE(updater().ForceSoft());
    EXPECT_TRUE(ctx.SoftUpdated);
    EXPECT_EQ(installedBytesOf(file(QStringLiteral("DAT/") + kProgramFile)), "new program");
}

namespace {

// One way a downloaded file fails its checks: what the test changes, the file the old copy of
// which must stay, and a text the box shows.
struct RefusalCase {
    const char *label;
    // Called before the service publishes, and left null where the listed name is itself the
    // reason for refusal.
    std::function<void(FakeUpdateService::File &file, FakeUpdateService &service, UpdaterTest &test)> change;
    const char *listed;
    const char *target;
    const char *boxText;
};

// Joins the fixture to the table, so each row runs with its own program folder, service and
// updater.
class UpdaterRefusalTest : public UpdaterTest, public testing::WithParamInterface<RefusalCase> {};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusalCase. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.label;
}

// The listed file has 300 bytes, so "over-manifest-size" allows 299, one too few.
// "differing-content" serves 300 other bytes, so the size fits and only the digest can tell.
// "older-manifest" is issued a day before the time the test has stored. Where a row expects only
// the file's name in the box, the exact reason is left open.
const RefusalCase refusalCases[] = {
    {"flipped-byte", [](auto &, auto &service, auto &) { service.flipManifestByte(40); }, "x.dll.NU", "x.dll",
     "签名不符"},
    {"other-key", [](auto &, auto &service, auto &) { service.setSigningKey(makeUpdateKeyPair().value()); },
     "x.dll.NU", "x.dll", "签名不符"},
    {"not-in-manifest", [](auto &file, auto &, auto &) { file.inManifest = false; }, "x.dll.NU", "x.dll",
     "不在更新清单中"},
    {"older-manifest",
     [](auto &, auto &service, UpdaterTest &) { service.setManifestIssued(kServerTime.addDays(-1)); }, "x.dll.NU",
     "x.dll", "早于上次采用的清单"},
    {"over-manifest-size", [](auto &file, auto &, auto &) { file.manifestDownloadBytes = file.installed.size() - 1; },
     "x.dll.NU", "x.dll", "x.dll.NU"},
    {"short-download", [](auto &file, auto &, auto &) { file.switches.truncate = true; }, "x.dll.NU", "x.dll",
     "x.dll.NU"},
    {"short-range", [](auto &file, auto &, auto &) { file.switches.failRange = 1; }, "x.dat.rar", "x.dat",
     "下载不完整"},
    {"differing-content", [](auto &file, auto &, auto &) { file.served = QByteArray(file.installed.size(), 'q'); },
     "x.dll.NU", "x.dll", "文件内容与更新清单不符"},
    {"dot-dot", nullptr, "..|x", "../x", "..|x"},
    {"absolute", nullptr, "/x", "", "/x"},
    {"bad-zip", [](auto &file, auto &, auto &) { file.served = "no zlib stream at all"; }, "t.dat.ZIP", "t.dat",
     "压缩文件已损坏"},
};

} // namespace

TEST_P(UpdaterRefusalTest, TheOldFileStaysAndABoxNamesIt)
{
    const RefusalCase &c = GetParam();
    // The stored time equals the one the service issues, so a manifest as old as the last accepted
    // one is still taken. Only the "older-manifest" row falls behind it; the others get as far as
    // their own fault.
    settings.SaveAltSetting(UpdateManifestSetting, updateTimeText(kServerTime));
    service.setManifestIssued(kServerTime);
    const QString target = QString::fromUtf8(c.target);
    // Only targets inside the program folder get an old copy. The names that climb out or are
    // absolute have none to keep.
    if (!target.isEmpty() && !target.startsWith(QStringLiteral("..")))
        writeDated(file(target), "old", kServerTime.addSecs(-3600));
    FakeUpdateService::File listed = updateFile({}, QString::fromUtf8(c.listed), QByteArray(300, 'n'));
    // Has to come after setManifestIssued, which a row may override, and before setFiles, which is
    // given a copy of listed; a later change to listed would have no effect.
    if (c.change)
        c.change(listed, service, *this);
    service.setFiles({listed, updateFile({}, QStringLiteral("good.txt"), "good")});
    service.publish();

    run(2);

    if (!target.isEmpty() && !target.startsWith(QStringLiteral("..")))
        EXPECT_EQ(installedBytesOf(file(target)), "old");
    EXPECT_FALSE(QFileInfo::exists(app.path() + QStringLiteral("/../x")));
    EXPECT_FALSE(updater().refused().isEmpty());
    EXPECT_TRUE(boxes.anyContains(QString::fromUtf8(c.boxText))) << c.label;
    EXPECT_TRUE(QDir(updater().stagingFolder()).entryList(QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, UpdaterRefusalTest, testing::ValuesIn(refusalCases),
                         [](const testing::TestParamInfo<RefusalCase> &info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "flipped-byte" becomes "flippedbyte". The labels must
                             // still differ once the hyphens are gone.
                             QString name = QString::fromLatin1(info.param.label);
                             return name.remove(QLatin1Char('-')).toStdString();
                         });

TEST_F(UpdaterTest, TheWindowOnlyHidesWhileACheckRunsAndTheBarTakesTheSupportGesture)
{
    UpdaterOptions options;
    options.ctx = &ctx;
    options.settings = &settings;
    options.programFileName = kProgramFile;
    options.publicKey = key.publicKey;
    options.createClient = clients;
    // The real window has an updater of its own, so the fixture's updater() and its counters play
    // no part in this test.
    frmLV window(options, {});
    EXPECT_EQ(window.windowTitle(), ctx.SoftTitle + QStringLiteral("__升级更新"));
    EXPECT_EQ(window.note()->text(), QStringLiteral("若不能正常升级更新，请联系技术支持协助解决"));
    service.publish();
    window.show();

    // Ctrl and the left button: every file from scratch.
    QTest::mouseClick(window.PB(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(window.updater().LvCode(), 3);
    EXPECT_TRUE(window.updater().tmLV().isActive());
    EXPECT_EQ(window.captionLabel()->text(), QStringLiteral("文件更新..."));
    // Without Ctrl nothing happens.
    window.updater().tmLV().stop();
    QTest::mouseClick(window.PB(), Qt::RightButton);
    EXPECT_FALSE(window.updater().ForceSoft());

    // A check under way with a client: closing only hides.
    window.updater().SoftLv(2);
    window.updater().sendCheck();   // makes the client; the empty list ends the check
    window.updater().SoftLv(2);
    // close() returns false because the window refuses to close while the check is pending. It is
    // hidden all the same, and the check keeps its code and can still finish.
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.updater().LvCode(), 2);
    window.updater().sendCheck();
    EXPECT_EQ(window.updater().LvCode(), -2);
    window.show();
    EXPECT_TRUE(boxes.anyContains(QStringLiteral("无需升级更新！")));
    // No check is under way any more, so the same call now really closes the window.
    EXPECT_TRUE(window.close());
}
