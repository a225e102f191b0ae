/*
 * Ticks the book's chapters with one update, then checks and stores the roster and heat layouts
 * and the paper, stopping at the first step that fails.
 */
#include "orderbookgrowth.h"

#include "books/orderbook.h"
#include "core/failwith.h"

namespace largemeet {

bool growOrderBook(GrowthContext &g, QString *error)
{
    const std::optional<QList<BookChapter>> chapters = readChapterList(g.da, error);
    if (!chapters)
        return false;
    // An UPDATE that matches no rows still succeeds, so an empty list has to be turned into an
    // error here.
    if (chapters->isEmpty())
        return failWith(error, QStringLiteral("the meet has no order book chapters"));
    // The growth runs in one transaction of its own: a plain statement, not the list's batch.
    if (!growthRun(g.da, QStringLiteral("UPDATE tb_book SET chSel = 1 WHERE bID = 1"), {}, error))
        return false;
    for (const QString &name : {RosterChapterName, HeatChapterName})
        if (!CheckChapterLayout(g.da, name, error))
            return false;
    const RosterLayout roster{0, false};
    const BookHeatLayout heats{true, true, true, false, false};
    // The paper is written only once both layouts are stored; first() needs a non-empty paper
    // list.
    return storeChapterLayout(g.da, RosterChapterName, roster.code(), roster.description(), error)
           && storeChapterLayout(g.da, HeatChapterName, heats.code(), heats.description(), error)
           && storeBookPaper(g.da, bookPaperItems().first().item, error);
}

} // namespace largemeet
