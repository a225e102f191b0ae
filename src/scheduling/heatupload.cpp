/*
 * Builds the texts of a heat upload and follows how the upload goes. The start-list rows are read
 * as text, cleaned of the two arrow separators and joined into one flat body, while the round and
 * its options travel in a second, shorter text. A small state records whether an upload is still
 * due and whether its answer is to be shown.
 */
#include "scheduling/heatupload.h"
#include "core/dataaccess.h"
#include "core/failwith.h"

#include <QStringList>

QString heatUploadScript()
{
    return QStringLiteral("s/App_UpInfo.asp");
}

QString heatUploadValue(const QString &value)
{
    QString out = value;
    out.remove(QChar(0x2191)); // ↑
    out.remove(QChar(0x2193)); // ↓
    return out;
}

// An empty value keeps its place, so a record has seven fields, or eight with carry, and a relay
// team's missing name shows as two "↑" in a row.
QString heatUploadBody(const QList<HeatUploadRow> &rows, bool carry)
{
    const QString field = QStringLiteral("↑");
    QString body;
    for (const HeatUploadRow &row : rows) {
        QStringList fields{row.sgID, row.LO, row.athID, row.tID, row.name, row.eTeam, row.tName};
        if (carry)
            fields << row.Aff;
        // The values are cleaned before they are joined; afterwards the separators themselves
        // would be lost.
        for (QString &f : fields)
            f = heatUploadValue(f);
        body += fields.join(field) + QStringLiteral("↓");
    }
    return body;
}

// Round 1 of event 105 in group 2 with 6 heats gives "2↓105↓1↓6↓0↓男↓": without carry the seventh
// part is empty but its separator stays.
QString heatUploadUpa(const RoundKey &round, int heatCount, bool followingRound, const QString &sex, bool carry)
{
    const QStringList parts{QString::number(round.gID),
                            QString::number(round.eventID),
                            QString::number(round.roundID),
                            QString::number(heatCount),
                            followingRound ? QStringLiteral("1") : QStringLiteral("0"),
                            heatUploadValue(sex),
                            carry ? QStringLiteral("1") : QString()};
    return parts.join(QStringLiteral("↓"));
}

// The inner joins leave out a result row whose athlete or team is missing. An empty list means a
// round without such rows, nullopt a failed read.
std::optional<QList<HeatUploadRow>> readHeatUploadRows(DataAccess &da, const RoundKey &round, QString *error)
{
    auto rs = da.OpenRs(QStringLiteral("SELECT R.sgID, R.LO, R.athID, A.tID, A.name, A.eTeam, T.tName, R.Aff"
                                       " FROM tb_Team AS T INNER JOIN (tb_Ath AS A INNER JOIN tb_Result AS R"
                                       " ON A.athID = R.athID) ON T.tID = A.tID"
                                       " WHERE R.gID = :g AND R.eventID = :e AND R.roundID = :r"),
                        {}, {},
                        {{QStringLiteral("g"), round.gID},
                         {QStringLiteral("e"), round.eventID},
                         {QStringLiteral("r"), round.roundID}});
    if (!rs) {
        failWith(error, QStringLiteral("读取分组分道信息失败！") + da.lastError().text());
        return std::nullopt;
    }
    QList<HeatUploadRow> rows;
    for (; !rs->Eof(); rs->MoveNext())
        rows << HeatUploadRow{rs->text(0), rs->text(1), rs->text(2), rs->text(3),
                              rs->text(4), rs->text(5), rs->text(6), rs->text(7)};
    return rows;
}

// An answer with another code leaves the state untouched.
QString HeatUploadState::answered(int code, const QString &msg)
{
    if (code != kHeatUploadCode)
        return {};
    // Any answer with the right code settles the upload, whatever its message says.
    pending = false;
    // The flag is cleared with the silent answer, so the next answer is shown again.
    if (inProgress) {
        inProgress = false;
        return {};
    }
    return msg;
}

// pending is left alone, so an upload that was due stays due after a failure.
void HeatUploadState::failed()
{
    inProgress = false;
    ++failures;
}

QString heatUploadFailureText(const QString &msg)
{
    return QStringLiteral("上传失败！\n\nMsg:") + msg;
}

QString heatUploadRetryText()
{
    return QStringLiteral("请确保电脑能上网后，再上传！");
}
