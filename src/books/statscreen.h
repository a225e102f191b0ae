// What the statistics window shows on each of its eight tabs (which selectors, how wide, the
// table's code) and the names and titles its printouts carry. Plain values, so that the
// window stays a mapping from these to its widgets and the rules are tested without a screen.
#pragma once
#include <QString>
#include <QStringList>

// The tabs, in the order the window shows them.
enum class StatTab { Totals, Medals, Records, Grades, Placings, Heats, Team, Athlete };
inline constexpr int StatTabCount = 8;

// "总分榜", "奖牌榜", …, "运动员".
QStringList statTabCaptions();

// What a tab shows besides the grid.
struct StatTabLayout {
    QString code;            // the table's code: "ZF", "JP", "JL", "DJ", "EM", "EC", "TC", "AC"
    bool groupShown = false; // the group selector
    bool sexShown = false;   // the options 团体 / 男子 / 女子
    int cpAWidth = 0;        // twips of the result lists' first selector; 0: not on this tab
    int cpBWidth = 0;        // twips of the second; 0: not on this tab
};
StatTabLayout statTabLayout(StatTab tab);

// Places the event placings show on the screen, and on paper (the rest do not fit a page).
inline constexpr int StatScreenPlaces = 32;
inline constexpr int StatPrintedPlaces = 12;

// What the printout of the table on show is called.
struct StatPrintTitle {
    bool designed = false;   // false: the table has no printout
    QString shortName;       // the print job's name and the running header
    QString title;           // over the first page
};

// The choices on show when printing: the group selector's text, the sex option's caption
// ("团体", "男子", "女子") and the texts of the result lists' selectors.
struct StatPrintChoice {
    QString group;
    QString sexCaption;
    QString cpA;
    QString cpB;
};
StatPrintTitle statPrintTitle(const QString &tabCode, const StatPrintChoice &choice);

// The athlete's name in an item of the athlete selector: the text less its last character
// (the sex), trimmed; a text of one character stands as it is.
QString statAthleteName(const QString &itemText);
