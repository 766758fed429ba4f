// Shared builders of window descriptions.
#include "platform/ui/control_builders.h"

#include <utility>

namespace r08::ui {

Control PlacedControl(const std::string& name, ControlKind kind, int left, int top, int width, int height,
                      int tab_order) {
  Control c;
  c.name = name;
  c.kind = kind;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.tab_order = tab_order;
  // The tab-stop flag follows the tab order, so any order of 0 or more makes a tab stop and the
  // default -1 makes none; TabSequence lists a control only when both agree.
  c.tab_stop = tab_order >= 0;
  return c;
}

Control ToolBarStrip(const std::string& bar_name, int width, std::vector<Control> buttons) {
  Control panel = PlacedControl("Panel_ToolBar", ControlKind::Panel, 0, 0, width, 37);
  panel.align = Align::Top;
  panel.color = kWhite;
  Control bevel = PlacedControl("Bevel_Panel", ControlKind::Bevel, 0, 0, width, 3);
  bevel.align = Align::Bottom;
  bevel.properties["Shape"] = "BottomLine";
  Control margin = PlacedControl("Panel_TopToolBar", ControlKind::Panel, 0, 0, width, 5);
  margin.align = Align::Top;
  margin.color = kWhite;
  Control bar = PlacedControl(bar_name, ControlKind::ToolBar, 0, 5, width, 30);
  bar.align = Align::Top;  // under the 5-pixel margin: at top 5
  bar.color = kWhite;
  bar.properties["ButtonWidth"] = "70";
  bar.properties["ButtonHeight"] = "26";
  // The buttons become the bar's children, and Layout flows the visible, unaligned ones side by
  // side from the left.
  bar.children = std::move(buttons);
  // The child order feeds Layout's passes: the Top pass sets the margin at 0..5 and then the bar
  // at 5..35, although the bevel is listed first, and the later Bottom pass puts the bevel at 37 -
  // 3 = 34.
  panel.children = {std::move(bevel), std::move(margin), std::move(bar)};
  return panel;
}

}  // namespace r08::ui
