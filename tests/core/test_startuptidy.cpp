/*
 * Checks what TidyAppFolder removes, moves and leaves alone in a program folder. The fixture
 * builds a temporary folder, writes files with chosen dates and passes a fixed present time, so
 * the age limits can be tested to the second. Tests then look for single paths or compare the
 * whole tree with the expected one, which also catches entries removed or created by mistake. The
 * last test puts symbolic links in place of the folders to show that nothing behind them is
 * deleted.
 */
#include "core/fileutil.h"
#include "core/startuptidy.h"
#include "support/tempappfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The ages below are worked out from this moment, 1 June 2024 at 9:00.
const QDateTime kNow(QDate(2024, 6, 1), QTime(9, 0));

class TidyTest : public testing::Test {
protected:
    QString path(const QString &relative) const { return m_app.file(relative); }

    // Writes a file dated the given local time.
    void write(const QString &relative, const QDateTime &date = kNow)
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        QFile f(path(relative));
        // A failed ASSERT leaves this helper and not the calling test, which goes on with the
        // failure recorded.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("x"), 1);
        // The date is set after closing, since data still being written out would stamp the file
        // with the present time.
        f.close();
        ASSERT_TRUE(SetFileDate(path(relative), date));
    }

    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }

    // Every entry below the program folder, links not followed.
    QStringList tree() const
    {
        QStringList all;
        // Hidden and system entries are listed too, so a leftover dot file would show up in a
        // comparison.
        QDirIterator it(m_app.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all.append(it.next().mid(m_app.path().size() + 1));
        // The order in which a directory is listed is not fixed; sorting makes the lists
        // comparable.
        all.sort();
        return all;
    }

    TempAppFolder m_app;
};

} // namespace

TEST_F(TidyTest, ExportsGoAfterSixtyCalendarDays)
{
    // The age is counted in calendar days, without the time of day. From 2 April to 1 June is 28 +
    // 31 + 1 = 60 days, so a file of that day stays even from one second past midnight, while 1
    // April at 23:59:59 makes 61 and goes. Hidden files and files in sub-folders stay whatever
    // their age.
    struct Case { const char *name; QDateTime date; bool kept; } cases[] = {
        {"60 days.docx", QDateTime(QDate(2024, 4, 2), QTime(0, 0, 1)), true},
        {"60 days late.docx", QDateTime(QDate(2024, 4, 2), QTime(23, 59, 59)), true},
        {"61 days late.docx", QDateTime(QDate(2024, 4, 1), QTime(23, 59, 59)), false},
        {"61 days.xlsx", QDateTime(QDate(2024, 4, 1), QTime(0, 0)), false},
        {"today.docx", kNow, true},
        {".hidden old.docx", QDateTime(QDate(2020, 1, 1), QTime(0, 0)), true},
        {"sub/old in sub-folder.docx", QDateTime(QDate(2020, 1, 1), QTime(0, 0)), true},
    };
    for (const Case &c : cases)
        write(QStringLiteral("导出的文件/") + QString::fromUtf8(c.name), c.date);
    // The result is empty although two of the files are removed, so it is not a list of deletions.
    EXPECT_TRUE(TidyAppFolder(m_app.path(), kNow).isEmpty());
    for (const Case &c : cases)
        EXPECT_EQ(exists(QStringLiteral("导出的文件/") + QString::fromUtf8(c.name)), c.kept) << c.name;
}

TEST_F(TidyTest, EntryFormFoldersGoWhenTheirNewestFileIsOlderThanYesterday)
{
    // These two lie on either side of the limit: the first second of yesterday keeps a folder, the
    // last second of the day before does not.
    const QDateTime yesterdayEarly(QDate(2024, 5, 31), QTime(0, 0, 1));
    const QDateTime twoDaysLate(QDate(2024, 5, 30), QTime(23, 59, 59));
    const QDateTime old(QDate(2023, 1, 1), QTime(0, 0));
    // The files put into a folder, and whether the folder outlives the tidying.
    struct Case {
        const char *name;
        QList<QPair<QString, QDateTime>> files;
        bool kept;
    } cases[] = {
        {"newest yesterday", {{"a.xls", old}, {"b.xls", yesterdayEarly}}, true},
        {"newest today", {{"a.xls", kNow}}, true},
        {"newest two days back", {{"a.xls", twoDaysLate}, {"sub/deep.xls", kNow}}, false},
        {"empty", {}, false},
        {"only a hidden recent file", {{"a.xls", old}, {".recent", kNow}}, false},
    };
    for (const Case &c : cases) {
        for (const char *folder : {"报名表", "Excel空白报名表"}) {
            const QString sub = QString::fromUtf8(folder);
            // Clears what the case before left, so that its files cannot decide the age in this
            // one.
            QDir(path(sub)).removeRecursively();
            QDir().mkpath(path(sub));
            for (const auto &f : c.files)
                write(sub + QLatin1Char('/') + f.first, f.second);
        }
        // A trailing "/" on the folder changes nothing.
        TidyAppFolder(m_app.path() + QLatin1Char('/'), kNow);
        EXPECT_EQ(exists(QStringLiteral("报名表")), c.kept) << c.name;
        EXPECT_EQ(exists(QStringLiteral("Excel空白报名表")), c.kept) << c.name;
    }
}

TEST_F(TidyTest, OldFilesDownloadsAndRetiredFoldersGoAndSoundsMoveIntoDat)
{
    // The first four names are removed from the program folder itself; keep.me stands for a file
    // the tidying does not know.
    write(QStringLiteral("soft.config"));
    write(QStringLiteral("使用帮助.chm"));
    write(QStringLiteral("秩序册、成绩册 生成后操作指南.docx"));
    write(QStringLiteral("创建自解压文件.exe"));
    write(QStringLiteral("keep.me"));
    write(QStringLiteral("Temp/D~1234.tmp"));
    write(QStringLiteral("Temp/D~update.ZIP"));
    // What a program killed in the middle of a restore leaves: parts, a companion, the join.
    write(QStringLiteral("Temp/D~part01.dat"));
    write(QStringLiteral("Temp/D~part02.dat.D~k3x9"));
    write(QStringLiteral("Temp/甲组_一中.xml.D~a1"));
    write(QStringLiteral("Temp/ZEV.tmp"));
    write(QStringLiteral("Temp/work.swf"));
    write(QStringLiteral("Temp/work.swf.留存-20250101-000000"));
    // A folder whose name begins like a download stays, as the rule for D~ names applies to files.
    QDir().mkpath(path(QStringLiteral("Temp/D~folder")));
    // With no sounds under DAT yet, the folder is moved there whole. PLA, by contrast, is deleted
    // with its contents.
    write(QStringLiteral("Sound/start.wav"));
    write(QStringLiteral("PLA/old.dat"));

    EXPECT_TRUE(TidyAppFolder(m_app.path(), kNow).isEmpty());
    // Help, GamesBackUp and 手工表格、常用文件 are not written by this test; they come with the temporary
    // program folder. The work file and its dated copy in Temp stay.
    EXPECT_EQ(tree(), QStringList({"DAT", "DAT/Sound", "DAT/Sound/start.wav", "GamesBackUp", "Help", "Temp",
                                   "Temp/D~folder", "Temp/work.swf", "Temp/work.swf.留存-20250101-000000", "keep.me",
                                   "手工表格、常用文件"}));
}

TEST_F(TidyTest, AFolderWithoutTheOptionalFoldersOnlyLosesOldFiles)
{
    // Since DAT/Sound exists already, the old Sound folder is neither moved nor merged: other.wav
    // is lost with it and bell.wav stays.
    write(QStringLiteral("DAT/Sound/bell.wav"));
    write(QStringLiteral("Sound/other.wav"));
    write(QStringLiteral("GamesBackUp/meet/1.ZB"));
    // Taken before the old document is written, so the expected tree leaves that file out without
    // naming it.
    const QStringList before = tree();
    write(QStringLiteral("常见问答.doc"));
    TidyAppFolder(m_app.path(), kNow);
    // Sound is retired; the sounds already under DAT stay as they are.
    QStringList expected = before;
    expected.removeAll(QStringLiteral("Sound"));
    expected.removeAll(QStringLiteral("Sound/other.wav"));
    EXPECT_EQ(tree(), expected);
}

TEST_F(TidyTest, LinkedFoldersAreNeverFollowed)
{
    QTemporaryDir outside;
    const QString precious = outside.path() + QStringLiteral("/precious.xls");
    QFile f(precious);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Dated 2020, the file is past the limits for both exports and entry forms, so it survives
    // just because the links are not followed.
    ASSERT_TRUE(SetFileDate(precious, QDateTime(QDate(2020, 1, 1), QTime(0, 0))));
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("报名表"))));
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("导出的文件"))));
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("PLA"))));
    // A download left in a linked Temp is the linked folder's own file.
    const QString download = outside.path() + QStringLiteral("/D~download");
    QFile(download).open(QIODevice::WriteOnly);
    // The real Temp has to go first, or the link could not take its name.
    ASSERT_TRUE(QDir(path(QStringLiteral("Temp"))).removeRecursively());
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("Temp"))));

    TidyAppFolder(m_app.path(), kNow);
    EXPECT_TRUE(QFile::exists(precious));
    EXPECT_TRUE(QFile::exists(download));
    // The PLA link itself is removed, while the folder it points to keeps its files.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("PLA"))).isSymLink());
}
