// The generator of the first master meet database of the program folder. It creates a meet
// database from the schema description and fills it with the rows kept as text tables under
// data/: data/reference holds what every new meet starts from (event catalogue, round rules,
// grade codes and standards, record categories, book chapters, certificate and staff tables,
// default settings rows), data/sample the sample meet (regulations, groups, events, teams,
// athletes with bib numbers, entries, standing records). Rows that follow from others by the
// program's own rules (the catalogue of the age category, sub-event round names, the grade
// rows of each group, the group rows of sub-events) are derived here rather than typed twice.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class aES;
class QRandomGenerator;
class QSqlDatabase;

namespace masterdb {

// The schema stamp (settings row "LUDB"/"Ver") of a database at the current level: that of the
// last upgrade step that writes one, so that entering the meet runs no step but those that run
// at every open.
QString currentSchemaStamp();

// The meet name of a new meet database before the regulations are set.
inline const QString NewMeetName = QStringLiteral("新建运动会");

enum class Content {
    ReferenceOnly, // a new meet: reference rows and the meet-wide group 0 only
    SampleMeet,    // the reference rows and the sample meet
};

struct BuildOptions {
    QString dataDir;      // the folder holding reference/ and sample/
    Content content = Content::SampleMeet;
    QString softVersion;  // written into the zevVer row
    // More rows on top of the text tables (the benchmarks' large meet), inside the same
    // transaction, before the driver's rows are written and the relations checked.
    std::function<bool(const QSqlDatabase &db, QString *error)> grow;
    // The source of the database password and the first key; the system's when not given.
    QRandomGenerator *random = nullptr;
};

// The order in which the text tables are loaded: parents before the tables that refer to them.
QStringList tableLoadOrder();

// Creates the meet database at path (an existing file is replaced) and fills it. The database
// carries its password record for the account DefaultDbAccount (meetdbfiles.h).
bool buildMeetDatabase(const QString &path, const QString &password, const BuildOptions &options,
                       QString *error);

// Writes a master: the meet database followed by its trailer (meet name and web code from the
// settings rows, a new database password). The file appears only complete.
bool writeMasterFile(const aES &aes, const QString &masterPath, const BuildOptions &options, QString *error);

// True when the meet name is that of a sample meet shipped with the program: it begins with
// "某" and ends with "（示例）".
bool isSampleMeetName(const QString &name);

// Writes the staff table files of the program folder's DAT folder (stafftablefile.h) from the
// reference tables; a staff table without reference rows gets an empty file.
bool writeStaffTableFiles(const QString &dataDir, const QString &datFolder, QString *error);

// Lays the master of the program folder down: written when there is none, or when the master
// is itself a sample meet and no session is open on it (the session marker is absent); a master
// of a real meet is never replaced. An archive copy of a freshly written sample goes under
// GamesBackUp/<meet name>/ when that folder holds no archive yet, so the pristine sample stays
// at hand after the master has moved on. *report says what was done.
bool generateProgramFolder(const aES &aes, const QString &appDir, const BuildOptions &options,
                           QString *report, QString *error);

} // namespace masterdb
