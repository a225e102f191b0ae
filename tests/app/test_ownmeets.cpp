// Meets of one's own made the way the README tells, twice in one program folder, through the
// logic the login, the entry, the regulations and the exit call, with real sessions on the
// master: each meet made from the sample is a meet of its own, so the second cannot take the
// first one's name, and their exits keep each other's states.
#include "app/entermeet.h"
#include "app/mainwindowload.h"
#include "app/splashloader.h"
#include "core/aes.h"
#include "core/fileutil.h"
#include "core/sealed.h"
#include "meetdb/archives.h"
#include "meetdb/loginlogic.h"
#include "meetdb/meetdb.h"
#include "meetdb/meetdbfiles.h"
#include "meetdb/meetkey.h"
#include "platform/settingsstore.h"
#include "setup/regulations.h"
#include "support/meetdbtestfiles.h"
#include "support/msgboxhook.h"
#include "support/qstringprinter.h"
#include "support/tempappfolder.h"
#include "support/utf8.h"

#include <QCryptographicHash>
#include <QDir>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSample = u("某某区中学生田径运动会（示例）");
const QString kJia = u("甲运动会");
const QString kYi = u("乙运动会");
// The key an earlier program shipped in the sample; this one ships none.
const QString kShippedKey = u("4017f624c86a4c4511d0998b308beba0");

// The entry of a meet on a real session: no schema to upgrade (the file is of this program),
// the long-past question answered "Old", the main window's load keeping the stored name.
class SessionHost : public MeetEntryHost {
public:
    SessionHost(AppContext &ctx, MeetDb &session) : m_ctx(ctx), m_session(session) {}
    bool openSession() override { return m_session.ABC(QString()); }
    DataAccess &meetData() override { return m_session.data(); }
    SchemaUpgradeResult upgradeSchema(DataAccess &) override { return {}; }
    QString askNewOrOld() override
    {
        ++asked;
        return OldMeetAnswer;
    }
    void prepareNewMeet() override {}
    void showMainForm() override { EXPECT_TRUE(MainWindowLoad(m_ctx, m_session.data()).syncGameName()); }
    void setBusy(bool) override {}
    void hideLoginWindow() override {}
    void endProgram() override { ADD_FAILURE() << "the program was ended"; }
    int asked = 0;

private:
    AppContext &m_ctx;
    MeetDb &m_session;
};

// A state written by an exit: the meet, and the digest of the archive's bytes.
struct ExitState {
    QString meet;
    QByteArray digest;
};

QByteArray digestOf(const QString &file)
{
    return QCryptographicHash::hash(meetdbtest::readAll(file), QCryptographicHash::Sha1);
}

class OwnMeetsTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ctx = app.context();
        settings = std::make_unique<SettingsStore>(settingsDir.filePath(u("settings.ini")));
        ASSERT_TRUE(settings->SaveAppSetting(RegConnName, SealStr(RegConnPrefix + ctx.MasterDbFile)));
        // The program folder as the build lays it out: the sample as master, and a copy of it
        // archived in its own folder; made by an earlier program (GetParam()), both carry the
        // key it shipped.
        meetdbtest::createMeetFile(ctx.MasterDbFile, u("pw0"), kSample);
        if (GetParam())
            meetdbtest::withDatabase(ctx.MasterDbFile, [](const QSqlDatabase &db) {
                meetdbtest::exec(db, u("INSERT INTO tb_sys (Type, Name, vval) VALUES ('存档', 'MeetKey', '%1')").arg(kShippedKey));
            });
        ASSERT_TRUE(AppendDbTrailer(aES(), ctx.MasterDbFile, u("pw0"), u("k"), kSample, QString()));
        ASSERT_TRUE(SetFileDate(ctx.MasterDbFile, clock));
        ASSERT_FALSE(BackUpGameDB(ctx, kSample).isEmpty());
    }

    // The login: the meet chosen in the list, and its current data or, with an archive, the
    // archive of that name; the data put in place. Fails the test on a refusal.
    ChosenMeet login(const QString &meet, const QString &archive = QString())
    {
        MeetChoice choice(ctx, programGameNameReader(ctx), [this] { return clock; });
        QList<MeetItem> meets;
        QString why;
        EXPECT_TRUE(choice.listMeets(&meets, &why)) << why.toStdString();
        ChosenMeet entered;
        for (const MeetItem &item : std::as_const(meets)) {
            if (item.name != meet)
                continue;
            for (const DataTimeItem &time : choice.dataTimes(item).items) {
                if (archive.isEmpty() ? time.itemData != DataTimeCurrent : time.label() + ArchiveExtension != archive)
                    continue;
                EXPECT_TRUE(choice.prepareDataTime(item, time, &why, &entered)) << why.toStdString();
                return entered;
            }
        }
        ADD_FAILURE() << "no " << meet.toStdString() << " " << archive.toStdString() << " in the login's lists";
        return entered;
    }

    // Enters the meet, does the work on its open session, and exits: the session saved and the
    // master archived. The archive that holds the state.
    QString enterWorkExit(const ChosenMeet &meet, const std::function<void(DataAccess &)> &work)
    {
        clock = clock.addSecs(7 * 60);
        QString archive;
        {
            MeetDb session(ctx, *settings, ctx);
            session.setClock([this] { return clock; });
            SessionHost host(ctx, session);
            EXPECT_EQ(EnterMeet(ctx, meet, clock.date(), host), MeetEntry::Entered);
            // The sample is never asked about a new meet, whatever list it came from.
            EXPECT_EQ(host.asked, 0);
            work(session.data());
            session.ClassTerminate();
            EXPECT_TRUE(ctx.DbSaved);
        }
        BackUpReport report;
        archive = BackUpGameDB(ctx, ctx.CurGameName, ArchiveLimit, &report);
        EXPECT_FALSE(archive.isEmpty()) << report.error.toStdString();
        return archive;
    }

    // 竞赛规程 closed with a new name; false (and *why) when it was refused.
    bool rename(DataAccess &da, const QString &name, QString *why)
    {
        Regulations regulations(da);
        RegulationSettings settings = regulations.load(clock.date());
        settings.gameName = name;
        EXPECT_EQ(Regulations::check(settings), RegulationRefusal::None);
        if (!regulations.save(settings, Regulations::Archives{ctx.AppPath, ctx.CurGameName})) {
            *why = regulations.renameError();
            return false;
        }
        ctx.CurGameName = settings.gameName;
        return true;
    }

    // The states the login offers for a meet: the digests of its current data and archives.
    QList<QByteArray> offered(const QString &meet)
    {
        MeetChoice choice(ctx, programGameNameReader(ctx));
        QList<MeetItem> meets;
        QString why;
        EXPECT_TRUE(choice.listMeets(&meets, &why));
        QList<QByteArray> states;
        for (const MeetItem &item : std::as_const(meets)) {
            if (item.name != meet)
                continue;
            const QString folder = ctx.AppPath + u("/GamesBackUp/") + meetItemFolder(item) + u("/");
            for (const DataTimeItem &time : choice.dataTimes(item).items)
                states << digestOf(time.itemData == DataTimeCurrent ? ctx.MasterDbFile : folder + time.label() + ArchiveExtension);
        }
        return states;
    }

    TempAppFolder app;
    QTemporaryDir settingsDir;
    std::unique_ptr<SettingsStore> settings;
    AppContext ctx;
    QDateTime clock{QDate(2025, 3, 1), QTime(8, 0)};
    MsgBoxHook boxes;
};

} // namespace

TEST_P(OwnMeetsTest, TheReadmesWayTwiceGivesTwoMeetsThatKeepTheirStates)
{
    QList<ExitState> states;
    QString why;

    // The sample looked at first: its exit archives it with the key it drew at its entry.
    const QString sampleArchive = QFileInfo(enterWorkExit(login(kSample), [](DataAccess &) {})).fileName();
    ASSERT_FALSE(sampleArchive.isEmpty());
    const QString sampleKey = meetKeyOfFile(ctx.MasterDbFile);
    EXPECT_EQ(sampleKey.size(), 32);

    // The sample entered and renamed: 甲, which takes the sample's archives along and a key of
    // its own.
    states << ExitState{kJia, digestOf(enterWorkExit(login(kSample), [&](DataAccess &da) { ASSERT_TRUE(rename(da, kJia, &why)) << why.toStdString(); }))};
    const QString jiaKey = meetKeyOfFile(ctx.MasterDbFile);
    EXPECT_EQ(jiaKey.size(), 32);
    EXPECT_NE(jiaKey, sampleKey);

    // The sample as it was looked at, restored from 甲's list, entered as the sample and renamed:
    // 乙, a meet of its own.
    const ChosenMeet sample = login(kJia, sampleArchive);
    EXPECT_EQ(sample.name, kSample);
    states << ExitState{kYi, digestOf(enterWorkExit(sample, [&](DataAccess &da) {
                            EXPECT_EQ(ctx.CurGameName, kSample);
                            ASSERT_TRUE(rename(da, kYi, &why)) << why.toStdString();
                        }))};
    const QString yiKey = meetKeyOfFile(ctx.MasterDbFile);
    EXPECT_EQ(yiKey.size(), 32);
    EXPECT_NE(yiKey, jiaKey);
    EXPECT_NE(yiKey, sampleKey);

    // 乙 cannot take 甲's name: refused as taken, and 乙 goes on as it was.
    states << ExitState{kYi, digestOf(enterWorkExit(login(kYi), [&](DataAccess &da) {
                            EXPECT_FALSE(rename(da, kJia, &why));
                            EXPECT_EQ(why, u("已有同名运动会“甲运动会”的存档"));
                        }))};
    EXPECT_EQ(ctx.CurGameName, kYi);

    // Forty exits, the two meets in turn, each entered from the login's list.
    for (int exit = 0; exit < 40; ++exit) {
        const QString meet = exit % 2 ? kYi : kJia;
        const ChosenMeet chosen = login(meet, meet == ctx.CurGameName ? QString() : listGameArchives(ctx.AppPath, meet).value(0));
        ASSERT_EQ(chosen.name, meet);
        const QString archive = enterWorkExit(chosen, [exit](DataAccess &da) {
            ASSERT_TRUE(da.ExecSql(u("INSERT INTO tb_sys (Type, Name, vval) VALUES ('test', 'exit', '%1')").arg(exit)));
        });
        EXPECT_EQ(QFileInfo(archive).path(), gameArchiveFolder(ctx.AppPath, meet));
        states << ExitState{meet, digestOf(archive)};
    }

    // Every state of both meets is still offered, each in its own meet's list.
    const QList<QByteArray> jia = offered(kJia);
    const QList<QByteArray> yi = offered(kYi);
    for (const ExitState &state : std::as_const(states)) {
        SCOPED_TRACE(state.meet.toStdString());
        EXPECT_EQ(jia.contains(state.digest), state.meet == kJia);
        EXPECT_EQ(yi.contains(state.digest), state.meet == kYi);
    }
    // And each meet's folder holds no state of the other.
    for (const QString &archive : listGameArchives(ctx.AppPath, kJia))
        EXPECT_NE(meetNameOfFile(aES(), gameArchiveFolder(ctx.AppPath, kJia) + u("/") + archive), kYi) << archive.toStdString();
    for (const QString &archive : listGameArchives(ctx.AppPath, kYi))
        EXPECT_NE(meetNameOfFile(aES(), gameArchiveFolder(ctx.AppPath, kYi) + u("/") + archive), kJia) << archive.toStdString();
}

// Two meets' sessions in turn, forty of them, in folders that hold besides each meet's own
// states one of another key: 甲's the sample's state it took along at its rename, 乙's one an
// older program put there. Each exit prunes its own meet's oldest archives down to the limit,
// and never one of another key.
TEST_P(OwnMeetsTest, FortySessionsInTurnPruneNothingOfAnotherKey)
{
    QString why;
    const QString sampleArchive = listGameArchives(ctx.AppPath, kSample).value(0);
    ASSERT_FALSE(sampleArchive.isEmpty());
    const QString jiaFirst = enterWorkExit(login(kSample), [&](DataAccess &da) { ASSERT_TRUE(rename(da, kJia, &why)) << why.toStdString(); });
    const QString yiFirst = enterWorkExit(login(kJia, sampleArchive), [&](DataAccess &da) {
        ASSERT_TRUE(rename(da, kYi, &why)) << why.toStdString();
    });
    ASSERT_EQ(ctx.CurGameName, kYi);
    const QString jiaFolder = gameArchiveFolder(ctx.AppPath, kJia);
    const QString yiFolder = gameArchiveFolder(ctx.AppPath, kYi);
    // The other keys' archives: the oldest of their folders, so that a pruning that counted
    // them would take them first.
    const QString intruder = yiFolder + u("/23年01月01日08时00分.ZB");
    ASSERT_TRUE(QFile::copy(jiaFirst, intruder));
    ASSERT_TRUE(SetFileDate(intruder, QDateTime(QDate(2023, 1, 1), QTime(8, 0))));
    const QString carried = jiaFolder + u("/") + sampleArchive;
    ASSERT_TRUE(QFileInfo::exists(carried));
    const QByteArray carriedDigest = digestOf(carried);
    const QByteArray intruderDigest = digestOf(intruder);
    // Each meet's own earlier states, near the limit.
    for (const auto &[first, folder] : {std::pair{jiaFirst, jiaFolder}, std::pair{yiFirst, yiFolder}}) {
        for (int i = 0; i < 28; ++i) {
            const QDateTime time(QDate(2024, 1, 1), QTime(8, i));
            const QString archive = folder + u("/") + archiveLabel(time) + ArchiveExtension;
            ASSERT_TRUE(QFile::copy(first, archive));
            ASSERT_TRUE(SetFileDate(archive, time));
        }
    }
    const QString jiaKey = meetKeyOfFile(jiaFirst);
    const QString yiKey = meetKeyOfFile(yiFirst);
    ASSERT_EQ(jiaKey.size(), 32);
    ASSERT_EQ(yiKey.size(), 32);

    for (int session = 0; session < 40; ++session) {
        const QString meet = session % 2 ? kYi : kJia;
        const ChosenMeet chosen = login(meet, meet == ctx.CurGameName ? QString() : listGameArchives(ctx.AppPath, meet).value(0));
        ASSERT_EQ(chosen.name, meet);
        enterWorkExit(chosen, [session](DataAccess &da) {
            ASSERT_TRUE(da.ExecSql(u("INSERT INTO tb_sys (Type, Name, vval) VALUES ('test', 'session', '%1')").arg(session)));
        });
    }

    // Each folder: the other key's archive as it was, and exactly the limit of the meet's own.
    EXPECT_EQ(digestOf(carried), carriedDigest);
    EXPECT_EQ(digestOf(intruder), intruderDigest);
    const auto keysIn = [](const QString &folder) {
        QMap<QString, int> keys;
        for (const QString &archive : listArchives(folder))
            ++keys[meetKeyOfFile(folder + u("/") + archive)];
        return keys;
    };
    const QMap<QString, int> jia = keysIn(jiaFolder);
    const QMap<QString, int> yi = keysIn(yiFolder);
    EXPECT_EQ(jia.value(jiaKey), ArchiveLimit);
    EXPECT_EQ(jia.size(), 2);
    EXPECT_EQ(yi.value(yiKey), ArchiveLimit);
    EXPECT_EQ(yi.value(jiaKey), 1);
    EXPECT_EQ(yi.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Sample, OwnMeetsTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "WithTheShippedKey" : "WithoutAKey"; });
