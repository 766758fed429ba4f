// The report viewer's logic, apart from any window: one prepared page at a time in a scrolling
// area, zoom, navigation, status text, find, outline and thumbnails, over a document whose pages
// arrive one by one while the engine lays the report out. A view draws what it says.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/report/engine.h"
#include "platform/report/prepared.h"

namespace r08::report {

enum class ZoomSetting { PageWidth, WholePage, Percentage };

// Lays a report out from its start, handing each finished page to `page_done`; returns the
// whole document (its page descriptions carry the final count).
using Generator = std::function<Document(const PageDone& page_done)>;

// Prints a finished document: the print dialog with its page range, then the printer. Returns
// false when the user cancelled the dialog. `progress` is told each page (1-based) and the count
// before it is printed.
class DocumentPrinter {
 public:
  virtual ~DocumentPrinter() = default;
  virtual bool Print(const Document& doc, const std::function<void(int page, int count)>& progress) = 0;
  // What the last print did, for the status line when the pages did not go to a printer (how
  // many pages went where); empty otherwise.
  virtual std::string Summary() const { return {}; }
};

// One scroll bar of the scrolling area, in pixels. The page is at the end of the bar when
// position == range - visible; a page smaller than the client area has range == visible.
struct ScrollBar {
  int position = 0;
  int range = 0;
  int line_increment = 1;
  int visible = 0;
  int Bottom() const { return range - visible; }
};

// A text found on a page: its box in millimetres from the page's top-left corner.
struct FindMatch {
  int page = 0;  // 0-based
  double x = 0, y = 0, width = 0, height = 0;
};

struct OutlineTarget {
  std::string title;
  int page = 0;  // 1-based
};

struct PixelRect {
  int left = 0, top = 0, width = 0, height = 0;
};

class Viewer {
 public:
  // ---- events (raised on the caller's thread) ------------------------------------------------
  std::function<void()> OnPageChange;    // the page shown changed
  std::function<void()> OnStatusChange;  // Status() changed
  std::function<void()> OnChange;        // something to draw again: page, zoom, scroll, matches
  // Pages arrived from the layout and the page shown stayed as it was: only what lists the pages
  // (thumbnails, outline, their count) changed. Without a handler, OnChange is raised instead.
  std::function<void()> OnPagesAdded;
  // Called after each page while the layout runs: the view handles its pending input here, so
  // the window stays usable (pages so far can be shown, the layout can be cancelled).
  std::function<void()> OnProcessMessages;

  // ---- the layout ----------------------------------------------------------------------------
  // Drops the pages shown and lays the report out, page after page: the first page is shown as
  // soon as it is laid out. Returns when the layout ended or was cancelled. An error of the
  // layout is put in the status and thrown on. Does nothing when a layout is running already.
  void Generate(const Generator& generator);
  // Ends a running layout at the next page (from a handler run by OnProcessMessages).
  void Cancel() { cancel_ = true; }
  bool Busy() const { return busy_; }
  // The number of pages laid out so far, and the final count (-1 while still laying out).
  int PageCount() const { return static_cast<int>(doc_.pages.size()); }
  int FinalPageCount() const { return finished_ ? PageCount() : -1; }
  const Document& document() const { return doc_; }
  // The page shown, nullptr when none.
  const Page* CurrentPage() const { return current_ >= 0 ? &doc_.pages[current_] : nullptr; }

  // ---- navigation ----------------------------------------------------------------------------
  // The page shown, counted from 1; 0 when there is none.
  int AbsolutePageNo() const { return current_ + 1; }
  void FirstPage() { ShowPage(0); }
  void PriorPage() { ShowPage(current_ - 1); }
  void NextPage() { ShowPage(current_ + 1); }
  void LastPage() { ShowPage(PageCount() - 1); }
  // Any number: below 1 shows the first page, beyond the pages laid out the last one.
  void GotoPage(int page_no) { ShowPage(page_no < 1 ? 0 : page_no - 1); }

  // ---- zoom and the scrolling area -----------------------------------------------------------
  int DeadSpace = 30;  // pixels at 96 dpi around the page
  void SetClientSize(int width, int height);
  void SetDpi(int dpi);
  int Dpi() const { return dpi_; }
  ZoomSetting zoom_setting() const { return zoom_; }
  void SetZoomSetting(ZoomSetting zoom);
  // The stored percentage (used with ZoomSetting::Percentage); setting it selects Percentage.
  int zoom_percentage() const { return percentage_; }
  void SetZoomPercentage(int percent);
  // The percentage the page is drawn at, whatever the setting.
  double CalculatedZoom() const;
  // The page as drawn: where in the client area and how large, for the scroll positions.
  PixelRect PageRect() const;
  ScrollBar Vertical() const;
  ScrollBar Horizontal() const;
  void SetVerticalPosition(int position);
  void SetHorizontalPosition(int position);
  // A wheel turn (120 a notch, positive away from the user): scrolls three lines a notch; with
  // Ctrl it zooms in or out to the next step of the zoom steps.
  void MouseWheel(int delta, bool ctrl);
  static const std::vector<int>& ZoomSteps();
  // A point of the client area in millimetres on the page shown.
  PixelRect MillimetresToClient(double x, double y, double width, double height) const;

  // ---- status --------------------------------------------------------------------------------
  const std::string& Status() const { return status_; }

  // ---- printing ------------------------------------------------------------------------------
  // Prints the whole document through `printer`; nothing while the layout runs or without pages.
  // Returns true when it printed; the status then says the printer's summary, when it has one.
  bool Print(DocumentPrinter& printer);

  // ---- find ----------------------------------------------------------------------------------
  // Looks for the text on every page laid out (letter case and accents ignored) and shows the
  // first match from the page shown on. Returns the number of matches.
  int Find(const std::string& text);
  void FindNext();      // the next match, wrapping to the first
  void FindPrevious();  // the previous match, wrapping to the last
  void ClearFind();
  const std::vector<FindMatch>& Matches() const { return matches_; }
  int CurrentMatch() const { return match_; }  // -1 when none
  // "não encontrado", "" without a search, else "3 de 17".
  std::string FindStatus() const;
  std::vector<FindMatch> MatchesOnPage(int page_index) const;

  // ---- outline and thumbnails ----------------------------------------------------------------
  std::vector<OutlineTarget> Outline() const;
  void GotoOutline(int index);
  // The thumbnails: one per page laid out, 0-based page indexes, drawn when they come into view.
  std::vector<int> Thumbnails() const;
  // A thumbnail's size for a width in pixels (the page's proportions).
  PixelRect ThumbnailSize(int width) const;
  // The thumbnails a list scrolled to `top` with `height` visible shows, each `width` wide with
  // `gap` pixels between them: the first and one past the last index.
  std::pair<int, int> VisibleThumbnails(int top, int height, int width, int gap) const;

 private:
  void ShowPage(int index);
  void SetStatus(std::string text);
  void ShownPageStatus();
  void Changed() const {
    if (OnChange) OnChange();
  }
  double PixelsPerMm() const;
  void ClampPositions();
  void FindOn(int page_index, std::vector<FindMatch>& out) const;
  void ShowMatch();

  Document doc_;
  int current_ = -1;
  bool busy_ = false;
  bool finished_ = false;
  bool cancel_ = false;
  std::string status_;
  ZoomSetting zoom_ = ZoomSetting::PageWidth;
  int percentage_ = 100;
  int dpi_ = 96;
  int client_width_ = 0, client_height_ = 0;
  int v_position_ = 0, h_position_ = 0;
  std::string find_text_;
  std::vector<FindMatch> matches_;
  int match_ = -1;
};

// The text folded for find: letters in lower case without their accents.
std::string FoldForFind(const std::string& text, std::vector<std::size_t>* origin = nullptr);

}  // namespace r08::report
