// The report window on Windows and the show routine of the report entry.
#include "reports/camara_resfriamento/mapeamento_camara_win32.h"

#include <memory>
#include <stdexcept>

#include "data/shared_routines.h"
#include "forms/date_edit_win32.h"
#include "forms/lookup_combo_win32.h"
#include "platform/base/datetime.h"
#include "platform/win32/dialogs.h"
#include "reports/camara_resfriamento/report_device_win32.h"

namespace r08::reports {

TF_RMapeamentoCamaraResfriamentoV6* F_RMapeamentoCamaraResfriamentoV6 = nullptr;

namespace {

constexpr const char* kLineList = "DBLookupComboBoxLinha";
constexpr const char* kDateEditor = "cxDateEditDataAbate";

// The window's form: the portable window, its special controls (the memos, check boxes and value
// labels are the window protocol's fields), its messages (the boxes over this window, made before
// the portable window that keeps them) and its devices.
class ReportWindowForm final : private win32::WindowMessages,
                               public ReportControls,
                               public TF_RMapeamentoCamaraResfriamentoV6 {
 public:
  ReportWindowForm(db::Connection& connection, const ReportWindowOptions& options)
      : win32::WindowMessages([this] {
          win32::FormWindow* fw = Window();
          return fw ? fw->hwnd() : nullptr;
        }),
        TF_RMapeamentoCamaraResfriamentoV6(connection, *this),
        options_(options) {
    SetControls(this);
  }
  ~ReportWindowForm() override {
    if (F_RMapeamentoCamaraResfriamentoV6 == this) F_RMapeamentoCamaraResfriamentoV6 = nullptr;
  }

  // ReportControls
  void Read(TF_RMapeamentoCamaraResfriamentoV6& w) override {
    win32::FormWindow* fw = Window();
    if (!fw) return;
    if (!device_ && fw->hwnd()) {
      device_ = std::make_unique<Win32ReportDevice>(fw->hwnd());
      device_->print_to_folder = options_.print_to_folder;
      w.device = device_.get();
    }
    if (line_list_bound_) {
      const db::Value key = forms::LookupKeyValue(*fw, kLineList);
      if (!key.IsNull()) w.MoveToLine(key.AsFloat());
    }
    forms::TDateEdit* editor = forms::DateEditOf(*fw, kDateEditor);
    w.cxDateEditDataAbate_Date = editor ? editor->Date() : 0;
    const std::wstring date = win32::WindowText(fw->Control(kDateEditor));
    w.cxDateEditDataAbate_Text.assign(date.begin(), date.end());
  }

  void Show(TF_RMapeamentoCamaraResfriamentoV6& w) override {
    win32::FormWindow* fw = Window();
    if (!fw || !fw->hwnd()) return;
    // Bound once read, and again when a command read it anew (after it failed to load).
    if (w.cds_LinhaProducao.Active() && line_list_load_shown_ != w.LineLoads()) {
      forms::BindLookup(*fw, kLineList, &w.cds_LinhaProducao, "ID_LINHA_PRODUCAO", "DESCRICAO");
      line_list_bound_ = true;
      line_list_load_shown_ = w.LineLoads();
    }
    if (line_list_bound_ && w.MoveToLine(w.DBLookupComboBoxLinha_KeyValue)) {
      const db::Value key = w.cds_LinhaProducao.FieldByName("ID_LINHA_PRODUCAO").value();
      const db::Value shown = forms::LookupKeyValue(*fw, kLineList);
      if (shown.IsNull() || shown.AsFloat() != key.AsFloat()) forms::SetLookupKeyValue(*fw, kLineList, key);
    }
    if (forms::TDateEdit* editor = forms::DateEditOf(*fw, kDateEditor);
        editor && w.cxDateEditDataAbate_Date > 0 && editor->Date() != w.cxDateEditDataAbate_Date)
      editor->SetDate(w.cxDateEditDataAbate_Date);
  }

 private:
  win32::FormWindow* Window() const { return dynamic_cast<win32::FormWindow*>(view()); }

  ReportWindowOptions options_;
  std::unique_ptr<Win32ReportDevice> device_;
  bool line_list_bound_ = false;
  int line_list_load_shown_ = 0;  // the line list's read that the combo box shows
};

}  // namespace

win32::FormWindow& CreateReportWindow(win32::Application& app, db::Connection& connection,
                                      const ReportWindowOptions& options) {
  auto form = std::make_unique<ReportWindowForm>(connection, options);
  ReportWindowForm* report_form = form.get();
  win32::FormWindow& window = app.CreateForm(std::move(form));
  F_RMapeamentoCamaraResfriamentoV6 = report_form;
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
    if (ClocksAgree(servidor, local)) {
      app.ShowModal(window);
    } else {
      win32::MessageDlg(GetActiveWindow(), kClockDiffersMessage, win32::MessageKind::Warning);
    }
  } catch (...) {
    app.Free(window);
    throw;
  }
  app.Free(window);
}

}  // namespace r08::reports
