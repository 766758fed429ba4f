// Window descriptions read natively: the base and print forms' frames and tool bars land where
// the window designer put them, shortcuts and accelerators parse, tab order walks the tree.
#include "platform/ui/description.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "forms/global_form.h"
#include "forms/print_form.h"

namespace r08 {
namespace {

using namespace ui;

// Scans the computed layout for the first entry with this name. A miss records a non-fatal failure
// and returns a value-initialized Placement, so the caller's comparisons still run and report the
// name.
Placement PlacementOf(const Window& w, const std::string& name) {
  for (const Placement& p : Layout(w))
    if (p.name == name) return p;
  ADD_FAILURE() << "no placement for " << name;
  return {};
}

TEST(WindowDescription, BaseFormFrame) {
  Window w = forms::TCF_Global_Form7::Description();
  EXPECT_EQ(w.caption, "<Inserir um Título>");
  EXPECT_EQ(w.client_width, 615);
  EXPECT_EQ(w.client_height, 335);
  EXPECT_EQ(w.border, BorderStyle::Single);
  EXPECT_EQ(w.position, Position::ScreenCenter);
  EXPECT_TRUE(w.key_preview);
  // The whole Font is compared as one value: face name, size, bold flag, colour and charset must
  // all match.
  EXPECT_EQ(w.font, (Font{"MS Sans Serif", -11, false, kBlack, Font::Charset::Default}));
  EXPECT_EQ(w.events.at("OnKeyPress"), "FormKeyPress");
  // Each row is the rectangle that Layout must compute for one control of the base form's tool bar
  // area.
  struct Case {
    const char* name;
    int left, top, width, height;
  } cases[] = {
      {"Panel_ToolBar", 0, 0, 615, 37}, {"Bevel_Panel", 0, 34, 615, 3},       {"Panel_TopToolBar", 0, 0, 615, 5},
      {"ToolBar1", 0, 5, 615, 30},      {"Template_Separator1", 0, 5, 4, 26}, {"Panel_Separator_1", 4, 5, 1, 26},
  };
  // Packing the four numbers into vectors puts a wrong rectangle into one failure message, tagged
  // with the control's name.
  for (const Case& c : cases) {
    Placement p = PlacementOf(w, c.name);
    EXPECT_EQ((std::vector<int>{p.left, p.top, p.width, p.height}),
              (std::vector<int>{c.left, c.top, c.width, c.height}))
        << c.name;
  }
  // Find returns the described control itself, so these checks read designer properties rather
  // than computed placement.
  EXPECT_EQ(w.Find("Panel_ToolBar")->color, kWhite);
  EXPECT_EQ(w.Find("Bevel_Panel")->Property("Shape"), "BottomLine");
}

TEST(WindowDescription, PrintFormToolBarAndMenu) {
  Window w = forms::TCF_Print_Form7::Description();
  EXPECT_EQ(w.caption, "Relatorio");
  EXPECT_EQ(w.client_width, 481);
  EXPECT_EQ(w.client_height, 199);
  EXPECT_FALSE(w.minimize_box);
  EXPECT_FALSE(w.maximize_box);
  EXPECT_EQ(w.font.charset, Font::Charset::Ansi);
  EXPECT_EQ(w.Find("Template_Separator1")->caption, "");
  // Left edges inside the tool bar as the window designer gives them, and as the bar flows.
  struct Case {
    const char* name;
    int left, width;
    const char* caption;
    const char* hint;
    const char* click;
  } cases[] = {
      {"B_Visualiza", 5, 65, "&Visualiza", "Exibir o relatório em vídeo", "B_VisualizaClick"},
      {"B_Imprime", 70, 65, "&Imprime", "Imprimir o relatório", "B_ImprimeClick"},
      {"Template_Separator2", 135, 8, "", "", nullptr},
      {"B_Sair", 143, 65, "&Sair", "Fechar a janela", "B_SairClick"},
  };
  for (const Case& c : cases) {
    const Control* b = w.Find(c.name);
    // ASSERT ends the test here, so the dereferences below never run on a missing control.
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->left, c.left) << c.name;
    // Checks the bar's own flow as well as the stored left, at the tool bar's fixed top of 5.
    EXPECT_EQ(PlacementOf(w, c.name).left, c.left) << c.name << " in the tool bar's flow";
    EXPECT_EQ(PlacementOf(w, c.name).top, 5) << c.name;
    EXPECT_EQ(b->width, c.width) << c.name;
    EXPECT_EQ(b->caption, c.caption) << c.name;
    EXPECT_EQ(b->hint, c.hint) << c.name;
    // The separator row has no click handler, so the button-only checks for flat style, height and
    // font are skipped for it.
    if (c.click) {
      EXPECT_EQ(b->events.at("OnClick"), c.click) << c.name;
      EXPECT_TRUE(b->flat);
      EXPECT_EQ(b->height, 26);
      // Buttons carry their own font, bold navy with the Ansi charset, so it is dereferenced and
      // compared separately from the window's font.
      EXPECT_EQ(*b->font, (Font{"MS Sans Serif", -11, true, kNavy, Font::Charset::Ansi})) << c.name;
    }
  }
  const Menu* menu = w.FindMenu("Print_PopupMenu");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 4u);
  EXPECT_EQ(ShortCutText(*menu->items[0].shortcut), "Ctrl+I");
  EXPECT_EQ(ShortCutText(*menu->items[1].shortcut), "Ctrl+P");
  // Item 2 is a separator, so only its caption is checked and its shortcut is not read.
  EXPECT_EQ(menu->items[2].caption, "-");
  EXPECT_EQ(ShortCutText(*menu->items[3].shortcut), "Ctrl+F4");
  EXPECT_EQ(menu->items[3].on_click, "Sair1Click");
  // The popup menu is described, yet the window's popup_menu stays empty, so the menu is not the
  // form's context menu.
  EXPECT_TRUE(w.popup_menu.empty()) << "the print form does not make it its context menu";
  ASSERT_EQ(w.components.size(), 1u);
  EXPECT_EQ(w.components[0].properties.at("Options"), "poPageNums");
}

TEST(WindowDescription, ShortCutsAndAccelerators) {
  struct Case {
    const char* text;
    unsigned key;
    bool ctrl, shift, alt;
  } cases[] = {
      {"Ctrl+I", 'I', true, false, false},  {"Ctrl+F4", 0x73, true, false, false},
      {"Esc", 0x1B, false, false, false},   {"F3", 0x72, false, false, false},
      {"Enter", 0x0D, false, false, false}, {"Shift+Ctrl+Z", 'Z', true, true, false},
      {"ctrl+g", 'G', true, false, false},
  };
  for (const Case& c : cases) {
    ShortCut s = ParseShortCut(c.text);
    EXPECT_EQ(s, (ShortCut{c.key, c.ctrl, c.shift, c.alt})) << c.text;
  }
  // An unknown modifier and an unknown key name both reject the whole text instead of yielding a
  // partial shortcut.
  EXPECT_THROW(ParseShortCut("Hyper+X"), std::invalid_argument);
  EXPECT_THROW(ParseShortCut("Ctrl+Nothing"), std::invalid_argument);
  // The accelerator is the letter after a single '&', upper-cased ('n' gives 'N'). "&&" is a
  // literal ampersand and is skipped, so "P&&D &Lista" gives 'L'; no marker gives 0.
  EXPECT_EQ(AcceleratorOf("&Visualiza"), 'V');
  EXPECT_EQ(AcceleratorOf("Mi&núsculas"), 'N');
  EXPECT_EQ(AcceleratorOf("P&&D &Lista"), 'L');
  EXPECT_EQ(AcceleratorOf("Sem"), 0);
}

TEST(WindowDescription, BindingAnUnpublishedHandlerNamesIt) {
  forms::TCF_Print_Form7 form;
  // description() hands back the form's own description, so this edit changes what the next
  // BindEvents binds.
  form.description().At("B_Sair").events["OnClick"] = "FecharTudo";
  try {
    form.BindEvents();
    FAIL() << "bound an unpublished handler";
  } catch (const std::invalid_argument& e) {
    // The message must name the control and event as "B_Sair.OnClick" and the unknown handler, so
    // a bad description points at its source.
    EXPECT_NE(std::string(e.what()).find("B_Sair.OnClick"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("FecharTudo"), std::string::npos) << e.what();
  }
  EXPECT_THROW(form.description().At("B_Nada"), std::invalid_argument);
}

}  // namespace
}  // namespace r08
