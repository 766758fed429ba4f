// The report window's logic: filters into the filter-value table, the run order of the data
// sets, the legends, and the window's handlers.
#include "reports/camara_resfriamento/mapeamento_camara.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <stdexcept>

#include "data/shared_routines.h"
#include "forms/date_edit.h"
#include "lookup/pesquisa_global7_report.h"
#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/db/error.h"
#include "platform/ui/control_builders.h"
#include "reports/camara_resfriamento/statements.h"

namespace r08::reports {
namespace {

constexpr const char* kNoMappingMessage = "Nenhum Mapeamento Encontrado Nesta Data! ";
constexpr const char* kLinesNotReadMessage = "Não foi possível ler as linhas de produção: ";
constexpr const char* kDateBeforeLotMessage = "Atenção! Informe a Data do Abate antes de informar o Lote. ";
// 114 is the Windows virtual-key code of F3, compared with the key the three KeyDown handlers
// receive.
constexpr unsigned kF3 = 114;
// The same text is the date editor's FieldName and the name that DateRefusal puts in its refusal.
constexpr const char* kDateFieldName = "Data do Abate";  // the date editor's name in messages

using ui::Control;
using ui::ControlKind;

// Labels are right-aligned, so their captions end just left of the editor they name.
Control LabelControl(const std::string& name, int left, int top, const std::string& caption) {
  Control c;
  c.name = name;
  c.kind = ControlKind::Label;
  c.left = left;
  c.top = top;
  c.caption = caption;
  c.alignment = ui::TextAlign::Right;
  return c;
}

// Starts as "<Todas>", the caption the Exit handlers restore when their list is blank.
Control ValueLabelControl(const std::string& name, int left, int top) {
  Control c;
  c.name = name;
  c.kind = ControlKind::Label;
  c.left = left;
  c.top = top;
  c.caption = "<Todas>";
  c.font = ui::Font{"MS Sans Serif", -11, true, ui::kNavy, ui::Font::Charset::Ansi};
  return c;
}

// Handler names come from the prefix: "edtLote" gives "edtLoteExit" and "edtLoteKeyDown", the
// names PublicarEventos publishes.
Control CodeListControl(const std::string& name, int top, int tab_order, const std::string& handlers) {
  Control c = ui::PlacedControl(name, ControlKind::Memo, 115, top, 81, 72, tab_order);
  c.events["OnExit"] = handlers + "Exit";
  c.events["OnKeyDown"] = handlers + "KeyDown";
  return c;
}

Control LookupButton(const std::string& name, int left, int top, int height, const std::string& on_click) {
  Control c = ui::PlacedControl(name, ControlKind::SpeedButton, left, top, 23, height);
  c.flat = true;
  // "Find" is one of the glyph names the button glyph strip draws.
  c.properties["Glyph"] = "Find";
  c.events["OnClick"] = on_click;
  return c;
}

Control CheckBoxControl(const std::string& name, int top, int width, int tab_order, const std::string& caption,
                        bool checked) {
  Control c = ui::PlacedControl(name, ControlKind::CheckBox, 115, top, width, 17, tab_order);
  c.caption = caption;
  c.checked = checked;
  return c;
}

// Drops the fraction that holds the time of day: 45000.75 becomes 45000, the day's midnight.
double Today() { return std::floor(NowLocal()); }

}  // namespace

bool ClocksAgree(double server, double local) { return server - 0.125 <= local && local <= server + 0.125; }

// Makes invisible characters visible. Every byte up to the space, and the UTF-8 no-break space C2
// A0, becomes "·". So "12 3" is shown as '12·3', and the note about the dot is added only when one
// was put in.
std::string NotAnIntegerLineMessage(const std::string& list_name, std::size_t line_number, const std::string& text) {
  std::string shown;
  bool marked = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool nbsp = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0;
    if (c <= ' ' || nbsp) {
      shown += "·";
      marked = true;
      // Skips the A0 byte, so the two-byte no-break space gives one dot.
      if (nbsp) ++i;
    } else {
      shown += text[i];
    }
  }
  // line_number is printed as given; callers pass a 1-based number.
  return list_name + ", linha " + std::to_string(line_number) + ": '" + Abbreviated(shown, 40) +
         "' não é um número inteiro válido" + (marked ? " (· = espaço em branco)." : ".");
}

namespace {

// A code list's line read as an integer; the error names the list and the line.
std::int32_t CodeOfLine(const char* list_name, std::size_t index, const std::string& line) {
  // Only a std::runtime_error from StrToInt is reworded. For example, index 2 holding "1a" gives
  // "Lote, linha 3: '1a' …". Other exceptions pass through unchanged.
  try {
    return StrToInt(line);
  } catch (const std::runtime_error&) {
    throw std::runtime_error(NotAnIntegerLineMessage(list_name, index + 1, line));
  }
}

// These list names appear in the messages of code lists. The qualifications list has none because
// its lines are kept as text.
constexpr const char* kChamberListName = "Câmara";
constexpr const char* kLotListName = "Lote";

}  // namespace

// Starts from the print form's description and adds this window's editors. The tab orders 1 to 7
// follow the order of the controls from top to bottom.
ui::Window TF_RMapeamentoCamaraResfriamentoV6::Description() {
  ui::Window w = forms::TCF_Print_Form7::Description();
  w.class_name = "TF_RMapeamentoCamaraResfriamentoV6";
  w.caption = kCaption;
  w.client_width = 508;
  w.client_height = 435;
  w.events["OnShow"] = "FormShow";
  // The toolbar is widened to match the new client width.
  w.At("ToolBar1").width = 508;

  Control line = ui::PlacedControl("DBLookupComboBoxLinha", ControlKind::LookupCombo, 115, 74, 353, 21, 1);
  line.properties["ListSource"] = "ds_LinhaProducao";
  line.properties["KeyField"] = "ID_LINHA_PRODUCAO";
  line.properties["ListField"] = "DESCRICAO";
  line.events["OnCloseUp"] = "DBLookupComboBoxLinhaCloseUp";

  Control data = ui::PlacedControl("cxDateEditDataAbate", ControlKind::DateEdit, 115, 100, 105, 21, 2);
  data.properties["FieldName"] = kDateFieldName;

  w.controls.push_back(LabelControl("Label1", 36, 77, "Linha Produção"));
  w.controls.push_back(line);
  w.controls.push_back(LabelControl("Label2", 42, 104, "Data do Abate"));
  w.controls.push_back(data);
  w.controls.push_back(LabelControl("lblDestino", 58, 126, "Habilitação"));
  w.controls.push_back(CodeListControl("edtDestinos", 126, 3, "edtDestinos"));
  w.controls.push_back(LookupButton("b_pesquisaDestino", 198, 126, 22, "b_pesquisaDestinoClick"));
  w.controls.push_back(ValueLabelControl("lblDestinos", 223, 129));
  w.controls.push_back(LabelControl("lblLote", 90, 204, "Lote"));
  w.controls.push_back(CodeListControl("edtLote", 203, 4, "edtLote"));
  w.controls.push_back(LookupButton("btnLote", 198, 203, 23, "btnLoteClick"));
  w.controls.push_back(ValueLabelControl("txtLote", 223, 206));
  w.controls.push_back(LabelControl("lblCamara", 75, 281, "Câmara"));
  w.controls.push_back(CodeListControl("edtCamara", 280, 5, "edtCamara"));
  w.controls.push_back(LookupButton("btnCamara", 199, 280, 23, "btnCamaraClick"));
  w.controls.push_back(ValueLabelControl("txtCamara", 223, 283));
  // "Exibir Conforme Para" starts ticked; the signature box starts unticked.
  w.controls.push_back(CheckBoxControl("chkExibirConformePara", 366, 141, 6, "Exibir Conforme Para", true));
  w.controls.push_back(CheckBoxControl("chkExibirAssinatura", 391, 121, 7, "Exibir Assinaturas", false));

  // The controls that show a field of the window's state, each the member of its name.
  for (const char* name : {"edtDestinos", "edtLote", "edtCamara", "lblDestinos", "txtLote", "txtCamara",
                           "chkExibirConformePara", "chkExibirAssinatura"})
    w.At(name).field = name;

  // Both commands run this window's handler (through the print form's guard).
  Control& bar = w.At("ToolBar1");
  // Both buttons get one handler name, and PublicarEventos tells them apart by the sender's name.
  for (Control& c : bar.children) {
    if (c.name == "B_Visualiza" || c.name == "B_Imprime") c.events["OnClick"] = "B_VisualizaClick";
  }
  return w;
}

TF_RMapeamentoCamaraResfriamentoV6::TF_RMapeamentoCamaraResfriamentoV6(db::Connection& connection,
                                                                       ui::MessageDialogs& messages)
    : forms::TCF_Print_Form7(Description()),
      Q_LinhaProducao(connection),
      Q_Relatorio(connection),
      Q_Classificado(connection),
      Q_Lotes(connection),
      Q_Resumo(connection),
      Q_Legenda(connection),
      Q_LegendaAnomallias(connection),
      Q_ConformePara(connection),
      cds_LinhaProducao(Q_LinhaProducao),
      cds_Relatorio(Q_Relatorio),
      cds_classificado(Q_Classificado),
      cds_lotes(Q_Lotes),
      cds_Resumo(Q_Resumo),
      cds_Legenda(Q_Legenda),
      cds_LegendaAnomalias(Q_LegendaAnomallias),
      cds_ConformePara(Q_ConformePara),
      connection_(connection),
      messages_(messages) {
  // Each client data set wraps the query of the same subject. The SQL is set here, before any data
  // set opens.
  Q_LinhaProducao.SetSQL(SqlLinhaProducao());
  Q_Relatorio.SetSQL(SqlRelatorio());
  Q_Classificado.SetSQL(SqlClassificado());
  Q_Lotes.SetSQL(SqlLotes());
  Q_Resumo.SetSQL(SqlResumo());
  Q_Legenda.SetSQL(SqlLegenda());
  Q_LegendaAnomallias.SetSQL(SqlLegendaAnomalias());
  Q_ConformePara.SetSQL(SqlConformePara());
  ppRel = std::make_unique<TemplateR08>(*this);
  // BindField ties each field name given in Description to this member's value, so the names here
  // must match those there.
  for (auto [name, memo] : {std::pair{"edtDestinos", &edtDestinos}, {"edtLote", &edtLote}, {"edtCamara", &edtCamara}})
    BindField(name, &memo->Lines);
  for (auto [name, label] : {std::pair{"lblDestinos", &lblDestinos}, {"txtLote", &txtLote}, {"txtCamara", &txtCamara}})
    BindField(name, &label->Caption);
  BindField("chkExibirConformePara", &chkExibirConformePara.Checked);
  BindField("chkExibirAssinatura", &chkExibirAssinatura.Checked);
  // Publishes the handlers last, once every bound member exists.
  PublicarEventos();
}

void TF_RMapeamentoCamaraResfriamentoV6::ReadSpecialControls() {
  // Without special controls there is nothing to read or show, so both calls do nothing.
  if (controls_) controls_->Read(*this);
}

void TF_RMapeamentoCamaraResfriamentoV6::ShowSpecialControls() {
  if (controls_) controls_->Show(*this);
}

void TF_RMapeamentoCamaraResfriamentoV6::PublicarEventos() {
  // publish drops the event's arguments; publish_key passes only the key code to the method.
  auto publish = [this](const char* name, void (TF_RMapeamentoCamaraResfriamentoV6::*method)()) {
    PublishWithState(name, [this, method](const ui::Sender&, ui::EventArgs&) { (this->*method)(); });
  };
  auto publish_key = [this](const char* name, void (TF_RMapeamentoCamaraResfriamentoV6::*method)(unsigned)) {
    PublishWithState(name, [this, method](const ui::Sender&, ui::EventArgs& a) { (this->*method)(a.key); });
  };
  publish("FormShow", &TF_RMapeamentoCamaraResfriamentoV6::FormShow);
  PublishWithState("B_VisualizaClick", [this](const ui::Sender& sender, ui::EventArgs&) {
    forms::TCF_Print_Form7::B_VisualizaClick(sender);
    // The print form's handler runs first. A sender named "B_Imprime" prints, and any other sender
    // previews.
    B_VisualizaClick(sender == "B_Imprime" ? ReportCommand::Imprime : ReportCommand::Visualiza);
  });
  publish("DBLookupComboBoxLinhaCloseUp", &TF_RMapeamentoCamaraResfriamentoV6::DBLookupComboBoxLinhaCloseUp);
  publish("b_pesquisaDestinoClick", &TF_RMapeamentoCamaraResfriamentoV6::b_pesquisaDestinoClick);
  publish_key("edtDestinosKeyDown", &TF_RMapeamentoCamaraResfriamentoV6::edtDestinosKeyDown);
  publish("edtDestinosExit", &TF_RMapeamentoCamaraResfriamentoV6::edtDestinosExit);
  publish("btnCamaraClick", &TF_RMapeamentoCamaraResfriamentoV6::btnCamaraClick);
  publish("edtCamaraExit", &TF_RMapeamentoCamaraResfriamentoV6::edtCamaraExit);
  publish_key("edtCamaraKeyDown", &TF_RMapeamentoCamaraResfriamentoV6::edtCamaraKeyDown);
  publish("btnLoteClick", &TF_RMapeamentoCamaraResfriamentoV6::btnLoteClick);
  publish("edtLoteExit", &TF_RMapeamentoCamaraResfriamentoV6::edtLoteExit);
  publish_key("edtLoteKeyDown", &TF_RMapeamentoCamaraResfriamentoV6::edtLoteKeyDown);
}

void TF_RMapeamentoCamaraResfriamentoV6::FormShow() {
  // The command scope is held across the handler's reads.
  db::Connection::Command command(connection_);
  cxDateEditDataAbate_Date = Today();
  // Keeps the summary SQL as first set, so OpenSlaughterDataSets can restore it before it replaces
  // the chamber marker on each run.
  sqlResumoOriginal = Q_Resumo.SQL();
  LoadLines();
}

// FormShow's reads: the line list, its first line and the company's parameters. A list that
// failed to load is not an empty list: the next command reads it again before it runs, and a
// failure says that the lines could not be read.
void TF_RMapeamentoCamaraResfriamentoV6::LoadLines() {
  // Saved before the list's first row overwrites the key.
  const double picked = DBLookupComboBoxLinha_KeyValue;
  // Set to true only at the end, so a throw anywhere leaves it false, and the next command reloads
  // the list.
  lines_read_ = false;
  try {
    cds_LinhaProducao.Open();
    ++line_loads_;
    cds_LinhaProducao.First();
    // An empty list gives key 0, which later counts as "no line picked".
    DBLookupComboBoxLinha_KeyValue =
        cds_LinhaProducao.IsEmpty() ? 0 : cds_LinhaProducao.FieldByName("ID_LINHA_PRODUCAO").AsFloat();
    ReadCompanyParameters(true);
    // A line the user had picked from a list read before stays picked.
    if (picked != 0 && picked != DBLookupComboBoxLinha_KeyValue && MoveToLine(picked)) {
      ReadCompanyParameters(false);
    }
  } catch (const db::DbError& e) {
    // Only the message gains the prefix; the native code and the session-lost flag are kept.
    // Exceptions of other types pass unchanged.
    throw db::DbError(std::string(kLinesNotReadMessage) + e.what(), e.native_code(), e.session_lost());
  }
  lines_read_ = true;
}

// Reads the report parameters of the company of the line list's current row.
void TF_RMapeamentoCamaraResfriamentoV6::ReadCompanyParameters(bool also_band) {
  db::Query query(connection_);
  query.SetSQL(SqlParametrosEmpresa());
  // An empty list asks for company 0.
  double company = cds_LinhaProducao.IsEmpty() ? 0 : cds_LinhaProducao.FieldByName("CODIGO_EMPRESA").AsFloat();
  query.ParamByName("CODIGO_EMPRESA").AsFloat(company);
  query.Open();
  const bool found = !query.IsEmpty();
  // A missing row, or any value other than 1, hides the emission date.
  ImprimiDataEmissao = found && query.FieldByName("DATA_EMISSAO_RELATORIO").AsInteger() == 1;
  // The band flag is written only when also_band is true, and becomes 0 when no row is found.
  if (also_band) considerar_carcaca_A_AB = found ? query.FieldByName("UTILIZA_DESCLASSIFICACAO_BANDA").AsInteger() : 0;
}

void TF_RMapeamentoCamaraResfriamentoV6::DBLookupComboBoxLinhaCloseUp() {
  db::Connection::Command command(connection_);
  // A list that failed to load is loaded again, and LoadLines reads the parameters itself.
  if (!lines_read_) {
    LoadLines();
    return;
  }
  ReadCompanyParameters(false);
}

bool TF_RMapeamentoCamaraResfriamentoV6::MoveToLine(double id_linha_producao) {
  // The scan starts from the first row. When the line is not found, the cursor is left at Eof and
  // the key is unchanged.
  if (!cds_LinhaProducao.Active()) return false;
  for (cds_LinhaProducao.First(); !cds_LinhaProducao.Eof(); cds_LinhaProducao.Next()) {
    // The IDs are whole numbers read as doubles, so an exact comparison finds them.
    if (cds_LinhaProducao.FieldByName("ID_LINHA_PRODUCAO").AsFloat() == id_linha_producao) {
      DBLookupComboBoxLinha_KeyValue = id_linha_producao;
      return true;
    }
  }
  return false;
}

void TF_RMapeamentoCamaraResfriamentoV6::PickLine(double id_linha_producao) {
  if (MoveToLine(id_linha_producao)) {
    // Runs the close-up handler so that the company parameters follow the new line.
    DBLookupComboBoxLinhaCloseUp();
    return;
  }
  char id[32];
  // "%.0f" prints the ID without decimals: 12.0 gives "12".
  std::snprintf(id, sizeof id, "%.0f", id_linha_producao);
  throw std::runtime_error(std::string("A linha de produção ") + id + " não está na lista de linhas de produção");
}

static std::string JoinedText(const Memo& memo) {
  std::string text;
  // Each line ends with CRLF, so the joined text is empty only for a memo with no lines.
  for (const std::string& line : memo.Lines) text += line + "\r\n";
  return text;
}

void TF_RMapeamentoCamaraResfriamentoV6::edtDestinosExit() {
  // The memo itself shows the chosen values; the label says "<Todas>" only when they are all
  // blank.
  lblDestinos.Caption = IsBlank(JoinedText(edtDestinos)) ? "<Todas>" : "";
}

void TF_RMapeamentoCamaraResfriamentoV6::edtLoteExit() {
  txtLote.Caption = IsBlank(JoinedText(edtLote)) ? "<Todos>" : "";
}

void TF_RMapeamentoCamaraResfriamentoV6::edtCamaraExit() {
  txtCamara.Caption = IsBlank(JoinedText(edtCamara)) ? "<Todas>" : "";
}

void TF_RMapeamentoCamaraResfriamentoV6::b_pesquisaDestinoClick() { OpenLookup(LookupList::Qualifications); }
void TF_RMapeamentoCamaraResfriamentoV6::btnCamaraClick() { OpenLookup(LookupList::Chambers); }
void TF_RMapeamentoCamaraResfriamentoV6::btnLoteClick() { OpenLookup(LookupList::Lots); }

void TF_RMapeamentoCamaraResfriamentoV6::edtDestinosKeyDown(unsigned key) {
  // F3 in a list opens the same look-up as the button beside it.
  if (key == kF3) b_pesquisaDestinoClick();
}
void TF_RMapeamentoCamaraResfriamentoV6::edtCamaraKeyDown(unsigned key) {
  if (key == kF3) btnCamaraClick();
}
void TF_RMapeamentoCamaraResfriamentoV6::edtLoteKeyDown(unsigned key) {
  if (key == kF3) btnLoteClick();
}

void TF_RMapeamentoCamaraResfriamentoV6::CheckSlaughterDate() {
  // DateRefusal returns empty text for an acceptable date. Otherwise the date editor takes the
  // focus before the refusal is thrown.
  const std::string refusal = forms::DateRefusal(kDateFieldName, cxDateEditDataAbate_Text);
  if (refusal.empty()) return;
  if (view()) View().SetActiveControl("cxDateEditDataAbate");
  throw std::runtime_error(refusal);
}

void TF_RMapeamentoCamaraResfriamentoV6::OpenLookup(LookupList which) {
  CheckSlaughterDate();
  // Written as !(date > 0) so that a NaN date also counts as missing. A missing date gives a
  // warning and no exception.
  if (which == LookupList::Lots && !(cxDateEditDataAbate_Date > 0)) {
    messages_.Warning(kDateBeforeLotMessage);
    return;
  }
  db::Connection::Command command(connection_);
  if (!lines_read_) LoadLines();  // the look-ups read the company of the chosen line
  Memo& memo = which == LookupList::Qualifications ? edtDestinos : which == LookupList::Chambers ? edtCamara : edtLote;
  const FilterKey key = which == LookupList::Qualifications ? kFilterQualifications
                        : which == LookupList::Chambers     ? kFilterChambers
                                                            : kFilterLots;
  RequireSessionFilterTable();
  // A dialog set on the window takes the place of the module's global one.
  lookup::TF_PesquisaGlobal7Report* dialog = search_dialog ? search_dialog : lookup::F_PesquisaGlobal7Report;
  if (!dialog) throw std::runtime_error("R08Camaras: the search dialog does not exist (the module was finalised)");

  // The values already listed are left out of the look-up.
  data::ApagarClausulaIn(key);
  std::vector<db::Value> values;
  try {
    // The list name is used only for the integer lists; qualification lines go in as text, as
    // typed.
    const char* list_name = which == LookupList::Chambers ? kChamberListName : kLotListName;
    for (std::size_t i = 0; i < memo.Lines.size(); ++i) {
      const std::string& line = memo.Lines[i];
      if (IsBlank(line)) continue;
      values.push_back(which == LookupList::Qualifications ? db::Value::Text(line)
                                                           : db::Value::Int32(CodeOfLine(list_name, i, line)));
    }
  } catch (const std::exception&) {
    data::InserirClausulaIn(key, values);  // the values before the bad text are written
    throw;
  }
  data::InserirClausulaIn(key, values);

  // The company and the date are the program's own values, written into the statement.
  const long long empresa = cds_LinhaProducao.Active() && !cds_LinhaProducao.IsEmpty()
                                ? static_cast<long long>(cds_LinhaProducao.FieldByName("CODIGO_EMPRESA").AsFloat())
                                : 0;
  // The time of day is dropped, so the look-up sees only the slaughter day.
  const std::string data = FormatDate(std::floor(cxDateEditDataAbate_Date));
  // Only the chamber and lot look-ups depend on the line's company and on the date.
  dialog->parametrosPesquisa.Sql = which == LookupList::Qualifications ? SqlPesquisaDestinos()
                                   : which == LookupList::Chambers     ? SqlPesquisaCamaras(empresa, data)
                                                                       : SqlPesquisaLotes(empresa, data);
  dialog->parametrosPesquisa.outer_order = which == LookupList::Qualifications ? OrdemPesquisaDestinos()
                                           : which == LookupList::Chambers     ? OrdemPesquisaCamaras()
                                                                               : OrdemPesquisaLotes();
  dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
  // An empty optional means the dialog was cancelled, and the memo is left as it was.
  std::optional<std::vector<std::string>> chosen = dialog->Open();
  if (!chosen) return;
  // Chosen values are appended after the lines already present.
  for (const std::string& text : *chosen) memo.Lines.push_back(text);
  const char* control_name = which == LookupList::Qualifications ? "edtDestinos"
                             : which == LookupList::Chambers     ? "edtCamara"
                                                                 : "edtLote";
  if (view()) View().SetActiveControl(control_name);
  // Runs the Exit handler so that the value label updates as if the user had left the memo.
  if (which == LookupList::Qualifications)
    edtDestinosExit();
  else if (which == LookupList::Chambers)
    edtCamaraExit();
  else
    edtLoteExit();
}

// Rewrites the qualifications filter from the memo. Lines "A", "", "B" give the values A and B,
// the flag 1 and the label "A, B". No non-blank line gives flag 0 and "<Todas>".
void TF_RMapeamentoCamaraResfriamentoV6::carregarFiltroProcedencia() {
  data::ApagarClausulaIn(kFilterQualifications);
  filtrarProcedencia = 0;
  listaProcedenciaFiltro.clear();
  std::vector<db::Value> values;
  for (const std::string& line : edtDestinos.Lines) {
    if (IsBlank(line)) continue;
    values.push_back(db::Value::Text(line));
    filtrarProcedencia = 1;
    listaProcedenciaFiltro += (IsBlank(listaProcedenciaFiltro) ? "" : ", ") + line;
  }
  data::InserirClausulaIn(kFilterQualifications, values);
  if (IsBlank(listaProcedenciaFiltro)) listaProcedenciaFiltro = "<Todas>";
}

// Works like carregarFiltroProcedencia, but with integer codes. After a bad line, filtrarLote and
// listaLoteFiltro hold what was read before the line that failed.
void TF_RMapeamentoCamaraResfriamentoV6::carregarFiltroLote() {
  data::ApagarClausulaIn(kFilterLots);
  filtrarLote = 0;
  listaLoteFiltro.clear();
  std::vector<db::Value> values;
  try {
    for (std::size_t i = 0; i < edtLote.Lines.size(); ++i) {
      const std::string& line = edtLote.Lines[i];
      if (IsBlank(line)) continue;
      values.push_back(db::Value::Int32(CodeOfLine(kLotListName, i, line)));
      filtrarLote = 1;
      listaLoteFiltro += (IsBlank(listaLoteFiltro) ? "" : ", ") + line;
    }
  } catch (const std::exception&) {
    data::InserirClausulaIn(kFilterLots, values);  // the lots before the bad text are written, as typed
    throw;
  }
  data::InserirClausulaIn(kFilterLots, values);
  if (IsBlank(listaLoteFiltro)) listaLoteFiltro = "<Todas>";
}

// Every slaughter query takes these four parameters. The two flags are 0 or 1, as set by the
// carregarFiltro methods, which must run first.
void TF_RMapeamentoCamaraResfriamentoV6::SetSlaughterParams(db::Query& q, double line, double date) {
  q.ParamByName("ID_LINHA_PRODUCAO").AsFloat(line);
  q.ParamByName("DATA_ABATE").AsDateTime(date);
  q.ParamByName("filtrarProcedencia").AsFloat(filtrarProcedencia);
  q.ParamByName("FILTRARLOTE").AsFloat(filtrarLote);
}

void TF_RMapeamentoCamaraResfriamentoV6::OpenMainDataSet() {
  // Closed before the parameters change, so the reopen uses the new values.
  cds_Relatorio.Close();
  SetSlaughterParams(Q_Relatorio, DBLookupComboBoxLinha_KeyValue, cxDateEditDataAbate_Date);
  cds_Relatorio.Open();
}

// Duplicates are dropped, keeping the first occurrence in order: "5", "3", "5" gives {5, 3}. A bad
// line throws through CodeOfLine.
std::vector<std::int32_t> TF_RMapeamentoCamaraResfriamentoV6::ChamberCodes() {
  std::vector<std::int32_t> codes;
  std::set<std::int32_t> seen;
  for (std::size_t i = 0; i < edtCamara.Lines.size(); ++i) {
    const std::string& line = edtCamara.Lines[i];
    if (IsBlank(line)) continue;
    const std::int32_t code = CodeOfLine(kChamberListName, i, line);
    if (seen.insert(code).second) codes.push_back(code);
  }
  return codes;
}

std::string TF_RMapeamentoCamaraResfriamentoV6::montarListaCamaras() {
  std::string list;
  // {5, 3} gives "5,3"; no chambers gives an empty string.
  for (std::int32_t code : ChamberCodes()) list += (list.empty() ? "" : ",") + std::to_string(code);
  return list;
}

// The same opens as B_VisualizaClick, but outside its snapshot. The main data set must already be
// open.
void TF_RMapeamentoCamaraResfriamentoV6::abrirDadosRelatorio() {
  OpenSlaughterDataSets();
  OpenLegends();
}

void TF_RMapeamentoCamaraResfriamentoV6::OpenSlaughterDataSets() {
  // The lots query takes its line and date from the main data set's first row, not from the
  // editors.
  cds_Relatorio.First();

  cds_classificado.Close();
  SetSlaughterParams(Q_Classificado, DBLookupComboBoxLinha_KeyValue, cxDateEditDataAbate_Date);
  cds_classificado.Open();

  cds_lotes.Close();
  SetSlaughterParams(Q_Lotes, cds_Relatorio.FieldByName("ID_LINHA_PRODUCAO").AsFloat(),
                     cds_Relatorio.FieldByName("DATA_ABATE").AsDateTime());
  cds_lotes.Open();

  cds_Resumo.Close();
  // Restoring the SQL saved in FormShow keeps a chamber filter from an earlier run from staying in
  // place. FormShow must therefore have run.
  Q_Resumo.SQL().clear();
  Q_Resumo.SetSQL(sqlResumoOriginal);
  const std::vector<std::int32_t> cameras = ChamberCodes();
  // The marker is replaced only when chambers are listed; otherwise the SQL stays as saved.
  if (!cameras.empty()) data::SubstituirMarcadorSQL(Q_Resumo, kFiltroIdCamaras, SqlFiltroCamaras(cameras));
  SetSlaughterParams(Q_Resumo, DBLookupComboBoxLinha_KeyValue, cxDateEditDataAbate_Date);
  cds_Resumo.Open();
}

void TF_RMapeamentoCamaraResfriamentoV6::OpenLegends() {
  // The legend keys are written before the legend data sets reopen, since those read them.
  carregarLegendas();

  cds_Legenda.Close();
  cds_Legenda.Open();
  cds_LegendaAnomalias.Close();
  cds_LegendaAnomalias.Open();
  cds_ConformePara.Close();
  cds_ConformePara.Open();

  // carregarLegendas left the summary at Eof, so it is rewound for the report.
  cds_Resumo.First();
}

void TF_RMapeamentoCamaraResfriamentoV6::carregarLegendas() {
  data::ApagarClausulaIn(kLegendQualifications);
  data::ApagarClausulaIn(kLegendAnomalies);
  data::ApagarClausulaIn(kLegendStatus);
  // The keys' values are gathered and written one request per key.
  std::vector<db::Value> qualifications, anomalies, status;
  for (cds_Resumo.First(); !cds_Resumo.Eof(); cds_Resumo.Next()) {
    // Every summary row adds its classification, repeats included.
    qualifications.push_back(db::Value::Text(cds_Resumo.FieldByName("CLASSIFICACAO_RASTREABILIDADE").AsString()));
    if (!cds_Resumo.FieldByName("ANOMALIAS").IsNull()) {
      for (const std::string& item : SplitItems(cds_Resumo.FieldByName("ANOMALIAS").AsString())) {
        try {
          anomalies.push_back(db::Value::Int32(StrToInt(item)));
        } catch (const std::exception&) {
          // An item that is no integer is skipped.
        }
      }
    }
    if (!cds_Resumo.FieldByName("STATUS").IsNull()) {
      for (const std::string& item : SplitItems(cds_Resumo.FieldByName("STATUS").AsString())) {
        // Status items go in as text, with no check.
        status.push_back(db::Value::Text(item));
      }
    }
  }
  data::InserirClausulaIn(kLegendQualifications, qualifications);
  // A value whose insert fails is skipped: the failures are collected and left aside.
  std::vector<std::string> skipped;
  data::InserirClausulaIn(kLegendAnomalies, anomalies, &skipped);
  data::InserirClausulaIn(kLegendStatus, status, &skipped);
}

void TF_RMapeamentoCamaraResfriamentoV6::RequireSessionFilterTable() {
  // The table is checked once and the result is kept. A problem found then is thrown on this call
  // and every later one.
  if (!filter_table_problem_) filter_table_problem_ = data::FilterTableProblem();
  if (!filter_table_problem_->empty()) throw std::runtime_error(*filter_table_problem_);
}

bool TF_RMapeamentoCamaraResfriamentoV6::B_VisualizaClick(ReportCommand sender) {
  db::Connection::Command command(connection_);
  CheckSlaughterDate();
  // Never "no mapping" for a line list that was not read.
  if (!lines_read_) LoadLines();
  RequireSessionFilterTable();
  // The filters are written before any query opens, since SetSlaughterParams reads the flags they
  // set.
  carregarFiltroProcedencia();
  carregarFiltroLote();
  data::ApagarClausulaIn(kFilterChambers);
  // The signature region's visibility is set before anything is read.
  ppRel->ppRegionAssinatura->visible = chkExibirAssinatura.Checked;
  std::vector<db::Value> chambers;
  try {
    for (std::size_t i = 0; i < edtCamara.Lines.size(); ++i) {
      const std::string& line = edtCamara.Lines[i];
      if (IsBlank(line)) continue;
      // The chamber list is parsed here for the filter table, and again by ChamberCodes for the
      // summary's marker. Both use the same message on a bad line.
      chambers.push_back(db::Value::Int32(CodeOfLine(kChamberListName, i, line)));
    }
  } catch (const std::exception&) {
    data::InserirClausulaIn(kFilterChambers, chambers);  // the chambers before the bad text are written
    throw;
  }
  data::InserirClausulaIn(kFilterChambers, chambers);
  {
    // The slaughter floor keeps writing while the report reads: the main, detail, lots and
    // summary data sets read one snapshot, so the totals agree with the side rows. The legends'
    // keys are written after it (a read-only transaction writes nothing); their rows follow
    // from the summary read in it and from reference tables.
    db::ReadOnlyTransaction snapshot(connection_);
    OpenMainDataSet();
    if (cds_Relatorio.IsEmpty()) {
      // Ends the snapshot before the message waits for the user. No report runs, the legends are
      // left untouched, and false is returned.
      snapshot.Commit();
      messages_.Information(kNoMappingMessage);
      return false;
    }
    OpenSlaughterDataSets();
    snapshot.Commit();
  }
  OpenLegends();
  // One check box governs all seven "Conforme Para" regions.
  const bool show_conforme_para = chkExibirConformePara.Checked;
  ppRel->ppRegionConformePara->visible = show_conforme_para;
  ppRel->ppRegionDadosConformePara->visible = show_conforme_para;
  ppRel->ppRegionTotalPorLote->visible = show_conforme_para;
  ppRel->ppRegionResumoConformePara->visible = show_conforme_para;
  ppRel->ppRegionResumoDadosConformePara->visible = show_conforme_para;
  ppRel->ppRegionResumoTotalConformePara->visible = show_conforme_para;
  ppRel->ppSubReport3->visible = show_conforme_para;
  if (sender == ReportCommand::Visualiza) {
    DeviceType = "Screen";
    // Without a device, only DeviceType is set.
    if (device) device->Preview(*ppRel);
  } else {
    DeviceType = "Printer";
    if (device) device->Print(*ppRel);
  }
  return true;
}

void TF_RMapeamentoCamaraResfriamentoV6::RestrictToChamber(std::int64_t id_camara) {
  // For chamber 7 the filter text is "ID_CAMARA = 7"; the detail and lot data sets share it.
  const std::string filter = "ID_CAMARA = " + std::to_string(id_camara);
  for (db::ClientDataSet* cds : {&cds_classificado, &cds_lotes}) {
    // Each page of a chamber asks for the same chamber again: its rows are already the visible
    // ones, so only the cursor goes back to the first of them, as filtering again would do.
    if (cds->Active() && cds->Filtered() && cds->Filter() == filter) {
      cds->First();
      continue;
    }
    // Filtering is turned off, the text replaced, and filtering turned on again, so the set
    // filters anew with the new text.
    cds->SetFiltered(false);
    cds->SetFilter(filter);
    cds->SetFiltered(true);
  }
}

void TF_RMapeamentoCamaraResfriamentoV6::RunBandEvent(const std::string& name) {
  if (name == "ppRelBeforePrint") {
    ppRelBeforePrint();
  } else if (name == "ppHeaderBand2BeforePrint") {
    ppHeaderBand2BeforePrint();
  } else if (name == "ppDetailBand6BeforePrint") {
    ppDetailBand6BeforePrint();
  } else {
    // A template that names a handler missing from this list fails when run instead of printing
    // without it.
    throw std::runtime_error("The report template names an unknown event: " + name);
  }
}

void TF_RMapeamentoCamaraResfriamentoV6::ppRelBeforePrint() {
  TemplateR08& t = *ppRel;
  // The logo is loaded only when its image is visible and no load has been tried yet.
  if (t.ppImageLogo->visible && t.logo_loaded == 0) {
    // The flag is set first: a failed load is not retried by later runs of this window.
    t.logo_loaded = 1;
    try {
      // An empty optional leaves the image as it is, and any exception is swallowed, so the report
      // prints without a logo.
      if (std::optional<Bitmap> logo = data::CarregarLogotipoEmpresa()) {
        t.ppImageLogo->bitmap = std::make_shared<const Bitmap>(std::move(*logo));
      }
    } catch (...) {
    }
  }
  // The captions are the lists built by carregarFiltroProcedencia and carregarFiltroLote for this
  // run.
  t.pplblProcedencia->caption = listaProcedenciaFiltro;
  t.pplblLote->caption = listaLoteFiltro;
  // A band flag of 0 counts whole carcasses; any other value counts half carcasses.
  t.ppLabel18->caption =
      considerar_carcaca_A_AB == 0 ? "Total de Carcaças na Câmara:" : "Total de Meias Carcaças na Câmara:";
}

void TF_RMapeamentoCamaraResfriamentoV6::ppHeaderBand2BeforePrint() {
  // Each chamber's header limits the detail and lot rows to the chamber of the main data set's
  // current row.
  if (!cds_Relatorio.IsEmpty()) RestrictToChamber(cds_Relatorio.FieldByName("ID_CAMARA").value().AsInt64());
  ppRel->ppLabelEmissao->visible = ImprimiDataEmissao;
  ppRel->ppSystemVariableEmissao->visible = ImprimiDataEmissao;
}

void TF_RMapeamentoCamaraResfriamentoV6::ppDetailBand6BeforePrint() {
  db::Field graxaria = cds_classificado.FieldByName("GRAXARIA");
  // A null GRAXARIA counts as not 1. When the value is 1, the shape is filled red with white
  // status text; otherwise it is white with black text.
  const bool rendering = !graxaria.IsNull() && graxaria.AsInteger() == 1;
  ppRel->ppShapeConformePara->fill = rendering ? report::kRed : report::kWhite;
  ppRel->ppDBMemoStatus->color = rendering ? report::kWhite : report::kBlack;
}

}  // namespace r08::reports
