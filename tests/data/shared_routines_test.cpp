// The shared routines: text substitution, the filter-value table's typed inserts, the server
// clock and the company logo.
#include "data/shared_routines.h"

#include <gtest/gtest.h>

#include "data/connection_settings.h"
#include "data/global_library.h"
#include "platform/base/datetime.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "tests/support/temp_suite.h"

namespace r08::data {
namespace {

// Each match is replaced once and the scan resumes after the inserted text. "aXbXc" with X to XX
// gives "aXXbXXc" without looping, and "aaa" with aa to b gives "ba". An empty search leaves the
// text unchanged.
TEST(SubstituirTexto, LeftToRightWithoutRescanning) {
  struct Case {
    const char* text;
    const char* search;
    const char* replacement;
    const char* result;
  } cases[] = {
      {"aXbXc", "X", "XX", "aXXbXXc"},
      {"aaa", "aa", "b", "ba"},
      {"abc", "", "z", "abc"},
      {"abc", "d", "z", "abc"},
      {"Câmara", "â", "a", "Camara"},
      {"/*M*/ x /*M*/", "/*M*/", "", " x "},
  };
  for (const Case& c : cases) EXPECT_EQ(SubstituirTexto(c.text, c.search, c.replacement), c.result) << c.text;
}

// Opens a session with company 1 on the temporary suite and points Global_Library at it, because
// the routines reach the connection through that global. TearDown clears the pointer.
class RoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModuleSettings settings;
    settings.role_password = suite_.role_password;
    library_.Configure(settings);
    ApplyConnectionSettings(ParseConnectionSettings("SERVER NAME=" + suite_.path + "\r\nUSER NAME=" + suite_.user +
                                                    "\r\nPASSWORD=" + suite_.password + "\r\nDEFAULT COMPANY=1"),
                            library_.DBXConnection.Params());
    library_.DBXConnection.Open();
    Global_Library = &library_;
  }
  void TearDown() override { Global_Library = nullptr; }
  // Runs raw SQL on the main connection so checks do not go through the routines under test.
  db::RowSet Rows(const std::string& sql) { return library_.DBXConnection.Execute({sql}, {}); }

  testing::TempSuite suite_;
  TGlobal_Library library_;
};

// Each SQL line is handled on its own, so a marker split across two lines is left alone. Every
// occurrence within a line is replaced.
TEST_F(RoutinesTest, SubstituirMarcadorSQLReplacesEveryOccurrenceInEveryLine) {
  db::Query q(library_.DBXConnection);
  q.SetSQL({"SELECT 1 FROM DUAL WHERE 1 = 1 /*M*/ /*M*/", "/*M*/", "/*", "M*/"});
  SubstituirMarcadorSQL(q, "/*M*/", "AND 2 = 2");
  EXPECT_EQ(q.SQL(), (std::vector<std::string>{"SELECT 1 FROM DUAL WHERE 1 = 1 AND 2 = 2 AND 2 = 2", "AND 2 = 2", "/*", "M*/"}));
}

// The value's type picks one column: integers, floats, currency and byte go to NUMERO, date-time
// to DATA, and ANSI or ordinary text to CARACTER. Any other type throws "Tipo de dado inválido!"
// and writes nothing. Keys run 101, 102 and so on, so each case's rows are looked up alone.
TEST_F(RoutinesTest, InserirClausulaInChoosesTheColumnByTypeCode) {
  struct Case {
    db::Value value;
    const char* column;  // nullptr: refused
  } cases[] = {
      {db::Value::Int16(2), "NUMERO"},       {db::Value::Int32(3), "NUMERO"},
      {db::Value::Single(4.5f), "NUMERO"},   {db::Value::Double(5.25), "NUMERO"},
      {db::Value::Currency(6.5), "NUMERO"},  {db::Value::Byte(17), "NUMERO"},
      {db::Value::DateTime(45356.5), "DATA"}, {db::Value::AnsiText("ansi"), "CARACTER"},
      {db::Value::Text("Câmara"), "CARACTER"},
      {db::Value(), nullptr},                 {db::Value::Null(), nullptr},
      {db::Value::OleText("ole"), nullptr},   {db::Value::Boolean(true), nullptr},
      {db::Value::Int8(16), nullptr},         {db::Value::Word(18), nullptr},
      {db::Value::LongWord(19), nullptr},     {db::Value::Int64(20), nullptr},
      {db::Value::UInt64(21), nullptr},       {db::Value::Blob("x"), nullptr},
  };
  int key = 100;
  for (const Case& c : cases) {
    ++key;
    if (!c.column) {
      try {
        InserirClausulaIn(key, c.value);
        ADD_FAILURE() << "accepted type " << c.value.type_code();
      } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
      }
      EXPECT_TRUE(Rows("SELECT * FROM TARVO.CLAUSULA_IN WHERE CHAVE = " + std::to_string(key)).rows.empty());
      continue;
    }
    InserirClausulaIn(key, c.value);
    db::RowSet rows = Rows("SELECT NUMERO, DATA, CARACTER FROM TARVO.CLAUSULA_IN WHERE CHAVE = " + std::to_string(key));
    ASSERT_EQ(rows.rows.size(), 1u) << c.value.type_code();
    const db::Row& r = rows.rows[0];
    const std::string column = c.column;
    // Exactly one of the three columns is non-null, and its text equals the value's own text form.
    EXPECT_EQ(!r[0].IsNull(), column == "NUMERO") << c.value.type_code();
    EXPECT_EQ(!r[1].IsNull(), column == "DATA") << c.value.type_code();
    EXPECT_EQ(!r[2].IsNull(), column == "CARACTER") << c.value.type_code();
    int index = column == "NUMERO" ? 0 : column == "DATA" ? 1 : 2;
    EXPECT_EQ(r[index].AsString(), c.value.AsString()) << c.value.type_code();
  }
  // Key 102 holds the Int32(3) row, which is deleted here. Deleting a key without rows must not
  // throw.
  ApagarClausulaIn(102);
  EXPECT_TRUE(Rows("SELECT * FROM TARVO.CLAUSULA_IN WHERE CHAVE = 102").rows.empty());
  EXPECT_NO_THROW(ApagarClausulaIn(999));  // a key without rows
}

// Counts the statements sent on the connection.
class CountingTrace : public db::StatementTrace {
 public:
  void Record(const std::string&) override { ++statements; }
  int statements = 0;
};

// A list of values goes in one request per run of one column, in the given order; a refused
// type stops it before anything runs; a value whose insert fails is reported and the others
// are written.
TEST_F(RoutinesTest, InserirClausulaInWritesAListOneRequestPerColumnRun) {
  auto trace = std::make_shared<CountingTrace>();
  library_.DBXConnection.SetTrace(trace);
  // At 4001 characters this value is too wide for its column, so its insert fails with ORA-12899
  // while the others go in.
  const std::string too_long(4001, 'x');  // wider than CARACTER VARCHAR2(4000)
  std::vector<db::Value> values = {db::Value::Text("UE"),  db::Value::Text("CHN"),    db::Value::Int32(7),
                                   db::Value::Double(8.5), db::Value::Text(too_long), db::Value::Text("EUA")};
  std::vector<std::string> errors;
  // Adjacent values with the same column form one request: UE and CHN, then 7 and 8.5, then the
  // long text and EUA, giving three. errors has one entry per value, empty on success.
  InserirClausulaIn(40, values, &errors);
  EXPECT_EQ(trace->statements, 3);  // texts, numbers, texts
  ASSERT_EQ(errors.size(), values.size());
  for (std::size_t i = 0; i < errors.size(); ++i) {
    EXPECT_EQ(errors[i].empty(), i != 4) << i << ": " << errors[i];
  }
  EXPECT_NE(errors[4].find("ORA-12899"), std::string::npos) << errors[4];
  const db::RowSet rows = Rows(
      "SELECT NVL(CARACTER, TO_CHAR(NUMERO)) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 40");  // rows come in insertion order
  std::vector<std::string> written;
  for (const db::Row& r : rows.rows) written.push_back(r[0].AsString());
  EXPECT_EQ(written, (std::vector<std::string>{"UE", "CHN", "7", "8.5", "EUA"}));

  // Without a place for the failures the first is raised, once every value was tried.
  EXPECT_THROW(InserirClausulaIn(41, {db::Value::Text(too_long), db::Value::Text("MI")}), db::DbError);
  // Only MI is stored. The failed value did not stop the one after it, and the error was raised
  // only afterwards.
  EXPECT_EQ(Rows("SELECT CARACTER FROM TARVO.CLAUSULA_IN WHERE CHAVE = 41").rows.size(), 1u);

  trace->statements = 0;
  try {
    // The Boolean rejects the whole list before anything is sent, even the valid "a" ahead of it.
    InserirClausulaIn(42, {db::Value::Text("a"), db::Value::Boolean(true)});
    ADD_FAILURE() << "a refused type was accepted";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Tipo de dado inválido!");
  }
  EXPECT_EQ(trace->statements, 0);
  InserirClausulaIn(43, std::vector<db::Value>{});
  EXPECT_EQ(trace->statements, 0);  // nothing to write, nothing sent
  library_.DBXConnection.SetTrace(nullptr);
}

TEST_F(RoutinesTest, DataHoraServidorIsTheServerClock) {
  // Date-times are counted in days, so 5.0 / 86400 allows five seconds of difference.
  EXPECT_NEAR(DataHoraServidor(), NowLocal(), 5.0 / 86400);
}

// Builds a w by h picture with 3 bytes per pixel, each row padded to a multiple of four bytes. For
// w=3 a row is 9 bytes rounded to 12, so h=2 gives 54 + 24 = 78 bytes. Only the first pixel byte
// is set and the rest stay zero.
std::string Bmp24(int w, int h) {
  std::string b(54 + ((w * 3 + 3) / 4 * 4) * h, '\0');
  auto put32 = [&](int at, std::uint32_t v) {
    // Writes v least-significant byte first, one byte per position from at.
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, static_cast<std::uint32_t>(b.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  b[26] = 1;
  b[28] = 24;
  b[54] = static_cast<char>(0xFF);  // bottom-left pixel blue
  return b;
}

// Every failure yields an empty optional instead of an exception: no logo, bytes that are not a
// picture, a company without a logo, or a closed connection. With width 3, index 3 is the first
// pixel of the second stored row.
TEST_F(RoutinesTest, CarregarLogotipoEmpresaNeverRaises) {
  EXPECT_FALSE(CarregarLogotipoEmpresa().has_value());  // company 1 has no logo yet
  auto set_logo = [&](const std::string& bytes) {
    library_.DBXConnection.Execute({"UPDATE TARVO_FIS.EMPRESA SET LOGOTIPO = :L WHERE CODIGO_EMPRESA = 1"},
                                   {{"L", db::Value::Blob(bytes)}});
  };
  set_logo(Bmp24(3, 2));
  auto logo = CarregarLogotipoEmpresa();
  ASSERT_TRUE(logo.has_value());
  EXPECT_EQ(logo->width, 3);
  EXPECT_EQ(logo->height, 2);
  EXPECT_EQ(logo->pixels[3], 0xFF0000FFu);  // bottom row comes last
  set_logo("not a picture");
  EXPECT_FALSE(CarregarLogotipoEmpresa().has_value());
  library_.SetEmpresa(2);  // a company without a logo
  EXPECT_FALSE(CarregarLogotipoEmpresa().has_value());
  library_.DBXConnection.Close();  // a database error also gives nothing
  EXPECT_FALSE(CarregarLogotipoEmpresa().has_value());
}

}  // namespace
}  // namespace r08::data
