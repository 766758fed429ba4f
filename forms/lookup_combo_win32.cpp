// The lookup list's binding to its data set.
#include "forms/lookup_combo_win32.h"

#include <stdexcept>

namespace r08::forms {
namespace {

class LookupComboWindow : public win32::ControlBehaviour {
 public:
  void Attached(HWND hwnd) override { hwnd_ = hwnd; }
  bool Message(HWND, UINT, WPARAM, LPARAM, LRESULT*) override { return false; }

  void Bind(const std::string& name, db::DataSet* data, const std::string& key_field, const std::string& list_field) {
    data_ = data;
    key_field_ = key_field;
    list_field_ = list_field;
    // Old items are cleared first, so rebinding to a null or inactive data set leaves an empty
    // list. The fields are checked only when the data set is active.
    SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
    if (!data || !data->Active()) return;
    int list = data->FieldIndex(list_field);
    if (list < 0 || data->FieldIndex(key_field) < 0)
      throw std::invalid_argument("The lookup list " + name + " needs the fields " + key_field + " and " + list_field);
    int row = 0;
    for (const db::Row& r : data->all_rows()) {
      LRESULT at =
          SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win32::Wide(r[list].AsString()).c_str()));
      // Each item's data is the row's index in all_rows(). KeyValue and SetKeyValue go from an
      // item back to its row through this stored index, never through the item's position in the
      // list.
      SendMessageW(hwnd_, CB_SETITEMDATA, static_cast<WPARAM>(at), row++);
    }
  }

  db::Value KeyValue() const {
    if (!data_) return db::Value();
    LRESULT sel = SendMessageW(hwnd_, CB_GETCURSEL, 0, 0);
    if (sel == CB_ERR) return db::Value();
    // The stored row index is read back here. An index outside all_rows(), or a key field that
    // cannot be found, yields a null value.
    auto row = static_cast<std::size_t>(SendMessageW(hwnd_, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
    const auto& rows = data_->all_rows();
    int key = data_->FieldIndex(key_field_);
    return row < rows.size() && key >= 0 ? rows[row][key] : db::Value();
  }

  void SetKeyValue(const db::Value& key) {
    if (!data_) return;
    int key_index = data_->FieldIndex(key_field_);
    const auto& rows = data_->all_rows();
    LRESULT count = SendMessageW(hwnd_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      auto row = static_cast<std::size_t>(SendMessageW(hwnd_, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
      // Keys are compared through AsString(), so values of different types match when their text
      // agrees.
      if (row < rows.size() && rows[row][key_index].AsString() == key.AsString()) {
        SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
        return;
      }
    }
    // With no match, -1 clears the selection, and KeyValue then returns null.
    SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }

 private:
  HWND hwnd_ = nullptr;
  db::DataSet* data_ = nullptr;
  std::string key_field_, list_field_;
};

// Null when no control has this name, or when the named control is not a lookup list.
LookupComboWindow* LookupOf(win32::FormWindow& window, const std::string& name) {
  return dynamic_cast<LookupComboWindow*>(window.Behaviour(name));
}

}  // namespace

std::unique_ptr<win32::ControlBehaviour> MakeLookupCombo(const ui::Control&, win32::FormWindow&) {
  return std::make_unique<LookupComboWindow>();
}

void BindLookup(win32::FormWindow& window, const std::string& name, db::DataSet* data, const std::string& key_field,
                const std::string& list_field) {
  LookupComboWindow* lookup = LookupOf(window, name);
  // Only binding reports an unknown list. LookupKeyValue and SetLookupKeyValue quietly return null
  // or do nothing.
  if (!lookup) throw std::invalid_argument("No lookup list named " + name);
  lookup->Bind(name, data, key_field, list_field);
}

db::Value LookupKeyValue(win32::FormWindow& window, const std::string& name) {
  LookupComboWindow* lookup = LookupOf(window, name);
  return lookup ? lookup->KeyValue() : db::Value();
}

void SetLookupKeyValue(win32::FormWindow& window, const std::string& name, const db::Value& key) {
  if (LookupComboWindow* lookup = LookupOf(window, name)) lookup->SetKeyValue(key);
}

}  // namespace r08::forms
