// Window descriptions as data: a window's settings and its control tree, as a window designer
// would store them (names, kinds, pixel positions at 96 dpi, captions, hints, fonts, tab order
// and the handler bound to each event by name). The Win32 builder turns one into real
// controls; the native tests read them directly.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace r08::ui {

enum class ControlKind {
  Panel,        // a plain container; Color, Bevel
  Bevel,        // a line or frame drawn on its parent (Shape: "BottomLine", "Frame")
  ToolBar,      // holds tool buttons and other controls side by side, left to right
  ToolButton,   // an item of a tool bar: a separator or divider of the given width
  SpeedButton,  // a flat button that never takes the focus; in a tool bar a tool-bar button
  Button,       // an ordinary push button
  Label,
  Edit,  // one line of text
  Memo,  // several lines of text, a vertical scroll bar
  CheckBox,
  RadioButton,
  ComboBox,     // a drop-down list: the user picks, cannot type
  DateEdit,     // a date with masked input (day, month, year fields)
  LookupCombo,  // a drop-down list bound to a data set: key field, shown field
  NumEdit,      // the numeric edit control
  Grid,         // a data grid: rows of a data set, a selected column
};
const char* ControlKindName(ControlKind kind);

enum class Align { None, Top, Bottom, Left, Right, Client };
enum class TextAlign { Left, Right, Center };

// Colours: either a system colour or an RGB value.
struct Color {
  enum class System { None, ButtonFace, Window, WindowText, ButtonShadow, GrayText };
  System system = System::None;
  unsigned rgb = 0;  // 0x00BBGGRR when system is None
  static Color Sys(System s) { return Color{s, 0}; }
  static Color Rgb(unsigned char r, unsigned char g, unsigned char b) {
    return Color{System::None,
                 static_cast<unsigned>(r) | (static_cast<unsigned>(g) << 8) | (static_cast<unsigned>(b) << 16)};
  }
  bool operator==(const Color&) const = default;
};
inline const Color kWhite = Color::Rgb(255, 255, 255);
inline const Color kBlack = Color::Rgb(0, 0, 0);
inline const Color kNavy = Color::Rgb(0, 0, 128);

struct Font {
  std::string name = "MS Sans Serif";
  int height = -11;  // negative: character height in pixels at 96 dpi
  bool bold = false;
  Color color = kBlack;
  enum class Charset { Default, Ansi } charset = Charset::Default;
  bool operator==(const Font&) const = default;
};

// A keyboard shortcut: a virtual-key code with modifiers ("Ctrl+P", "Ctrl+F4", "Esc", "F3").
struct ShortCut {
  unsigned key = 0;  // Windows virtual-key code (letters and digits are their upper-case ASCII)
  bool ctrl = false, shift = false, alt = false;
  bool operator==(const ShortCut&) const = default;
};
// Parses "Ctrl+I", "Shift+Ctrl+F4", "Esc", "Enter", "F3"; raises std::invalid_argument.
ShortCut ParseShortCut(const std::string& text);
std::string ShortCutText(const ShortCut& s);
// The accelerator letter of a caption ("&Visualiza" gives 'V'; "&&" is a literal ampersand);
// 0 when it has none.
char AcceleratorOf(const std::string& caption);

struct MenuItem {
  std::string name;
  std::string caption;  // "-" is a separator
  std::optional<ShortCut> shortcut;
  std::string on_click;  // handler name
  // The bool field of the form's state that the item's enabled state shows (see
  // Form::BindField); empty: none, the item stays enabled. Its own initializer lets an item be
  // written with its first members only.
  std::string enabled_field{};
};

struct Menu {
  std::string name;
  std::vector<MenuItem> items;
};

struct Control {
  std::string name;
  ControlKind kind = ControlKind::Panel;
  int left = 0, top = 0, width = 0, height = 0;
  Align align = Align::None;
  std::string caption;
  std::string hint;
  std::optional<Font> font;    // none: the parent's font
  std::optional<Color> color;  // none: the parent's colour
  int tab_order = -1;          // -1: takes no part in the tab order
  bool tab_stop = false;
  bool visible = true;
  bool enabled = true;
  bool flat = false;
  bool bevel = false;    // panels: a raised or lowered edge
  bool checked = false;  // check boxes, radio buttons
  TextAlign alignment = TextAlign::Left;
  std::string popup_menu;          // the control's own context menu
  std::vector<std::string> items;  // combo boxes
  // Kind-specific settings: "Shape", "Decimals", "ShowSeparator", "Value", "ListSource",
  // "KeyField", "ListField", "Style" ("Separator", "Divider").
  std::map<std::string, std::string> properties;
  // Event name ("OnClick", "OnExit", "OnEnter", "OnKeyDown", "OnChange", "OnCloseUp") to the
  // name of the handler bound to it.
  std::map<std::string, std::string> events;
  // The field of the form's state that the control shows (see Form::BindField); empty: none.
  std::string field;
  // The bool fields of the form's state that the control's visibility and enabled state show;
  // empty: none, the control keeps what it was designed with. Shown only, never read back.
  std::string visible_field, enabled_field;
  std::vector<Control> children;

  std::string Property(const std::string& key, const std::string& fallback = "") const;
};

enum class BorderStyle { Single, Sizeable, Dialog };
enum class Position { Designed, ScreenCenter };

struct Window {
  std::string class_name;  // the form class: "TCF_Global_Form7", ...
  std::string caption;
  int client_width = 0, client_height = 0;
  BorderStyle border = BorderStyle::Sizeable;
  bool system_menu = true, minimize_box = true, maximize_box = true;
  Position position = Position::Designed;
  bool maximized = false;
  Font font;
  Color color = Color::Sys(Color::System::ButtonFace);
  bool key_preview = false;
  std::string popup_menu;  // the window's context menu: its shortcuts work anywhere in the window
  // Menus whose shortcuts also work anywhere in the window without being its context menu.
  std::vector<std::string> shortcut_menus;
  std::map<std::string, std::string> events;  // "OnCreate", "OnShow", "OnKeyPress", "OnClose"
  std::vector<Control> controls;
  std::vector<Menu> menus;
  // Non-visual components by name and kind ("PrintDialog1" -> "PrintDialog") with settings.
  struct Component {
    std::string name, kind;
    std::map<std::string, std::string> properties;
  };
  std::vector<Component> components;

  // Lookups by name over the whole tree; null when absent.
  Control* Find(const std::string& name);
  const Control* Find(const std::string& name) const;
  const Control* ParentOf(const std::string& name) const;
  Menu* FindMenu(const std::string& name);
  const Menu* FindMenu(const std::string& name) const;
  // Raises std::invalid_argument naming what is missing.
  Control& At(const std::string& name);
};

// Where each control lands, in client pixels at 96 dpi relative to the window's client area,
// after the align rules (top, bottom, left, right, then client fill, in child order as the
// platform does) and tool-bar flow (items side by side from the left).
struct Placement {
  std::string name;
  int left, top, width, height;
};
std::vector<Placement> Layout(const Window& window);

// The controls that take part in the tab order, in the order the Tab key visits them: the
// window's controls by tab order, each container's children right after the container.
std::vector<std::string> TabSequence(const Window& window);

// The font a control is drawn with: its own or the nearest parent's, else the window's.
Font EffectiveFont(const Window& window, const std::string& control);

// Scales a length at 96 dpi to the screen's dpi, rounding as the platform does.
inline int Scale(int pixels, int dpi) {
  long long v = static_cast<long long>(pixels) * dpi;
  return static_cast<int>(v >= 0 ? (v + 48) / 96 : -((-v + 48) / 96));
}

}  // namespace r08::ui
