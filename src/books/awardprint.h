// Certificate printing (奖状打印): the finished event-rounds of a competition unit whose
// certificates are still to be printed (tb_SG.JZ = 1, set by result entry when a scoring round is
// finished) or already printed (JZ = 2), the scoring rows of one of them with relay teams opened
// into their runners, the placeholders of each ticked row's certificate, and the mark that the
// round's certificates are done. The window (ui/frmaward.h) lists, ticks and exports; the design
// and the markup are the designer's (documents/awarddesign.h).
#pragma once
#include "documents/awarddesign.h"
#include "meetdb/rules/roundkey.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// ---- Units ----

inline constexpr int AwardAllUnits = -1;

struct AwardUnit {
    QString text;
    int gcID = AwardAllUnits; // AwardAllUnits: every unit (the rounds not placed in one too)
};
struct AwardUnitList {
    QList<AwardUnit> items;
    // Today's unit of the present half day (上午 before 13:00, 下午 from then on), else the first.
    int defaultIndex = 0;
};
// The meet's units in order, then "全部竞赛单元". nullopt (and why) when they cannot be read.
std::optional<AwardUnitList> readAwardUnits(DataAccess &da, const QDateTime &now, QString *error = nullptr);

// ---- Event-rounds ----

// One finished event-round as the list shows it, with the facts its certificates need (kept
// beside the text, never read back from it).
struct AwardEventRound {
    RoundKey round;
    QString gName;
    QString sex;
    QString event;
    QString roundName;
    bool standard = false;  // tb_evID.BZ = 1: results get Chinese units
    bool team = false;      // mltperson = 1: team certificates
    QString RF;             // the result mask
    QString TF;             // 径赛, 田赛 or 全能
    QString date;           // the unit's day, "yyyy年m月d日" ("" when the round has no unit)
    int gcID = 0;

    // The event with, before the final, its round in full-width brackets: "100米（预赛）".
    QString eventText() const;
    // The list's text: the group padded to 12 bytes of code page 936, the sex, two blanks and
    // the event text.
    QString itemText() const;
};
// The finished rounds (seen through heat 1 of a one-heat round, heat 100 of a round with more)
// of the unit (AwardAllUnits: all) not yet printed, or printed, ordered by unit and position in
// it. nullopt (and why) when they cannot be read.
std::optional<QList<AwardEventRound>> readAwardRounds(DataAccess &da, int gcID, bool printed, QString *error = nullptr);

// ---- The rows of one event-round ----

struct AwardRow {
    int place = 0;       // the final place (mpos)
    int rank = 0;        // what N ticks by: the place; a runner's row takes its team's
    QString placeText;   // 一 … 十六, then the number
    qint64 athID = 0;    // the athlete; for a relay row the team entry (≤ 0)
    QString bib;
    QString name;
    QString team;
    QString result;
    bool ticked = false;
    QString grade;
    QString idNo;
    QString studentNo;
    QString birth;
    QString fullTeam;    // the team's full name, else its name
    QString teacher;
    bool runner = false; // a relay runner after the first, shown under the team row

    bool operator==(const AwardRow &) const = default;
};
enum AwardColumn {
    AwPlace, AwBib, AwName, AwTeam, AwResult, AwTick, AwGrade, AwIdNo, AwStudentNo, AwBirth, AwFullTeam, AwTeacher,
    AwColumns
};

// The result as a certificate shows it under the hand-timing format: a track time in tenths
// ("10.11" → "10.2", "9:59.95" → "10:00.0"); a text that is no time keeps its text.
QString AwardHandTime(const QString &result, const QString &mask);
// The result with its Chinese unit ("6.45米", "12秒34") for a standard event; other events, and
// an empty result, as they are.
QString AwardResultUnit(const QString &result, const AwardEventRound &round);

// The scoring rows of the round (points above 0) by final place. A relay team's runners come
// from its leg order: leg 1 on the team's row, the others on rows of their own beneath it with
// the team's place, result and tick; a team without leg 1 keeps an empty bib (and the team
// entry's empty name). Track results in hand-timing format with handTime; rows ticked up to
// places. nullopt (and why) when the rows cannot be read.
std::optional<QList<AwardRow>> readAwardRows(DataAccess &da, const AwardEventRound &round, int places, bool handTime,
                                             int bibDigits, QString *error = nullptr);
// Ticks every row whose rank is 1 … places, clears the others.
void tickAwardRows(QList<AwardRow> &rows, int places);

// The columns from 等级 on that stay hidden: those empty in every row, and 单位全名 where it
// equals 单位 in every row.
QList<int> hiddenAwardColumns(const QList<AwardRow> &rows);

// ---- Certificates ----

// What every certificate of the round shares: the meet's name and the day of printing.
struct AwardPrintDay {
    QString meetName;
    QDate today;
};
// One certificate per ticked row, in the rows' order: the placeholder values, with "★"
// taken from team names and, under chineseUnits, the result with its unit.
QList<AwardPlaceholders> awardCertificates(const AwardEventRound &round, const QList<AwardRow> &rows,
                                           const AwardPrintDay &day, bool chineseUnits);
// "<outPath>/奖状/<item text>.DOCX", the item text one plain file name.
QString awardTarget(const QString &outPath, const AwardEventRound &round);
// The folder the certificates go to.
QString awardFolder(const QString &outPath);

// "请先设计 【团体项目】 奖状模板！" / "… 【个人项目】 …".
QString awardMissingDesignText(bool team);

// Marks the round's certificates printed: JZ = 2 on every heat row of the round, one batch.
bool markAwardRoundPrinted(DataAccess &da, const RoundKey &round, QString *error = nullptr);
