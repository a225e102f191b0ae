/*
 * Holds the named font sizes in descending order and finds the entry for a size by walking down
 * the list.
 */
#include "books/cardfontsizes.h"

#include <cmath>

const QList<CardFontSize> &cardFontSizes()
{
    static const QList<CardFontSize> sizes = {
        {QStringLiteral("初号"), 42}, {QStringLiteral("小初"), 36}, {QStringLiteral("大一"), 32}, {QStringLiteral("一号"), 28},
        {QStringLiteral("二号"), 21}, {QStringLiteral("小二"), 18}, {QStringLiteral("三号"), 16}, {QStringLiteral("四号"), 14},
        {QStringLiteral("小四"), 12}, {QStringLiteral("五号"), 10}, {QStringLiteral("小五"), 9},  {QStringLiteral("六号"), 8},
        {QStringLiteral("小六"), 7},
    };
    return sizes;
}

int cardFontSizeIndex(double points)
{
    const QList<CardFontSize> &sizes = cardFontSizes();
    for (int i = 0; i + 1 < sizes.size(); ++i) {
        // A tie moves on to the smaller size: 11 points lies 1 from both 12 and 10, so 小四 is
        // passed over and 五号 returned.
        const double here = std::abs(sizes.at(i).points - points);
        if (here == 0 || here < std::abs(sizes.at(i + 1).points - points))
            return i;
    }
    return int(sizes.size()) - 1;
}
