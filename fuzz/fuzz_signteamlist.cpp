// The sign-up service's team list: its records become the management window's grid rows and
// decide which entry tables are downloaded. Whatever it holds, every change names a row that
// is there or the next appended one, and the counts agree with the changes.
#include "services/signupmanage.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QList<SignGridRow> rows(2);
    rows[0].key = QStringLiteral("甲组＿一中");
    rows[0].tableTime = QStringLiteral("25-03-01 10:00:00");
    rows[1].key = QStringLiteral("乙组＿二 中");
    rows[1].tableTime = QStringLiteral("XLS 报名表");

    const SignMergeResult result = MergeWebTeams(reply, rows);
    int appended = 0;
    int marked = 0;
    for (const SignRowChange &change : result.changes) {
        FUZZ_CHECK(change.row >= 0 && change.row <= rows.size() + appended);
        if (change.row >= rows.size())
            ++appended;
        if (change.after.mark == QStringLiteral("-1"))
            ++marked;
    }
    FUZZ_CHECK(marked == result.marked);
    FUZZ_CHECK(result.sectioned || result.changes.isEmpty());
    FUZZ_CHECK(!result.message().isEmpty());
    return 0;
}
