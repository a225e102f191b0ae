// The session marker beside the master and the master's last bytes it copies: a marker left by
// a crash, or put there by someone else, names the working copy the next start resumes.
#include "meetdb/meetdbfiles.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // Nothing but a plain name may come out: it becomes a path in the Temp folder.
    const QString name = markerWorkName(bytes);
    FUZZ_CHECK(name.size() <= 16);
    for (const QChar c : name)
        FUZZ_CHECK(c.unicode() < 128 && c.isLetterOrNumber());

    const QByteArray copy = markerMasterCopy(bytes);
    FUZZ_CHECK(copy.size() == MarkerCopySize);

    // A marker the program writes gives back its name.
    const QByteArray marker = buildSessionMarker(bytes, name);
    FUZZ_CHECK(marker.size() == SessionMarkerSize);
    FUZZ_CHECK(markerWorkName(marker) == name);
    return 0;
}
