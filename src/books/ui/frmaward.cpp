/*
 * Runs the certificate window as a chain of refills: choosing a unit or print state reloads the
 * event-rounds, choosing a round reloads its scoring rows, and the rows held in memory are what
 * the grid shows and the export reads. Each step calls the next one itself, while m_filling mutes
 * the widgets' own change signals so that a refill does not run twice. Places in the round list
 * and in m_rounds correspond one to one, as do grid rows below the header and m_rows, so both
 * sides must change together. Exporting can stop midway and hand over to the design window, which
 * returns the result formats through a callback.
 */
#include "books/ui/frmaward.h"

#include "books/ui/frmawarddesign.h"
#include "books/ui/hooktools.h"
#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/fileutil.h"
#include "core/msgbox.h"
#include "documents/markuproutines.h"
#include "platform/twips.h"
#include "platform/ui/combopro.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// One grid column's caption, starting width and alignment; its position in the table below is its
// column number.
struct AwardGridColumn {
    const char *title;
    int width;
    GridAlign align;
};

// The order must match the Aw column numbers and the cells array in showRows, since all three are
// indexed by the same c. The sixth entry is the tick column, which gets a check mark instead of
// text.
constexpr AwardGridColumn kAwardGridColumns[AwColumns] = {
    {"名次", 795, GridAlign::CenterCenter},   {"号码", 900, GridAlign::CenterCenter},
    {"姓名", 1710, GridAlign::LeftCenter},    {"单位", 1755, GridAlign::LeftCenter},
    {"成绩", 1365, GridAlign::RightCenter},   {"选择", 600, GridAlign::CenterCenter},
    {"等级", 500, GridAlign::CenterCenter},   {"身份证号", 2055, GridAlign::LeftCenter},
    {"学籍号", 2145, GridAlign::LeftCenter},  {"出生日期", 1170, GridAlign::LeftCenter},
    {"单位全名", 3000, GridAlign::LeftCenter}, {"指导教师", 2025, GridAlign::General},
};

// With places = 3 the label reads 打印前 3 名.
QString awardPlacesLabel(int places)
{
    return QStringLiteral("打印前 %1 名").arg(places);
}

GridCheck awardTick(bool on)
{
    return on ? GridCheck::Checked : GridCheck::Unchecked;
}

} // namespace

// Both the meet's data and the application context are required, because the constructor takes the
// one by reference and dereferences the other without asking again.
QWidget *newFrmAward(const BooksWindowContext &context)
{
    DataAccess *da = context.meetData();
    return da && context.ctx ? new frmAward(context, *da) : nullptr;
}

// The meet's data is kept as a reference, so it must outlive the window. The controls are built
// first, then the stored options are put in, and the lists are filled last, because reading the
// rows already needs N and the timing format.
frmAward::frmAward(const BooksWindowContext &context, DataAccess &da, QWidget *parent)
    : QWidget(parent, Qt::Window), m_books(context), m_da(da),
      m_tools(std::make_unique<BooksHookTools>(context, &da))
{
    setWindowTitle(m_books.ctx->SoftTitle + QStringLiteral("__奖状打印"));
    openFolder = [](const QString &folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    buildLayout();
    if (m_books.services)
        m_books.services->InitFormUI(this, QString(), QString(), nullptr, nullptr);

    QString error;
    const std::optional<AwardOptions> options = ReadAwardOptions(m_da, &error);
    if (!options)
        reportError(QStringLiteral("奖状设置读取失败！"), error);
    // A failed read is reported but does not keep the window from opening; it goes on with the
    // default options.
    const AwardOptions chosen = options.value_or(AwardOptions());
    DipSJ = chosen.handTime;
    DipCh = chosen.chineseUnits;
    m_filling = true;
    // The clamp repeats the spin box's range, so a stored 0 becomes 1 and 150 becomes 99.
    m_udN->setValue(std::clamp(chosen.places, 1, 99));
    // The label is set by hand because the spin box already stands at 1 after its range was set: a
    // stored 1 changes nothing, emits no signal and would leave the label blank.
    m_lbN->setText(awardPlacesLabel(m_udN->value()));
    m_filling = false;
    // This runs through to the first round's rows, so DipSJ and N must be in place by now.
    fillUnits();

    // As wide as the grid's columns where the screen allows, never wider than the screen; the
    // grid takes whatever the window gets.
    const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // At 96 dpi 15600 twips are 1040 pixels. A screen 1024 pixels wide allows 1024 * 95 / 100 =
    // 972, and the smaller number is taken.
    const int wanted = twipsToPixels(15600);
    resize(std::min(wanted, screen.width() * 95 / 100), std::min(twipsToPixels(9600), screen.height() * 90 / 100));
    centreOnOwner(this);
}

// Defined here and not in the header because the unique_ptr needs the full BooksHookTools type to
// delete it, and the header only declares that class.
frmAward::~frmAward() = default;

// The one clock of this window: the list of units, the check of the design's age and the date on
// the certificates all take their time from it.
QDateTime frmAward::now() const
{
    return m_books.currentTime();
}

// Creates the controls and gives them their starting state before the signals are connected at the
// end, so none of these settings starts a database read.
void frmAward::buildLayout()
{
    m_cpRQ = new ComboPro(this);
    m_cpRQ->setMinimumWidth(twipsToPixels(2800));
    m_cpRQ->setVisibleItems(16);
    m_optNotPrinted = new QRadioButton(QStringLiteral("未打印"), this);
    m_optPrinted = new QRadioButton(QStringLiteral("已打印"), this);
    // Set before the connections below, so the first listing is left to fillUnits.
    m_optNotPrinted->setChecked(true);
    m_cpXM = new ComboPro(this);
    m_cpXM->setMinimumWidth(twipsToPixels(5200));
    m_cpXM->setVisibleItems(20);
    m_lbN = new QLabel(this);
    m_udN = new QSpinBox(this);
    m_udN->setRange(1, 99);
    m_udN->setAccelerated(true);
    m_cmdDesign = new QPushButton(QStringLiteral("设计奖状"), this);
    m_cmdExport = new QPushButton(QStringLiteral("导出奖状"), this);
    m_cmdExport->setToolTip(QStringLiteral("导出Word格式奖状"));
    m_cmdExportAll = new QPushButton(QStringLiteral("整体导出"), this);
    m_cmdDone = new QPushButton(QStringLiteral("打印完成"), this);
    for (QPushButton *b : {m_cmdDesign, m_cmdExport, m_cmdExportAll, m_cmdDone})
        b->setAutoDefault(false);

    m_fgAward = new GridView(this);
    GridModel &g = m_fgAward->model();
    g.setCols(AwColumns);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(0);
    for (int c = 0; c < AwColumns; ++c) {
        g.setText(0, c, QString::fromUtf8(kAwardGridColumns[c].title));
        g.setColWidth(c, kAwardGridColumns[c].width);
        g.setColAlignment(c, kAwardGridColumns[c].align);
        g.setAlignment(0, c, GridAlign::CenterCenter);
        // Only the tick takes edits.
        g.setColLocked(c, c != AwTick);
    }
    m_fgAward->setEditable(true);
    connect(m_fgAward, &GridView::afterScroll, this,
            [this](int oldTopRow, int, int, int) { GridKeepRow(*m_fgAward, oldTopRow); });
    connect(m_fgAward, &GridView::validateEdit, this, &frmAward::tickEdited);

    m_lbNoData = new QLabel(QStringLiteral("无数据..."), this);
    m_lbNoData->setAlignment(Qt::AlignCenter);
    QFont big = m_lbNoData->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    m_lbNoData->setFont(big);
    m_lbNoData->setStyleSheet(QStringLiteral("color: #808080"));
    m_lbNoData->hide();

    // Without a round the list is hidden; its place stays so that nothing else moves.
    QSizePolicy keep = m_cpXM->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_cpXM->setSizePolicy(keep);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("竞赛单元"), this));
    top->addWidget(m_cpRQ);
    top->addSpacing(12);
    top->addWidget(m_optNotPrinted);
    top->addWidget(m_optPrinted);
    top->addSpacing(12);
    top->addWidget(new QLabel(QStringLiteral("项目"), this));
    top->addWidget(m_cpXM, 1);
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_lbN);
    actions->addWidget(m_udN);
    actions->addSpacing(12);
    actions->addWidget(m_cmdDesign);
    actions->addWidget(m_cmdExport);
    actions->addWidget(m_cmdExportAll);
    actions->addWidget(m_cmdDone);
    actions->addStretch();
    // The grid and the no-data label share one cell; showRows and showNothing show the one and
    // hide the other, so the layout stays still.
    auto *area = new QGridLayout;
    area->addWidget(m_fgAward, 0, 0);
    area->addWidget(m_lbNoData, 0, 0);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(actions);
    v->addLayout(area, 1);

    connect(m_cpRQ, &ComboPro::Change, this, [this] {
        if (!m_filling)
            listRounds();
    });
    // A switch toggles both radio buttons, one off and one on. Acting only on the one that goes on
    // gives a single listing per switch.
    connect(m_optNotPrinted, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_filling)
            listRounds();
    });
    connect(m_optPrinted, &QRadioButton::toggled, this, [this](bool on) {
        if (on && !m_filling)
            listRounds();
    });
    connect(m_cpXM, &ComboPro::Change, this, [this] {
        if (!m_filling)
            cpXM_Change();
    });
    // Connected without a check of m_filling, unlike the lists: placesChanged makes that check
    // itself, after the label has followed the number.
    connect(m_udN, &QSpinBox::valueChanged, this, &frmAward::placesChanged);
    connect(m_cmdDesign, &QPushButton::clicked, this, &frmAward::cmdDesign_Click);
    connect(m_cmdExport, &QPushButton::clicked, this, &frmAward::cmdExport_Click);
    connect(m_cmdExportAll, &QPushButton::clicked, this, &frmAward::cmdExportAll_Click);
    connect(m_cmdDone, &QPushButton::clicked, this, &frmAward::cmdDone_Click);
}

// Fills the unit list and goes on to the rounds. If the units cannot be read, the list still gets
// a single entry for all units, so there is something to select.
void frmAward::fillUnits()
{
    QString error;
    const std::optional<AwardUnitList> units = readAwardUnits(m_da, now(), &error);
    if (!units)
        reportError(QStringLiteral("竞赛单元读取失败！"), error);
    m_filling = true;
    m_cpRQ->Clear();
    for (const AwardUnit &u : units ? units->items : QList<AwardUnit>{AwardUnit{QStringLiteral("全部竞赛单元")}}) {
        m_cpRQ->AddItem(u.text);
        // The id travels with the item just added, which is the last one; listRounds reads it back
        // from the selected item.
        m_cpRQ->setItemData(m_cpRQ->ListCount() - 1, u.gcID);
    }
    m_cpRQ->setListIndex(units ? units->defaultIndex : 0);
    m_filling = false;
    listRounds();
}

// Reloads m_rounds and the visible list together, in the same order, because the selected index is
// later used directly on m_rounds. A failed read is reported and then treated as an empty list.
void frmAward::listRounds()
{
    const int unit = m_cpRQ->ListIndex();
    // With nothing selected the index is negative and the rounds of all units are listed.
    const int gcID = unit >= 0 ? m_cpRQ->ItemData(unit) : AwardAllUnits;
    const bool printed = m_optPrinted->isChecked();
    QString error;
    const std::optional<QList<AwardEventRound>> rounds = readAwardRounds(m_da, gcID, printed, &error);
    if (!rounds)
        reportError(QStringLiteral("已完赛项目读取失败！"), error);
    m_rounds = rounds.value_or(QList<AwardEventRound>());
    m_filling = true;
    m_cpXM->Clear();
    for (const AwardEventRound &r : std::as_const(m_rounds))
        m_cpXM->AddItem(r.itemText());
    m_filling = false;
    if (m_rounds.isEmpty()) {
        showNothing(true);
        return;
    }
    m_cpXM->show();
    m_cmdExportAll->setEnabled(true);
    // Rounds already marked as printed cannot be marked again, so the button works only in the
    // list of unprinted ones.
    m_cmdDone->setEnabled(!printed);
    m_filling = true;
    // The selection is made silently and cpXM_Change is called afterwards, so the rows are read
    // once, whether or not the list signals the change.
    m_cpXM->setListIndex(0);
    m_filling = false;
    cpXM_Change();
}

// Empties m_rows as well as the grid, so that a later export or change of N finds no rows left
// over from the previous round. With listToo the round list and the buttons that depend on it go
// too; without it the user can still pick another round.
void frmAward::showNothing(bool listToo)
{
    m_rows.clear();
    m_fgAward->model().setRows(m_fgAward->model().fixedRows());
    m_fgAward->hide();
    m_lbNoData->show();
    m_cmdExport->setEnabled(false);
    if (listToo) {
        m_cpXM->hide();
        m_cmdExportAll->setEnabled(false);
        m_cmdDone->setEnabled(false);
    }
}

// Replaces m_rows with a fresh read for the selected round. Ticks set by hand live only in m_rows,
// so they are gone once a round is read again, also after the design window returns.
void frmAward::cpXM_Change()
{
    const int i = m_cpXM->ListIndex();
    if (i < 0 || i >= m_rounds.size()) {
        showNothing(m_rounds.isEmpty());
        return;
    }
    QString error;
    const std::optional<QList<AwardRow>> rows =
        readAwardRows(m_da, m_rounds.at(i), m_udN->value(), DipSJ, m_books.ctx->BibClothDigits, &error);
    if (!rows)
        reportError(QStringLiteral("得分运动员读取失败！"), error);
    m_rows = rows.value_or(QList<AwardRow>());
    if (m_rows.isEmpty()) {
        // A round without scoring rows has nothing to export, but the others of the list do.
        showNothing(false);
        m_cmdExportAll->setEnabled(false);
        return;
    }
    showRows();
}

// Copies m_rows into the grid, with row i at grid row i + 1 because of the one header row.
// Redrawing is off until texts, hidden columns and widths are all settled.
void frmAward::showRows()
{
    GridModel &g = m_fgAward->model();
    m_fgAward->setRedraw(false);
    g.setRows(g.fixedRows() + int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const AwardRow &a = m_rows.at(i);
        const int r = g.fixedRows() + i;
        // Listed in column order; the empty string stands in the tick column, whose state is set
        // by setCheck below.
        const QString cells[AwColumns] = {a.placeText, a.bib,     a.name,      a.team,  a.result,   QString(),
                                          a.grade,     a.idNo,    a.studentNo, a.birth, a.fullTeam, a.teacher};
        for (int c = 0; c < AwColumns; ++c)
            g.setText(r, c, cells[c]);
        g.setCheck(r, AwTick, awardTick(a.ticked));
    }
    const QList<int> hidden = hiddenAwardColumns(m_rows);
    // Each column from AwGrade on is set either way, so one hidden for the previous round comes
    // back when this round needs it.
    for (int c = AwGrade; c < AwColumns; ++c)
        g.setColHidden(c, hidden.contains(c));
    // The design's widths are the least; a column whose caption or texts need more gets it.
    for (int c = AwTick; c < AwColumns; ++c)
        widenColumnToTexts(*m_fgAward, c);
    // The grid's own measure holds its cell padding and a little room beside the text.
    m_fgAward->autoSizeCols(AwPlace, AwResult);
    m_fgAward->setRedraw(true);
    m_lbNoData->hide();
    m_fgAward->show();
    m_fgAward->select(g.fixedRows(), AwTick);
    m_cmdExport->setEnabled(true);
    m_cmdExportAll->setEnabled(true);
}

// Sets the ticks anew in the rows already loaded, without a database read, and then carries them
// over to the grid. While the window is being filled only the label follows.
void frmAward::placesChanged(int places)
{
    m_lbN->setText(awardPlacesLabel(places));
    if (m_filling)
        return;
    tickAwardRows(m_rows, places);
    GridModel &g = m_fgAward->model();
    for (int i = 0; i < m_rows.size() && g.fixedRows() + i < g.rows(); ++i)
        g.setCheck(g.fixedRows() + i, AwTick, awardTick(m_rows.at(i).ticked));
}

// Refuses edits outside the tick column or outside the loaded rows; the header row gives i = -1.
// An accepted tick is written to m_rows, because the export takes its rows from there and not from
// the grid.
void frmAward::tickEdited(int row, int col, bool *cancel)
{
    const int i = row - m_fgAward->model().fixedRows();
    if (col != AwTick || i < 0 || i >= m_rows.size()) {
        *cancel = true;
        return;
    }
    m_rows[i].ticked = m_fgAward->pendingCheck() == GridCheck::Checked;
}

// Hides this window while the designer is open. The callback may come after this window has been
// destroyed, so it holds a QPointer and does nothing when that has become null.
void frmAward::cmdDesign_Click()
{
    hide();
    QPointer<frmAward> self(this);
    openAwardDesigner(m_books, m_da, m_tools->bridge(), QStringLiteral("frmAward"),
                      [self](bool handTime, bool chineseUnits) {
                          if (!self)
                              return;
                          self->DipSJ = handTime;
                          self->DipCh = chineseUnits;
                          // The timing format goes into the reading of the rows, so they are read
                          // again; the Chinese units are applied only when certificates are made.
                          // With no rows loaded there is nothing to refresh.
                          if (!self->m_rows.isEmpty())
                              self->cpXM_Change();
                          self->show();
                      });
}

// The result tells cmdExportAll_Click whether to go on. It is true also when there is nothing to
// export or the document failed, and false when the designer was opened, the design could not be
// read or the folder could not be created.
bool frmAward::exportRound(bool exportingAll)
{
    const int i = m_cpXM->ListIndex();
    if (i < 0 || i >= m_rounds.size() || m_rows.isEmpty())
        return true;
    const AwardEventRound &round = m_rounds.at(i);
    // The design's age is looked at once while the window is open.
    if (!m_designChecked) {
        // Set before the check, so that after a visit to the designer the next export goes ahead,
        // whether or not the design was changed.
        m_designChecked = true;
        if (CheckAwardDesign(m_da.database(), now().date())) {
            cmdDesign_Click();
            return false;
        }
    }
    QString error;
    const std::optional<AwardDesign> design = readAwardDesign(m_da, round.team, &error);
    // An empty result has two meanings: with an error text the read failed, without one there is
    // no design for this kind of round, team or individual, and the designer is opened to make
    // one.
    if (!design) {
        if (!error.isEmpty()) {
            reportError(QStringLiteral("奖状设计读取失败！"), error);
            return false;
        }
        MsgBoxEx(awardMissingDesignText(round.team), MsgInformation, MsgTitleNote);
        cmdDesign_Click();
        return false;
    }
    AppContext &ctx = *m_books.ctx;
    const QString folder = awardFolder(ctx.OutPath);
    if (!QDir().mkpath(folder)) {
        reportError(QStringLiteral("奖状导出失败！"), QStringLiteral("无法创建文件夹：") + folder);
        return false;
    }
    const QList<AwardPlaceholders> certificates =
        awardCertificates(round, m_rows, AwardPrintDay{ctx.CurGameName, now().date()}, DipCh);
    // The result and the error text are filled in by the nested callbacks through references and
    // looked at once runBusyOver has returned.
    bool made = false;
    runBusyOver(this, [&] {
        made = MakeMarkupDocument(ctx, m_tools->bridge(), QStringLiteral("奖状"), awardTarget(ctx.OutPath, round),
                                  exportingAll ? 0 : 1,
                                  [&](MarkupWriter &out, QString *) {
                                      WriteAwardMarkup(out, *design, certificates);
                                      return true;
                                  },
                                  &error);
    });
    if (!made && !error.isEmpty())
        reportError(QStringLiteral("奖状导出失败！"), error);
    // A target held by another program or a failed conversion was told by the bridge; the
    // other event-rounds are still exported.
    return true;
}

void frmAward::cmdExport_Click()
{
    exportRound(false);
}

// Walks through the list as if the user chose each round in turn. Every round is read again before
// its export, so ticks changed by hand do not count here. When exportRound returns false the walk
// ends on that round, without the closing message.
void frmAward::cmdExportAll_Click()
{
    for (int i = 0; i < m_cpXM->ListCount(); ++i) {
        m_filling = true;
        m_cpXM->setListIndex(i);
        m_filling = false;
        cpXM_Change();
        // Lets the window paint the round just loaded before its export begins.
        QCoreApplication::processEvents();
        if (!exportRound(true))
            return;
    }
    const QString folder = awardFolder(m_books.ctx->OutPath);
    const QString prompt = m_cpRQ->Text() + QLatin1Char(' ')
                           + (m_optPrinted->isChecked() ? QStringLiteral("已打印") : QStringLiteral("未打印"))
                           + QStringLiteral(" 项目的奖状 整体导出 完成！\r\n\r\n 这些奖状全在“") + QDir::toNativeSeparators(folder)
                           + QStringLiteral("”文件内\r\n\r\n是否自动打开该文件夹？");
    if (MsgBoxEx(prompt, MsgYesNo | MsgQuestion, MsgTitleNote) == MsgYes && openFolder)
        openFolder(folder);
}

// Marks the round in the database first; if that fails, the list stays as it was.
void frmAward::cmdDone_Click()
{
    const int i = m_cpXM->ListIndex();
    if (i < 0 || i >= m_rounds.size())
        return;
    QString error;
    if (!markAwardRoundPrinted(m_da, m_rounds.at(i).round, &error)) {
        reportError(QStringLiteral("标记打印完成失败！"), error);
        return;
    }
    // When the last round goes, listRounds reads the list again and, if it is empty, puts the
    // window into its no-data state.
    if (m_rounds.size() == 1) {
        listRounds();
        return;
    }
    m_rounds.removeAt(i);
    m_filling = true;
    m_cpXM->RemoveItem(i);
    // Selects the round that moved up into the gap, or the new last one. Of five rounds, finishing
    // index 1 leaves index 1 selected; finishing index 4 gives min(4, 3) = 3.
    m_cpXM->setListIndex(std::min(i, int(m_rounds.size()) - 1));
    m_filling = false;
    cpXM_Change();
}

void frmAward::reportError(const QString &title, const QString &error)
{
    MsgBoxEx(msgLines({title, error}), MsgCritical, QStringLiteral("错误"));
}

// The number of places is stored here, on closing, and not at each change. If that fails, the user
// is told and the window closes all the same.
void frmAward::closeEvent(QCloseEvent *event)
{
    QString error;
    if (!WriteAwardPlaces(m_da, m_udN->value(), &error))
        reportError(QStringLiteral("打印名次数未能保存！"), error);
    if (m_books.services)
        m_books.services->CloseHelpViews();
    event->accept();
}
