// Benchmark of the two search dialogs' logic on the embedded engine: the time to open the
// multi-selection dialog up to the moment the window would show (the statement, the chooser, the
// best-fit widths, the first search) on N qualification rows, one search (the word "china",
// found in one row of seven), and closing; the same for the single-selection dialog, whose
// search is followed by a title click. "cells" is the time to read every visible cell's text and
// colour once, what a grid that is not virtual would do on opening. Never fails on a figure.
// Usage: lookup_bench [ROWS...]   (default 1000 10000 50000)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "lookup/pesquisa_global7.h"
#include "lookup/pesquisa_global7_report.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "suite/demo_day.h"
#include "suite/suite_server.h"

namespace {

using namespace r08;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 5;

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// Processor time of this process in ms: steadier than the wall clock on a shared machine.
double CpuMs() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// The dialog's messages: a failure goes to standard error.
class ErrorsToStderr : public ui::MessageDialogs {
 public:
  void Information(const std::string&) override {}
  void Warning(const std::string&) override {}
  void Error(const std::string& text) override { std::fprintf(stderr, "error: %s\n", text.c_str()); }
};

// A view that times what the dialog does before showing and runs one action while "shown".
template <class Dialog>
class TimingView : public lookup::LookupView {
 public:
  explicit TimingView(Dialog& dialog) : dialog_(dialog) {
    dialog.SetView(this);
    dialog.SetMessages(&messages_);
  }
  std::function<void(Dialog&)> action;
  Clock::time_point shown_at;
  double shown_cpu = 0;
  void ShowModal() override {
    dialog_.FormShow();
    shown_at = Clock::now();
    shown_cpu = CpuMs();
    if (dialog_.ModalResult != lookup::TModalResult::mrNone) return;
    if (action) action(dialog_);
    dialog_.B_CancelaClick();
  }
  void SetFocus(lookup::Focus) override {}
  void SetWaitCursor(bool) override {}
  int TextWidth(const std::string& text) override { return 7 * static_cast<int>(text.size()); }

 private:
  Dialog& dialog_;
  ErrorsToStderr messages_;
};

struct Figures {
  double open = 0, search = 0, close = 0, open_cpu = 0, search_cpu = 0, cells = 0;
  int rows = 0, found = 0;
};

Figures Median(std::vector<Figures> runs) {
  std::sort(runs.begin(), runs.end(), [](const Figures& a, const Figures& b) { return a.open < b.open; });
  return runs[runs.size() / 2];
}

void Print(const char* what, int rows, const Figures& f) {
  std::printf("%-31s %-7d %-7d %-9.1f %-9.1f %-10.1f %-10.1f %-9.1f %-9.1f\n", what, rows, f.found, f.open, f.open_cpu,
              f.search, f.search_cpu, f.close, f.cells);
}

}  // namespace

int main(int argc, char** argv) {
  r08::db::sqlite::RegisterEmbeddedServer(r08::suite::SuiteSessionSetup());
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 50000};
  const auto folder = std::filesystem::temp_directory_path() / ("r08-lookup-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::printf("%-31s %-7s %-7s %-9s %-9s %-10s %-10s %-9s %-9s\n", "dialog", "rows", "found", "open ms", "open cpu",
              "search ms", "search cpu", "close ms", "cells ms");
  const std::string narrow =
      "SELECT 0 SEL, DA.SIGLA \"Destino\", DA.DESCRICAO \"Descrição\", DA.ATIVO"
      " FROM TARVO_PEC.DESTINO_ABATE DA WHERE DA.TIPO_DESTINO = 'P' ORDER BY DA.PRIORIDADE";
  const std::string wide =
      "SELECT 0 SEL, DA.SIGLA \"Destino\", DA.DESCRICAO \"Descrição\", DA.PRIORIDADE \"Prioridade\","
      " DA.TIPO_DESTINO \"Tipo\", DA.ATIVO FROM TARVO_PEC.DESTINO_ABATE DA WHERE DA.TIPO_DESTINO = 'P'"
      " ORDER BY DA.PRIORIDADE";
  const std::string single = "SELECT DA.ID_DESTINO_ABATE, DA.SIGLA, DA.DESCRICAO FROM TARVO_PEC.DESTINO_ABATE DA";

  for (int rows : sizes) {
    const std::string path = (folder / ("lookup-" + std::to_string(rows) + ".db")).string();
    std::filesystem::remove(path);
    const suite::DemoDatabase demo = suite::CreateDemoDatabase(path, "BENCH", "bench-password", std::nullopt);
    suite::QualificationRows qualifications;
    qualifications.count = rows;
    qualifications.priority = [](int n) { return 100 + n % 9000; };
    suite::AddQualificationRows(path, qualifications);

    data::TGlobal_Library library;
    data::ModuleSettings settings;
    settings.role_password = demo.role_password;
    data::ConnectWithSettingsText(library, settings, data::ConnectionSettingsText(path, demo.user, demo.password));
    data::Global_Library = &library;

    for (const std::string* sql : {&narrow, &wide}) {
      lookup::TF_PesquisaGlobal7Report dialog(library);
      TimingView<lookup::TF_PesquisaGlobal7Report> view(dialog);
      std::vector<Figures> runs;
      for (int run = 0; run < kRuns; ++run) {
        Figures f;
        Clock::time_point searched;
        view.action = [&](lookup::TF_PesquisaGlobal7Report& d) {
          f.rows = d.RowCount();
          // What a grid that is not virtual would read: every visible cell and colour once.
          auto cells_start = Clock::now();
          std::size_t bytes = 0;
          for (int row = 0; row < d.RowCount(); ++row) {
            for (int column = 0; column < lookup::TF_PesquisaGlobal7Report::kGridColumns; ++column) {
              if (d.Columns[column].Visible) bytes += d.CellText(row, column).size();
            }
            bytes += d.cxGrid1DBTableView1CustomDrawCell(row).Text;
          }
          f.cells = Ms(cells_start, Clock::now());
          if (bytes == 0) std::fprintf(stderr, "no cells\n");
          auto start = Clock::now();
          const double cpu = CpuMs();
          d.Word_Search.Text = "china";
          d.B_LocalizaClick();
          searched = Clock::now();
          f.search = Ms(start, searched);
          f.search_cpu = CpuMs() - cpu;
          f.found = d.RowCount();
        };
        dialog.Word_Search.Text.clear();
        dialog.parametrosPesquisa.Sql = *sql;
        dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
        auto start = Clock::now();
        const double cpu = CpuMs();
        dialog.Open();
        auto end = Clock::now();
        f.open = Ms(start, view.shown_at);
        f.open_cpu = view.shown_cpu - cpu;
        f.close = Ms(searched, end);
        runs.push_back(f);
      }
      Print(sql == &narrow ? "multi, 3 columns (auto width)" : "multi, 5 columns (best fit)", runs[0].rows,
            Median(runs));
    }

    lookup::TF_PesquisaGlobal7 dialog(library);
    TimingView<lookup::TF_PesquisaGlobal7> view(dialog);
    std::vector<Figures> runs;
    for (int run = 0; run < kRuns; ++run) {
      Figures f;
      Clock::time_point searched;
      view.action = [&](lookup::TF_PesquisaGlobal7& d) {
        f.rows = d.RowCount();
        auto start = Clock::now();
        const double cpu = CpuMs();
        d.Word_Search.Text = "china";
        d.B_LocalizaClick();
        d.DBGrid1TitleClick(1);
        searched = Clock::now();
        f.search = Ms(start, searched);
        f.search_cpu = CpuMs() - cpu;
        f.found = d.RowCount();
      };
      dialog.Word_Search.Text.clear();
      auto start = Clock::now();
      const double cpu = CpuMs();
      dialog.Open(single, 1, 3, 3, lookup::pgStyle::pgWordSearch, "");
      auto end = Clock::now();
      f.open = Ms(start, view.shown_at);
      f.open_cpu = view.shown_cpu - cpu;
      f.close = Ms(searched, end);
      runs.push_back(f);
    }
    Print("single (search + title click)", runs[0].rows, Median(runs));
    data::Global_Library = nullptr;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory of the whole run: %.1f MB\n", usage.ru_maxrss / 1024.0);
  std::filesystem::remove_all(folder);
  return 0;
}
