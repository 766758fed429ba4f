// PDF and PNG outputs replace the old file whole or not at all: with the disk filling up, a
// read-only disk or a missing folder the old file stays byte for byte, nothing partial is left
// beside it, and the message names the file and the cause.
#include <algorithm>
#include <functional>
#include <vector>

#include "platform/report/cairo/cairo_renderer.h"
#include "platform/report/pdf/pdf_writer.h"
#include "tests/report/render_test_support.h"
#include "tests/support/faulty_files.h"

namespace r08::report {
namespace {

class OutputFiles : public RenderTest {
 protected:
  static Document OnePage() {
    Document doc;
    doc.title = "Mapeamento";
    Page page;
    page.items.push_back(Text(10, 10, 200, 8, "Câmara 1 — Habilitadas p/ Exportação", 12));
    doc.pages = {page};
    return doc;
  }
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(OutputFiles, AFailureKeepsTheOldFileAndNamesItsCause) {
  struct Format {
    const char* name;
    const char* kind;  // as the message says it
    std::function<void(const Document&, const std::string&)> write;
  };
  const Format formats[] = {
      {"R08.pdf", "PDF", [](const Document& d, const std::string& p) { WritePdf(d, p); }},
      {"R08.png", "PNG", [](const Document& d, const std::string& p) { WritePng(d, 0, 96, p); }},
  };
  struct Fault {
    const char* name;
    std::function<void(testing::FaultyFiles&)> apply;
    const char* cause;
  };
  const Fault faults[] = {
      {"disk full after the header", [](auto& f) { f.FailWritesAfter(100); },
       "the disk is full (No space left on device)"},
      {"disk full at once", [](auto& f) { f.FailWritesAfter(0); }, "the disk is full"},
      {"read-only disk", [](auto& f) { f.FailCreate(EROFS); }, "the disk is read-only"},
  };
  const std::string old = "the old output, byte for byte\n";
  for (const Format& format : formats) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(format.name) + ", " + fault.name);
      { std::ofstream(Path(format.name), std::ios::binary) << old; }
      try {
        testing::FaultyFiles files;
        fault.apply(files);
        format.write(OnePage(), Path(format.name));
        ADD_FAILURE() << "no failure";
      } catch (const std::runtime_error& e) {
        const std::string expected =
            std::string("cannot write ") + format.kind + " file '" + Path(format.name) + "': " + fault.cause;
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
      }
      EXPECT_EQ(ReadFile(Path(format.name)), old);
      EXPECT_EQ(Listing(), std::vector<std::string>{format.name});
    }
    // A missing folder, for real.
    try {
      format.write(OnePage(), Path(std::string("missing/") + format.name));
      ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("the folder '" + Path("missing") + "' does not exist"), std::string::npos)
          << e.what();
    }
    // And without a fault the new output takes the old one's place.
    format.write(OnePage(), Path(format.name));
    EXPECT_NE(ReadFile(Path(format.name)), old);
    EXPECT_EQ(Listing(), std::vector<std::string>{format.name});
    fs::remove(Path(format.name));
  }
}

}  // namespace
}  // namespace r08::report
