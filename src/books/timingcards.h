// The finish-line timing cards (手计时卡) of the track events: one card per athlete or team in
// a heat, with the event and heat, the start, the lane and the athlete, on which the hand
// timekeepers write their times. The cards of one round, or of every heat marked for print
// (tb_SG.PS), are records of a card document filled into one of four card templates
// (DAT/J001.DAT … J004.DAT, by the card style); the last page is filled up with empty cards.
//
//     MakeTimingCards(bridge, ctx, da, "3", unitText, QString());            // the marked heats
//     MakeTimingCards(bridge, ctx, da, "1", gerID, gerID);                   // one round
#pragma once
#include <QList>
#include <QString>
#include <optional>

class DataAccess;
class DocBridge;
class MarkupWriter;
struct AppContext;

// One card: the event and heat (ge), the day and start (time), the label of the name field (t),
// the name or team letter (n), the unit (d), the bib (h) and the lane or order (l).
struct TimingCard {
    QString ge, time, t, n, d, h, l;
    bool operator==(const TimingCard &) const = default;
};

// The cards of a page for a card style ("1" ten, "2" six, "3" four, "4" six; any other style
// is "1").
int timingCardsPerPage(const QString &style);
// The card template of the style in the program folder: AppPath/DAT/J00<n>.DAT.
QString timingCardsTemplate(const AppContext &ctx, const QString &style);

// The cards read from the meet, and the event text of the first (group and sex, event, round).
struct TimingCardsRead {
    QList<TimingCard> cards;
    QString firstEvent;
};

// The cards of the track round roundKey (gID × 1000000 + eventID × 100 + roundID) or, with
// roundKey 0, of every track heat marked for print, by unit, position in the unit, heat and
// lane. bibDigits: the digits the meet prints on its bibs (BibClothDigits; fewer than 2: no
// bibs). Style "1" shortens an event text longer than 37 bytes. nullopt when the meet cannot be
// read.
std::optional<TimingCardsRead> readTimingCards(DataAccess &da, const QString &style, qint64 roundKey, int bibDigits);

// The card document (root 手计时卡): the cards, then empty ones up to a whole page.
void writeTimingCards(MarkupWriter &out, const QList<TimingCard> &cards, const QString &style);

// "<outPath>/计时卡  <text>.DOCX", the text made one plain file name, so that a group or event
// name cannot lead the file out of the export folder.
QString timingCardsTarget(const QString &outPath, const QString &text);

enum class TimingCardsResult {
    Written, // converted into the target (which then opens)
    NoCards, // the round (or the marked heats) has no track start list: no file
    Failed,  // the meet could not be read (why in *error), the target could not be readied or
             // the conversion failed (the bridge has said why; *error empty)
};

// The cards of the round roundKey (its gerID as text), or of the marked heats when roundKey is
// empty, written into the export folder under the round's event text (or title, for the
// marked heats) and converted with the style's template; the document opens.
TimingCardsResult MakeTimingCards(DocBridge &bridge, AppContext &ctx, DataAccess &da, const QString &style,
                                  const QString &title, const QString &roundKey, QString *error = nullptr);
