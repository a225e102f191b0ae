// What the publishing and cloud-referee services answer, as UTF-8: the heat states published,
// the certificate designs offered after an upload and the cloud referees' logins; and the same
// text as a field of an uploaded row. Whatever comes, a heat taken has whole numbers within the
// heat table's columns and a time that fits its column, a design row taken has three fields and
// a whole-number id, and a quoted field never carries a quote of its own into the row.
#include "services/basicupload.h"
#include "services/cloudrefereecards.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (const std::optional<QList<PublishedHeat>> heats = parsePublishedHeats(reply)) {
        for (const PublishedHeat &heat : *heats) {
            FUZZ_CHECK(heat.gID >= 0 && heat.gID <= 255);
            FUZZ_CHECK(heat.roundID >= 0 && heat.roundID <= 255);
            FUZZ_CHECK(heat.sgID >= 0 && heat.sgID <= 255);
            FUZZ_CHECK(heat.isCJ >= 0 && heat.isCJ <= 255);
            FUZZ_CHECK(heat.cTime.size() <= 20);
        }
    }
    if (const std::optional<AwardOffer> offer = parseAwardOffer(reply)) {
        for (const QStringList &row : offer->rows) {
            FUZZ_CHECK(row.size() == 3);
            bool whole = false;
            row.at(0).toInt(&whole);
            FUZZ_CHECK(whole);
        }
    }
    for (const CloudRefereeLogin &login : parseCloudRefereeLogins(reply))
        FUZZ_CHECK(!login.name.contains(QStringLiteral("↓")));
    const QString row = upStringRow({reply, 1}, {true, false});
    FUZZ_CHECK(row.count(QLatin1Char('\'')) == 2);
    FUZZ_CHECK(row.endsWith(QStringLiteral(",1)↓")));
    const int pos = UploadStatusPos(reply, 2, 5);
    FUZZ_CHECK(pos % 100000 == 2005 && pos / 100000 >= 3 && pos / 100000 <= 10);
    return 0;
}
