// Program-wide values set once at start and read everywhere. One object, passed to whoever
// needs it; tests make their own with a program folder in a temporary directory.
#pragma once
#include <QString>
#include <memory>

class MD5;
class aES;
class MeetDb;

struct AppContext {
    QString SoftTitle = QStringLiteral("澄川田径运动会管理系统");
    QString SoftVer;         // "major.minor.revision"
    QString AppPath;         // program folder, without trailing "/"
    QString OutPath;         // AppPath + "/导出的文件"
    QString TempPath;        // AppPath + "/Temp"
    QString CachePath;       // hidden cache folder for report files, ends in "/"
    QString MasterDbFile;    // AppPath + "/ZAZOzovTFDB.ZD"
    QString OpenFlagFile;    // AppPath + "/TFDB.ZL"
    double DpiScale = 1.0;
    bool FinishOffered = false;

    // Shared objects; created by the start-up and living until the program ends.
    std::shared_ptr<MD5> Md5Obj;
    std::shared_ptr<aES> AesObj;

    // Sets the path values that follow from the program folder.
    void setAppPath(const QString &appPath);
};
