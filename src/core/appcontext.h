// Program-wide values set once at start and read everywhere. One object, passed to whoever
// needs it; tests make their own with a program folder in a temporary directory.
#pragma once
#include <QString>
#include <memory>

class MD5;
class aES;
class MeetDb;

// The open meet's values that the session sets: one set for the program (the context below).
struct MeetValues {
    QString CurGameName;  // meet name of the opened meet
    QString GameCode;     // its web code ("" without one)
    bool DbSaved = false; // the last save replaced the master (or the ABC target)
};

struct AppContext : MeetValues {
    QString SoftTitle = QStringLiteral("澄川田径运动会管理系统");
    QString SoftVer;         // "major.minor.revision"
    QString AppPath;         // program folder, without trailing "/"
    QString OutPath;         // AppPath + "/导出的文件"
    QString TempPath;        // AppPath + "/Temp"
    QString CachePath;       // hidden cache folder for report files, ends in "/"
    QString MasterDbFile;    // AppPath + "/ZAZOzovTFDB.ZD"
    QString OpenFlagFile;    // AppPath + "/TFDB.ZL"
    double DpiScale = 1.0;
    bool FinishOffered = false;     // the close-out window was offered in this run
    // The online services: every host word lives under one domain, reached with one scheme
    // (https by default: the member password travels in the query; tests use http on loopback).
    QString ServiceDomain; // empty until the setting Online/ServiceDomain names it
    QString ServiceScheme = QStringLiteral("https");
    // Pacing of ranged downloads in bytes per millisecond (the update service may change it);
    // 0 or less: no pacing.
    int DownSpeedCap = 128;
    // Service time minus this machine's UTC in seconds, kept when they differ by more than 30 s
    // (the clock itself is never set from an unauthenticated reply); 0 otherwise.
    qint64 ServiceClockSkew = 0;

    // Member account of the online services (login window).
    QString OnlineUser;
    QString OnlinePwd;
    // Lifecycle values.
    bool GameBegun = false;
    QString FinishMode;     // mode of the close-out window: "Finish" or the new-meet mode
    bool OnFixedDrive = true;
    // Set at every meet entry.
    int BibClothDigits = 0;
    // Digits of a bib number: set when the main window loads, kept by the numbering windows.
    int AthNoDigits = 0;
    qint64 NextTmpAthID = 0;
    // The athletes' event lists (tb_Ath.events) were rebuilt since the order book or the
    // publishing upload last closed (BuildAthEvents).
    bool AthEventsBuilt = false;
    // Result entry hands a relay's qualifiers to the grouping window; no hand-over is pending
    // when a meet is entered.
    bool NextRoundTeam = false;
    // Window-level values.
    bool SchedLocked = false;
    bool SoftUpdated = false;
    // Result entry is loaded; the LAN data service runs (its window sets it).
    bool CJLRLoaded = false;
    bool ServerOn = false;

    // Shared objects; created by the start-up and living until the program ends.
    std::shared_ptr<MD5> Md5Obj;
    std::shared_ptr<aES> AesObj;
    // The one meet session, from the splash window on.
    std::shared_ptr<MeetDb> TheMeetDb;

    // Sets the path values that follow from the program folder.
    void setAppPath(const QString &appPath);
};

// The address of a resource named by host word and path ("s/User_Auth.asp", "www/LV"):
// scheme://hostword.domain/path. Every address built from a host word comes from here. No
// address (an empty text) while the domain is not set: nothing goes to a half-made host.
QString ServiceAddress(const QString &scheme, const QString &domain, const QString &url);
QString ServiceAddress(const AppContext &ctx, const QString &url);

// Said where a message would give a page of the program's web site while no service domain is
// set, instead of an address that leads nowhere.
inline const QString ServiceNotConfiguredText = QStringLiteral("软件的在线服务地址尚未设置（设置项 Online/ServiceDomain）。");

