// Benchmark of the report's whole run on the embedded engine: the data run (the eight data sets
// and the legend keys), the layout of the pages and the PDF, with time, pages per second and
// peak memory per slaughter-day size, and the processor time of each step (the machine may be
// shared: wall time then includes waiting for the processor, processor time does not). Never
// fails on a figure.
// Usage: report_bench [--data-only] [--steps] [ANIMALS...]   (default 1000 3000 10000)
// --data-only stops after the data run, so the peak memory is the data run's alone.
// The data run's client statements ("stmts") and the queries the server's routines ran for
// them ("server q") are counted; --steps lists them per step of the median run: consecutive
// statements of one kind (say the filter-value inserts) make one step, which is charged the
// time from its first statement's start to the next step's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "platform/base/datetime.h"
#include "platform/report/pdf/pdf_writer.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"
#include "suite/demo_day.h"
#include "suite/suite_server.h"

namespace {

using namespace r08;

class SilentMessages : public ui::MessageDialogs {
 public:
  void Information(const std::string&) override {}
  void Warning(const std::string&) override {}
  void Error(const std::string&) override {}
};

constexpr double kDay = 46370;  // 14/12/2026
constexpr int kRuns = 5;

// A step of the data run: consecutive client statements of one kind.
struct Step {
  std::string kind;
  int statements = 0;
  long long server_queries = 0;
  double seconds = 0;
};

// One measured run in this process: connect, show the window, run the data steps.
struct Figures {
  double data = 0, layout = 0, pdf = 0;              // wall time
  double data_cpu = 0, layout_cpu = 0, pdf_cpu = 0;  // processor time of this process
  int pages = 0, sides = 0;
  int statements = 0;
  long long server_queries = 0;
  std::vector<Step> steps;
};

bool g_data_only = false;
bool g_steps = false;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The kind of a statement: the first line of its SQL, blanks collapsed, cut at 64 characters.
// The trace's entry starts with a "-- time" line and ends with the bound values, which differ
// between the runs of one statement.
std::string KindOf(const std::string& entry) {
  std::istringstream lines(entry);
  std::string line;
  while (std::getline(lines, line) && line.rfind("-- ", 0) == 0) {
  }
  std::string kind;
  for (char c : line) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!kind.empty() && kind.back() != ' ') kind += ' ';
    } else {
      kind += c;
    }
  }
  while (!kind.empty() && kind.back() == ' ') kind.pop_back();
  return kind.size() > 64 ? kind.substr(0, 61) + "..." : kind;
}

// Times each client statement of the data run and counts the server's queries it caused.
class StepTrace : public db::StatementTrace {
 public:
  explicit StepTrace(const db::sqlite::SqliteBackend* backend)
      : backend_(backend), last_(std::chrono::steady_clock::now()), queries_(backend->server_queries()) {}
  void Record(const std::string& text) override {
    Close();
    const std::string kind = KindOf(text);
    if (steps.empty() || steps.back().kind != kind) steps.push_back(Step{kind});
    ++steps.back().statements;
  }
  // Charges the time and queries since the last statement began to that statement's step.
  void Close() {
    auto now = std::chrono::steady_clock::now();
    if (!steps.empty()) {
      steps.back().seconds += std::chrono::duration<double>(now - last_).count();
      steps.back().server_queries += static_cast<long long>(backend_->server_queries() - queries_);
    }
    last_ = now;
    queries_ = backend_->server_queries();
  }
  std::vector<Step> steps;

 private:
  const db::sqlite::SqliteBackend* backend_;
  std::chrono::steady_clock::time_point last_;
  std::uint64_t queries_;
};

int RunOnce(const std::string& path, const std::string& password, const std::string& role, Figures* f) {
  auto start = std::chrono::steady_clock::now();
  const double cpu_start = CpuSeconds();
  data::TGlobal_Library library;
  data::ModuleSettings settings;
  settings.role_password = role;
  data::ConnectWithSettingsText(library, settings, data::ConnectionSettingsText(path, "BENCH", password, "1"));
  auto* backend = dynamic_cast<db::sqlite::SqliteBackend*>(library.DBXConnection.backend());
  if (!backend) return 1;
  auto trace = std::make_shared<StepTrace>(backend);
  library.DBXConnection.SetTrace(trace);
  data::Global_Library = &library;
  SilentMessages messages;
  reports::TF_RMapeamentoCamaraResfriamentoV6 window(library.DBXConnection, messages);
  window.FormShow();
  window.PickLine(10);
  window.cxDateEditDataAbate_Date = kDay;
  bool ok = window.B_VisualizaClick(reports::ReportCommand::Visualiza);
  auto data_done = std::chrono::steady_clock::now();
  const double cpu_data_done = CpuSeconds();
  f->data = std::chrono::duration<double>(data_done - start).count();
  f->data_cpu = cpu_data_done - cpu_start;
  trace->Close();
  library.DBXConnection.SetTrace(nullptr);
  f->steps = trace->steps;
  for (const Step& step : f->steps) {
    f->statements += step.statements;
    f->server_queries += step.server_queries;
  }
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
  db::sqlite::RegisterEmbeddedServer(suite::SuiteSessionSetup());
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--data-only") {
      g_data_only = true;
    } else if (std::string(argv[i]) == "--steps") {
      g_steps = true;
    } else {
      sizes.push_back(std::atoi(argv[i]));
    }
  }
  if (sizes.empty()) sizes = {1000, 3000, 10000};
  const auto folder = std::filesystem::temp_directory_path() / ("r08-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::printf("%-8s %-6s %-6s %-12s %-12s %-12s %-12s %-9s %-8s %-6s %-9s %s\n", "animals", "sides", "pages",
              "data ms", "layout ms", "pdf ms", "total ms", "pages/s", "peak MB", "stmts", "server q",
              "cpu ms: data layout pdf total");
  std::string step_tables;
  for (int animals : sizes) {
    const std::string path = (folder / ("bench-" + std::to_string(animals) + ".db")).string();
    std::filesystem::remove(path);
    suite::DemoOptions options;
    options.animals = animals;
    options.date = kDay;
    const suite::DemoDatabase demo = suite::CreateDemoDatabase(path, "BENCH", "bench-password", options);

    std::vector<Figures> runs;
    long peak_kb = 0;
    for (int run = 0; run < kRuns; ++run) {
      int pipe_fd[2];
      if (pipe(pipe_fd) != 0) return 1;
      pid_t child = fork();
      if (child == 0) {
        close(pipe_fd[0]);
        Figures f;
        int rc = RunOnce(path, demo.password, demo.role_password, &f);
        dprintf(pipe_fd[1], "%.9f %.9f %.9f %.9f %.9f %.9f %d %d %d %lld\n", f.data, f.layout, f.pdf, f.data_cpu,
                f.layout_cpu, f.pdf_cpu, f.pages, f.sides, f.statements, f.server_queries);
        for (const Step& step : f.steps) {
          dprintf(pipe_fd[1], "%d %lld %.9f %s\n", step.statements, step.server_queries, step.seconds,
                  step.kind.c_str());
        }
        _exit(rc);
      }
      close(pipe_fd[1]);
      std::string output;
      char chunk[4096];
      ssize_t got;
      while ((got = read(pipe_fd[0], chunk, sizeof chunk)) > 0) output.append(chunk, static_cast<std::size_t>(got));
      close(pipe_fd[0]);
      int status = 0;
      rusage usage{};
      wait4(child, &status, 0, &usage);
      Figures f;
      std::istringstream lines(output);
      std::string line;
      bool read_figures = static_cast<bool>(std::getline(lines, line)) &&
                          std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %d %d %d %lld", &f.data, &f.layout,
                                      &f.pdf, &f.data_cpu, &f.layout_cpu, &f.pdf_cpu, &f.pages, &f.sides,
                                      &f.statements, &f.server_queries) == 10;
      while (std::getline(lines, line)) {
        Step step;
        int consumed = 0;
        if (std::sscanf(line.c_str(), "%d %lld %lf %n", &step.statements, &step.server_queries, &step.seconds,
                        &consumed) == 3) {
          step.kind = line.substr(static_cast<std::size_t>(consumed));
          f.steps.push_back(step);
        }
      }
      if (!read_figures || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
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
    std::printf("%-8d %-6d %-6d %-12.1f %-12.1f %-12.1f %-12.1f %-9s %-8.1f %-6d %-9lld %.1f %.1f %.1f %.1f\n", animals,
                m.sides, m.pages, m.data * 1000, m.layout * 1000, m.pdf * 1000, total * 1000, rate, peak_kb / 1024.0,
                m.statements, m.server_queries, cpu[0], cpu[1], cpu[2], cpu[0] + cpu[1] + cpu[2]);
    if (g_steps) {
      char row[256];
      step_tables += "\ndata run steps, " + std::to_string(animals) + " animals (median run):\n";
      std::snprintf(row, sizeof row, "  %-5s %-9s %-9s %s\n", "stmts", "server q", "ms", "statement");
      step_tables += row;
      for (const Step& step : m.steps) {
        std::snprintf(row, sizeof row, "  %-5d %-9lld %-9.2f %s\n", step.statements, step.server_queries,
                      step.seconds * 1000, step.kind.c_str());
        step_tables += row;
      }
    }
  }
  std::fputs(step_tables.c_str(), stdout);
  std::filesystem::remove_all(folder);
  return 0;
}
