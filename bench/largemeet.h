// The large meet of the benchmarks: the sample meet of the program folder, grown through the
// program's own schema and data access to the size of a big regional meet (60 groups, 350
// teams, 5,000 athletes, 15,000 entries, 750 group events, 1,500 rounds, 20,000 results, and a
// relay team of every unit), and written as a master with its trailer. The same seed gives the
// same bytes. It is a meet the program could have written: its rounds stand as the rounds window
// stores them, grouped and placed, so that every work window opens on it as it is.
//
// The groups grow as areas: the primary schools as a family (a main group holding the area's
// relays, over a boys' and a girls' sub-group that hold its athletes and individual events, the
// shape the entry form takes a family in), the secondary schools' groups standing on their own
// as the sample's do.
//
// The growth is a list of steps (growthSteps()); each tops its tables up to the sizes asked for,
// counting what the sample and the earlier steps left, and draws from a random stream of its
// own (seed and step name), so a step added later changes none of the rows of the others.
// A subsystem that needs more of the meet (records, heats, the timetable) adds its step at the
// end of the list.
#pragma once
#include <QList>
#include <QRandomGenerator>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class DataAccess;
class aES;

namespace largemeet {

// Totals of the finished meet; the sample's own rows count towards them.
struct Sizes {
    int groups = 60;       // every group: main groups and sub-groups (group 0 not counted)
    int teams = 350;
    int athletes = 5000;   // athletes with a bib number (team placeholders not counted)
    int groupEvents = 750; // events held by a group (tb_Event rows with sel = 1)
    int rounds = 1498;     // first rounds and finals of the individual events and the sample's relays
                           // (the team entries' relays and the combined events get theirs on top)
    int entries = 15000;
    int results = 20000;
    int officials = 300; // persons of the officials' classes

    static Sizes full() { return {}; }
    // A few of everything beyond the sample: for tests.
    static Sizes tiny() { return {8, 40, 420, 70, 138, 700, 900, 30}; }
};

struct Options {
    QString dataDir;     // the sample meet's text tables (tools/masterdb/data)
    QString softVersion; // written into the meet as the program that made it
    quint32 seed = 1;
    Sizes sizes;
};

// The options of a benchmark's meet: the sample's tables beside the sources of this checkout, this
// program's version, the seed, and the full or the tiny sizes.
Options benchOptions(quint32 seed, bool tiny);

// The meet name of the large meet (settings row 规程/GameName and the trailer).
inline const QString LargeMeetName = QStringLiteral("某某市中学生田径运动会（基准测试）");

// What a growth step works on.
struct GrowthContext {
    DataAccess &da;
    const Sizes &sizes;
    QRandomGenerator random;
};

struct GrowthStep {
    QString name;
    std::function<bool(GrowthContext &, QString *error)> run;
};

// A statement of a step with its values bound in order; false (and *error naming it) when it
// fails. The rows of a query, each its fields in order.
bool growthRun(DataAccess &da, const QString &sql, const QVariantList &values, QString *error);
std::optional<QList<QVariantList>> growthRows(DataAccess &da, const QString &sql, const QVariantList &values,
                                              QString *error);

// A person's name of two or three characters of a boy or a girl, drawn.
QString growthPersonName(QRandomGenerator &random, bool male);

// The steps in the order they run: groups, teams, athletes, group events, entries, rounds,
// results, then the team entries: a relay for each family without a team event, entered by each
// of its units through a team-entry athlete (these relays and entries come on top of the sizes),
// then the timetable: every track and field round placed into the six units of a three-day meet,
// then the ranked results (rankedresults.h): every heat run, entered, ranked and scored, then the
// officials and the schedule lines (officialsgrowth.h), then the units' staff (teamstaffgrowth.h),
// then the order book's chapter list as the order-book window leaves it (orderbookgrowth.h), then
// the sportsmanship awards, the best coaches and the results book's chapters (awardsgrowth.h).
QList<GrowthStep> growthSteps();

// Builds the database of the large meet at path (replacing a file there): the sample meet, the
// growth, a check that every row has its parent, then compaction. The database carries the
// password record for the meet account. The meet name is LargeMeetName.
bool buildLargeMeetDatabase(const QString &path, const QString &password, const Options &options,
                            QString *error);

// Writes the large meet as a master: the database followed by the trailer, its password drawn
// from the seed. The file appears only complete.
bool writeLargeMeetMaster(const aES &aes, const QString &masterPath, const Options &options, QString *error);

// The sample's text tables beside the sources of this checkout.
QString defaultDataDir();

} // namespace largemeet
