// Benchmark of the report's whole run on the embedded engine: the data run (the eight data sets
// and the legend keys), the layout of the pages and the PDF, with time, pages per second and
// peak memory per slaughter-day size, and the processor time of each step (the machine may be
// shared: wall time then includes waiting for the processor, processor time does not). Never
// fails on a figure.
// Usage: report_bench [--data-only] [ANIMALS...]   (default 1000 3000 10000)
// --data-only stops after the data run, so the peak memory is the data run's alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "platform/base/datetime.h"
#include "platform/report/pdf/pdf_writer.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"
#include "suite/demo_data.h"
#include "suite/suite_database.h"

namespace {

using namespace r08;

class SilentMessages : public reports::MessageDialogs {
 public:
  void Information(const std::string&) override {}
  void Warning(const std::string&) override {}
};

constexpr double kDay = 46370;  // 14/12/2026
constexpr int kRuns = 5;

// One measured run in this process: connect, show the window, run the data steps.
struct Figures {
  double data = 0, layout = 0, pdf = 0;              // wall time
  double data_cpu = 0, layout_cpu = 0, pdf_cpu = 0;  // processor time of this process
  int pages = 0, sides = 0;
};

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool g_data_only = false;

int RunOnce(const std::string& path, const std::string& password, const std::string& role, Figures* f) {
  auto start = std::chrono::steady_clock::now();
  const double cpu_start = CpuSeconds();
  data::TGlobal_Library library;
  data::ModuleSettings settings;
  settings.role_password = role;
  library.Configure(settings);
  data::ApplyConnectionSettings(
      data::ParseConnectionSettings("SERVER NAME=" + path + "\r\nUSER NAME=BENCH\r\nPASSWORD=" + password + "\r\nDEFAULT COMPANY=1"),
      library.DBXConnection.Params());
  library.DBXConnection.Open();
  data::Global_Library = &library;
  SilentMessages messages;
  reports::TF_RMapeamentoCamaraResfriamentoV6 window(library.DBXConnection, messages);
  window.FormShow();
  window.SelecionarLinha(10);
  window.cxDateEditDataAbate_Date = kDay;
  bool ok = window.B_VisualizaClick(reports::ReportCommand::Visualiza);
  auto data_done = std::chrono::steady_clock::now();
  const double cpu_data_done = CpuSeconds();
  f->data = std::chrono::duration<double>(data_done - start).count();
  f->data_cpu = cpu_data_done - cpu_start;
  f->sides = window.cds_classificado.RecordCount();
  if (!ok) return 1;
  if (g_data_only) return 0;
  report::Document doc = window.ppRel->Prepare(NowLocal());
  auto layout_done = std::chrono::steady_clock::now();
  const double cpu_layout_done = CpuSeconds();
  f->layout = std::chrono::duration<double>(layout_done - data_done).count();
  f->layout_cpu = cpu_layout_done - cpu_data_done;
  f->pages = static_cast<int>(doc.pages.size());
  report::WritePdf(doc, path + ".pdf");
  f->pdf = std::chrono::duration<double>(std::chrono::steady_clock::now() - layout_done).count();
  f->pdf_cpu = CpuSeconds() - cpu_layout_done;
  data::Global_Library = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--data-only") {
      g_data_only = true;
    } else {
      sizes.push_back(std::atoi(argv[i]));
    }
  }
  if (sizes.empty()) sizes = {1000, 3000, 10000};
  const auto folder = std::filesystem::temp_directory_path() / ("r08-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::printf("%-8s %-6s %-6s %-12s %-12s %-12s %-12s %-9s %-8s %s\n", "animals", "sides", "pages", "data ms",
              "layout ms", "pdf ms", "total ms", "pages/s", "peak MB", "cpu ms: data layout pdf total");
  for (int animals : sizes) {
    const std::string path = (folder / ("bench-" + std::to_string(animals) + ".db")).string();
    std::filesystem::remove(path);
    suite::SuiteCredentials credentials;
    credentials.users.push_back({"BENCH", "bench-password", {1, 2}});
    credentials.role_password = suite::RandomRolePassword();
    suite::CreateSuiteDatabase(path, credentials);
    suite::DemoOptions options;
    options.animals = animals;
    options.date = kDay;
    suite::GenerateSlaughterDay(path, options);

    std::vector<Figures> runs;
    long peak_kb = 0;
    for (int run = 0; run < kRuns; ++run) {
      int pipe_fd[2];
      if (pipe(pipe_fd) != 0) return 1;
      pid_t child = fork();
      if (child == 0) {
        close(pipe_fd[0]);
        Figures f;
        int rc = RunOnce(path, "bench-password", credentials.role_password, &f);
        dprintf(pipe_fd[1], "%.9f %.9f %.9f %.9f %.9f %.9f %d %d\n", f.data, f.layout, f.pdf, f.data_cpu, f.layout_cpu,
                f.pdf_cpu, f.pages, f.sides);
        _exit(rc);
      }
      close(pipe_fd[1]);
      char buffer[320] = {};
      ssize_t n = read(pipe_fd[0], buffer, sizeof buffer - 1);
      close(pipe_fd[0]);
      int status = 0;
      rusage usage{};
      wait4(child, &status, 0, &usage);
      Figures f;
      if (n <= 0 ||
          std::sscanf(buffer, "%lf %lf %lf %lf %lf %lf %d %d", &f.data, &f.layout, &f.pdf, &f.data_cpu, &f.layout_cpu,
                      &f.pdf_cpu, &f.pages, &f.sides) != 8 ||
          !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "run for %d animals failed\n", animals);
        return 1;
      }
      runs.push_back(f);
      peak_kb = std::max(peak_kb, usage.ru_maxrss);
    }
    // The median run by total time.
    std::sort(runs.begin(), runs.end(), [](const Figures& a, const Figures& b) {
      return a.data + a.layout + a.pdf < b.data + b.layout + b.pdf;
    });
    const Figures& m = runs[runs.size() / 2];
    const double total = m.data + m.layout + m.pdf;
    char rate[32] = "-";
    if (m.layout + m.pdf > 0) std::snprintf(rate, sizeof rate, "%.0f", m.pages / (m.layout + m.pdf));
    // Processor times: the median of each step over the runs.
    auto median = [&](double Figures::*step) {
      std::vector<double> v;
      for (const Figures& r : runs) v.push_back(r.*step);
      std::sort(v.begin(), v.end());
      return v[v.size() / 2] * 1000;
    };
    const double cpu[] = {median(&Figures::data_cpu), median(&Figures::layout_cpu), median(&Figures::pdf_cpu)};
    std::printf("%-8d %-6d %-6d %-12.1f %-12.1f %-12.1f %-12.1f %-9s %-8.1f %.1f %.1f %.1f %.1f\n", animals, m.sides,
                m.pages, m.data * 1000, m.layout * 1000, m.pdf * 1000, total * 1000, rate, peak_kb / 1024.0, cpu[0],
                cpu[1], cpu[2], cpu[0] + cpu[1] + cpu[2]);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
