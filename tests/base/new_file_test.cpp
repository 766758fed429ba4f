// Output files replaced whole or not at all: one file and a set of pages, with the disk filling
// up, a read-only disk, a missing folder and a rename that fails.
#include "platform/base/new_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/support/faulty_files.h"

namespace r08 {
namespace {

namespace fs = std::filesystem;

// Each test gets its own empty folder, named by process id and test name and removed both before
// and after the test. Put writes files there, Get reads them and Listing names every file present.
// A case arms a testing::FaultyFiles inside a block and then calls ReplaceFileContent or fills a
// NewFileSet. After the block ends, it checks that a failure left the old content and, through
// Listing, that no extra file such as a temporary one stayed behind.
class NewFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("r08_newfile_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever a crashed earlier run may have left under the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Put(const std::string& name, const std::string& content) {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The folder's file names, sorted, joined with blanks.
  std::string Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
  }
  fs::path dir_;
};

TEST_F(NewFileTest, AFailedWriteKeepsTheOldFileAndLeavesNothingAndNamesTheCause) {
  struct Case {
    const char* name;
    std::function<void(testing::FaultyFiles&)> fault;
    const char* cause;
  };
  // The 1000-byte limit falls inside the 100000-byte write. EDQUOT on the first write is reported
  // as a full disk too, and a failing rename is reported with the system's own text for EIO.
  const Case cases[] = {
      {"disk full", [](auto& f) { f.FailWritesAfter(1000); }, "the disk is full"},
      {"quota", [](auto& f) { f.FailWritesAfter(0, EDQUOT); }, "the disk is full"},
      {"read-only disk", [](auto& f) { f.FailCreate(EROFS); }, "the disk is read-only"},
      {"no permission", [](auto& f) { f.FailCreate(EACCES); }, "is not allowed (read-only folder or file)"},
      {"rename", [](auto& f) { f.FailRename(1, EIO); }, "Input/output error"},
  };
  const std::string big(100000, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Restored in every case, since each case's checks need a known old content.
    Put("out.pdf", "old content");
    {
      testing::FaultyFiles faults;
      c.fault(faults);
      try {
        ReplaceFileContent(Path("out.pdf"), big);
        ADD_FAILURE() << "no failure";
      } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find(c.cause), std::string::npos) << e.what();
      }
    }
    EXPECT_EQ(Get("out.pdf"), "old content");
    EXPECT_EQ(Listing(), "out.pdf");
  }
}

TEST_F(NewFileTest, AMissingFolderIsNamed) {
  try {
    ReplaceFileContent(Path("nowhere/out.png"), "x");
    ADD_FAILURE() << "no failure";
  } catch (const FileError& e) {
    EXPECT_EQ(e.fault(), FileFault::MissingFolder);
    EXPECT_NE(std::string(e.what()).find("the folder '" + Path("nowhere") + "' does not exist"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Listing(), "");
}

TEST_F(NewFileTest, ASuccessReplacesTheFileWhole) {
  // The old content is longer than the new, so a write in place would leave its tail behind.
  Put("out.txt", "a much longer old content than the new one");
  ReplaceFileContent(Path("out.txt"), "new");
  EXPECT_EQ(Get("out.txt"), "new");
  EXPECT_EQ(Listing(), "out.txt");
}

// Four pages of an earlier print, then a print of three pages.
TEST_F(NewFileTest, PagesReplaceTheEarlierPagesAsOneSet) {
  struct Case {
    const char* name;
    std::function<void(testing::FaultyFiles&)> fault;  // null: no fault
  };
  // Each new page is 50 bytes, so 2 * 50 + 10 stops ten bytes into page 3. Renames are counted as
  // the case names tell: the four old pages, page-4 included, go aside first, and the new pages
  // take their places from rename 5 on.
  const Case cases[] = {
      {"disk full on page 3", [](auto& f) { f.FailWritesAfter(2 * 50 + 10); }},
      {"first old page cannot go aside", [](auto& f) { f.FailRename(1); }},
      {"second new page cannot take its place", [](auto& f) { f.FailRename(4 + 2); }},
      {"last new page cannot take its place", [](auto& f) { f.FailRename(4 + 3); }},
      {"no fault", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 1; i <= 4; ++i) Put("page-" + std::to_string(i), "old page " + std::to_string(i));
    bool failed = false;
    {
      testing::FaultyFiles faults;
      if (c.fault) c.fault(faults);
      try {
        NewFileSet set;
        for (int i = 1; i <= 3; ++i) set.Add(Path("page-" + std::to_string(i))).Write(std::string(50, char('0' + i)));
        // page-4 has no new counterpart, and the success branch expects it gone once the other
        // three are replaced.
        set.Commit({Path("page-4")});
      } catch (const FileError&) {
        failed = true;
      }
    }
    EXPECT_EQ(failed, c.fault != nullptr);
    if (failed) {
      // Even in the last-page case, where two new pages have already taken their places, all four
      // old pages must come back.
      EXPECT_EQ(Listing(), "page-1 page-2 page-3 page-4");
      for (int i = 1; i <= 4; ++i) EXPECT_EQ(Get("page-" + std::to_string(i)), "old page " + std::to_string(i));
    } else {
      EXPECT_EQ(Listing(), "page-1 page-2 page-3");
      for (int i = 1; i <= 3; ++i) EXPECT_EQ(Get("page-" + std::to_string(i)), std::string(50, char('0' + i)));
    }
    // Emptied between cases because Listing compares the whole folder.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove(e.path());
  }
}

}  // namespace
}  // namespace r08
