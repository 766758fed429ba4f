// Building the form window from its description: the window, its menus, its controls and
// tool bars, scaled to the screen's dpi.
#include "platform/win32/form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/win32/application.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/glyphs.h"
#include "platform/win32/handles.h"
#include "platform/win32/form_window_parts.h"

namespace r08::win32 {

using ui::ControlKind;

namespace {

// A control's position relative to its parent window, at 96 dpi.
struct Relative {
  // x and y are the placement less the parent's origin, so they place the control inside its
  // parent window; w and h are the placement's own size.
  int x, y, w, h;
};

}  // namespace

// Registers the form class (WindowProc, with double-clicks) and the panel class (PanelClassProc,
// repainted whole on resize). A class that already exists counts as registered. The static flag is
// set only after both succeed, so a call that threw is retried in full next time.
void RegisterFormClasses(HINSTANCE instance) {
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
  // The structure is reused: size, instance and cursor carry over from the form class, and only
  // style, procedure and name change.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = FormWindow::PanelClassProc;
  wc.lpszClassName = kPanelClass;
  if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error("Cannot register the panel class: " + LastErrorText("RegisterClassExW"));
  done = true;
}

// The dpi must be read before the first Scaled call, because every size below goes through it. The
// steps run in this order: window, then tooltip, then menus, then controls. The tooltip and the
// controls are children of hwnd_, and the controls' fonts come from FontFor.
void FormWindow::Build(HWND owner) {
  const ui::Window& d = form_->description();
  EnsureCommonControls();
  RegisterFormClasses(app_.instance());
  CommonControlsScope context;
  {
    WindowDc screen(nullptr);
    // A screen DC that cannot be had falls back to 96, the unscaled density.
    dpi_ = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
  }
  // A zero or negative reading would collapse every scaled size, so it is replaced by 96 as well.
  if (dpi_ <= 0) dpi_ = 96;

  // There is no WS_VISIBLE, so the window starts hidden. WS_EX_CONTROLPARENT lets dialog-style
  // navigation enter the controls of child panels.
  DWORD style = WS_CAPTION | WS_CLIPCHILDREN;
  DWORD ex_style = WS_EX_CONTROLPARENT;
  if (d.system_menu) style |= WS_SYSMENU;
  if (d.minimize_box) style |= WS_MINIMIZEBOX;
  if (d.maximize_box) style |= WS_MAXIMIZEBOX;
  // Any border value other than these three adds no border style.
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
  // The client size is given at 96 dpi and scaled. AdjustWindowRectEx then grows it to the outer
  // size for this style. It passes FALSE because the menus are popups, not a menu bar.
  RECT r{0, 0, Scaled(d.client_width), Scaled(d.client_height)};
  AdjustWindowRectEx(&r, style, FALSE, ex_style);
  int w = r.right - r.left, h = r.bottom - r.top, x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  if (d.position == ui::Position::ScreenCenter) {
    // The whole screen is the fallback should SPI_GETWORKAREA fail. Example: a work area 0..1920
    // wide and a window 800 wide give x = 0 + (1920 - 800) / 2 = 560.
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    x = work.left + ((work.right - work.left) - w) / 2;
    y = work.top + ((work.bottom - work.top) - h) / 2;
  }
  // this goes in as the creation parameter, and the owner makes the window stay above it.
  hwnd_ = CreateWindowExW(ex_style, kFormClass, Wide(d.caption).c_str(), style, x, y, w, h, owner, nullptr,
                          app_.instance(), this);
  if (!hwnd_)
    throw std::runtime_error("Cannot create the window " + d.class_name + ": " + LastErrorText("CreateWindowExW"));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(d.font)), FALSE);

  // tooltip_ owns the tooltip. If it could not be made it stays empty, and hints are then skipped
  // below.
  tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                                 0, 0, 0, hwnd_, nullptr, app_.instance(), nullptr));

  // Each description menu becomes one popup. Command ids run on from kFirstMenuCommand across all
  // menus, counting only real items. Example: items "Open", "-", "Save" get ids k and k+1, and the
  // separator takes none.
  for (const ui::Menu& menu : d.menus) {
    Menu handle(CreatePopupMenu());
    for (const ui::MenuItem& item : menu.items) {
      if (item.caption == "-") {
        AppendMenuW(handle.get(), MF_SEPARATOR, 0, nullptr);
        continue;
      }
      int id = kFirstMenuCommand + static_cast<int>(menu_commands_.size());
      menu_commands_[id] = item.name;
      // The shortcut follows a tab, so Windows shows it right-aligned. It is text only: pressing
      // the keys is handled by MenuShortcut.
      std::string text = item.caption + (item.shortcut ? "\t" + ui::ShortCutText(*item.shortcut) : "");
      AppendMenuW(handle.get(), MF_STRING, static_cast<UINT_PTR>(id), Wide(text).c_str());
    }
    // A later menu with the same name replaces the earlier entry in menus_.
    menus_[menu.name] = std::move(handle);
  }

  CreateControls(d.controls, hwnd_, 0, 0, nullptr);
}

// Recursive: origin_x and origin_y are the parent control's layout position at 96 dpi, so children
// are placed relative to their parent window. The whole window's layout is recomputed at each
// level.
void FormWindow::CreateControls(const std::vector<ui::Control>& controls, HWND parent, int origin_x, int origin_y,
                                const ui::Control* parent_control) {
  const ui::Window& d = form_->description();
  std::vector<ui::Placement> placements = ui::Layout(d);
  auto placement = [&](const std::string& name) {
    for (const ui::Placement& p : placements)
      if (p.name == name) return p;
    // A control absent from the layout gets a zero rectangle.
    return ui::Placement{name, 0, 0, 0, 0};
  };
  for (const ui::Control& c : controls) {
    ui::Placement p = placement(c.name);
    Relative rel{p.left - origin_x, p.top - origin_y, p.width, p.height};
    // Tool buttons are created by CreateToolBar from their bar's children.
    if (c.kind == ControlKind::ToolButton) continue;  // only inside a tool bar
    if (c.kind == ControlKind::SpeedButton) {
      CreateOneButtonToolBar(c, parent, Scaled(rel.x), Scaled(rel.y), Scaled(rel.w), Scaled(rel.h));
      continue;
    }
    // Checked before any Item is made, so an unregistered grid leaves nothing behind.
    if (c.kind == ControlKind::Grid && !RegisteredKinds().count(c.kind))
      throw std::runtime_error("Cannot create the " + std::string(ui::ControlKindName(c.kind)) + " " + c.name + " of " +
                               d.class_name + ": data grids are not part of this build yet");
    auto item = std::make_unique<Item>();
    item->window = this;
    item->control = c;
    // An Item keeps only its own control; its children stay in the description and get Items of
    // their own.
    item->control.children.clear();
    item->hint = Wide(c.hint);
    ui::Color parent_color = d.color;
    // The inherited colour is the nearest ancestor's own colour, found by walking ParentOf upward.
    // When no ancestor has one, it is the window's colour.
    for (const ui::Control* pc = parent_control; pc; pc = d.ParentOf(pc->name)) {
      if (pc->color) {
        parent_color = *pc->color;
        break;
      }
    }
    item->background = c.color ? *c.color : parent_color;
    // raw stays valid as items_ grows because each Item lives on the heap. The Item is stored
    // before its window exists, so a later throw leaves it with no hwnd.
    Item* raw = item.get();
    items_.push_back(std::move(item));
    // CreateToolBar finds this Item by name, so it had to be pushed first.
    if (c.kind == ControlKind::ToolBar) {
      CreateToolBar(c, parent, Scaled(rel.x), Scaled(rel.y), Scaled(rel.w), Scaled(rel.h));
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
        // The drop-down list's room is included in the control's height. Example: 21 + 200 gives
        // 221 at 96 dpi, scaled at creation.
        height = rel.h + 200;  // the drop-down list's room
        text.clear();
        // A lookup list is the native list with the behaviour of the layer that binds its rows.
        if (auto it = RegisteredKinds().find(c.kind); c.kind == ControlKind::LookupCombo && it != RegisteredKinds().end())
          raw->behaviour = it->second.factory(c, *this);
        break;
      case ControlKind::DateEdit:
      case ControlKind::NumEdit:
      // These kinds exist only if registered: the registration gives the native class and the
      // behaviour. The caption is dropped, and the behaviour shows the value.
      default: {
        auto it = RegisteredKinds().find(c.kind);
        if (it == RegisteredKinds().end())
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
    // The behaviour's Style sees the finished flags last, so it may add or remove any of them.
    if (raw->behaviour) style = raw->behaviour->Style(style);
    HFONT font = FontFor(ui::EffectiveFont(d, c.name));
    // A label with no width is sized to its text in its own font at screen dpi, then converted
    // back to 96-dpi units because Scaled is applied at creation. Example: 150 pixels at 144 dpi
    // gives 100.
    if (c.kind == ControlKind::Label && width == 0) {
      WindowDc dc(parent);
      Selection selected(dc.get(), font);
      RECT measure{0, 0, 0, 0};
      DrawTextW(dc.get(), text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
      width = MulDiv(measure.right, 96, dpi_);
      height = MulDiv(measure.bottom, 96, dpi_);
    }
    // Control ids start at 1000 and share next_id_ with tool bars and tool-button commands, so
    // none collide.
    int id = next_id_++;
    HWND hwnd = CreateWindowExW(ex_style, cls, text.c_str(), style, Scaled(rel.x), Scaled(rel.y), Scaled(width), Scaled(height), parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), app_.instance(), nullptr);
    if (!hwnd)
      throw std::runtime_error("Cannot create the " + std::string(ui::ControlKindName(c.kind)) + " " + c.name + " of " +
                               d.class_name + ": " + LastErrorText("CreateWindowExW"));
    raw->hwnd = hwnd;
    // by_hwnd_ serves ItemOf, and the subclass's reference data is the same Item.
    by_hwnd_[hwnd] = raw;
    // cls is compared by pointer; that works because panels took kPanelClass itself.
    SetSubclass(hwnd, cls == kPanelClass ? &FormWindow::PanelProc : &FormWindow::ControlProc, kSubclassId,
                reinterpret_cast<DWORD_PTR>(raw));
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if ((c.kind == ControlKind::CheckBox || c.kind == ControlKind::RadioButton) && c.checked)
      SendMessageW(hwnd, BM_SETCHECK, BST_CHECKED, 0);
    if (c.kind == ControlKind::ComboBox) {
      for (const std::string& s : c.items)
        SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(s).c_str()));
    }
    // TTF_IDISHWND makes uId the control's handle. TTF_SUBCLASS lets the tooltip watch the
    // control's mouse messages. The text is asked for when the tip is shown.
    if (!c.hint.empty() && tooltip_) {
      TOOLINFOW ti{};
      ti.cbSize = sizeof ti;
      ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      ti.hwnd = hwnd_;
      ti.uId = reinterpret_cast<UINT_PTR>(hwnd);
      ti.lpszText = LPSTR_TEXTCALLBACKW;
      SendMessageW(tooltip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    // Attached runs after the font, check state and list items are set, and before any child is
    // created.
    if (raw->behaviour) raw->behaviour->Attached(hwnd);
    // Children are created inside this control's window, with this control's layout position as
    // their origin.
    if (!c.children.empty()) CreateControls(c.children, hwnd, p.left, p.top, &c);
  }
}

// Expects an Item named bar.name already in items_, pushed by CreateControls or
// CreateOneButtonToolBar. This function sets that Item's window and makes the Items of the bar's
// children.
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
  // The structure size must be given before any button is added.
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
  int glyph_size = std::min(Scaled(24), Scaled(button_h) - (captions ? Scaled(24) : Scaled(6)));
  // A bar may ask for a smaller glyph that still leaves its captions their line.
  if (int asked = std::atoi(bar.Property("GlyphSize", "0").c_str()); asked > 0) glyph_size = Scaled(asked);
  std::map<std::string, int> glyph_index;
  if (!glyphs.empty() && glyph_size >= Scaled(12)) {
    Bitmap strip(DrawGlyphStrip(glyphs, glyph_size));
    ImageList list(MakeMaskedImageList(strip.get(), glyph_size, static_cast<int>(glyphs.size()), kGlyphKeyColor));
    // A glyph named twice keeps the index of its first image.
    for (int i = 0; i < static_cast<int>(glyphs.size()); ++i) glyph_index.emplace(glyphs[i], i);
    SendMessageW(hwnd, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list.get()));
    // The tool bar does not destroy its image list, so the window keeps it alive in image_lists_.
    image_lists_.push_back(std::move(list));
    SendMessageW(hwnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(glyph_size, glyph_size));
  } else {
    // With no image list, a zero bitmap size leaves room only for the captions.
    SendMessageW(hwnd, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
  }
  if (font) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (button_w) {
    SendMessageW(hwnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(Scaled(button_w), Scaled(button_h)));
    // Setting the minimum and maximum width both to the button width stops long captions from
    // widening a button.
    SendMessageW(hwnd, TB_SETBUTTONWIDTH, 0, MAKELPARAM(Scaled(button_w), Scaled(button_w)));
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
    child->window = this;
    child->control = c;
    child->control.children.clear();
    child->hint = Wide(c.hint);
    // Unlike CreateControls, only the bar's own colour is inherited, not the colour of the bar's
    // ancestors.
    child->background = c.color ? *c.color : (bar.color ? *bar.color : d.color);
    Item* raw = child.get();
    items_.push_back(std::move(child));
    TBBUTTON b{};
    if (c.kind == ControlKind::SpeedButton) {
      // ToolButtonRect later finds the button by this command id, through tool_buttons_.
      int command = next_id_++;
      std::wstring text = Wide(c.caption);
      auto glyph = c.properties.find("Glyph");
      auto index = glyph == c.properties.end() ? glyph_index.end() : glyph_index.find(glyph->second);
      // A button whose glyph is missing or not drawn shows no image.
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
      b.iBitmap = Scaled(c.width);
      b.fsStyle = BTNS_SEP;
      b.fsState = TBSTATE_ENABLED;
      SendMessageW(hwnd, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&b));
      if (c.kind == ControlKind::Panel) {
        ui::Placement p = placement(c.name);
        // The panel is a child of the tool bar, placed by the difference between its layout
        // position and the bar's.
        HWND panel =
            CreateWindowExW(0, kPanelClass, nullptr, WS_CHILD | WS_VISIBLE, Scaled(p.left - bar_place.left),
                            Scaled(p.top - bar_place.top), Scaled(p.width), Scaled(p.height), hwnd, nullptr, app_.instance(), nullptr);
        if (!panel)
          throw std::runtime_error("Cannot create the panel " + c.name + " of " + d.class_name + ": " +
                                   LastErrorText("CreateWindowExW"));
        raw->hwnd = panel;
        by_hwnd_[panel] = raw;
        SetSubclass(panel, &FormWindow::PanelProc, kSubclassId, reinterpret_cast<DWORD_PTR>(raw));
        // The panel's own controls (groups of a tool bar: labels, buttons, edits, lists).
        if (!c.children.empty()) CreateControls(c.children, panel, p.left, p.top, &c);
      }
    }
  }
  // Re-applied after the buttons are added, so the size holds with them in place.
  if (button_w) SendMessageW(hwnd, TB_SETBUTTONSIZE, 0, MAKELPARAM(Scaled(button_w), Scaled(button_h)));
}

// Wraps the button in a one-button bar named "<button>.bar", whose Item is pushed first so
// CreateToolBar finds it. The button's own Item, made by CreateToolBar, then takes the bar's
// window, so Control(button) returns the bar. by_hwnd_ still maps that window to the bar's Item.
HWND FormWindow::CreateOneButtonToolBar(const ui::Control& button, HWND parent, int x, int y, int w, int h) {
  // A speed button outside a tool bar is a tool bar of its own: flat, never focused, with its tip.
  ui::Control bar;
  bar.name = button.name + ".bar";
  bar.kind = ControlKind::ToolBar;
  bar.children.push_back(button);
  auto item = std::make_unique<Item>();
  item->window = this;
  item->control = bar;
  item->control.children.clear();
  items_.push_back(std::move(item));
  CreateToolBar(bar, parent, x, y, w, h);
  Item* bar_item = ItemNamed(bar.name);
  Item* button_item = ItemNamed(button.name);
  if (button_item && bar_item) button_item->hwnd = bar_item->hwnd;
  return bar_item ? bar_item->hwnd : nullptr;
}

}  // namespace r08::win32
