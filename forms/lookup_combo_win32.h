// The lookup list on Windows: a drop-down list ("COMBOBOX") whose rows are those of a data set,
// listed by one field and standing for another (the key), registered with the window layer as
// the lookup-list kind by RegisterFormControls. The window layer knows no data set: the binding
// lives here, in the control's behaviour.
#pragma once

#include <memory>
#include <string>

#include "platform/db/dataset.h"
#include "platform/win32/form_window.h"

namespace r08::forms {

std::unique_ptr<win32::ControlBehaviour> MakeLookupCombo(const ui::Control& control, win32::FormWindow& window);

// Lists the rows of `data` (not owned; it must outlive the binding) in the lookup list `name` by
// their `list_field`, each standing for its `key_field`. Raises std::invalid_argument when the
// window has no such lookup list or the data set lacks a field.
void BindLookup(win32::FormWindow& window, const std::string& name, db::DataSet* data, const std::string& key_field,
                const std::string& list_field);
// The key of the row chosen in the list (null when none is chosen or nothing is bound).
db::Value LookupKeyValue(win32::FormWindow& window, const std::string& name);
// Chooses the row whose key is `key` (none when no row has it).
void SetLookupKeyValue(win32::FormWindow& window, const std::string& name, const db::Value& key);

}  // namespace r08::forms
