// The search dialogs' window descriptions.
#include "lookup/window_descriptions.h"

#include <string>
#include <utility>

#include "platform/ui/control_builders.h"

namespace r08::lookup {

using namespace ui;

namespace {

Control ToolBarButton(const std::string& name, int left, const std::string& caption, const std::string& glyph,
                      const std::string& on_click) {
  Control b = PlacedControl(name, ControlKind::SpeedButton, left, 0, 70, 26);
  b.flat = true;
  b.caption = caption;
  if (!glyph.empty()) b.properties["Glyph"] = glyph;
  b.font = Font{"MS Sans Serif", -11, true, kNavy, Font::Charset::Default};
  b.properties["Layout"] = "GlyphTop";
  if (!on_click.empty()) b.events["OnClick"] = on_click;
  // It shows the dialog's button of its name (SearchWindow::BindFields).
  b.visible_field = name + ".Visible";
  b.enabled_field = name + ".Enabled";
  return b;
}

// The white strip at the top with OK, Cancela, a divider and Localizar (and, in the
// single-selection window, the hidden Tabela).
Control ToolBarPanel(const std::string& bar_name, int width, bool tabela) {
  Control divider = PlacedControl("ToolButton2", ControlKind::ToolButton, 140, 0, 8, 26);
  divider.properties["Style"] = "Divider";
  Control line = PlacedControl("Panel2", ControlKind::Panel, 148, 0, 1, 26);
  line.color = kWhite;
  Control localiza = ToolBarButton("B_Localiza", 149, "&Localizar", "Find", "B_LocalizaClick");
  localiza.hint = "Localiza um registro";
  localiza.enabled = false;
  std::vector<Control> buttons = {ToolBarButton("B_OK", 0, "&OK", "Ok", "B_OKClick"),
                                  ToolBarButton("B_Cancela", 70, "&Cancela", "Cancel", "B_CancelaClick"), divider, line,
                                  localiza};
  if (tabela) {
    Control b = ToolBarButton("B_Tabela", 219, "&Tabela", "", "");
    b.visible = false;
    buttons.push_back(b);
  }
  Control panel = ToolBarStrip(bar_name, width, std::move(buttons));
  // A small glyph, so that the caption still has its line under it in a 26-pixel button.
  panel.children.back().properties["GlyphSize"] = "12";
  return panel;
}

// The search row: column chooser, operators, the word; every key goes to the dialog's key rules.
// Each shows the dialog's member of its own name (SearchWindow::BindFields).
std::vector<Control> SearchRow() {
  Control chooser = PlacedControl("ComboBox1", ControlKind::ComboBox, 8, 8, 145, 21, 0);
  chooser.field = "ComboBox1";
  chooser.events["OnChange"] = "ComboBox1Change";
  Control operators = PlacedControl("ComboBox2", ControlKind::ComboBox, 157, 8, 81, 21, 1);
  operators.items = {"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
  operators.field = "ComboBox2";
  operators.events["OnChange"] = "ComboBox2Change";
  Control word = PlacedControl("Word_Search", ControlKind::Edit, 242, 8, 196, 21, 2);
  word.popup_menu = "PopupMenu2";
  word.field = "Word_Search";
  word.events["OnChange"] = "Word_SearchChange";
  return {chooser, operators, word};
}

Control Radio(const std::string& name, int left, int top, int width, const std::string& caption, int tab) {
  Control r = PlacedControl(name, ControlKind::RadioButton, left, top, width, 15, tab);
  r.caption = caption;
  r.field = name;
  r.events["OnClick"] = "RadioClick";
  return r;
}

void AddMenus(Window& w) {
  w.menus.push_back({"PopupMenu1",
                     {{"Pesquisar1", "&Localizar", ParseShortCut("F3"), "Pesquisar1Click", "Pesquisar1.Enabled"},
                      {"N1", "-", std::nullopt, ""},
                      {"OK1", "OK", ParseShortCut("Enter"), "OK1Click"},
                      {"Cancela1", "Cancela", ParseShortCut("Esc"), "Cancela1Click"}}});
  w.menus.push_back({"PopupMenu2", {{"Localizar1", "Localizar", ParseShortCut("Enter"), "Localizar1Click"}}});
  w.popup_menu = "PopupMenu1";
}

Window BaseWindow(const std::string& class_name, int width, int height) {
  Window w;
  w.class_name = class_name;
  w.caption = "Pesquisa ";
  w.client_width = width;
  w.client_height = height;
  // The platform's sizeable frame: the grid follows the window, the bars keep their height.
  w.border = BorderStyle::Sizeable;
  w.position = Position::ScreenCenter;
  w.font = Font{"MS Sans Serif", -11, false, kBlack, Font::Charset::Default};
  w.events["OnShow"] = "FormShow";
  AddMenus(w);
  return w;
}

}  // namespace

Window PesquisaGlobal7ReportDescription() {
  Window w = BaseWindow("TF_PesquisaGlobal7Report", 526, 380);
  Control search = PlacedControl("Panel1", ControlKind::Panel, 0, 37, 526, 57);
  search.align = Align::Top;
  search.visible_field = "Panel1.Visible";
  search.children = SearchRow();
  Control state = PlacedControl("pnlAtivo", ControlKind::Panel, 8, 32, 230, 22);
  // Reading order: the search row, then Ativos and Inativos under it, then the case options at
  // the right (one stop, the arrows inside), then the grid.
  state.tab_order = 3;
  state.visible_field = "pnlAtivo.Visible";
  Control ativos = PlacedControl("chkAtivos", ControlKind::CheckBox, 0, 3, 60, 17, 3);
  ativos.caption = "Ativos";
  ativos.checked = true;
  ativos.field = "chkAtivos";
  ativos.events["OnClick"] = "chkAtivosClick";
  Control inativos = PlacedControl("chkInativos", ControlKind::CheckBox, 72, 3, 70, 17, 4);
  inativos.caption = "Inativos";
  inativos.field = "chkInativos";
  inativos.events["OnClick"] = "chkInativosClick";
  state.children = {ativos, inativos};
  search.children.push_back(state);
  Font radio_font{"Tahoma", -9, true, kBlack, Font::Charset::Default};
  Control upper = Radio("RadioMaiuscula", 446, 4, 78, "&Maiúsculas", 5);
  upper.checked = true;
  Control lower = Radio("RadioMinuscula", 446, 20, 78, "Mi&núsculas", 6);
  Control same = Radio("RadioIdentico", 446, 36, 78, "&Idêntico", 7);
  for (Control* r : {&upper, &lower, &same}) {
    r->font = radio_font;
    r->properties["Anchors"] = "Right";  // they stay at the panel's right edge
  }
  search.children.insert(search.children.end(), {upper, lower, same});

  Control bar = PlacedControl("pnlMultiplasSelecao", ControlKind::Panel, 0, 355, 526, 25);
  bar.align = Align::Bottom;
  bar.visible_field = "pnlMultiplasSelecao.Visible";
  // Glyph buttons without a caption; the hint names what each does.
  auto selection = [](const char* name, int left, const char* glyph, const char* hint, const char* handler) {
    Control b = PlacedControl(name, ControlKind::SpeedButton, left, 1, 25, 23);
    b.flat = true;
    b.properties["Glyph"] = glyph;
    b.hint = hint;
    b.events["OnClick"] = handler;
    return b;
  };
  bar.children = {selection("b_SelecionarTodos", 4, "SelectAll", "Selecionar Todos", "b_SelecionarTodosClick"),
                  selection("b_DesmarcarTodos", 30, "SelectNone", "Desmarcar Todos", "b_DesmarcarTodosClick"),
                  selection("b_InverterSelecao", 56, "InvertSelection", "Inverter Seleção", "b_InverterSelecaoClick")};

  Control grid = PlacedControl("cxGrid1", ControlKind::Grid, 0, 94, 526, 261, 8);
  grid.align = Align::Client;
  grid.color = Color::Sys(Color::System::Window);
  grid.properties["CheckColumn"] = "grdColunSelecionado";
  grid.events["OnDblClick"] = "cxGrid1DBTableView1DblClick";

  w.controls = {ToolBarPanel("ToolBar1", 526, false), search, bar, grid};
  return w;
}

Window PesquisaGlobal7Description() {
  Window w = BaseWindow("TF_PesquisaGlobal7", 506, 360);
  Control search = PlacedControl("Panel1", ControlKind::Panel, 0, 37, 506, 54);
  search.align = Align::Top;
  search.visible_field = "Panel1.Visible";
  search.children = SearchRow();
  search.children.push_back(Radio("RadioMaiuscula", 8, 34, 90, "&Maiúsculas", 3));
  search.children.back().checked = true;
  search.children.push_back(Radio("RadioMinuscula", 104, 34, 90, "Mi&núsculas", 4));
  search.children.push_back(Radio("RadioIdentico", 200, 34, 90, "&Idêntico", 5));
  Control grid = PlacedControl("DBGrid1", ControlKind::Grid, 0, 91, 506, 269, 6);
  grid.align = Align::Client;
  grid.color = Color::Sys(Color::System::Window);
  grid.popup_menu = "PopupMenu1";
  grid.events["OnDblClick"] = "DBGrid1DblClick";
  grid.events["OnTitleClick"] = "DBGrid1TitleClick";
  w.controls = {ToolBarPanel("ToolBar2", 506, true), search, grid};
  return w;
}

ui::Window Resized(ui::Window w, int client_width, int client_height) {
  const std::vector<Placement> before = Layout(w);
  w.client_width = client_width;
  w.client_height = client_height;
  const std::vector<Placement> after = Layout(w);
  auto width_of = [](const std::vector<Placement>& ps, const std::string& name) {
    for (const Placement& p : ps)
      if (p.name == name) return p.width;
    return 0;
  };
  // Controls anchored right keep their distance to their parent's right edge (the aligned
  // parents have been laid out again above; their width is all that moved).
  auto anchor = [&](auto& self, std::vector<Control>& controls, const Control* parent) -> void {
    for (Control& c : controls) {
      if (parent && c.align == Align::None && c.Property("Anchors") == "Right")
        c.left += width_of(after, parent->name) - width_of(before, parent->name);
      self(self, c.children, &c);
    }
  };
  anchor(anchor, w.controls, nullptr);
  return w;
}

}  // namespace r08::lookup
