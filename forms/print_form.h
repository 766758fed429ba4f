// TCF_Print_Form7, the base of every report parameter window: "&Visualiza", "&Imprime" and
// "&Sair" in the tool bar and in Print_PopupMenu, the guard around the two commands, the
// preview routine and the printer set-up command.
#pragma once

#include <functional>

#include "forms/global_form.h"
#include "platform/report/template.h"

namespace r08::forms {

// Where Preview hands the report: creates the preview window, runs its Execute with the report
// (shown modally, returning when it closes) and releases it. The preview window itself is set
// here by the module once it exists; until then Preview fails with a clear error.
using PreviewRunner = std::function<void(report::Report& report)>;
void SetPreviewRunner(PreviewRunner runner);

class TCF_Print_Form7 : public TCF_Global_Form7 {
 public:
  TCF_Print_Form7();
  explicit TCF_Print_Form7(ui::Window description);

  static ui::Window Description();

  // Published handlers, in the order of the class's method table.
  void ToolButton6Click(const Sender& sender);
  void B_ConfiguraClick(const Sender& sender);
  void B_SairClick(const Sender& sender);
  void FormCreate(const Sender& sender);
  void B_VisualizaClick(const Sender& sender);
  void B_ImprimeClick(const Sender& sender);
  void Preview(const Sender& sender, report::Report& Report);
  void Visualiza1Click(const Sender& sender);
  void Imprime1Click(const Sender& sender);
  void Sair1Click(const Sender& sender);

  bool BotaoClicado = false;
  ui::Handler EventoVisualizaFilho;
  ui::Handler EventoImprimeFilho;

 private:
  void ExecutaEventoVisualiza(const Sender& sender);
  void ExecutaEventoImprime(const Sender& sender);
  void RunGuarded(const ui::Handler& saved, const Sender& sender);
};

}  // namespace r08::forms
