// TCF_Global_Form7: its description, the Enter rule and the provider-flag services.
#include "forms/global_form.h"

namespace r08::forms {

using namespace ui;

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

  Control tool_bar_panel;
  tool_bar_panel.name = "Panel_ToolBar";
  tool_bar_panel.kind = ControlKind::Panel;
  tool_bar_panel.align = Align::Top;
  tool_bar_panel.height = 37;
  tool_bar_panel.color = kWhite;

  Control bevel;
  bevel.name = "Bevel_Panel";
  bevel.kind = ControlKind::Bevel;
  bevel.align = Align::Bottom;
  bevel.height = 3;
  bevel.properties["Shape"] = "BottomLine";

  Control top_margin;
  top_margin.name = "Panel_TopToolBar";
  top_margin.kind = ControlKind::Panel;
  top_margin.align = Align::Top;
  top_margin.height = 5;
  top_margin.color = kWhite;

  Control tool_bar;
  tool_bar.name = "ToolBar1";
  tool_bar.kind = ControlKind::ToolBar;
  tool_bar.align = Align::Top;  // under the 5-pixel margin: at top 5
  tool_bar.top = 5;
  tool_bar.width = 615;
  tool_bar.height = 30;
  tool_bar.color = kWhite;
  tool_bar.properties["ButtonWidth"] = "70";
  tool_bar.properties["ButtonHeight"] = "26";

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

  tool_bar.children = {separator, separator_panel};
  tool_bar_panel.children = {bevel, top_margin, tool_bar};
  w.controls.push_back(tool_bar_panel);
  return w;
}

TCF_Global_Form7::TCF_Global_Form7() : TCF_Global_Form7(Description()) {}

TCF_Global_Form7::TCF_Global_Form7(Window description) : Form(std::move(description)) {
  Publish("FormKeyPress", [this](const Sender& s, EventArgs& a) { FormKeyPress(s, a.key_char); });
}

void TCF_Global_Form7::FormKeyPress(const Sender&, char16_t& Key) {
  if (Key != 13) return;
  FormView& v = View();
  std::string active = v.ActiveControl();
  const Control* c = active.empty() ? nullptr : description().Find(active);
  if (c && c->kind == ControlKind::Grid) {
    int selected = v.GridSelectedColumn(active);
    if (selected < v.GridFieldCount(active) - 1)
      v.SetGridSelectedColumn(active, selected + 1);
    else
      v.SetGridSelectedColumn(active, 0);
    return;  // the grid gets the Enter key too
  }
  Key = 0;
  SelectNext(true);
}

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

void TCF_Global_Form7::SetFlagField(db::DataSet& DataSet, const std::vector<std::string>& Field,
                                    db::ProviderFlags Flags) {
  for (const std::string& name : Field) {
    db::Field f = DataSet.FieldByName(name);
    f.set_provider_flags(Flags);
    f.set_required(false);
  }
}

}  // namespace r08::forms
