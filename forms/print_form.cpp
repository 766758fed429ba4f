// TCF_Print_Form7: its description, the command guard and the command handlers.
#include "forms/print_form.h"

#include <stdexcept>
#include <utility>

namespace r08::forms {

using namespace ui;

namespace {

// A function-local static: created on first use, shared by every TCF_Print_Form7, and empty until
// SetPreviewRunner fills it.
PreviewRunner& Runner() {
  static PreviewRunner runner;
  return runner;
}

// Top is left at its default. Each button is 65 by 26, matching the divider's height, and uses the
// Ansi charset like the window's font.
Control SpeedButton(const std::string& name, int left, const std::string& caption, const std::string& hint,
                    const std::string& on_click) {
  Control b;
  b.name = name;
  b.kind = ControlKind::SpeedButton;
  b.left = left;
  b.width = 65;
  b.height = 26;
  b.flat = true;
  b.caption = caption;
  b.hint = hint;
  b.font = Font{"MS Sans Serif", -11, true, kNavy, Font::Charset::Ansi};
  b.properties["Layout"] = "GlyphTop";
  b.events["OnClick"] = on_click;
  return b;
}

}  // namespace

// The new runner replaces the previous one for every later Preview call. Passing an empty function
// makes Preview throw again.
void SetPreviewRunner(PreviewRunner runner) { Runner() = std::move(runner); }

// Starts from the base form's description and edits it. The base must already contain "ToolBar1"
// and "Template_Separator1" for the At lookups.
Window TCF_Print_Form7::Description() {
  Window w = TCF_Global_Form7::Description();
  w.class_name = "TCF_Print_Form7";
  w.caption = "Relatorio";
  w.minimize_box = false;
  w.maximize_box = false;
  w.client_width = 481;
  w.client_height = 199;
  w.font.charset = Font::Charset::Ansi;
  w.events["OnCreate"] = "FormCreate";

  // This is a reference into w, so the width and the buttons added below land in the returned
  // description.
  Control& tool_bar = w.At("ToolBar1");
  tool_bar.width = 481;
  w.At("Template_Separator1").caption = "";

  Control divider;
  divider.name = "Template_Separator2";
  divider.kind = ControlKind::ToolButton;
  // The buttons are laid end to end: Visualiza at 5, Imprime at 70 (5 + 65), the divider at 135
  // (70 + 65, 8 wide), and Sair at 143.
  divider.left = 135;
  divider.width = 8;
  divider.height = 26;
  divider.properties["Style"] = "Divider";

  tool_bar.children.push_back(
      SpeedButton("B_Visualiza", 5, "&Visualiza", "Exibir o relatório em vídeo", "B_VisualizaClick"));
  tool_bar.children.push_back(SpeedButton("B_Imprime", 70, "&Imprime", "Imprimir o relatório", "B_ImprimeClick"));
  tool_bar.children.push_back(divider);
  tool_bar.children.push_back(SpeedButton("B_Sair", 143, "&Sair", "Fechar a janela", "B_SairClick"));

  // The name "PrintDialog1" is the one B_ConfiguraClick opens.
  w.components.push_back({"PrintDialog1", "PrintDialog", {{"Options", "poPageNums"}}});
  Menu menu;
  menu.name = "Print_PopupMenu";
  menu.items = {
      {"Visualiza1", "&Visualiza", ParseShortCut("Ctrl+I"), "Visualiza1Click"},
      {"Imprime1", "&Imprime", ParseShortCut("Ctrl+P"), "Imprime1Click"},
      {"N2", "-", std::nullopt, ""},
      {"Sair1", "&Sair", ParseShortCut("Ctrl+F4"), "Sair1Click"},
  };
  w.menus.push_back(menu);
  // Not the window's context menu, but its shortcuts work anywhere in the window.
  w.shortcut_menus.push_back("Print_PopupMenu");
  return w;
}

// Delegates, so a derived form can pass in its own edited description instead.
TCF_Print_Form7::TCF_Print_Form7() : TCF_Print_Form7(Description()) {}

// publish adapts a method that takes only the sender into a (Sender, EventArgs&) handler that
// ignores the arguments. The handlers capture this, so they are only valid while this form exists.
TCF_Print_Form7::TCF_Print_Form7(Window description) : TCF_Global_Form7(std::move(description)) {
  auto publish = [this](const char* name, void (TCF_Print_Form7::*method)(const Sender&)) {
    Publish(name, [this, method](const Sender& s, EventArgs&) { (this->*method)(s); });
  };
  publish("ToolButton6Click", &TCF_Print_Form7::ToolButton6Click);
  publish("B_ConfiguraClick", &TCF_Print_Form7::B_ConfiguraClick);
  publish("B_SairClick", &TCF_Print_Form7::B_SairClick);
  publish("FormCreate", &TCF_Print_Form7::FormCreate);
  publish("B_VisualizaClick", &TCF_Print_Form7::B_VisualizaClick);
  publish("B_ImprimeClick", &TCF_Print_Form7::B_ImprimeClick);
  publish("Visualiza1Click", &TCF_Print_Form7::Visualiza1Click);
  publish("Imprime1Click", &TCF_Print_Form7::Imprime1Click);
  publish("Sair1Click", &TCF_Print_Form7::Sair1Click);
}

void TCF_Print_Form7::ToolButton6Click(const Sender&) { Close(); }

void TCF_Print_Form7::B_ConfiguraClick(const Sender&) { View().ShowPrintDialog("PrintDialog1"); }

void TCF_Print_Form7::B_SairClick(const Sender&) { Close(); }

// Pending messages are processed first. The handlers bound to the two buttons at this point are
// then saved, or an empty Handler when none is bound. The bindings are replaced with wrappers that
// go through RunGuarded. Clicks therefore reach the saved handlers only via the guard.
void TCF_Print_Form7::FormCreate(const Sender&) {
  View().ProcessMessages();
  const Handler* visualiza = Binding("B_Visualiza", "OnClick");
  const Handler* imprime = Binding("B_Imprime", "OnClick");
  EventoVisualizaFilho = visualiza ? *visualiza : Handler();
  EventoImprimeFilho = imprime ? *imprime : Handler();
  SetBinding("B_Visualiza", "OnClick", [this](const Sender& s, EventArgs&) { ExecutaEventoVisualiza(s); });
  SetBinding("B_Imprime", "OnClick", [this](const Sender& s, EventArgs&) { ExecutaEventoImprime(s); });
  BotaoClicado = false;
}

// Empty: the command's work comes from whatever handler is bound to the button when FormCreate
// saves it.
void TCF_Print_Form7::B_VisualizaClick(const Sender&) {}

void TCF_Print_Form7::B_ImprimeClick(const Sender&) {}

// Throws std::runtime_error while no runner has been set. Otherwise the report is passed to the
// runner by reference.
void TCF_Print_Form7::Preview(const Sender&, report::Report& Report) {
  if (!Runner()) throw std::runtime_error("R08Camaras: the preview window is not part of this build yet");
  Runner()(Report);
}

// The menu items click the buttons, so they pass through the same guarded bindings as a real
// click.
void TCF_Print_Form7::Visualiza1Click(const Sender&) { Click("B_Visualiza"); }
void TCF_Print_Form7::Imprime1Click(const Sender&) { Click("B_Imprime"); }
void TCF_Print_Form7::Sair1Click(const Sender&) { Click("B_Sair"); }

void TCF_Print_Form7::ExecutaEventoVisualiza(const Sender& sender) { RunGuarded(EventoVisualizaFilho, sender); }
void TCF_Print_Form7::ExecutaEventoImprime(const Sender& sender) { RunGuarded(EventoImprimeFilho, sender); }

// BotaoClicado is true while a saved handler runs. A second guarded command arriving meanwhile
// calls SilentAbort before anything else. The flag is cleared and the focus is offered back both
// on a normal return and on an exception, which is then rethrown.
void TCF_Print_Form7::RunGuarded(const Handler& saved, const Sender& sender) {
  // The active control is left first (its exit step runs), and gets the focus back afterwards
  // unless the command gave it to another control (one its message names).
  const std::string active = View().ActiveControl();
  auto give_back = [&] {
    // The focus is restored only if no control took it during the command and the old control can
    // still take it.
    if (!active.empty() && View().ActiveControl().empty() && View().CanFocus(active)) View().SetActiveControl(active);
  };
  View().SetActiveControl("");
  if (BotaoClicado) SilentAbort();
  BotaoClicado = true;
  try {
    EventArgs args;
    if (saved) saved(sender, args);
  } catch (...) {
    BotaoClicado = false;
    give_back();
    throw;
  }
  BotaoClicado = false;
  give_back();
}

}  // namespace r08::forms
