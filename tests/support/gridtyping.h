// Typing into a grid cell as the user does: open the cell's editor (unless it is already open
// there), type, and leave it with Enter.
#pragma once
#include "platform/ui/gridview.h"

#include <QString>

// False when the cell opened no editor or the edit was refused; a refused edit is dropped, so
// the grid is left without an open editor either way.
inline bool typeIntoCell(GridView &grid, int row, int col, const QString &text)
{
    if (!grid.isEditing() || grid.editRow() != row || grid.editCol() != col) {
        grid.finishEdit(false);
        if (!grid.startEdit(row, col))
            return false;
    }
    grid.setEditText(text);
    const bool ok = grid.finishEdit(true);
    if (!ok)
        grid.finishEdit(false);
    return ok;
}
