/*
 * Reads a heat's result rows from the database and turns them into the text records of an upload,
 * and words the messages about its outcome. readPublishRows fetches the rows with their points
 * already formatted, and publishBody joins them into records. publishExtraFields picks the
 * optional columns; publishUpa announces that list and publishBody writes the values for it, so
 * both need the same view or the announced columns would not match the records. HeatPublishing
 * stands apart from this: it only remembers, in memory, how far each heat's upload has come.
 */
#include "results/publishing.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "scheduling/heatupload.h"

#include <cmath>

QString resultsUploadScript()
{
    return QStringLiteral("s/App_UpInfo.asp");
}

// Each name is added with a leading comma, which publishBody drops again when it splits the list.
// Round 4 with points shown and all heats in view gives ",score,isQq,mpos"; one heat out of
// several in round 6 gives an empty string.
QString publishExtraFields(const PublishView &view)
{
    const int r = view.round.roundID;
    // A round with one heat counts as whole even when that heat is viewed by its own number, so
    // its overall places go out too.
    const bool wholeRound = view.singleHeat() || view.allHeats();
    QString extras;
    if (r == 0 || r == 2 || r == 4) {
        if (view.pointsShown)
            extras += QStringLiteral(",score");
        if (wholeRound)
            extras += QStringLiteral(",isQq");
    } else if (r == 6) {
        if (wholeRound)
            extras += QStringLiteral(",score");
    } else if (r == 9) {
        extras += QStringLiteral(",score");
    } else if (view.round.isSubEventRound()) {
        // Every sub-event round sends its points, the first one (10) as well.
        extras += QStringLiteral(",point");
    }
    if (wholeRound)
        extras += QStringLiteral(",mpos");
    return extras;
}

namespace {

// A number of the table as the service reads it: "5", "2.5", "" for none.
QString publishNumber(const QVariant &value)
{
    // A null stays distinct from zero: no points goes out as an empty field, zero points as "0".
    if (value.isNull())
        return {};
    // The site shows points as result entry does: a shared place's third to hundredths.
    const double v = std::round(value.toDouble() * 100) / 100;
    // Whole numbers take the integer path and carry no decimals, so 5.0 becomes "5".
    if (v == double(qint64(v)))
        return QString::number(qint64(v));
    // Fifteen significant digits hide the binary remainder of the rounding: a third of a point,
    // rounded to 0.33, prints as "0.33".
    return QString::number(v, 'g', 15);
}

// A value as it goes into the body: besides the field and record separators (taken out as for
// the heats' upload), the section separator that starts the barred no-shows.
QString publishValue(const QString &value)
{
    return heatUploadValue(value).remove(QChar(0x2192)); // →
}

QString publishPlace(qint64 place)
{
    return QString::number(place == 0 ? 8000 : place);
}

} // namespace

std::optional<QList<PublishRow>> readPublishRows(DataAccess &da, const RoundKey &round, int sgID, QString *error)
{
    const bool allHeats = sgID == 100;
    // The heat number is bound only when the statement below contains :s; the all-heats form asks
    // for sgID > 0 instead and leaves rows of heat 0 out.
    QVariantMap binds{{QStringLiteral("g"), round.gID}, {QStringLiteral("e"), round.eventID},
                      {QStringLiteral("r"), round.roundID}};
    if (!allHeats)
        binds.insert(QStringLiteral("s"), sgID);
    // The inner joins drop a result whose athlete or team row does not exist. The columns are read
    // by position below, so a change to this list has to be matched in the loop.
    auto rs = da.OpenRs(QStringLiteral("SELECT R.sgID, R.LO, R.athID, A.tID, A.name, A.eTeam, T.tName, R.result,"
                                       " R.pos, R.isDJ, R.isJL, R.remark, R.Aff, R.score, R.isQq, R.point, R.mpos"
                                       " FROM tb_Team AS T INNER JOIN (tb_Ath AS A INNER JOIN tb_Result AS R"
                                       " ON A.athID = R.athID) ON T.tID = A.tID"
                                       " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r AND ")
                            + (allHeats ? QStringLiteral("R.sgID > 0") : QStringLiteral("R.sgID = :s"))
                            + QStringLiteral(" ORDER BY R.sgID, R.LO, R.athID"),
                        {}, {}, SqlBinds(binds));
    if (!rs) {
        failWith(error, QStringLiteral("读取成绩失败！") + da.lastError().text());
        return std::nullopt;
    }
    QList<PublishRow> rows;
    for (; !rs->Eof(); rs->MoveNext()) {
        PublishRow row;
        row.sgID = rs->text(0);
        row.LO = rs->text(1);
        row.athID = rs->text(2);
        row.tID = rs->text(3);
        row.name = rs->text(4);
        row.eTeam = rs->text(5);
        row.tName = rs->text(6);
        row.result = rs->text(7);
        row.pos = rs->value(8).toLongLong();
        row.isDJ = rs->text(9);
        row.isJL = rs->text(10);
        row.remark = rs->text(11);
        row.Aff = rs->text(12);
        row.score = publishNumber(rs->value(13));
        row.isQq = rs->text(14);
        row.point = publishNumber(rs->value(15));
        row.mpos = rs->value(16).toLongLong();
        rows << row;
    }
    return rows;
}

QString publishBody(const QList<PublishRow> &rows, const QString &extraFields, const QString &DNC_Ret)
{
    // The order of the names here fixes the order of the extra values in every record. A name
    // added to publishExtraFields needs a branch below as well, or the announced list and the
    // record would differ in length.
    const QStringList extras = extraFields.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString body;
    for (const PublishRow &row : rows) {
        QStringList fields{row.sgID, row.LO, row.athID, row.tID, row.name, row.eTeam, row.tName, row.result,
                           publishPlace(row.pos), row.isDJ, row.isJL, row.remark, row.Aff};
        for (const QString &extra : extras) {
            if (extra == QLatin1String("score"))
                fields << row.score;
            else if (extra == QLatin1String("isQq"))
                fields << row.isQq;
            else if (extra == QLatin1String("point"))
                fields << row.point;
            else if (extra == QLatin1String("mpos"))
                fields << publishPlace(row.mpos);
        }
        // Cleaning has to come before the join, while the arrows in a field can still be told from
        // the separators. DNC_Ret is appended uncleaned, so its own separators survive.
        for (QString &f : fields)
            f = publishValue(f);
        body += fields.join(QStringLiteral("↑")) + QStringLiteral("↓");
    }
    return body + DNC_Ret;
}

// The extra fields come last and may be empty, in which case the text ends with the separator
// after the sex.
QString publishUpa(const PublishView &view, const QString &sex)
{
    return QStringList{QString::number(view.round.gID), QString::number(view.round.eventID),
                       QString::number(view.round.roundID), QString::number(view.sgID), QString::number(view.gN), sex,
                       publishExtraFields(view)}
        .join(QStringLiteral("↓"));
}

// The list text is tried first, and only with a blank on both sides of the word. Otherwise the
// hundreds digit decides: event 2101 leaves 101, digit 1, men; 2503 leaves 503, digit 5, women;
// any digit outside 1, 2, 4 and 5 counts as mixed.
QString publishSex(const QString &roundText, int eventID)
{
    if (roundText.contains(QStringLiteral(" 男子 ")))
        return QStringLiteral("男");
    if (roundText.contains(QStringLiteral(" 女子 ")))
        return QStringLiteral("女");
    // A group name of twelve bytes or more leaves no blank before the sex word: the event's
    // digit says it (1 and 4 men, 2 and 5 women).
    switch ((eventID % 1000) / 100) {
    case 1:
    case 4: return QStringLiteral("男");
    case 2:
    case 5: return QStringLiteral("女");
    default: return QStringLiteral("混");
    }
}

int readMainGroup(DataAccess &da, int gID)
{
    // A missing value, zero and a negative number all end as 0, so callers cannot tell a failed
    // read from a group without a main group.
    const std::optional<qint64> GgID =
        queryNumber(da, QStringLiteral("SELECT GgID FROM tb_Group WHERE gID = :g"), {{QStringLiteral("g"), gID}});
    if (!GgID || *GgID <= 0)
        return 0;
    return *GgID == gID ? gID : int(*GgID);
}

// A finished list takes precedence over autoFinish. The other hints begin with line breaks because
// they are appended to a message.
QString publishHint(bool finishedList, bool autoFinish, const QString &finishCaption)
{
    if (finishedList)
        return {};
    if (autoFinish)
        return QStringLiteral("\r\n\r\n自动进入下一项目或小组...");
    return QStringLiteral("\r\n\r\n请点击【") + finishCaption + QStringLiteral("】");
}

// Both texts report the results themselves as published, so this fits only after their upload
// succeeded; the flag speaks for the totals alone.
QString publishTotalsText(bool totalsPublished, const QString &groupName, const QString &hint)
{
    if (totalsPublished)
        return QStringLiteral("当前成绩 和 ") + groupName + QStringLiteral("总分表 都发布成功！") + hint;
    return QStringLiteral("当前成绩 发布成功！\r\n\r\n") + groupName + QStringLiteral("总分表 发布失败！") + hint;
}

QString publishFailureText(const QString &msg)
{
    return QStringLiteral("【成绩 微信发布】失败！\r\n\r\nMsg:") + msg;
}

// A heat without an entry counts as NotSent, which is why clear can simply remove it. The
// all-heats view has its own key (sgID 100), so publishing it leaves the states of the single
// heats unchanged.
PublishState HeatPublishing::state(const RoundKey &round, int sgID) const
{
    return m_states.value(heatKey(round, sgID), PublishState::NotSent);
}

// Overwrites an earlier Accepted, so a heat sent again counts as open until accepted is called
// anew.
void HeatPublishing::sent(const RoundKey &round, int sgID)
{
    m_states.insert(heatKey(round, sgID), PublishState::Sent);
}

void HeatPublishing::accepted(const RoundKey &round, int sgID)
{
    m_states.insert(heatKey(round, sgID), PublishState::Accepted);
}

void HeatPublishing::clear(const RoundKey &round, int sgID)
{
    m_states.remove(heatKey(round, sgID));
}
