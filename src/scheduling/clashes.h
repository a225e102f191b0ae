// Entry clashes of the timetable: an athlete entered in two rounds of one competition unit whose
// starts lie close together. The four warning levels are thresholds in minutes (level 0 the most
// severe); every clashing round gets the level of its worst clash and the list of its partners.
// The entries are read once: the ordinary ones through the schema's view, the combined-event
// entries of the sub-event rounds (the rows of its other view) from those rounds by index;
// nothing is created or dropped per search.
#pragma once
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class DataAccess;

// The thresholds of levels 0..3 as the settings row RC/JXm holds them ("30|60|90|120").
QList<int> defaultClashThresholds();
// Reads the row, creating it with the defaults when missing and replacing (and storing) a value
// that is not four parts.
QList<int> readClashThresholds(DataAccess &da);
// Writes the thresholds when they differ from the stored value; *changed says whether they did.
// False when the write failed.
bool storeClashThresholds(DataAccess &da, const QList<int> &thresholds, bool *changed);
// The first level whose threshold is at least |gap|; -1 for no clash.
int clashLevel(const QList<int> &thresholds, int gapMinutes);

// One athlete in one scheduled round (a row of vw_JAE).
struct ClashEntryRow {
    qint64 athID = 0;
    int gcID = 0;
    QString bsTime;
    qint64 gerID = 0;
    QString aName, tName;
};

// One row of tb_JX: the round, its partner, the minutes from the round's start to the partner's.
struct ClashPair {
    int gcID = 0;
    qint64 gerID = 0, JgerID = 0;
    int m = 0;
    qint64 athID = 0;
};

// One round with at least one clash.
struct ClashEntry {
    int gcID = 0;
    qint64 gerID = 0;
    int level = 3;
    int count = 0;         // partner records
    QString partners;      // "gerID|team|name|athID" records joined by "↓", in the order found
    int start = 0;         // the round's start, minutes since midnight
    int grid = -1, row = -1; // where the window shows the round
};

// The clashes of these rows (any order); the tb_JX rows when pairs is given. A row whose start is
// empty or unreadable is left out.
QList<ClashEntry> computeClashes(const QList<ClashEntryRow> &rows, const QList<int> &thresholds,
                                 QList<ClashPair> *pairs = nullptr);

// Reads every scheduled entry, refills tb_JX in one batch and gives the clash entries; nullopt
// with the reason when the entries cannot be read or the table not written. The stamp of what
// was searched (clashSearchStamp) is stored with the rows.
std::optional<QList<ClashEntry>> searchClashes(DataAccess &da, const QList<int> &thresholds, QString *error,
                                               const QString &stamp = QString());
// What the search reads, as one text: the entries, the athletes' units, the scheduled rounds'
// units and starts, and the thresholds. Reading it costs a fraction of the search; nullopt
// with the reason when a table cannot be read.
std::optional<QString> clashSearchStamp(DataAccess &da, const QList<int> &thresholds, QString *error);
// The clash entries of the stored search when it was made of what the stamp says (its pairs
// from tb_JX, the names as they stand now), else nullopt. Writes nothing.
std::optional<QList<ClashEntry>> storedClashes(DataAccess &da, const QList<int> &thresholds, const QString &stamp);
// The clashes as they stand: the stored search while nothing it read has changed since, else a
// new search (which stores itself with its stamp).
std::optional<QList<ClashEntry>> currentClashes(DataAccess &da, const QList<int> &thresholds, QString *error);

// One record of a partner list: the partner round, and the athlete entered in both.
struct ClashPartnerRecord {
    qint64 partner = 0;
    QString team, name;
    qint64 athID = 0;
};
QList<ClashPartnerRecord> clashPartnerRecords(const QString &partners);

// An icon that blinks: the unit grid, the row and the level shown there.
struct ClashBlink {
    int grid = -1, row = -1, level = 0;
    bool operator==(const ClashBlink &) const = default;
};
// The icons of the rounds that clash with any of these rounds: every entry whose partner list
// names one of them, each position once, in the order of the keys.
QList<ClashBlink> clashBlinkPositions(const QList<ClashEntry> &entries, const QList<qint64> &keys);

// What the details name of a round: its group, sex, event and round label as the unit grids show them.
struct ClashRoundText {
    QString group, sex, event, label;
};

// One line of the details of a round: an athlete entered in it and in a partner round.
struct ClashDetailRow {
    ClashRoundText partner;  // the label is empty when it repeats the event (a sub-event round)
    int count = 0;           // lines of this partner round
    int gap = 0;             // minutes from the round's start to the partner's (negative: earlier)
    QString team, name;
    qint64 athID = 0, partnerKey = 0;
};

// The details panel of one round: its caption, the lines nearest partner first (the lines of one
// partner together, in the order found), and which columns say nothing because every line agrees.
struct ClashDetails {
    QString caption;
    QList<ClashDetailRow> rows;
    bool hideGroup = false;  // every line in the same group
    bool hideSex = false;    // and, with the group hidden, of the same sex
    bool hideLabel = false;  // no line has a round label of its own
};
// Each partner's texts come from where its own clash entry is shown (textOf), and its gap from its
// own start, so a partner is found whatever blinks at the time.
ClashDetails clashDetails(const ClashEntry &round, const QList<ClashEntry> &entries,
                          const std::function<ClashRoundText(const ClashEntry &)> &textOf);
