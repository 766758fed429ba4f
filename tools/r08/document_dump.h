// A prepared document as readable text: one line per primitive, for inspection and diffs.
#pragma once

#include <ostream>

#include "platform/report/prepared.h"

namespace r08::tool {

void DumpDocument(const report::Document& doc, std::ostream& out);

}  // namespace r08::tool
