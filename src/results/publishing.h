// Publishing a heat's results to the meet's web service ("成绩 微信发布"): the texts of the
// request (its extra account field `upa` and its body), the texts the window shows about the
// outcome, and the publishing state of each heat while result entry is open, which finishing
// reads. The result entry window sends the request through its own HTTP client.
#pragma once
#include "meetdb/rules/roundkey.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataAccess;

// The request that carries a heat's results ("s/App_UpInfo.asp", code 2, 180 s).
inline constexpr int kResultsUploadCode = 2;
inline constexpr int kResultsUploadTimeoutMs = 180000;
QString resultsUploadScript();

// What decides the extra fields of a view.
struct PublishView {
    RoundKey round;
    int sgID = 1;            // 100: all heats
    int gN = 1;              // heats of the round (1 in the combined-event list)
    bool pointsShown = false; // the view carries place points (its points column is shown)

    bool allHeats() const { return sgID == 100; }
    bool singleHeat() const { return gN == 1; }
};
// The extra fields after the thirteen of every row, in the order the service reads them:
// ",score", ",isQq", ",point", ",mpos" as the round and the view ask.
QString publishExtraFields(const PublishView &view);

// One result row as the service receives it: the thirteen fields and every extra one.
struct PublishRow {
    QString sgID, LO, athID, tID, name, eTeam, tName, result;
    qint64 pos = 0;
    QString isDJ, isJL, remark, Aff;
    QString score, isQq, point;
    qint64 mpos = 0;
};
// The rows of the heat shown, or of every heat for the all-heats view, by heat and lane; nullopt
// (and *error) when they cannot be read.
std::optional<QList<PublishRow>> readPublishRows(DataAccess &da, const RoundKey &round, int sgID,
                                                 QString *error = nullptr);
// One record per row, fields joined by "↑" and each record ended by "↓"; a place of 0 goes as
// 8000; then the no-show hand-over (DNC_Ret) as it stands.
QString publishBody(const QList<PublishRow> &rows, const QString &extraFields, const QString &DNC_Ret);
// gID↓eventID↓roundID↓sgID↓heats↓sex↓extra fields.
QString publishUpa(const PublishView &view, const QString &sex);
// The sex of the round from its list text: "男" for " 男子 ", "女" for " 女子 "; else from the
// event's digit, "混" for a mixed event.
QString publishSex(const QString &roundText, int eventID);

// The main group of a group: itself when its GgID is its own id, else its GgID; 0 when the
// group has none (or cannot be read).
int readMainGroup(DataAccess &da, int gID);

// ---- What the window shows ----------------------------------------------------------------

// The line that says what comes after publishing: the next heat by itself, or the finish
// button to press; "" when the window lists finished heats.
QString publishHint(bool finishedList, bool autoFinish, const QString &finishCaption);
// The box after the team totals were published with the results (or failed).
QString publishTotalsText(bool totalsPublished, const QString &groupName, const QString &hint);
// The box of a failed upload.
QString publishFailureText(const QString &msg);

// ---- The publishing state of each heat ------------------------------------------------------

enum class PublishState { NotSent, Sent, Accepted };

// Kept per heat (round key and heat) for as long as result entry is open: an upload accepted
// for one heat says nothing of another.
class HeatPublishing {
public:
    static qint64 heatKey(const RoundKey &round, int sgID) { return round.gerID() * 1000 + sgID; }
    PublishState state(const RoundKey &round, int sgID) const;
    void sent(const RoundKey &round, int sgID);
    void accepted(const RoundKey &round, int sgID);
    void clear(const RoundKey &round, int sgID);

private:
    QHash<qint64, PublishState> m_states;
};
