// The search dialogs over the ODBC backend (unixODBC and the SQLite ODBC driver): the wrapped
// statement with its :valorPesquisa marker, quoted names with accents, ticks and ordering go
// through a real driver. The driver's SQLite has its own LIKE and UPPER, so the words here use
// plain letters.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

#include "data/global_library.h"
#include "lookup/pesquisa_global7.h"
#include "lookup/pesquisa_global7_report.h"
#include "platform/base/text.h"
#include "platform/db/odbc/odbc_backend.h"
#include "tests/lookup/lookup_fixture.h"

namespace r08::lookup {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Connects the data module through the ODBC backend to a throwaway SQLite file instead of the
// suite database, and each test gets its own directory.
class OdbcLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in the buffer, so afterwards pattern holds the created
    // directory's name.
    std::string pattern = (fs::temp_directory_path() / "r08-odbc-lookup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const std::string path = (dir_ / "itens.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The rows are inserted out of code order and Miudos is inactive, so the tests can see both
    // ordering and the active-state filter.
    const char* fixture =
        "CREATE TABLE ITENS (CODIGO INTEGER, NOME VARCHAR(40), ATIVO INTEGER);"
        "INSERT INTO ITENS VALUES (30, 'Carne bovina', 1), (10, 'Carne suina', 1), (20, 'Miudos', 0),"
        " (40, 'Couro', 1);";
    ASSERT_EQ(sqlite3_exec(db, fixture, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    db::Connection& c = library_.DBXConnection;
    c.SetAfterConnect({});  // a plain database: no role, no session package
    // Every connection builds a fresh OdbcBackend and ignores the parameter list it is given.
    c.SetBackendFactory([](const db::ParamList&) { return std::make_unique<db::OdbcBackend>(); });
    c.Params().Set("ODBC CONNECTION", "DRIVER={SQLite3};Database=%DATABASE%");
    c.Params().Set("Database", path);
    c.SetTrace(trace_);
    c.Open();
  }
  // Closes the connection before removing the directory so the database file is no longer held
  // open, and any removal error is ignored.
  void TearDown() override {
    library_.DBXConnection.Close();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  fs::path dir_;
  data::TGlobal_Library library_;
  std::shared_ptr<RecordingTrace> trace_ = std::make_shared<RecordingTrace>();
};

// ATIVO stays out of the column chooser and switches on the active filter. "carne" is bound
// uppercased and wrapped in %, and select-all then returns both codes in row order.
TEST_F(OdbcLookupTest, MultiSelectionSearchesTicksAndReturnsCodes) {
  TF_PesquisaGlobal7Report dialog(library_);
  RecordingView<TF_PesquisaGlobal7Report> view(dialog);
  view.script = [](TF_PesquisaGlobal7Report& d) {
    EXPECT_EQ(d.ComboBox1.Items, (Strings{"Código", "Descrição"}));
    EXPECT_EQ(d.RowCount(), 3);  // active only
    d.Word_SearchChange("carne");
    d.B_LocalizaClick();
    ASSERT_EQ(d.RowCount(), 2);
    EXPECT_EQ(d.CellText(0, 1), "10");
    d.b_SelecionarTodosClick();
    d.B_OKClick();
  };
  dialog.parametrosPesquisa.Sql =
      "SELECT 0 SEL, CODIGO \"Código\", NOME \"Descrição\", ATIVO FROM ITENS ORDER BY CODIGO";
  dialog.parametrosPesquisa.utilizaMultiplasSelecao = true;
  auto got = dialog.Open();
  EXPECT_TRUE(view.messages.shown.empty()) << view.messages.shown.front();
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, (Strings{"10", "30"}));
  bool bound = false;
  // A statement's trace entry lists its bound values. Finding this text shows the word travelled
  // only through the :valorPesquisa marker.
  for (const std::string& entry : trace_->entries) bound = bound || Contains(entry, ":valorPesquisa = '%CARNE%'");
  EXPECT_TRUE(bound);
}

TEST_F(OdbcLookupTest, SingleSelectionOrdersByTitleAndReturnsTheTypedValue) {
  TF_PesquisaGlobal7 dialog(library_);
  RecordingView<TF_PesquisaGlobal7> view(dialog);
  view.script = [](TF_PesquisaGlobal7& d) {
    // Rows follow CODIGO (10, 20, 30, 40) because the order argument " Código " is trimmed and
    // quoted. Miudos is listed because this dialog adds no state filter.
    EXPECT_EQ(LookupTest::ColumnTexts(d, 1), (Strings{"Carne suina", "Miudos", "Carne bovina", "Couro"}));
    d.DBGrid1TitleClick(1);
    EXPECT_EQ(LookupTest::ColumnTexts(d, 1), (Strings{"Carne bovina", "Carne suina", "Couro", "Miudos"}));
    // After sorting by the description column, row 2 is Couro, whose code is 40.
    d.SelectRow(2);
    d.DBGrid1DblClick();
  };
  // Result field 1 makes Open return the Código value as the driver typed it, so it comes back as
  // a number and not as text.
  db::Value codigo = dialog.Open("SELECT CODIGO \"Código\", NOME \"Descrição\" FROM ITENS", 1, 2, 3,
                                 pgStyle::pgWordSearch, " Código ");
  EXPECT_TRUE(view.messages.shown.empty()) << view.messages.shown.front();
  EXPECT_TRUE(codigo.IsNumber());
  EXPECT_EQ(codigo.AsInteger(), 40);
}

}  // namespace
}  // namespace r08::lookup
