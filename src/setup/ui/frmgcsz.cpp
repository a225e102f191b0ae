/*
 * Runs the window where a meet's basic regulations are edited: name, place, dates, special
 * recruits, scoring rule and no-show penalty. The constructor builds the controls, fills them from
 * the stored settings and only then connects their signals, so filling sets off none of the
 * handlers. Nothing typed is written while the window is open; closing it collects the controls
 * into one settings object, checks it, has affected standings made again and saves, and a refusal
 * at any step keeps the window open. Two buttons act at once instead: one sends the entry deadline
 * online, the other clears the previous meet's data after two confirmations.
 */
#include "setup/ui/frmgcsz.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"
#include "meetdb/lifecycle.h"
#include "meetdb/meetchecks.h"
#include "platform/twips.h"
#include "platform/ui/forbiddenkeys.h"
#include "platform/ui/datefield.h"
#include "platform/ui/formui.h"
#include "platform/ui/gridview.h"
#include "setup/ui/rulepointspane.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Limits what can be typed or pasted into the place box; the text is cleaned afterwards, so what
// is stored can be shorter.
constexpr int kRegulationsPlaceLength = 8;
// Upper end of the no-show deduction, whose lower end is 0; stepping up from 100 stays at 100.
constexpr int kRegulationsMaxDeduction = 100;
constexpr int kRegulationsMaxPlace = 99;

// The number in such a label is the value itself: the arrows and settings() read it back with
// toInt(), so the text must stay a bare number without a unit.
QLabel *regulationsNumberLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(28);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setStyleSheet(QStringLiteral("color: blue; font-weight: bold"));
    return label;
}


// Cleans the place in two passes with different flags, the second working on the result of the
// first. Both the editingFinished handler and settings() go through here, so the box and the saved
// value agree.
QString regulationsCleanedText(const QString &text)
{
    return CleanText(CleanText(text, {}, true, 0), {}, false, 1);
}

} // namespace

// The order matters. layOut() cuts the points grid back to one row, so it has to run before fill()
// loads the rule. fill() has to run before the connections, or the pane's signals could reset
// m_ruleUnreadable while an unreadable rule is being shown.
frmGCSZ::frmGCSZ(AppContext &ctx, DataAccess &da, WindowServices *services, HttpClientSettings http, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(ctx), m_da(da), m_services(services), m_httpSettings(std::move(http)),
      m_regulations(da)
{
    setWindowTitle(ctx.SoftTitle + QStringLiteral("__基本规程设置"));
    buildControls();
    layOut();
    if (m_services)
        m_services->InitFormUI(this, QString(), QString(), nullptr, nullptr);

    // The reset is offered only when there are athletes to delete as the window opens.
    m_cmdDelAll->setVisible(m_regulations.hasAthletes());
    // Number of days added to the start to propose the end. It comes from the units already set
    // up, not from the stored dates, and startChanged() uses it.
    m_length = meetLengthOfUnits(m_regulations.unitCount());
    fill(m_regulations.load(QDate::currentDate()));

    // A forbidden character that came in stays in sight: the check on closing names it.
    connect(m_txtGameName, &QLineEdit::editingFinished, this,
            [this] { m_txtGameName->setText(storedMeetName(m_txtGameName->text()).name); });
    // setText() does not emit editingFinished, so rewriting the box from its own handler cannot
    // loop.
    connect(m_txtDD, &QLineEdit::editingFinished, this,
            [this] { m_txtDD->setText(regulationsCleanedText(m_txtDD->text())); });
    connect(m_dateS, &DateField::dateChanged, this, &frmGCSZ::startChanged);
    connect(m_dateE, &DateField::dateChanged, this, &frmGCSZ::endChanged);
    connect(m_chkBL[1], &QCheckBox::toggled, this, &frmGCSZ::enableSpecialOptions);
    // Watching one of the two radio buttons is enough: they exclude each other, so choosing the
    // second also toggles the first.
    connect(m_optTZ[0], &QRadioButton::toggled, this, &frmGCSZ::enableSpecialOptions);
    connect(m_udTZ, &UpDownArrows::stepped, this,
            [this](int delta) { setSpecialPlace(m_lbNTC->text().toInt() + delta); });
    connect(m_UpDown2, &UpDownArrows::stepped, this,
            [this](int delta) { setDeduction(m_lbDeduct->text().toInt() + delta); });
    // One half of a pair with setDeduction(): the deduction and the bar from later events exclude
    // each other. With 5 points set, ticking the box brings the number to 0; stepping it up again
    // unticks the box. Unticking alone does nothing here, so the two cannot chase each other.
    connect(m_chkDNC, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            setDeduction(0);
    });
    // Once a rule is set in the pane it is the one to save.
    connect(m_scoring, &RulePointsPane::ruleChanged, this, [this] { m_ruleUnreadable = false; });
    connect(m_scoring, &RulePointsPane::pointsChanged, this, [this] { m_ruleUnreadable = false; });
    connect(m_cmdModifySeDate, &QPushButton::clicked, this, &frmGCSZ::modifyDeadline);
    connect(m_cmdDelAll, &QPushButton::clicked, this, &frmGCSZ::deleteAll);

    // The size is fixed once all the content is in, and before centring, which depends on the
    // final size.
    setFixedSize(sizeHint());
    centreOnOwner(this, parentWidget());
}

frmGCSZ::~frmGCSZ() = default;

// ---- Building ------------------------------------------------------------------------------

void frmGCSZ::buildControls()
{
    // No cut at 32 characters: a longer name pasted in is refused with its reason on closing,
    // never shortened unseen.
    m_txtGameName = new QLineEdit(this);
    m_txtDD = new QLineEdit(this);
    m_txtDD->setMaxLength(kRegulationsPlaceLength);
    m_txtDD->installEventFilter(new ForbiddenKeyFilter(m_txtDD));
    m_dateS = new DateField(this);
    m_dateE = new DateField(this);
    m_DateBM = new DateField(this);
    m_cmdModifySeDate = new QPushButton(QStringLiteral("修改报名截止日期"), this);
    m_cmdModifySeDate->setToolTip(QStringLiteral("延长网络报名截止日期，或提前关闭网络报名"));
    m_cmdDelAll = new QPushButton(QStringLiteral("删除运动员"), this);
    m_cmdDelAll->setToolTip(QStringLiteral("删除运动员、及报名等数据"));

    m_chkBL[0] = new QCheckBox(QStringLiteral("允许报测验运动员"), this);
    m_chkBL[1] = new QCheckBox(QStringLiteral("允许报特招(长)运动员"), this);
    m_optTZ[0] = new QRadioButton(QStringLiteral("只参加一个赛次"), this);
    m_optTZ[1] = new QRadioButton(QStringLiteral("与普通运动员同等对待"), this);
    m_chkTZJP = new QCheckBox(QStringLiteral("对应名次计入团体奖牌榜"), this);
    // Hidden but still in use: it carries whether the stored mode counts towards the medal table,
    // so that loading and saving leaves that choice as it was.
    m_chkTZJP->hide();
    m_lbNTC = regulationsNumberLabel(this);
    m_udTZ = new UpDownArrows(this);

    m_chkAG = new QCheckBox(QStringLiteral("所有组别均按以下设置录取和计分"), this);
    m_scoring = new RulePointsPane(N2Overflow::ToOne, this);
    m_scoring->setPointsWording(PointsWording::Regulations);
    m_lbDeduct = regulationsNumberLabel(this);
    m_UpDown2 = new UpDownArrows(this);
    m_chkDNC = new QCheckBox(QStringLiteral("或者不得参加后继比赛"), this);
}

void frmGCSZ::layOut()
{
    auto *names = new QGroupBox(QStringLiteral("名称、时间和地点"), this);
    auto *grid = new QGridLayout(names);
    grid->addWidget(new QLabel(QStringLiteral("运动会名称"), names), 0, 0);
    grid->addWidget(m_txtGameName, 0, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("比赛日期"), names), 1, 0);
    grid->addWidget(m_dateS, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), names), 1, 2, Qt::AlignCenter);
    grid->addWidget(m_dateE, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("报名截止"), names), 2, 0);
    grid->addWidget(m_DateBM, 2, 1);
    grid->addWidget(m_cmdModifySeDate, 2, 3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("比赛地点"), names), 3, 0);
    grid->addWidget(m_txtDD, 3, 1);
    grid->addWidget(m_cmdDelAll, 3, 3, 1, 2);
    grid->setColumnStretch(4, 1);

    // Adding the controls to this box's layout makes them its children. Both radio buttons have to
    // end up in the same parent, because Qt makes radio buttons exclusive among siblings only.
    auto *special = new QGroupBox(this);
    auto *specialLayout = new QGridLayout(special);
    specialLayout->addWidget(m_optTZ[0], 0, 0, 1, 4);
    auto *sentence = new QHBoxLayout;
    sentence->addSpacing(20);
    sentence->addWidget(new QLabel(QStringLiteral("成绩不低于普通生第"), special));
    sentence->addWidget(m_lbNTC);
    sentence->addWidget(m_udTZ);
    sentence->addWidget(new QLabel(QStringLiteral("名时"), special));
    sentence->addStretch();
    specialLayout->addLayout(sentence, 1, 0, 1, 4);
    auto *sentenceEnd = new QHBoxLayout;
    sentenceEnd->addSpacing(20);
    sentenceEnd->addWidget(new QLabel(QStringLiteral("才记名次得分和奖牌"), special));
    sentenceEnd->addStretch();
    specialLayout->addLayout(sentenceEnd, 2, 0, 1, 4);
    specialLayout->addWidget(m_chkTZJP, 3, 0, 1, 4);
    specialLayout->addWidget(m_optTZ[1], 4, 0, 1, 4);

    auto *left = new QVBoxLayout;
    left->addWidget(names);
    left->addWidget(m_chkBL[0]);
    left->addWidget(m_chkBL[1]);
    left->addWidget(special);
    left->addStretch();

    auto *rule = new QGroupBox(QStringLiteral("录取名次和计分"), this);
    auto *ruleLayout = new QVBoxLayout(rule);
    ruleLayout->addWidget(m_chkAG);
    ruleLayout->addWidget(m_scoring, 1);
    auto *deduct = new QHBoxLayout;
    deduct->addWidget(new QLabel(QStringLiteral("报名后无故弃权不参赛者，扣团体总分"), rule));
    deduct->addWidget(m_lbDeduct);
    deduct->addWidget(m_UpDown2);
    deduct->addWidget(new QLabel(QStringLiteral("分"), rule));
    deduct->addStretch();
    ruleLayout->addLayout(deduct);
    ruleLayout->addWidget(m_chkDNC);
    m_scoring->setMinimumHeight(twipsToPixels(3600));
    // The points of ten places show without scrolling, in rows as tall as their text needs.
    GridView *points = m_scoring->fgMC();
    // Eleven rows, 0 to 10, are put in just to be measured: the title row and ten places. Their
    // heights plus the frame give the minimum height, and the grid then goes back to row 0 alone
    // until a rule is loaded.
    points->model().setRows(11);
    points->autoSizeRows(0, 10);
    int tenPlaces = 2 * points->frameWidth() + 2;
    for (int r = 0; r <= 10; ++r)
        tenPlaces += points->rowHeightPx(r);
    points->setMinimumHeight(tenPlaces);
    points->model().setRows(1);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(rule);
}

// Puts stored settings into the controls. m_settingDates keeps startChanged() and endChanged()
// from altering the stored dates, should their signals be connected.
void frmGCSZ::fill(const RegulationSettings &s)
{
    m_settingDates = true;
    m_txtGameName->setText(s.gameName);
    m_txtDD->setText(s.place);
    m_dateS->setDate(s.dateS);
    // The earlier of the two dates is the lower limit, so a stored end before the start still
    // shows as stored. With a start of 10 May and an end of 8 May the limit is 8 May; taking the
    // start would shut the stored end out.
    m_dateE->setLeastDate(std::min(s.dateS, s.dateE));
    m_dateE->setDate(s.dateE);
    m_DateBM->setDate(s.dateBM);
    m_settingDates = false;

    m_chkBL[0]->setChecked(s.entry.testAthletes);
    m_chkBL[1]->setChecked(s.entry.specialRecruits);
    setSpecialPlace(s.entry.specialPlace);
    // Both one-round modes select the first button; the hidden box on the next line tells them
    // apart.
    m_optTZ[s.specialMode == SpecialRecruitMode::AsOrdinary ? 1 : 0]->setChecked(true);
    m_chkTZJP->setChecked(s.specialMode == SpecialRecruitMode::OneRoundMedalTable);
    // Called by hand because the toggled signals are not connected yet when the constructor fills
    // the window.
    enableSpecialOptions();

    m_chkAG->setChecked(s.rule.allGroups);
    m_scoring->load(s.rule.rule);
    // An unreadable rule shows as none, and is kept until a rule is set in its place.
    m_ruleUnreadable = s.ruleUnreadable;
    if (m_ruleUnreadable) {
        m_scoring->clear();
        MsgBoxEx(msgLines({QStringLiteral("录取名次、记分设置无法读取：") + s.unreadableRule,
                           QStringLiteral("请重新设置；不设置则保留原来的设置。")}),
                 MsgCritical, MsgTitleNote);
    }
    m_chkDNC->setChecked(s.barNoShow);
    // A stored bar wins over a stored deduction. Passing the deduction on regardless would untick
    // the box set just above, since setDeduction() clears it for any value but 0.
    setDeduction(s.barNoShow ? 0 : s.deduction);
}

// Reads the controls back, the reverse of fill(), without checking anything; unloadChecked() does
// that. The name is taken as typed and left to Regulations::check().
RegulationSettings frmGCSZ::settings() const
{
    RegulationSettings s;
    s.gameName = m_txtGameName->text();
    // Cleaned again here because Escape can close the window while the cursor is still in the box,
    // before editingFinished has come.
    s.place = regulationsCleanedText(m_txtDD->text());
    s.dateS = m_dateS->date();
    s.dateE = m_dateE->date();
    s.dateBM = m_DateBM->date();
    s.entry.testAthletes = m_chkBL[0]->isChecked();
    s.entry.specialRecruits = m_chkBL[1]->isChecked();
    s.entry.specialPlace = m_lbNTC->text().toInt();
    // The hidden box counts only while the first button is chosen. If the meet was loaded as
    // AsOrdinary the box is unticked, so switching to the first button gives OneRoundNoMedalTable.
    if (m_optTZ[1]->isChecked())
        s.specialMode = SpecialRecruitMode::AsOrdinary;
    else
        s.specialMode = m_chkTZJP->isChecked() ? SpecialRecruitMode::OneRoundMedalTable
                                               : SpecialRecruitMode::OneRoundNoMedalTable;
    s.barNoShow = m_chkDNC->isChecked();
    s.deduction = m_lbDeduct->text().toInt();
    s.rule.allGroups = m_chkAG->isChecked();
    s.rule.rule = m_scoring->rule();
    // Passed on so that the save can tell an untouched unreadable rule from an empty one the
    // operator chose.
    s.ruleUnreadable = m_ruleUnreadable;
    return s;
}

// ---- Control links -------------------------------------------------------------------------

void frmGCSZ::startChanged()
{
    if (m_settingDates)
        return;
    m_settingDates = true;
    const QDate start = m_dateS->date();
    m_dateE->setLeastDate(start);
    m_dateE->setDate(start.addDays(m_length));
    m_settingDates = false;
}

void frmGCSZ::endChanged()
{
    if (m_settingDates)
        return;
    // Only an end too far after the start is handled here. It is pulled back to the start plus
    // MeetMaxExtraDays, with the flag set so that the correction does not call this method again.
    const QDate start = m_dateS->date();
    if (!meetEndTooFar(start, m_dateE->date()))
        return;
    MsgBoxEx(QStringLiteral("无效的比赛结束日期！"), MsgOkOnly, MsgTitleNote);
    m_settingDates = true;
    m_dateE->setLeastDate(start);
    m_dateE->setDate(start.addDays(MeetMaxExtraDays));
    m_settingDates = false;
}

// Greys out the special-recruit choices without clearing them, so settings() still returns the
// place and the mode while such athletes are not allowed.
void frmGCSZ::enableSpecialOptions()
{
    const bool allowed = m_chkBL[1]->isChecked();
    m_optTZ[0]->setEnabled(allowed);
    m_optTZ[1]->setEnabled(allowed);
    m_chkTZJP->setEnabled(allowed && m_optTZ[0]->isChecked());
    m_udTZ->setEnabled(allowed);
}

// Every change of the deduction has to come through here, as this keeps the range and the rule
// that a deduction other than 0 lifts the bar.
void frmGCSZ::setDeduction(int value)
{
    value = std::clamp(value, 0, kRegulationsMaxDeduction);
    m_lbDeduct->setText(QString::number(value));
    if (value != 0)
        m_chkDNC->setChecked(false);
}

// Keeps the place between 1 and 99, so a stored 0 shows as 1 and is also saved as 1.
void frmGCSZ::setSpecialPlace(int value)
{
    m_lbNTC->setText(QString::number(std::clamp(value, 1, kRegulationsMaxPlace)));
}

// ---- The entry deadline online -------------------------------------------------------------

void frmGCSZ::modifyDeadline()
{
    // Qt stacks override cursors. A second click while a request is waiting must not push another
    // one, since endHourglass() takes off just one.
    if (!m_hourglass) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        m_hourglass = true;
    }
    // Each request has a client of its own; a request still waiting is given up.
    delete m_http;
    m_http = new ZEVxmlHttp(m_ctx, this, m_httpSettings);
    const EntryDeadlineReply reply = sendEntryDeadline(*m_http, m_DateBM->date());
    // A request given up returns here at once, without a message and without touching a member:
    // the window may already have moved on to a newer request.
    if (reply.outcome.kind == HttpOutcome::Released)
        return;
    endHourglass();
    // Other outcomes than a moved deadline or an Err end without a box here.
    if (reply.moved())
        MsgBoxEx(reply.text, MsgInformation, MsgTitleNote);
    else if (reply.outcome.kind == HttpOutcome::Err)
        ShowNetError(QStringLiteral("修改网络报名截止日期"), reply.outcome.code, QStringLiteral("可能未创建过网络报名系统"),
                     QStringLiteral("A"));
}

// Does nothing when no hourglass is set, because restoreOverrideCursor() would otherwise take off
// a cursor that other code had pushed.
void frmGCSZ::endHourglass()
{
    if (!m_hourglass)
        return;
    m_hourglass = false;
    QGuiApplication::restoreOverrideCursor();
}

// ---- The new-meet reset --------------------------------------------------------------------

void frmGCSZ::deleteAll()
{
    const QString question = msgLines({QStringLiteral("将删除所有的运动员及所有报名信息！"),
                                       QStringLiteral("将清空上届运动会的信息，为新一届运动会作准备。"),
                                       QStringLiteral("项目定义、纪录设置、组别设置、项目设置等基本设置将保留。"),
                                       QStringLiteral("确定要“删除上届的信息”吗？")});
    // The second button, No, is the default, so pressing Enter without reading deletes nothing.
    // The second question comes only after a Yes to the first.
    const long style = MsgYesNo | MsgQuestion | MsgDefaultButton2;
    if (MsgBoxEx(question, style, MsgTitleNote) != MsgYes || MsgBoxEx(question, style, QStringLiteral("再次确定")) != MsgYes)
        return;

    const auto failed = [](const QSqlError &error) {
        MsgBoxEx(msgLines({QStringLiteral("删除上届的信息 失败！"), error.text()}), MsgCritical, MsgTitleNote);
    };
    QSqlError error;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Locks the window while the data is cleared. Window and cursor are both restored before the
    // result is looked at, so the failure box does not appear under an hourglass.
    setEnabled(false);
    const bool cleared = clearEntriesForNewMeet(m_da, &error);
    setEnabled(true);
    QGuiApplication::restoreOverrideCursor();
    if (!cleared) {
        failed(error);
        return;
    }
    // Reached only after the clearing has succeeded; on failure the counter keeps its value.
    m_ctx.NextTmpAthID = -1;

    // The teams are a separate step with a question of its own. No still ends in the success
    // message, while a failure here comes after the entries are already gone.
    if (MsgBoxEx(QStringLiteral("是否删除所有的参赛单位？"), style, MsgTitleNote) == MsgYes
        && !clearTeamsForNewMeet(m_da, &error)) {
        failed(error);
        return;
    }
    MsgBoxEx(QStringLiteral("删除上届的信息 成功！"), MsgInformation, MsgTitleNote);
}

// ---- Closing -------------------------------------------------------------------------------

bool frmGCSZ::unloadChecked()
{
    RegulationSettings s = settings();
    const RegulationRefusal refusal = Regulations::check(s);
    // Shows the name as it stands after the check, so that the operator corrects the very text
    // that was judged.
    m_txtGameName->setText(s.gameName);
    if (refusal == RegulationRefusal::GameName || refusal == RegulationRefusal::NewMeetName)
        m_txtGameName->setFocus();
    if (refusal != RegulationRefusal::None)
        return false;
    // Days that would take a round that has run out of the timetable: refused, its box names them.
    if (!m_regulations.keepsRoundsThatHaveRun(s)) {
        if (!m_regulations.refused())
            MsgBoxEx(msgLines({QStringLiteral("基本规程保存失败！"), m_regulations.error().text()}), MsgCritical,
                     QStringLiteral("Form_Unload"));
        return false;
    }

    // Points pushed to every group and a new way of placing or scoring special recruits first
    // score or rank again the rounds they change, once the operator agreed for the finished
    // ones; declined, nothing more is saved and the window stays.
    bool madeOne = false;
    // The list is drawn up once, before the first change is made. Each entry is copied so that it
    // can be given its own busy callback, which sets and removes the wait cursor in pairs.
    for (StandingsChange change : m_regulations.standingsChanges(s)) {
        change.busy = [](bool busy) { busy ? QGuiApplication::setOverrideCursor(Qt::WaitCursor) : QGuiApplication::restoreOverrideCursor(); };
        QString error;
        const StandingsChangeOutcome outcome = makeStandingsChange(m_da, m_changeStandings, change, &error);
        if (outcome == StandingsChangeOutcome::Declined) {
            // A change agreed to before this one stands: it was made with its rounds.
            MsgBoxEx(msgLines({madeOne ? QStringLiteral("基本规程的其余设置未保存。") : QStringLiteral("基本规程未保存。"),
                               QStringLiteral("可改回原来的设置（名次记分、特招运动员），或不勾选“所有组别均按以下设置录取和计分”，再关闭窗口。")}),
                     MsgInformation, MsgTitleNote);
            return false;
        }
        // Needed for the wording above: if the first of two changes is made and the second
        // declined, the message speaks of the remaining settings, not of nothing saved.
        madeOne = true;
        if (outcome == StandingsChangeOutcome::Failed) {
            MsgBoxEx(msgLines({QStringLiteral("基本规程保存失败！"), error}), MsgCritical, QStringLiteral("Form_Unload"));
            return false;
        }
    }

    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // CurGameName is still the old name at this point while s holds the new one, so the save knows
    // both sides of a rename. Updating the context earlier would lose the old name, which the
    // rename failure below also puts back in the box.
    const bool saved = m_regulations.save(s, Regulations::Archives{m_ctx.AppPath, m_ctx.CurGameName});
    QGuiApplication::restoreOverrideCursor();
    if (!saved) {
        // Its box said which rounds keep the days; the dates stay in the window to be changed.
        if (m_regulations.refused())
            return false;
        if (!m_regulations.renameError().isEmpty()) {
            // The way on: the meet's own name goes back in the box and everything else typed
            // stays, so that closing again saves it under that name.
            const QString wanted = shownMeetName(s.gameName);
            m_txtGameName->setText(m_ctx.CurGameName);
            m_txtGameName->setFocus();
            MsgBoxEx(msgLines({QStringLiteral("运动会不能改名为“%1”！").arg(wanted), m_regulations.renameError() + QStringLiteral("。"),
                               QStringLiteral("运动会名称已改回“%1”，其他设置仍在窗口中。").arg(shownMeetName(m_ctx.CurGameName)),
                               QStringLiteral("再次关闭窗口，即按原名称保存其他设置；也可以另取一个运动会名称。")}),
                     MsgExclamation, QStringLiteral("修改运动会名称"));
            return false;
        }
        // What is left is a failed save; a folder that could not be given its old name back is
        // reported in the same box.
        QStringList lines{QStringLiteral("基本规程保存失败！"), m_regulations.error().text()};
        if (!m_regulations.folderBackError().isEmpty())
            lines << QStringLiteral("存档文件夹未能改回原名称：") + m_regulations.folderBackError();
        MsgBoxEx(msgLines(lines), MsgCritical, QStringLiteral("Form_Unload"));
        return false;
    }
    // The main window shows the name when it comes back, the exit saves and archives under it.
    m_ctx.CurGameName = s.gameName;
    // Worked out again after the save, because the dates it depends on may just have changed.
    m_ctx.GameBegun = CheckGameBegun(m_da, QDateTime::currentDateTime());
    delete m_http;
    return true;
}

// Escape closes the window the way its close box does, with the checks of closing.
void frmGCSZ::keyPressEvent(QKeyEvent *event)
{
    // Escape with a modifier key goes on to QWidget. close() sends a close event, so closeEvent()
    // decides whether the window really goes.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmGCSZ::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open with everything typed; the help views are closed
    // only once the closing is certain.
    if (!unloadChecked()) {
        event->ignore();
        return;
    }
    if (m_services)
        m_services->CloseHelpViews();
    event->accept();
}
