// TCF_Preview7's handlers.
#include "forms/preview/cf_preview7.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "platform/base/text.h"

namespace r08::forms {
namespace {

// The platform's general float-to-text conversion: up to 15 significant digits, no trailing
// zeros, a comma as decimal separator, an exponent ("1E20") for very large or small values.
std::string GeneralFloatText(double value) {
  char buf[64];
  // "%.15G" gives at most 15 significant digits with no trailing zeros, and the point becomes a
  // comma. For example, 1e20 prints as "1E+20", which turns into "1E20", and 1.5e-5 prints as
  // "1.5E-05", which turns into "1,5E-5".
  std::snprintf(buf, sizeof buf, "%.15G", value);
  std::string text = buf;
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      out += ',';
    } else if (c == 'E') {
      // "E+20" → "E20", "E-05" → "E-5".
      out += 'E';
      std::size_t j = i + 1;
      if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
        if (text[j] == '-') out += '-';
        ++j;
      }
      while (j + 1 < text.size() && text[j] == '0') ++j;
      out += text.substr(j);
      break;
    } else {
      out += c;
    }
  }
  return out;
}

// Only Ctrl exactly counts, so Ctrl+Shift is not treated as Ctrl.
bool OnlyCtrl(unsigned shift) { return shift == kCtrl; }

}  // namespace

TCF_Preview7::TCF_Preview7(PreviewView& view, report::DocumentPrinter& printer) : view_(view), printer_(printer) {
  ppViewer1.OnPageChange = [this] { ppViewer1PageChange(); };
  ppViewer1.OnStatusChange = [this] { ppViewer1StatusChange(); };
  ppViewer1.OnProcessMessages = [this] { view_.ProcessMessages(); };
  ppViewer1.OnChange = [this] {
    // Matches found on pages that arrive change the find result.
    if (BarraLocalizar_Visible && !searched_.empty() && ppViewer1.FindStatus() != L_Localizar_Caption) ShowFindResult();
    view_.ViewerChanged();
  };
  ppViewer1.OnPagesAdded = [this] {
    if (BarraLocalizar_Visible && !searched_.empty() && ppViewer1.FindStatus() != L_Localizar_Caption) ShowFindResult();
    view_.PagesAdded();
  };
}

std::int32_t TCF_Preview7::PageNumber(double value) { return StrToInt(GeneralFloatText(value), IntegerDigits::Decimal); }

void TCF_Preview7::Execute(report::Generator Report) {
  // The report is only stored here; generation waits for NumEdit1Enter. When the modal view
  // closes, any generation still running is cancelled.
  report_ = std::move(Report);
  view_.ShowModal();
  ppViewer1.Cancel();
}

void TCF_Preview7::FormShow() {
  // Cleared on each showing, so every showing generates the report again.
  Executed = false;
  // The list shows its first item; the viewer keeps its own zoom setting.
  ZoomComboBox1_ItemIndex = 0;
  ZoomComboBox1_Text = kZoomItems[0];
  view_.StateChanged();
}

void TCF_Preview7::FormClose() { ppViewer1.Cancel(); }

void TCF_Preview7::NumEdit1Enter() {
  if (Executed || !report_) return;
  // Set first: the layout lets the window handle its input between pages, focus moves included.
  Executed = true;
  ppViewer1.Generate(report_);
}

void TCF_Preview7::NumEdit1Exit() {
  ppViewer1.GotoPage(PageNumber(NumEdit1_Value));
  // A number beyond the pages leaves the viewer where it was: the box shows that page again.
  if (NumEdit1_Value != ppViewer1.AbsolutePageNo() && ppViewer1.AbsolutePageNo() > 0) ppViewer1PageChange();
}

void TCF_Preview7::NumEdit1KeyDown(int Key, unsigned Shift) {
  report::Viewer& v = ppViewer1;
  switch (Key) {
    // Return applies the typed page number, just as leaving the box does.
    case keys::kReturn:
      NumEdit1Exit();
      break;
    case keys::kPageUp:
      // PageUp scrolls ten lines. When already at the top, it moves to the bottom of the previous
      // page. PageDown mirrors this.
      if (v.Vertical().position != 0) {
        v.SetVerticalPosition(v.Vertical().position - 10 * v.Vertical().line_increment);
      } else {
        v.PriorPage();
        v.SetVerticalPosition(v.Vertical().Bottom());
      }
      break;
    case keys::kPageDown:
      if (v.Vertical().position != v.Vertical().Bottom()) {
        v.SetVerticalPosition(v.Vertical().position + 10 * v.Vertical().line_increment);
      } else {
        v.NextPage();
        v.SetVerticalPosition(0);
      }
      break;
    case keys::kHome:
      // Ctrl+Home goes to the first page, while plain Home goes to the top of the current page.
      // End works the same way toward the last page and the bottom.
      if (OnlyCtrl(Shift)) {
        v.FirstPage();
      } else {
        v.SetVerticalPosition(0);
      }
      break;
    case keys::kEnd:
      if (OnlyCtrl(Shift)) {
        v.LastPage();
      } else {
        v.SetVerticalPosition(v.Vertical().Bottom());
      }
      break;
    case keys::kLeft:
      v.SetHorizontalPosition(v.Horizontal().position - v.Horizontal().line_increment);
      break;
    case keys::kRight:
      v.SetHorizontalPosition(v.Horizontal().position + v.Horizontal().line_increment);
      break;
    case keys::kUp:
      v.SetVerticalPosition(v.Vertical().position - v.Vertical().line_increment);
      break;
    case keys::kDown:
      v.SetVerticalPosition(v.Vertical().position + v.Vertical().line_increment);
      break;
    default:
      break;
  }
}

void TCF_Preview7::B_ImprimeClick() { ppViewer1.Print(printer_); }

void TCF_Preview7::B_SairClick() {
  ppViewer1.Cancel();
  view_.Close();
}

void TCF_Preview7::ZoomComboBox1Change() {
  const std::string& text = ZoomComboBox1_Text;
  static constexpr int kPercentages[] = {0, 0, 100, 10, 25, 50, 75, 100, 150};
  // The first two items select fit modes. Every other item selects the percentage at the same
  // index in kPercentages, so entries 0 and 1 there are never read. Text matching no item leaves
  // the zoom unchanged, but the focus still returns to the page box.
  for (std::size_t i = 0; i < kZoomItems.size(); ++i) {
    if (text != kZoomItems[i]) continue;
    if (i == 0) {
      ppViewer1.SetZoomSetting(report::ZoomSetting::PageWidth);
    } else if (i == 1) {
      ppViewer1.SetZoomSetting(report::ZoomSetting::WholePage);
    } else {
      ppViewer1.SetZoomPercentage(kPercentages[i]);
    }
    break;
  }
  view_.FocusPageBox();
}

void TCF_Preview7::ppViewer1PageChange() {
  NumEdit1_Value = ppViewer1.AbsolutePageNo();
  view_.StateChanged();
}

void TCF_Preview7::ppViewer1StatusChange() {
  L_Status_Caption = ppViewer1.Status();
  view_.StateChanged();
}

bool TCF_Preview7::PopupMenu1ShortCut(int Key, unsigned Shift) {
  // Returns true when the key is consumed. Esc works only with no modifier. F3 and F6 go forward
  // when plain and backward with Shift. Any other combination returns false.
  if (Key == keys::kEscape && Shift == 0) {
    Sair1Click();
  } else if (OnlyCtrl(Shift) && Key == 'P') {
    Imprime1Click();
  } else if (OnlyCtrl(Shift) && Key == 'G') {
    Irparapgina1Click();
  } else if (OnlyCtrl(Shift) && Key == 'Z') {
    Zoom1Click();
  } else if (OnlyCtrl(Shift) && Key == 'F') {
    Localizar1Click();
  } else if (OnlyCtrl(Shift) && Key == 'S') {
    SalvarPdf1Click();
  } else if (Key == keys::kF3 && (Shift == 0 || Shift == kShift)) {
    if (Shift == 0)
      LocalizarProximo1Click();
    else
      LocalizarAnterior1Click();
  } else if (Key == keys::kF6 && (Shift == 0 || Shift == kShift)) {
    if (Shift == 0)
      ProximaRegiao1Click();
    else
      RegiaoAnterior1Click();
  } else {
    return false;
  }
  return true;
}

void TCF_Preview7::ppViewer1MouseWheel(int delta, unsigned Shift) {
  const bool zoom = OnlyCtrl(Shift);
  ppViewer1.MouseWheel(delta, zoom);
  // Only Ctrl+wheel zooms. The combo box then shows the new percentage, such as "150%", and an
  // item is selected only when the text matches one from index 3 onward.
  if (!zoom || delta == 0) return;
  const std::string text = std::to_string(ppViewer1.zoom_percentage()) + "%";
  ZoomComboBox1_ItemIndex = -1;
  ZoomComboBox1_Text = text;
  for (std::size_t i = 3; i < kZoomItems.size(); ++i) {
    if (text == kZoomItems[i]) ZoomComboBox1_ItemIndex = static_cast<int>(i);
  }
  view_.StateChanged();
}

// ---- the side panel and the find bar -----------------------------------------------------------

void TCF_Preview7::B_PainelClick() {
  PainelLateral_Visible = !PainelLateral_Visible;
  view_.StateChanged();
}

void TCF_Preview7::ArvoreClick(int index) { ppViewer1.GotoOutline(index); }

// Thumbnails count pages from zero, while the viewer counts from one.
void TCF_Preview7::MiniaturaClick(int page_index) { ppViewer1.GotoPage(page_index + 1); }

void TCF_Preview7::Localizar1Click() {
  BarraLocalizar_Visible = true;
  view_.StateChanged();
  view_.FocusFindBox();
}

void TCF_Preview7::B_LocalizarProximoClick() { LocalizarPasso(true); }

void TCF_Preview7::B_LocalizarAnteriorClick() { LocalizarPasso(false); }

// A new text is searched from the start; the same text again moves to the next or previous match.
void TCF_Preview7::LocalizarPasso(bool proximo) {
  if (EdtLocalizar_Text.empty()) {
    // Empty text ends the search and clears the viewer's highlights.
    searched_.clear();
    ppViewer1.ClearFind();
  } else if (EdtLocalizar_Text != searched_) {
    searched_ = EdtLocalizar_Text;
    ppViewer1.Find(searched_);
  } else if (proximo) {
    ppViewer1.FindNext();
  } else {
    ppViewer1.FindPrevious();
  }
  ShowFindResult();
}

void TCF_Preview7::B_FecharLocalizarClick() {
  BarraLocalizar_Visible = false;
  searched_.clear();
  ppViewer1.ClearFind();
  L_Localizar_Caption.clear();
  view_.StateChanged();
  view_.FocusPageBox();
}

void TCF_Preview7::LocalizarProximo1Click() {
  // When there is nothing to search, F3 opens the find bar instead of searching.
  if (searched_.empty() && EdtLocalizar_Text.empty()) {
    Localizar1Click();
    return;
  }
  if (!BarraLocalizar_Visible) {
    BarraLocalizar_Visible = true;
    view_.StateChanged();
  }
  LocalizarPasso(true);
}

void TCF_Preview7::LocalizarAnterior1Click() {
  if (searched_.empty() && EdtLocalizar_Text.empty()) {
    Localizar1Click();
    return;
  }
  if (!BarraLocalizar_Visible) {
    BarraLocalizar_Visible = true;
    view_.StateChanged();
  }
  LocalizarPasso(false);
}

bool TCF_Preview7::ArvoreKeyDown(int index, int Key) {
  // Return and Space act as a click. The key is consumed even when no item is chosen (index < 0).
  if (Key != keys::kReturn && Key != keys::kSpace) return false;
  if (index >= 0) ArvoreClick(index);
  return true;
}

bool TCF_Preview7::MiniaturaKeyDown(int page_index, int Key) {
  if (Key != keys::kReturn && Key != keys::kSpace) return false;
  if (page_index >= 0) MiniaturaClick(page_index);
  return true;
}

PreviewRegion TCF_Preview7::NextRegion(PreviewRegion current, bool forward, bool find_bar, bool side_panel) {
  // Regions cycle in the order tool bar, find bar, side panel, page, skipping whichever are
  // hidden. Going forward from Page with the find bar hidden reaches ToolBar. Going backward from
  // ToolBar gives ((0-1)%4+4)%4 = 3, which is Page.
  static constexpr PreviewRegion kOrder[] = {PreviewRegion::ToolBar, PreviewRegion::FindBar, PreviewRegion::SidePanel,
                                      PreviewRegion::Page};
  constexpr int n = 4;
  // A region not found in the order is treated as the tool bar.
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (kOrder[i] == current) at = i;
  for (int step = 1; step <= n; ++step) {
    const PreviewRegion r = kOrder[((forward ? at + step : at - step) % n + n) % n];
    if (r == PreviewRegion::FindBar && !find_bar) continue;
    if (r == PreviewRegion::SidePanel && !side_panel) continue;
    return r;
  }
  return current;
}

void TCF_Preview7::ProximaRegiao1Click() {
  view_.FocusRegion(NextRegion(view_.FocusedRegion(), true, BarraLocalizar_Visible, PainelLateral_Visible));
}

void TCF_Preview7::RegiaoAnterior1Click() {
  view_.FocusRegion(NextRegion(view_.FocusedRegion(), false, BarraLocalizar_Visible, PainelLateral_Visible));
}

std::string TCF_Preview7::ProposedPdfName(const report::Document& doc) {
  std::string name = doc.file_name.empty() ? "R08" : doc.file_name;
  for (char& c : name) {
    // Control characters and characters not allowed in Windows file names become '-'.
    const bool forbidden = static_cast<unsigned char>(c) < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    if (forbidden) c = '-';
  }
  // Windows drops trailing dots and blanks of a name.
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  // For example, "Vendas 1/2. " becomes "Vendas 1-2.pdf". A name left empty after trimming falls
  // back to "R08.pdf".
  return (name.empty() ? std::string("R08") : name) + ".pdf";
}

void TCF_Preview7::B_SalvarPdfClick() {
  // Saving needs a saver, an idle viewer and at least one page.
  if (!saver_ || ppViewer1.Busy() || ppViewer1.PageCount() == 0) return;
  const report::Document& doc = ppViewer1.document();
  const std::string path = saver_->SavePdf(doc, ProposedPdfName(doc));
  // An empty path ends without changing the status.
  if (path.empty()) return;
  const int pages = static_cast<int>(doc.pages.size());
  L_Status_Caption = "PDF salvo em " + path + " (" + std::to_string(pages) + (pages == 1 ? " página)" : " páginas)");
  view_.StateChanged();
}

void TCF_Preview7::ShowFindResult() {
  L_Localizar_Caption = ppViewer1.FindStatus();
  view_.StateChanged();
}

}  // namespace r08::forms
