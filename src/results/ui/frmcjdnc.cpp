/*
 * Shows a modal grid of rounds for the no-shows named in the text handed over, where the user
 * ticks the rounds to be marked too. m_DNC_Ret carries data both ways: fillGrid parses it, the
 * constructor then empties it, and OK writes the chosen marks into it, while Cancel and the close
 * box leave it empty. m_rounds keeps the rounds in grid order, row r showing entry r - 1 because
 * row 0 holds the titles. Ticks live in the grid alone until OK collects them.
 */
#include "results/ui/frmcjdnc.h"

#include "core/msgbox.h"
#include "platform/gridtitles.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The columns' designed widths (twips).
constexpr int kCjdncWidths[frmCJDNC::ColumnCount] = {1365, 1290, 2925, 720, 645, 1185, 1005, 555};
// Rows the grid shows without scrolling, below its title row.
constexpr int kCjdncVisibleRows = 12;
// Milliseconds between the end of construction and the note. The timer fires from an event loop,
// so the note does not hold up the constructor.
constexpr int kCjdncNoteMs = 100;
// The check data of the heat's own row: it has no box.
const QString kCjdncOwnRow = QStringLiteral("0");

} // namespace

// The grid is filled before anything is measured, since the window size comes from its column
// widths and title row height.
frmCJDNC::frmCJDNC(DataAccess &da, qint64 gerID, QString &DNC_Ret, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_da(da), m_gerID(gerID), m_DNC_Ret(DNC_Ret)
{
    setWindowTitle(QStringLiteral("澄川田径运动会管理系统__无故弃权运动员后继赛次处理"));
    setModal(true);

    m_fgDNC = new GridView(this);
    m_cmdOK = new QPushButton(QStringLiteral("确定"), this);
    m_cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addSpacing(40);
    buttons->addWidget(m_cmdCancel);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_fgDNC, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    connect(m_cmdOK, &QPushButton::clicked, this, &frmCJDNC::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmCJDNC::cmdCancel_Click);
    connect(m_fgDNC, &GridView::validateEdit, this, &frmCJDNC::validateTick);

    m_tmNote = new QTimer(this);
    m_tmNote->setSingleShot(true);
    m_tmNote->setInterval(kCjdncNoteMs);
    connect(m_tmNote, &QTimer::timeout, this, &frmCJDNC::tmNote_Timer);

    fillGrid();
    // The hand-over is read: from now on the text carries the decision only.
    m_DNC_Ret.clear();

    // The whole grid and its title row in view; the window as wide as the columns.
    GridModel &g = m_fgDNC->model();
    // Each column is converted on its own and the pixels are summed. The designed widths come to
    // 9690 twips, which is 646 pixels at 15 twips to the pixel.
    int width = 0;
    for (int c = 0; c < ColumnCount; ++c)
        width += twipsToPixels(g.colWidth(c));
    const int frame = 2 * m_fgDNC->frameWidth();
    const int scroll = m_fgDNC->verticalScrollBar()->sizeHint().width();
    m_fgDNC->setMinimumSize(width + frame + scroll,
                            twipsToPixels(g.rowHeight(0) + kCjdncVisibleRows * g.rowHeightMin()) + frame);
    fixWindowSize(this);
    centreOnOwner(this, parent);
    m_tmNote->start();
}

frmCJDNC::~frmCJDNC() = default;

QColor frmCJDNC::earlierShade()
{
    return QColor(0xFF, 0xFF, 0xC0);
}

QColor frmCJDNC::ownShade()
{
    return QColor(0xC0, 0xE0, 0xFF);
}

void frmCJDNC::tmNote_Timer()
{
    m_tmNote->stop();
    MsgBoxEx(noShowNoteText(), MsgInformation, MsgTitleNote);
}

// Must run while m_DNC_Ret still holds the hand-over.
void frmCJDNC::fillGrid()
{
    GridModel &g = m_fgDNC->model();
    g.setRedraw(false);
    startTitledGrid(g,
                    {QStringLiteral("姓名"), QStringLiteral("日期时间"), QStringLiteral("组别 项目"),
                     QStringLiteral("赛次"), QStringLiteral("小组\n/\n组数"), QStringLiteral("成绩"),
                     QStringLiteral("备注"), QStringLiteral("DNC")},
                    kCjdncWidths);
    for (int c = 0; c < ColumnCount; ++c) {
        const bool left = c == ColName || c == ColEvent || c == ColRemark;
        g.setColAlignment(c, left ? GridAlign::LeftCenter : GridAlign::CenterCenter);
        // Only the boxes are edited.
        g.setColLocked(c, c != ColDNC);
    }
    QString error;
    const std::optional<QList<NoShowRound>> rounds = readNoShowRounds(m_da, parseNoShows(m_DNC_Ret), m_gerID, &error);
    // A failed read shows its reason and goes on with an empty list, so the grid keeps its title
    // row and redraw is switched on again below.
    if (!rounds)
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
    m_rounds = rounds.value_or(QList<NoShowRound>());
    g.setRows(1 + int(m_rounds.size()));
    for (int i = 0; i < m_rounds.size(); ++i) {
        const NoShowRound &n = m_rounds.at(i);
        const int r = i + 1;
        // The athlete's ID goes with the row and the round's gerID with the box cell; cmdOK_Click
        // joins the two into one mark.
        g.setRowData(r, n.athID);
        // The order must follow the column order, as the index is the column number.
        const QString texts[ColDNC] = {n.name, n.when, n.event, n.roundName, n.heats(), n.result, n.remark};
        for (int c = 0; c < ColDNC; ++c)
            g.setText(r, c, texts[c]);
        if (n.place == NoShowRoundPlace::Own) {
            g.setCellData(r, ColDNC, kCjdncOwnRow);
            g.setCellLocked(r, ColDNC, true);
        } else {
            g.setCellData(r, ColDNC, QString::number(n.gerID));
            g.setCheck(r, ColDNC, GridCheck::Unchecked);
        }
        // Later rounds keep the grid's own background.
        if (n.place != NoShowRoundPlace::Later)
            for (int c = 0; c < ColumnCount; ++c)
                g.setBackColor(r, c, n.place == NoShowRoundPlace::Own ? ownShade() : earlierShade());
    }
    g.setRedraw(true);
    // The heats title has three lines, and the constructor reads this row's height for the minimum
    // size.
    m_fgDNC->autoSizeRows(0, 0);
    m_fgDNC->setEditable(true);
    // The cursor starts on the first box that may be ticked (space or Enter ticks it).
    for (int r = 1; r < g.rows(); ++r)
        if (g.check(r, ColDNC) != GridCheck::None) {
            m_fgDNC->select(r, ColDNC);
            break;
        }
    m_fgDNC->setFocus();
}

// Asks before a box becomes ticked; any answer but Yes cancels the edit. Unticking needs no
// question. With three rounds, rows 1 to 3 pass the bounds check and read entries 0 to 2.
void frmCJDNC::validateTick(int row, int col, bool *cancel)
{
    if (col != ColDNC || row < 1 || row > m_rounds.size() || m_fgDNC->pendingCheck() != GridCheck::Checked)
        return;
    const NoShowRound &n = m_rounds.at(row - 1);
    const QString question = noShowTickQuestion(n.hasResult(), n.place == NoShowRoundPlace::Earlier);
    if (MsgBoxEx(question, MsgYesNo | MsgQuestion, MsgTitleNote) != MsgYes)
        *cancel = true;
}

void frmCJDNC::cmdOK_Click()
{
    const GridModel &g = m_fgDNC->model();
    QList<NoShowMark> marks;
    for (int r = 1; r < g.rows(); ++r) {
        const QString gerID = g.cellData(r, ColDNC).toString();
        if (gerID != kCjdncOwnRow && g.check(r, ColDNC) == GridCheck::Checked)
            marks.append(NoShowMark{g.rowData(r).toLongLong(), gerID.toLongLong()});
    }
    // Declining keeps the dialog open with its ticks as they are, so the choice can be changed and
    // confirmed again.
    if (MsgBoxEx(noShowConfirmText(int(marks.size())), MsgOkCancel | MsgQuestion, MsgTitleNote) != MsgOK) {
        m_DNC_Ret.clear();
        return;
    }
    m_DNC_Ret = noShowMarksText(marks);
    done(Accepted);
}

void frmCJDNC::cmdCancel_Click()
{
    // Goes straight to done, past the question in reject; done turns this "C" into the empty text.
    m_DNC_Ret = QStringLiteral("C");
    done(Rejected);
}

void frmCJDNC::reject()
{
    // Escape and the close box arrive here with the text still empty, so they ask first; any
    // answer but Yes keeps the dialog open.
    if (m_DNC_Ret.isEmpty() && MsgBoxEx(noShowCloseQuestion(), MsgYesNo | MsgQuestion, MsgTitleNote) != MsgYes)
        return;
    QDialog::reject();
}

// OK, Cancel and QDialog::reject all end here. Stopping the timer keeps a note that is still
// pending from appearing after the dialog has closed.
void frmCJDNC::done(int result)
{
    m_tmNote->stop();
    // Cancelled: no decision, as for the close box.
    if (m_DNC_Ret == QLatin1String("C"))
        m_DNC_Ret.clear();
    QDialog::done(result);
}
