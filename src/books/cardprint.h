// Athlete cards on the print preview: one card per athlete of the chosen range, drawn from the
// card design and laid out row by row, left to right, as many to a page as the paper and its
// margins hold. Without athletes one page of cards shows the design with its placeholders.
//
// The layout takes plain data and writes on a VsPrint, so tests read the pages without a window;
// PrintCard reads the athletes from the meet and shows the program's preview.
#pragma once
#include <QList>
#include <QString>
#include <optional>

class CardDesign;
class DataAccess;
class MeetDb;
class VsPrint;
struct AppContext;

// One athlete as the cards show it.
struct CardAthlete {
    qint64 aID = 0;
    QString gName;
    QString tName;
    QString name;
    QString sex;
    QString bib;    // the id, left-padded with zeros and cut to the bib digits
    QString events; // the events joined by "、"
    QString aNo;
    QString s;
    QString birth;
};

// The bib a card prints: the id after "00000", cut to its last bibDigits characters ("" for 0).
QString cardBibText(qint64 athID, int bibDigits);

// What a card prints for a text of the design. A text that is exactly a field's placeholder
// ("<姓名>", …; in table cells also "<姓名>(<性别>)") is filled from the athlete; on a card without
// one it prints unchanged, or nothing when the last page is filled with empty cards. "<运动会名>"
// prints meetName on every card (while the meet has a name). Any other text prints as it stands.
QString cardFilledText(const QString &text, const CardAthlete *athlete, bool wholePage, bool tableCell,
                       const QString &meetName = QString());

// The athletes of the range, by team then id: gName the id of a main group (its sub-groups come
// along; "-1" or any other id without groups selects nobody, "" every group), tName one team's
// name ("" every team). When the range holds athletes, their names first lose their tabs and
// their event lists (tb_Ath.events, the event names in event order joined by "、") are rebuilt,
// in one batch; the mark of the event lists (AppContext::AthEventsBuilt) is then cleared, since
// the lists no longer have the form the rosters build. Nothing (and why) when a read or the
// batch fails.
std::optional<QList<CardAthlete>> cardAthletes(DataAccess &da, AppContext &ctx, const QString &gName,
                                               const QString &tName, QString *error = nullptr);

// Lays the cards out on the preview's document. Paper is the document's paper code, Orientation
// 0 portrait or 1 landscape, the margins in tenths of a millimetre; PageWidth and PageHeight (mm)
// are not used: the document's page decides. maxPage is the last page that is filled; with
// WholePage the last page is filled up with empty cards. gName and tName name the print job;
// meetName fills "<运动会名>". A label that would run past the card's right edge is set smaller,
// half a point at a time, so that it stays on its card.
void layoutCards(VsPrint &preview, const CardDesign &design, const QList<CardAthlete> &data, const QString &gName,
                 const QString &tName, int Paper, int Orientation, double MarginTop, double MarginBottom,
                 double MarginLeft, double MarginRight, double PageWidth, double PageHeight, int maxPage,
                 bool WholePage, const QString &meetName = QString());

// The cards of the range (as cardAthletes reads them) on the program's preview, shown modally; the
// preview's Tag becomes the session's Tag. A range that cannot be read is said in a box and
// nothing is shown.
void PrintCard(MeetDb &meet, AppContext &context, const CardDesign &design, const QString &gName, const QString &tName,
               int Paper, int Orientation, double MarginTop, double MarginBottom, double MarginLeft, double MarginRight,
               double PageWidth, double PageHeight, int maxPage, bool WholePage);
