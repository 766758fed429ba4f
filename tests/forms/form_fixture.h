// A recording view for the portable forms: it keeps the focus, runs the exit and enter
// handlers as the platform does when the focus moves, and logs what the form asked of it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/form.h"

namespace r08::testing {

class RecordingView : public ui::FormView {
 public:
  explicit RecordingView(ui::Form& form) : form_(form) { form.AttachView(this); }

  std::string ActiveControl() override { return active; }
  void SetActiveControl(const std::string& name) override {
    if (name == active) return;
    std::string old = active;
    active = name;
    log.push_back("focus " + (name.empty() ? std::string("(none)") : name));
    if (!old.empty()) form_.Fire(old, "OnExit");
    if (!name.empty()) form_.Fire(name, "OnEnter");
  }
  bool CanFocus(const std::string& name) override { return !disabled.count(name); }
  void Close() override {
    log.push_back("close");
    ++closes;
  }
  void ProcessMessages() override { log.push_back("process messages"); }
  void ShowPrintDialog(const std::string& component) override { log.push_back("print dialog " + component); }
  int GridSelectedColumn(const std::string& grid) override { return grid_column[grid]; }
  int GridFieldCount(const std::string& grid) override { return grid_fields[grid]; }
  void SetGridSelectedColumn(const std::string& grid, int column) override { grid_column[grid] = column; }

  std::string active;
  std::set<std::string> disabled;
  std::map<std::string, int> grid_column, grid_fields;
  std::vector<std::string> log;
  int closes = 0;

 private:
  ui::Form& form_;
};

}  // namespace r08::testing
