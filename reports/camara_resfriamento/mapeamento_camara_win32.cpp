// The report window on Windows and the show routine of the report entry.
#include "reports/camara_resfriamento/mapeamento_camara_win32.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "data/shared_routines.h"
#include "forms/date_edit_win32.h"
#include "forms/lookup_combo_win32.h"
#include "platform/base/datetime.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/handles.h"
#include "platform/win32/win32.h"
#include "reports/camara_resfriamento/report_device_win32.h"

namespace r08::reports {

TF_RMapeamentoCamaraResfriamentoV6* F_RMapeamentoCamaraResfriamentoV6 = nullptr;

namespace {

constexpr const char* kLinha = "DBLookupComboBoxLinha";
constexpr const char* kData = "cxDateEditDataAbate";

std::wstring TextOf(HWND hwnd) {
  if (!hwnd) return {};
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), length + 1)));
  return text;
}

// A memo's lines as the user sees them (CR LF, or a lone LF, ends a line).
std::vector<std::string> LinesOf(const std::wstring& text) {
  std::vector<std::string> lines;
  std::wstring line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    if (text[i] == L'\n') {
      lines.push_back(win32::Narrow(line));
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(win32::Narrow(line));
  return lines;
}

std::wstring TextOfLines(const std::vector<std::string>& lines) {
  std::wstring text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += L"\r\n";
    text += win32::Wide(lines[i]);
  }
  return text;
}

// The window's form: the portable window, its real controls, its messages and its devices.
class JanelaRelatorio final : public MessageDialogs,
                              public ControlesRelatorio,
                              public TF_RMapeamentoCamaraResfriamentoV6 {
 public:
  JanelaRelatorio(db::Connection& connection, const OpcoesJanelaRelatorio& opcoes)
      : TF_RMapeamentoCamaraResfriamentoV6(connection, *this), opcoes_(opcoes) {
    SetControles(this);
  }
  ~JanelaRelatorio() override {
    if (F_RMapeamentoCamaraResfriamentoV6 == this) F_RMapeamentoCamaraResfriamentoV6 = nullptr;
  }

  // MessageDialogs
  void Information(const std::string& text) override { win32::MessageDlg(Owner(), text, win32::MessageKind::Information); }
  void Warning(const std::string& text) override { win32::MessageDlg(Owner(), text, win32::MessageKind::Warning); }

  // ControlesRelatorio
  void Ler(TF_RMapeamentoCamaraResfriamentoV6& w) override {
    win32::FormWindow* fw = Janela();
    if (!fw) return;
    if (!device_ && fw->hwnd()) {
      device_ = std::make_unique<Win32ReportDevice>(fw->hwnd());
      device_->print_to_folder = opcoes_.print_to_folder;
      w.device = device_.get();
    }
    if (lista_ligada_) {
      const db::Value key = forms::LookupKeyValue(*fw, kLinha);
      if (!key.IsNull()) w.PosicionarLinha(key.AsFloat());
    }
    w.cxDateEditDataAbate_Date = DateOf(*fw);
    const std::wstring data = TextOf(fw->Control(kData));
    w.cxDateEditDataAbate_Text.assign(data.begin(), data.end());
    w.edtDestinos.Lines = LinesOf(TextOf(fw->Control("edtDestinos")));
    w.edtLote.Lines = LinesOf(TextOf(fw->Control("edtLote")));
    w.edtCamara.Lines = LinesOf(TextOf(fw->Control("edtCamara")));
    w.chkExibirConformePara.Checked = Marcado(fw->Control("chkExibirConformePara"));
    w.chkExibirAssinatura.Checked = Marcado(fw->Control("chkExibirAssinatura"));
  }

  void Mostrar(TF_RMapeamentoCamaraResfriamentoV6& w) override {
    win32::FormWindow* fw = Janela();
    if (!fw || !fw->hwnd()) return;
    // Bound once read, and again when a command read it anew (after it failed to load).
    if (w.cds_LinhaProducao.Active() && carga_mostrada_ != w.CargasLinhas()) {
      forms::BindLookup(*fw, kLinha, &w.cds_LinhaProducao, "ID_LINHA_PRODUCAO", "DESCRICAO");
      lista_ligada_ = true;
      carga_mostrada_ = w.CargasLinhas();
    }
    if (lista_ligada_ && w.PosicionarLinha(w.DBLookupComboBoxLinha_KeyValue)) {
      const db::Value key = w.cds_LinhaProducao.FieldByName("ID_LINHA_PRODUCAO").value();
      const db::Value shown = forms::LookupKeyValue(*fw, kLinha);
      if (shown.IsNull() || shown.AsFloat() != key.AsFloat()) forms::SetLookupKeyValue(*fw, kLinha, key);
    }
    if (forms::TDateEdit* editor = forms::DateEditOf(*fw, kData);
        editor && w.cxDateEditDataAbate_Date > 0 && editor->Date() != w.cxDateEditDataAbate_Date)
      editor->SetDate(w.cxDateEditDataAbate_Date);
    MostrarMemo(fw->Control("edtDestinos"), w.edtDestinos);
    MostrarMemo(fw->Control("edtLote"), w.edtLote);
    MostrarMemo(fw->Control("edtCamara"), w.edtCamara);
    MostrarRotulo(fw->Control("lblDestinos"), w.lblDestinos.Caption);
    MostrarRotulo(fw->Control("txtLote"), w.txtLote.Caption);
    MostrarRotulo(fw->Control("txtCamara"), w.txtCamara.Caption);
  }

 private:
  win32::FormWindow* Janela() const { return dynamic_cast<win32::FormWindow*>(view()); }
  HWND Owner() const {
    win32::FormWindow* fw = Janela();
    return fw && fw->hwnd() && IsWindowVisible(fw->hwnd()) ? fw->hwnd() : GetActiveWindow();
  }
  static double DateOf(win32::FormWindow& fw) {
    forms::TDateEdit* editor = forms::DateEditOf(fw, kData);
    return editor ? editor->Date() : 0;
  }
  static bool Marcado(HWND box) { return box && SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

  static void MostrarMemo(HWND memo, const Memo& value) {
    if (!memo) return;
    if (LinesOf(TextOf(memo)) == value.Lines) return;
    const std::wstring text = TextOfLines(value.Lines);
    SetWindowTextW(memo, text.c_str());
    // The caret after the last line, as after typing it.
    SendMessageW(memo, EM_SETSEL, text.size(), text.size());
    SendMessageW(memo, EM_SCROLLCARET, 0, 0);
  }

  // A value label grows or shrinks with its caption, as an auto-sized label does.
  static void MostrarRotulo(HWND label, const std::string& caption) {
    if (!label) return;
    const std::wstring text = win32::Wide(caption);
    if (TextOf(label) == text) return;
    RECT measure{0, 0, 0, 0};
    {
      win32::WindowDc dc(label);
      win32::Selection font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
      DrawTextW(dc.get(), text.empty() ? L" " : text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
    }
    RECT r;
    GetWindowRect(label, &r);
    SetWindowPos(label, nullptr, 0, 0, measure.right, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(label, text.c_str());
    InvalidateRect(GetParent(label), nullptr, TRUE);
  }

  OpcoesJanelaRelatorio opcoes_;
  std::unique_ptr<Win32ReportDevice> device_;
  bool lista_ligada_ = false;
  int carga_mostrada_ = 0;  // the line list's read that the combo box shows
};

}  // namespace

win32::FormWindow& CriarJanelaRelatorio(win32::Application& app, db::Connection& connection,
                                        const OpcoesJanelaRelatorio& opcoes) {
  auto form = std::make_unique<JanelaRelatorio>(connection, opcoes);
  JanelaRelatorio* janela = form.get();
  win32::FormWindow& window = app.CreateForm(std::move(form));
  F_RMapeamentoCamaraResfriamentoV6 = janela;
  return window;
}

void MostrarRelatorio(win32::Application& app, win32::FormWindow& window, bool modal) {
  if (!modal) {
    data::DataHoraServidor();
    NowLocal();
    // Closing hides the window and then frees it: the host cannot show a hidden window again,
    // and windows kept until unload would pile up (each holds its data sets, controls and GDI
    // objects) until a long-running host hits the per-process GDI limit.
    window.set_free_on_close(true);
    app.Show(window);
    return;
  }
  try {
    const double servidor = data::DataHoraServidor();
    const double local = NowLocal();
    if (RelogiosProximos(servidor, local)) {
      app.ShowModal(window);
    } else {
      win32::MessageDlg(GetActiveWindow(), kRelogioDiferente, win32::MessageKind::Warning);
    }
  } catch (...) {
    app.Free(window);
    throw;
  }
  app.Free(window);
}

}  // namespace r08::reports
