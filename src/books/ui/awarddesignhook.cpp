/*
 * Builds the callback that hides the certificate designer's wiring from result entry: it opens the
 * designer on the meet, or shows the window again when there is none.
 */
#include "books/ui/awarddesignhook.h"

#include "books/ui/frmawarddesign.h"
#include "books/ui/hooktools.h"
#include "results/ui/frmcjlr.h"

#include <QPointer>
#include <memory>

std::function<void(frmCJLR &window)> certificateDesignerHook(const BooksWindowContext &books, DataAccess *meet)
{
    auto tools = std::make_shared<BooksHookTools>(books, meet);
    return [tools](frmCJLR &window) {
        DataAccess *da = tools->meet();
        if (!tools->books().ctx || !da) {
            window.show();
            return;
        }
        // The designer may outlive the window; the guarded pointer turns null then and the closing
        // callback does nothing.
        QPointer<frmCJLR> opener(&window);
        openAwardDesigner(tools->books(), *da, tools->bridge(), QStringLiteral("frmCJLR"),
                          [opener](bool handTime, bool chineseUnits) {
                              if (!opener)
                                  return;
                              opener->DipSJ = handTime;
                              opener->DipCh = chineseUnits;
                              opener->show();
                          });
    };
}
