/*
 * Sums up the meet in one line from four counts, and writes the bib digits to the meet before the
 * running program takes them over. Both functions signal failure by their return value and fill
 * the error text when the caller gave a place for it.
 */
#include "books/orderbookoptions.h"

#include "core/appcontext.h"
#include "core/dataaccess.h"
#include "entries/bibnumbers.h"

std::optional<QString> orderBookSummary(const AppContext &ctx, DataAccess &da, QString *error)
{
    const auto combined = queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_ER WHERE roundID > 10"));
    // A team row with no athlete above athID 0 is left out of the count.
    const auto teams = queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_Team AS T WHERE EXISTS"
                                                       " (SELECT 1 FROM tb_Ath AS A WHERE A.tID = T.tID AND A.athID > 0)"));
    const auto athletes = queryNumber(da, QStringLiteral("SELECT count(*) FROM tb_Ath WHERE athID > 0"));
    // MAX over no groups is NULL, which IFNULL turns into 0. Teams of 3 and 5 athletes give 2
    // teams, 8 athletes and a largest of 5.
    const auto largest = queryNumber(da, QStringLiteral("SELECT IFNULL(MAX(n), 0) FROM"
                                                        " (SELECT count(*) AS n FROM tb_Ath WHERE athID > 0 GROUP BY tID)"));
    if (!combined || !teams || !athletes || !largest) {
        if (error)
            *error = da.lastError().text();
        return std::nullopt;
    }
    QString line = QStringLiteral("帐号:") + ctx.OnlineUser + QStringLiteral(" 代码:") + ctx.GameCode + QLatin1Char(' ');
    if (*combined > 0)
        line += QStringLiteral("含全能，");
    if (*teams > 0)
        line += QString::number(*teams) + QStringLiteral("个队，");
    return line + QString::number(*athletes) + QStringLiteral("名运动员，单位最大队员数") + QString::number(*largest);
}

bool storeBookBibDigits(AppContext &ctx, DataAccess &da, int digits, QString *error)
{
    BibNumbering numbering(da);
    if (!numbering.writeBibClothDigits(digits)) {
        if (error)
            *error = numbering.lastError().text();
        return false;
    }
    ctx.BibClothDigits = digits;
    return true;
}
