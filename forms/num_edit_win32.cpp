// The numeric edit's window: an "EDIT" without automatic scrolling, with the alignment style,
// whose typed characters pass the key filter, which selects all on focus and on the first
// click, keeps the focus when out of range and paints its formatted face while unfocused.
#include "forms/num_edit_win32.h"

#include <cstdlib>
#include <stdexcept>

#include "forms/date_edit_win32.h"
#include "forms/lookup_combo_win32.h"
#include "platform/win32/application.h"
#include "platform/win32/common_controls.h"
#include "platform/win32/handles.h"

namespace r08::forms {
namespace {

class NumEditWindow : public win32::ControlBehaviour, public NumEditHost {
 public:
  NumEditWindow(const ui::Control& c, win32::FormWindow& window)
      : window_(window), name_(c.name), model_(c.name, LocaleFormatSettings()) {
    std::string align = c.Property("Alignment", "taRightJustify");
    model_.SetAlignment(align == "taLeftJustify" ? ui::TextAlign::Left
                        : align == "taCenter"    ? ui::TextAlign::Center
                                                 : ui::TextAlign::Right);
    model_.SetDecimals(std::atoi(c.Property("Decimals", "2").c_str()));
    model_.SetShowSeparator(c.Property("ShowSeparator", "True") != "False");
    model_.MinValue = std::strtold(c.Property("MinValue", "0").c_str(), nullptr);
    model_.MaxValue = std::strtold(c.Property("MaxValue", "0").c_str(), nullptr);
    initial_value_ = std::strtold(c.Property("Value", "0").c_str(), nullptr);
    if (c.events.count("OnOutOfRange")) {
      model_.OnOutOfRange = [this](TNumEdit&) { window_.form().Fire(name_, "OnOutOfRange"); };
    }
  }

  TNumEdit& model() { return model_; }

  // ControlBehaviour
  DWORD Style(DWORD base) override {
    base &= ~static_cast<DWORD>(ES_AUTOHSCROLL | ES_AUTOVSCROLL | ES_CENTER | ES_RIGHT);
    return base | model_.AlignmentStyle();
  }
  void Attached(HWND hwnd) override {
    hwnd_ = hwnd;
    model_.AttachHost(this);
    model_.SetValue(initial_value_);
  }
  bool Message(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override {
    switch (msg) {
      case WM_CHAR: {
        ui::EventArgs args;
        args.key_char = static_cast<char16_t>(wp);
        window_.form().Fire(name_, "OnKeyPress", args);  // the platform's own step first
        char16_t pending = args.key_char ? model_.KeyPress(args.key_char) : 0;
        *result = pending ? win32::CallNextProcedure(hwnd, WM_CHAR, pending, lp) : 0;
        return true;
      }
      case WM_LBUTTONDOWN: {
        bool had_focus = GetFocus() == hwnd;
        *result = win32::CallNextProcedure(hwnd, msg, wp, lp);
        if (!had_focus && GetFocus() == hwnd) SendMessageW(hwnd, EM_SETSEL, 0, -1);
        return true;
      }
      case WM_KILLFOCUS:
        *result = win32::CallNextProcedure(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return true;
      case WM_PAINT:
      case WM_PRINTCLIENT:
        // Focused and not asked for a copy: the native control shows the raw text.
        if (GetFocus() == hwnd && msg == WM_PAINT) return false;
        if (msg == WM_PRINTCLIENT && GetFocus() == hwnd) return false;
        PaintFace(hwnd, reinterpret_cast<HDC>(wp));
        *result = 0;
        return true;
      default:
        return false;
    }
  }
  void FocusArriving() override { model_.FocusArriving(); }
  void FocusArrived() override {
    SendMessageW(hwnd_, EM_SETSEL, 0, -1);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  bool FocusLeaving() override { return model_.FocusLeaving(); }
  // The field of the window protocol: the number the box holds, and a number shown in it (its
  // fixed text, all of it selected when the box holds the focus).
  bool ReadNumber(double* value) override {
    *value = static_cast<double>(model_.Value());
    return true;
  }
  bool ShowNumber(double value) override {
    model_.SetValue(value);
    return true;
  }

  // NumEditHost
  std::u16string Text() override {
    const std::wstring w = win32::WindowText(hwnd_);
    return std::u16string(w.begin(), w.end());
  }
  void SetText(const std::u16string& text) override {
    std::wstring w(text.begin(), text.end());
    SetWindowTextW(hwnd_, w.c_str());
  }
  void GetSelection(int* start, int* length) override {
    DWORD s = 0, e = 0;
    SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    *start = static_cast<int>(s);
    *length = static_cast<int>(e) - static_cast<int>(s);
  }
  void SetSelection(int start, int length) override {
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(start), start + length);
  }
  bool Focused() override { return GetFocus() == hwnd_; }
  void SetFocus() override { ::SetFocus(hwnd_); }
  void Beep() override { MessageBeep(0); }
  void Repaint() override { InvalidateRect(hwnd_, nullptr, TRUE); }
  void RecreateWindow() override {
    // The alignment style applies to a running edit control once set.
    LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
    style = (style & ~static_cast<LONG_PTR>(ES_CENTER | ES_RIGHT)) | static_cast<LONG_PTR>(model_.AlignmentStyle());
    SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }

 private:
  // On the device context WM_PRINTCLIENT gave, or (WM_PAINT) on the one BeginPaint gives.
  void PaintFace(HWND hwnd, HDC given) {
    if (given) {
      PaintFaceOn(hwnd, given);
    } else {
      win32::PaintScope paint(hwnd);
      PaintFaceOn(hwnd, paint.dc());
    }
  }
  void PaintFaceOn(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    win32::Selection font(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    ui::Font f = ui::EffectiveFont(window_.form().description(), name_);
    SetTextColor(dc, IsWindowEnabled(hwnd) ? static_cast<COLORREF>(f.color.rgb) : GetSysColor(COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // With new-style controls and Ctl3D on, the text sits 1 pixel in, plus the edit's margin.
    const int allowance = 1;
    DWORD margins = static_cast<DWORD>(SendMessageW(hwnd, EM_GETMARGINS, 0, 0));
    int left_margin = allowance + LOWORD(margins);
    std::u16string face16 = model_.FaceText();
    std::wstring face(face16.begin(), face16.end());
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, face.c_str(), static_cast<int>(face.size()), &size);
    int x = model_.FaceTextLeft(r.left, r.right, size.cx, left_margin);
    ExtTextOutW(dc, x, allowance, ETO_CLIPPED | ETO_OPAQUE, &r, face.c_str(), static_cast<UINT>(face.size()), nullptr);
  }

  win32::FormWindow& window_;
  std::string name_;
  TNumEdit model_;
  HWND hwnd_ = nullptr;
  long double initial_value_ = 0;
};

std::unique_ptr<win32::ControlBehaviour> MakeNumEdit(const ui::Control& c, win32::FormWindow& window) {
  return std::make_unique<NumEditWindow>(c, window);
}

}  // namespace

void RegisterFormControls() {
  win32::RegisterControlBehaviour(ui::ControlKind::NumEdit, L"EDIT", &MakeNumEdit);
  win32::RegisterControlBehaviour(ui::ControlKind::DateEdit, L"EDIT", &MakeDateEdit);
  win32::RegisterControlBehaviour(ui::ControlKind::LookupCombo, L"COMBOBOX", &MakeLookupCombo);
}

TNumEdit* NumEditOf(win32::FormWindow& window, const std::string& name) {
  auto* behaviour = dynamic_cast<NumEditWindow*>(window.Behaviour(name));
  return behaviour ? &behaviour->model() : nullptr;
}

FormatSettings LocaleFormatSettings() {
  FormatSettings fs;
  wchar_t buffer[8];
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) > 1)
    fs.DecimalSeparator = static_cast<char16_t>(buffer[0]);
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, buffer, 8) > 1)
    fs.ThousandSeparator = static_cast<char16_t>(buffer[0]);
  return fs;
}

}  // namespace r08::forms
