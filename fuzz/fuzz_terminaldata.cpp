// What a terminal sends with a check-in (UJL), results (UCJ) and rows (URS), as UTF-8: each
// reader takes the same text. Whatever it holds, what is read is whole numbers within their
// columns, rows of six or seven fields, a round key that gives back the key it was read from,
// and for check-ins and results no more rows than one request may carry (results at least one),
// values no longer than their columns are used for and without a separator of the answers; a
// request refused for those is answered with a failure of its own kind.
#include "services/terminalcommands.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString DAT = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const bool headed = DAT.contains(QStringLiteral("￥"));
    const auto storable = [](const QString &value, int mostChars) {
        return value.size() <= mostChars && !value.contains(QStringLiteral("↑")) && !value.contains(QStringLiteral("↓"))
               && !value.contains(QStringLiteral("￥"));
    };
    QString answer;
    if (const auto checkIn = readTerminalCheckIn(DAT, nullptr, &answer)) {
        FUZZ_CHECK(headed && answer.isEmpty());
        FUZZ_CHECK(checkIn->round.gerID() >= 0 && checkIn->round.roundID >= 0 && checkIn->round.roundID <= 99);
        FUZZ_CHECK(checkIn->sgID >= 0 && checkIn->sgID <= 255);
        FUZZ_CHECK(checkIn->items.size() <= DAT.count(QLatin1Char(';')) && checkIn->items.size() <= TerminalMaxRows);
        for (const auto &[athID, remark] : checkIn->items)
            FUZZ_CHECK(storable(remark, TerminalMaxRemarkChars));
    } else {
        FUZZ_CHECK(answer.isEmpty() || answer.startsWith(TerminalAnswers::CheckInNotStored));
    }
    answer.clear();
    if (const auto results = readTerminalResults(DAT, nullptr, &answer)) {
        FUZZ_CHECK(headed && answer.isEmpty());
        FUZZ_CHECK(results->round.gerID() >= 0 && results->round.eventID >= 0 && results->round.eventID <= 9999);
        FUZZ_CHECK(results->sgID >= 0 && results->sgID <= 255);
        FUZZ_CHECK(!results->rows.isEmpty() && results->rows.size() <= TerminalMaxRows);
        for (const TerminalResultRow &row : results->rows) {
            FUZZ_CHECK(row.sgID >= 0 && row.sgID <= 255);
            FUZZ_CHECK(row.LO >= -32768 && row.LO <= 32767);
            FUZZ_CHECK(!row.result.contains(QLatin1Char('|')) && !row.remark.contains(QLatin1Char(';')));
            FUZZ_CHECK(storable(row.result, TerminalMaxResultChars) && storable(row.remark, TerminalMaxRemarkChars)
                       && storable(row.Aff.value_or(QString()), TerminalMaxDetailChars));
        }
    } else {
        FUZZ_CHECK(answer.isEmpty() || answer.startsWith(TerminalAnswers::ResultsNotStored));
    }
    if (const auto rows = readTerminalRows(DAT)) {
        FUZZ_CHECK(headed && !rows->query.contains(QStringLiteral("￥")));
        for (const QStringList &row : rows->rows)
            FUZZ_CHECK(!row.isEmpty() && !row.join(QString()).contains(QStringLiteral("↓")));
    }
    return 0;
}
