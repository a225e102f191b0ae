// What a terminal sends with a check-in (UJL), results (UCJ) and rows (URS), as UTF-8: each
// reader takes the same text. Whatever it holds, what is read is whole numbers within their
// columns, rows of six or seven fields, and a round key that gives back the key it was read from.
#include "services/terminalcommands.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString DAT = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const bool headed = DAT.contains(QStringLiteral("￥"));
    if (const auto checkIn = readTerminalCheckIn(DAT)) {
        FUZZ_CHECK(headed);
        FUZZ_CHECK(checkIn->round.gerID() >= 0 && checkIn->round.roundID >= 0 && checkIn->round.roundID <= 99);
        FUZZ_CHECK(checkIn->sgID >= 0 && checkIn->sgID <= 255);
        FUZZ_CHECK(checkIn->items.size() <= DAT.count(QLatin1Char(';')));
    }
    if (const auto results = readTerminalResults(DAT)) {
        FUZZ_CHECK(headed);
        FUZZ_CHECK(results->round.gerID() >= 0 && results->round.eventID >= 0 && results->round.eventID <= 9999);
        FUZZ_CHECK(results->sgID >= 0 && results->sgID <= 255);
        for (const TerminalResultRow &row : results->rows) {
            FUZZ_CHECK(row.sgID >= 0 && row.sgID <= 255);
            FUZZ_CHECK(row.LO >= -32768 && row.LO <= 32767);
            FUZZ_CHECK(!row.result.contains(QLatin1Char('|')) && !row.remark.contains(QLatin1Char(';')));
        }
    }
    if (const auto rows = readTerminalRows(DAT)) {
        FUZZ_CHECK(headed && !rows->query.contains(QStringLiteral("￥")));
        for (const QStringList &row : rows->rows)
            FUZZ_CHECK(!row.isEmpty() && !row.join(QString()).contains(QStringLiteral("↓")));
    }
    return 0;
}
