// The sample meet the program folder starts with, built as a plain database from the sample's
// text tables beside the sources, for tests that read a whole meet. Header-only: a test binary
// that includes it links the master generator (masterdbgen), as tools/masterdb/CMakeLists.txt
// and tools/converter/CMakeLists.txt do for the entries' and the books' tests.
#pragma once
#include "masterdbgenerator.h"
#include "support/sourcetree.h"

// Builds the sample meet's database at path; false with the reason.
inline bool buildSampleMeetDatabase(const QString &path, QString *error)
{
    masterdb::BuildOptions options;
    options.dataDir = sourceTreePath(QStringLiteral("tools/masterdb/data"));
    options.softVersion = QStringLiteral(MEET_SOFT_VERSION);
    return masterdb::buildMeetDatabase(path, QStringLiteral("pw"), options, error);
}
