// The record frame of the groups window: which record categories the current group may break,
// one check per category in fgZJ. Ticking lets the group break it; unticking, when results of
// the group already carry the category's mark, asks first and then clears those marks with
// the permission in one step.
#pragma once
#include "setup/records.h"

#include <QWidget>

class DataAccess;
class GridView;
class QLabel;

class GroupRecordsPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int TitleRow = 0;
    static constexpr int BreakRow = 1;
    static constexpr int ReIDRow = 2;

    // Reads the categories into the grid's columns; without any, the label stands instead.
    explicit GroupRecordsPane(DataAccess &da, QWidget *parent = nullptr);

    // Shows group gID (0: the new-group row: nothing ticked, nothing to tick).
    void LoadGroupRecords(int gID, const QString &groupName);

    GridView *fgZJ() const { return m_fgZJ; }
    QLabel *lb() const { return m_lb; }
    bool hasCategories() const { return m_categoryCount > 0; }
    // Result entry's keeping of the standings: marks cleared while record breakers score double
    // score the group's rounds again, asking first for finished ones; unset: the marks alone.
    void setStandingsChanger(StandingsChanger changer) { m_changeStandings = std::move(changer); }

private:
    void validateEdit(int row, int col, bool *cancel);

    DataAccess &m_da;
    RecordStore m_store;
    StandingsChanger m_changeStandings;
    GridView *m_fgZJ = nullptr;
    QLabel *m_lb = nullptr;
    int m_categoryCount = 0;
    int m_gID = 0;
    QString m_groupName;
};
