// TF_RMapeamentoCamaraResfriamentoV6, the report's parameter window, without its Win32 view: its
// description (a print form with the line list, the date, three code lists with their look-ups and
// the two check boxes), the control state, its fields, its eight data sets and its handlers
// (FormShow, the line list's close-up, the look-ups, the memo exits, the filter loaders and the
// visualise/print run up to the report hand-over).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/print_form.h"
#include "platform/db/client_dataset.h"
#include "platform/db/query.h"
#include "platform/ui/messages.h"
#include "reports/camara_resfriamento/template_r08.h"

namespace r08::lookup {
class TF_PesquisaGlobal7Report;
}

namespace r08::reports {

// Control state that the view shows and edits.
struct Memo {
  std::vector<std::string> Lines;
};
struct ValueLabel {
  std::string Caption = "<Todas>";
};
struct CheckBox {
  bool Checked = false;
};

enum class ReportCommand { Visualiza, Imprime };

// Where a finished run goes: the preview window ("Screen") or the printer ("Printer"). The
// preview follows the preview protocol (create, Execute with the report, release); printing
// shows the print dialog first.
class ReportDevice {
 public:
  virtual ~ReportDevice() = default;
  virtual void Preview(TemplateR08& report) = 0;
  virtual void Print(TemplateR08& report) = 0;
};

class TF_RMapeamentoCamaraResfriamentoV6;

// The window's special controls, which the window protocol's fields do not describe (the memos,
// the check boxes and the value labels are fields of the description): the line list over its
// data set, the date editor's date and text, and the report's device. Read after the described
// controls before a handler runs and shown before them after it (also when it failed).
class ReportControls {
 public:
  virtual ~ReportControls() = default;
  virtual void Read(TF_RMapeamentoCamaraResfriamentoV6& window) = 0;
  virtual void Show(TF_RMapeamentoCamaraResfriamentoV6& window) = 0;
};

class TF_RMapeamentoCamaraResfriamentoV6 : public forms::TCF_Print_Form7 {
 public:
  // The window's user messages (information or warning) go to `messages`.
  TF_RMapeamentoCamaraResfriamentoV6(db::Connection& connection, ui::MessageDialogs& messages);

  static constexpr const char* kCaption = "R08 - Mapeamento de Câmaras de Resfriamento";
  // The window description: the print form with this window's controls.
  static ui::Window Description();

  // Controls.
  double DBLookupComboBoxLinha_KeyValue = 0;  // ID_LINHA_PRODUCAO of the chosen line
  double cxDateEditDataAbate_Date = 0;        // date editor, no time; 0 when it holds no date
  // What the date editor shows ("dd/mm/yyyy", '_' where no digit was typed), read with the
  // controls; empty when no editor was read. A text that is neither empty nor a date is refused
  // before a command or a look-up runs.
  std::u16string cxDateEditDataAbate_Text;
  Memo edtDestinos, edtLote, edtCamara;
  ValueLabel lblDestinos, txtLote, txtCamara;
  CheckBox chkExibirConformePara{true}, chkExibirAssinatura{false};

  // Fields.
  bool ImprimiDataEmissao = false;
  std::int32_t considerar_carcaca_A_AB = 0;
  std::int16_t filtrarProcedencia = 0;
  std::int16_t filtrarLote = 0;
  std::string listaProcedenciaFiltro;
  std::string listaLoteFiltro;
  std::vector<std::string> sqlResumoOriginal;

  // Data sets: statement, then client data set.
  db::Query Q_LinhaProducao, Q_Relatorio, Q_Classificado, Q_Lotes, Q_Resumo, Q_Legenda, Q_LegendaAnomallias,
      Q_ConformePara;
  db::ClientDataSet cds_LinhaProducao, cds_Relatorio, cds_classificado, cds_lotes, cds_Resumo, cds_Legenda,
      cds_LegendaAnomalias, cds_ConformePara;

  // Handlers.
  void FormShow();
  void DBLookupComboBoxLinhaCloseUp();
  void edtDestinosExit();
  void edtLoteExit();
  void edtCamaraExit();
  // The look-ups: the memo's values go to its filter key, the dialog shows the codes not yet
  // listed and the chosen ones are appended to the memo.
  void b_pesquisaDestinoClick();
  void btnCamaraClick();
  void btnLoteClick();
  // F3 (key code 114) opens the memo's look-up, whatever shift keys are held.
  void edtDestinosKeyDown(unsigned key);
  void edtCamaraKeyDown(unsigned key);
  void edtLoteKeyDown(unsigned key);
  // Returns true when the data sets are ready for the report; false when the run ended with
  // the "no mapping" message. Errors propagate (the view shows them in the error box).
  bool B_VisualizaClick(ReportCommand sender);
  using forms::TCF_Print_Form7::B_VisualizaClick;

  // The multi-selection dialog of the look-ups; unset, the module-wide one.
  lookup::TF_PesquisaGlobal7Report* search_dialog = nullptr;
  // The special controls, when the window has a view.
  void SetControls(ReportControls* controls) { controls_ = controls; }
  // How often the line list was read: a view shows the list again when this changes.
  int LineLoads() const { return line_loads_; }
  // Moves the line list's current row to the line, without the close-up.
  bool MoveToLine(double id_linha_producao);

  // Picks a line in the line list as the user does: moves the list's row and closes it up.
  // Raises std::runtime_error when the line is not in the list.
  void PickLine(double id_linha_producao);

  // The report's output for steps 10 and 11; without one the run ends after the data steps.
  ReportDevice* device = nullptr;
  std::string DeviceType;  // "Screen" or "Printer", as the last run set it

  // Per-chamber restriction of the detail and lots data sets, used by the report's page header.
  void RestrictToChamber(std::int64_t id_camara);

  // The report template and its band events (bound by name).
  std::unique_ptr<TemplateR08> ppRel;
  void ppRelBeforePrint();
  void ppHeaderBand2BeforePrint();
  void ppDetailBand6BeforePrint();
  void RunBandEvent(const std::string& name);

  // The data-set operations.
  void OpenMainDataSet();
  void abrirDadosRelatorio();
  std::string montarListaCamaras();
  // The codes of the chamber list, each once, in the order first typed.
  std::vector<std::int32_t> ChamberCodes();
  void carregarLegendas();
  void carregarFiltroProcedencia();
  void carregarFiltroLote();

 private:
  enum class LookupList { Qualifications, Chambers, Lots };
  void OpenLookup(LookupList which);
  // Raises the refusal naming the field, the focus put back in the editor, when the date editor
  // holds a text that is no date (incomplete or impossible).
  void CheckSlaughterDate();
  // abrirDadosRelatorio's two halves: the data sets read from the slaughter (steps 5 to 8), then
  // the legend keys and the legends (steps 9 to 11).
  void OpenSlaughterDataSets();
  void OpenLegends();
  // Refuses the report when the filter-value table is not private to the session (read once per
  // window from the dictionary).
  void RequireSessionFilterTable();
  std::optional<std::string> filter_table_problem_;
  void ReadCompanyParameters(bool also_band);
  void LoadLines();
  void SetSlaughterParams(db::Query& q, double line, double date);
  void PublicarEventos();
  void ReadSpecialControls() override;
  void ShowSpecialControls() override;

  db::Connection& connection_;
  ui::MessageDialogs& messages_;
  ReportControls* controls_ = nullptr;
  bool lines_read_ = false;  // FormShow's reads (line list, company parameters) succeeded
  int line_loads_ = 0;
};

inline constexpr const char* kClockDiffersMessage = "Data/hora do servidor é muito diferente do computador local.";

// The report entry's clock rule for a modal window: the machine's time lies within 0.125 day of
// the server's, boundaries included.
bool ClocksAgree(double server, double local);

// The error of a code list's line that is no integer, in the user's language: the list's label,
// the line's number as the memo shows it (from 1, blank lines counted) and its text between
// quotes, blanks marked with "·" so that a trailing one can be seen.
std::string NotAnIntegerLineMessage(const std::string& list_name, std::size_t line_number, const std::string& text);

}  // namespace r08::reports
