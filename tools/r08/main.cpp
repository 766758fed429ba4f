// The r08 command: "demo-db" builds the embedded demo database, "session" connects to a
// database exactly as the Windows module does and shows the session it got.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "platform/base/datetime.h"
#include "platform/base/new_file.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/report/cairo/cairo_renderer.h"
#include "platform/report/document_io.h"
#include "platform/report/pdf/pdf_file_stream.h"
#include "reports/camara_resfriamento/mapeamento_camara.h"
#include "suite/demo_data.h"
#include "suite/suite_database.h"
#include "suite/suite_server.h"
#include "tools/r08/demo_settings.h"
#include "tools/r08/document_dump.h"
#include "tools/r08/json_output.h"

namespace {

using namespace r08;

constexpr const char* kUsage =
    "usage:\n"
    "  r08 demo-db OUT.db [--animals N] [--seed S] [--date YYYY-MM-DD]\n"
    "      creates the embedded demo database OUT.db (a slaughter day of N animals, 600 by\n"
    "      default, on the date, today by default; 0 animals: reference data only) and its\n"
    "      settings file OUT.db.ini\n"
    "  r08 session --db FILE [--settings INI] [--company N]\n"
    "      connects as the module does (role, national-language parameters, company),\n"
    "      prints each statement (secrets masked) and the session's user and company;\n"
    "      --company then changes the company as the host's SetEmpresa does\n"
    "  r08 datasets --db FILE --line ID --date YYYY-MM-DD [--qualification TEXT]... [--lot TEXT]...\n"
    "               [--chamber TEXT]... [--settings INI]\n"
    "      fills the report window's lists with the texts as typed, runs the report's data steps\n"
    "      and prints the eight client data sets as one JSON object\n"
    "  r08 render --db FILE --line ID --date YYYY-MM-DD [--qualification TEXT]... [--lot TEXT]...\n"
    "             [--chamber TEXT]... [--no-conforme-para] [--signatures]\n"
    "             --out FILE.pdf|FILE.png|FILE.txt|FILE.r08doc [--page N] [--dpi N]\n"
    "      runs the same steps and then the report: a PDF, one page as PNG, or the prepared\n"
    "      pages as text (.txt for reading, .r08doc to draw them elsewhere)\n";

class StdoutTrace : public db::StatementTrace {
 public:
  void Record(const std::string& text) override { std::cout << text; }
};

struct Options {
  std::vector<std::string> positional;
  std::string db, settings, company, line, date, animals, seed, out, page, dpi;
  bool no_conforme_para = false, signatures = false;
  std::vector<std::string> qualifications, lots, chambers;
};

// The options after the command, for every command alike (each uses those it knows). An
// option's last value wins; the list options gather one value per occurrence. Anything that
// does not start with "--" is a positional argument.
Options Parse(int argc, char** argv, int first) {
  Options o;
  CLI::App app;
  app.set_help_flag();  // "--help" is no option of this command
  app.allow_extras();   // positional arguments and unknown options, seen below
  const auto text = [&](const char* name, std::string* to) {
    app.add_option(name, *to)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  };
  const auto list = [&](const char* name, std::vector<std::string>* to) {
    app.add_option(name, *to)->expected(1)->allow_extra_args(false)->multi_option_policy(
        CLI::MultiOptionPolicy::TakeAll);
  };
  text("--db", &o.db);
  text("--settings", &o.settings);
  text("--company", &o.company);
  text("--out", &o.out);
  text("--page", &o.page);
  text("--dpi", &o.dpi);
  text("--animals", &o.animals);
  text("--seed", &o.seed);
  text("--line", &o.line);
  text("--date", &o.date);
  list("--qualification", &o.qualifications);
  list("--lot", &o.lots);
  list("--chamber", &o.chambers);
  app.add_flag("--no-conforme-para", o.no_conforme_para);
  app.add_flag("--signatures", o.signatures);

  // The command knows no "--option=value" form and no "--" end of options: such words are
  // hidden from CLI11 (their '=' becomes \x01, "--" becomes "--\x02") and so are values or
  // unknown options, and shown again as given afterwards.
  std::vector<std::string> args;
  for (int i = argc - 1; i >= first; --i) {  // reversed: the order CLI11 consumes a vector in
    std::string a = argv[i];
    if (a == "--") a = "--\x02";
    if (a.rfind("--", 0) == 0) std::replace(a.begin(), a.end(), '=', '\x01');
    args.push_back(a);
  }
  const auto shown = [](std::string a) {
    std::replace(a.begin(), a.end(), '\x01', '=');
    a.erase(std::remove(a.begin(), a.end(), '\x02'), a.end());
    return a;
  };
  try {
    app.parse(args);
  } catch (const CLI::ArgumentMismatch& e) {
    // "--db: 1 required TEXT missing": the option is named before the colon.
    const std::string what = e.what();
    throw std::runtime_error("option " + what.substr(0, what.find(':')) + " needs a value");
  } catch (const CLI::ParseError& e) {
    throw std::runtime_error(e.what());
  }
  for (std::string* value :
       {&o.db, &o.settings, &o.company, &o.out, &o.page, &o.dpi, &o.animals, &o.seed, &o.line, &o.date}) {
    *value = shown(*value);
  }
  for (auto* values : {&o.qualifications, &o.lots, &o.chambers}) {
    for (std::string& value : *values) value = shown(value);
  }
  for (const std::string& a : app.remaining()) {
    if (a.rfind("--", 0) == 0) throw std::runtime_error("unknown option " + shown(a));
    o.positional.push_back(shown(a));
  }
  return o;
}

// A whole number from an option's text; the option is named in the error.
long long WholeNumber(const std::string& text, const char* option) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || end == text.c_str() || *end || errno == ERANGE) {
    throw std::runtime_error(std::string(option) + " needs a whole number, not '" + text + "'");
  }
  return v;
}

int DemoDb(const Options& o) {
  if (o.positional.size() != 1) throw std::runtime_error("demo-db needs exactly one file name");
  const std::string& path = o.positional[0];
  suite::DemoOptions demo;
  if (!o.animals.empty()) {
    long long animals = WholeNumber(o.animals, "--animals");
    if (animals < 0 || animals > 200000) throw std::runtime_error("--animals must be between 0 and 200000");
    demo.animals = static_cast<int>(animals);
  }
  if (!o.seed.empty()) {
    long long seed = WholeNumber(o.seed, "--seed");
    if (seed < 0) throw std::runtime_error("--seed must not be negative");
    demo.seed = static_cast<std::uint64_t>(seed);
  }
  if (!o.date.empty() && !ParseDate(o.date, &demo.date)) {
    throw std::runtime_error("--date needs a date YYYY-MM-DD, not '" + o.date + "'");
  }
  suite::SuiteCredentials credentials;
  suite::SuiteUser user{"R08DEMO", suite::RandomSecret(12), {1, 2}};
  credentials.users.push_back(user);
  credentials.role_password = suite::RandomRolePassword();
  suite::CreateSuiteDatabase(path, credentials);
  try {
    suite::DemoSummary summary = suite::GenerateSlaughterDay(path, demo);
    tool::WriteDemoSettings(tool::SettingsPathFor(path), path, user.name, user.password, credentials.role_password, 1);
    std::cout << "demo database: " << path << "\nsettings:      " << tool::SettingsPathFor(path)
              << "\nslaughter day: " << FormatDate(summary.date) << ", " << summary.registrations << " animals in "
              << summary.lots << " lots, " << summary.sides << " carcass sides, " << summary.anomalies
              << " anomaly records\n";
  } catch (...) {
    std::remove(path.c_str());
    throw;
  }
  return 0;
}

void ShowSession(db::Connection& connection) {
  db::Query q(connection);
  q.SetSQL({"SELECT USER \"USUARIO\", TARVO.PKG_TARVO.GET_EMPRESA \"EMPRESA\" FROM DUAL"});
  q.Open();
  std::cout << "session: user " << q.FieldByName("USUARIO").AsString() << ", company "
            << q.FieldByName("EMPRESA").AsString() << "\n";
}

// A data module connected as the module connects, from the database's settings file.
std::unique_ptr<data::TGlobal_Library> Connect(const Options& o, bool trace) {
  if (o.db.empty() && o.settings.empty()) throw std::runtime_error("needs --db FILE or --settings INI");
  tool::DatabaseSettings settings =
      tool::ReadDatabaseSettings(o.settings.empty() ? tool::SettingsPathFor(o.db) : o.settings);
  data::ModuleSettings module = data::ReadModuleSettings(data::IniText(settings.ini_text));
  auto library = std::make_unique<data::TGlobal_Library>();
  library->Configure(module);
  if (trace) library->DBXConnection.SetTrace(std::make_shared<StdoutTrace>());
  db::ParamList connection_settings = data::ParseConnectionSettings(settings.settings_text);
  if (!o.db.empty()) connection_settings.Set("SERVER NAME", o.db);
  data::ApplyConnectionSettings(connection_settings, library->DBXConnection.Params());
  library->DBXConnection.Open();
  return library;
}

int Session(const Options& o) {
  auto library = Connect(o, true);
  ShowSession(library->DBXConnection);
  if (!o.company.empty()) {
    char* end = nullptr;
    double company = std::strtod(o.company.c_str(), &end);
    if (end == o.company.c_str() || *end) throw std::runtime_error("--company needs a number, not " + o.company);
    library->SetEmpresa(company);
    ShowSession(library->DBXConnection);
  }
  return 0;
}

// Messages of the window go to standard error; the last one is kept.
class StderrMessages : public ui::MessageDialogs {
 public:
  void Information(const std::string& text) override { Show(text); }
  void Warning(const std::string& text) override { Show(text); }
  void Error(const std::string& text) override { Show(text); }
  std::string last;

 private:
  void Show(const std::string& text) {
    last = text;
    std::cerr << text << "\n";
  }
};

// Runs the window's steps as a user would: FormShow, line, date, lists, check boxes, the
// visualise command. Returns false when the run ended with the "no mapping" message.
bool RunWindow(const Options& o, reports::TF_RMapeamentoCamaraResfriamentoV6& window) {
  if (o.line.empty()) throw std::runtime_error("needs --line ID");
  if (o.date.empty()) throw std::runtime_error("needs --date YYYY-MM-DD");
  char* end = nullptr;
  double line = std::strtod(o.line.c_str(), &end);
  if (end == o.line.c_str() || *end) throw std::runtime_error("--line needs a number, not " + o.line);
  double date = 0;
  if (!ParseDate(o.date, &date)) throw std::runtime_error("--date needs a date YYYY-MM-DD, not " + o.date);
  window.FormShow();
  window.PickLine(line);
  window.cxDateEditDataAbate_Date = date;
  window.edtDestinos.Lines = o.qualifications;
  window.edtDestinosExit();
  window.edtLote.Lines = o.lots;
  window.edtLoteExit();
  window.edtCamara.Lines = o.chambers;
  window.edtCamaraExit();
  window.chkExibirConformePara.Checked = !o.no_conforme_para;
  window.chkExibirAssinatura.Checked = o.signatures;
  return window.B_VisualizaClick(reports::ReportCommand::Visualiza);
}

// What a finished command built and no longer needs, left for the process' end to release at
// once rather than freed piece by piece (a report's window holds the day's data sets: freeing
// them, the data module and the PDF's writer takes a few percent of the whole run). The list is
// reachable from here to the end, so a leak checker counts it as memory in use, not lost.
template <class T>
void LeaveForExit(std::unique_ptr<T> object) {
  static auto* const left = new std::vector<std::shared_ptr<void>>();
  left->push_back(std::shared_ptr<T>(std::move(object)));
}

// Connects, creates the report window and runs its steps; calls `use` with the window when the
// run found a mapping. Returns 3 when it did not (the message went to standard error). With
// `leave_for_exit`, a run that went through ends its session and leaves the window and the data
// module to the process' end (LeaveForExit).
int WithReportWindow(const Options& o, bool trace,
                     const std::function<void(reports::TF_RMapeamentoCamaraResfriamentoV6&)>& use,
                     bool leave_for_exit = false) {
  auto library = Connect(o, trace);
  data::Global_Library = library.get();
  struct Reset {
    ~Reset() { data::Global_Library = nullptr; }
  } reset;
  auto messages = std::make_unique<StderrMessages>();
  auto window = std::make_unique<reports::TF_RMapeamentoCamaraResfriamentoV6>(library->DBXConnection, *messages);
  if (!RunWindow(o, *window)) return 3;
  use(*window);
  if (leave_for_exit) {
    library->DBXConnection.Close();
    LeaveForExit(std::move(window));
    LeaveForExit(std::move(messages));
    LeaveForExit(std::move(library));
  }
  return 0;
}

void PrintDatasets(reports::TF_RMapeamentoCamaraResfriamentoV6& window) {
  std::pair<const char*, db::DataSet*> sets[] = {
      {"cds_LinhaProducao", &window.cds_LinhaProducao},
      {"cds_Relatorio", &window.cds_Relatorio},
      {"cds_classificado", &window.cds_classificado},
      {"cds_lotes", &window.cds_lotes},
      {"cds_Resumo", &window.cds_Resumo},
      {"cds_Legenda", &window.cds_Legenda},
      {"cds_LegendaAnomalias", &window.cds_LegendaAnomalias},
      {"cds_ConformePara", &window.cds_ConformePara},
  };
  std::cout << "{";
  bool first = true;
  for (auto& [name, ds] : sets) {
    std::cout << (first ? "\n" : ",\n") << "  " << tool::JsonString(name) << ": ";
    tool::WriteJsonRows(std::cout, *ds, "  ");
    first = false;
  }
  std::cout << "\n}\n";
}

// R08_TRACE in the environment prints every statement, with its bound values, as it runs.
bool TraceRequested() { return std::getenv("R08_TRACE") != nullptr; }

int Datasets(const Options& o) { return WithReportWindow(o, TraceRequested(), PrintDatasets); }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// `pdf`: the PDF's writer, for a PDF (made before the data steps, so that it reads its fonts
// meanwhile).
void WriteReport(const Options& o, int page, double dpi, reports::TF_RMapeamentoCamaraResfriamentoV6& window,
                 report::PdfFileStream* pdf_stream) {
  if (pdf_stream) {
    // Each page is written (on a second thread) and freed while the next one is laid out.
    report::PdfFileStream& pdf = *pdf_stream;
    const report::Document doc = window.ppRel->Prepare(
        NowLocal(), [&pdf](const report::Document& so_far, int, report::Page&& laid_out,
                           const std::vector<std::size_t>& late) { pdf.Add(so_far, std::move(laid_out), late); });
    pdf.Finish(doc);
    std::cout << o.out << ": " << doc.pages.size() << " pages\n";
    return;
  }
  report::Document doc = window.ppRel->Prepare(NowLocal());
  if (EndsWith(o.out, ".png")) {
    if (page < 1 || page > static_cast<int>(doc.pages.size())) {
      throw std::runtime_error("--page must be between 1 and " + std::to_string(doc.pages.size()));
    }
    report::WritePng(doc, page - 1, dpi, o.out);
  } else {
    // Text outputs too replace the old file only once they are whole.
    const bool prepared = EndsWith(o.out, ".r08doc");
    std::ostringstream text;
    if (prepared) {
      report::WriteDocument(doc, text);
    } else {
      tool::DumpDocument(doc, text);
    }
    try {
      ReplaceFileContent(o.out, text.str());
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string("cannot write ") + (prepared ? "prepared pages" : "text") + " file '" +
                               o.out + "': " + e.what());
    }
  }
  std::cout << o.out << ": " << doc.pages.size() << " pages\n";
}

int Render(const Options& o) {
  if (o.out.empty()) throw std::runtime_error("render needs --out FILE.pdf, FILE.png or FILE.txt");
  if (!EndsWith(o.out, ".pdf") && !EndsWith(o.out, ".png") && !EndsWith(o.out, ".txt") && !EndsWith(o.out, ".r08doc")) {
    throw std::runtime_error("--out must name a .pdf, .png, .txt or .r08doc file");
  }
  int page = 1;
  double dpi = 96;
  if (!o.page.empty()) page = static_cast<int>(WholeNumber(o.page, "--page"));
  if (!o.dpi.empty()) dpi = static_cast<double>(WholeNumber(o.dpi, "--dpi"));
  if (dpi < 10 || dpi > 1200) throw std::runtime_error("--dpi must be between 10 and 1200");
  std::unique_ptr<report::PdfFileStream> pdf;
  if (EndsWith(o.out, ".pdf")) pdf = std::make_unique<report::PdfFileStream>(o.out);
  const int result = WithReportWindow(
      o, TraceRequested(),
      [&](reports::TF_RMapeamentoCamaraResfriamentoV6& window) { WriteReport(o, page, dpi, window, pdf.get()); },
      true);
  // The file is complete: the writer's fonts and buffers go with the process too.
  if (result == 0 && pdf) LeaveForExit(std::move(pdf));
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string command = argv[1];
  // The embedded databases this command works on play the suite's server.
  db::sqlite::RegisterEmbeddedServer(suite::SuiteSessionSetup());
  try {
    Options o = Parse(argc, argv, 2);
    if (command == "demo-db") return DemoDb(o);
    if (command == "session") return Session(o);
    if (command == "datasets") return Datasets(o);
    if (command == "render") return Render(o);
    std::cerr << "r08: unknown command " << command << "\n" << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "r08: " << e.what() << "\n";
    return 1;
  }
}
