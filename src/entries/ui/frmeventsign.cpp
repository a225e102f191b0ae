/*
 * Shows the entry list of an event in a modal, read-only window and exports it on request.
 * ShowEventSign builds the window, titles it, loads the list and hands it to a runner. Loading
 * fills the grid's model, and the export works from that same model and the window title, so both
 * must be set before the user clicks.
 */
#include "entries/ui/frmeventsign.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "documents/ui/bridgeui.h"
#include "entries/eventsign.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The window's least size (twips): the export line and a list of about fifteen rows.
constexpr int kEventSignLeastWidth = 4800;
constexpr int kEventSignHeight = 6600;

} // namespace

frmEventSign::frmEventSign(AppContext &ctx, DataAccess &da, WindowServices *services, DocBridge *bridge, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_services(services), m_bridge(bridge)
{
    setModal(true);

    // A label that works as a button: a flat one, so that it takes the keyboard too.
    m_lbOutXlsxES = new QPushButton(QStringLiteral("导出报名表"), this);
    m_lbOutXlsxES->setFlat(true);
    m_lbOutXlsxES->setToolTip(QStringLiteral("Excel格式"));
    m_lbOutXlsxES->setCursor(Qt::PointingHandCursor);
    m_lbOutXlsxES->setStyleSheet(QStringLiteral("QPushButton { color: blue; font-weight: bold; border: none; padding: 4px; }"
                                                "QPushButton:focus { text-decoration: underline; }"));

    m_fgES = new GridView(this);
    GridModel &g = m_fgES->model();
    setupEventSignGrid(g);
    // The two lines of the group's header whole, whatever the font.
    const int twoLines = pixelsToTwips(2 * QFontMetrics(m_fgES->font()).lineSpacing() + 6);
    // Row heights are in twips, so the measured pixels are converted first. A line spacing of 20
    // gives 46 pixels, or 690 twips at 96 dpi; a taller row from the set-up is kept.
    g.setRowHeight(0, std::max(g.rowHeight(0), twoLines));
    m_fgES->setMinimumHeight(twipsToPixels(kEventSignHeight) - m_lbOutXlsxES->sizeHint().height() - 40);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lbOutXlsxES);
    layout->addWidget(m_fgES, 1, Qt::AlignHCenter);

    connect(m_lbOutXlsxES, &QPushButton::clicked, this, &frmEventSign::exportList);
    connect(m_fgES, &GridView::afterScroll, this, [this](int oldTopRow, int, int, int) { GridKeepRow(*m_fgES, oldTopRow); });
    // The list is read only: Escape in it closes the window as it does elsewhere.
    connect(m_fgES, &GridView::keyDown, this, [this](int *key, Qt::KeyboardModifiers) {
        if (*key == Qt::Key_Escape)
            reject();
    });

    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
}

frmEventSign::~frmEventSign()
{
    if (m_services)
        m_services->CloseHelpViews();
}

// MeLeftTop is left and top in twips, joined by an arrow: "1500↑3000" puts the window 1500 twips
// from the left and 3000 from the top. Text that does not split into exactly two parts centres it
// on its owner.
bool frmEventSign::LoadEventSign(int gID, int eventID, int eventID1, const QString &MeLeftTop)
{
    QString error;
    // The leading :: is needed: without it the name would find this method instead of the free
    // function.
    const bool ok = ::LoadEventSign(m_fgES->model(), m_da, gID, eventID, eventID1, m_ctx.BibClothDigits, &error);
    if (!ok)
        MsgBoxEx(msgLines({QStringLiteral("读取报名表失败！"), error}), MsgCritical, QStringLiteral("错误"));
    GridModel &g = m_fgES->model();
    // The columns fit their contents; the hidden ones stay hidden.
    m_fgES->autoSizeCols(0, g.cols() - 1);
    fitGridWidth(*m_fgES);
    // An empty list has only fixed rows, so there is nothing to select.
    if (g.rows() > g.fixedRows())
        m_fgES->select(g.fixedRows(), EventSignCol::Unit);
    // Lifts the limits a former load left, so that the window can be sized again for the new
    // column widths.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    fixWindowSize(this, kEventSignLeastWidth, kEventSignHeight);

    const QStringList place = MeLeftTop.split(QStringLiteral("↑"));
    if (place.size() == 2)
        move(twipsToPixels(place.at(0).toDouble()), twipsToPixels(place.at(1).toDouble()));
    else
        centreOnOwner(this);
    return ok;
}

DocBridge &frmEventSign::bridge()
{
    if (m_bridge)
        return *m_bridge;
    // Made at the first export and kept for later ones; a bridge given to the constructor takes
    // precedence.
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    return m_ownBridge->bridge();
}

void frmEventSign::exportList()
{
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = ExportEventSign(m_ctx, bridge(), m_fgES->model(), windowTitle(), &error);
    // The cursor and window are restored before the box, which must be usable. A failure without a
    // text shows no box.
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    if (!ok && !error.isEmpty())
        MsgBoxEx(msgLines({QStringLiteral("报名表导出失败！"), error}), MsgCritical, QStringLiteral("错误"));
}

EventSignRunner execEventSignRunner()
{
    return [](frmEventSign &window) { window.exec(); };
}

// The window lives on this function's stack, so the runner must be finished with it when it
// returns. The standard runner does this through exec, which waits until the window is closed.
void ShowEventSign(QWidget *parent, AppContext &ctx, DataAccess &da, const QString &caption, int gID, int eventID,
                   int eventID1, WindowServices *services, const EventSignRunner &run)
{
    frmEventSign window(ctx, da, services, nullptr, parent);
    window.setWindowTitle(caption);
    // The result is not used: after a failed load the box has told the user, and the window still
    // opens.
    window.LoadEventSign(gID, eventID, eventID1);
    run(window);
}
