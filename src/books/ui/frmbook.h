// The results book window frmBook (menu code 83): the chapter list with its order and ticks,
// whether team totals include base scores, the paper, and the announcements of a chosen day at
// the end of the book; its button makes the book (books/resultsbook.h). The statistics pass the
// tables show runs at the first book made while the window is open and again only when the
// base-score choice changed.
#pragma once
#include "books/resultsbookchoices.h"
#include "books/ui/bookswindows.h"

#include <QWidget>
#include <memory>

class BooksHookTools;
class ComboPro;
class GridView;
class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QToolButton;
class QPushButton;
class StatsEngine;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmBook(const BooksWindowContext &context);

class frmBook : public QWidget {
    Q_OBJECT
public:
    enum Column { ColMarker, ColName, ColInclude, Columns };

    frmBook(const BooksWindowContext &context, DataAccess &da, QWidget *parent = nullptr);
    ~frmBook() override;

    GridView *fgBK() const { return m_fgBK; }
    QPushButton *cmdUp() const { return m_cmdUp; }
    QPushButton *cmdDown() const { return m_cmdDown; }
    QCheckBox *chkJCF() const { return m_chkJCF; }
    ComboPro *cbPaper() const { return m_cbPaper; }
    QPushButton *cmdXML2DOCX() const { return m_cmdXML2DOCX; }
    QGroupBox *frR() const { return m_frR; }
    QCheckBox *chkResult() const { return m_chkResult; }
    ComboPro *cpRQ() const { return m_cpRQ; }
    QLabel *lb() const { return m_lb; }
    QProgressBar *PB() const { return m_PB; }
    QProgressBar *PB1() const { return m_PB1; }
    QToolButton *imgWordResult() const { return m_imgWordResult; }
    QToolButton *imgExcelResult() const { return m_imgExcelResult; }
    QPushButton *cmdPerScore() const { return m_cmdPerScore; }

    // The chosen day's announcements as a Word file, its results as a workbook; the individual
    // ranking of place points as a workbook. True when the document was made.
    bool exportDayWord();
    bool exportDayExcel();
    bool exportPersonalScores();

    // The chapters as the list shows them, top to bottom.
    QList<ResultsBookChapter> shownChapters() const;
    // Moves the current chapter one place up (-1) or down (+1).
    void moveChapter(int step);
    // The build button: the refusals, the statistics pass when due, the book. True when a
    // document was made.
    bool buildBook();
    // Statistics passes run since the window opened.
    int statisticsRuns() const { return m_statRuns; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildLayout();
    void loadChapters();
    void loadDays();
    void followRow(int row);
    void reportError(const QString &what, const QString &why);
    QList<int> chosenDayUnits() const;

    BooksWindowContext m_books;
    DataAccess &m_da;
    std::unique_ptr<BooksHookTools> m_tools;
    std::unique_ptr<StatsEngine> m_engine;
    bool m_engineBase = false;
    bool m_hasBase = false;
    int m_statRuns = 0;
    int m_markedRow = -1;
    QList<ResultsBookDay> m_days;

    GridView *m_fgBK = nullptr;
    QPushButton *m_cmdUp = nullptr;
    QPushButton *m_cmdDown = nullptr;
    QCheckBox *m_chkJCF = nullptr;
    ComboPro *m_cbPaper = nullptr;
    QPushButton *m_cmdXML2DOCX = nullptr;
    QGroupBox *m_frR = nullptr;
    QCheckBox *m_chkResult = nullptr;
    ComboPro *m_cpRQ = nullptr;
    QLabel *m_lb = nullptr;
    QProgressBar *m_PB = nullptr;
    QProgressBar *m_PB1 = nullptr;
    QToolButton *m_imgWordResult = nullptr;
    QToolButton *m_imgExcelResult = nullptr;
    QPushButton *m_cmdPerScore = nullptr;
};
