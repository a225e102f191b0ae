// Results as the officials' terminals write them: the result text, its detail (precise time,
// attempts with winds, marks per height) and the heat's wind or height plan arrive as free
// text over the network and are keyed and ranked as they are.
#include "fuzzinput.h"
#include "results/ranking.h"
#include "results/resulttext.h"

namespace {

struct FuzzRound {
    int eventID;
    const char *RF;
    const char *event;
};

const FuzzRound kFuzzRounds[] = {
    {1101, "##.##", "100米"},   {1105, "#:##.##", "1500米"}, {1150, "#.##", "跳远"},
    {1152, "#.##", "跳高"},     {1160, "##.##", "铅球"},     {1401, "####", "十项全能"},
};

RoundSettings fuzzRoundSettings(FuzzInput &in)
{
    const FuzzRound &r = kFuzzRounds[in.byte() % std::size(kFuzzRounds)];
    const QString text = QStringLiteral("1|@%1|1|2|0|1|1|%2|%3|9、7、6|0|").arg(QString::fromLatin1(r.RF))
                             .arg(1 + in.byte() % 3)
                             .arg(in.byte() % 2);
    const std::optional<RoundSettings> s =
        RoundSettings::fromSettingsText(text, RoundKey{1, r.eventID, in.byte() % 10}, QString::fromUtf8(r.event));
    FUZZ_CHECK(s.has_value());
    return *s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size);
    const RoundSettings round = fuzzRoundSettings(in);
    const ResultMask mask = round.mask();
    const QString WH = in.text();

    // The readers never give back more than a detail may hold.
    const QString probe = in.text();
    if (const auto attempts = readAttempts(probe, FieldKind::HorizontalJump)) {
        FUZZ_CHECK(attempts->marks.size() <= MaxAttempts);
        FUZZ_CHECK(attempts->winds.isEmpty() || attempts->winds.size() == attempts->marks.size());
    }
    if (const auto marks = readHeightMarks(probe))
        FUZZ_CHECK(marks->size() <= MaxHeights);
    FUZZ_CHECK(readHeightPlan(WH).size() <= MaxHeights);
    const QString typed = typedResult(mask, probe);
    FUZZ_CHECK(typed.isEmpty() || mask.fits(typed));
    ToHandTime(probe, round.RF, false, (in.byte() & 1) != 0);
    AddResultUnit(probe, round.kind);
    readWind(WH);

    // A heat of rows as a terminal could leave it.
    HeatSheet sheet(round, HeatView{in.byte() % 2 ? HeatView::AllHeats : 1, ListFilter::Delivered}, true);
    const int rows = 1 + in.byte() % 8;
    for (int i = 0; i < rows && !in.empty(); ++i) {
        HeatRow r;
        r.athID = i + 1;
        r.sgID = 1 + in.byte() % round.gN;
        r.LO = i + 1;
        r.name = in.byte() % 4 == 0 ? QStringLiteral("甲★") : QStringLiteral("乙");
        r.result = in.text();
        r.Aff = in.text();
        r.remark = in.text();
        sheet.setHeightPlan(r.sgID, WH);
        sheet.addStoredRow(r);
        const HeatRow &added = sheet.rows().last();
        // A ranked result always fits the mask; a row without one has no key.
        if (added.hasResult() && !round.isCombinedTotal())
            FUZZ_CHECK(mask.fits(added.result));
        FUZZ_CHECK(added.key.isEmpty() == !added.hasResult());
    }

    RankResults(sheet, 1);
    for (const HeatRow &r : sheet.rows()) {
        if (r.rowClass == ClassOrdinary && sheet.overallPlaces())
            FUZZ_CHECK(r.mpos >= 1 && r.mpos <= sheet.rows().size());
        if (!r.hasResult())
            FUZZ_CHECK(r.pp >= StatusNoMark);
    }
    // A second ranking moves nothing.
    sheet.markStored();
    RankResults(sheet, 1);
    FUZZ_CHECK(sheet.changedRows().isEmpty());
    CheckTies(sheet);
    return 0;
}
