// Data sets as JSON: an array of row objects with the data set's column names; dates as ISO 8601.
#pragma once

#include <ostream>
#include <string>

#include "platform/db/dataset.h"

namespace r08::tool {

std::string JsonString(const std::string& utf8);
// Writes the visible rows of the data set, from its first row; leaves the cursor at the end.
void WriteJsonRows(std::ostream& out, db::DataSet& ds, const std::string& indent);

}  // namespace r08::tool
