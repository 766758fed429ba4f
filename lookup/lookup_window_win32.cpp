// The search dialogs' Win32 views.
#include "lookup/lookup_window_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "lookup/pesquisa_global7.h"
#include "lookup/pesquisa_global7_report.h"
#include "lookup/window_descriptions.h"
#include "platform/win32/application.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/dialogs.h"

namespace r08::lookup {

using ui::EventArgs;
using ui::Sender;

namespace {

// The portable window of a view: its description and the view that published its handlers.
class FormPesquisa : public ui::Form {
 public:
  FormPesquisa(ui::Window description, JanelaPesquisa* janela) : Form(std::move(description)), janela(janela) {}
  JanelaPesquisa* janela;
};

// The grid: a list view in report view and virtual mode (LVS_OWNERDATA): it asks for the texts
// of the rows it shows, so a result of any size opens at once. The tick column is the list
// view's check boxes; clicks on them and the space bar tick through the dialog, never natively.
class GradeVirtual : public win32::ControlBehaviour {
 public:
  GradeVirtual(JanelaPesquisa* janela, bool marcas) : janela_(janela), marcas_(marcas) {}
  DWORD Style(DWORD base) override {
    return (base & ~static_cast<DWORD>(WS_BORDER)) | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
  }
  void Attached(HWND hwnd) override {
    DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP;
    if (marcas_) ex |= LVS_EX_CHECKBOXES;
    SendMessageW(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, ex, ex);
    if (marcas_) SendMessageW(hwnd, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
  }
  bool Message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
    if (msg == WM_KEYDOWN && wp == VK_SPACE && marcas_) {
      *result = 0;
      return ChangeTicks(static_cast<int>(SendMessageW(hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)));
    }
    if (msg == WM_CHAR && wp == L' ' && marcas_) {
      *result = 0;
      return true;
    }
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
      LVHITTESTINFO hit{};
      hit.pt = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      int row = static_cast<int>(SendMessageW(hwnd, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      if (marcas_ && row >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) && hit.iSubItem == 0) {
        if (GetFocus() != hwnd) ::SetFocus(hwnd);
        Selecionar(hwnd, row);
        ChangeTicks(row);
        *result = 0;
        return true;
      }
      if (msg == WM_LBUTTONDBLCLK && row >= 0) {
        *result = win32::CallNextProcedure(hwnd, msg, wp, lp);
        janela_->DuploClique();
        return true;
      }
    }
    return false;
  }
  bool Notify(NMHDR* header, LRESULT* result) override { return janela_->NotificacaoGrade(header, result); }

 private:
  bool ChangeTicks(int row) {
    if (row >= 0) janela_->ChangeTicks(row);
    return true;
  }
  static void Selecionar(HWND hwnd, int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  JanelaPesquisa* janela_;
  bool marcas_;
};

std::unique_ptr<win32::ControlBehaviour> NovaGrade(const ui::Control& control, win32::FormWindow& window) {
  auto* form = dynamic_cast<FormPesquisa*>(&window.form());
  if (!form || !form->janela) throw std::runtime_error("The grid " + control.name + " belongs to no search window");
  return std::make_unique<GradeVirtual>(form->janela, control.properties.count("CheckColumn") != 0);
}

void RegistrarGrade() {
  static bool feito = false;
  if (feito) return;
  win32::RegisterControlBehaviour(ui::ControlKind::Grid, WC_LISTVIEWW, &NovaGrade);
  feito = true;
}

// Every control that takes the focus hands its keys to the dialog's key rules first.
void ChavesAoDialogo(std::vector<ui::Control>& controls) {
  for (ui::Control& c : controls) {
    if (c.tab_stop) c.events["OnKeyDown"] = "ControlKeyDown";
    ChavesAoDialogo(c.children);
  }
}

// The frame window's property that leads back to its view.
constexpr const wchar_t* kPropJanela = L"R08.JanelaPesquisa";
// The lowest client area a user may size the window to: the bars and a few rows of the grid.
constexpr int kAlturaMinima = 200;

// The single-selection grid's row indicator: its place among the shown columns and its width.
constexpr int kIndicador = -1;
constexpr int kLarguraIndicador = 12;

// Plain pointers: nothing of them runs at unload, when the application object may be gone.
JanelaPesquisa* g_unica = nullptr;
JanelaPesquisa* g_multipla = nullptr;

}  // namespace

JanelaPesquisa::JanelaPesquisa(win32::Application& app, TF_PesquisaGlobal7Report& dialog)
    : JanelaPesquisa(app, dialog, &dialog, nullptr) {}

JanelaPesquisa::JanelaPesquisa(win32::Application& app, TF_PesquisaGlobal7& dialog)
    : JanelaPesquisa(app, dialog, nullptr, &dialog) {}

JanelaPesquisa::JanelaPesquisa(win32::Application& app, SearchWindow& dialog, TF_PesquisaGlobal7Report* multipla,
                               TF_PesquisaGlobal7* unica)
    : app_(app), dialog_(dialog), multipla_(multipla), unica_(unica) {
  RegistrarGrade();
  ui::Window description = multipla ? PesquisaGlobal7ReportDescription() : PesquisaGlobal7Description();
  grade_ = multipla ? "cxGrid1" : "DBGrid1";
  ChavesAoDialogo(description.controls);
  auto form = std::make_unique<FormPesquisa>(std::move(description), this);
  FormPesquisa* raw = form.get();
  (void)raw;
  Publicar(*form);
  window_ = &app_.CreateForm(std::move(form));
  HWND frame = window_->hwnd();
  SetPropW(frame, kPropJanela, this);
  moldura_original_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&JanelaPesquisa::MolduraProc)));
  dialog_.SetView(this);
}

JanelaPesquisa::~JanelaPesquisa() {
  if (dialog_.view() == this) dialog_.SetView(nullptr);
  if (medida_) {
    SelectObject(medida_, fonte_antiga_);
    DeleteDC(medida_);
  }
  if (window_) {
    HWND frame = window_->hwnd();
    if (frame && IsWindow(frame) && moldura_original_) {
      SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(moldura_original_));
      RemovePropW(frame, kPropJanela);
    }
    app_.Free(*window_);
  }
}

HWND JanelaPesquisa::Grade() const { return window_ ? window_->Control(grade_) : nullptr; }

template <class Fn>
void JanelaPesquisa::Encaminhar(Fn&& fn) {
  if (atualizando_ || !window_) return;  // the window's own messages while it is being built
  fn();
  if (dialog_.ModalResult != TModalResult::mrNone && window_->modal())
    window_->form().modal_result = static_cast<ui::ModalResult>(dialog_.ModalResult);
  Refresh();
}

void JanelaPesquisa::Publicar(ui::Form& f) {
  auto on = [&f](const char* name, std::function<void(const Sender&, EventArgs&)> h) { f.Publish(name, std::move(h)); };
  auto simples = [&](const char* name, std::function<void()> h) {
    on(name, [this, h](const Sender&, EventArgs&) { Encaminhar(h); });
  };
  simples("B_OKClick", [this] { dialog_.B_OKClick(); });
  simples("OK1Click", [this] { dialog_.OK1Click(); });
  simples("B_CancelaClick", [this] { dialog_.B_CancelaClick(); });
  simples("Cancela1Click", [this] { dialog_.Cancela1Click(); });
  simples("B_LocalizaClick", [this] { dialog_.B_LocalizaClick(); });
  simples("Pesquisar1Click", [this] { dialog_.Pesquisar1Click(); });
  simples("Localizar1Click", [this] { dialog_.Localizar1Click(); });
  simples("Word_SearchChange", [this] {
    dialog_.Word_SearchChange(win32::Narrow(TextoDe(window_->Control("Word_Search"))));
  });
  simples("ComboBox1Change", [this] {
    dialog_.ComboBox1.SetItemIndex(static_cast<int>(SendMessageW(window_->Control("ComboBox1"), CB_GETCURSEL, 0, 0)));
  });
  simples("ComboBox2Change", [this] {
    dialog_.ComboBox2.SetItemIndex(static_cast<int>(SendMessageW(window_->Control("ComboBox2"), CB_GETCURSEL, 0, 0)));
  });
  simples("RadioClick", [this] { LerRadios(); });
  simples("chkAtivosClick", [this] {
    if (!multipla_) return;
    multipla_->chkAtivos.Checked = SendMessageW(window_->Control("chkAtivos"), BM_GETCHECK, 0, 0) == BST_CHECKED;
    multipla_->chkAtivosClick();
  });
  simples("chkInativosClick", [this] {
    if (!multipla_) return;
    multipla_->chkInativos.Checked = SendMessageW(window_->Control("chkInativos"), BM_GETCHECK, 0, 0) == BST_CHECKED;
    multipla_->chkInativosClick();
  });
  simples("b_SelecionarTodosClick", [this] {
    if (multipla_) multipla_->b_SelecionarTodosClick();
  });
  simples("b_DesmarcarTodosClick", [this] {
    if (multipla_) multipla_->b_DesmarcarTodosClick();
  });
  simples("b_InverterSelecaoClick", [this] {
    if (multipla_) multipla_->b_InverterSelecaoClick();
  });
  simples("cxGrid1DBTableView1DblClick", [this] { DuploClique(); });
  simples("DBGrid1DblClick", [this] { DuploClique(); });
  simples("DBGrid1TitleClick", [] {});
  on("FormShow", [this](const Sender&, EventArgs&) { AplicarFoco(); });
  on("ControlKeyDown", [this](const Sender& s, EventArgs& a) {
    if (a.ctrl || a.alt || a.shift || atualizando_) return;
    Focus onde = s == "Word_Search" ? Focus::Word_Search : s == grade_ ? Focus::Grid : Focus::Other;
    bool tomou = false;
    Encaminhar([&] { tomou = dialog_.KeyDown(onde, static_cast<int>(a.key)); });
    if (tomou) a.key = 0;
  });
}

std::wstring JanelaPesquisa::TextoDe(HWND hwnd) {
  if (!hwnd) return {};
  int n = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

void JanelaPesquisa::LerRadios() {
  auto marcado = [this](const char* name) {
    return SendMessageW(window_->Control(name), BM_GETCHECK, 0, 0) == BST_CHECKED;
  };
  dialog_.RadioMaiuscula.Checked = marcado("RadioMaiuscula");
  dialog_.RadioMinuscula.Checked = marcado("RadioMinuscula");
  dialog_.RadioIdentico.Checked = marcado("RadioIdentico");
}

void JanelaPesquisa::DuploClique() {
  if (atualizando_ || !window_) return;
  Encaminhar([this] {
    if (multipla_) multipla_->cxGrid1DBTableView1DblClick();
    if (unica_) unica_->DBGrid1DblClick();
  });
}

void JanelaPesquisa::ChangeTicks(int row) {
  if (!multipla_ || atualizando_) return;
  Encaminhar([&] {
    multipla_->SelectRow(row);
    multipla_->ToggleTick(row);
  });
}

// ---- the view --------------------------------------------------------------------------------

void JanelaPesquisa::ShowModal() {
  dialog_.FormShow();
  if (dialog_.ModalResult != TModalResult::mrNone) return;
  Refresh();
  app_.ShowModal(*window_);
  if (dialog_.ModalResult == TModalResult::mrNone) dialog_.Close();
  ha_foco_pendente_ = false;
}

void JanelaPesquisa::SetFocus(Focus where) {
  foco_pendente_ = where;
  ha_foco_pendente_ = true;
  if (window_->hwnd() && IsWindowVisible(window_->hwnd())) AplicarFoco();
}

void JanelaPesquisa::AplicarFoco() {
  if (!ha_foco_pendente_) return;
  ha_foco_pendente_ = false;
  if (foco_pendente_ == Focus::Word_Search) {
    if (window_->CanFocus("Word_Search")) {
      window_->SetActiveControl("Word_Search");
      SendMessageW(window_->Control("Word_Search"), EM_SETSEL, 0, -1);
      return;
    }
  }
  if (foco_pendente_ != Focus::Other && window_->CanFocus(grade_)) window_->SetActiveControl(grade_);
}

void JanelaPesquisa::SetWaitCursor(bool waiting) {
  SetCursor(LoadCursorW(nullptr, waiting ? MAKEINTRESOURCEW(32514) : MAKEINTRESOURCEW(32512)));  // IDC_WAIT, IDC_ARROW
}

void JanelaPesquisa::ShowInformation(const std::string& text) {
  win32::MessageDlg(window_->hwnd(), text, win32::MessageKind::Information);
}

void JanelaPesquisa::ShowError(const std::string& text) {
  // A look-up that fails before its window shows tells it over the caller's window.
  HWND owner = window_->hwnd() && IsWindowVisible(window_->hwnd()) ? window_->hwnd() : GetActiveWindow();
  win32::ShowErrorBox(owner, text);
}

int JanelaPesquisa::TextWidth(const std::string& text) {
  // One memory device context with the grid's font for every measure: the best fit measures
  // every cell of a column, tens of thousands of them.
  if (!medida_) {
    medida_ = CreateCompatibleDC(nullptr);
    if (!medida_) return 0;
    fonte_antiga_ = SelectObject(medida_, reinterpret_cast<HFONT>(SendMessageW(Grade(), WM_GETFONT, 0, 0)));
  }
  std::wstring wide = win32::Wide(text);
  SIZE size{0, 0};
  GetTextExtentPoint32W(medida_, wide.c_str(), static_cast<int>(wide.size()), &size);
  return size.cx;
}

// ---- showing the dialog's state ----------------------------------------------------------------

void JanelaPesquisa::MostrarBotao(const std::string& name, bool visible, bool enabled) {
  const ui::Window& d = window_->form().description();
  const ui::Control* button = d.Find(name);
  const ui::Control* bar = d.ParentOf(name);
  HWND tool_bar = bar ? window_->Control(bar->name) : nullptr;
  if (!button || !tool_bar) return;
  std::wstring caption = win32::Wide(button->caption);
  int count = static_cast<int>(SendMessageW(tool_bar, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    TBBUTTON b{};
    if (!SendMessageW(tool_bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b))) continue;
    if (b.fsStyle & BTNS_SEP) continue;
    wchar_t text[64] = {};
    SendMessageW(tool_bar, TB_GETBUTTONTEXTW, static_cast<WPARAM>(b.idCommand), reinterpret_cast<LPARAM>(text));
    if (caption != text) continue;
    SendMessageW(tool_bar, TB_ENABLEBUTTON, static_cast<WPARAM>(b.idCommand), MAKELPARAM(enabled, 0));
    SendMessageW(tool_bar, TB_HIDEBUTTON, static_cast<WPARAM>(b.idCommand), MAKELPARAM(!visible, 0));
    return;
  }
}

void JanelaPesquisa::MostrarLista(const std::string& name, const TComboBox& list) {
  HWND combo = window_->Control(name);
  if (!combo) return;
  auto& cache = itens_listas_[name == "ComboBox1" ? 0 : 1];
  if (cache.empty() || cache.front() != list.Items) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& s : list.Items)
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win32::Wide(s).c_str()));
    cache = {list.Items};
  }
  if (SendMessageW(combo, CB_GETCURSEL, 0, 0) != list.ItemIndex)
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(list.ItemIndex), 0);
}

void JanelaPesquisa::MostrarMarca(const std::string& name, bool checked) {
  HWND box = window_->Control(name);
  if (!box) return;
  WPARAM want = checked ? BST_CHECKED : BST_UNCHECKED;
  if (static_cast<WPARAM>(SendMessageW(box, BM_GETCHECK, 0, 0)) != want) SendMessageW(box, BM_SETCHECK, want, 0);
}

void JanelaPesquisa::Disposicao() {
  // The description laid out again for the client area as it is now and with the panels the
  // dialog shows: the bars keep their height and follow the width, the grid fills what they
  // leave, the letter-case buttons stay at the search panel's right edge.
  HWND hwnd = window_->hwnd();
  RECT client;
  GetClientRect(hwnd, &client);
  const int dpi = window_->dpi();
  ui::Window d = window_->form().description();
  d.At("Panel1").visible = dialog_.Panel1.Visible;
  if (multipla_) d.At("pnlMultiplasSelecao").visible = multipla_->pnlMultiplasSelecao.Visible;
  d = Resized(std::move(d), MulDiv(client.right, 96, dpi), MulDiv(client.bottom, 96, dpi));
  // Parents come before their children, so each control is placed in its parent's new place.
  for (const ui::Placement& p : ui::Layout(d)) {
    HWND control = window_->Control(p.name);
    if (!control || GetParent(control) == nullptr) continue;
    const ui::Control* c = d.Find(p.name);
    RECT now;
    GetWindowRect(control, &now);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&now), 2);
    POINT at{ui::Scale(p.left, dpi), ui::Scale(p.top, dpi)};
    MapWindowPoints(hwnd, GetParent(control), &at, 1);
    int width = ui::Scale(p.width, dpi);
    // A drop-down list keeps the height of its list.
    int height = c && c->kind == ui::ControlKind::ComboBox ? now.bottom - now.top : ui::Scale(p.height, dpi);
    if (p.name == grade_) height = std::max(0, height);
    if (now.left == at.x && now.top == at.y && now.right - now.left == width && now.bottom - now.top == height)
      continue;
    SetWindowPos(control, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

LRESULT CALLBACK JanelaPesquisa::MolduraProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  auto* self = static_cast<JanelaPesquisa*>(GetPropW(hwnd, kPropJanela));
  if (!self || !self->moldura_original_) return DefWindowProcW(hwnd, msg, wp, lp);
  WNDPROC original = self->moldura_original_;
  try {
    switch (msg) {
      case WM_SIZE: {
        LRESULT r = CallWindowProcW(original, hwnd, msg, wp, lp);
        if (wp != SIZE_MINIMIZED && !self->atualizando_) {
          self->atualizando_ = true;
          self->Disposicao();
          self->MostrarColunas();
          self->atualizando_ = false;
        }
        return r;
      }
      case WM_GETMINMAXINFO: {
        // Not narrower than designed (the search row and the letter-case buttons side by side),
        // and high enough for the bars and a few rows.
        LRESULT r = CallWindowProcW(original, hwnd, msg, wp, lp);
        const ui::Window& d = self->window_->form().description();
        const int dpi = self->window_->dpi();
        RECT frame{0, 0, ui::Scale(d.client_width, dpi), ui::Scale(kAlturaMinima, dpi)};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
        auto* info = reinterpret_cast<MINMAXINFO*>(lp);
        info->ptMinTrackSize.x = frame.right - frame.left;
        info->ptMinTrackSize.y = frame.bottom - frame.top;
        return r;
      }
      default:
        break;
    }
  } catch (...) {
    self->atualizando_ = false;
  }
  return CallWindowProcW(original, hwnd, msg, wp, lp);
}

void JanelaPesquisa::MostrarColunas() {
  HWND grid = Grade();
  std::vector<int> visiveis;
  // The single-selection grid's row indicator comes first: a narrow column without a title that
  // marks the current row.
  if (unica_) visiveis.push_back(kIndicador);
  for (int i = 0; i < static_cast<int>(dialog_.Columns.size()); ++i) {
    const TGridColumn& c = dialog_.Columns[i];
    bool marca = multipla_ && i == TF_PesquisaGlobal7Report::grdColunSelecionado;
    if (c.Visible && (marca || !c.FieldName.empty())) visiveis.push_back(i);
  }
  // Widths: the dialog's best fit, or (automatic width) the tick column at its width and the
  // others sharing the rest of the grid.
  bool automatica = multipla_ ? multipla_->ColumnAutoWidth : false;
  RECT client;
  GetClientRect(grid, &client);
  int largura_livre = client.right - GetSystemMetrics(SM_CXVSCROLL);
  int dados = 0;
  for (int i : visiveis) {
    if (i == kIndicador) continue;
    if (multipla_ && i == TF_PesquisaGlobal7Report::grdColunSelecionado)
      largura_livre -= dialog_.Columns[i].Width;
    else
      ++dados;
  }
  std::vector<int> larguras;
  for (int i : visiveis) {
    if (i == kIndicador) {
      larguras.push_back(ui::Scale(kLarguraIndicador, window_->dpi()));
      continue;
    }
    const TGridColumn& c = dialog_.Columns[i];
    int w = c.Width;
    if (multipla_ && i == TF_PesquisaGlobal7Report::grdColunSelecionado) {
      w = c.Width;
    } else if (automatica && dados > 0) {
      w = std::max(c.MinWidth, largura_livre / dados);
    } else if (unica_) {
      w = TextWidth(c.Caption);
      int rows = std::min(dialog_.RowCount(), 200);
      for (int r = 0; r < rows; ++r) w = std::max(w, TextWidth(dialog_.CellText(r, i)));
      w = std::min(w + 16, 300);
    }
    larguras.push_back(std::max(w, c.MinWidth));
  }
  auto titulo = [this](int i) { return i == kIndicador ? std::string() : dialog_.Columns[i].Caption; };
  std::vector<std::string> assinatura;
  for (int i : visiveis) assinatura.push_back(titulo(i) + "\t" + (i == kIndicador ? "" : dialog_.Columns[i].FieldName));
  if (assinatura == assinatura_colunas_ && visiveis == visiveis_) {
    // The same columns: only the widths the dialog gives may have changed (the window was
    // sized); a width the user dragged stays until then.
    for (std::size_t k = 0; k < larguras.size() && k < larguras_.size(); ++k) {
      if (larguras[k] != larguras_[k]) SendMessageW(grid, LVM_SETCOLUMNWIDTH, k, MAKELPARAM(larguras[k], 0));
    }
    larguras_ = larguras;
    return;
  }
  SendMessageW(grid, WM_SETREDRAW, FALSE, 0);
  while (SendMessageW(grid, LVM_DELETECOLUMN, 0, 0)) {
  }
  for (std::size_t k = 0; k < visiveis.size(); ++k) {
    std::wstring caption = win32::Wide(titulo(visiveis[k]));
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    col.fmt = LVCFMT_LEFT;
    col.cx = larguras[k];
    col.pszText = caption.data();
    SendMessageW(grid, LVM_INSERTCOLUMNW, k, reinterpret_cast<LPARAM>(&col));
  }
  // Titles centred over left-aligned cells.
  HWND header = reinterpret_cast<HWND>(SendMessageW(grid, LVM_GETHEADER, 0, 0));
  for (std::size_t k = 0; header && k < visiveis.size(); ++k) {
    HDITEMW h{};
    h.mask = HDI_FORMAT;
    h.fmt = HDF_CENTER | HDF_STRING;
    SendMessageW(header, HDM_SETITEMW, k, reinterpret_cast<LPARAM>(&h));
  }
  SendMessageW(grid, WM_SETREDRAW, TRUE, 0);
  visiveis_ = visiveis;
  assinatura_colunas_ = assinatura;
  larguras_ = larguras;
}

void JanelaPesquisa::Refresh() {
  if (!window_ || !window_->hwnd()) return;
  atualizando_ = true;
  struct Fim {
    bool& flag;
    ~Fim() { flag = false; }
  } fim{atualizando_};
  MostrarBotao("B_OK", dialog_.B_OK.Visible, dialog_.B_OK.Enabled);
  MostrarBotao("B_Cancela", dialog_.B_Cancela.Visible, dialog_.B_Cancela.Enabled);
  MostrarBotao("B_Localiza", dialog_.B_Localiza.Visible, dialog_.B_Localiza.Enabled);
  if (unica_) MostrarBotao("B_Tabela", unica_->B_Tabela.Visible, unica_->B_Tabela.Enabled);
  window_->EnableMenuItem("Pesquisar1", dialog_.Pesquisar1.Enabled);
  auto mostrar = [this](const char* name, bool visible) {
    if (HWND h = window_->Control(name)) ShowWindow(h, visible ? SW_SHOWNA : SW_HIDE);
  };
  mostrar("Panel1", dialog_.Panel1.Visible);
  if (multipla_) {
    mostrar("pnlAtivo", multipla_->pnlAtivo.Visible);
    mostrar("pnlMultiplasSelecao", multipla_->pnlMultiplasSelecao.Visible);
    MostrarMarca("chkAtivos", multipla_->chkAtivos.Checked);
    MostrarMarca("chkInativos", multipla_->chkInativos.Checked);
  }
  MostrarLista("ComboBox1", dialog_.ComboBox1);
  MostrarLista("ComboBox2", dialog_.ComboBox2);
  HWND word = window_->Control("Word_Search");
  std::wstring text = win32::Wide(dialog_.Word_Search.Text);
  if (word && TextoDe(word) != text) SetWindowTextW(word, text.c_str());
  MostrarMarca("RadioMaiuscula", dialog_.RadioMaiuscula.Checked);
  MostrarMarca("RadioMinuscula", dialog_.RadioMinuscula.Checked);
  MostrarMarca("RadioIdentico", dialog_.RadioIdentico.Checked);
  Disposicao();
  MostrarColunas();

  HWND grid = Grade();
  int rows = dialog_.RowCount();
  if (SendMessageW(grid, LVM_GETITEMCOUNT, 0, 0) != rows) SendMessageW(grid, LVM_SETITEMCOUNT, rows, LVSICF_NOSCROLL);
  int current = dialog_.CurrentRow();
  int selected = static_cast<int>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  if (selected != current) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
    if (current >= 0) {
      item.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageW(grid, LVM_SETITEMSTATE, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&item));
      SendMessageW(grid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(current), FALSE);
    }
  }
  InvalidateRect(grid, nullptr, FALSE);
}

// ---- the grid's notifications ------------------------------------------------------------------

bool JanelaPesquisa::NotificacaoGrade(NMHDR* header, LRESULT* result) {
  HWND grid = Grade();
  if (!grid) return false;  // still being built
  if (header->hwndFrom != grid) return false;
  switch (header->code) {
    case LVN_GETDISPINFOW: {
      auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
      LVITEMW& item = info->item;
      int sub = item.iSubItem;
      int column = sub >= 0 && sub < static_cast<int>(visiveis_.size()) ? visiveis_[sub] : -1;
      bool marca = multipla_ && column == TF_PesquisaGlobal7Report::grdColunSelecionado;
      if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        texto_celula_ = marca || column < 0 ? std::wstring() : win32::Wide(dialog_.CellText(item.iItem, column));
        std::size_t n = std::min(texto_celula_.size(), static_cast<std::size_t>(item.cchTextMax - 1));
        std::copy_n(texto_celula_.c_str(), n, item.pszText);
        item.pszText[n] = 0;
      }
      if ((item.mask & LVIF_STATE) && multipla_ && sub == 0) {
        bool ticked = dialog_.CellText(item.iItem, TF_PesquisaGlobal7Report::grdColunSelecionado) == "1";
        item.state = INDEXTOSTATEIMAGEMASK(ticked ? 2 : 1);
        item.stateMask = LVIS_STATEIMAGEMASK;
      }
      *result = 0;
      return true;
    }
    case LVN_ITEMCHANGED: {
      auto* change = reinterpret_cast<NMLISTVIEW*>(header);
      if (atualizando_ || !(change->uChanged & LVIF_STATE)) return false;
      int row = static_cast<int>(SendMessageW(grid, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
      if (row >= 0 && row != dialog_.CurrentRow()) {
        dialog_.SelectRow(row);
        InvalidateRect(grid, nullptr, FALSE);
      }
      *result = 0;
      return true;
    }
    case LVN_COLUMNCLICK: {
      auto* click = reinterpret_cast<NMLISTVIEW*>(header);
      if (unica_ && click->iSubItem >= 0 && click->iSubItem < static_cast<int>(visiveis_.size())) {
        int column = visiveis_[click->iSubItem];
        if (column == kIndicador) {
          *result = 0;
          return true;
        }
        Encaminhar([&] { unica_->DBGrid1TitleClick(column); });
      }
      *result = 0;
      return true;
    }
    case NM_CUSTOMDRAW: {
      auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return true;
      }
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        int row = static_cast<int>(draw->nmcd.dwItemSpec);
        CellColours colours;
        if (multipla_) {
          colours = multipla_->cxGrid1DBTableView1CustomDrawCell(row);
        } else if (row == dialog_.CurrentRow()) {
          colours = {clWhite, kSelectedRowColour};
        }
        // The dialog's colours, not the list view's own selection colours.
        draw->nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
        draw->clrText = colours.Text;
        draw->clrTextBk = colours.Background ? *colours.Background : GetSysColor(COLOR_WINDOW);
        *result = CDRF_NEWFONT | (unica_ ? CDRF_NOTIFYPOSTPAINT : 0);
        return true;
      }
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT && unica_ && !visiveis_.empty() && visiveis_[0] == kIndicador) {
        // The row indicator: the fixed column's face, a black triangle at the current row.
        const int row = static_cast<int>(draw->nmcd.dwItemSpec);
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        SendMessageW(grid, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
        RECT cell{bounds.left, bounds.top, bounds.left + static_cast<int>(SendMessageW(grid, LVM_GETCOLUMNWIDTH, 0, 0)),
                  bounds.bottom};
        HDC dc = draw->nmcd.hdc;
        FillRect(dc, &cell, GetSysColorBrush(COLOR_BTNFACE));
        if (row == dialog_.CurrentRow()) {
          const int h = std::max(2, static_cast<int>(cell.bottom - cell.top) / 4);
          const int mid = static_cast<int>(cell.top + cell.bottom) / 2;
          const int x = static_cast<int>(cell.left) + (static_cast<int>(cell.right - cell.left) - h) / 2;
          POINT tri[3] = {{x, mid - h}, {x, mid + h}, {x + h, mid}};
          HGDIOBJ old_brush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
          HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
          Polygon(dc, tri, 3);
          SelectObject(dc, old_pen);
          SelectObject(dc, old_brush);
        }
        *result = CDRF_DODEFAULT;
        return true;
      }
      *result = CDRF_DODEFAULT;
      return true;
    }
    default:
      return false;
  }
}

// ---- start-up and LibExit ------------------------------------------------------------------------

void CriarJanelasPesquisa(win32::Application& app) {
  if (F_PesquisaGlobal7 && !g_unica) g_unica = new JanelaPesquisa(app, *F_PesquisaGlobal7);
  if (F_PesquisaGlobal7Report && !g_multipla) g_multipla = new JanelaPesquisa(app, *F_PesquisaGlobal7Report);
}

void LiberarJanelasPesquisa() noexcept {
  JanelaPesquisa* unica = g_unica;
  g_unica = nullptr;
  delete unica;
  JanelaPesquisa* multipla = g_multipla;
  g_multipla = nullptr;
  delete multipla;
}

}  // namespace r08::lookup
