// The admission and points rule of an event: how many places it admits and scores, how the
// places shrink and when the event is cancelled when few athletes (teams) enter, and the
// points of the places. One class holds the rule in all its stored forms, so that the setup
// windows that write it and the scheduling, results and documents code that read it agree:
//  - a group's rule, tb_Group.FDC "N1、N2、N3、N5" with the points tb_Group.pScore
//    "9、7、6、5、4、3、2、1";
//  - an event's own rule, tb_Event.epScore "N1、N2、N3、N5、9,7,6,5,4,3,2,1";
//  - the meet's default, the settings row 名次记分 (Name "AG、N1、N2、N3、N5", vval the
//    points joined by "、"; MeetRule below).
// N1 places are admitted and scored (0: ranked, no place points); below N5 entries the places
// are the entries less N2, at most N1; below N3 entries the event is cancelled.
#pragma once
#include <QList>
#include <QString>
#include <optional>

// What a rule makes of an event's number of entries.
struct Admission {
    bool cancelled = false; // too few entries: the event is not held
    int places = 0;         // places admitted and scored (0 when cancelled)
    bool operator==(const Admission &) const = default;
};

// Why a place's points are refused.
enum class PointsVerdict {
    Ok,
    Zero,          // points are never 0
    AbovePrevious, // more than the place before
    BelowNext,     // less than the place after
};

// The regulations window words the zero refusal "计分" where the group and event panes say
// "记分"; the other refusals read the same everywhere.
enum class PointsWording { Scoring, Regulations };

struct AdmissionRule {
    int n1 = 0;
    int n2 = 0;
    int n3 = 0;
    int n5 = 0;
    QList<double> points; // places 1, 2, ...

    bool operator==(const AdmissionRule &) const = default;

    // A group's rule: FDC holds three or four whole numbers joined by "、" (three: N5 = N1);
    // pScore the points joined by "、" (empty: none). nullopt when either cannot be read.
    static std::optional<AdmissionRule> fromGroup(const QString &fdc, const QString &pScore);
    // An event's own rule, used only when usable: at least four "、" parts, the numbers
    // whole, and the last part holding exactly N1 points, each a number above 0. Four parts
    // are N1、N2、N3、points (N5 = N1); from five on the fourth is N5. nullopt when not usable:
    // the group's rule holds then.
    static std::optional<AdmissionRule> fromEventText(const QString &text);
    // The group's rule in the event form, as an event's rule is compared with it: FDC, "、",
    // pScore with "," between the points. A three-number FDC never equals an event text.
    static QString groupRuleText(const QString &fdc, const QString &pScore);

    // "N1、N2、N3、N5", always four numbers.
    QString fdcText() const;
    // The points joined by separator, each in its shortest form.
    QString pointsText(QChar separator = QChar(0x3001)) const;
    // "N1、N2、N3、N5、p1,p2,…" (with no points: "0、0、0、0、").
    QString eventText() const;
    // The text to store in tb_Event.epScore: eventText(), or "" when it equals the group's
    // rule text character for character (the event then follows its group).
    QString eventTextAgainst(const QString &groupText) const;

    // The places an event with this many entries admits, or that it is cancelled.
    Admission places(int entries) const;

    // Points of places 1..n1 by default: place 1 gets n1 + 1, place r ≥ 2 gets n1 + 1 − r
    // (8 places: 9, 7, 6, 5, 4, 3, 2, 1).
    static QList<double> defaultPoints(int n1);
    // A number in its shortest form: trailing zeros and a bare point dropped (6.50 → 6.5).
    static QString shortestForm(double value);
    // Typed points ("6.50", "07", "7.") as a number; nullopt when not a number.
    static std::optional<double> readPoints(const QString &typed);
    // The verdict on value as the points of place (1-based) among points, compared as
    // single-precision numbers as the stored rule always was.
    static PointsVerdict judgePoints(const QList<double> &points, int place, double value);
    // The box text of a refusal ("" for Ok).
    static QString pointsVerdictText(PointsVerdict verdict, PointsWording wording = PointsWording::Scoring);
};

// The meet's default rule, the settings row of Type 名次记分.
struct MeetRule {
    bool allGroups = false; // AG: every group follows this rule
    AdmissionRule rule;

    bool operator==(const MeetRule &) const = default;

    // Name "AG、N1、N2、N3、N5" (four parts: N5 = N1), vval the points joined by "、".
    // nullopt when the Name or the points cannot be read.
    static std::optional<MeetRule> fromRow(const QString &name, const QString &vval);
    QString rowName() const;
    QString rowValue() const;
    // The FDC a new group takes from the row: its Name without "AG、".
    static QString groupFdcOf(const QString &name);
};
