// The per-team entry limit of an event a group holds (tb_Event.eaLRS): how many athletes, or
// teams and members, one team may enter. The events-per-group window writes it cell by cell;
// the entry form and the entry workbooks read it as limits. Empty means the group's own
// limit applies (for a team event: one team per unit, entered without named athletes).
//  - men's or women's individual event: "n";
//  - men's or women's team event: "T-M", at most T teams of M members;
//  - mixed event: "total,men,women", each part possibly empty; total is "n" or "T-M", or "-"
//    when only the men's or women's part is given.
#pragma once
#include <QString>
#include <optional>

// A limit text read as numbers; nullopt where the text sets nothing.
struct EntryLimits {
    std::optional<int> teams;  // teams per unit ("T" of "T-M")
    std::optional<int> total;  // athletes (members per team) in all
    std::optional<int> men;    // men among them; an empty part equals the total
    std::optional<int> women;  // women among them; an empty part equals the total
    bool operator==(const EntryLimits &) const = default;

    // The part that limits one sex: the men's for "男", the women's for any other; 0 where
    // the text sets none.
    int sexPart(const QString &sex) const { return (sex == QStringLiteral("男") ? men : women).value_or(0); }
};

// The outcome of a team limit typed into a men's, women's or mixed-total cell, with the box
// the window shows for it (no box when message is empty).
struct TeamLimitVerdict {
    enum Kind {
        OneTeam,   // "0-0" or nothing: one team per unit, no named athletes; stands
        Unchanged, // the same limit as before; stands without a box
        NoTeams,   // T = 0: refused, the old text comes back
        NoMembers, // M = 0: refused, the old text comes back
        Confirm,   // stands when the box is answered OK
    };
    Kind kind = OneTeam;
    QString text; // the cell's text: "T-M" or ""
    int teams = 0;
    int members = 0;
    QString message;
    long style = 0;
    QString title;

    bool refused() const { return kind == NoTeams || kind == NoMembers; }
};

class EntryLimit {
public:
    // An individual limit cell (and a mixed men's or women's part): the number, "" for 0.
    static QString individualText(const QString &typed);
    // A team limit cell: "T-M" with both parts read as numbers (a missing part 0), "" for
    // "0-0".
    static QString teamText(const QString &typed);
    // The verdict on a team limit typed into a cell that held old; caption names the event
    // in the box ("男子 4×100米").
    static TeamLimitVerdict judgeTeam(const QString &typed, const QString &old, const QString &caption);
    // The box after a men's or women's part of a mixed team event whose total holds "T-M".
    static QString mixedTeamPartsMessage(const QString &total, const QString &men, const QString &women,
                                         const QString &caption);

    // An individual limit equal to the group's own limit for that sex needs no own limit:
    // the window shows sameAsGroupMessage() and empties the cell.
    static bool sameAsGroupLimit(const QString &text, const QString &groupLimit);
    static QString sameAsGroupMessage();

    // A mixed event's stored text from its three cells: an empty total beside a part becomes
    // "-"; no part at all gives "".
    static QString mixedText(const QString &total, const QString &men, const QString &women);
    // The total cell after a men's or women's part was typed: an empty total becomes "1-" and
    // the sum of the parts (left empty while the parts sum to nothing).
    static QString mixedTotalAfterPart(const QString &total, const QString &men, const QString &women);

    // The closing check of a team event's stored limit: empty, or one "-" between two parts,
    // and for a mixed event three "," parts after the "-".
    static bool teamLimitWellFormed(const QString &eaLRS, bool mixed);

    // The limits a stored text sets.
    static EntryLimits read(const QString &eaLRS);
};
