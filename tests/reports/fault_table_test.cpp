// The report window when its database fails under it: a fault of the database file (locked,
// emptied, cut in half, garbage in its header or in its middle) at each moment of the window's
// life (opening, before Visualiza, during the data run, a look-up, Imprime). Every case must end
// with a clear text (never "no mapping" for a day that was not read), a window that still works,
// and, once the fault is removed, the same report as a window that never saw it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lookup/pesquisa_global7_report.h"
#include "lookup/search_window.h"
#include "platform/db/error.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "tests/reports/fixture.h"

namespace r08::reports {
namespace {

constexpr double kPrintTime = 45356.5;
constexpr const char* kNenhum = "Nenhum Mapeamento Encontrado Nesta Data! ";

// Keeps every statement and note of the connection; runs `at_marker` once, just before the
// first statement whose text holds `marker` goes to the database.
class FaultTrace : public db::StatementTrace {
 public:
  void Record(const std::string& text) override {
    log += text;
    if (at_marker && !marker.empty() && text.find(marker) != std::string::npos) {
      auto fire = std::move(at_marker);
      at_marker = nullptr;
      fire();
    }
  }
  std::string log;
  std::string marker;
  std::function<void()> at_marker;
};

// The report's pages as the printer would get them: their number and their texts.
class RecordingDevice : public ReportDevice {
 public:
  void Preview(TemplateR08& report) override { Record("Screen", report); }
  void Print(TemplateR08& report) override { Record("Printer", report); }
  std::vector<std::string> outputs;

 private:
  void Record(const char* device, TemplateR08& report) {
    const report::Document doc = report.Prepare(kPrintTime);
    std::string text = std::string(device) + " " + std::to_string(doc.pages.size()) + " pages\n";
    for (const report::Page& page : doc.pages) {
      for (const report::Primitive& item : page.items) {
        if (const auto* run = std::get_if<report::TextRun>(&item)) text += run->text + "\n";
      }
      text += "----\n";
    }
    outputs.push_back(std::move(text));
  }
};

// The search dialog's window: shows nothing, keeps what it was asked to show, cancels.
class SilentLookup : public lookup::LookupView {
 public:
  explicit SilentLookup(lookup::TF_PesquisaGlobal7Report& dialog) : dialog_(dialog) {
    dialog.SetView(this);
    dialog.SetMessages(&messages);
  }
  void ShowModal() override {
    dialog_.FormShow();
    if (dialog_.ModalResult == lookup::TModalResult::mrNone) dialog_.B_CancelaClick();
  }
  void SetFocus(lookup::Focus) override {}
  void SetWaitCursor(bool) override {}
  int TextWidth(const std::string& text) override { return 7 * static_cast<int>(text.size()); }
  testing::RecordingMessages messages;

 private:
  lookup::TF_PesquisaGlobal7Report& dialog_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file written back in place, as a backup copied over it.
void WriteInPlace(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void Overwrite(const std::string& path, std::size_t at, std::size_t length) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(at));
  std::string garbage(length, '\0');
  for (std::size_t i = 0; i < length; ++i) garbage[i] = static_cast<char>(0xA5 ^ (i * 37));
  f.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

enum class Fault { Lock, Emptied, Half, GarbageHeader, GarbageMiddle };
enum class Moment { WindowOpen, BeforeVisualiza, DuringRun, LookUp, Imprime };

const char* Name(Fault f) {
  switch (f) {
    case Fault::Lock:
      return "lock";
    case Fault::Emptied:
      return "emptied";
    case Fault::Half:
      return "half";
    case Fault::GarbageHeader:
      return "garbage in the header";
    case Fault::GarbageMiddle:
      return "garbage mid-file";
  }
  return "";
}
const char* Name(Moment m) {
  switch (m) {
    case Moment::WindowOpen:
      return "window open";
    case Moment::BeforeVisualiza:
      return "before Visualiza";
    case Moment::DuringRun:
      return "during the data run";
    case Moment::LookUp:
      return "a look-up";
    case Moment::Imprime:
      return "Imprime";
  }
  return "";
}

// One database with the fixture's day, a data module connected to it as the host connects, and
// the fault to put on its file and take away again.
class Bench {
 public:
  Bench() {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(suite_.path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, kSlaughterDay, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    ConnectTo(library, suite_);
    library.DBXConnection.SetTrace(trace);
    ShortLockWait();
    data::Global_Library = &library;
  }
  ~Bench() {
    Remove();
    data::Global_Library = nullptr;
  }
  // A lock is given up on after a fifth of a second instead of five seconds.
  void ShortLockWait() {
    auto* backend = dynamic_cast<db::sqlite::SqliteBackend*>(library.DBXConnection.backend());
    if (backend && backend->handle()) sqlite3_busy_timeout(backend->handle(), 200);
  }
  const std::string& path() const { return suite_.path; }
  bool lock_held_off() const { return lock_held_off_; }

  void Apply(Fault fault) {
    original_ = ReadAll(suite_.path);
    applied_ = true;
    switch (fault) {
      case Fault::Lock:
        ASSERT_EQ(sqlite3_open(suite_.path.c_str(), &locker_), SQLITE_OK);
        if (sqlite3_exec(locker_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
          // Inside a run's read snapshot the session holds the file shared: another session can
          // only reserve it for a write of its own, and the run reads on.
          sqlite3_exec(locker_, "ROLLBACK", nullptr, nullptr, nullptr);
          ASSERT_EQ(sqlite3_exec(locker_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
          lock_held_off_ = true;
        }
        break;
      case Fault::Emptied:
        std::filesystem::resize_file(suite_.path, 0);
        break;
      case Fault::Half:
        std::filesystem::resize_file(suite_.path, original_.size() / 2);
        break;
      case Fault::GarbageHeader:
        Overwrite(suite_.path, 0, 100);
        break;
      case Fault::GarbageMiddle:
        // The middle third of the file, the first page (its header and schema) spared.
        Overwrite(suite_.path, original_.size() / 3, original_.size() / 3);
        break;
    }
  }
  void Remove() {
    if (!applied_) return;
    applied_ = false;
    if (locker_) {
      sqlite3_exec(locker_, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(locker_);
      locker_ = nullptr;
      return;
    }
    WriteInPlace(suite_.path, original_);
  }

  testing::TempSuite suite_;
  data::TGlobal_Library library;
  std::shared_ptr<FaultTrace> trace = std::make_shared<FaultTrace>();

 private:
  std::string original_;
  bool applied_ = false;
  sqlite3* locker_ = nullptr;
  bool lock_held_off_ = false;  // the lock could only reserve the file: a read snapshot held it
};

// A window of the bench with its look-up and its device.
struct Window {
  explicit Window(Bench& bench) : window(bench.library.DBXConnection, messages), dialog(bench.library) {
    window.search_dialog = &dialog;
    window.device = &device;
  }
  testing::RecordingMessages messages;
  TF_RMapeamentoCamaraResfriamentoV6 window;
  lookup::TF_PesquisaGlobal7Report dialog;
  SilentLookup lookup{dialog};
  RecordingDevice device;

  // Line 10 of the fixture's day, chambers 101 and 102 typed.
  bool Command(ReportCommand command) {
    window.cxDateEditDataAbate_Date = kDay;
    window.edtCamara.Lines = {"101", "102"};
    return window.B_VisualizaClick(command);
  }
};

// The texts every data set of the window holds, one line per row.
std::string DataSets(TF_RMapeamentoCamaraResfriamentoV6& w) {
  std::string out;
  for (db::DataSet* ds : std::initializer_list<db::DataSet*>{
           &w.cds_LinhaProducao, &w.cds_Relatorio, &w.cds_classificado, &w.cds_lotes, &w.cds_Resumo, &w.cds_Legenda,
           &w.cds_LegendaAnomalias, &w.cds_ConformePara}) {
    if (!ds->Active()) {
      out += "(closed)\n";
      continue;
    }
    for (const db::Row& row : ds->all_rows()) {
      for (const db::Value& v : row) out += v.AsString() + "|";
      out += "\n";
    }
    out += "--\n";
  }
  return out;
}

// What a window that never saw a fault prints for the command.
struct Reference {
  std::string data_sets, preview, print;
};
Reference MakeReference() {
  Bench bench;
  Window w(bench);
  w.window.FormShow();
  Reference r;
  EXPECT_TRUE(w.Command(ReportCommand::Visualiza));
  r.data_sets = DataSets(w.window);
  EXPECT_TRUE(w.Command(ReportCommand::Imprime));
  EXPECT_EQ(w.device.outputs.size(), 2u);
  r.preview = w.device.outputs.at(0);
  r.print = w.device.outputs.at(1);
  return r;
}

// A text the user can act on: it says what failed and where.
void ExpectClearText(const std::string& text, Fault fault, const std::string& file) {
  EXPECT_NE(text, "");
  EXPECT_EQ(text.find(kNenhum), std::string::npos) << text;
  const bool names_the_file = text.find(file) != std::string::npos;
  const bool says_ora = text.find("ORA-") != std::string::npos;
  EXPECT_TRUE(says_ora) << text;
  EXPECT_TRUE(names_the_file) << text;
  if (fault == Fault::Lock) {
    EXPECT_NE(text.find("is locked by another session"), std::string::npos) << text;
  }
}

TEST(ReportWindowFaults, EveryFaultAtEveryMomentEndsInAClearTextAUsableWindowAndTheRightReport) {
  const Reference reference = MakeReference();
  ASSERT_NE(reference.print.find("Printer"), std::string::npos);
  const Fault faults[] = {Fault::Lock, Fault::Emptied, Fault::Half, Fault::GarbageHeader, Fault::GarbageMiddle};
  const Moment moments[] = {Moment::WindowOpen, Moment::BeforeVisualiza, Moment::DuringRun, Moment::LookUp,
                            Moment::Imprime};
  std::string table;
  for (Fault fault : faults) {
    for (Moment moment : moments) {
      const std::string cell = std::string(Name(fault)) + " / " + Name(moment);
      SCOPED_TRACE(cell);
      Bench bench;
      Window w(bench);
      std::string failure;  // the text the user saw, empty when the command worked
      auto attempt = [&](const std::function<void()>& command) {
        try {
          command();
        } catch (const std::exception& e) {
          failure = e.what();
        }
      };

      if (moment == Moment::WindowOpen) {
        bench.Apply(fault);
        attempt([&] { w.window.FormShow(); });
      } else {
        w.window.FormShow();
        if (moment == Moment::Imprime) {
          ASSERT_TRUE(w.Command(ReportCommand::Visualiza));
        }
        if (moment == Moment::DuringRun) {
          // Just before the side rows are read, after the main data set.
          bench.trace->marker = "COUNT(*) OVER (PARTITION BY X.ID_CAMARA)";
          bench.trace->at_marker = [&] { bench.Apply(fault); };
        } else {
          bench.Apply(fault);
        }
        switch (moment) {
          case Moment::LookUp:
            attempt([&] { w.window.btnCamaraClick(); });
            // A look-up that cannot open says why in the error box.
            for (const std::string& shown : w.lookup.messages.shown) {
              if (shown.rfind("E:", 0) == 0 && failure.empty()) failure = shown.substr(2);
            }
            break;
          case Moment::Imprime:
            attempt([&] { w.Command(ReportCommand::Imprime); });
            break;
          default:
            attempt([&] {
              if (!w.Command(ReportCommand::Visualiza)) failure = "no mapping";
            });
            break;
        }
        if (moment == Moment::DuringRun) {
          ASSERT_FALSE(bench.trace->at_marker) << "the fault was never applied";
        }
      }
      table += cell + ": " + (failure.empty() ? "worked" : failure.substr(0, 90)) + "\n";

      if (!failure.empty()) ExpectClearText(failure, fault, bench.path());
      // Faults that spoil every read fail every moment.
      // (A lock cannot come between the statements of a run's read snapshot: the run goes on.)
      if (fault != Fault::Half && fault != Fault::GarbageMiddle && !bench.lock_held_off()) {
        EXPECT_NE(failure, "") << "the fault went unnoticed";
      }
      if (bench.lock_held_off()) {
        EXPECT_EQ(moment, Moment::DuringRun) << "only a run's snapshot holds a lock off";
      }
      if (failure.empty() && moment != Moment::LookUp && moment != Moment::WindowOpen) {
        // A command that worked through the fault printed the right report.
        ASSERT_FALSE(w.device.outputs.empty());
        EXPECT_EQ(w.device.outputs.back(), moment == Moment::Imprime ? reference.print : reference.preview);
      }

      // The fault goes away: the same window, no new DBSyncXE, prints the right report.
      bench.Remove();
      const std::size_t printed = w.device.outputs.size();
      bool found = false;
      try {
        found = w.Command(ReportCommand::Visualiza);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "after the fault was removed: " << e.what();
      }
      EXPECT_TRUE(found);
      EXPECT_EQ(DataSets(w.window), reference.data_sets);
      ASSERT_EQ(w.device.outputs.size(), printed + 1);
      EXPECT_EQ(w.device.outputs.back(), reference.preview);
      try {
        EXPECT_TRUE(w.Command(ReportCommand::Imprime));
        EXPECT_EQ(w.device.outputs.back(), reference.print);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "Imprime after the fault was removed: " << e.what();
      }
      for (const std::string& m : w.messages.shown) EXPECT_EQ(m.find(kNenhum), std::string::npos) << m;
      // A session that was lost was reopened with the saved settings, and the trace says so.
      const std::string& log = bench.trace->log;
      if (log.find("-- The session was lost: ") != std::string::npos) {
        EXPECT_NE(log.find("-- Session reopened"), std::string::npos);
      }
      if (fault == Fault::Lock) {
        EXPECT_EQ(log.find("The session was lost"), std::string::npos) << log;
      }
    }
  }
  std::cout << table;
}

}  // namespace
}  // namespace r08::reports
