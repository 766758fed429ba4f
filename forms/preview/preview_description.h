// The preview window's description (TCF_Preview7): the window settings, the tool bar with its
// page and zoom groups, the viewer, the status strip and PopupMenu1; beyond them the side
// panel's button (B_Painel), the side panel (PainelLateral) and the find bar (BarraLocalizar).
#pragma once

#include "platform/ui/description.h"

namespace r08::forms {

ui::Window PreviewDescription();

}  // namespace r08::forms
