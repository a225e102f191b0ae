// The entry panel frame frA beside the heat grid of the heat window: the unit list cpTeam, the
// candidate grid fgA, the four action buttons and the in-meet video menu. It only shows what
// the heat window gives it (scheduling/entrypanel.h reads it); the window keeps it in step
// with the heat grid.
#pragma once
#include "scheduling/entrypanel.h"

#include <QFrame>

class ComboPro;
class GridView;
class QMenu;
class QPushButton;

class EntryPanelFrame : public QFrame {
    Q_OBJECT
public:
    explicit EntryPanelFrame(QWidget *parent = nullptr);

    ComboPro *cpTeam() const { return m_cpTeam; }
    GridView *fgA() const { return m_fgA; }
    QPushButton *cmdAddRes() const { return m_cmdAddRes; }
    QPushButton *cmdCancelRes() const { return m_cmdCancelRes; }
    QPushButton *cmdAddAth() const { return m_cmdAddAth; }
    QPushButton *cmdDelAth() const { return m_cmdDelAth; }
    // The in-meet video menu; its items are panelVideoMenu()'s, each action's data its index.
    QMenu *muSZXG() const { return m_muSZXG; }

    // The grid's headers and widths; each column keeps its width in its column data. The
    // frame takes the layout's width.
    void applyLayout(const PanelLayout &layout);
    // The grid cut to its header, then one row per candidate: bold where it is in the round,
    // the marker column red, and for athletes columns 1 to 3 in the fixed-cell colour.
    void showRows(const QList<PanelRow> &rows, bool teamEvent);
    // The marker row (column 0's column data), 0 for none.
    int markerRow() const;
    void setMarkerRow(int row);

private:
    // Shown columns grow to their widest text (never below their design width) and the frame
    // takes their width.
    void fitColumns();

signals:
    // An item of the video menu was chosen.
    void videoChosen(int item);

private:
    PanelLayout m_layout;
    ComboPro *m_cpTeam = nullptr;
    GridView *m_fgA = nullptr;
    QPushButton *m_cmdAddRes = nullptr;
    QPushButton *m_cmdCancelRes = nullptr;
    QPushButton *m_cmdAddAth = nullptr;
    QPushButton *m_cmdDelAth = nullptr;
    QMenu *m_muSZXG = nullptr;
};
