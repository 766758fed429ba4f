// SaveLog: file per prefix and day, the INICIO/FIM rules, ANSI text with CR LF, silence when
// the folder cannot be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "data/global_library.h"
#include "platform/base/datetime.h"

namespace r08::data {
namespace {

namespace fs = std::filesystem;

class SaveLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("r08-savelog-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    library_.program_folder = [this] { return folder_.string() + "/"; };
    library_.clock = [this] { return now_; };
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string Read(const std::string& name) {
    std::ifstream in(folder_ / "LogPDV" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path folder_;
  double now_ = EncodeDateTime({2024, 3, 5, 14, 7, 9});
  TGlobal_Library library_;
};

TEST_F(SaveLogTest, LinesFollowTheMessageRules) {
  struct Case {
    const char* msg;
    const char* written;
  } cases[] = {
      {"processo INICIO", "processo INICIO\r\n"},
      {"REINICIOU tudo", "REINICIOU tudo\r\n"},                // INICIO inside a word counts
      {"FIM do processo", "FIM do processo\r\n\r\n"},
      {"fim em minusculas", "05/03/2024 14:07:09 - fim em minusculas\r\n"},
      {"INICIO e FIM", "INICIO e FIM\r\n"},                    // both: INICIO wins
      {"mensagem", "05/03/2024 14:07:09 - mensagem\r\n"},
  };
  std::string expected;
  for (const Case& c : cases) {
    library_.SaveLog(c.msg, "Integracao_");
    expected += c.written;
  }
  EXPECT_EQ(Read("Integracao_240305.txt"), expected);
}

TEST_F(SaveLogTest, EmptyPrefixNewDayAndAnsiText) {
  library_.SaveLog("Câmara ok", "");
  now_ += 1;
  library_.SaveLog("outro dia", "");
  EXPECT_EQ(Read("Notificacoes_240305.txt"), "05/03/2024 14:07:09 - C\xE2mara ok\r\n");
  EXPECT_EQ(Read("Notificacoes_240306.txt"), "06/03/2024 14:07:09 - outro dia\r\n");
}

TEST_F(SaveLogTest, FolderThatCannotBeMadeIsSilent) {
  // A file where the program folder should be: nothing can be created under it.
  std::ofstream(folder_ / "blocked") << "x";
  library_.program_folder = [this] { return (folder_ / "blocked").string() + "/"; };
  EXPECT_NO_THROW(library_.SaveLog("mensagem", "X"));
  EXPECT_FALSE(fs::exists(folder_ / "blocked" / "LogPDV"));
}

}  // namespace
}  // namespace r08::data
