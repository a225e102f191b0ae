// The result entry window's documents: the single print of the heat shown, the combined print
// of several finished heats through the sheets chooser, their print settings frame, the Word
// announcement and the Excel results, the following round's start list, record sheets and
// timing cards, the place and result certificates, and the help and video pictures. What they
// work out lives in resultdocs.h and certificates.h; the printing, the spreadsheet and the
// converter come through the results window context.
#include "results/ui/frmcjlr.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "documents/docbridge.h"
#include "documents/markuproutines.h"
#include "documents/ui/bridgeui.h"
#include "meetdb/meetdb.h"
#include "platform/ui/combopro.h"
#include "results/resultdocs.h"
#include "results/resultentry.h"
#include "results/ui/frmsqtszr.h"
#include "core/fileutil.h"
#include "documents/gridprint.h"
#include "meetdb/meetchecks.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "results/certificates.h"
#include "scheduling/entrypanel.h"
#include "scheduling/heatwindow.h"
#include "scheduling/recordsheets.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <functional>

// The box layout that holds widget among the items of layout (searched through nested ones).
static QBoxLayout *cjlrLayoutHolding(QLayout *layout, QWidget *widget)
{
    // Widget and spacer items return a null layout(), so the search passes null for them, and this
    // test ends that branch of the recursion.
    if (!layout)
        return nullptr;
    // indexOf sees only the direct items of a layout, hence the descent below. A widget held by a
    // grid or form layout gives null here, because the cast accepts box layouts only.
    if (layout->indexOf(widget) >= 0)
        return qobject_cast<QBoxLayout *>(layout);
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout *found = cjlrLayoutHolding(layout->itemAt(i)->layout(), widget))
            return found;
    return nullptr;
}

// Calls back when the watched widget changes its size (the floating settings frame follows).
class CjlrFloatKeeper : public QObject {
public:
    // The parent owns the keeper. The callback is called without a test, so it must not be empty,
    // and what it captures must live as long as the watched widget.
    CjlrFloatKeeper(QObject *parent, std::function<void()> moved) : QObject(parent), m_moved(std::move(moved)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Resize covers a change of the widget's own size, LayoutRequest a change among its
        // children that makes the layout run again. The event is only observed: the base class
        // gets it afterwards and lets it through to the widget.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            m_moved();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_moved;
};

static QPushButton *cjlrDocButton(const QString &text, const QString &tip, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    // In a dialog a push button is auto-default, and Enter pressed in a field could then trigger
    // it and start a document by accident.
    b->setAutoDefault(false);
    b->setToolTip(tip);
    return b;
}

// Adds the document controls to frames that must already exist with their layouts, since the new
// buttons are placed relative to m_imgExcel, m_cmdPrintR and m_cmdJSCard. It is meant to run once
// per window: a second run would add another set of buttons and connect the existing ones twice,
// so that one click would print twice.
void frmCJLR::buildPrintControls()
{
    // The pictures of the announcement frame: settings, Excel, Word in one row.
    m_imgWord = new QToolButton(m_fPrintR);
    m_imgWord->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    m_imgWord->setToolTip(QStringLiteral("导出Word个数成绩公告"));
    m_imgWord->setAutoRaise(true);
    m_imgWord->setCursor(Qt::PointingHandCursor);
    // The picture row may be nested inside the frame's layout, so it is found through the Excel
    // picture. That picture must already sit in a box layout, because the result is used directly.
    QBoxLayout *pictures = cjlrLayoutHolding(m_fPrintR->layout(), m_imgExcel);
    pictures->insertWidget(pictures->indexOf(m_imgExcel) + 1, m_imgWord);
    // Without an exporter in the context the picture is hidden; imgExcel_Click tests the same
    // function again before it calls it.
    m_imgExcel->setVisible(bool(m_context.exportResultXlsx));

    // The certificate buttons: place and result certificates between the print buttons and
    // the pictures, the designer beside the pictures.
    auto *certificates = new QHBoxLayout;
    certificates->setContentsMargins(0, 0, 0, 0);
    certificates->setSpacing(4);
    m_cmdJZPrint = cjlrDocButton(QStringLiteral("导出奖状"), QString(), m_fPrintR);
    m_cmdZM = cjlrDocButton(QStringLiteral("成绩证明"), QStringLiteral("导出达等级运动员的成绩证明（Word格式）"), m_fPrintR);
    m_cmdJZDesign = cjlrDocButton(QStringLiteral("设计奖状"), QString(), m_fPrintR);
    certificates->addWidget(m_cmdJZPrint);
    certificates->addWidget(m_cmdZM);
    auto *print = qobject_cast<QBoxLayout *>(m_fPrintR->layout());
    // The certificate row goes right behind the print button and now belongs to the frame's
    // layout. indexOf gives -1 for a widget that is not a direct item, in which case the row would
    // land at position 0, the front.
    print->insertLayout(print->indexOf(m_cmdPrintR) + 1, certificates);
    pictures->addWidget(m_cmdJZDesign);
    // Both stay hidden until documentsAfterLoad finds a round they apply to.
    m_cmdJZPrint->hide();
    m_cmdZM->hide();

    // The following round's start list and record sheets before its timing cards.
    m_cmdPrintCSMD = cjlrDocButton(QStringLiteral("参赛名单"), QStringLiteral("打印 后继赛次 参赛名单公告"), m_fraHJSC);
    m_cmdHJTable = cjlrDocButton(QStringLiteral("记录表"), QStringLiteral("导出Word成绩记录表"), m_fraHJSC);
    auto *next = qobject_cast<QBoxLayout *>(m_fraHJSC->layout());
    // The position of the timing card button is looked up anew for each insert, because the first
    // one shifts it. With the card button at 0, the start list takes 0 and pushes it to 1, then
    // the record sheets take 1 and push it to 2.
    next->insertWidget(next->indexOf(m_cmdJSCard), m_cmdPrintCSMD);
    next->insertWidget(next->indexOf(m_cmdJSCard), m_cmdHJTable);
    m_cmdHJTable->setVisible(bool(m_context.makeRecordSheets));
    m_cmdJSCard->setProperty("hooked", bool(m_context.makeTimingCards));

    // The print settings frame floats over the grid beside the announcement frame while it is
    // open, so the side panel keeps its height on a small screen.
    m_fPrintResultCS = buildPrintSettings(m_fraMain);
    m_fPrintResultCS->hide();
    // The keeper is both child and event filter of the main frame, so it goes away with it. It
    // also fires while the settings frame is closed; placePrintSettings returns at once then.
    auto *keeper = new CjlrFloatKeeper(m_fraMain, [this] { placePrintSettings(); });
    m_fraMain->installEventFilter(keeper);
    m_imgDCSZ->show();

    // The printed announcements need their writer; the Word one the converter only.
    m_cmdPrint->setVisible(bool(m_context.printResultTable));
    m_cmdPrintR->setVisible(bool(m_context.printResultTable));
    m_fPrintR->setProperty("hooked", true);

    // The video picture offers a menu of the instruction videos.
    m_imgV->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_imgV->setToolTip(QStringLiteral("观看视频讲解"));
    m_imgV->setAutoRaise(true);
    m_imgV->setCursor(Qt::PointingHandCursor);
    m_imgV->show();
    m_videoMenu = new QMenu(this);
    // A disabled entry serves as the menu's heading: it is shown but cannot be chosen.
    m_videoMenu->addAction(ResultEntryVideoMenuTitle)->setEnabled(false);
    m_videoMenu->addSeparator();
    const QList<ResultEntryVideo> videos = resultEntryVideos();
    // Each action carries only its index, and videoChosen fetches the list again to resolve it.
    // resultEntryVideos must therefore return the same order on every call.
    for (int i = 0; i < videos.size(); ++i)
        connect(m_videoMenu->addAction(QStringLiteral("    ") + videos.at(i).caption), &QAction::triggered, this,
                [this, i] { videoChosen(i); });

    connect(m_cmdPrint, &QPushButton::clicked, this, &frmCJLR::cmdPrint_Click);
    connect(m_cmdPrintR, &QPushButton::clicked, this, &frmCJLR::cmdPrintR_Click);
    connect(m_imgWord, &QToolButton::clicked, this, &frmCJLR::imgWord_Click);
    connect(m_imgExcel, &QToolButton::clicked, this, &frmCJLR::imgExcel_Click);
    connect(m_imgDCSZ, &QToolButton::clicked, this, &frmCJLR::imgDCSZ_Click);
    connect(m_cmdPrintCSMD, &QPushButton::clicked, this, &frmCJLR::cmdPrintCSMD_Click);
    connect(m_cmdHJTable, &QPushButton::clicked, this, &frmCJLR::cmdHJTable_Click);
    connect(m_cmdJSCard, &QPushButton::clicked, this, &frmCJLR::cmdJSCard_Click);
    connect(m_cmdJZPrint, &QPushButton::clicked, this, &frmCJLR::cmdJZPrint_Click);
    connect(m_cmdZM, &QPushButton::clicked, this, &frmCJLR::cmdZM_Click);
    connect(m_cmdJZDesign, &QPushButton::clicked, this, &frmCJLR::cmdJZDesign_Click);
    connect(m_imgV, &QToolButton::clicked, this, &frmCJLR::imgV_Click);
}

// Builds the settings frame and ties its controls straight to m_entry.settings.print: a change
// counts at once, and the OK button only closes the frame. The controls hold no stored values yet;
// imgDCSZ_Click fills them each time the frame is opened.
QFrame *frmCJLR::buildPrintSettings(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setAutoFillBackground(true);
    auto *v = new QVBoxLayout(frame);
    v->setSpacing(4);
    auto *title = new QLabel(QStringLiteral("公告打印参数设置"), frame);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    v->addWidget(title);

    m_cpPaper = new ComboPro(frame);
    m_cpPaper->AddItem(QStringLiteral("A4 纸"));
    m_cpPaper->AddItem(QStringLiteral("B5、16开纸"));
    m_cpPaper->setMinimumSize(fontMetrics().horizontalAdvance(QStringLiteral("B5、16开纸")) + 48, fontMetrics().height() + 10);
    v->addWidget(m_cpPaper);

    // The margin: only the spinner's arrows show, the label beside them holds the centimetres.
    auto *margin = new QHBoxLayout;
    margin->addWidget(new QLabel(QStringLiteral("上下边距"), frame));
    m_UpDownTB = new QSpinBox(frame);
    m_UpDownTB->setRange(0, 30);
    // The spin box's number field is an inner line edit. Hiding it leaves the arrows, and the
    // narrow fixed width below closes the gap it would leave.
    if (auto *edit = m_UpDownTB->findChild<QLineEdit *>())
        edit->hide();
    m_UpDownTB->setFixedWidth(m_UpDownTB->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 6);
    // The 8 gives only a starting text, while the spinner itself stands at 0. imgDCSZ_Click sets
    // both before the operator sees them.
    m_lbTB = new QLabel(marginCentimetres(8), frame);
    m_lbTB->setAlignment(Qt::AlignCenter);
    m_lbTB->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0.00")));
    margin->addWidget(m_lbTB);
    margin->addWidget(m_UpDownTB);
    margin->addWidget(new QLabel(QStringLiteral("厘米"), frame));
    margin->addStretch();
    v->addLayout(margin);

    auto *copies = new QHBoxLayout;
    copies->addWidget(new QLabel(QStringLiteral("成绩公告一式"), frame));
    m_UpDownN = new QSpinBox(frame);
    m_UpDownN->setRange(1, 20);
    copies->addWidget(m_UpDownN);
    copies->addWidget(new QLabel(QStringLiteral("份"), frame));
    copies->addStretch();
    v->addLayout(copies);

    v->addWidget(new QLabel(QStringLiteral("成绩公告打印内容"), frame));
    // The index in these arrays is also the button's id and the value stored in print.rows: 0 for
    // all rows, 1 for rows with a result or remark, 2 for rows with points. A change of order
    // would change the meaning of choices already stored. The texts are plain char literals and
    // are decoded as UTF-8.
    const char *captions[3] = {"全部", "有信息的", "有得分的"};
    const char *tips[3] = {"", "只打印成绩、备注不为空的", "只打印有名次得分的"};
    auto *rows = new QButtonGroup(frame);
    for (int i = 0; i < 3; ++i) {
        m_optPrintR[i] = new QRadioButton(QString::fromUtf8(captions[i]), frame);
        m_optPrintR[i]->setToolTip(QString::fromUtf8(tips[i]));
        rows->addButton(m_optPrintR[i], i);
        v->addWidget(m_optPrintR[i]);
        // Only the operator's choice is kept: a choice moved off "有得分的" comes back later.
        connect(m_optPrintR[i], &QRadioButton::clicked, this, [this, i] { m_entry.settings.print.rows = i; });
    }
    m_cmdPRCS_OK = cjlrDocButton(QStringLiteral("确定"), QString(), frame);
    v->addWidget(m_cmdPRCS_OK);

    connect(m_cpPaper, &ComboPro::Change, this, [this] {
        // With nothing selected the list index is -1, which is stored as 0, the A4 entry.
        m_entry.settings.print.paper = std::max(0, m_cpPaper->ListIndex());
    });
    connect(m_UpDownTB, &QSpinBox::valueChanged, this, [this](int tenths) {
        m_entry.settings.print.margin = tenths;
        m_lbTB->setText(marginCentimetres(tenths));
    });
    connect(m_UpDownN, &QSpinBox::valueChanged, this, [this](int n) { m_entry.settings.print.copies = n; });
    connect(m_cmdPRCS_OK, &QPushButton::clicked, this, &frmCJLR::cmdPRCS_OK_Click);
    return frame;
}

// Fits the document buttons to the round just loaded, so it has to run after m_entry holds the new
// heat. With no round loaded, both certificate buttons are hidden and the points choice is
// disabled.
void frmCJLR::documentsAfterLoad()
{
    const std::optional<RoundSettings> &round = m_entry.round();
    const HeatLayout &l = m_entry.layout();
    // Place certificates are offered only for round IDs below 10 whose layout shows points; the
    // grade certificates below need a round with at least one grade standard.
    m_cmdJZPrint->setVisible(round && round->round.roundID < 10 && l.pointsShown);
    m_cmdZM->setVisible(round && !m_entry.grades().isEmpty());
    const bool points = round && pointsRowsAllowed(round->round, m_entry.sgID(), round->gN);
    m_optPrintR[2]->setEnabled(points);
    // setChecked does not emit clicked, so the stored choice stays as the operator made it. If 2
    // is stored and this heat allows no points rows, another button is ticked but 2 remains
    // stored, and the next heat with points shows it again. The value from shownPrintRows indexes
    // the array and must lie between 0 and 2.
    m_optPrintR[shownPrintRows(m_entry.settings.print.rows, points)]->setChecked(true);
}

// A bridge supplied by the context takes precedence. Otherwise the window makes its own on first
// use and keeps it in m_printBridge, so the returned reference stays valid after the call and
// later documents use the same bridge.
DocBridge &frmCJLR::documentBridge()
{
    if (m_context.bridge)
        return *m_context.bridge;
    if (!m_printBridge)
        m_printBridge = std::make_shared<ProgramDocBridge>(m_ctx);
    return m_printBridge->bridge();
}

// Returns the sheet's rows in the order the grid shows them, which can differ from the order in
// the sheet. A grid row whose athlete is not in the sheet adds nothing, and without a sheet the
// list is empty. cmdZM_Click uses positions in this list as grid positions, which holds as long as
// each grid row finds its sheet row.
QList<HeatRow> frmCJLR::shownRows() const
{
    QList<HeatRow> rows;
    const HeatSheet *sheet = const_cast<ResultEntry &>(m_entry).sheet();
    if (!sheet)
        return rows;
    const GridModel &m = m_fgCJ->model();
    for (int r = m.fixedRows(); r < m.rows(); ++r) {
        // The athlete's ID is kept as the grid row's data. Data that is no number reads as 0 and
        // so finds no athlete with a real ID.
        const qint64 athID = m.rowData(r).toLongLong();
        for (const HeatRow &row : sheet->rows())
            if (row.athID == athID) {
                // The first match ends the search, so one grid row cannot add two entries.
                rows << row;
                break;
            }
    }
    return rows;
}

frmSQTSZR *frmCJLR::sheetChooser() const
{
    return m_sqtszr;
}

void frmCJLR::cmdPrint_Click()
{
    const std::optional<RoundSettings> &round = m_entry.round();
    // The guard comes last because it does more than test: it ends a running cell edit and may
    // change the ranking. It should not run when nothing could be printed anyway. A guard that is
    // not set lets the print through.
    if (!m_context.printResultTable || !round || (documentGuard && !documentGuard(false)))
        return;
    QString error;
    // The heat is marked before the print starts, and a failure to mark it stops the print.
    if (!markShownHeatForPrint(m_da, round->round, m_entry.sgID(), &error)) {
        reportError(error);
        return;
    }
    const AnnouncementPrint &print = m_entry.settings.print;
    // The same rule that ticks the radio buttons is applied here, because the stored choice may
    // still be the points rows although this heat does not allow them.
    const int rows = shownPrintRows(print.rows, pointsRowsAllowed(round->round, m_entry.sgID(), round->gN));
    const ResultTableJob job{rows, announcementPaperCode(print.paper), announcementMarginTwips(print.margin),
                             round->gcID, print.copies};
    // With no meet database open, a local string takes the place of its Tag. It and the job, which
    // the lambda holds by reference, live only until this method returns, so the print has to run
    // within the call.
    QString ownTag;
    QString &tag = m_ctx.TheMeetDb ? m_ctx.TheMeetDb->Tag : ownTag;
    printResultTableTagged(tag, [this, &job] { m_context.printResultTable(this, job); });
}

void frmCJLR::cmdPrintR_Click()
{
    const std::optional<RoundSettings> &round = m_entry.round();
    if (!m_context.printResultTable || !round || (documentGuard && !documentGuard(false)))
        return;
    // The heats shown go to the chooser as finished ones in memory: no heat state is written
    // around it, so nothing is left finished when it fails.
    QList<int> heats;
    for (const HeatItem &item : m_entry.heatItems())
        heats << item.sgID;
    const QList<SheetHeat> shown = shownHeatsForChooser(round->round, m_entry.sgID(), heats);
    try {
        // The chooser is made on first use and kept for later prints, so whatever depends on the
        // present heat must be handed over again in chooseForResultEntry.
        if (!m_sqtszr)
            m_sqtszr = new frmSQTSZR(m_ctx, m_da, m_context, SheetMode::Announcements, this);
        m_sqtszr->FromCJLR = QStringLiteral("In");
        m_sqtszr->chooseForResultEntry(m_entry.gcID(), m_cpTF->Text(), shown);
        // A runChooser set from outside replaces the modal run, so the chooser can be driven
        // without showing it.
        if (runChooser)
            runChooser(*m_sqtszr);
        else
            m_sqtszr->showModally();
        // The pointer is tested once more in case the chooser's run has cleared it.
        if (m_sqtszr)
            m_sqtszr->FromCJLR = QStringLiteral("Out");
    } catch (const std::exception &e) {
        MsgBoxEx(QStringLiteral("操作不成功\r\n\r\nErr.Number：0\r\n\r\nErr.Description：") + QString::fromLocal8Bit(e.what()),
                 MsgCritical, QStringLiteral("PrintResult"));
    }
}

void frmCJLR::imgWord_Click()
{
    const std::optional<RoundSettings> &round = m_entry.round();
    if (!round || (documentGuard && !documentGuard(false)))
        return;
    const QString target = announcementDocTarget(m_ctx.OutPath, eventRoundText(m_cpXM->Text()), m_cpXZ->Text());
    DocBridge &bridge = documentBridge();
    const QString paper = announcementPaperCode(m_entry.settings.print.paper);
    // The window is disabled while the document is made, so that no further click can start
    // another document or change the heat. Override cursors are stacked, so each one set needs its
    // own restore.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    MakeMarkupDocument(m_ctx, bridge, QStringLiteral("项目之成绩公告"), target, 1,
                       [&](MarkupWriter &out, QString *why) {
                           return writeAnnouncementDoc(out, m_da, round->round.gerID(), m_entry.sgID(), paper,
                                                       m_ctx.CurGameName, m_ctx.BibClothDigits, why);
                       },
                       &error);
    // Cursor and window are restored before the error is reported, so whatever is shown then meets
    // a usable window.
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    reportError(error);
}

void frmCJLR::imgExcel_Click()
{
    const std::optional<RoundSettings> &round = m_entry.round();
    if (!m_context.exportResultXlsx || !round || (documentGuard && !documentGuard(false)))
        return;
    const ResultXlsxJob job = resultXlsxJob(m_ctx.AppPath, eventRoundText(m_cpXM->Text()), m_cpXZ->Text(),
                                            round->round.gerID(), m_entry.sgID());
    m_context.exportResultXlsx(this, job);
    // The export may have added the teams' draw column; it never stays.
    DropTeamDrawNo(m_da);
}

void frmCJLR::imgDCSZ_Click()
{
    // A copy, not a reference: filling the controls fires their change handlers, which write back
    // into the stored settings while the values are still being read.
    const AnnouncementPrint print = m_entry.settings.print;
    m_cpPaper->setListIndex(print.paper == 0 ? 0 : 1);
    m_UpDownTB->setValue(print.margin);
    // The spin box signals only a changed value. With a stored margin of 0 and the spinner already
    // at 0, no signal comes and the label would keep its starting text, so it is set here
    // directly.
    m_lbTB->setText(marginCentimetres(m_UpDownTB->value()));
    m_UpDownN->setValue(print.copies);
    // The announcement frame stays disabled while its settings are open; cmdPRCS_OK_Click enables
    // it again, so closing the settings any other way must do the same.
    m_fPrintR->setEnabled(false);
    m_fPrintResultCS->show();
    // The frame must be shown first, because placePrintSettings does nothing for a hidden one.
    placePrintSettings();
    m_fPrintResultCS->raise();
    m_cpPaper->setFocus();
}

void frmCJLR::placePrintSettings()
{
    if (!m_fPrintResultCS || !m_fPrintResultCS->isVisible())
        return;
    QFrame &frame = *m_fPrintResultCS;
    frame.resize(frame.sizeHint());
    // Left of the announcement frame, level with it, inside the main frame.
    const QPoint at = m_fPrintR->mapTo(m_fraMain, QPoint(0, 0));
    // Six pixels are left between the frames. With the announcement frame at x 300 and a settings
    // frame 200 wide, x becomes 94; at x 150 it would be -56 and is held at 0, overlapping instead
    // of leaving the main frame.
    const int x = std::max(0, at.x() - frame.width() - 6);
    // Keeps the lower edge inside as well: level 400 in a main frame 600 high, with a settings
    // frame of 250, becomes 350. The inner max matters when the settings frame is the taller one,
    // since std::clamp needs an upper bound that is not below the lower.
    const int y = std::clamp(at.y(), 0, std::max(0, m_fraMain->height() - frame.height()));
    frame.move(x, y);
}

void frmCJLR::cmdPRCS_OK_Click()
{
    m_fPrintR->setEnabled(true);
    m_fPrintResultCS->hide();
    // The print button is hidden when the context has no table printer, and the grid then takes
    // the focus.
    if (m_cmdPrint->isVisible() && m_cmdPrint->isEnabled())
        m_cmdPrint->setFocus();
    else
        m_fgCJ->setFocus();
}

void frmCJLR::cmdPrintCSMD_Click()
{
    // The key is copied before the guard runs, so the refresh that follows the checks cannot
    // change it halfway through. The guard is asked with true here, for a document of the next
    // round only.
    const std::optional<RoundKey> next = m_entry.layout().nextRound;
    if (!next || (documentGuard && !documentGuard(true)))
        return;
    QString error;
    // The rows are passed as the grid shows them, after the guard has refreshed it.
    const std::optional<NextRoundList> list = readNextRoundList(m_da, *next, shownRows(), m_ctx.BibClothDigits, &error);
    if (!list) {
        reportError(error);
        return;
    }
    const AnnouncementPrint &print = m_entry.settings.print;
    const QString paper = announcementPaperCode(print.paper);
    const double margin = announcementMarginTwips(print.margin);
    // A printNextRoundList set on the window replaces the real printing and gets the same values.
    if (printNextRoundList)
        printNextRoundList(list->title, list->entries, list->timeText, paper, margin);
    else
        PrintNextRoundList(m_ctx, list->title, list->entries, list->timeText, paper, margin);
}

void frmCJLR::cmdHJTable_Click()
{
    const std::optional<RoundKey> next = m_entry.layout().nextRound;
    if (!m_context.makeRecordSheets || !next || (documentGuard && !documentGuard(true)))
        return;
    QString error;
    // No shown rows are passed here: only the time and title of the list are used, to name the
    // target file.
    const std::optional<NextRoundList> list = readNextRoundList(m_da, *next, {}, m_ctx.BibClothDigits, &error);
    if (!list) {
        reportError(error);
        return;
    }
    const QString target = nextRoundRecordSheetTarget(m_ctx.OutPath, list->timeID, list->title);
    // The target is prepared before the heats are marked, so a refusal here leaves the database
    // unchanged.
    if (documentBridge().PrepDocFile(target, 0) == -1)
        return;
    if (!markRecordSheetHeats(m_da, *next, &error)) {
        reportError(error);
        return;
    }
    const NextRoundPrint p = readNextRoundPrint(m_da);
    // The qualifying attempts are carried onto the sheets of a field round's next round only.
    const bool carry = m_entry.round() && carriesQualifyingRound(roundKindWord(m_entry.round()->kind), p.chkJG2JS);
    const RecordSheetsJob job = nextRoundRecordSheetsJob(target, p.paper, p.copies, p.sqField2 > 0, carry);
    setEnabled(false);
    m_context.makeRecordSheets(this, job);
    setEnabled(true);
}

void frmCJLR::cmdJSCard_Click()
{
    const std::optional<RoundKey> next = m_entry.layout().nextRound;
    if (!m_context.makeTimingCards || !next || (documentGuard && !documentGuard(true)))
        return;
    // An empty RCardPar falls back to "1".
    m_context.makeTimingCards(this, TimingCardsJob{RCardPar.isEmpty() ? QStringLiteral("1") : RCardPar, m_cpRQ->Text(),
                                                   QString::number(next->gerID())});
}

void frmCJLR::cmdJZPrint_Click()
{
    const std::optional<RoundSettings> &round = m_entry.round();
    if (!round || (documentGuard && !documentGuard(false)))
        return;
    const QDate today = (m_context.now ? m_context.now() : QDateTime::currentDateTime()).date();
    // 1. The design is looked at once while the window is open.
    if (!m_awardDesignChecked) {
        // The flag is set before the check, so the check runs once per window whatever it finds.
        // If it leads to the designer, this print is dropped, and the next click goes on without
        // checking again.
        m_awardDesignChecked = true;
        if (CheckAwardDesign(m_da.database(), today)) {
            cmdJZDesign_Click();
            return;
        }
    }
    // 2.
    QString error;
    const bool team = round->mltperson;
    const std::optional<AwardDesign> design = readAwardDesign(m_da, team, &error);
    if (!design) {
        // No design has two causes: with an error text the reading failed; without one there is
        // simply no design of this kind, and the operator is taken to the designer.
        if (!error.isEmpty()) {
            reportError(error);
            return;
        }
        MsgBoxEx(missingDesignText(team), MsgInformation, QStringLiteral("提示"));
        cmdJZDesign_Click();
        return;
    }
    // 3.
    const std::optional<CertificateRound> facts = readCertificateRound(m_da, *round, m_ctx.CurGameName, today, &error);
    if (!facts) {
        reportError(error);
        return;
    }
    // Everything the certificates need is read before the document is begun, so a failed read ends
    // the method without an unfinished file. That is also why the writer below has no failure to
    // report.
    const std::optional<QList<PlaceCertificate>> certificates =
        readPlaceCertificates(m_da, *facts, shownRows(), m_entry.layout().handPlace, readCertificatePlaces(m_da), DipSJ,
                              DipCh, m_ctx.BibClothDigits, &error);
    if (!certificates) {
        reportError(error);
        return;
    }
    // 4. to 7.
    const QString target = placeCertificateTarget(m_ctx.OutPath, eventRoundText(m_cpXM->Text()));
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MakeMarkupDocument(m_ctx, documentBridge(), QStringLiteral("奖状"), target, 1,
                       [&](MarkupWriter &out, QString *) {
                           WriteAwardMarkup(out, *design, *certificates);
                           return true;
                       },
                       &error);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    reportError(error);
}

// Makes grade certificates for the athletes who reached a grade: target first, then the choice of
// rows, then the facts and the document. It asks no documentGuard, unlike the place certificates,
// and so works on the rows as they stand.
void frmCJLR::cmdZM_Click()
{
    const std::optional<RoundSettings> &round = m_entry.round();
    if (!round)
        return;
    // 1.
    const QString target = gradeCertificateTarget(m_ctx.AppPath, m_cpRQ->Text(), m_cpTF->Text(),
                                                  eventRoundText(m_cpXM->Text()), m_cpXZ->Text());
    DocBridge &bridge = documentBridge();
    if (bridge.PrepDocFile(target, 0) == -1)
        return;
    // 2.
    const QList<HeatRow> rows = shownRows();
    QList<bool> graded;
    for (const HeatRow &row : rows)
        graded << !row.isDJ.isEmpty();
    // Turns the grid's row into an index of the rows list: with one fixed row, grid row 3 becomes
    // 2. A current row within the fixed ones gives a negative number, which stands for no athlete.
    const int current = m_fgCJ->row() - m_fgCJ->model().fixedRows();
    const GradedChoice choice = gradedRowsChoice(graded, current);
    if (choice.none) {
        MsgBoxEx(QStringLiteral("无运动员达等级"), MsgInformation, QStringLiteral("提示"));
        return;
    }
    QList<int> picked = choice.rows;
    // Only when the choice is open does the operator get a question, and the answer then replaces
    // the proposed rows. An answer that picks nobody ends the method quietly.
    if (!choice.question.isEmpty())
        picked = gradedRowsAnswered(graded, current, MsgBoxEx(choice.question, choice.style, QStringLiteral("提示")));
    if (picked.isEmpty())
        return;
    QList<HeatRow> chosen;
    for (const int i : picked)
        chosen << rows.at(i);
    // 3.
    const QDate today = (m_context.now ? m_context.now() : QDateTime::currentDateTime()).date();
    QString error;
    const std::optional<CertificateRound> facts = readCertificateRound(m_da, *round, m_ctx.CurGameName, today, &error);
    if (!facts) {
        reportError(error);
        return;
    }
    QStringList codes;
    for (const GradeEntry &grade : m_entry.grades())
        codes << grade.code;
    QMap<int, QString> winds;
    // Winds are passed on only while their grid is shown; otherwise the map stays empty. If a
    // number occurs twice, the later wind replaces the earlier.
    if (m_entry.windGridShown())
        for (const QPair<int, QString> &wind : m_entry.winds())
            winds.insert(wind.first, wind.second);
    const QList<GradeCertificate> certificates = gradeCertificates(*facts, chosen, codes, winds);
    // 4. and 5.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Unlike the other documents here, this one is given a template file, chosen by the kind of
    // round.
    MakeMarkupDocument(m_ctx, bridge, QStringLiteral("证/卡"), target, 1,
                       [&](MarkupWriter &out, QString *) {
                           writeGradeCertificates(out, certificates);
                           return true;
                       },
                       &error, gradeTemplatePath(m_ctx.AppPath, round->kind));
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    reportError(error);
}

void frmCJLR::cmdJZDesign_Click()
{
    if (!m_context.certificateDesigner) {
        MsgBoxEx(QStringLiteral("奖状设计窗口暂不可用。"), MsgInformation, QStringLiteral("提示"));
        return;
    }
    // The window hides itself and passes itself to the designer. Nothing in this method shows it
    // again, so that is left to the designer's side.
    hide();
    m_context.certificateDesigner(*this);
}

void frmCJLR::imgV_Click()
{
    // popup returns at once, with the menu opening at the button's lower left corner; the choice
    // arrives later through the actions' triggered signal.
    m_videoMenu->popup(m_imgV->mapToGlobal(QPoint(0, m_imgV->height())));
}

void frmCJLR::videoChosen(int item)
{
    const QList<ResultEntryVideo> videos = resultEntryVideos();
    if (item < 0 || item >= videos.size())
        return;
    const QString path = m_ctx.AppPath + QStringLiteral("/Help/") + videos.at(item).file;
    // The file is looked for with its .mp4 ending, but the message and the player both get the
    // path without it.
    if (!QFile::exists(path + QStringLiteral(".mp4"))) {
        MsgBoxEx(panelMissingVideoText(path), MsgInformation, QStringLiteral("提示"));
        return;
    }
    if (m_context.services)
        m_context.services->PlayVideo(path);
}
