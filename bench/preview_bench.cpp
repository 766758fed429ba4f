// Benchmark of the preview: with the report window's data sets open, the time from Execute to
// the first page handed over by the layout, to that page written as a PNG at 96 dpi with cairo
// (a stand-in for drawing it; the PNG's compression and file count too), to the last page laid
// out, and the longest stretch between two pages (the window handles its input only between
// pages). Never fails on a figure.
// Usage: preview_bench [ANIMALS...]   (default 1000 3000 10000)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "forms/preview/cf_preview7.h"
#include "platform/report/cairo/cairo_renderer.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"
#include "suite/demo_day.h"
#include "suite/suite_server.h"

namespace {

using namespace r08;
using Clock = std::chrono::steady_clock;

class SilentMessages : public ui::MessageDialogs {
 public:
  void Information(const std::string&) override {}
  void Warning(const std::string&) override {}
  void Error(const std::string&) override {}
};

class NoPrinter : public report::DocumentPrinter {
 public:
  bool Print(const report::Document&, const std::function<void(int, int)>&) override { return false; }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The view: shows the window, lets the page box take the focus (the layout starts), and measures
// what the user would see between pages.
class BenchView : public forms::PreviewView {
 public:
  explicit BenchView(std::string png) : png_(std::move(png)) {}
  void Attach(forms::TCF_Preview7& window) { window_ = &window; }
  void ShowModal() override {
    window_->FormShow();
    window_->NumEdit1Enter();
  }
  void Close() override {}
  void ProcessMessages() override {
    const Clock::time_point now = Clock::now();
    longest_gap = std::max(longest_gap, Ms(now - last_));
    if (window_->ppViewer1.PageCount() == 1) {
      first_available = Ms(now - start);
      report::WritePng(window_->ppViewer1.document(), 0, 96, png_);
      first_drawn = Ms(Clock::now() - start);
    }
    last_ = Clock::now();
  }
  forms::PreviewRegion FocusedRegion() override { return forms::PreviewRegion::Page; }
  void FocusRegion(forms::PreviewRegion) override {}
  void FocusPageBox() override {}
  void FocusZoomList() override {}
  void FocusFindBox() override {}
  void StateChanged() override {}
  void ViewerChanged() override {}

  void Start() { start = last_ = Clock::now(); }
  Clock::time_point start;
  double first_available = 0, first_drawn = 0, longest_gap = 0;

 private:
  forms::TCF_Preview7* window_ = nullptr;
  std::string png_;
  Clock::time_point last_;
};

constexpr double kDay = 46370;  // 14/12/2026
constexpr int kRuns = 5;

struct Figures {
  double data = 0, first_available = 0, first_drawn = 0, last = 0, gap = 0;
  int pages = 0;
};

Figures RunOnce(data::TGlobal_Library& library, const std::string& png) {
  Figures f;
  const Clock::time_point start = Clock::now();
  SilentMessages messages;
  reports::TF_RMapeamentoCamaraResfriamentoV6 window(library.DBXConnection, messages);
  window.FormShow();
  window.PickLine(10);
  window.cxDateEditDataAbate_Date = kDay;
  if (!window.B_VisualizaClick(reports::ReportCommand::Visualiza)) {
    std::fprintf(stderr, "no mapping for the demo day\n");
    std::exit(1);
  }
  f.data = Ms(Clock::now() - start);
  NoPrinter printer;
  BenchView view(png);
  forms::TCF_Preview7 preview(view, printer);
  view.Attach(preview);
  view.Start();
  preview.Execute([&](const report::PageDone& page_done) { return window.ppRel->Prepare(kDay, page_done); });
  f.last = Ms(Clock::now() - view.start);
  f.first_available = view.first_available;
  f.first_drawn = view.first_drawn;
  f.gap = view.longest_gap;
  f.pages = preview.ppViewer1.FinalPageCount();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  db::sqlite::RegisterEmbeddedServer(suite::SuiteSessionSetup());
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 3000, 10000};
  const auto folder = std::filesystem::temp_directory_path() / ("r08-preview-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::printf("%-8s %-6s %-9s %-15s %-13s %-12s %-15s\n", "animals", "pages", "data ms", "first page ms",
              "first as PNG", "last page ms", "longest gap ms");
  for (int animals : sizes) {
    const std::string path = (folder / ("bench-" + std::to_string(animals) + ".db")).string();
    suite::DemoOptions options;
    options.animals = animals;
    options.date = kDay;
    const suite::DemoDatabase demo = suite::CreateDemoDatabase(path, "BENCH", "bench-password", options);

    data::TGlobal_Library library;
    data::ModuleSettings settings;
    settings.role_password = demo.role_password;
    data::ConnectWithSettingsText(library, settings, data::ConnectionSettingsText(path, demo.user, demo.password, "1"));
    data::Global_Library = &library;
    std::vector<Figures> runs;
    for (int run = 0; run < kRuns; ++run) runs.push_back(RunOnce(library, (folder / "first.png").string()));
    data::Global_Library = nullptr;
    // The median run by the time to the first page.
    std::sort(runs.begin(), runs.end(),
              [](const Figures& a, const Figures& b) { return a.first_available < b.first_available; });
    const Figures& m = runs[runs.size() / 2];
    std::printf("%-8d %-6d %-9.1f %-15.1f %-13.1f %-12.1f %-15.1f\n", animals, m.pages, m.data, m.first_available,
                m.first_drawn, m.last, m.gap);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
