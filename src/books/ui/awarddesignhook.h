// Result entry's certificate designer as the books serve it: the hook the shell puts into the
// result windows' context (ResultsWindowContext::certificateDesigner). Result entry has hidden
// itself; the designer opens with the tag "frmCJLR" and, when it closes, hands its two result
// formats to result entry (DipSJ, DipCh) and shows it again.
#pragma once
#include <functional>

class DataAccess;
class frmCJLR;
struct BooksWindowContext;

// meet: the meet designed (null: the open meet of the books' context); without a meet result
// entry is simply shown again.
std::function<void(frmCJLR &window)> certificateDesignerHook(const BooksWindowContext &books, DataAccess *meet = nullptr);
