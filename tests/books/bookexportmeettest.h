// The small result-entry meet (tests/results/resultentrymeet.h) as the books' exports see it:
// a program folder in the meet's temporary folder with its cache and export folders, the meet's
// name, and a bridge whose converter copies the markup to the target (what was written can be
// read back) and records what it opened.
#pragma once
#include "core/appcontext.h"
#include "support/copyingconverter.h"
#include "results/resultentrymeettest.h"

#include <QDir>
#include <memory>

class BookExportMeetTest : public ResultEntryMeetTest {
protected:
    void SetUp() override
    {
        ResultEntryMeetTest::SetUp();
        ctx.setAppPath(meet.folder());
        ctx.CachePath = meet.folder() + QStringLiteral("/cache/");
        QDir().mkpath(ctx.CachePath);
        QDir().mkpath(ctx.OutPath);
        ctx.CurGameName = QStringLiteral("某某区中学生田径运动会");
        converter = std::make_unique<CopyingBridge>(ctx, meet.folder() + QStringLiteral("/conv.sh"));
    }

    AppContext ctx;
    std::unique_ptr<CopyingBridge> converter;
};
