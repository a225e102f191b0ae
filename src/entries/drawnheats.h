// The warning given before an entry changes in an event whose heats were already drawn before
// the meet: the order book may already be printed with them. Going on takes the event's draw
// back (its first round, or for a combined event its sub-event rounds of that sex, are marked
// ungrouped) so the event is grouped again later.
//
// The drawn events are read once (load) and again after each reset. A draw is the event's own
// first round (its smallest roundID up to 6) marked grouped: a grouped final behind an
// ungrouped first round is the final of a later regrouping, not a draw of the entries.
#pragma once
#include <QSet>
#include <QString>

class DataAccess;

class DrawnHeats {
public:
    explicit DrawnHeats(DataAccess &da) : m_da(da) {}

    // A first round marked grouped without a single start-list row has no draw to keep: its
    // mark goes (the entry form does this when it opens). False (and why) when it failed.
    bool resetUndrawnFirstRounds(QString *error = nullptr);
    // Reads the drawn events; false (and why) when they cannot be read (then none is known).
    bool load(QString *error = nullptr);

    // Whether the event of the group was drawn: an ordinary event by its first round, a
    // combined event (eventID mod 1000 from 400) by its sub-event rounds of its sex.
    bool applies(int gID, int eventID) const;

    // The warning before the entry of a cell changes: when the event was drawn, asked twice
    // ("提示", then "再次提示"), naming the main group, the block's label and the column's
    // header. Two Yes take the draw back and give true; No to either gives false and changes
    // nothing. An event that was not drawn gives true without a question. A draw that cannot
    // be taken back is shown and gives false.
    bool confirmChange(const QString &mainGroup, const QString &blockLabel, const QString &caption, int gID, int eventID);
    // Takes the event's draw back and reads the drawn events again.
    bool reset(int gID, int eventID, QString *error = nullptr);

    // The question (tests).
    static QString warningText(const QString &mainGroup, const QString &blockLabel, const QString &caption);

private:
    DataAccess &m_da;
    QSet<qint64> m_firstRounds;    // events with a drawn first round: gID * 10000 + eventID
    QSet<qint64> m_subEventRounds; // drawn sub-event rounds: (gID * 10 + sex digit) * 1000 + roundID
};
