// The window protocol of the portable form: a handler published with its state runs between
// reading the controls into the form's fields and showing the fields again, once per outer run.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "form_fixture.h"
#include "platform/ui/form.h"

namespace r08::testing {
namespace {

using ui::EventArgs;
using ui::Sender;

// A view whose one "control" is a text: reading copies it into the form's field, showing copies
// the field back; both steps go to the shared log.
class FieldView : public RecordingView {
 public:
  FieldView(ui::Form& form, std::vector<std::string>& steps) : RecordingView(form), form_(form), steps_(steps) {}
  void ReadFields() override {
    steps_.push_back("read fields");
    *std::get<std::string*>(*form_.BoundField("edtNome")) = shown;
  }
  void ShowFields() override {
    steps_.push_back("show fields");
    shown = *std::get<std::string*>(*form_.BoundField("edtNome"));
  }
  std::string shown;

 private:
  ui::Form& form_;
  std::vector<std::string>& steps_;
};

class ProtocolForm : public ui::Form {
 public:
  explicit ProtocolForm(std::vector<std::string>& log) : Form(Describe()), log_(log) {
    BindField("edtNome", &nome);
    PublishWithState("Ok", [this](const Sender&, EventArgs&) {
      log_.push_back("handler sees " + nome);
      nome += "!";
      if (nested) Fire("btnInner", "OnClick");
      if (loop) {
        // A message loop inside the run: the user types, then clicks the inner button.
        HandleMessagesInRun([this] {
          log_.push_back("loop sees " + nome);
          loop();
        });
        log_.push_back("handler goes on with " + nome);
      }
      if (fail) throw std::runtime_error("failed");
    });
    PublishWithState("Inner", [this](const Sender&, EventArgs&) { log_.push_back("inner sees " + nome); });
  }
  static ui::Window Describe() {
    ui::Window w;
    w.class_name = "TProtocolForm";
    ui::Control edit;
    edit.name = "edtNome";
    edit.kind = ui::ControlKind::Edit;
    edit.field = "edtNome";
    ui::Control ok;
    ok.name = "btnOk";
    ok.kind = ui::ControlKind::Button;
    ok.events["OnClick"] = "Ok";
    ui::Control inner = ok;
    inner.name = "btnInner";
    inner.events["OnClick"] = "Inner";
    w.controls = {edit, ok, inner};
    return w;
  }
  std::string nome;
  bool nested = false, fail = false;
  std::function<void()> loop;

 protected:
  void ReadSpecialControls() override { log_.push_back("read special"); }
  void ShowSpecialControls() override { log_.push_back("show special"); }

 private:
  std::vector<std::string>& log_;
};

struct ProtocolCase {
  const char* name;
  bool nested, fail;
  std::vector<std::string> log;
  std::string shown_after;
};

TEST(WindowProtocol, ReadsRunsAndShowsOncePerOuterRun) {
  const ProtocolCase cases[] = {
      {"a plain run",
       false,
       false,
       {"read fields", "read special", "handler sees ana", "show special", "show fields"},
       "ana!"},
      {"a run inside a run works on the state already read",
       true,
       false,
       {"read fields", "read special", "handler sees ana", "inner sees ana!", "show special", "show fields"},
       "ana!"},
      {"a failed run still shows the state",
       false,
       true,
       {"read fields", "read special", "handler sees ana", "show special", "show fields"},
       "ana!"},
  };
  for (const ProtocolCase& c : cases) {
    std::vector<std::string> steps;
    ProtocolForm form(steps);
    form.BindEvents();
    FieldView view(form, steps);
    view.shown = "ana";
    form.nested = c.nested;
    form.fail = c.fail;
    bool failed = false;
    try {
      form.Fire("btnOk", "OnClick");
    } catch (const std::runtime_error&) {
      failed = true;
    }
    EXPECT_EQ(failed, c.fail) << c.name;
    EXPECT_EQ(steps, c.log) << c.name;
    EXPECT_EQ(view.shown, c.shown_after) << c.name;
  }
}

// A message loop inside a run (a layout handling input between its pages): the state is shown
// before it, the handlers it calls read and show the state as outer runs, and what the user changed
// meanwhile is read when it returns. Outside a run the loop just runs.
TEST(WindowProtocol, MessagesHandledInsideARunSeeWhatTheUserChanged) {
  std::vector<std::string> steps;
  ProtocolForm form(steps);
  form.BindEvents();
  FieldView view(form, steps);
  view.shown = "ana";
  form.loop = [&] {
    view.shown = "bia";  // typed while the loop ran
    form.Fire("btnInner", "OnClick");
    view.shown = "bia2";  // typed after the inner handler
  };
  form.Fire("btnOk", "OnClick");
  const std::vector<std::string> expected = {
      "read fields", "read special", "handler sees ana", "show special", "show fields", "loop sees ana!",
      "read fields", "read special", "inner sees bia", "show special", "show fields",
      "read fields", "read special", "handler goes on with bia2", "show special", "show fields"};
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(view.shown, "bia2");

  steps.clear();
  bool ran = false;
  form.HandleMessagesInRun([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(steps.empty());
}

// A state field (a control's visibility or enabled state, a menu item's enabled state) is a
// bound bool, read as the member is now; one that no member is bound to, or a member of another
// kind, raises naming the field and what shows it.
TEST(WindowProtocol, StateFieldsAreBoundBools) {
  ui::Window w = ProtocolForm::Describe();
  w.At("btnOk").visible_field = "btnOk.Visible";
  ui::Form form(w);
  bool shown = true;
  std::string text;
  form.BindField("btnOk.Visible", &shown);
  form.BindField("edtNome", &text);
  EXPECT_TRUE(form.StateField("btnOk.Visible", "btnOk"));
  shown = false;
  EXPECT_FALSE(form.StateField("btnOk.Visible", "btnOk"));
  struct Wrong {
    const char* field;
    const char* message;
  };
  for (const Wrong& c : {Wrong{"btnOk.Enabled", "TProtocolForm binds no member to the field btnOk.Enabled of btnOk"},
                         Wrong{"edtNome", "The field edtNome of btnOk is not a bool"}}) {
    try {
      form.StateField(c.field, "btnOk");
      ADD_FAILURE() << c.field << " raised nothing";
    } catch (const std::logic_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // A description names no state field unless it is given one.
  EXPECT_TRUE(w.At("edtNome").visible_field.empty());
  EXPECT_TRUE(w.At("edtNome").enabled_field.empty());
  EXPECT_TRUE(ui::MenuItem{}.enabled_field.empty());
}

}  // namespace
}  // namespace r08::testing
