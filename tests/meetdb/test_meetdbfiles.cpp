/*
 * Checks the records a meet database carries around its SQLite content: the trailer appended to
 * it, the session marker, the password record and the copy left by an interrupted save. The tests
 * build input with known field positions, pass it through builder and parser, and also compare raw
 * bytes, so a matching mistake in both halves cannot go unnoticed. Later tests shorten, damage or
 * withhold real files and check the returned result as well as what is left on disk. Each test
 * works in its own temporary directory, supplied by the fixture together with the cipher object.
 */
#include "meetdb/meetdbfiles.h"
#include "support/resourcelimits.h"
#include "core/sealed.h"
#include "support/meetdbtestfiles.h"
#include "support/msgboxhook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace meetdbtest;

namespace {

// The longest name that leaves room for "||" and a four-letter code in a 38-character name record;
// a longer one would lose its front.
const QString Name32 = QStringLiteral("二〇二四年春季田径运动会暨第三十届中学生田径锦标赛开幕式典礼专场");

// GoogleTest builds a fresh object for each test, so no file carries over to the next, and
// QTemporaryDir deletes the directory on destruction. The parameterised suites below derive from
// it to reuse the helpers.
class MeetDbFilesTest : public testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    void write(const QString &name, const QByteArray &bytes)
    {
        // WriteOnly truncates, so writing the same name again replaces the earlier content.
        // Leaving the function closes the file, which flushes it before the code under test opens
        // it. The ASSERTs end only this helper, not the calling test.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    aES m_aes;
    QTemporaryDir m_dir;
};

// --- trailer ----------------------------------------------------------------------------------

TEST_F(MeetDbFilesTest, TrailerFieldsSitWhereReadersLookForThem)
{
    ASSERT_EQ(Name32.size(), 32);
    // Field order is password, key, name, code. Password and key are both 14 characters long but
    // differ, so a swap would show, and "§" and "¥" would expose a conversion that keeps only
    // ASCII.
    const DbTrailer in{QStringLiteral("Ab3§x9Kq¥m2Zr7"), QStringLiteral("oldPass1234567"), Name32, QStringLiteral("ABCD")};
    const QByteArray trailer = buildDbTrailer(m_aes, in);
    ASSERT_EQ(trailer.size(), DbTrailerSize);

    const QByteArray key = toUtf16Le(in.key);
    // The key stands in clear because it is needed to decrypt the fields on either side of it. Two
    // blanks and 14 characters make 16, which is 32 bytes of UTF-16.
    EXPECT_EQ(trailer.mid(32, 32), toUtf16Le(QStringLiteral("  ") + in.key)) << "key right-aligned in 16 characters";
    // Decryption takes the bare key, without the two blanks that pad its stored form.
    EXPECT_EQ(m_aes.DecryptData(trailer.left(32), key), toUtf16Le(in.password));
    // 32 characters, "||" and 4 letters fill the 38 characters exactly: no blank in front.
    EXPECT_EQ(m_aes.DecryptData(trailer.mid(64, 96), key), toUtf16Le(Name32 + QStringLiteral("||ABCD")));
    EXPECT_EQ(trailer.right(16), QByteArray(16, '\xFF'));

    // The bytes in front prove that the parser counts from the end of its input, as it must when a
    // whole database precedes the trailer.
    const auto out = parseDbTrailer(m_aes, QByteArray("database bytes") + trailer);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->password, in.password);
    EXPECT_EQ(out->key, in.key);
    EXPECT_EQ(out->gameName, Name32);
    EXPECT_EQ(out->gameCode, QStringLiteral("ABCD"));
}

TEST_F(MeetDbFilesTest, NameWithoutCodeIsStoredWithItsSeparator)
{
    const QByteArray trailer = buildDbTrailer(m_aes, {QStringLiteral("p"), QString(), QStringLiteral("校运会"), QString()});
    ASSERT_EQ(trailer.size(), DbTrailerSize);
    EXPECT_EQ(trailer.mid(32, 32), toUtf16Le(QString(16, QLatin1Char(' '))));
    // 33 blanks, three name characters and "||" make 38. The separator is written even without a
    // code, so the record splits the same way in both cases.
    EXPECT_EQ(m_aes.DecryptData(trailer.mid(64, 96), QByteArray()),
              toUtf16Le(QString(33, QLatin1Char(' ')) + QStringLiteral("校运会||")));
    const auto out = parseDbTrailer(m_aes, trailer);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->gameName, QStringLiteral("校运会"));
    EXPECT_EQ(out->gameCode, QString());
}

TEST_F(MeetDbFilesTest, NameRecordKeepsOnlyItsLast38Characters)
{
    // 40 characters and "||CODE" make 46, so the first 8 are dropped and 32 of the name remain.
    // Cutting at the front sacrifices part of the name but keeps the separator and the code.
    EXPECT_EQ(nameRecordText(QString(40, QLatin1Char('x')), QStringLiteral("CODE")),
              QString(32, QLatin1Char('x')) + QStringLiteral("||CODE"));
    QString name, code;
    // Blanks around the two parts are padding and go; the one inside "a b" belongs to the name and
    // stays.
    splitNameRecord(QStringLiteral("   a b||XY  "), &name, &code);
    EXPECT_EQ(name, QStringLiteral("a b"));
    EXPECT_EQ(code, QStringLiteral("XY"));
}

TEST_F(MeetDbFilesTest, TrailerRefusesWhatDoesNotFitItsRecords)
{
    QString why;
    // An empty result is the refusal, and the reason is optional. A 14-character password passes
    // above, so 15 is the first length refused. An empty password is refused too, and a
    // 17-character key is one more than its field holds.
    EXPECT_TRUE(buildDbTrailer(m_aes, {QString(15, QLatin1Char('p')), {}, QStringLiteral("m"), {}}, &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(buildDbTrailer(m_aes, {QString(), {}, QStringLiteral("m"), {}}).isEmpty());
    EXPECT_TRUE(buildDbTrailer(m_aes, {QStringLiteral("p"), QString(17, QLatin1Char('k')), QStringLiteral("m"), {}}).isEmpty());
}

// The older layouts, written the way the old program wrote them.
QByteArray olderTrailer(const aES &aes, const QString &password, const QString &key, const QString &nameRecord,
                        bool zeroEndMark)
{
    // With the inputs used here the parts are 32 bytes of password, 32 of key and 64 of name, 128
    // in all, or 144 with the end mark. A key over 16 characters would widen its field and shift
    // the name.
    const QByteArray keyBytes = toUtf16Le(key);
    QByteArray out = aes.EncryptData(toUtf16Le(password), keyBytes);
    out += toUtf16Le(QString(16 - key.size(), QLatin1Char(' ')) + key);
    out += aes.EncryptData(toUtf16Le(nameRecord), keyBytes); // 30 characters: two blocks
    // Without the mark the trailer ends in encrypted name bytes, so a reader finds no fixed value
    // there.
    if (zeroEndMark)
        out += QByteArray(16, '\0');
    return out;
}

// The size is that of the whole trailer; the label becomes part of the test name and may hold only
// letters, digits and underscores.
struct LayoutCase {
    const char *label;
    bool zeroEndMark;
    int size;
};

class OlderLayoutTest : public MeetDbFilesTest, public testing::WithParamInterface<LayoutCase> {};

// Sixteen zero bytes add up to 0 and select the 144-byte layout, while sixteen 0xFF bytes add up
// to 4080 and mark the current one. Ciphertext at the end gives neither sum, which leaves the
// 128-byte layout.
TEST_P(OlderLayoutTest, IsReadByTheSumOfTheLast16Bytes)
{
    // Seven blanks, three name characters, "||" and four code letters make 16. Another 14 blanks
    // in front give the 30 characters of the older record, whose 60 bytes encrypt to 64.
    const QString record = QStringLiteral("       县运会||QWER");
    ASSERT_EQ(record.size(), 16);
    const QString padded = QString(30 - record.size(), QLatin1Char(' ')) + record;
    const QByteArray trailer = olderTrailer(m_aes, QStringLiteral("pw12345"), QStringLiteral("k1"), padded,
                                            GetParam().zeroEndMark);
    ASSERT_EQ(trailer.size(), GetParam().size);
    const QByteArray file = QByteArray(4096, 'd') + trailer;

    const auto layout = trailerLayout(file.right(16), file.size());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->size, GetParam().size);
    EXPECT_EQ(layout->nameLength, 64);
    // The offset is the file size less the trailer size: 4240 - 144 and 4224 - 128 both give 4096.
    EXPECT_EQ(layout->passwordAt, 4096);

    write(QStringLiteral("old.ZD"), file);
    const auto out = readDbTrailer(m_aes, path(QStringLiteral("old.ZD")));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->password, QStringLiteral("pw12345"));
    EXPECT_EQ(out->key, QStringLiteral("k1"));
    EXPECT_EQ(out->gameName, QStringLiteral("县运会"));
    EXPECT_EQ(out->gameCode, QStringLiteral("QWER"));
}

INSTANTIATE_TEST_SUITE_P(Layouts, OlderLayoutTest,
                         testing::Values(LayoutCase{"ZeroEndMark144", true, 144}, LayoutCase{"NoEndMark128", false, 128}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(MeetDbFilesTest, ShortFilesHaveNoTrailer)
{
    // The first two lengths are one byte short of the layout their end bytes select, 176 and 144.
    // Bytes of 'x' are no end mark, and 128 is just enough for the layout without one.
    EXPECT_FALSE(trailerLayout(QByteArray(16, '\xFF'), 175));
    EXPECT_FALSE(trailerLayout(QByteArray(16, '\0'), 143));
    EXPECT_TRUE(trailerLayout(QByteArray(16, 'x'), 128));
    write(QStringLiteral("short"), QByteArray(100, '\xFF'));
    QString why;
    // A file too short for a trailer and a file that does not exist both come back without a
    // value.
    EXPECT_FALSE(readDbTrailer(m_aes, path(QStringLiteral("short")), &why));
    EXPECT_FALSE(readDbTrailer(m_aes, path(QStringLiteral("missing")), &why));
}

TEST_F(MeetDbFilesTest, AppendingToAMissingFileShowsTheTrailerBox)
{
    // The hook is created before the call, so it is in place when the message box is raised.
    MsgBoxHook boxes;
    FileFault fault;
    EXPECT_FALSE(AppendDbTrailer(m_aes, path(QStringLiteral("none.swf2")), QStringLiteral("p"), {}, QStringLiteral("m"), {},
                                 &fault));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("AddDNEErr"));
    EXPECT_EQ(boxes.shown()[0].style, 16);
    // Only the beginning is compared; the description that follows is left open.
    EXPECT_TRUE(boxes.shown()[0].prompt.startsWith(QStringLiteral("ErrNo:53\r\n\r\nErrDes:")));
    EXPECT_EQ(fault.number, 53);
    // A failed append must not leave a new file behind that holds nothing but a trailer.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none.swf2"))));
}

// --- database files ---------------------------------------------------------------------------

TEST_F(MeetDbFilesTest, SmallDatabasesAreCompleteWithOrWithoutTrailer)
{
    const QString db = path(QStringLiteral("small.ZD"));
    createMeetFile(db, QStringLiteral("pw"), QStringLiteral("小会"));
    ASSERT_LT(QFileInfo(db).size(), 1024000) << "the test needs a meet smaller than the old size limit";
    QString why;
    EXPECT_TRUE(isCompleteDatabase(db, &why)) << why.toStdString();
    const qint64 length = QFileInfo(db).size();
    // SQLite keeps the page size and page count in its 100-byte header, so the length of the
    // database can be worked out from those bytes alone. That is how its end is found once a
    // trailer follows.
    EXPECT_EQ(sqliteDatabaseLength(readAll(db).left(100)), length);

    ASSERT_TRUE(AppendDbTrailer(m_aes, db, QStringLiteral("pw"), {}, QStringLiteral("小会"), {}));
    EXPECT_EQ(QFileInfo(db).size(), length + DbTrailerSize);
    EXPECT_TRUE(isCompleteDatabase(db, &why)) << why.toStdString();

    // The working copy is the database without the trailer, byte for byte.
    const QString work = path(QStringLiteral("Temp.swf"));
    ASSERT_TRUE(copyDatabasePart(db, work, &why)) << why.toStdString();
    EXPECT_EQ(readAll(work), readAll(db).left(length));
    // The login opens the file with the trailer still attached, so the extra bytes must not keep
    // SQLite from reading it.
    EXPECT_EQ(loginOn(db, QStringLiteral("pw")), DbLogin::Accepted);
}

TEST_F(MeetDbFilesTest, DamagedDatabasesAreNotComplete)
{
    const QString db = path(QStringLiteral("good.ZD"));
    createMeetFile(db, QStringLiteral("pw"), QStringLiteral("会"));
    const QByteArray good = readAll(db);
    ASSERT_EQ(sqliteDatabaseLength(good), good.size());
    // The noise below covers bytes 8192 to 12287, so the file needs at least 12288; a smaller one
    // would be written past its end.
    ASSERT_GE(good.size(), 3 * 4096);

    QByteArray badPage = good;
    // A b-tree page turned to noise: the header is fine, the check is not.
    for (int i = 0; i < 4096; ++i)
        badPage[4096 * 2 + i] = static_cast<char>(i * 7 + 3);
    const struct {
        const char *label;
        QByteArray bytes;
    } cases[] = {
        {"truncated", good.left(good.size() - 4096)},
        {"no header", QByteArray(good.size(), 'x')},
        {"empty", QByteArray()},
        {"damaged page", badPage},
    };
    // The reason is declared inside the loop, so text left by one case cannot satisfy the check of
    // the next.
    for (const auto &c : cases) {
        write(QStringLiteral("bad"), c.bytes);
        QString why;
        EXPECT_FALSE(isCompleteDatabase(path(QStringLiteral("bad")), &why)) << c.label;
        EXPECT_FALSE(why.isEmpty()) << c.label;
    }
    // The loop ended with the damaged page in this file, so the truncated bytes are put back. A
    // refused copy must not leave a partial target.
    write(QStringLiteral("bad"), cases[0].bytes);
    EXPECT_FALSE(copyDatabasePart(path(QStringLiteral("bad")), path(QStringLiteral("copy"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("copy"))));
}

TEST_F(MeetDbFilesTest, GetGameNameReadsValidMeetsAndMovesNonDatabasesAside)
{
    const QString master = path(QStringLiteral("m.ZD"));
    makeMaster(master, QStringLiteral("pw"), QStringLiteral("key"), QStringLiteral("市运会"), QStringLiteral("SZYH"));
    // The starting value shows that a successful read overwrites the code.
    QString code = QStringLiteral("old");
    EXPECT_EQ(GetGameName(m_aes, master, &code), QStringLiteral("市运会"));
    EXPECT_EQ(code, QStringLiteral("SZYH"));

    // A valid meet whose trailer says nothing is kept.
    const QString plain = path(QStringLiteral("plain.ZD"));
    createMeetFile(plain, QStringLiteral("pw"), QStringLiteral("x"));
    EXPECT_EQ(GetGameName(m_aes, plain, &code), QString());
    EXPECT_TRUE(QFileInfo::exists(plain));

    // For a missing file the caller's code stays as it was, unlike after a successful read.
    code = QStringLiteral("kept");
    EXPECT_EQ(GetGameName(m_aes, path(QStringLiteral("missing.ZD")), &code), QString());
    EXPECT_EQ(code, QStringLiteral("kept"));

    // A truncated master, random bytes, an empty file: moved aside with their bytes, and named.
    QByteArray truncated = readAll(master);
    // Half the file is gone, and with it the trailer and the later pages, while the SQLite header
    // survives.
    truncated.truncate(truncated.size() / 2);
    for (const QByteArray &bytes : {QByteArray(5000, 'j'), truncated, QByteArray()}) {
        write(QStringLiteral("junk.ZD"), bytes);
        MeetFileTrouble trouble;
        EXPECT_EQ(GetGameName(m_aes, path(QStringLiteral("junk.ZD")), &code, &trouble), QString());
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("junk.ZD"))));
        EXPECT_EQ(trouble.kind, MeetFileTrouble::MovedAside);
        EXPECT_EQ(trouble.file, path(QStringLiteral("junk.ZD")));
        EXPECT_EQ(readAll(trouble.movedTo), bytes);
        EXPECT_TRUE(meetFileTroubleText(trouble).contains(trouble.movedTo));
        // Clears the moved file away before the next round puts new bytes under the same name.
        ASSERT_TRUE(QFile::remove(trouble.movedTo));
    }
}

TEST_F(MeetDbFilesTest, AMasterWhoseSettingsNeverEndIsMovedAsideWithinTheBound)
{
    const QString master = path(QStringLiteral("endless.ZD"));
    makeEndlessSettingsMaster(master, QStringLiteral("pw"), QStringLiteral("key"), QStringLiteral("市运会"),
                              QStringLiteral("SZYH"));
    const QByteArray bytes = readAll(master);
    // The clock starts after the master has been built and read, so only the check is timed. The
    // 2000 ms on top of the limit leave room for the work around it, such as moving the file.
    QElapsedTimer clock;
    clock.start();
    MeetFileTrouble trouble;
    EXPECT_EQ(GetGameName(m_aes, master, nullptr, &trouble), QString());
    EXPECT_LT(clock.elapsed(), MeetCheckWorkLimit.ms + 2000);
    EXPECT_EQ(trouble.kind, MeetFileTrouble::MovedAside);
    EXPECT_EQ(readAll(trouble.movedTo), bytes);
    EXPECT_TRUE(meetFileTroubleText(trouble).contains(QStringLiteral("已损坏")));

    // A plain master passes; a file that is not there proves nothing.
    const QString plain = path(QStringLiteral("m.ZD"));
    makeMaster(plain, QStringLiteral("pw"), QStringLiteral("key"), QStringLiteral("市运会"), QStringLiteral("SZYH"));
    EXPECT_EQ(checkMeetSettings(plain), DbFileCheck::Complete);
    EXPECT_EQ(checkMeetSettings(path(QStringLiteral("none.ZD"))), DbFileCheck::Unreadable);
}

TEST_F(MeetDbFilesTest, AMasterThatCannotBeReadForLackOfFileHandlesStays)
{
    const QString master = path(QStringLiteral("m.ZD"));
    makeMaster(master, QStringLiteral("pw"), QStringLiteral("key"), QStringLiteral("市运会"), QString());
    const QByteArray bytes = readAll(master);
    MeetFileTrouble trouble;
    QString name;
    {
        // The master itself is sound; only opening it fails while this object lives. Moving it
        // aside here would take a good meet away, so the result has to be Unreadable, not
        // MovedAside.
        NoFreeFileHandles exhausted;
        ASSERT_TRUE(exhausted.ok());
        name = GetGameName(m_aes, master, nullptr, &trouble);
    }
    // The checks wait until the block has ended, because readAll needs a file handle of its own.
    EXPECT_EQ(name, QString());
    EXPECT_EQ(readAll(master), bytes);
    EXPECT_EQ(trouble.kind, MeetFileTrouble::Unreadable);
    EXPECT_TRUE(meetFileTroubleText(trouble).contains(master));
    // With handles again, the same file is a meet.
    EXPECT_EQ(GetGameName(m_aes, master), QStringLiteral("市运会"));
}

// --- marker -----------------------------------------------------------------------------------

TEST_F(MeetDbFilesTest, MarkerKeepsATwelveCharacterNameWithFourBlanks)
{
    // The marker is 512 master bytes followed by a 32-byte name field of 16 characters. A
    // 12-character name therefore gets four blanks, 8 bytes, in front, and reading it back removes
    // them.
    const QByteArray copy = QByteArray(512, 'M');
    const QByteArray marker = buildSessionMarker(copy, QStringLiteral("aB3dE6gH9jK2"));
    ASSERT_EQ(marker.size(), SessionMarkerSize);
    EXPECT_EQ(markerWorkName(marker), QStringLiteral("aB3dE6gH9jK2"));
    // Scrambled: neither the master bytes nor the name stand in clear.
    EXPECT_EQ(marker.left(512).count('M'), 0);
    EXPECT_FALSE(marker.contains(toUtf16Le(QStringLiteral("aB3dE6gH9jK2"))));
    // Unscrambling is the same exclusive-or: the name field of the blank-free marker shows the
    // four leading blanks of the name.
    const QByteArray blanks = buildSessionMarker(copy, QString(16, QLatin1Char(' ')));
    // Padding the name by hand must give the same marker. Since equal input at equal positions
    // scrambles to equal bytes, the first 8 bytes match the all-blank marker and the rest differ.
    const QByteArray named = buildSessionMarker(copy, QStringLiteral("    aB3dE6gH9jK2"));
    EXPECT_EQ(named, marker);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(marker[512 + i], blanks[512 + i]) << "byte " << i << " of the name field is a blank";
    EXPECT_NE(marker.mid(520), blanks.mid(520));
}

TEST_F(MeetDbFilesTest, MarkerNamesThatCannotBeAWorkingCopyAreIgnored)
{
    const QByteArray copy(512, '\0');
    // 31 bytes are one short of the name field, so no name can be read.
    EXPECT_EQ(markerWorkName(buildSessionMarker(copy, QStringLiteral("abc123")).right(31)), QString());
    EXPECT_EQ(markerWorkName(QByteArray(20, 'x')), QString());
    // Path separators, characters outside ASCII, an inner blank and an empty name are all turned
    // down, so a marker cannot point outside the directory of the working copy.
    for (const char *name : {"../../etc", "a/b", "名字", "", "a b"})
        EXPECT_EQ(markerWorkName(buildSessionMarker(copy, QString::fromUtf8(name))), QString()) << name;
    // Only the last 32 bytes count.
    EXPECT_EQ(markerWorkName(buildSessionMarker(copy, QStringLiteral("abc123")).mid(512)), QStringLiteral("abc123"));
}

TEST_F(MeetDbFilesTest, MarkerCopiesTheMasterBytesBeforeItsEndMark)
{
    // Values repeat only every 251 bytes, so a copy taken 16 bytes off would not match. The body
    // itself ends in neither mark, and then its last 512 bytes are used without skipping any.
    QByteArray body(600, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i % 251);
    EXPECT_EQ(markerMasterCopy(body + QByteArray(16, '\xFF')), body.right(512));
    EXPECT_EQ(markerMasterCopy(body + QByteArray(16, '\0')), body.right(512));
    EXPECT_EQ(markerMasterCopy(body), body.right(512));
    // A master shorter than 512 bytes is filled with zeros in front: 502 zeros and the 10 bytes.
    EXPECT_EQ(markerMasterCopy(QByteArray(10, 'a')), QByteArray(502, '\0') + QByteArray(10, 'a'));
}

// --- password record --------------------------------------------------------------------------

TEST_F(MeetDbFilesTest, PasswordRecordAcceptsOnlyItsAccountAndPassword)
{
    const QString db = path(QStringLiteral("pw.db"));
    createMeetFile(db, QStringLiteral("first§pw"), QStringLiteral("m"));
    EXPECT_EQ(loginOn(db, QStringLiteral("first§pw")), DbLogin::Accepted);
    // One letter differs in case only, so the comparison must be case-sensitive.
    EXPECT_EQ(loginOn(db, QStringLiteral("first§pW")), DbLogin::Refused);
    EXPECT_EQ(loginOn(db, QString()), DbLogin::Refused);
    EXPECT_EQ(loginOn(db, QStringLiteral("first§pw"), QStringLiteral("someoneElse")), DbLogin::Refused);
    EXPECT_FALSE(readAll(db).contains(toUtf16Le(QStringLiteral("first§pw"))));
    // The ASCII beginning has the same bytes in UTF-8 and Latin-1, so this search covers both
    // encodings; the line above covers UTF-16.
    EXPECT_FALSE(readAll(db).contains(QByteArray("first")));

    withDatabase(db, [](const QSqlDatabase &c) { ASSERT_TRUE(setDbPassword(c, DefaultDbAccount, QStringLiteral("second"))); });
    EXPECT_EQ(loginOn(db, QStringLiteral("second")), DbLogin::Accepted);
    EXPECT_EQ(loginOn(db, QStringLiteral("first§pw")), DbLogin::Refused);

    // Without its password table a database admits nobody, not even with the password accepted a
    // moment ago.
    withDatabase(db, [](const QSqlDatabase &c) { exec(c, QStringLiteral("DROP TABLE ") + DbPasswordTable); });
    EXPECT_EQ(loginOn(db, QStringLiteral("second")), DbLogin::Refused);
}

// --- interrupted save -------------------------------------------------------------------------

struct PromoteCase {
    const char *label;
    int copyAgeSeconds;   // relative to the master; positive = newer
    bool copyComplete;
    bool masterPresent;
    // Expected outcome: the copy must be strictly newer than the master and also complete.
    bool promoted;
};

class PromoteTest : public MeetDbFilesTest, public testing::WithParamInterface<PromoteCase> {};

TEST_P(PromoteTest, NewerCompleteCopyReplacesTheMaster)
{
    const PromoteCase &c = GetParam();
    const QString master = path(QStringLiteral("ZAZOzovTFDB.ZD"));
    // The interrupted save leaves its copy beside the master, under the same name with a "1"
    // added.
    const QString copy = master + QLatin1Char('1');
    const QString marker = path(QStringLiteral("TFDB.ZL"));
    const QDateTime masterDate(QDate(2024, 5, 1), QTime(8, 0));
    if (c.masterPresent) {
        makeMaster(master, QStringLiteral("old"), {}, QStringLiteral("旧"), {});
        ASSERT_TRUE(SetFileDate(master, masterDate));
    }
    makeMaster(copy, QStringLiteral("new"), QStringLiteral("old"), QStringLiteral("新"), {});
    if (!c.copyComplete) {
        QFile f(copy);
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    // The date is set last, because creating or shortening the copy changes its modification time.
    ASSERT_TRUE(SetFileDate(copy, masterDate.addSecs(c.copyAgeSeconds)));
    write(QStringLiteral("TFDB.ZL"), QByteArray(544, 'z'));

    // Promotion uses up both the copy and the marker; a refusal leaves both in place. The names 新
    // and 旧 then tell which file the master is.
    EXPECT_EQ(PromoteInterruptedSave(master, marker), c.promoted);
    EXPECT_EQ(QFileInfo::exists(copy), !c.promoted);
    EXPECT_EQ(QFileInfo::exists(marker), !c.promoted);
    if (c.promoted)
        EXPECT_EQ(GetGameName(m_aes, master), QStringLiteral("新"));
    else if (c.masterPresent)
        EXPECT_EQ(GetGameName(m_aes, master), QStringLiteral("旧"));
}

// SameDate shows that a tie keeps the master. In the last case 17 times 365 days before 2024-05-01
// is 2007-05-06, older than the date assumed for a missing master, so even a complete copy is not
// promoted.
INSTANTIATE_TEST_SUITE_P(
    Cases, PromoteTest,
    testing::Values(PromoteCase{"Newer", 60, true, true, true}, PromoteCase{"SameDate", 0, true, true, false},
                    PromoteCase{"Older", -60, true, true, false}, PromoteCase{"Incomplete", 60, false, true, false},
                    // A missing master dates from 2008-01-01.
                    PromoteCase{"NoMaster", 0, true, false, true},
                    PromoteCase{"NoMasterCopyFrom2007", -60 * 60 * 24 * 365 * 17, true, false, false}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
