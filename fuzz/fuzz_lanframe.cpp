// The terminals' frames: the first byte chooses whether each frame's digest is made right
// before the check (so the fuzzer gets past it), the rest is the reads of one connection,
// separated by zero bytes, on a connection of a fixed challenge. Whatever comes, the reader
// holds no more than its cap, takes no marker into a frame, a request that passes its check has
// its fields' form and a number above the last one taken, the same request is never taken twice,
// and its answer carries its own echo; a challenge frame reads back as its challenge.
#include "services/lanframe.h"
#include "fuzzinput.h"

namespace {

constexpr int kFuzzFrameCap = 512;
const QByteArray kFuzzChallenge = QByteArrayLiteral("0123456789ABCDEF0123456789ABCDEF");

// A single copy with its digest replaced by the right one for its k, challenge and number.
QByteArray signedBody(const QByteArray &body, const LanCheckTexts &texts)
{
    if (body.contains('$') || body.size() < 44)
        return body;
    const char k = body.back();
    const QByteArray head = body.left(11);
    const QByteArray dat = body.mid(11, body.size() - 44);
    return head + dat
        + lanDigest(texts[size_t((k >= '0' && k <= '9' ? k - '0' : 0) % 9)], kFuzzChallenge + head + dat) + body.right(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const LanCheckTexts texts = lanCheckTexts(QStringLiteral("ABCDEFGHJKMN"));
    FuzzInput in(data, size);
    const bool sign = (in.byte() & 1) != 0;
    LanFrameReader reader(kFuzzFrameCap);
    LanFreshness freshness{kFuzzChallenge, 0};
    while (!in.empty()) {
        const LanFrameReader::Result result = reader.feed(in.piece());
        FUZZ_CHECK(reader.buffered() <= kFuzzFrameCap);
        FUZZ_CHECK(result.frames.size() <= 1);
        FUZZ_CHECK(!(result.overflow && !result.frames.isEmpty()));
        for (const QByteArray &frame : result.frames) {
            FUZZ_CHECK(!frame.contains("$END$"));
            const QByteArray body = sign ? signedBody(frame, texts) : frame;
            LanRequest request;
            if (checkLanFrame(body, texts, freshness, &request) != LanRefusal::None)
                continue;
            FUZZ_CHECK(isLanCommand(request.cd));
            FUZZ_CHECK(request.counter > freshness.lastCounter && request.counter <= LanMaxCounter);
            FUZZ_CHECK(request.cmd.size() == 33 && request.k >= 0 && request.k <= 9);
            FUZZ_CHECK(body.startsWith(request.cd + lanCounterDigits(request.counter) + request.dat)
                       && body.contains(request.cmd));
            const LanFreshness taken{kFuzzChallenge, request.counter};
            FUZZ_CHECK(checkLanFrame(body, texts, taken, nullptr) == LanRefusal::Stale);
            FUZZ_CHECK(checkLanFrame(body, texts, LanFreshness{QByteArray(32, 'F'), 0}, nullptr) != LanRefusal::None);
            freshness = taken;
            const QByteArray answer = buildLanAnswer(request.cd, request.cmd, request.dat, texts, request.k);
            FUZZ_CHECK(answer.mid(5, 36) == request.cd + request.cmd);
            const QByteArray challenge = buildLanChallenge(kFuzzChallenge, texts, request.k);
            FUZZ_CHECK(readLanChallenge(challenge.mid(5, challenge.size() - 10), texts) == kFuzzChallenge);
        }
    }
    return 0;
}
