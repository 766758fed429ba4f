// The report template: bands, groups, child reports, columns and items at millimetre positions,
// over pipelines (data sets). The engine (engine.h) lays a template out into a Document.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/dataset.h"
#include "platform/report/prepared.h"
#include "platform/report/text_metrics.h"

namespace r08::report {

struct ChildReport;
struct Band;

// What an item is: the engine tells items apart by it, once per item and row, without a
// run-time type search.
enum class ComponentType { Other, Label, DBText, Shape, Rule, Picture, SystemVariable, Calc, Region, SubReport };

// An item of a band. Positions are relative to the band's top-left corner.
struct Component {
  virtual ~Component() = default;
  ComponentType type = ComponentType::Other;  // set by each kind of item
  std::string name;
  double left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  // Sits below that item, at its design distance, moving with its growth (and up when it is
  // hidden, giving back its space).
  Component* shift_relative_to = nullptr;
  // Keeps its design distance to the bottom of the band when the band grows.
  bool anchor_bottom = false;
  // Grows to the band's height (vertical rules and cell frames).
  bool stretch_with_band = false;
  // A region this item belongs to: hidden with it.
  Component* region = nullptr;
};

struct Label : Component {
  static constexpr ComponentType kType = ComponentType::Label;
  Label() { type = kType; }
  std::string caption;
  Font font;
  Align align = Align::Left;
  Color color = kBlack;
};

// A field of a pipeline's current row. Dates use `format` ("dd/mm/yyyy hh:nn"); numbers use
// "#,0" style formats or none; blank_when_zero prints nothing for 0.
struct DBText : Component {
  static constexpr ComponentType kType = ComponentType::DBText;
  DBText() { type = kType; }
  db::DataSet* pipeline = nullptr;
  std::string field;
  Font font;
  Align align = Align::Left;
  Color color = kBlack;
  std::string format;
  bool blank_when_zero = false;
  // Memo behaviour: grows with its text, wrapped as `wrap` says to `wrap_width` (0: the box's
  // width; narrower keeps the lines clear of a rule the box reaches over).
  bool memo = false;
  WrapMode wrap = WrapMode::Words;
  double wrap_width = 0;
  // One line: printed in a smaller size when it is too wide for its box, so it stays whole
  // (numbers in a narrow grid). Other single-line texts too wide are cut at their end with "…".
  bool shrink_to_fit = false;
  // Where the engine found `field` in the pipeline the last time (-1: not yet).
  int field_index = -1;
};

struct Shape : Component {
  static constexpr ComponentType kType = ComponentType::Shape;
  Shape() { type = kType; }
  bool filled = false;
  Color fill = kWhite;
  double pen_width = 0.265;  // 0: no outline
  Color pen = kBlack;
};

struct Rule : Component {
  static constexpr ComponentType kType = ComponentType::Rule;
  Rule() { type = kType; }
  bool vertical = false;
  double pen_width = 0.265;
  Color pen = kBlack;
};

struct Picture : Component {
  static constexpr ComponentType kType = ComponentType::Picture;
  Picture() { type = kType; }
  std::shared_ptr<const Bitmap> bitmap;
};

// Page number and count ("Página X de Y") or the print date and time.
struct SystemVariable : Component {
  static constexpr ComponentType kType = ComponentType::SystemVariable;
  SystemVariable() { type = kType; }
  enum class Kind { PageSetDesc, PrintDateTime } kind = Kind::PageSetDesc;
  Font font;
  Align align = Align::Left;
};

// A count or sum of a pipeline field over the rows printed since its reset (the group it
// belongs to, or the whole child report).
struct Calc : Component {
  static constexpr ComponentType kType = ComponentType::Calc;
  Calc() { type = kType; }
  enum class Kind { Count, Sum } kind = Kind::Count;
  std::string field;
  Font font;
  Align align = Align::Right;
  std::string format;  // "#,0;-#,0" style: thousands separator '.', no decimals
  double value = 0;    // maintained by the engine
};

// A region: a visibility switch for the items that name it. Kept together with its items.
struct Region : Component {
  static constexpr ComponentType kType = ComponentType::Region;
  Region() { type = kType; }
};

// A child report placed in a band.
struct SubReport : Component {
  static constexpr ComponentType kType = ComponentType::SubReport;
  SubReport() { type = kType; }
  ChildReport* child = nullptr;
};

struct Band {
  double height = 0;  // design height
  bool visible = true;
  bool grows = true;  // height follows the items (grows, and shrinks when items are hidden)
  std::vector<std::unique_ptr<Component>> items;
  std::function<void()> before_print;

  template <class T>
  T* Add(std::unique_ptr<T> item) {
    T* raw = item.get();
    items.push_back(std::move(item));
    return raw;
  }
};

struct Group {
  std::string field;  // break field of the report's or child's pipeline
  bool new_page = false;
  bool keep_together = false;
  Band header, footer;
  // Printed under the page header of every further page the group runs onto (none when empty).
  Band continued_header;
  std::vector<Calc*> resets;  // calculations reset at each new group
};

struct Columns {
  std::vector<double> positions{0};  // left of each column, relative to the child's left
  double width = 0;
  bool across_then_down = false;  // fill a line of columns, then the next line
};

struct ChildReport {
  db::DataSet* pipeline = nullptr;
  bool visible = true;
  bool keep_together = false;
  Band title;          // once, at the start
  Band column_header;  // at the top of every column (and page)
  Band detail;
  Band summary;        // once, at the end
  std::vector<Group> groups;
  Columns columns;
  std::vector<Calc*> calcs;  // calculations over the whole child
};

struct Margins {
  double left = 6.35, top = 6.35, right = 6.35, bottom = 6.35;
};

struct Report {
  std::string title;
  double page_width = 297, page_height = 210;
  Margins margins;
  db::DataSet* pipeline = nullptr;
  Band page_header, page_footer, detail, summary;
  bool summary_new_page = true;
  std::vector<Group> groups;
  std::function<void()> before_print;
  // Text of the outline entry that starts with each first group's header; none when empty.
  std::function<std::string()> outline_title;
  // Text of the outline entry of the summary band; none when empty.
  std::string summary_outline_title;
  // "Página %d de %d" and the print date and time format.
  std::string page_desc_format = "Página %d de %d";
  std::string print_datetime_pattern = "dd/mm/yyyy hh:nn";
};

}  // namespace r08::report
