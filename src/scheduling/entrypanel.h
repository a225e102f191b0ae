// The entry panel beside the heats (frA of the heat window frmFZ), without a screen: the
// candidates of the round shown (the athletes of one unit across its group family, or every
// relay team of the group), which of them are in the round, the panel's two column layouts,
// the limits the later entry changes check, and the key rules of its grid. The window fills
// its grid from these and keeps it in step with the heat grid.
#pragma once
#include "meetdb/rules/roundkey.h"

#include <QList>
#include <QString>
#include <optional>

class DataAccess;

// The event limits of tb_Event.eaLRS as the panel reads them: "T-" at the start (one digit
// and a dash) gives the teams a unit may enter (else 1); after it come total, men and women,
// separated by commas. 0 is no limit: an empty or missing part sets none (it does not take
// the total's value).
struct PanelEventLimits {
    int teams = 1;
    int total = 0;
    int men = 0;
    int women = 0;
    bool any() const { return total > 0 || men > 0 || women > 0; }
};
PanelEventLimits readPanelEventLimits(const QString &eaLRS);

// A group of the round's group family with the limits of tb_Group.
struct PanelGroup {
    int gID = 0;
    int GgID = 0;
    QString gName;
    int LRS0 = 0, eLRS0 = 0, aLES0 = 0;
    int LRS1 = 0, eLRS1 = 0, aLES1 = 0;
    int LRS = 0;
    int qndxN = 0;
};

// The filter of a unit over the group family: "(A.tID=1001 or A.tID=2001)", one term per
// group, built from numbers only.
QString panelTeamFilter(const QList<int> &familyGIDs, int teamNumber);
// The condition on the athletes' sex for the round's sex word ("男", "女", else both).
QString panelSexCondition(const QString &sexWord);

// An item of the unit list cpTeam.
struct PanelTeam {
    QString tName;
    int number = 0;  // tID mod 1000, the same in every group of the family
    QString filter;  // panelTeamFilter of the number
};

// A candidate row of the grid fgA. For an athlete: its group row, sex, bib number text and
// name; for a relay team: the unit, its team letter and the placeholder athlete of its entry
// (0 when the team has not entered).
struct PanelRow {
    QString groupName; // column 1
    int tID = 0;       // column 1's data
    QString sex;       // column 2
    QString idText;    // column 3: the bib number text, or the unit's name
    qint64 athID = 0;  // column 3's data
    QString name;      // column 4: the name as stored, or the team letter
    bool test = false;    // column 5: the name (letter) ends in "◆"
    bool special = false; // column 6: it ends in "★"
    bool inRound = false; // bold: the candidate has a start-list row in the round
};

// A relay team's placeholder athlete (athID below 0) and its entry, as later changes need them.
struct PlaceholderAthlete {
    qint64 athID = 0;
    int tID = 0;
    QString sex;
    QString name;
    QString eTeam;
};
struct PlaceholderEntry {
    qint64 athID = 0;
    int gID = 0;
    int eventID = 0;
    QString eTeam;
};

// Column headers, widths in twips (0 hides) and the frame's width of one layout of fgA.
struct PanelColumn {
    QString header;
    int width = 0;
};
inline constexpr int PanelColumnCount = 7;
struct PanelLayout {
    QList<PanelColumn> cols; // PanelColumnCount
    // 345 twips beside the columns, at least 2895.
    int frameWidth() const;
};
// The layout for a relay (teamEvent, with the teams per unit) or for athletes (with or without
// bib numbers, the sex column for a mixed round, the group column when the family has several
// groups); the special-recruit column only where the meet takes such entrants.
PanelLayout panelLayout(bool teamEvent, int teams, bool bibNumbers, bool mixedRound, bool severalGroups,
                        bool specialRecruits);

// Everything the panel reads when it is built for a round.
struct EntryPanelSetup {
    RoundKey round;
    bool teamEvent = false;
    QString sexWord;         // "男", "女" or "混"
    QString sexCondition;    // panelSexCondition
    PanelEventLimits limits; // of the round's tb_Event row
    bool outsideLimits = false; // tb_Event.re is 1: outside every per-athlete limit
    PanelGroup group;        // the round's group
    QList<PanelGroup> family; // the round's group and its sub-groups, by gID
    qint64 nextBib = 1;      // the highest bib (athID below 1000000) + 1
    QList<PanelTeam> teams;  // athletes: the units of the round's group
    QList<PanelRow> rows;    // relays: one row per team (and letter)
    QList<PlaceholderAthlete> placeholders; // relays: the group's placeholders of the round's sex
    QList<PlaceholderEntry> placeholderEntries; // relays: the event's placeholder entries
    // The group name a new row takes: the round's group when the family has only it.
    QString defaultGroupName() const { return family.size() == 1 ? family.first().gName : QString(); }
    PanelLayout layout(int bibDigits, bool specialRecruits) const;
};

// Reads the panel of a round; nullopt (and *error) when the meet cannot be read.
std::optional<EntryPanelSetup> readEntryPanel(DataAccess &da, const RoundKey &round, bool teamEvent,
                                              const QString &sexWord, QString *error = nullptr);
// The athletes of one unit (its filter) of the round's sex, by group row, sex and id, each
// marked when it is in the round. Placeholder athletes are never listed.
std::optional<QList<PanelRow>> readUnitCandidates(DataAccess &da, const EntryPanelSetup &panel, const PanelTeam &team,
                                                  int bibDigits, QString *error = nullptr);

// The team letter of the n-th team of a unit (from 1): "A队", "B队", ...; "" when a unit enters
// one team.
QString panelTeamLetter(int n, int teams);
// A letter or name without its mark ("◆" or "★") at the end.
QString withoutEntryMark(const QString &text);

// Keys of the panel's grid (the codes of typed characters; 8 backspace, 13 Enter, 27 Esc,
// 22 Ctrl+V).
// The number column takes digits, backspace, Enter and Esc only.
bool panelNumberKeyPasses(int key);
// The name column holds at most this many bytes of code page 936 (the width of tb_Ath.name).
inline constexpr int PanelNameBytes = 26;
enum class PanelNameKey {
    Take,         // the key goes into the editor
    Drop,         // the text would grow too long: the key is dropped without a word
    RefusePaste,  // a paste would make it too long: dropped, and the user is told
};
// A key typed into the name cell's editor holding editorText, of which selected is marked:
// the text that would result (the typed character or the pasted clipboard text in place of
// the selection) may take at most PanelNameBytes bytes.
PanelNameKey panelNameKey(int key, const QString &editorText, const QString &selected, const QString &clipboard);
inline const QString PanelPasteTooLong = QStringLiteral("粘贴的内容太长，软件不能接收！");

// The instruction videos of the in-meet menu muSZXG: its items from 0 ("选择视频：", a
// separator, two videos, a separator, two videos), and the video of an item ("" for none).
QStringList panelVideoMenu();
QString panelVideoName(int item);
// The box when a video's file is missing: path is the file without ".mp4".
QString panelMissingVideoText(const QString &path);

// ---- The heat grid's selection ------------------------------------------------------------

// Whether a cell's text belongs to the team (ends with a line break and the team name).
bool heatCellOfTeam(const QString &cellText, const QString &team);
// Brings a cell into view along one axis: the first visible index, the cell's index, the
// cell's start and size from the grid's edge and the grid's size (pixels). The new first
// index: the cell itself when it lies before the view or wholly beyond it, the next one when
// 60 % of the cell reaches past the grid's end, else unchanged.
int heatCellViewStart(int firstVisible, int index, int cellStart, int cellSize, int viewSize, bool visible);
