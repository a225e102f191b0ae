/*
 * Gives the export hooks their meet and document bridge, and runs their work under a wait cursor;
 * meet and bridge are resolved at every call.
 */
#include "books/ui/hooktools.h"

#include "documents/ui/bridgeui.h"
#include "platform/ui/formui.h"

#include <QGuiApplication>
#include <QWidget>

BooksHookTools::BooksHookTools(const BooksWindowContext &books, DataAccess *meet) : m_books(books), m_meet(meet) {}

BooksHookTools::~BooksHookTools() = default;

DataAccess *BooksHookTools::meet() const
{
    return m_meet ? m_meet : m_books.meetData();
}

DocBridge &BooksHookTools::bridge()
{
    // Without a bridge in the books' context, ctx is dereferenced below, so callers check
    // books().ctx first, as runOnMeet does.
    if (m_books.bridge)
        return *m_books.bridge;
    if (!m_ownBridge)
        m_ownBridge = std::make_unique<ProgramDocBridge>(*m_books.ctx);
    return m_ownBridge->bridge();
}

void runBusyOver(QWidget *parent, const std::function<void()> &work)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    {
        // The inner block ends before the cursor is restored, so the parent is released first.
        const DisabledWhileBusy busy(parent);
        work();
    }
    QGuiApplication::restoreOverrideCursor();
}

bool runOnMeet(BooksHookTools &tools, QWidget *parent,
               const std::function<void(DocBridge &bridge, AppContext &ctx, DataAccess &da)> &work)
{
    DataAccess *da = tools.meet();
    if (!tools.books().ctx || !da)
        return false;
    runBusyOver(parent, [&] { work(tools.bridge(), *tools.books().ctx, *da); });
    return true;
}
