// What the renderer tests share: a folder of their own per test, the poppler tools run and
// read back, and text runs made short.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/report/prepared.h"

namespace r08::report {

namespace fs = std::filesystem;

constexpr double kPt = 72.0 / 25.4;  // points per millimetre

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command; fails the test when it does not exit with 0.
inline std::string RunTool(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  EXPECT_EQ(rc, 0) << command;
  return out;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline TextRun Text(double x, double y, double w, double h, std::string text, double size_pt, bool bold = false,
                    Align align = Align::Left, Color color = kBlack) {
  TextRun t;
  t.x = x, t.y = y, t.width = w, t.height = h;
  t.text = std::move(text);
  t.font.size_pt = size_pt;
  t.font.bold = bold;
  t.align = align;
  t.color = color;
  return t;
}

class RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("r08_render_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

}  // namespace r08::report
