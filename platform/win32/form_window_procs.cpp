// The form window's procedures: the window's, its subclassed controls' and its panels', and the
// commands and notifications they turn into the form's events.
#include "platform/win32/form_window.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>

#include "platform/win32/application.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/failure_log.h"
#include "platform/win32/handles.h"
#include "platform/win32/form_window_parts.h"

namespace r08::win32 {

using ui::ControlKind;

namespace {

// The cast to short sign-extends each coordinate, so points left of or above the primary monitor
// come out negative, and the keyboard's -1 stays -1 for ShowContextMenu.
int XOf(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
int YOf(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }

}  // namespace

// ---- messages -------------------------------------------------------------------------------------

void FormWindow::Fire(const std::string& control, const std::string& event) {
  // Events are dropped once destruction has begun, and the form's handler runs inside app_.Guard.
  if (destroying_) return;
  app_.Guard([&] { form_->Fire(control, event); });
}

void FormWindow::OnCommand(WPARAM wp, LPARAM lp) {
  int id = LOWORD(wp);
  int code = HIWORD(wp);
  HWND from = reinterpret_cast<HWND>(lp);
  auto menu = menu_commands_.find(id);
  // A menu's command has no sending window, so menu ids match only when lp is null; otherwise a
  // control whose id equals a menu command would fire the menu item.
  if (!from && menu != menu_commands_.end()) {
    Fire(menu->second, "OnClick");
    return;
  }
  for (const ToolButton& b : tool_buttons_) {
    // Both the id and the bar must match, because several tool bars may use the same command
    // numbers.
    if (b.command == id && b.tool_bar == from) {
      Fire(b.name, "OnClick");
      return;
    }
  }
  Item* item = ItemOf(from);
  // Windows that are not described controls send commands that are ignored.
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
      // For example, pressing Down twice in the open list sends two CBN_SELCHANGE that only set
      // change_pending; on close, one OnChange fires and then OnCloseUp, so OnCloseUp sees the
      // choice already applied.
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
  // The behaviour sees only notifications sent by its item's own window, and whatever it handles
  // never reaches the generic cases below.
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
      // Asking for item notifications at prepaint is what makes the bar send CDDS_ITEMPREPAINT for
      // each button; CDRF_NEWFONT tells it a font was selected, and that font lives on in fonts_
      // after the paint.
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
          // At most cchTextMax - 1 characters are copied, and the last slot is then set to zero,
          // so a long hint is cut short but stays terminated.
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
    // With TTF_IDISHWND, idFrom is the control's window; otherwise it is a tool-bar button's
    // command.
    if (info->uFlags & TTF_IDISHWND) {
      item = ItemOf(reinterpret_cast<HWND>(header->idFrom));
    } else {
      for (const ToolButton& b : tool_buttons_)
        if (b.command == static_cast<int>(header->idFrom)) item = ItemNamed(b.name);
    }
    // The pointer refers to the item's own hint rather than a copy, so it is only valid while that
    // item and its hint stay unchanged.
    if (item) info->lpszText = const_cast<wchar_t*>(item->hint.c_str());
    return 0;
  }
  return 0;
}

void FormWindow::ShowContextMenu(const std::string& menu_name, int x, int y) {
  auto it = menus_.find(menu_name);
  if (it == menus_.end()) return;
  // The keyboard's request comes with both coordinates at -1, so the menu opens at the window's
  // client origin.
  if (x == -1 && y == -1) {
    POINT p{0, 0};
    ClientToScreen(hwnd_, &p);
    x = p.x;
    y = p.y;
  }
  // Without TPM_RETURNCMD, the chosen item comes back as a WM_COMMAND with no sending window,
  // which OnCommand maps through menu_commands_.
  TrackPopupMenu(it->second.get(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, 0, hwnd_, nullptr);
}

LRESULT CALLBACK FormWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  FormWindow* self = nullptr;
  // WM_NCCREATE carries the FormWindow passed at creation; messages that arrive before it find no
  // pointer and go straight to DefWindowProcW.
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    self = static_cast<FormWindow*>(cs->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
  } else {
    self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  // WM_NCDESTROY is the last message, so clearing the stored pointer keeps any later lookup from
  // reaching the object.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  LRESULT result = 0;
  try {
    result = self->HandleWindowMessage(msg, wp, lp);
  } catch (...) {
    // HandleWindowMessage guards its handlers; nothing may unwind into Windows.
    LogCaughtException("The window's message");
    result = 0;
  }
  return result;
}

LRESULT FormWindow::HandleWindowMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kRedirectedKey: {
      // This message's key; the ones before it were taken by a loop that never dispatched them.
      auto it = std::find_if(redirected_.begin(), redirected_.end(), [&](const auto& r) { return r.first == wp; });
      // The two-step order is what keeps keys straight: for numbers 5, 6 and 7 in the queue,
      // message 7 erases all three, dropping 5 and 6, which a non-dispatching loop already took.
      if (it == redirected_.end()) return 0;
      MSG original = it->second;
      redirected_.erase(redirected_.begin(), it + 1);
      // The target may have been destroyed between the hook and now; if the key is not consumed,
      // it is translated and dispatched to that original target.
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
      // The brush comes from the cache, so it stays valid after the return.
      return reinterpret_cast<LRESULT>(BrushFor(back));
    }
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd_, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, BrushFor(form_->description().color));
      return 1;
    }
    case WM_ACTIVATE:
      // Activation gives the focus back to the remembered active control, or to the window itself
      // when there is none.
      if (LOWORD(wp) != WA_INACTIVE) {
        HWND h = active_.empty() ? nullptr : Control(active_);
        SetFocus(h ? h : hwnd_);
        return 0;
      }
      break;
    case WM_SETFOCUS:
      // A focused window itself counts as having no active control.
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

LRESULT CALLBACK FormWindow::ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                         DWORD_PTR data) noexcept {
  auto* item = reinterpret_cast<Item*>(data);
  if (msg == WM_NCDESTROY) {
    // Clearing item->hwnd makes ReadFields, ShowFields and the state updates skip this control
    // from now on.
    RemoveSubclass(hwnd, &FormWindow::ControlProc, kSubclassId);
    item->window->by_hwnd_.erase(hwnd);
    item->hwnd = nullptr;
    return CallNextProcedure(hwnd, msg, wp, lp);
  }
  try {
    return item->window->HandleControlMessage(*item, hwnd, msg, wp, lp);
  } catch (...) {
    // HandleControlMessage guards the handlers it runs; nothing may unwind into Windows.
    LogCaughtException("A control's message");
    return 0;
  }
}

// Each path passes the message to the native control at most once: a behaviour that handled
// the message (or failed while handling it) has had its chance to.
LRESULT FormWindow::HandleControlMessage(Item& item, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (item.behaviour) {
    LRESULT result = 0;
    // failed stays true when the guarded call did not finish, and then 0 is returned without the
    // native control seeing the message.
    bool handled = false, failed = true;
    app_.Guard([&] {
      handled = item.behaviour->Message(hwnd, msg, wp, lp, &result);
      failed = false;
    });
    if (handled || failed) return result;
  }
  switch (msg) {
    case WM_SETFOCUS: {
      // The native control takes the focus first, and only then do FocusChanged's exit and enter
      // steps run.
      LRESULT r = CallNextProcedure(hwnd, msg, wp, lp);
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
      return CallNextProcedure(hwnd, msg, wp, lp) | DLGC_WANTALLKEYS;
    default:
      break;
  }
  return CallNextProcedure(hwnd, msg, wp, lp);
}

// The panel class's own procedure: what it holds reports to the window, and its face is painted
// by the panel's subclass (below), which every panel of ours has.
LRESULT CALLBACK FormWindow::PanelClassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // GA_ROOT is the form window, so controls inside panels at any depth reach OnCommand,
      // OnNotify and the colour handlers.
      return SendMessageW(GetAncestor(hwnd, GA_ROOT), msg, wp, lp);
    case WM_ERASEBKGND:
    case WM_PRINTCLIENT:
      // Panels are painted only in PanelProc, which sees these messages before this procedure
      // does; here WM_PAINT just validates.
      return 1;
    case WM_PAINT: {
      PaintScope paint(hwnd);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK FormWindow::PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) noexcept {
  auto* item = reinterpret_cast<Item*>(data);
  FormWindow* self = item->window;
  try {
    switch (msg) {
      case WM_ERASEBKGND:
      case WM_PRINTCLIENT:
        // Also what a transparent tool bar on the panel asks for its background.
        self->PaintPanel(hwnd, reinterpret_cast<HDC>(wp));
        return 1;
      case WM_PAINT: {
        PaintScope paint(hwnd);
        self->PaintPanel(hwnd, paint.dc());
        return 0;
      }
      case WM_NCDESTROY:
        RemoveSubclass(hwnd, &FormWindow::PanelProc, kSubclassId);
        // After dropping the map entry, the message goes on to the class procedure.
        self->by_hwnd_.erase(hwnd);
        break;
      default:
        break;
    }
  } catch (...) {
    LogCaughtException("Painting a panel");
    // On failure, WM_PAINT returns 0 and the background messages return 1, which reports the
    // background as drawn.
    return msg == WM_PAINT ? 0 : 1;
  }
  return CallNextProcedure(hwnd, msg, wp, lp);
}

// Posting this id to the window makes HandleWindowMessage hand the window to app_.Free.
UINT ReleaseMessageId() { return kReleaseMessage; }

}  // namespace r08::win32
