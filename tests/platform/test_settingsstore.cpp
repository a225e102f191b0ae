/*
 * Checks that settings written by one store come back unchanged from another on the same ini file,
 * that values are kept apart by key, and that the file is closed to other users. The fixture gives
 * each test its own temporary folder, so no value carries over between tests. Several tests write
 * through one store object and read through a second, which shows that a save takes effect without
 * the writer being destroyed first.
 */
#include "platform/settingsstore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SettingsStoreTest : public testing::Test {
protected:
    // The config folder does not exist at the start, so the first save has to create it as well.
    QString iniPath() const { return m_dir.path() + QStringLiteral("/config/settings.ini"); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SettingsStoreTest, TextsRoundTripThroughTheFile)
{
    // Texts that an ini format could misread: separators, comment signs, outer blanks, quotes,
    // backslashes, a line break and QSettings' own mark for an invalid value.
    const char *values[] = {
        "/home/用户/澄川田径/ZAZOzovTFDB.ZD",
        "3F9A0C77E1B2D4",
        "a, b; c = d",
        "  leading and trailing  ",
        "\"quoted\" and \\backslash\\",
        "@Invalid()",
        "#not a comment",
        "line1\nline2",
        "",
    };
    // All values go to the same name, so each save must also replace the one before; the last
    // replaces a text with an empty one.
    for (const char *v : values) {
        SettingsStore writer(iniPath());
        ASSERT_TRUE(writer.SaveAppSetting(QStringLiteral("RegConn"), QString::fromUtf8(v)));
        SettingsStore reader(iniPath());
        EXPECT_EQ(reader.appSetting(QStringLiteral("RegConn")), QString::fromUtf8(v)) << v;
    }
}

TEST_F(SettingsStoreTest, KeysAreSeparateAndNumbersReadAsDigits)
{
    SettingsStore store(iniPath());
    EXPECT_EQ(store.GetRegValue(SettingsStore::AppKey, QStringLiteral("RegConn")), QString());
    ASSERT_TRUE(store.SaveAppSetting(QStringLiteral("MDFT"), QStringLiteral("app")));
    // The same name is saved under both keys, and neither value may overwrite the other.
    ASSERT_TRUE(store.SaveAltSetting(QStringLiteral("MDFT"), QStringLiteral("2024-05-18 16:30:05")));
    // The largest 32-bit unsigned number; passing through a signed int would turn it into -1.
    ASSERT_TRUE(store.SaveAltSettingNum(QStringLiteral("Count"), 4294967295u));
    ASSERT_TRUE(store.SetRegValue(QStringLiteral("Other"), QStringLiteral("Flag"), 1));

    SettingsStore again(iniPath());
    EXPECT_EQ(again.appSetting(QStringLiteral("MDFT")), QStringLiteral("app"));
    EXPECT_EQ(again.altSetting(QStringLiteral("MDFT")), QStringLiteral("2024-05-18 16:30:05"));
    EXPECT_EQ(again.altSetting(QStringLiteral("Count")), QStringLiteral("4294967295"));
    EXPECT_EQ(again.GetRegValue(QStringLiteral("Other"), QStringLiteral("Flag")), QStringLiteral("1"));
    EXPECT_EQ(again.GetRegValue(QStringLiteral("Missing"), QStringLiteral("Flag")), QString());
}

TEST_F(SettingsStoreTest, SeesWhatAnotherStoreWroteMeanwhile)
{
    SettingsStore first(iniPath());
    SettingsStore second(iniPath());
    // Reading before the other store writes matters: an answer remembered from here would make the
    // later check fail.
    EXPECT_EQ(first.altSetting(QStringLiteral("MDFT")), QString());
    ASSERT_TRUE(second.SaveAltSetting(QStringLiteral("MDFT"), QStringLiteral("新值")));
    EXPECT_EQ(first.altSetting(QStringLiteral("MDFT")), QStringLiteral("新值"));
}

TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenIsReported)
{
    // A plain file stands where the folder should be, so creating the settings file fails even for
    // root, whom permissions would not stop.
    const QString blocker = m_dir.path() + QStringLiteral("/blocker");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    SettingsStore store(blocker + QStringLiteral("/settings.ini"));
    EXPECT_FALSE(store.SaveAppSetting(QStringLiteral("RegConn"), QStringLiteral("x")));
    // The refused value must not be served from memory either.
    EXPECT_EQ(store.appSetting(QStringLiteral("RegConn")), QString());
}

TEST_F(SettingsStoreTest, OnlyTheOwnerCanReadTheFile)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    {
        SettingsStore store(iniPath());
        ASSERT_TRUE(store.SaveAppSetting(QStringLiteral("RegConn"), QStringLiteral("sealed")));
        // A second save checks that rewriting an existing file keeps it closed too.
        ASSERT_TRUE(store.SaveAltSetting(QStringLiteral("MDFT"), QStringLiteral("again")));
    }
    EXPECT_EQ(QFile::permissions(iniPath()) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(iniPath()) & QFileDevice::ReadOwner);

    // A file an older program left open to everyone is closed at the next write.
    ASSERT_TRUE(QFile::setPermissions(iniPath(), QFile::permissions(iniPath()) | QFileDevice::ReadGroup
                                                     | QFileDevice::ReadOther));
    SettingsStore store(iniPath());
    ASSERT_TRUE(store.SaveAppSetting(QStringLiteral("RegConn"), QStringLiteral("sealed2")));
    EXPECT_EQ(QFile::permissions(iniPath()) & others, QFileDevice::Permissions());
    EXPECT_EQ(store.appSetting(QStringLiteral("RegConn")), QStringLiteral("sealed2"));
}

TEST(SettingsStore, ProductionFileLivesInTheUsersConfigFolder)
{
    EXPECT_TRUE(SettingsStore::defaultPath().endsWith(QStringLiteral("/settings.ini")));
    // With an empty config folder the path would be just /settings.ini, which passes the check
    // above but not this one.
    EXPECT_FALSE(SettingsStore::defaultPath().startsWith(QStringLiteral("/settings.ini")));
}
