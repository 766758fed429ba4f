// Benchmark of the report's whole data run (the eight data sets and the legend keys) on the
// embedded engine: prints time and peak memory per slaughter-day size. Never fails on a figure.
// Usage: datasets_bench [ANIMALS...]   (default 1000 3000 10000)
#include <sys/resource.h>
#include <sys/wait.h>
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
#include "reports/camara_resfriamento/mapeamento_camara.h"
#include "suite/demo_data.h"
#include "suite/suite_database.h"

namespace {

using namespace r08;

// Drops both kinds of message, so nothing is printed while a run is being timed.
class SilentMessages : public reports::MessageDialogs {
 public:
  void Information(const std::string&) override {}
  void Warning(const std::string&) override {}
};

// The same day seeds the generated slaughter day and is set as the window's date, so the data run
// finds the animals just generated.
constexpr double kDay = 46370;  // 14/12/2026
constexpr int kRuns = 5;

// One measured run in this process: connect, show the window, run the data steps.
int RunOnce(const std::string& path, const std::string& password, const std::string& role, double* seconds,
            int* sides) {
  // The clock starts before connecting, so the reported time covers the connection, the window
  // setup and the data steps together.
  auto start = std::chrono::steady_clock::now();
  data::TGlobal_Library library;
  data::ModuleSettings settings;
  settings.role_password = role;
  library.Configure(settings);
  data::ApplyConnectionSettings(
      data::ParseConnectionSettings("SERVER NAME=" + path + "\r\nUSER NAME=BENCH\r\nPASSWORD=" + password + "\r\nDEFAULT COMPANY=1"),
      library.DBXConnection.Params());
  library.DBXConnection.Open();
  // Points the global at this stack object; it is cleared before returning, so nothing is left
  // pointing at the destroyed library.
  data::Global_Library = &library;
  SilentMessages messages;
  reports::TF_RMapeamentoCamaraResfriamentoV6 window(library.DBXConnection, messages);
  window.FormShow();
  window.SelecionarLinha(10);
  window.cxDateEditDataAbate_Date = kDay;
  // A false result becomes exit code 1, which the parent treats as a failed run.
  bool ok = window.B_VisualizaClick(reports::ReportCommand::Visualiza);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *sides = window.cds_classificado.RecordCount();
  data::Global_Library = nullptr;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 3000, 10000};
  const auto folder = std::filesystem::temp_directory_path() / ("r08-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::printf("%-8s %-12s %-26s %-14s\n", "animals", "line-10 sides", "data run ms (min/median)", "peak RSS MB");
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

    std::vector<double> times;
    long peak_kb = 0;
    int sides = 0;
    // Each run happens in a fresh child, so the peak RSS that wait4 reports for the child belongs
    // to that run alone.
    for (int run = 0; run < kRuns; ++run) {
      int pipe_fd[2];
      if (pipe(pipe_fd) != 0) return 1;
      pid_t child = fork();
      if (child == 0) {
        close(pipe_fd[0]);
        double seconds = 0;
        int count = 0;
        int rc = RunOnce(path, "bench-password", credentials.role_password, &seconds, &count);
        dprintf(pipe_fd[1], "%.9f %d\n", seconds, count);
        // _exit skips exit handlers and stdio flushing, so output the parent buffered before fork,
        // such as the header line, is not written a second time by the child.
        _exit(rc);
      }
      // Closing the write end here lets read return 0 if the child ends without writing.
      close(pipe_fd[1]);
      // The buffer is zeroed and read to at most 63 bytes, so sscanf always sees a terminated
      // string.
      char buffer[64] = {};
      ssize_t n = read(pipe_fd[0], buffer, sizeof buffer - 1);
      close(pipe_fd[0]);
      int status = 0;
      rusage usage{};
      wait4(child, &status, 0, &usage);
      double seconds = 0;
      // sides is overwritten by every run, so the printed count is the last run's.
      if (n <= 0 || std::sscanf(buffer, "%lf %d", &seconds, &sides) != 2 || !WIFEXITED(status) ||
          WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "run for %d animals failed\n", animals);
        return 1;
      }
      times.push_back(seconds * 1000);
      peak_kb = std::max(peak_kb, usage.ru_maxrss);
    }
    std::sort(times.begin(), times.end());
    // With five sorted times, front is the fastest and times[2] the median; ru_maxrss is taken as
    // kilobytes, so 204800 prints as 200.0 MB.
    std::printf("%-8d %-12d %8.1f / %-15.1f %-14.1f\n", animals, sides, times.front(), times[times.size() / 2],
                peak_kb / 1024.0);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
