// The stored shapes of results: the result text under the event's mask, the status words of
// the remark and the place codes they give, typed places, points and winds, the texts the
// certificates print, and the readers of the details the officials' terminals write (tb_Result.Aff)
// and of a heat's wind or height plan (tb_SG.WH).
//
// The terminals write Aff and WH as free text over the network, so the readers take any text:
// a detail that does not have the expected shape, or that is out of all proportion (more
// attempts or heights than any competition holds), reads as no detail at all.
#pragma once
#include "results/roundsettings.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

class ResultMask;

// ---- Result texts ----

// A result typed under the mask as it is stored: blanks become "0"; a text of another length
// than the mask, or the all-zero result, is no result ("").
QString typedResult(const ResultMask &mask, const QString &typed);

// ---- Status words and place codes ----

// Bases of the place codes of rows without a place (pos, mpos and pp hold base + heat × 1000
// + lane or order). Below StatusOther the row carries a status word.
enum StatusBase : int {
    StatusNoMark = 400000,   // NM, and a row that has no result yet
    StatusDQ = 500000,
    StatusDNF = 600000,
    StatusDNS = 700000,
    StatusDNC = 800000,
    StatusOther = 900000,    // no status word (also CL or another remark)
};
// The base of a remark: the first of NM, DQ, DNF, DNS, DNC found anywhere in it, in capitals
// only ("dnf" is no status word).
int statusBase(const QString &remark);
int StatusPos(const QString &remark, int sgID, int LO);
bool hasStatusWord(const QString &remark);
// The remark once a result is typed: DQ, DNS, DNF, DNC and NM taken out, the rest trimmed.
QString stripStatusWords(const QString &remark);

// The items of the remark drop-down ("|value\ttext" each) after a row's own hint items.
QString remarkList(const QString &hints);
// A mark's drop-down (grades, records): the item that clears the mark ("\t <clearText>"), then
// "|<code>\t <text>" per mark.
QString markDropDown(const QString &clearText, const QList<QPair<QString, QString>> &codesAndTexts);

// ---- Typed places, points and winds ----

// A typed place: blanks removed, the leading number taken (0 when there is none).
int typedPlace(const QString &typed);
// A place the operator may set without being asked: 1 … the number of rows.
bool placeInRange(int place, int rowCount);
// Typed points as a number, and points as the grid shows and stores them: two decimals
// without trailing zeros ("5.50" → "5.5"), 0 as "" when blankZero.
double typedPoints(const QString &typed);
QString placePointsText(double points, bool blankZero);
// A typed wind as WH stores it: one decimal, "+" unless it is negative ("2" → "+2.0",
// "-0.4" stays); blanks only give "".
QString formatWind(const QString &typed);

// ---- Texts of results on certificates ----

// The result with its unit: field "米", combined "分"; a track time has its last ":" read as
// "分", the one before as "时", and "." as "秒" ("1:02.35" → "1分02秒35").
QString AddResultUnit(const QString &result, RoundKind kind);
// An electronic time as a hand time, when the mask ends in ".##" and keep is false (else the
// text as it is): hundredths above 0 raise the tenths, a carry runs through the seconds and
// minutes ("12.34" → "12.40", "1:59.95" → "2:00.00"). shortForm drops the last digit and a
// leading "0" and ":" ("09.81" → "9.9"). A text too short to be a time gives "".
QString ToHandTime(const QString &result, const QString &mask, bool keep, bool shortForm);

// ---- Details written by the terminals (tb_Result.Aff) ----

// A track row's precise time ("12.345", "12.34", "1:02.345").
struct PreciseTime {
    QString text;
    int decimals = 0;
    // In thousandths of a second, missing thousandths counted as 9 (the slowest they can be).
    qint64 thousandths = 0;
};
std::optional<PreciseTime> readPreciseTime(const QString &aff);
// Any time text in thousandths, a missing decimal place counted as 9 ("12.3" → 12399).
// nullopt when it is no time.
std::optional<qint64> timeThousandths(const QString &time);

// The attempts of a horizontal jump ("a1^…^an$w1^…^wn") or a throw ("a1^…^an"); a foul or a
// pass is any mark that does not fit the mask. Winds are empty when the terminal wrote none
// ("^^^^^").
struct AttemptDetail {
    QStringList marks;
    QStringList winds;
};
std::optional<AttemptDetail> readAttempts(const QString &aff, FieldKind kind);
// The mark strings of a vertical jump, one per height of the plan ("<head>$XO^O^XXX").
std::optional<QStringList> readHeightMarks(const QString &aff);

// ---- A heat's wind or height plan (tb_SG.WH) ----

// The wind of a track heat in metres per second ("+1.2"); nullopt without a readable wind.
std::optional<double> readWind(const QString &WH);
// The heights of a vertical jump's plan ("1.50|1.55|…"); empty when there is no usable plan.
QStringList readHeightPlan(const QString &WH);

// The most attempts and heights a detail may hold before it counts as malformed.
inline constexpr int MaxAttempts = 12;
inline constexpr int MaxHeights = 60;
