/*
 * Builds and runs the window where athlete cards are designed, printed and exported to Word. One
 * design object, loaded from the meet data, is shared by reference with the canvas: a control
 * writes to it and the canvas is refreshed, while a selection on the canvas comes back through
 * showSelection to fill the text panel. m_showing is set while controls are filled from the
 * design, so handlers that test it do not write the values back. Printing works on a copy of the
 * design, the Word export gets groups and teams instead, and closing the window saves the design.
 */
#include "books/ui/frmathcardold.h"

#include "books/athcards.h"
#include "books/cardfontsizes.h"
#include "books/cardprint.h"
#include "books/cardrange.h"
#include "books/ui/cardcanvas.h"
#include "books/ui/hooktools.h"
#include "core/appcontext.h"
#include "core/msgbox.h"
#include "meetdb/meetdb.h"
#include "platform/ui/combopro.h"
#include "platform/ui/filepickers.h"
#include "platform/ui/formui.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The page limit of the printed cards.
constexpr int kAthCardMaxPage = 1000;
// Card sizes the spinners take (mm); margins (mm).
constexpr int kAthCardMinMm = 20;
constexpr int kAthCardMaxMm = 400;
constexpr double kAthCardMaxMargin = 99.9;
// Where a badge lands when it is first put on the card, and its size (twips).
constexpr double kAthCardBadgeCorner = 150;
// This is the badge's width; setPicture derives the height from the picture's proportions. 900
// twips are 60 pixels on the canvas and about 15.9 mm on paper.
constexpr double kAthCardBadgeSide = 900;
// The first entry of the team list. It carries the id -1, which currentTeamId also returns when no
// team is chosen.
const QString kAthCardAllTeams = QStringLiteral("所有单位");

// The faces every stored design may name; the print document maps them onto installed fonts.
const QStringList &athCardChineseFaces()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList faces = {QStringLiteral("宋体"), QStringLiteral("黑体"), QStringLiteral("隶书"),
                                      QStringLiteral("楷体")};
    return faces;
}

void athCardShowError(const QString &what, const QString &why)
{
    MsgBoxEx(msgLines({what, why}), MsgCritical, QStringLiteral("错误"));
}

// Divides by ten and keeps one decimal. The callers pass a paper side in millimetres and label the
// result cm, so 210 becomes "21.0".
QString athCardMm(double tenths)
{
    return QString::number(tenths / 10.0, 'f', 1);
}

} // namespace

// Returns null when there is no meet data, no context or no open database. The constructor
// dereferences the meet data and the context without asking again, so these tests must come first
// and a caller must expect null.
QWidget *newFrmAthCardOld(const BooksWindowContext &context)
{
    return context.meetData() && context.ctx && context.ctx->TheMeetDb ? new frmAthCardOld(context) : nullptr;
}

// The order of the steps matters: load the design, create the canvas on it, build the panels, fill
// the lists, show the design, and only then connect the signals. The group list comes after the
// connections because choosing a group has to reach chooseGroup.
frmAthCardOld::frmAthCardOld(const BooksWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_books(context), m_tools(std::make_unique<BooksHookTools>(context, nullptr)),
      m_range(std::make_unique<CardRange>(*context.meetData()))
{
    setWindowTitle(m_books.ctx->SoftTitle + QStringLiteral("__运动员证卡制作"));
    m_pickColor = [this](const QColor &current) { return QColorDialog::getColor(current, this, QStringLiteral("颜色")); };

    QString error;
    // The result is kept and reported at the end of the constructor, when the window already shows
    // the design that the message speaks of.
    const bool read = loadCardDesign(*context.meetData(), m_design, &error);
    // The canvas keeps a reference to m_design, not a copy, so a later edit needs no more than a
    // refresh() to be drawn.
    m_canvas = new CardCanvas(m_design, this);

    auto *left = new QVBoxLayout;
    left->addWidget(m_canvas, 0, Qt::AlignLeft | Qt::AlignTop);
    left->addWidget(buildPaperPanel());
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(buildPropsPanel());
    right->addWidget(buildTablePanel());
    right->addWidget(buildCardPanel());
    right->addWidget(buildRangePanel());
    right->addStretch();
    m_lbHint = new QLabel(QStringLiteral("提示：按住鼠标拖动证卡上的表格、照片框、徽标或文字；拖动表格的格线改变列宽、行高。"
                                         "点【插入】后在证卡空白处点一下，添加文字。关闭窗口时保存设计。"),
                          this);
    m_lbHint->setWordWrap(true);
    m_lbHint->setStyleSheet(QStringLiteral("color: #0000C0"));
    auto *grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addWidget(m_lbHint, 1, 0, 1, 2);
    // Ties the window's size to the layout's size hint: the user cannot resize it, and it grows or
    // shrinks when the canvas takes a new card size.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    fillFontLists();
    if (m_books.services)
        m_books.services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    // Must run before connectControls. The tick boxes for the badge and the photo have handlers
    // that do not test m_showing, and they stay silent here because nothing is connected yet.
    showDesign();
    connectControls();

    // The main groups, the first chosen; then the loading mark ends and the page is counted.
    if (const auto groups = m_range->mainGroups()) {
        for (const CardRangeItem &g : *groups) {
            m_cpGroup->AddItem(g.name);
            m_cpGroup->setItemData(m_cpGroup->ListCount() - 1, g.id);
        }
    } else {
        athCardShowError(QStringLiteral("组别读取失败！"), m_range->error());
    }
    // With no group there is no index to set, so chooseGroup is called directly. It then puts in
    // the all-teams entry, shows that there are no athletes and disables the make button.
    if (m_cpGroup->ListCount() > 0)
        m_cpGroup->setListIndex(0);
    else
        chooseGroup();
    m_loading = false;
    showCardsPerPage();
    m_canvas->selectCell(0, 1);
    if (!read)
        athCardShowError(QStringLiteral("证卡设计读取失败，显示默认设计！"), error);
    // The layout is settled and the size adjusted before centring, since the centre is worked out
    // from the window's size.
    layout()->activate();
    adjustSize();
    centreOnOwner(this);
}

// Defined here because the unique_ptr members need the complete types of BooksHookTools and
// CardRange to delete them, and this is where their headers are included.
frmAthCardOld::~frmAthCardOld() = default;

// Creates and arranges the widgets only; connectControls links them later. The text line and the
// field list share one row, and showSelection and sourceChanged show one of them at a time.
QGroupBox *frmAthCardOld::buildPropsPanel()
{
    auto *box = new QGroupBox(this);
    m_lbProps = new QLabel(box);
    m_lbProps->setStyleSheet(QStringLiteral("font-weight: bold"));
    m_txtText = new QLineEdit(box);
    m_cboField = new QComboBox(box);
    m_cboField->addItems(cardFieldNames());
    m_optFixed = new QRadioButton(QStringLiteral("固定文字"), box);
    m_optField = new QRadioButton(QStringLiteral("来源数据库"), box);
    m_optFixed->setChecked(true);
    m_cboFont = new QComboBox(box);
    m_cboSize = new QComboBox(box);
    m_chkBold = new QCheckBox(QStringLiteral("粗体"), box);
    m_chkItalic = new QCheckBox(QStringLiteral("斜体"), box);
    m_cmdColor = new QPushButton(QStringLiteral("颜色"), box);
    m_cmdInsert = new QPushButton(QStringLiteral("插入"), box);
    m_cmdInsert->setCheckable(true);
    m_cmdDelete = new QPushButton(QStringLiteral("删除"), box);

    auto *source = new QHBoxLayout;
    source->addWidget(m_optFixed);
    source->addWidget(m_optField);
    source->addStretch();
    auto *text = new QHBoxLayout;
    text->addWidget(m_txtText, 1);
    text->addWidget(m_cboField, 1);
    auto *font = new QHBoxLayout;
    font->addWidget(m_cboFont, 1);
    font->addWidget(m_cboSize);
    auto *look = new QHBoxLayout;
    look->addWidget(m_chkBold);
    look->addWidget(m_chkItalic);
    look->addWidget(m_cmdColor);
    look->addStretch();
    look->addWidget(m_cmdInsert);
    look->addWidget(m_cmdDelete);
    auto *v = new QVBoxLayout(box);
    v->addWidget(m_lbProps);
    v->addLayout(source);
    v->addLayout(text);
    v->addLayout(font);
    v->addLayout(look);
    return box;
}

QGroupBox *frmAthCardOld::buildTablePanel()
{
    auto *box = new QGroupBox(QStringLiteral("表格"), this);
    m_chkNoSex = new QCheckBox(QStringLiteral("不要【性别】"), box);
    m_chkNoNumber = new QCheckBox(QStringLiteral("不要【号码】"), box);
    m_chkNoGroup = new QCheckBox(QStringLiteral("不要【组别】"), box);
    m_chkEqualRows = new QCheckBox(QStringLiteral("等行高"), box);
    // The index in m_optPhoto is the photoOption value itself: showDesign ticks the button at the
    // stored number and tableOptionChanged stores the index of the ticked one. The three constants
    // must therefore stay 0, 1 and 2. Being siblings in one group box, the buttons exclude each
    // other.
    m_optPhoto[CardPhotoInTable] = new QRadioButton(QStringLiteral("照片与表格一起"), box);
    m_optPhoto[CardPhotoBox] = new QRadioButton(QStringLiteral("照片单独放"), box);
    m_optPhoto[CardPhotoNone] = new QRadioButton(QStringLiteral("不用【照片】"), box);
    // Has no caption yet; showNameSexButton sets it from the state of the design.
    m_cmdNameSex = new QPushButton(box);
    auto *g = new QGridLayout(box);
    g->addWidget(m_chkNoSex, 0, 0);
    g->addWidget(m_chkNoNumber, 0, 1);
    g->addWidget(m_chkNoGroup, 0, 2);
    g->addWidget(m_chkEqualRows, 1, 0);
    g->addWidget(m_cmdNameSex, 1, 1, 1, 2);
    for (int i = 0; i < 3; ++i)
        g->addWidget(m_optPhoto[i], 2, i);
    return box;
}

QGroupBox *frmAthCardOld::buildCardPanel()
{
    auto *box = new QGroupBox(QStringLiteral("证卡"), this);
    m_udCardW = new QSpinBox(box);
    m_udCardH = new QSpinBox(box);
    for (QSpinBox *s : {m_udCardW, m_udCardH}) {
        s->setRange(kAthCardMinMm, kAthCardMaxMm);
        s->setSuffix(QStringLiteral(" mm"));
    }
    auto *background = new QPushButton(QStringLiteral("背景图片…"), box);
    auto *badge = new QPushButton(QStringLiteral("徽标图片…"), box);
    auto *photo = new QPushButton(QStringLiteral("照片图片…"), box);
    m_chkBadge = new QCheckBox(QStringLiteral("显示徽标"), box);
    m_chkPhoto = new QCheckBox(QStringLiteral("显示照片"), box);
    // These three buttons are kept in no member, so they are connected here and not in
    // connectControls. The number tells setPicture which picture to replace: 0 the background, 1
    // the badge, 2 the photo.
    connect(background, &QPushButton::clicked, this, [this] { pickPicture(0); });
    connect(badge, &QPushButton::clicked, this, [this] { pickPicture(1); });
    connect(photo, &QPushButton::clicked, this, [this] { pickPicture(2); });
    auto *g = new QGridLayout(box);
    auto *w = new QLabel(QStringLiteral("宽："), box);
    w->setBuddy(m_udCardW);
    auto *h = new QLabel(QStringLiteral("高："), box);
    h->setBuddy(m_udCardH);
    g->addWidget(w, 0, 0);
    g->addWidget(m_udCardW, 0, 1);
    g->addWidget(h, 0, 2);
    g->addWidget(m_udCardH, 0, 3);
    g->addWidget(background, 1, 0, 1, 2);
    g->addWidget(badge, 1, 2, 1, 2);
    g->addWidget(photo, 1, 4);
    g->addWidget(m_chkBadge, 0, 4);
    g->addWidget(m_chkPhoto, 0, 5);
    return box;
}

QGroupBox *frmAthCardOld::buildPaperPanel()
{
    auto *box = new QGroupBox(QStringLiteral("纸张"), this);
    m_cboPaper = new QComboBox(box);
    for (const CardPaper &p : cardPapers())
        m_cboPaper->addItem(p.name);
    m_chkLandscape = new QCheckBox(QStringLiteral("横向"), box);
    m_lbPaperWH = new QLabel(box);
    // The order top, bottom, left, right is shared with the margin arrays in showDesign and
    // marginChanged. Opposite sides must stay neighbours, because marginChanged finds the other
    // side by flipping the lowest bit of the index.
    static const char *const sides[] = {"上边距：", "下边距：", "左边距：", "右边距："};
    auto *margins = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        m_udMargin[i] = new QDoubleSpinBox(box);
        m_udMargin[i]->setDecimals(1);
        m_udMargin[i]->setSingleStep(0.1);
        m_udMargin[i]->setRange(0, kAthCardMaxMargin);
        m_udMargin[i]->setSuffix(QStringLiteral(" mm"));
        auto *caption = new QLabel(QString::fromUtf8(sides[i]), box);
        caption->setBuddy(m_udMargin[i]);
        // Two sides to a row, each taking a caption column and a spinner column. Index 3, the
        // right margin, lands in row 1 with its caption in column 2 and its spinner in column 3.
        margins->addWidget(caption, i / 2, (i % 2) * 2);
        margins->addWidget(m_udMargin[i], i / 2, (i % 2) * 2 + 1);
    }
    m_chkSymmetric = new QCheckBox(QStringLiteral("边距对称"), box);
    m_chkFillPage = new QCheckBox(QStringLiteral("末页 空证充满"), box);
    m_lbPaperRC = new QLabel(box);
    m_lbPaperRC->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold"));
    auto *top = new QHBoxLayout;
    top->addWidget(m_cboPaper);
    top->addWidget(m_chkLandscape);
    top->addWidget(m_lbPaperWH);
    top->addStretch();
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_chkSymmetric);
    bottom->addWidget(m_chkFillPage);
    bottom->addStretch();
    bottom->addWidget(new QLabel(QStringLiteral("每页（行 × 列）："), box));
    bottom->addWidget(m_lbPaperRC);
    auto *v = new QVBoxLayout(box);
    v->addLayout(top);
    v->addLayout(margins);
    v->addLayout(bottom);
    return box;
}

QGroupBox *frmAthCardOld::buildRangePanel()
{
    auto *box = new QGroupBox(QStringLiteral("运动员"), this);
    m_cpGroup = new ComboPro(box);
    m_cpTeam = new ComboPro(box);
    m_lbCount = new QLabel(box);
    m_cmdPreview = new QPushButton(QStringLiteral("预览"), box);
    m_cmdMake = new QPushButton(QStringLiteral("制作证卡"), box);
    m_cmdWordTeam = new QPushButton(QStringLiteral("导出 选中单位的 带照片的 Word格式的 参赛卡 文件"), box);
    m_cmdWordAll = new QPushButton(QStringLiteral("导出 带照片的 Word格式的 参赛卡 文件"), box);
    m_chkPerTeam = new QCheckBox(QStringLiteral("每队1个\nWord文件"), box);
    for (ComboPro *c : {m_cpGroup, m_cpTeam})
        c->setMinimumWidth(160);
    auto *g = new QGridLayout(box);
    auto *groupCaption = new QLabel(QStringLiteral("组别："), box);
    groupCaption->setBuddy(m_cpGroup->Combo());
    auto *teamCaption = new QLabel(QStringLiteral("单位："), box);
    teamCaption->setBuddy(m_cpTeam->Combo());
    g->addWidget(groupCaption, 0, 0);
    g->addWidget(m_cpGroup, 0, 1);
    g->addWidget(teamCaption, 1, 0);
    g->addWidget(m_cpTeam, 1, 1);
    g->addWidget(m_lbCount, 0, 2);
    g->addWidget(m_cmdPreview, 1, 2);
    g->addWidget(m_cmdMake, 1, 3);
    g->addWidget(m_cmdWordTeam, 2, 0, 1, 4);
    auto *all = new QHBoxLayout;
    all->addWidget(m_cmdWordAll, 1);
    all->addWidget(m_chkPerTeam);
    g->addLayout(all, 3, 0, 1, 4);
    return box;
}

void frmAthCardOld::fillFontLists()
{
    // The faces a stored design may name come first, whether installed or not; the installed
    // families follow, and the test for an existing name keeps a face from appearing twice.
    QStringList families = athCardChineseFaces();
    for (const QString &f : QFontDatabase::families())
        if (!families.contains(f))
            families << f;
    m_cboFont->addItems(families);
    m_cboFont->setMaxVisibleItems(20);
    // The items stand in the order of cardFontSizes(), and the size handler and insertLabel use
    // the combo's index to look up the points there. Sorting or filtering this list would pick
    // wrong sizes.
    for (const CardFontSize &s : cardFontSizes())
        m_cboSize->addItem(s.name);
}

// The choice of signal matters. activated, clicked and textEdited come from the user, so
// showSelection can set those controls without an echo. toggled and valueChanged also fire when
// the program sets a value, which is why handlers such as tableOptionChanged and marginChanged
// test m_showing first.
void frmAthCardOld::connectControls()
{
    connect(m_canvas, &CardCanvas::selectionChanged, this, &frmAthCardOld::showSelection);
    connect(m_canvas, &CardCanvas::insertRequested, this, &frmAthCardOld::insertLabel);
    // The canvas has already disarmed itself; this brings the button back up. Its toggled signal
    // then disarms the canvas a second time, which changes nothing.
    connect(m_canvas, &CardCanvas::insertDisarmed, this, [this] { m_cmdInsert->setChecked(false); });
    connect(m_txtText, &QLineEdit::textEdited, this, &frmAthCardOld::textEdited);
    connect(m_cboField, &QComboBox::activated, this, &frmAthCardOld::fieldChosen);
    // One of the two source buttons is enough: they exclude each other, so this one toggles
    // whichever way the choice goes.
    connect(m_optField, &QRadioButton::toggled, this, &frmAthCardOld::sourceChanged);
    connect(m_cboFont, &QComboBox::activated, this, [this](int i) {
        const QString name = m_cboFont->itemText(i);
        applyFont([&](CardFont &f) { f.name = name; });
    });
    connect(m_cboSize, &QComboBox::activated, this, [this](int i) {
        const double points = cardFontSizes().at(i).points;
        applyFont([&](CardFont &f) { f.size = points; });
    });
    connect(m_chkBold, &QCheckBox::clicked, this, [this](bool on) { applyFont([&](CardFont &f) { f.bold = on; }); });
    connect(m_chkItalic, &QCheckBox::clicked, this, [this](bool on) { applyFont([&](CardFont &f) { f.italic = on; }); });
    connect(m_cmdColor, &QPushButton::clicked, this, &frmAthCardOld::chooseColor);
    connect(m_cmdInsert, &QPushButton::toggled, this, [this](bool on) { m_canvas->setInsertArmed(on); });
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmAthCardOld::deleteLabel);
    for (QCheckBox *c : {m_chkNoSex, m_chkNoNumber, m_chkNoGroup, m_chkEqualRows})
        connect(c, &QCheckBox::toggled, this, &frmAthCardOld::tableOptionChanged);
    // A new choice toggles two of these buttons, the one going off and the one going on, so the
    // handler runs twice. It reads the controls afresh on each run, so the repetition does no
    // harm.
    for (QRadioButton *o : m_optPhoto)
        connect(o, &QRadioButton::toggled, this, &frmAthCardOld::tableOptionChanged);
    connect(m_cmdNameSex, &QPushButton::clicked, this, &frmAthCardOld::toggleNameSex);
    connect(m_udCardW, &QSpinBox::valueChanged, this, &frmAthCardOld::cardSizeChanged);
    connect(m_udCardH, &QSpinBox::valueChanged, this, &frmAthCardOld::cardSizeChanged);
    connect(m_chkBadge, &QCheckBox::toggled, this, [this](bool on) {
        // A picture counts as shown only when there is an image; ticking the box with none loaded
        // leaves shown false.
        m_design.badge.shown = on && !m_design.badge.image.isNull();
        m_canvas->refresh();
    });
    connect(m_chkPhoto, &QCheckBox::toggled, this, [this](bool on) {
        m_design.photo.shown = on && !m_design.photo.image.isNull();
        m_canvas->refresh();
    });
    connect(m_cboPaper, &QComboBox::activated, this, &frmAthCardOld::paperChosen);
    connect(m_chkLandscape, &QCheckBox::toggled, this, &frmAthCardOld::paperOptionChanged);
    connect(m_chkFillPage, &QCheckBox::toggled, this, &frmAthCardOld::paperOptionChanged);
    for (int i = 0; i < 4; ++i)
        connect(m_udMargin[i], &QDoubleSpinBox::valueChanged, this, [this, i] { marginChanged(i); });
    connect(m_chkSymmetric, &QCheckBox::toggled, this, &frmAthCardOld::symmetricTicked);
    connect(m_cpGroup, &ComboPro::Change, this, &frmAthCardOld::chooseGroup);
    connect(m_cpTeam, &ComboPro::Change, this, &frmAthCardOld::chooseTeam);
    connect(m_cmdPreview, &QPushButton::clicked, this, &frmAthCardOld::preview);
    connect(m_cmdMake, &QPushButton::clicked, this, &frmAthCardOld::makeCards);
    connect(m_cmdWordTeam, &QPushButton::clicked, this, [this] { exportTeam(QString()); });
    connect(m_cmdWordAll, &QPushButton::clicked, this, &frmAthCardOld::exportAll);
}

void frmAthCardOld::showDesign()
{
    m_showing = true;
    const CardDesign &d = m_design;
    m_udCardW->setValue(d.cardWidthMm);
    m_udCardH->setValue(d.cardHeightMm);
    m_chkNoSex->setChecked(d.hideSex);
    m_chkNoNumber->setChecked(d.hideNumber);
    m_chkNoGroup->setChecked(d.hideGroup);
    m_chkEqualRows->setChecked(d.equalRowHeights);
    // A stored option outside the range takes the nearest valid button, so 5 ticks button 2 and -1
    // ticks button 0, and the array is not read past its ends.
    m_optPhoto[std::clamp(d.photoOption, 0, 2)]->setChecked(true);
    m_cboPaper->setCurrentIndex(d.paperIndex);
    const CardPaper &paper = d.paper();
    m_lbPaperWH->setText(QStringLiteral("%1 × %2 cm").arg(athCardMm(paper.widthMm)).arg(athCardMm(paper.heightMm)));
    m_chkLandscape->setChecked(d.landscape);
    const int margins[4] = {d.marginTop, d.marginBottom, d.marginLeft, d.marginRight};
    // The design keeps margins as whole tenths of a millimetre, so a stored 55 is shown as 5.5 mm.
    for (int i = 0; i < 4; ++i)
        m_udMargin[i]->setValue(margins[i] / 10.0);
    m_chkSymmetric->setChecked(d.symmetricMargins);
    m_chkFillPage->setChecked(d.fillLastPage);
    m_chkBadge->setChecked(d.badge.shown);
    m_chkPhoto->setChecked(d.photo.shown);
    showNameSexButton();
    m_showing = false;
    m_canvas->refresh();
}

// Fills the text panel from the canvas's selection: a label, a table cell or nothing. It changes
// controls only, never the design, and is run again after edits that may alter what the selected
// item holds.
void frmAthCardOld::showSelection()
{
    // Without this mark, ticking a source button below would run sourceChanged, which could write
    // a field into the label that was just selected.
    m_showing = true;
    const int label = m_canvas->selectedLabel();
    const bool table = m_canvas->tableSelected();
    // Stays at its default values when nothing is selected or the photo column is current, as
    // neither has a font of its own.
    CardFont font;
    QString text;
    if (label >= 0) {
        font = m_design.labels.at(label).font;
        text = m_design.labels.at(label).text;
        m_lbProps->setText(QStringLiteral("普通文字参数设置"));
    } else if (table) {
        const int r = m_canvas->currentRow();
        const int c = m_canvas->currentCol();
        // Column 0 is the caption and column 1 the value; anything beyond is the photo, which has
        // no CardCell to read.
        if (c < 2) {
            const CardCell &cell = c == 0 ? m_design.rows[r].caption : m_design.rows[r].value;
            font = cell.font;
            text = cell.text;
        } else {
            text = QStringLiteral("照片");
        }
        m_lbProps->setText(QStringLiteral("表格文字参数设置"));
    } else {
        m_lbProps->setText(QStringLiteral("文字参数设置"));
    }
    m_txtText->setText(text);
    // Only the captions of the table are typed; its values are the fields.
    m_txtText->setReadOnly(table && m_canvas->currentCol() != 0);
    m_txtText->setEnabled(label >= 0 || table);
    m_cmdDelete->setEnabled(label >= 0);
    // A label takes a fixed text or one field.
    const bool field = label >= 0 && text.size() > 2 && text.startsWith(QLatin1Char('<')) && text.endsWith(QLatin1Char('>'))
                       && cardFieldNames().contains(text.mid(1, text.size() - 2));
    m_optFixed->setEnabled(label >= 0);
    m_optField->setEnabled(label >= 0);
    (field ? m_optField : m_optFixed)->setChecked(true);
    // The name is what stands between the angle brackets: "<ABC>" has 5 characters, and mid(1, 3)
    // gives "ABC". "<>" is too short to count, and a bracketed name missing from the field list is
    // treated as fixed text.
    if (field)
        m_cboField->setCurrentIndex(int(cardFieldNames().indexOf(text.mid(1, text.size() - 2))));
    // sourceChanged is muted at this point, so the swap between the text line and the field list
    // is repeated here.
    m_txtText->setVisible(!field);
    m_cboField->setVisible(field);
    int fontIndex = m_cboFont->findText(font.name);
    if (fontIndex < 0) {
        // A face this screen lacks keeps its name: the printout maps it.
        m_cboFont->addItem(font.name);
        fontIndex = m_cboFont->count() - 1;
    }
    m_cboFont->setCurrentIndex(fontIndex);
    m_cboSize->setCurrentIndex(cardFontSizeIndex(font.size));
    m_chkBold->setChecked(font.bold);
    m_chkItalic->setChecked(font.italic);
    // The panel's colour follows the selection, and insertLabel gives it to the next label.
    m_panelColor = font.color;
    showColor();
    m_showing = false;
}

// Runs one change on every font the selection covers: the label's own, or those of the selected
// table cells. The callers pass small functions that set a single property, so cells that differ
// in their other properties keep those differences.
void frmAthCardOld::applyFont(const std::function<void(CardFont &)> &change)
{
    if (m_showing)
        return;
    const int label = m_canvas->selectedLabel();
    if (label >= 0) {
        change(m_design.labels[label].font);
    } else if (m_canvas->tableSelected()) {
        // QRect's right and bottom edges are inclusive, hence the <= in both loops. Columns stop
        // at 1 because the photo column has no font: a selection of columns 0 to 2 changes 0 and
        // 1, and one of column 2 alone changes nothing. Hidden rows inside the range are changed
        // too.
        const QRect cells = m_canvas->selectedCells();
        for (int r = cells.top(); r <= cells.bottom(); ++r)
            for (int c = cells.left(); c <= std::min(cells.right(), 1); ++c)
                change(c == 0 ? m_design.rows[r].caption.font : m_design.rows[r].value.font);
    } else {
        // With nothing selected, the choice stays in the panel for the next label. Leaving here
        // also skips showSelection, which would put the default font back into the controls.
        return;
    }
    m_canvas->refresh();
    showSelection();
}

// Stores the typed text after passing it through cardText, while the line keeps what was typed. In
// the table only a caption (column 0) accepts it; value cells and the photo are left alone.
void frmAthCardOld::textEdited(const QString &typed)
{
    const QString text = cardText(typed);
    const int label = m_canvas->selectedLabel();
    if (label >= 0)
        m_design.labels[label].text = text;
    else if (m_canvas->tableSelected() && m_canvas->currentCol() == 0)
        m_design.rows[m_canvas->currentRow()].caption.text = text;
    m_canvas->refresh();
}

void frmAthCardOld::fieldChosen()
{
    const int label = m_canvas->selectedLabel();
    if (label < 0 || m_cboField->currentIndex() < 0)
        return;
    // A field is stored as its name in angle brackets inside the label's ordinary text, and
    // showSelection recognises it again by that form.
    m_design.labels[label].text = QLatin1Char('<') + m_cboField->currentText() + QLatin1Char('>');
    // Keeps the hidden text line in step, because sourceChanged reads the field name from it.
    // setText does not emit textEdited, so the label is not written a second time.
    m_txtText->setText(m_design.labels[label].text);
    m_canvas->refresh();
}

// Going to the field source writes a field into the label at once. Going back to fixed text only
// swaps the visible control, and the label keeps its bracketed field until something is typed.
void frmAthCardOld::sourceChanged()
{
    if (m_showing)
        return;
    const bool field = m_optField->isChecked();
    m_txtText->setVisible(!field);
    m_cboField->setVisible(field);
    if (field) {
        const QString text = m_txtText->text();
        // Drops the first and last character and looks the rest up. "文字1" leaves "字", which is no
        // field, so the result is -1 and the first field of the list is taken.
        const int i = int(cardFieldNames().indexOf(text.mid(1, text.size() - 2)));
        m_cboField->setCurrentIndex(std::max(i, 0));
        fieldChosen();
    }
}

void frmAthCardOld::chooseColor()
{
    const QColor chosen = m_pickColor(m_panelColor);
    // The colour dialog returns an invalid colour when it is cancelled; the panel and the design
    // then stay as they were.
    if (!chosen.isValid())
        return;
    // The panel keeps the colour for the next label inserted.
    m_panelColor = QColor(chosen.red(), chosen.green(), chosen.blue());
    showColor();
    applyFont([&](CardFont &f) { f.color = m_panelColor; });
}

// The caption turns white on a colour with lightness below 128 and black on the others, so that it
// stays legible: black (0) gets white text, white (255) gets black.
void frmAthCardOld::showColor()
{
    // The swatch: the button's face in the colour.
    m_cmdColor->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                                  .arg(m_panelColor.name(), m_panelColor.lightness() < 128 ? QStringLiteral("white")
                                                                                          : QStringLiteral("black")));
}

void frmAthCardOld::insertLabel(QPointF at)
{
    m_cmdInsert->setChecked(false);
    // The first number no label of the form "文字n" holds yet.
    int n = 1;
    auto taken = [this](int number) {
        const QString text = QStringLiteral("文字%1").arg(number);
        return std::any_of(m_design.labels.cbegin(), m_design.labels.cend(), [&](const CardLabel &l) { return l.text == text; });
    };
    // Gaps are filled first: with "文字1" and "文字3" on the card, the new label becomes "文字2". Labels
    // whose text was changed free their number.
    while (taken(n))
        ++n;
    CardLabel label;
    label.left = at.x();
    label.top = at.y();
    label.text = QStringLiteral("文字%1").arg(n);
    label.font.name = m_cboFont->currentText();
    // With no size chosen the index is -1, which is raised to 0 so that the first size is taken.
    label.font.size = cardFontSizes().at(std::max(m_cboSize->currentIndex(), 0)).points;
    label.font.bold = m_chkBold->isChecked();
    label.font.italic = m_chkItalic->isChecked();
    label.font.color = m_panelColor;
    // The label must be in the list before it is selected, because showSelection reads the design
    // at the selected index. Being appended, it has the last index.
    m_design.labels.append(label);
    m_canvas->selectLabel(int(m_design.labels.size()) - 1);
}

void frmAthCardOld::deleteLabel()
{
    const int label = m_canvas->selectedLabel();
    if (label < 0) {
        MsgBoxEx(QStringLiteral("请先点选要删除的文字对象！"), MsgCritical, MsgTitleNote);
        return;
    }
    m_design.labels.removeAt(label);
    // The selection has to go right after the removal: the old index now means the following
    // label, or lies past the end of the list.
    m_canvas->clearSelection();
}

void frmAthCardOld::showNameSexButton()
{
    const bool merged = m_design.nameWithSex();
    m_cmdNameSex->setText(merged ? QStringLiteral("姓名、性别分开") : QStringLiteral("姓名、性别合并"));
    m_cmdNameSex->setToolTip(m_cmdNameSex->text());
    // While the name cell holds both name and sex, the box for leaving out the sex row cannot be
    // changed; its tick is kept.
    m_chkNoSex->setEnabled(!merged);
}

void frmAthCardOld::toggleNameSex()
{
    CardCell &name = m_design.rows[CardDesign::rowOf(QStringLiteral("Name"))].value;
    // The merged state is kept nowhere else than in the text of the Name row's value cell, so
    // swapping that text is the whole switch. The selection is shown again afterwards because this
    // very cell may be the selected one.
    name.text = m_design.nameWithSex() ? CardNameOnly : CardNameWithSex;
    showNameSexButton();
    m_canvas->refresh();
    showSelection();
}

void frmAthCardOld::tableOptionChanged()
{
    if (m_showing)
        return;
    m_design.hideSex = m_chkNoSex->isChecked();
    m_design.hideNumber = m_chkNoNumber->isChecked();
    m_design.hideGroup = m_chkNoGroup->isChecked();
    m_design.equalRowHeights = m_chkEqualRows->isChecked();
    for (int i = 0; i < 3; ++i)
        if (m_optPhoto[i]->isChecked())
            m_design.photoOption = i;
    // A cell of a row now hidden is no longer the current one.
    if (m_canvas->tableSelected() && !m_design.rowShown(m_canvas->currentRow()))
        m_canvas->selectCell(0, m_canvas->currentCol());
    m_canvas->refresh();
}

void frmAthCardOld::cardSizeChanged()
{
    if (m_showing)
        return;
    m_design.cardWidthMm = m_udCardW->value();
    m_design.cardHeightMm = m_udCardH->value();
    // The window follows the card: the layout holds the card's view at its new size, and the
    // window is then kept on the screen.
    m_canvas->refresh();
    showCardsPerPage();
    // A zero timer runs once control is back in the event loop, which gives the layout the chance
    // to resize the window before keepOnScreen measures it.
    QTimer::singleShot(0, this, &frmAthCardOld::keepOnScreen);
}

void frmAthCardOld::keepOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || !isVisible())
        return;
    const QRect work = screen->availableGeometry();
    QRect frame = frameGeometry();
    if (frame.right() > work.right())
        frame.moveRight(work.right());
    if (frame.bottom() > work.bottom())
        frame.moveBottom(work.bottom());
    // The left and top edges are corrected last so that they win when the window is larger than
    // the screen. On a work area from 0 to 1919, a frame 2000 wide is first moved to left -80 by
    // its right edge, then to 0, and its title bar stays reachable.
    frame.moveLeft(std::max(frame.left(), work.left()));
    frame.moveTop(std::max(frame.top(), work.top()));
    // For a top-level window move() takes the position of the frame, so the corner of
    // frameGeometry fits without correction.
    if (frame.topLeft() != frameGeometry().topLeft())
        move(frame.topLeft());
}

void frmAthCardOld::paperChosen()
{
    m_design.paperIndex = std::max(m_cboPaper->currentIndex(), 0);
    const CardPaper &paper = m_design.paper();
    m_lbPaperWH->setText(QStringLiteral("%1 × %2 cm").arg(athCardMm(paper.widthMm)).arg(athCardMm(paper.heightMm)));
    showCardsPerPage();
}

// side is the index used when the spinners were built: 0 top, 1 bottom, 2 left, 3 right.
void frmAthCardOld::marginChanged(int side)
{
    if (m_showing)
        return;
    // Decimal values such as 1.1 are not exact in binary, so the product is rounded; cutting it
    // off could lose a tenth.
    const int tenths = int(std::lround(m_udMargin[side]->value() * 10));
    int *margins[4] = {&m_design.marginTop, &m_design.marginBottom, &m_design.marginLeft, &m_design.marginRight};
    *margins[side] = tenths;
    // Symmetric: the opposite side follows, and its own change does not come back.
    if (m_design.symmetricMargins) {
        // Flipping the lowest bit pairs 0 with 1 and 2 with 3, that is top with bottom and left
        // with right.
        const int other = side ^ 1;
        *margins[other] = tenths;
        const QSignalBlocker quiet(m_udMargin[other]);
        m_udMargin[other]->setValue(tenths / 10.0);
    }
    showCardsPerPage();
}

void frmAthCardOld::symmetricTicked()
{
    if (m_showing)
        return;
    m_design.symmetricMargins = m_chkSymmetric->isChecked();
    // On ticking, the top margin is copied to the bottom and the left to the right: 5.0 above and
    // 8.0 below become 5.0 and 5.0. symmetricMargins must be set before these calls, since
    // marginChanged tests it. Unticking leaves the margins as they are.
    if (m_design.symmetricMargins) {
        marginChanged(0);
        marginChanged(2);
    }
}

void frmAthCardOld::paperOptionChanged()
{
    if (m_showing)
        return;
    m_design.landscape = m_chkLandscape->isChecked();
    m_design.fillLastPage = m_chkFillPage->isChecked();
    showCardsPerPage();
}

void frmAthCardOld::showCardsPerPage()
{
    if (m_loading)
        return;
    const CardsPerPage n = m_design.cardsPerPage();
    m_lbPaperRC->setText(QStringLiteral("%1 × %2").arg(n.rows).arg(n.cols));
}

void frmAthCardOld::setPicture(int which, const QImage &image)
{
    CardPicture &picture = which == 0 ? m_design.background : which == 1 ? m_design.badge : m_design.photo;
    picture.image = image;
    // The background takes the card's full size each time it is set. A badge gets the default
    // corner and width only while its box has no width, so a replacement keeps the place and width
    // of the one before. A first badge of 400 by 200 pixels becomes 900 by 450 twips.
    if (which == 0) {
        picture.box = {0, 0, m_design.cardWidthTwips(), m_design.cardHeightTwips()};
    } else if (which == 1 && picture.box.width <= 0) {
        picture.box = {kAthCardBadgeCorner, kAthCardBadgeCorner, kAthCardBadgeSide,
                       image.width() > 0 ? kAthCardBadgeSide * image.height() / image.width() : kAthCardBadgeSide};
    }
    picture.shown = !image.isNull();
    (which == 1 ? m_chkBadge : m_chkPhoto)->setChecked(picture.shown);
    // A chosen photo picture needs the separate photo box. Ticking the button fires toggled, and
    // tableOptionChanged then stores the new option.
    if (which == 2 && picture.shown && m_design.photoOption != CardPhotoBox)
        m_optPhoto[CardPhotoBox]->setChecked(true);
    m_canvas->refresh();
}

void frmAthCardOld::pickPicture(int which)
{
    const QString path = PickFile(QStringLiteral("图片"), QStringLiteral("*.jpg;*.jpeg;*.png;*.bmp;*.gif"),
                                  m_books.ctx->AppPath, this);
    if (path.isEmpty())
        return;
    // The image is read before the design is touched, so an unreadable file leaves the old picture
    // in place.
    QImage image(path);
    if (image.isNull()) {
        MsgBoxEx(QStringLiteral("不能读取这个图片文件：") + path, MsgCritical, MsgTitleNote);
        return;
    }
    setPicture(which, image);
}

int frmAthCardOld::currentGroupId() const
{
    const int i = m_cpGroup->ListIndex();
    return i >= 0 ? m_cpGroup->ItemData(i) : -1;
}

// Returns -1 both for the all-teams entry and for no choice; callers treat the two alike.
int frmAthCardOld::currentTeamId() const
{
    const int i = m_cpTeam->ListIndex();
    return i >= 0 ? m_cpTeam->ItemData(i) : -1;
}

// Rebuilds the team list for the chosen group. The all-teams entry goes in first at index 0, so it
// is there even without a group or when reading the teams fails, and exportAll relies on real
// teams starting at 1.
void frmAthCardOld::chooseGroup()
{
    m_cpTeam->Clear();
    m_cpTeam->AddItem(kAthCardAllTeams);
    m_cpTeam->setItemData(0, -1);
    const int g = currentGroupId();
    if (g >= 0) {
        if (const auto teams = m_range->teams(g)) {
            for (const CardRangeItem &t : *teams) {
                m_cpTeam->AddItem(t.name);
                m_cpTeam->setItemData(m_cpTeam->ListCount() - 1, t.id);
            }
        } else {
            athCardShowError(QStringLiteral("单位读取失败！"), m_range->error());
        }
    }
    m_cpTeam->setListIndex(0);
    // Called directly so that the athlete count is renewed even if setting the index signals no
    // change.
    chooseTeam();
}

void frmAthCardOld::chooseTeam()
{
    const int g = currentGroupId();
    qint64 count = 0;
    if (g >= 0) {
        const auto n = m_range->athleteCount(g, currentTeamId());
        if (!n)
            athCardShowError(QStringLiteral("运动员人数读取失败！"), m_range->error());
        // A failed count is reported and then treated as zero, which disables the make button.
        count = n.value_or(0);
    }
    m_lbCount->setText(count > 0 ? QStringLiteral("共 %1 名运动员").arg(count) : QStringLiteral("无运动员"));
    m_cmdMake->setEnabled(count > 0);
}

void frmAthCardOld::preview()
{
    // A copy, so the print keeps one state of the design even if m_design changes meanwhile.
    const CardDesign design = m_design;
    runBusyOver(this, [&] {
        const CardPaper &paper = design.paper();
        // Passes "-1" where makeCards passes a group's id, and no team. The final false leaves the
        // last page unfilled whatever the design says.
        PrintCard(*m_books.ctx->TheMeetDb, *m_books.ctx, design, QStringLiteral("-1"), QString(), paper.code,
                  design.landscape ? 1 : 0, design.marginTop, design.marginBottom, design.marginLeft, design.marginRight,
                  paper.widthMm, paper.heightMm, kAthCardMaxPage, false);
    });
}

void frmAthCardOld::makeCards()
{
    const int g = currentGroupId();
    if (g < 0)
        return;
    // The team is handed over by its name, not its id, and is empty when all teams are meant.
    const QString team = currentTeamId() < 0 ? QString() : m_cpTeam->Text();
    const CardDesign design = m_design;
    runBusyOver(this, [&] {
        const CardPaper &paper = design.paper();
        PrintCard(*m_books.ctx->TheMeetDb, *m_books.ctx, design, QString::number(g), team, paper.code,
                  design.landscape ? 1 : 0, design.marginTop, design.marginBottom, design.marginLeft, design.marginRight,
                  paper.widthMm, paper.heightMm, kAthCardMaxPage, design.fillLastPage);
    });
}

// Exports the group and team now chosen in the lists, so exportAll drives it by moving those
// choices.
void frmAthCardOld::exportTeam(const QString &tableStyle)
{
    const int g = currentGroupId();
    if (g < 0)
        return;
    const auto groups = m_range->subGroups(g);
    if (!groups) {
        athCardShowError(QStringLiteral("组别读取失败！"), m_range->error());
        return;
    }
    const QList<int> teams = CardRange::familyTeamIds(*groups, currentTeamId());
    const QString label = m_cpGroup->Text() + QLatin1Char('-') + m_cpTeam->Text();
    QString error;
    runOnMeet(*m_tools, this, [&](DocBridge &bridge, AppContext &ctx, DataAccess &da) {
        // A message appears only when the export fails and gives a reason; a failure with no text
        // ends quietly.
        if (!MakeAthCards(ctx, bridge, da, *groups, teams, label, tableStyle, &error) && !error.isEmpty())
            athCardShowError(QStringLiteral("参赛卡文件导出失败！"), error);
    });
}

void frmAthCardOld::exportAll()
{
    // Without one file per team, a single call is made with empty group and team lists, whatever
    // is chosen in the window.
    if (!m_chkPerTeam->isChecked()) {
        QString error;
        runOnMeet(*m_tools, this, [&](DocBridge &bridge, AppContext &ctx, DataAccess &da) {
            if (!MakeAthCards(ctx, bridge, da, {}, {}, QString(), QString(), &error) && !error.isEmpty())
                athCardShowError(QStringLiteral("参赛卡文件导出失败！"), error);
        });
        return;
    }
    // One file per team of every group, the layout asked once for the whole run.
    const QString layout = askAthCardLayout();
    // The loop moves the window's own lists: choosing a group refills the team list through
    // chooseGroup, so the inner count belongs to that group. It starts at 1 to skip the all-teams
    // entry. Events are processed after each file so the window can repaint during a long run.
    for (int g = 0; g < m_cpGroup->ListCount(); ++g) {
        m_cpGroup->setListIndex(g);
        for (int t = 1; t < m_cpTeam->ListCount(); ++t) {
            m_cpTeam->setListIndex(t);
            exportTeam(layout);
            QCoreApplication::processEvents();
        }
    }
    if (m_cpGroup->ListCount() > 0)
        m_cpGroup->setListIndex(0);
    MsgBoxEx(QStringLiteral("各队参赛卡文件导出成功！"), MsgInformation, MsgTitleNote);
}

void frmAthCardOld::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The wrapped hint settles the window's height only once it is shown.
    QTimer::singleShot(0, this, &frmAthCardOld::keepOnScreen);
}

// The edits are written back here, when the window closes. A failed save is reported but does not
// hold the window open.
void frmAthCardOld::closeEvent(QCloseEvent *event)
{
    QString error;
    if (!saveCardDesign(*m_books.meetData(), m_design, &error))
        athCardShowError(QStringLiteral("证卡设计保存失败！"), error);
    if (m_books.services)
        m_books.services->CloseHelpViews();
    event->accept();
}
