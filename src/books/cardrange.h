// Which athletes get cards: the main groups, the teams of one, and how many athletes a choice
// covers (the main group with all its sub-groups, one team or all of them). The card design
// window lists and counts through this; the card files of a team are written for the team ids
// it gives, so that a team of one main group takes its namesakes in the sub-groups along.
#pragma once
#include <QList>
#include <QString>
#include <optional>

class DataAccess;
class SqlBinds;

struct CardRangeItem {
    int id = 0;
    QString name;
    bool operator==(const CardRangeItem &) const = default;
};

class CardRange {
public:
    explicit CardRange(DataAccess &da) : m_da(da) {}

    // The main groups (gID > 0 and its own GgID), by gID.
    std::optional<QList<CardRangeItem>> mainGroups();
    // The teams of a group, by tID.
    std::optional<QList<CardRangeItem>> teams(int gID);
    // The groups of a main group's family (the main group first), by gID.
    std::optional<QList<int>> subGroups(int mainGroup);
    // The ids of one team (tID of the main group) in every group of the family: the same team
    // number under each group. Empty for teamId -1 (every team).
    static QList<int> familyTeamIds(const QList<int> &groups, int teamId);
    // The athletes (a bib above 0 or a name) of the family, of one team or of all (-1).
    std::optional<qint64> athleteCount(int mainGroup, int teamId);

    QString error() const { return m_error; }

private:
    // Rows of an id and a name.
    std::optional<QList<CardRangeItem>> items(const QString &sql, const SqlBinds &binds);

    DataAccess &m_da;
    QString m_error;
};
