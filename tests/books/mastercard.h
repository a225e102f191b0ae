// The athlete card design the master meet database starts with: its "Card" rows as the data
// files of the master hold them, for the tests that read or print the shipped card.
#pragma once
#include "support/fixturemeet.h"
#include "support/sourcetree.h"

#include <QStringList>

// Adds the master's "Card" rows to the meet, in the files' order.
inline void addMasterCardRows(FixtureMeet &meet)
{
    for (const QString &line : readTestFile(sourceTreePath(QStringLiteral("tools/masterdb/data/reference/tb_sys.tsv")))
                                   .split(QLatin1Char('\n'))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() == 3 && f.at(0) == QStringLiteral("Card"))
            meet.exec({QStringLiteral("INSERT INTO tb_sys (Type, Name, vval) VALUES ('Card', '%1', '%2')").arg(f.at(1), f.at(2))});
    }
}
