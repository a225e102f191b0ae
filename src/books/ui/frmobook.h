// The order-book window frmoBook (menu code 45, "秩序册生成"): the chapter list with its ticks,
// order and files, the paper, the table style, the bib-cloth digits, the layout panels of the
// rosters and the heats with their previews, then the build of the book. It also shows the award
// counts and exports the heats as a workbook. The chapters, the layout codes and the build live
// in books/orderbook.h; every choice reaches the meet at once, the order when the window closes
// or a book is built.
#pragma once
#include "books/orderbook.h"
#include "books/ui/bookswindows.h"

#include <QWidget>
#include <functional>
#include <memory>

class ComboPro;
class GridView;
class ProgramDocBridge;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;
class QToolButton;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmoBook(const BooksWindowContext &context);

class frmoBook : public QWidget {
    Q_OBJECT
public:
    enum ChapterColumn { ColBlank, ColName, ColSel, ColFile, ChapterColumns };

    frmoBook(AppContext &ctx, DataAccess &da, const BooksWindowContext &context, QWidget *parent = nullptr);
    ~frmoBook() override;

    // ---- The controls.
    QLabel *lbInfo() const { return m_lbInfo; }
    QWidget *fD() const { return m_fD; }
    GridView *fgBK() const { return m_fgBK; }
    QPushButton *cmdUp() const { return m_cmdUp; }
    QPushButton *cmdDown() const { return m_cmdDown; }
    // The "..." of the current chapter's file or layout cell.
    QToolButton *cmdChoice() const { return m_cmdChoice; }
    ComboPro *cbPaper() const { return m_cbPaper; }
    QCheckBox *chkTable() const { return m_chkTable; }
    QCheckBox *chkSubGroupTimes() const { return m_chkSubGroupTimes; }
    QCheckBox *chkUnUseHM() const { return m_chkUnUseHM; }
    QSpinBox *upUHM() const { return m_upUHM; }
    QLineEdit *txtH_HM() const;
    QLabel *lbEHM() const { return m_lbEHM; }
    QPushButton *cmdBook() const { return m_cmdBook; }
    QPushButton *cmdAwardCount() const { return m_cmdAwardCount; }
    QPushButton *cmdOutExcelFZ() const { return m_cmdOutExcelFZ; }
    QProgressBar *PB() const { return m_PB; }
    QToolButton *imgV() const { return m_imgV; }
    QTimer *tmLoad() const { return m_tmLoad; }

    QGroupBox *fraDBD() const { return m_fraDBD; }
    QRadioButton *optDBD(int index) const { return m_optDBD[index]; }
    QCheckBox *chkEPdbdA() const { return m_chkEPdbdA; }
    QComboBox *cbPhotos() const { return m_cbPhotos; }
    GridView *fgDBD() const { return m_fgDBD; }
    QPushButton *cmdDBD() const { return m_cmdDBD; }

    QGroupBox *fraFZ() const { return m_fraFZ; }
    QCheckBox *chkID() const { return m_chkID; }
    QCheckBox *chkName() const { return m_chkName; }
    QCheckBox *chkTeam() const { return m_chkTeam; }
    QCheckBox *chkEPfz() const { return m_chkEPfz; }
    QCheckBox *chkEPSuper() const { return m_chkEPSuper; }
    GridView *fgFZ() const { return m_fgFZ; }
    QPushButton *cmdFZ() const { return m_cmdFZ; }

    QFrame *fAwardCount() const { return m_fAwardCount; }
    GridView *fgTJ() const { return m_fgTJ; }

    // ---- What the window holds.
    const QList<BookChapter> &chapters() const { return m_chapters; }
    bool building() const { return m_building; }
    // The layouts the panels show.
    RosterLayout rosterLayout() const;
    BookHeatLayout heatLayout() const;

    // The layout check 500 ms after opening (tmLoad): the rosters, then the heats when the
    // rosters did not have to ask.
    void CheckLayoutsAtStart();
    // The "..." of the chapter on grid row r: a layout panel or the file picker.
    void chooseForRow(int r);
    // Moves the current chapter one place up (-1) or down (+1).
    void moveCurrent(int step);
    // The build command and the two other buttons.
    void CreateBook();
    void ShowAwardCount();
    void ExportHeatWorkbook();
    // Copies the summary line to the clipboard and says so.
    void CopySummary();

    // Asks for a Word file of a file chapter (the program's file picker; tests answer instead).
    std::function<QString(const QString &initialFolder)> pickChapterFile;
    // Told after each step of a build has been shown (tests close the window there).
    std::function<void(int percent, const QString &chapter)> onBuildProgress;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildLayout();
    QWidget *buildOptions();
    void buildRosterPanel();
    void buildHeatPanel();
    void buildAwardPanel();
    void LoadChapters(int currentRow);
    void fitChapterGrid();
    void showChapterRow(int r);
    void SetUpDownStates();
    void placeChoiceButton();
    void chapterTicked(int row, int col, bool *cancel);
    void LoadPaper();
    void LoadSummary();
    void LoadBibDigits();
    void bibDigitsChanged();
    void setRosterPanel(const RosterLayout &layout);
    void setHeatPanel(const BookHeatLayout &layout);
    void openRosterPanel(int r);
    void openHeatPanel(int r);
    void closePanel(QGroupBox *panel);
    void confirmRoster();
    void confirmHeats();
    void heatRowOptionCleared(QCheckBox *box);
    void ShowRosterPreview();
    void ShowHeatPreview();
    void CountAwardsIntoGrid();
    void pickChapterFileFor(int r);
    int rowOfChapter(const QString &chName) const;
    // Shows why a change did not reach the meet.
    void reportFailure(const QString &what, const QString &error);
    DocBridge &bridge();

    AppContext &m_ctx;
    DataAccess &m_da;
    BooksWindowContext m_context;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
    QList<BookChapter> m_chapters;
    bool m_loading = false;
    bool m_building = false;
    bool m_medals = true;

    QLabel *m_lbInfo = nullptr;
    QWidget *m_fD = nullptr;
    GridView *m_fgBK = nullptr;
    QPushButton *m_cmdUp = nullptr;
    QPushButton *m_cmdDown = nullptr;
    QToolButton *m_cmdChoice = nullptr;
    ComboPro *m_cbPaper = nullptr;
    QCheckBox *m_chkTable = nullptr;
    QCheckBox *m_chkSubGroupTimes = nullptr;
    QCheckBox *m_chkUnUseHM = nullptr;
    QSpinBox *m_upUHM = nullptr;
    QLabel *m_lbEHM = nullptr;
    QLabel *m_lbEHM2 = nullptr;
    QPushButton *m_cmdBook = nullptr;
    QPushButton *m_cmdAwardCount = nullptr;
    QPushButton *m_cmdOutExcelFZ = nullptr;
    QProgressBar *m_PB = nullptr;
    QToolButton *m_imgV = nullptr;
    QTimer *m_tmLoad = nullptr;

    QGroupBox *m_fraDBD = nullptr;
    QRadioButton *m_optDBD[RosterLayout::Count] = {};
    QCheckBox *m_chkEPdbdA = nullptr;
    QComboBox *m_cbPhotos = nullptr;
    GridView *m_fgDBD = nullptr;
    QPushButton *m_cmdDBD = nullptr;

    QGroupBox *m_fraFZ = nullptr;
    QCheckBox *m_chkID = nullptr;
    QCheckBox *m_chkName = nullptr;
    QCheckBox *m_chkTeam = nullptr;
    QCheckBox *m_chkEPfz = nullptr;
    QCheckBox *m_chkEPSuper = nullptr;
    GridView *m_fgFZ = nullptr;
    QPushButton *m_cmdFZ = nullptr;

    QFrame *m_fAwardCount = nullptr;
    GridView *m_fgTJ = nullptr;
};
