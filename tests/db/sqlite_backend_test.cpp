// The embedded suite through the SQLite backend: login, role, session package, the private
// filter-value table, and typed parameters in and out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "platform/base/datetime.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "suite/suite_server.h"
#include "tests/support/temp_suite.h"

namespace r08 {
namespace {

using db::Connection;
using db::DbError;
using db::Query;
using db::Value;

class SuiteConnection : public ::testing::Test {
 protected:
  void Connect(Connection& c, const std::string& user, const std::string& password, const std::string& file = {}) {
    c.SetBackendFactory([](const db::ParamList&) { return suite::MakeSuiteBackend(); });
    c.Params().Set("Database", file.empty() ? suite_.path : file);
    c.Params().Set("User_Name", user);
    c.Params().Set("Password", password);
    c.Open();
  }
  void Exec(Connection& c, const std::string& sql) {
    Query q(c);
    q.SetSQL({sql});
    q.ExecSQL();
  }
  void EnableRole(Connection& c) { Exec(c, "SET ROLE TARVO_USER IDENTIFIED BY " + suite_.role_password); }
  std::string Scalar(Connection& c, const std::string& sql) {
    Query q(c);
    q.SetSQL({sql});
    q.Open();
    return q.Fields(0).AsString();
  }

  testing::TempSuite suite_;
};

TEST_F(SuiteConnection, LoginIsChecked) {
  struct Case {
    std::string user, password;
    bool ok;
  } cases[] = {
      {"TESTER", "s3cret-Pass", true},
      {"tester", "s3cret-Pass", true},  // user names without regard to case
      {"TESTER", "S3CRET-PASS", false},  // passwords with
      {"TESTER", "", false},
      {"NOBODY", "s3cret-Pass", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    Connection connection;
    if (c.ok) {
      EXPECT_NO_THROW(Connect(connection, c.user, c.password)) << c.user;
      EXPECT_TRUE(connection.Connected());
    } else {
      try {
        Connect(connection, c.user, c.password);
        ADD_FAILURE() << "logged in: " << c.user << "/" << c.password;
      } catch (const DbError& e) {
        EXPECT_STREQ(e.what(), "ORA-01017: invalid username/password; logon denied");
      }
      EXPECT_FALSE(connection.Connected());
    }
  }
}

TEST_F(SuiteConnection, UnknownDatabaseIsRefusedWithoutCreatingIt) {
  Connection c;
  c.SetBackendFactory([](const db::ParamList&) { return suite::MakeSuiteBackend(); });
  c.Params().Set("Database", (suite_.folder / "nao-existe.db").string());
  c.Params().Set("User_Name", suite_.user);
  c.Params().Set("Password", suite_.password);
  EXPECT_THROW(c.Open(), DbError);
  EXPECT_FALSE(std::filesystem::exists(suite_.folder / "nao-existe.db"));
}

TEST_F(SuiteConnection, EverythingNeedsTheRoleAndTheRoleNeedsItsPassword) {
  Connection c;
  Connect(c, suite_.user, suite_.password);
  EXPECT_THROW(Scalar(c, "SELECT COUNT(*) FROM TARVO_FIS.EMPRESA"), DbError);
  EXPECT_THROW(Exec(c, "BEGIN TARVO.SET_NLS_PARAMETERS; END;"), DbError);
  try {
    Exec(c, "SET ROLE TARVO_USER IDENTIFIED BY WRONG");
    ADD_FAILURE() << "wrong role password accepted";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("ORA-01979"), std::string::npos) << e.what();
  }
  EXPECT_THROW(Scalar(c, "SELECT COUNT(*) FROM TARVO_FIS.EMPRESA"), DbError);
  EnableRole(c);
  EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM TARVO_FIS.EMPRESA"), "3");
}

TEST_F(SuiteConnection, SessionCompanyAndPermission) {
  Connection c;
  Connect(c, suite_.user, suite_.password);
  EnableRole(c);
  EXPECT_EQ(Scalar(c, "SELECT TARVO.PKG_TARVO.GET_EMPRESA FROM DUAL"), "0");
  Query set(c);
  set.SetSQL({"BEGIN TARVO.PKG_TARVO.SET_EMPRESA(:empresa); END;"});
  set.ParamByName("EMPRESA").AsFloat(2);
  set.ExecSQL();
  EXPECT_EQ(Scalar(c, "SELECT TARVO.PKG_TARVO.GET_EMPRESA FROM DUAL"), "2");
  set.ParamByName("empresa").AsFloat(99);
  EXPECT_THROW(set.ExecSQL(), DbError);  // unknown company: the package refuses it
  EXPECT_EQ(Scalar(c, "SELECT TARVO.PKG_TARVO.GET_EMPRESA FROM DUAL"), "2");
  EXPECT_EQ(Scalar(c, "SELECT TARVO.PERMISSAO_EMPRESA(1) FROM DUAL"), "1");
  EXPECT_EQ(Scalar(c, "SELECT TARVO.PERMISSAO_EMPRESA(3) FROM DUAL"), "0");  // no right on 3
  EXPECT_EQ(Scalar(c, "SELECT USER FROM DUAL"), "TESTER");
}

TEST_F(SuiteConnection, FilterValuesArePrivateToEachSessionAndTyped) {
  Connection a, b;
  Connect(a, suite_.user, suite_.password);
  Connect(b, suite_.user, suite_.password);
  EnableRole(a);
  EnableRole(b);
  const double day = EncodeDateTime({2024, 3, 5});
  struct Insert {
    const char* column;
    Value value;
  } inserts[] = {
      {"NUMERO ) ", Value::Int32(7)},
      {"NUMERO ) ", Value::Double(2.5)},
      {"DATA )", Value::DateTime(day)},
      {"CARACTER ) ", Value::Text("Câmara 'A'")},
  };
  for (const Insert& ins : inserts) {
    Query q(a);
    q.SetSQL({"INSERT INTO TARVO.CLAUSULA_IN ( CHAVE , ", ins.column, "VALUES ( :CHAVE , :DADOS )"});
    q.ParamByName("CHAVE").AsInteger(3);
    q.ParamByName("DADOS").Set(ins.value);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 1);
  }
  Query read(a);
  read.SetSQL({"SELECT NUMERO, DATA, CARACTER FROM TARVO.CLAUSULA_IN WHERE CHAVE = :k ORDER BY ROWID"});
  EXPECT_THROW(read.Open(), DbError);  // ROWID is Oracle's, refused
  read.SetSQL({"SELECT NUMERO, DATA, CARACTER FROM TARVO.CLAUSULA_IN WHERE CHAVE = :k ORDER BY NUMERO, DATA"});
  read.ParamByName("k").AsInteger(3);
  read.Open();
  ASSERT_EQ(read.RecordCount(), 4);
  EXPECT_EQ(read.FieldByName("DATA").type(), db::FieldType::DateTime);
  EXPECT_EQ(read.FieldByName("CARACTER").type(), db::FieldType::String);
  EXPECT_EQ(read.FieldByName("NUMERO").type(), db::FieldType::Float);
  // NULLs sort first: the text row (no number, no date), the date row, then 2.5 and 7.
  EXPECT_EQ(read.FieldByName("CARACTER").AsString(), "Câmara 'A'");
  EXPECT_TRUE(read.FieldByName("NUMERO").IsNull());
  EXPECT_TRUE(read.FieldByName("DATA").IsNull());
  read.Next();
  EXPECT_DOUBLE_EQ(read.FieldByName("DATA").AsDateTime(), day);
  EXPECT_TRUE(read.FieldByName("CARACTER").IsNull());
  read.Next();
  EXPECT_DOUBLE_EQ(read.FieldByName("NUMERO").AsFloat(), 2.5);
  read.Next();
  EXPECT_EQ(read.FieldByName("NUMERO").AsInteger(), 7);

  EXPECT_EQ(Scalar(b, "SELECT COUNT(*) FROM TARVO.CLAUSULA_IN"), "0");  // the other session sees none
  Query del(a);
  del.SetSQL({"DELETE TARVO.CLAUSULA_IN WHERE CHAVE = :Chave"});
  del.ParamByName("Chave").AsInteger(3);
  del.ExecSQL();
  EXPECT_EQ(del.RowsAffected(), 4);
  del.ExecSQL();  // deleting a key with no rows is no error
  EXPECT_EQ(del.RowsAffected(), 0);
}

TEST_F(SuiteConnection, ParametersMustBeBoundAndNamesIgnoreCase) {
  Connection c;
  Connect(c, suite_.user, suite_.password);
  EnableRole(c);
  Query q(c);
  q.SetSQL({"SELECT :Valor AS V, :VALOR || 'x' AS W FROM DUAL"});
  EXPECT_THROW(q.Open(), DbError);
  q.ParamByName("valor").AsString("a");
  q.Open();
  EXPECT_EQ(q.FieldByName("V").AsString(), "a");
  EXPECT_EQ(q.FieldByName("W").AsString(), "ax");
}

TEST_F(SuiteConnection, OracleFunctions) {
  Connection c;
  Connect(c, suite_.user, suite_.password);
  EnableRole(c);
  struct Case {
    const char* expression;
    const char* result;
  } cases[] = {
      {"NVL(NULL, 'x')", "x"},
      {"NVL('', 'x')", "x"},
      {"DECODE(2, 1, 'um', 2, 'dois', 'outro')", "dois"},
      {"DECODE(NULL, NULL, 'nulo', 'outro')", "nulo"},
      {"DECODE(9, 1, 'um')", ""},
      {"LPAD('7', 3, '0')", "007"},
      {"LPAD('12345', 3)", "123"},
      {"RPAD('ã', 3, '-')", "ã--"},
      {"TRUNC(45356.75)", "45356"},
      {"TO_CHAR(TO_DATE('05/03/2024 18:30:00', 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM/YYYY HH24:MI')", "05/03/2024 18:30"},
      {"TO_CHAR(5, 'FM000')", "005"},
      {"TO_NUMBER('42')", "42"},
      {"'a' || NULL || 'b'", "ab"},
      {"NVL(NULL || NULL, 'nulo')", "nulo"},
      {"NVL('' , 'vazio')", "vazio"},
  };
  for (const Case& k : cases) EXPECT_EQ(Scalar(c, std::string("SELECT ") + k.expression + " FROM DUAL"), k.result) << k.expression;
  EXPECT_EQ(Scalar(c, "SELECT WM_CONCAT(RAZAO_SOCIAL) FROM (SELECT RAZAO_SOCIAL FROM TARVO_FIS.EMPRESA WHERE CODIGO_EMPRESA < 3 ORDER BY 1)"),
            "Frigorifico Serra Azul Ltda.,Frigorifico Vale do Rio Claro S.A.");
  double server = 0;
  {
    Query q(c);
    q.SetSQL({"SELECT SYSDATE \"Data\" FROM DUAL"});
    q.Open();
    server = q.FieldByName("Data").AsDateTime();
  }
  EXPECT_NEAR(server, NowLocal(), 5.0 / 86400);
  EXPECT_THROW(Scalar(c, "SELECT TO_NUMBER('x') FROM DUAL"), DbError);
}

}  // namespace
}  // namespace r08

namespace r08 {
namespace {

// The message of the DbError that `body` raises; a failure when it raises none.
template <class Body>
std::string ErrorOf(Body&& body) {
  try {
    body();
  } catch (const db::DbError& e) {
    return e.what();
  }
  ADD_FAILURE() << "no error";
  return {};
}

// Errors of the engine and of its file say, with an ORA code, what failed and in which file,
// and stay short whatever they echo.
TEST_F(SuiteConnection, FileErrorsNameTheFileWithAServerCode) {
  const std::string not_a_database = (suite_.folder / "notes.db").string();
  std::ofstream(not_a_database) << std::string(4096, 'x');
  Connection c;
  std::string message = ErrorOf([&] { Connect(c, suite_.user, suite_.password, not_a_database); });
  EXPECT_EQ(message.rfind("ORA-12154", 0), 0u) << message;
  EXPECT_NE(message.find(not_a_database), std::string::npos) << message;
  EXPECT_NE(message.find("not a database"), std::string::npos) << message;
  EXPECT_FALSE(c.Connected());

  // A SERVER NAME of 1 MB is echoed cut short.
  const std::string huge = (suite_.folder / std::string(1 << 20, 'n')).string();
  message = ErrorOf([&] { Connect(c, suite_.user, suite_.password, huge); });
  EXPECT_EQ(message.rfind("ORA-12154", 0), 0u) << message.substr(0, 200);
  EXPECT_LT(message.size(), 600u);
  EXPECT_NE(message.find(suite_.folder.string()), std::string::npos) << message;
  EXPECT_NE(message.find("nnn\xE2\x80\xA6"), std::string::npos) << message;
}

TEST_F(SuiteConnection, ALockedDatabaseIsNamedWithTheServersLockError) {
  Connection c;
  Connect(c, suite_.user, suite_.password);
  EnableRole(c);
  // Another program holds the file locked for longer than the engine waits (5 s).
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(suite_.path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const std::string message = ErrorOf([&] { Scalar(c, "SELECT COUNT(*) FROM TARVO_FIS.EMPRESA"); });
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(message.rfind("ORA-00054", 0), 0u) << message;
  EXPECT_NE(message.find(suite_.path), std::string::npos) << message;
  EXPECT_NE(message.find("locked"), std::string::npos) << message;
  EXPECT_EQ(Scalar(c, "SELECT COUNT(*) FROM TARVO_FIS.EMPRESA"), "3");  // usable once the lock is gone
}

TEST_F(SuiteConnection, StatementErrorsCarryTheServersCodes) {
  Connection c;
  Connect(c, suite_.user, suite_.password);
  struct Case {
    const char* sql;
    const char* code;
    const char* names;
  } cases[] = {
      {"SELECT 1 FROM TARVO_FIS.EMPRESA", "ORA-01031", "not authorized"},  // the role is not enabled yet
      {"SELECT 1 FROM NAO_EXISTE", "ORA-00942", "NAO_EXISTE"},
      {"SELECT NAO_EXISTE FROM DUAL", "ORA-00904", "NAO_EXISTE"},
      {"SELECT FROM WHERE", "ORA-00900", "syntax error"},
      {"BEGIN TARVO.SET_NLS_PARAMETERS; END;", "ORA-01031", "insufficient privileges"},  // the server's own
  };
  for (const Case& k : cases) {
    const std::string message = ErrorOf([&] { Exec(c, k.sql); });
    EXPECT_EQ(message.rfind(k.code, 0), 0u) << k.sql << ": " << message;
    EXPECT_NE(message.find(k.names), std::string::npos) << k.sql << ": " << message;
  }
  EnableRole(c);
  const std::string message = ErrorOf([&] {
    Exec(c, "INSERT INTO TARVO_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, QUANTIDADE) "
            "VALUES (1, 999, 1, 45000, 1)");
  });
  EXPECT_EQ(message.rfind("ORA-02291", 0), 0u) << message;
}

}  // namespace
}  // namespace r08
