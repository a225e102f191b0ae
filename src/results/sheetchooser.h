// What the sheets and cards chooser (frmSQTSZR) works out without a screen: the competition
// units, the heats of a unit and kind under the list option of its mode, which heats may be
// ticked and why not, the selection buttons, the print marks (tb_SG.PS) the document writers
// read, and the settings rows the chooser reads when it opens and writes when it closes.
//
// The chooser makes one of three documents from the ticked heats: the judges' record sheets
// and the hand-timing cards (from the main menu) and several result announcements printed
// together (from result entry).
#pragma once
#include "meetdb/rules/roundkey.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DataAccess;

// The document the chooser makes; the numbers are the menu's request values.
enum class SheetMode { RecordSheets = 0, Announcements = 1, TimingCards = 3 };
// A request value outside 0, 1 and 3 is read as the record sheets.
SheetMode sheetModeFromValue(int value);
// The window's caption for the mode.
QString sheetModeCaption(const QString &softTitle, SheetMode mode);

// The three list options (optFirstRound) of a mode: "只列出第一赛次", "只列出非首赛次", "全部" for
// the sheets and cards, "不列出小组", "只列出决赛最终", "全部" for the announcements.
enum class SheetListOption { First = 0, Second = 1, All = 2 };
QStringList sheetOptionCaptions(SheetMode mode);

// The packed round key of a list row: gID × 100000 + eventID × 10 + code, the code being the
// roundID, or 8 for a combined event's sub-event round.
qint64 packedRoundKey(int gID, int eventID, int roundID);

// A heat as the print marks address it.
struct SheetHeat {
    int gID = 0;
    int eventID = 0;
    int roundID = 0;
    int sgID = 0;
    bool operator==(const SheetHeat &) const = default;
};

// One row of the list (fgER): the kind, the round's label, the heat, its hidden columns and
// row data, whether it is grey (cannot be ticked) and whether it is ticked.
struct SheetHeatRow {
    QString TF;        // "径赛" or "田赛"
    QString label;
    int sgID = 0;      // 100: all heats of the round ("综合")
    int roundID = 0;
    QString when;      // "<month>月<day>日 <start time>"
    int gN = 0;
    qint64 packedKey = 0;
    bool labelGrey = false;
    bool heatGrey = false;
    bool checked = false;

    int gID() const { return int(packedKey / 100000); }
    int eventID() const { return int(packedKey % 100000 / 10); }
    SheetHeat heat() const { return {gID(), eventID(), roundID, sgID}; }
    QString heatText() const;
    // A grey heat cannot be ticked.
    bool choosable() const { return !heatGrey; }
};

// The label of a round: its order in the unit right-aligned in two characters and ". " (not
// for a round without a name, a combined total), the group name padded to 12 bytes of code
// page 936, the sex word and two blanks; then the event name padded to 20 bytes and the round
// name, or for a sub-event round its sub-event's name.
QString sheetRoundLabel(int timeID, const QString &gName, const QString &sex, const QString &event,
                        const QString &roundName, int eventID, int roundID);
// "5月1日 09:00" from the unit's day ("2026-05-01") and the round's start.
QString sheetRoundWhen(const QString &gday, const QString &bsTime);

// The box shown when a grey row's check box is changed.
QString sheetRefusal(SheetMode mode, const SheetHeatRow &row);

// The selection buttons: "全选", "反选", "取消" and the patterns "* 男子 *", "* 女子 *" (a
// pattern ticks the choosable rows whose label matches it and unticks the other choosable ones).
void selectAllHeats(QList<SheetHeatRow> &rows);
void invertHeatSelection(QList<SheetHeatRow> &rows);
void clearHeatSelection(QList<SheetHeatRow> &rows);
void selectHeatsLike(QList<SheetHeatRow> &rows, const QString &pattern);
inline const QString MenPattern = QStringLiteral("* 男子 *");
inline const QString WomenPattern = QStringLiteral("* 女子 *");

// The chooser's settings rows.
struct SheetSettings {
    // Print/SQTable: paper index, then "每个表格单独一页", "跳远/三级跳远  包括风速记录" and
    // "及格赛成绩带入决赛决赛只比后三轮".
    int sheetPaper = 0;
    bool ownPage = false;
    bool longJumpWind = true;
    bool carry = true;
    // Print/ResltTab: the announcements' paper index.
    int resultPaper = 0;
    // RCard: the timing cards' layout code, "3" four cards a page, "1" ten.
    QString cardCode = QStringLiteral("3");
};

// Where the record sheets of a unit go: "<outPath>/记录表  <unit>-<kind>.DOCX", the unit's text
// made one plain file name so that it cannot reach outside the export folder.
QString unitRecordSheetTarget(const QString &outPath, const QString &unitText, const QString &kind);

// The digits spinner's first value: BibClothDigits when it lies in 3..6, else AthNoDigits when
// that does, else 3.
int bibDigitsSpinnerStart(int bibClothDigits, int athNoDigits);

// What the document writers are given (each writes the heats marked in tb_SG.PS, in PS order).
// The judges' record sheets: paper "A4", "B5" or "K6", the .docx target, copies, each table on
// its own page, the long-jump wind column, qualifying marks carried into the final.
struct RecordSheetsJob {
    QString paper;
    QString target;
    int copies = 1;
    bool ownPage = false;
    bool longJumpWind = false;
    bool carry = false;
    bool operator==(const RecordSheetsJob &) const = default;
};
// The hand-timing cards: "3" four a page, "1" ten; the unit's text; the round key (gerID, or
// empty for the marked heats).
struct TimingCardsJob {
    QString cardCode;
    QString unitText;
    QString roundKey;
    bool operator==(const TimingCardsJob &) const = default;
};
// The result announcements on the print preview: rows 0 all, 1 with a result or remark, 2 with
// points; paper "A4" or "B5"; the top and bottom margin in twips; the unit; copies.
struct ResultTableJob {
    int rows = 0;
    QString paper;
    double margin = 0;
    int gcID = 0;
    int copies = 1;
    bool operator==(const ResultTableJob &) const = default;
};
// The session's print tag ("PrintResultTable") is set while the announcements print, so the
// preview draws their rules; emptied afterwards.
void printResultTableTagged(QString &tag, const std::function<void()> &print);

// What the print marks came to.
enum class PrintMarks { Saved, NothingTicked, Failed };

// The competition unit list.
struct SheetUnit {
    QString text;   // GameCell
    int gcID = 0;
};

class SheetChooser {
public:
    // now: the clock the default unit follows (empty: the system's).
    SheetChooser(DataAccess &da, SheetMode mode, std::function<QDateTime()> now = {});

    SheetMode mode() const { return m_mode; }

    // Every unit (gcID above 0) in gcID order; *defaultIndex the last unit of today whose half
    // is "上午" before 13:00 and "下午" from then on, else 0.
    std::optional<QList<SheetUnit>> readUnits(int *defaultIndex, QString *error = nullptr) const;

    // The announcements: heats result entry shows as finished although their state says
    // otherwise are choosable (given in memory: no heat state is written around the chooser).
    void setChoosableHeats(const QList<SheetHeat> &heats) { m_choosable = heats; }
    const QList<SheetHeat> &choosableHeats() const { return m_choosable; }

    // The rows of a unit and kind ("径赛"/"田赛") under the option, greyed by the mode's rule.
    std::optional<QList<SheetHeatRow>> listHeats(int gcID, const QString &kind, SheetListOption option,
                                                 QString *error = nullptr) const;

    // The ticked rows get PS 1, 2, 3 … in list order and every other heat 0, in one batch.
    // Nothing ticked: nothing is written.
    PrintMarks SaveHeatPrintFlags(const QList<SheetHeatRow> &rows, QString *error = nullptr) const;

    // The settings rows; a value with fewer than four parts reads as the default.
    SheetSettings readSettings() const;
    // What the closing writes: SQTable (record sheets), ResltTab (announcements) or RCard
    // (timing cards), each created when missing.
    bool writeSettings(const SheetSettings &settings) const;
    // The rows of the option's older place (Type JG2JS), deleted when the chooser opens for the
    // record sheets or the announcements.
    bool deleteOldCarryRows() const;
    // The spinner's value into the uHMWS row's Name.
    bool storeBibClothDigits(int digits) const;

private:
    DataAccess &m_da;
    SheetMode m_mode;
    std::function<QDateTime()> m_now;
    QList<SheetHeat> m_choosable;
};
