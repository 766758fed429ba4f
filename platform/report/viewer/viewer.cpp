// The report viewer's logic: pages arriving from the layout, navigation, zoom, scrolling, find.
#include "platform/report/viewer/viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "platform/base/text.h"
#include "platform/report/text_metrics.h"

namespace r08::report {
namespace {

// Thrown from the page callback to end a cancelled layout; never leaves Generate.
struct LayoutCancelled {};

// Writes one code point as UTF-8 in one to four bytes, chosen by its size; for example é (U+00E9)
// is under 0x800 and becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one code point at `i`, moving `i` past it; a byte that starts no valid sequence gives
// kStrayByte.
constexpr char32_t kStrayByte = 0xFFFFFFFF;
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The count of continuation bytes comes from the lead byte: 0xC3 gives 1, 0xE2 gives 2.
  const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
  // A lone continuation byte (0x80..0xBF) starts no sequence, so it is consumed alone.
  if (b >= 0x80 && extra == 0) {
    ++i;
    return kStrayByte;
  }
  // Keeps only the payload bits of the lead byte: for 0xC3 the mask is 0x1F, leaving 3, and with
  // continuation 0xA9 the loop builds (3 << 6) | 0x29 = 0xE9.
  char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    // A sequence cut off by the end of the text, or broken by a byte that is not a continuation,
    // moves past only its first byte. The next byte is then decoded afresh.
    if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      ++i;
      return kStrayByte;
    }
    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  i += extra + 1;
  return c;
}

// The letters of Latin-1 without their accents, from U+00C0.
constexpr const char* kLatin1Base =
    "aaaaaaaceeeeiiiidnooooo\0ouuuuyts"   // U+00C0..U+00DF (× and ß kept as they are)
    "aaaaaaaceeeeiiiidnooooo\0ouuuuyty";  // U+00E0..U+00FF (÷ kept)

char32_t FoldCodePoint(char32_t c) {
  // ASCII is only lowered, so ASCII text keeps its length in bytes.
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xFF) {
    // The table is indexed from U+00C0: É (U+00C9) is at index 9 and gives 'e'. A '\0' entry keeps
    // the character as it is.
    const char base = kLatin1Base[c - 0xC0];
    // ß (U+00DF) has an entry in the table but is excluded here, so it stays unfolded.
    if (base != '\0' && c != 0xDF) return static_cast<char32_t>(base);
    return c;
  }
  // Every other character is left to LowerLetter.
  return LowerLetter(c);
}

}  // namespace

std::string FoldForFind(const std::string& text, std::vector<std::size_t>* origin) {
  std::string out;
  out.reserve(text.size());
  // `origin` gets one entry per output byte: the offset in `text` where that byte's character
  // starts. Folding can shorten characters (É is 2 bytes, e is 1), so folded offsets differ from
  // those in `text`.
  if (origin) origin->clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char32_t c = NextCodePoint(text, i);
    const std::size_t before = out.size();
    if (c == kStrayByte) {
      // A stray byte is copied unchanged, so a needle holding the same byte still matches it.
      out += text[start];
    } else {
      AppendUtf8(out, FoldCodePoint(c));
    }
    if (origin) origin->insert(origin->end(), out.size() - before, start);
  }
  // The closing entry lets `origin[at + needle.size()]` name the end of a match that reaches the
  // end of the text. For "Él" the output is "el" and `origin` is {0, 2, 3}.
  if (origin) origin->push_back(text.size());
  return out;
}

// ---- the layout --------------------------------------------------------------------------------

void Viewer::Generate(const Generator& generator) {
  // This guard also blocks a nested Generate started from a handler run by OnProcessMessages
  // during the layout.
  if (busy_) return;
  // The page shown is about to vanish, so OnPageChange is raised when there was one.
  const int old_page = current_;
  doc_ = Document{};
  current_ = -1;
  finished_ = false;
  cancel_ = false;
  busy_ = true;
  matches_.clear();
  match_ = -1;
  v_position_ = h_position_ = 0;
  if (old_page >= 0 && OnPageChange) OnPageChange();
  SetStatus("Gerando página 1…");
  Changed();
  const PageDone page_done = [this](const Document& so_far, int index, const Page& page) {
    // Cancel may have been called before this page arrived; the exception unwinds through the
    // generator to the catch below.
    if (cancel_) throw LayoutCancelled{};
    // Size and title come from the first page only, while the outline is replaced on every page
    // because it grows with the layout.
    if (doc_.pages.empty()) {
      doc_.page_width = so_far.page_width;
      doc_.page_height = so_far.page_height;
      doc_.title = so_far.title;
    }
    doc_.pages.push_back(page);
    doc_.outline = so_far.outline;
    // Matches are added for the new page only, so a search made during the layout keeps growing.
    if (!find_text_.empty()) FindOn(index, matches_);
    // `index` is 0-based and counts the page just finished, so the page now being laid out is
    // index + 2.
    SetStatus("Gerando página " + std::to_string(index + 2) + "…");
    // The first page to arrive is shown at once; later pages leave the page shown alone.
    if (current_ < 0) {
      ShowPage(0);
    } else if (OnPagesAdded) {
      OnPagesAdded();  // the thumbnails and the outline grew; the page shown is as it was
    } else {
      Changed();
    }
    if (OnProcessMessages) OnProcessMessages();
    // Checked again because Cancel is usually called from the input handled inside
    // OnProcessMessages.
    if (cancel_) throw LayoutCancelled{};
  };
  try {
    Document done = generator(page_done);
    busy_ = false;
    finished_ = true;
    // The returned document replaces the pages gathered so far.
    doc_ = std::move(done);
  } catch (const LayoutCancelled&) {
    busy_ = false;
    // The page cut short is the one after those laid out.
    SetStatus("Geração interrompida na página " + std::to_string(PageCount() + 1));
    Changed();
    return;
  } catch (const std::exception& e) {
    busy_ = false;
    SetStatus("Erro ao gerar o relatório: " + std::string(e.what()));
    Changed();
    // The pages laid out before the error stay viewable; the status keeps the error.
    throw;
  }
  // The final document may have fewer pages than were shown, so the page shown is brought within
  // range.
  if (current_ >= PageCount()) current_ = PageCount() - 1;
  if (current_ < 0 && PageCount() > 0) {
    ShowPage(0);
  }
  if (!find_text_.empty()) {
    // The page descriptions now carry the count: the matches are found again.
    const int keep = match_;
    matches_.clear();
    for (int p = 0; p < PageCount(); ++p) FindOn(p, matches_);
    // Keeps the same match number where it still exists, else the last match; it is 0 when no
    // match was chosen yet.
    match_ = matches_.empty() ? -1 : std::min(std::max(keep, 0), static_cast<int>(matches_.size()) - 1);
  }
  ClampPositions();
  ShownPageStatus();
  Changed();
}

// ---- navigation --------------------------------------------------------------------------------

void Viewer::ShowPage(int index) {
  if (PageCount() == 0) return;
  index = std::clamp(index, 0, PageCount() - 1);
  // Showing the page already shown raises no events and keeps its scroll position.
  if (index == current_) return;
  current_ = index;
  // A newly shown page starts at its top.
  v_position_ = 0;
  ClampPositions();
  // While the layout runs, the "Gerando página" status is left in place.
  if (!busy_) ShownPageStatus();
  if (OnPageChange) OnPageChange();
  Changed();
}

void Viewer::SetStatus(std::string text) {
  // The event is raised only when the text really changes.
  if (text == status_) return;
  status_ = std::move(text);
  if (OnStatusChange) OnStatusChange();
}

void Viewer::ShownPageStatus() {
  if (current_ < 0) return;
  // "de N" appears only when the layout has finished, since the count is not known before that.
  if (finished_) {
    SetStatus("Página " + std::to_string(current_ + 1) + " de " + std::to_string(PageCount()));
  } else {
    SetStatus("Página " + std::to_string(current_ + 1));
  }
}

// ---- zoom and scrolling ------------------------------------------------------------------------

void Viewer::SetClientSize(int width, int height) {
  client_width_ = std::max(0, width);
  client_height_ = std::max(0, height);
  ClampPositions();
  Changed();
}

void Viewer::SetDpi(int dpi) {
  // Zero or a negative dpi falls back to 96.
  dpi_ = dpi > 0 ? dpi : 96;
  ClampPositions();
  Changed();
}

void Viewer::SetZoomSetting(ZoomSetting zoom) {
  zoom_ = zoom;
  ClampPositions();
  Changed();
}

void Viewer::SetZoomPercentage(int percent) {
  percentage_ = std::clamp(percent, 1, 1000);
  zoom_ = ZoomSetting::Percentage;
  ClampPositions();
  Changed();
}

double Viewer::CalculatedZoom() const {
  if (zoom_ == ZoomSetting::Percentage) return percentage_;
  const double natural_width = doc_.page_width / 25.4 * dpi_;
  const double natural_height = doc_.page_height / 25.4 * dpi_;
  // The space around the page is given at 96 dpi and scaled: 30 px becomes 45 px at 144 dpi.
  const int dead = static_cast<int>(std::lround(DeadSpace * dpi_ / 96.0));
  // Before the first page arrives the page size is 0, and a zero client width has nothing to fit,
  // so 100% is used.
  if (client_width_ <= 0 || natural_width <= 0 || natural_height <= 0) return 100;
  // Fits the width inside the space: for an A4 page 210 mm wide at 96 dpi (793.7 px) in a client
  // 900 px wide, (900 − 60) / 793.7 × 100 ≈ 105.8%.
  double zoom = (client_width_ - 2 * dead) / natural_width * 100;
  if (zoom_ == ZoomSetting::WholePage) zoom = std::min(zoom, (client_height_ - 2 * dead) / natural_height * 100);
  // Never below 1%, even in a client smaller than the space around the page.
  return std::max(zoom, 1.0);
}

double Viewer::PixelsPerMm() const { return dpi_ / 25.4 * CalculatedZoom() / 100; }

PixelRect Viewer::PageRect() const {
  const double ppmm = PixelsPerMm();
  const int dead = static_cast<int>(std::lround(DeadSpace * dpi_ / 96.0));
  PixelRect r;
  r.width = std::max(1, static_cast<int>(std::lround(doc_.page_width * ppmm)));
  r.height = std::max(1, static_cast<int>(std::lround(doc_.page_height * ppmm)));
  const int content_width = r.width + 2 * dead, content_height = r.height + 2 * dead;
  // A page whose content is narrower than the client is centred and ignores the scroll position;
  // otherwise it sits past the space, moved by the scroll.
  r.left = content_width < client_width_ ? (client_width_ - r.width) / 2 : dead - h_position_;
  r.top = content_height < client_height_ ? (client_height_ - r.height) / 2 : dead - v_position_;
  return r;
}

ScrollBar Viewer::Vertical() const {
  const PixelRect page = PageRect();
  const int dead = static_cast<int>(std::lround(DeadSpace * dpi_ / 96.0));
  ScrollBar bar;
  bar.visible = client_height_;
  // The range is at least the client size, so a small page gives Bottom() == 0.
  bar.range = std::max(page.height + 2 * dead, client_height_);
  bar.position = v_position_;
  // Ten lines, as Page Down scrolls, leave a tenth of the view in sight.
  bar.line_increment = std::max(1, client_height_ * 9 / 100);
  return bar;
}

ScrollBar Viewer::Horizontal() const {
  const PixelRect page = PageRect();
  const int dead = static_cast<int>(std::lround(DeadSpace * dpi_ / 96.0));
  ScrollBar bar;
  bar.visible = client_width_;
  bar.range = std::max(page.width + 2 * dead, client_width_);
  bar.position = h_position_;
  // Same rule as the vertical bar.
  bar.line_increment = std::max(1, client_width_ * 9 / 100);
  return bar;
}

void Viewer::ClampPositions() {
  const int dead = static_cast<int>(std::lround(DeadSpace * dpi_ / 96.0));
  const double ppmm = PixelsPerMm();
  // The sizes are computed as in PageRect, plus the space on both sides.
  const int height = std::max(1, static_cast<int>(std::lround(doc_.page_height * ppmm))) + 2 * dead;
  const int width = std::max(1, static_cast<int>(std::lround(doc_.page_width * ppmm))) + 2 * dead;
  // The largest position puts the content's end at the client's edge: content 1200 px in a client
  // 800 px allows 0..400.
  v_position_ = std::clamp(v_position_, 0, std::max(0, height - client_height_));
  h_position_ = std::clamp(h_position_, 0, std::max(0, width - client_width_));
}

void Viewer::SetVerticalPosition(int position) {
  const int before = v_position_;
  v_position_ = position;
  ClampPositions();
  // OnChange is raised only when the clamped position actually moved.
  if (v_position_ != before) Changed();
}

void Viewer::SetHorizontalPosition(int position) {
  const int before = h_position_;
  h_position_ = position;
  ClampPositions();
  if (h_position_ != before) Changed();
}

const std::vector<int>& Viewer::ZoomSteps() {
  static const std::vector<int> steps = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400};
  return steps;
}

void Viewer::MouseWheel(int delta, bool ctrl) {
  if (delta == 0) return;
  if (!ctrl) {
    // A positive delta scrolls up. A full notch (120) moves three lines, and a part of a notch
    // moves its share: a delta of 40 moves one line.
    SetVerticalPosition(v_position_ - delta * 3 * Vertical().line_increment / 120);
    return;
  }
  // One step a notch (a part of a notch counts as one).
  const int notches = std::max(1, std::abs(delta) / 120);
  const std::vector<int>& steps = ZoomSteps();
  for (int n = 0; n < notches; ++n) {
    // Recomputed on each turn because SetZoomPercentage changed the zoom.
    const double zoom = CalculatedZoom();
    if (delta > 0) {
      // The 0.5 tolerance treats a fitted 100.3% as being at 100, so the next step is 125 and not
      // 100 again. Past the last step the zoom stays at 400.
      auto next = std::find_if(steps.begin(), steps.end(), [&](int s) { return s > zoom + 0.5; });
      SetZoomPercentage(next != steps.end() ? *next : steps.back());
    } else {
      // Going down, the last step below the zoom is chosen; below 10 the zoom stays at 10.
      auto next = std::find_if(steps.rbegin(), steps.rend(), [&](int s) { return s < zoom - 0.5; });
      SetZoomPercentage(next != steps.rend() ? *next : steps.front());
    }
  }
}

PixelRect Viewer::MillimetresToClient(double x, double y, double width, double height) const {
  const PixelRect page = PageRect();
  const double ppmm = PixelsPerMm();
  // The corner is floored and the size rounded up, so the box covers the area, and it is at least
  // 1 px in each direction.
  return PixelRect{
      page.left + static_cast<int>(std::floor(x * ppmm)), page.top + static_cast<int>(std::floor(y * ppmm)),
      std::max(1, static_cast<int>(std::ceil(width * ppmm))), std::max(1, static_cast<int>(std::ceil(height * ppmm)))};
}

// ---- printing ----------------------------------------------------------------------------------

bool Viewer::Print(DocumentPrinter& printer) {
  if (busy_ || PageCount() == 0) return false;
  bool printed = false;
  try {
    printed = printer.Print(doc_, [this](int page, int count) {
      SetStatus("Imprimindo página " + std::to_string(page) + " de " + std::to_string(count) + "…");
    });
  } catch (...) {
    // The status is restored from the printing progress before the error goes on.
    ShownPageStatus();
    throw;
  }
  // A summary is asked for only after a print that happened; a cancelled dialog restores the page
  // status.
  const std::string summary = printed ? printer.Summary() : std::string();
  if (summary.empty())
    ShownPageStatus();
  else
    SetStatus(summary);
  return printed;
}

// ---- find --------------------------------------------------------------------------------------

void Viewer::FindOn(int page_index, std::vector<FindMatch>& out) const {
  // The needle is folded as the texts are, so its case and accents are ignored. A needle that
  // folds to nothing finds nothing.
  const std::string needle = FoldForFind(find_text_);
  if (needle.empty()) return;
  std::vector<FindMatch> found;
  std::vector<std::size_t> origin;
  for (const Primitive& item : doc_.pages[page_index].items) {
    const auto* run = std::get_if<TextRun>(&item);
    if (!run || run->text.empty()) continue;
    const std::string folded = FoldForFind(run->text, &origin);
    const double full = TextWidth(run->text, run->font);
    double left = run->x;
    // The run's text starts where its alignment puts it inside the run's width, so the match
    // offsets are measured from there.
    if (run->align == Align::Center) left = run->x + (run->width - full) / 2;
    if (run->align == Align::Right) left = run->x + run->width - full;
    // The box is never taller than one line of the font, even when the run is taller.
    const double height = std::min(run->height > 0 ? run->height : LineHeight(run->font), LineHeight(run->font));
    // The search resumes after each match, so matches never overlap: "aa" in "aaaa" is found
    // twice.
    for (std::size_t at = folded.find(needle); at != std::string::npos; at = folded.find(needle, at + needle.size())) {
      // Matches are found in the folded text but measured in the original, through `origin`.
      const std::size_t begin = origin[at], end = origin[at + needle.size()];
      const double x = left + TextWidth(run->text.substr(0, begin), run->font);
      const double width = TextWidth(run->text.substr(begin, end - begin), run->font);
      found.push_back(FindMatch{page_index, x, run->y, width, height});
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const FindMatch& a, const FindMatch& b) {
    // Runs whose tops differ by up to 0.01 mm count as one line and are ordered left to right,
    // giving reading order.
    if (std::fabs(a.y - b.y) > 0.01) return a.y < b.y;
    return a.x < b.x;
  });
  out.insert(out.end(), found.begin(), found.end());
}

int Viewer::Find(const std::string& text) {
  find_text_ = text;
  matches_.clear();
  match_ = -1;
  for (int p = 0; p < PageCount(); ++p) FindOn(p, matches_);
  if (matches_.empty()) {
    Changed();
    return 0;
  }
  match_ = 0;
  // The first match on the page shown or after it is chosen; when every match lies before that
  // page, the first match stays chosen.
  for (std::size_t i = 0; i < matches_.size(); ++i) {
    if (matches_[i].page >= current_) {
      match_ = static_cast<int>(i);
      break;
    }
  }
  ShowMatch();
  return static_cast<int>(matches_.size());
}

void Viewer::FindNext() {
  if (matches_.empty()) return;
  // Wraps around: with three matches, the next after match 2 is match 0.
  match_ = (match_ + 1) % static_cast<int>(matches_.size());
  ShowMatch();
}

void Viewer::FindPrevious() {
  if (matches_.empty()) return;
  // Adding the size first keeps the remainder non-negative: with three matches, the match before 0
  // is 2.
  match_ = (match_ - 1 + static_cast<int>(matches_.size())) % static_cast<int>(matches_.size());
  ShowMatch();
}

void Viewer::ClearFind() {
  find_text_.clear();
  matches_.clear();
  match_ = -1;
  Changed();
}

std::string Viewer::FindStatus() const {
  if (find_text_.empty()) return {};
  if (matches_.empty()) return "não encontrado";
  // The match number is shown counted from 1.
  return std::to_string(match_ + 1) + " de " + std::to_string(matches_.size());
}

std::vector<FindMatch> Viewer::MatchesOnPage(int page_index) const {
  std::vector<FindMatch> out;
  for (const FindMatch& m : matches_) {
    if (m.page == page_index) out.push_back(m);
  }
  return out;
}

// Shows the current match's page and scrolls the match into sight, a third down the view.
void Viewer::ShowMatch() {
  // The caller makes sure `match_` indexes `matches_`. ShowPage resets the scroll when it changes
  // page, and the code below works from that.
  const FindMatch& m = matches_[match_];
  ShowPage(m.page);
  const int dead = static_cast<int>(std::lround(DeadSpace * dpi_ / 96.0));
  const double ppmm = PixelsPerMm();
  // The match's place in the scrolling content: the space around the page plus millimetres times
  // pixels per millimetre.
  const int top = dead + static_cast<int>(m.y * ppmm);
  const int left = dead + static_cast<int>(m.x * ppmm);
  const int width = static_cast<int>(std::ceil(m.width * ppmm));
  const int height = static_cast<int>(std::ceil(m.height * ppmm));
  // The view scrolls only when the match is not wholly in sight, and ClampPositions then keeps the
  // position within range.
  if (top < v_position_ || top + height > v_position_ + client_height_) v_position_ = top - client_height_ / 3;
  if (left < h_position_ || left + width > h_position_ + client_width_) h_position_ = left - client_width_ / 3;
  ClampPositions();
  Changed();
}

// ---- outline and thumbnails --------------------------------------------------------------------

std::vector<OutlineTarget> Viewer::Outline() const {
  std::vector<OutlineTarget> out;
  // Outline pages are 0-based in the document and 1-based in the result.
  for (const OutlineEntry& e : doc_.outline) out.push_back(OutlineTarget{e.title, e.page + 1});
  return out;
}

void Viewer::GotoOutline(int index) {
  if (index < 0 || index >= static_cast<int>(doc_.outline.size())) return;
  ShowPage(doc_.outline[index].page);
  // ShowPage leaves the scroll alone when the entry is on the page shown, so the top is set here
  // as well.
  SetVerticalPosition(0);
}

std::vector<int> Viewer::Thumbnails() const {
  std::vector<int> out(doc_.pages.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int>(i);
  return out;
}

PixelRect Viewer::ThumbnailSize(int width) const {
  PixelRect r;
  r.width = std::max(1, width);
  // Keeps the page's proportions: an A4 page (210 × 297 mm) 100 px wide gives 100 × 297 / 210 ≈
  // 141 px.
  r.height = doc_.page_width > 0
                 ? std::max(1, static_cast<int>(std::lround(r.width * doc_.page_height / doc_.page_width)))
                 : 1;
  return r;
}

std::pair<int, int> Viewer::VisibleThumbnails(int top, int height, int width, int gap) const {
  // One step is a thumbnail and the gap after it: 141 + 8 = 149.
  const int step = ThumbnailSize(width).height + std::max(0, gap);
  const int first = std::clamp(std::max(0, top) / step, 0, PageCount());
  // The + 1 counts a thumbnail only partly in view. With top 300 and height 500, first is 300 /
  // 149 = 2 and last is 800 / 149 + 1 = 6, both clamped to the page count.
  const int last = std::clamp((std::max(0, top) + std::max(0, height)) / step + 1, first, PageCount());
  return {first, last};
}

}  // namespace r08::report
