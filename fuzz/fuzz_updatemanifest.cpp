// The update service's manifest: the only text that decides which downloaded files may be
// installed. No fuzzed text carries a valid signature, so the body's reader is driven directly
// as well; whatever it takes has sane sizes and digests, and the signed reader takes nothing.
#include "services/updatemanifest.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString error;
    FUZZ_CHECK(!readSignedManifest(text, builtInUpdateKey(), &error));
    FUZZ_CHECK(!error.isEmpty());
    const std::optional<UpdateManifest> manifest = parseManifestBody(text, &error);
    if (manifest) {
        FUZZ_CHECK(manifest->issued.isValid());
        FUZZ_CHECK(manifest->files.size() <= UpdateManifestMaxFiles);
        // A folder kept is one plain name inside the program folder.
        for (const QString &folder : manifest->folders)
            FUZZ_CHECK(!folder.isEmpty() && folder != QStringLiteral("..") && !folder.contains(QLatin1Char('/'))
                       && !folder.contains(QLatin1Char('\\')));
        for (const UpdateManifestFile &file : manifest->files) {
            FUZZ_CHECK(file.sha256.size() == 32);
            FUZZ_CHECK(file.downloadBytes >= 0 && file.downloadBytes <= UpdateFileMaxBytes);
            FUZZ_CHECK(file.installedBytes >= 0 && file.installedBytes <= UpdateFileMaxBytes);
            FUZZ_CHECK(!file.name.isEmpty() && file.time.isValid());
        }
        // What was read is written back the same way.
        FUZZ_CHECK(parseManifestBody(manifestBody(*manifest)).has_value());
    }
    return 0;
}
