#include "results/rankkey.h"

#include "core/jetfunctions.h"
#include "results/resulttext.h"

#include <algorithm>
#include <cmath>

namespace {

// A number of the key as it ranks: negated where the larger result wins.
qint64 rankOriented(qint64 value, const RoundSettings &round)
{
    return round.ascending() ? value : -value;
}

RankKey resultOnlyKey(const QString &result, const RoundSettings &round)
{
    return {result, {rankOriented(ResultMask::plainNumber(result), round)}};
}

// Track: the precise time breaks ties between equal results.
RankKey trackKey(const QString &result, const QString &Aff, const RoundSettings &round, QString *hints)
{
    RankKey key = resultOnlyKey(result, round);
    const std::optional<PreciseTime> precise = Aff.trimmed().isEmpty() ? std::nullopt : readPreciseTime(Aff);
    if (!precise) {
        // A time without its reading counts its missing thousandth as the slowest, as a
        // reading of two decimals does ("12.91" after "12.91,12.911", level with "12.91,12.91"):
        // compared by the text of its key alone it would go before every reading of the same
        // hundredths, and a time typed without its reading would beat one the timing measured.
        if (const std::optional<qint64> slowest = timeThousandths(result))
            key.order << rankOriented(*slowest, round);
        return key;
    }
    QString padded = precise->text;
    if (precise->decimals == 0)
        padded += QLatin1Char('.');
    padded += QString(3 - precise->decimals, QLatin1Char('9'));
    key.text = result + QLatin1Char(',') + padded;
    key.order << rankOriented(precise->thousandths, round);
    if (precise->decimals == 3)
        *hints = QStringLiteral("|%1\t千分之一秒成绩").arg(precise->text);
    return key;
}

// Horizontal jumps and throws: the valid attempts, best first. *best gets the best of them.
RankKey attemptsKey(const QString &result, const QString &Aff, const RoundSettings &round, QString *hints,
                    QString *best)
{
    const std::optional<AttemptDetail> detail = readAttempts(Aff, round.fieldKind);
    if (!detail)
        return resultOnlyKey(result, round);
    const ResultMask mask = round.mask();
    QStringList valid;
    for (const QString &m : detail->marks)
        if (mask.fits(m) && !mask.isEmpty(m))
            valid << m;
    if (valid.isEmpty())
        return resultOnlyKey(result, round);
    std::stable_sort(valid.begin(), valid.end(), [&](const QString &a, const QString &b) {
        return mask.compare(a, b, round.better()) < 0;
    });
    RankKey key{valid.join(QLatin1Char('|')), {}};
    for (const QString &m : std::as_const(valid))
        key.order << rankOriented(ResultMask::plainNumber(m), round);
    for (qsizetype k = 1; k < valid.size(); ++k)
        *hints += QStringLiteral("|R%1:%2\t第%1好成绩").arg(k + 1).arg(valid[k]);
    *best = valid.first();
    return key;
}

// Vertical jumps: the failures at the best cleared height, then those up to it. Failures at
// heights after the last clearance do not count: they changed nothing (count-back).
RankKey heightsKey(const QString &result, const QString &Aff, const RoundSettings &round,
                   const QString &heightPlan, QString *hints)
{
    const std::optional<QStringList> marks = readHeightMarks(Aff);
    if (!marks || readHeightPlan(heightPlan).isEmpty())
        return resultOnlyKey(result, round);
    qsizetype cleared = -1;
    for (qsizetype i = marks->size() - 1; i >= 0 && cleared < 0; --i)
        if (marks->at(i).contains(QLatin1Char('O')) || marks->at(i).contains(QLatin1Char('0')))
            cleared = i;
    if (cleared < 0)
        return resultOnlyKey(result, round);
    const int RX = static_cast<int>(marks->at(cleared).count(QLatin1Char('X')));
    int TX = 0;
    for (qsizetype i = 0; i <= cleared; ++i)
        TX += static_cast<int>(marks->at(i).count(QLatin1Char('X')));
    RankKey key = resultOnlyKey(result, round);
    key.text = QStringLiteral("%1|%2|%3").arg(result).arg(9 - RX).arg(99 - TX, 2, 10, QLatin1Char('0'));
    key.order << RX << TX;
    *hints = QStringLiteral("|RX:%1 TX:%2\tRX-确定成绩失败次数\r\nTX-总失败次数").arg(RX).arg(TX);
    return key;
}

// A points total beyond this is no total the scoring tables can give.
constexpr double kMaxCombinedTotal = 1e7;

RankKeyOutcome combinedTotalKey(const QString &result)
{
    RankKeyOutcome out;
    out.key.text = result;
    const double total = jetVal(result.trimmed()).toDouble();
    if (result.trimmed().isEmpty() || total == 0)
        return out;
    if (!std::isfinite(total) || total < 0 || total > kMaxCombinedTotal) {
        out.correction = CorrectionKind::Unreadable;
        return out;
    }
    out.result = result;
    out.key.text = QString::asprintf("%08.2f", total);
    out.key.order << -std::llround(total * 100);
    return out;
}

} // namespace

int compareRankKeys(const RankKey &a, const RankKey &b)
{
    const qsizetype n = std::min(a.order.size(), b.order.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a.order[i] != b.order[i])
            return a.order[i] < b.order[i] ? -1 : 1;
    if (a.order.size() == b.order.size())
        return 0;
    return a.order.size() > b.order.size() ? -1 : 1;
}

RankKeyOutcome MakeRankKey(const QString &result, const QString &Aff, const RoundSettings &round,
                           const QString &heightPlan)
{
    if (round.isCombinedTotal())
        return combinedTotalKey(result);

    RankKeyOutcome out;
    out.key.text = result;
    const ResultMask mask = round.mask();
    if (mask.isEmpty(result))
        return out;
    QString ranked = result;
    if (!mask.fits(result)) {
        // Terminals write results as text: one that lost its leading zero is brought to the
        // mask, anything else would compare wrongly with the others and is left unranked.
        const QString fitted = mask.fit(result.trimmed());
        if (!mask.fits(fitted) || mask.isEmpty(fitted)
            || ResultMask::plainNumber(fitted) != ResultMask::plainNumber(result.trimmed())) {
            out.correction = CorrectionKind::Unreadable;
            return out;
        }
        ranked = fitted;
        out.correction = CorrectionKind::Fitted;
    }

    if (round.kind == RoundKind::Track) {
        out.key = trackKey(ranked, Aff, round, &out.hints);
    } else if (round.fieldKind == FieldKind::VerticalJump) {
        out.key = heightsKey(ranked, Aff, round, heightPlan, &out.hints);
    } else {
        QString best;
        out.key = attemptsKey(ranked, Aff, round, &out.hints, &best);
        if (!best.isEmpty() && best != ranked) {
            ranked = best;
            out.correction = CorrectionKind::BestAttempt;
        }
    }
    out.result = ranked;
    return out;
}
