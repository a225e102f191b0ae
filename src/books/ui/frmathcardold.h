// The athlete card design window frmAthCardOld (menu code 36): the card drawn at true scale
// (CardCanvas) with its table, photo box, labels and pictures, a panel for the look of the
// chosen text, the table's options, the paper and its margins, the athletes to make cards for,
// and the printing and Word exports. It edits one CardDesign (books/carddesign.h), read when it
// opens and stored when it closes; the lists and counts come from CardRange, the cards from
// PrintCard and MakeAthCards.
#pragma once
#include "books/carddesign.h"
#include "books/ui/bookswindows.h"

#include <QWidget>
#include <functional>
#include <memory>

class BooksHookTools;
class CardCanvas;
class CardRange;
class ComboPro;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The window on the open meet, for the menu; nullptr while no meet is open.
QWidget *newFrmAthCardOld(const BooksWindowContext &context);

class frmAthCardOld : public QWidget {
    Q_OBJECT
public:
    explicit frmAthCardOld(const BooksWindowContext &context, QWidget *parent = nullptr);
    ~frmAthCardOld() override;

    const CardDesign &design() const { return m_design; }
    CardCanvas *fgCard() const { return m_canvas; }

    // The property panel.
    QLabel *lbProps() const { return m_lbProps; }
    QLineEdit *txtText() const { return m_txtText; }
    QComboBox *cboFont() const { return m_cboFont; }
    QComboBox *cboSize() const { return m_cboSize; }
    QCheckBox *chkBold() const { return m_chkBold; }
    QCheckBox *chkItalic() const { return m_chkItalic; }
    QPushButton *cmdColor() const { return m_cmdColor; }
    QRadioButton *optFixed() const { return m_optFixed; }
    QRadioButton *optField() const { return m_optField; }
    QComboBox *cboField() const { return m_cboField; }
    QPushButton *cmdInsert() const { return m_cmdInsert; }
    QPushButton *cmdDelete() const { return m_cmdDelete; }

    // The table's options.
    QCheckBox *chkNoSex() const { return m_chkNoSex; }
    QCheckBox *chkNoNumber() const { return m_chkNoNumber; }
    QCheckBox *chkNoGroup() const { return m_chkNoGroup; }
    QCheckBox *chkEqualRows() const { return m_chkEqualRows; }
    QRadioButton *optPhoto(int option) const { return m_optPhoto[option]; }
    QPushButton *cmdNameSex() const { return m_cmdNameSex; }

    // Card size and pictures.
    QSpinBox *udCardW() const { return m_udCardW; }
    QSpinBox *udCardH() const { return m_udCardH; }
    QCheckBox *chkBadge() const { return m_chkBadge; }
    QCheckBox *chkPhoto() const { return m_chkPhoto; }

    // Paper.
    QComboBox *cboPaper() const { return m_cboPaper; }
    QCheckBox *chkLandscape() const { return m_chkLandscape; }
    // 0 top, 1 bottom, 2 left, 3 right, in millimetres.
    QDoubleSpinBox *udMargin(int side) const { return m_udMargin[side]; }
    QCheckBox *chkSymmetric() const { return m_chkSymmetric; }
    QCheckBox *chkFillPage() const { return m_chkFillPage; }
    QLabel *lbPaperRC() const { return m_lbPaperRC; }
    QLabel *lbPaperWH() const { return m_lbPaperWH; }

    // The athletes.
    ComboPro *cpGroup() const { return m_cpGroup; }
    ComboPro *cpTeam() const { return m_cpTeam; }
    QLabel *lbCount() const { return m_lbCount; }
    QPushButton *cmdPreview() const { return m_cmdPreview; }
    QPushButton *cmdMake() const { return m_cmdMake; }
    QPushButton *cmdWordTeam() const { return m_cmdWordTeam; }
    QPushButton *cmdWordAll() const { return m_cmdWordAll; }
    QCheckBox *chkPerTeam() const { return m_chkPerTeam; }
    QLabel *lbHint() const { return m_lbHint; }

    // The colour dialog (tests answer it themselves): gives the colour chosen, an invalid one
    // when cancelled.
    void setColorPicker(std::function<QColor(const QColor &current)> picker) { m_pickColor = std::move(picker); }
    // Puts a picture on the card: 0 the background, 1 the badge, 2 the photo (shown at once).
    void setPicture(int which, const QImage &image);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *buildPropsPanel();
    QGroupBox *buildTablePanel();
    QGroupBox *buildCardPanel();
    QGroupBox *buildPaperPanel();
    QGroupBox *buildRangePanel();
    void connectControls();
    void fillFontLists();

    // The design into the controls (at opening).
    void showDesign();
    // The chosen object's look into the panel.
    void showSelection();
    // The panel's look onto the chosen label, or the current or selected cells.
    void applyFont(const std::function<void(CardFont &)> &change);
    void textEdited(const QString &text);
    void fieldChosen();
    void sourceChanged();
    void chooseColor();
    void showColor();
    void insertLabel(QPointF at);
    void deleteLabel();
    void toggleNameSex();
    void tableOptionChanged();
    void cardSizeChanged();
    void keepOnScreen();
    void paperChosen();
    void marginChanged(int side);
    void symmetricTicked();
    void paperOptionChanged();
    void showCardsPerPage();
    void showNameSexButton();
    void pickPicture(int which);

    void chooseGroup();
    void chooseTeam();
    void preview();
    void makeCards();
    void exportTeam(const QString &tableStyle);
    void exportAll();
    int currentGroupId() const;
    int currentTeamId() const;

    BooksWindowContext m_books;
    std::unique_ptr<BooksHookTools> m_tools;
    std::unique_ptr<CardRange> m_range;
    CardDesign m_design;
    bool m_loading = true;
    bool m_showing = false;
    std::function<QColor(const QColor &)> m_pickColor;
    QColor m_panelColor = Qt::black;

    CardCanvas *m_canvas = nullptr;
    QLabel *m_lbProps = nullptr;
    QLineEdit *m_txtText = nullptr;
    QComboBox *m_cboFont = nullptr;
    QComboBox *m_cboSize = nullptr;
    QCheckBox *m_chkBold = nullptr;
    QCheckBox *m_chkItalic = nullptr;
    QPushButton *m_cmdColor = nullptr;
    QRadioButton *m_optFixed = nullptr;
    QRadioButton *m_optField = nullptr;
    QComboBox *m_cboField = nullptr;
    QPushButton *m_cmdInsert = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QCheckBox *m_chkNoSex = nullptr;
    QCheckBox *m_chkNoNumber = nullptr;
    QCheckBox *m_chkNoGroup = nullptr;
    QCheckBox *m_chkEqualRows = nullptr;
    QRadioButton *m_optPhoto[3] = {};
    QPushButton *m_cmdNameSex = nullptr;
    QSpinBox *m_udCardW = nullptr;
    QSpinBox *m_udCardH = nullptr;
    QCheckBox *m_chkBadge = nullptr;
    QCheckBox *m_chkPhoto = nullptr;
    QComboBox *m_cboPaper = nullptr;
    QCheckBox *m_chkLandscape = nullptr;
    QDoubleSpinBox *m_udMargin[4] = {};
    QCheckBox *m_chkSymmetric = nullptr;
    QCheckBox *m_chkFillPage = nullptr;
    QLabel *m_lbPaperRC = nullptr;
    QLabel *m_lbPaperWH = nullptr;
    ComboPro *m_cpGroup = nullptr;
    ComboPro *m_cpTeam = nullptr;
    QLabel *m_lbCount = nullptr;
    QPushButton *m_cmdPreview = nullptr;
    QPushButton *m_cmdMake = nullptr;
    QPushButton *m_cmdWordTeam = nullptr;
    QPushButton *m_cmdWordAll = nullptr;
    QCheckBox *m_chkPerTeam = nullptr;
    QLabel *m_lbHint = nullptr;
};
