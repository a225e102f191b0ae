// The few values the program keeps per machine outside any meet database: the sealed path of
// the master database (RegConn) and the time of the newest updated file (MDFT). They live in
// an INI file in the user's configuration folder, one section per key; tests give their own
// file. A missing value reads as "". The file is readable and writable by its owner only.
#pragma once
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

class SettingsStore {
public:
    // Keys the program writes to.
    static inline const QString AppKey = QStringLiteral("RAZiridIdad"); // RegConn
    static inline const QString AltKey = QStringLiteral("Pelmorix");    // MDFT

    explicit SettingsStore(const QString &iniPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;

    // The production file in the user's configuration folder.
    static QString defaultPath();
    QString path() const { return m_path; }

    // The value as text (a number as its decimal digits); "" when the key or value is missing.
    QString GetRegValue(const QString &key, const QString &name) const;
    // Stores a text or a number; false when the file cannot be written.
    bool SetRegValue(const QString &key, const QString &name, const QVariant &value);

    bool SaveAppSetting(const QString &name, const QString &text) { return SetRegValue(AppKey, name, text); }
    bool SaveAltSetting(const QString &name, const QString &text) { return SetRegValue(AltKey, name, text); }
    bool SaveAltSettingNum(const QString &name, quint32 number) { return SetRegValue(AltKey, name, number); }
    QString appSetting(const QString &name) const { return GetRegValue(AppKey, name); }
    QString altSetting(const QString &name) const { return GetRegValue(AltKey, name); }

private:
    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};
