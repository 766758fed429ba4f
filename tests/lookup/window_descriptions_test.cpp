// The search dialogs' window descriptions: where the controls land, the menus' shortcuts, the
// fonts, the lists the window starts with, and the dialogs' members the described fields show.
#include "lookup/window_descriptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lookup/pesquisa_global7.h"
#include "lookup/pesquisa_global7_report.h"
#include "lookup/search_window.h"
#include "platform/ui/form.h"
#include "tests/lookup/lookup_fixture.h"

namespace r08::lookup {
namespace {

ui::Placement At(const ui::Window& w, const std::string& name) {
  for (const ui::Placement& p : ui::Layout(w))
    if (p.name == name) return p;
  ADD_FAILURE() << "no control " << name;
  return {};
}

struct Place {
  const char* name;
  int left, top, width, height;
};

void ExpectPlaces(const ui::Window& w, const std::vector<Place>& places) {
  for (const Place& e : places) {
    ui::Placement p = At(w, e.name);
    EXPECT_EQ(p.left, e.left) << e.name;
    EXPECT_EQ(p.top, e.top) << e.name;
    EXPECT_EQ(p.width, e.width) << e.name;
    if (e.height >= 0) {
      EXPECT_EQ(p.height, e.height) << e.name;
    }
  }
}

TEST(LookupWindowDescription, MultiSelectionControlsAtTheirPlaces) {
  ui::Window w = PesquisaGlobal7ReportDescription();
  EXPECT_EQ(w.caption, "Pesquisa ");
  EXPECT_EQ(w.client_width, 526);
  EXPECT_EQ(w.client_height, 380);
  ExpectPlaces(w, {{"Panel_ToolBar", 0, 0, 526, 37},
                   {"Panel1", 0, 37, 526, 57},
                   {"ComboBox1", 8, 45, 145, 21},
                   {"ComboBox2", 157, 45, 81, 21},
                   {"Word_Search", 242, 45, 196, 21},
                   {"pnlMultiplasSelecao", 0, 355, 526, 25},
                   {"cxGrid1", 0, 94, 526, 261}});
  // The state boxes under the search row, the letter-case buttons at the panel's right edge.
  ui::Placement state = At(w, "pnlAtivo"), word = At(w, "Word_Search"), upper = At(w, "RadioMaiuscula");
  EXPECT_GE(state.top, word.top + word.height);
  EXPECT_LE(upper.left + upper.width, 526);
  EXPECT_GE(upper.left, word.left + word.width);
  EXPECT_EQ(ui::EffectiveFont(w, "RadioMaiuscula"),
            (ui::Font{"Tahoma", -9, true, ui::kBlack, ui::Font::Charset::Default}));
  EXPECT_TRUE(w.At("RadioMaiuscula").checked);
  EXPECT_TRUE(w.At("chkAtivos").checked);
  EXPECT_FALSE(w.At("chkInativos").checked);
  EXPECT_FALSE(w.At("B_Localiza").enabled);
  EXPECT_EQ(w.At("B_Localiza").hint, "Localiza um registro");
  EXPECT_EQ(w.At("b_InverterSelecao").hint, "Inverter Seleção");
  EXPECT_EQ(w.At("ComboBox2").items, Operators());
}

TEST(LookupWindowDescription, SingleSelectionControlsAtTheirPlaces) {
  ui::Window w = PesquisaGlobal7Description();
  EXPECT_EQ(w.client_width, 506);
  EXPECT_EQ(w.client_height, 360);
  ExpectPlaces(w, {{"Panel_ToolBar", 0, 0, 506, 37},
                   {"Panel1", 0, 37, 506, 54},
                   {"ComboBox1", 8, 45, 145, 21},
                   {"Word_Search", 242, 45, 196, 21},
                   {"DBGrid1", 0, 91, 506, 269}});
  EXPECT_FALSE(w.At("B_Tabela").visible);
  EXPECT_EQ(w.At("DBGrid1").popup_menu, "PopupMenu1");
}

// Tab goes round in reading order: the search row, the state boxes under it, the letter-case
// buttons at the right, the grid.
TEST(LookupWindowDescription, TabSequenceInReadingOrder) {
  auto from_first = [](std::vector<std::string> sequence) {
    auto at = std::find(sequence.begin(), sequence.end(), "ComboBox1");
    std::rotate(sequence.begin(), at, sequence.end());
    return sequence;
  };
  EXPECT_EQ(from_first(ui::TabSequence(PesquisaGlobal7ReportDescription())),
            (std::vector<std::string>{"ComboBox1", "ComboBox2", "Word_Search", "chkAtivos", "chkInativos",
                                      "RadioMaiuscula", "RadioMinuscula", "RadioIdentico", "cxGrid1"}));
  EXPECT_EQ(from_first(ui::TabSequence(PesquisaGlobal7Description())),
            (std::vector<std::string>{"ComboBox1", "ComboBox2", "Word_Search", "RadioMaiuscula", "RadioMinuscula",
                                      "RadioIdentico", "DBGrid1"}));
}

// Both windows are sized like any window of the platform: the bars keep their height and follow
// the width, the grid takes what is left, the letter-case buttons stay at the search panel's
// right edge and the search row where it was.
TEST(LookupWindowDescription, SizedWindowGridFollowsBarsStay) {
  struct Case {
    ui::Window w;
    const char* grid;
    std::vector<Place> designed;  // at the designed size, for the difference
  };
  ui::Window multi = PesquisaGlobal7ReportDescription(), single = PesquisaGlobal7Description();
  const ui::Window big_multi = Resized(multi, 800, 600);
  EXPECT_EQ(big_multi.border, ui::BorderStyle::Sizeable);
  ExpectPlaces(big_multi, {{"Panel_ToolBar", 0, 0, 800, 37},
                           {"ToolBar1", 0, 5, 800, 30},
                           {"Bevel_Panel", 0, 34, 800, 3},
                           {"Panel1", 0, 37, 800, 57},
                           {"ComboBox1", 8, 45, 145, 21},
                           {"Word_Search", 242, 45, 196, 21},
                           {"RadioMaiuscula", 720, 41, 78, 15},
                           {"RadioIdentico", 720, 73, 78, 15},
                           {"pnlMultiplasSelecao", 0, 575, 800, 25},
                           {"b_SelecionarTodos", 4, 576, 25, 23},
                           {"cxGrid1", 0, 94, 800, 481}});
  // Back at the designed size, everything is where it was designed.
  ExpectPlaces(Resized(big_multi, 526, 380), {{"RadioMaiuscula", 446, 41, 78, 15}, {"cxGrid1", 0, 94, 526, 261}});
  // Without the selection bar (single-row mode) the grid reaches the bottom.
  ui::Window no_bar = multi;
  no_bar.At("pnlMultiplasSelecao").visible = false;
  ExpectPlaces(Resized(no_bar, 700, 500), {{"cxGrid1", 0, 94, 700, 406}});
  // The single-selection window: its letter-case buttons stay under the search row; without the
  // search panel (pgSingle) the grid starts under the tool bar.
  ExpectPlaces(Resized(single, 640, 480),
               {{"Panel1", 0, 37, 640, 54}, {"RadioMaiuscula", 8, 71, 90, 15}, {"DBGrid1", 0, 91, 640, 389}});
  single.At("Panel1").visible = false;
  ExpectPlaces(Resized(single, 640, 480), {{"DBGrid1", 0, 37, 640, 443}});
}

// The buttons show glyphs: the tool bar's above their captions, the selection bar's alone with
// their hints.
TEST(LookupWindowDescription, ButtonsWithTheirGlyphs) {
  ui::Window multi = PesquisaGlobal7ReportDescription();
  struct Button {
    const char* name;
    const char* glyph;
    const char* caption;
    const char* hint;
  };
  for (const Button& b : std::vector<Button>{{"B_OK", "Ok", "&OK", ""},
                                             {"B_Cancela", "Cancel", "&Cancela", ""},
                                             {"B_Localiza", "Find", "&Localizar", "Localiza um registro"},
                                             {"b_SelecionarTodos", "SelectAll", "", "Selecionar Todos"},
                                             {"b_DesmarcarTodos", "SelectNone", "", "Desmarcar Todos"},
                                             {"b_InverterSelecao", "InvertSelection", "", "Inverter Seleção"}}) {
    const ui::Control& c = multi.At(b.name);
    EXPECT_EQ(c.Property("Glyph"), b.glyph) << b.name;
    EXPECT_EQ(c.caption, b.caption) << b.name;
    EXPECT_EQ(c.hint, b.hint) << b.name;
  }
  EXPECT_EQ(PesquisaGlobal7Description().At("B_OK").Property("Glyph"), "Ok");
}

// F3, Enter and Esc in the window's menu; Enter in the search box's own menu, which is looked up
// first when the search box has the focus.
TEST(LookupWindowDescription, ShortcutsOfBothMenus) {
  for (const ui::Window& w : {PesquisaGlobal7ReportDescription(), PesquisaGlobal7Description()}) {
    EXPECT_EQ(w.popup_menu, "PopupMenu1");
    EXPECT_EQ(w.Find("Word_Search")->popup_menu, "PopupMenu2");
    struct Item {
      const char* menu;
      const char* item;
      const char* key;
      const char* handler;
    };
    for (const Item& e : std::vector<Item>{{"PopupMenu1", "Pesquisar1", "F3", "Pesquisar1Click"},
                                           {"PopupMenu1", "OK1", "Enter", "OK1Click"},
                                           {"PopupMenu1", "Cancela1", "Esc", "Cancela1Click"},
                                           {"PopupMenu2", "Localizar1", "Enter", "Localizar1Click"}}) {
      const ui::Menu* menu = w.FindMenu(e.menu);
      ASSERT_NE(menu, nullptr) << e.menu;
      bool found = false;
      for (const ui::MenuItem& m : menu->items) {
        if (m.name != e.item) continue;
        found = true;
        ASSERT_TRUE(m.shortcut.has_value()) << e.item;
        EXPECT_EQ(*m.shortcut, ui::ParseShortCut(e.key)) << e.item;
        EXPECT_EQ(m.on_click, e.handler);
      }
      EXPECT_TRUE(found) << w.class_name << " " << e.item;
    }
  }
}

// Every control whose description names a field shows the dialog's member of that field, of the
// kind its control shows; the controls that show the dialog's state are all among them.
void ExpectFieldsBound(ui::Window description, SearchWindow& dialog,
                       const std::vector<std::pair<std::string, ui::FieldRef>>& expected) {
  ui::Form form(description);
  dialog.BindFields(form);
  std::vector<std::string> described;
  auto walk = [&](auto& self, const std::vector<ui::Control>& controls) -> void {
    for (const ui::Control& c : controls) {
      if (!c.field.empty()) described.push_back(c.name);
      self(self, c.children);
    }
  };
  walk(walk, description.controls);
  std::vector<std::string> wanted;
  for (const auto& [name, member] : expected) {
    wanted.push_back(name);
    const ui::Control& c = description.At(name);
    ASSERT_EQ(c.field, name);
    const ui::FieldRef* bound = form.BoundField(c.field);
    ASSERT_NE(bound, nullptr) << name;
    EXPECT_EQ(*bound, member) << name;
    switch (c.kind) {
      case ui::ControlKind::Edit:
        EXPECT_TRUE(std::holds_alternative<std::string*>(*bound)) << name;
        break;
      case ui::ControlKind::ComboBox:
        EXPECT_TRUE(std::holds_alternative<int*>(*bound)) << name;
        break;
      case ui::ControlKind::CheckBox:
      case ui::ControlKind::RadioButton:
        EXPECT_TRUE(std::holds_alternative<bool*>(*bound)) << name;
        break;
      default:
        ADD_FAILURE() << name << " is of a kind that shows no field";
    }
  }
  std::sort(described.begin(), described.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(described, wanted);
}

using LookupFields = LookupTest;

// Every state field the description names (a control's visibility or enabled state, a menu
// item's enabled state) is the dialog's bool member of that name; the controls whose state the
// dialog changes are all among them.
void ExpectStatesBound(const ui::Window& description, SearchWindow& dialog,
                       const std::vector<std::pair<std::string, bool*>>& expected) {
  ui::Form form(description);
  dialog.BindFields(form);
  std::vector<std::string> described;
  auto walk = [&](auto& self, const std::vector<ui::Control>& controls) -> void {
    for (const ui::Control& c : controls) {
      for (const std::string* f : {&c.visible_field, &c.enabled_field}) {
        if (f->empty()) continue;
        described.push_back(*f);
        EXPECT_EQ(f->substr(0, f->find('.')), c.name) << *f;
        EXPECT_NO_THROW(form.StateField(*f, c.name)) << *f;
      }
      self(self, c.children);
    }
  };
  walk(walk, description.controls);
  for (const ui::Menu& m : description.menus)
    for (const ui::MenuItem& item : m.items)
      if (!item.enabled_field.empty()) described.push_back(item.enabled_field);
  std::vector<std::string> wanted;
  for (const auto& [field, member] : expected) {
    wanted.push_back(field);
    const ui::FieldRef* bound = form.BoundField(field);
    ASSERT_NE(bound, nullptr) << field;
    EXPECT_EQ(*bound, ui::FieldRef(member)) << field;
    // The field reads the member as it is now.
    *member = !*member;
    EXPECT_EQ(form.StateField(field, "its control"), *member) << field;
    *member = !*member;
  }
  std::sort(described.begin(), described.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(described, wanted);
}

TEST_F(LookupFields, EachDescribedStateShowsTheDialogsMemberOfItsField) {
  TF_PesquisaGlobal7Report multiple(library_);
  TF_PesquisaGlobal7 single(library_);
  for (SearchWindow* d : {static_cast<SearchWindow*>(&multiple), static_cast<SearchWindow*>(&single)}) {
    std::vector<std::pair<std::string, bool*>> shared = {
        {"B_OK.Visible", &d->B_OK.Visible},           {"B_OK.Enabled", &d->B_OK.Enabled},
        {"B_Cancela.Visible", &d->B_Cancela.Visible}, {"B_Cancela.Enabled", &d->B_Cancela.Enabled},
        {"B_Localiza.Visible", &d->B_Localiza.Visible}, {"B_Localiza.Enabled", &d->B_Localiza.Enabled},
        {"Panel1.Visible", &d->Panel1.Visible},       {"Pesquisar1.Enabled", &d->Pesquisar1.Enabled}};
    if (d == &multiple) {
      shared.emplace_back("pnlAtivo.Visible", &multiple.pnlAtivo.Visible);
      shared.emplace_back("pnlMultiplasSelecao.Visible", &multiple.pnlMultiplasSelecao.Visible);
      ExpectStatesBound(PesquisaGlobal7ReportDescription(), multiple, shared);
    } else {
      shared.emplace_back("B_Tabela.Visible", &single.B_Tabela.Visible);
      shared.emplace_back("B_Tabela.Enabled", &single.B_Tabela.Enabled);
      ExpectStatesBound(PesquisaGlobal7Description(), single, shared);
    }
  }
}

TEST_F(LookupFields, EachDescribedControlShowsTheDialogsMemberOfItsField) {
  TF_PesquisaGlobal7Report multiple(library_);
  TF_PesquisaGlobal7 single(library_);
  for (SearchWindow* d : {static_cast<SearchWindow*>(&multiple), static_cast<SearchWindow*>(&single)}) {
    std::vector<std::pair<std::string, ui::FieldRef>> shared = {
        {"Word_Search", &d->Word_Search.Text},          {"ComboBox1", &d->ComboBox1.ItemIndex},
        {"ComboBox2", &d->ComboBox2.ItemIndex},         {"RadioMaiuscula", &d->RadioMaiuscula.Checked},
        {"RadioMinuscula", &d->RadioMinuscula.Checked}, {"RadioIdentico", &d->RadioIdentico.Checked}};
    if (d == &multiple) {
      shared.emplace_back("chkAtivos", &multiple.chkAtivos.Checked);
      shared.emplace_back("chkInativos", &multiple.chkInativos.Checked);
      ExpectFieldsBound(PesquisaGlobal7ReportDescription(), multiple, shared);
    } else {
      ExpectFieldsBound(PesquisaGlobal7Description(), single, shared);
    }
  }
}

}  // namespace
}  // namespace r08::lookup
