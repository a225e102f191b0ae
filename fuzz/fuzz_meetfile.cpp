// A meet file that comes into a program folder, whichever way: its bytes, as they came from a
// drive, another installation, a download or a file someone put beside the master, through the
// one admission of meet files. The first byte chooses the way; the rest is the file. The program
// folder holds the meet 乙运动会 (one archive of its own key) beside the file.
//
// Whatever the bytes, the admission only reads: it makes no folder and writes nothing. A file it
// enters goes on under a name a meet may have, in the folder that name gives; a file it keeps
// out is told in a bounded line that names no path, and is filed apart only where it lies in
// the program folder already.
#include "meetdb/admission.h"
#include "meetdb/archives.h"
#include "meetdb/meetchecks.h"
#include "fuzzinput.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <iterator>
#include <sqlite3.h>

namespace {

// A meet database of the name and key: its settings table alone, which is all the admission
// reads of an archive.
bool writeMeetSettings(const QString &path, const char *name, const char *key)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return false;
    const std::string sql = std::string("CREATE TABLE tb_sys (Type TEXT, Name TEXT, vval TEXT);"
                                        "INSERT INTO tb_sys VALUES ('规程', 'GameName', '")
                            + name + "'); INSERT INTO tb_sys VALUES ('存档', 'MeetKey', '" + key + "');";
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The program folder, made once for the run.
struct ProgramFolder {
    QTemporaryDir dir;
    QString appPath;
    bool ready = false;

    ProgramFolder()
    {
        appPath = dir.path() + QStringLiteral("/app");
        const QString folder = appPath + QStringLiteral("/GamesBackUp/乙运动会");
        ready = QDir().mkpath(folder) && QDir().mkpath(appPath + QStringLiteral("/Temp"))
                && writeMeetSettings(folder + QStringLiteral("/25年01月01日08时00分.ZB"), "乙运动会",
                                     "11111111111111111111111111111111");
    }
    // Every entry below the program folder but the incoming file, with its size.
    QStringList listing() const
    {
        QStringList entries;
        QDirIterator it(appPath, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            if (entry.fileName() != QStringLiteral("incoming.ZD"))
                entries << entry.filePath() + QLatin1Char(' ') + QString::number(entry.size());
        }
        entries.sort();
        return entries;
    }
};

const MeetFileWay kWays[] = {MeetFileWay::Restore,  MeetFileWay::Download,    MeetFileWay::Master,
                             MeetFileWay::NewerSave, MeetFileWay::OlderSave,  MeetFileWay::LeftSession,
                             MeetFileWay::Migration, MeetFileWay::DriveSync};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static ProgramFolder folder;
    FUZZ_CHECK(folder.ready);
    FuzzInput in(data, size);
    const MeetFileWay way = kWays[in.byte() % std::size(kWays)];
    const QByteArray bytes = in.rest();
    const QString file = folder.appPath + QStringLiteral("/incoming.ZD");
    {
        QFile out(file);
        FUZZ_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(out.write(bytes) == bytes.size());
    }
    const QStringList before = folder.listing();

    const MeetFileAdmission admission = admitMeetFile({folder.appPath, file, way});
    FUZZ_CHECK(folder.listing() == before);
    if (admission.entered()) {
        FUZZ_CHECK(admission.fault == MeetFileFault::None && admission.reason.isEmpty());
        FUZZ_CHECK(heldMeetName(admission.name).usable());
        FUZZ_CHECK(admission.folder == archiveFolderName(admission.name) && admission.folder == admission.name);
        FUZZ_CHECK(admission.key.isEmpty() || admission.key.size() == 32);
    } else {
        FUZZ_CHECK(admission.fault != MeetFileFault::None && !admission.reason.isEmpty());
        FUZZ_CHECK(admission.reason.size() <= 400);
        const bool inPlace = way == MeetFileWay::Master || way == MeetFileWay::NewerSave
                             || way == MeetFileWay::OlderSave || way == MeetFileWay::LeftSession;
        const bool apart = admission.verdict == MeetFileVerdict::FiledApart;
        FUZZ_CHECK(apart == (inPlace && (admission.fault == MeetFileFault::Name
                                         || admission.fault == MeetFileFault::FolderTaken)));
        for (const QString &text : {admission.reason, meetFileNextStep(admission),
                                    refusedInPlaceText(meetFileWhat(way), admission)})
            FUZZ_CHECK(!text.contains(folder.dir.path()));
    }
    return 0;
}
