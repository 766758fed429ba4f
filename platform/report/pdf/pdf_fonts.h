// The font files embedded in the PDF: the faces the report is measured with (Arial's advances),
// found where the platform keeps them.
#pragma once

#include "platform/report/pdf/truetype.h"

namespace r08::report {

// The regular, bold, italic or bold italic face. Throws std::runtime_error naming the face
// when no font file can be found or read.
TrueTypeFont LoadReportFont(bool bold, bool italic);

}  // namespace r08::report
