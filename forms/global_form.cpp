// TCF_Global_Form7: its description, the Enter rule and the provider-flag services.
#include "forms/global_form.h"

namespace r08::forms {

using namespace ui;

// Builds the form's description: a 615×335 window whose only control is the tool bar strip,
// holding a 4-pixel separator button followed by a 1-pixel white panel.
Window TCF_Global_Form7::Description() {
  Window w;
  w.class_name = "TCF_Global_Form7";
  w.caption = "<Inserir um Título>";
  w.border = BorderStyle::Single;
  w.client_width = 615;
  w.client_height = 335;
  w.color = Color::Sys(Color::System::ButtonFace);
  w.font = Font{"MS Sans Serif", -11, false, kBlack, Font::Charset::Default};
  w.key_preview = true;
  w.position = Position::ScreenCenter;
  w.events["OnKeyPress"] = "FormKeyPress";

  Control tool_bar_panel = ToolBarStrip("ToolBar1", 615);

  Control separator;
  separator.name = "Template_Separator1";
  separator.kind = ControlKind::ToolButton;
  separator.width = 4;
  separator.height = 26;
  separator.caption = "Template_Separator1";
  separator.properties["Style"] = "Separator";

  Control separator_panel;
  separator_panel.name = "Panel_Separator_1";
  separator_panel.kind = ControlKind::Panel;
  separator_panel.left = 4;
  separator_panel.width = 1;
  separator_panel.height = 26;
  separator_panel.color = kWhite;

  // Relies on ToolBarStrip putting the bar last among the panel's children; the reference stays
  // valid because nothing is added to that vector before push_back copies the panel.
  Control& tool_bar = tool_bar_panel.children.back();  // ToolBar1
  tool_bar.children = {separator, separator_panel};
  w.controls.push_back(tool_bar_panel);
  return w;
}

// The panel's children are listed in the order bevel, margin, bar, so the bar ends up last.
Control TCF_Global_Form7::ToolBarStrip(const std::string& bar_name, int width) {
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
  panel.children = {bevel, margin, bar};
  return panel;
}

TCF_Global_Form7::TCF_Global_Form7() : TCF_Global_Form7(Description()) {}

TCF_Global_Form7::TCF_Global_Form7(Window description) : Form(std::move(description)) {
  Publish("FormKeyPress", [this](const Sender& s, EventArgs& a) { FormKeyPress(s, a.key_char); });
}

// Only Enter (13) is handled; every other key passes through untouched.
void TCF_Global_Form7::FormKeyPress(const Sender&, char16_t& Key) {
  if (Key != 13) return;
  FormView& v = View();
  std::string active = v.ActiveControl();
  // An empty active name, or one missing from the description, leaves c null, and the key is
  // treated as outside a grid.
  const Control* c = active.empty() ? nullptr : description().Find(active);
  if (c && c->kind == ControlKind::Grid) {
    int selected = v.GridSelectedColumn(active);
    // Moves to the next column and wraps: with 4 fields, column 2 goes to 3 and column 3 goes back
    // to 0.
    if (selected < v.GridFieldCount(active) - 1)
      v.SetGridSelectedColumn(active, selected + 1);
    else
      v.SetGridSelectedColumn(active, 0);
    return;  // the grid gets the Enter key too
  }
  // Zeroing Key keeps the Enter character from reaching the control before SelectNext(true) moves
  // the focus.
  Key = 0;
  SelectNext(true);
}

// Fields named in Keys get exactly update, where and key, replacing any other flags. Every other
// field loses only pfInWhere and keeps the rest. An empty Keys changes nothing.
void TCF_Global_Form7::SetFlagKey(db::DataSet& DataSet, const std::vector<std::string>& Keys) {
  if (Keys.empty()) return;
  for (int i = 0; i < DataSet.FieldCount(); ++i) {
    db::Field f = DataSet.Fields(i);
    bool key = false;
    for (const std::string& k : Keys) key = key || k == f.name();
    if (key)
      f.set_provider_flags(db::pfInUpdate | db::pfInWhere | db::pfInKey);
    else
      f.set_provider_flags(f.provider_flags() & ~static_cast<db::ProviderFlags>(db::pfInWhere));
  }
}

// Each named field's flags are replaced by Flags, not merged, and its required mark is cleared.
void TCF_Global_Form7::SetFlagField(db::DataSet& DataSet, const std::vector<std::string>& Field,
                                    db::ProviderFlags Flags) {
  for (const std::string& name : Field) {
    db::Field f = DataSet.FieldByName(name);
    f.set_provider_flags(Flags);
    f.set_required(false);
  }
}

}  // namespace r08::forms
