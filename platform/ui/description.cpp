// Window descriptions: lookups, shortcuts, the align rules and the tab sequence.
#include "platform/ui/description.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <stdexcept>

namespace r08::ui {

const char* ControlKindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::Panel:
      return "panel";
    case ControlKind::Bevel:
      return "bevel";
    case ControlKind::ToolBar:
      return "tool bar";
    case ControlKind::ToolButton:
      return "tool button";
    case ControlKind::SpeedButton:
      return "speed button";
    case ControlKind::Button:
      return "button";
    case ControlKind::Label:
      return "label";
    case ControlKind::Edit:
      return "edit";
    case ControlKind::Memo:
      return "memo";
    case ControlKind::CheckBox:
      return "check box";
    case ControlKind::RadioButton:
      return "radio button";
    case ControlKind::ComboBox:
      return "combo box";
    case ControlKind::DateEdit:
      return "date editor";
    case ControlKind::LookupCombo:
      return "lookup list";
    case ControlKind::NumEdit:
      return "numeric edit";
    case ControlKind::Grid:
      return "data grid";
  }
  // Reached only for a value that is none of the enumerators, such as an integer cast to
  // ControlKind.
  return "control";
}

namespace {

// Each character goes through unsigned char before toupper, because a negative char value is not a
// valid argument.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct NamedKey {
  const char* name;
  unsigned key;
};
// Virtual-key codes of the named keys (the values Windows gives them).
constexpr NamedKey kNamedKeys[] = {
    {"ESC", 0x1B},  {"ENTER", 0x0D}, {"TAB", 0x09},  {"SPACE", 0x20}, {"BKSP", 0x08},
    {"PGUP", 0x21}, {"PGDN", 0x22},  {"END", 0x23},  {"HOME", 0x24},  {"LEFT", 0x25},
    {"UP", 0x26},   {"RIGHT", 0x27}, {"DOWN", 0x28}, {"INS", 0x2D},   {"DEL", 0x2E},
};

}  // namespace

// Leading "modifier+" prefixes are peeled off left to right and matched without regard to case,
// then the rest is read as the key. For example, "Shift+Ctrl+F4" sets shift and ctrl and leaves
// "F4", which gives 0x70 + 3.
ShortCut ParseShortCut(const std::string& text) {
  ShortCut s;
  std::string rest = text;
  for (;;) {
    std::size_t plus = rest.find('+');
    // A '+' with nothing after it stays in the key text instead of acting as a separator. "Ctrl++"
    // leaves "+" as the key and "Ctrl+" leaves "CTRL+", and neither matches any key, so both
    // throw.
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    std::string mod = Upper(rest.substr(0, plus));
    if (mod == "CTRL")
      s.ctrl = true;
    else if (mod == "SHIFT")
      s.shift = true;
    else if (mod == "ALT")
      s.alt = true;
    else
      throw std::invalid_argument("Unknown modifier '" + rest.substr(0, plus) + "' in shortcut '" + text + "'");
    // Modifiers may come in any order and may repeat; a repeat only sets the same flag again.
    rest = rest.substr(plus + 1);
  }
  std::string key = Upper(rest);
  // A single letter or digit is its own upper-case ASCII code, so "p" gives 'P'.
  if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0]))) {
    s.key = static_cast<unsigned char>(key[0]);
    return s;
  }
  // An 'F' followed only by digits maps F1..F24 to 0x70..0x87. F0 and F25 fall through to the
  // named keys and then throw. A lone "F" was already taken as a letter above.
  if (key.size() >= 2 && key[0] == 'F' && std::all_of(key.begin() + 1, key.end(), ::isdigit)) {
    int n = std::stoi(key.substr(1));
    if (n >= 1 && n <= 24) {
      s.key = 0x70 + static_cast<unsigned>(n - 1);
      return s;
    }
  }
  // The text was upper-cased, so "esc", "Esc" and "ESC" all match.
  for (const NamedKey& k : kNamedKeys) {
    if (key == k.name) {
      s.key = k.key;
      return s;
    }
  }
  throw std::invalid_argument("Unknown key '" + rest + "' in shortcut '" + text + "'");
}

// The modifiers always come out in the order Shift, Ctrl, Alt, whatever order the text was parsed
// in.
std::string ShortCutText(const ShortCut& s) {
  std::string out;
  if (s.shift) out += "Shift+";
  if (s.ctrl) out += "Ctrl+";
  if (s.alt) out += "Alt+";
  if (s.key >= 0x70 && s.key <= 0x87) return out + "F" + std::to_string(s.key - 0x70 + 1);
  // A named key is written with its table name, so 0x1B gives "ESC", which ParseShortCut reads
  // back.
  for (const NamedKey& k : kNamedKeys) {
    if (k.key == s.key) {
      std::string name = k.name;
      return out + name[0] + std::string(name.begin() + 1, name.end());
    }
  }
  // Any other code is written as one character, so letters and digits read back as the same code.
  return out + static_cast<char>(s.key);
}

// An '&' followed by another '&' is skipped together with it. The loop stops before the last
// character, so a trailing '&' gives 0. Example: "Save && E&xit" skips the pair and returns 'X'.
char AcceleratorOf(const std::string& caption) {
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(caption[i + 1])));
  }
  return 0;
}

// The fallback is used only when the key is absent; a stored empty string is returned as it is.
std::string Control::Property(const std::string& key, const std::string& fallback) const {
  auto it = properties.find(key);
  return it == properties.end() ? fallback : it->second;
}

Control PlacedControl(const std::string& name, ControlKind kind, int left, int top, int width, int height,
                      int tab_order) {
  Control c;
  c.name = name;
  c.kind = kind;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.tab_order = tab_order;
  c.tab_stop = tab_order >= 0;
  return c;
}

namespace {

// The search is depth-first, with each control checked before its children and each sibling's
// whole subtree before the next sibling. If names repeat, the first match in that order wins.
Control* FindControl(std::vector<Control>& list, const std::string& name) {
  for (Control& c : list) {
    if (c.name == name) return &c;
    if (Control* inner = FindControl(c.children, name)) return inner;
  }
  return nullptr;
}

// Returns the container of the first match. The result is null both for a top-level control and
// for a name that is absent.
const Control* FindParent(const std::vector<Control>& list, const std::string& name, const Control* parent) {
  for (const Control& c : list) {
    if (c.name == name) return parent;
    if (const Control* p = FindParent(c.children, name, &c)) return p;
  }
  return nullptr;
}

}  // namespace

Control* Window::Find(const std::string& name) { return FindControl(controls, name); }
const Control* Window::Find(const std::string& name) const {
  // The const_cast reuses the mutable search; nothing is modified, and the result goes back as
  // const.
  return FindControl(const_cast<std::vector<Control>&>(controls), name);
}
const Control* Window::ParentOf(const std::string& name) const { return FindParent(controls, name, nullptr); }
Menu* Window::FindMenu(const std::string& name) {
  for (Menu& m : menus)
    if (m.name == name) return &m;
  return nullptr;
}
const Menu* Window::FindMenu(const std::string& name) const { return const_cast<Window*>(this)->FindMenu(name); }
Control& Window::At(const std::string& name) {
  Control* c = Find(name);
  if (!c) throw std::invalid_argument("The window " + class_name + " has no control named '" + name + "'");
  return *c;
}

namespace {

struct Box {
  int left, top, width, height;
};

// In a tool bar only unaligned controls flow; aligned ones keep their designed box.
bool FlowsInToolBar(const Control& c) { return c.align == Align::None; }

// Boxes are computed relative to the parent. Adding ox and oy turns them into client coordinates,
// and each child's box becomes the area its own children are laid out in.
void LayOut(const std::vector<Control>& children, Box area, bool tool_bar, int ox, int oy,
            std::vector<Placement>& out) {
  // Start from the designed positions; aligned controls are then placed by the rules.
  std::vector<Box> boxes;
  for (const Control& c : children) boxes.push_back({c.left, c.top, c.width, c.height});
  // The visible flowing items are placed side by side at top 0 with their designed sizes. Widths
  // 70, 8 and 70 give lefts 0, 70 and 78.
  if (tool_bar) {
    int x = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (!FlowsInToolBar(children[i]) || !children[i].visible) continue;
      boxes[i].left = x;
      boxes[i].top = 0;
      x += boxes[i].width;
    }
  } else {
    // Each aligned control takes a slice of the free area. In a 400 x 300 area, a Top child 37
    // high gets (0,0,400,37) and leaves top 37, height 263, which a Client child then fills.
    Box free = {0, 0, area.width, area.height};
    // All Top children are placed before any Bottom one, and so on; within a pass the child order
    // decides.
    for (Align pass : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
      for (std::size_t i = 0; i < children.size(); ++i) {
        // Hidden controls take no space and unaligned ones keep their designed box.
        if (children[i].align != pass || !children[i].visible) continue;
        Box& b = boxes[i];
        switch (pass) {
          case Align::Top:
            b = {free.left, free.top, free.width, b.height};
            free.top += b.height;
            free.height -= b.height;
            break;
          case Align::Bottom:
            // Bottom children stack upward from the bottom of what is left.
            b = {free.left, free.top + free.height - b.height, free.width, b.height};
            free.height -= b.height;
            break;
          case Align::Left:
            b = {free.left, free.top, b.width, free.height};
            free.left += b.width;
            free.width -= b.width;
            break;
          case Align::Right:
            b = {free.left + free.width - b.width, free.top, b.width, free.height};
            free.width -= b.width;
            break;
          case Align::Client:
            // The free area is not shrunk here, so several Client children all get the same box.
            b = free;
            break;
          case Align::None:
            break;
        }
      }
    }
  }
  // Every child gets a placement, hidden ones included. A container comes before its children in
  // the output.
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Control& c = children[i];
    out.push_back({c.name, ox + boxes[i].left, oy + boxes[i].top, boxes[i].width, boxes[i].height});
    LayOut(c.children, boxes[i], c.kind == ControlKind::ToolBar, ox + boxes[i].left, oy + boxes[i].top, out);
  }
}

}  // namespace

std::vector<Placement> Layout(const Window& window) {
  std::vector<Placement> out;
  LayOut(window.controls, {0, 0, window.client_width, window.client_height}, false, 0, 0, out);
  return out;
}

namespace {

// A stable sort by tab order puts -1 (mapped to 1 << 30) last in creation order; for example,
// orders 2, -1 and 0 come out as 0, 2, -1. Children are visited for every control, so a container
// outside the tab order still contributes its children.
void Sequence(const std::vector<Control>& children, std::vector<std::string>& out) {
  std::vector<const Control*> ordered;
  for (const Control& c : children) ordered.push_back(&c);
  // Controls without a tab order keep their place after the ordered ones, as created.
  std::stable_sort(ordered.begin(), ordered.end(), [](const Control* a, const Control* b) {
    int ka = a->tab_order < 0 ? 1 << 30 : a->tab_order;
    int kb = b->tab_order < 0 ? 1 << 30 : b->tab_order;
    return ka < kb;
  });
  for (const Control* c : ordered) {
    // A control with an order but no tab-stop flag is left out, while its children are still
    // listed.
    if (c->tab_stop && c->tab_order >= 0) out.push_back(c->name);
    Sequence(c->children, out);
  }
}

}  // namespace

std::vector<std::string> TabSequence(const Window& window) {
  std::vector<std::string> out;
  Sequence(window.controls, out);
  return out;
}

// Walks up from the control through ParentOf until a control has its own font, searching the whole
// tree by name at each step. A top-level control without a font, or an absent name, gets the
// window's font.
Font EffectiveFont(const Window& window, const std::string& control) {
  std::string name = control;
  while (!name.empty()) {
    const Control* c = window.Find(name);
    if (!c) break;
    if (c->font) return *c->font;
    const Control* parent = window.ParentOf(name);
    name = parent ? parent->name : std::string();
  }
  return window.font;
}

}  // namespace r08::ui
