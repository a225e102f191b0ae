// The heat window's buttons beside the round list for special meets and lanes: "体考分组"
// (PE-test grouping, petestgrouping.h) and the lane priority editor imgDCSZ (frmDCSZ).
#include "core/appcontext.h"
#include "core/msgbox.h"
#include "platform/ui/combopro.h"
#include "scheduling/groupingstore.h"
#include "scheduling/lanepriorities.h"
#include "scheduling/petestgrouping.h"
#include "scheduling/ui/frmdcsz.h"
#include "scheduling/ui/frmfz.h"
#include "scheduling/ui/frmfztk.h"

#include <QLabel>
#include <QRandomGenerator>

void frmFZ::cmdTK_Click()
{
    const PeTestMode mode = readPeTestMode(m_da);
    if (mode == PeTestMode::Off)
        return;
    PeGroupingOutcome outcome;
    if (mode == PeTestMode::TestParts) {
        // A part that has run refuses the whole step before its options and the automatic
        // grouping run; the grouping asks the same again as it writes.
        QString error;
        if (!mayGroupTestParts(m_da, &error)) {
            if (!error.isEmpty())
                MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
            return;
        }
        frmFZ_TK options(m_da, m_context.services, this);
        options.exec();
        if (options.confirmed()) {
            bAR = options.options().athRnd;
            GRP = options.options().grp;
        }
        // Every round gets its heats first (and the parts their heat rows), with the questions
        // automatic grouping asks.
        cmdAutoFZ_Click();
        QRandomGenerator random(QRandomGenerator::global()->generate());
        outcome = GroupTestParts(m_da, bAR, random);
    } else {
        // The round shown is left tidy first: its start list may be written anew.
        QString error;
        if (m_loaded && m_grid.total() > 0 && !DropEmptyHeats(m_da, m_round, m_grid, &error))
            MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        QList<TeamOrderRound> rounds;
        const int current = m_cpXM->ListIndex();
        for (int i = 0; i < m_list.items.size(); ++i) {
            if (mode == PeTestMode::TeamOrderOne && i != current)
                continue;
            const HeatListItem &item = m_list.items.at(i);
            rounds << TeamOrderRound{RoundKey::fromGerID(item.gerID), item.mltperson, item.text};
        }
        outcome = GroupInTeamOrder(m_da, rounds);
    }
    if (!outcome.boxText().isEmpty())
        MsgBoxEx(outcome.boxText(), MsgExclamation, QStringLiteral("提示"));
    // The start lists were written beside the grid: the round shown is read as stored.
    m_loaded = false;
    cpXM_Change();
}

void frmFZ::imgDCSZ_Click()
{
    frmDCSZ editor(m_ctx, m_da, m_context.services, this);
    editor.eID = m_round.eventCode();
    editor.exec();
    // The lanes as the editor left them; a catalogue that cannot be read keeps what was known.
    if (!m_catalogue.read(m_da))
        return;
    const QString caption = windowTitle().contains(QStringLiteral("后继赛次")) ? m_lbl0->text() : m_cpXM->Text();
    reloadRoundLanes(m_lanes, m_catalogue.of(m_round.eventID), caption);
}
