// The fonts' files: the build's paths are tried first, since reading fontconfig's configuration
// and caches takes longer than writing a short report; fontconfig is loaded only when a file
// moved or the build found none.
#include "platform/report/pdf/font_files.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/report/pdf/pdf_fonts.h"

namespace r08::report {
namespace {

// Arial is not installed on Linux; Liberation Sans has the same advances and shapes close to it.
constexpr const char* kFontFamily = "Liberation Sans";

#ifndef R08_FONT_REGULAR
#define R08_FONT_REGULAR ""
#endif
#ifndef R08_FONT_BOLD
#define R08_FONT_BOLD ""
#endif
#ifndef R08_FONT_ITALIC
#define R08_FONT_ITALIC ""
#endif
#ifndef R08_FONT_BOLD_ITALIC
#define R08_FONT_BOLD_ITALIC ""
#endif

// fontconfig's functions used here, resolved when first needed.
#define R08_FC_FUNCTIONS(X) \
  X(FcPatternCreate)        \
  X(FcPatternAddString)     \
  X(FcPatternAddInteger)    \
  X(FcConfigSubstitute)     \
  X(FcDefaultSubstitute)    \
  X(FcFontMatch)            \
  X(FcPatternDestroy)       \
  X(FcPatternGetString)
#define R08_FC_POINTER(name) decltype(&::name) name = nullptr;
R08_FC_FUNCTIONS(R08_FC_POINTER)
#undef R08_FC_POINTER

// Loads fontconfig once; the error text when it cannot be loaded.
const std::string& LoadFontconfig() {
  static const std::string error = []() -> std::string {
    constexpr const char* kLibrary = "libfontconfig.so.1";
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      return std::string("cannot load ") + kLibrary + (why ? std::string(": ") + why : std::string());
    }
#define R08_FC_RESOLVE(name)                                      \
  name = reinterpret_cast<decltype(name)>(dlsym(library, #name)); \
  if (!name) return std::string(kLibrary) + " has no function " #name;
    R08_FC_FUNCTIONS(R08_FC_RESOLVE)
#undef R08_FC_RESOLVE
    return {};
  }();
  return error;
}

std::string FaceName(bool bold, bool italic) {
  return std::string(kFontFamily) + (bold ? " bold" : "") + (italic ? " italic" : "");
}

// The file of the face fontconfig chooses for the family, as cairo's own text selects it.
std::string FontconfigFile(bool bold, bool italic) {
  const std::string& error = LoadFontconfig();
  if (!error.empty()) throw std::runtime_error("no font file found for " + FaceName(bold, italic) + ": " + error);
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
  if (file.empty()) throw std::runtime_error("no font file found for " + FaceName(bold, italic));
  return file;
}

}  // namespace

std::string FontFile(bool bold, bool italic, const std::string& built) {
  if (!built.empty() && access(built.c_str(), R_OK) == 0) return built;
  return FontconfigFile(bold, italic);
}

std::string FontFile(bool bold, bool italic) {
  static const char* const kBuilt[2][2] = {{R08_FONT_REGULAR, R08_FONT_ITALIC}, {R08_FONT_BOLD, R08_FONT_BOLD_ITALIC}};
  return FontFile(bold, italic, kBuilt[bold ? 1 : 0][italic ? 1 : 0]);
}

TrueTypeFont LoadReportFont(bool bold, bool italic) { return TrueTypeFont::Load(FontFile(bold, italic)); }

}  // namespace r08::report
