// The result grid of frmCJLR as the operator types into it: which cells open an editor, the keys
// the points column lets through, the hint on a locked place or points cell, the drop-downs of
// the marks and the remark, the wind grid, the ranking button and the sort labels, the hand-over
// to the grouping of the next round and the combined scoring frame. Each edit is one verb of
// ResultEntry; the window shows what it did.
#include "results/ui/frmcjlr.h"

#include "results/resultentry.h"
#include "results/resulttext.h"

#include "core/msgbox.h"
#include "platform/gridmodel.h"
#include "platform/ui/combopro.h"
#include "platform/ui/gridview.h"
#include "platform/workwindows.h"

#include <QButtonGroup>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

// The grid's handlers, kept out of the window's header.
class frmCJLREntry {
public:
    using Col = ResultEntry::EntryColumn;

    static std::optional<Col> entryColumn(const frmCJLR &w, int col)
    {
        switch (col) {
        case frmCJLR::ColResult: return Col::Result;
        case frmCJLR::ColPos: return Col::HeatPlace;
        case frmCJLR::ColMpos: return Col::OverallPlace;
        case frmCJLR::ColQq: return Col::Qualifier;
        case frmCJLR::ColScore: return Col::Points;
        case frmCJLR::ColDJ: return Col::Grade;
        case frmCJLR::ColJL: return Col::Record;
        case frmCJLR::ColRemark: return Col::Remark;
        default: Q_UNUSED(w); return std::nullopt;
        }
    }

    static qint64 athOf(const frmCJLR &w, int row)
    {
        const GridModel &m = w.m_fgCJ->model();
        return row >= 1 && row < m.rows() ? m.rowData(row).toLongLong() : 0;
    }

    static QList<GridComboItem> comboItems(const QString &list)
    {
        QList<GridComboItem> items;
        for (const auto &[value, text] : ResultEntry::dropDownItems(list))
            items.append(GridComboItem{value, value, text});
        return items;
    }

    // The grid again from the rows, the row of the athlete current in the column.
    static void showRows(frmCJLR &w, qint64 athID, int col)
    {
        w.refreshAfterRanking();
        GridModel &m = w.m_fgCJ->model();
        const int r = athID ? m.findRowByData(athID, 1) : -1;
        const bool was = w.m_loading;
        w.m_loading = true;
        if (r > 0)
            w.m_fgCJ->select(r, col);
        w.m_loading = was;
        colourRows(w);
        w.rowChanged(-1, w.m_fgCJ->row());
    }

    // Ties the operator let stand are blue in the place column; ties reported and not yet let
    // stand are red.
    static void colourRows(frmCJLR &w)
    {
        const HeatSheet *sheet = w.m_entry.sheet();
        if (!sheet)
            return;
        GridModel &m = w.m_fgCJ->model();
        for (int r = 1; r < m.rows(); ++r) {
            const qint64 id = m.rowData(r).toLongLong();
            const bool seen = sheet->acknowledgedTies().contains(id);
            const bool reported = sheet->reportedTies().contains(id);
            m.setForeColor(r, w.m_handPlaceCol,
                           seen       ? std::optional<QColor>(QColor(Qt::blue))
                           : reported ? std::optional<QColor>(QColor(Qt::red))
                                      : std::nullopt);
        }
    }

    static void show(frmCJLR &w, const ResultEntry::EditOutcome &out, qint64 athID, int col)
    {
        if (out.cancelled) {
            // The cell shows again what the row holds.
            showRows(w, athID, col);
            return;
        }
        showRows(w, out.select ? out.select : athID, out.select ? w.m_handPlaceCol : col);
        GridModel &m = w.m_fgCJ->model();
        for (const qint64 id : out.redMarks) {
            const int r = m.findRowByData(id, 1);
            if (r > 0)
                m.setForeColor(r, frmCJLR::ColQq, QColor(Qt::red));
        }
        if (!out.ok)
            w.reportError(out.error);
        for (const ResultNote &note : out.notes)
            MsgBoxEx(note.prompt, note.style, note.title);
    }

    static void afterEdit(frmCJLR &w, int row, int col)
    {
        const qint64 athID = athOf(w, row);
        const std::optional<Col> column = entryColumn(w, col);
        if (!athID || !column)
            return;
        const QString text = w.m_fgCJ->model().text(row, col);
        ResultEntry &e = w.m_entry;
        switch (*column) {
        case Col::Result: {
            const ResultEntry::EditOutcome out = e.editResult(athID, text);
            show(w, out, athID, frmCJLR::ColResult);
            // Entered row after row: Enter goes on to the next row without a result.
            const qint64 next = out.ok && !out.cancelled && w.m_enterPressed ? e.rowAfterEnter(athID) : 0;
            w.m_enterPressed = false;
            if (next) {
                const int r = w.m_fgCJ->model().findRowByData(next, 1);
                if (r > 0)
                    w.m_fgCJ->select(r, frmCJLR::ColResult);
            }
            return;
        }
        case Col::HeatPlace:
        case Col::OverallPlace:
            show(w, e.editPlace(athID, *column, text), athID, col);
            return;
        case Col::Points:
            show(w, e.editPoints(athID, text), athID, col);
            return;
        case Col::Remark: {
            const ResultEntry::EditOutcome out = e.editRemark(athID, text);
            show(w, out, athID, frmCJLR::ColResult);
            return;
        }
        case Col::Qualifier:
        case Col::Grade:
        case Col::Record: {
            const QVariant data = w.m_fgCJ->comboIndex() >= 0 ? w.m_fgCJ->comboData() : QVariant(text);
            show(w, e.chooseMark(athID, *column, data.toString()), athID, frmCJLR::ColResult);
            return;
        }
        }
    }

    static bool isDigitKey(int key) { return key >= '0' && key <= '9'; }
};

void frmCJLR::buildEntryControls(QVBoxLayout *side)
{
    m_cmdQNF = new QPushButton(QStringLiteral("全能记分"), m_fraMain);
    m_cmdQNF->setAutoDefault(false);
    m_cmdQNF->setToolTip(QStringLiteral("设置：全能子项记分、全能名次得分"));
    m_cmdQNF->hide();
    side->addWidget(m_cmdQNF);
    connect(m_cmdQNF, &QPushButton::clicked, this, &frmCJLR::cmdQNF_Click);

    // The viewer list of the round's grades and the heat's records, at the head of the panel.
    m_cpDL->setToolTip(QStringLiteral("查看技术等级及纪录"));
    // The list keeps its own height in the panel: the wind grid starts below it.
    m_cpDL->setMinimumHeight(m_cpDL->Combo()->sizeHint().height());
    side->insertWidget(0, m_cpDL);

    m_cmdLqFz = new QPushButton(QStringLiteral("录取分组"), m_fraHJSC);
    m_cmdLqFz->setAutoDefault(false);
    if (auto *hj = qobject_cast<QVBoxLayout *>(m_fraHJSC->layout()))
        hj->insertWidget(1, m_cmdLqFz);
    connect(m_cmdLqFz, &QPushButton::clicked, this, &frmCJLR::cmdLqFz_Click);

    m_lbSortBysgLO = new QLabel(QStringLiteral("按 小组+道序 排列"), m_sortStrip);
    const QList<std::pair<QLabel *, int>> labels{
        {m_lbSortBysgLO, ColHeatLane}, {m_lbSortByPos, ColPos}, {m_lbSortByMpos, ColPP}};
    for (const auto &[label, column] : labels) {
        label->setCursor(Qt::PointingHandCursor);
        label->setStyleSheet(QStringLiteral("color: #0000C0; text-decoration: underline;"));
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        label->setText(QStringLiteral("<a href=\"sort\" style=\"color:#0000C0\">%1</a>").arg(label->text()));
        connect(label, &QLabel::linkActivated, this, [this, column = column] { lbSort_Click(column); });
    }

    // The combined scoring frame: over the window while the result frame is disabled.
    m_fraQNF = new QFrame(this);
    m_fraQNF->setFrameShape(QFrame::Panel);
    m_fraQNF->setFrameShadow(QFrame::Raised);
    m_fraQNF->setAutoFillBackground(true);
    auto *q = new QVBoxLayout(m_fraQNF);
    auto *title = new QLabel(QStringLiteral("全能记分"), m_fraQNF);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    q->addWidget(title, 0, Qt::AlignHCenter);
    auto *sub = new QGroupBox(QStringLiteral("子项目记分"), m_fraQNF);
    auto *subLayout = new QVBoxLayout(sub);
    const char *subTexts[3] = {"查分表", "名次得分", "名次记分"};
    auto *subGroup = new QButtonGroup(m_fraQNF);
    for (int i = 0; i < 3; ++i) {
        m_optQNF[i] = new QRadioButton(QString::fromUtf8(subTexts[i]), sub);
        subGroup->addButton(m_optQNF[i], i);
        subLayout->addWidget(m_optQNF[i]);
    }
    auto *df = new QGroupBox(QStringLiteral("全能项目名次得分"), m_fraQNF);
    auto *dfLayout = new QVBoxLayout(df);
    const char *dfTexts[2] = {"名次得分", "借用成绩"};
    auto *dfGroup = new QButtonGroup(m_fraQNF);
    for (int i = 0; i < 2; ++i) {
        m_optDF[i] = new QRadioButton(QString::fromUtf8(dfTexts[i]), df);
        dfGroup->addButton(m_optDF[i], i);
        dfLayout->addWidget(m_optDF[i]);
    }
    auto *groups = new QHBoxLayout;
    groups->addWidget(sub);
    groups->addWidget(df);
    q->addLayout(groups);
    m_cmdQNFSub = new QPushButton(QStringLiteral("确定"), m_fraQNF);
    m_cmdQNFSub->setAutoDefault(false);
    q->addWidget(m_cmdQNFSub, 0, Qt::AlignHCenter);
    connect(m_cmdQNFSub, &QPushButton::clicked, this, &frmCJLR::cmdQNFSub_Click);
    m_fraQNF->hide();
}

void frmCJLR::setUpEntry()
{
    GridModel &m = m_fgCJ->model();
    m_fgCJ->setEditable(true);
    for (int c = 0; c < ColumnCount; ++c)
        m.setColLocked(c, frmCJLREntry::entryColumn(*this, c) == std::nullopt);
    m.setColComboEditable(ColRemark, true);
    // The lists hold texts wider than their columns: they reach to the grid's right edge.
    for (const int c : {int(ColQq), int(ColDJ), int(ColJL), int(ColRemark)})
        m_fgCJ->setComboListToRightEdge(c);

    // Which cells open an editor: what the logic allows for the row.
    connect(m_fgCJ, &GridView::beforeEdit, this, [this](int row, int col, bool *cancel) {
        const auto column = frmCJLREntry::entryColumn(*this, col);
        const qint64 athID = frmCJLREntry::athOf(*this, row);
        if (!column || !athID || !m_entry.mayEdit(athID, *column)) {
            *cancel = true;
            return;
        }
        m_editStartText = m_fgCJ->model().text(row, col).trimmed();
        m_enterPressed = false;
    });
    // A digit on a place or points cell that may not be edited: what to do first.
    connect(m_fgCJ, &GridView::keyPress, this, [this](int *key) {
        const int row = m_fgCJ->row();
        const int col = m_fgCJ->col();
        if (!frmCJLREntry::isDigitKey(*key) || (col != m_handPlaceCol && col != ColScore))
            return;
        const auto column = frmCJLREntry::entryColumn(*this, col);
        const QString hint = column ? m_entry.lockedCellHint(frmCJLREntry::athOf(*this, row), *column) : QString();
        if (hint.isEmpty())
            return;
        *key = 0;
        MsgBoxEx(hint, MsgInformation, MsgTitleNote);
    });
    connect(m_fgCJ, &GridView::keyPressEdit, this, [this](int, int col, int *key) {
        if (col == ColResult) {
            m_enterPressed = *key == Qt::Key_Return || *key == Qt::Key_Enter || *key == 13;
            return;
        }
        const int longest = col == ColScore    ? ResultEntry::longestText(ResultEntry::EntryColumn::Points)
                            : col == ColRemark ? ResultEntry::longestText(ResultEntry::EntryColumn::Remark)
                                               : 0;
        const bool printable = *key >= 32 && *key < 0x10000 && *key != 127;
        if (col == ColScore) {
            // Only digits, the decimal point and the editing keys.
            const bool passes = frmCJLREntry::isDigitKey(*key) || *key == '.' || *key == 8 || *key == 13
                                || *key == Qt::Key_Backspace || *key == Qt::Key_Return || *key == Qt::Key_Enter
                                || *key == Qt::Key_Left || *key == Qt::Key_Right || *key == Qt::Key_Up
                                || *key == Qt::Key_Down || *key == Qt::Key_Delete;
            if (!passes) {
                *key = 0;
                return;
            }
        }
        if (longest > 0 && printable) {
            const QLineEdit *line = m_fgCJ->lineEditor();
            if (!line && m_fgCJ->comboEditor())
                line = m_fgCJ->comboEditor()->lineEdit();
            if (line && !line->hasSelectedText() && line->text().size() >= longest)
                *key = 0;
        }
    });
    // While the tie question is open its place cells are red and the first one is current.
    m_entry.beforeTieQuestion = [this](qint64 firstTied) {
        frmCJLREntry::colourRows(*this);
        const int r = m_fgCJ->model().findRowByData(firstTied, 1);
        if (r <= 0)
            return;
        const bool was = m_loading;
        m_loading = true;
        m_fgCJ->select(r, m_handPlaceCol);
        m_loading = was;
    };
    // A record question has its row current, its result red and bold: while a heat loads, its
    // rows are shown first, so that the operator sees whose result the question means.
    m_entry.beforeRecordQuestion = [this](qint64 athID) {
        const bool was = m_loading;
        m_loading = true;
        // As every box of the loading: the window disabled under it (cpXZ_Change enables it).
        if (was)
            setEnabled(false);
        if (!m_gridShowsSheet) {
            LoadResultGrid();
            if (m_fgCJ->isHidden())
                ShowNoData(true);
            m_gridShowsSheet = true;
        }
        GridModel &m = m_fgCJ->model();
        const int r = m.findRowByData(athID, 1);
        if (r > 0) {
            m.setForeColor(r, ColResult, QColor(Qt::red));
            m.setBold(r, ColResult, true);
            m_fgCJ->select(r, ColResult);
        }
        m_loading = was;
    };
    // Moving into the remark column opens its list at once (after the move has settled).
    connect(m_fgCJ, &GridView::afterRowColChange, this, [this](int, int, int newRow, int newCol) {
        if (m_loading || newCol != ColRemark || newRow < 1)
            return;
        QTimer::singleShot(0, this, [this, newRow] {
            if (m_fgCJ->row() != newRow || m_fgCJ->col() != ColRemark || m_fgCJ->isEditing())
                return;
            if (m_fgCJ->startEdit() && m_fgCJ->comboEditor())
                m_fgCJ->comboEditor()->showPopup();
        });
    });
    // The remark list: the row's own items first.
    connect(m_fgCJ, &GridView::comboDropDown, this, [this](int row, int col) {
        if (col != ColRemark || !m_entry.sheet())
            return;
        const HeatRow *r = m_entry.sheet()->row(frmCJLREntry::athOf(*this, row));
        m_fgCJ->model().setColComboList(ColRemark, frmCJLREntry::comboItems(remarkList(r ? r->hints : QString())));
    });
    connect(m_fgCJ, &GridView::afterEdit, this, [this](int row, int col) {
        if (!m_loading)
            frmCJLREntry::afterEdit(*this, row, col);
    });

    // The wind grid: the wind column is typed in.
    m_fgW->setEditable(true);
    m_fgW->model().setColLocked(0, true);
    connect(m_fgW, &GridView::afterEdit, this, [this](int row, int col) {
        if (col != 1)
            return;
        const int sgID = m_fgW->model().text(row, 0).toInt();
        const ResultEntry::EditOutcome out = m_entry.editWind(sgID, m_fgW->model().text(row, 1));
        for (const auto &wind : m_entry.winds())
            if (wind.first == sgID)
                m_fgW->model().setText(row, 1, wind.second);
        frmCJLREntry::show(*this, out, frmCJLREntry::athOf(*this, m_fgCJ->row()), ColResult);
    });
}

void frmCJLR::entryAfterLoad()
{
    GridModel &m = m_fgCJ->model();
    m.setColComboList(ColQq, frmCJLREntry::comboItems(m_entry.qualifierDropDown()));
    m.setColComboList(ColDJ, frmCJLREntry::comboItems(gradeDropDown(m_entry.grades())));
    m.setColComboList(ColJL, frmCJLREntry::comboItems(recordDropDown(m_entry.records())));
    m.setColHidden(ColDJ, m_entry.grades().isEmpty());
    m.setColHidden(ColJL, m_entry.records().isEmpty());
    m.setColComboList(ColRemark, frmCJLREntry::comboItems(remarkList(QString())));
    const bool combined = m_entry.round() && m_entry.round()->round.roundID > 6;
    m_cmdQNF->setVisible(combined);
    if (!combined) {
        m_fraQNF->hide();
        m_fraMain->setEnabled(true);
    }
    // The viewer list of grades and records.
    m_cpDL->Clear();
    QStringList lines;
    if (!m_entry.grades().isEmpty())
        lines << gradeViewerLines(m_entry.grades());
    if (!m_entry.records().isEmpty())
        lines << recordViewerLines(m_entry.records());
    for (const QString &line : lines)
        m_cpDL->AddItem(line);
    m_cpDL->setVisible(!lines.isEmpty());
    frmCJLREntry::colourRows(*this);
}

void frmCJLR::cmdSort_Click()
{
    m_fgCJ->finishEdit(true);
    const ResultEntry::EditOutcome out = m_entry.rank();
    frmCJLREntry::show(*this, out, frmCJLREntry::athOf(*this, m_fgCJ->row()), ColResult);
    if (!out.cancelled && m_fgCJ->model().rows() > 1 && !out.select)
        m_fgCJ->select(1, ColResult);
}

void frmCJLR::lbSort_Click(int column)
{
    const SortOrder order = column == ColHeatLane ? SortOrder::HeatAndLane
                            : column == ColPos    ? SortOrder::HeatPlace
                                                  : SortOrder::Overall;
    m_fgCJ->finishEdit(true);
    frmCJLREntry::show(*this, m_entry.showInOrder(order), frmCJLREntry::athOf(*this, m_fgCJ->row()),
                       m_fgCJ->col() >= 0 ? m_fgCJ->col() : ColResult);
}

void frmCJLR::cmdLqFz_Click()
{
    m_fgCJ->finishEdit(true);
    qint64 select = 0;
    QString error;
    const std::optional<HandOver> h = m_entry.handOver(&select, &error);
    // Ties let stand turn blue.
    frmCJLREntry::colourRows(*this);
    if (!h) {
        if (!error.isEmpty())
            MsgBoxEx(error, MsgCritical, MsgTitleNote);
        if (select)
            frmCJLREntry::showRows(*this, select, m_handPlaceCol);
        return;
    }
    if (!m_context.windows || !m_context.windows->hasWindow(Win::frmFZ))
        return;
    // The grouping window is built afresh for the hand-over.
    if (m_heatWindow)
        m_heatWindow->close();
    QPointer<QWidget> w = m_context.windows->create(WindowRequest{
        Win::frmFZ,
        {{QStringLiteral("FZMode"), h->FZMode},
         {QStringLiteral("NextRoundAths"), h->NextRoundAths},
         {QStringLiteral("NextRoundTF"), h->NextRoundTF},
         {QStringLiteral("NextRoundTeam"), h->NextRoundTeam},
         {QStringLiteral("bMltPerson"), h->NextRoundTeam}}});
    if (!w)
        return;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    if (w)
        loop.exec();
    // The hand-over values lived only in the request; nothing of them stays behind.
}

void frmCJLR::cmdQNF_Click()
{
    const QnfOptions &o = m_entry.settings.qnf;
    m_optQNF[std::clamp(int(o.mode), 0, 2)]->setChecked(true);
    m_optDF[o.df == 1 ? 1 : 0]->setChecked(true);
    m_fraMain->setEnabled(false);
    m_fraQNF->adjustSize();
    m_fraQNF->move((width() - m_fraQNF->width()) / 2, (height() - m_fraQNF->height()) / 3);
    m_fraQNF->show();
    m_fraQNF->raise();
    m_optQNF[0]->setFocus();
}

void frmCJLR::cmdQNFSub_Click()
{
    QnfOptions o;
    o.mode = m_optQNF[1]->isChecked() ? SubEventMode::PlacePoints
             : m_optQNF[2]->isChecked() ? SubEventMode::PlaceCount
                                        : SubEventMode::Table;
    o.df = m_optDF[1]->isChecked() ? 1 : 0;
    const ResultEntry::EditOutcome out = m_entry.saveQnf(o);
    m_fraQNF->hide();
    m_fraMain->setEnabled(true);
    frmCJLREntry::show(*this, out, frmCJLREntry::athOf(*this, m_fgCJ->row()), ColResult);
}
