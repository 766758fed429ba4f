// The report's faces on Linux: Arial is not installed there; Liberation Sans has the same
// advances and shapes close to it, found through fontconfig as cairo's own text finds it.
#include <fontconfig/fontconfig.h>

#include <stdexcept>
#include <string>

#include "platform/report/pdf/pdf_fonts.h"

namespace r08::report {
namespace {

constexpr const char* kFontFamily = "Liberation Sans";

// The file of the font face fontconfig chooses for the family.
std::string FontFile(bool bold, bool italic) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFontFamily));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  std::string file;
  FcChar8* name = nullptr;
  if (match && FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name) {
    file = reinterpret_cast<const char*>(name);
  }
  if (match) FcPatternDestroy(match);
  if (file.empty()) {
    throw std::runtime_error(std::string("no font file found for ") + kFontFamily + (bold ? " bold" : "") +
                             (italic ? " italic" : ""));
  }
  return file;
}

}  // namespace

TrueTypeFont LoadReportFont(bool bold, bool italic) { return TrueTypeFont::Load(FontFile(bold, italic)); }

}  // namespace r08::report
