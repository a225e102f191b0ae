/*
 * Fixed rules of the statistics window as plain functions of their arguments, with no widget,
 * database or kept state. A tab gives its layout, and the layout's code, together with the choices
 * on show, gives the printout's title. The codes are spelled out in both statTabLayout and
 * statPrintTitle, so a changed code must be changed in both.
 */
#include "books/statscreen.h"

QStringList statTabCaptions()
{
    // The order is that of StatTab: the caption at index i belongs to StatTab(i).
    return {QStringLiteral("总分榜"), QStringLiteral("奖牌榜"), QStringLiteral("纪录统计"), QStringLiteral("等级统计"),
            QStringLiteral("项目名次"), QStringLiteral("项目成绩"), QStringLiteral("代表队"), QStringLiteral("运动员")};
}

StatTabLayout statTabLayout(StatTab tab)
{
    switch (tab) {
    case StatTab::Totals:
        return {QStringLiteral("ZF"), true, true, 0, 0};
    case StatTab::Medals:
        return {QStringLiteral("JP"), true, true, 0, 0};
    case StatTab::Records:
        return {QStringLiteral("JL"), false, false, 0, 0};
    case StatTab::Grades:
        return {QStringLiteral("DJ"), false, false, 0, 0};
    case StatTab::Placings:
        return {QStringLiteral("EM"), true, false, 0, 0};
    case StatTab::Heats:
        return {QStringLiteral("EC"), true, false, 3415, 1320};
    case StatTab::Team:
        return {QStringLiteral("TC"), true, false, 1850, 0};
    case StatTab::Athlete:
        return {QStringLiteral("AC"), true, false, 1850, 3050};
    }
    // Reached only by a value that is no enumerator; its empty code then has no printout either.
    return {};
}

QString statAthleteName(const QString &itemText)
{
    if (itemText.size() <= 1)
        return itemText;
    // "ABC 男" loses its last character and then the blank before it, which leaves "ABC".
    return itemText.left(itemText.size() - 1).trimmed();
}

// For "ZF", group "甲组" and sex "男子" give "甲组 男子 总分统计表"; with "团体" the title is "甲组 总分统计表".
StatPrintTitle statPrintTitle(const QString &tabCode, const StatPrintChoice &choice)
{
    // The team view prints no sex; a sex view adds its caption after the group.
    const QString sex = choice.sexCaption == QStringLiteral("团体") || choice.sexCaption.isEmpty()
                            ? QString()
                            : QStringLiteral(" ") + choice.sexCaption;
    const QString group = choice.group;
    const auto titled = [](const QString &shortName, const QString &title) { return StatPrintTitle{true, shortName, title}; };
    if (tabCode == QStringLiteral("ZF"))
        return titled(QStringLiteral("总分统计表"), group + sex + QStringLiteral(" 总分统计表"));
    if (tabCode == QStringLiteral("JP"))
        return titled(QStringLiteral("奖牌统计表"), group + sex + QStringLiteral(" 奖牌统计表"));
    if (tabCode == QStringLiteral("JL"))
        return titled(QStringLiteral("破纪录统计表"), QStringLiteral("破纪录统计表"));
    if (tabCode == QStringLiteral("DJ"))
        return titled(QStringLiteral("达等级统计表"), QStringLiteral("达等级统计表"));
    if (tabCode == QStringLiteral("EC")) {
        // The round's item is padded with blanks to line the round names up in the list.
        QString round = choice.cpA;
        round.remove(QLatin1Char(' '));
        round.remove(QChar(0x3000));
        return titled(QStringLiteral("项目竞赛信息表"), group + QStringLiteral(" ") + round + QStringLiteral(" ") + choice.cpB);
    }
    if (tabCode == QStringLiteral("EM"))
        return titled(QStringLiteral("项目名次统计表"), group + QStringLiteral(" 项目名次统计表"));
    if (tabCode == QStringLiteral("TC"))
        return titled(QStringLiteral("竞赛信息统计表"), group + QStringLiteral(" ") + choice.cpA + QStringLiteral(" 竞赛信息统计表"));
    if (tabCode == QStringLiteral("AC"))
        return titled(QStringLiteral("竞赛信息统计表"), group + QStringLiteral(" ") + choice.cpA + QStringLiteral(" ")
                                                            + statAthleteName(choice.cpB) + QStringLiteral(" 竞赛信息统计表"));
    // An unknown code leaves designed false, which means no printout.
    return {};
}
