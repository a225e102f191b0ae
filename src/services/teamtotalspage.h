// The team totals of one main group as a small web page for the publishing site: the totals
// are worked out afresh (records, place counts, totals), the page is written to the temporary
// folder in code page 936 and uploaded; the service stores it when it answers the code it was
// sent. Result entry publishes through UpZFHtml after a heat's results, and its window frmZFUp
// publishes a chosen group.
#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

struct AppContext;
class DataAccess;
class ZEVxmlHttp;

// One team line of the page, as tb_Team holds it after the totals were worked out.
struct TeamTotalsLine {
    int tID = 0;
    QString tName;
    int pos = 0;
    double allScore = 0;
    QString PossJL;
    double reScore = 0;
    double djScore = 0;
    double deScore = 0;
    double dncScore = 0;
};

// What the page shows.
struct TeamTotalsPageData {
    QString gsID;          // the meet's web code
    int GgID = 0;
    QString gName;
    QString publishTime;   // "yyyy-mm-dd hh:nn"
    QList<TeamTotalsLine> teams;   // allScore above 0, in the order of pos
    QHash<int, QString> medals;    // tID -> the first three place counts "gg|ss|bb"
};

// The page's lines, each ended by CR LF. Team and group names are escaped for HTML, so that a
// name shows as the same text and never becomes markup.
QString teamTotalsPageText(const TeamTotalsPageData &page);

// Works the totals of the main group out afresh and reads what the page shows. False (and
// *error) when any step fails.
bool readTeamTotalsPage(DataAccess &da, int GgID, TeamTotalsPageData *page, QString *error);

// The outcome of a publication: the time "mm-dd hh:nn" ("" on failure) and the main group.
struct TeamTotalsPublication {
    QString time;
    int GgID = 0;
    QString gName;
};

// The main group of gID with its name, the time empty; GgID 0 when there is none.
TeamTotalsPublication teamTotalsMainGroup(DataAccess &da, int gID);

// Publishes the team totals of the main group of gID through http at now: "" and nothing sent
// for a group that does not exist; success only when the service answers the code drawn, and
// then tb_Group.ZFUpTime of the main group holds the time. The page file is
// TempPath/<GgID>.html, left in place.
TeamTotalsPublication publishTeamTotals(AppContext &ctx, DataAccess &da, ZEVxmlHttp &http, int gID,
                                        const QDateTime &now);

// As result entry's hook has it: the time ("" on failure), the main group's name in *gName.
QString UpZFHtml(AppContext &ctx, DataAccess &da, ZEVxmlHttp &http, int gID, QString *gName, const QDateTime &now);

// The upload code the page goes with: a whole number from 10000 to 30000 of the system's
// random generator.
int teamTotalsUploadCode();

// ---- The publishing window's list and setting ------------------------------------------------

// A main group as the window lists it.
struct TeamTotalsGroup {
    int gID = 0;
    QString gName;
    QString ZFUpTime;
};
// The main groups in gID order; false (and *error) when they cannot be read.
bool readTeamTotalsGroups(DataAccess &da, QList<TeamTotalsGroup> *groups, QString *error = nullptr);
// The list's item: the name padded with blanks to 12 bytes of code page 936 (none when longer),
// the last publication's time and " 更新".
QString teamTotalsGroupItem(const TeamTotalsGroup &group);
// The meet's setting "publish the team totals with a heat's results" (ZFUp/Rsyn: "1" or "0").
bool writeTeamTotalsWithResults(DataAccess &da, bool on);
