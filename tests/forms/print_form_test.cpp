// The print form's command guard and commands, through a descendant as a report window is one:
// it binds its own handler to both buttons and tells them apart by Sender.
#include "forms/print_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "form_fixture.h"

namespace r08 {
namespace {

using namespace ui;
using forms::TCF_Print_Form7;
using testing::RecordingView;

// A report-window-like descendant: it publishes its own handler and binds it to one or both
// command buttons, telling them apart by Sender.
class Descendant : public TCF_Print_Form7 {
 public:
  // With own_handler, both buttons' OnClick name B_VisualizaClick. Without it, only B_Visualiza
  // does, and B_Imprime keeps the base description's binding.
  explicit Descendant(bool own_handler = true) : TCF_Print_Form7(MakeDescription(own_handler)) {
    Publish("B_VisualizaClick", [this](const Sender& s, EventArgs&) { B_VisualizaClick(s); });
    Publish("edtExit", [this](const Sender& s, EventArgs&) { calls.push_back("exit " + s); });
  }
  static Window MakeDescription(bool own_handler) {
    Window w = TCF_Print_Form7::Description();
    w.class_name = "TF_Teste";
    if (own_handler)
      w.At("B_Imprime").events["OnClick"] = "B_VisualizaClick";
    else
      w.At("B_Visualiza").events["OnClick"] = "B_VisualizaClick";
    // A focusable memo with an OnExit handler, so each time the focus leaves it, an "exit" entry
    // appears in calls.
    Control edit;
    edit.name = "edtCamara";
    edit.kind = ControlKind::Memo;
    edit.tab_order = 0;
    edit.tab_stop = true;
    edit.events["OnExit"] = "edtExit";
    w.controls.push_back(edit);
    return w;
  }
  // Runs the base handler, then records the sender, whether BotaoClicado is set and which control
  // holds focus. "guarded" with no focus suffix means the guard was up and focus had been taken
  // away.
  void B_VisualizaClick(const Sender& sender) {
    TCF_Print_Form7::B_VisualizaClick(sender);
    calls.push_back("handler " + sender + (BotaoClicado ? " guarded" : " unguarded") +
                    (View().ActiveControl().empty() ? "" : " focus " + View().ActiveControl()));
    if (during) {
      // Copied because the callback may assign during, which would destroy the function object
      // while it runs.
      auto run = during;  // the callback may clear itself
      run(sender);
    }
  }
  std::vector<std::string> calls;
  std::function<void(const Sender&)> during;
};

struct Fixture {
  // Members build form before view, so the view attaches to a constructed form. BindEvents
  // precedes Created, whose first view request is "process messages".
  explicit Fixture(bool own_handler = true) : form(own_handler), view(form) {
    form.BindEvents();
    form.Created();
  }
  Descendant form;
  RecordingView view;
};

TEST(PrintForm, FormCreateSavesTheDescendantsHandlersAndInstallsTheGuard) {
  Fixture f;
  EXPECT_FALSE(f.form.BotaoClicado);
  // Both flags being true shows that Created found descendant handlers on both buttons before
  // installing the guard over them.
  EXPECT_TRUE(f.form.EventoVisualizaFilho);
  EXPECT_TRUE(f.form.EventoImprimeFilho);
  EXPECT_EQ(f.view.log.front(), "process messages");
  f.view.active = "edtCamara";
  f.form.Click("B_Visualiza");
  f.form.Click("B_Imprime");
  // The memo gets the focus back after each command, so each command leaves it again.
  EXPECT_EQ(f.form.calls, (std::vector<std::string>{"exit edtCamara", "handler B_Visualiza guarded", "exit edtCamara",
                                                    "handler B_Imprime guarded"}));
  EXPECT_FALSE(f.form.BotaoClicado);
}

// After a command (or its failure) the control that had the focus has it again, unless the
// command put it on another control.
TEST(PrintForm, CommandGivesTheFocusBack) {
  struct Case {
    const char* what;
    std::function<void(Fixture&, const std::string&)> during;
    std::string focus_after;
  } cases[] = {
      {"a plain command", nullptr, "edtCamara"},
      {"a failing command", [](Fixture&, const std::string&) { throw std::runtime_error("falhou"); }, "edtCamara"},
      {"a command that focuses another control",
       [](Fixture& f, const std::string&) { f.view.SetActiveControl("B_Sair"); }, "B_Sair"},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.view.active = "edtCamara";
    // The lambda captures f by reference and lives no longer than this iteration's Fixture.
    if (c.during) f.form.during = [&](const std::string& s) { c.during(f, s); };
    try {
      f.form.Click("B_Visualiza");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(f.view.active, c.focus_after) << c.what;
  }
  Fixture f;
  f.view.active = "edtCamara";
  // CanFocus refuses the memo, so after the command the focus is not given back and no control has
  // it.
  f.view.disabled.insert("edtCamara");
  f.form.Click("B_Visualiza");
  EXPECT_EQ(f.view.active, "") << "a control that cannot take the focus";
}

// Menu items reach the buttons' commands, so handlers see the button, not the item, as sender.
// Sair1 closes the form instead.
TEST(PrintForm, MenuItemsClickTheButtons) {
  struct Case {
    const char* item;
    std::vector<std::string> calls;
    int closes;
  } cases[] = {
      {"Visualiza1", {"handler B_Visualiza guarded"}, 0},
      {"Imprime1", {"handler B_Imprime guarded"}, 0},
      {"Sair1", {}, 1},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.form.Click(c.item);
    EXPECT_EQ(f.form.calls, c.calls) << c.item;
    EXPECT_EQ(f.view.closes, c.closes) << c.item;
  }
}

// A click arriving while a command runs throws Abort without running its handler. The outer
// command still finishes and clears BotaoClicado.
TEST(PrintForm, ASecondCommandFromInsideARunningOneIsDroppedSilently) {
  for (const char* inner : {"B_Imprime", "B_Visualiza", "Imprime1"}) {
    Fixture f;
    bool aborted = false;
    f.form.during = [&](const Sender&) {
      // Cleared first so the nested click cannot re-enter this callback.
      f.form.during = nullptr;
      // As a nested message loop would deliver it; the loop drops the silent abort.
      try {
        f.form.Click(inner);
      } catch (const Abort&) {
        aborted = true;
      }
    };
    f.form.Click("B_Visualiza");
    EXPECT_TRUE(aborted) << inner;
    EXPECT_EQ(f.form.calls, (std::vector<std::string>{"handler B_Visualiza guarded"})) << inner;
    EXPECT_FALSE(f.form.BotaoClicado) << inner;
    EXPECT_EQ(f.view.closes, 0);
  }
}

// An exception leaves Click but BotaoClicado is reset, so the next command runs normally.
TEST(PrintForm, AFailingCommandResetsTheGuardAndTheNextOneRuns) {
  Fixture f;
  f.form.during = [&](const Sender&) { throw std::runtime_error("'x' is not a valid integer value"); };
  EXPECT_THROW(f.form.Click("B_Imprime"), std::runtime_error);
  EXPECT_FALSE(f.form.BotaoClicado);
  f.form.during = nullptr;
  f.form.Click("B_Visualiza");
  EXPECT_EQ(f.form.calls, (std::vector<std::string>{"handler B_Imprime guarded", "handler B_Visualiza guarded"}));
  // A silent abort from the handler resets it too.
  f.form.during = [&](const Sender&) { SilentAbort(); };
  // SilentAbort's Abort also passes out of Click and still resets the guard.
  EXPECT_THROW(f.form.Click("B_Visualiza"), Abort);
  EXPECT_FALSE(f.form.BotaoClicado);
}

TEST(PrintForm, WithoutADescendantHandlerTheBaseHandlerRunsUnderTheGuard) {
  Fixture f(false);  // only B_Visualiza is the descendant's; B_Imprime keeps the base handler
  f.view.active = "edtCamara";
  f.form.Click("B_Imprime");
  // The base handler logs nothing, yet focus left the memo, so the guard still wrapped the
  // command.
  EXPECT_TRUE(f.form.calls.size() == 1 && f.form.calls[0] == "exit edtCamara");
  EXPECT_FALSE(f.form.BotaoClicado);
  EXPECT_EQ(f.view.active, "edtCamara");  // left for the command, given back after it
}

TEST(PrintForm, OtherCommands) {
  struct Case {
    const char* handler;
    std::string last_log;
    int closes;
  } cases[] = {
      {"B_SairClick", "close", 1},
      {"ToolButton6Click", "close", 1},
      {"B_ConfiguraClick", "print dialog PrintDialog1", 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    // Clears the existing B_Sair binding, so BindEvents below can bind the handler named in this
    // row.
    f.form.SetBinding("B_Sair", "OnClick", nullptr);
    // Fails early if the row names a handler that the form does not publish, instead of letting
    // BindEvents throw.
    ASSERT_TRUE(f.form.IsPublished(c.handler));
    Control& b = f.form.description().At("B_Sair");
    b.events["OnClick"] = c.handler;
    f.form.BindEvents();
    f.form.Click("B_Sair");
    EXPECT_EQ(f.view.log.back(), c.last_log) << c.handler;
    EXPECT_EQ(f.view.closes, c.closes) << c.handler;
  }
}

TEST(PrintForm, PreviewGoesThroughTheRunnerAndFailsClearlyWithoutOne) {
  Fixture f;
  report::Report report;
  // With no runner set, Preview throws a runtime_error whose message mentions the preview window.
  forms::SetPreviewRunner(nullptr);
  try {
    f.form.Preview("B_Visualiza", report);
    FAIL() << "no preview window, yet Preview succeeded";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("preview window"), std::string::npos);
  }
  int shown = 0;
  forms::SetPreviewRunner([&](report::Report& r) {
    // The runner must receive the caller's own report object, not a copy.
    EXPECT_EQ(&r, &report);
    ++shown;
  });
  f.form.Preview("B_Visualiza", report);
  EXPECT_EQ(shown, 1);
  // The runner is process-wide and this one captures locals, so it is cleared before the test
  // returns.
  forms::SetPreviewRunner(nullptr);
}

}  // namespace
}  // namespace r08
