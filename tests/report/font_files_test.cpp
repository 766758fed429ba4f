// Tests of where the PDF writer finds its fonts: the build's file while it is there, fontconfig's
// choice (the file cairo's text uses) when it moved or the build found none.
#include "platform/report/pdf/font_files.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/report/render_test_support.h"

namespace r08::report {
namespace {

class FontFilesTest : public RenderTest {};

struct Face {
  bool bold, italic;
  const char* pattern;  // for fc-match
};
constexpr Face kFaces[] = {{false, false, "Liberation Sans:weight=80:slant=0"},
                           {true, false, "Liberation Sans:weight=200:slant=0"},
                           {false, true, "Liberation Sans:weight=80:slant=100"},
                           {true, true, "Liberation Sans:weight=200:slant=100"}};

TEST_F(FontFilesTest, TheBuildsFileIsUsedWhileItIsThere) {
  const std::string kept = Path("kept.ttf");
  std::ofstream(kept) << "not read here";
  for (const Face& f : kFaces) EXPECT_EQ(FontFile(f.bold, f.italic, kept), kept) << f.pattern;
}

TEST_F(FontFilesTest, AMovedOrUnknownFileIsFoundAsFontconfigFindsIt) {
  if (!HaveTool("fc-match")) GTEST_SKIP() << "fc-match (fontconfig) is not installed";
  for (const Face& f : kFaces) {
    const std::string expected = RunTool(std::string("fc-match -f '%{file}' '") + f.pattern + "'");
    for (const std::string& built : {Path("moved/LiberationSans.ttf"), std::string()}) {
      EXPECT_EQ(FontFile(f.bold, f.italic, built), expected) << f.pattern << " built '" << built << "'";
    }
  }
}

TEST_F(FontFilesTest, TheBuiltInChoiceIsAnExistingLiberationSansFile) {
  for (const Face& f : kFaces) {
    const std::string file = FontFile(f.bold, f.italic);
    EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_NE(file.find("LiberationSans"), std::string::npos) << file;
  }
}

}  // namespace
}  // namespace r08::report
