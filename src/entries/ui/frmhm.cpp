/*
 * Shows the athletes of the open meet in a grid and gives them bib numbers, by an automatic method
 * or by hand. An athlete's number is also the athlete's id, so giving numbers means rewriting ids
 * in the database. An automatic method first puts its numbers into the grid only; applyListNumbers
 * then pairs the hidden id column with the number column and hands the pairs to m_numbering. After
 * a success the grid's id column and m_rows must both take the new ids, because the next change
 * looks athletes up by them. Digits and starts are settled in Form_Load before the grid is filled,
 * and settings are written after a successful rewrite and again on closing.
 */
#include "entries/ui/frmhm.h"

#include "entries/ui/frmhmdef.h"
#include "entries/ui/frmhmfw.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "meetdb/meetdb.h"
#include "platform/gridtitles.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Widths of the list's columns in twips: group, unit, sex, name, number.
constexpr int kHmColWidths[] = {1300, 1700, 560, 1150, 950, 0};
constexpr int kHmMinHeight = 9495;
constexpr double kHmTopShare = 0.9;
// Ctrl+V reaches the key handler as the control character 22, V being the 22nd letter.
constexpr int kHmKeyCtrlV = 22;
// The digits spinner stops here at first, though setDigits may widen it. Form_Load also takes an
// id of at most this many digits for a bib number already given.
constexpr int kHmMaxDigits = 6;

const QString kHmTitle = QStringLiteral("提示");

// The usable screen area, without task bars. It need not start at 0,0, so callers add its left and
// top when they place a window. With no screen at all a 1024 by 768 area stands in.
QRect hmWorkArea(const QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// A bib cloth as the meet would print it: the number large, the meet's mark small above it.
QPixmap hmBibClothPicture()
{
    QPixmap picture(128, 88);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2, 2, 124, 84), 8, 8);
    // The four pin holes at the corners.
    p.setBrush(QColor(0x90, 0x90, 0x90));
    for (const QPointF &hole : {QPointF(12, 12), QPointF(116, 12), QPointF(12, 76), QPointF(116, 76)})
        p.drawEllipse(hole, 3, 3);
    p.setPen(QColor(0xb0, 0x10, 0x10));
    QFont small = p.font();
    small.setPixelSize(11);
    p.setFont(small);
    p.drawText(QRectF(0, 8, 128, 16), Qt::AlignCenter, QStringLiteral("田径运动会"));
    QFont big = p.font();
    big.setPixelSize(40);
    big.setBold(true);
    p.setFont(big);
    p.setPen(Qt::black);
    p.drawText(QRectF(0, 24, 128, 56), Qt::AlignCenter, QStringLiteral("1234"));
    return picture;
}

QLabel *hmLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

// Takes nearly the full height of the work area and centres the window across it. The 40 pixels
// leave room for the title bar: a work area 1040 high gives a height of 1000, unless the window's
// minimum is larger. A window 600 wide on a work area 1920 wide starts 660 from its left edge.
void placeAtScreenTop(QWidget *window)
{
    window->adjustSize();
    const QRect work = hmWorkArea(window);
    window->resize(window->width(), std::max(window->minimumHeight(), work.height() - 40));
    window->move(work.left() + (work.width() - window->width()) / 2, work.top());
}

// ---- The spinner -------------------------------------------------------------------------

BibSpinBox::BibSpinBox(QWidget *parent) : QSpinBox(parent)
{
    // Digits cannot be typed into the box; the value changes by the arrows, the wheel or the keys
    // that step it.
    lineEdit()->setReadOnly(true);
    setAlignment(Qt::AlignCenter);
}

// Sets only how the value is shown; the value stays, so valueChanged is not sent.
void BibSpinBox::setPadding(int digits)
{
    m_padding = digits;
    // The text is made again at the new width.
    lineEdit()->setText(textFromValue(value()));
}

// With padding 3 the value 7 reads "007", while 1234 stays whole because rightJustified does not
// cut. numberRowFields stores this padded text, and toInt reads "007" back as 7.
QString BibSpinBox::textFromValue(int value) const
{
    return QString::number(value).rightJustified(m_padding, QLatin1Char('0'));
}

// ---- The window --------------------------------------------------------------------------

QWidget *newFrmHM(const EntriesWindowContext &context)
{
    // The window works on an open meet; without a context or a meet there is no window, and the
    // caller must expect the null pointer.
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmHM(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

// The order of the steps matters: the widgets must exist before layOut places them, and the
// signals are connected before Form_Load so that digits set while loading already run
// digitsChanged.
frmHM::frmHM(AppContext &ctx, DataAccess &da, const EntriesWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context), m_numbering(da)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__号码编制"));
    buildGrid();
    buildControls();
    if (m_context.services)
        m_context.services->InitFormUI(this, QStringLiteral("041 赛前编排_号码编排"), QString(), m_imgV, nullptr);
    layOut();

    connect(m_fgHM, &GridView::beforeEdit, this, &frmHM::beforeEdit);
    connect(m_fgHM, &GridView::startEditing, this, &frmHM::startEditing);
    connect(m_fgHM, &GridView::keyPressEdit, this, &frmHM::keyPressEdit);
    connect(m_fgHM, &GridView::validateEdit, this, &frmHM::validateEdit);
    connect(m_fgHM, &GridView::afterEdit, this, &frmHM::afterEdit);
    connect(m_fgHM, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgHM, oldTop); });
    connect(m_upCS[0], &QSpinBox::valueChanged, this, &frmHM::digitsChanged);
    connect(m_upCS[4], &QSpinBox::valueChanged, this, &frmHM::menStartChanged);
    // Without separate starts for men and women both start spinners rest, and cmdAutoHMB_Click
    // passes 1 for each. The box is ticked before this connection exists, which matches the
    // widgets being enabled from the beginning.
    connect(m_chkTHNV, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget *w : {static_cast<QWidget *>(m_upCS[4]), static_cast<QWidget *>(m_upCS[5]),
                           static_cast<QWidget *>(m_lbMen), static_cast<QWidget *>(m_lbWomen)})
            w->setEnabled(on);
    });
    // clicked is sent for the user's clicks but not for setChecked, so Form_Load calls
    // noNumbersClicked itself after setting the box.
    connect(m_chkUnUseHM, &QCheckBox::clicked, this, &frmHM::noNumbersClicked);
    connect(m_cmdAutoHMA, &QPushButton::clicked, this, &frmHM::cmdAutoHMA_Click);
    connect(m_cmdAutoHMB, &QPushButton::clicked, this, &frmHM::cmdAutoHMB_Click);
    connect(m_cmdHMFW, &QPushButton::clicked, this, &frmHM::cmdHMFW_Click);
    connect(m_cmdHMDef, &QPushButton::clicked, this, &frmHM::cmdHMDef_Click);
    connect(m_cmdNewHM, &QPushButton::clicked, this, &frmHM::cmdNewHM_Click);

    // Set before Form_Load, because loading the list can already run a repair through m_numbering.
    m_numbering.setBusyHook([this](bool on) { setBusy(on); });
    Form_Load();
}

frmHM::~frmHM() = default;

// ---- Set-up ------------------------------------------------------------------------------

void frmHM::buildGrid()
{
    m_fgHM = new GridView(this);
    GridModel &g = m_fgHM->model();
    g.setRedraw(false);
    startTitledGrid(g,
                    {QStringLiteral("组别"), QStringLiteral("单位"), QStringLiteral("男女"), QStringLiteral("姓名"),
                     QStringLiteral("号码"), QStringLiteral("athID")},
                    kHmColWidths);
    // Only the number is typed; the other columns are the list.
    for (int c = 0; c < ColumnCount; ++c)
        g.setColLocked(c, c != ColNumber);
    g.setColAlignment(ColSex, GridAlign::CenterCenter);
    g.setColAlignment(ColNumber, GridAlign::CenterCenter);
    // The athlete's present id travels with its row here, out of sight. applyListNumbers and
    // afterEdit read it to tell whose number changes.
    g.setColHidden(ColAthID, true);
    g.setRedraw(true);
    m_fgHM->setEditable(true);
}

void frmHM::buildControls()
{
    m_lbN = new QLabel(this);
    m_lbNoData = new QLabel(QStringLiteral("抱歉，无运动员数据！"), this);
    m_lbNoData->setAlignment(Qt::AlignCenter);
    QFont big = m_lbNoData->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    m_lbNoData->setFont(big);
    m_lbNoData->hide();

    m_side = new QWidget(this);
    for (int i = 0; i < 6; ++i) {
        m_upCS[i] = new BibSpinBox(m_side);
        m_upCS[i]->setMinimumWidth(twipsToPixels(900));
    }
    m_upCS[0]->setRange(2, kHmMaxDigits);
    m_upCS[0]->setValue(4);
    m_upCS[1]->setRange(0, 9);
    m_upCS[3]->setRange(0, 9);
    m_upCS[1]->setValue(0);
    m_upCS[3]->setValue(0);
    // Field 2 of the settings is carried unchanged; its box is never shown.
    m_upCS[2]->hide();
    m_lbDigits = hmLabel(QStringLiteral("号码位数："), m_side);
    m_lbT = new QLabel(QStringLiteral("以下4种编号办法，选用其中1种"), m_side);
    m_lbT->setStyleSheet(QStringLiteral("color: #000080"));

    m_fraJDHM = new QGroupBox(QStringLiteral("简单 编号"), m_side);
    m_txtFHM = new QLineEdit(m_fraJDHM);
    // The pattern also accepts an empty box. toLongLong then gives 0, which cmdAutoHMA_Click
    // refuses and cmdNewHM_Click raises to 1.
    m_txtFHM->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_txtFHM));
    m_txtFHM->setAlignment(Qt::AlignCenter);
    m_cmdAutoHMA = new QPushButton(QStringLiteral("自动编号"), m_fraJDHM);
    // After heats are drawn, athletes entered late are numbered without touching a bib worn.
    m_cmdNewHM = new QPushButton(QStringLiteral("只为未编号的运动员编号"), m_fraJDHM);
    m_cmdNewHM->setToolTip(QStringLiteral("从已用的最大号码之后，只给还没有号码的运动员编号；已有的号码不变。"));

    m_fraHMFW = new QGroupBox(QStringLiteral("参赛单位号码范围 编号"), m_side);
    m_cmdHMFW = new QPushButton(QStringLiteral("号码范围设置、自动编号"), m_fraHMFW);
    m_fraHMK = new QGroupBox(QStringLiteral("号码库 编号"), m_side);
    m_cmdHMDef = new QPushButton(QStringLiteral("定义号码库、自动编号"), m_fraHMK);

    m_fraZBDW = new QGroupBox(QStringLiteral("体现组别单位 编号"), m_side);
    for (int i = 0; i < 4; ++i)
        m_lbZB[i] = new QLabel(m_fraZBDW);
    m_chkTHNV = new QCheckBox(QStringLiteral("指定单位内男女起始号码："), m_fraZBDW);
    m_chkTHNV->setChecked(true);
    m_lbMen = hmLabel(QStringLiteral("男子："), m_fraZBDW);
    m_lbWomen = hmLabel(QStringLiteral("女子："), m_fraZBDW);
    m_cmdAutoHMB = new QPushButton(QStringLiteral("启用自动编号"), m_fraZBDW);

    m_chkUnUseHM = new QCheckBox(QStringLiteral("不需要右图\n\n类似号码布"), m_side);
    m_imgCloth = new QLabel(m_side);
    m_imgCloth->setPixmap(hmBibClothPicture());
    m_lbUHM = hmLabel(QStringLiteral("号码布只用号码的后"), m_side);
    m_upUHM = new BibSpinBox(m_side);
    // The range begins at 3, so the 0 that stands for a meet without bib numbers can come only
    // from the check box.
    m_upUHM->setRange(3, kHmMaxDigits);
    m_upUHM->setMinimumWidth(twipsToPixels(700));
    m_lbUHMTail = hmLabel(QStringLiteral("位"), m_side);
    m_imgV = new QToolButton(m_side);
    m_imgV->hide();
    for (QPushButton *b : {m_cmdNewHM, m_cmdAutoHMA, m_cmdAutoHMB, m_cmdHMFW, m_cmdHMDef})
        b->setMinimumHeight(twipsToPixels(420));
}

void frmHM::layOut()
{
    auto *digits = new QHBoxLayout;
    digits->addWidget(m_lbDigits);
    digits->addWidget(m_upCS[0]);
    digits->addStretch();

    auto *simple = new QGridLayout(m_fraJDHM);
    simple->addWidget(hmLabel(QStringLiteral("起始号码："), m_fraJDHM), 0, 0);
    simple->addWidget(m_txtFHM, 0, 1);
    simple->addWidget(hmLabel(QStringLiteral("单位间至少空"), m_fraJDHM), 1, 0);
    // The spinners were made as children of the side panel. Inside its group box a spinner is
    // disabled together with the box, which noNumbersClicked relies on; the digits spinner stays
    // outside and remains usable.
    m_upCS[1]->setParent(m_fraJDHM);
    simple->addWidget(m_upCS[1], 1, 1);
    simple->addWidget(hmLabel(QStringLiteral("个号"), m_fraJDHM), 1, 2);
    simple->addWidget(hmLabel(QStringLiteral("单位内男女空"), m_fraJDHM), 2, 0);
    m_upCS[3]->setParent(m_fraJDHM);
    simple->addWidget(m_upCS[3], 2, 1);
    simple->addWidget(hmLabel(QStringLiteral("个号"), m_fraJDHM), 2, 2);
    auto *simpleButtons = new QHBoxLayout;
    simpleButtons->addWidget(m_cmdAutoHMA);
    simpleButtons->addWidget(m_cmdNewHM);
    simple->addLayout(simpleButtons, 3, 0, 1, 4);
    simple->setColumnStretch(3, 1);

    auto *ranges = new QVBoxLayout(m_fraHMFW);
    ranges->addWidget(m_cmdHMFW);
    auto *pool = new QVBoxLayout(m_fraHMK);
    pool->addWidget(m_cmdHMDef);

    auto *layout = new QGridLayout(m_fraZBDW);
    for (int i = 0; i < 4; ++i)
        layout->addWidget(m_lbZB[i], i, 0, 1, 4);
    layout->addWidget(m_chkTHNV, 4, 0, 1, 4);
    layout->addWidget(m_lbMen, 5, 0);
    m_upCS[4]->setParent(m_fraZBDW);
    layout->addWidget(m_upCS[4], 5, 1);
    layout->addWidget(m_lbWomen, 6, 0);
    m_upCS[5]->setParent(m_fraZBDW);
    layout->addWidget(m_upCS[5], 6, 1);
    layout->addWidget(m_cmdAutoHMB, 7, 0, 1, 4);
    layout->setColumnStretch(3, 1);

    auto *cloth = new QHBoxLayout;
    cloth->addWidget(m_chkUnUseHM);
    cloth->addStretch();
    cloth->addWidget(m_imgCloth);
    auto *clothDigits = new QHBoxLayout;
    clothDigits->addWidget(m_lbUHM);
    clothDigits->addWidget(m_upUHM);
    clothDigits->addWidget(m_lbUHMTail);
    clothDigits->addStretch();
    clothDigits->addWidget(m_imgV);

    auto *side = new QVBoxLayout(m_side);
    side->setContentsMargins(0, 0, 0, 0);
    side->addLayout(digits);
    side->addWidget(m_lbT);
    side->addWidget(m_fraJDHM);
    side->addWidget(m_fraHMFW);
    side->addWidget(m_fraHMK);
    side->addWidget(m_fraZBDW);
    side->addStretch();
    side->addLayout(cloth);
    side->addLayout(clothDigits);
    // Taken after all the layouts are filled, since only then does the size hint cover the widest
    // group box. 4200 twips is the least width.
    m_side->setFixedWidth(std::max(twipsToPixels(4200), m_side->sizeHint().width()));

    auto *left = new QVBoxLayout;
    left->addWidget(m_lbN);
    left->addWidget(m_fgHM, 1);
    // Shares the grid's place: Form_Load and showNoData show one of the two and hide the other,
    // and a hidden widget takes no room in the layout.
    left->addWidget(m_lbNoData, 1);

    auto *all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addWidget(m_side);
    setMinimumHeight(twipsToPixels(kHmMinHeight));
}

// At the top of the screen with the screen's height; as wide as the list's columns and the
// methods beside them.
void frmHM::placeWindow()
{
    const QRect work = hmWorkArea(this);
    int gridWidth = 0;
    // Stops before the id column, which is hidden and must not widen the window.
    for (int c = 0; c < ColAthID; ++c)
        gridWidth += twipsToPixels(m_fgHM->model().colWidth(c));
    gridWidth += m_fgHM->verticalScrollBar()->sizeHint().width() + 2 * m_fgHM->frameWidth() + 4;
    m_fgHM->setMinimumWidth(gridWidth);
    // Makes the layout take in the grid's new minimum width, so that the size hint read next is
    // not the old one.
    layout()->activate();
    const int width = std::min(work.width(), sizeHint().width());
    setFixedWidth(width);
    // Before the window is first shown its frame height is still 0, so at least 30 pixels are kept
    // for the title bar.
    const int frame = frameGeometry().height() - geometry().height();
    const int height = std::max(minimumHeight(), work.height() - std::max(frame, 30));
    resize(width, height);
    move(work.left() + (work.width() - frameGeometry().width()) / 2, work.top());
}

// ---- Loading -----------------------------------------------------------------------------

void frmHM::Form_Load()
{
    // While this is set menStartChanged does nothing: the layout and the ranges it needs are
    // settled only further down. Both ways out of this method must clear it.
    m_loading = true;
    placeWindow();
    const auto counts = m_numbering.counts();
    if (!counts)
        MsgBoxEx(QStringLiteral("运动员数据读取失败！") + MsgBr2 + m_numbering.lastError().text(), MsgCritical, kHmTitle);
    // After a failed count all counts are at their defaults, and loading goes on.
    m_counts = counts.value_or(BibMeetCounts{});
    const bool men = m_counts.mostMen > 0;
    m_lbMen->setVisible(men);
    m_upCS[4]->setVisible(men);

    // Fields 0 to 6 are read here, so a shorter row is ignored whole and the controls keep their
    // built-in values. The order is the one numberRowFields writes.
    if (const auto fields = m_numbering.readNumberRow(); fields && fields->size() >= 7) {
        m_upCS[0]->setMaximum(std::max(kHmMaxDigits, m_upCS[0]->maximum()));
        m_upCS[0]->setValue(std::clamp(fields->at(0).toInt(), m_upCS[0]->minimum(), m_upCS[0]->maximum()));
        m_upCS[1]->setValue(fields->at(1).toInt());
        m_field2 = fields->at(2);
        m_upCS[3]->setValue(fields->at(3).toInt());
        // A spin box starts with the range 0 to 99, which would cut a stored start such as 501.
        // The wide range lets it through, and setStartRanges narrows it later.
        m_upCS[4]->setRange(0, 999999);
        m_upCS[5]->setRange(0, 999999);
        m_upCS[4]->setValue(fields->at(4).toInt());
        m_upCS[5]->setValue(fields->at(5).toInt());
        // Comes after the digits, because changing them runs digitsChanged, which puts its own
        // text into this box.
        m_txtFHM->setText(fields->at(6));
    }

    // An empty list and a failed read both end here. m_hasList is then false, so closeEvent asks
    // nothing and saves nothing.
    if (!LoadNumberList()) {
        showNoData();
        m_loading = false;
        return;
    }
    m_hasList = true;
    m_lbNoData->hide();
    m_fgHM->show();
    m_side->show();
    m_lbN->show();

    // The digits: at least enough for the list's rows, at most six; the first listed number
    // gives them when it is a bib number already.
    const int rowsWithTitle = int(m_rows.size()) + 1;
    // The title row is counted too: 98 athletes make 99 rows and need 2 digits, 99 athletes make
    // 100 rows and already get 3.
    const int least = rowsWithTitle <= 99 ? 2 : rowsWithTitle <= 999 ? 3 : rowsWithTitle <= 9999 ? 4 : rowsWithTitle <= 99999 ? 5 : 6;
    // A first id 1023 gives 4 digits. An id longer than six digits is no bib number yet, and the
    // stored setting is used instead. With least at 3, a first id of 57 still gives 3.
    const int firstLength = int(QString::number(m_rows.first().athID).size());
    const int stored = m_upCS[0]->value();
    // Kept before the range changes: setRange may push the value up and so run digitsChanged,
    // which compares with this text and overwrites the box.
    m_savedFirst = m_txtFHM->text();
    m_upCS[0]->setRange(least, kHmMaxDigits);
    const int wanted = firstLength <= kHmMaxDigits ? firstLength : stored;
    const int digits = std::clamp(wanted, least, kHmMaxDigits);
    // The spinner sends valueChanged only when its value differs. For an equal value the mask and
    // the first number are therefore set up by a direct call.
    if (m_upCS[0]->value() == digits)
        digitsChanged(digits);
    else
        m_upCS[0]->setValue(digits);
    // Needs the digits settled above, since the number texts are made with digits().
    fillGrid();

    // The labels and the start ranges both read m_layout, so it is worked out before them.
    m_layout = bibLayoutDigits(m_counts.groups, m_counts.mostUnits, m_counts.mostAthletes);
    showLayoutLabels();
    setStartRanges();

    m_chkUnUseHM->setChecked(m_ctx.BibClothDigits == 0);
    // A stored length outside 3 to 6 falls back to the length of the numbers, but not below the
    // spinner's least: with 2-digit numbers the box shows 3.
    m_upUHM->setValue(m_ctx.BibClothDigits >= 3 && m_ctx.BibClothDigits <= 6 ? m_ctx.BibClothDigits
                                                                               : std::max(3, digits));
    noNumbersClicked();
    // The digits in force, as opposed to what the spinner may show later. closeEvent goes back to
    // them when a new choice was never used for numbering.
    m_appliedDigits = digits;
    m_loading = false;
    // Sent here for athletes entered late, the user finds the numbering that keeps every bib
    // worn at hand.
    if (m_cmdNewHM->isEnabled() && bibNewcomers(m_rows) < m_rows.size())
        m_cmdNewHM->setFocus();
}

// Repairs a rewrite left unfinished, then reads the list. False when there is nobody to number.
bool frmHM::LoadNumberList()
{
    // The list is read afresh from here, so whatever a refused numbering left in the grid no
    // longer counts.
    m_stale = false;
    if (m_numbering.hasInterruptedRewrite()) {
        MsgBoxEx(QStringLiteral("上次自动编排号码未成功！系统将自动恢复原来的编号。"), MsgInformation, kHmTitle);
        // Must come before loadList, which would otherwise read ids from the middle of a rewrite.
        // If the repair fails the list is still read and shown.
        if (!m_numbering.repairInterruptedRewrite())
            MsgBoxEx(QStringLiteral("编号恢复未成功！") + MsgBr2 + m_numbering.lastError().text(), MsgCritical, kHmTitle);
    }
    const auto rows = m_numbering.loadList();
    if (!rows)
        MsgBoxEx(QStringLiteral("运动员数据读取失败！") + MsgBr2 + m_numbering.lastError().text(), MsgCritical, kHmTitle);
    // A failed read leaves an empty list, and so gives the same false as a meet without athletes.
    m_rows = rows.value_or(QList<BibRow>());
    return !m_rows.isEmpty();
}

// Row 0 is the title, so the athlete at index i of m_rows stands in grid row i + 1. writeNumbers,
// CheckNumbers and afterEdit count on this, so the grid must not be sorted apart from m_rows.
void frmHM::fillGrid()
{
    GridModel &g = m_fgHM->model();
    g.setRedraw(false);
    g.setRows(1);
    g.setRows(1 + int(m_rows.size()));
    const int d = digits();
    for (int i = 0; i < m_rows.size(); ++i) {
        const BibRow &r = m_rows.at(i);
        const int row = i + 1;
        g.setText(row, ColGroup, r.gName);
        g.setText(row, ColUnit, r.tName);
        g.setText(row, ColSex, r.sex);
        g.setText(row, ColName, r.name);
        g.setText(row, ColNumber, bibNumberText(r.athID, d));
        // The full id, without padding or a limit on its length: it is the key for the rewrite,
        // not a text to show.
        g.setText(row, ColAthID, QString::number(r.athID));
        g.setRowData(row, r.tID);
    }
    // Group, unit and athlete names longer than the designed columns widen them (never
    // narrower), and the window grows with them, so that no name is cut.
    int listWidth = 0;
    for (const int c : {ColGroup, ColUnit, ColName}) {
        const int before = g.colWidth(c);
        widenColumnToTexts(*m_fgHM, c);
        listWidth += g.colWidth(c) - before;
    }
    g.setRedraw(true);
    // placeWindow reads the column widths, so it runs again only when a column has grown.
    if (listWidth > 0)
        placeWindow();
    if (g.rows() > 1)
        m_fgHM->select(1, ColNumber);
}

void frmHM::showNoData()
{
    m_hasList = false;
    m_fgHM->hide();
    m_side->hide();
    m_lbN->hide();
    m_lbNoData->show();
}

// The parts follow the number from left to right: group, unit within the group, athlete within the
// unit. With no group digits the group line is hidden and the unit line says "最前" (foremost)
// instead of "中间" (middle).
void frmHM::showLayoutLabels()
{
    const BibLayoutDigits &d = m_layout;
    m_lbZB[0]->setText(QStringLiteral("号码为 %1 位数，其中：").arg(d.total()));
    m_lbZB[1]->setText(QStringLiteral("最前 %1 位为组别序号").arg(d.group));
    m_lbZB[1]->setVisible(d.group > 0);
    m_lbZB[2]->setText((d.group > 0 ? QStringLiteral("中间 ") : QStringLiteral("最前 "))
                       + QStringLiteral("%1 位为组别内单位序号").arg(d.unit));
    m_lbZB[3]->setText(QStringLiteral("末尾 %1 位为单位内运动员序号").arg(d.athlete));
}

// The start spinners' ranges; a stored start outside its range takes the range's least.
void frmHM::setStartRanges()
{
    const int men = m_upCS[4]->value();
    BibStartRanges r = bibStartRanges(m_layout.athlete, m_counts.mostMen, m_counts.mostWomen, men);
    m_upCS[4]->setPadding(m_layout.athlete);
    m_upCS[5]->setPadding(m_layout.athlete);
    // Decided before setRange, which moves a value outside to the nearest end. A start above the
    // range would then land on the greatest value, while the least is wanted.
    const bool menOutside = men < r.menMin || men > r.menMax;
    m_upCS[4]->setRange(r.menMin, r.menMax);
    if (menOutside)
        m_upCS[4]->setValue(r.menMin);
    // Asked again with the men's start that now stands, because the women's range is worked out
    // from it.
    r = bibStartRanges(m_layout.athlete, m_counts.mostMen, m_counts.mostWomen, m_upCS[4]->value());
    const int women = m_upCS[5]->value();
    m_upCS[5]->setRange(r.womenMin, r.womenMax);
    if (women < r.womenMin || women > r.womenMax)
        m_upCS[5]->setValue(r.womenMin);
}

void frmHM::menStartChanged(int start)
{
    if (m_loading)
        return;
    // Runs on each step of the men's spinner, so that the women's range follows it. std::max keeps
    // the upper end from falling below the lower one.
    const BibStartRanges r = bibStartRanges(m_layout.athlete, m_counts.mostMen, m_counts.mostWomen, start);
    // setMinimum raises a women's start below it.
    m_upCS[5]->setRange(r.womenMin, std::max(r.womenMin, r.womenMax));
}

// Fits the first number and the edit mask to a new length. If the loaded first number is "2001", 4
// digits show it again and 5 digits give "10000". The comparison is with the text kept at loading,
// not with what was typed since. The length limit is set first, as a shorter one would cut the new
// text.
void frmHM::digitsChanged(int digits)
{
    m_txtFHM->setMaxLength(digits);
    m_txtFHM->setText(m_savedFirst.size() == digits ? m_savedFirst
                                                    : QStringLiteral("1") + QString(digits - 1, QLatin1Char('0')));
    m_fgHM->model().setColEditMask(ColNumber, QString(digits, QLatin1Char('#')));
}

int frmHM::digits() const
{
    return m_upCS[0]->value();
}

// Without bib numbers the number column and every method rest.
void frmHM::noNumbersClicked()
{
    const bool none = m_chkUnUseHM->isChecked();
    m_fgHM->model().setColHidden(ColNumber, none);
    for (QWidget *w : {static_cast<QWidget *>(m_lbUHM), static_cast<QWidget *>(m_upUHM), static_cast<QWidget *>(m_lbUHMTail),
                       static_cast<QWidget *>(m_lbT), static_cast<QWidget *>(m_fraJDHM), static_cast<QWidget *>(m_fraHMFW),
                       static_cast<QWidget *>(m_fraHMK), static_cast<QWidget *>(m_fraZBDW)})
        w->setEnabled(!none);
    // Comes last because the button for newcomers depends on the check box as well as on its group
    // box.
    showNewcomers();
}

void frmHM::showNewcomers()
{
    // With no newcomers, or with nobody numbered yet, only the total is shown. The button needs
    // just one newcomer, so it also works on a list without any numbers.
    const int newcomers = bibNewcomers(m_rows);
    // Said where some have a bib already: those entered since.
    m_lbN->setText(QStringLiteral("一共有 %1 名运动员").arg(m_rows.size())
                   + (newcomers > 0 && newcomers < m_rows.size() ? QStringLiteral("，其中 %1 名还没有号码").arg(newcomers)
                                                                 : QString()));
    m_cmdNewHM->setEnabled(newcomers > 0 && !m_chkUnUseHM->isChecked());
}

// ---- Numbering ---------------------------------------------------------------------------

void frmHM::setBusy(bool on)
{
    // Override cursors are stacked, so each call with true needs one with false on every way out.
    // cmdAutoHMA_Click ends the busy state before it shows a box, since the box would otherwise
    // open under the hourglass over a disabled window.
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        setEnabled(false);
    } else {
        setEnabled(true);
        QApplication::restoreOverrideCursor();
    }
}

// Changes the grid only; the database and m_rows keep the old ids until applyListNumbers. The
// numbers must be in the order of m_rows, and the shorter of list and grid ends the loop.
void frmHM::writeNumbers(const QStringList &numbers)
{
    GridModel &g = m_fgHM->model();
    for (int i = 0; i < numbers.size() && i + 1 < g.rows(); ++i)
        g.setText(i + 1, ColNumber, numbers.at(i));
}

void frmHM::selectAtTop(int gridRow)
{
    m_fgHM->select(gridRow, ColNumber);
    m_fgHM->setTopRow(gridRow);
    m_fgHM->setFocus();
}

void frmHM::cmdAutoHMA_Click()
{
    m_fgHM->finishEdit(false);
    setBusy(true);
    // After a refused check the grid still shows numbers that were never saved. The method must
    // start from the athletes as stored.
    if (m_stale) {
        LoadNumberList();
        fillGrid();
    }
    const qint64 first = m_txtFHM->text().toLongLong();
    if (first == 0) {
        setBusy(false);
        MsgBoxEx(QStringLiteral("起始号码的数字不全为“0”！"), MsgInformation, kHmTitle);
        return;
    }
    // The two spinner values are the numbers left free between units and between the men and women
    // of a unit. No result means the settings cannot number everybody, and nothing is written.
    const auto numbers = MakeSimpleNumbers(m_rows, first, m_upCS[1]->value(), m_upCS[3]->value(), digits());
    if (!numbers) {
        setBusy(false);
        MsgBoxEx(QStringLiteral("不能完成自动编号，请增加号码位数或调整其他参数设置！"), MsgCritical, kHmTitle);
        LoadNumberList();
        fillGrid();
        return;
    }
    writeNumbers(*numbers);
    setBusy(false);
    // The grid may now hold numbers that are not saved. Only a list that passes the check goes to
    // the database; a refused one stays visible, so that the user can see the row at fault.
    if (CheckNumbers())
        applyListNumbers();
}

void frmHM::cmdNewHM_Click()
{
    m_fgHM->finishEdit(false);
    if (m_stale) {
        LoadNumberList();
        fillGrid();
    }
    // An empty or zero first number counts as 1 here, while cmdAutoHMA_Click refuses it.
    const qint64 first = std::max<qint64>(1, m_txtFHM->text().toLongLong());
    const auto numbers = MakeNewcomerNumbers(m_rows, first, digits());
    if (!numbers) {
        MsgBoxEx(QStringLiteral("不能完成自动编号，请增加号码位数或调整其他参数设置！"), MsgCritical, kHmTitle);
        return;
    }
    // The list goes on without CheckNumbers, so MakeNewcomerNumbers must give a complete list
    // without duplicates.
    writeNumbers(*numbers);
    applyListNumbers();
}

void frmHM::cmdAutoHMB_Click()
{
    m_fgHM->finishEdit(false);
    if (m_stale) {
        LoadNumberList();
        fillGrid();
    }
    if (const QString refusal = groupUnitRefusal(m_layout); !refusal.isEmpty()) {
        MsgBoxEx(refusal, MsgInformation, kHmTitle);
        return;
    }
    const int total = m_layout.total();
    // Comes before the numbers are applied, because SaveParr stores digits() as the length in
    // force. The method's length follows from the layout, not from the spinner.
    setDigits(total);
    const bool bySex = m_chkTHNV->isChecked();
    const int men = bySex ? m_upCS[4]->value() : 1;
    const int women = bySex ? m_upCS[5]->value() : 1;
    writeNumbers(MakeGroupUnitNumbers(m_rows, m_layout, bySex, men, women));
    if (CheckNumbers())
        applyListNumbers();
}

// Widens the range where needed, as setValue alone would hold the value inside it: with a range of
// 4 to 6, asking for 3 makes the range 3 to 6 and the value 3.
void frmHM::setDigits(int digits)
{
    m_upCS[0]->setRange(std::min(m_upCS[0]->minimum(), digits), std::max(m_upCS[0]->maximum(), digits));
    m_upCS[0]->setValue(digits);
}

void frmHM::cmdHMDef_Click()
{
    m_fgHM->finishEdit(false);
    frmHMDef pool(m_ctx, m_da, *this, this);
    pool.exec();
    // Read after the dialog has closed, when the context may hold another length. A value of 0 or
    // less counts as unset and leaves the spinner as it is.
    setDigits(m_ctx.AthNoDigits > 0 ? m_ctx.AthNoDigits : digits());
    m_fgHM->setFocus();
}

void frmHM::cmdHMFW_Click()
{
    m_fgHM->finishEdit(false);
    frmHMFW ranges(m_ctx, m_da, *this, this);
    ranges.exec();
    m_fgHM->setFocus();
}

// Numbers the whole list from the stored pool, which needs both its ends. True means that the
// rewrite succeeded; a missing or too small pool, a declined question and a failure all give
// false.
bool frmHM::AtuoHMDef()
{
    m_fgHM->finishEdit(false);
    const auto pool = m_numbering.readPool();
    if (!pool || !pool->lowest || !pool->highest) {
        MsgBoxEx(QStringLiteral("请先自动定义号码库！"), MsgInformation, kHmTitle);
        return false;
    }
    // Every missing mark counts here, inside the range or not.
    if (*pool->highest - *pool->lowest - pool->missing.size() + 1 < m_rows.size()) {
        MsgBoxEx(QStringLiteral("自定义号码库中的号码不够用！"), MsgCritical, kHmTitle);
        return false;
    }
    const QList<qint64> numbers = MakePoolNumbers(int(m_rows.size()), *pool->lowest, pool->missing);
    QStringList texts;
    texts.reserve(numbers.size());
    // The padding is for display only; applyListNumbers turns the texts back into plain numbers.
    for (const qint64 n : numbers)
        texts << QString::number(n).rightJustified(m_ctx.AthNoDigits, QLatin1Char('0'));
    writeNumbers(texts);
    // The pool's numbers are distinct by construction: no check of the list.
    return applyListNumbers();
}

// The check of the list: every row numbered, no number twice. A refused list is stale.
bool frmHM::CheckNumbers()
{
    // Lets the grid paint the new numbers before a box about them can appear.
    QCoreApplication::processEvents();
    const GridModel &g = m_fgHM->model();
    QStringList numbers;
    numbers.reserve(g.rows());
    for (int r = 1; r < g.rows(); ++r)
        numbers << g.text(r, ColNumber);
    const BibCheck check = checkBibNumbers(numbers);
    if (check.kind == BibCheck::Ok)
        return true;
    // The grid now differs from the database. The next numbering that sees this mark reads the
    // list again before it starts.
    m_stale = true;
    if (check.kind == BibCheck::Missing) {
        MsgBoxEx(QStringLiteral("号码编排未完成，不能保存号码！"), MsgInformation, kHmTitle);
    } else {
        MsgBoxEx(QStringLiteral("号码：") + numbers.at(check.row) + QStringLiteral(" 被多次使用！"), MsgCritical, kHmTitle);
    }
    // check.row counts from 0 in the list of numbers, and the grid has its title row above them,
    // hence the 1.
    selectAtTop(check.row + 1);
    return false;
}

// Gives the listed athletes the list's numbers; on success the numbers are the ids.
bool frmHM::applyListNumbers()
{
    GridModel &g = m_fgHM->model();
    QList<std::pair<qint64, qint64>> idToNumber;
    idToNumber.reserve(g.rows());
    // Pairs each present id with its new number. Leading zeros end here: "0007" goes to the
    // database as 7 and gets its zeros back when shown.
    for (int r = 1; r < g.rows(); ++r)
        idToNumber.append({g.text(r, ColAthID).toLongLong(), g.text(r, ColNumber).toLongLong()});
    // The rewrite shows the hourglass itself (the busy hook), after any question it asks.
    if (!m_numbering.ApplyNewNumbers(idToNumber)) {
        // The grid holds numbers that did not take effect, so the stored ones are read back before
        // any message is shown.
        LoadNumberList();
        fillGrid();
        // Declined at the question: the list shows the numbers worn, nothing more to say.
        if (m_numbering.declined())
            return false;
        // A refusal is not a database error, so no error text is passed on for it.
        MsgBoxEx(bibRewriteFailedText(m_numbering.refused() ? QString() : m_numbering.lastError().text()), MsgCritical,
                 kHmTitle);
        return false;
    }
    for (int r = 1; r < g.rows(); ++r) {
        // Both copies of the id move to the new number. If one kept the old id, the next rewrite
        // or hand edit would look for an athlete under an id that is gone.
        const qint64 id = g.text(r, ColNumber).toLongLong();
        g.setText(r, ColAthID, QString::number(id));
        m_rows[r - 1].athID = id;
    }
    // Only after a successful rewrite, so that the stored digits describe numbers really in use.
    SaveParr();
    showNewcomers();
    MsgBoxEx(QStringLiteral("编号成功！"), MsgInformation, kHmTitle);
    return true;
}

// ---- Settings ----------------------------------------------------------------------------

QString frmHM::firstNumberText(int forDigits) const
{
    const QString typed = m_txtFHM->text();
    // An empty box is stored as zeros of the full width, "0000" for 4 digits, so the field is not
    // blank.
    return typed.isEmpty() ? QString(forDigits, QLatin1Char('0')) : typed;
}

// The order is fixed by Form_Load, which reads by position: digits, gap between units, the carried
// field, gap between men and women, men's start, women's start, first number. The eighth field is
// not read there.
QStringList frmHM::numberRowFields(int firstDigits) const
{
    return {QString::number(firstDigits), m_upCS[1]->text(), m_field2, m_upCS[3]->text(), m_upCS[4]->text(),
            m_upCS[5]->text(), firstNumberText(digits()), QStringLiteral("0")};
}

void frmHM::SaveParr()
{
    // The context and m_appliedDigits take the new length even if the write below fails, because
    // the athletes already have numbers of that length.
    m_ctx.AthNoDigits = digits();
    m_appliedDigits = digits();
    if (!m_numbering.writeNumberRow(numberRowFields(digits())))
        MsgBoxEx(QStringLiteral("号码设置保存失败！") + MsgBr2 + m_numbering.lastError().text(), MsgCritical, kHmTitle);
}

// ---- One number by hand ------------------------------------------------------------------

void frmHM::beforeEdit(int, int col, bool *cancel)
{
    if (col != ColNumber)
        *cancel = true;
}

void frmHM::startEditing(int row, int, bool *)
{
    // Kept for afterEdit, which compares with it to spot an edit without effect and puts it back
    // when the change is not made.
    m_editBefore = m_fgHM->model().text(row, ColNumber);
    if (QLineEdit *line = m_fgHM->lineEditor())
        line->setMaxLength(digits());
}

void frmHM::keyPressEdit(int, int, int *key)
{
    // A key set to 0 is dropped. toLongLong would accept a sign as part of the number, and pasting
    // would bring in text past this filter.
    if (*key == '+' || *key == '-' || *key == kHmKeyCtrlV)
        *key = 0;
}

// Brings the typed text to the exact length before afterEdit reads it. With 4 digits "12 3"
// becomes "0123", and a text that is too long keeps its last four: "12345" becomes "2345".
void frmHM::validateEdit(int, int, bool *)
{
    QString text = m_fgHM->editText();
    text.remove(QLatin1Char(' '));
    const int d = digits();
    text = text.rightJustified(d, QLatin1Char('0'));
    m_fgHM->setEditText(text.right(d));
}

void frmHM::afterEdit(int row, int col)
{
    if (col != ColNumber || row < 1)
        return;
    GridModel &g = m_fgHM->model();
    const qint64 n = g.text(row, ColNumber).toLongLong();
    const QString text = QString::number(n).rightJustified(digits(), QLatin1Char('0'));
    g.setText(row, ColNumber, text);
    // Nothing was changed, so the database is not asked.
    if (text == m_editBefore)
        return;
    const qint64 id = g.text(row, ColAthID).toLongLong();
    // Unlike the automatic methods, a hand edit is written at once, for this one athlete. The
    // cases that return keep the new text; those that break fall through to the line that restores
    // the old one.
    const BibChange change = m_numbering.changeNumber(id, n);
    switch (change) {
    case BibChange::Changed:
        g.setText(row, ColAthID, QString::number(n));
        m_rows[row - 1].athID = n;
        return;
    case BibChange::Unchanged:
        return;
    case BibChange::Declined:
        // The user said no to a question, so the old number returns without a further message.
        break;
    case BibChange::Taken:
        MsgBoxEx(QStringLiteral("号码：") + text + QStringLiteral(" 已被使用"), MsgInformation, kHmTitle);
        break;
    case BibChange::Zero:
        MsgBoxEx(QStringLiteral("号码不能为 0！"), MsgInformation, kHmTitle);
        break;
    case BibChange::Failed:
        MsgBoxEx(QStringLiteral("号码修改未成功！") + MsgBr2 + m_numbering.lastError().text(), MsgCritical, kHmTitle);
        break;
    }
    g.setText(row, ColNumber, m_editBefore);
    m_fgHM->setFocus();
}

// ---- Closing -----------------------------------------------------------------------------

void frmHM::closeEvent(QCloseEvent *event)
{
    // A cell still being edited is finished first, since its number may change the first id looked
    // at below.
    m_fgHM->finishEdit(true);
    if (m_hasList) {
        const int cloth = m_chkUnUseHM->isChecked() ? 0 : m_upUHM->value();
        // A length chosen but never used for numbering is dropped. The change runs digitsChanged,
        // so the first number is fitted to the old length before it is saved.
        m_upCS[0]->setValue(m_appliedDigits);
        const int firstLength = m_rows.isEmpty() ? 0 : int(QString::number(m_rows.first().athID).size());
        // Asked when the bibs show another count of digits than the numbers have, and the first id
        // has just that length: with 5 digits in force, a first id 10001 and 4 digits on the bib,
        // the question comes. The default button is No, and any answer but Yes keeps the window
        // open with nothing written.
        if (cloth != 0 && cloth != m_appliedDigits && firstLength == m_appliedDigits) {
            const int answer = MsgBoxEx(QStringLiteral("编排的运动员号码是 %1 位的").arg(m_appliedDigits) + MsgBr2
                                            + QStringLiteral("确定：号码布用号码的后 %1 位吗？").arg(cloth),
                                        MsgYesNo | MsgQuestion | MsgDefaultButton2, kHmTitle);
            if (answer != MsgYes) {
                event->ignore();
                return;
            }
        }
        if (cloth == 0
            && MsgBoxEx(QStringLiteral("确定：运动会不使用号码？"), MsgYesNo | MsgQuestion, kHmTitle) != MsgYes) {
            event->ignore();
            return;
        }
        const QString first = m_txtFHM->text();
        // The three writes run in order and stop at the first failure, so lastError tells of the
        // one that failed. A first number of another length than the digits in force is replaced
        // by 1 in that length.
        const bool saved = m_numbering.writeNumberRow(numberRowFields(m_appliedDigits))
                           && m_numbering.writeFirstNumberRow(m_appliedDigits, first.size() == m_appliedDigits
                                                                                   ? first
                                                                                   : bibNumberText(1, m_appliedDigits))
                           && m_numbering.writeBibClothDigits(cloth);
        // The running program follows the choice even when saving failed; the message then says
        // that it was not stored.
        m_ctx.BibClothDigits = cloth;
        m_ctx.AthNoDigits = m_appliedDigits;
        if (!saved)
            MsgBoxEx(QStringLiteral("号码设置保存失败！") + MsgBr2 + m_numbering.lastError().text(), MsgCritical, kHmTitle);
    }
    if (m_context.services)
        m_context.services->CloseHelpViews();
    event->accept();
}
