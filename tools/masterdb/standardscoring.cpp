/*
 * Builds points tables by running the points formula backwards through search. writeStandardTables
 * loads the coefficients, pairs each catalogue event marked CSE = 1 with them by sex and name, and
 * has standardTable find the limit result for each points value. That search calls standardPoints
 * on whole counts of the mask's last place, a scale set by maskDecimals. Only a finished limit
 * goes through plainNumberOfUnits, because plain numbers are unevenly spaced: under "#:##.##" they
 * jump from 5999 to 10000 at one minute, so they can't be subtracted or halved.
 */
#include "standardscoring.h"
#include "tsvtable.h"

#include "core/failwith.h"

#include <QDir>
#include <cmath>

namespace masterdb {

namespace {

constexpr int kTopPoints = 1500;

// Fits a qint64 up to n = 18; zero or a negative n gives 1.
qint64 powerOfTen(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// The coefficient in the mask's last-place units, taken exactly: B and the hand addition are
// decimal figures that a double only approximates.
qint64 scaled(double value, qint64 scale)
{
    // Rounding matters here: 1.15 * 100 is 114.99999999999999 as a double, and truncation would
    // make it 114.
    return std::llround(value * double(scale));
}

} // namespace

// *out is cleared only once the file has loaded, and after a bad row it still holds the rows
// before it, so use it only on success.
bool loadScoringCoefficients(const QString &path, QList<ScoringCoefficients> *out, QString *error)
{
    TsvTable table;
    if (!table.load(path, error))
        return false;
    out->clear();
    for (int r = 0; r < table.rowCount(); ++r) {
        ScoringCoefficients c;
        c.sex = table.cell(r, QStringLiteral("sex")).toString();
        c.nameCn = table.cell(r, QStringLiteral("event_name_cn")).toString();
        // A missing column reads as empty text, so it ends in the unit error below.
        const QString unit = table.cell(r, QStringLiteral("unit_for_formula")).toString();
        if (unit == QStringLiteral("s"))
            c.unit = ScoringCoefficients::Unit::Seconds;
        else if (unit == QStringLiteral("cm"))
            c.unit = ScoringCoefficients::Unit::Centimetres;
        else if (unit == QStringLiteral("m"))
            c.unit = ScoringCoefficients::Unit::Metres;
        else
            return failWith(error, QStringLiteral("%1: row %2: unit %3").arg(path).arg(r + 1).arg(unit));
        bool okA = false, okB = false, okC = false;
        c.A = table.cell(r, QStringLiteral("A")).toString().toDouble(&okA);
        c.B = table.cell(r, QStringLiteral("B")).toString().toDouble(&okB);
        c.C = table.cell(r, QStringLiteral("C")).toString().toDouble(&okC);
        if (!okA || !okB || !okC)
            return failWith(error, QStringLiteral("%1: row %2: A, B or C is not a number").arg(path).arg(r + 1));
        // An empty cell gives 0, which means no addition and leaves handTable false.
        c.handAdd = table.cell(r, QStringLiteral("hand_time_add_s")).toString().toDouble();
        // The 400 m addition comes from a general conversion page only: no table rests on it.
        c.handTable = c.unit == ScoringCoefficients::Unit::Seconds && c.handAdd > 0
            && table.cell(r, QStringLiteral("confidence")).toString().contains(QStringLiteral("hand_time_add: two sources"));
        out->append(c);
    }
    return true;
}

int maskDecimals(const QString &mask)
{
    const int point = int(mask.lastIndexOf(QLatin1Char('.')));
    return point < 0 ? 0 : int(mask.size()) - point - 1;
}

qint64 standardPoints(const ScoringCoefficients &c, qint64 units, int decimals, bool hand)
{
    const qint64 scale = powerOfTen(decimals);
    qint64 distance = 0; // in units of the last place: how far the result is from the zero B
    switch (c.unit) {
    case ScoringCoefficients::Unit::Seconds:
        // With B = 18 and two decimals, 11.00 s gives 1800 - 1100 = 700, so x is 7.00; a hand
        // addition of 0.24 lowers that to 676.
        distance = scaled(c.B, scale) - units - (hand ? scaled(c.handAdd, scale) : 0);
        break;
    case ScoringCoefficients::Unit::Centimetres:
        // The result counts in metres but B is in centimetres. With B = 220, 7.50 m is 750 units,
        // and 75000 - 22000 = 53000 makes x 530 cm.
        distance = units * 100 - scaled(c.B, scale);
        break;
    case ScoringCoefficients::Unit::Metres:
        distance = units - scaled(c.B, scale);
        break;
    }
    // Leaving here also keeps a negative base away from pow, which gives NaN for a fractional
    // exponent.
    if (distance <= 0)
        return 0;
    const double x = double(distance) / double(scale);
    // The tables round down; the small allowance keeps a value the formula makes exactly whole
    // from falling one short through the power's rounding.
    return qint64(std::floor(c.A * std::pow(x, c.C) + 1e-9));
}

qint64 plainNumberOfUnits(const QString &mask, qint64 units)
{
    const int decimals = maskDecimals(mask);
    const qint64 scale = powerOfTen(decimals);
    const QString whole = decimals > 0 ? mask.left(mask.size() - decimals - 1) : mask;
    const QStringList groups = whole.split(QLatin1Char(':'));
    qint64 rest = units / scale;
    // Split the whole seconds into the mask's groups from the right: seconds, minutes, hours.
    QList<qint64> values;
    for (qsizetype i = groups.size() - 1; i > 0; --i) {
        values.prepend(rest % 60);
        rest /= 60;
    }
    values.prepend(rest);
    qint64 plain = values.first();
    // Each group is shifted by its width in the mask, which keeps inner zeros: 65.30 s under
    // "#:##.##" splits into 1 and 5, joins as 1 * 100 + 5 = 105 and ends as 10530.
    for (qsizetype i = 1; i < groups.size(); ++i)
        plain = plain * powerOfTen(int(groups[i].size())) + values[i];
    return plain * scale + units % scale;
}

// Both searches rely on points moving in one direction as the result grows. Neighbouring points
// can share a limit: if one step of the last place drops from 1000 to 997 points, then 998, 999
// and 1000 get the same result.
QList<ScoringRow> standardTable(const ScoringCoefficients &c, const QString &mask, bool hand)
{
    const int decimals = maskDecimals(mask);
    const auto points = [&](qint64 units) { return standardPoints(c, units, decimals, hand); };
    QList<ScoringRow> rows;
    const bool time = c.unit == ScoringCoefficients::Unit::Seconds;
    for (int p = kTopPoints; p >= 1; --p) {
        qint64 limit = -1;
        if (time) {
            // The slowest time that still earns p: points fall as the time grows.
            qint64 lo = 0;
            // A time equal to B earns 0, so the answer lies below this bound, with or without a
            // hand addition.
            qint64 hi = scaled(c.B, powerOfTen(decimals));
            // Even a time of zero earns less than p, so p gets no row; a lower p still may.
            if (points(lo) < p)
                continue;
            while (lo < hi) {
                // Rounds up so that lo = mid makes progress: with lo = 4 and hi = 5, rounding down
                // would pick 4 again and never end.
                const qint64 mid = lo + (hi - lo + 1) / 2;
                if (points(mid) >= p)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            limit = lo;
        } else {
            // The shortest mark that earns p: points grow with the mark.
            qint64 hi = powerOfTen(decimals);
            // Doubles from one metre until the mark earns p, and gives up at 16384 m, the first
            // doubling past 10000.
            while (points(hi) < p && hi < powerOfTen(decimals + 4))
                hi *= 2;
            if (points(hi) < p)
                continue;
            qint64 lo = 0;
            while (lo < hi) {
                // Rounds down because here hi takes mid; rounding up could leave hi where it was.
                const qint64 mid = lo + (hi - lo) / 2;
                if (points(mid) >= p)
                    hi = mid;
                else
                    lo = mid + 1;
            }
            limit = lo;
        }
        rows.append({plainNumberOfUnits(mask, limit), double(p)});
    }
    return rows;
}

// Files are written one at a time, so a later failure leaves the earlier ones on disk and their
// names in *written, which may be null.
bool writeStandardTables(const QString &dataDir, const QString &datFolder, QStringList *written, QString *error)
{
    QList<ScoringCoefficients> coefficients;
    if (!loadScoringCoefficients(QDir(dataDir).filePath(QStringLiteral("combined_scoring.tsv")), &coefficients, error))
        return false;
    TsvTable catalogue;
    const QString cataloguePath = QDir(dataDir).filePath(QStringLiteral("reference/tb_evID.tsv"));
    if (!catalogue.load(cataloguePath, error))
        return false;
    if (!QDir().mkpath(datFolder))
        return failWith(error, QStringLiteral("cannot create %1").arg(datFolder));
    for (int r = 0; r < catalogue.rowCount(); ++r) {
        if (catalogue.cell(r, QStringLiteral("CSE")).toString() != QStringLiteral("1"))
            continue;
        const int evID = catalogue.cell(r, QStringLiteral("evID")).toInt();
        const QString name = catalogue.cell(r, QStringLiteral("event")).toString();
        // The hundreds of evID carry the sex: 110 gives "M", 210 gives "W".
        const QString sex = evID / 100 == 1 ? QStringLiteral("M") : evID / 100 == 2 ? QStringLiteral("W") : QString();
        const ScoringCoefficients *found = nullptr;
        // The first match wins. found points into the list, so coefficients must stay unchanged
        // while it is used.
        for (const ScoringCoefficients &c : std::as_const(coefficients)) {
            if (c.sex == sex && c.nameCn == name) {
                found = &c;
                break;
            }
        }
        if (!found)
            return failWith(error, QStringLiteral("%1: event %2 (%3) has CSE = 1 but no points formula")
                                       .arg(cataloguePath).arg(evID).arg(name));
        const QString mask = catalogue.cell(r, QStringLiteral("RF")).toString();
        for (const bool hand : {false, true}) {
            if (hand && !found->handTable)
                continue;
            const QString file = ScoringTableFile::fileName(evID, hand ? 1 : 0);
            if (!ScoringTableFile::write(QDir(datFolder).filePath(file), standardTable(*found, mask, hand), error))
                return false;
            if (written)
                written->append(file);
        }
    }
    return true;
}

} // namespace masterdb
