// The certificate designer frmAwardDesign ("奖状设计"): free texts placed on a page of the
// certificate paper's size, one design per kind (individual, team), with the placeholders the
// certificate writers fill in. It has no menu code: certificate printing and result entry open
// it (openAwardDesigner), and it hands its two result formats back to the opener when it closes.
// The designs are read and stored by documents/awarddesign.h; the window holds no SQL.
#pragma once
#include "documents/awarddesign.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

class DataAccess;
class DocBridge;
class QCheckBox;
class QColor;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QToolButton;
class WindowServices;
struct AppContext;
struct BooksWindowContext;

// A paper of the list: its name and its size standing upright, in millimetres.
struct AwardPaper {
    QString name;
    int widthMm = 0;
    int heightMm = 0;
};
// A3 … 32K and "自定义" (182 × 257 as a start), in the list's order.
const QList<AwardPaper> &awardPapers();

// A size of the font-size list: its name and the points it applies.
struct AwardFontSize {
    QString name;
    double points = 0;
};
// "72磅" … "小六", largest first.
const QList<AwardFontSize> &awardFontSizes();
// The list item closest to the size, the smaller one on a tie.
int nearestAwardFontSize(double points);

class frmAwardDesign : public QWidget {
    Q_OBJECT
public:
    // The handles around the selected text, clockwise from the top left corner.
    enum Handle { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left, HandleCount };

    // tag: who opened it, "frmAward" (certificate printing) or "frmCJLR" (result entry).
    // clock: the time AwardDate is stamped with (empty: now).
    frmAwardDesign(AppContext &ctx, DataAccess &da, DocBridge &bridge, const QString &tag,
                   WindowServices *services = nullptr, std::function<QDateTime()> clock = {}, QWidget *parent = nullptr);
    ~frmAwardDesign() override;

    QString tag() const { return m_tag; }
    // Called once the window has stored the design at closing: the hand-timing format (DipSJ)
    // and the Chinese units (DipCh) as ticked.
    std::function<void(bool handTime, bool chineseUnits)> onClosed;
    // The colour dialog and the picture dialog; tests put answers in their place.
    std::function<std::optional<QColor>(const QColor &current)> chooseColour;
    std::function<QString()> choosePicture;

    // ---- The controls.
    QRadioButton *optKind(AwardKind kind) const;
    QComboBox *cboPaper() const { return m_cboPaper; }
    QCheckBox *chkLandscape() const { return m_chkLandscape; }
    QSpinBox *udWidth() const { return m_udWidth; }
    QSpinBox *udHeight() const { return m_udHeight; }
    QLabel *lbWidth() const { return m_lbWidth; }
    QLabel *lbHeight() const { return m_lbHeight; }
    QComboBox *cboFontName() const { return m_cboFontName; }
    QComboBox *cboFontSize() const { return m_cboFontSize; }
    QCheckBox *chkBold() const { return m_chkBold; }
    QCheckBox *chkItalic() const { return m_chkItalic; }
    QRadioButton *optAlign(int alignment) const { return m_optAlign[alignment]; }
    QToolButton *picColour() const { return m_picColour; }
    QPushButton *cmdField(int index) const { return m_cmdField.value(index); }
    QPlainTextEdit *txtText() const { return m_txtText; }
    QPushButton *cmdInsert() const { return m_cmdInsert; }
    QPushButton *cmdDelete() const { return m_cmdDelete; }
    QPushButton *cmdPicture() const { return m_cmdPicture; }
    QPushButton *cmdPreview() const { return m_cmdPreview; }
    QCheckBox *chkHandTime() const { return m_chkHandTime; }
    QCheckBox *chkChineseUnits() const { return m_chkChinese; }
    // The selected text's left, width, top and height.
    QScrollBar *hsLeft() const { return m_hsLeft; }
    QScrollBar *hsWidth() const { return m_hsWidth; }
    QScrollBar *vsTop() const { return m_vsTop; }
    QScrollBar *vsHeight() const { return m_vsHeight; }
    // The page and its frame's scroll bars.
    QWidget *page() const { return m_page; }
    QScrollBar *pageHScroll() const { return m_pageH; }
    QScrollBar *pageVScroll() const { return m_pageV; }
    QWidget *handle(int which) const { return m_handles[which]; }

    // ---- The design shown.
    AwardKind shownKind() const { return m_kind; }
    int labelCount() const { return int(m_labels.size()); }
    // The text on label position i (0 first, in the order they are stored) and its widget.
    const AwardText &labelText(int i) const { return m_labels.at(i).text; }
    QLabel *labelWidget(int i) const { return m_labels.at(i).widget; }
    // The selected label's position (0 first), -1 with none.
    int selected() const { return m_selected; }
    void selectLabel(int i);
    // The page in twips.
    double pageWidthTwips() const;
    double pageHeightTwips() const;
    bool hasBackground() const { return !m_background.isNull(); }
    AwardDesign shownDesign() const;

    // Stores the design shown with the two formats; false (and the box shown) when refused.
    bool SaveAwardDesign();
    // Sizes the page to the paper, sets its scroll bars, redraws its lines when asked and
    // brings texts that lie beyond the paper back inside.
    void SizeAwardPage(bool redraw);
    // Shows the selected text's properties in the panel; false without one.
    bool ShowLabelProps();
    // Puts the eight handles around label i and brings it to the front.
    void PlaceSizeHandles(int i);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Label {
        int number = 0; // 1, 2, 3 …: a new text takes the first free one and reads "n文字"
        AwardText text;
        QLabel *widget = nullptr;
    };
    enum class Drag { None, Move, Resize };

    void buildLayout();
    QWidget *buildPanel();
    void loadLists();
    void showKind(AwardKind kind);
    void clearLabels();
    void addLabel(int number, const AwardText &text);
    void applyToWidget(Label &label);
    void choosePaper();
    void swapPaper();
    void paperSizeChanged();
    void showPaperCentimetres();
    void selectPaperByName(const QString &name);
    void deselect();
    void syncScrollBars();
    void scrollBarMoved(QScrollBar *bar);
    void pageScrolled();
    void paintPage();
    void pagePressed(const QPoint &at);
    void pageMoved(const QPoint &at);
    void pageReleased(const QPoint &at);
    bool pageKey(int key, Qt::KeyboardModifiers modifiers);
    void insertAt(const QPoint &at);
    void deleteSelected();
    void nudge(double dLeft, double dTop, double dWidth, double dHeight);
    void setGeometryTwips(int i, double left, double top, double width, double height);
    QRect labelRect(int i) const;
    int labelAt(const QPoint &at) const;
    int handleAt(const QPoint &at) const;
    // The resize frame while a handle is dragged to at.
    QRect resizedFrame(const QPoint &at) const;
    void DrawDragFrame(const QRect &frame);
    void textEdited();
    void textLeft();
    void applyFont();
    void applyColour();
    void pickColour();
    void pickPicture();
    void insertField(int index);
    void preview();
    void setSwatch();

    AppContext &m_ctx;
    DataAccess &m_da;
    DocBridge &m_bridge;
    QString m_tag;
    WindowServices *m_services;
    std::function<QDateTime()> m_clock;

    AwardKind m_kind = AwardKind::Individual;
    bool m_shown = false;   // a design has been shown (only then is anything stored)
    bool m_loading = false; // paper and size events do nothing meanwhile
    bool m_syncing = false; // the panel is being filled from a label
    bool m_inserting = false;
    bool m_closed = false;
    QList<Label> m_labels;
    int m_selected = -1;
    quint32 m_colour = 255;
    int m_alignment = AwardText::AlignLeft;
    QImage m_background;

    Drag m_drag = Drag::None;
    int m_dragHandle = -1;
    QPoint m_grab;     // where in the label it was grabbed
    QRect m_dragStart; // the label when the drag began
    QRect m_dragFrame; // the frame drawn meanwhile

    QWidget *m_frame = nullptr;
    QWidget *m_page = nullptr;
    QScrollBar *m_pageH = nullptr;
    QScrollBar *m_pageV = nullptr;
    QWidget *m_handles[HandleCount] = {};
    QRadioButton *m_optKind[3] = {};
    QComboBox *m_cboPaper = nullptr;
    QCheckBox *m_chkLandscape = nullptr;
    QSpinBox *m_udWidth = nullptr;
    QSpinBox *m_udHeight = nullptr;
    QLabel *m_lbWidth = nullptr;
    QLabel *m_lbHeight = nullptr;
    QComboBox *m_cboFontName = nullptr;
    QComboBox *m_cboFontSize = nullptr;
    QCheckBox *m_chkBold = nullptr;
    QCheckBox *m_chkItalic = nullptr;
    QRadioButton *m_optAlign[3] = {};
    QToolButton *m_picColour = nullptr;
    QList<QPushButton *> m_cmdField;
    QPlainTextEdit *m_txtText = nullptr;
    QPushButton *m_cmdInsert = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdPicture = nullptr;
    QPushButton *m_cmdPreview = nullptr;
    QToolButton *m_imgV = nullptr;
    QCheckBox *m_chkHandTime = nullptr;
    QCheckBox *m_chkChinese = nullptr;
    QScrollBar *m_hsLeft = nullptr;
    QScrollBar *m_hsWidth = nullptr;
    QScrollBar *m_vsTop = nullptr;
    QScrollBar *m_vsHeight = nullptr;
};

// Opens the designer maximised on the meet, deleted when it closes; closed is called with the
// two formats after it stored the design. Certificate printing opens it with the tag
// "frmAward", result entry's hook with "frmCJLR".
frmAwardDesign *openAwardDesigner(const BooksWindowContext &books, DataAccess &da, DocBridge &bridge, const QString &tag,
                                  std::function<void(bool handTime, bool chineseUnits)> closed);
