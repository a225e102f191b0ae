/*
 * Wraps the makers of record sheets and timing cards as hooks that windows can call with a job.
 * Each call goes through runOnMeet, which finds the meet and bridge and keeps the window busy. The
 * outcome is told in a box only after that, when the cursor is normal again. Without a meet or a
 * program context the call ends silently.
 */
#include "books/ui/sheethooks.h"

#include "books/recordsheetwriter.h"
#include "books/timingcards.h"
#include "books/ui/hooktools.h"
#include "core/msgbox.h"
#include "results/sheetchooser.h"

#include <memory>

std::function<void(QWidget *parent, const RecordSheetsJob &job)> recordSheetsHook(const BooksWindowContext &books,
                                                                                 DataAccess *meet)
{
    // The hook keeps the tools between calls, so a bridge made for the first export serves the
    // later ones too.
    auto tools = std::make_shared<BooksHookTools>(books, meet);
    return [tools](QWidget *parent, const RecordSheetsJob &job) {
        RecordSheetsResult result = RecordSheetsResult::Failed;
        QString error;
        // The work may write to these locals by reference because runOnMeet finishes it before
        // returning.
        if (!runOnMeet(*tools, parent, [&](DocBridge &bridge, AppContext &ctx, DataAccess &da) {
                result = MakeRecordSheets(bridge, ctx, da, job, &error);
            }))
            return;
        // Two outcomes open a box; a failure that left no error text is not reported here.
        if (result == RecordSheetsResult::NoHeats)
            MsgBoxEx(QStringLiteral("没有可导出的成绩记录表！"), MsgInformation, QStringLiteral("提示"));
        else if (result == RecordSheetsResult::Failed && !error.isEmpty())
            MsgBoxEx(msgLines({QStringLiteral("成绩记录表导出失败！"), error}), MsgCritical, QStringLiteral("错误"));
    };
}

std::function<void(QWidget *parent, const QString &paper, const QString &target, int copies, bool longJumpWind, bool carry)>
heatWindowRecordSheetsHook(const BooksWindowContext &books, DataAccess *meet)
{
    auto sheets = recordSheetsHook(books, meet);
    return [sheets](QWidget *parent, const QString &paper, const QString &target, int copies, bool longJumpWind, bool carry) {
        // The job is filled by position, so a change in the order of RecordSheetsJob's members
        // must be followed here.
        sheets(parent, RecordSheetsJob{paper, target, copies, false, longJumpWind, carry});
    };
}

std::function<void(QWidget *parent, const TimingCardsJob &job)> timingCardsHook(const BooksWindowContext &books,
                                                                               DataAccess *meet)
{
    auto tools = std::make_shared<BooksHookTools>(books, meet);
    return [tools](QWidget *parent, const TimingCardsJob &job) {
        TimingCardsResult result = TimingCardsResult::Failed;
        QString error;
        if (!runOnMeet(*tools, parent, [&](DocBridge &bridge, AppContext &ctx, DataAccess &da) {
                result = MakeTimingCards(bridge, ctx, da, job.cardCode, job.unitText, job.roundKey, &error);
            }))
            return;
        // Checked apart from a failure: finding no cards is information for the user, not an
        // error.
        if (result == TimingCardsResult::NoCards)
            MsgBoxEx(QStringLiteral("没有可导出的径赛计时卡！"), MsgInformation, QStringLiteral("提示"));
        else if (result == TimingCardsResult::Failed && !error.isEmpty())
            MsgBoxEx(msgLines({QStringLiteral("计时卡导出失败！"), error}), MsgCritical, QStringLiteral("错误"));
    };
}
