// TDateEdit on a real subclass of "EDIT" with its drop-down button and calendar: registered with
// the window layer as the date editor kind by RegisterFormControls.
#pragma once

#include <memory>
#include <string>

#include "forms/date_edit.h"
#include "platform/win32/form_window.h"

namespace r08::forms {

std::unique_ptr<win32::ControlBehaviour> MakeDateEdit(const ui::Control& control, win32::FormWindow& window);

// The date editor named `name` of a window, or null.
TDateEdit* DateEditOf(win32::FormWindow& window, const std::string& name);

}  // namespace r08::forms
