// The message service of a window: the user's information, warning and error boxes (one OK
// button each), reached by the portable windows without knowing the platform. Under Win32 the
// boxes of the window layer (platform/win32/dialogs.h); in the tests a recording fake.
#pragma once

#include <string>

namespace r08::ui {

class MessageDialogs {
 public:
  virtual ~MessageDialogs() = default;
  // The information box ("Informação") and the warning box ("Aviso"): the text as given.
  virtual void Information(const std::string& text) = 0;
  virtual void Warning(const std::string& text) = 0;
  // The standard error box ("Erro"): a failure's text, which the box ends with a full stop.
  virtual void Error(const std::string& text) = 0;
};

}  // namespace r08::ui
