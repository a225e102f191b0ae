// The entry limits at the cells of the entry form (SignSheet): what the plain checks of
// entrylimits.h read, taken from the grid and the unit shown, and the entry toggle of a
// double click that runs them.
#include "entries/signsheet.h"

#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "meetdb/bmlimit.h"

// Gives -1 when the block has no unit row. The sex that blockUnitRow also reports is not needed
// here.
int SignSheet::blockTeamId(int row) const
{
    QString sex;
    const UnitRow *unit = blockUnitRow(row, &sex);
    return unit ? unit->tID : -1;
}

LimitsInForce SignSheet::limitsAt(int row, int col)
{
    LimitsInForce limits;
    const SignBlock block = SignGrid::parseLabel(m_grid.text(row, SignCol::Label), mainGroupName());
    // Group limits are loaded first and the event's own limit text is applied to the same object
    // afterwards. A column that is not an event column, such as the name column used by
    // CheckTeamSize, yields no event and leaves the group limits alone.
    LoadGroupLimits(limits, m_limits, block.groupName, block.sex);
    SignGrid g(m_grid);
    if (const auto event = g.cellEvent(row, col))
        ParseEventLimits(limits, *event);
    return limits;
}

std::optional<UnitLimits> SignSheet::unitLimits()
{
    QList<int> tIDs;
    // The ids of all the unit's rows are collected, so the limits are checked against the entries
    // of the whole unit and not just those of one block.
    for (const UnitRow &u : m_unitRows)
        tIDs << u.tID;
    QString error;
    auto rows = readUnitLimitRows(m_da, tIDs, &error);
    if (!rows) {
        MsgBoxEx(msgLines({QStringLiteral("读取本单位的报名失败！"), error}), MsgCritical, QStringLiteral("错误"));
        return std::nullopt;
    }
    return UnitLimits{m_limits, std::move(*rows), BmLimit::read(m_da).isOn(BmLimit::TestEntrants)};
}

EntryColumn SignSheet::entryColumnAt(int row, int col)
{
    SignGrid g(m_grid);
    EntryColumn column;
    // A shaded cell gives a default event whose ids are 0, while the caption and the other header
    // values are still filled in.
    column.event = g.cellEvent(row, col).value_or(SignCellEvent{});
    column.caption = g.caption(col);
    // Takes the first line of the header, so "100米\r\n预赛" gives "100米"; the caption keeps all
    // lines run together.
    column.eventName = m_grid.text(0, col).section(QStringLiteral("\r\n"), 0, 0);
    column.teamLetter = g.teamLetter(col);
    column.outsideLimit = g.column(col).outsideLimit;
    return column;
}

EntryAthlete SignSheet::entryAthleteAt(int row)
{
    SignGrid g(m_grid);
    EntryAthlete athlete;
    athlete.athID = g.rowAthlete(row);
    athlete.sex = SignGrid::parseLabel(m_grid.text(row, SignCol::Label), mainGroupName()).sex;
    // The mark at the end of the name decides, not the tick in the test column.
    athlete.testEntrant = m_grid.text(row, SignCol::Name).endsWith(SignText::TestMark);
    for (int c = g.firstEventCol(); c <= g.lastEventCol(); ++c)
        if (m_grid.text(row, c) == SignText::Tick && g.isOpen(row, c))
            athlete.ticked.append(entryColumnAt(row, c));
    return athlete;
}

TeamSizeVerdict SignSheet::CheckTeamSize(int row)
{
    const auto unit = unitLimits();
    if (!unit)
        return TeamSizeVerdict::Refused;
    // The leading :: calls the free function; without it the name would mean this member.
    const TeamSizeVerdict verdict =
        ::CheckTeamSize(*unit, limitsAt(row, SignCol::Name), blockTeamId(row), TeamSizeMode::Adding);
    // The athlete may come in only as a test entrant, so the test tick is set and the
    // special-recruit tick cleared. The name's mark is not touched here.
    if (verdict == TeamSizeVerdict::AsTestEntrant) {
        m_grid.setText(row, SignCol::Test, SignText::Tick);
        m_grid.setText(row, SignCol::Special, QString());
    }
    return verdict;
}

bool SignSheet::CheckEntryRules(int row, int col)
{
    const auto unit = unitLimits();
    // When the unit's entries cannot be read, unitLimits has already shown the message, and the
    // result is a plain refusal.
    return unit && ::CheckEntryRules(*unit, limitsAt(row, col), entryAthleteAt(row), entryColumnAt(row, col), true, EntryEndingAdd);
}

bool SignSheet::RecheckAthleteLimits(int row, int col)
{
    const auto unit = unitLimits();
    if (!unit)
        return false;
    const QString name = m_grid.text(row, SignCol::Name);
    EntryAthlete athlete = entryAthleteAt(row);
    // The athlete is judged as an ordinary entrant, although the name in the grid may still have
    // carried the test mark when it was read.
    athlete.testEntrant = false;
    // The grid shows the bare name while the check runs. The saved name is put back whether the
    // check passes or not, so no return may be added in between.
    m_grid.setText(row, SignCol::Name, nameWithoutMarks(name));
    const bool passed = ::RecheckAthleteLimits(*unit, limitsAt(row, col), blockTeamId(row), athlete,
                                               col == SignCol::Test ? QStringLiteral("普通") : QStringLiteral("特长"));
    m_grid.setText(row, SignCol::Name, name);
    return passed;
}

bool SignSheet::DrawnHeatWarning(int row, int col)
{
    SignGrid g(m_grid);
    const auto event = g.cellEvent(row, col);
    if (!event)
        return true;
    // The drawn heats are loaded at the first need and then reused. The flag is set only after a
    // successful load, so a failed one is tried again next time.
    if (!m_drawnHeatsRead) {
        QString error;
        if (!m_drawnHeats.load(&error)) {
            MsgBoxEx(msgLines({QStringLiteral("读取已分组分道的项目失败！"), error}), MsgCritical, QStringLiteral("错误"));
            return false;
        }
        m_drawnHeatsRead = true;
    }
    return m_drawnHeats.confirmChange(mainGroupName(), g.blockLabel(row), g.caption(col), event->gID, event->eventID);
}

bool SignSheet::toggleEntry(int row, int col)
{
    SignGrid g(m_grid);
    if (!g.isOpen(row, col))
        return false;
    const SignRowKind kind = g.rowKind(row);
    if (kind != SignRowKind::Athlete && kind != SignRowKind::Team)
        return false;
    // A withdrawal asks what it needs itself: about the typed rows it takes, else the warning.
    if (!m_grid.text(row, col).isEmpty())
        return withdrawAt(row, col);
    if (!DrawnHeatWarning(row, col))
        return false;
    // Team rows skip this check, which counts an athlete's events. The cell is still empty at this
    // point, so the ticked events do not yet include the one being entered.
    if (kind == SignRowKind::Athlete && !CheckEntryRules(row, col))
        return false;
    return enterAt(row, col);
}
