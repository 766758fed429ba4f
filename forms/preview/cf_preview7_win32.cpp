// TCF_Preview7 on real windows: the description, the view of the logic, the viewer's surface
// (the page drawn with the GDI renderer into a back buffer), the side panel and the printer.
#include "forms/preview/cf_preview7_win32.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "forms/print_form.h"
#include "platform/base/datetime.h"
#include "platform/report/engine.h"
#include "platform/report/gdi/gdi_renderer.h"
#include "platform/win32/application.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/failure_log.h"
#include "platform/win32/handles.h"

namespace r08::forms {

using namespace ui;

namespace {

constexpr wchar_t kPageClass[] = L"R08PreviewPage";
constexpr wchar_t kSideClass[] = L"R08PreviewSide";
// The property that leads the page's and the side panel's windows (classes of ours) back to the
// preview; the frame and the lists lead back through their subclass's reference data.
constexpr wchar_t kOwnerProp[] = L"R08.PreviewWindow";
constexpr UINT_PTR kOwnSubclass = 1;
constexpr UINT kStartLayout = WM_APP + 0x60;  // the page box got the focus: start the layout
constexpr int kOutlineId = 0x7001;
constexpr int kThumbnailsId = 0x7002;
constexpr int kThumbnailGap = 8;
// The side panel's lists in the Tab round (they are the window's own, not the description's).
constexpr const char* kOutlineStop = "Arvore";
constexpr const char* kThumbnailsStop = "Miniaturas";
// The find marks: the current match's frame, the others', and the dark ring around both.
constexpr COLORREF kCurrentMatch = RGB(255, 128, 0);
constexpr COLORREF kOtherMatch = RGB(255, 220, 0);
constexpr COLORREF kMatchRing = RGB(0, 0, 0);
// The frame round the page or the thumbnail that holds the focus or is selected.
constexpr COLORREF kFocusFrame = RGB(0, 0, 128);

}  // namespace

// ---- the printer -------------------------------------------------------------------------------

bool GdiDocumentPrinter::Print(const report::Document& doc, const std::function<void(int, int)>& progress) {
  // A choice starts as every page of the document (the dialog is given the page count), so
  // accepting without changes prints from the first page to the last.
  const int pages = static_cast<int>(doc.pages.size());
  win32::PrintChoice choice;
  choice.to_page = pages;
  win32::CreatedDc printer;
  // With the `dialog` hook set, it replaces the system print dialog and no printer DC is created,
  // so the `device` hook must then supply the target or the call throws below.
  if (dialog) {
    if (!dialog(owner_, pages, &choice)) return false;
  } else {
    printer = win32::ShowPrintDialogForPages(owner_, pages, &choice);
    if (!printer) return false;
  }
  // The `device` hook takes precedence over the chosen printer; a null result from it falls back
  // to the printer DC when there is one.
  if (report::PageDevice* target = device ? device(doc) : nullptr) {
    report::PrintPages(*target, doc, choice.from_page, choice.to_page, progress);
  } else if (printer) {
    report::PrinterDevice on_printer(printer.get());
    report::PrintPages(on_printer, doc, choice.from_page, choice.to_page, progress);
  } else {
    throw std::runtime_error("No printer was chosen");
  }
  return true;
}

// ---- the form: the description's handlers, run by the logic -------------------------------------

class PreviewWindow::Form : public ui::Form {
 public:
  // The preview must exist before this form is built: the bindings below take the addresses of its
  // fields through owner_.preview().
  explicit Form(PreviewWindow& owner) : ui::Form(PreviewDescription()), owner_(owner) {
    // The page box, the zoom list, the find box and the two labels are fields of the window:
    // every handler runs with the window's state read first and shown after.
    TCF_Preview7& preview = owner_.preview();
    BindField("NumEdit1", &preview.NumEdit1_Value);
    BindField("ZoomComboBox1", &preview.ZoomComboBox1_ItemIndex);
    BindField("EdtLocalizar", &preview.EdtLocalizar_Text);
    BindField("L_Status", &preview.L_Status_Caption);
    BindField("L_Localizar", &preview.L_Localizar_Caption);
    BindField("PainelLateral.Visible", &preview.PainelLateral_Visible);
    BindField("BarraLocalizar.Visible", &preview.BarraLocalizar_Visible);
    // Wraps a logic method as a published handler run with state, so each handler in the list
    // below sees the controls' current values and its changes are shown afterwards.
    auto on = [this](const char* name, std::function<void(TCF_Preview7&)> fn) {
      PublishWithState(name, [this, fn](const Sender&, EventArgs&) { fn(owner_.preview()); });
    };
    on("FormShow", [](TCF_Preview7& p) { p.FormShow(); });
    // Published without state: it only posts kStartLayout to the page window. Once Executed is
    // set, entering the box again posts nothing, so the layout starts once per showing.
    Publish("NumEdit1Enter", [this](const Sender&, EventArgs&) {
      // Not inside the showing nor the focus change: the layout runs from a message of its own.
      if (!owner_.preview().Executed) PostMessageW(owner_.page_, kStartLayout, 0, 0);
    });
    on("NumEdit1Exit", [](TCF_Preview7& p) { p.NumEdit1Exit(); });
    // The event's three modifier flags are folded into the ShiftState bits; Shift plus Ctrl, for
    // example, gives kShift | kCtrl, which is 5.
    PublishWithState("NumEdit1KeyDown", [this](const Sender&, EventArgs& args) {
      TCF_Preview7& p = owner_.preview();
      p.NumEdit1KeyDown(static_cast<int>(args.key),
                        (args.shift ? kShift : 0u) | (args.alt ? kAlt : 0u) | (args.ctrl ? kCtrl : 0u));
    });
    on("SpeedButton3Click", [](TCF_Preview7& p) { p.SpeedButton3Click(); });
    on("SpeedButton4Click", [](TCF_Preview7& p) { p.SpeedButton4Click(); });
    on("SpeedButton5Click", [](TCF_Preview7& p) { p.SpeedButton5Click(); });
    on("SpeedButton6Click", [](TCF_Preview7& p) { p.SpeedButton6Click(); });
    on("B_ImprimeClick", [](TCF_Preview7& p) { p.B_ImprimeClick(); });
    on("B_SairClick", [](TCF_Preview7& p) { p.B_SairClick(); });
    on("ZoomComboBox1Change", [](TCF_Preview7& p) {
      // A drop-down list: its text is its chosen item's.
      const int chosen = p.ZoomComboBox1_ItemIndex;
      // An index of -1 (nothing chosen) or one past the list gives empty text, so
      // ZoomComboBox1Change never reads outside kZoomItems.
      const bool listed = chosen >= 0 && chosen < static_cast<int>(TCF_Preview7::kZoomItems.size());
      p.ZoomComboBox1_Text = listed ? TCF_Preview7::kZoomItems[static_cast<std::size_t>(chosen)] : "";
      p.ZoomComboBox1Change();
    });
    on("Imprime1Click", [](TCF_Preview7& p) { p.Imprime1Click(); });
    on("Irparapgina1Click", [](TCF_Preview7& p) { p.Irparapgina1Click(); });
    on("Zoom1Click", [](TCF_Preview7& p) { p.Zoom1Click(); });
    on("Sair1Click", [](TCF_Preview7& p) { p.Sair1Click(); });
    on("Localizar1Click", [](TCF_Preview7& p) { p.Localizar1Click(); });
    on("B_PainelClick", [](TCF_Preview7& p) { p.B_PainelClick(); });
    on("B_LocalizarProximoClick", [](TCF_Preview7& p) { p.B_LocalizarProximoClick(); });
    on("B_LocalizarAnteriorClick", [](TCF_Preview7& p) { p.B_LocalizarAnteriorClick(); });
    on("B_FecharLocalizarClick", [](TCF_Preview7& p) { p.B_FecharLocalizarClick(); });
    on("LocalizarProximo1Click", [](TCF_Preview7& p) { p.LocalizarProximo1Click(); });
    on("LocalizarAnterior1Click", [](TCF_Preview7& p) { p.LocalizarAnterior1Click(); });
    on("ProximaRegiao1Click", [](TCF_Preview7& p) { p.ProximaRegiao1Click(); });
    on("RegiaoAnterior1Click", [](TCF_Preview7& p) { p.RegiaoAnterior1Click(); });
    on("B_SalvarPdfClick", [](TCF_Preview7& p) { p.B_SalvarPdfClick(); });
    on("SalvarPdf1Click", [](TCF_Preview7& p) { p.SalvarPdf1Click(); });
    // Enter searches forwards, Shift+Enter backwards and Escape closes the find bar; the key is
    // set to 0 once one of them is handled, and any other key is left as it was.
    PublishWithState("EdtLocalizarKeyDown", [this](const Sender&, EventArgs& args) {
      TCF_Preview7& p = owner_.preview();
      if (args.key == VK_RETURN) {
        if (args.shift)
          p.B_LocalizarAnteriorClick();
        else
          p.B_LocalizarProximoClick();
        args.key = 0;
      } else if (args.key == VK_ESCAPE) {
        p.B_FecharLocalizarClick();
        args.key = 0;
      }
    });
  }

  // Tab and Shift+Tab: with the side panel shown, its outline and thumbnails come after the
  // window's own stops.
  void SelectNext(bool forward) override {
    // Without the side panel, or when a list is missing, the form's own Tab order applies
    // unchanged.
    PreviewWindow& o = owner_;
    if (!o.preview().PainelLateral_Visible || !o.outline_ || !o.thumbnails_) {
      ui::Form::SelectNext(forward);
      return;
    }
    // The two list names are appended after the description's stops, so Tab from the last of the
    // window's own controls reaches the outline, then the thumbnails, and from there goes round to
    // the first stop.
    std::vector<std::string> sequence = ui::TabSequence(description());
    sequence.push_back(kOutlineStop);
    sequence.push_back(kThumbnailsStop);
    // The focus is mapped to a name in that sequence: one of the two list names, or the control's
    // name in the description.
    const HWND focus = GetFocus();
    std::string current = focus == o.outline_      ? kOutlineStop
                          : focus == o.thumbnails_ ? kThumbnailsStop
                                                   : o.window().NameOf(focus);
    // A stop is skipped unless it can take the focus: the lists only while visible, the others as
    // the view decides. An empty result moves nothing.
    const std::string next = ui::NextTabStop(sequence, current, forward, [&](const std::string& name) {
      if (name == kOutlineStop) return IsWindowVisible(o.outline_) != FALSE;
      if (name == kThumbnailsStop) return IsWindowVisible(o.thumbnails_) != FALSE;
      return View().CanFocus(name);
    });
    if (next == kOutlineStop)
      o.FocusOwn(o.outline_);
    else if (next == kThumbnailsStop)
      o.FocusOwn(o.thumbnails_);
    else if (!next.empty())
      View().SetActiveControl(next);
  }

 private:
  PreviewWindow& owner_;
};

// ---- the window --------------------------------------------------------------------------------

namespace {

void RegisterPreviewClasses(HINSTANCE instance) {
  // Registration runs once per process; a class already registered is accepted, so the error is
  // raised only for other failures.
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.hInstance = instance;
  // The page class is registered without a background brush: the page answers WM_ERASEBKGND itself
  // and paints every pixel from the back buffer.
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpfnWndProc = PreviewWindow::PageProc;
  wc.lpszClassName = kPageClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the viewer's class: " + win32::LastErrorText("RegisterClassExW"));
  // The same WNDCLASSEXW is reused for the side panel, which adds the button-face background
  // behind its two lists.
  wc.lpfnWndProc = PreviewWindow::SideProc;
  wc.lpszClassName = kSideClass;
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the side panel's class: " + win32::LastErrorText("RegisterClassExW"));
  done = true;
}

// Null before SetPropW in Build and after Detach removes the property; PageProc and SideProc then
// leave the message to DefWindowProcW.
PreviewWindow* OwnerOf(HWND hwnd) { return static_cast<PreviewWindow*>(GetPropW(hwnd, kOwnerProp)); }

}  // namespace

PreviewWindow::PreviewWindow(win32::Application& app, report::DocumentPrinter* printer) : app_(app) {
  // Without a printer from the caller, the window's own GDI printer is used; it is a member, so it
  // lives as long as the preview that refers to it.
  preview_ =
      std::make_unique<TCF_Preview7>(*this, printer ? *printer : static_cast<report::DocumentPrinter&>(gdi_printer_));
  window_ = &app_.CreateForm(std::make_unique<Form>(*this));
  try {
    // A failure while building leaves the frame's subclass and the window properties pointing
    // here, so Detach clears them and frees the form before the exception leaves the constructor.
    Build();
  } catch (...) {
    Detach();  // nothing of the window leads back here any more
    throw;
  }
}

void PreviewWindow::Build() {
  RegisterPreviewClasses(app_.instance());
  HWND frame = window_->hwnd();
  gdi_printer_.set_owner(frame);
  pdf_saver_.set_owner(frame);
  preview_->SetSaver(&pdf_saver_);
  // The frame's messages reach FrameMessage through the subclass's reference data, which holds
  // this object.
  win32::SetSubclass(frame, &FrameProc, kOwnSubclass, reinterpret_cast<DWORD_PTR>(this));
  win32::CommonControlsScope context;
  // The page window lives inside the description's ppViewer1 control, and the side window inside
  // PainelLateral; Relayout sizes both to fill their hosts.
  page_ = CreateWindowExW(0, kPageClass, nullptr, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_CLIPSIBLINGS, 0,
                          0, 10, 10, window_->Control("ppViewer1"), nullptr, app_.instance(), nullptr);
  side_ = CreateWindowExW(0, kSideClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10,
                          window_->Control("PainelLateral"), nullptr, app_.instance(), nullptr);
  if (!page_ || !side_)
    throw std::runtime_error("Cannot create the viewer: " + win32::LastErrorText("CreateWindowExW"));
  // Only after these properties are set do PageProc and SideProc forward messages to this object;
  // messages sent while the windows are being created go to DefWindowProcW.
  SetPropW(page_, kOwnerProp, this);
  SetPropW(side_, kOwnerProp, this);
  // The window's font (MS Sans Serif), as its plain labels have it.
  HFONT font = window_->FontFor(window_->form().description().font);
  outline_ = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT, 0, 0, 10, 10,
      side_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOutlineId)), app_.instance(), nullptr);
  // An owner-drawn fixed list: each item is one page, drawn by DrawThumbnail, and the height of
  // every item is set in SideMessage's WM_SIZE.
  thumbnails_ = CreateWindowExW(
      WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWFIXED, 0, 0,
      10, 10, side_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kThumbnailsId)), app_.instance(), nullptr);
  // Only the outline shows text, so only it gets the window's font; the thumbnails draw pages and
  // no text.
  SendMessageW(outline_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The lists' keys: Enter or Space goes to the entry's page; the arrows only move the selection.
  for (HWND list : {outline_, thumbnails_}) {
    // Each list is checked before it is subclassed; the subclass, like the frame's, reaches this
    // object through its reference data.
    if (!list) throw std::runtime_error("Cannot create the side panel: " + win32::LastErrorText("CreateWindowExW"));
    win32::SetSubclass(list, &ListProc, kOwnSubclass, reinterpret_cast<DWORD_PTR>(this));
  }
  // The page box takes no more than it shows: the font's own margins (4 pixels a side for its
  // bold face) would leave room for two digits in its 34 pixels; one pixel a side fits three.
  SendMessageW(window_->Control("NumEdit1"), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(1, 1));
  // The viewer gets the window's DPI before the first layout, so its page and scroll sizes match
  // the scaled controls.
  preview_->ppViewer1.SetDpi(window_->dpi());
  Relayout();
}

PreviewWindow::~PreviewWindow() { Detach(); }

void PreviewWindow::Detach() noexcept {
  // Safe to call more than once: window_ is cleared at the end, and each handle is checked with
  // IsWindow before its subclass or property is removed.
  HWND frame = window_ ? window_->hwnd() : nullptr;
  if (frame && IsWindow(frame)) win32::RemoveSubclass(frame, &FrameProc, kOwnSubclass);
  for (HWND list : {outline_, thumbnails_})
    if (list && IsWindow(list)) win32::RemoveSubclass(list, &ListProc, kOwnSubclass);
  for (HWND h : {page_, side_})
    if (h && IsWindow(h)) RemovePropW(h, kOwnerProp);
  if (window_) app_.Free(*window_);
  window_ = nullptr;
}

HBITMAP PreviewWindow::BackBuffer::For(HDC dc, int w, int h) {
  // The bitmap is kept while the client size stays the same and is made again only when it
  // changes, so repeated paints reuse one buffer.
  if (bitmap && width == w && height == h) return bitmap.get();
  bitmap.reset(CreateCompatibleBitmap(dc, w, h));
  width = w;
  height = h;
  return bitmap.get();
}

int PreviewWindow::Scaled(int pixels) const { return ui::Scale(pixels, window_->dpi()); }

void PreviewWindow::ShowModal() {
  // Painting is counted per showing, starting again from zero.
  paints_ = 0;
  app_.ShowModal(*window_);
}

void PreviewWindow::Close() {
  preview_->FormClose();
  window_->Close();
}

void PreviewWindow::ProcessMessages() {
  // Messages handled during the layout go through the form's HandleMessagesInRun, so the handlers
  // they reach run inside the logic's current run.
  window_->form().HandleMessagesInRun([this] { app_.ProcessMessages(); });
}

void PreviewWindow::FocusPageBox() { SetFocus(window_->Control("NumEdit1")); }
void PreviewWindow::FocusZoomList() { SetFocus(window_->Control("ZoomComboBox1")); }
void PreviewWindow::FocusFindBox() {
  HWND box = window_->Control("EdtLocalizar");
  SetFocus(box);
  // The whole text is selected, so the next search can be typed straight over the last one.
  SendMessageW(box, EM_SETSEL, 0, -1);
}

PreviewRegion PreviewWindow::FocusedRegion() {
  const HWND focus = GetFocus();
  // The checks go from the most specific part to the least: the side panel's lists, then the page,
  // then anything inside the find bar; any other focus, or none, counts as the tool bar.
  if (focus && (focus == outline_ || focus == thumbnails_)) return PreviewRegion::SidePanel;
  if (focus && focus == page_) return PreviewRegion::Page;
  const HWND find = window_->Control("BarraLocalizar");
  if (focus && find && IsChild(find, focus)) return PreviewRegion::FindBar;
  return PreviewRegion::ToolBar;
}

void PreviewWindow::FocusRegion(PreviewRegion region) {
  switch (region) {
    case PreviewRegion::ToolBar:
      window_->SetActiveControl("NumEdit1");
      break;
    case PreviewRegion::FindBar:
      FocusFindBox();
      break;
    case PreviewRegion::SidePanel:
      FocusOwn(outline_);
      break;
    case PreviewRegion::Page:
      FocusOwn(page_);
      break;
  }
}

void PreviewWindow::FocusOwn(HWND part) {
  // The window itself takes the focus first, so the control that had it sees it leave.
  if (!window_->ActiveControl().empty()) window_->SetActiveControl("");
  SetFocus(part);
}

void PreviewWindow::RunLogic(const std::function<void()>& call) {
  // Every message that reaches the logic from the window's own parts goes through here, so it
  // reads and shows the state just as the published handlers do, under the application's guard.
  app_.Guard([&] { window_->form().RunWithState(call); });
}

void PreviewWindow::StateChanged() {
  window_->form().View().ShowFields();
  ShowOwnParts();
}

void PreviewWindow::ShowOwnParts() {
  const TCF_Preview7& p = *preview_;
  // The fields showed the panels or hid them: the parts around them are laid out again.
  if (p.PainelLateral_Visible != side_shown_ || p.BarraLocalizar_Visible != find_shown_) {
    side_shown_ = p.PainelLateral_Visible;
    find_shown_ = p.BarraLocalizar_Visible;
    Relayout();
    if (side_shown_) SyncSidePanel();
  }
  if (const int page = p.ppViewer1.AbsolutePageNo(); page != page_shown_) {
    page_shown_ = page;
    // The page box shows the new page's number ready to be typed over, as after going to it.
    HWND box = window_->Control("NumEdit1");
    if (box && GetFocus() == box) SendMessageW(box, EM_SETSEL, 0, -1);
    // The thumbnails' selection is 0-based: page 3 selects item 2. A page number of 0 gives -1,
    // which clears the selection.
    if (thumbnails_) SendMessageW(thumbnails_, LB_SETCURSEL, static_cast<WPARAM>(page - 1), 0);
  }
  if (p.L_Status_Caption != status_shown_) {
    status_shown_ = p.L_Status_Caption;
    // Painted now: the layout and the printing run without handling messages in between.
    UpdateWindow(window_->Control("L_Status"));
  }
}

void PreviewWindow::ViewerChanged() {
  UpdateScrollBars();
  // FALSE: the background is not erased, since PaintPage fills the whole client area from its back
  // buffer.
  InvalidateRect(page_, nullptr, FALSE);
  if (preview_->PainelLateral_Visible) SyncSidePanel();
}

void PreviewWindow::PagesAdded() {
  // The page shown is as it was: it is not drawn again for every page that arrives.
  if (preview_->PainelLateral_Visible) SyncSidePanel(false);
}

void PreviewWindow::Relayout() {
  HWND frame = window_->hwnd();
  RECT rc;
  GetClientRect(frame, &rc);
  const bool side = preview_->PainelLateral_Visible, find = preview_->BarraLocalizar_Visible;
  // The parts are stacked from the top: the tool bar, then the find bar when it is shown, then the
  // side panel and the viewer side by side, with the status panel at the bottom.
  int top = Scaled(55);
  MoveWindow(window_->Control("ToolBar1"), 0, 0, rc.right, top, TRUE);
  if (find) {
    MoveWindow(window_->Control("BarraLocalizar"), 0, top, rc.right, Scaled(28), TRUE);
    top += Scaled(28);
  }
  // The status panel takes the last Scaled(15) pixels, but it never starts above the bars, so a
  // window too short for both leaves the viewer with a height of zero instead of a negative one.
  const int bottom = std::max(top, static_cast<int>(rc.bottom) - Scaled(15));
  MoveWindow(window_->Control("Panel1"), 0, bottom, rc.right, rc.bottom - bottom, TRUE);
  // L_Status is placed in Panel1's coordinates, with Scaled(4) pixels of margin on each side.
  MoveWindow(window_->Control("L_Status"), Scaled(4), Scaled(1), std::max(0, static_cast<int>(rc.right) - Scaled(8)),
             Scaled(13), TRUE);
  int left = 0;
  if (side) {
    // With the side panel shown, it takes Scaled(180) pixels on the left and the viewer starts
    // there; hidden, the viewer starts at 0, and PainelLateral is left where it was.
    left = Scaled(180);
    MoveWindow(window_->Control("PainelLateral"), 0, top, left, bottom - top, TRUE);
    MoveWindow(side_, 0, 0, left, bottom - top, TRUE);
  }
  MoveWindow(window_->Control("ppViewer1"), left, top, std::max(0, static_cast<int>(rc.right) - left), bottom - top,
             TRUE);
  MoveWindow(page_, 0, 0, std::max(0, static_cast<int>(rc.right) - left), bottom - top, TRUE);
}

void PreviewWindow::UpdateScrollBars() {
  // SetScrollInfo may show or hide a bar, which resizes the page window and sends it WM_SIZE; the
  // flag makes that nested WM_SIZE skip its own update instead of running this again.
  if (in_scroll_update_) return;
  in_scroll_update_ = true;
  const report::Viewer& v = preview_->ppViewer1;
  auto set = [&](int bar, const report::ScrollBar& s) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // Windows scroll bars run from nMin to nMax inclusive with a thumb of nPage, so a range of
    // 1000 with 300 visible gives nMax 999, nPage 300 and positions 0 to 700.
    si.nMax = std::max(0, s.range - 1);
    si.nPage = static_cast<UINT>(std::max(0, s.visible));
    si.nPos = s.position;
    SetScrollInfo(page_, bar, &si, TRUE);
  };
  set(SB_VERT, v.Vertical());
  set(SB_HORZ, v.Horizontal());
  in_scroll_update_ = false;
}

void PreviewWindow::PaintPage(HDC target, const RECT& client) {
  const int w = client.right, h = client.bottom;
  if (w <= 0 || h <= 0) return;
  // Everything goes to a back buffer first, then to the screen in one copy: no flicker, and no
  // stale pixels as the page scrolls.
  const win32::CreatedDc back(CreateCompatibleDC(target));
  // The bitmap is selected for this paint only; the Selection puts the DC's previous bitmap back
  // before the DC is deleted, while the bitmap stays in back_buffer_ for the next paint.
  const win32::Selection selected(back.get(), back_buffer_.For(target, w, h));
  HDC dc = back.get();
  // The area around the page gets the shadow colour; without a current page, that is all the page
  // window shows.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNSHADOW));
  const report::Viewer& v = preview_->ppViewer1;
  if (const report::Page* page = v.CurrentPage()) {
    const report::PixelRect r = v.PageRect();
    RECT paper{r.left, r.top, r.left + r.width, r.top + r.height};
    FillRect(dc, &paper, GetSysColorBrush(COLOR_WINDOW));
    // The scale passed is the page's width in pixels over the document's page width, and the
    // page's top-left corner is the offset, so the page is drawn at the size and position that
    // PageRect gives.
    report::DrawPage(dc, *page, r.width / v.document().page_width, r.left, r.top);
    DrawMatches(dc);
  }
  if (GetFocus() == page_) {
    // The page holds the focus (F6): a frame around it says so.
    const win32::Brush brush(CreateSolidBrush(kFocusFrame));
    RECT frame = client;
    // Scaled(2) one-pixel rings are drawn, each one pixel further inside, giving a frame that many
    // pixels thick at the window's edge.
    for (int i = 0; i < Scaled(2); ++i) {
      FrameRect(dc, &frame, brush.get());
      InflateRect(&frame, -1, -1);
    }
  }
  BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  ++paints_;
  // The hook runs after the copy to the screen, so whatever it observes has already been painted.
  if (OnPagePainted) OnPagePainted();
}

void PreviewWindow::DrawMatches(HDC dc) {
  const report::Viewer& v = preview_->ppViewer1;
  const report::FindMatch* current =
      v.CurrentMatch() >= 0 ? &v.Matches()[static_cast<std::size_t>(v.CurrentMatch())] : nullptr;
  const int ring = std::max(1, Scaled(1));
  const win32::Brush current_brush(CreateSolidBrush(kCurrentMatch));
  const win32::Brush other_brush(CreateSolidBrush(kOtherMatch));
  const win32::Brush ring_brush(CreateSolidBrush(kMatchRing));
  auto frame = [&](RECT r, const win32::Brush& brush, int width) {
    for (int i = 0; i < width; ++i) {
      FrameRect(dc, &r, brush.get());
      InflateRect(&r, -1, -1);
    }
  };
  // Only the matches on the page shown are drawn; AbsolutePageNo is 1-based and the viewer's pages
  // here are 0-based.
  for (const report::FindMatch& m : v.MatchesOnPage(v.AbsolutePageNo() - 1)) {
    const report::PixelRect b = v.MillimetresToClient(m.x, m.y, m.width, m.height);
    RECT box{b.left - 1, b.top - 1, b.left + b.width + 1, b.top + b.height + 1};
    // Inverted, the text shows light on a dark background and dark on a light one; the coloured
    // frame stands out on dark, its black ring on light.
    InvertRect(dc, &box);
    // The current match is recognised by page and position, not by its index, since only this
    // page's matches are listed here.
    const bool is_current = current && current->page == m.page && current->x == m.x && current->y == m.y;
    RECT coloured = box;
    // With ring 1, the box is inverted one pixel beyond the match, a 2-pixel coloured band is
    // drawn just outside it (inflated by 2, framed 2 pixels inwards), and a 1-pixel black ring
    // outside that (inflated by 3, framed 1 pixel).
    InflateRect(&coloured, 2 * ring, 2 * ring);
    frame(coloured, is_current ? current_brush : other_brush, 2 * ring);
    RECT outer = box;
    InflateRect(&outer, 3 * ring, 3 * ring);
    frame(outer, ring_brush, ring);
  }
}

void PreviewWindow::SyncSidePanel(bool redraw) {
  const report::Viewer& v = preview_->ppViewer1;
  const std::vector<report::OutlineTarget> outline = v.Outline();
  // The outline list is rebuilt only when its number of entries changes; pages that arrive without
  // new entries leave it, and its scroll position, as they were.
  if (static_cast<int>(outline.size()) != outline_count_) {
    SendMessageW(outline_, LB_RESETCONTENT, 0, 0);
    // A name wider than the panel scrolls sideways instead of being cut.
    const win32::WindowDc dc(outline_);
    const win32::Selection font(dc.get(), reinterpret_cast<HFONT>(SendMessageW(outline_, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const report::OutlineTarget& t : outline) {
      // Each line is the title and its page, such as "Total  (p. 3)"; its width in the list's font
      // sets the horizontal extent below.
      const std::wstring line = win32::Wide(t.title + "  (p. " + std::to_string(t.page) + ")");
      SendMessageW(outline_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
      SIZE size{};
      if (GetTextExtentPoint32W(dc.get(), line.c_str(), static_cast<int>(line.size()), &size))
        widest = std::max<int>(widest, size.cx);
    }
    // Six pixels beyond the widest line keep its end clear of the list's edge when scrolled
    // sideways.
    SendMessageW(outline_, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest + 6), 0);
    outline_count_ = static_cast<int>(outline.size());
  }
  // The outline marks the entry whose pages hold the page shown (without a selection event).
  int entry = -1;
  // The last entry starting at or before the page shown is chosen: with entries on pages 1, 4 and
  // 9 and page 6 shown, the loop ends at entry 1. Before the first entry's page, entry stays -1
  // and the selection is cleared.
  for (std::size_t i = 0; i < outline.size(); ++i)
    if (outline[i].page <= v.AbsolutePageNo()) entry = static_cast<int>(i);
  // The selection is set only when it differs, and LB_SETCURSEL sends no LBN_SELCHANGE, so this
  // never takes the user to a page.
  if (SendMessageW(outline_, LB_GETCURSEL, 0, 0) != entry)
    SendMessageW(outline_, LB_SETCURSEL, static_cast<WPARAM>(entry), 0);
  const int count = v.PageCount();
  // While the layout adds pages, only the missing items are appended; each item's data is its
  // 0-based page index, which an owner-drawn list without strings keeps as the item's value.
  while (thumbnail_count_ < count) {
    SendMessageW(thumbnails_, LB_ADDSTRING, 0, static_cast<LPARAM>(thumbnail_count_));
    ++thumbnail_count_;
  }
  // Fewer pages than items, as with a new document, makes the list start again from an empty one.
  if (count < thumbnail_count_) {
    SendMessageW(thumbnails_, LB_RESETCONTENT, 0, 0);
    thumbnail_count_ = 0;
    for (; thumbnail_count_ < count; ++thumbnail_count_)
      SendMessageW(thumbnails_, LB_ADDSTRING, 0, static_cast<LPARAM>(thumbnail_count_));
  }
  SendMessageW(thumbnails_, LB_SETCURSEL, static_cast<WPARAM>(v.AbsolutePageNo() - 1), 0);
  if (redraw) InvalidateRect(thumbnails_, nullptr, FALSE);
}

void PreviewWindow::DrawThumbnail(const DRAWITEMSTRUCT& item) {
  const report::Viewer& v = preview_->ppViewer1;
  HDC dc = item.hDC;
  RECT r = item.rcItem;
  // The whole item is filled first, so a stale item outside the document's pages is left blank.
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  const int index = static_cast<int>(item.itemID);
  // An empty list can still ask for its focus rectangle to be drawn with an itemID of -1; this
  // check covers that and any index past the pages.
  if (index < 0 || index >= v.PageCount()) return;
  // The thumbnail's width is the item's width less a gap on each side; its height follows from the
  // page's proportions in ThumbnailSize.
  const int width = (r.right - r.left) - 2 * Scaled(kThumbnailGap);
  const report::PixelRect size = v.ThumbnailSize(width);
  // The paper sits one gap from the left and half a gap from the top; the item height set in
  // SideMessage adds one gap in all, so half a gap is left below.
  RECT paper{r.left + Scaled(kThumbnailGap), r.top + Scaled(kThumbnailGap) / 2,
             r.left + Scaled(kThumbnailGap) + size.width, r.top + Scaled(kThumbnailGap) / 2 + size.height};
  // The list's selection is the page shown, or, while the arrows move it, the thumbnail that
  // Enter or Space would show: it is the one framed.
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  // The selection mark is filled three pixels larger than the paper before the paper is drawn over
  // it, so a 3-pixel frame is left around the thumbnail.
  if (selected) {
    RECT mark = paper;
    InflateRect(&mark, 3, 3);
    const win32::Brush brush(CreateSolidBrush(kFocusFrame));
    FillRect(dc, &mark, brush.get());
  }
  FillRect(dc, &paper, GetSysColorBrush(COLOR_WINDOW));
  const int saved = SaveDC(dc);
  // Clipped to the paper, so a page drawn a little larger than its thumbnail cannot spill into the
  // neighbouring items.
  IntersectClipRect(dc, paper.left, paper.top, paper.right, paper.bottom);
  report::DrawPage(dc, v.document().pages[static_cast<std::size_t>(index)], size.width / v.document().page_width,
                   paper.left, paper.top);
  RestoreDC(dc, saved);
  if (selected && (item.itemState & ODS_FOCUS)) {
    // The list holds the focus: a dotted frame round the selected thumbnail says so.
    RECT focus = r;
    InflateRect(&focus, -1, -1);
    DrawFocusRect(dc, &focus);
  }
  ++thumbnails_drawn_;
}

// ---- window procedures -------------------------------------------------------------------------

LRESULT CALLBACK PreviewWindow::FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                          DWORD_PTR data) noexcept {
  // On WM_NCDESTROY the subclass removes itself before the window is gone, so this object is not
  // reached after the frame is destroyed.
  if (msg == WM_NCDESTROY) {
    win32::RemoveSubclass(hwnd, &FrameProc, kOwnSubclass);
    return win32::CallNextProcedure(hwnd, msg, wp, lp);
  }
  try {
    // These procedures are noexcept callbacks: an exception from the handlers is logged and the
    // message returns 0 instead of leaving through Windows.
    return reinterpret_cast<PreviewWindow*>(data)->FrameMessage(hwnd, msg, wp, lp);
  } catch (...) {
    win32::LogCaughtException("The preview's frame");
    return 0;
  }
}

LRESULT PreviewWindow::FrameMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE: {
      // The frame's own procedure handles the size first, then the parts are placed again; page_
      // is null until Build creates it, so sizes sent during construction are only passed on.
      const LRESULT r = win32::CallNextProcedure(hwnd, msg, wp, lp);
      if (page_) Relayout();
      return r;
    }
    case WM_CLOSE:
      RunLogic([&] { preview_->FormClose(); });
      break;
    case WM_MOUSEWHEEL:
      // The wheel goes to the focused control (the page box): it scrolls the page.
      if (page_) return SendMessageW(page_, msg, wp, lp);
      break;
    default:
      break;
  }
  return win32::CallNextProcedure(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PreviewWindow::PageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  PreviewWindow* self = OwnerOf(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    return self->PageMessage(hwnd, msg, wp, lp);
  } catch (...) {
    win32::LogCaughtException("The preview's page");
    return 0;
  }
}

LRESULT PreviewWindow::PageMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  report::Viewer& v = preview_->ppViewer1;
  switch (msg) {
    // Posted by the NumEdit1Enter handler, so the layout starts after the showing and the focus
    // change have finished, in a logic run of its own.
    case kStartLayout:
      RunLogic([&] { preview_->NumEdit1Enter(); });
      return 0;
    case WM_ERASEBKGND:
      // Nonzero tells Windows the background is erased; leaving it unerased avoids a flash before
      // PaintPage copies the full back buffer.
      return 1;
    case WM_PAINT: {
      const win32::PaintScope paint(hwnd);
      RECT client;
      GetClientRect(hwnd, &client);
      PaintPage(paint.dc(), client);
      return 0;
    }
    case WM_SIZE:
      // A resize caused by UpdateScrollBars itself is ignored here, so the viewer's client size is
      // not changed while its scroll bars are being set.
      if (!in_scroll_update_) {
        v.SetClientSize(LOWORD(lp), HIWORD(lp));
        UpdateScrollBars();
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const bool vertical = msg == WM_VSCROLL;
      const report::ScrollBar s = vertical ? v.Vertical() : v.Horizontal();
      int pos = s.position;
      switch (LOWORD(wp)) {
        case SB_LINEUP:
          // Arrows move by the bar's line increment, page clicks by its visible span, and Home and
          // End go to 0 and the bar's Bottom.
          pos -= s.line_increment;
          break;
        case SB_LINEDOWN:
          pos += s.line_increment;
          break;
        case SB_PAGEUP:
          pos -= s.visible;
          break;
        case SB_PAGEDOWN:
          pos += s.visible;
          break;
        case SB_TOP:
          pos = 0;
          break;
        case SB_BOTTOM:
          pos = s.Bottom();
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si{};
          si.cbSize = sizeof si;
          si.fMask = SIF_TRACKPOS;
          // The track position is read with GetScrollInfo because the HIWORD of wParam holds only
          // 16 bits of the position.
          GetScrollInfo(hwnd, vertical ? SB_VERT : SB_HORZ, &si);
          pos = si.nTrackPos;
          break;
        }
        default:
          // Other codes, such as the end of a scroll, leave the position as it was.
          return 0;
      }
      RunLogic([&] {
        if (vertical)
          v.SetVerticalPosition(pos);
        else
          v.SetHorizontalPosition(pos);
      });
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // PaintPage draws the focus frame only when the page has the focus, so both changes repaint
      // it.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      // With the focus on the page (F6), its keys scroll and turn it as the page box's do.
      switch (wp) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_HOME:
        case VK_END:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
          // GetKeyState's value is negative while a key is held down; the modifiers are taken from
          // it because WM_KEYDOWN does not carry them.
          const unsigned shift = (GetKeyState(VK_CONTROL) < 0 ? kCtrl : 0u) |
                                 (GetKeyState(VK_SHIFT) < 0 ? kShift : 0u) | (GetKeyState(VK_MENU) < 0 ? kAlt : 0u);
          RunLogic([&] { preview_->NumEdit1KeyDown(static_cast<int>(wp), shift); });
          return 0;
        }
        default:
          break;
      }
      break;
    case WM_MOUSEWHEEL: {
      // Ctrl and Shift come from the wheel message itself; Alt is not in it, so it is read from
      // GetKeyState.
      const int keys = GET_KEYSTATE_WPARAM(wp);
      const unsigned shift = ((keys & MK_CONTROL) ? kCtrl : 0u) | ((keys & MK_SHIFT) ? kShift : 0u) |
                             (GetKeyState(VK_MENU) < 0 ? kAlt : 0u);
      RunLogic([&] { preview_->ppViewer1MouseWheel(GET_WHEEL_DELTA_WPARAM(wp), shift); });
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PreviewWindow::SideProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  PreviewWindow* self = OwnerOf(hwnd);
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    return self->SideMessage(hwnd, msg, wp, lp);
  } catch (...) {
    win32::LogCaughtException("The preview's side panel");
    return 0;
  }
}

LRESULT PreviewWindow::SideMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE: {
      const int w = LOWORD(lp), h = HIWORD(lp);
      // The outline gets the top third and the thumbnails the rest: a panel 600 pixels high gives
      // the outline about 200 pixels less its margins, and the thumbnails the other 400.
      const int outline_h = h / 3;
      MoveWindow(outline_, Scaled(2), Scaled(2), w - Scaled(4), outline_h - Scaled(4), TRUE);
      MoveWindow(thumbnails_, Scaled(2), outline_h, w - Scaled(4), h - outline_h - Scaled(2), TRUE);
      RECT inner;
      GetClientRect(thumbnails_, &inner);
      // Every item is one thumbnail's height plus one gap, matching the layout in DrawThumbnail.
      const int item =
          preview_->ppViewer1.ThumbnailSize(inner.right - 2 * Scaled(kThumbnailGap)).height + Scaled(kThumbnailGap);
      // The height is clamped to 1–255, the range a list box accepts; a very tall thumbnail is
      // therefore cut off at the bottom of its item.
      SendMessageW(thumbnails_, LB_SETITEMHEIGHT, 0, std::clamp(item, 1, 255));
      return 0;
    }
    case WM_MEASUREITEM: {
      auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      // A first height for the owner-drawn items, given when the list is created; the WM_SIZE
      // above replaces it once the panel has a size.
      m->itemHeight = 120;
      return TRUE;
    }
    case WM_DRAWITEM:
      if (wp == kThumbnailsId) {
        DrawThumbnail(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
        return TRUE;
      }
      break;
    case WM_COMMAND:
      if (HIWORD(wp) == LBN_SELCHANGE) {
        // Moved by the list's own keys: only Enter or Space goes to the page.
        if (keyboard_selecting_) return 0;
        const int sel = static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lp), LB_GETCURSEL, 0, 0));
        if (sel < 0) return 0;
        if (LOWORD(wp) == kOutlineId) RunLogic([&] { preview_->ArvoreClick(sel); });
        if (LOWORD(wp) == kThumbnailsId) RunLogic([&] { preview_->MiniaturaClick(sel); });
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK PreviewWindow::ListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) noexcept {
  if (msg == WM_NCDESTROY) {
    win32::RemoveSubclass(hwnd, &ListProc, kOwnSubclass);
    return win32::CallNextProcedure(hwnd, msg, wp, lp);
  }
  try {
    return reinterpret_cast<PreviewWindow*>(data)->ListMessage(hwnd, msg, wp, lp);
  } catch (...) {
    win32::LogCaughtException("The preview's side panel list");
    return 0;
  }
}

LRESULT PreviewWindow::ListMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_SPACE) {
        // The selection the arrows left is passed on; with nothing selected it is -1, for the
        // logic's handler to judge.
        const int sel = static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0));
        RunLogic([&] {
          if (hwnd == outline_)
            preview_->ArvoreKeyDown(sel, static_cast<int>(wp));
          else
            preview_->MiniaturaKeyDown(sel, static_cast<int>(wp));
        });
        return 0;
      }
      [[fallthrough]];
    case WM_CHAR: {
      // Space and Enter already acted on their key-down, so their characters are swallowed, and
      // the list does not use them to move its selection.
      if (msg == WM_CHAR && (wp == L' ' || wp == L'\r')) return 0;  // their key-down went to the page
      // The previous value is restored instead of false, so a nested message during the default
      // handling leaves the outer one's setting in place.
      const bool was = keyboard_selecting_;
      keyboard_selecting_ = true;
      const LRESULT r = win32::CallNextProcedure(hwnd, msg, wp, lp);
      keyboard_selecting_ = was;
      return r;
    }
    default:
      break;
  }
  return win32::CallNextProcedure(hwnd, msg, wp, lp);
}

// ---- the seams -----------------------------------------------------------------------------------

PreviewWindow* CF_Preview7 = nullptr;

void ShowPreview(win32::Application& app, report::Generator generator, report::DocumentPrinter* printer) {
  // The window is built before the guard, so the guard is destroyed first and CF_Preview7 is
  // cleared before the window it points to goes.
  PreviewWindow window(app, printer);
  // Cleared before the window goes, also when Execute fails.
  struct Held {
    explicit Held(PreviewWindow* w) { CF_Preview7 = w; }
    ~Held() { CF_Preview7 = nullptr; }
  } held(&window);
  window.preview().Execute(std::move(generator));
}

void UsePreviewWindow(win32::Application& app) {
  // The runner keeps a reference to app, which must outlive it.
  SetPreviewRunner([&app](report::Report& report) {
    // The report is captured by reference: Execute returns only after the window closes and any
    // running layout has ended, so the generator never outlives the call. Each run fills the
    // report with the local time of that run.
    ShowPreview(app,
                [&report](const report::PageDone& page_done) { return report::Fill(report, NowLocal(), page_done); });
  });
}

}  // namespace r08::forms
