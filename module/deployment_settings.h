// Reads the module's deployment settings from R08Camaras.ini in the module's folder.
#pragma once

#include <string>

#include "data/module_settings.h"
#include "platform/win32/win32.h"

namespace r08::module {

constexpr const wchar_t* kSettingsFileName = L"R08Camaras.ini";
constexpr const wchar_t* kRolePasswordDescription = L"R08Camaras role password";

// Path of R08Camaras.ini beside the given module.
std::wstring SettingsPathFor(HMODULE module);

// The settings; a missing file gives the defaults (embedded engine, no trace, no role password).
// Raises std::runtime_error naming the file and the key for a bad value.
data::ModuleSettings ReadDeploymentSettings(const std::wstring& ini_path);

}  // namespace r08::module
