// Tests of the ODBC backend against the SQLite ODBC driver: connecting, binding every value type,
// :name markers, fetching every column type, and the driver's error texts. Built natively they
// run through unixODBC; built for Windows (tests/win) they run under Wine, through Wine's odbc32
// to the same unixODBC and driver on the Linux side.
#include "platform/db/odbc/odbc_backend.h"

#ifdef _WIN32
#include <windows.h>  // sql.h needs the Windows types
#endif
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/datetime.h"
#include "platform/db/error.h"

namespace r08::db {
namespace {

namespace fs = std::filesystem;

// A new empty folder in the temporary folder.
fs::path MakeTemporaryFolder() {
#ifdef _WIN32
  // On Windows the name is r08-odbc-<process id>-<attempt>. create_directory returns false without
  // an error when the name is already taken, so the loop tries the next number. A real error
  // throws, as does the failure of attempt 1001, which makes 1002 tries in all.
  for (unsigned attempt = 0;; ++attempt) {
    const fs::path path = fs::temp_directory_path() /
                          ("r08-odbc-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt));
    std::error_code error;
    if (fs::create_directory(path, error)) return path;
    if (error || attempt > 1000) throw std::runtime_error("cannot create a folder in " + path.parent_path().string());
  }
#else
  // mkdtemp replaces the six X's in the buffer itself and creates the folder. pattern.data() gives
  // a writable buffer, and the filled-in pattern is returned as the path.
  std::string pattern = (fs::temp_directory_path() / "r08-odbc-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  return pattern;
#endif
}

// The file name as the ODBC driver opens it. Under Wine the driver is a Linux library that takes
// a Linux path, which Wine's kernel32 gives for a Windows one.
std::string DriverPath(const fs::path& path) {
#ifdef _WIN32
  using UnixFileName = char* (*)(const wchar_t*);
  // wine_get_unix_file_name is looked up by name in the loaded kernel32. When it is not found,
  // proc is null and the Windows path is returned unchanged.
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const FARPROC proc = kernel32 ? GetProcAddress(kernel32, "wine_get_unix_file_name") : nullptr;
  if (proc) {
    // FARPROC is cast through a plain function pointer type to the exact signature before the
    // call.
    const auto unix_file_name = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(proc));
    if (char* name = unix_file_name(path.wstring().c_str())) {
      std::string linux_path = name;
      // The returned name lives on the process heap, so it is copied into a std::string and then
      // freed there.
      HeapFree(GetProcessHeap(), 0, name);
      return linux_path;
    }
  }
#endif
  // Natively, and whenever the Wine lookup gives nothing, the driver opens the path as written.
  return path.string();
}

// Builds the platform's floating date-time from civil parts; ms is in milliseconds.
double Days(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
  return EncodeDateTime(CivilTime{year, month, day, hour, minute, second, ms});
}

// Same type and same content; date-times to well under a millisecond.
void ExpectValue(const Value& actual, const Value& expected) {
  // Type names are compared as strings so that a mismatch prints readable names. ASSERT stops
  // here, before the type-specific reads below would read a value of the wrong kind.
  ASSERT_EQ(VarTypeName(actual.type()), std::string(VarTypeName(expected.type()))) << "value " << actual.ToDisplay();
  switch (expected.type()) {
    case VarType::Null:
      break;
    case VarType::Date:
      // 1e-9 of a day is about 86 microseconds, well inside one millisecond.
      EXPECT_NEAR(actual.AsDateTime(), expected.AsDateTime(), 1e-9) << FormatIso(actual.AsDateTime());
      break;
    case VarType::Double:
      // Doubles must come back bit-for-bit equal, so there is no tolerance.
      EXPECT_EQ(actual.AsFloat(), expected.AsFloat());
      break;
    case VarType::UString:
    case VarType::ByteArray:
      // Texts and blobs are compared by their raw bytes, so embedded NULs and UTF-8 count exactly.
      EXPECT_EQ(actual.Bytes(), expected.Bytes());
      break;
    default:
      // Every remaining type, integers and booleans included, is compared through its 64-bit
      // integer value.
      EXPECT_EQ(actual.AsInt64(), expected.AsInt64());
  }
}

// Owns a direct SQLite connection to the fixture file.
class SqliteFile {
 public:
  // READWRITE | CREATE makes SQLite create the file if it does not exist; any other result throws.
  explicit SqliteFile(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
      throw std::runtime_error("cannot open " + path);
    // A 5000 ms busy timeout makes this connection wait for locks held by the ODBC session instead
    // of failing at once with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
  }
  // Copying is deleted, so each handle is closed exactly once.
  ~SqliteFile() { sqlite3_close(db_); }
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// A temporary folder with a database file that tests prepare and inspect through SQLite's own
// API, independently of the backend under test.
class OdbcBackendTest : public ::testing::Test {
 protected:
  // Each test gets its own folder. db_path_ is used by this process's SQLite API, and
  // driver_db_path_ names the same file for the driver; the two differ under Wine.
  void SetUp() override {
    dir_ = MakeTemporaryFolder();
    db_path_ = (dir_ / "fixture.db").string();
    driver_db_path_ = DriverPath(dir_ / "fixture.db");
  }

  void TearDown() override {
    // The session is closed before the folder is removed, so the driver no longer holds the file.
    // Removal errors are ignored.
    backend_.Close();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  ParamList Params() const {
    ParamList p;
    // The driver fills %DATABASE% in the template with the "Database" parameter, as the connection
    // string cases below show.
    p.Set("ODBC CONNECTION", "DRIVER={SQLite3};Database=%DATABASE%");
    p.Set("Database", driver_db_path_);
    return p;
  }

  RowSet Run(const std::string& sql, const std::vector<BoundParam>& params = {}) {
    return backend_.Execute(sql, params);
  }

  void SqliteExec(const std::string& sql) {
    // Each call opens and closes its own connection, so no SQLite handle stays open between steps.
    // FAIL only returns from this helper; the test goes on, marked failed.
    SqliteFile file(db_path_);
    char* error = nullptr;
    if (sqlite3_exec(file.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // sqlite3_exec may leave the message null, so "?" stands in.
      std::string text = error ? error : "?";
      sqlite3_free(error);
      FAIL() << sql << ": " << text;
    }
  }

  // The first column of the first row, as SQLite renders it in text.
  std::string SqliteText(const std::string& sql) {
    // Returns "<no row>" when the query yields nothing, "<null>" for a NULL value, and an empty
    // string after a recorded prepare failure.
    SqliteFile file(db_path_);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(file.get(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(file.get());
      return {};
    }
    std::string out = "<no row>";
    if (sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      // sqlite3_column_bytes gives the length, so embedded NULs in the text are kept.
      out = text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, 0)) : "<null>";
    }
    sqlite3_finalize(stmt);
    return out;
  }

  // Inserts a text and a blob into long_values(t, b) with SQLite's own binding.
  void SqliteInsertLong(const std::string& text, const std::string& blob) {
    SqliteFile file(db_path_);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(file.get(), "INSERT INTO long_values(t, b) VALUES (?, ?)", -1, &stmt, nullptr),
              SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. The explicit sizes carry the blob's
    // NUL bytes.
    sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(stmt, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
    sqlite3_finalize(stmt);
  }

  // The whole folder, database and trace included, is removed in TearDown.
  fs::path dir_;
  std::string db_path_;         // for SQLite's own API in this process
  std::string driver_db_path_;  // the same file for the ODBC driver
  // One backend per test, closed in TearDown whether or not the test opened it.
  OdbcBackend backend_;
};

// ---- Connecting ----

TEST_F(OdbcBackendTest, OpensRunsClosesAndReopens) {
  EXPECT_FALSE(backend_.IsOpen());
  backend_.Open(Params());
  EXPECT_TRUE(backend_.IsOpen());
  RowSet r = Run("SELECT 41 + 1 AS answer");
  ASSERT_EQ(r.rows.size(), 1u);
  // SQLite's driver reports the integer expression as a 32-bit integer.
  ExpectValue(r.rows[0][0], Value::Int32(42));

  backend_.Close();
  EXPECT_FALSE(backend_.IsOpen());
  // After Close, Execute throws DbError rather than running.
  EXPECT_THROW(Run("SELECT 1"), DbError);

  backend_.Open(Params());
  backend_.Open(Params());  // opening again replaces the session
  EXPECT_TRUE(backend_.IsOpen());
  EXPECT_EQ(Run("SELECT 1").rows.size(), 1u);
}

TEST_F(OdbcBackendTest, AutocommitMakesChangesVisibleToOtherConnectionsAtOnce) {
  backend_.Open(Params());
  Run("CREATE TABLE t(a INTEGER)");
  Run("INSERT INTO t VALUES (5)");
  // The separate SQLite connection sees the row while the ODBC session stays open, so the insert
  // was committed without an explicit commit.
  EXPECT_EQ(SqliteText("SELECT a FROM t"), "5");  // while the ODBC session stays open
}

// A read-only transaction turns autocommit off and sends SET TRANSACTION READ ONLY; a driver
// that refuses the statement (SQLite's does) gives its error and leaves the session in
// autocommit, as does the end of the transaction.
TEST_F(OdbcBackendTest, ReadOnlyTransactionRefusedByTheDriverLeavesAutocommitOn) {
  backend_.Open(Params());
  Run("CREATE TABLE t(a INTEGER)");
  try {
    // BeginReadOnly must throw with the driver's text. Its non-empty what() is all that is
    // required of the message.
    backend_.BeginReadOnly();
    ADD_FAILURE() << "the SQLite driver accepted SET TRANSACTION READ ONLY";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()), "") << "no text from the driver";
  }
  // The insert is visible at once, so the refused begin left autocommit on.
  Run("INSERT INTO t VALUES (5)");
  EXPECT_EQ(SqliteText("SELECT a FROM t"), "5");  // committed at once
  // EndReadOnly after a failed begin does not throw, and the session still autocommits: the count
  // becomes 2.
  backend_.EndReadOnly(true);
  Run("INSERT INTO t VALUES (6)");
  EXPECT_EQ(SqliteText("SELECT COUNT(*) FROM t"), "2");
}

TEST_F(OdbcBackendTest, UnknownDriverFailsWithTheDriverManagersTextAndNoPassword) {
  // The password holds ';' and braces, so it is wrapped in braces in the connection string. The
  // error text must contain none of it.
  const std::string password = "Segr3do;{x}";
  ParamList with_template;
  with_template.Set("ODBC CONNECTION", "DRIVER={NoSuchOdbcDriver};Database=%DATABASE%;PWD=%PASSWORD%");
  with_template.Set("Database", db_path_);
  with_template.Set("Password", password);
  ParamList with_default_template;
  // Without ODBC CONNECTION the default template is used, built from ODBC DRIVER, Database,
  // User_Name and Password.
  with_default_template.Set("ODBC DRIVER", "NoSuchOdbcDriver");
  with_default_template.Set("Database", db_path_);
  with_default_template.Set("User_Name", "r08");
  with_default_template.Set("Password", password);

  for (const ParamList& params : {with_template, with_default_template}) {
    // A fresh backend for each parameter set, so that nothing from the first attempt carries over;
    // it must stay closed after the failure.
    OdbcBackend backend;
    try {
      backend.Open(params);
      ADD_FAILURE() << "connected through a driver that does not exist";
    } catch (const DbError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("NoSuchOdbcDriver"), std::string::npos) << text;
      EXPECT_EQ(text.find("Segr3do"), std::string::npos) << text;
    }
    EXPECT_FALSE(backend.IsOpen());
  }
}

TEST_F(OdbcBackendTest, PasswordIsMaskedEvenWhenTheDriverManagerEchoesIt) {
  // A template that makes the driver manager quote the password back in its message.
  ParamList params;
  // Putting the password in the DRIVER slot makes the driver manager quote it back as the unknown
  // driver's name. The backend must replace it with *** in the error text.
  params.Set("ODBC CONNECTION", "DRIVER={%PASSWORD%};Database=%DATABASE%");
  params.Set("Database", db_path_);
  params.Set("Password", "Hunter2xyz");
  OdbcBackend backend;
  try {
    backend.Open(params);
    ADD_FAILURE() << "connected";
  } catch (const DbError& e) {
    const std::string text = e.what();
    EXPECT_EQ(text.find("Hunter2xyz"), std::string::npos) << text;
    EXPECT_NE(text.find("***"), std::string::npos) << text;
  }
}

struct ConnectionStringCase {
  const char* label;
  // Each entry is "key=value", split at the first '=', so a template such as "ODBC
  // CONNECTION=DSN=Suite;..." keeps its own '=' signs.
  std::vector<std::string> params;
  const char* expected;
};

TEST(OdbcConnectionStringTest, FillsTheTemplateAndBracesValuesThatNeedIt) {
  // A value is wrapped in braces when it holds ';', a brace, or a leading or trailing blank, and
  // each '}' is doubled: "{x}y" becomes "{{x}}y}". Inner blanks need no braces. The default
  // template always braces DRIVER. A substituted value is never expanded again. ";BTD=T" is
  // appended for "Oracle in ..." and "Oracle ODBC Driver" drivers, never twice (any case and
  // spacing counts). It is not appended for Microsoft's driver, for "Oracle" inside another value,
  // or for a DSN string.
  const ConnectionStringCase cases[] = {
      {"default template",
       {"ODBC DRIVER=Oracle in OraClient11g_home1", "Database=PROD", "User_Name=R08", "Password=pw"},
       "DRIVER={Oracle in OraClient11g_home1};DBQ=PROD;UID=R08;PWD=pw;BTD=T"},
      {"own template",
       {"ODBC CONNECTION=DSN=Suite;UID=%USER%;PWD=%PASSWORD%;DB=%DATABASE%", "Database=d", "User_Name=u", "Password=p"},
       "DSN=Suite;UID=u;PWD=p;DB=d"},
      {"semicolon", {"ODBC CONNECTION=PWD=%PASSWORD%", "Password=a;b"}, "PWD={a;b}"},
      {"braces", {"ODBC CONNECTION=PWD=%PASSWORD%", "Password={x}y"}, "PWD={{x}}y}"},
      {"leading blank", {"ODBC CONNECTION=PWD=%PASSWORD%", "Password= pw"}, "PWD={ pw}"},
      {"trailing blank", {"ODBC CONNECTION=PWD=%PASSWORD%", "Password=pw "}, "PWD={pw }"},
      {"inner blank", {"ODBC CONNECTION=DBQ=%DATABASE%", "Database=C:\\Dados R08\\x.db"}, "DBQ=C:\\Dados R08\\x.db"},
      {"empty values", {"ODBC DRIVER=D"}, "DRIVER={D};DBQ=;UID=;PWD=;BTD=T"},
      {"driver with brace", {"ODBC DRIVER=A}B"}, "DRIVER={A}}B};DBQ=;UID=;PWD=;BTD=T"},
      {"a value is never expanded again",
       {"ODBC CONNECTION=UID=%USER%;PWD=%PASSWORD%", "User_Name=%PASSWORD%", "Password=s"},
       "UID=%PASSWORD%;PWD=s"},
      {"accents", {"ODBC CONNECTION=UID=%USER%", "User_Name=Usuário"}, "UID=Usuário"},
      // A hand-written string for Oracle's driver binds date-times as DATE too.
      {"own template for Oracle's driver",
       {"ODBC CONNECTION=DRIVER={Oracle in OraClient19Home1};DBQ=%DATABASE%;UID=%USER%;PWD=%PASSWORD%", "Database=PROD",
        "User_Name=R08", "Password=pw"},
       "DRIVER={Oracle in OraClient19Home1};DBQ=PROD;UID=R08;PWD=pw;BTD=T"},
      {"Oracle's driver, trailing semicolon",
       {"ODBC CONNECTION=Driver={oracle in instantclient_19_8};DBQ=X;"},
       "Driver={oracle in instantclient_19_8};DBQ=X;BTD=T"},
      {"Oracle's driver without braces",
       {"ODBC CONNECTION=DRIVER=Oracle ODBC Driver;DBQ=X"},
       "DRIVER=Oracle ODBC Driver;DBQ=X;BTD=T"},
      {"BTD given is kept as written",
       {"ODBC CONNECTION=DRIVER={Oracle in X}; btd = F ;DBQ=Y"},
       "DRIVER={Oracle in X}; btd = F ;DBQ=Y"},
      {"BTD inside a value is no BTD",
       {"ODBC CONNECTION=DRIVER={Oracle in X};PWD=%PASSWORD%", "Password=a;BTD=F"},
       "DRIVER={Oracle in X};PWD={a;BTD=F};BTD=T"},
      {"Oracle only in another value",
       {"ODBC CONNECTION=DRIVER={SQLite3};Database=%DATABASE%", "Database=/x/Oracle.db"},
       "DRIVER={SQLite3};Database=/x/Oracle.db"},
      {"Microsoft's driver for Oracle",
       {"ODBC CONNECTION=DRIVER={Microsoft ODBC for Oracle};SERVER=X"},
       "DRIVER={Microsoft ODBC for Oracle};SERVER=X"},
      {"a data source is left to Open", {"ODBC CONNECTION=DSN=Suite;UID=u"}, "DSN=Suite;UID=u"},
  };
  for (const auto& c : cases) {
    // The label names the failing case.
    SCOPED_TRACE(c.label);
    EXPECT_EQ(OdbcConnectionString(ParamList(c.params)), c.expected);
  }
}

TEST(OdbcConnectionStringTest, KnowsOraclesDriverFileAndAddsBtdOnce) {
  // Oracle's driver file is recognised by its sqora name in any letter case, with or without a
  // folder and with a version suffix; MSORCL32.DLL is not recognised.
  EXPECT_TRUE(OdbcIsOraclesDriverFile("SQORA32.DLL"));
  EXPECT_TRUE(OdbcIsOraclesDriverFile("C:\\oracle\\client\\bin\\sqora32.dll"));
  EXPECT_TRUE(OdbcIsOraclesDriverFile("/opt/oracle/instantclient_19_8/libsqora.so.19.1"));
  EXPECT_FALSE(OdbcIsOraclesDriverFile("libsqlite3odbc.so"));
  EXPECT_FALSE(OdbcIsOraclesDriverFile("MSORCL32.DLL"));
  EXPECT_EQ(OdbcWithBindTimestampAsDate("DSN=Suite;UID=u"), "DSN=Suite;UID=u;BTD=T");
  EXPECT_EQ(OdbcWithBindTimestampAsDate("DSN=Suite;BTD=T"), "DSN=Suite;BTD=T");
  // Trailing blanks and a trailing ';' are dropped before ";BTD=T" is appended, so the result has
  // no empty entry.
  EXPECT_EQ(OdbcWithBindTimestampAsDate("DSN=Suite; "), "DSN=Suite;BTD=T");
}

// ---- Column types ----

struct FieldTypeCase {
  int sql_type;
  unsigned long long precision;
  int scale;
  FieldType expected;
};

TEST(OdbcFieldTypeTest, MapsSqlTypesPrecisionAndScale) {
  // NUMERIC and DECIMAL with scale 0 map by precision. In these cases 1, 6 and 9 give Integer; 10,
  // 15 and 18 give Largeint; 19, 38 and the unknown 0 give Float. Any scale above 0 gives Float.
  // BIGINT is always Largeint. Old and new date/time codes both give DateTime, narrow and wide
  // character types give String, and binary types give Blob.
  const FieldTypeCase cases[] = {
      {SQL_SMALLINT, 5, 0, FieldType::Integer},
      {SQL_TINYINT, 3, 0, FieldType::Integer},
      {SQL_INTEGER, 10, 0, FieldType::Integer},
      {SQL_BIT, 1, 0, FieldType::Integer},
      {SQL_BIGINT, 19, 0, FieldType::Largeint},
      {SQL_NUMERIC, 1, 0, FieldType::Integer},
      {SQL_NUMERIC, 9, 0, FieldType::Integer},
      {SQL_NUMERIC, 10, 0, FieldType::Largeint},
      {SQL_NUMERIC, 18, 0, FieldType::Largeint},
      {SQL_NUMERIC, 19, 0, FieldType::Float},
      {SQL_NUMERIC, 38, 0, FieldType::Float},
      {SQL_NUMERIC, 0, 0, FieldType::Float},
      {SQL_NUMERIC, 10, 2, FieldType::Float},
      {SQL_NUMERIC, 5, 1, FieldType::Float},
      {SQL_DECIMAL, 6, 0, FieldType::Integer},
      {SQL_DECIMAL, 15, 0, FieldType::Largeint},
      {SQL_DECIMAL, 12, 3, FieldType::Float},
      {SQL_REAL, 7, 0, FieldType::Float},
      {SQL_FLOAT, 15, 0, FieldType::Float},
      {SQL_DOUBLE, 15, 0, FieldType::Float},
      {SQL_TYPE_DATE, 10, 0, FieldType::DateTime},
      {SQL_TYPE_TIMESTAMP, 23, 3, FieldType::DateTime},
      {SQL_DATE, 10, 0, FieldType::DateTime},
      {SQL_TIMESTAMP, 19, 0, FieldType::DateTime},
      {SQL_CHAR, 1, 0, FieldType::String},
      {SQL_VARCHAR, 40, 0, FieldType::String},
      {SQL_LONGVARCHAR, 65535, 0, FieldType::String},
      {SQL_WCHAR, 1, 0, FieldType::String},
      {SQL_WVARCHAR, 40, 0, FieldType::String},
      {SQL_WLONGVARCHAR, 65535, 0, FieldType::String},
      {SQL_BINARY, 16, 0, FieldType::Blob},
      {SQL_VARBINARY, 16, 0, FieldType::Blob},
      {SQL_LONGVARBINARY, 65535, 0, FieldType::Blob},
  };
  for (const auto& c : cases) {
    // Names are compared rather than enum values, so that a failure prints readable types.
    EXPECT_EQ(FieldTypeName(OdbcFieldType(c.sql_type, c.precision, c.scale)), std::string(FieldTypeName(c.expected)))
        << "SQL type " << c.sql_type << " (" << c.precision << "," << c.scale << ")";
  }
}

TEST_F(OdbcBackendTest, FetchesEveryColumnTypeAsTheDriverReportsIt) {
  // The table is created through SQLite directly, and the declared column types drive what the
  // driver reports. n is INTEGER although both of its values are NULL.
  SqliteExec(
      "CREATE TABLE sample(i INTEGER, big BIGINT, r DOUBLE, t VARCHAR(40), ts TIMESTAMP, d DATE, b BLOB, n INTEGER);"
      "INSERT INTO sample VALUES (-42, 12345678901, 2.75, 'Câmara 3 — ação', '2024-03-15 13:45:30.250',"
      " '2024-03-16', x'00ff10', NULL);"
      "INSERT INTO sample VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);");
  backend_.Open(Params());
  // SQLite sorts NULL lowest, so DESC puts the -42 row first and the all-NULL row second.
  RowSet r = Run("SELECT i, big, r, t, ts, d, b, n FROM sample ORDER BY i DESC");

  const std::vector<std::string> names = {"i", "big", "r", "t", "ts", "d", "b", "n"};
  const std::vector<FieldType> types = {FieldType::Integer,  FieldType::Largeint, FieldType::Float, FieldType::String,
                                        FieldType::DateTime, FieldType::DateTime, FieldType::Blob,  FieldType::Integer};
  ASSERT_EQ(r.fields.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(r.fields[i].name, names[i]);
    EXPECT_EQ(FieldTypeName(r.fields[i].type), std::string(FieldTypeName(types[i]))) << names[i];
  }

  ASSERT_EQ(r.rows.size(), 2u);
  const std::vector<Value> first = {Value::Int32(-42),
                                    Value::Int64(12345678901),
                                    Value::Double(2.75),
                                    Value::Text("Câmara 3 — ação"),
                                    Value::DateTime(Days(2024, 3, 15, 13, 45, 30, 250)),
                                    Value::DateTime(Days(2024, 3, 16)),
                                    Value::Blob(std::string("\x00\xff\x10", 3)),
                                    Value::Null()};
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(names[i]);
    ExpectValue(r.rows[0][i], first[i]);
    ExpectValue(r.rows[1][i], Value::Null());
  }
  // A SELECT reports 0 rows affected.
  EXPECT_EQ(r.rows_affected, 0);
}

TEST_F(OdbcBackendTest, FetchesLongTextsAndBlobsWhole) {
  // Mostly characters outside the BMP, so chunk boundaries fall inside surrogate pairs.
  std::string text;
  // 600 of the 6000 pieces are "Câmara " (8 bytes each) and 5400 are a 4-byte character, giving
  // 26400 bytes of UTF-8.
  for (int i = 0; i < 6000; ++i) text += i % 10 == 0 ? "Câmara " : "🧊";
  std::string blob(100000, '\0');
  // Because 7 is odd, i*7 mod 256 runs through every byte value, 0 included, in each 256 bytes.
  for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>((i * 7) % 256);
  SqliteExec("CREATE TABLE long_values(t TEXT, b BLOB)");
  SqliteInsertLong(text, blob);
  // A second row with an empty text and an empty blob.
  SqliteInsertLong("", "");

  backend_.Open(Params());
  // length(t) DESC puts the long row first, ahead of the empty one.
  RowSet r = Run("SELECT t, b FROM long_values ORDER BY length(t) DESC");
  ASSERT_EQ(r.rows.size(), 2u);
  ASSERT_EQ(r.rows[0][0].type(), VarType::UString);
  EXPECT_EQ(r.rows[0][0].Bytes().size(), text.size());
  // == under EXPECT_TRUE keeps gtest from printing the whole long values on a failure.
  EXPECT_TRUE(r.rows[0][0].Bytes() == text);
  ASSERT_EQ(r.rows[0][1].type(), VarType::ByteArray);
  EXPECT_EQ(r.rows[0][1].Bytes().size(), blob.size());
  EXPECT_TRUE(r.rows[0][1].Bytes() == blob);
  ExpectValue(r.rows[1][0], Value::Text(""));  // empty, not null
  ExpectValue(r.rows[1][1], Value::Blob(""));
}

// ---- Parameters ----

struct BindCase {
  const char* label;
  Value in;
  const char* column;   // declared type of the typed column
  const char* storage;  // what SQLite stored in an untyped column: the type the value was bound as
                        // (numbers arrive as decimal text: see NumbersReachTheDriverAsDecimals)
  FieldType field;
  Value out;
};

TEST_F(OdbcBackendTest, BindsEveryValueTypeAndReadsItBack) {
  // 13:45:30 with a 250 ms fraction, so the milliseconds must survive the round trip.
  const double stamp = Days(2024, 3, 15, 13, 45, 30, 250);
  const double old_stamp = Days(1850, 6, 1, 6, 30, 15, 5);
  const std::string accents = "Câmara frigorífica nº 3 — ação 🧊";
  // Explicit length 5, so the NUL and the high bytes are all part of the blob.
  const std::string bytes("\x00\x01\xfe\xff\x7f", 5);
  const BindCase cases[] = {
      {"Integer", Value::Int32(std::numeric_limits<std::int32_t>::min()), "INTEGER", "text", FieldType::Integer,
       Value::Int32(std::numeric_limits<std::int32_t>::min())},
      {"Smallint", Value::Int16(-12345), "INTEGER", "text", FieldType::Integer, Value::Int32(-12345)},
      {"ShortInt", Value::Int8(-7), "INTEGER", "text", FieldType::Integer, Value::Int32(-7)},
      {"Byte", Value::Byte(200), "INTEGER", "text", FieldType::Integer, Value::Int32(200)},
      {"Word", Value::Word(65535), "INTEGER", "text", FieldType::Integer, Value::Int32(65535)},
      {"Boolean true", Value::Boolean(true), "INTEGER", "text", FieldType::Integer, Value::Int32(1)},
      {"Boolean false", Value::Boolean(false), "INTEGER", "text", FieldType::Integer, Value::Int32(0)},
      {"LongWord", Value::LongWord(4000000000u), "BIGINT", "text", FieldType::Largeint, Value::Int64(4000000000)},
      // Not exactly representable as a double: a detour through floating point would show.
      {"Int64", Value::Int64(-9007199254740993LL), "BIGINT", "text", FieldType::Largeint,
       Value::Int64(-9007199254740993LL)},
      {"UInt64", Value::UInt64(9000000000000000001ULL), "BIGINT", "text", FieldType::Largeint,
       Value::Int64(9000000000000000001LL)},
      {"Double", Value::Double(-1234.5678125), "DOUBLE", "text", FieldType::Float, Value::Double(-1234.5678125)},
      {"Single", Value::Single(0.15625f), "DOUBLE", "text", FieldType::Float, Value::Double(0.15625)},
      {"Currency", Value::Currency(12.3456), "DOUBLE", "text", FieldType::Float, Value::Double(12.3456)},
      {"Date", Value::DateTime(stamp), "TIMESTAMP", "text", FieldType::DateTime, Value::DateTime(stamp)},
      {"Date only", Value::DateTime(Days(1999, 12, 31)), "TIMESTAMP", "text", FieldType::DateTime,
       Value::DateTime(Days(1999, 12, 31))},
      {"Date before 1899-12-30", Value::DateTime(old_stamp), "TIMESTAMP", "text", FieldType::DateTime,
       Value::DateTime(old_stamp)},
      {"UString", Value::Text(accents), "VARCHAR(100)", "text", FieldType::String, Value::Text(accents)},
      {"String", Value::AnsiText("Câmara"), "VARCHAR(100)", "text", FieldType::String, Value::Text("Câmara")},
      {"OleStr", Value::OleText("Pressão"), "VARCHAR(100)", "text", FieldType::String, Value::Text("Pressão")},
      {"empty text", Value::Text(""), "VARCHAR(100)", "text", FieldType::String, Value::Text("")},
      {"ByteArray", Value::Blob(bytes), "BLOB", "blob", FieldType::Blob, Value::Blob(bytes)},
      {"Null", Value::Null(), "INTEGER", "null", FieldType::Integer, Value::Null()},
      {"Empty", Value(), "VARCHAR(10)", "null", FieldType::String, Value::Null()},
  };

  // One ODBC session serves every case, while the table is recreated through SQLite's own
  // connection each time.
  backend_.Open(Params());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SqliteExec(std::string("DROP TABLE IF EXISTS rt; CREATE TABLE rt(raw, typed ") + c.column + ")");
    // One parameter named v feeds both markers, so raw and typed receive the same value.
    RowSet inserted = Run("INSERT INTO rt(raw, typed) VALUES (:v, :v)", {{"v", c.in}});
    EXPECT_EQ(inserted.rows_affected, 1);

    // raw has no declared type, so typeof shows how the value was bound: numbers and date-times as
    // text, bytes as blob, NULL as null.
    EXPECT_EQ(SqliteText("SELECT typeof(raw) FROM rt"), c.storage);
    if (c.in.IsText()) {
      // For text input, raw holds exactly the UTF-8 bytes that were sent.
      EXPECT_EQ(SqliteText("SELECT raw FROM rt"), c.in.Bytes());  // the UTF-8 that was sent
    }

    // The typed column shows the conversions on the way back. Small integers widen to Int32,
    // LongWord to Int64, Single and Currency to Double, and Ansi and Ole texts to UString; both
    // Null and an empty Value come back as Null.
    RowSet r = Run("SELECT typed FROM rt");
    ASSERT_EQ(r.fields.size(), 1u);
    EXPECT_EQ(FieldTypeName(r.fields[0].type), std::string(FieldTypeName(c.field)));
    ASSERT_EQ(r.rows.size(), 1u);
    ExpectValue(r.rows[0][0], c.out);
  }
}

// What the driver manager's trace tells of the last SQLBindParameter call: the lines
// "C Type = 1 SQL_C_CHAR", "SQL Type = 3 SQL_DECIMAL", "Col Def = 2", "Scale = 0".
struct BindEntry {
  // The text after each label, for example "1 SQL_C_CHAR"; a field stays empty if its line is
  // missing.
  std::string c_type, sql_type, col_def, scale;
};

BindEntry LastBind(const fs::path& trace) {
  std::ifstream in(trace, std::ios::binary);
  // The whole trace is read at once, since only its last SQLBindParameter entry matters.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  BindEntry e;
  std::string entry;  // the last call's entry (its exit is logged after it)
  for (std::size_t at = text.find("[SQLBindParameter.c]"); at != std::string::npos;
       at = text.find("[SQLBindParameter.c]", at + 1)) {
    // Each section runs from its "[SQLBindParameter.c]" tag to the next "[ODBC]" tag. When no such
    // tag follows, find gives npos and std::min cuts the section at the end of the text.
    const std::string part = text.substr(at, std::min(text.find("[ODBC]", at), text.size()) - at);
    // Only sections holding "Entry:" are kept. The call's exit section comes after its entry, so
    // the last entry survives the loop.
    if (part.find("Entry:") != std::string::npos) entry = part;
  }
  std::istringstream lines(entry);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    for (auto [label, field] : {std::pair{"C Type = ", &e.c_type}, std::pair{"SQL Type = ", &e.sql_type},
                                std::pair{"Col Def = ", &e.col_def}, std::pair{"Scale = ", &e.scale}}) {
      // rfind(label, 0) == 0 tests whether the line starts with the label.
      if (line.rfind(label, 0) == 0) *field = line.substr(std::string(label).size());
    }
  }
  return e;
}

struct DecimalCase {
  const char* label;
  Value in;
  const char* text;  // what the driver received, as SQLite stored it
  const char* col_def;
  const char* scale;
};

// Numbers go as Oracle NUMBERs: decimal text (SQL_C_CHAR) of parameter type SQL_DECIMAL, never
// SQL_DOUBLE (BINARY_DOUBLE at Oracle's driver) nor the 64-bit integer types Oracle's driver
// lacks; whole values without a decimal part. The driver manager's trace shows what the driver
// was given, and SQLite's untyped column the text itself.
TEST_F(OdbcBackendTest, NumbersReachTheDriverAsDecimals) {
  // col_def counts the digits and scale counts those after the point, without the sign.
  // "-2147483648" gives 10,0; "-1234.5678125" gives 11,7; "0.0001" gives 4,4, with the leading
  // zero uncounted. Negative zero is sent as "0". Single 0.1f goes as "0.1", the shortest text of
  // the float, not its widened double. 1e20 gives 21 digits.
  const DecimalCase cases[] = {
      {"Integer", Value::Int32(42), "42", "2", "0"},
      {"Integer minimum", Value::Int32(std::numeric_limits<std::int32_t>::min()), "-2147483648", "10", "0"},
      {"Boolean", Value::Boolean(true), "1", "1", "0"},
      {"Int64 beyond a double", Value::Int64(-9007199254740993LL), "-9007199254740993", "16", "0"},
      {"UInt64 maximum", Value::UInt64(18446744073709551615ULL), "18446744073709551615", "20", "0"},
      {"whole Double", Value::Double(104.0), "104", "3", "0"},
      {"Double", Value::Double(-1234.5678125), "-1234.5678125", "11", "7"},
      {"one tenth", Value::Double(0.1), "0.1", "1", "1"},
      {"small fraction", Value::Double(0.0001), "0.0001", "4", "4"},
      {"large whole Double", Value::Double(1e20), "100000000000000000000", "21", "0"},
      {"negative zero", Value::Double(-0.0), "0", "1", "0"},
      {"Single as the float it is", Value::Single(0.1f), "0.1", "1", "1"},
      {"Currency", Value::Currency(12.3456), "12.3456", "6", "4"},
  };
  // The driver manager writes the trace, so it is given the driver's view of the path.
  const fs::path trace = dir_ / "driver-manager.trace";
  ParamList params = Params();
  params.Set(kOdbcTraceFileParam, DriverPath(trace));
  // n INTEGER serves the numeric comparison further down; raw is untyped.
  SqliteExec("CREATE TABLE rt(raw, n INTEGER)");
  backend_.Open(params);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Clearing rt each time leaves only this case's row for SqliteText.
    SqliteExec("DELETE FROM rt");
    // Each Run makes a new SQLBindParameter call, and LastBind reads the most recent one.
    Run("INSERT INTO rt(raw) VALUES (:v)", {{"v", c.in}});
    const BindEntry e = LastBind(trace);
    EXPECT_EQ(e.c_type, "1 SQL_C_CHAR");
    EXPECT_EQ(e.sql_type, "3 SQL_DECIMAL");
    EXPECT_EQ(e.col_def, c.col_def);
    EXPECT_EQ(e.scale, c.scale);
    EXPECT_EQ(SqliteText("SELECT raw || ' ' || typeof(raw) FROM rt"), std::string(c.text) + " text");
  }

  // A numeric column still finds its value.
  SqliteExec("DELETE FROM rt; INSERT INTO rt(n) VALUES (104), (7);");
  // The bound text "104" is compared with an INTEGER column. SQLite's affinity rules turn it into
  // a number, so only the row 104 matches, not 7.
  EXPECT_EQ(Run("SELECT n FROM rt WHERE n = :v", {{"v", Value::Double(104.0)}}).rows.size(), 1u);

  // Value sets: one array of decimal texts, precision and scale covering every set.
  SqliteExec("DELETE FROM rt");
  // Three sets under one marker. A null errors list means any failure would be thrown.
  backend_.ExecuteBatch("INSERT INTO rt(raw) VALUES (:v)",
                        {{{"v", Value::Int32(-7)}}, {{"v", Value::Double(12.25)}}, {{"v", Value::Null()}}}, nullptr);
  EXPECT_TRUE(backend_.last_batch_was_array());
  const BindEntry e = LastBind(trace);
  EXPECT_EQ(e.c_type, "1 SQL_C_CHAR");
  EXPECT_EQ(e.sql_type, "3 SQL_DECIMAL");
  // The array's precision and scale cover every set: -7 needs 1,0 and 12.25 needs 4,2, so 4,2
  // holds both.
  EXPECT_EQ(e.col_def, "4");
  EXPECT_EQ(e.scale, "2");
  // ORDER BY rowid keeps insertion order; the Null set is stored as a real NULL.
  EXPECT_EQ(SqliteText("SELECT group_concat(ifnull(raw, '-') || ' ' || typeof(raw), '|') FROM (SELECT raw FROM rt "
                       "ORDER BY rowid)"),
            "-7 text|12.25 text|- null");

  // What NUMBER cannot hold is refused, naming the parameter, and nothing runs.
  for (double v : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    try {
      // Infinity and NaN have no decimal text, so binding fails with the marker's name, before
      // anything runs.
      Run("INSERT INTO rt(raw) VALUES (:peso)", {{"peso", Value::Double(v)}});
      ADD_FAILURE() << "bound " << v;
    } catch (const DbError& error) {
      EXPECT_NE(std::string(error.what()).find(":peso"), std::string::npos) << error.what();
    }
  }
  // Still the three batch rows: neither refused insert wrote anything.
  EXPECT_EQ(SqliteText("SELECT count(*) FROM rt"), "3");
}

TEST_F(OdbcBackendTest, MarkersInsideLiteralsQuotedNamesAndCommentsStayAsWritten) {
  backend_.Open(Params());
  // Only :v is a marker. The colons in the string literals (one with a doubled quote), in the
  // quoted names ":z" and ":w", and in both comment styles reach the driver as written.
  RowSet r =
      Run("SELECT ':x' AS lit, 'it''s :y' AS lit2, \":z\" AS quoted, 8 AS \":w\", :v AS val -- :c1\n"
          "/* :c2 */ FROM (SELECT 7 AS \":z\")",
          {{"v", Value::Text("ok")}});
  ASSERT_EQ(r.fields.size(), 5u);
  // The quoted alias keeps its colon as the column name.
  EXPECT_EQ(r.fields[3].name, ":w");
  ASSERT_EQ(r.rows.size(), 1u);
  ExpectValue(r.rows[0][0], Value::Text(":x"));
  ExpectValue(r.rows[0][1], Value::Text("it's :y"));
  // \":z\" is the quoted name of the inner query's column 7, not a marker.
  EXPECT_EQ(r.rows[0][2].AsInt64(), 7);
  EXPECT_EQ(r.rows[0][4].AsString(), "ok");
}

TEST_F(OdbcBackendTest, SameMarkerTwiceAndNamesMatchWithoutRegardToCase) {
  SqliteExec(
      "CREATE TABLE item(id INTEGER, parent INTEGER, name VARCHAR(20));"
      "INSERT INTO item VALUES (1, NULL, 'a'), (2, 1, 'b'), (3, 2, 'c'), (4, 1, 'd');");
  backend_.Open(Params());

  // :Id and :ID both take the value of "id", since names match without regard to case. The extra
  // "unused" parameter is ignored. id = 1 OR parent = 1 selects a, b and d.
  RowSet r = Run("SELECT name FROM item WHERE id = :Id OR parent = :ID ORDER BY name",
                 {{"unused", Value::Int32(3)}, {"id", Value::Int32(1)}});
  ASSERT_EQ(r.rows.size(), 3u);
  EXPECT_EQ(r.rows[0][0].AsString(), "a");
  EXPECT_EQ(r.rows[1][0].AsString(), "b");
  EXPECT_EQ(r.rows[2][0].AsString(), "d");

  // Markers bind positionally in the order they appear, whatever the order of the parameters.
  r = Run("SELECT name FROM item WHERE id = :câmara AND parent = :pai",
          {{"PAI", Value::Int32(2)}, {"CÂMARA", Value::Int32(3)}});
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0][0].AsString(), "c");
}

TEST_F(OdbcBackendTest, UnboundMarkerIsAnErrorNamingItAndNothingRuns) {
  SqliteExec("CREATE TABLE t(a, b)");
  backend_.Open(Params());
  try {
    // The marker with no parameter is reported by name, and the insert never reaches the table:
    // the count below stays 0.
    Run("INSERT INTO t VALUES (:a, :missing_value)", {{"a", Value::Int32(1)}});
    ADD_FAILURE() << "ran with an unbound marker";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("missing_value"), std::string::npos) << e.what();
  }
  EXPECT_EQ(SqliteText("SELECT count(*) FROM t"), "0");
}

// ---- Errors and counts ----

TEST_F(OdbcBackendTest, CarriesTheDriversErrorText) {
  struct Case {
    const char* sql;
    const char* fragment;
  };
  // The third case fails through the path with a bound marker; the first two ignore the extra "a"
  // parameter.
  const Case cases[] = {
      {"SELEC 1", "near \"SELEC\": syntax error"},
      {"SELECT * FROM no_such_table", "no such table: no_such_table"},
      {"INSERT INTO no_such_table VALUES (:a)", "no such table: no_such_table"},
  };
  backend_.Open(Params());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      Run(c.sql, {{"a", Value::Int32(1)}});
      ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(c.fragment), std::string::npos) << text;
      // "[SQLSTATE] message"
      ASSERT_GE(text.size(), 8u);
      EXPECT_EQ(text[0], '[');
      EXPECT_EQ(text.substr(6, 2), "] ") << text;
      // SQLITE_ERROR is SQLite's generic error code, 1.
      EXPECT_EQ(e.native_code(), SQLITE_ERROR);  // the SQLite driver's native code
    }
  }
  EXPECT_EQ(Run("SELECT 1").rows.size(), 1u);  // the session survives
}

TEST_F(OdbcBackendTest, StatementsWithoutRowsReportRowsAffected) {
  backend_.Open(Params());
  // DDL returns no fields, no rows and 0 rows affected.
  RowSet created = Run("CREATE TABLE t(a INTEGER)");
  EXPECT_TRUE(created.fields.empty());
  EXPECT_TRUE(created.rows.empty());
  EXPECT_EQ(created.rows_affected, 0);

  EXPECT_EQ(Run("INSERT INTO t VALUES (1), (2), (3)").rows_affected, 3);
  // Rows 2 and 3 satisfy a >= 2 and become 20 and 30; row 1 is untouched.
  EXPECT_EQ(Run("UPDATE t SET a = a * 10 WHERE a >= :low", {{"low", Value::Int32(2)}}).rows_affected, 2);
  EXPECT_EQ(Run("DELETE FROM t WHERE a = 999").rows_affected, 0);
  EXPECT_EQ(SqliteText("SELECT group_concat(a) FROM (SELECT a FROM t ORDER BY a)"), "1,20,30");
}

// ---- Value sets in one execute ----

// Runs the batch and keeps the per-set texts.
std::vector<std::string> Batch(OdbcBackend& backend, const std::string& sql,
                               const std::vector<std::vector<BoundParam>>& sets) {
  // ExecuteBatch fills one text per set, and an empty text means that set was written.
  std::vector<std::string> errors;
  backend.ExecuteBatch(sql, sets, &errors);
  return errors;
}

// The SQLite ODBC driver takes parameter arrays: one execute writes every set, each value in
// its own type, NULLs and texts of differing lengths (accents, the longest sets the width).
TEST_F(OdbcBackendTest, ValueSetsGoInOneArrayExecute) {
  SqliteExec("CREATE TABLE f(k INTEGER NOT NULL, n REAL, d TEXT, c TEXT, b INTEGER)");
  backend_.Open(Params());
  const double day = Days(2026, 12, 14, 6, 30, 5);
  std::vector<std::vector<BoundParam>> sets;
  const std::vector<std::string> texts = {"CHN", "", "Ração de inverno, lote ç", "x"};
  for (int i = 0; i < 4; ++i) {
    // Set i has K = i+1, N NULL at i = 1 and i+0.25 otherwise, a date-time one day later per set,
    // C NULL at i = 3, and B above the 32-bit range.
    sets.push_back({{"K", Value::Int32(i + 1)},
                    {"N", i == 1 ? Value::Null() : Value::Double(i + 0.25)},
                    {"D", Value::DateTime(day + i)},
                    {"C", i == 3 ? Value::Null() : Value::Text(texts[static_cast<std::size_t>(i)])},
                    {"B", Value::Int64(5000000000LL + i)}});
  }
  // Four empty texts: every set succeeded.
  EXPECT_EQ(Batch(backend_, "INSERT INTO f(k, n, d, c, b) VALUES (:K, :N, :D, :C, :B)", sets),
            std::vector<std::string>(4));
  EXPECT_TRUE(backend_.last_batch_was_array());
  // Set 2 shows n as NULL ('-') and c as an empty text (nothing between the slashes), so the two
  // are not confused in the array.
  EXPECT_EQ(SqliteText("SELECT group_concat(k || '/' || ifnull(n, '-') || '/' || ifnull(c, '-') || '/' || b, '|') "
                       "FROM (SELECT * FROM f ORDER BY rowid)"),
            "1/0.25/CHN/5000000000|2/-//5000000001|3/2.25/Ração de inverno, lote ç/5000000002|4/3.25/-/5000000003");
  const RowSet dates = Run("SELECT d FROM f ORDER BY k");
  ASSERT_EQ(dates.rows.size(), 4u);
  // The date-time is stored as text with its milliseconds.
  EXPECT_EQ(SqliteText("SELECT d FROM f WHERE k = 1"), "2026-12-14 06:30:05.000");
}

// A set that fails is named by its text and the others are written; without a place for the
// texts the failure is raised.
TEST_F(OdbcBackendTest, AFailingSetIsReportedAndTheOthersWritten) {
  SqliteExec("CREATE TABLE f(k INTEGER NOT NULL, c TEXT)");
  backend_.Open(Params());
  const std::string insert = "INSERT INTO f(k, c) VALUES (:K, :C)";
  std::vector<std::vector<BoundParam>> sets = {{{"K", Value::Int32(1)}, {"C", Value::Text("a")}},
                                               {{"K", Value::Null()}, {"C", Value::Text("b")}},
                                               {{"K", Value::Int32(3)}, {"C", Value::Text("c")}}};
  // The second set's NULL K breaks NOT NULL. Its text says so while sets 1 and 3 are written.
  const std::vector<std::string> errors = Batch(backend_, insert, sets);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0], "");
  EXPECT_NE(errors[1].find("NOT NULL"), std::string::npos) << errors[1];
  EXPECT_EQ(SqliteText("SELECT group_concat(c, '') FROM (SELECT c FROM f ORDER BY rowid)"), "ac");
  // With no errors list, the same failing set throws DbError instead.
  EXPECT_THROW(backend_.ExecuteBatch(insert, {sets[1]}, nullptr), DbError);
}

// Values that fit no one array (byte strings; whole numbers and texts under one marker) are
// sent set by set: the same rows result.
TEST_F(OdbcBackendTest, MixedKindsAreSentSetBySet) {
  // v has no declared type, so typeof shows how each value was sent.
  SqliteExec("CREATE TABLE f(k INTEGER, v)");
  backend_.Open(Params());
  const std::string insert = "INSERT INTO f(k, v) VALUES (:K, :V)";
  // V is a text in one set and an integer in the other, so no single array fits and the sets go
  // one by one. The integer still arrives as decimal text.
  EXPECT_EQ(
      Batch(backend_, insert,
            {{{"K", Value::Int32(1)}, {"V", Value::Text("um")}}, {{"K", Value::Int32(2)}, {"V", Value::Int32(2)}}}),
      std::vector<std::string>(2));
  EXPECT_FALSE(backend_.last_batch_was_array());
  // Byte strings also go set by set.
  EXPECT_EQ(Batch(backend_, insert,
                  {{{"K", Value::Int32(3)}, {"V", Value::Blob(std::string("\x01\x02", 2))}},
                   {{"K", Value::Int32(4)}, {"V", Value::Blob("z")}}}),
            std::vector<std::string>(2));
  EXPECT_FALSE(backend_.last_batch_was_array());
  EXPECT_EQ(SqliteText("SELECT group_concat(k || ':' || typeof(v) || ':' || hex(v), ' ') FROM (SELECT * FROM f "
                       "ORDER BY k)"),
            "1:text:756D 2:text:32 3:blob:0102 4:blob:7A");
  // A set without a value for a marker is refused before anything runs.
  EXPECT_THROW(backend_.ExecuteBatch(insert, {{{"K", Value::Int32(5)}}}, nullptr), DbError);
  EXPECT_EQ(SqliteText("SELECT count(*) FROM f"), "4");
}

}  // namespace
}  // namespace r08::db
