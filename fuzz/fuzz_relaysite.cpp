// What the relay web site's service answers, as UTF-8: the passwords of the announcement, a
// deadline or a password confirmed, and a deadline the operator typed (the input's first line as
// the typed cell). Whatever comes, a password taken is 1 to 8 digits, a deadline taken is a real
// date-time, and a typed deadline taken lies within 7 days of the round's start.
#include "services/legorder.h"
#include "services/relaysite.h"
#include "fuzzinput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString reply = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const RelaySiteTeam &team : parseRelayPasswords(reply)) {
        FUZZ_CHECK(team.tID >= 0);
        FUZZ_CHECK(usableRelayPassword(team.password));
        FUZZ_CHECK(team.password.size() >= 1 && team.password.size() <= 8);
    }
    if (const std::optional<QString> value = relayDeadlineReplyValue(reply)) {
        FUZZ_CHECK(value->isEmpty()
                   || QDateTime::fromString(*value, QStringLiteral("yyyy-MM-dd HH:mm")).isValid());
    }
    const QDateTime start(QDate(2026, 1, 2), QTime(9, 30));
    const RelayDeadline typed = readRelayDeadline(reply.section(QLatin1Char('\n'), 0, 0), start);
    FUZZ_CHECK(typed.text.size() == 11);
    if (typed.kind == RelayDeadline::Valid) {
        FUZZ_CHECK(typed.deadline.isValid());
        FUZZ_CHECK(std::abs(typed.deadline.date().daysTo(start.date())) < 7);
    }
    FUZZ_CHECK(relayPasswordText(reply).size() == 6);
    return 0;
}
