#include "meetdb/shippedawards.h"

#include "core/dataaccess.h"

namespace {

// A text row as the designer stores it: left|top|width|height in twips, the text, the font, its
// size, bold, italic, colour and alignment.
QString awardRow(const QString &geometry, const QString &text, const QString &format)
{
    return geometry + QLatin1Char('|') + text + QLatin1Char('|') + format;
}

} // namespace

const QList<ShippedAwardText> &shippedAwardTexts()
{
    // Every frame holds its lines at one and a half times its type size, the line height of the
    // Chinese fonts an office program or the designer may put in place of the named ones; the
    // page is 184 × 130 mm, and nothing comes within 567 twips of its lower edge.
    static const QList<ShippedAwardText> texts = [] {
        QList<ShippedAwardText> out;
        const auto design = [&out](const QString &name, const QString &addressee, const QString &who,
                                   const QString &shippedSentenceHeight) {
            const QString sentence = QStringLiteral("  ") + who
                                     + QStringLiteral("在[运动会名]中\r\n参加 [组别] [性别] [项目]，\r\n以 [成绩] 荣获：");
            const auto add = [&](const QString &shipped, const QString &current, const QString &text, const QString &format) {
                out.append({name, awardRow(shipped, text, format), awardRow(current, text, format)});
            };
            add(QStringLiteral("435|2040|3105|420"), QStringLiteral("435|2330|5040|630"), addressee, QStringLiteral("黑体|21|1|0|0|0"));
            add(QStringLiteral("435|2640|9555|") + shippedSentenceHeight, QStringLiteral("435|2990|9555|1890"), sentence,
                QStringLiteral("宋体|21|0|0|0|0"));
            add(QStringLiteral("435|4380|9570|645"), QStringLiteral("435|4910|9570|970"), QStringLiteral("第[名次]名"),
                QStringLiteral("隶书|32.25|1|0|0|2"));
            add(QStringLiteral("2250|5745|7740|285"), QStringLiteral("2250|5900|7740|430"), QStringLiteral("[运动会名] 组委会"),
                QStringLiteral("宋体|14.25|0|0|0|1"));
            add(QStringLiteral("2280|6285|7710|285"), QStringLiteral("2280|6340|7710|430"), QStringLiteral("[比赛日期]"),
                QStringLiteral("宋体|14.25|0|0|0|1"));
            add(QStringLiteral("435|765|9555|1125"), QStringLiteral("435|600|9555|1700"), QStringLiteral("奖  状"),
                QStringLiteral("隶书|56.25|1|0|255|2"));
        };
        design(QStringLiteral("lb1"), QStringLiteral("[单位]："), QStringLiteral("您队"), QStringLiteral("1260"));
        design(QStringLiteral("lb0"), QStringLiteral("[姓名]同学："), QStringLiteral("您"), QStringLiteral("1530"));
        return out;
    }();
    return texts;
}

void mendShippedAwardTexts(DataAccess &da)
{
    for (const ShippedAwardText &t : shippedAwardTexts()) {
        QString escaped = t.shipped;
        escaped.replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
        da.ExecSql(QStringLiteral("UPDATE tb_Award SET val = :current WHERE Name = :name AND val IN (:shipped, :escaped)"), {}, {},
                   {{QStringLiteral("current"), t.current},
                    {QStringLiteral("name"), t.name},
                    {QStringLiteral("shipped"), t.shipped},
                    {QStringLiteral("escaped"), escaped}});
    }
}

const QList<ShippedAwardText> &shippedCardLabels()
{
    // left|top|text|font|size|bold|italic|colour, in twips on the 95 × 66 mm card whose photo
    // frame stands at 3510, 1245 and whose table starts at 330, 1635.
    static const QList<ShippedAwardText> labels = {
        {QStringLiteral("lb"), QStringLiteral("1560|630|运动员证|隶书|27.75|1|0|255"), QStringLiteral("600|630|运动员证|隶书|27.75|1|0|255")},
        {QStringLiteral("lb"), QStringLiteral("1065|225|×××学校第×届田径运动会|宋体|14.25|1|1|16711680"),
         QStringLiteral("330|225|<运动会名>|宋体|14.25|1|1|16711680")},
    };
    return labels;
}

void mendShippedCardLabels(DataAccess &da)
{
    for (const ShippedAwardText &t : shippedCardLabels())
        da.ExecSql(QStringLiteral("UPDATE tb_sys SET vval = :current WHERE Type = 'Card' AND Name = :name AND vval = :shipped"), {}, {},
                   {{QStringLiteral("current"), t.current}, {QStringLiteral("name"), t.name}, {QStringLiteral("shipped"), t.shipped}});
}
