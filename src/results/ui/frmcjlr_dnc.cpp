// Result entry's side of the no-show rule: before finishing ("完成") or publishing ("微信上传")
// a heat under the barring rule, the heat's "DNC" rows go to the no-show dialog (frmCJDNC), and
// the event-rounds the operator ticked there are marked "DNC" too. The hand-over text and the
// marking live in results/noshows.h.
#include "results/ui/frmcjlr.h"

#include "core/msgbox.h"
#include "platform/gridmodel.h"
#include "platform/ui/gridview.h"
#include "results/noshows.h"
#include "results/ui/frmcjdnc.h"

int frmCJLR::HandleDNC(const QString &action)
{
    // 0: the action goes on (no no-show in the grid, or the operator decided and the rows ticked
    // are marked; DNC_Ret then holds "→athID↑gerID↓…", which publishing sends with the results).
    // -1: the action stops, its note shown (no decision, or the marks could not be written).
    DNC_Ret.clear();
    const GridModel &g = m_fgCJ->model();
    QList<NoShow> noShows;
    int last = -1;
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        if (g.text(r, ColRemark) != QLatin1String("DNC"))
            continue;
        noShows.append(NoShow{g.rowData(r).toLongLong(), g.text(r, ColName)});
        last = r;
    }
    if (noShows.isEmpty())
        return 0;
    DNC_Ret = noShowsText(noShows);
    m_fgCJ->select(last, ColRemark);
    const qint64 own = gerID().toLongLong();
    {
        frmCJDNC dialog(m_da, own, DNC_Ret, this);
        dialog.exec();
    }
    const NoShowReply reply = parseNoShowReply(DNC_Ret);
    if (!reply.decided) {
        MsgBoxEx(noShowStopText(action), MsgInformation, MsgTitleNote);
        return -1;
    }
    QString error;
    if (!markNoShows(m_da, reply.marks, own, &error)) {
        // Going on would pass the rows off as marked (publishing sends the text with them); kept
        // by the operator, the box of the question was the answer.
        if (!error.isEmpty())
            reportError(error);
        DNC_Ret.clear();
        return -1;
    }
    return 0;
}
