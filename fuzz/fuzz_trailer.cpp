// The end of a meet file as it comes from a folder, a removable drive or a cloud restore: the
// trailer with its enciphered records, the SQLite header whose length the checks trust, and the
// meet name it carries, which the restore takes only by the one rule of names, as it takes the
// name the file's settings hold.
#include "core/aes.h"
#include "meetdb/archives.h"
#include "meetdb/meetchecks.h"
#include "meetdb/meetdbfiles.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const aES aes;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // The whole input as a file's last bytes.
    if (const auto trailer = parseDbTrailer(aes, bytes)) {
        FUZZ_CHECK(trailer->key.size() <= 16);
    }
    // The same last 16 bytes at the end of a file of any length.
    FuzzInput in(data, size);
    const std::int64_t fileSize = in.int64();
    const QByteArray last16 = in.piece().left(16);
    if (const auto layout = trailerLayout(last16, fileSize)) {
        FUZZ_CHECK(layout->size <= fileSize);
        FUZZ_CHECK(layout->passwordAt >= 0 && layout->nameAt + layout->nameLength <= fileSize);
    }
    // A name a meet may have is a plain folder name of its own under GamesBackUp; a refused one
    // is told in a line of bounded length, whatever the file held.
    if (const auto trailer = parseDbTrailer(aes, bytes)) {
        const MeetName name = storedMeetName(trailer->gameName);
        if (name.usable())
            FUZZ_CHECK(archiveFolderName(name.name) == name.name);
        FUZZ_CHECK(gameNameProblem(trailer->gameName, gameNameFault(trailer->gameName)).size() <= 400);
    }
    // A name as a meet file's settings hold it, of any length: the meet goes on under it only
    // as it stands, a plain folder name of its own, and a refusal is told in a bounded line.
    const QString held = in.text();
    const MeetName meet = heldMeetName(held);
    if (meet.usable()) {
        FUZZ_CHECK(meet.name == held && storedMeetName(held).name == held);
        FUZZ_CHECK(archiveFolderName(held) == held);
    }
    FUZZ_CHECK(gameNameProblem(held, meet.fault).size() <= 400);
    // The header of the database in front of the trailer.
    const qint64 length = sqliteDatabaseLength(bytes);
    FUZZ_CHECK(length >= 0);

    // What a save writes is read back as it was written.
    DbTrailer written;
    written.password = in.text().left(14);
    written.key = in.text().left(16).trimmed();
    written.gameName = in.text().left(20).trimmed();
    written.gameCode = in.text().left(8).trimmed();
    const QByteArray built = buildDbTrailer(aes, written);
    if (!built.isEmpty() && !written.gameName.contains(QLatin1String("||"))
        && !written.gameCode.contains(QLatin1String("||"))) {
        const auto back = parseDbTrailer(aes, in.rest() + built);
        FUZZ_CHECK(back.has_value());
        FUZZ_CHECK(back->key == written.key);
        const MeetName name = storedMeetName(back->gameName);
        if (name.usable())
            FUZZ_CHECK(archiveFolderName(name.name) == name.name);
    }
    return 0;
}
