/*
 * Checks the catalogue's names and then brings the tables that depend on the catalogue into line
 * with it. checkNameLengths reads the names and shows a box; closeCatalogue does its writing
 * inside one SqlBatch. Its steps are chained through ok, so the first failure skips the rest, the
 * batch is rolled back and the reason shown. The sub-event names are loaded again after a failure,
 * because those in memory may come from the undone work.
 */
#include "setup/catalogueclose.h"

#include "core/codepage.h"
#include "core/dataaccess.h"
#include "core/msgbox.h"
#include "meetdb/lifecycle.h"
#include "setup/catalogueedits.h"
#include "setup/eventcatalogue.h"
#include "setup/subevents.h"

namespace {
const QString kCloseLineBreak = QStringLiteral("\r\n");
}

namespace EventCatalogue {

QStringList namesTooLong(DataAccess &da)
{
    QStringList out;
    const std::optional<QStringList> names =
        queryTexts(da, QStringLiteral("SELECT event FROM tb_evID WHERE event IS NOT NULL GROUP BY event ORDER BY MIN(evID)"));
    if (!names)
        return out;
    // The length counts bytes in code page 936, where a Chinese character takes two: nine of them
    // make 18 and pass, ten make 20 and are listed.
    for (const QString &name : *names)
        if (toCp936(name).size() > kNameStoredBytes)
            out << name;
    return out;
}

bool checkNameLengths(DataAccess &da)
{
    const QStringList tooLong = namesTooLong(da);
    if (tooLong.isEmpty())
        return true;
    QString text = QStringLiteral("以下项目的名称太长！") + kCloseLineBreak;
    for (const QString &name : tooLong)
        text += kCloseLineBreak + name;
    text += MsgBr2 + QStringLiteral("项目名最长9个汉字(18个字符)，") + kCloseLineBreak + QStringLiteral("请修改这些项目的名称。");
    MsgBoxEx(text, MsgInformation, QStringLiteral("提示"));
    return false;
}

bool closeCatalogue(DataAccess &da, bool onlyOffered, bool onCombinedTab)
{
    SqlBatch batch(da);
    // Both re-key statements stand or fall together: alone, the first leaves every group event
    // on a negative key.
    bool ok = rekeyGroupEvents(da) && PurgeJBevent(da);
    ok = ok && writeOnlyOffered(da, onlyOffered);
    // The order matters: offered events that lack a group row get one first (evID 105 gets eventID
    // 1105 in group 1), then sel is copied from the catalogue onto the rows there are. Sub-events
    // come after that and enter with sel 0, so one that is offered by itself already has its row
    // and keeps sel 1.
    const QStringList statements = {
        QStringLiteral("INSERT INTO tb_JBevent (eventID, agID, evID, sel) SELECT evID + 1000, 1, evID, 1 FROM tb_evID"
                       " WHERE sel = 1 AND evID NOT IN (SELECT evID FROM tb_JBevent)"),
        QStringLiteral("UPDATE tb_JBevent SET sel = 1 WHERE evID IN (SELECT evID FROM tb_evID WHERE sel = 1)"),
        QStringLiteral("UPDATE tb_JBevent SET sel = 0 WHERE evID IN (SELECT evID FROM tb_evID WHERE COALESCE(sel, 0) <> 1)"),
        QStringLiteral("INSERT INTO tb_JBevent (eventID, agID, evID, sel) SELECT DISTINCT c.subevID + 1000, 1, c.subevID, 0"
                       " FROM tb_comsubevent AS c INNER JOIN tb_evID AS e ON e.evID = c.evID"
                       " WHERE e.TF = '全能' AND e.sel = 1 AND c.subevID NOT IN (SELECT evID FROM tb_JBevent)"),
        // Older meets stored "-1" and "0" for the fixed schemes: another variant of the event
        // number tells which one, else the final only.
        QStringLiteral("UPDATE tb_evID SET rounds = COALESCE((SELECT r.rounds FROM tb_evID AS r"
                       " WHERE r.evID % 100 = tb_evID.evID % 100 AND r.TF = tb_evID.TF AND r.rounds IS NOT NULL"
                       " AND r.rounds NOT IN ('-1', '0') ORDER BY r.evID LIMIT 1), '决赛')"
                       " WHERE rounds IN ('-1', '0')"),
    };
    for (const QString &sql : statements)
        ok = ok && da.ExecSql(sql);
    ok = ok && RenumberSubEvents(da);
    if (onCombinedTab)
        ok = ok && PurgeSubEventRounds(da);
    QString reason;
    if (ok) {
        if (batch.finish())
            return true;
        reason = batch.error().text();
    } else {
        // Taken before the rollback, while lastError() still belongs to the step that failed.
        reason = da.lastError().text();
        batch.rollback();
    }
    // The names read inside the batch may be gone with it.
    if (SubEventNamesOpen())
        OpenSubEventNames(&da, true);
    MsgBoxEx(QStringLiteral("项目定义未能保存，已全部撤销！") + MsgBr2 + reason, MsgCritical, QStringLiteral("提示"));
    return false;
}

} // namespace EventCatalogue
