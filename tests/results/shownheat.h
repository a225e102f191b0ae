// Shows a heat in the result entry window as the operator picks it: the kind, the event-round
// whose list text ends with the round's words, then the heat by its text ("2组", "综合").
#pragma once
#include "platform/ui/combopro.h"
#include "results/ui/frmcjlr.h"

#include <QString>

inline void showHeatInWindow(frmCJLR &w, const QString &kind, const QString &round, const QString &heat)
{
    auto choose = [](ComboPro *list, auto matches) {
        for (int i = 0; i < list->ListCount(); ++i)
            if (matches(list->List(i)))
                list->setListIndex(i);
    };
    choose(w.cpTF(), [&kind](const QString &text) { return text == kind; });
    choose(w.cpXM(), [&round](const QString &text) { return text.simplified().endsWith(round); });
    choose(w.cpXZ(), [&heat](const QString &text) { return text == heat; });
}
