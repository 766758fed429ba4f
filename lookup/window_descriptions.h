// The window descriptions of the two search dialogs: controls, positions at 96 dpi, fonts,
// menus with their shortcuts and the handler bound to each event, as their Win32 views build them.
#pragma once

#include "platform/ui/description.h"

namespace r08::lookup {

// TF_PesquisaGlobal7Report: 526 x 380, tool bar, search panel with the state boxes, the grid with
// its tick column, the selection bar at the bottom.
ui::Window PesquisaGlobal7ReportDescription();
// TF_PesquisaGlobal7: 506 x 360, tool bar, search panel, the grid.
ui::Window PesquisaGlobal7Description();

// The description for a client area of another size (96 dpi): the aligned panels and the grid
// follow the window (ui::Layout), a control whose property "Anchors" is "Right" keeps its
// distance to its parent's right edge (the letter-case buttons).
ui::Window Resized(ui::Window w, int client_width, int client_height);

}  // namespace r08::lookup
