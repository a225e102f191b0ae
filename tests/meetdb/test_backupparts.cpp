// The meet database cut into the parts of the online backup and joined again: part sizes and
// their numbers on the wire, the refused sizes, the names a service may give, the join, the
// proof that a joined file is a meet of this program, and a master that is never lost.
#include "meetdb/backupparts.h"

#include "core/fileutil.h"
#include "support/meetdbtestfiles.h"
#include "support/bytepattern.h"
#include "support/utf8.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Succeeds only when the file opens, takes the full byte count and flushes. WriteOnly truncates,
// so a second call on the same path leaves nothing of the earlier content; an empty array gives an
// empty file and still counts as success.
bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// GoogleTest builds a new fixture for each test, so each one starts in its own empty directory,
// which QTemporaryDir removes at the end. Leftovers can come only from the test itself.
class BackupPartsTest : public testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Sorted by name, so the result can be compared with a fixed list.
    QStringList tmpFiles() const { return QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files, QDir::Name); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(BackupPartsTest, ACopyIsCutIntoPartsOf128000BytesNumberedWithTheLastAs99)
{
    struct Case {
        qint64 size;
        QList<qint64> sizes;
        QStringList numbers;
    };
    // The sizes sit on the edges of the cut. 1000000 is 7 x 128000 = 896000 plus a rest of 104000;
    // 1024000 is exactly 8 x 128000 and must not gain an empty ninth part; 128001 leaves a last
    // part of one byte; 5 gives a single part, which is also the last and so is numbered 99.
    const QList<Case> cases = {
        {1000000, {128000, 128000, 128000, 128000, 128000, 128000, 128000, 104000},
         {"01", "02", "03", "04", "05", "06", "07", "99"}},
        {1024000, {128000, 128000, 128000, 128000, 128000, 128000, 128000, 128000},
         {"01", "02", "03", "04", "05", "06", "07", "99"}},
        {128001, {128000, 1}, {"01", "99"}},
        {5, {5}, {"99"}},
    };
    for (const Case &c : cases) {
        const QByteArray copy = patternedBytes(c.size);
        ASSERT_TRUE(putFile(path("cbDB0.tmp"), copy));
        // A longer leftover of an earlier backup must not survive in its part.
        ASSERT_TRUE(putFile(path("0.tmp"), patternedBytes(200000)));
        QStringList parts;
        QString why;
        ASSERT_TRUE(SplitBackupParts(path("cbDB0.tmp"), dir.path(), &parts, &why)) << why.toStdString();

        ASSERT_EQ(parts.size(), c.sizes.size()) << c.size;
        EXPECT_EQ(backupPartCount(c.size), c.sizes.size());
        QByteArray joined;
        QStringList numbers;
        // File names count from zero (0.tmp, 1.tmp) while the wire numbers count from 01, and the
        // last part takes 99 whatever its index. With eight parts, index 6 is 07 and index 7 is
        // 99.
        for (int i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i], path(QStringLiteral("%1.tmp").arg(i)));
            EXPECT_EQ(QFileInfo(parts[i]).size(), c.sizes[i]) << c.size << " part " << i;
            joined += meetdbtest::readAll(parts[i]);
            numbers << backupPartNumber(i, int(parts.size()));
        }
        EXPECT_EQ(joined, copy) << c.size;
        EXPECT_EQ(numbers, c.numbers) << c.size;
        // Removed so that the next case, which may have fewer parts, does not start among the
        // files of this one.
        for (const QString &part : parts)
            ASSERT_TRUE(QFile::remove(part));
    }
}

TEST_F(BackupPartsTest, AnEmptyCopyOrOneOfMoreThan99PartsIsRefusedBeforeAnyPartIsWritten)
{
    // The two sizes just outside the allowed range: nothing at all, and one byte more than 99 full
    // parts hold, which would need a hundredth.
    for (const qint64 size : {qint64(0), BackupPartBytes * BackupPartLimit + 1}) {
        ASSERT_TRUE(putFile(path("cbDB0.tmp"), patternedBytes(size)));
        QStringList parts;
        QString why;
        EXPECT_FALSE(SplitBackupParts(path("cbDB0.tmp"), dir.path(), &parts, &why)) << size;
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(parts.isEmpty());
        // The copy itself is the only .tmp file left: a refusal neither deletes the source nor
        // leaves a part behind.
        EXPECT_EQ(tmpFiles(), QStringList{"cbDB0.tmp"}) << size;
    }
    // The largest copy that still fits is cut.
    ASSERT_TRUE(putFile(path("cbDB0.tmp"), patternedBytes(BackupPartBytes * BackupPartLimit)));
    QStringList parts;
    // The reason is optional: a caller may pass null for it.
    EXPECT_TRUE(SplitBackupParts(path("cbDB0.tmp"), dir.path(), &parts, nullptr));
    EXPECT_EQ(parts.size(), BackupPartLimit);
    // In a full set the plain count reaches 98 at index 97, just below the 99 kept for the last
    // part, so no two parts share a number.
    EXPECT_EQ(backupPartNumber(BackupPartLimit - 2, BackupPartLimit), u("98"));
}

TEST_F(BackupPartsTest, OnlyPlainFileNamesFromTheServiceAreDownloaded)
{
    struct Case {
        const char *reply;
        QStringList names;   // empty: refused
    };
    // The arrow ends a name and does not merely separate two, so a reply without a final arrow is
    // refused as incomplete. One bad name spoils the whole list: "ok.dat↑../x↑" yields nothing,
    // not just ok.dat. Slashes, spaces, a leading dot and letters outside ASCII are refused too.
    const QList<Case> cases = {
        {"part01.dat↑part02.dat↑", {"part01.dat", "part02.dat"}},
        {"A-b_9.x↑", {"A-b_9.x"}},
        {"", {}},
        {"↑", {}},
        {"only-one-without-end", {}},
        {"../x↑", {}},
        {"ok.dat↑../x↑", {}},
        {"a/b↑", {}},
        {".hidden↑", {}},
        {"..↑", {}},
        {"名字.dat↑", {}},
        {"a b↑", {}},
    };
    for (const Case &c : cases) {
        QString refusal;
        const QStringList names = backupPartNames(u(c.reply), &refusal);
        EXPECT_EQ(names, c.names) << c.reply;
        // A reason is given exactly when no names are returned, so a caller can rely on either
        // one.
        EXPECT_EQ(refusal.isEmpty(), !c.names.isEmpty()) << c.reply;
    }

    // No backup has more parts than the numbering gives: a longer list is no list of ours.
    const auto listOf = [](int count) {
        QString list;
        // Each name is acceptable by itself and properly ended, so only the count can make the
        // list fail.
        for (int i = 1; i <= count; ++i)
            list += QStringLiteral("p%1.dat↑").arg(i);
        return list;
    };
    QString refusal;
    EXPECT_EQ(backupPartNames(listOf(BackupPartLimit), &refusal).size(), BackupPartLimit);
    EXPECT_TRUE(backupPartNames(listOf(BackupPartLimit + 1), &refusal).isEmpty());
    EXPECT_TRUE(refusal.contains(u("99"))) << refusal.toStdString();
    EXPECT_TRUE(backupPartNames(listOf(500), &refusal).isEmpty());
}

TEST_F(BackupPartsTest, JoiningReplacesAStaleTargetAndUsesUpTheParts)
{
    // The stale text has 32 bytes and the joined one 18, so a target that was overwritten without
    // being truncated would show its old tail.
    ASSERT_TRUE(putFile(path("ZEV.tmp"), "stale join of an earlier attempt"));
    ASSERT_TRUE(putFile(path("a"), "first|"));
    ASSERT_TRUE(putFile(path("b"), "second|"));
    ASSERT_TRUE(putFile(path("c"), "third"));
    QString why;
    ASSERT_TRUE(JoinDBParts({path("a"), path("b"), path("c")}, path("ZEV.tmp"), &why)) << why.toStdString();
    EXPECT_EQ(meetdbtest::readAll(path("ZEV.tmp")), "first|second|third");
    // Lists all files, since these parts have no .tmp ending: a successful join deletes its
    // sources.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ZEV.tmp"});

    // A part that is missing or empty spoils the join: nothing of it stays.
    ASSERT_TRUE(putFile(path("a"), "first|"));
    ASSERT_TRUE(putFile(path("empty"), ""));
    ASSERT_TRUE(putFile(path("c"), "third"));
    EXPECT_FALSE(JoinDBParts({path("a"), path("empty"), path("c")}, path("ZEV.tmp"), &why));
    EXPECT_FALSE(why.isEmpty());
    // The failed join also takes away the good ZEV.tmp of the step before and the listed parts,
    // even "c", which comes after the empty one. A retry therefore needs its parts anew.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // Parts that together pass the bound are refused before a byte is joined.
    ASSERT_TRUE(putFile(path("a"), "first|"));
    ASSERT_TRUE(putFile(path("b"), "second|"));
    // Cleared so that the check below cannot pass on the message of the previous failure.
    why.clear();
    // The parts have 6 and 7 bytes: each fits the bound of 12 alone, but their sum of 13 does not.
    EXPECT_FALSE(JoinDBParts({path("a"), path("b")}, path("ZEV.tmp"), &why, 12));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(BackupPartsTest, OnlyAWholeMeetDatabaseOfThisProgramPassesTheCheck)
{
    const QString master = path("master.ZD");
    meetdbtest::makeMaster(master, u("pw1"), u("k"), u("某市田径运动会"), u("ABCD"));
    const QByteArray good = meetdbtest::readAll(master);
    const QString plain = path("plain.db");
    meetdbtest::createMeetFile(plain, u("pw1"), u("某市田径运动会"));
    // The same kind of master without its settings table.
    const QString noSettings = path("nosettings.ZD");
    meetdbtest::createMeetFile(noSettings, u("pw1"), u("某市田径运动会"));
    meetdbtest::withDatabase(noSettings, [](const QSqlDatabase &d) { meetdbtest::exec(d, u("DROP TABLE tb_sys")); });
    // The trailer goes on after the table is dropped, so this file differs from a proper master by
    // the missing table and not by a missing trailer.
    ASSERT_TRUE(AppendDbTrailer(aES(), noSettings, u("pw1"), u("k"), u("某市田径运动会"), u("ABCD")));
    // A settings "table" that is a view without end: reading it would never stop.
    const QString endless = path("endless.ZD");
    meetdbtest::makeEndlessSettingsMaster(endless, u("pw1"), u("k"), u("某市田径运动会"), u("ABCD"));
    QByteArray oldEngine(4096, '\0');
    // The length is given because the header holds zero bytes, at which a plain C string would
    // end. Nineteen bytes replace nineteen, so the size stays 4096.
    oldEngine.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));

    struct Case {
        const char *label;
        QByteArray bytes;   // empty: the file as made above
        QString file;
        RestoredDbCheck expected;
    };
    const QList<Case> cases = {
        {"a master", good, QString(), RestoredDbCheck::MeetDatabase},
        {"cut in the middle", good.left(good.size() / 2), QString(), RestoredDbCheck::NotMeetDatabase},
        {"cut before the trailer's end", good.left(good.size() - 20), QString(), RestoredDbCheck::NotMeetDatabase},
        {"no trailer", QByteArray(), plain, RestoredDbCheck::NotMeetDatabase},
        {"no settings table", QByteArray(), noSettings, RestoredDbCheck::NotMeetDatabase},
        {"settings without end", QByteArray(), endless, RestoredDbCheck::NotMeetDatabase},
        {"the old engine", oldEngine, QString(), RestoredDbCheck::OldEngine},
        {"some other file", patternedBytes(300000), QString(), RestoredDbCheck::NotMeetDatabase},
    };
    for (const Case &c : cases) {
        QString file = c.file;
        if (file.isEmpty()) {
            file = path("ZEV.tmp");
            ASSERT_TRUE(putFile(file, c.bytes));
        }
        // Kept to prove that the check only reads: the file must be the same byte for byte
        // afterwards, whatever the verdict.
        const QByteArray before = meetdbtest::readAll(file);
        QString why;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(checkRestoredDatabase(file, &why), c.expected) << c.label;
        // Ten seconds, in milliseconds. The limit matters for the endless view, whose reading has
        // to be broken off and answered as NotMeetDatabase.
        EXPECT_LT(clock.elapsed(), 10000) << c.label;
        EXPECT_EQ(why.isEmpty(), c.expected == RestoredDbCheck::MeetDatabase) << c.label;
        EXPECT_EQ(meetdbtest::readAll(file), before) << c.label;
    }
}

TEST_F(BackupPartsTest, AFailedReplacementNeverLosesTheMaster)
{
    const QString master = path("ZAZOzovTFDB.ZD");
    const QString archive = path("archive.ZB");
    const QString joined = path("ZEV.tmp");
    ASSERT_TRUE(putFile(master, "old master"));
    ASSERT_TRUE(putFile(joined, "restored meet"));
    // Stands in for the archiving step: it reports where the archive lies and copies the master,
    // which stays in place. That path is what lets a failed replacement be undone.
    const auto archiveByCopy = [&](QString *made, QString *) {
        *made = archive;
        return CopyFileSafe(master, archive, false, false);
    };

    // A replacement that took the master away and then failed: the archive comes back.
    const ReplaceFile losing = [](const QString &, const QString &target) {
        QFile::remove(target);
        return false;
    };
    QString why;
    // The joined file has to outlast this failure and the next one, because the last call below
    // installs it without writing it again.
    EXPECT_FALSE(installRestoredMaster(joined, master, archiveByCopy, &why, losing));
    EXPECT_EQ(meetdbtest::readAll(master), "old master");
    EXPECT_FALSE(why.isEmpty());

    // Archiving failed: nothing is replaced.
    const auto noArchive = [](QString *, QString *error) {
        *error = u("no room");
        return false;
    };
    EXPECT_FALSE(installRestoredMaster(joined, master, noArchive, &why));
    // The archiver's own message reaches the caller unchanged and replaces the one left from the
    // attempt before.
    EXPECT_EQ(why, u("no room"));
    EXPECT_EQ(meetdbtest::readAll(master), "old master");

    // The normal way: archived, then moved onto the master.
    ASSERT_TRUE(installRestoredMaster(joined, master, archiveByCopy, &why)) << why.toStdString();
    EXPECT_EQ(meetdbtest::readAll(master), "restored meet");
    EXPECT_EQ(meetdbtest::readAll(archive), "old master");
    // The joined file is used up by the installation, so no second copy of the meet remains under
    // the temporary name.
    EXPECT_FALSE(QFileInfo::exists(joined));
}
