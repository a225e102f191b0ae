// The pane of an admission rule and its place points: N1, N5, N2 and N3 as one sentence of
// labels (lbN), each with its spinner (upMC), and the points of the places in the grid fgMC.
// The groups window shows a group's rule in it; the regulations window and an event's own rule
// show theirs. The numbers and their links live in RuleNumbers; the pane only shows them and
// says what changed, and its owner stores the rule.
#pragma once
#include "meetdb/rules/rulenumbers.h"

#include <QWidget>

class GridView;
class QLabel;
class QToolButton;

// The two arrows of a spinner without a box of its own: the number it steps stands in the label
// beside it.
class UpDownArrows : public QWidget {
    Q_OBJECT
public:
    explicit UpDownArrows(QWidget *parent = nullptr);
    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

signals:
    void stepped(int delta);

private:
    QToolButton *m_up;
    QToolButton *m_down;
};

class RulePointsPane : public QWidget {
    Q_OBJECT
public:
    explicit RulePointsPane(N2Overflow overflow, QWidget *parent = nullptr);

    // Shows a stored rule; nothing is reported as changed.
    void load(const AdmissionRule &rule);
    // Shows nothing: no numbers, no points.
    void clear();
    const AdmissionRule &rule() const { return m_numbers.rule(); }
    const RuleNumbers &numbers() const { return m_numbers; }
    // True while a stored rule is being shown.
    bool loading() const { return m_loading; }

    // A number changed as its spinner moves it (k = 1, 5, 2, 3); runs the links and reports.
    void setNumber(int k, int value);

    // The points grid takes edits only while enabled (not on a window's new-group row).
    void setPointsEnabled(bool enabled);
    // How the box of a refused points edit and the sentence are worded.
    void setPointsWording(PointsWording wording);
    // The words the sentence opens with: "各单项录取前" for a group, "录取前" for one event.
    void setLeadWords(const QString &words);

    QLabel *lbN(int k) const;
    UpDownArrows *upMC(int k) const;
    GridView *fgMC() const { return m_fgMC; }

signals:
    // Number k changed (and with N1 the points): store the rule, and the points when asked.
    void ruleChanged(int k, bool pointsChanged);
    // A place's points were edited: store the points.
    void pointsChanged();

private:
    static RuleNumber numberOf(int k);
    void showNumbers();
    void showPoints();
    void showSentence();
    void keyPressEdit(int row, int col, int *key);
    void validateEdit(int row, int col, bool *cancel);
    void afterEdit(int row, int col);

    RuleNumbers m_numbers;
    bool m_loading = false;
    PointsWording m_wording = PointsWording::Scoring;
    QString m_editStartText;
    QLabel *m_lead = nullptr;
    QLabel *m_lbN[4] = {};
    QLabel *m_after[4] = {};
    QLabel *m_tail = nullptr;
    UpDownArrows *m_upMC[4] = {};
    GridView *m_fgMC = nullptr;
};
