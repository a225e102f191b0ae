// The heat window's "上传": the heats and lanes of the round shown go to the meet's web service
// (heatupload.h builds the request); the answer arrives in the window's client's events. Also
// the record sheets of a following round ("导出Word成绩记录表", recordsheets.h).
#include "core/appcontext.h"
#include "core/msgbox.h"
#include "documents/docbridge.h"
#include "documents/ui/bridgeui.h"
#include "online/zevxmlhttp.h"
#include "platform/ui/combopro.h"
#include "scheduling/groupingstore.h"
#include "scheduling/heatupload.h"
#include "scheduling/recordsheets.h"
#include "scheduling/ui/frmfz.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

// Outside NextRound mode the default options go back untouched; the fields set below all describe
// the step from an earlier round.
GroupingSaveOptions frmFZ::saveOptions() const
{
    GroupingSaveOptions options;
    if (m_mode != HeatWindowMode::NextRound)
        return options;
    options.nextRound = true;
    options.teamHandOver = m_handOver.NextRoundTeam;
    // FZMode holds a gerID as text here; text that is no number becomes 0 before it is split into
    // a key.
    options.previousRoundID = RoundKey::fromGerID(m_handOver.FZMode.toLongLong()).roundID;
    options.chkJG2JS = carriesQualifying();
    options.keeper = m_context.changeStandings;
    return options;
}

// NextRound saves go through the member m_nextSave, the others through the free SaveGrouping();
// both get the same options.
bool frmFZ::saveShownGrouping(QString *error)
{
    if (m_mode == HeatWindowMode::NextRound)
        return m_nextSave.save(m_da, m_round, m_grid, saveOptions(), error);
    return SaveGrouping(m_da, m_round, m_grid, saveOptions(), error);
}

// The rows sent are read from the database and not from the grid, so removing empty heats and
// saving must come before the reading.
void frmFZ::cmdFZUp_Click()
{
    // 1. Heats left empty (by withdrawals, say) are not sent: the rows go, the rest renumbered.
    bool removed = false;
    // Runs from the last heat down, because a removal renumbers the heats behind it. With heats 2
    // and 3 of 4 empty, 3 goes first and 2 still has its number.
    for (int h = m_grid.heats(); h >= 1; --h)
        if (m_grid.count(h) == 0) {
            m_grid.removeHeat(h);
            removed = true;
        }
    if (removed)
        showGridAsBuilt(true);
    else
        FormatHeatGrid(true);
    // 2.
    const QString sex = EventSex();
    // 3.
    QString error;
    // After a removal the database still holds the old heats, so a save is forced; a non-empty
    // FZMode forces one too. Otherwise the stored grouping is sent as it is.
    if (!m_handOver.FZMode.isEmpty() || removed) {
        if (!saveShownGrouping(&error)) {
            MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
            return;
        }
    }
    // 4.
    const bool carry = carriesQualifying();
    const auto rows = readHeatUploadRows(m_da, m_round, &error);
    if (!rows) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    if (rows->isEmpty()) {
        // Nothing to publish: the wizard does not wait for it either.
        m_upload.pending = false;
        MsgBoxEx(QStringLiteral("无分组分道信息可上传！"), MsgCritical, QStringLiteral("提示"));
        return;
    }
    // 5.
    const QString upa = heatUploadUpa(m_round, m_grid.heats(), !m_handOver.FZMode.isEmpty(), sex, carry);
    m_http->UpFile(heatUploadScript(), kHeatUploadCode, upa, QString(), heatUploadBody(*rows, carry),
                   kHeatUploadTimeoutMs);
}

void frmFZ::UpFileEnd(int Code, const QString &Msg)
{
    // An empty text means there is nothing to tell the operator.
    const QString text = m_upload.answered(Code, Msg);
    if (!text.isEmpty())
        MsgBoxEx(text, MsgInformation, QStringLiteral("提示"));
}

void frmFZ::UpFileErr(int, const QString &Msg)
{
    // The upload state is settled before the boxes, which hold this method until they are closed.
    m_upload.failed();
    MsgBoxEx(heatUploadFailureText(Msg), MsgCritical, QStringLiteral("错误"));
    MsgBoxEx(heatUploadRetryText(), MsgInformation, QStringLiteral("提示"));
}

void frmFZ::imgWord_Click()
{
    if (!m_context.makeRecordSheets)
        return;
    // 1.
    const QString refusal = recordSheetRefusal(m_cmdFZ->text());
    if (!refusal.isEmpty()) {
        MsgBoxEx(refusal, MsgInformation, QStringLiteral("提示"));
        return;
    }
    // 2. The wizard's grouping is not saved before "完成".
    QString error;
    if (m_cmdFZ->text() == QStringLiteral("完成") && !saveShownGrouping(&error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    // 3.
    if (!markRecordSheetHeats(m_da, m_round, &error)) {
        MsgBoxEx(error, MsgCritical, QStringLiteral("错误"));
        return;
    }
    // 4.
    const QString target = recordSheetTarget(m_ctx.OutPath, m_lbl0->text());
    // A bridge from the context comes first; otherwise one is made at the first export and kept
    // for later ones.
    if (!m_context.bridge && !m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(m_ctx);
    DocBridge &bridge = m_context.bridge ? *m_context.bridge : m_ownBridge->bridge();
    // This exit lies before setEnabled(false), so giving up here cannot leave the window disabled.
    if (bridge.PrepDocFile(target, 0) == -1)
        return;
    // 5.
    setEnabled(false);
    // A negative list index is raised to 0, which takes the first paper entry.
    m_context.makeRecordSheets(this, m_cpPaper->ItemSt(std::max(0, m_cpPaper->ListIndex())), target,
                               m_UpDownN->value(), m_print.sqField2 > 0, m_chkJG2JS->isChecked());
    setEnabled(true);
    m_fraPrint->setProperty("exported", true);
}
