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
#include "reports/camara_resfriamento/statements.h"

namespace r08::reports {
namespace {

constexpr const char* kNenhumMapeamento = "Nenhum Mapeamento Encontrado Nesta Data! ";
constexpr const char* kLinhasNaoLidas = "Não foi possível ler as linhas de produção: ";
constexpr const char* kInformeDataAbate = "Atenção! Informe a Data do Abate antes de informar o Lote. ";
constexpr unsigned kF3 = 114;
constexpr const char* kCampoData = "Data do Abate";  // the date editor's name in messages

using ui::Control;
using ui::ControlKind;

Control Rotulo(const std::string& name, int left, int top, const std::string& caption) {
  Control c;
  c.name = name;
  c.kind = ControlKind::Label;
  c.left = left;
  c.top = top;
  c.caption = caption;
  c.alignment = ui::TextAlign::Right;
  return c;
}

Control RotuloValor(const std::string& name, int left, int top) {
  Control c;
  c.name = name;
  c.kind = ControlKind::Label;
  c.left = left;
  c.top = top;
  c.caption = "<Todas>";
  c.font = ui::Font{"MS Sans Serif", -11, true, ui::kNavy, ui::Font::Charset::Ansi};
  return c;
}

Control ListaCodigos(const std::string& name, int top, int tab_order, const std::string& handlers) {
  Control c;
  c.name = name;
  c.kind = ControlKind::Memo;
  c.left = 115;
  c.top = top;
  c.width = 81;
  c.height = 72;
  c.tab_order = tab_order;
  c.tab_stop = true;
  c.events["OnExit"] = handlers + "Exit";
  c.events["OnKeyDown"] = handlers + "KeyDown";
  return c;
}

Control BotaoPesquisa(const std::string& name, int left, int top, int height, const std::string& on_click) {
  Control c;
  c.name = name;
  c.kind = ControlKind::SpeedButton;
  c.left = left;
  c.top = top;
  c.width = 23;
  c.height = height;
  c.flat = true;
  c.properties["Glyph"] = "Find";
  c.events["OnClick"] = on_click;
  return c;
}

Control Marca(const std::string& name, int top, int width, int tab_order, const std::string& caption, bool checked) {
  Control c;
  c.name = name;
  c.kind = ControlKind::CheckBox;
  c.left = 115;
  c.top = top;
  c.width = width;
  c.height = 17;
  c.tab_order = tab_order;
  c.tab_stop = true;
  c.caption = caption;
  c.checked = checked;
  return c;
}

bool IsBlank(const std::string& s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

double Today() { return std::floor(NowLocal()); }

}  // namespace

bool RelogiosProximos(double servidor, double local) {
  return servidor - 0.125 <= local && local <= servidor + 0.125;
}

std::int32_t StrToInt(const std::string& text) {
  auto fail = [&]() { return std::runtime_error("'" + text + "' is not a valid integer value"); };
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) throw fail();
  long long value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9' ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) throw fail();
    value = value * base + digit;
    if (value > 0x100000000LL) throw fail();
  }
  if (negative) value = -value;
  if (base == 10 && (value < INT32_MIN || value > INT32_MAX)) throw fail();
  if (base == 16 && value > 0xFFFFFFFFLL) throw fail();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::string LinhaNaoInteira(const std::string& lista, std::size_t numero, const std::string& texto) {
  std::string mostrado;
  bool marcado = false;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(texto[i]);
    const bool nbsp = c == 0xC2 && i + 1 < texto.size() && static_cast<unsigned char>(texto[i + 1]) == 0xA0;
    if (c <= ' ' || nbsp) {
      mostrado += "·";
      marcado = true;
      if (nbsp) ++i;
    } else {
      mostrado += texto[i];
    }
  }
  return lista + ", linha " + std::to_string(numero) + ": '" + Abbreviated(mostrado, 40) +
         "' não é um número inteiro válido" + (marcado ? " (· = espaço em branco)." : ".");
}

namespace {

// A code list's line read as an integer; the error names the list and the line.
std::int32_t CodigoDaLinha(const char* lista, std::size_t indice, const std::string& linha) {
  try {
    return StrToInt(linha);
  } catch (const std::runtime_error&) {
    throw std::runtime_error(LinhaNaoInteira(lista, indice + 1, linha));
  }
}

constexpr const char* kListaCamaras = "Câmara";
constexpr const char* kListaLotes = "Lote";

}  // namespace

std::vector<std::string> SplitItems(const std::string& text) {
  std::vector<std::string> items;
  auto space = [&](std::size_t p) { return p < text.size() && static_cast<unsigned char>(text[p]) <= ' '; };
  std::size_t p = 0;
  while (space(p)) ++p;
  while (p < text.size()) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      while (p < text.size()) {
        if (text[p] == '"') {
          if (p + 1 < text.size() && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      while (p < text.size() && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') item += text[p++];
    }
    items.push_back(item);
    while (space(p)) ++p;
    if (p < text.size() && text[p] == ',') {
      if (p + 1 == text.size()) items.emplace_back();
      do {
        ++p;
      } while (space(p));
    }
  }
  return items;
}

ui::Window TF_RMapeamentoCamaraResfriamentoV6::Description() {
  ui::Window w = forms::TCF_Print_Form7::Description();
  w.class_name = "TF_RMapeamentoCamaraResfriamentoV6";
  w.caption = kCaption;
  w.client_width = 508;
  w.client_height = 435;
  w.events["OnShow"] = "FormShow";
  w.At("ToolBar1").width = 508;

  Control linha;
  linha.name = "DBLookupComboBoxLinha";
  linha.kind = ControlKind::LookupCombo;
  linha.left = 115;
  linha.top = 74;
  linha.width = 353;
  linha.height = 21;
  linha.tab_order = 1;
  linha.tab_stop = true;
  linha.properties["ListSource"] = "ds_LinhaProducao";
  linha.properties["KeyField"] = "ID_LINHA_PRODUCAO";
  linha.properties["ListField"] = "DESCRICAO";
  linha.events["OnCloseUp"] = "DBLookupComboBoxLinhaCloseUp";

  Control data;
  data.name = "cxDateEditDataAbate";
  data.kind = ControlKind::DateEdit;
  data.left = 115;
  data.top = 100;
  data.width = 105;
  data.height = 21;
  data.tab_order = 2;
  data.tab_stop = true;
  data.properties["FieldName"] = kCampoData;

  w.controls.push_back(Rotulo("Label1", 36, 77, "Linha Produção"));
  w.controls.push_back(linha);
  w.controls.push_back(Rotulo("Label2", 42, 104, "Data do Abate"));
  w.controls.push_back(data);
  w.controls.push_back(Rotulo("lblDestino", 58, 126, "Habilitação"));
  w.controls.push_back(ListaCodigos("edtDestinos", 126, 3, "edtDestinos"));
  w.controls.push_back(BotaoPesquisa("b_pesquisaDestino", 198, 126, 22, "b_pesquisaDestinoClick"));
  w.controls.push_back(RotuloValor("lblDestinos", 223, 129));
  w.controls.push_back(Rotulo("lblLote", 90, 204, "Lote"));
  w.controls.push_back(ListaCodigos("edtLote", 203, 4, "edtLote"));
  w.controls.push_back(BotaoPesquisa("btnLote", 198, 203, 23, "btnLoteClick"));
  w.controls.push_back(RotuloValor("txtLote", 223, 206));
  w.controls.push_back(Rotulo("lblCamara", 75, 281, "Câmara"));
  w.controls.push_back(ListaCodigos("edtCamara", 280, 5, "edtCamara"));
  w.controls.push_back(BotaoPesquisa("btnCamara", 199, 280, 23, "btnCamaraClick"));
  w.controls.push_back(RotuloValor("txtCamara", 223, 283));
  w.controls.push_back(Marca("chkExibirConformePara", 366, 141, 6, "Exibir Conforme Para", true));
  w.controls.push_back(Marca("chkExibirAssinatura", 391, 121, 7, "Exibir Assinaturas", false));

  // The controls that show a field of the window's state, each the member of its name.
  for (const char* name : {"edtDestinos", "edtLote", "edtCamara", "lblDestinos", "txtLote", "txtCamara",
                           "chkExibirConformePara", "chkExibirAssinatura"})
    w.At(name).field = name;

  // Both commands run this window's handler (through the print form's guard).
  Control& bar = w.At("ToolBar1");
  for (Control& c : bar.children) {
    if (c.name == "B_Visualiza" || c.name == "B_Imprime") c.events["OnClick"] = "B_VisualizaClick";
  }
  return w;
}

TF_RMapeamentoCamaraResfriamentoV6::TF_RMapeamentoCamaraResfriamentoV6(db::Connection& connection,
                                                                       MessageDialogs& messages)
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
  Q_LinhaProducao.SetSQL(SqlLinhaProducao());
  Q_Relatorio.SetSQL(SqlRelatorio());
  Q_Classificado.SetSQL(SqlClassificado());
  Q_Lotes.SetSQL(SqlLotes());
  Q_Resumo.SetSQL(SqlResumo());
  Q_Legenda.SetSQL(SqlLegenda());
  Q_LegendaAnomallias.SetSQL(SqlLegendaAnomalias());
  Q_ConformePara.SetSQL(SqlConformePara());
  ppRel = std::make_unique<TemplateR08>(*this);
  for (auto [name, memo] : {std::pair{"edtDestinos", &edtDestinos}, {"edtLote", &edtLote}, {"edtCamara", &edtCamara}})
    BindField(name, &memo->Lines);
  for (auto [name, label] : {std::pair{"lblDestinos", &lblDestinos}, {"txtLote", &txtLote}, {"txtCamara", &txtCamara}})
    BindField(name, &label->Caption);
  BindField("chkExibirConformePara", &chkExibirConformePara.Checked);
  BindField("chkExibirAssinatura", &chkExibirAssinatura.Checked);
  PublicarEventos();
}

void TF_RMapeamentoCamaraResfriamentoV6::ReadSpecialControls() {
  if (controls_) controls_->Read(*this);
}

void TF_RMapeamentoCamaraResfriamentoV6::ShowSpecialControls() {
  if (controls_) controls_->Show(*this);
}

void TF_RMapeamentoCamaraResfriamentoV6::PublicarEventos() {
  auto publish = [this](const char* name, void (TF_RMapeamentoCamaraResfriamentoV6::*method)()) {
    PublishWithState(name, [this, method](const ui::Sender&, ui::EventArgs&) { (this->*method)(); });
  };
  auto publish_key = [this](const char* name, void (TF_RMapeamentoCamaraResfriamentoV6::*method)(unsigned)) {
    PublishWithState(name, [this, method](const ui::Sender&, ui::EventArgs& a) { (this->*method)(a.key); });
  };
  publish("FormShow", &TF_RMapeamentoCamaraResfriamentoV6::FormShow);
  PublishWithState("B_VisualizaClick", [this](const ui::Sender& sender, ui::EventArgs&) {
    forms::TCF_Print_Form7::B_VisualizaClick(sender);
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
  db::Connection::Command comando(connection_);
  cxDateEditDataAbate_Date = Today();
  sqlResumoOriginal = Q_Resumo.SQL();
  CarregarLinhas();
}

// FormShow's reads: the line list, its first line and the company's parameters. A list that
// failed to load is not an empty list: the next command reads it again before it runs, and a
// failure says that the lines could not be read.
void TF_RMapeamentoCamaraResfriamentoV6::CarregarLinhas() {
  const double escolhida = DBLookupComboBoxLinha_KeyValue;
  linhasLidas_ = false;
  try {
    cds_LinhaProducao.Open();
    ++cargasLinhas_;
    cds_LinhaProducao.First();
    DBLookupComboBoxLinha_KeyValue =
        cds_LinhaProducao.IsEmpty() ? 0 : cds_LinhaProducao.FieldByName("ID_LINHA_PRODUCAO").AsFloat();
    LerParametrosEmpresa(true);
    // A line the user had picked from a list read before stays picked.
    if (escolhida != 0 && escolhida != DBLookupComboBoxLinha_KeyValue && PosicionarLinha(escolhida)) {
      LerParametrosEmpresa(false);
    }
  } catch (const db::DbError& e) {
    throw db::DbError(std::string(kLinhasNaoLidas) + e.what(), e.native_code(), e.session_lost());
  }
  linhasLidas_ = true;
}

// Reads the report parameters of the company of the line list's current row.
void TF_RMapeamentoCamaraResfriamentoV6::LerParametrosEmpresa(bool also_band) {
  db::Query query(connection_);
  query.SetSQL(SqlParametrosEmpresa());
  double company = cds_LinhaProducao.IsEmpty() ? 0 : cds_LinhaProducao.FieldByName("CODIGO_EMPRESA").AsFloat();
  query.ParamByName("CODIGO_EMPRESA").AsFloat(company);
  query.Open();
  const bool found = !query.IsEmpty();
  ImprimiDataEmissao = found && query.FieldByName("DATA_EMISSAO_RELATORIO").AsInteger() == 1;
  if (also_band) considerar_carcaca_A_AB = found ? query.FieldByName("UTILIZA_DESCLASSIFICACAO_BANDA").AsInteger() : 0;
}

void TF_RMapeamentoCamaraResfriamentoV6::DBLookupComboBoxLinhaCloseUp() {
  db::Connection::Command comando(connection_);
  if (!linhasLidas_) {
    CarregarLinhas();
    return;
  }
  LerParametrosEmpresa(false);
}

bool TF_RMapeamentoCamaraResfriamentoV6::PosicionarLinha(double id_linha_producao) {
  if (!cds_LinhaProducao.Active()) return false;
  for (cds_LinhaProducao.First(); !cds_LinhaProducao.Eof(); cds_LinhaProducao.Next()) {
    if (cds_LinhaProducao.FieldByName("ID_LINHA_PRODUCAO").AsFloat() == id_linha_producao) {
      DBLookupComboBoxLinha_KeyValue = id_linha_producao;
      return true;
    }
  }
  return false;
}

void TF_RMapeamentoCamaraResfriamentoV6::SelecionarLinha(double id_linha_producao) {
  if (PosicionarLinha(id_linha_producao)) {
    DBLookupComboBoxLinhaCloseUp();
    return;
  }
  char id[32];
  std::snprintf(id, sizeof id, "%.0f", id_linha_producao);
  throw std::runtime_error(std::string("A linha de produção ") + id + " não está na lista de linhas de produção");
}

static std::string JoinedText(const Memo& memo) {
  std::string text;
  for (const std::string& line : memo.Lines) text += line + "\r\n";
  return text;
}

void TF_RMapeamentoCamaraResfriamentoV6::edtDestinosExit() {
  lblDestinos.Caption = IsBlank(JoinedText(edtDestinos)) ? "<Todas>" : "";
}

void TF_RMapeamentoCamaraResfriamentoV6::edtLoteExit() {
  txtLote.Caption = IsBlank(JoinedText(edtLote)) ? "<Todos>" : "";
}

void TF_RMapeamentoCamaraResfriamentoV6::edtCamaraExit() {
  txtCamara.Caption = IsBlank(JoinedText(edtCamara)) ? "<Todas>" : "";
}

void TF_RMapeamentoCamaraResfriamentoV6::b_pesquisaDestinoClick() { Pesquisar(Pesquisa::Destinos); }
void TF_RMapeamentoCamaraResfriamentoV6::btnCamaraClick() { Pesquisar(Pesquisa::Camaras); }
void TF_RMapeamentoCamaraResfriamentoV6::btnLoteClick() { Pesquisar(Pesquisa::Lotes); }

void TF_RMapeamentoCamaraResfriamentoV6::edtDestinosKeyDown(unsigned key) {
  if (key == kF3) b_pesquisaDestinoClick();
}
void TF_RMapeamentoCamaraResfriamentoV6::edtCamaraKeyDown(unsigned key) {
  if (key == kF3) btnCamaraClick();
}
void TF_RMapeamentoCamaraResfriamentoV6::edtLoteKeyDown(unsigned key) {
  if (key == kF3) btnLoteClick();
}

void TF_RMapeamentoCamaraResfriamentoV6::ConferirDataAbate() {
  const std::string recusa = forms::DateRefusal(kCampoData, cxDateEditDataAbate_Text);
  if (recusa.empty()) return;
  if (view()) View().SetActiveControl("cxDateEditDataAbate");
  throw std::runtime_error(recusa);
}

void TF_RMapeamentoCamaraResfriamentoV6::Pesquisar(Pesquisa which) {
  ConferirDataAbate();
  if (which == Pesquisa::Lotes && !(cxDateEditDataAbate_Date > 0)) {
    messages_.Warning(kInformeDataAbate);
    return;
  }
  db::Connection::Command comando(connection_);
  if (!linhasLidas_) CarregarLinhas();  // the look-ups read the company of the chosen line
  Memo& memo = which == Pesquisa::Destinos ? edtDestinos : which == Pesquisa::Camaras ? edtCamara : edtLote;
  const int key = which == Pesquisa::Destinos ? 3 : which == Pesquisa::Camaras ? 1 : 4;
  ExigirClausulaInDaSessao();
  lookup::TF_PesquisaGlobal7Report* dialog = pesquisa ? pesquisa : lookup::F_PesquisaGlobal7Report;
  if (!dialog) throw std::runtime_error("R08Camaras: the search dialog does not exist (the module was finalised)");

  // The values already listed are left out of the look-up.
  data::ApagarClausulaIn(key);
  std::vector<db::Value> valores;
  try {
    const char* lista = which == Pesquisa::Camaras ? kListaCamaras : kListaLotes;
    for (std::size_t i = 0; i < memo.Lines.size(); ++i) {
      const std::string& line = memo.Lines[i];
      if (IsBlank(line)) continue;
      valores.push_back(which == Pesquisa::Destinos ? db::Value::Text(line)
                                                    : db::Value::Int32(CodigoDaLinha(lista, i, line)));
    }
  } catch (const std::exception&) {
    data::InserirClausulaIn(key, valores);  // the values before the bad text are written
    throw;
  }
  data::InserirClausulaIn(key, valores);

  // The company and the date are the program's own values, written into the statement.
  const long long empresa = cds_LinhaProducao.Active() && !cds_LinhaProducao.IsEmpty()
                                ? static_cast<long long>(cds_LinhaProducao.FieldByName("CODIGO_EMPRESA").AsFloat())
                                : 0;
  const std::string data = FormatDate(std::floor(cxDateEditDataAbate_Date));
  dialog->parametrosPesquisa.Sql = which == Pesquisa::Destinos ? SqlPesquisaDestinos()
                                   : which == Pesquisa::Camaras ? SqlPesquisaCamaras(empresa, data)
                                                                : SqlPesquisaLotes(empresa, data);
  dialog->parametrosPesquisa.ordenacao = which == Pesquisa::Destinos ? OrdemPesquisaDestinos()
                                         : which == Pesquisa::Camaras ? OrdemPesquisaCamaras()
                                                                      : OrdemPesquisaLotes();
  dialog->parametrosPesquisa.utilizaMultiplasSelecao = true;
  std::optional<std::vector<std::string>> escolhidos = dialog->Open();
  if (!escolhidos) return;
  for (const std::string& texto : *escolhidos) memo.Lines.push_back(texto);
  const char* nome = which == Pesquisa::Destinos ? "edtDestinos" : which == Pesquisa::Camaras ? "edtCamara" : "edtLote";
  if (view()) View().SetActiveControl(nome);
  if (which == Pesquisa::Destinos)
    edtDestinosExit();
  else if (which == Pesquisa::Camaras)
    edtCamaraExit();
  else
    edtLoteExit();
}

void TF_RMapeamentoCamaraResfriamentoV6::carregarFiltroProcedencia() {
  data::ApagarClausulaIn(3);
  filtrarProcedencia = 0;
  listaProcedenciaFiltro.clear();
  std::vector<db::Value> valores;
  for (const std::string& line : edtDestinos.Lines) {
    if (IsBlank(line)) continue;
    valores.push_back(db::Value::Text(line));
    filtrarProcedencia = 1;
    listaProcedenciaFiltro += (IsBlank(listaProcedenciaFiltro) ? "" : ", ") + line;
  }
  data::InserirClausulaIn(3, valores);
  if (IsBlank(listaProcedenciaFiltro)) listaProcedenciaFiltro = "<Todas>";
}

void TF_RMapeamentoCamaraResfriamentoV6::carregarFiltroLote() {
  data::ApagarClausulaIn(4);
  filtrarLote = 0;
  listaLoteFiltro.clear();
  std::vector<db::Value> valores;
  try {
    for (std::size_t i = 0; i < edtLote.Lines.size(); ++i) {
      const std::string& line = edtLote.Lines[i];
      if (IsBlank(line)) continue;
      valores.push_back(db::Value::Int32(CodigoDaLinha(kListaLotes, i, line)));
      filtrarLote = 1;
      listaLoteFiltro += (IsBlank(listaLoteFiltro) ? "" : ", ") + line;
    }
  } catch (const std::exception&) {
    data::InserirClausulaIn(4, valores);  // the lots before the bad text are written, as typed
    throw;
  }
  data::InserirClausulaIn(4, valores);
  if (IsBlank(listaLoteFiltro)) listaLoteFiltro = "<Todas>";
}

void TF_RMapeamentoCamaraResfriamentoV6::SetSlaughterParams(db::Query& q, double line, double date) {
  q.ParamByName("ID_LINHA_PRODUCAO").AsFloat(line);
  q.ParamByName("DATA_ABATE").AsDateTime(date);
  q.ParamByName("filtrarProcedencia").AsFloat(filtrarProcedencia);
  q.ParamByName("FILTRARLOTE").AsFloat(filtrarLote);
}

void TF_RMapeamentoCamaraResfriamentoV6::AbrirRelatorio() {
  cds_Relatorio.Close();
  SetSlaughterParams(Q_Relatorio, DBLookupComboBoxLinha_KeyValue, cxDateEditDataAbate_Date);
  cds_Relatorio.Open();
}

std::vector<std::int32_t> TF_RMapeamentoCamaraResfriamentoV6::codigosCamaras() {
  std::vector<std::int32_t> codes;
  std::set<std::int32_t> seen;
  for (std::size_t i = 0; i < edtCamara.Lines.size(); ++i) {
    const std::string& line = edtCamara.Lines[i];
    if (Trim(line).empty()) continue;
    const std::int32_t code = CodigoDaLinha(kListaCamaras, i, line);
    if (seen.insert(code).second) codes.push_back(code);
  }
  return codes;
}

std::string TF_RMapeamentoCamaraResfriamentoV6::montarListaCamaras() {
  std::string list;
  for (std::int32_t code : codigosCamaras()) list += (list.empty() ? "" : ",") + std::to_string(code);
  return list;
}

void TF_RMapeamentoCamaraResfriamentoV6::abrirDadosRelatorio() {
  abrirDadosAbate();
  abrirLegendas();
}

void TF_RMapeamentoCamaraResfriamentoV6::abrirDadosAbate() {
  cds_Relatorio.First();

  cds_classificado.Close();
  SetSlaughterParams(Q_Classificado, DBLookupComboBoxLinha_KeyValue, cxDateEditDataAbate_Date);
  cds_classificado.Open();

  cds_lotes.Close();
  SetSlaughterParams(Q_Lotes, cds_Relatorio.FieldByName("ID_LINHA_PRODUCAO").AsFloat(),
                     cds_Relatorio.FieldByName("DATA_ABATE").AsDateTime());
  cds_lotes.Open();

  cds_Resumo.Close();
  Q_Resumo.SQL().clear();
  Q_Resumo.SetSQL(sqlResumoOriginal);
  const std::vector<std::int32_t> cameras = codigosCamaras();
  if (!cameras.empty()) data::SubstituirMarcadorSQL(Q_Resumo, kFiltroIdCamaras, SqlFiltroCamaras(cameras));
  SetSlaughterParams(Q_Resumo, DBLookupComboBoxLinha_KeyValue, cxDateEditDataAbate_Date);
  cds_Resumo.Open();
}

void TF_RMapeamentoCamaraResfriamentoV6::abrirLegendas() {
  carregarLegendas();

  cds_Legenda.Close();
  cds_Legenda.Open();
  cds_LegendaAnomalias.Close();
  cds_LegendaAnomalias.Open();
  cds_ConformePara.Close();
  cds_ConformePara.Open();

  cds_Resumo.First();
}

void TF_RMapeamentoCamaraResfriamentoV6::carregarLegendas() {
  data::ApagarClausulaIn(5);
  data::ApagarClausulaIn(6);
  data::ApagarClausulaIn(7);
  // The keys' values are gathered and written one request per key.
  std::vector<db::Value> rastreabilidade, anomalias, status;
  for (cds_Resumo.First(); !cds_Resumo.Eof(); cds_Resumo.Next()) {
    rastreabilidade.push_back(db::Value::Text(cds_Resumo.FieldByName("CLASSIFICACAO_RASTREABILIDADE").AsString()));
    if (!cds_Resumo.FieldByName("ANOMALIAS").IsNull()) {
      for (const std::string& item : SplitItems(cds_Resumo.FieldByName("ANOMALIAS").AsString())) {
        try {
          anomalias.push_back(db::Value::Int32(StrToInt(item)));
        } catch (const std::exception&) {
          // An item that is no integer is skipped.
        }
      }
    }
    if (!cds_Resumo.FieldByName("STATUS").IsNull()) {
      for (const std::string& item : SplitItems(cds_Resumo.FieldByName("STATUS").AsString())) {
        status.push_back(db::Value::Text(item));
      }
    }
  }
  data::InserirClausulaIn(5, rastreabilidade);
  // A value whose insert fails is skipped: the failures are collected and left aside.
  std::vector<std::string> ignoradas;
  data::InserirClausulaIn(6, anomalias, &ignoradas);
  data::InserirClausulaIn(7, status, &ignoradas);
}

void TF_RMapeamentoCamaraResfriamentoV6::ExigirClausulaInDaSessao() {
  if (!problemaClausulaIn_) problemaClausulaIn_ = data::ProblemaClausulaIn();
  if (!problemaClausulaIn_->empty()) throw std::runtime_error(*problemaClausulaIn_);
}

bool TF_RMapeamentoCamaraResfriamentoV6::B_VisualizaClick(ReportCommand sender) {
  db::Connection::Command comando(connection_);
  ConferirDataAbate();
  // Never "no mapping" for a line list that was not read.
  if (!linhasLidas_) CarregarLinhas();
  ExigirClausulaInDaSessao();
  carregarFiltroProcedencia();
  carregarFiltroLote();
  data::ApagarClausulaIn(1);
  ppRel->ppRegionAssinatura->visible = chkExibirAssinatura.Checked;
  std::vector<db::Value> camaras;
  try {
    for (std::size_t i = 0; i < edtCamara.Lines.size(); ++i) {
      const std::string& line = edtCamara.Lines[i];
      if (IsBlank(line)) continue;
      camaras.push_back(db::Value::Int32(CodigoDaLinha(kListaCamaras, i, line)));
    }
  } catch (const std::exception&) {
    data::InserirClausulaIn(1, camaras);  // the chambers before the bad text are written
    throw;
  }
  data::InserirClausulaIn(1, camaras);
  {
    // The slaughter floor keeps writing while the report reads: the main, detail, lots and
    // summary data sets read one snapshot, so the totals agree with the side rows. The legends'
    // keys are written after it (a read-only transaction writes nothing); their rows follow
    // from the summary read in it and from reference tables.
    db::ReadOnlyTransaction leitura(connection_);
    AbrirRelatorio();
    if (cds_Relatorio.IsEmpty()) {
      leitura.Commit();
      messages_.Information(kNenhumMapeamento);
      return false;
    }
    abrirDadosAbate();
    leitura.Commit();
  }
  abrirLegendas();
  const bool conforme = chkExibirConformePara.Checked;
  ppRel->ppRegionConformePara->visible = conforme;
  ppRel->ppRegionDadosConformePara->visible = conforme;
  ppRel->ppRegionTotalPorLote->visible = conforme;
  ppRel->ppRegionResumoConformePara->visible = conforme;
  ppRel->ppRegionResumoDadosConformePara->visible = conforme;
  ppRel->ppRegionResumoTotalConformePara->visible = conforme;
  ppRel->ppSubReport3->visible = conforme;
  if (sender == ReportCommand::Visualiza) {
    DeviceType = "Screen";
    if (device) device->Preview(*ppRel);
  } else {
    DeviceType = "Printer";
    if (device) device->Print(*ppRel);
  }
  return true;
}

void TF_RMapeamentoCamaraResfriamentoV6::RestringirCamara(std::int64_t id_camara) {
  const std::string filter = "ID_CAMARA = " + std::to_string(id_camara);
  for (db::ClientDataSet* cds : {&cds_classificado, &cds_lotes}) {
    // Each page of a chamber asks for the same chamber again: its rows are already the visible
    // ones, so only the cursor goes back to the first of them, as filtering again would do.
    if (cds->Active() && cds->Filtered() && cds->Filter() == filter) {
      cds->First();
      continue;
    }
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
    throw std::runtime_error("The report template names an unknown event: " + name);
  }
}

void TF_RMapeamentoCamaraResfriamentoV6::ppRelBeforePrint() {
  TemplateR08& t = *ppRel;
  if (t.ppImageLogo->visible && t.logo_loaded == 0) {
    // The flag is set first: a failed load is not retried by later runs of this window.
    t.logo_loaded = 1;
    try {
      if (std::optional<Bitmap> logo = data::CarregarLogotipoEmpresa()) {
        t.ppImageLogo->bitmap = std::make_shared<const Bitmap>(std::move(*logo));
      }
    } catch (...) {
    }
  }
  t.pplblProcedencia->caption = listaProcedenciaFiltro;
  t.pplblLote->caption = listaLoteFiltro;
  t.ppLabel18->caption =
      considerar_carcaca_A_AB == 0 ? "Total de Carcaças na Câmara:" : "Total de Meias Carcaças na Câmara:";
}

void TF_RMapeamentoCamaraResfriamentoV6::ppHeaderBand2BeforePrint() {
  if (!cds_Relatorio.IsEmpty()) RestringirCamara(cds_Relatorio.FieldByName("ID_CAMARA").value().AsInt64());
  ppRel->ppLabelEmissao->visible = ImprimiDataEmissao;
  ppRel->ppSystemVariableEmissao->visible = ImprimiDataEmissao;
}

void TF_RMapeamentoCamaraResfriamentoV6::ppDetailBand6BeforePrint() {
  db::Field graxaria = cds_classificado.FieldByName("GRAXARIA");
  const bool rendering = !graxaria.IsNull() && graxaria.AsInteger() == 1;
  ppRel->ppShapeConformePara->fill = rendering ? report::kRed : report::kWhite;
  ppRel->ppDBMemoStatus->color = rendering ? report::kWhite : report::kBlack;
}

}  // namespace r08::reports
