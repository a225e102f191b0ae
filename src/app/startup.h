// The start of the program up to the splash window: the refusals (code page, second instance,
// unpacked archive, root folder, damaged upgrade), the folder tidy, the working folders, the
// hidden cache folder, the shared digest and cipher objects and the program-wide paths.
#pragma once
#include "core/appcontext.h"

#include <QDateTime>
#include <QString>
#include <memory>

class QLockFile;

// What the start reads from the machine; tests pass their own folders.
struct StartEnvironment {
    QString appPath;        // folder of the program file
    QString cacheFolder;    // the user's cache folder (the hidden cache goes inside it)
    QString desktopFolder;  // the user's desktop folder
    QString systemTemp;     // the system's temporary folder, where archive viewers unpack
    QString envTemp;        // $TEMP
    QString envTmp;         // $TMP
    QString serviceDomain;  // domain of the program's web site; empty: the context's ServiceDomain
    QDateTime now;
    bool codePageWorks = true;

    // The real machine's values for a program file in appPath.
    static StartEnvironment fromSystem(const QString &appPath);
};

// Name of the hidden sub-folder of the cache folder: a dot (hidden on Linux) and then a blank
// and a character, three times.
QString hiddenCacheFolderName();

// Tests a folder for writing; with withSubFolder, creates the hidden sub-folder in it. Returns
// the usable folder ending in "/", or "" when it cannot be written.
QString MakeHiddenCacheDir(const QString &path, bool withSubFolder);

// The cache chain: the cache folder's hidden sub-folder, else $TEMP, else $TMP, else DAT/.
QString chooseCachePath(const StartEnvironment &env, const QString &appPath);

class StartUp {
public:
    explicit StartUp(StartEnvironment env);
    ~StartUp();

    // Runs the start's checks and set-up. False: the program must end now (a box has said why).
    bool run(AppContext &ctx);

private:
    bool isSecondInstance(const QString &appPath);

    StartEnvironment m_env;
    std::unique_ptr<QLockFile> m_instanceLock;
};
