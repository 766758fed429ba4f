// A prepared document saved to text and read back unchanged, so a document laid out on one
// platform can be drawn on another (the Windows tests draw the native layout with GDI).
#pragma once

#include <istream>
#include <ostream>

#include "platform/report/prepared.h"

namespace r08::report {

void WriteDocument(const Document& doc, std::ostream& out);
// Raises std::runtime_error naming the line that cannot be read.
Document ReadDocument(std::istream& in);

}  // namespace r08::report
