// Layout of a report template into a prepared document.
#include "platform/report/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <string_view>
#include <unordered_map>

#include "platform/base/datetime.h"
#include "platform/report/column_breaks.h"
#include "platform/report/text_metrics.h"

namespace r08::report {
namespace {

constexpr std::string_view kPageDescMarker = "\x01PAGEDESC\x01";

// Room left free beside a text shrunk to fit, so neighbouring numbers in a grid stay apart.
constexpr double kShrinkClearance = 0.5;

// The font, made smaller when the text is wider than `width`, so the text fits whole.
Font ShrunkToFit(const std::string& text, Font font, double width) {
  const double natural = TextWidth(text, font);
  if (natural <= width || natural <= 0 || width <= 0) return font;
  // Widths scale with the size; a tenth of a point below the exact fit absorbs rounding.
  font.size_pt = std::floor(font.size_pt * width / natural * 10) / 10;
  return font;
}

// A laid-out band or block: primitives relative to its top-left corner, and its height.
struct Block {
  double height = 0;
  std::vector<Primitive> items;
};

// An item as measured: its printed height and, for the items laid out while measuring, what they
// hold, drawn later at the item's place: a child report laid out whole (by its index in the
// engine's laid_children_) or a memo's lines.
struct Measured {
  static constexpr std::size_t kNoChild = static_cast<std::size_t>(-1);
  double height = 0;
  std::size_t child = kNoChild;
  const std::vector<std::string>* lines = nullptr;
};

// Builds a primitive of kind T from its members, in place at the end of `out`.
template <class T, class... Members>
void Emit(std::vector<Primitive>& out, Members&&... members) {
  out.emplace_back(std::in_place_type<T>, std::forward<Members>(members)...);
}

void Offset(Primitive& p, double dx, double dy) {
  std::visit(
      [&](auto& item) {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, Line>) {
          item.x1 += dx;
          item.x2 += dx;
          item.y1 += dy;
          item.y2 += dy;
        } else {
          item.x += dx;
          item.y += dy;
        }
      },
      p);
}

void Append(std::vector<Primitive>& to, const std::vector<Primitive>& from, double dx, double dy) {
  for (Primitive p : from) {
    Offset(p, dx, dy);
    to.push_back(std::move(p));
  }
}

// The same for primitives no longer needed where they are: moved, not copied.
void Append(std::vector<Primitive>& to, std::vector<Primitive>&& from, double dx, double dy) {
  for (Primitive& p : from) {
    Offset(p, dx, dy);
    to.push_back(std::move(p));
  }
  from.clear();
}

// The item as the kind it is, or null: the engine's cheap stand-in for dynamic_cast.
template <class T>
T* As(Component* c) {
  return c && c->type == T::kType ? static_cast<T*>(c) : nullptr;
}

bool IsVisible(const Component& c) { return c.visible && (!c.region || c.region->visible); }

bool SameFont(const Font& a, const Font& b) {
  return a.size_pt == b.size_pt && a.bold == b.bold && a.italic == b.italic && a.family == b.family;
}

// Where `field` is in the data set: `cached` is where it was found the last time, used while the
// field there still has that name (a reopened data set with other fields is looked up again).
int CachedFieldIndex(const db::DataSet& ds, const std::string& field, int& cached) {
  const std::vector<db::FieldDef>& fields = ds.field_defs();
  if (cached < 0 || static_cast<std::size_t>(cached) >= fields.size() ||
      fields[static_cast<std::size_t>(cached)].name != field) {
    cached = ds.FieldIndex(field);
  }
  return cached;
}

// The current row's value of a field that must exist (as FieldByName, which names it when not).
const db::Value& CurrentField(db::DataSet& ds, const std::string& field, int& cached) {
  const int index = CachedFieldIndex(ds, field, cached);
  return index < 0 ? ds.FieldByName(field).value() : ds.CurrentValue(index);
}

std::string FieldText(db::DataSet& ds, const std::string& field, const std::string& format, bool blank_when_zero,
                      int& cached) {
  const int index = CachedFieldIndex(ds, field, cached);
  if (index < 0 || ds.RecordCount() == 0) return {};
  const db::Value& v = ds.CurrentValue(index);
  if (v.IsNull()) return {};
  const db::FieldType type = ds.field_def(index).type;
  if (type == db::FieldType::DateTime) {
    return FormatPattern(v.AsDateTime(), format.empty() ? "dd/mm/yyyy" : format);
  }
  if (type == db::FieldType::Integer || type == db::FieldType::Largeint || type == db::FieldType::Float) {
    // The number itself only where it is tested or formatted.
    if (blank_when_zero || !format.empty()) {
      const double d = v.AsFloat();
      if (blank_when_zero && d == 0) return {};
      if (!format.empty()) return FormatNumber(d, format);
    }
    return v.AsString();
  }
  return v.AsString();
}

class Engine {
 public:
  Engine(Report& report, double print_time, const PageDone* page_done = nullptr, const PageTaken* take = nullptr)
      : r_(report), print_time_(print_time), page_done_(page_done), take_(take) {}

  Document Run() {
    doc_.page_width = r_.page_width;
    doc_.page_height = r_.page_height;
    doc_.title = r_.title;
    body_left_ = r_.margins.left;
    body_width_ = r_.page_width - r_.margins.left - r_.margins.right;
    if (r_.before_print) r_.before_print();

    db::DataSet* main = r_.pipeline;
    main->First();
    NewPage();
    std::vector<std::string> current(r_.groups.size());
    bool first = true;
    while (!main->Eof()) {
      // Group headers from the outermost group that changed.
      std::size_t changed = r_.groups.size();
      for (std::size_t g = 0; g < r_.groups.size(); ++g) {
        std::string value = main->FieldByName(r_.groups[g].field).AsString();
        if (first || value != current[g]) {
          changed = std::min(changed, g);
        }
      }
      for (std::size_t g = changed; g < r_.groups.size(); ++g) {
        current[g] = main->FieldByName(r_.groups[g].field).AsString();
        Group& group = r_.groups[g];
        for (Calc* c : group.resets) c->value = 0;
        open_groups_.resize(g);
        if (group.new_page && page_has_content_) NewPage();
        if (g == 0 && r_.outline_title) {
          doc_.outline.push_back(OutlineEntry{r_.outline_title(), static_cast<int>(doc_.pages.size()) - 1, y_});
        }
        PlaceBand(group.header);
        open_groups_.push_back(&group);
      }
      first = false;
      PlaceMainBand(r_.detail);
      // Footers of the groups that end with this row.
      db::DataSet::Bookmark mark = main->GetBookmark();
      main->Next();
      std::size_t ending = r_.groups.size();
      for (std::size_t g = 0; g < r_.groups.size(); ++g) {
        if (main->Eof() || main->FieldByName(r_.groups[g].field).AsString() != current[g]) {
          ending = std::min(ending, g);
        }
      }
      bool more = !main->Eof();
      main->GotoBookmark(mark);
      for (std::size_t g = r_.groups.size(); g-- > ending;) PlaceBand(r_.groups[g].footer);
      open_groups_.resize(std::min(open_groups_.size(), ending));
      main->Next();
      if (!more) break;
    }
    open_groups_.clear();
    if (r_.summary.visible) {
      if (r_.summary_new_page && page_has_content_) NewPage();
      if (!r_.summary_outline_title.empty()) {
        doc_.outline.push_back(OutlineEntry{r_.summary_outline_title, static_cast<int>(doc_.pages.size()) - 1, y_});
      }
      PlaceMainBand(r_.summary);
    }
    FinishPage();
    // Page X of Y, now that Y is known.
    const int count = static_cast<int>(doc_.pages.size());
    for (const PageDescAt& at : page_descs_) {
      TextRun& text = std::get<TextRun>(doc_.pages[at.page].items[at.item]);
      text.text =
          FitText(PageDescription(r_.page_desc_format, static_cast<int>(at.page) + 1, count), text.font, text.width);
    }
    return std::move(doc_);
  }

 private:
  // ---- pages -------------------------------------------------------------------------------
  double BodyBottom() const { return r_.page_height - r_.margins.bottom - FooterHeight(); }
  double FooterHeight() const { return r_.page_footer.visible ? r_.page_footer.height : 0; }

  void NewPage() {
    if (!doc_.pages.empty()) FinishPage();
    doc_.pages.emplace_back();
    doc_.pages.back().items.reserve(most_items_);
    y_ = r_.margins.top;
    page_has_content_ = false;
    page_header_height_ = 0;
    if (r_.page_header.visible) {
      if (r_.page_header.before_print) r_.page_header.before_print();
      Block header = LayBand(r_.page_header, body_width_);
      Append(doc_.pages.back().items, std::move(header.items), body_left_, y_);
      y_ += header.height;
      page_header_height_ = header.height;
    }
    // The groups still open go on with their continued header (a chamber's bar).
    for (Group* group : open_groups_) {
      if (!group->continued_header.visible || group->continued_header.items.empty()) continue;
      Block continued = LayBand(group->continued_header, body_width_);
      Append(doc_.pages.back().items, std::move(continued.items), body_left_, y_);
      y_ += continued.height;
    }
    body_top_ = y_;
  }

  // Where the body of the next page will start: under the page header and the continued
  // headers of the groups still open.
  double NextPageBodyTop() {
    double top = r_.margins.top + page_header_height_;
    for (Group* group : open_groups_) {
      if (group->continued_header.visible && !group->continued_header.items.empty()) {
        top += LayBand(group->continued_header, body_width_).height;
      }
    }
    return top;
  }

  void FinishPage() {
    if (doc_.pages.empty() || page_finished_ == doc_.pages.size()) return;
    page_finished_ = doc_.pages.size();
    if (r_.page_footer.visible) {
      if (r_.page_footer.before_print) r_.page_footer.before_print();
      Block footer = LayBand(r_.page_footer, body_width_);
      Append(doc_.pages.back().items, std::move(footer.items), body_left_,
             r_.page_height - r_.margins.bottom - r_.page_footer.height);
    }
    // The page descriptions wait for the page count; where they are is kept, so they are
    // written at the end without looking through the pages again.
    const std::size_t index = doc_.pages.size() - 1;
    const std::size_t first = page_descs_.size();
    std::vector<Primitive>& items = doc_.pages.back().items;
    for (std::size_t i = 0; i < items.size(); ++i) {
      // Compared as a view: its length first, without measuring the marker again for each item.
      if (auto* text = std::get_if<TextRun>(&items[i]); text && std::string_view(text->text) == kPageDescMarker) {
        page_descs_.push_back(PageDescAt{index, i});
      }
    }
    // A page holds about as much as the fullest one before it: the next one reserves that much,
    // so that its items are not moved again and again as it fills.
    most_items_ = std::max(most_items_, items.size());
    if (take_ && *take_) {
      Hand(first);
    } else if (page_done_ && *page_done_) {
      Publish(first);
    }
  }

  // Hands the finished page over; the document keeps only its late items (the page descriptions,
  // given their text at the end).
  void Hand(std::size_t first_desc) {
    const std::size_t index = doc_.pages.size() - 1;
    Page page = std::move(doc_.pages.back());
    Page& kept = doc_.pages.back();
    kept.items = {};
    std::vector<std::size_t> late;
    late.reserve(page_descs_.size() - first_desc);
    kept.items.reserve(page_descs_.size() - first_desc);
    for (std::size_t d = first_desc; d < page_descs_.size(); ++d) {
      late.push_back(page_descs_[d].item);
      kept.items.push_back(page.items[page_descs_[d].item]);
      page_descs_[d].item = kept.items.size() - 1;
    }
    (*take_)(doc_, static_cast<int>(index), std::move(page), late);
  }

  // Hands the finished page on (the page itself, not a copy), its page descriptions showing "?"
  // for the count until the end.
  void Publish(std::size_t first_desc) {
    const std::size_t index = doc_.pages.size() - 1;
    Page& page = doc_.pages.back();
    for (std::size_t d = first_desc; d < page_descs_.size(); ++d) {
      TextRun& text = std::get<TextRun>(page.items[page_descs_[d].item]);
      text.text = FitText(PageDescription(r_.page_desc_format, static_cast<int>(index) + 1, -1), text.font, text.width);
    }
    (*page_done_)(doc_, static_cast<int>(index), page);
  }

  // Places a block at the current position of the page body, on a new page when it does not
  // fit and the page already has content.
  void PlaceBlock(Block&& block, double x) {
    if (block.height <= 0 && block.items.empty()) return;
    if (y_ + block.height > BodyBottom() + 1e-6 && page_has_content_) NewPage();
    Append(doc_.pages.back().items, std::move(block.items), x, y_);
    y_ += block.height;
    page_has_content_ = true;
  }

  void PlaceBand(Band& band) {
    if (!band.visible) return;
    if (band.before_print) band.before_print();
    PlaceBlock(LayBand(band, body_width_), body_left_);
  }

  // A band whose child reports flow: its other items print first, in a block as high as the first
  // child's top; the children then flow one after the other over columns and pages, each at its
  // design distance below the one before; items anchored to the band's bottom go last, whole, at
  // the bottom of the page where the rest ends (a new page when they do not fit there).
  struct FlowingBand {
    Block head;
    std::vector<SubReport*> children;
    std::vector<Component*> anchored;
  };

  // Splits a band into its parts; no children when none of its child reports is visible (the
  // band is then laid out whole, as `head`).
  FlowingBand SplitFlowingBand(Band& band, double width) {
    FlowingBand parts;
    for (auto& item : band.items) {
      if (auto* sub = As<SubReport>(item.get()); sub && IsVisible(*sub) && sub->child) {
        parts.children.push_back(sub);
      }
    }
    if (parts.children.empty()) {
      parts.head = LayBand(band, width);
      return parts;
    }
    for (auto& item : band.items) {
      if (item->anchor_bottom && IsVisible(*item)) parts.anchored.push_back(item.get());
    }
    std::vector<Component*> hidden = parts.anchored;
    hidden.insert(hidden.end(), parts.children.begin(), parts.children.end());
    for (Component* c : hidden) c->visible = false;
    parts.head = LayBand(band, width);
    for (Component* c : hidden) c->visible = true;
    parts.head.height = parts.children.front()->top;
    return parts;
  }

  // Flows the children of a split band from the current position, then places its anchored
  // items at the bottom of the page.
  void FlowBandChildren(const FlowingBand& parts, Band& band, double x, double width) {
    const SubReport* previous = nullptr;
    for (SubReport* sub : parts.children) {
      if (previous) y_ += std::max(0.0, sub->top - (previous->top + previous->height));
      FlowChild(*sub->child, x + sub->left, sub->width > 0 ? sub->width : width);
      previous = sub;
    }
    if (parts.anchored.empty()) return;
    double top = band.height;
    for (const Component* c : parts.anchored) {
      top = std::min(top, c->top);
      // The region the items belong to keeps its clearance above them.
      if (c->region && c->region->height > 0) top = std::min(top, c->region->top);
    }
    Block block;
    block.height = band.height - top;
    for (Component* c : parts.anchored) {
      const std::size_t children = laid_children_.size();
      const Measured measured = Measure(*c, width);
      Draw(*c, c->top - top, measured.height, measured, block.items);
      laid_children_.resize(children);
    }
    if (y_ + block.height > BodyBottom() + 1e-6 && page_has_content_) NewPage();
    Append(doc_.pages.back().items, std::move(block.items), x, std::max(y_, BodyBottom() - block.height));
    y_ = std::max(y_ + block.height, BodyBottom());
    page_has_content_ = true;
  }

  // A main band: its child reports flow over columns and pages; its other items print at the
  // band's start.
  void PlaceMainBand(Band& band) {
    if (!band.visible) return;
    if (band.before_print) band.before_print();
    FlowingBand parts = SplitFlowingBand(band, body_width_);
    PlaceBlock(std::move(parts.head), body_left_);
    if (!parts.children.empty()) FlowBandChildren(parts, band, body_left_, body_width_);
  }

  // ---- child reports that flow ----------------------------------------------------------------
  // An atom is a row with what must stay with it: the headers before it and the footers (a lot's
  // total, a list's closing band) after it. A unit is a run of atoms kept together where it can
  // be (a lot, a kept-together child report) or a single atom. A child's rows are all laid out
  // before they are placed, into flat lists: the primitives in the engine's flow store, a block a
  // range of them, an atom a range of blocks, a unit a range of atoms (nothing allocated a row).
  struct Span {
    double height = 0;
    std::size_t begin = 0, end = 0;  // primitives [begin, end) of flow_store_
  };
  struct AtomAt {
    std::size_t first = 0, count = 0;  // blocks
  };
  struct UnitAt {
    std::size_t first = 0, count = 0;  // atoms
    bool keep_together = false;
  };

  class Units {
   public:
    // `rows`: how many rows there are (one atom each, at most).
    explicit Units(std::size_t rows) {
      blocks_.reserve(rows + 1);
      atoms_.reserve(rows + 1);
      units_.reserve(rows + 1);
    }
    // A block that goes with the next row (a title, a group header).
    void Lead(Span b) { lead_.push_back(b); }
    void Row(Span b) {
      const std::size_t first = blocks_.size();
      blocks_.insert(blocks_.end(), lead_.begin(), lead_.end());
      lead_.clear();
      blocks_.push_back(b);
      atoms_.push_back(AtomAt{first, blocks_.size() - first});
      if (kept_) {
        ++open_.count;
      } else {
        units_.push_back(UnitAt{atoms_.size() - 1, 1, false});
      }
    }
    // A block that goes with the row before it (a group footer, the closing band).
    void Trail(Span b) {
      const bool has_row = kept_ ? open_.count > 0 : !units_.empty();
      if (!has_row) {
        Row(b);
        return;
      }
      // The row before is the last atom, whose blocks are the last ones (leads wait apart).
      blocks_.push_back(b);
      ++atoms_.back().count;
    }
    void BeginKept() {
      if (kept_) return;
      kept_ = true;
      open_ = UnitAt{atoms_.size(), 0, true};
    }
    void EndKept() {
      if (!kept_) return;
      kept_ = false;
      if (open_.count > 0) units_.push_back(open_);
      open_ = UnitAt{};
    }
    void Finish() {
      EndKept();
      if (!lead_.empty()) {
        const std::size_t first = blocks_.size();
        blocks_.insert(blocks_.end(), lead_.begin(), lead_.end());
        lead_.clear();
        atoms_.push_back(AtomAt{first, blocks_.size() - first});
        units_.push_back(UnitAt{atoms_.size() - 1, 1, false});
      }
    }

    const std::vector<UnitAt>& units() const { return units_; }
    const AtomAt& atom(std::size_t i) const { return atoms_[i]; }
    const Span& block(std::size_t i) const { return blocks_[i]; }
    double AtomHeight(std::size_t i) const {
      double h = 0;
      for (std::size_t b = atoms_[i].first; b < atoms_[i].first + atoms_[i].count; ++b) h += blocks_[b].height;
      return h;
    }
    double UnitHeight(const UnitAt& u) const {
      double h = 0;
      for (std::size_t a = u.first; a < u.first + u.count; ++a) h += AtomHeight(a);
      return h;
    }

   private:
    std::vector<Span> blocks_;
    std::vector<AtomAt> atoms_;
    std::vector<UnitAt> units_;
    std::vector<Span> lead_;
    UnitAt open_;
    bool kept_ = false;
  };

  // A band laid out at the end of the flow store.
  Span LayStored(Band& band, double width) {
    Span span;
    span.begin = flow_store_.size();
    span.height = LayBandInto(band, width, flow_store_);
    span.end = flow_store_.size();
    return span;
  }
  Span Store(Block&& block) {
    Span span{block.height, flow_store_.size(), 0};
    for (Primitive& p : block.items) flow_store_.push_back(std::move(p));
    span.end = flow_store_.size();
    return span;
  }

  // Lays the child's rows out as units, into `units`; `closing` (its summary band, or the head of
  // it when the summary holds flowing children) stays with the last row.
  void ChildUnits(ChildReport& c, double width, FlowingBand* closing, Units& units) {
    db::DataSet& ds = *c.pipeline;
    for (Calc* calc : c.calcs) calc->value = 0;
    if (c.keep_together) units.BeginKept();
    if (c.title.visible) units.Lead(LayStored(c.title, width));
    std::vector<std::string> current(c.groups.size());
    std::vector<int> group_fields(c.groups.size(), -1);  // where each group's field is, found once
    std::vector<bool> ends(c.groups.size(), false);
    bool first = true;
    std::size_t kept_group = c.groups.size();  // the group whose rows are being kept together
    for (ds.First(); !ds.Eof(); ds.Next()) {
      for (std::size_t g = 0; g < c.groups.size(); ++g) {
        std::string value = CurrentField(ds, c.groups[g].field, group_fields[g]).AsString();
        if (first || value != current[g]) {
          current[g] = std::move(value);
          for (Calc* calc : c.groups[g].resets) calc->value = 0;
          if (c.groups[g].keep_together && !c.keep_together && kept_group == c.groups.size()) {
            kept_group = g;
            units.BeginKept();
          }
          if (c.groups[g].header.visible) units.Lead(LayStored(c.groups[g].header, width));
        }
      }
      first = false;
      Accumulate(c, ds);
      if (c.detail.visible) {
        if (c.detail.before_print) c.detail.before_print();
        units.Row(LayStored(c.detail, width));
      }
      // Group footers when the next row starts another group.
      db::DataSet::Bookmark mark = ds.GetBookmark();
      ds.Next();
      for (std::size_t g = 0; g < c.groups.size(); ++g) {
        ends[g] = ds.Eof() || CurrentField(ds, c.groups[g].field, group_fields[g]).AsString() != current[g] ||
                  (g > 0 && ends[g - 1]);
      }
      ds.GotoBookmark(mark);
      for (std::size_t g = c.groups.size(); g-- > 0;) {
        if (!ends[g]) continue;
        if (c.groups[g].footer.visible) units.Trail(LayStored(c.groups[g].footer, width));
        if (g == kept_group) {
          units.EndKept();
          kept_group = c.groups.size();
        }
      }
    }
    if (closing) {
      *closing = c.summary.visible ? SplitFlowingBand(c.summary, width) : FlowingBand{};
      if (closing->head.height > 0 || !closing->head.items.empty()) units.Trail(Store(std::move(closing->head)));
    }
    units.Finish();
  }

  void Accumulate(ChildReport& c, db::DataSet& ds) {
    auto add = [&](Calc* calc) {
      if (calc->kind == Calc::Kind::Count) {
        calc->value += 1;
      } else {
        int i = ds.FieldIndex(calc->field);
        if (i >= 0 && !ds.CurrentValue(i).IsNull()) calc->value += ds.CurrentValue(i).AsFloat();
      }
    };
    for (Calc* calc : c.calcs) add(calc);
    for (Group& g : c.groups) {
      for (Calc* calc : g.resets) add(calc);
    }
  }

  // Lays a child report down its columns, page after page, breaking its units as
  // column_breaks.h says.
  void FlowChild(ChildReport& c, double x, double width) {
    if (!c.visible || !c.pipeline) return;
    const double column_width = c.columns.width > 0 ? c.columns.width : width;
    FlowingBand closing;
    // The rows' primitives go to the flow store after what a flow around this one keeps there,
    // and are taken away again when this one is placed.
    const std::size_t store_base = flow_store_.size();
    const std::size_t rows = static_cast<std::size_t>(std::max(0, c.pipeline->RecordCount()));
    flow_store_.reserve(store_base + rows * (c.detail.items.size() + 1));
    Units units(rows);
    ChildUnits(c, column_width, &closing, units);
    Block column_header = c.column_header.visible ? LayBand(c.column_header, column_width) : Block{};
    const std::vector<double>& columns = c.columns.positions;
    const double header_height = column_header.height;
    constexpr double eps = 1e-6;
    std::size_t column = 0;
    double column_top = y_;
    double lowest = y_;
    double cy = y_;
    // The heading goes at the top of a column with its first block, so a column that gets
    // nothing shows no heading either.
    bool header_pending = true;
    bool column_used = false;  // the column holds rows of this child

    auto room = [&]() { return BodyBottom() - cy - (header_pending ? header_height : 0); };
    auto next_room = [&]() {
      const double top = column + 1 < columns.size() ? column_top : NextPageBodyTop();
      return BodyBottom() - top - header_height;
    };
    auto next_column = [&]() {
      lowest = std::max(lowest, cy);
      if (column + 1 < columns.size()) {
        ++column;
      } else {
        y_ = lowest;
        NewPage();
        column = 0;
        column_top = y_;
        lowest = y_;
      }
      cy = column_top;
      header_pending = true;
      column_used = false;
    };
    auto place_block = [&](const Span& b) {
      if (header_pending) {
        Append(doc_.pages.back().items, column_header.items, x + columns[column], cy);
        cy += header_height;
        header_pending = false;
      }
      AppendStored(doc_.pages.back().items, b, x + columns[column], cy);
      cy += b.height;
    };
    // Each atom is placed once, so its primitives move onto the page.
    auto place = [&](std::size_t atom) {
      const AtomAt& a = units.atom(atom);
      for (std::size_t b = a.first; b < a.first + a.count; ++b) place_block(units.block(b));
      page_has_content_ = true;
      column_used = true;
    };
    // The same list printed again right after itself (a second main row of the group) goes on in
    // the columns where it ended, with its heading, so no column is left empty between the two.
    const bool resumed = columns.size() > 1 && last_flow_.child == &c && last_flow_.page == doc_.pages.size() &&
                         last_flow_.y_after == y_ && last_flow_.column < columns.size();
    if (resumed) {
      column = last_flow_.column;
      column_top = last_flow_.column_top;
      cy = last_flow_.cy;
      lowest = last_flow_.lowest;
      column_used = true;
    }
    // Heights of the atoms of the unit being broken, reused from unit to unit.
    std::vector<double> heights;
    auto atom_heights = [&](const UnitAt& u, std::size_t from) -> const std::vector<double>& {
      heights.clear();
      for (std::size_t a = u.first + from; a < u.first + u.count; ++a) heights.push_back(units.AtomHeight(a));
      return heights;
    };
    // Under other content, a child starts here only when its first unit fits here whole or
    // breaks here by the rules (three rows at least at the bottom); otherwise in the next column,
    // or on the next page.
    if (!units.units().empty() && page_has_content_) {
      const UnitAt& u = units.units().front();
      if (units.UnitHeight(u) > room() + eps && RowsForColumn(atom_heights(u, 0), room(), true) == 0) {
        if (resumed) {
          next_column();
        } else {
          NewPage();
          column_top = cy = lowest = y_;
        }
      }
    }
    for (const UnitAt& unit : units.units()) {
      switch (PlaceRun(units.UnitHeight(unit), room(), next_room(), unit.keep_together, column_used)) {
        case RunPlacement::NextColumn:
          next_column();
          [[fallthrough]];
        case RunPlacement::Here:
          for (std::size_t a = unit.first; a < unit.first + unit.count; ++a) place(a);
          continue;
        case RunPlacement::Broken:
          break;
      }
      std::size_t i = 0;
      while (i < unit.count) {
        const std::size_t k = RowsForColumn(atom_heights(unit, i), room(), column_used);
        for (std::size_t j = i; j < i + k; ++j) place(unit.first + j);
        i += k;
        if (i < unit.count) next_column();
      }
    }
    if (units.units().empty() && (header_height > 0 || !column_header.items.empty())) {
      // An empty list still shows its heading once.
      place_block(Span{0, flow_store_.size(), flow_store_.size()});
      page_has_content_ = true;
      column_used = true;
    }
    if (store_base == 0) {
      // The outermost flow gives its store back in one block: the pages handed over meanwhile are
      // freed as they are written, and a store kept at the largest child's size would outlive them.
      flow_store_ = std::vector<Primitive>();
    } else {
      flow_store_.erase(flow_store_.begin() + static_cast<std::ptrdiff_t>(store_base), flow_store_.end());
    }
    lowest = std::max(lowest, cy);
    y_ = lowest;
    last_flow_ = FlowEnd{&c, doc_.pages.size(), column, column_top, cy, lowest, y_};
    if (!closing.children.empty()) FlowBandChildren(closing, c.summary, x + columns[column], column_width);
  }

  // Moves a stored block's primitives onto `to`, offset.
  void AppendStored(std::vector<Primitive>& to, const Span& b, double dx, double dy) {
    for (std::size_t i = b.begin; i < b.end; ++i) {
      Primitive& p = flow_store_[i];
      Offset(p, dx, dy);
      to.push_back(std::move(p));
    }
  }
  // ---- bands and items ------------------------------------------------------------------------
  struct Placed {
    double top = 0, bottom = 0;  // actual
    bool visible = false;
  };

  // Where the items of one band went, by item; a band has a handful of items, so a short list
  // searched in order costs less than a tree per band laid out. Bands of up to kInline entries
  // keep the list on the stack (no allocation per band laid out).
  class PlacedItems {
   public:
    explicit PlacedItems(std::size_t items) {
      const std::size_t capacity = 3 * items + 1;  // every item and what it moves with: never grows
      if (capacity > kInline) {
        heap_.resize(capacity);
        list_ = heap_.data();
      }
    }
    // Where an item went; an item not placed yet is entered as placed at 0.
    Placed& operator[](const Component* c) {
      for (std::size_t i = 0; i < size_; ++i) {
        if (list_[i].item == c) return list_[i].placed;
      }
      entered_early_ = true;
      return Add(c);
    }
    // The entry of the item being placed: each item is placed once, so it is searched for only
    // when an item placed before it looked it up (an item moving with one further down).
    Placed& Own(const Component* c) { return entered_early_ ? (*this)[c] : Add(c); }

   private:
    struct Entry {
      const Component* item;
      Placed placed;
    };
    Placed& Add(const Component* c) { return (new (&list_[size_++]) Entry{c, Placed{}})->placed; }
    bool entered_early_ = false;
    static constexpr std::size_t kInline = 64;
    // Raw room: an entry is written when it is added, so the room is not cleared per band.
    alignas(Entry) unsigned char inline_room_[kInline * sizeof(Entry)];
    Entry* const inline_ = reinterpret_cast<Entry*>(inline_room_);
    std::vector<Entry> heap_;
    Entry* list_ = inline_;
    std::size_t size_ = 0;
  };

  Block LayBand(Band& band, double band_width) {
    Block out;
    out.height = LayBandInto(band, band_width, out.items);
    return out;
  }

  // Lays a band out at the end of `out` (primitives relative to the band's top-left) and gives its
  // height.
  double LayBandInto(Band& band, double band_width, std::vector<Primitive>& out) {
    PlacedItems placed(band.items.size());
    // The visible items, measured, wait in pending_ (from `first` on) until the band's height is
    // known; a child report measured meanwhile lays its own bands out after them and takes its
    // entries away again.
    const std::size_t first = pending_.size();
    const std::size_t children = laid_children_.size();
    std::size_t items = 0;  // primitives the band will hold
    double content_bottom = 0, design_content_bottom = 0;
    double design_bottom_all = 0, design_bottom_visible = 0;  // for space given back by hidden items
    bool any_visible = false;
    for (auto& holder : band.items) {
      Component* item = holder.get();
      if (As<Region>(item)) continue;
      const bool visible = IsVisible(*item);
      double top = item->top;
      if (item->shift_relative_to) {
        const Component* rel = item->shift_relative_to;
        const Placed& p = placed[rel];
        top = p.bottom + (item->top - (rel->top + rel->height));
      }
      const Measured measured = visible ? Measure(*item, band_width) : Measured{item->height};
      const double height = measured.height;
      Placed& me = placed.Own(item);
      me.visible = visible;
      me.top = top;
      if (visible) {
        me.bottom = top + height;
      } else {
        me.bottom = item->shift_relative_to ? placed[item->shift_relative_to].bottom : item->top;
      }
      if (!item->anchor_bottom && !item->stretch_with_band) {
        design_content_bottom = std::max(design_content_bottom, item->top + item->height);
        if (visible) content_bottom = std::max(content_bottom, me.bottom);
      }
      if (!item->stretch_with_band) {
        design_bottom_all = std::max(design_bottom_all, item->top + item->height);
        if (visible) design_bottom_visible = std::max(design_bottom_visible, item->top + item->height);
      }
      if (visible) {
        any_visible = true;
        items += measured.lines                           ? measured.lines->size()
                 : measured.child != Measured::kNoChild ? laid_children_[measured.child].items.size()
                                                        : 1;
        pending_.push_back(Pending{item, top, measured});
      }
    }
    double height = band.height;
    if (band.grows) {
      // Hidden items at the bottom give their space back; visible ones push the band down.
      const double given_back = std::max(0.0, design_bottom_all - design_bottom_visible);
      height = any_visible ? std::max(content_bottom, band.height - given_back + (content_bottom - design_content_bottom)) : 0;
    }
    const double design_height = band.grows ? band.height - std::max(0.0, design_bottom_all - design_bottom_visible) : band.height;
    const double growth = height - design_height;
    // Room for the band at once; growing by at least half keeps a long run of bands linear.
    if (out.capacity() - out.size() < items) out.reserve(std::max(out.size() + items, out.capacity() + out.capacity() / 2));
    for (std::size_t i = first; i < pending_.size(); ++i) {
      Pending& p = pending_[i];
      double top = p.item->anchor_bottom ? p.item->top + growth : p.top;
      double h = p.item->stretch_with_band ? std::max(p.measured.height, p.item->height + growth) : p.measured.height;
      Draw(*p.item, top, h, p.measured, out);
    }
    pending_.resize(first);
    laid_children_.resize(children);
    return height;
  }

  // A memo's text broken into lines in the item's font and width. Texts repeat row after row (the
  // same codes on many sides), so each distinct text of an item is broken once and kept (a table
  // an item, emptied when it gets large); the lines stay where they are until the item's next text.
  const std::vector<std::string>& WrappedLines(const DBText& item, const std::string& text, double width) {
    constexpr std::size_t kMostKept = 4096;
    std::unordered_map<std::string, WrappedText>& kept = wrapped_[&item];
    auto found = kept.find(text);
    if (found != kept.end()) {
      WrappedText& w = found->second;
      if (w.width == width && w.wrap == item.wrap && SameFont(w.font, item.font)) return w.lines;
      w = WrappedText{item.font, width, item.wrap, WrapText(text, item.font, width, item.wrap)};
      return w.lines;
    }
    if (kept.size() >= kMostKept) kept.clear();
    return kept.emplace(text, WrappedText{item.font, width, item.wrap, WrapText(text, item.font, width, item.wrap)})
        .first->second.lines;
  }

  // The item's height as printed, with what was laid out while measuring it.
  Measured Measure(Component& item, double band_width) {
    if (auto* text = As<DBText>(&item); text && text->memo) {
      std::string value = text->pipeline ? FieldText(*text->pipeline, text->field, text->format, text->blank_when_zero,
                                                     text->field_index)
                                         : "";
      const double wrap_width = text->wrap_width > 0 ? std::min(text->wrap_width, text->width) : text->width;
      const std::vector<std::string>& lines = WrappedLines(*text, value, wrap_width);
      return Measured{std::max(item.height, LineHeight(text->font) * lines.size()), Measured::kNoChild, &lines};
    }
    if (auto* sub = As<SubReport>(&item); sub && sub->child) {
      Block b = LayBlockChild(*sub->child, item.width > 0 ? item.width : band_width);
      laid_children_.push_back(std::move(b));
      return Measured{laid_children_.back().height, laid_children_.size() - 1};
    }
    return Measured{item.height};
  }

  // Draws the item at `top` with its printed height; each primitive is built in place at the end
  // of `out`.
  void Draw(Component& item, double top, double height, const Measured& measured, std::vector<Primitive>& out) {
    const double x = item.left;
    if (auto* label = As<Label>(&item)) {
      double w = label->width > 0 ? label->width : TextWidth(label->caption, label->font);
      Emit<TextRun>(out, x, top, w, height, FitText(label->caption, label->font, w), label->font, label->color,
                    label->align);
    } else if (auto* text = As<DBText>(&item)) {
      if (text->memo) {
        const double lh = LineHeight(text->font);
        const std::vector<std::string>& lines = *measured.lines;
        for (std::size_t i = 0; i < lines.size(); ++i) {
          Emit<TextRun>(out, x, top + lh * i, text->width, lh, lines[i], text->font, text->color, text->align);
        }
      } else {
        std::string value = text->pipeline ? FieldText(*text->pipeline, text->field, text->format,
                                                       text->blank_when_zero, text->field_index)
                                           : "";
        if (text->shrink_to_fit) {
          Font font = ShrunkToFit(value, text->font, text->width - kShrinkClearance);
          Emit<TextRun>(out, x, top, text->width, height, std::move(value), std::move(font), text->color, text->align);
        } else {
          FitTextInPlace(value, text->font, text->width);
          Emit<TextRun>(out, x, top, text->width, height, std::move(value), text->font, text->color, text->align);
        }
      }
    } else if (auto* shape = As<Shape>(&item)) {
      Emit<Rect>(out, x, top, shape->width, height, shape->filled, shape->fill, shape->pen_width, shape->pen);
    } else if (auto* rule = As<Rule>(&item)) {
      if (rule->vertical) {
        Emit<Line>(out, x, top, x, top + height, rule->pen_width, rule->pen);
      } else {
        Emit<Line>(out, x, top, x + rule->width, top, rule->pen_width, rule->pen);
      }
    } else if (auto* picture = As<Picture>(&item)) {
      if (picture->bitmap) Emit<Image>(out, x, top, picture->width, height, picture->bitmap);
    } else if (auto* sys = As<SystemVariable>(&item)) {
      std::string value = sys->kind == SystemVariable::Kind::PageSetDesc
                              ? std::string(kPageDescMarker)
                              : FitText(FormatPattern(print_time_, r_.print_datetime_pattern), sys->font, sys->width);
      Emit<TextRun>(out, x, top, sys->width, height, std::move(value), sys->font, kBlack, sys->align);
    } else if (auto* calc = As<Calc>(&item)) {
      std::string value = calc->format.empty() ? FormatNumber(calc->value, "0") : FormatNumber(calc->value, calc->format);
      FitTextInPlace(value, calc->font, calc->width);
      Emit<TextRun>(out, x, top, calc->width, height, std::move(value), calc->font, kBlack, calc->align);
    } else if (As<SubReport>(&item)) {
      Append(out, std::move(laid_children_[measured.child].items), x, top);
    }
  }

  // A child report laid out whole, as one block (kept together, never split).
  Block LayBlockChild(ChildReport& c, double width) {
    Block out;
    if (!c.visible || !c.pipeline) return out;
    for (Calc* calc : c.calcs) calc->value = 0;
    double y = 0;
    if (c.title.visible) {
      Block t = LayBand(c.title, width);
      Append(out.items, std::move(t.items), 0, y);
      y += t.height;
    }
    const std::vector<double>& columns = c.columns.positions;
    const bool across = c.columns.across_then_down && columns.size() > 1;
    db::DataSet& ds = *c.pipeline;
    std::size_t i = 0;
    double line_height = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
      Accumulate(c, ds);
      if (!c.detail.visible) continue;
      if (c.detail.before_print) c.detail.before_print();
      Block row = LayBand(c.detail, c.columns.width > 0 ? c.columns.width : width);
      if (across) {
        const std::size_t col = i % columns.size();
        if (col == 0 && i > 0) {
          y += line_height;
          line_height = 0;
        }
        Append(out.items, std::move(row.items), columns[col], y);
        line_height = std::max(line_height, row.height);
      } else {
        Append(out.items, std::move(row.items), columns.front(), y);
        y += row.height;
      }
    }
    y += line_height;
    if (c.summary.visible) {
      Block s = LayBand(c.summary, width);
      Append(out.items, std::move(s.items), 0, y);
      y += s.height;
    }
    out.height = y;
    return out;
  }

  Report& r_;
  double print_time_;
  const PageDone* page_done_;
  const PageTaken* take_;
  Document doc_;
  double y_ = 0, body_top_ = 0, body_left_ = 0, body_width_ = 0;
  bool page_has_content_ = false;
  std::size_t page_finished_ = 0;
  std::size_t most_items_ = 0;  // items on the fullest page so far
  struct PageDescAt {
    std::size_t page, item;
  };
  std::vector<PageDescAt> page_descs_;  // the page descriptions, by page and item
  double page_header_height_ = 0;
  // Where the last child report that flowed ended.
  struct FlowEnd {
    const ChildReport* child = nullptr;
    std::size_t page = 0, column = 0;
    double column_top = 0, cy = 0, lowest = 0, y_after = 0;
  } last_flow_;
  std::vector<Group*> open_groups_;  // groups whose header printed and whose rows go on
  // The visible items of the bands being laid out, measured, waiting for their band's height.
  struct Pending {
    Component* item;
    double top;
    Measured measured;
  };
  std::vector<Pending> pending_;
  // Child reports laid out whole while their band's items are measured, until the band is drawn.
  std::vector<Block> laid_children_;
  // The primitives of the child reports' rows laid out and not placed yet (Span: a range of it).
  std::vector<Primitive> flow_store_;
  struct WrappedText {
    Font font;
    double width = 0;
    WrapMode wrap = WrapMode::Words;
    std::vector<std::string> lines;
  };
  std::unordered_map<const DBText*, std::unordered_map<std::string, WrappedText>> wrapped_;  // by memo
};

}  // namespace

std::string FormatNumber(double value, const std::string& pattern) {
  std::string section = pattern;
  bool negative = value < 0;
  std::size_t semicolon = pattern.find(';');
  if (semicolon != std::string::npos) section = negative ? pattern.substr(semicolon + 1) : pattern.substr(0, semicolon);
  const bool thousands = section.find(',') != std::string::npos;
  const bool explicit_sign = negative && semicolon != std::string::npos && section.find('-') != std::string::npos;
  long long whole = std::llround(std::fabs(value));
  std::string digits = std::to_string(whole);
  if (thousands) {
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) grouped += '.';
      grouped += digits[i];
    }
    digits = grouped;
  }
  if (negative && whole != 0) return (explicit_sign || semicolon == std::string::npos ? "-" : "") + digits;
  return digits;
}

std::string PageDescription(const std::string& format, int page, int count) {
  std::string out;
  int numbers = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd') {
      const int n = numbers++ == 0 ? page : count;
      out += n < 0 && numbers == 2 ? std::string("?") : std::to_string(n);
      ++i;
    } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

Document Fill(Report& report, double print_time) { return Engine(report, print_time).Run(); }

Document Fill(Report& report, double print_time, const PageDone& page_done) {
  return Engine(report, print_time, &page_done).Run();
}

Document Fill(Report& report, double print_time, const PageTaken& take) {
  return Engine(report, print_time, nullptr, &take).Run();
}

}  // namespace r08::report
