// Builders for the pieces of window descriptions that several windows share: a control at a
// place, and the white tool-bar strip at the top of the suite's windows.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/description.h"

namespace r08::ui {

// A control of the kind at a place in 96-dpi pixels; a tab order of 0 or more makes it a tab
// stop in that order, -1 leaves it out of the tab order.
Control PlacedControl(const std::string& name, ControlKind kind, int left, int top, int width, int height,
                      int tab_order = -1);

// The strip: a white panel "Panel_ToolBar" 37 pixels high aligned at the top, holding a bottom
// line "Bevel_Panel", a 5-pixel white margin "Panel_TopToolBar" and, under it, the white tool bar
// of the given name with 70 x 26 buttons and the buttons given. The tool bar is the panel's last
// child.
Control ToolBarStrip(const std::string& bar_name, int width, std::vector<Control> buttons);

}  // namespace r08::ui
