// The Win32 view of a form: the builder from the description and the message handling.
#include "platform/win32/form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/win32/application.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/glyphs.h"

namespace r08::win32 {

using ui::ControlKind;

namespace {

constexpr wchar_t kFormClass[] = L"R08Form";
constexpr wchar_t kPanelClass[] = L"R08Panel";
constexpr wchar_t kOwnerProp[] = L"R08.FormWindow";
constexpr UINT kRedirectedKey = WM_APP + 0x52;  // a keyboard message handed over by the hook
constexpr UINT kReleaseMessage = WM_APP + 0x53;
constexpr int kFirstMenuCommand = 0x6000;

struct Registered {
  const wchar_t* native_class;
  BehaviourFactory factory;
};
std::map<ControlKind, Registered>& Behaviours() {
  static std::map<ControlKind, Registered> map;
  return map;
}

void RegisterClasses(HINSTANCE instance) {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = FormWindow::WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
  wc.lpszClassName = kFormClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the window class of the module's windows: " +
                             LastErrorText("RegisterClassExW"));
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = FormWindow::PanelProc;
  wc.lpszClassName = kPanelClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the panel class: " + LastErrorText("RegisterClassExW"));
  done = true;
}

FormWindow* OwnerOf(HWND hwnd) { return static_cast<FormWindow*>(GetPropW(hwnd, kOwnerProp)); }

int XOf(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
int YOf(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }

std::wstring WideCaption(const std::string& caption) { return Wide(caption); }

bool IsModifier(unsigned vk) {
  return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_LSHIFT || vk == VK_RSHIFT ||
         vk == VK_LCONTROL || vk == VK_RCONTROL || vk == VK_LMENU || vk == VK_RMENU;
}

// The combo box whose drop-down list is open and takes the keys of `focus` (the box itself or
// its edit part), or null.
HWND OpenDropDown(HWND focus) {
  for (HWND h = focus; h; h = GetParent(h)) {
    wchar_t cls[16] = {};
    GetClassNameW(h, cls, 16);
    if (_wcsicmp(cls, L"ComboBox") == 0) return SendMessageW(h, CB_GETDROPPEDSTATE, 0, 0) ? h : nullptr;
    if (GetWindowLongPtrW(h, GWL_STYLE) & WS_POPUP) break;
  }
  return nullptr;
}

// The keys an open drop-down list answers itself: it closes on Esc, Enter and Alt+Up (or F4)
// and moves its choice on the others; none of them is the window's.
bool IsDropDownKey(unsigned vk, bool alt) {
  switch (vk) {
    case VK_ESCAPE:
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_F4:
      return true;
    case VK_HOME:
    case VK_END:
      return !alt;
    default:
      return false;
  }
}

}  // namespace

void RegisterControlBehaviour(ControlKind kind, const wchar_t* native_class, BehaviourFactory factory) {
  Behaviours()[kind] = {native_class, factory};
}

// One control of the description and its window.
struct FormWindow::Item {
  ui::Control control;  // without its children
  HWND hwnd = nullptr;
  WNDPROC original = nullptr;  // the native procedure, when subclassed
  std::unique_ptr<ControlBehaviour> behaviour;
  std::wstring hint;  // kept for tooltip requests
  ui::Color background;
  bool change_pending = false;  // a combo box's choice moved in its open list, not yet applied
};

FormWindow::FormWindow(Application& app, std::unique_ptr<ui::Form> form) : app_(app), form_(std::move(form)) {
  form_->AttachView(this);
}

FormWindow::~FormWindow() {
  destroying_ = true;  // no handler runs while the controls go
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  if (tooltip_ && IsWindow(tooltip_)) DestroyWindow(tooltip_);
  for (auto& [name, menu] : menus_) DestroyMenu(menu);
  for (HIMAGELIST list : image_lists_) DestroyImageList(list);
  for (auto& [font, handle] : fonts_) DeleteObject(handle);
  for (auto& [color, brush] : brushes_) DeleteObject(brush);
  form_->AttachView(nullptr);
}

int FormWindow::S(int pixels) const { return ui::Scale(pixels, dpi_); }

COLORREF FormWindow::ColorRef(const ui::Color& color) const {
  using Sys = ui::Color::System;
  switch (color.system) {
    case Sys::ButtonFace:
      return GetSysColor(COLOR_BTNFACE);
    case Sys::Window:
      return GetSysColor(COLOR_WINDOW);
    case Sys::WindowText:
      return GetSysColor(COLOR_WINDOWTEXT);
    case Sys::ButtonShadow:
      return GetSysColor(COLOR_BTNSHADOW);
    case Sys::GrayText:
      return GetSysColor(COLOR_GRAYTEXT);
    case Sys::None:
      return static_cast<COLORREF>(color.rgb);
  }
  return static_cast<COLORREF>(color.rgb);
}

HBRUSH FormWindow::BrushFor(const ui::Color& color) {
  for (auto& [c, b] : brushes_)
    if (c == color) return b;
  HBRUSH brush = CreateSolidBrush(ColorRef(color));
  brushes_.push_back({color, brush});
  return brush;
}

HFONT FormWindow::FontFor(const ui::Font& font) {
  for (auto& [f, h] : fonts_)
    if (f == font) return h;
  LOGFONTW lf{};
  lf.lfHeight = -S(-font.height);
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = font.charset == ui::Font::Charset::Ansi ? ANSI_CHARSET : DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  std::wstring face = Wide(font.name);
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  HFONT handle = CreateFontIndirectW(&lf);
  if (!handle)
    throw std::runtime_error("Cannot make the font " + font.name + ": " + LastErrorText("CreateFontIndirectW"));
  fonts_.push_back({font, handle});
  return handle;
}

FormWindow::Item* FormWindow::ItemOf(HWND hwnd) const {
  for (HWND h = hwnd; h && h != hwnd_; h = GetParent(h)) {
    auto it = by_hwnd_.find(h);
    if (it != by_hwnd_.end()) return it->second;
  }
  return nullptr;
}

FormWindow::Item* FormWindow::ItemNamed(const std::string& name) const {
  for (const auto& item : items_)
    if (item->control.name == name) return item.get();
  return nullptr;
}

HWND FormWindow::Control(const std::string& name) const {
  Item* item = ItemNamed(name);
  return item ? item->hwnd : nullptr;
}

std::string FormWindow::NameOf(HWND control) const {
  Item* item = ItemOf(control);
  return item ? item->control.name : std::string();
}

ControlBehaviour* FormWindow::Behaviour(const std::string& name) const {
  Item* item = ItemNamed(name);
  return item ? item->behaviour.get() : nullptr;
}

void FormWindow::EnableMenuItem(const std::string& item, bool enabled) {
  for (const auto& [id, name] : menu_commands_) {
    if (name != item) continue;
    for (const auto& [menu_name, menu] : menus_)
      ::EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  }
}

bool FormWindow::ToolButtonRect(const std::string& name, HWND* tool_bar, RECT* rect) const {
  for (const ToolButton& b : tool_buttons_) {
    if (b.name != name) continue;
    int index = static_cast<int>(SendMessageW(b.tool_bar, TB_COMMANDTOINDEX, static_cast<WPARAM>(b.command), 0));
    if (index < 0 ||
        !SendMessageW(b.tool_bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)))
      return false;
    *tool_bar = b.tool_bar;
    return true;
  }
  return false;
}

// ---- building ------------------------------------------------------------------------------------

void FormWindow::Build(HWND owner) {
  const ui::Window& d = form_->description();
  EnsureCommonControls();
  RegisterClasses(app_.instance());
  CommonControlsScope context;
  HDC screen = GetDC(nullptr);
  dpi_ = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  if (dpi_ <= 0) dpi_ = 96;

  DWORD style = WS_CAPTION | WS_CLIPCHILDREN;
  DWORD ex_style = WS_EX_CONTROLPARENT;
  if (d.system_menu) style |= WS_SYSMENU;
  if (d.minimize_box) style |= WS_MINIMIZEBOX;
  if (d.maximize_box) style |= WS_MAXIMIZEBOX;
  switch (d.border) {
    case ui::BorderStyle::Single:
      style |= WS_BORDER;
      break;
    case ui::BorderStyle::Sizeable:
      style |= WS_THICKFRAME;
      break;
    case ui::BorderStyle::Dialog:
      style |= DS_MODALFRAME;
      ex_style |= WS_EX_DLGMODALFRAME;
      break;
  }
  RECT r{0, 0, S(d.client_width), S(d.client_height)};
  AdjustWindowRectEx(&r, style, FALSE, ex_style);
  int w = r.right - r.left, h = r.bottom - r.top, x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (d.position == ui::Position::ScreenCenter) {
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + ((work.right - work.left) - w) / 2;
    y = work.top + ((work.bottom - work.top) - h) / 2;
  }
  hwnd_ = CreateWindowExW(ex_style, kFormClass, WideCaption(d.caption).c_str(), style, x, y, w, h, owner, nullptr,
                          app_.instance(), this);
  if (!hwnd_)
    throw std::runtime_error("Cannot create the window " + d.class_name + ": " + LastErrorText("CreateWindowExW"));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(d.font)), FALSE);

  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0,
                             0, hwnd_, nullptr, app_.instance(), nullptr);

  for (const ui::Menu& menu : d.menus) {
    HMENU handle = CreatePopupMenu();
    for (const ui::MenuItem& item : menu.items) {
      if (item.caption == "-") {
        AppendMenuW(handle, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      int id = kFirstMenuCommand + static_cast<int>(menu_commands_.size());
      menu_commands_[id] = item.name;
      std::string text = item.caption + (item.shortcut ? "\t" + ui::ShortCutText(*item.shortcut) : "");
      AppendMenuW(handle, MF_STRING, static_cast<UINT_PTR>(id), Wide(text).c_str());
    }
    menus_[menu.name] = handle;
  }

  CreateControls(d.controls, hwnd_, 0, 0, nullptr);
}

namespace {

// A control's position relative to its parent window, at 96 dpi.
struct Relative {
  int x, y, w, h;
};

}  // namespace

void FormWindow::CreateControls(const std::vector<ui::Control>& controls, HWND parent, int origin_x, int origin_y,
                                const ui::Control* parent_control) {
  const ui::Window& d = form_->description();
  std::vector<ui::Placement> placements = ui::Layout(d);
  auto placement = [&](const std::string& name) {
    for (const ui::Placement& p : placements)
      if (p.name == name) return p;
    return ui::Placement{name, 0, 0, 0, 0};
  };
  for (const ui::Control& c : controls) {
    ui::Placement p = placement(c.name);
    Relative rel{p.left - origin_x, p.top - origin_y, p.width, p.height};
    if (c.kind == ControlKind::ToolButton) continue;  // only inside a tool bar
    if (c.kind == ControlKind::SpeedButton) {
      CreateOneButtonToolBar(c, parent, S(rel.x), S(rel.y), S(rel.w), S(rel.h));
      continue;
    }
    if (c.kind == ControlKind::Grid && !Behaviours().count(c.kind))
      throw std::runtime_error("Cannot create the " + std::string(ui::ControlKindName(c.kind)) + " " + c.name + " of " +
                               d.class_name + ": data grids are not part of this build yet");
    auto item = std::make_unique<Item>();
    item->control = c;
    item->control.children.clear();
    item->hint = Wide(c.hint);
    ui::Color parent_color = d.color;
    for (const ui::Control* pc = parent_control; pc; pc = d.ParentOf(pc->name)) {
      if (pc->color) {
        parent_color = *pc->color;
        break;
      }
    }
    item->background = c.color ? *c.color : parent_color;
    Item* raw = item.get();
    items_.push_back(std::move(item));
    if (c.kind == ControlKind::ToolBar) {
      CreateToolBar(c, parent, S(rel.x), S(rel.y), S(rel.w), S(rel.h));
      continue;
    }

    const wchar_t* cls = nullptr;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    DWORD ex_style = 0;
    std::wstring text = Wide(c.caption);
    int height = rel.h, width = rel.w;
    switch (c.kind) {
      case ControlKind::Panel:
      case ControlKind::Bevel:
        cls = kPanelClass;
        style |= WS_CLIPCHILDREN;
        text.clear();
        break;
      case ControlKind::Button:
        cls = L"BUTTON";
        style |= BS_PUSHBUTTON;
        break;
      case ControlKind::Label:
        cls = L"STATIC";
        style |= c.alignment == ui::TextAlign::Right    ? SS_RIGHT
                 : c.alignment == ui::TextAlign::Center ? SS_CENTER
                                                        : SS_LEFT;
        break;
      case ControlKind::Edit:
        cls = L"EDIT";
        style |= ES_AUTOHSCROLL;
        ex_style |= WS_EX_CLIENTEDGE;
        break;
      case ControlKind::Memo:
        cls = L"EDIT";
        style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL;
        ex_style |= WS_EX_CLIENTEDGE;
        break;
      case ControlKind::CheckBox:
        cls = L"BUTTON";
        style |= BS_AUTOCHECKBOX;
        break;
      case ControlKind::RadioButton:
        cls = L"BUTTON";
        style |= BS_AUTORADIOBUTTON;
        break;
      case ControlKind::ComboBox:
      case ControlKind::LookupCombo:
        cls = L"COMBOBOX";
        style |= CBS_DROPDOWNLIST | WS_VSCROLL;
        height = rel.h + 200;  // the drop-down list's room
        text.clear();
        break;
      case ControlKind::DateEdit:
      case ControlKind::NumEdit:
      default: {
        auto it = Behaviours().find(c.kind);
        if (it == Behaviours().end())
          throw std::runtime_error("Cannot create the " + std::string(ui::ControlKindName(c.kind)) + " " + c.name +
                                   ": no implementation of that kind is registered");
        cls = it->second.native_class;
        ex_style |= WS_EX_CLIENTEDGE;
        raw->behaviour = it->second.factory(c, *this);
        text.clear();
        break;
      }
    }
    if (c.tab_stop) style |= WS_TABSTOP;
    if (!c.enabled) style |= WS_DISABLED;
    if (c.visible) style |= WS_VISIBLE;
    if (raw->behaviour) style = raw->behaviour->Style(style);
    HFONT font = FontFor(ui::EffectiveFont(d, c.name));
    if (c.kind == ControlKind::Label && width == 0) {
      HDC dc = GetDC(parent);
      HGDIOBJ old = SelectObject(dc, font);
      RECT measure{0, 0, 0, 0};
      DrawTextW(dc, text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
      SelectObject(dc, old);
      ReleaseDC(parent, dc);
      width = MulDiv(measure.right, 96, dpi_);
      height = MulDiv(measure.bottom, 96, dpi_);
    }
    int id = next_id_++;
    HWND hwnd = CreateWindowExW(ex_style, cls, text.c_str(), style, S(rel.x), S(rel.y), S(width), S(height), parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app_.instance(), nullptr);
    if (!hwnd)
      throw std::runtime_error("Cannot create the " + std::string(ui::ControlKindName(c.kind)) + " " + c.name + " of " +
                               d.class_name + ": " + LastErrorText("CreateWindowExW"));
    raw->hwnd = hwnd;
    by_hwnd_[hwnd] = raw;
    SetPropW(hwnd, kOwnerProp, this);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (cls != kPanelClass) {
      raw->original = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormWindow::ControlProc)));
    }
    if ((c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton) && c.checked)
      SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    if (c.kind == ControlKind::ComboBox) {
      for (const std::string& s : c.items)
        SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(s).c_str()));
    }
    if (!c.hint.empty() && tooltip_) {
      TOOLINFOW ti{};
      ti.cbSize = sizeof ti;
      ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      ti.hwnd = hwnd_;
      ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
      ti.lpszText = LPSTR_TEXTCALLBACKW;
      SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    if (raw->behaviour) raw->behaviour->Attached(hwnd);
    if (!c.children.empty()) CreateControls(c.children, hwnd, p.left, p.top, &c);
  }
}

void FormWindow::CreateToolBar(const ui::Control& bar, HWND parent, int x, int y, int w, int h) {
  const ui::Window& d = form_->description();
  Item* item = ItemNamed(bar.name);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | CCS_NODIVIDER | CCS_NORESIZE |
                CCS_NOPARENTALIGN | TBSTYLE_TOOLTIPS | TBSTYLE_TRANSPARENT | TBSTYLE_FLAT;
  int id = next_id_++;
  HWND hwnd = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, x, y, w, h, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app_.instance(), nullptr);
  if (!hwnd)
    throw std::runtime_error("Cannot create the tool bar " + bar.name + " of " + d.class_name + ": " +
                             LastErrorText("CreateWindowExW"));
  item->hwnd = hwnd;
  by_hwnd_[hwnd] = item;
  SetPropW(hwnd, kOwnerProp, this);
  SendMessageW(hwnd, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  SendMessageW(hwnd, TB_SETPADDING, 0, MAKELPARAM(0, 0));
  SendMessageW(hwnd, TB_SETINDENT, 0, 0);

  // The buttons' font and size: those of the first speed button (they share them in every
  // window here).
  HFONT font = nullptr;
  int button_w = 0, button_h = 0;
  bool captions = false;
  std::vector<std::string> glyphs;  // the speed buttons' glyphs, in the order of the image list
  for (const ui::Control& c : bar.children) {
    if (c.kind != ControlKind::SpeedButton) continue;
    if (!font) {
      font = FontFor(ui::EffectiveFont(d, c.name));
      button_w = c.width;
      button_h = c.height;
    }
    captions = captions || !c.caption.empty();
    auto glyph = c.properties.find("Glyph");
    if (glyph != c.properties.end() && IsGlyphName(glyph->second)) glyphs.push_back(glyph->second);
  }
  // The glyph above the caption, 24 pixels where the button leaves room for it and a caption
  // line; a button too low for one shows its caption alone.
  int glyph_size = std::min(S(24), S(button_h) - (captions ? S(24) : S(6)));
  // A bar may ask for a smaller glyph that still leaves its captions their line.
  if (int asked = std::atoi(bar.Property("GlyphSize", "0").c_str()); asked > 0) glyph_size = S(asked);
  std::map<std::string, int> glyph_index;
  if (!glyphs.empty() && glyph_size >= S(12)) {
    HBITMAP strip = DrawGlyphStrip(glyphs, glyph_size);
    HIMAGELIST list = nullptr;
    try {
      list = MakeMaskedImageList(strip, glyph_size, static_cast<int>(glyphs.size()), kGlyphKeyColor);
    } catch (...) {
      DeleteObject(strip);
      throw;
    }
    DeleteObject(strip);
    image_lists_.push_back(list);
    for (int i = 0; i < static_cast<int>(glyphs.size()); ++i) glyph_index.emplace(glyphs[i], i);
    SendMessageW(hwnd, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list));
    SendMessageW(hwnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(glyph_size, glyph_size));
  } else {
    SendMessageW(hwnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  }
  if (font) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (button_w) {
    SendMessageW(hwnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(S(button_w), S(button_h)));
    SendMessageW(hwnd, TB_SETBUTTONWIDTH, 0, MAKELPARAM(S(button_w), S(button_w)));
  }

  std::vector<ui::Placement> placements = ui::Layout(d);
  auto placement = [&](const std::string& name) {
    for (const ui::Placement& p : placements)
      if (p.name == name) return p;
    return ui::Placement{name, 0, 0, 0, 0};
  };
  ui::Placement bar_place = placement(bar.name);
  for (const ui::Control& c : bar.children) {
    auto child = std::make_unique<Item>();
    child->control = c;
    child->control.children.clear();
    child->hint = Wide(c.hint);
    child->background = c.color ? *c.color : (bar.color ? *bar.color : d.color);
    Item* raw = child.get();
    items_.push_back(std::move(child));
    TBBUTTON b{};
    if (c.kind == ControlKind::SpeedButton) {
      int command = next_id_++;
      std::wstring text = Wide(c.caption);
      auto glyph = c.properties.find("Glyph");
      auto index = glyph == c.properties.end() ? glyph_index.end() : glyph_index.find(glyph->second);
      b.iBitmap = index == glyph_index.end() ? I_IMAGENONE : index->second;
      b.idCommand = command;
      b.fsState = static_cast<BYTE>((c.enabled ? TBSTATE_ENABLED : 0) | (c.visible ? 0 : TBSTATE_HIDDEN));
      b.fsStyle = BTNS_BUTTON;
      b.iString = reinterpret_cast<INT_PTR>(text.c_str());
      if (!SendMessageW(hwnd, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b)))
        throw std::runtime_error("Cannot add the button " + c.name + " to the tool bar " + bar.name + ": " +
                                 LastErrorText("TB_ADDBUTTONS"));
      tool_buttons_.push_back({c.name, hwnd, command});
    } else {
      // Separators, dividers and hosted controls take their width in the bar as a separator.
      b.iBitmap = S(c.width);
      b.fsStyle = BTNS_SEP;
      b.fsState = TBSTATE_ENABLED;
      SendMessageW(hwnd, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
      if (c.kind == ControlKind::Panel) {
        ui::Placement p = placement(c.name);
        HWND panel =
            CreateWindowExW(0, kPanelClass, nullptr, WS_CHILD | WS_VISIBLE, S(p.left - bar_place.left),
                            S(p.top - bar_place.top), S(p.width), S(p.height), hwnd, nullptr, app_.instance(), nullptr);
        if (!panel)
          throw std::runtime_error("Cannot create the panel " + c.name + " of " + d.class_name + ": " +
                                   LastErrorText("CreateWindowExW"));
        raw->hwnd = panel;
        by_hwnd_[panel] = raw;
        SetPropW(panel, kOwnerProp, this);
        // The panel's own controls (groups of a tool bar: labels, buttons, edits, lists).
        if (!c.children.empty()) CreateControls(c.children, panel, p.left, p.top, &c);
      }
    }
  }
  if (button_w) SendMessageW(hwnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(S(button_w), S(button_h)));
}

HWND FormWindow::CreateOneButtonToolBar(const ui::Control& button, HWND parent, int x, int y, int w, int h) {
  // A speed button outside a tool bar is a tool bar of its own: flat, never focused, with its tip.
  ui::Control bar;
  bar.name = button.name + ".bar";
  bar.kind = ControlKind::ToolBar;
  bar.children.push_back(button);
  auto item = std::make_unique<Item>();
  item->control = bar;
  item->control.children.clear();
  items_.push_back(std::move(item));
  CreateToolBar(bar, parent, x, y, w, h);
  Item* bar_item = ItemNamed(bar.name);
  Item* button_item = ItemNamed(button.name);
  if (button_item && bar_item) button_item->hwnd = bar_item->hwnd;
  return bar_item ? bar_item->hwnd : nullptr;
}

// ---- lookup lists and date editors ----------------------------------------------------------------

void FormWindow::BindLookup(const std::string& name, db::DataSet* data, const std::string& key_field,
                            const std::string& list_field) {
  HWND combo = Control(name);
  if (!combo) throw std::invalid_argument("No lookup list named " + name);
  lookups_[name] = {data, key_field, list_field};
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  if (!data || !data->Active()) return;
  int list = data->FieldIndex(list_field);
  if (list < 0 || data->FieldIndex(key_field) < 0)
    throw std::invalid_argument("The lookup list " + name + " needs the fields " + key_field + " and " + list_field);
  int row = 0;
  for (const db::Row& r : data->all_rows()) {
    LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(r[list].AsString()).c_str()));
    SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), row++);
  }
}

db::Value FormWindow::LookupKeyValue(const std::string& name) const {
  auto it = lookups_.find(name);
  HWND combo = Control(name);
  if (it == lookups_.end() || !combo || !it->second.data) return db::Value();
  LRESULT sel = SendMessageW(combo, CB_GETCURSEL, 0, 0);
  if (sel == CB_ERR) return db::Value();
  auto row = static_cast<std::size_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
  const auto& rows = it->second.data->all_rows();
  int key = it->second.data->FieldIndex(it->second.key_field);
  return row < rows.size() && key >= 0 ? rows[row][key] : db::Value();
}

void FormWindow::SetLookupKeyValue(const std::string& name, const db::Value& key) {
  auto it = lookups_.find(name);
  HWND combo = Control(name);
  if (it == lookups_.end() || !combo || !it->second.data) return;
  int key_index = it->second.data->FieldIndex(it->second.key_field);
  const auto& rows = it->second.data->all_rows();
  LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    auto row = static_cast<std::size_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    if (row < rows.size() && rows[row][key_index].AsString() == key.AsString()) {
      SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
  }
  SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

double FormWindow::DateValue(const std::string& name) const {
  ControlBehaviour* editor = Behaviour(name);
  return editor ? editor->DateValue() : 0;
}

void FormWindow::SetDateValue(const std::string& name, double day) {
  if (ControlBehaviour* editor = Behaviour(name)) editor->SetDateValue(day);
}

// ---- the view's services ----------------------------------------------------------------------------

std::string FormWindow::ActiveControl() { return active_; }

void FormWindow::SetActiveControl(const std::string& name) {
  if (name.empty()) {
    focus_refused_ = false;
    if (hwnd_) SetFocus(hwnd_);
    if (!focus_refused_) FocusChanged(hwnd_);  // the window itself may already have had the focus
    // A control that refused to be left (a date editor holding no date) said why and kept the
    // focus: what asked for the focus to leave stops here.
    if (focus_refused_) ui::SilentAbort();
    return;
  }
  HWND h = Control(name);
  if (!h) throw std::invalid_argument("The window " + form_->ClassName() + " has no control named " + name);
  SetFocus(h);
}

bool FormWindow::CanFocus(const std::string& name) {
  HWND h = Control(name);
  if (!h) return false;
  for (HWND w = h; w; w = GetParent(w)) {
    if (!IsWindowEnabled(w)) return false;
    if (w == hwnd_) break;
    if (!(GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE)) return false;
  }
  return true;
}

void FormWindow::Close() {
  if (modal_) {
    if (form_->modal_result == ui::mrNone) form_->modal_result = ui::mrCancel;
    PostMessageW(hwnd_, WM_NULL, 0, 0);  // wakes the modal loop
  } else if (hwnd_) {
    ShowWindow(hwnd_, SW_HIDE);
    if (free_on_close_) app_.Release(*this);
  }
}

void FormWindow::ProcessMessages() { app_.ProcessMessages(); }

void FormWindow::ShowPrintDialog(const std::string& component) {
  bool page_numbers = false;
  for (const auto& c : form_->description().components)
    if (c.name == component)
      page_numbers =
          c.properties.count("Options") && c.properties.at("Options").find("poPageNums") != std::string::npos;
  PrintChoice choice;
  std::string error;
  if (!win32::ShowPrintDialog(hwnd_, page_numbers, &choice, &error) && !error.empty()) throw std::runtime_error(error);
}

int FormWindow::GridSelectedColumn(const std::string&) { return 0; }
int FormWindow::GridFieldCount(const std::string&) { return 0; }
void FormWindow::SetGridSelectedColumn(const std::string&, int) {}

// ---- messages -------------------------------------------------------------------------------------

void FormWindow::Fire(const std::string& control, const std::string& event) {
  if (destroying_) return;
  app_.Guard([&] { form_->Fire(control, event); });
}

void FormWindow::FocusChanged(HWND focus) {
  if (destroying_) return;
  std::string name = focus == hwnd_ ? std::string() : NameOf(focus);
  if (focus != hwnd_ && name.empty()) return;
  if (name == active_) return;
  Item* old = ItemNamed(active_);
  if (old && old->behaviour) {
    bool pass = true;
    app_.Guard([&] { pass = old->behaviour->FocusLeaving(); });
    if (!pass) {
      focus_refused_ = true;
      return;  // the focus went back to it; no exit, no enter
    }
  }
  std::string old_name = active_;
  active_ = name;
  if (!old_name.empty()) Fire(old_name, "OnExit");
  Item* now = ItemNamed(name);
  if (now && now->behaviour) app_.Guard([&] { now->behaviour->FocusArriving(); });
  if (!name.empty()) Fire(name, "OnEnter");
  if (now && now->behaviour) app_.Guard([&] { now->behaviour->FocusArrived(); });
}

void FormWindow::OnCommand(WPARAM wp, LPARAM lp) {
  int id = LOWORD(wp);
  int code = HIWORD(wp);
  HWND from = reinterpret_cast<HWND>(lp);
  auto menu = menu_commands_.find(id);
  if (!from && menu != menu_commands_.end()) {
    Fire(menu->second, "OnClick");
    return;
  }
  for (const ToolButton& b : tool_buttons_) {
    if (b.command == id && b.tool_bar == from) {
      Fire(b.name, "OnClick");
      return;
    }
  }
  Item* item = ItemOf(from);
  if (!item) return;
  const std::string& name = item->control.name;
  switch (item->control.kind) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
      if (code == BN_CLICKED) Fire(name, "OnClick");
      break;
    case ControlKind::Edit:
    case ControlKind::Memo:
    case ControlKind::NumEdit:
      if (code == EN_CHANGE) Fire(name, "OnChange");
      break;
    case ControlKind::ComboBox:
    case ControlKind::LookupCombo:
      // A choice moved by the keys in the open list is applied when the list closes.
      if (code == CBN_SELCHANGE && SendMessageW(from, CB_GETDROPPEDSTATE, 0, 0)) {
        item->change_pending = true;
        break;
      }
      if (code == CBN_SELCHANGE) {
        item->change_pending = false;
        Fire(name, "OnChange");
      }
      if (code == CBN_CLOSEUP) {
        if (item->change_pending) {
          item->change_pending = false;
          Fire(name, "OnChange");
        }
        Fire(name, "OnCloseUp");
      }
      break;
    default:
      break;
  }
}

LRESULT FormWindow::OnNotify(NMHDR* header) {
  if (Item* from = ItemOf(header->hwndFrom); from && from->behaviour && from->hwnd == header->hwndFrom) {
    LRESULT result = 0;
    bool handled = false;
    app_.Guard([&] { handled = from->behaviour->Notify(header, &result); });
    if (handled) return result;
  }
  if (header->code == NM_CUSTOMDRAW) {
    // Tool-bar buttons: their caption in the button font's colour (navy).
    for (const ToolButton& b : tool_buttons_) {
      if (b.tool_bar != header->hwndFrom) continue;
      auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(header);
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        for (const ToolButton& item : tool_buttons_) {
          if (item.tool_bar == header->hwndFrom && static_cast<int>(draw->nmcd.dwItemSpec) == item.command) {
            ui::Font font = ui::EffectiveFont(form_->description(), item.name);
            draw->clrText = ColorRef(font.color);
            SelectObject(draw->nmcd.hdc, FontFor(font));
            return CDRF_NEWFONT;
          }
        }
      }
      return CDRF_DODEFAULT;
    }
    return CDRF_DODEFAULT;
  }
  if (header->code == TBN_GETINFOTIPW) {
    auto* tip = reinterpret_cast<NMTBGETINFOTIPW*>(header);
    for (const ToolButton& b : tool_buttons_) {
      if (b.tool_bar == header->hwndFrom && b.command == tip->iItem) {
        Item* item = ItemNamed(b.name);
        if (item && tip->pszText && tip->cchTextMax > 0) {
          wcsncpy(tip->pszText, item->hint.c_str(), static_cast<std::size_t>(tip->cchTextMax - 1));
          tip->pszText[tip->cchTextMax - 1] = 0;
        }
      }
    }
    return 0;
  }
  if (header->code == TTN_GETDISPINFOW) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    Item* item = nullptr;
    if (info->uFlags & TTF_IDISHWND) {
      item = ItemOf(reinterpret_cast<HWND>(header->idFrom));
    } else {
      for (const ToolButton& b : tool_buttons_)
        if (b.command == static_cast<int>(header->idFrom)) item = ItemNamed(b.name);
    }
    if (item) info->lpszText = const_cast<wchar_t*>(item->hint.c_str());
    return 0;
  }
  return 0;
}

bool FormWindow::MenuShortcut(const ui::ShortCut& key) {
  const ui::Window& d = form_->description();
  std::vector<std::string> menus;
  if (Item* focused = ItemNamed(active_); focused && !focused->control.popup_menu.empty())
    menus.push_back(focused->control.popup_menu);
  if (!d.popup_menu.empty()) menus.push_back(d.popup_menu);
  for (const std::string& m : d.shortcut_menus) menus.push_back(m);
  for (const std::string& name : menus) {
    const ui::Menu* menu = d.FindMenu(name);
    if (!menu) continue;
    for (const ui::MenuItem& item : menu->items) {
      if (item.shortcut && *item.shortcut == key) {
        Fire(item.name, "OnClick");
        return true;
      }
    }
  }
  return false;
}

bool FormWindow::Accelerator(char letter) {
  for (const auto& item : items_) {
    const ui::Control& c = item->control;
    if (ui::AcceleratorOf(c.caption) != letter || !c.visible || !c.enabled) continue;
    switch (c.kind) {
      case ControlKind::SpeedButton:
        Fire(c.name, "OnClick");
        return true;
      case ControlKind::Button:
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
        if (!item->hwnd || !IsWindowEnabled(item->hwnd)) continue;
        if (c.kind != ControlKind::Button) SetFocus(item->hwnd);
        SendMessageW(item->hwnd, BM_CLICK, 0, 0);
        return true;
      default:
        break;
    }
  }
  return false;
}

void FormWindow::ShowContextMenu(const std::string& menu_name, int x, int y) {
  auto it = menus_.find(menu_name);
  if (it == menus_.end()) return;
  if (x == -1 && y == -1) {
    POINT p{0, 0};
    ClientToScreen(hwnd_, &p);
    x = p.x;
    y = p.y;
  }
  TrackPopupMenu(it->second, TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, hwnd_, nullptr);
}

MSG FormWindow::Redirect(const MSG& original) {
  // Each message carries its own number: a loop that takes messages out of the queue without
  // dispatching them (a menu's or a drop-down list's, which read the keys themselves) leaves its
  // entries behind, and these must never stand in for a later key.
  if (redirected_.size() > 64) redirected_.erase(redirected_.begin());
  const WPARAM number = ++redirect_counter_;
  redirected_.push_back({number, original});
  MSG m = original;
  m.hwnd = hwnd_;
  m.message = kRedirectedKey;
  m.wParam = number;
  m.lParam = 0;
  return m;
}

// The radio buttons of `radio`'s group: the radio buttons next to it in the tab sequence that
// share its parent.
std::vector<FormWindow::Item*> FormWindow::RadioGroupOf(const Item& radio) const {
  const std::vector<std::string> sequence = ui::TabSequence(form_->description());
  const ui::Control* parent = form_->description().ParentOf(radio.control.name);
  auto member = [&](const std::string& name) {
    Item* i = ItemNamed(name);
    return i && i->control.kind == ControlKind::RadioButton && form_->description().ParentOf(name) == parent ? i
                                                                                                             : nullptr;
  };
  auto at = std::find(sequence.begin(), sequence.end(), radio.control.name);
  if (at == sequence.end()) return {};
  auto first = at, last = at;
  while (first != sequence.begin() && member(*(first - 1))) --first;
  while (last + 1 != sequence.end() && member(*(last + 1))) ++last;
  std::vector<Item*> group;
  for (auto it = first; it <= last; ++it) group.push_back(member(*it));
  return group;
}

// Tab and Shift+Tab: a group of radio buttons is one stop, its checked button (or its first).
void FormWindow::TabToNext(const std::vector<std::string>& sequence, bool forward) {
  auto stop = [&](const std::string& name) {
    if (!CanFocus(name)) return false;
    Item* item = ItemNamed(name);
    if (!item || item->control.kind != ControlKind::RadioButton) return true;
    std::vector<Item*> group = RadioGroupOf(*item);
    if (group.size() < 2) return true;
    if (SendMessageW(item->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED) return true;
    for (Item* other : group)
      if (other->hwnd && SendMessageW(other->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED && CanFocus(other->control.name))
        return false;
    return group.front() == item;  // none checked: the group's first button
  };
  std::string current = ActiveControl();
  // Leaving a group: from its last button, so that the group's other buttons are not stops.
  if (Item* item = ItemNamed(current); item && item->control.kind == ControlKind::RadioButton) {
    std::vector<Item*> group = RadioGroupOf(*item);
    if (!group.empty()) current = (forward ? group.back() : group.front())->control.name;
  }
  std::string next = ui::NextTabStop(sequence, current, forward, stop);
  if (next.empty() || next == ActiveControl()) return;
  SetActiveControl(next);
}

// An arrow key on a radio button: the next (or previous) button of its group, round, is focused
// and checked, as the dialog manager does for a group.
bool FormWindow::MoveInRadioGroup(const Item& radio, bool forward) {
  std::vector<Item*> group = RadioGroupOf(radio);
  if (group.size() < 2) return false;
  const int n = static_cast<int>(group.size());
  int at = static_cast<int>(std::find(group.begin(), group.end(), &radio) - group.begin());
  for (int step = 1; step < n; ++step) {
    Item* next = group[static_cast<std::size_t>(((at + (forward ? step : -step)) % n + n) % n)];
    if (!next->hwnd || !CanFocus(next->control.name)) continue;
    SetFocus(next->hwnd);
    if (SendMessageW(next->hwnd, BM_GETCHECK, 0, 0) != BST_CHECKED) SendMessageW(next->hwnd, BM_CLICK, 0, 0);
    return true;
  }
  return true;
}

bool FormWindow::PreTranslate(MSG& msg) {
  bool handled = false;
  app_.Guard([&] {
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN: {
        auto vk = static_cast<unsigned>(msg.wParam);
        if (IsModifier(vk)) return;
        bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
        bool alt = GetKeyState(VK_MENU) < 0 || (msg.message == WM_SYSKEYDOWN && (msg.lParam & (1 << 29)));
        list_char_ = 0;
        if (!ctrl && IsDropDownKey(vk, alt) && OpenDropDown(msg.hwnd)) {
          // The open list's own key: it closes or moves the list and nothing else; the character
          // that Enter or Esc makes next is the list's too (not the Enter rule's).
          if (vk == VK_RETURN) list_char_ = u'\r';
          if (vk == VK_ESCAPE) list_char_ = 0x1B;
          return;
        }
        Item* item = ItemOf(msg.hwnd);
        if (item && item->behaviour && item->behaviour->KeyDown(vk, shift, ctrl, alt)) {
          handled = true;
          return;
        }
        if (item && item->control.events.count("OnKeyDown")) {
          ui::EventArgs args;
          args.key = vk;
          args.shift = shift;
          args.ctrl = ctrl;
          args.alt = alt;
          form_->Fire(item->control.name, "OnKeyDown", args);
          if (args.key == 0) {
            handled = true;
            return;
          }
        }
        if (MenuShortcut(ui::ShortCut{vk, ctrl, shift, alt})) {
          handled = true;
          return;
        }
        if (alt && !ctrl && vk < 128 && std::isalnum(static_cast<int>(vk)) && Accelerator(static_cast<char>(vk))) {
          handled = true;
          return;
        }
        if (vk == VK_TAB && !ctrl && !alt) {
          form_->SelectNext(!shift);  // a form with stops of its own (the preview's panel) decides
          handled = true;
          return;
        }
        if (!ctrl && !alt && (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT) && item &&
            item->control.kind == ControlKind::RadioButton)
          handled = MoveInRadioGroup(*item, vk == VK_DOWN || vk == VK_RIGHT);
        return;
      }
      case WM_CHAR: {
        auto c = static_cast<char16_t>(msg.wParam);
        if (c == u'\t') {
          handled = true;  // Tab moved the focus on its key-down
          return;
        }
        if (list_char_ != 0 && c == list_char_) {
          list_char_ = 0;
          handled = true;  // the key closed a drop-down list
          return;
        }
        char16_t out = form_->PreviewKeyPress(active_, c);
        if (out == 0)
          handled = true;
        else
          msg.wParam = out;
        return;
      }
      default:
        return;
    }
  });
  return handled;
}

LRESULT CALLBACK FormWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  FormWindow* self = nullptr;
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    self = static_cast<FormWindow*>(cs->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  } else {
    self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  LRESULT result = 0;
  try {
    result = self->HandleWindowMessage(msg, wp, lp);
  } catch (...) {
    result = 0;  // HandleWindowMessage guards its handlers; nothing may unwind into Windows
  }
  return result;
}

LRESULT FormWindow::HandleWindowMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kRedirectedKey: {
      // This message's key; the ones before it were taken by a loop that never dispatched them.
      auto it = std::find_if(redirected_.begin(), redirected_.end(), [&](const auto& r) { return r.first == wp; });
      if (it == redirected_.end()) return 0;
      MSG original = it->second;
      redirected_.erase(redirected_.begin(), it + 1);
      if (!IsWindow(original.hwnd)) return 0;
      if (PreTranslate(original)) return 0;
      TranslateMessage(&original);
      DispatchMessageW(&original);
      return 0;
    }
    case kReleaseMessage:
      app_.Free(*this);  // deletes this: nothing of it may be touched afterwards
      return 0;
    case WM_COMMAND:
      OnCommand(wp, lp);
      return 0;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<NMHDR*>(lp));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      Item* item = ItemOf(reinterpret_cast<HWND>(lp));
      if (!item) break;
      HDC dc = reinterpret_cast<HDC>(wp);
      ui::Color back = item->control.color ? *item->control.color : BackgroundOf(reinterpret_cast<HWND>(lp));
      SetBkColor(dc, ColorRef(back));
      SetTextColor(dc, ColorRef(ui::EffectiveFont(form_->description(), item->control.name).color));
      SetBkMode(dc, TRANSPARENT);
      return reinterpret_cast<LRESULT>(BrushFor(back));
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd_, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, BrushFor(form_->description().color));
      return 1;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        HWND h = active_.empty() ? nullptr : Control(active_);
        SetFocus(h ? h : hwnd_);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      FocusChanged(hwnd_);
      return 0;
    case WM_CLOSE:
      app_.Guard([&] { form_->Close(); });
      return 0;
    case WM_CONTEXTMENU:
      if (!form_->description().popup_menu.empty()) {
        ShowContextMenu(form_->description().popup_menu, XOf(lp), YOf(lp));
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

ui::Color FormWindow::BackgroundOf(HWND control) const {
  HWND parent = GetParent(control);
  if (parent == hwnd_ || !parent) return form_->description().color;
  Item* item = ItemOf(parent);
  return item ? (item->control.color ? *item->control.color : item->background) : form_->description().color;
}

LRESULT CALLBACK FormWindow::ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  FormWindow* self = OwnerOf(hwnd);
  Item* item = nullptr;
  if (self) {
    auto it = self->by_hwnd_.find(hwnd);
    if (it != self->by_hwnd_.end()) item = it->second;
  }
  if (!self || !item || !item->original) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    return self->HandleControlMessage(*item, hwnd, msg, wp, lp);
  } catch (...) {
    return 0;
  }
}

LRESULT FormWindow::HandleControlMessage(Item& item, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC original = item.original;
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(hwnd, kOwnerProp);
    by_hwnd_.erase(hwnd);
    item.hwnd = nullptr;
    return CallWindowProcW(original, hwnd, msg, wp, lp);
  }
  if (item.behaviour) {
    LRESULT result = 0;
    bool handled = false;
    app_.Guard([&] { handled = item.behaviour->Message(hwnd, msg, wp, lp, original, &result); });
    if (handled) return result;
  }
  switch (msg) {
    case WM_SETFOCUS: {
      LRESULT r = CallWindowProcW(original, hwnd, msg, wp, lp);
      FocusChanged(hwnd);
      return r;
    }
    case WM_CONTEXTMENU:
      if (!item.control.popup_menu.empty()) {
        ShowContextMenu(item.control.popup_menu, XOf(lp), YOf(lp));
        return 0;
      }
      break;
    case WM_GETDLGCODE:
      // Enter, Tab and the arrows are ours to handle in the message hook, not a dialog's.
      return CallWindowProcW(original, hwnd, msg, wp, lp) | DLGC_WANTALLKEYS;
    default:
      break;
  }
  return CallWindowProcW(original, hwnd, msg, wp, lp);
}

void FormWindow::PaintPanel(HWND hwnd, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  auto it = by_hwnd_.find(hwnd);
  if (it == by_hwnd_.end()) {
    FillRect(dc, &r, BrushFor(BackgroundOf(hwnd)));
    return;
  }
  const Item& item = *it->second;
  if (item.control.kind == ControlKind::Bevel) {
    FillRect(dc, &r, BrushFor(BackgroundOf(hwnd)));
    // A lowered single line along the bottom edge.
    RECT shadow{r.left, r.bottom - 2, r.right, r.bottom - 1};
    RECT light{r.left, r.bottom - 1, r.right, r.bottom};
    FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
    FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  } else {
    FillRect(dc, &r, BrushFor(item.control.color ? *item.control.color : item.background));
    if (item.control.bevel) DrawEdge(dc, &r, BDR_SUNKENINNER, BF_RECT);
  }
}

LRESULT CALLBACK FormWindow::PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  FormWindow* self = OwnerOf(hwnd);
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wp, lp);
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
      // Also what a transparent tool bar on the panel asks for its background.
      if (self) {
        try {
          self->PaintPanel(hwnd, reinterpret_cast<HDC>(wp));
        } catch (...) {
        }
      }
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (self) {
        try {
          self->PaintPanel(hwnd, dc);
        } catch (...) {
        }
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_NCDESTROY:
      if (self) {
        self->by_hwnd_.erase(hwnd);
        RemovePropW(hwnd, kOwnerProp);
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

UINT ReleaseMessageId() { return kReleaseMessage; }

}  // namespace r08::win32
