// TCF_Global_Form7, the base window of the module's windows: the white tool-bar strip with its
// separator line, the window settings, the Enter rule (FormKeyPress) and the provider-flag
// services SetFlagKey and SetFlagField for descendants that edit data.
#pragma once

#include <string>
#include <vector>

#include "platform/db/dataset.h"
#include "platform/ui/form.h"

namespace r08::forms {

using ui::Sender;

class TCF_Global_Form7 : public ui::Form {
 public:
  TCF_Global_Form7();
  // For descendants: their own description, built from Description() and changed.
  explicit TCF_Global_Form7(ui::Window description);

  // The window description of the class.
  static ui::Window Description();
  // Enter moves the focus to the next tab stop (and types nothing); in a data grid it selects
  // the next column, wrapping to the first, and leaves the key to the grid.
  void FormKeyPress(const Sender& sender, char16_t& Key);

  static void SetFlagKey(db::DataSet& DataSet, const std::vector<std::string>& Keys);
  static void SetFlagField(db::DataSet& DataSet, const std::vector<std::string>& Field, db::ProviderFlags Flags);
};

}  // namespace r08::forms
