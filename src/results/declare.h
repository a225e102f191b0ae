// Result announcements (成绩公告) as report markup: one announcement block (g) per heat, with
// its title row, the result table in the layout of the event kind (track and relays, attempts
// of the horizontal jumps and throws, heights of the vertical jumps, sub-events of the combined
// events), a footer with the admission rule and the wind, and a legend of the codes used.
//
// The caller writes the document root and the chapter; these routines write only the blocks.
// Every text that comes from the meet (names, teams, remarks, attempt details, winds, height
// plans) reaches a cell through the markup writer, so that a "|", "$" or "<" typed into it
// stays what it is in its one cell.
#pragma once
#include "documents/markupwriter.h"
#include "results/heatsheet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// The unit condition the results book and the announcement window keep with each day of
// their day list: "ER.gcID=<n>" for each unit, joined by " OR " (in parentheses or not), or
// "1=1" for every day. Gives the unit ids, an empty list for every day; nullopt for any other
// text, which is refused so that no text of it can reach a statement.
std::optional<QList<int>> parseUnitCondition(const QString &text);

// What a heat's block needs of its round and event.
struct DeclareHeat {
    RoundKey round;
    int sgID = 1;
    QString WH;          // the heat's wind or height plan
    QString gName;
    QString sex;         // the event's sex word (男子, 女子, 混合)
    QString event;       // the event's name (a sub-event round: the sub-event round's name)
    QString TF;          // 径赛, 田赛 or 全能
    int BZ = 0;          // the standard flag: 1 allows the attempts and heights layouts
    QString roundName;
    int gN = 1;
    int MC = 0;
    int CJ = 0;
    QString rQ;          // the date text of the round's unit

    bool allHeats() const { return sgID == HeatView::AllHeats; }
    // The block shows the whole round: the all-heats view, or a round of one heat.
    bool wholeRound() const { return allHeats() || gN <= 1; }
    bool track() const { return TF == QStringLiteral("径赛"); }
    bool combinedTotal() const { return TF == QStringLiteral("全能"); }
    bool ordinaryRound() const { return round.roundID < 7; }
};

// The layouts of a block.
enum class DeclareLayout { Table, Attempts, Heights, Combined };

// The layout of a block: combined for a combined total; for a standard field event (BZ 1)
// whose rows with attempt details are more than a quarter of its rows, heights when the
// event's name holds "跳高", else attempts; the table otherwise.
DeclareLayout declareLayoutOf(const DeclareHeat &heat, const QList<HeatRow> &rows);

// Column widths (cm, "|"-separated text as the table of layouts keeps them) and alignments of a
// layout; a combined layout by its number of sub-events (2, 3, 4, 5 or 7). Empty when the
// layout has none.
struct DeclareColumns {
    QList<double> widths;
    QString aligns;
    bool isEmpty() const { return widths.isEmpty(); }
};
// final: the attempts layout's fourteen columns (a final, and the heights layout). bibDigits:
// the meet's bib digits; a bib column too narrow for them at the blocks' 10.5 points takes the
// room it needs from the name and team columns, whichever has more to spare, never narrowing
// the name's below a name of three characters on one line. The columns of the two-character
// titles ("名次", the order's, "成绩", the advancement's) take what they need to hold them on one
// line from the remark column, as far as it has room beyond its own title.
DeclareColumns declareColumns(DeclareLayout layout, bool final, int subEvents, bool a4, int bibDigits = 0);
// A header row's cells under columns of these widths: a title of a word or two wider than its
// column (a layout without room to spare) is set narrower to stand on one line.
QList<MarkupCell> declareTitleCells(const QStringList &titles, const QList<double> &widths);

// How many sub-event columns decide a combined event's widths, by its name: 7, 5, 4 or 3 for
// "七项全能", "五项全能", "四项全能", "三项全能"; -1 for "十项全能" (its block holds the title only);
// the number of its sub-events for another name holding "项群" or "全能"; 2 for "专项"; 0 (no
// widths) otherwise.
int combinedWidthsKey(const QString &eventName, int subEventCount);

// The title row's four cells: round title, heat, venue, unit date.
QStringList declareTitle(const DeclareHeat &heat, const QString &venue);

// The place cell: in one heat pos, in the all-heats view mpos, except that on the track a row
// marked "Q" shows its heat place; a place outside 1..999 (a place code) shows nothing.
// Combined blocks pass allHeats false.
QString DeclarePosCell(const HeatRow &row, bool allHeats, bool track);

// The advancement or points cell of a row, by the kind of round the block shows.
QString declareAdvanceCell(const DeclareHeat &heat, const HeatRow &row);
// Its header: "得分", "录取" or "".
QString declareAdvanceTitle(const DeclareHeat &heat);
// The remark cell: grade, record and remark text, each present one joined by a blank.
QString declareRemarkCell(const HeatRow &row);

// The codes a block's rows use, each once, in order of first appearance.
struct DeclareCodes {
    QStringList grades;
    QStringList records;
    QStringList remarks;
    void note(const HeatRow &row);
};

// A record category's code and name (tb_record), for the legend.
struct DeclareRecordName {
    QString code;
    QString name;
};

// The legend items of the codes: grades ("J1：达一级"), records ("XJ：破县纪录", for codes the
// records table knows) and remarks that are exactly a status word ("DQ：犯规"), in that order.
QStringList DeclareLegend(const DeclareCodes &codes, const QList<DeclareRecordName> &records);

// The footer's two cells (admission rule, wind); both empty when there is no footer.
// heatWinds: in the all-heats view of a track round, the winds of its heats by heat number,
// shown when the view's own row holds no wind.
QStringList declareFooter(const DeclareHeat &heat, DeclareLayout layout, const QList<std::pair<int, QString>> &heatWinds);

// Writes the announcement blocks. With a heat key ("<gerID>|<sgID>", sgID 100 for the
// all-heats view) the one heat it names, whatever its state, and the units are not used;
// else every finished ('CJ') or 'BP' heat of the units (all units when the list is empty), by
// group, sex, ordinary rounds before sub-event rounds before combined totals, event, round
// and heat. paper "A4" takes the A4 widths, any other paper the narrower ones. bibDigits is the
// meet's bib width (0: the meet has no bib numbers).
//
// A key that names no heat writes nothing. False (and nothing written) when the meet cannot
// be read, with the reason in *error.
bool WriteDeclare(MarkupWriter &out, DataAccess &da, const QString &heatKey, const QList<int> &units,
                  const QString &paper, int bibDigits, QString *error = nullptr);
// The same with the unit condition as the callers keep it; a text parseUnitCondition refuses
// writes nothing and gives false.
bool WriteDeclare(MarkupWriter &out, DataAccess &da, const QString &heatKey, const QString &unitCondition,
                  const QString &paper, int bibDigits, QString *error = nullptr);
