// The base form's Enter rule over a descendant's controls and its provider-flag services.
#include "forms/global_form.h"

#include <gtest/gtest.h>

#include "form_fixture.h"
#include "platform/db/error.h"

namespace r08 {
namespace {

using namespace ui;
using forms::TCF_Global_Form7;
using testing::RecordingView;

// Builds a tab-stop control of the given kind; the kind defaults to Edit and is overridden for the
// check box and the grid.
Control Edit(const std::string& name, int tab_order, ControlKind kind = ControlKind::Edit) {
  Control c;
  c.name = name;
  c.kind = kind;
  c.tab_order = tab_order;
  c.tab_stop = true;
  return c;
}

// A descendant with three edits, a grid and a panel holding a check box; tab order
// edtA(0) -> panel(1: chkB) -> edtC(2) -> grid(3) -> edtD(4).
Window DescendantDescription() {
  Window w = TCF_Global_Form7::Description();
  Control panel;
  panel.name = "Panel1";
  panel.kind = ControlKind::Panel;
  panel.tab_order = 1;
  panel.children.push_back(Edit("chkB", 0, ControlKind::CheckBox));
  // Controls are pushed out of tab order (2, 0, 1, 3, 4), so the Enter rule must sort by tab_order
  // rather than walk the vector. The panel's child chkB is visited at the panel's place, position
  // 1.
  w.controls.push_back(Edit("edtC", 2));
  w.controls.push_back(Edit("edtA", 0));
  w.controls.push_back(panel);
  w.controls.push_back(Edit("grid", 3, ControlKind::Grid));
  w.controls.push_back(Edit("edtD", 4));
  return w;
}

// disabled feeds the view's CanFocus. key_after is what PreviewKeyPress hands on, with 0 for a key
// it swallowed.
struct EnterCase {
  const char* name;
  std::string active;
  std::set<std::string> disabled;
  char16_t key;
  std::string focus_after;
  char16_t key_after;
};

TEST(BaseForm, EnterRule) {
  const EnterCase cases[] = {
      {"Enter in an edit moves on and types nothing", "edtA", {}, 13, "chkB", 0},
      {"into a container's child, out again", "chkB", {}, 13, "edtC", 0},
      {"the last tab stop wraps to the first", "edtD", {}, 13, "edtA", 0},
      {"no active control: the first tab stop", "", {}, 13, "edtA", 0},
      {"a disabled control is skipped", "edtA", {"chkB"}, 13, "edtC", 0},
      {"skipping wraps too", "edtD", {"edtA", "chkB"}, 13, "edtC", 0},
      {"Escape is not touched", "edtA", {}, 27, "edtA", 27},
      {"Tab is not touched", "edtA", {}, 9, "edtA", 9},
      {"a letter is not touched", "edtC", {}, u'x', "edtC", u'x'},
      {"line feed is not Enter", "edtC", {}, 10, "edtC", 10},
  };
  for (const EnterCase& c : cases) {
    // A fresh form and view for each case keep focus and disabled sets from leaking between rows.
    TCF_Global_Form7 form(DescendantDescription());
    // Binding first connects the description's OnKeyPress to its handler; the view then attaches
    // and starts receiving focus requests.
    form.BindEvents();
    RecordingView view(form);
    view.active = c.active;
    view.disabled = c.disabled;
    // Focus moves go through the view's SetActiveControl, so view.active shows where the rule sent
    // the focus.
    char16_t key = form.PreviewKeyPress(c.active, c.key);
    EXPECT_EQ(view.active, c.focus_after) << c.name;
    EXPECT_EQ(static_cast<int>(key), static_cast<int>(c.key_after)) << c.name;
  }
}

// In a grid, Enter advances the selected column modulo the field count: 4 fields at column 3 wraps
// to 0, and 1 field stays at 0. The key is returned unchanged, so the grid still sees Enter.
TEST(BaseForm, EnterInAGridSelectsTheNextColumnAndKeepsTheKey) {
  struct Case {
    int fields, selected, selected_after;
  } cases[] = {{4, 0, 1}, {4, 2, 3}, {4, 3, 0}, {1, 0, 0}};
  for (const Case& c : cases) {
    TCF_Global_Form7 form(DescendantDescription());
    form.BindEvents();
    RecordingView view(form);
    view.active = "grid";
    view.grid_fields["grid"] = c.fields;
    view.grid_column["grid"] = c.selected;
    char16_t key = form.PreviewKeyPress("grid", 13);
    EXPECT_EQ(key, 13) << "the grid also gets the Enter key";
    EXPECT_EQ(view.active, "grid");
    EXPECT_EQ(view.grid_column["grid"], c.selected_after) << c.fields << " fields, column " << c.selected;
  }
}

// With key_preview off, the Enter rule does not act: the key comes back as 13 and the focus stays
// put.
TEST(BaseForm, KeyPreviewOffLeavesEnterToTheControl) {
  Window w = DescendantDescription();
  w.key_preview = false;
  TCF_Global_Form7 form(w);
  form.BindEvents();
  RecordingView view(form);
  view.active = "edtA";
  EXPECT_EQ(form.PreviewKeyPress("edtA", 13), 13);
  EXPECT_EQ(view.active, "edtA");
}

// Builds one integer field per name and a single empty row, so the data set has fields whose flags
// can be read.
db::DataSet TwoFields(const std::vector<std::string>& names) {
  db::RowSet rows;
  for (const std::string& n : names) rows.fields.push_back({n, db::FieldType::Integer});
  rows.rows.push_back(db::Row(names.size()));
  db::DataSet ds;
  ds.Load(rows);
  return ds;
}

// A non-empty key list gives listed fields pfInUpdate|pfInWhere|pfInKey and strips pfInWhere from
// every other field. An empty list leaves the default pfInUpdate|pfInWhere untouched. Names match
// case-sensitively, so "id" matches nothing yet still strips ID, and an unknown key is ignored.
TEST(BaseForm, SetFlagKey) {
  using db::pfInKey, db::pfInUpdate, db::pfInWhere;
  struct Case {
    const char* name;
    std::vector<std::string> fields;
    std::vector<std::string> keys;
    std::vector<db::ProviderFlags> after;
  } cases[] = {
      {"one key", {"ID", "NOME"}, {"ID"}, {pfInUpdate | pfInWhere | pfInKey, pfInUpdate}},
      {"two keys in any order",
       {"ID", "SEQ", "NOME"},
       {"SEQ", "ID"},
       {pfInUpdate | pfInWhere | pfInKey, pfInUpdate | pfInWhere | pfInKey, pfInUpdate}},
      {"no keys change nothing", {"ID", "NOME"}, {}, {pfInUpdate | pfInWhere, pfInUpdate | pfInWhere}},
      {"names compare with letter case", {"ID", "NOME"}, {"id"}, {pfInUpdate, pfInUpdate}},
      {"a key that names no field", {"ID"}, {"XX"}, {pfInUpdate}},
  };
  for (const Case& c : cases) {
    db::DataSet ds = TwoFields(c.fields);
    TCF_Global_Form7::SetFlagKey(ds, c.keys);
    for (std::size_t i = 0; i < c.fields.size(); ++i)
      EXPECT_EQ(ds.Fields(static_cast<int>(i)).provider_flags(), c.after[i]) << c.name << ": " << c.fields[i];
  }
  // Only pfInWhere goes: other flags stay.
  db::DataSet ds = TwoFields({"ID", "NOME"});
  // pfInUpdate is deliberately absent, so the result shows that SetFlagKey only removes pfInWhere
  // and adds nothing back.
  ds.Fields(1).set_provider_flags(db::pfInWhere | db::pfHidden);
  TCF_Global_Form7::SetFlagKey(ds, {"ID"});
  EXPECT_EQ(ds.Fields(1).provider_flags(), db::ProviderFlags{db::pfHidden});
}

// SetFlagField sets each named field's flags to exactly the given value and clears required;
// unnamed fields keep required. Unlike SetFlagKey, "id" matches ID here.
TEST(BaseForm, SetFlagField) {
  db::DataSet ds = TwoFields({"ID", "NOME", "SEQ"});
  for (int i = 0; i < 3; ++i) ds.Fields(i).set_required(true);
  TCF_Global_Form7::SetFlagField(ds, {"id", "NOME"}, 0);
  EXPECT_EQ(ds.Fields(0).provider_flags(), 0u);
  EXPECT_EQ(ds.Fields(1).provider_flags(), 0u);
  EXPECT_FALSE(ds.Fields(0).required());
  EXPECT_FALSE(ds.Fields(1).required());
  EXPECT_TRUE(ds.Fields(2).required());
  // An unknown name fails with the field-not-found error; the names before it keep their flags.
  EXPECT_THROW(TCF_Global_Form7::SetFlagField(ds, {"SEQ", "NADA", "ID"}, db::pfInKey), db::DbError);
  EXPECT_EQ(ds.Fields(2).provider_flags(), db::ProviderFlags{db::pfInKey});
  EXPECT_FALSE(ds.Fields(2).required());
  // ID comes after the unknown "NADA", so it was never reached: it keeps 0 instead of getting
  // pfInKey.
  EXPECT_EQ(ds.Fields(0).provider_flags(), 0u);
}

}  // namespace
}  // namespace r08
