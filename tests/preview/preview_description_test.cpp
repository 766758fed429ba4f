// The preview window's description: the settings, the controls where the window shows them, the
// page box's and the zoom list's settings, the context menu, and the first control to take the
// focus (the page box, whose enter handler starts the layout).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forms/preview/cf_preview7.h"
#include "forms/preview/preview_description.h"

namespace r08::forms {
namespace {

using ui::ControlKind;

TEST(PreviewDescription, WindowSettings) {
  const ui::Window w = PreviewDescription();
  EXPECT_EQ(w.class_name, "TCF_Preview7");
  EXPECT_EQ(w.caption, "Visualização");
  EXPECT_EQ(w.client_width, 941);
  EXPECT_EQ(w.client_height, 658);
  EXPECT_TRUE(w.maximized);
  EXPECT_EQ(w.border, ui::BorderStyle::Sizeable);
  EXPECT_EQ(w.position, ui::Position::ScreenCenter);
  EXPECT_EQ(w.font.name, "MS Sans Serif");
  EXPECT_EQ(w.font.height, -11);
  EXPECT_EQ(w.popup_menu, "PopupMenu1");
  EXPECT_EQ(w.events.at("OnShow"), "FormShow");
  EXPECT_FALSE(w.key_preview);  // not the base form: no Enter rule
}

TEST(PreviewDescription, ControlsWhereTheWindowShowsThem) {
  const ui::Window w = PreviewDescription();
  struct Want {
    const char* name;
    int left, top, width, height;
  };
  // In client pixels at the designed size; the commands beyond the original window (Salvar PDF
  // and the side panel's button) are docked with the others, before the groups.
  const Want table[] = {
      {"ToolBar1", 0, 0, 941, 55},    {"B_Sair", 0, 0, 65, 50},       {"B_Imprime", 65, 0, 65, 50},
      {"B_SalvarPdf", 130, 0, 65, 50}, {"B_Painel", 195, 0, 65, 50},   {"ToolButton7", 260, 0, 8, 50},
      {"Panel4", 268, 0, 543, 50},    {"Panel2", 268, 0, 155, 49},    {"Panel3", 428, 0, 138, 49},
      {"NumEdit1", 322, 20, 34, 24},  {"ZoomComboBox1", 435, 20, 124, 21},
      {"ppViewer1", 0, 55, 941, 588}, {"Panel1", 0, 643, 941, 15},
  };
  const std::vector<ui::Placement> placed = ui::Layout(w);
  for (const Want& want : table) {
    auto it = std::find_if(placed.begin(), placed.end(), [&](const ui::Placement& p) { return p.name == want.name; });
    ASSERT_NE(it, placed.end()) << want.name;
    EXPECT_EQ(it->left, want.left) << want.name;
    EXPECT_EQ(it->top, want.top) << want.name;
    EXPECT_EQ(it->width, want.width) << want.name;
    EXPECT_EQ(it->height, want.height) << want.name;
  }
  // The side panel and the find bar are hidden until asked for.
  EXPECT_FALSE(w.Find("PainelLateral")->visible);
  EXPECT_FALSE(w.Find("BarraLocalizar")->visible);
  EXPECT_EQ(w.Find("ppViewer1")->color, ui::Color::Sys(ui::Color::System::ButtonShadow));
  EXPECT_EQ(w.Find("L_Status")->caption, "...");
  EXPECT_TRUE(w.Find("L_Status")->font->bold);
}

TEST(PreviewDescription, PageBoxAndZoomList) {
  const ui::Window w = PreviewDescription();
  const ui::Control& box = *w.Find("NumEdit1");
  EXPECT_EQ(box.kind, ControlKind::NumEdit);
  EXPECT_EQ(box.hint, "Ir para a página ...");
  EXPECT_EQ(box.Property("Alignment"), "taCenter");
  EXPECT_EQ(box.Property("Decimals"), "0");
  EXPECT_EQ(box.Property("ShowSeparator"), "True");
  EXPECT_EQ(box.Property("Value"), "1");
  EXPECT_EQ(box.font->height, -13);
  EXPECT_TRUE(box.font->bold);
  EXPECT_EQ(box.events.at("OnEnter"), "NumEdit1Enter");
  EXPECT_EQ(box.events.at("OnExit"), "NumEdit1Exit");
  EXPECT_EQ(box.events.at("OnKeyDown"), "NumEdit1KeyDown");
  EXPECT_EQ(ui::TabSequence(w).front(), "NumEdit1");

  const ui::Control& zoom = *w.Find("ZoomComboBox1");
  EXPECT_EQ(zoom.kind, ControlKind::ComboBox);
  EXPECT_EQ(zoom.items, std::vector<std::string>(TCF_Preview7::kZoomItems.begin(), TCF_Preview7::kZoomItems.end()));
  EXPECT_EQ(zoom.items.front(), "Largura da Página");
  EXPECT_EQ(zoom.items.back(), "150%");
  EXPECT_EQ(zoom.events.at("OnChange"), "ZoomComboBox1Change");

  const char* hints[][2] = {{"SpeedButton3", "Primeira página"},
                            {"SpeedButton4", "Página anterior"},
                            {"SpeedButton5", "Próxima página"},
                            {"SpeedButton6", "Última página"},
                            {"B_Sair", "Fechar a janela"},
                            {"B_Imprime", "Imprimir o relatório"}};
  for (const auto& [name, hint] : hints) EXPECT_EQ(w.Find(name)->hint, hint) << name;
}

TEST(PreviewDescription, ContextMenuShortcuts) {
  const ui::Window w = PreviewDescription();
  const ui::Menu& menu = *w.FindMenu("PopupMenu1");
  struct Want {
    const char* name;
    const char* caption;
    const char* shortcut;  // "" for separators
    const char* handler;
  };
  const Want table[] = {
      {"Imprime1", "Imprime", "Ctrl+P", "Imprime1Click"},
      {"N1", "-", "", ""},
      {"Irparapgina1", "Ir para página ...", "Ctrl+G", "Irparapgina1Click"},
      {"Zoom1", "Zoom", "Ctrl+Z", "Zoom1Click"},
      {"Localizar1", "Localizar ...", "Ctrl+F", "Localizar1Click"},
      {"LocalizarProximo1", "Localizar próximo", "F3", "LocalizarProximo1Click"},
      {"LocalizarAnterior1", "Localizar anterior", "Shift+F3", "LocalizarAnterior1Click"},
      {"SalvarPdf1", "Salvar PDF ...", "Ctrl+S", "SalvarPdf1Click"},
      {"N3", "-", "", ""},
      {"Sair1", "Sair", "Esc", "Sair1Click"},
  };
  ASSERT_EQ(menu.items.size(), std::size(table));
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    const ui::MenuItem& item = menu.items[i];
    EXPECT_EQ(item.name, table[i].name);
    EXPECT_EQ(item.caption, table[i].caption);
    EXPECT_EQ(item.on_click, table[i].handler);
    if (*table[i].shortcut)
      EXPECT_EQ(item.shortcut, ui::ParseShortCut(table[i].shortcut)) << item.name;
    else
      EXPECT_FALSE(item.shortcut) << item.name;
  }
}

// F6 and Shift+F6 work anywhere in the window, from a menu of keys that is never shown; the
// Salvar PDF button has its glyph.
TEST(PreviewDescription, RegionKeysAndTheSaveButton) {
  const ui::Window w = PreviewDescription();
  ASSERT_EQ(w.shortcut_menus, std::vector<std::string>{"AtalhosRegioes"});
  const ui::Menu& keys = *w.FindMenu("AtalhosRegioes");
  ASSERT_EQ(keys.items.size(), 2u);
  EXPECT_EQ(keys.items[0].shortcut, ui::ParseShortCut("F6"));
  EXPECT_EQ(keys.items[0].on_click, "ProximaRegiao1Click");
  EXPECT_EQ(keys.items[1].shortcut, ui::ParseShortCut("Shift+F6"));
  EXPECT_EQ(keys.items[1].on_click, "RegiaoAnterior1Click");
  const ui::Control& save = *w.Find("B_SalvarPdf");
  EXPECT_EQ(save.kind, ControlKind::SpeedButton);
  EXPECT_EQ(save.Property("Glyph"), "SavePdf");
  EXPECT_EQ(save.events.at("OnClick"), "B_SalvarPdfClick");
}

// The window protocol's fields: the controls whose state the logic holds, each naming the field
// of its own name, and no other control.
TEST(PreviewDescription, FieldsOfTheWindowsState) {
  const ui::Window w = PreviewDescription();
  const std::pair<const char*, ControlKind> table[] = {
      {"NumEdit1", ControlKind::NumEdit},        // NumEdit1_Value, a number
      {"ZoomComboBox1", ControlKind::ComboBox},  // ZoomComboBox1_ItemIndex
      {"EdtLocalizar", ControlKind::Edit},       // EdtLocalizar_Text
      {"L_Status", ControlKind::Label},          // L_Status_Caption
      {"L_Localizar", ControlKind::Label},       // L_Localizar_Caption
  };
  std::vector<std::string> described;
  std::function<void(const std::vector<ui::Control>&)> walk = [&](const std::vector<ui::Control>& controls) {
    for (const ui::Control& c : controls) {
      if (!c.field.empty()) described.push_back(c.name);
      walk(c.children);
    }
  };
  walk(w.controls);
  EXPECT_EQ(described.size(), std::size(table));
  for (const auto& [name, kind] : table) {
    const ui::Control* c = w.Find(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_EQ(c->kind, kind) << name;
    EXPECT_EQ(c->field, name);
  }
  // The labels keep the size the window gives them; the two panels show their visibility field,
  // hidden as designed until the logic shows them.
  for (const char* label : {"L_Status", "L_Localizar"})
    EXPECT_EQ(w.Find(label)->Property("AutoSize"), "False") << label;
  for (const char* panel : {"PainelLateral", "BarraLocalizar"}) {
    EXPECT_EQ(w.Find(panel)->visible_field, std::string(panel) + ".Visible");
    EXPECT_FALSE(w.Find(panel)->visible);
  }
}

}  // namespace
}  // namespace r08::forms
