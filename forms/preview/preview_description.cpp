// The preview window's description: its settings, controls and context menu, as data.
#include "forms/preview/preview_description.h"

#include "forms/preview/cf_preview7.h"
#include "platform/ui/control_builders.h"

namespace r08::forms {

using namespace ui;

namespace {

// Builds one page-navigation button: a flat 25×25 speed button at the given left and a fixed top
// of 20, which puts it below the group caption that GroupLabel places at top 3. The click is
// recorded as a handler name string, so renaming a handler means changing the string passed here.
Control PageButton(const char* name, int left, const char* glyph, const char* hint, const char* on_click) {
  Control b = PlacedControl(name, ControlKind::SpeedButton, left, 20, 25, 25);
  b.flat = true;
  b.properties["Glyph"] = glyph;
  b.hint = hint;
  b.font = Font{"MS Sans Serif", -11, true, kNavy};
  b.events["OnClick"] = on_click;
  return b;
}

// Unlike PageButton, it takes no position. Every tool-bar button starts at 0,0, 65 wide and 50
// high, with the glyph drawn above the caption. The order of the push_back calls on the bar sets
// the button order.
Control ToolBarButton(const char* name, const char* caption, const char* glyph, const char* hint,
                      const char* on_click) {
  Control b = PlacedControl(name, ControlKind::SpeedButton, 0, 0, 65, 50);
  b.flat = true;
  b.properties["Glyph"] = glyph;
  b.caption = caption;
  b.hint = hint;
  b.font = Font{"MS Sans Serif", -11, true, kNavy};
  b.properties["Layout"] = "GlyphTop";
  b.events["OnClick"] = on_click;
  return b;
}

// Width and height are 0, and the font is not bold, unlike the buttons below it. Top 3 leaves room
// for the row of buttons and edits at top 20.
Control GroupLabel(const char* name, const char* caption, int left) {
  Control l = PlacedControl(name, ControlKind::Label, left, 3, 0, 0);
  l.caption = caption;
  l.font = Font{"MS Sans Serif", -11, false, kNavy};
  return l;
}

}  // namespace

// Builds the whole window as a value. Each Control is copied into its parent's list when pushed,
// so every setting on a control must be made before its push_back. The parent must also be pushed
// after its children, as Panel2 and Panel3 are into Panel4, and Panel4 into the bar.
Window PreviewDescription() {
  Window w;
  w.class_name = "TCF_Preview7";
  w.caption = TCF_Preview7::kCaption;
  w.client_width = 941;
  w.client_height = 658;
  w.border = BorderStyle::Sizeable;
  w.position = Position::ScreenCenter;
  // The 941×658 client size is what the fixed sizes below add up to. The tool bar is 55 high, the
  // viewer and side panel 588, and the status strip 15: 55 + 588 = 643, and 643 + 15 = 658.
  w.maximized = true;
  w.font = Font{"MS Sans Serif", -11, false, kBlack};
  w.color = Color::Sys(Color::System::ButtonFace);
  // This must equal the name given to the first menu built at the end of the function.
  w.popup_menu = "PopupMenu1";
  w.events["OnShow"] = "FormShow";

  // The bar is 55 high, 5 more than its 50-high buttons. The find bar, side panel and viewer are
  // all placed at top 55, just under it.
  Control bar = PlacedControl("ToolBar1", ControlKind::ToolBar, 0, 0, 941, 55);
  bar.align = Align::Top;
  bar.properties["ButtonWidth"] = "87";
  bar.properties["ButtonHeight"] = "50";
  bar.children.push_back(ToolBarButton("B_Sair", "&Sair", "Exit", "Fechar a janela", "B_SairClick"));
  bar.children.push_back(ToolBarButton("B_Imprime", "&Imprime", "Print", "Imprimir o relatório", "B_ImprimeClick"));
  // Beyond the original window, docked with the other commands before the groups: saving as PDF
  // and the side panel.
  bar.children.push_back(
      ToolBarButton("B_SalvarPdf", "Salvar P&DF", "SavePdf", "Salvar o relatório em PDF (Ctrl+S)", "B_SalvarPdfClick"));
  bar.children.push_back(ToolBarButton("B_Painel", "&Painel", "Preview",
                                       "Sumário e miniaturas das páginas (F6: ir ao painel)", "B_PainelClick"));
  // An 8-wide divider between the command buttons (Sair, Imprime, Salvar PDF, Painel) and the
  // group panels.
  Control divider = PlacedControl("ToolButton7", ControlKind::ToolButton, 0, 0, 8, 50);
  divider.properties["Style"] = "Divider";
  bar.children.push_back(divider);

  // Panel4 holds the two groups side by side: Panel2 at 0, 155 wide, and Panel3 at 160, 138 wide,
  // which ends at 298 of Panel4's 543.
  Control panel4 = PlacedControl("Panel4", ControlKind::Panel, 0, 0, 543, 50);
  Control panel2 = PlacedControl("Panel2", ControlKind::Panel, 0, 0, 155, 49);
  panel2.bevel = true;
  panel2.children.push_back(GroupLabel("Label2", "Paginação", 6));
  // The group's row is First at 3, Prior at 28, the page number at 54 (34 wide, so ending at 88),
  // Next at 91 and Last at 116. The last one ends at 141, inside Panel2's 155.
  panel2.children.push_back(PageButton("SpeedButton3", 3, "First", "Primeira página", "SpeedButton3Click"));
  panel2.children.push_back(PageButton("SpeedButton4", 28, "Prior", "Página anterior", "SpeedButton4Click"));
  Control num = PlacedControl("NumEdit1", ControlKind::NumEdit, 54, 20, 34, 24);
  num.hint = "Ir para a página ...";
  num.properties["Alignment"] = "taCenter";
  num.properties["Decimals"] = "0";
  num.properties["ShowSeparator"] = "True";
  num.properties["Value"] = "1";
  num.font = Font{"MS Sans Serif", -13, true, kBlack};
  // Tab orders 0, 1 and 2 go to the page number, the zoom box and the find box, the three controls
  // set as tab stops here.
  num.tab_order = 0;
  num.tab_stop = true;
  num.events["OnEnter"] = "NumEdit1Enter";
  num.events["OnExit"] = "NumEdit1Exit";
  num.events["OnKeyDown"] = "NumEdit1KeyDown";
  // The field carries the control's own name, as it does for the zoom box, the find box and the
  // two status labels.
  num.field = "NumEdit1";
  panel2.children.push_back(num);
  panel2.children.push_back(PageButton("SpeedButton5", 91, "Next", "Próxima página", "SpeedButton5Click"));
  panel2.children.push_back(PageButton("SpeedButton6", 116, "Last", "Última página", "SpeedButton6Click"));
  Control panel3 = PlacedControl("Panel3", ControlKind::Panel, 160, 0, 138, 49);
  panel3.bevel = true;
  panel3.children.push_back(GroupLabel("Label3", "Zoom", 7));
  Control zoom = PlacedControl("ZoomComboBox1", ControlKind::ComboBox, 7, 20, 124, 21);
  zoom.hint = "Zoom";
  zoom.tab_order = 1;
  zoom.tab_stop = true;
  // The items are copied from TCF_Preview7::kZoomItems, so the class and this list come from one
  // source.
  zoom.items.assign(TCF_Preview7::kZoomItems.begin(), TCF_Preview7::kZoomItems.end());
  zoom.events["OnChange"] = "ZoomComboBox1Change";
  zoom.field = "ZoomComboBox1";
  panel3.children.push_back(zoom);
  panel4.children.push_back(panel2);
  panel4.children.push_back(panel3);
  bar.children.push_back(panel4);
  w.controls.push_back(bar);

  // The find bar (Ctrl+F), hidden until asked for.
  Control find = PlacedControl("BarraLocalizar", ControlKind::Panel, 0, 55, 941, 28);
  // The find bar is aligned to the top like the tool bar and hidden at start. Its visibility is
  // named by the string in visible_field rather than fixed.
  find.align = Align::Top;
  find.visible = false;
  find.visible_field = "BarraLocalizar.Visible";
  Control find_label = PlacedControl("Label4", ControlKind::Label, 8, 7, 0, 0);
  find_label.caption = "Localizar:";
  Control find_box = PlacedControl("EdtLocalizar", ControlKind::Edit, 62, 3, 180, 21);
  // The hint only describes the keys. What they do is up to the EdtLocalizarKeyDown handler named
  // below.
  find_box.hint = "Texto a localizar (Enter ou F3: próximo; Shift+Enter ou Shift+F3: anterior; Esc: fechar)";
  find_box.tab_order = 2;
  find_box.tab_stop = true;
  find_box.events["OnKeyDown"] = "EdtLocalizarKeyDown";
  find_box.field = "EdtLocalizar";
  Control previous = PlacedControl("B_LocalizarAnterior", ControlKind::Button, 248, 2, 75, 23);
  previous.caption = "Anterior";
  previous.events["OnClick"] = "B_LocalizarAnteriorClick";
  Control next = PlacedControl("B_LocalizarProximo", ControlKind::Button, 327, 2, 75, 23);
  next.caption = "Próximo";
  next.events["OnClick"] = "B_LocalizarProximoClick";
  Control close = PlacedControl("B_FecharLocalizar", ControlKind::Button, 406, 2, 75, 23);
  close.caption = "Fechar";
  close.events["OnClick"] = "B_FecharLocalizarClick";
  // AutoSize is off and the width is fixed at 200, so a long result text is confined to this box
  // instead of resizing the label.
  Control result = PlacedControl("L_Localizar", ControlKind::Label, 490, 7, 200, 13);
  result.font = Font{"MS Sans Serif", -11, true, kBlack};
  result.field = "L_Localizar";
  result.properties["AutoSize"] = "False";
  // Assigned in one go, after all six children are set up. The list order is the order shown.
  find.children = {find_label, find_box, previous, next, close, result};
  w.controls.push_back(find);

  // Top 643 is 658 − 15, the bottom of the client area. Bottom alignment keeps the strip there.
  Control status = PlacedControl("Panel1", ControlKind::Panel, 0, 643, 941, 15);
  status.align = Align::Bottom;
  Control l_status = PlacedControl("L_Status", ControlKind::Label, 4, 1, 900, 13);
  l_status.caption = "...";
  l_status.font = Font{"MS Sans Serif", -11, true, kBlack};
  l_status.field = "L_Status";
  l_status.properties["AutoSize"] = "False";  // laid out by the window across the status bar
  status.children.push_back(l_status);
  w.controls.push_back(status);

  // Hidden at start. Its height of 588 is 643 − 55, the space between the tool bar and the status
  // strip.
  Control side = PlacedControl("PainelLateral", ControlKind::Panel, 0, 55, 180, 588);
  side.align = Align::Left;
  side.visible = false;
  side.visible_field = "PainelLateral.Visible";
  w.controls.push_back(side);

  // Pushed last and aligned to the client area, it is given whatever the top, bottom and left bars
  // leave free.
  Control viewer = PlacedControl("ppViewer1", ControlKind::Panel, 0, 55, 941, 588);
  viewer.align = Align::Client;
  viewer.color = Color::Sys(Color::System::ButtonShadow);
  w.controls.push_back(viewer);

  // Entries with caption "-", no shortcut and an empty handler name are separators.
  Menu menu;
  menu.name = "PopupMenu1";
  menu.items = {
      {"Imprime1", "Imprime", ParseShortCut("Ctrl+P"), "Imprime1Click"},
      {"N1", "-", std::nullopt, ""},
      {"Irparapgina1", "Ir para página ...", ParseShortCut("Ctrl+G"), "Irparapgina1Click"},
      {"Zoom1", "Zoom", ParseShortCut("Ctrl+Z"), "Zoom1Click"},
      {"Localizar1", "Localizar ...", ParseShortCut("Ctrl+F"), "Localizar1Click"},
      {"LocalizarProximo1", "Localizar próximo", ParseShortCut("F3"), "LocalizarProximo1Click"},
      {"LocalizarAnterior1", "Localizar anterior", ParseShortCut("Shift+F3"), "LocalizarAnterior1Click"},
      {"SalvarPdf1", "Salvar PDF ...", ParseShortCut("Ctrl+S"), "SalvarPdf1Click"},
      {"N3", "-", std::nullopt, ""},
      {"Sair1", "Sair", ParseShortCut("Esc"), "Sair1Click"},
  };
  w.menus.push_back(menu);
  // Keys that work anywhere in the window without a place in the context menu: F6 and Shift+F6
  // move the focus between the tool bar, the find bar, the side panel and the page.
  Menu keys;
  // This second menu is not the context menu. Naming it in shortcut_menus below is what makes its
  // two keys act anywhere in the window.
  keys.name = "AtalhosRegioes";
  keys.items = {
      {"ProximaRegiao1", "Próxima região", ParseShortCut("F6"), "ProximaRegiao1Click"},
      {"RegiaoAnterior1", "Região anterior", ParseShortCut("Shift+F6"), "RegiaoAnterior1Click"},
  };
  w.menus.push_back(keys);
  // The string must match keys.name.
  w.shortcut_menus.push_back("AtalhosRegioes");
  return w;
}

}  // namespace r08::forms
