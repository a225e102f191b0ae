// The results cloud referees entered, as the service sends them: the reply is read into the
// marker and the heats; whatever it holds, a heat that is taken has ids, a round of two digits
// and rows whose texts fit their columns, and the heats are the sections between the first
// and the last.
#include "services/cloudresultspoll.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const CloudResultsReply read = parseCloudResults(reply);
    FUZZ_CHECK(read.sections >= 1);
    FUZZ_CHECK(read.heats.size() == std::max(0, read.sections - 2));
    FUZZ_CHECK(!read.ended || reply.endsWith(QStringLiteral("END")));
    for (const CloudResultHeat &heat : read.heats) {
        if (!heat.problem.isEmpty()) {
            FUZZ_CHECK(heat.head.size() <= 60);
            continue;
        }
        FUZZ_CHECK(heat.gID >= 0 && heat.eventID >= 0 && heat.sgID >= 0);
        FUZZ_CHECK(heat.roundID >= 0 && heat.roundID <= 99);
        FUZZ_CHECK(heat.gerID() >= 0);
        for (const CloudResultRow &row : heat.rows) {
            FUZZ_CHECK(row.place >= 0);
            FUZZ_CHECK(row.result.size() <= 12 && row.remark.size() <= 50);
        }
    }
    return 0;
}
