// Certificates from result entry as report markup: the place certificates (奖状) of the scoring
// rows after the design of the certificate designer (tb_Award, read and written as markup by
// documents/awarddesign.h), one per leg athlete of a relay,
// and the result certificates (成绩证明) of the athletes who reached a grade. The converter turns
// the markup into a Word file; the window asks and shows.
//
// Every value (names, teams, identity numbers, designed texts) enters the markup through the
// writer's escaping, so a "'" or "<" typed into a name reads back as typed.
#pragma once
#include "documents/awarddesign.h"
#include "meetdb/rules/roundkey.h"
#include "results/heatsheet.h"
#include "results/roundsettings.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;
class MarkupWriter;

// ---- Place certificates (导出奖状) ----

// "请先设计【团体项目】奖状模板！" / "请先设计【个人项目】奖状模板！".
QString missingDesignText(bool team);

// The result as a certificate shows it: for a track event a hand time when DipSJ, for a
// standard event with Chinese units when DipCh.
QString certificateResult(const QString &result, const QString &mask, RoundKind kind, bool standard, bool DipSJ,
                          bool DipCh);

// One certificate: its placeholder values.
using PlaceCertificate = AwardPlaceholders;
// What every certificate of a round shares.
struct CertificateRound {
    RoundKey round;
    QString meetName;
    QString gName;
    QString sex;
    QString event;
    QString dateText;       // the unit's day, "yyyy年m月d日"
    QString printDate;      // today, "yyyy年m月d日"
    QString mask;           // the event's result mask
    RoundKind kind = RoundKind::Track;
    bool standard = false;
    bool team = false;
    QString unitDay;        // the unit's day as stored ("2026-05-01")
    QString bsTime;         // the round's start
};
// The round's names, standard flag and day; the result mask, kind and team flag from the
// round's settings. nullopt (and *error) when the round cannot be read.
std::optional<CertificateRound> readCertificateRound(DataAccess &da, const RoundSettings &round,
                                                     const QString &meetName, const QDate &today,
                                                     QString *error = nullptr);
// The number of certificate places: the first field of tb_Award's McSJCh row (8 when missing).
int readCertificatePlaces(DataAccess &da);
// "<outPath>/奖状  <event-round>.DOCX", one plain file name.
QString placeCertificateTarget(const QString &outPath, const QString &eventRound);
// The certificates of the rows with points above 0 whose place is at most places: one per
// leg athlete in the round's leg orders (tb_BC, by leg) for a team event (one with the row's
// name when the team has none), one per athlete with the athlete's details otherwise.
std::optional<QList<PlaceCertificate>> readPlaceCertificates(DataAccess &da, const CertificateRound &round,
                                                             const QList<HeatRow> &rows, PlaceColumn placeColumn,
                                                             int places, bool DipSJ, bool DipCh,
                                                             int bibDigits, QString *error = nullptr);
// Their markup comes from the one certificate writer (WriteAwardMarkup, documents/awarddesign.h).

// ---- Result certificates (成绩证明) ----

// Which graded rows get a certificate: without a question the rows are final (empty: the
// note "无运动员达等级"); with one, the answer decides (gradedRowsAnswered).
struct GradedChoice {
    QList<int> rows;
    bool none = false;
    QString question;
    long style = 0;
};
GradedChoice gradedRowsChoice(const QList<bool> &graded, int current);
// The rows for the answer to the question (Yes all graded rows; No the current row when it is
// graded, else none; Cancel none).
QList<int> gradedRowsAnswered(const QList<bool> &graded, int current, int answer);

// The wind of a horizontal jump's certificate: the wind of the first attempt equal to the
// result when it is longer than one character, else the heat's wind (empty when none).
QString jumpCertificateWind(const QString &event, const QString &result, const QString &aff, const QString &heatWind);

struct GradeCertificate {
    QString meetName;   // g
    QString dateText;   // d
    QString name;       // n
    QString sex;        // s
    QString team;       // t
    QString event;      // e
    QString result;     // c
    QString wind;       // f
};
// The certificates of the chosen rows whose grade is one of the group's grades: the event
// word ("_" read as "之") after the sex's first character, the day "yyyy年mm月dd日" and the
// round's start, and for horizontal jumps the wind (heatWinds: each heat's wind, used only
// while the wind grid is shown).
QList<GradeCertificate> gradeCertificates(const CertificateRound &round, const QList<HeatRow> &chosen,
                                          const QStringList &gradeCodes, const QMap<int, QString> &heatWinds);
// "<appPath>/成绩证明/<unit> <kind> <event-round>-<heat>.DOCX", one plain file name.
QString gradeCertificateTarget(const QString &appPath, const QString &unitText, const QString &kindText,
                               const QString &eventRound, const QString &heatText);
// Root 奖证, one a per certificate: g, d (each left out when empty), n, s, t, e, c, f.
void writeGradeCertificates(MarkupWriter &out, const QList<GradeCertificate> &certificates);
// "<appPath>/成绩证明/模板/成绩证明-<kind>.docx", kind 径赛, 田赛 or 全能.
QString gradeTemplatePath(const QString &appPath, RoundKind kind);
