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

private:
    void validateEdit(int row, int col, bool *cancel);

    RecordStore m_store;
    GridView *m_fgZJ = nullptr;
    QLabel *m_lb = nullptr;
    int m_categoryCount = 0;
    int m_gID = 0;
    QString m_groupName;
};
