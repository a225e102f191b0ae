/*
 * Runs the terminals' data service behind one window and shows its state. The constructor only
 * builds the widgets; Load() makes the server, the command handler, the announcement, the tray
 * icon and, for a meet with a code, the cloud poll, and sets m_loaded once they stand. The chosen
 * unit's id flows from the combo through cpRQ_Change() to the commands, and its weather through
 * the two text boxes back to the database in cmdHide_Click(). A change of the poll's state leaves
 * as onLineChanged, combined with the server's own state by OnLine(). unload() takes everything
 * down once, users before what they refer to.
 */
#include "services/ui/frmserver.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "online/zevxmlhttp.h"
#include "platform/ui/combopro.h"
#include "platform/ui/netstategif.h"
#include "results/resultentrylink.h"
#include "results/ui/resultswindows.h"
#include "services/cloudresultspoll.h"
#include "services/terminalcommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kServerCaption = QStringLiteral("数据服务");
const QString kTrayTip = QStringLiteral("Meetkit服务器监控");
const QString kCloseQuestion = QStringLiteral("确定要关闭 收发数据服务 吗？");
constexpr long kCloseStyle = 292; // Yes/No, question, No by default

// A caption with blanks where its text box sits ("温度：         ℃"): the box is laid over the
// blanks, so the caption reads whole around it.
class WeatherField : public QLabel {
public:
    // Takes over the edit box as its child, so the box is created without a parent and is deleted
    // with the label.
    WeatherField(const QString &caption, QLineEdit *edit, QWidget *parent) : QLabel(caption, parent), m_edit(edit)
    {
        m_edit->setParent(this);
        m_edit->setAlignment(Qt::AlignCenter);
        setMinimumHeight(m_edit->sizeHint().height() + 4);
    }

protected:
    // Measures the text before the first blank for the box's left edge and the run from first to
    // last blank for its width. For "温度：" plus blanks, first is 3, so the box starts after three
    // characters; blanks 60 pixels wide give a box of 56, and blanks of 20 give the minimum of 24.
    // A caption without a blank leaves the box where it is.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        const QString caption = text();
        const qsizetype first = caption.indexOf(QLatin1Char(' '));
        const qsizetype last = caption.lastIndexOf(QLatin1Char(' '));
        if (first < 0)
            return;
        const QFontMetrics metrics(font());
        const int x = metrics.horizontalAdvance(caption.left(first));
        const int width = metrics.horizontalAdvance(caption.mid(first, last - first + 1));
        const int height = m_edit->sizeHint().height();
        m_edit->setGeometry(x + 2, (this->height() - height) / 2, std::max(24, width - 4), height);
    }

private:
    QLineEdit *m_edit;
};

// What a terminal's command is, as the operator reads it.
QString requestKind(const QString &CD)
{
    static const QHash<QString, QString> kKinds{
        {QStringLiteral("AUT"), QStringLiteral("识别")},     {QStringLiteral("GRS"), QStringLiteral("查询")},
        {QStringLiteral("UJL"), QStringLiteral("检录")},     {QStringLiteral("UCJ"), QStringLiteral("成绩")},
        {QStringLiteral("URS"), QStringLiteral("更新记录")}, {QStringLiteral("SQL"), QStringLiteral("语句")},
    };
    const QString kind = kKinds.value(CD);
    return kind.isEmpty() ? CD : kind + QStringLiteral("（") + CD + QStringLiteral("）");
}

// How often the list of addresses is read again from the server while the window is shown.
constexpr int kPeersRefreshMs = 1000;

} // namespace

frmServer::frmServer(AppContext &ctx, DataAccess &da, const ServicesWindowContext &context, DataServiceSetup setup,
                     QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_da(da), m_context(context), m_setup(std::move(setup))
{
    // Closing with Yes deletes the window, so a pointer kept elsewhere must be dropped when
    // unloaded() arrives.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kServerCaption);
    buildUi();
}

// Covers a window deleted without being closed; after a confirmed close m_unloaded makes this call
// do nothing.
frmServer::~frmServer() { unload(); }

void frmServer::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 14, 16, 14);
    outer->setSpacing(12);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->addWidget(new QLabel(QStringLiteral("比赛单元："), this), 0, 0);
    m_cpRQ = new ComboPro(this);
    m_cpRQ->setMinimumWidth(260);
    grid->addWidget(m_cpRQ, 0, 1, 1, 2);

    // Starting values, which stay only until a unit is chosen: cpRQ_Change() then replaces both
    // texts.
    m_txtTP = new QLineEdit(QStringLiteral("28"));
    m_txtHM = new QLineEdit(QStringLiteral("70"));
    auto *tp = new WeatherField(QStringLiteral("温度：         ℃"), m_txtTP, this);
    auto *hm = new WeatherField(QStringLiteral("湿度：         ％"), m_txtHM, this);
    grid->addWidget(tp, 1, 0, 1, 2);
    grid->addWidget(hm, 1, 2);

    grid->addWidget(new QLabel(QStringLiteral("配对码："), this), 2, 0);
    m_lbCode = new QLabel(this);
    QFont codeFont = m_lbCode->font();
    codeFont.setPointSizeF(codeFont.pointSizeF() * 1.4);
    codeFont.setBold(true);
    codeFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_lbCode->setFont(codeFont);
    m_lbCode->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_lbCode, 2, 1);
    m_cmdNewCode = new QPushButton(QStringLiteral("更换配对码"), this);
    m_cmdNewCode->setToolTip(QStringLiteral("换一个配对码：已配对的终端要输入新的配对码才能继续使用"));
    grid->addWidget(m_cmdNewCode, 2, 2);
    grid->setColumnStretch(1, 1);
    outer->addLayout(grid);

    m_lbPeers = new QLabel(QStringLiteral("终端连接："), this);
    outer->addWidget(m_lbPeers);
    m_tblPeers = new QTableWidget(0, 5, this);
    m_tblPeers->setHorizontalHeaderLabels({QStringLiteral("地址"), QStringLiteral("连接"), QStringLiteral("已配对"),
                                           QStringLiteral("最后请求时间"), QStringLiteral("最后请求")});
    m_tblPeers->verticalHeader()->hide();
    m_tblPeers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tblPeers->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tblPeers->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list; the arrows move in it.
    m_tblPeers->setTabKeyNavigation(false);
    m_tblPeers->setWordWrap(false);
    m_tblPeers->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for the whole header, which would otherwise set the address column back
    // to fitting its contents.
    m_tblPeers->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_lbPeers->setBuddy(m_tblPeers);
    {
        // Room for a long IPv6 address and about six addresses; the window may be made larger.
        const QFontMetrics metrics(m_tblPeers->font());
        m_tblPeers->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("ffff:ffff:ffff:ffff:ffff")
                                                              + QStringLiteral("连接已配对最后请求时间更新记录（URS）"))
                                    + 60);
        // Header height plus six rows of text height and 8 pixels of padding: with a text height
        // of 16 that is 6 * 24 = 144 below the header.
        m_tblPeers->setMinimumHeight(m_tblPeers->horizontalHeader()->sizeHint().height() + 6 * (metrics.height() + 8));
    }
    outer->addWidget(m_tblPeers, 1);
    m_tmPeers = new QTimer(this);
    m_tmPeers->setInterval(kPeersRefreshMs);
    // A hidden window skips the work, so the list may be old when it is shown again;
    // showFromTray() therefore refreshes it first.
    connect(m_tmPeers, &QTimer::timeout, this, [this] {
        if (isVisible())
            refreshPeers();
    });

    auto *buttons = new QHBoxLayout;
    m_netState = new NetStateGIF(this);
    m_netState->setFixedSize(32, 32);
    m_netState->setToolTip(QStringLiteral("云端成绩"));
    // Stays hidden unless Load() creates a cloud poll, the only source of its on-line state.
    m_netState->hide();
    buttons->addWidget(m_netState);
    buttons->addStretch(1);
    m_cmdHide = new QPushButton(QStringLiteral("确定"), this);
    m_cmdHide->setDefault(true);
    m_cmdHide->setMinimumWidth(100);
    buttons->addWidget(m_cmdHide);
    outer->addLayout(buttons);

    connect(m_cpRQ, &ComboPro::Change, this, [this] { cpRQ_Change(); });
    connect(m_cmdHide, &QPushButton::clicked, this, [this] { cmdHide_Click(); });
    connect(m_cmdNewCode, &QPushButton::clicked, this, [this] { cmdNewCode_Click(); });
    setTabOrder(m_cpRQ, m_txtTP);
    setTabOrder(m_txtTP, m_txtHM);
    setTabOrder(m_txtHM, m_cmdNewCode);
    setTabOrder(m_cmdNewCode, m_tblPeers);
    setTabOrder(m_tblPeers, m_cmdHide);
}

// Order matters here: listening starts only when code, identity and commands are in place, and the
// tray, the units and the poll come after it, so a failed start has little to undo. A second call
// after success returns true at once.
bool frmServer::Load()
{
    if (m_loaded)
        return true;
    // Read before the server exists, because the identity callback below uses it.
    m_gameEndDate = serviceGameEndDate(m_da);

    const DATServerOptions serverOptions =
        m_setup.serverOptions ? *m_setup.serverOptions : readDATServerOptions(m_context.settings);
    m_server = std::make_unique<DATServer>(serverOptions);
    m_code = lanPairingCode(m_context.settings);
    m_server->setPairingCode(m_code);
    // Evaluated at each call, so the identity follows the context's current name, code and digits.
    // The end date is the one read at loading.
    m_server->setMeetIdentity([this] {
        return lanMeetIdentity(m_ctx.CurGameName, m_ctx.GameCode, m_ctx.BibClothDigits,
                               QDate::fromString(m_gameEndDate, QStringLiteral("yyyy-MM-dd")));
    });
    m_commands = std::make_unique<TerminalCommands>(*m_server, m_da, m_ctx, m_context.links, m_context.PlaySound);
    QString error;
    if (!m_server->StartudpSever(&error)) {
        // The commands hold a reference to the server and go first. m_loaded is still false, so
        // unload() does nothing for this window and Load() may be called again.
        m_commands.reset();
        m_server.reset();
        MsgBoxEx(QStringLiteral("数据服务无法启动：") + error, MsgCritical, MsgTitleNote);
        return false;
    }
    // Only created here; the announcement first starts when cmdHide_Click() runs.
    m_announcement = std::make_unique<ServerAnnouncement>(
        m_setup.adapters ? m_setup.adapters : AnnouncedAdapterSource(systemAnnouncedAdapters),
        m_setup.announcementOptions ? *m_setup.announcementOptions : readServerAnnouncementOptions(m_context.settings));

    // The setup's choice wins over the system's. Without a tray m_tray stays null, and "确定"
    // minimises the window instead of hiding it.
    const bool useTray = m_setup.useTray ? *m_setup.useTray : QSystemTrayIcon::isSystemTrayAvailable();
    if (useTray) {
        // An icon is looked for in the window, then the application, then the style, so that the
        // tray entry does not end up without a picture.
        QIcon icon = windowIcon();
        if (icon.isNull())
            icon = QApplication::windowIcon();
        if (icon.isNull())
            icon = style()->standardIcon(QStyle::SP_ComputerIcon);
        m_tray = new QSystemTrayIcon(icon, this);
        m_tray->setToolTip(kTrayTip);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                showFromTray();
        });
        m_tray->show();
    }

    m_units = readServiceUnits(m_da);
    m_cpRQ->Clear();
    // Each entry carries its unit's id and its weather text, so cpRQ_Change() works from the combo
    // alone and does not return to m_units.
    for (qsizetype i = 0; i < m_units.size(); ++i) {
        m_cpRQ->AddItem(m_units[i].GameCell);
        m_cpRQ->setItemData(int(i), m_units[i].gcID);
        m_cpRQ->setItemSt(int(i), m_units[i].weather());
    }
    const int chosen = chooseServiceUnit(m_units, servicesNow(m_context));
    // A negative index means no unit was chosen: m_rbgcID then stays 0 and the weather boxes keep
    // their starting values. The direct call makes sure that the id reaches m_commands, which
    // exists by now.
    if (chosen >= 0) {
        m_cpRQ->setListIndex(chosen);
        cpRQ_Change();
    }

    // Without a game code, or when no client is made, m_poll stays null and OnLine() depends on
    // listening alone.
    if (!m_ctx.GameCode.isEmpty()) {
        m_http = makeServicesHttpClient(m_context, this);
        if (m_http) {
            m_tmDnResult = new QTimer(this);
            CloudResultsPollHooks hooks;
            hooks.PlaySound = m_context.PlaySound;
            m_poll = std::make_unique<CloudResultsPoll>(m_ctx, m_da, *m_http, *m_tmDnResult, m_context.links, hooks);
            // The indicator gets the poll's own state, while listeners get the combined one: a
            // poll that is on line while the server does not listen still reports false.
            connect(m_poll.get(), &CloudResultsPoll::OnLineChanged, this, [this](bool on) {
                m_netState->setOnLine(on);
                emit onLineChanged(OnLine());
            });
            m_netState->show();
        }
    }
    // Result entry's indicator follows the service's state.
    connect(this, &frmServer::onLineChanged, this, [this](bool on) {
        if (m_context.links && m_context.links->current())
            m_context.links->current()->setServerOnLine(on);
    });
    showCode();
    refreshPeers();
    m_tmPeers->start();
    m_ctx.ServerOn = true;
    m_netState->Enabled = true;
    m_loaded = true;
    // Started last, when the connections and flags that its signals depend on are set.
    if (m_poll)
        m_poll->start();
    emit onLineChanged(OnLine());
    return true;
}

// Without a listening server the answer is false whatever the poll says; with one, a missing poll
// counts as on line.
bool frmServer::OnLine() const
{
    if (!m_server || !m_server->isListening())
        return false;
    return !m_poll || m_poll->OnLine();
}

QString frmServer::LastResultMark() const { return m_poll ? m_poll->LastResultMark() : QString(); }

// Loads the unit's stored weather over the boxes and tells the commands which unit they serve.
// Index -1, nothing chosen, changes nothing.
void frmServer::cpRQ_Change()
{
    const int index = m_cpRQ->ListIndex();
    if (index < 0)
        return;
    m_rbgcID = m_cpRQ->ItemData(index);
    const auto [TP, HM] = splitUnitWeather(m_cpRQ->ItemSt(index));
    m_txtTP->setText(TP);
    m_txtHM->setText(HM);
    if (m_commands)
        m_commands->setRbgcID(m_rbgcID);
}

// Hides first, then stops the announcement, lets it set up its sockets again, stores the weather
// and starts it anew.
void frmServer::cmdHide_Click()
{
    if (m_tray)
        hide();
    else
        showMinimized();
    if (m_announcement) {
        m_announcement->stop();
        m_announcement->SetBroadSockets();
    }
    const QString TP = m_txtTP->text().trimmed();
    const QString HM = m_txtHM->text().trimmed();
    const int index = m_cpRQ->ListIndex();
    if (index >= 0) {
        // The combo's copy is updated as well, since cpRQ_Change() reads it when the unit is
        // chosen again. The form is temperature, \C, humidity: 28 and 70 become 28\C70.
        m_cpRQ->setItemSt(index, TP + QStringLiteral("\\C") + HM);
        // A failed write is only logged; the combo keeps the new values and the announcement still
        // starts.
        if (!storeUnitWeather(m_da, m_rbgcID, TP, HM))
            qWarning("could not store the weather of unit %d", m_rbgcID);
    }
    if (m_announcement)
        m_announcement->start();
}

// An empty result means the new code was not saved. The method then leaves m_code, the server and
// the label alone, so all three go on showing and accepting the same code.
void frmServer::cmdNewCode_Click()
{
    const QString code = newLanPairingCode(m_context.settings);
    if (code.isEmpty()) {
        MsgBoxEx(QStringLiteral("新的配对码无法保存，仍使用原来的配对码。"), MsgExclamation, MsgTitleNote);
        return;
    }
    m_code = code;
    if (m_server)
        m_server->setPairingCode(m_code);
    showCode();
}

void frmServer::showCode()
{
    m_lbCode->setText(m_code);
}

// Rewrites the rows in place from the server's current list and sums up connections and pairings
// for the label. Without a server the table is emptied and the sums are 0.
void frmServer::refreshPeers()
{
    const QList<LanAddressView> peers = m_server ? m_server->addressesNow() : QList<LanAddressView>();
    // The address chosen stays chosen as the list changes.
    const int current = m_tblPeers->currentRow();
    // Must be read before the loop, which writes other addresses into the same items.
    const QString chosen = current >= 0 && m_tblPeers->item(current, 0) ? m_tblPeers->item(current, 0)->text() : QString();
    m_tblPeers->setRowCount(int(peers.size()));
    int connections = 0;
    int paired = 0;
    const QDate today = QDate::currentDate();
    for (int row = 0; row < int(peers.size()); ++row) {
        const LanAddressView &peer = peers[row];
        connections += peer.connections;
        paired += peer.paired;
        // No request yet gives an empty cell, today's gives the time alone, and an older one gets
        // month and day in front.
        const QString at = !peer.lastRequestAt.isValid() ? QString()
                           : peer.lastRequestAt.date() == today
                               ? peer.lastRequestAt.toString(QStringLiteral("HH:mm:ss"))
                               : peer.lastRequestAt.toString(QStringLiteral("MM-dd HH:mm:ss"));
        const QStringList cells{peer.address, QString::number(peer.connections), QString::number(peer.paired), at,
                                peer.lastRequest.isEmpty() ? QStringLiteral("无") : requestKind(peer.lastRequest)};
        for (int column = 0; column < int(cells.size()); ++column) {
            // Existing items are reused and only their text changes; a new item is made just for a
            // cell that has none.
            QTableWidgetItem *item = m_tblPeers->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(column == 1 || column == 2 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
                m_tblPeers->setItem(row, column, item);
            }
            item->setText(cells[column]);
        }
        // Follows the address, not the row: if the chosen address moves from row 2 to row 3, row 3
        // becomes current. The column is kept, or 0 when there was none.
        if (!chosen.isEmpty() && peer.address == chosen && row != current)
            m_tblPeers->setCurrentCell(row, m_tblPeers->currentColumn() < 0 ? 0 : m_tblPeers->currentColumn());
    }
    m_lbPeers->setText(QStringLiteral("终端连接：%1个地址，%2个连接，其中%3个已配对").arg(peers.size()).arg(connections).arg(paired));
}

void frmServer::showFromTray()
{
    if (!m_placed) {
        // Centred on its screen the first time; after that where the operator left it.
        m_placed = true;
        // The size must be settled before it is used for centring. With the room's centre at (960,
        // 540) and a window of 800 by 600, the corner goes to (560, 240).
        adjustSize();
        const QRect room = servicesScreenRoom(this);
        move(room.center() - QPoint(width() / 2, height() / 2));
    }
    refreshPeers();
    showNormal();
    raise();
    activateWindow();
    m_cpRQ->setFocus();
}

// A press that no child widget takes brings a minimised or maximised window back to its normal
// size.
void frmServer::mousePressEvent(QMouseEvent *event)
{
    showNormal();
    QWidget::mousePressEvent(event);
}

// Any answer but Yes keeps the window and the service running. After Yes the service is taken down
// before the window is deleted.
void frmServer::closeEvent(QCloseEvent *event)
{
    if (MsgBoxEx(kCloseQuestion, kCloseStyle, MsgTitleNote) != MsgYes) {
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

// Runs once, and only after a successful Load(). Both closeEvent() and the destructor call it, so
// m_unloaded is set before anything else happens.
void frmServer::unload()
{
    if (m_unloaded || !m_loaded)
        return;
    m_unloaded = true;
    if (m_tray) {
        m_tray->hide();
        delete m_tray;
        m_tray = nullptr;
    }
    if (m_announcement)
        m_announcement->stop();
    m_announcement.reset();
    if (m_tmDnResult)
        m_tmDnResult->stop();
    m_tmPeers->stop();
    // The poll refers to the client and the timer, so it goes after the timer has stopped and
    // before the client is deleted.
    m_poll.reset();
    delete m_http;
    m_http = nullptr;
    // Refers to the server, so it is destroyed before the server is stopped and released.
    m_commands.reset();
    if (m_server)
        m_server->StopSever();
    m_server.reset();
    m_ctx.ServerOn = false;
    // OnLine() is not signalled here; an open result entry window has its indicator switched off
    // directly instead.
    if (m_ctx.CJLRLoaded && m_context.links && m_context.links->current())
        m_context.links->current()->setServerIndicatorEnabled(false);
    emit unloaded();
}

// Both hooks keep their own copy of the holder function, so the caller's may go out of scope.
void bindDataServerHooks(ResultsWindowContext &results, std::function<frmServer *(bool create)> window)
{
    results.showDataServer = [window](frmCJLR &) {
        frmServer *server = window(true);
        if (!server)
            return;
        if (!server->loaded() && !server->Load()) {
            // A window that could not start is dropped without unloaded(), as unload() returns
            // early when nothing was loaded; the holder has to notice the deletion itself.
            server->deleteLater();
            return;
        }
        server->showFromTray();
    };
    // Asks with false so that a mere query does not create a window; no window counts as off line.
    results.dataServerOnLine = [window] {
        frmServer *server = window(false);
        return server && server->OnLine();
    };
}
