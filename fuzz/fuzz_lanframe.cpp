// The terminals' frames: the first byte chooses whether each frame's digest is made right
// before the check (so the fuzzer gets past it), the rest is the reads of one connection,
// separated by zero bytes. Whatever comes, the reader holds no more than its cap, takes no
// marker into a frame, and a request that passes its check has its fields' form and gives an
// answer of its own echo.
#include "services/lanframe.h"
#include "fuzzinput.h"

namespace {

constexpr int kFuzzFrameCap = 512;

// A single copy with its digest replaced by the right one for its k.
QByteArray signedBody(const QByteArray &body, const LanCheckTexts &texts)
{
    if (body.contains('$') || body.size() < 36)
        return body;
    const char k = body.back();
    const QByteArray dat = body.mid(3, body.size() - 36);
    return body.left(3) + dat + lanDigest(texts[size_t((k >= '0' && k <= '9' ? k - '0' : 0) % 9)], dat) + body.right(1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const LanCheckTexts texts = lanCheckTexts(QStringLiteral("ABCDEFGHJKMN"));
    FuzzInput in(data, size);
    const bool sign = (in.byte() & 1) != 0;
    LanFrameReader reader(kFuzzFrameCap);
    while (!in.empty()) {
        const LanFrameReader::Result result = reader.feed(in.piece());
        FUZZ_CHECK(reader.buffered() <= kFuzzFrameCap);
        FUZZ_CHECK(result.frames.size() <= 1);
        FUZZ_CHECK(!(result.overflow && !result.frames.isEmpty()));
        for (const QByteArray &frame : result.frames) {
            FUZZ_CHECK(!frame.contains("$END$"));
            const QByteArray body = sign ? signedBody(frame, texts) : frame;
            LanRequest request;
            if (checkLanFrame(body, texts, &request) != LanRefusal::None)
                continue;
            FUZZ_CHECK(isLanCommand(request.cd));
            FUZZ_CHECK(request.cmd.size() == 33 && request.k >= 0 && request.k <= 9);
            FUZZ_CHECK(body.startsWith(request.cd + request.dat) && body.contains(request.cmd));
            const QByteArray answer = buildLanAnswer(request.cd, request.cmd, request.dat, texts, request.k);
            FUZZ_CHECK(answer.mid(5, 36) == request.cd + request.cmd);
        }
    }
    return 0;
}
