/*
 * Shows the units that will get a blank entry workbook and runs the creation of those workbooks.
 * The constructor fills the unit grid and the deadline from the meet. cmdXLSClick asks for the
 * notice, collects the settings common to all books and hands them to CreateBlankSignBooks, whose
 * progress callback keeps the window painted. m_busy and m_closeWhenDone link that run with
 * closeEvent: a close confirmed during the run only hides the window, and the real close follows
 * when the run has returned. The deadline is written to the meet on closing, not when it is
 * edited.
 */
#include "entries/ui/frmsignproexcel.h"

#include "core/appcontext.h"
#include "core/msgbox.h"
#include "entries/signworkbook.h"
#include "entries/ui/frmsigncol.h"
#include "entries/ui/frmsignproinfo.h"
#include "meetdb/bmlimit.h"
#include "meetdb/meetdb.h"
#include "platform/twips.h"
#include "platform/ui/datefield.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The window keeps references to the context and to the meet's DataAccess, so both must outlive
// it.
QWidget *newFrmSignProExcel(const EntriesWindowContext &context)
{
    if (!context.ctx || !context.ctx->TheMeetDb)
        return nullptr;
    return new frmSignProExcel(*context.ctx, context.ctx->TheMeetDb->data(), context);
}

frmSignProExcel::frmSignProExcel(AppContext &ctx, DataAccess &da, const EntriesWindowContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_ctx(ctx), m_da(da), m_context(context)
{
    setWindowTitle(QStringLiteral("创建【Excel空白报名表】"));

    m_fgU = new GridView(this);
    GridModel &g = m_fgU->model();
    g.setRedraw(false);
    g.setCols(2);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    g.setRowHeightMin(330);
    g.setText(0, 0, QStringLiteral("组别"));
    g.setText(0, 1, QStringLiteral("单位"));
    g.setColWidth(0, 2000);
    g.setColWidth(1, 3000);
    g.setAlignment(0, 0, GridAlign::CenterCenter);
    g.setAlignment(0, 1, GridAlign::CenterCenter);
    g.setMergeMode(GridMergeMode::Free);
    g.setMergeCol(0, true);
    g.setMergeCol(1, true);
    g.setRedraw(true);
    m_fgU->setMinimumSize(twipsToPixels(5400), twipsToPixels(5000));
    connect(m_fgU, &GridView::afterScroll, this, [this](int oldTop, int, int, int) { GridKeepRow(*m_fgU, oldTop); });

    m_lbDate = new QLabel(QStringLiteral("报名截止日期："), this);
    m_DateBM = new DateField(this);
    // Without a readable deadline today's date is offered. closeEvent stores whatever the field
    // shows, so that date is saved even if the user never touches the field.
    m_DateBM->setDate(readSignBookDeadline(m_da).value_or(QDate::currentDate()));
    m_cmdBLSet = new QPushButton(QStringLiteral("报名表设计"), this);
    m_cmdXLS = new QPushButton(QStringLiteral("创建Excel空白报名表"), this);
    for (QPushButton *b : {m_cmdBLSet, m_cmdXLS})
        b->setMinimumHeight(twipsToPixels(500));
    m_lbS = new QLabel(this);
    m_lbS->setStyleSheet(QStringLiteral("color: blue"));

    auto *date = new QHBoxLayout;
    date->addWidget(m_lbDate);
    date->addWidget(m_DateBM, 1);
    auto *side = new QVBoxLayout;
    side->addLayout(date);
    side->addSpacing(twipsToPixels(300));
    side->addWidget(m_cmdBLSet);
    side->addSpacing(twipsToPixels(150));
    side->addWidget(m_cmdXLS);
    side->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(m_fgU, 1);
    top->addLayout(side);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_lbS);

    // The dialog's result is not needed: it stores its switches in the meet itself, and
    // cmdXLSClick reads them from there at the start of each run.
    connect(m_cmdBLSet, &QPushButton::clicked, this, [this] {
        frmSignCol dialog(m_da, m_context.services, this);
        dialog.exec();
    });
    connect(m_cmdXLS, &QPushButton::clicked, this, &frmSignProExcel::cmdXLSClick);

    if (m_context.services)
        m_context.services->InitFormUI(this, QString(), QString(), nullptr, nullptr);
    fillUnits();
    // Room for the longest status text.
    m_lbS->setMinimumWidth(m_lbS->fontMetrics().horizontalAdvance(QStringLiteral("正创建Excel空白报名表，请稍候...（99/99）")));
    // The size is fixed last, after the status label has been given its minimum width; a status
    // text set later cannot widen the window.
    fixWindowSize(this);
}

frmSignProExcel::~frmSignProExcel() = default;

// If the units cannot be read, the message is shown and the grid keeps its title row alone; the
// window remains usable.
void frmSignProExcel::fillUnits()
{
    QString error;
    const auto units = readSignBookUnits(m_da, &error);
    if (!units) {
        MsgBoxEx(msgLines({QStringLiteral("参赛单位不能读取！"), error}), MsgCritical, MsgTitleNote);
        return;
    }
    GridModel &g = m_fgU->model();
    g.setRedraw(false);
    // Row 0 holds the titles, so unit i stands in row i + 1: three units need four rows, the last
    // unit (i = 2) being in row 3.
    g.setRows(1 + int(units->size()));
    for (int i = 0; i < units->size(); ++i) {
        g.setText(i + 1, 0, units->at(i).groupName);
        g.setText(i + 1, 1, units->at(i).unitName);
    }
    g.setRedraw(true);
}

// Calls must come in pairs, true then false, because Qt keeps override cursors on a stack and each
// restore removes one. The controls are disabled one by one; the window itself stays enabled, and
// closeEvent relies on m_busy instead.
void frmSignProExcel::setBusy(bool busy)
{
    m_busy = busy;
    for (QWidget *w : {static_cast<QWidget *>(m_fgU), static_cast<QWidget *>(m_DateBM),
                       static_cast<QWidget *>(m_cmdBLSet), static_cast<QWidget *>(m_cmdXLS)})
        w->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Runs the whole creation inside this call. Everything that can be cancelled comes before
// setBusy(true), and from there both success and failure pass through the one setBusy(false).
void frmSignProExcel::cmdXLSClick()
{
    // The method is public, so disabling the button alone would not keep a second run from
    // starting inside the first.
    if (m_busy)
        return;
    const auto notice = frmSignProInfo::ask(m_da, SignNoticeMode::ExcelBooks, m_ctx.SoftTitle, m_context.services, this);
    if (!notice)
        return;

    // The deadline comes from the field because the stored one is updated only on closing. The
    // switches are read now, so changes just made in the design dialog count for this run.
    SignBookCommon common;
    common.meetName = m_ctx.CurGameName;
    common.deadline = m_DateBM->date();
    common.notice = signNoticeLines(*notice);
    common.sheetKey = signBookSheetKey(m_context.settings);
    common.takeSwitches(BmLimit::read(m_da));

    const QString working = QStringLiteral("正创建Excel空白报名表，请稍候...");
    m_lbS->setText(working);
    setBusy(true);
    QString error;
    // After 3 of 12 books the label ends in （3/12）. Events are processed so that the label is
    // repainted during the run, but user input is held back, so clicks and keys cannot start
    // anything from inside the callback.
    const auto folder = CreateBlankSignBooks(m_da, m_ctx.AppPath, common, &error, [&](int done, int total) {
        m_lbS->setText(working + QStringLiteral("（%1/%2）").arg(done).arg(total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    m_lbS->clear();
    // Busy ends before the message boxes, so that they appear with the normal pointer.
    setBusy(false);
    if (!folder) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("创建Excel空白报名表错误"));
    } else {
        // Each empty string in the list becomes a blank line when the parts are joined.
        const QString text = QStringList{QStringLiteral("Excel空白报名表创建成功！保存在文件夹："), QString(),
                                         QStringLiteral("  ") + QDir::toNativeSeparators(*folder), QString(),
                                         QStringLiteral("请亲自报名测试，以检查组别、限报参数、项目等设置是否正确。"), QString(),
                                         QStringLiteral("把Excel空白报名表分发给各单位，各单位即可录入、打印报名表；"), QString(),
                                         QStringLiteral("报名后，须将文件名类似“高一组_一  班_报名表.xlsx”的报名表文件上交。"),
                                         QString(), QStringLiteral("注意：导入完所有报名表前，"), QString(),
                                         QStringLiteral("      不要修改项目定义、组别设置、项目选择、各参赛单位名等设置！"),
                                         QString(), QStringLiteral("否则将影响报名表的正确导入！")}
                                 .join(QStringLiteral("\r\n"));
        MsgBoxEx(text, MsgInformation, QStringLiteral("提示 （请务必认真阅读下面提示信息）"));
        MsgBoxEx(text, MsgInformation, QStringLiteral("再次提醒 （请务必认真阅读下面提示信息）"));
    }
    // A close confirmed during the run is carried out here. m_busy is false by now, so closeEvent
    // takes its normal path and stores the deadline.
    if (m_closeWhenDone)
        close();
}

// While a run is on, the first close request asks the user; refusing keeps the window. Once
// confirmed, m_closeWhenDone suppresses the question for further requests. Without a run the
// deadline is stored and the window closes.
void frmSignProExcel::closeEvent(QCloseEvent *event)
{
    if (m_busy && !m_closeWhenDone) {
        if (MsgBoxEx(QStringLiteral("软件正忙，操作未完成！强行退出该窗口吗？"), MsgYesNo | MsgQuestion | MsgDefaultButton2,
                     MsgTitleNote)
            != MsgYes) {
            event->ignore();
            return;
        }
        // The run finishes first (its files are written whole or not at all); the window goes
        // when it returns.
        m_closeWhenDone = true;
    }
    // The window may only be hidden here: cmdXLSClick is still on the call stack and goes on using
    // the label, the controls and the members.
    if (m_busy) {
        event->ignore();
        hide();
        return;
    }
    // A failed save is reported but does not hold the window open.
    if (!storeSignBookDeadline(m_da, m_DateBM->date()))
        MsgBoxEx(msgLines({QStringLiteral("报名截止日期未能保存！"), m_da.lastError().text()}), MsgCritical, MsgTitleNote);
    if (m_context.services)
        m_context.services->CloseHelpViews();
    event->accept();
}
