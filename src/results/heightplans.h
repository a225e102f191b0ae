// The height plans of the vertical jumps (high jump, pole vault): the bar heights of a heat in
// the order the bar goes up, kept in tb_SG.WH as "1.50|1.55|…". The height-plan window (frmHJ)
// shows one row of up to thirty heights per heat; what it reads, checks, moves and stores lives
// here, and the plan of one heat can be sent to the meet's web service.
#pragma once
#include "meetdb/rules/roundkey.h"
#include "meetdb/typedguard.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

inline constexpr int kHeightCount = 30;

// One heat of a vertical jump round as the window lists it.
struct HeightPlanRow {
    QString gName;
    QString sex;        // the first character of the event's sex word
    QString caption;    // "<event>  <round name>", or a sub-event round's own name
    RoundKey round;
    int sgID = 0;
    QStringList heights;   // kHeightCount cells, "d.dd" or empty

    // "gID|eventID|roundID|sgID", the key the grid's row carries.
    QString key() const;
    // "<n>组", or "综合" for heat 100.
    QString heatCaption() const;
};

// A height as it is kept: one digit, a point and two digits ("1.85").
bool isHeightText(const QString &text);
// A stored height shown as "d.dd" ("1.5" → "1.50"); "" when it is no height from 0.01 to 9.99.
QString heightText(const QString &stored);
// What a typed height is: the editor's text with its blanks as "0" ("1.5 " → "1.50").
QString typedHeight(const QString &typed);
// Compares heights as numbers: negative when a is lower than b.
int compareHeights(const QString &a, const QString &b);

// A plan split into kHeightCount cells, each kept height as "d.dd"; pieces that are no height
// are left out and those after them move up, so that the plan keeps no gap.
QStringList splitHeightPlan(const QString &WH);
// The plan of a row's cells: the first height and each next one up to the first empty cell,
// joined by "|".
QString heightPlan(const QStringList &heights);

// The edits of the row's menu on its cells (index 0 is H1).
// "删除高度": every height from index on moves one to the left; the last cell becomes empty.
void deleteHeight(QStringList &heights, int index);
// "插入高度": every height from index on moves one to the right (the last is dropped); the
// cell at index becomes empty.
void insertHeight(QStringList &heights, int index);

// The rows of every round of an event whose name holds "跳高", combined totals excepted,
// every heat row of each (heat 100 included), by group, event, round and heat. nullopt (and
// *error) when the meet cannot be read.
std::optional<QList<HeightPlanRow>> loadHeightPlans(DataAccess &da, QString *error = nullptr);

// One heat's plan to store under its key.
struct StoredHeightPlan {
    QString key;    // "gID|eventID|roundID|sgID"
    QString plan;   // "" or heights joined by "|"
};
// Stores every plan in one transaction, each value bound; a key or a plan that is not what the
// window makes is refused before anything is written. On a failure no heat has changed and
// *error says why.
bool storeHeightPlans(DataAccess &da, const QList<StoredHeightPlan> &plans, QString *error);

// A vertical jump's attempts are marks per height of its heat's plan: a plan changed under them
// moves every mark to another height and the ranking with it. The plans that differ from what is
// stored, of heats (1 … n; the all-heats view's plan ranks nobody) holding rows with attempts,
// are guarded like those rows: refused while the heat or its round's all-heats view stands
// finished, asked naming the athletes otherwise (No the default).
enum class HeightPlansOutcome {
    Stored,   // every plan stored
    Declined, // the operator said no: nothing stored
    Refused,  // a finished heat's plan: nothing stored, the box said which
    Failed,   // nothing stored; *error says why
};
struct HeightPlansStore {
    HeightPlansOutcome outcome = HeightPlansOutcome::Stored;
    QStringList guarded; // the keys of the plans that asked or refused ("gID|eventID|roundID|sgID")
};
HeightPlansStore storeHeightPlansGuarded(DataAccess &da, const QList<StoredHeightPlan> &plans, QString *error);
// Whether a heat's plan may no longer change: its rows hold attempts and it (or its round's
// all-heats view) stands finished. The refusal's words, empty when it may change; nullopt (and
// *error) when the meet cannot be read.
std::optional<QString> heightPlanLocked(DataAccess &da, const QString &key, QString *error = nullptr);

// The request that sends one heat's plan to the web service ("s/ReNewCloudHi.asp", code 1).
inline constexpr int kCloudPlanCode = 1;
inline constexpr int kCloudPlanTimeoutMs = 30000;
QString cloudPlanScript();
// "<key>↑<plan>".
QString cloudPlanBody(const QString &key, const QString &plan);
