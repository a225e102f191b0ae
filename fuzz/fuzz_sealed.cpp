// Sealed texts and the hex codecs: the sealed master path in the settings file and the other
// hex-coded texts the program reads back from files it does not control alone.
#include "core/sealed.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzInput in(data, size);
    const QString text = in.text();

    if (const auto plain = UnsealStr(text))
        FUZZ_CHECK(UnsealStr(SealStr(*plain)) == *plain);
    (void)HexX80DecodeA(text);
    if (const auto decoded = HexX80Decode(text))
        FUZZ_CHECK(HexX80EncodeB(*decoded) == text);

    // Every text seals and unseals to itself.
    const QString other = in.text();
    if (!other.isEmpty())
        FUZZ_CHECK(UnsealStr(SealStr(other)) == other);
    FUZZ_CHECK(HexX80Decode(HexX80EncodeB(other)) == other);

    const QByteArray raw = in.rest();
    FUZZ_CHECK(toUtf16Le(fromUtf16Le(raw)) == raw.left(raw.size() & ~qsizetype(1)));
    return 0;
}
