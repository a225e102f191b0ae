// The event catalogue (tb_evID) as the catalogue window shows it: one entry per event number
// of a kind (track, field, combined) with the shared definition of its sex variants and one
// "offered" flag per variant. Plain logic on the meet database; the window only shows it.
#pragma once
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <array>

class DataAccess;

// A kind of catalogue event: its kind text, the first event number and how many it may hold.
struct EventKind {
    QString kindText;     // "径赛", "田赛", "全能"
    int base = 0;
    int limit = 0;
    int firstSexDigit = 1; // 1 (men), 2 (women), 3 (mixed); 4/5/6 for combined events

    bool isCombined() const { return firstSexDigit == 4; }
    bool operator==(const EventKind &other) const = default;

    static EventKind track();
    static EventKind field();
    static EventKind combined();

    // The event number a grid row stands for (data rows begin at row 2), and back.
    int numberOfRow(int row) const { return base + row - 2; }
    int rowOfNumber(int number) const { return number - base + 2; }
    // The catalogue evID of a sex variant (0 men, 1 women, 2 mixed) of an event number.
    int evID(int number, int sexIndex) const { return (firstSexDigit + sexIndex) * 100 + number; }
    // The where-clause that selects every sex variant of an event number (numbers only).
    QString eventFilter(int number) const;
};

// One catalogue event: the definition of the first row found for its number.
struct CatalogueEvent {
    int number = 0;
    QString name;
    QString RF;
    QString MpG;
    QString NpG;
    QString rounds;
    QString remark;      // as stored: "," separates the lines the grid shows
    bool standard = false;
    bool team = false;
    bool reversed = false;
    int RpT = 0;
    std::array<bool, 3> offered{false, false, false};  // men, women, mixed

    bool anyOffered() const { return offered[0] || offered[1] || offered[2]; }
    // The members-per-team text of the grid: empty unless a team event with members set.
    QString membersText() const { return team && RpT != 0 ? QString::number(RpT) : QString(); }
};

// A result format of the drop-down: the mask stored, the example shown beside it.
struct ResultFormatChoice {
    QString mask;
    QString example;
};

// A round scheme of the drop-down: item data (-1 final only, 0 heats and final, -2 the
// separator, else the rdGID of a round rule), its text and the rule's remark.
struct RoundSchemeChoice {
    int data = 0;
    QString text;
    QString remark;
};

namespace EventCatalogue {

// Stored remarks that are Null become "" (the grid and the edits compare texts).
void fillEmptyRemarks(DataAccess &da);

// The events of a kind in number order, the first row found per number winning. Writes back
// the defaults of empty columns (MpG 100, rounds "决赛", BZ 0) for the numbers it shows.
QList<CatalogueEvent> LoadEventList(DataAccess &da, const EventKind &kind);

// The evIDs offered to some group (tb_JBevent.sel = 1 or tb_Event.sel = 1).
QSet<int> eventsInUse(DataAccess &da);

// Whether a loaded event shows under the view "选用" (only offered events) or "全部".
inline bool isShown(const CatalogueEvent &event, bool onlyOffered)
{
    return !onlyOffered || event.anyOffered();
}

QList<ResultFormatChoice> resultFormats(const EventKind &kind);
// The fixed schemes, the separator, then the round rules that are not for field events.
QList<RoundSchemeChoice> roundSchemes(DataAccess &da, const EventKind &kind);

// The view setting "项目定义"/"AllEV": true = only offered events ("1"), false = all ("0").
bool readOnlyOffered(DataAccess &da);
bool writeOnlyOffered(DataAccess &da, bool onlyOffered);

// Whether typing ch into an edit holding text (selected replaced) keeps it within maxBytes
// in code page 936. Backspace and Enter always pass.
bool typedFits(const QString &text, const QString &selected, QChar ch, int maxBytes);
inline constexpr int kNameEditBytes = 16;
inline constexpr int kRemarkEditBytes = 12;

// The limit of a kind's events on the add line. An allowed start of a name edit arms the
// message; a refused start shows it only when armed, and disarms it, so the automatic edit
// start on the add line refuses silently until the user has edited some name.
class AddLimitGate {
public:
    enum class Start { Allowed, RefusedSilently, RefusedWithMessage };
    Start beginNameEdit(const EventKind &kind, int eventCount, bool onAddLine);
    static QString message(const EventKind &kind);

private:
    bool m_armed = false;
};

} // namespace EventCatalogue
