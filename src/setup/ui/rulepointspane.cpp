/*
 * Shows an admission rule as a sentence with four stepped numbers and a grid of points per place,
 * and lets both be edited. m_numbers holds the rule; the labels and cells are refreshed from it. A
 * spinner step goes through setNumber, which emits ruleChanged. A typed cell passes keyPressEdit
 * key by key, then validateEdit puts it into m_numbers and afterEdit rewrites the cell and emits
 * pointsChanged. load swaps in another rule and holds m_loading meanwhile, which makes setNumber
 * do nothing.
 */
#include "setup/ui/rulepointspane.h"

#include "core/msgbox.h"
#include "platform/twips.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/setupgrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order the labels read in: N1, N5, N2, N3.
constexpr int kPaneNumberKeys[4] = {1, 5, 2, 3};
// The most characters a place's points take.
constexpr int kPointsWidth = 4;
constexpr int kKeyCtrlV = 22;

// Finds where number k stands in the sentence: 5 gives slot 1, 2 gives slot 2, and a k without a
// label, such as 4, gives -1.
int paneSlot(int k)
{
    for (int i = 0; i < 4; ++i)
        if (kPaneNumberKeys[i] == k)
            return i;
    return -1;
}

} // namespace

UpDownArrows::UpDownArrows(QWidget *parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {m_up, m_down}) {
        // A held arrow goes on emitting clicked, so stepped repeats too.
        b->setAutoRepeat(true);
        b->setFixedSize(18, 11);
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { emit stepped(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit stepped(-1); });
}

RulePointsPane::RulePointsPane(N2Overflow overflow, QWidget *parent)
    : QWidget(parent), m_numbers(overflow)
{
    // The sentence: 各单项录取前 N1 名；若参赛少于 N5 人/队，则递减 N2 名录取；若参赛少于 N3
    // 人/队，则取消该项目的比赛； (the regulations window words it its own way, setPointsWording)
    const char *const before[4] = {"各单项录取前", "若参赛少于", "则递减", "若参赛少于"};
    auto *sentence = new QGridLayout;
    sentence->setHorizontalSpacing(4);
    sentence->setVerticalSpacing(4);
    for (int i = 0; i < 4; ++i) {
        m_lbN[i] = new QLabel(this);
        m_lbN[i]->setAlignment(Qt::AlignCenter);
        m_lbN[i]->setMinimumWidth(28);
        m_lbN[i]->setFrameShape(QFrame::Panel);
        m_lbN[i]->setFrameShadow(QFrame::Sunken);
        m_lbN[i]->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
        m_upMC[i] = new UpDownArrows(this);
        auto *words = new QLabel(QString::fromUtf8(before[i]), this);
        if (i == 0)
            m_lead = words;
        sentence->addWidget(words, i, 0);
        sentence->addWidget(m_lbN[i], i, 1);
        sentence->addWidget(m_upMC[i], i, 2);
        m_after[i] = new QLabel(this);
        sentence->addWidget(m_after[i], i, 3);
        const int k = kPaneNumberKeys[i];
        // k is captured by value because it ends with this turn of the loop. The step starts from
        // the number in m_numbers, not from the label's text, which is blank after clear: with N1
        // at 8 the up arrow asks for setNumber(1, 9).
        connect(m_upMC[i], &UpDownArrows::stepped, this,
                [this, k](int delta) { setNumber(k, m_numbers.value(numberOf(k)) + delta); });
    }
    m_tail = new QLabel(this);
    sentence->addWidget(m_tail, 4, 0, 1, 4);
    // Needs m_after and m_tail, so it can run only after the loop and the tail label.
    showSentence();
    sentence->setColumnStretch(4, 1);

    m_fgMC = new GridView(this);
    GridModel &g = m_fgMC->model();
    g.setCols(2);
    g.setRows(1);
    g.setFixedRows(1);
    g.setFixedCols(1);
    g.setText(0, 0, QStringLiteral("名次"));
    g.setText(0, 1, QStringLiteral("记分"));
    g.setColWidth(0, 540);
    g.setColWidth(1, 585);
    g.setColAlignment(0, GridAlign::CenterCenter);
    g.setColAlignment(1, GridAlign::CenterCenter);
    m_fgMC->setEditable(true);
    // As wide as its two columns and the scroll bar: no empty band beside the points.
    fitGridWidth(*m_fgMC);
    connect(m_fgMC, &GridView::beforeEdit, this,
            [this](int row, int col, bool *) { m_editStartText = m_fgMC->model().text(row, col); });
    connect(m_fgMC, &GridView::keyPressEdit, this, &RulePointsPane::keyPressEdit);
    connect(m_fgMC, &GridView::validateEdit, this, &RulePointsPane::validateEdit);
    connect(m_fgMC, &GridView::afterEdit, this, &RulePointsPane::afterEdit);
    connect(m_fgMC, &GridView::afterScroll, this,
            [this](int oldTop, int, int, int) { GridKeepRow(*m_fgMC, oldTop); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(sentence);
    layout->addWidget(m_fgMC, 1);
    // Comes last, since load writes to the labels and the grid made above.
    clear();
}

// Any k other than 1, 2 and 3 falls to N5; setNumber has turned away unknown values through upMC
// before it asks here.
RuleNumber RulePointsPane::numberOf(int k)
{
    switch (k) {
    case 1:
        return RuleNumber::N1;
    case 2:
        return RuleNumber::N2;
    case 3:
        return RuleNumber::N3;
    default:
        return RuleNumber::N5;
    }
}

QLabel *RulePointsPane::lbN(int k) const
{
    const int slot = paneSlot(k);
    return slot < 0 ? nullptr : m_lbN[slot];
}

UpDownArrows *RulePointsPane::upMC(int k) const
{
    const int slot = paneSlot(k);
    return slot < 0 ? nullptr : m_upMC[slot];
}

void RulePointsPane::load(const AdmissionRule &rule)
{
    m_loading = true;
    // An open cell edit must end while its own rule is still held; after the next line its row
    // would mean a place in the new rule.
    m_fgMC->finishEdit(false);
    m_numbers.load(rule);
    showNumbers();
    showPoints();
    m_loading = false;
}

// Only the labels go blank; m_numbers keeps the default rule's values, and a later step counts
// from them.
void RulePointsPane::clear()
{
    load(AdmissionRule{});
    for (QLabel *label : m_lbN)
        label->clear();
}

void RulePointsPane::showNumbers()
{
    for (int i = 0; i < 4; ++i)
        m_lbN[i]->setText(QString::number(m_numbers.value(numberOf(kPaneNumberKeys[i]))));
}

void RulePointsPane::showPoints()
{
    GridModel &g = m_fgMC->model();
    const QList<double> &points = m_numbers.rule().points;
    g.setRedraw(false);
    // Cutting back to the title row drops the old cells before the new ones are made. Place p
    // stands in row p, so 3 points make 4 rows.
    g.setRows(1);
    g.setRows(1 + int(points.size()));
    for (int i = 0; i < points.size(); ++i) {
        g.setText(i + 1, 0, QString::number(i + 1));
        // A stored point of 0 or less is none: the cell shows empty.
        g.setText(i + 1, 1, points[i] > 0 ? AdmissionRule::shortestForm(points[i]) : QString());
    }
    m_fgMC->autoSizeRows(0, g.rows() - 1);
    g.setRedraw(true);
}

void RulePointsPane::setNumber(int k, int value)
{
    if (m_loading)
        return;
    UpDownArrows *spinner = upMC(k);
    if (!spinner)
        return;
    // Read before set, to see below whether N1 really moved.
    const int n1Before = m_numbers.value(RuleNumber::N1);
    // The spinner rests while its change runs: a repeat would step a number still moving.
    spinner->setEnabled(false);
    const bool changed = m_numbers.set(numberOf(k), value);
    // One step can move linked numbers as well, so all four labels are written again.
    if (changed) {
        showNumbers();
        // Only a step of N1 that moved it refills the points, and ruleChanged then carries true.
        const bool pointsReset = k == 1 && m_numbers.value(RuleNumber::N1) != n1Before;
        if (pointsReset)
            showPoints();
        emit ruleChanged(k, pointsReset);
    }
    spinner->setEnabled(true);
}

void RulePointsPane::setPointsWording(PointsWording wording)
{
    m_wording = wording;
    showSentence();
}

void RulePointsPane::showSentence()
{
    // The groups and an event's own rule: 人/队 and a "；" after each part; the regulations
    // window: 人（队） and 人(队), its parts without the "；".
    const bool regulations = m_wording == PointsWording::Regulations;
    const QStringList after = regulations
                                  ? QStringList{QStringLiteral("名"), QStringLiteral("人（队），"), QStringLiteral("名录取"),
                                                QStringLiteral("人(队)，")}
                                  : QStringList{QStringLiteral("名；"), QStringLiteral("人/队，"), QStringLiteral("名录取；"),
                                                QStringLiteral("人/队，")};
    for (int i = 0; i < 4; ++i)
        m_after[i]->setText(after.at(i));
    m_tail->setText(regulations ? QStringLiteral("则取消该项目的比赛") : QStringLiteral("则取消该项目的比赛；"));
}

void RulePointsPane::setLeadWords(const QString &words)
{
    m_lead->setText(words);
}

void RulePointsPane::setPointsEnabled(bool enabled)
{
    if (!enabled)
        m_fgMC->finishEdit(false);
    m_fgMC->setEnabled(enabled);
}

// Filters each key typed in a cell editor; setting *key to 0 drops it. Backspace, Enter and Escape
// (8, 13, 27) pass.
void RulePointsPane::keyPressEdit(int, int, int *key)
{
    const int code = *key;
    // Pasted text would go in whole, past the checks made here on single keys.
    if (code == kKeyCtrlV) {
        *key = 0;
        return;
    }
    if (code == 8 || code == 13 || code == 27)
        return;
    // What stays of the text when the key replaces the selection.
    const QLineEdit *line = m_fgMC->lineEditor();
    QString kept = line ? line->text() : QString();
    if (line && line->hasSelectedText())
        kept.remove(line->selectionStart(), line->selectedText().size());
    // One decimal point: a second one passes only over a selection that holds the first.
    if (code == '.' && !kept.contains(QLatin1Char('.')))
        return;
    // Digits count against the kept text: 12.5 takes no further digit, but with its 2 selected 1.5
    // is left and a digit goes in.
    if (code >= '0' && code <= '9' && kept.size() < kPointsWidth)
        return;
    *key = 0;
}

void RulePointsPane::validateEdit(int row, int, bool *cancel)
{
    // A text that is no number reads as 0, as the stored lists always read it.
    const double value = AdmissionRule::readPoints(m_fgMC->editText()).value_or(0.0);
    // row is also the place, as row 0 holds the titles. An accepted value is in the rule from here
    // on, which afterEdit relies on.
    const PointsVerdict verdict = m_numbers.setPoints(row, value);
    if (verdict == PointsVerdict::Ok)
        return;
    *cancel = true;
    MsgBoxEx(AdmissionRule::pointsVerdictText(verdict, m_wording), MsgInformation, MsgTitleNote);
}

void RulePointsPane::afterEdit(int row, int col)
{
    GridModel &g = m_fgMC->model();
    const QList<double> &points = m_numbers.rule().points;
    if (row < 1 || row > points.size())
        return;
    // The cell takes the stored value's form, not the typed one, and the comparison below uses
    // that form: a retyped number that comes out the same emits nothing.
    g.setText(row, col, AdmissionRule::shortestForm(points[row - 1]));
    if (g.text(row, col) != m_editStartText)
        emit pointsChanged();
}
