// The base-score window frmJCF: every team of every group with its three base scores, edited
// in the grid and stored when the window closes. Reading and storing live in BaseScores.
#pragma once
#include <QWidget>

class DataAccess;
class GridView;
class QLabel;
class WindowServices;
struct SetupWindowContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmJCF(const SetupWindowContext &context);

class frmJCF : public QWidget {
    Q_OBJECT
public:
    // Grid columns.
    enum Column { ColGroup, ColTeam, ColTotal, ColMen, ColWomen, ColTID, ColumnCount };

    explicit frmJCF(DataAccess &da, WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmJCF() override;

    GridView *fgT() const { return m_fgT; }
    QLabel *lb() const { return m_lb; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void LoadBaseScores();
    void SaveBaseScores();

    DataAccess &m_da;
    WindowServices *m_services;
    GridView *m_fgT = nullptr;
    QLabel *m_lb = nullptr;
};
