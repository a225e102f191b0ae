// What a hook of the books works with: the meet it reads (the one it was given, else the open
// meet) and the document bridge (the books' own, else the program's, made on the first export
// and kept as long as the hook lives, so that its deferred messages are shown after the call).
#pragma once
#include "books/ui/bookswindows.h"

#include <functional>
#include <memory>

class DataAccess;
class DocBridge;
class ProgramDocBridge;
class QWidget;
struct AppContext;

class BooksHookTools {
public:
    BooksHookTools(const BooksWindowContext &books, DataAccess *meet);
    ~BooksHookTools();

    const BooksWindowContext &books() const { return m_books; }
    // The meet; null when none is open.
    DataAccess *meet() const;
    DocBridge &bridge();

private:
    BooksWindowContext m_books;
    DataAccess *m_meet = nullptr;
    std::unique_ptr<ProgramDocBridge> m_ownBridge;
};

// Runs work with the busy pointer, the window that asked (parent) disabled meanwhile; its
// focus goes back where it was.
void runBusyOver(QWidget *parent, const std::function<void()> &work);
// Runs work busy over parent on the hook's meet, bridge and program; false (and nothing run)
// when no meet is open.
bool runOnMeet(BooksHookTools &tools, QWidget *parent,
               const std::function<void(DocBridge &bridge, AppContext &ctx, DataAccess &da)> &work);
