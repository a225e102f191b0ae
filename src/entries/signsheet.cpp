/*
 * Fills the entry grid with one unit's athletes and entries, and turns edits of its rows and cells
 * into database writes. chooseGroup comes first, since it sets the limits and lays out the blocks
 * that the other methods find by label; LoadTeamEntries then reads the unit's group rows, athletes
 * and entries and puts them into those blocks. Grid and database are tied together by the athlete
 * id kept as row data, the event a cell holds and the team letter of its column. The editing
 * methods write to the store first and change the grid afterwards, so a refused or failed write
 * leaves the cell as it was. Where typed results could be lost, a TypedGuard asks first and then
 * runs the write as its batch.
 */
#include "entries/signsheet.h"

#include "core/appcontext.h"
#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/msgbox.h"
#include "entries/signcolumns.h"
#include "meetdb/bmlimit.h"
#include "meetdb/rules/namemarks.h"
#include "meetdb/typedguard.h"

#include <QHash>
#include <QSet>

namespace {

// Names listed in the question before the rest is counted.
constexpr int kSignListedNames = 30;
// A name longer than this (code-page-936 bytes) is shown in smaller type.
constexpr int kSignLongName = 14;

// One tb_Ath row held in memory while placeUnit works. placeUnit fills it by position, so the
// order of the fields must follow the columns of its SELECT.
struct SignLoadedAthlete {
    // Below 1 for the athlete that stands for a team entry; placeUnit sends those to a team row
    // instead of an athlete row.
    qint64 athID = 0;
    // The unit's row in one group, which decides the block through unitRowOf.
    int tID = 0;
    // As stored, with a test or special-recruit mark at its end where there is one; the two tick
    // columns are derived from that ending.
    QString name;
    QString sex;
    QString birth;
    QString aNo;
    QString remark;
};

// True for the three texts that stand for an entry in an event cell. clearUnit leaves other text
// in team cells alone, and withdrawAt refuses to act on it.
bool signIsMark(const QString &text)
{
    return text == SignText::Tick || text == SignText::TestMark || text == SignText::SpecialMark;
}

} // namespace

// Passes a reference to m_ownGrid before that member is constructed. This works because the other
// constructor only binds the reference in its initialiser list, and m_ownGrid is declared ahead of
// m_grid.
SignSheet::SignSheet(DataAccess &da, AppContext &ctx) : SignSheet(da, ctx, m_ownGrid) {}

SignSheet::SignSheet(DataAccess &da, AppContext &ctx, GridModel &grid)
    : m_da(da), m_ctx(ctx), m_store(da), m_grid(grid), m_today([] { return QDate::currentDate(); }), m_drawnHeats(da)
{
    // Any verdict but Refused lets the name through. The callable captures this, so it stays tied
    // to this object's address.
    m_teamSizeCheck = [this](int row) { return CheckTeamSize(row) != TeamSizeVerdict::Refused; };
}

// Takes its text from the store's last error, so it belongs directly after a store call that
// failed. The constant false lets callers write "return failedWrite()".
bool SignSheet::failedWrite()
{
    MsgBoxEx(m_store.error(), MsgCritical, QStringLiteral("错误"));
    return false;
}

bool SignSheet::chooseGroup(int GgID, SignGridMode mode, QString *error)
{
    // Read before anything is changed: when it fails, the former group, unit and grid all stay in
    // place.
    const auto source = readSignGridSource(m_da, GgID, error);
    if (!source)
        return false;
    m_limits = source->limits;
    // The unit state goes together with the old grid, because its rows belong to the groups of the
    // former family.
    m_unitName.clear();
    m_unitRows.clear();
    m_officials = {};
    BuildSignGrid(m_grid, *source, mode);
    ApplySignColumns(m_grid, BmLimit::read(m_da));
    return true;
}

std::optional<QStringList> SignSheet::unitNames(QString *error)
{
    // Binds gID, not GgID, to the main group's number, so a unit that exists only in a sub-group
    // is not listed.
    const auto names = queryTexts(m_da, QStringLiteral("SELECT tName FROM tb_Team WHERE gID = :GgID ORDER BY tID"),
                                  {{QStringLiteral("GgID"), GgID()}});
    // The result of failWith is not needed here: names is already empty and is returned as the
    // failure.
    if (!names)
        failWith(error, m_da.lastError().text());
    return names;
}

int SignSheet::unitTeamId(const QString &gName) const
{
    for (const UnitRow &u : m_unitRows)
        if (u.gName == gName)
            return u.tID;
    return 0;
}

// The pointer leads into m_unitRows and is valid only until that list changes, as it does on the
// next load.
const UnitRow *SignSheet::unitRowOf(int tID) const
{
    for (const UnitRow &u : m_unitRows)
        if (u.tID == tID)
            return &u;
    return nullptr;
}

// Finds the unit row through the group name in the row's label. sex must not be null; it is
// written even when the result is nullptr.
const UnitRow *SignSheet::blockUnitRow(int row, QString *sex) const
{
    const SignBlock block = SignGrid::parseLabel(m_grid.text(row, SignCol::Label), mainGroupName());
    *sex = block.sex;
    for (const UnitRow &u : m_unitRows)
        if (u.gName == block.groupName)
            return &u;
    return nullptr;
}

// Label and kind must both match, because a block's rows share one label. The search runs from the
// top, so the first match wins.
int SignSheet::findBlockRow(const QString &label, SignRowKind kind)
{
    const SignGrid g(m_grid);
    for (int r = m_grid.fixedRows(); r < m_grid.rows(); ++r)
        if (g.blockLabel(r) == label && g.rowKind(r) == kind)
            return r;
    return -1;
}

// Takes the unit out of the grid but keeps the block layout: athlete rows are removed, while team
// and new-athlete rows are only emptied.
void SignSheet::clearUnit()
{
    SignGrid g(m_grid);
    // Runs from the bottom up, so that removing a row does not shift the rows still to be visited.
    for (int r = m_grid.rows() - 1; r >= m_grid.fixedRows(); --r) {
        switch (g.rowKind(r)) {
        case SignRowKind::Athlete:
            m_grid.removeRow(r);
            // Continues the for loop, not just the switch: row r is gone, and the setRowData below
            // would hit the row that moved into its place.
            continue;
        case SignRowKind::Team:
            for (int c = g.firstEventCol(); c <= g.lastEventCol(); ++c)
                if (signIsMark(m_grid.text(r, c)))
                    m_grid.setText(r, c, QString());
            m_grid.setText(r, g.remarkCol(), QString());
            break;
        case SignRowKind::NewAthlete:
            // A tick the team-size check left for a name not yet typed.
            m_grid.setText(r, SignCol::Test, QString());
            m_grid.setText(r, SignCol::Special, QString());
            break;
        case SignRowKind::Header:
            break;
        }
        // Drops the old athlete id, so that a row left standing no longer points to an athlete of
        // the former unit.
        m_grid.setRowData(r, 0);
    }
    // Returns the event headings in row 0 to their normal colour.
    for (int c = g.firstEventCol(); c <= g.lastEventCol(); ++c)
        m_grid.setForeColor(0, c, SignColor::HeaderText);
}

// Appends to m_unitRows without clearing it, so LoadTeamEntries empties the list first. A unit has
// one tb_Team row per group, joined here by its name across the family.
bool SignSheet::readUnit(const QString &unitName, QString *error)
{
    const auto rs = m_da.OpenRs(QStringLiteral(
        "SELECT T.tID, G.gID, G.gName, IFNULL(T.TZ, ''), IFNULL(T.Leader, ''), IFNULL(T.Doctor, ''), IFNULL(T.coacher, '') "
        "FROM tb_Team AS T INNER JOIN tb_Group AS G ON G.gID = T.gID "
        "WHERE G.GgID = :GgID AND G.gID > 0 AND T.tName = :tName ORDER BY T.tID"),
        {}, {}, {{QStringLiteral("GgID"), GgID()}, {QStringLiteral("tName"), unitName}});
    if (!rs)
        return failWith(error, m_da.lastError().text());
    for (; !rs->Eof(); rs->MoveNext()) {
        UnitRow u;
        u.tID = rs->value(0).toInt();
        u.gID = rs->value(1).toInt();
        u.gName = rs->text(2);
        // The main group is the one whose gID equals the family's GgID; the officials are taken
        // from that row alone.
        u.subGroup = u.gID != GgID();
        m_unitRows.append(u);
        if (!u.subGroup)
            m_officials = {rs->text(3), rs->text(4), rs->text(5), rs->text(6)};
    }
    return true;
}

bool SignSheet::LoadTeamEntries(const QString &unitName, QString *error)
{
    // The former redraw state is kept and put back, so a caller that has already switched
    // redrawing off does not find it on again.
    const bool drawing = m_grid.redraw();
    m_grid.setRedraw(false);
    clearUnit();
    m_unitName = unitName;
    m_unitRows.clear();
    m_officials = {};
    bool ok = true;
    // When reading fails, placeUnit is skipped and the grid stays cleared, though unitName()
    // already gives the new name.
    if (unitName != NewUnitItem)
        ok = readUnit(unitName, error) && placeUnit(error);
    // Runs on failure and for a new unit too, since clearing has removed rows and the remaining
    // ones need their numbers.
    SignGrid(m_grid).numberBlocks();
    m_grid.setRedraw(drawing);
    return ok;
}

// Returns false only when one of its two reads fails. A clean-up that fails at the end is shown in
// a box, but the unit is on display by then and the result is still true.
bool SignSheet::placeUnit(QString *error)
{
    // No group row means no athletes to look for, and the IN list below would have no members.
    if (m_unitRows.isEmpty())
        return true;
    QStringList marks;
    QVariantList tIDs;
    for (const UnitRow &u : m_unitRows) {
        marks << QStringLiteral("?");
        tIDs << u.tID;
    }
    // One placeholder for each group row: three rows give "?, ?, ?". Both queries use this list
    // with the same tIDs, so they cover the same athletes.
    const QString inUnit = marks.join(QStringLiteral(", "));
    // The order matters for display: rows are inserted in the order read, so athletes of one block
    // appear by rising athID.
    const auto athletes = m_da.OpenRs(QStringLiteral("SELECT athID, tID, IFNULL(name, ''), IFNULL(sex, ''), IFNULL(birth, ''), "
                                                     "IFNULL(aNo, ''), IFNULL(Remark, '') FROM tb_Ath WHERE tID IN (%1) "
                                                     "ORDER BY tID, sex, athID")
                                          .arg(inUnit),
                                      {}, {}, SqlBinds::positional(tIDs));
    if (!athletes)
        return failWith(error, m_da.lastError().text());
    QList<SignLoadedAthlete> loaded;
    for (; !athletes->Eof(); athletes->MoveNext())
        loaded.append({athletes->value(0).toLongLong(), athletes->value(1).toInt(), athletes->text(2), athletes->text(3),
                       athletes->text(4), athletes->text(5), athletes->text(6)});
    const auto entries = m_da.OpenRs(QStringLiteral("SELECT S.athID, S.gID, S.eventID, IFNULL(S.eTeam, '') FROM tb_Sign AS S "
                                                    "INNER JOIN tb_Ath AS A ON A.athID = S.athID WHERE A.tID IN (%1) "
                                                    "ORDER BY S.athID, S.gID, S.eventID")
                                         .arg(inUnit),
                                     {}, {}, SqlBinds::positional(tIDs));
    if (!entries)
        return failWith(error, m_da.lastError().text());
    // Entries grouped by athlete. An athlete without entries gets an empty list from value(), so
    // the loops below need no special case.
    QHash<qint64, QList<EntryRow>> entriesOf;
    for (; !entries->Eof(); entries->MoveNext()) {
        const EntryRow e{entries->value(0).toLongLong(), entries->value(1).toInt(), entries->value(2).toInt(), entries->text(3)};
        entriesOf[e.athID].append(e);
    }

    SignGrid g(m_grid);
    // The groups and sexes whose events the grid holds somewhere: (gID, sex).
    QSet<std::pair<int, QString>> openEvents;
    // Collected before athlete rows are inserted, so it reflects the cells of the cleared layout
    // and not those opened later for held athletes.
    for (int r = m_grid.fixedRows(); r < m_grid.rows(); ++r) {
        const QString sex = SignGrid::parseLabel(g.blockLabel(r), mainGroupName()).sex;
        for (int c = g.firstEventCol(); c <= g.lastEventCol(); ++c)
            if (const auto event = g.cellEvent(r, c))
                openEvents.insert({event->gID, sex});
    }
    QList<qint64> homeless;
    QHash<qint64, QString> homelessText;
    QList<EntryRow> stray;
    for (const SignLoadedAthlete &a : loaded) {
        const UnitRow *unit = unitRowOf(a.tID);
        if (!unit)
            continue;
        const QString label = SignGrid::labelOf(unit->gName, unit->subGroup, a.sex);
        int row = -1;
        // A unit can have several team-entry athletes, one for each letter, and they share this
        // one row.
        if (a.athID < 1) {
            // A team's entries show on its block's team row; without one they are not shown.
            row = findBlockRow(label, SignRowKind::Team);
            // Leaving here also keeps their entries out of stray, so entries without a team row
            // are not deleted.
            if (row < 0)
                continue;
        } else {
            // Athletes sit above their block's new-athlete row. An athlete whose group and sex
            // have no event left in the grid goes. One whose group still has events of that sex
            // but takes no athletes in the form (the main group of a family with sub-groups
            // holds only team entries there, a mixed block none: workbooks of an earlier layout
            // put athletes there) is shown at its block with the cells of its own entries, so
            // that it can be corrected, withdrawn or deleted.
            const int newRow = findBlockRow(label, SignRowKind::NewAthlete);
            if (newRow < 0 && !openEvents.contains({unit->gID, a.sex})) {
                homeless << a.athID;
                homelessText.insert(a.athID, a.name + QStringLiteral("（") + QString(label).replace(QStringLiteral("\r\n"), QString())
                                                 + QStringLiteral("）"));
                // The row is never made, and the entries do not go into stray; the athlete is
                // handed to purge as a whole.
                continue;
            }
            // Inserting at the new-athlete row pushes that row down, so the next athlete of the
            // block lands below this one.
            row = newRow >= 0 ? newRow : heldAthleteRow(label);
            m_grid.insertRow(row);
            m_grid.setText(row, SignCol::Label, label);
            m_grid.setText(row, SignCol::Name, a.name);
            // Chinese characters count as two bytes in code page 936: seven make 14 and keep the
            // normal size, eight make 16 and are set smaller.
            if (cp936Length(a.name) > kSignLongName)
                m_grid.setFontSize(row, SignCol::Name, 9);
            m_grid.setText(row, SignCol::Birth, athleteBirthShown(a.birth));
            m_grid.setText(row, SignCol::RegNo, a.aNo);
            // The ticks are read off the end of the name, so at most one of the two columns is
            // ticked.
            m_grid.setText(row, SignCol::Test, a.name.endsWith(SignText::TestMark) ? SignText::Tick : QString());
            m_grid.setText(row, SignCol::Special, a.name.endsWith(SignText::SpecialMark) ? SignText::Tick : QString());
            m_grid.setForeColor(row, SignCol::Marker, SignColor::Marker);
            // The new-athlete row now stands at row + 1 and supplies the open event cells. A held
            // athlete has no such row, so his cells are opened from his own entries.
            if (newRow >= 0)
                g.copyEventCells(row + 1, row);
            else
                openHeldCells(row, entriesOf.value(a.athID));
        }
        // On a shared team row the last athlete placed overwrites the id and remark of those
        // before. withdrawAt therefore looks up a team's athlete by letter and not by row data.
        m_grid.setRowData(row, a.athID);
        m_grid.setText(row, g.remarkCol(), a.remark);
        // Each entry in the first column of its event whose team letter it carries.
        for (const EntryRow &e : entriesOf.value(a.athID)) {
            bool placed = false;
            for (int c = g.firstEventCol(); c <= g.lastEventCol() && !placed; ++c) {
                const auto event = g.cellEvent(row, c);
                if (!event || event->gID != e.gID || event->eventID != e.eventID)
                    continue;
                const QString letter = g.teamLetter(c);
                for (const QString &mark : {SignText::Tick, SignText::TestMark, SignText::SpecialMark}) {
                    // In a column with letter "A", an entry stored as "A" shows the tick, and one
                    // stored as "A" plus the test mark shows the test mark. withdrawAt puts eTeam
                    // together in the same way.
                    if (e.eTeam == (mark == SignText::Tick ? letter : letter + mark)) {
                        m_grid.setText(row, c, mark);
                        placed = true;
                        break;
                    }
                }
            }
            // No cell of the row takes this entry, so it is deleted by the purge below.
            if (!placed)
                stray << e;
        }
    }

    // Athletes with start-list rows go only as the guard of typed rows lets them: refused while
    // one stands in a finished heat, asked naming the results otherwise, and without results
    // asked in the form's own words. Kept ones stay, unshown.
    std::optional<TypedGuard> guard;
    if (!homeless.isEmpty()) {
        const auto holding = m_store.athletesWithResults(homeless);
        if (!holding) {
            // Unknown whether results would go: keep every one of them.
            MsgBoxEx(m_store.error(), MsgCritical, QStringLiteral("错误"));
            // Only the homeless athletes are spared; the stray entries are still purged.
            homeless.clear();
        } else if (!holding->isEmpty()) {
            QStringList names;
            TypedReach reach;
            for (const qint64 id : *holding) {
                // The guard covers all the holders, while the list of names stops at 30. With 42
                // holders the box shows 30 names and a last line giving the total of 42.
                reach.athlete(id);
                if (names.size() < kSignListedNames)
                    names << QStringLiteral("  ") + homelessText.value(id);
            }
            if (holding->size() > kSignListedNames)
                names << QStringLiteral("  ……等共 %1 名").arg(holding->size());
            const QString listed = QStringLiteral("以下队员所在组别的该性别已无可报的比赛项目，报名表中不能显示，"
                                                  "但这些队员已有分组或成绩：");
            TypedStep step;
            step.what = QStringLiteral("删除报名表中不能显示的队员（选“否”则保留，但不在报名表中显示）");
            step.rule = TypedRule::RefuseFinished;
            step.plainQuestion = msgLines({listed, names.join(QStringLiteral("\r\n")), QStringLiteral("删除这些队员，其分组、成绩将一并删除！"),
                                           QStringLiteral("是否删除这些队员？（选“否”则保留，但不在报名表中显示）")});
            step.plainStyle = MsgYesNo + MsgQuestion + MsgDefaultButton2;
            step.plainTitle = MsgTitleNote;
            step.refusal = [](const TypedTouch &) {
                return QStringLiteral("以下队员所在组别的该性别已无可报的比赛项目，报名表中不能显示；\r\n"
                                      "其成绩所在的组已完成比赛，这些队员保留（不在报名表中显示）：");
            };
            guard.emplace(m_da, reach, step);
            QString why;
            if (!guard->goesAhead(&why)) {
                // An empty reason means that the operator declined, which needs no further box.
                if (!why.isEmpty())
                    MsgBoxEx(why, MsgCritical, QStringLiteral("错误"));
                // Without the guard the purge below runs directly; the holders have to leave
                // homeless as well, or they would be deleted unguarded.
                guard.reset();
                const QSet<qint64> keep(holding->cbegin(), holding->cend());
                // Athletes without start-list or result rows stay in the list and are still
                // deleted.
                homeless.removeIf([&](qint64 id) { return keep.contains(id); });
            }
        }
    }
    QString why;
    // An engaged guard means that the deletion of holders was agreed to, so the purge runs as its
    // batch. In other cases no holder is left in homeless and the store is called directly.
    if (guard ? !guard->runBatch([&] { return m_store.purge(homeless, stray); }, &why) : !m_store.purge(homeless, stray)) {
        // With no error from the store, the failure came from the batch itself and its own reason
        // is shown.
        if (m_store.error().isEmpty())
            MsgBoxEx(QStringLiteral("清理报名表失败：") + why, MsgCritical, QStringLiteral("错误"));
        else
            failedWrite();
    }
    return true;
}

int SignSheet::heldAthleteRow(const QString &label)
{
    // After its block's rows; where the block has none left, at the top, where the main
    // group's blocks stand.
    const SignGrid g(m_grid);
    // Searching from the bottom finds the block's last row, so several held athletes of one block
    // follow each other in the order read.
    for (int r = m_grid.rows() - 1; r >= m_grid.fixedRows(); --r)
        if (g.blockLabel(r) == label)
            return r + 1;
    return m_grid.fixedRows();
}

// Closes all event cells of the row first, then opens those that the athlete's own entries need.
// Other events stay closed, so no new entry can be made there.
void SignSheet::openHeldCells(int row, const QList<EntryRow> &entries)
{
    SignGrid g(m_grid);
    for (int c = g.firstEventCol(); c <= g.lastEventCol(); ++c)
        g.shade(row, c);
    // Each entry's cell where the grid enters that event under the entry's team letter.
    for (const EntryRow &e : entries) {
        bool found = false;
        for (int c = g.firstEventCol(); c <= g.lastEventCol() && !found; ++c) {
            // Marks are stripped before comparing: "A" plus a test mark belongs to the column with
            // letter "A".
            if (nameWithoutMarks(e.eTeam) != g.teamLetter(c))
                continue;
            for (int r = m_grid.fixedRows(); r < m_grid.rows() && !found; ++r) {
                const auto event = g.cellEvent(r, c);
                // Any other row that enters the event in this column will do as the pattern; the
                // row itself has just been shaded and is left out.
                if (r != row && event && event->gID == e.gID && event->eventID == e.eventID) {
                    g.open(row, c, *event);
                    found = true;
                }
            }
        }
    }
}

void SignSheet::promoteNewAthleteRow(int row)
{
    SignGrid g(m_grid);
    // The name must already be in the cell. A row without one, or of another kind, is left alone,
    // so a repeated call does not add a second new-athlete row.
    if (g.rowKind(row) != SignRowKind::NewAthlete || m_grid.text(row, SignCol::Name).isEmpty())
        return;
    m_grid.setText(row, SignCol::Marker, SignText::CurrentMarker);
    m_grid.setForeColor(row, SignCol::Marker, SignColor::Marker);
    const int next = row + 1;
    m_grid.insertRow(next);
    m_grid.setText(next, SignCol::Marker, SignText::NewAthleteMarker);
    // The label has to be copied because blocks are recognised by it; without it findBlockRow
    // would miss the new row.
    m_grid.setText(next, SignCol::Label, m_grid.text(row, SignCol::Label));
    // Continues the count of the block: after row number 5 the new row shows 6.
    m_grid.setText(next, SignCol::Number, QString::number(m_grid.text(row, SignCol::Number).toInt() + 1));
    for (int c = SignCol::Label; c < m_grid.cols(); ++c)
        m_grid.setBackColor(next, c, m_grid.backColor(row, c));
    g.copyEventCells(row, next);
}

bool SignSheet::enterAt(int row, int col)
{
    SignGrid g(m_grid);
    const auto event = g.cellEvent(row, col);
    // A filled cell is refused without a message; taking an entry back is the task of withdrawAt.
    if (!event || !m_grid.text(row, col).isEmpty())
        return false;
    const QString letter = g.teamLetter(col);
    switch (g.rowKind(row)) {
    case SignRowKind::Athlete: {
        const qint64 athID = g.rowAthlete(row);
        if (athID <= 0 || !m_store.addEntry({athID, event->gID, event->eventID, letter}))
            return failedWrite();
        break;
    }
    case SignRowKind::Team: {
        QString sex;
        const UnitRow *unit = blockUnitRow(row, &sex);
        qint64 athID = 0;
        if (!unit)
            return false;
        // Yields the id of the team's athlete, which the row then keeps as its data.
        if (!m_store.addTeamEntry(unit->tID, sex, letter, event->gID, event->eventID, m_ctx.NextTmpAthID, &athID))
            return failedWrite();
        m_grid.setRowData(row, athID);
        break;
    }
    default:
        // Header and new-athlete rows have no athlete to enter.
        return false;
    }
    // Set only after the store has accepted the entry, so a tick always has a stored entry behind
    // it.
    m_grid.setText(row, col, SignText::Tick);
    return true;
}

// Finds whose entry it is, collects the start-list rows it touches, asks, and only then writes.
// The mark is cleared last, so each earlier return leaves the cell unchanged.
bool SignSheet::withdrawAt(int row, int col)
{
    SignGrid g(m_grid);
    const auto event = g.cellEvent(row, col);
    const QString mark = m_grid.text(row, col);
    if (!event || !signIsMark(mark))
        return false;
    // Whose entry: the row's athlete, or the team-entry athlete of the letter the cell carries.
    qint64 athID = 0;
    QString who;
    switch (g.rowKind(row)) {
    case SignRowKind::Athlete:
        athID = g.rowAthlete(row);
        who = m_grid.text(row, SignCol::Name).trimmed();
        break;
    case SignRowKind::Team: {
        QString sex;
        const UnitRow *unit = blockUnitRow(row, &sex);
        if (!unit)
            return false;
        // The plain tick adds nothing to the letter, while another mark is part of the stored team
        // text.
        const QString eTeam = g.teamLetter(col) + (mark == SignText::Tick ? QString() : mark);
        if (!m_store.findTeamEntryAthlete(unit->tID, sex, eTeam, &athID))
            return failedWrite();
        who = m_unitName.trimmed() + eTeam;
        break;
    }
    default:
        return false;
    }
    // His start-list rows of the event: a combined event's are those of its sub-event rounds,
    // numbered as the event, and his row of its total.
    const bool combined = event->eventID % 1000 >= 400;
    TypedReach reach;
    if (athID != 0 && combined)
        reach.rows(TypedRowsOf{.gID = event->gID, .roundID = event->eventID % 100, .athID = athID})
            .row(RoundKey{event->gID, event->eventID, 9}, athID);
    else if (athID != 0)
        reach.rows(TypedRowsOf{.gID = event->gID, .eventID = event->eventID, .athID = athID});
    TypedStep step{QStringLiteral("取消报名【%1 %2】").arg(who, QString(g.caption(col)).replace(QStringLiteral("\r\n"), QStringLiteral("/")))};
    step.changeStandings = m_changeStandings;
    TypedGuard guard(m_da, reach, step);
    QString why;
    if (!guard.goesAhead(&why)) {
        // An empty reason means a declined question; a filled one is a failure or refusal to be
        // shown.
        if (!why.isEmpty())
            MsgBoxEx(why, MsgCritical, QStringLiteral("错误"));
        return false;
    }
    if (guard.touch().none()) {
        // Nothing typed: the draw is taken back (the warning), and regrouping drops his rows.
        if (!DrawnHeatWarning(row, col))
            return false;
        // With no athlete found there is nothing to withdraw in the store, and only the mark is
        // cleared.
        if (athID != 0 && !m_store.withdrawEntry(athID, event->gID, event->eventID))
            return failedWrite();
    } else {
        // What was typed for him goes with the entry, as a withdrawal in the heats does, and
        // the heats that lose it are no longer finished.
        const bool ok = guard.runBatch(
            [&] {
                // The conditions must pick the same rows as reach above, or the question would
                // name other rows than those deleted. The binds follow the same choice, as the two
                // statements use different names.
                m_da.ExecSql(combined ? QStringLiteral("DELETE FROM tb_Result WHERE athID = :a AND gID = :g AND (roundID = :r"
                                                       " OR (roundID = 9 AND eventID = :e))")
                                      : QStringLiteral("DELETE FROM tb_Result WHERE athID = :a AND gID = :g AND eventID = :e"),
                             {}, {},
                             combined ? SqlBinds{{QStringLiteral("a"), athID}, {QStringLiteral("g"), event->gID},
                                                 {QStringLiteral("r"), event->eventID % 100}, {QStringLiteral("e"), event->eventID}}
                                      : SqlBinds{{QStringLiteral("a"), athID}, {QStringLiteral("g"), event->gID},
                                                 {QStringLiteral("e"), event->eventID}});
                return m_store.withdrawEntry(athID, event->gID, event->eventID);
            },
            &why);
        if (!ok) {
            MsgBoxEx(m_store.error().isEmpty() ? QStringLiteral("取消报名失败：") + why : m_store.error(), MsgCritical,
                     QStringLiteral("错误"));
            return false;
        }
    }
    m_grid.setText(row, col, QString());
    return true;
}

StandingsChange athleteMarkChange(EntryStore &store, qint64 athID, const QString &before, const QString &name)
{
    // The part both names share. What name has beyond its length is the new mark, so name must
    // begin with this bare form.
    const QString bare = nameWithoutMarks(before);
    // The mark set, else the one taken off.
    const QString markAfter = name.mid(bare.size());
    const QString markBefore = before.endsWith(TestEntrantMark) || before.endsWith(SpecialRecruitMark) ? before.right(1) : QString();
    StandingsChange change;
    change.kind = StandingsChange::Kind::Ranking;
    // Setting a mark passes that mark and true; taking it off passes the old one and false. A
    // switch from one mark to the other counts as setting the new one.
    change.action = markChangeAction(bare, markAfter.isEmpty() ? markBefore : markAfter, !markAfter.isEmpty());
    change.athletes = [athID] { return QList<qint64>{athID}; };
    // The id and name are copied, but the store is captured by reference. The bool argument makes
    // no difference to storing the name.
    change.change = [&store, athID, name](bool, QString *error) {
        return store.storeField(athID, AthleteField::Name, name) || failWith(error, store.error());
    };
    return change;
}

bool SignSheet::storeNameMark(int row)
{
    SignGrid g(m_grid);
    const qint64 athID = g.rowAthlete(row);
    // Only a stored athlete can be renamed; a new-athlete row has no id yet.
    if (g.rowKind(row) != SignRowKind::Athlete || athID <= 0)
        return false;
    const QString before = m_grid.text(row, SignCol::Name);
    // Built from the two tick cells as they stand, so the caller sets them before the call. They
    // are not set back here when the change is declined.
    const QString name = nameWithMark(nameWithoutMarks(before), g.ticked(row, SignCol::Test), g.ticked(row, SignCol::Special));
    QString error;
    const StandingsChangeOutcome outcome =
        makeStandingsChange(m_da, m_changeStandings, athleteMarkChange(m_store, athID, before, name), &error);
    if (outcome == StandingsChangeOutcome::Declined)
        return false;
    if (outcome == StandingsChangeOutcome::Failed) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return false;
    }
    m_grid.setText(row, SignCol::Name, name);
    return true;
}

bool SignSheet::deleteAthleteAt(int row)
{
    SignGrid g(m_grid);
    const qint64 athID = g.rowAthlete(row);
    if (g.rowKind(row) != SignRowKind::Athlete || athID <= 0)
        return false;
    const QString name = m_grid.text(row, SignCol::Name);
    TypedGuard guard = athleteDeleteGuard(m_da, athID, QStringLiteral("删除队员【%1】").arg(name.trimmed()),
                                          QStringLiteral("确定要删除队员：%1 吗？").arg(name));
    QString why;
    if (!guard.goesAhead(&why)) {
        if (!why.isEmpty())
            MsgBoxEx(why, MsgCritical, QStringLiteral("错误"));
        return false;
    }
    // The deletion runs as the guard's batch, and the grid is touched only after it has succeeded.
    if (!guard.runBatch([&] { return m_store.deleteAthlete(athID); }, &why)) {
        MsgBoxEx(m_store.error().isEmpty() ? QStringLiteral("删除运动员失败：") + why : m_store.error(), MsgCritical, QStringLiteral("错误"));
        return false;
    }
    const int last = g.blockRows(row).second;
    // Done before the row is removed, while the block's last index still holds. Deleting number 3
    // of a block turns 4 into 3 and 5 into 4.
    for (int r = row + 1; r <= last; ++r)
        m_grid.setText(r, SignCol::Number, QString::number(m_grid.text(r, SignCol::Number).toInt() - 1));
    m_grid.removeRow(row);
    return true;
}

bool SignSheet::storeNextTmpAthID()
{
    // failedWrite runs only when storing fails; it shows the reason and supplies the false.
    return m_store.storeNextTmpAthID(m_ctx.NextTmpAthID) || failedWrite();
}
