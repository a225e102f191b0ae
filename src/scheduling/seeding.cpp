/*
 * Turns a text of qualifiers into a heat grid and reorders its heats at random. Parsed qualifiers
 * go to the snake seeding in their text order, which therefore decides who meets whom. The heat
 * count comes from the caller or is asked of the operator. Both random reorderings work on a grid
 * already filled, moving heats as wholes.
 */
#include "scheduling/seeding.h"

#include "core/inputbox.h"
#include "core/msgbox.h"
#include "core/texthelpers.h"

#include <QRandomGenerator>
#include <algorithm>

namespace {
constexpr int kSeededPositions = 8;

QString withoutBlanks(QString text)
{
    return text.remove(QLatin1Char(' '));
}
} // namespace

QList<Qualifier> parseNextRoundAths(const QString &handOver)
{
    QList<Qualifier> qualifiers;
    for (const QString &item : handOver.split(QStringLiteral("↑"), Qt::SkipEmptyParts)) {
        const QStringList fields = item.split(QLatin1Char('|'));
        bool ok = false;
        // An item whose first field is not a number, or is 0, is dropped; missing later fields
        // become empty strings.
        const qint64 athID = fields.at(0).trimmed().toLongLong(&ok);
        if (!ok || athID == 0)
            continue;
        qualifiers.append({athID, fields.value(1), fields.value(2)});
    }
    return qualifiers;
}

QString heatCountPrompt(const QString &itemText, int entries)
{
    const QString item = withoutBlanks(itemText).remove(QStringLiteral("√"));
    return item + QStringLiteral(" 参赛人(队)数为：") + QString::number(entries) + QStringLiteral(" ！") + MsgBr2
           + QStringLiteral("请输入“") + item + QStringLiteral("”的小组数：");
}

QString nextRoundHeatCountPrompt(const QString &caption)
{
    return QStringLiteral("请输入“") + withoutBlanks(caption) + QStringLiteral("”的小组数：");
}

int proposedHeatCount(int entries, int heatSize)
{
    if (heatSize < 1)
        return 1;
    // Rounds up: 17 entries in heats of 8 give 24 / 8 = 3. No entries give 0, which askHeatCount
    // raises to 1.
    return (entries + heatSize - 1) / heatSize;
}

std::optional<int> askHeatCount(const QString &prompt, int proposed, int entries)
{
    // At least 1 even without entries, since std::clamp needs its lower bound not above the upper.
    const int most = std::clamp(entries, 1, MostHeats);
    return InputNumberEx(prompt, MsgTitleNote, std::clamp(proposed, 1, most), 1, most);
}

bool SnakeSeedHeats(HeatGrid &grid, const QList<Qualifier> &qualifiers, int &heatCount, const QString &caption,
                    int bibDigits)
{
    // Cleared before the question, so a cancelled prompt leaves the grid empty and heatCount
    // unchanged.
    grid.clear();
    if (heatCount <= 0) {
        const std::optional<int> asked =
            askHeatCount(nextRoundHeatCountPrompt(caption), 1, int(qualifiers.size()));
        if (!asked)
            return false;
        heatCount = *asked;
    }
    grid = HeatGrid(heatCount, kSeededPositions);
    int heat = 0;
    int direction = 1;
    int position = 1;
    for (const Qualifier &q : qualifiers) {
        heat += direction;
        // Stepping past either end stays in that heat, turns round and opens the next position:
        // with 3 heats the order is 1, 2, 3, 3, 2, 1, 1.
        if (heat > heatCount) {
            heat = heatCount;
            direction = -1;
            ++position;
        } else if (heat < 1) {
            heat = 1;
            direction = 1;
            ++position;
        }
        grid.setCell(heat, position, HeatCell{heatCellText(FormatAthNo(q.athID, bibDigits), q.name, q.name, q.tName), q.athID});
    }
    grid.trim();
    grid.setNumbered(false);
    return true;
}

void ShuffleHeatRows(HeatGrid &grid, bool trackEvent, int laneCount, QRandomGenerator &random)
{
    const int H = grid.heats();
    for (int i = 1; i <= H; ++i) {
        const int b = drawBetween(random, 1, H);
        if (b != i)
            grid.moveHeat(i, b);
    }
    if (trackEvent)
        grid.ensurePositions(laneCount);
    grid.setNumbered(true);
}

void PermuteHeatRows(HeatGrid &grid, QRandomGenerator &random)
{
    const int H = grid.heats();
    QList<int> value = drawPermutation(random, H);
    // Each place takes the heat whose drawn value is its number; the values are exchanged
    // while the heats move, as the heat order has always been drawn.
    for (int i = 1; i <= H; ++i) {
        // Places before i already hold their own numbers, so the search can start here.
        int j = i;
        while (j <= H && value.at(j) != i)
            ++j;
        if (j > H)
            continue;
        grid.moveHeat(j, i);
        // Keeps the values in step with the moved heats for later searches.
        std::swap(value[i], value[j]);
    }
}
