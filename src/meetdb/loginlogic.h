// The choice of a meet and of its data time, without the login window: the meets the program
// folder holds (the meet of the master and every meet with archives under GamesBackUp), the
// data times of a meet (the master's current data and the meet's archives), and putting a
// chosen archive in place of the master after the master itself has been archived.
//
// Also the member account the window starts with: its values are settings (the program's
// first account, "579" for both), the password kept sealed in the settings file.
#pragma once
#include "meetdb/admission.h"
#include "meetdb/meetdbfiles.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

struct AppContext;
class SettingsStore;

// ItemData of the meet list.
enum MeetItemKind { MeetArchived = 0, MeetOfMaster = 1, MeetOnline = -1 };
// ItemData of the data-time list.
enum DataTimeKind { DataTimeArchive = 0, DataTimeCurrent = 1 };

inline const QString OnlineMeetItem = QStringLiteral("---下载以前备份的运动会基本设置数据---");
inline const QString UnclosedSessionItem = QStringLiteral("---上次未正常关闭软件，只能继续打开上次打开过的运动会数据---");

struct MeetItem {
    // The master's meet: its name. An archived meet: the name of its folder under GamesBackUp
    // as it stands there, whose archives are its data times.
    QString name;
    int itemData = MeetOfMaster;
};
// The folder under GamesBackUp that holds a listed meet's archives: an archived meet's own, the
// master's the folder its name gives.
QString meetItemFolder(const MeetItem &meet);

// A meet as the login enters it, once its data is in place.
struct ChosenMeet {
    // The name the meet goes on under: the one its database holds, as it was checked.
    QString name;
    // 1 the master's meet, 0 an archived meet (both are meets of the program folder once the
    // login window has put the chosen data in place), -1 the online backup item.
    int itemData = MeetOfMaster;
    // The folder under GamesBackUp its data was chosen from ("": the folder its name gives).
    QString folder;
};

struct DataTimeItem {
    QString text;
    int itemData = DataTimeCurrent;
    // The 15-character time label ("25年03月18日14时05分"); "" for the unclosed-session line.
    QString label() const;
};

// The data times of a meet, and whether only the master may be entered (a session that did
// not end: the lists are then locked).
struct DataTimes {
    QList<DataTimeItem> items;
    bool locked = false;
};

// A file size in MiB with three decimals ("1.250", "0.312").
QString fileSizeMiB(qint64 bytes);
// "25年03月18日14时05分（当前数据，文件大小 1.250 M）"
QString currentDataText(const QDateTime &fileDate, qint64 bytes);
// "25年03月18日14时05分（历史数据，文件大小 1.250 M）"
QString archiveDataText(const QString &label, qint64 bytes);

class MeetChoice {
public:
    // Gives the meet name in a database file's trailer ("" for no meet); *trouble says when the
    // file was damaged (moved aside there, never deleted) or could not be read.
    using GameNameReader = std::function<QString(const QString &dbFile, MeetFileTrouble *trouble)>;

    MeetChoice(const AppContext &ctx, GameNameReader readGameName, std::function<QDateTime()> now = {});

    // The meet list: the master's meet, the archived meets (latest archived first, none twice),
    // the online item last. The master is admitted first (admitMeetFile, MeetFileWay::Master):
    // one that may not go on under the name it holds is filed apart (masterNote says so) and
    // not listed. The master's meet name becomes currentMeet(). False (and *error) when the
    // archive folder cannot be read.
    bool listMeets(QList<MeetItem> *meets, QString *error);
    QString currentMeet() const { return m_currentMeet; }
    // What listMeets found wrong with the master (kind None when nothing): the login window
    // shows it in a box.
    MeetFileTrouble masterTrouble() const { return m_masterTrouble; }
    // The box of a master listMeets filed apart or could not ("" when none).
    QString masterNote() const { return m_masterNote; }
    // Whether the last refused entry or archive found the master replaced since the list was
    // made (the window then lists the meets again).
    bool masterReplaced() const { return m_masterReplaced; }

    // The data times of a meet (none for the online item).
    DataTimes dataTimes(const MeetItem &meet) const;

    // Archives the master of the current meet under its own time before an archive replaces it.
    // No master: nothing to do. The master is admitted again first: replaced since the list was
    // made, or no longer one that may go on under its name, it is not archived. An identical
    // archive (same name and state) is kept as it is; an archive of the same name that differs
    // stays, and the copy is named after now, or after the first free minute from now on.
    // The master itself is never removed here. False (and *error, *nextStep: what to do) when
    // nothing was archived; *archive (when given) names the archive that holds the master (""
    // when there is no master).
    bool BackUpCurDB(QString *error, QString *archive = nullptr, QString *nextStep = nullptr);

    // Whether the meet in dbFile (an archive from the folder fromFolder under GamesBackUp, or a
    // download: "") may take the master's place: the admission of meet files (admitMeetFile,
    // MeetFileWay::Restore or Download) with the name the reader gives, fromFolder its own and
    // the master archived into its folder first. Else *refusal says why in the user's words and
    // *nextStep what to do; else *meetName (when given) is the name the meet goes on under.
    bool mayBecomeMaster(const QString &dbFile, const QString &fromFolder, QString *refusal,
                         QString *meetName = nullptr, QString *nextStep = nullptr) const;

    // Puts the chosen data time in place for entering: the current data stays, once the master
    // is admitted again under the name it was listed by; an archive (never one behind a
    // symbolic link) is copied over the master after the master was archived, once its meet may
    // become the master (mayBecomeMaster). False (and *error, in the user's words without a
    // path, and *nextStep, what to do) when that could not be done; the master is then as it
    // was. *entered (when given) is the meet to enter, under its checked name.
    bool prepareDataTime(const MeetItem &meet, const DataTimeItem &time, QString *error, ChosenMeet *entered = nullptr,
                         QString *nextStep = nullptr);

private:
    // The admission of a file by the reader of this login; for a file that takes the master's
    // place, the master archived first.
    MeetFileAdmission admit(const QString &file, MeetFileWay way, MeetFileTrouble *trouble = nullptr,
                            const QString &fromFolder = QString()) const;
    // The master admitted again, as the meet it was listed as. False (and *error, *nextStep).
    bool masterAsListed(QString *error, QString *nextStep);

    const AppContext &m_ctx;
    GameNameReader m_readGameName;
    std::function<QDateTime()> m_now;
    QString m_currentMeet;
    MeetFileTrouble m_masterTrouble;
    QString m_masterNote;
    bool m_masterReplaced = false;
};

// The program's reader of meet names: the name a session of the database file would go on
// under (meetNameOfFile); the program-wide GameCode takes the web code of the trailer.
MeetChoice::GameNameReader programGameNameReader(AppContext &ctx);

// The member account the login window offers at first: settings of the program, written with
// the program's first account when missing. The password is kept sealed.
struct InitialAccount {
    QString user;
    QString password;
};
inline const QString InitUserSetting = QStringLiteral("InitUser");
inline const QString InitPwdSetting = QStringLiteral("InitPwd");
InitialAccount initialAccount(SettingsStore &settings);
// The hint under the account fields, naming the first account.
QString initialAccountHint(const InitialAccount &account);
