// TNumEdit on a real subclass of "EDIT": registers the numeric edit kind with the window layer.
#pragma once

#include <string>

#include "forms/num_edit.h"
#include "platform/win32/form_window.h"

namespace r08::forms {

// Registers the form framework's controls (numeric edit, date editor, lookup list) with the window layer;
// call before creating windows.
void RegisterFormControls();

// The numeric edit named `name` of a window, or null.
TNumEdit* NumEditOf(win32::FormWindow& window, const std::string& name);

// The separators of the user's locale.
FormatSettings LocaleFormatSettings();

}  // namespace r08::forms
