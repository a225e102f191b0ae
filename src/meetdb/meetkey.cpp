#include "meetdb/meetkey.h"

#include "core/settingsrows.h"
#include "meetdb/archives.h"
#include "meetdb/meetdbfiles.h"
#include "meetdb/migration.h"

#include <QRandomGenerator>

namespace {

// 128 random bits: no two meets of one program folder draw the same.
QString drawMeetKey()
{
    QString key;
    for (int i = 0; i < 4; ++i)
        key += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return key;
}

// The key an earlier program shipped in every sample meet; the meets made from it carried it on.
const QString kSampleKey = QStringLiteral("4017f624c86a4c4511d0998b308beba0");

// A key is what drawMeetKey gives; a settings row of another shape, or the sample's shipped key,
// proves nothing.
bool isMeetKey(const QString &text)
{
    if (text.size() != 32 || text == kSampleKey)
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

} // namespace

QString readMeetKey(DataAccess &da)
{
    const QString key = SettingsRows(da).read(SysRowKey::of(MeetKeyType, MeetKeyName));
    return isMeetKey(key) ? key : QString();
}

bool writeNewMeetKey(DataAccess &da)
{
    return SettingsRows(da).write(SysRowKey::of(MeetKeyType, MeetKeyName), drawMeetKey());
}

QString meetKeyOfFile(const QString &dbFile)
{
    const QString key = meetSettingInFile(dbFile, MeetKeyType, MeetKeyName);
    return isMeetKey(key) ? key : QString();
}

bool ensureMeetKey(DataAccess &da, const QString &appPath, const QString &folderName, const QString &gameName)
{
    if (!readMeetKey(da).isEmpty())
        return true;
    QString key;
    const QString folder = appPath + QLatin1Char('/') + GamesBackUpName + QLatin1Char('/') + folderName;
    // The sample restored from a meet made of it must not take that meet's key.
    if (!folderName.isEmpty() && !isSampleMeetName(gameName))
        for (const QString &archive : listArchiveFolder(appPath, folderName))
            if (!(key = meetKeyOfFile(folder + QLatin1Char('/') + archive)).isEmpty())
                break;
    if (key.isEmpty())
        return writeNewMeetKey(da);
    return SettingsRows(da).write(SysRowKey::of(MeetKeyType, MeetKeyName), key);
}

bool keyOffTheSample(const QString &oldName, const QString &newName)
{
    return isSampleMeetName(oldName) && !isSampleMeetName(newName);
}
