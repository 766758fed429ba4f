// TCF_Preview7 as a real window: its description, the Win32 view of the preview's logic (the
// viewer drawn double-buffered with the GDI renderer, the side panel, the find bar) and the
// printer behind its print button.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "forms/preview/cf_preview7.h"
#include "forms/preview/pdf_save_win32.h"
#include "forms/preview/preview_description.h"
#include "platform/report/gdi/gdi_printer.h"
#include "platform/ui/form.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/form_window.h"
#include "platform/win32/handles.h"

namespace r08::forms {

// The print dialog with its page range, then the GDI printer. `device` replaces the printer
// that the dialog returns (a recording of the pages, where there is no printer); `dialog`
// replaces the common print dialog (returns false for a cancel).
class GdiDocumentPrinter : public report::DocumentPrinter {
 public:
  explicit GdiDocumentPrinter(HWND owner = nullptr) : owner_(owner) {}
  void set_owner(HWND owner) { owner_ = owner; }
  std::function<bool(HWND owner, int page_count, win32::PrintChoice* choice)> dialog;
  std::function<report::PageDevice*(const report::Document& doc)> device;

  bool Print(const report::Document& doc, const std::function<void(int page, int count)>& progress) override;

 private:
  HWND owner_;
};

// The preview window: builds the window from PreviewDescription with the application object,
// runs the preview's logic on it, and is released when destroyed.
class PreviewWindow : public PreviewView {
 public:
  PreviewWindow(win32::Application& app, report::DocumentPrinter* printer = nullptr);
  ~PreviewWindow() override;
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  TCF_Preview7& preview() { return *preview_; }
  win32::FormWindow& window() { return *window_; }
  GdiDocumentPrinter& gdi_printer() { return gdi_printer_; }
  PdfFileSaver& pdf_saver() { return pdf_saver_; }
  HWND ViewerHandle() const { return page_; }
  HWND OutlineHandle() const { return outline_; }
  HWND ThumbnailsHandle() const { return thumbnails_; }
  // Called after every paint of the page, with the time the drawing took (for measurements).
  std::function<void()> OnPagePainted;
  int paints() const { return paints_; }
  int thumbnails_drawn() const { return thumbnails_drawn_; }

  // PreviewView
  void ShowModal() override;
  void Close() override;
  void ProcessMessages() override;
  void FocusPageBox() override;
  void FocusZoomList() override;
  void FocusFindBox() override;
  PreviewRegion FocusedRegion() override;
  void FocusRegion(PreviewRegion region) override;
  void StateChanged() override;
  void ViewerChanged() override;
  void PagesAdded() override;

  // The frame's and the side panel lists' subclasses (`data` is the preview window), and the
  // procedures of the page's and the side panel's own classes.
  static LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) noexcept;
  static LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) noexcept;
  static LRESULT CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
  static LRESULT CALLBACK SideProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

 private:
  class Form;
  // The window's own parts inside the built frame: the page, the side panel, the subclasses.
  void Build();
  // Takes every way back to this object off the windows and frees the frame.
  void Detach() noexcept;
  LRESULT FrameMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT PageMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT SideMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT ListMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // Puts the focus into one of the window's own parts (outside the description): the page box's
  // exit runs as when any other control takes the focus.
  void FocusOwn(HWND part);
  // Runs a call into the preview's logic from one of the window's own parts (the page, the side
  // panel, the layout's message) as the window's handlers run: the controls read into the state
  // first, the state shown after; a failure goes to the error box.
  void RunLogic(const std::function<void()>& call);
  // What the state shows beyond the described controls: the parts laid out again when a panel
  // was shown or hidden, the page shown marked in the thumbnails and selected in the page box,
  // the status line painted at once.
  void ShowOwnParts();
  // The matches of the page shown, over the drawn page: each inverted, in a frame of two colours,
  // so that it shows on light and dark backgrounds alike.
  void DrawMatches(HDC dc);
  void Relayout();
  void PaintPage(HDC dc, const RECT& client);
  void UpdateScrollBars();
  // Fills the outline and the thumbnails up to the pages laid out; `redraw` draws the visible
  // thumbnails again (the list itself draws the ones added).
  void SyncSidePanel(bool redraw = true);
  void DrawThumbnail(const DRAWITEMSTRUCT& item);
  // Pixels at 96 dpi as pixels at the window's dpi.
  int Scaled(int pixels) const;

  win32::Application& app_;
  GdiDocumentPrinter gdi_printer_;
  PdfFileSaver pdf_saver_;
  std::unique_ptr<TCF_Preview7> preview_;
  win32::FormWindow* window_ = nullptr;
  HWND page_ = nullptr;        // the viewer's drawing surface, inside ppViewer1
  HWND side_ = nullptr;        // the side panel's host, inside PainelLateral
  HWND outline_ = nullptr;     // a list of the outline's entries
  HWND thumbnails_ = nullptr;  // an owner-drawn list: only the rows in view are drawn
  int outline_count_ = -1;
  int thumbnail_count_ = 0;
  int paints_ = 0;
  int thumbnails_drawn_ = 0;
  // The page's back buffer, kept from one painting to the next while the client's size stays.
  struct BackBuffer {
    // The bitmap for a client of w × h pixels, compatible with `dc` (made again when the size changed).
    HBITMAP For(HDC dc, int w, int h);
    win32::Bitmap bitmap;
    int width = 0, height = 0;
  } back_buffer_;
  // What ShowOwnParts last showed.
  bool side_shown_ = false, find_shown_ = false;
  int page_shown_ = 0;
  std::string status_shown_;
  bool in_scroll_update_ = false;
  bool keyboard_selecting_ = false;  // a list's selection moved by its keys: no page change yet
};

// The preview window's form variable: the window ShowPreview shows, for as long as it lives;
// null otherwise.
extern PreviewWindow* CF_Preview7;

// Shows the preview of a report that `generator` lays out, modally, owned by the application's
// windows, held in CF_Preview7; returns when the user closed it, the window released. `printer`
// replaces the print dialog and the printer (the deployment's folder to print to).
void ShowPreview(win32::Application& app, report::Generator generator, report::DocumentPrinter* printer = nullptr);

// Makes the print form's Preview routine show this window.
void UsePreviewWindow(win32::Application& app);

}  // namespace r08::forms
