/*
 * Registers the books' windows and the rules document action, and answers two questions for them:
 * the time and the open meet. Each registration stores a factory that runs when the entry is
 * requested, so nothing is built here.
 */
#include "books/ui/bookswindows.h"

#include "books/ui/frmathcardold.h"
#include "books/ui/frmaward.h"
#include "books/ui/frmbook.h"
#include "books/ui/frmfsj.h"
#include "books/ui/frminfo.h"
#include "books/ui/frmobook.h"
#include "books/ui/frmworker.h"
#include "books/ui/frmworkrest.h"
#include "books/ui/makerulesdoc.h"
#include "core/appcontext.h"
#include "meetdb/meetdb.h"
#include "platform/workwindows.h"

QDateTime BooksWindowContext::currentTime() const
{
    // An empty clock function would throw when called, hence the test.
    return now ? now() : QDateTime::currentDateTime();
}

DataAccess *BooksWindowContext::meetData() const
{
    // Looked up at each call, so callers see a meet opened or closed since registration.
    return ctx && ctx->TheMeetDb ? &ctx->TheMeetDb->data() : nullptr;
}

void registerBooksWindows(WorkWindows &windows, const BooksWindowContext &context)
{
    // One line per window; each window's factory lives beside the window.
    Q_UNUSED(windows);
    Q_UNUSED(context);
    // The context is captured by copy, so the factories do not depend on the caller's object; what
    // its pointers refer to must still outlive them.
    windows.registerWindow(Win::frmWorker, [context](const WindowRequest &) { return newFrmWorker(context); });
    windows.registerWindow(Win::frmAthCardOld, [context](const WindowRequest &) { return newFrmAthCardOld(context); });
    windows.registerWindow(Win::frmWorkRest, [context](const WindowRequest &r) { return newFrmWorkRest(context, r); });
    windows.registerAction(Win::MakeRulesDoc, makeRulesDocAction(context));
    windows.registerWindow(Win::frmoBook, [context](const WindowRequest &) { return newFrmoBook(context); });
    windows.registerWindow(Win::frmFSJ, [context](const WindowRequest &) { return newFrmFSJ(context); });
    windows.registerWindow(Win::frmBook, [context](const WindowRequest &) { return newFrmBook(context); });
    // The results book fills its statistics from the engine itself, so the window's request
    // value InfoForBook is not read.
    windows.registerWindow(Win::frmInfo, [context](const WindowRequest &) { return newFrmInfo(context); });
    windows.registerWindow(Win::frmAward, [context](const WindowRequest &) { return newFrmAward(context); });
}
