// Athletes who did not turn up without an excuse ("DNC", 无故弃权) under the meet's barring rule:
// the hand-over text between result entry and the no-show dialog (frmCJDNC), the event-rounds
// of each no-show the dialog lists, its questions, and the marking of the ticked event-rounds.
//
// The hand-over text (result entry's DNC_Ret) goes both ways:
//  - to the dialog, one entry per no-show row of the heat: "athID↑name↓";
//  - back, "→" followed by "athID↑gerID↓" per ticked event-round ("→" alone: none ticked), or
//    empty when the operator made no decision (cancelled, or closed the dialog).
// Publishing appends the text, as the dialog left it, to the results it sends.
#pragma once
#include "results/roundsettings.h"

#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// The settings row 扣分/Deduct: -1 bars a no-show from the later event-rounds of the meet; any
// other value is points taken off the team per no-show (0: nothing), which the team totals apply.
inline constexpr int kDeductBarsNoShows = -1;
// Whether an action on a round of the rule runs the no-show handling first: only under the
// barring rule, and never for a team event.
bool barsNoShows(double deduct, const RoundSettings &round);

// ---- The hand-over text -----------------------------------------------------------------------

struct NoShow {
    qint64 athID = 0;
    QString name;
    bool operator==(const NoShow &) const = default;
};
// "athID↑name↓" per no-show. The separators are taken out of a name, so that it cannot split
// the text.
QString noShowsText(const QList<NoShow> &noShows);
// The entries of a text to the dialog; an entry without a number as its athlete id is skipped.
QList<NoShow> parseNoShows(const QString &text);

struct NoShowMark {
    qint64 athID = 0;
    qint64 gerID = 0;
    bool operator==(const NoShowMark &) const = default;
};
// The dialog's confirmed answer: "→" and "athID↑gerID↓" per ticked event-round.
QString noShowMarksText(const QList<NoShowMark> &marks);

struct NoShowReply {
    // false: no decision (an empty text, or anything but a confirmed answer); the action stops.
    bool decided = false;
    QList<NoShowMark> marks;
};
NoShowReply parseNoShowReply(const QString &DNC_Ret);

// ---- What the dialog lists and asks ------------------------------------------------------------

// Where an event-round of a no-show stands against the round of the heat shown.
enum class NoShowRoundPlace { Earlier, Own, Later };

// One result row of a no-show athlete, as the dialog shows it.
struct NoShowRound {
    qint64 athID = 0;
    QString name;
    qint64 gerID = 0;
    QString when;       // month "-" day of the unit's day, a blank, the start time ("5-12 09:30")
    QString event;      // group name, first character of the sex word, a blank, event name
    QString roundName;
    int sgID = 0;
    int gN = 0;
    QString result;
    QString remark;
    NoShowRoundPlace place = NoShowRoundPlace::Later;

    // "heat/heats".
    QString heats() const;
    // A result that counts (an all-zero text is none).
    bool hasResult() const;
};

// The result rows of each no-show, athlete by athlete in the order given, each athlete's in the
// order of competition unit and start time. The rows before the athlete's row of ownGerID (the
// round of the heat shown) are Earlier, that row Own. nullopt (and *error) when they cannot be read.
std::optional<QList<NoShowRound>> readNoShowRounds(DataAccess &da, const QList<NoShow> &noShows, qint64 ownGerID,
                                                   QString *error = nullptr);

// The note shown once the dialog is up.
QString noShowNoteText();
// The question on ticking a row: its warnings first.
QString noShowTickQuestion(bool hasResult, bool earlier);
// The question of 确定 for the number of rows ticked.
QString noShowConfirmText(int ticked);
// The question of the dialog's close box.
QString noShowCloseQuestion();
// The note when the action cannot go on without a decision.
QString noShowStopText(const QString &action);

// ---- Marking ------------------------------------------------------------------------------------

// Marks each athlete's row of each event-round as a chosen "DNC" is marked in result entry: the
// remark "DNC", no result, no marks, no points, and the no-show code (800000 + heat × 1000 + lane)
// as its places; the row keeps its heat and lane. A mark of ownGerID (the heat's own round, which
// the dialog never offers) is left out. The rounds marked (and a sub-event's combined total) are
// ranked again without him, asked when a finished one changes. All rows in one transaction: on a
// failure nothing is marked and *error says why; declined, nothing is marked and *error is empty.
bool markNoShows(DataAccess &da, const QList<NoShowMark> &marks, qint64 ownGerID, QString *error = nullptr);
