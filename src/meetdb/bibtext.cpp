/*
 * Turns an athlete's id into the bib shown in boxes. Callers first get the digit count from
 * readBibClothDigits and pass it on to boxAthlete, which leaves it to boxBib whether there is a
 * number to show.
 */
#include "meetdb/bibtext.h"

#include "core/dataaccess.h"
#include "core/failwith.h"
#include "core/jetfunctions.h"
#include "core/settingsrows.h"
#include "core/texthelpers.h"

std::optional<int> readBibClothDigits(DataAccess &da, QString *error)
{
    const SettingsRows::Lookup row = SettingsRows(da).find(SysRowKey::byTypeOnly(QStringLiteral("uHMWS")));
    // Only a failed read gives nullopt; a missing row falls through to 0.
    if (row.outcome == SettingsRows::Outcome::Failed) {
        failWith(error, QStringLiteral("无法读取号码设置：") + da.lastError().text());
        return std::nullopt;
    }
    return row.ok() ? static_cast<int>(jetVal(row.row.Name).toDouble()) : 0;
}

QString boxBib(qint64 athID, int bibClothDigits)
{
    // Ids from here on are athletes entered after the numbering: they wear no number yet.
    constexpr qint64 unnumbered = 1000000;
    // So 999999 still gets a bib and 1000000 gets none.
    if (athID <= 0 || athID >= unnumbered)
        return QString();
    return FormatAthNo(athID, bibClothDigits, true);
}

QString boxAthlete(const QString &name, qint64 athID, int bibClothDigits)
{
    const QString bib = boxBib(athID, bibClothDigits);
    return bib.isEmpty() ? name : name + QStringLiteral("（%1）").arg(bib);
}
