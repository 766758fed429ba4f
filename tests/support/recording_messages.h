// The windows' message service as the tests read it: every box kept in order, its kind first
// ("I:" information, "W:" warning, "E:" the error box) and then its text.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/messages.h"

namespace r08::testing {

class RecordingMessages : public ui::MessageDialogs {
 public:
  void Information(const std::string& text) override { shown.push_back("I:" + text); }
  void Warning(const std::string& text) override { shown.push_back("W:" + text); }
  void Error(const std::string& text) override { shown.push_back("E:" + text); }
  std::vector<std::string> shown;
};

}  // namespace r08::testing
