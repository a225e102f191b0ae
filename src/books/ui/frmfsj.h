// The sportsmanship award and best-coach selection window frmFSJ (menu code 82): the units with
// their award tick and the number of their athletes chosen, the athletes of the current unit,
// and the coaches of the main groups' units. Every tick reaches the meet at once; closing writes
// the chosen coaches again in their list order. The choices and their storage live in
// FairPlayAwards (books/fairplayawards.h); the results book prints them (books/awardchapters.h).
#pragma once
#include "books/fairplayawards.h"

#include <QWidget>

class GridView;
class QLabel;
class WindowServices;
struct AppContext;
struct BooksWindowContext;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmFSJ(const BooksWindowContext &context);

class frmFSJ : public QWidget {
    Q_OBJECT
public:
    enum TeamColumn { TeamGroup, TeamName, TeamTick, TeamCount, TeamColumns };
    enum AthColumn { AthSex, AthName, AthTick, AthColumns };
    enum CoachColumn { CoachGroup, CoachTeam, CoachName, CoachTick, CoachColumns };

    frmFSJ(const AppContext &ctx, DataAccess &da, WindowServices *services = nullptr, QWidget *parent = nullptr);
    ~frmFSJ() override;

    GridView *fgTeam() const { return m_fgTeam; }
    GridView *fgAth() const { return m_fgAth; }
    GridView *fgCoach() const { return m_fgCoach; }
    // The current unit's group and name, over its athletes.
    QLabel *lbTeam() const { return m_lbTeam; }
    // "已评 n 队，m 名运动员" and "已评 k 名教练".
    QLabel *lbCount() const { return m_lbCount; }
    QLabel *lbCoachCount() const { return m_lbCoachCount; }

    int teamsAwarded() const { return m_teamsAwarded; }
    int athletesAwarded() const { return m_athletesAwarded; }
    int coachesChosen() const { return m_coachesChosen; }

    // Lists the athletes of the unit on row r of the unit list.
    void LoadAthletes(int r);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void LoadCoaches();
    void LoadTeams();
    void teamTicked(int row, int col, bool *cancel);
    void athleteTicked(int row, int col, bool *cancel);
    void coachTicked(int row, int col, bool *cancel);
    void showCounts();
    // Shows why a change did not reach the meet; the tick stays as stored.
    void reportFailure(const QString &error);

    FairPlayAwards m_awards;
    WindowServices *m_services;
    QList<CoachChoice> m_coaches;
    int m_teamsAwarded = 0;
    int m_athletesAwarded = 0;
    int m_coachesChosen = 0;
    bool m_loading = false;

    GridView *m_fgTeam = nullptr;
    GridView *m_fgAth = nullptr;
    GridView *m_fgCoach = nullptr;
    QLabel *m_lbTeam = nullptr;
    QLabel *m_lbCount = nullptr;
    QLabel *m_lbCoachCount = nullptr;
};
