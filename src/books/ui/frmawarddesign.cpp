/*
 * Lets the operator lay out the texts of an award on a picture of the paper, one kind of award at
 * a time, and stores the result. Each text is kept in twips as an AwardText, with a QLabel on the
 * page as its pixel image; edits change the twips first and the label is then redrawn from them.
 * Mouse, key and paint events of the page arrive through eventFilter, while the panel's widgets
 * work on the text at m_selected. Two flags stop signals from feeding back: m_loading while lists,
 * papers or kinds are filled in, and m_syncing while the panel is set from the selected text.
 * showKind must have succeeded once, which sets m_shown, before anything is saved or resized.
 * Changing the kind and closing the window both save what is shown.
 */
#include "books/ui/frmawarddesign.h"

#include "books/awardpreview.h"
#include "books/ui/bookswindows.h"
#include "core/appcontext.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "platform/twips.h"
#include "platform/ui/forbiddenkeys.h"
#include "platform/ui/formui.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The red frame and the least distance of a text from the paper's edge: 10 mm.
constexpr int kDesignMargin = 567;
// The least width and height of a text, and the step of every nudge and scroll bar.
constexpr int kDesignLeast = 120;
constexpr int kDesignStep = 15;
// The side of a square size handle, in twips like the other lengths here; buildLayout turns it
// into pixels.
constexpr int kDesignHandle = 75;
// The least window size in twips. The constructor uses it only where the layout's own minimum is
// smaller.
constexpr int kDesignMinWidth = 12930;
constexpr int kDesignMinHeight = 9720;
constexpr int kFieldColumns = 4;
const QColor kDesignLines(236, 233, 216);

// The stored colour has red in the lowest byte and blue in the third, the reverse of the usual
// #RRGGBB order. For example 0x0000FF is pure red and 0xFF0000 pure blue.
QColor colourOf(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// The inverse of colourOf; alpha is dropped. An orange of red 255, green 128, blue 0 gives 255 +
// 128 * 256 = 33023.
quint32 bgrOf(const QColor &c)
{
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

// The text box shows line breaks as "\n"; the design keeps them as CR LF.
QString boxText(const QString &stored)
{
    QString s = stored;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QString storedText(const QString &shown)
{
    // Existing CR LF pairs are first reduced to a bare LF. Without that step the second
    // replacement would turn each of them into CR CR LF.
    QString s = shown;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return s;
}

// Texts hang from the top of their box whatever the alignment, and a value that is neither right
// nor centre counts as left.
Qt::Alignment qtAlignment(int alignment)
{
    switch (alignment) {
    case AwardText::AlignRight: return Qt::AlignRight | Qt::AlignTop;
    case AwardText::AlignCentre: return Qt::AlignHCenter | Qt::AlignTop;
    default: return Qt::AlignLeft | Qt::AlignTop;
    }
}

// A font on the page: its size in points laid out at the page's scale (20 twips a point).
QFont pageFont(const AwardText &text)
{
    QFont font(text.fontName());
    // A pixel size keeps the text in proportion to the page, whose geometry also comes from twips;
    // a point size would follow the screen's resolution instead. Qt refuses a pixel size of zero
    // or less, hence the least of 1.
    font.setPixelSize(std::max(1, int(std::lround(text.fontSize() * 20.0 / TwipsPerPixel))));
    font.setBold(text.bold());
    font.setItalic(text.italic());
    return font;
}

QStringList designFontNames()
{
    QStringList names = QFontDatabase::families();
    // The default font is taken out of its place and put in front, so that it appears once and
    // index 0 is the default that loadLists selects. It heads the list even if the system does not
    // report it.
    names.removeAll(QStringLiteral("宋体"));
    names.prepend(QStringLiteral("宋体"));
    return names;
}

// All four bars lie flat, also those for top and height, and count in twips. A click on an arrow
// moves 15 twips, a click in the trough 150.
QScrollBar *designBar(QWidget *parent)
{
    auto *bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setSingleStep(kDesignStep);
    bar->setPageStep(kDesignStep * 10);
    bar->setMinimumWidth(140);
    return bar;
}

} // namespace

// Sizes are whole millimetres for upright paper; choosePaper exchanges them for lying paper. The
// order matters: positions in this list are the indexes of m_cboPaper, and the last entry is the
// one selectPaperByName falls back on for an unknown name.
const QList<AwardPaper> &awardPapers()
{
    static const QList<AwardPaper> papers = {
        {QStringLiteral("A3"), 297, 420}, {QStringLiteral("A4"), 210, 297}, {QStringLiteral("A5"), 148, 210},
        {QStringLiteral("B4"), 257, 364}, {QStringLiteral("B5"), 182, 257}, {QStringLiteral("16K"), 184, 260},
        {QStringLiteral("32K"), 130, 184}, {QStringLiteral("自定义"), 182, 257},
    };
    return papers;
}

// Positions in this list are the indexes of m_cboFontSize, so the combo box and this list must
// keep the same order. The sizes must also go on falling, because nearestAwardFontSize relies on
// that for ties.
const QList<AwardFontSize> &awardFontSizes()
{
    static const QList<AwardFontSize> sizes = {
        {QStringLiteral("72磅"), 72}, {QStringLiteral("64磅"), 64}, {QStringLiteral("56磅"), 56},
        {QStringLiteral("48磅"), 48}, {QStringLiteral("初号"), 42}, {QStringLiteral("小初"), 36},
        {QStringLiteral("大一"), 32}, {QStringLiteral("一号"), 28}, {QStringLiteral("二号"), 21},
        {QStringLiteral("小二"), 18}, {QStringLiteral("三号"), 16}, {QStringLiteral("四号"), 14},
        {QStringLiteral("小四"), 12}, {QStringLiteral("五号"), 10}, {QStringLiteral("小五"), 9},
        {QStringLiteral("六号"), 8}, {QStringLiteral("小六"), 7},
    };
    return sizes;
}

// Returns an index into awardFontSizes, not a size. With 24.5 points both 28 (index 7) and 21
// (index 8) are 3.5 away, so index 8 is returned. Sizes above 72 give index 0, those below 7 the
// last index.
int nearestAwardFontSize(double points)
{
    const QList<AwardFontSize> &sizes = awardFontSizes();
    int best = 0;
    for (int i = 1; i < sizes.size(); ++i) {
        const double d = std::abs(sizes.at(i).points - points);
        const double bestD = std::abs(sizes.at(best).points - points);
        // The list runs from large to small: on a tie the later (smaller) one wins.
        if (d <= bestD)
            best = i;
    }
    return best;
}

frmAwardDesign::frmAwardDesign(AppContext &ctx, DataAccess &da, DocBridge &bridge, const QString &tag,
                               WindowServices *services, std::function<QDateTime()> clock, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_da(da), m_bridge(bridge), m_tag(tag), m_services(services),
      m_clock(std::move(clock))
{
    // The order of the steps below matters: the layout must exist before its minimum size is asked
    // for and before m_imgV is handed to InitFormUI, and the lists must be filled before showKind
    // selects entries in them.
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__奖状设计"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    buildLayout();
    setMinimumSize(std::max(minimumSizeHint().width(), twipsToPixels(kDesignMinWidth)),
                   std::max(minimumSizeHint().height(), twipsToPixels(kDesignMinHeight)));
    if (m_services)
        m_services->InitFormUI(this, QStringLiteral("081 奖状设计"), QString(), m_imgV, nullptr);
    loadLists();

    QString error;
    const std::optional<AwardDesignSet> set = LoadAwardDesigns(m_da, &error);
    // The wait cursor is taken away before a message can appear. After a failed read m_shown stays
    // false, so the empty window writes neither a design nor a date when it closes.
    QApplication::restoreOverrideCursor();
    if (!set) {
        MsgBoxEx(msgLines({QStringLiteral("奖状设计读取失败！"), error}), MsgCritical, QStringLiteral("错误"));
        return;
    }
    // Only the two result options are taken from the set. The texts and paper are read again by
    // showKind, which does the same for every later change of kind.
    m_chkHandTime->setChecked(set->options.handTime);
    m_chkChinese->setChecked(set->options.chineseUnits);
    // setChecked does not emit clicked, so the button alone would not load anything; showKind has
    // to be called as well.
    m_optKind[int(AwardKind::Individual)]->setChecked(true);
    showKind(AwardKind::Individual);
}

frmAwardDesign::~frmAwardDesign() = default;

QRadioButton *frmAwardDesign::optKind(AwardKind kind) const
{
    return m_optKind[int(kind)];
}

// ---- Layout

void frmAwardDesign::buildLayout()
{
    // The grey frame is a window onto the page: the page is its child, may be larger than it, and
    // is scrolled by moving it inside the frame.
    m_frame = new QWidget(this);
    m_frame->setAutoFillBackground(true);
    QPalette framePalette = m_frame->palette();
    framePalette.setColor(QPalette::Window, QColor(128, 128, 128));
    m_frame->setPalette(framePalette);
    m_frame->setMinimumSize(200, 200);
    m_page = new QWidget(m_frame);
    m_page->setAutoFillBackground(false);
    // The page must be able to take the focus, or the Delete and arrow keys would not reach
    // pageKey.
    m_page->setFocusPolicy(Qt::StrongFocus);
    // Without mouse tracking, move events come only while a button is held down, which is all that
    // pageMoved needs.
    m_page->setMouseTracking(false);
    // The page is a plain QWidget without a class of its own; eventFilter does its painting, mouse
    // and key handling. The frame is watched for changes of its size.
    m_page->installEventFilter(this);
    m_frame->installEventFilter(this);
    for (int h = 0; h < HandleCount; ++h) {
        auto *handle = new QWidget(m_page);
        handle->setAutoFillBackground(true);
        QPalette p = handle->palette();
        p.setColor(QPalette::Window, QColor(0, 0, 128));
        handle->setPalette(p);
        handle->setFixedSize(twipsToPixels(kDesignHandle), twipsToPixels(kDesignHandle));
        // Presses on a handle fall through to the page, where handleAt works out which handle was
        // meant. The texts do the same in addLabel, so all mouse positions arrive in page
        // coordinates.
        handle->setAttribute(Qt::WA_TransparentForMouseEvents);
        const bool diagonalDown = h == TopLeft || h == BottomRight;
        const bool diagonalUp = h == TopRight || h == BottomLeft;
        handle->setCursor(diagonalDown ? Qt::SizeFDiagCursor
                          : diagonalUp ? Qt::SizeBDiagCursor
                          : (h == Top || h == Bottom) ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        handle->hide();
        m_handles[h] = handle;
    }
    m_pageH = new QScrollBar(Qt::Horizontal, this);
    m_pageV = new QScrollBar(Qt::Vertical, this);
    for (QScrollBar *bar : {m_pageH, m_pageV}) {
        bar->setSingleStep(1);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, &frmAwardDesign::pageScrolled);
    }

    auto *pageArea = new QGridLayout;
    pageArea->setSpacing(0);
    pageArea->addWidget(m_frame, 0, 0);
    pageArea->addWidget(m_pageV, 0, 1);
    pageArea->addWidget(m_pageH, 1, 0);
    // The page area takes all spare room. The panel keeps the fixed width that buildPanel gives
    // it.
    pageArea->setRowStretch(0, 1);
    pageArea->setColumnStretch(0, 1);

    auto *top = new QHBoxLayout(this);
    top->addLayout(pageArea, 1);
    top->addWidget(buildPanel());
}

QWidget *frmAwardDesign::buildPanel()
{
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Kind and paper.
    auto *kinds = new QHBoxLayout;
    auto *kindGroup = new QButtonGroup(this);
    const QStringList kindNames = {QStringLiteral("个人"), QStringLiteral("团体"), QStringLiteral("证明")};
    // The button's number is the AwardKind value itself, so names, buttons and kinds must stay in
    // the same order.
    for (int k = 0; k < 3; ++k) {
        m_optKind[k] = new QRadioButton(kindNames.at(k), panel);
        kindGroup->addButton(m_optKind[k], k);
        kinds->addWidget(m_optKind[k]);
        // clicked comes from the operator and not from setChecked, so showKind can put the old
        // button back after a failure without being called again.
        connect(m_optKind[k], &QRadioButton::clicked, this, [this, k] {
            if (!m_loading && AwardKind(k) != m_kind)
                showKind(AwardKind(k));
        });
    }
    m_optKind[int(AwardKind::Proof)]->hide();
    kinds->addStretch();
    m_imgV = new QToolButton(panel);
    m_imgV->setToolTip(QStringLiteral("观看视频讲解"));
    m_imgV->hide();
    kinds->addWidget(m_imgV);

    auto *paperBox = new QGroupBox(QStringLiteral("纸张"), panel);
    auto *paper = new QGridLayout(paperBox);
    m_cboPaper = new QComboBox(paperBox);
    m_chkLandscape = new QCheckBox(QStringLiteral("横向"), paperBox);
    m_udWidth = new QSpinBox(paperBox);
    m_udHeight = new QSpinBox(paperBox);
    m_lbWidth = new QLabel(paperBox);
    m_lbHeight = new QLabel(paperBox);
    for (QSpinBox *ud : {m_udWidth, m_udHeight}) {
        // The range is set before the signal is connected. A new spin box holds 0, so the range
        // lifts it to 50, and that change should not reach paperSizeChanged while the panel is
        // half built.
        ud->setRange(50, 500);
        ud->setToolTip(QStringLiteral("毫米"));
        connect(ud, &QSpinBox::valueChanged, this, &frmAwardDesign::paperSizeChanged);
    }
    paper->addWidget(m_cboPaper, 0, 0, 1, 3);
    paper->addWidget(m_chkLandscape, 0, 3, 1, 3);
    paper->addWidget(new QLabel(QStringLiteral("宽"), paperBox), 1, 0);
    paper->addWidget(m_udWidth, 1, 1);
    paper->addWidget(m_lbWidth, 1, 2);
    paper->addWidget(new QLabel(QStringLiteral("高"), paperBox), 1, 3);
    paper->addWidget(m_udHeight, 1, 4);
    paper->addWidget(m_lbHeight, 1, 5);
    connect(m_cboPaper, &QComboBox::currentIndexChanged, this, &frmAwardDesign::choosePaper);
    connect(m_chkLandscape, &QCheckBox::toggled, this, &frmAwardDesign::swapPaper);

    // The selected text.
    auto *textBox = new QGroupBox(QStringLiteral("文字"), panel);
    auto *text = new QGridLayout(textBox);
    m_cmdInsert = new QPushButton(QStringLiteral("插入"), textBox);
    m_cmdInsert->setToolTip(QStringLiteral("点击后在页面上单击，即在该处插入文字"));
    m_cmdDelete = new QPushButton(QStringLiteral("删除"), textBox);
    m_cmdDelete->setEnabled(false);
    m_txtText = new QPlainTextEdit(textBox);
    m_txtText->setFixedHeight(twipsToPixels(900));
    // Qt asks the filter installed last first, so this window sees the text box's events before
    // the key filter does. It passes them on, and uses only the loss of focus.
    m_txtText->installEventFilter(new ForbiddenKeyFilter(m_txtText));
    m_txtText->installEventFilter(this);
    m_cboFontName = new QComboBox(textBox);
    m_cboFontName->setMaxVisibleItems(20);
    m_cboFontSize = new QComboBox(textBox);
    m_cboFontSize->setMaxVisibleItems(17);
    m_chkBold = new QCheckBox(QStringLiteral("粗体"), textBox);
    m_chkItalic = new QCheckBox(QStringLiteral("斜体"), textBox);
    m_picColour = new QToolButton(textBox);
    m_picColour->setToolTip(QStringLiteral("文字颜色"));
    m_picColour->setFixedSize(40, 22);
    auto *alignGroup = new QButtonGroup(this);
    // Names are indexed by alignment value (left, right, centre), while the loop below sets the
    // order on screen (left, centre, right). The two orders differ on purpose and must not be
    // merged.
    const QStringList alignNames = {QStringLiteral("左对齐"), QStringLiteral("右对齐"), QStringLiteral("居中")};
    auto *aligns = new QHBoxLayout;
    for (const int a : {int(AwardText::AlignLeft), int(AwardText::AlignCentre), int(AwardText::AlignRight)}) {
        m_optAlign[a] = new QRadioButton(alignNames.at(a), textBox);
        alignGroup->addButton(m_optAlign[a], a);
        aligns->addWidget(m_optAlign[a]);
        // The value is kept in m_alignment even if no text is selected, so the next inserted text
        // starts with it.
        connect(m_optAlign[a], &QRadioButton::clicked, this, [this, a] {
            m_alignment = a;
            applyFont();
        });
    }
    m_optAlign[AwardText::AlignLeft]->setChecked(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdInsert);
    buttons->addWidget(m_cmdDelete);
    buttons->addStretch();
    buttons->addWidget(new QLabel(QStringLiteral("颜色"), textBox));
    buttons->addWidget(m_picColour);
    text->addLayout(buttons, 0, 0, 1, 3);
    text->addWidget(m_txtText, 1, 0, 1, 3);
    text->addWidget(m_cboFontName, 2, 0, 1, 2);
    text->addWidget(m_cboFontSize, 2, 2);
    aligns->insertWidget(0, m_chkBold);
    aligns->insertWidget(1, m_chkItalic);
    aligns->insertSpacing(2, 8);
    text->addLayout(aligns, 3, 0, 1, 3);
    const QStringList barNames = {QStringLiteral("左"), QStringLiteral("宽"), QStringLiteral("上"), QStringLiteral("高")};
    m_hsLeft = designBar(textBox);
    m_hsWidth = designBar(textBox);
    m_vsTop = designBar(textBox);
    m_vsHeight = designBar(textBox);
    const QList<QScrollBar *> bars = {m_hsLeft, m_hsWidth, m_vsTop, m_vsHeight};
    auto *barGrid = new QGridLayout;
    // Two bars to a row, each after its label. Bar 3, the height, gets row 3 / 2 = 1, with its
    // label in column 2 and the bar in column 3. Names and bars must be listed in the same order.
    for (int b = 0; b < bars.size(); ++b) {
        barGrid->addWidget(new QLabel(barNames.at(b), textBox), b / 2, (b % 2) * 2);
        barGrid->addWidget(bars.at(b), b / 2, (b % 2) * 2 + 1);
        QScrollBar *bar = bars.at(b);
        connect(bar, &QScrollBar::valueChanged, this, [this, bar] { scrollBarMoved(bar); });
    }
    text->addLayout(barGrid, 4, 0, 1, 3);

    connect(m_cmdInsert, &QPushButton::clicked, this, [this] {
        // This only arms the insertion. The next left press on the page is taken by pagePressed as
        // the place for the new text instead of as a selection.
        m_inserting = true;
        m_page->setCursor(Qt::CrossCursor);
        m_page->setFocus();
    });
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmAwardDesign::deleteSelected);
    connect(m_txtText, &QPlainTextEdit::textChanged, this, &frmAwardDesign::textEdited);
    // These signals also fire when code changes the index, so applyFont checks m_syncing and
    // m_loading. The check boxes use clicked, which fires for the operator only.
    connect(m_cboFontName, &QComboBox::currentIndexChanged, this, &frmAwardDesign::applyFont);
    connect(m_cboFontSize, &QComboBox::currentIndexChanged, this, &frmAwardDesign::applyFont);
    connect(m_chkBold, &QCheckBox::clicked, this, &frmAwardDesign::applyFont);
    connect(m_chkItalic, &QCheckBox::clicked, this, &frmAwardDesign::applyFont);
    connect(m_picColour, &QToolButton::clicked, this, &frmAwardDesign::pickColour);

    // The placeholders.
    auto *fieldBox = new QGroupBox(QStringLiteral("插入字段"), panel);
    auto *fields = new QGridLayout(fieldBox);
    fields->setSpacing(2);
    const QStringList &placeholders = awardPlaceholders();
    for (int i = 0; i < placeholders.size(); ++i) {
        auto *button = new QPushButton(placeholders.at(i), fieldBox);
        button->setToolTip(QStringLiteral("在上面的文字框中插上相应字段"));
        button->setCursor(Qt::PointingHandCursor);
        // The buttons can be reached by Tab but do not take the focus when clicked, so the text
        // box keeps it, and its cursor, while a field is inserted.
        button->setFocusPolicy(Qt::TabFocus);
        fields->addWidget(button, i / kFieldColumns, i % kFieldColumns);
        m_cmdField << button;
        connect(button, &QPushButton::clicked, this, [this, i] { insertField(i); });
    }
    auto *note = new QLabel(QStringLiteral("以上文字软件自动替换为实际数据"), fieldBox);
    note->setStyleSheet(QStringLiteral("color: #0000C0"));
    // The row is the number of placeholders divided by the columns and rounded up, which is the
    // first free row. Nine placeholders would fill rows 0 to 2, and (9 + 3) / 4 = 3.
    fields->addWidget(note, int((placeholders.size() + kFieldColumns - 1) / kFieldColumns), 0, 1, kFieldColumns);

    // The result formats and the page's tools.
    m_chkHandTime = new QCheckBox(QStringLiteral("径赛按手计时成绩格式"), panel);
    m_chkChinese = new QCheckBox(QStringLiteral("奖状/证书成绩 带中文"), panel);
    m_cmdPicture = new QPushButton(QStringLiteral("证书底图选择"), panel);
    m_cmdPreview = new QPushButton(QStringLiteral("效果预览"), panel);
    connect(m_cmdPicture, &QPushButton::clicked, this, &frmAwardDesign::pickPicture);
    connect(m_cmdPreview, &QPushButton::clicked, this, &frmAwardDesign::preview);
    auto *tools = new QHBoxLayout;
    tools->addWidget(m_cmdPicture);
    tools->addWidget(m_cmdPreview);

    column->addLayout(kinds);
    column->addWidget(paperBox);
    column->addWidget(textBox);
    column->addWidget(fieldBox);
    column->addWidget(m_chkHandTime);
    column->addWidget(m_chkChinese);
    column->addLayout(tools);
    column->addStretch();
    // The width is frozen at what the contents ask for, so that longer label texts later do not
    // shift the page.
    panel->setFixedWidth(panel->sizeHint().width());
    return panel;
}

void frmAwardDesign::loadLists()
{
    // Filling the combo boxes and raising the bars' minimums changes their values and sends
    // signals. Without the flag scrollBarMoved would tell the operator to select a text first
    // while the window is still opening.
    m_loading = true;
    for (const AwardPaper &p : awardPapers())
        m_cboPaper->addItem(p.name);
    m_cboFontName->addItems(designFontNames());
    m_cboFontName->setCurrentIndex(0);
    for (const AwardFontSize &s : awardFontSizes())
        m_cboFontSize->addItem(s.name);
    m_cboFontSize->setCurrentIndex(nearestAwardFontSize(28));
    // The position bars keep texts 10 mm inside the paper; the size bars let them shrink to 120.
    m_hsLeft->setMinimum(kDesignMargin);
    m_vsTop->setMinimum(kDesignMargin);
    m_hsWidth->setMinimum(kDesignLeast);
    m_vsHeight->setMinimum(kDesignLeast);
    // 500 mm is the most the paper spin boxes allow. syncScrollBars replaces this wide limit by
    // the real one as soon as a text is selected.
    const int largest = int(500 * kAwardTwipsPerMm);
    for (QScrollBar *bar : {m_hsLeft, m_vsTop, m_hsWidth, m_vsHeight})
        bar->setMaximum(largest);
    // A kind without a stored paper starts on the meet's usual certificate: 32K lying.
    m_cboPaper->setCurrentText(QStringLiteral("32K"));
    m_chkLandscape->setChecked(true);
    // choosePaper and swapPaper do nothing while loading, so the size must be given here: 32K is
    // 130 by 184 upright, hence 184 wide and 130 high when lying.
    m_udWidth->setValue(184);
    m_udHeight->setValue(130);
    setSwatch();
    m_loading = false;
}

// ---- Showing a kind

void frmAwardDesign::showKind(AwardKind kind)
{
    // What is shown is stored before another kind replaces it, so nothing typed is lost.
    if (m_shown && !SaveAwardDesign()) {
        m_optKind[int(m_kind)]->setChecked(true);
        return;
    }
    QString error;
    std::optional<AwardDesign> design = ReadAwardKind(m_da, kind, &error);
    if (!design) {
        MsgBoxEx(msgLines({QStringLiteral("奖状设计读取失败！"), error}), MsgCritical, QStringLiteral("错误"));
        m_optKind[int(m_kind)]->setChecked(true);
        return;
    }
    // The question comes each time the team kind is shown, with No as the default. On Yes the
    // individual design takes the place of the team's on screen and is stored as the team's at the
    // next save. If it cannot be read, the team's own design stays.
    if (kind == AwardKind::Team
        && MsgBoxEx(QStringLiteral("团体项目奖状是否借用个人单项奖状设计？"), MsgYesNo | MsgQuestion | MsgDefaultButton2,
                    QStringLiteral("提示"))
               == MsgYes) {
        const std::optional<AwardDesign> individual = ReadAwardKind(m_da, AwardKind::Individual, &error);
        if (individual)
            design = individual;
    }

    // Both guards are needed while the contents are exchanged: a disabled window or m_loading
    // makes SizeAwardPage return, so no text is moved to fit a paper that is only half set.
    setEnabled(false);
    m_loading = true;
    clearLabels();
    m_kind = kind;
    // With no stored paper the one already on screen stays: on opening that of loadLists, later
    // that of the kind shown before.
    if (design->paperStored) {
        selectPaperByName(design->paperName);
        m_chkLandscape->setChecked(design->landscape);
        // The spin boxes hold whole millimetres, so a stored fraction is rounded, for example
        // 209.6 to 210.
        m_udWidth->setValue(int(std::lround(design->widthMm)));
        m_udHeight->setValue(int(std::lround(design->heightMm)));
    }
    // Numbers are given afresh from 1 in stored order, so gaps left by deleted texts are gone when
    // the design is read again.
    for (int i = 0; i < design->items.size(); ++i)
        addLabel(i + 1, design->items.at(i));
    m_loading = false;
    setEnabled(true);
    m_shown = true;
    deselect();
    {
        const QSignalBlocker block(m_txtText);
        m_txtText->clear();
    }
    showPaperCentimetres();
    // This must follow setEnabled(true) and the end of loading, since SizeAwardPage does nothing
    // before. It gives the page its size and fetches back texts lying beyond the paper.
    SizeAwardPage(true);
}

void frmAwardDesign::clearLabels()
{
    // The selection goes first, as m_selected would otherwise point into an empty list.
    deselect();
    for (Label &label : m_labels)
        delete label.widget;
    m_labels.clear();
}

// Makes the widget for a text and files it by number. Indexes behind the new entry move up by one,
// so an index held from before the call, m_selected included, may mean another text; insertAt
// selects anew afterwards.
void frmAwardDesign::addLabel(int number, const AwardText &text)
{
    Label label;
    label.number = number;
    label.text = text;
    label.widget = new QLabel(m_page);
    label.widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    label.widget->setWordWrap(true);
    // Texts keep the order of their numbers: that is the order they are stored in.
    auto at = std::find_if(m_labels.begin(), m_labels.end(), [number](const Label &l) { return l.number > number; });
    // The place is kept as an index because inserting makes the iterator invalid. With numbers 1,
    // 2 and 4 present, number 3 goes to index 2.
    const qsizetype i = at - m_labels.begin();
    m_labels.insert(i, label);
    applyToWidget(m_labels[i]);
    // A child added to a parent that is already visible stays hidden until it is shown.
    m_labels[i].widget->show();
}

// Redraws the label wholly from its stored text. Pixels are worked out from the twips each time
// and are not read back here, so repeated calls do not add up rounding errors. A width or height
// that rounds to 0 becomes 1 pixel.
void frmAwardDesign::applyToWidget(Label &label)
{
    QLabel *w = label.widget;
    w->setText(boxText(label.text.text()));
    w->setFont(pageFont(label.text));
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colourOf(label.text.colour()));
    w->setPalette(p);
    w->setAlignment(qtAlignment(label.text.alignment()));
    w->setGeometry(twipsToPixels(label.text.left()), twipsToPixels(label.text.top()),
                   std::max(1, twipsToPixels(label.text.width())), std::max(1, twipsToPixels(label.text.height())));
}

// Collects the design from the panel and the texts as they stand, saved or not. Saving and the
// preview both use it, so they agree on what the operator sees.
AwardDesign frmAwardDesign::shownDesign() const
{
    AwardDesign design;
    design.paperName = m_cboPaper->currentText();
    design.landscape = m_chkLandscape->isChecked();
    design.widthMm = m_udWidth->value();
    design.heightMm = m_udHeight->value();
    design.paperStored = true;
    for (const Label &label : m_labels)
        design.items << label.text;
    return design;
}

bool frmAwardDesign::SaveAwardDesign()
{
    // Nothing was ever shown, so there is nothing to save. Answering true lets the window close
    // without overwriting a design that could not be read.
    if (!m_shown)
        return true;
    QString error;
    // The leading :: is needed: inside the class the plain name finds this method and not the free
    // function that does the storing.
    if (::SaveAwardDesign(m_da, m_kind, shownDesign(), m_chkHandTime->isChecked(), m_chkChinese->isChecked(), &error))
        return true;
    MsgBoxEx(msgLines({QStringLiteral("奖状设计保存失败！"), error}), MsgExclamation, QStringLiteral("提示"));
    // A text too long for its row is selected, so that the operator sees which one to shorten.
    for (int i = 0; i < m_labels.size(); ++i)
        if (m_labels.at(i).text.row().size() > kAwardValueLength) {
            selectLabel(i);
            break;
        }
    return false;
}

// ---- The paper

void frmAwardDesign::selectPaperByName(const QString &name)
{
    int index = m_cboPaper->findText(name);
    if (index < 0)
        index = m_cboPaper->count() - 1; // a paper not in the list is a size of its own
    m_cboPaper->setCurrentIndex(index);
}

void frmAwardDesign::choosePaper()
{
    // While a kind is loaded its stored size counts, not the standard size of the paper's name.
    if (m_loading)
        return;
    const int index = m_cboPaper->currentIndex();
    if (index < 0 || index >= awardPapers().size())
        return;
    const AwardPaper &paper = awardPapers().at(index);
    const bool landscape = m_chkLandscape->isChecked();
    // Both spin boxes change under the flag and the page follows once. Otherwise it would briefly
    // have the new width with the old height, and SizeAwardPage could move texts for a paper
    // nobody chose. A4 lying gives 297 by 210.
    m_loading = true;
    m_udWidth->setValue(landscape ? paper.heightMm : paper.widthMm);
    m_udHeight->setValue(landscape ? paper.widthMm : paper.heightMm);
    m_loading = false;
    paperSizeChanged();
}

// Exchanges the two values on screen without looking at the paper list, so it works for sizes of
// the operator's own too: 184 by 130 becomes 130 by 184.
void frmAwardDesign::swapPaper()
{
    if (m_loading)
        return;
    const int w = m_udWidth->value();
    m_loading = true;
    m_udWidth->setValue(m_udHeight->value());
    m_udHeight->setValue(w);
    m_loading = false;
    paperSizeChanged();
}

void frmAwardDesign::paperSizeChanged()
{
    if (m_loading)
        return;
    showPaperCentimetres();
    SizeAwardPage(true);
}

void frmAwardDesign::showPaperCentimetres()
{
    m_lbWidth->setText(QString::number(m_udWidth->value() / 10.0, 'f', 1) + QStringLiteral("厘米"));
    m_lbHeight->setText(QString::number(m_udHeight->value() / 10.0, 'f', 1) + QStringLiteral("厘米"));
}

double frmAwardDesign::pageWidthTwips() const
{
    return m_udWidth->value() * kAwardTwipsPerMm;
}

double frmAwardDesign::pageHeightTwips() const
{
    return m_udHeight->value() * kAwardTwipsPerMm;
}

// Fits page, scroll bars and texts to the paper and the frame. With redraw true the guide picture
// is dropped as well. Nothing happens while the window is disabled, as during a preview or a
// change of kind.
void frmAwardDesign::SizeAwardPage(bool redraw)
{
    if (!isEnabled() || m_loading)
        return;
    const double pageW = pageWidthTwips();
    const double pageH = pageHeightTwips();
    // The page goes back to the corner of the frame, so the bars are set to 0 to match. Their
    // signals are blocked since the page needs no second move.
    m_page->setGeometry(0, 0, twipsToPixels(pageW), twipsToPixels(pageH));

    // A scroll bar only when the page passes its frame by a step or more.
    const int overW = m_page->width() - m_frame->width();
    const int overH = m_page->height() - m_frame->height();
    for (auto [bar, over] : {std::pair{m_pageH, overW}, std::pair{m_pageV, overH}}) {
        const QSignalBlocker block(bar);
        bar->setValue(0);
        bar->setMaximum(std::max(0, over));
        bar->setVisible(over * TwipsPerPixel >= kDesignStep);
    }
    if (redraw)
        m_background = QImage();

    // Texts beyond the paper come back 10 mm inside its edge.
    for (int i = 0; i < m_labels.size(); ++i) {
        // The test looks at the left and top edges, not at whether the text sticks out. On a page
        // 10000 twips wide, a text 2000 wide at 9800 is past 10000 - 567 = 9433, so it moves to
        // 10000 - 2000 - 567 = 7433. This changes the design itself, not just the view.
        const AwardText &t = m_labels.at(i).text;
        double left = t.left();
        double top = t.top();
        if (left > pageW - kDesignMargin)
            left = pageW - t.width() - kDesignMargin;
        if (top > pageH - kDesignMargin)
            top = pageH - t.height() - kDesignMargin;
        if (left != t.left() || top != t.top())
            setGeometryTwips(i, left, top, t.width(), t.height());
    }
    // The limits of the position bars depend on the paper, and the text may just have moved, so
    // panel and handles are brought up to date.
    if (m_selected >= 0) {
        ShowLabelProps();
        PlaceSizeHandles(m_selected);
    }
    m_page->update();
}

void frmAwardDesign::pageScrolled()
{
    // Only the page moves in its frame. Texts, handles and mouse positions are relative to the
    // page, so scrolling changes none of them.
    m_page->move(-m_pageH->value(), -m_pageV->value());
}

void frmAwardDesign::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Resize events can come before a design has been loaded, when there is no page worth fitting.
    if (m_shown)
        SizeAwardPage(true);
}

// Runs inside the page's paint event, the only time Qt allows painting on a widget. Things drawn
// later cover earlier ones: grid, red frame, guide picture, text boxes, drag frame. The labels are
// child widgets and come on top of them all.
void frmAwardDesign::paintPage()
{
    QPainter painter(m_page);
    const QRect all = m_page->rect();
    painter.fillRect(all, Qt::white);
    // The spacing stays a fraction of a pixel, so the lines do not drift away from true
    // millimetres across the page.
    const double mm10 = 10 * kAwardTwipsPerMm / TwipsPerPixel;
    QPen solid(kDesignLines, 1);
    QPen dotted(kDesignLines, 1, Qt::DotLine);
    // The first pass draws dotted lines at 5, 15, 25 mm and so on, the second solid ones at 10,
    // 20, 30 mm.
    for (int pass = 0; pass < 2; ++pass) {
        painter.setPen(pass == 0 ? dotted : solid);
        const double start = pass == 0 ? mm10 / 2 : mm10;
        for (double x = start; x < all.width(); x += mm10)
            painter.drawLine(QPointF(x, 0), QPointF(x, all.height()));
        for (double y = start; y < all.height(); y += mm10)
            painter.drawLine(QPointF(0, y), QPointF(all.width(), y));
    }
    const int inside = twipsToPixels(kDesignMargin);
    painter.setPen(QPen(Qt::red, 2));
    painter.drawRect(QRectF(all).adjusted(inside, inside, -inside, -inside));
    // The picture is stretched to the whole page whatever its proportions, and hides the grid and
    // the red frame where it is opaque.
    if (!m_background.isNull())
        painter.drawImage(all, m_background);
    // Each text's box, faintly, so that an empty or wrapped one can still be found.
    painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
    // drawRect with a thin pen reaches one pixel beyond the rectangle's width and height; the -1
    // keeps the line inside the label.
    for (const Label &label : m_labels)
        painter.drawRect(label.widget->geometry().adjusted(0, 0, -1, -1));
    if (m_drag != Drag::None && m_dragFrame.isValid()) {
        painter.setPen(QPen(Qt::gray, 2));
        painter.drawRect(m_dragFrame);
    }
}

// ---- Selecting, moving, resizing

QRect frmAwardDesign::labelRect(int i) const
{
    return m_labels.at(i).widget->geometry();
}

int frmAwardDesign::labelAt(const QPoint &at) const
{
    // The front one first: the page's children run from back to front.
    const QObjectList &children = m_page->children();
    // raise() puts a widget at the end of its parent's children, so where texts overlap the one
    // selected last is found first. The size handles are children too, but match no label and are
    // passed over.
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        for (int i = 0; i < m_labels.size(); ++i)
            if (m_labels.at(i).widget == *it && labelRect(i).contains(at))
                return i;
    return -1;
}

int frmAwardDesign::handleAt(const QPoint &at) const
{
    if (m_selected < 0)
        return -1;
    // Each handle can be caught one pixel outside its edge. On a small text the handles overlap,
    // and then the one with the lowest number wins.
    for (int h = 0; h < HandleCount; ++h)
        if (m_handles[h]->isVisible() && m_handles[h]->geometry().adjusted(-1, -1, 1, 1).contains(at))
            return h;
    return -1;
}

// An index out of range clears the selection, so callers need not check it. Selecting also brings
// the text to the front through PlaceSizeHandles.
void frmAwardDesign::selectLabel(int i)
{
    if (i < 0 || i >= m_labels.size()) {
        deselect();
        return;
    }
    m_selected = i;
    ShowLabelProps();
    PlaceSizeHandles(i);
}

// The text box keeps its contents; typing there then changes no text, because textEdited ignores
// edits without a selection.
void frmAwardDesign::deselect()
{
    m_selected = -1;
    for (QWidget *h : m_handles)
        h->hide();
    if (m_cmdDelete)
        m_cmdDelete->setEnabled(false);
}

bool frmAwardDesign::ShowLabelProps()
{
    if (m_selected < 0 || m_selected >= m_labels.size())
        return false;
    const AwardText &t = m_labels.at(m_selected).text;
    // Without this flag the first control set below would call applyFont, which writes all the
    // panel's settings, and so give the selected text the previous one's size and style.
    m_syncing = true;
    // Setting the same text again would send the cursor back to the start and lose the undo
    // history, so it is set only when it differs.
    if (m_txtText->toPlainText() != boxText(t.text()))
        m_txtText->setPlainText(boxText(t.text()));
    // A font missing from the list leaves the combo box as it was. The size box shows the nearest
    // listed size, so 13 points appear as 12; the text itself is not changed by being shown.
    const int font = m_cboFontName->findText(t.fontName());
    if (font >= 0)
        m_cboFontName->setCurrentIndex(font);
    m_cboFontSize->setCurrentIndex(nearestAwardFontSize(t.fontSize()));
    m_chkBold->setChecked(t.bold());
    m_chkItalic->setChecked(t.italic());
    m_colour = t.colour();
    setSwatch();
    // There are just three alignment buttons, so a stored value outside 0 to 2 is brought into
    // range before it is used as an index.
    const int align = std::clamp(t.alignment(), 0, 2);
    m_optAlign[align]->setChecked(true);
    m_alignment = align;
    m_cmdDelete->setEnabled(true);
    // The flag is cleared before syncScrollBars, which sets and clears it itself.
    m_syncing = false;
    syncScrollBars();
    return true;
}

// Each bar's upper limit depends on its partner, so that the text ends 10 mm inside the paper. On
// a page of 10000 twips, a width of 2000 limits the left edge to 7433, and a left edge at 3000
// limits the width to 6433.
void frmAwardDesign::syncScrollBars()
{
    if (m_selected < 0)
        return;
    const AwardText &t = m_labels.at(m_selected).text;
    const int pageW = int(pageWidthTwips());
    const int pageH = int(pageHeightTwips());
    auto set = [](QScrollBar *bar, int max, double value) {
        // Qt lowers the minimum when the maximum is set below it, which would lose the 10 mm
        // margin or the least size; so the maximum never goes under the minimum.
        bar->setMaximum(std::max(bar->minimum(), max));
        // The bar cuts a value that lies outside its range. Only the bar is affected: with
        // m_syncing set, scrollBarMoved does not write the cut value back to the text.
        bar->setValue(int(std::lround(value)));
    };
    m_syncing = true;
    set(m_hsLeft, pageW - int(t.width()) - kDesignMargin, t.left());
    set(m_hsWidth, pageW - int(t.left()) - kDesignMargin, t.width());
    set(m_vsTop, pageH - int(t.height()) - kDesignMargin, t.top());
    set(m_vsHeight, pageH - int(t.top()) - kDesignMargin, t.height());
    m_syncing = false;
}

void frmAwardDesign::scrollBarMoved(QScrollBar *bar)
{
    if (m_syncing || m_loading)
        return;
    if (m_selected < 0) {
        MsgBoxEx(QStringLiteral("请先选择文字，再调整位置、尺寸！"), MsgInformation, QStringLiteral("提示"));
        return;
    }
    const AwardText &t = m_labels.at(m_selected).text;
    // The bars hold whole twips while the text may have fractions. Starting from the text's own
    // values means only the moved bar's side is replaced.
    double left = t.left(), top = t.top(), width = t.width(), height = t.height();
    if (bar == m_hsLeft)
        left = bar->value();
    else if (bar == m_hsWidth)
        width = bar->value();
    else if (bar == m_vsTop)
        top = bar->value();
    else
        height = bar->value();
    setGeometryTwips(m_selected, left, top, width, height);
    // The partner bar's range follows.
    syncScrollBars();
    PlaceSizeHandles(m_selected);
}

// Brings the text and then its handles to the front, so that neither is hidden by a neighbour.
// Must be called after each change of the selected text's geometry, as the handles do not follow
// by themselves.
void frmAwardDesign::PlaceSizeHandles(int i)
{
    if (i < 0 || i >= m_labels.size())
        return;
    QLabel *w = m_labels.at(i).widget;
    w->raise();
    const QRect r = w->geometry();
    const int half = m_handles[0]->width() / 2;
    // QRect::right() is the last pixel inside, hence the + 1. For an even width center() falls
    // left of the middle: a text at 10 that is 20 wide has right() 29 and center() 19, and the
    // correction gives 20.
    const int xs[3] = {r.left() - half, r.center().x() - half + (r.width() % 2 == 0 ? 1 : 0), r.right() + 1 - half};
    const int ys[3] = {r.top() - half, r.center().y() - half + (r.height() % 2 == 0 ? 1 : 0), r.bottom() + 1 - half};
    // Clockwise from the top left corner. The order must match the handle numbers that
    // resizedFrame and the cursors in buildLayout go by.
    const QPoint places[HandleCount] = {{xs[0], ys[0]}, {xs[1], ys[0]}, {xs[2], ys[0]}, {xs[2], ys[1]},
                                        {xs[2], ys[2]}, {xs[1], ys[2]}, {xs[0], ys[2]}, {xs[0], ys[1]}};
    for (int h = 0; h < HandleCount; ++h) {
        m_handles[h]->move(places[h]);
        m_handles[h]->show();
        m_handles[h]->raise();
    }
    m_page->update();
}

// Moves, nudges, bars and paper changes all write a text's geometry through here, which is where
// the least size of 120 twips is kept. The numbers are passed by value, so callers may hand in
// those of the same text.
void frmAwardDesign::setGeometryTwips(int i, double left, double top, double width, double height)
{
    Label &label = m_labels[i];
    label.text.setGeometry(left, top, std::max<double>(width, kDesignLeast), std::max<double>(height, kDesignLeast));
    applyToWidget(label);
    m_page->update();
}

QRect frmAwardDesign::resizedFrame(const QPoint &at) const
{
    // The frame is worked out from where the drag began, not from the last frame, so it follows
    // the mouse exactly and returns to the start when the mouse does.
    QRect r = m_dragStart;
    const int least = twipsToPixels(kDesignLeast);
    // The handles of the right and bottom edges sit on the first pixel past the text.
    const int x = at.x();
    const int y = at.y();
    switch (m_dragHandle) {
    case TopLeft: r.setTopLeft(at); break;
    case Top: r.setTop(y); break;
    case TopRight: r.setTop(y); r.setRight(x - 1); break;
    case Right: r.setRight(x - 1); break;
    case BottomRight: r.setBottomRight(QPoint(x - 1, y - 1)); break;
    case Bottom: r.setBottom(y - 1); break;
    case BottomLeft: r.setLeft(x); r.setBottom(y - 1); break;
    case Left: r.setLeft(x); break;
    default: break;
    }
    // The edge that moves never passes the one that stays.
    if (r.width() < least) {
        // The edge that differs from the start is the one being dragged, and it is pushed back.
        // With a least width of 8, a text from 100 to 149 whose left edge is dragged to 200 has
        // width -50; its left edge becomes 149 - 8 + 1 = 142.
        if (r.left() != m_dragStart.left())
            r.setLeft(r.right() - least + 1);
        else
            r.setRight(r.left() + least - 1);
    }
    if (r.height() < least) {
        if (r.top() != m_dragStart.top())
            r.setTop(r.bottom() - least + 1);
        else
            r.setBottom(r.top() + least - 1);
    }
    return r;
}

void frmAwardDesign::DrawDragFrame(const QRect &frame)
{
    // The old frame goes and the new one comes in a single repaint of the page.
    m_dragFrame = frame;
    m_page->update();
}

void frmAwardDesign::pagePressed(const QPoint &at)
{
    m_page->setFocus();
    // The order of the tests matters: a pending insertion comes first, then the handles, because
    // they lie over the selected text and its neighbours, and the texts last.
    if (m_inserting) {
        insertAt(at);
        return;
    }
    const int h = handleAt(at);
    if (h >= 0) {
        m_drag = Drag::Resize;
        m_dragHandle = h;
        m_dragStart = labelRect(m_selected);
        DrawDragFrame(m_dragStart);
        return;
    }
    const int i = labelAt(at);
    if (i < 0) {
        deselect();
        return;
    }
    selectLabel(i);
    // No frame is drawn yet, so a plain click that only selects does not flash one; it appears
    // with the first mouse move.
    m_drag = Drag::Move;
    m_dragStart = labelRect(i);
    // The distance from the text's corner to the mouse, kept during the drag so that the text does
    // not jump to put its corner under the pointer.
    m_grab = at - m_dragStart.topLeft();
}

// Only the frame follows the mouse. The text keeps its place and twips until pageReleased.
void frmAwardDesign::pageMoved(const QPoint &at)
{
    if (m_drag == Drag::Resize)
        DrawDragFrame(resizedFrame(at));
    else if (m_drag == Drag::Move)
        DrawDragFrame(QRect(at - m_grab, m_dragStart.size()));
}

void frmAwardDesign::pageReleased(const QPoint &at)
{
    // The drag is ended before anything else, so that every way out of here leaves no frame and no
    // half-finished drag behind.
    const Drag drag = m_drag;
    m_drag = Drag::None;
    m_dragFrame = QRect();
    if (m_selected < 0 || drag == Drag::None) {
        m_page->update();
        return;
    }
    const AwardText &t = m_labels.at(m_selected).text;
    if (drag == Drag::Move) {
        // The grabbed point lands where the mouse let go.
        if (at - m_grab == m_dragStart.topLeft()) {
            // A click without movement must not write a position: going through pixels would round
            // the twips and shift the text a little each time it is selected.
            m_page->update();
            return;
        }
        const QPoint topLeft = at - m_grab;
        setGeometryTwips(m_selected, pixelsToTwips(topLeft.x()), pixelsToTwips(topLeft.y()), t.width(), t.height());
    } else {
        // The size is taken from the release point itself, since a last move event need not have
        // come from there.
        const QRect r = resizedFrame(at);
        // An edge that stayed keeps its twips; a moved one takes the frame's.
        const double left = r.left() == m_dragStart.left() ? t.left() : pixelsToTwips(r.left());
        const double top = r.top() == m_dragStart.top() ? t.top() : pixelsToTwips(r.top());
        // QRect's right and bottom are the last pixels inside, so + 1 gives the true edge. When
        // only the right handle is dragged, left, top and height keep their exact twips.
        const double right = r.right() == m_dragStart.right() ? t.left() + t.width() : pixelsToTwips(r.right() + 1);
        const double bottom = r.bottom() == m_dragStart.bottom() ? t.top() + t.height() : pixelsToTwips(r.bottom() + 1);
        setGeometryTwips(m_selected, left, top, right - left, bottom - top);
    }
    syncScrollBars();
    PlaceSizeHandles(m_selected);
}

// Answers whether the key was used; eventFilter lets other keys go on to their normal handling.
// Ctrl with an arrow moves the text by 15 twips and Shift with an arrow changes its size. Ctrl is
// tested first, so both together move.
bool frmAwardDesign::pageKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_selected < 0)
        return false;
    if (key == Qt::Key_Delete) {
        deleteSelected();
        return true;
    }
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    if (!arrow)
        return false;
    const double dx = key == Qt::Key_Left ? -kDesignStep : key == Qt::Key_Right ? kDesignStep : 0;
    const double dy = key == Qt::Key_Up ? -kDesignStep : key == Qt::Key_Down ? kDesignStep : 0;
    if (modifiers & Qt::ControlModifier)
        nudge(dx, dy, 0, 0);
    else if (modifiers & Qt::ShiftModifier)
        nudge(0, 0, dx, dy);
    else
        return false;
    return true;
}

// Needs a selected text, which pageKey checks. Sizes stop at 120 through setGeometryTwips, so
// narrowing a text of that width leaves it as it is.
void frmAwardDesign::nudge(double dLeft, double dTop, double dWidth, double dHeight)
{
    const AwardText &t = m_labels.at(m_selected).text;
    setGeometryTwips(m_selected, t.left() + dLeft, t.top() + dTop, t.width() + dWidth, t.height() + dHeight);
    syncScrollBars();
    PlaceSizeHandles(m_selected);
}

// ---- Inserting and deleting

void frmAwardDesign::insertAt(const QPoint &at)
{
    m_inserting = false;
    m_page->unsetCursor();
    // Finds the lowest free number in one pass, which works only because m_labels is sorted by
    // number: with 1, 2 and 4 in use it stops at 3.
    int number = 1;
    for (const Label &label : m_labels)
        if (label.number == number)
            ++number;
    AwardText text;
    text.setText(QString::number(number) + QStringLiteral("文字"));
    // The new text takes its looks from the panel, which still shows the settings of the text
    // selected last or those chosen since.
    text.setFontName(m_cboFontName->currentText());
    text.setFontSize(awardFontSizes().value(m_cboFontSize->currentIndex()).points);
    text.setBold(m_chkBold->isChecked());
    text.setItalic(m_chkItalic->isChecked());
    text.setColour(m_colour);
    text.setAlignment(m_alignment);
    // Sized to its text once; it wraps from then on.
    const QSize fits = QFontMetrics(pageFont(text)).size(0, text.text()) + QSize(4, 2);
    // The click becomes the top left corner. The few extra pixels in the size give the text some
    // slack, so that rounding to twips and back does not wrap it at once.
    text.setGeometry(pixelsToTwips(at.x()), pixelsToTwips(at.y()), pixelsToTwips(fits.width()),
                     pixelsToTwips(fits.height()));
    addLabel(number, text);
    // addLabel may have put the text in the middle of the list, so it is looked up by its number.
    for (int i = 0; i < m_labels.size(); ++i)
        if (m_labels.at(i).number == number)
            selectLabel(i);
}

void frmAwardDesign::deleteSelected()
{
    if (m_selected < 0) {
        MsgBoxEx(QStringLiteral("请先选中要删除的文字！"), MsgCritical, QStringLiteral("提示"));
        return;
    }
    if (MsgBoxEx(QStringLiteral("确定要删除该文字吗？"), MsgYesNo | MsgQuestion, QStringLiteral("提示")) != MsgYes)
        return;
    // The index is copied because deselect resets m_selected. Deselecting first also hides the
    // handles, so none is left around a text that is gone.
    const int i = m_selected;
    deselect();
    // paintPage uses the widget of every entry, so widget and entry must go together. No paint
    // comes between the two lines, as repaints wait for the event loop.
    delete m_labels.at(i).widget;
    m_labels.removeAt(i);
    {
        const QSignalBlocker block(m_txtText);
        m_txtText->clear();
    }
    m_page->update();
}

// ---- The edit panel

void frmAwardDesign::textEdited()
{
    if (m_syncing || m_selected < 0)
        return;
    Label &label = m_labels[m_selected];
    label.text.setText(storedText(m_txtText->toPlainText()));
    label.widget->setText(m_txtText->toPlainText());
}

void frmAwardDesign::textLeft()
{
    // Pasted text passes the key filter: what may not be kept goes when the box is left.
    const QString shown = m_txtText->toPlainText();
    // Setting the cleaned text sends textChanged, and textEdited then carries it into the selected
    // text; nothing more is needed here.
    const QString cleaned = CleanText(shown);
    if (cleaned != shown)
        m_txtText->setPlainText(cleaned);
}

// Writes name, size, style and alignment together, whichever control changed. That is why it must
// stay quiet while the panel is being filled. The colour is left to applyColour.
void frmAwardDesign::applyFont()
{
    if (m_syncing || m_loading || m_selected < 0)
        return;
    Label &label = m_labels[m_selected];
    if (m_cboFontName->currentIndex() >= 0)
        label.text.setFontName(m_cboFontName->currentText());
    label.text.setFontSize(awardFontSizes().value(m_cboFontSize->currentIndex()).points);
    label.text.setBold(m_chkBold->isChecked());
    label.text.setItalic(m_chkItalic->isChecked());
    label.text.setAlignment(m_alignment);
    applyToWidget(label);
}

void frmAwardDesign::setSwatch()
{
    m_picColour->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray").arg(colourOf(m_colour).name()));
}

// chooseColour, when set, takes the place of the dialog. An invalid colour from the dialog means
// it was cancelled. The choice is kept without a selection too, for the next text to be inserted.
void frmAwardDesign::pickColour()
{
    const QColor current = colourOf(m_colour);
    const std::optional<QColor> chosen =
        chooseColour ? chooseColour(current) : [&]() -> std::optional<QColor> {
            const QColor c = QColorDialog::getColor(current, this);
            return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
        }();
    if (!chosen)
        return;
    m_colour = bgrOf(*chosen);
    setSwatch();
    applyColour();
}

void frmAwardDesign::applyColour()
{
    if (m_selected < 0)
        return;
    Label &label = m_labels[m_selected];
    label.text.setColour(m_colour);
    applyToWidget(label);
}

void frmAwardDesign::insertField(int index)
{
    // The field goes in at the cursor and replaces any marked text. This sends textChanged, so
    // textEdited updates the selected text.
    m_txtText->insertPlainText(awardPlaceholders().value(index));
    m_txtText->setFocus();
}

void frmAwardDesign::pickPicture()
{
    // choosePicture, when set, takes the place of the file dialog. A cancelled choice or an
    // unreadable picture leaves the present guide as it is.
    const QString path = choosePicture ? choosePicture()
                                       : QFileDialog::getOpenFileName(this, QStringLiteral("证书底图选择"), m_ctx.AppPath,
                                                                      QStringLiteral("图片文件 (*.jpg)"));
    if (path.isEmpty())
        return;
    QImage image(path);
    if (image.isNull())
        return;
    // Only a guide for placing the texts: it is never stored and goes with the next redraw.
    m_background = image;
    m_page->update();
}

void frmAwardDesign::preview()
{
    // The window is disabled so that nothing is edited, and no second preview started, while this
    // one runs. It works from what is on screen, so the design need not be saved first.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PreviewAwardDesign(m_ctx, m_bridge, m_da, m_kind, shownDesign(), m_chkHandTime->isChecked(),
                       m_chkChinese->isChecked());
    QApplication::restoreOverrideCursor();
    setEnabled(true);
}

// ---- Events

bool frmAwardDesign::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_frame && event->type() == QEvent::Resize && m_shown) {
        // Showing or hiding a scroll bar changes the frame's size and leads here. Passing false
        // keeps the guide picture in that case.
        SizeAwardPage(false);
        return false;
    }
    if (watched == m_txtText && event->type() == QEvent::FocusOut) {
        textLeft();
        return false;
    }
    if (watched != m_page)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        paintPage();
        // Answering true stops the event, so the page's own painting does not run after this one.
        return true;
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            pagePressed(mouse->position().toPoint());
        // Presses of the other buttons are swallowed too, so they do nothing on the page.
        return true;
    }
    case QEvent::MouseMove:
        pageMoved(static_cast<QMouseEvent *>(event)->position().toPoint());
        return true;
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            pageReleased(mouse->position().toPoint());
        return true;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        return pageKey(key->key(), key->modifiers());
    }
    default:
        return false;
    }
}

void frmAwardDesign::closeEvent(QCloseEvent *event)
{
    // A second close event must not save again or call onClosed twice.
    if (m_closed) {
        event->accept();
        return;
    }
    // Only a text that is too long keeps the window open. Any other failure has already been
    // reported by SaveAwardDesign and does not trap the operator in the window.
    if (!SaveAwardDesign()) {
        // A text too long to store keeps the window open so that it can be shortened.
        for (const Label &label : m_labels)
            if (label.text.row().size() > kAwardValueLength) {
                event->ignore();
                return;
            }
    }
    QString error;
    // The date is written only if a design was shown. A failure here is reported but does not stop
    // the window from closing.
    if (m_shown && !WriteAwardDate(m_da, m_clock, &error))
        MsgBoxEx(msgLines({QStringLiteral("奖状设计时间保存失败！"), error}), MsgExclamation, QStringLiteral("提示"));
    m_closed = true;
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
    // The caller learns the two result options as they stood at closing, after the save.
    if (onClosed)
        onClosed(m_chkHandTime->isChecked(), m_chkChinese->isChecked());
}

// Opens the window and hands back a pointer that is good only until the window is closed, because
// WA_DeleteOnClose then deletes it. The window also opens when the designs could not be read, but
// stays empty.
frmAwardDesign *openAwardDesigner(const BooksWindowContext &books, DataAccess &da, DocBridge &bridge, const QString &tag,
                                  std::function<void(bool handTime, bool chineseUnits)> closed)
{
    auto *window = new frmAwardDesign(*books.ctx, da, bridge, tag, books.services, books.now);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Set before the window is shown, so that no closing can be missed.
    window->onClosed = std::move(closed);
    window->showMaximized();
    return window;
}
