// The embedded suite through the SQLite backend: login, role, session package, the private
// filter-value table, and typed parameters in and out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/sqlite/sqlite_backend.h"
#include "suite/suite_server.h"
#include "tests/support/temp_suite.h"

namespace r08 {
namespace {

using db::Connection;
using db::DbError;
using db::Query;
using db::Value;

// Each test gets its own TempSuite, whose path, folder, user, password and role password the
// helpers below use; connections built here talk to that suite's database through the suite
// backend.
class SuiteConnection : public ::testing::Test {
 protected:
  // The factory and the three parameters must be set before Open; an empty file means the suite's
  // own database, and a refused login surfaces as a DbError thrown from Open.
  void Connect(Connection& c, const std::string& user, const std::string& password, const std::string& file = {}) {
    c.SetBackendFactory([](const db::ParamList&) { return suite::MakeSuiteBackend(); });
    c.Params().Set("Database", file.empty() ? suite_.path : file);
    c.Params().Set("User_Name", user);
    c.Params().Set("Password", password);
    c.Open();
  }
  // A one-shot statement through a fresh Query; any DbError reaches the caller, which the error
  // tests rely on.
  void Exec(Connection& c, const std::string& sql) {
    Query q(c);
    q.SetSQL({sql});
    q.ExecSQL();
  }
  // Most reads and package calls on the schemas fail until this statement has run on the same
  // connection.
  void EnableRole(Connection& c) { Exec(c, "SET ROLE TARVO_USER IDENTIFIED BY " + suite_.role_password); }
  // Opens the query and returns its first field as text, so COUNT(*) comes back as "3" and a null
  // value comes back as whatever AsString gives for it.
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
  // A new Connection per case keeps a failed login from leaving state for the next; an unknown
  // user, a password of the wrong case and an empty one must all give the same single message.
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

// The parameters are set by hand so the database points at a file that does not exist; Open must
// throw and must not leave the file behind.
TEST_F(SuiteConnection, UnknownDatabaseIsRefusedWithoutCreatingIt) {
  Connection c;
  c.SetBackendFactory([](const db::ParamList&) { return suite::MakeSuiteBackend(); });
  c.Params().Set("Database", (suite_.folder / "nao-existe.db").string());
  c.Params().Set("User_Name", suite_.user);
  c.Params().Set("Password", suite_.password);
  EXPECT_THROW(c.Open(), DbError);
  EXPECT_FALSE(std::filesystem::exists(suite_.folder / "nao-existe.db"));
}

// The order matters: without the role both a read and a package call fail, a wrong role password
// gives ORA-01979 and leaves the role off, and only after the right password does the count read
// 3.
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

// The session company starts at 0; the bound value 2 sets it, and the refused value 99 leaves 2 in
// place, while EMPRESA and empresa name the same parameter.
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

// Two connections of the same user: rows written through a are checked to be invisible through b.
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
  // Each statement is given as three text parts, the middle one naming the column and closing its
  // parenthesis; all four rows share key 3.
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
  // NUMERO reads as Float even for the row written from an Int32, and each row has just one of the
  // three columns filled.
  ASSERT_EQ(read.RecordCount(), 4);
  EXPECT_EQ(read.FieldByName("DATA").type(), db::FieldType::DateTime);
  EXPECT_EQ(read.FieldByName("CARACTER").type(), db::FieldType::String);
  EXPECT_EQ(read.FieldByName("NUMERO").type(), db::FieldType::Float);
  // NULLs sort last, as on the server: 2.5 and 7, then the date row, then the text row (no
  // number, no date).
  EXPECT_DOUBLE_EQ(read.FieldByName("NUMERO").AsFloat(), 2.5);
  read.Next();
  EXPECT_EQ(read.FieldByName("NUMERO").AsInteger(), 7);
  read.Next();
  EXPECT_DOUBLE_EQ(read.FieldByName("DATA").AsDateTime(), day);
  EXPECT_TRUE(read.FieldByName("NUMERO").IsNull());
  EXPECT_TRUE(read.FieldByName("CARACTER").IsNull());
  read.Next();
  EXPECT_EQ(read.FieldByName("CARACTER").AsString(), "Câmara 'A'");
  EXPECT_TRUE(read.FieldByName("NUMERO").IsNull());
  EXPECT_TRUE(read.FieldByName("DATA").IsNull());

  EXPECT_EQ(Scalar(b, "SELECT COUNT(*) FROM TARVO.CLAUSULA_IN"), "0");  // the other session sees none
  Query del(a);
  del.SetSQL({"DELETE TARVO.CLAUSULA_IN WHERE CHAVE = :Chave"});
  del.ParamByName("Chave").AsInteger(3);
  del.ExecSQL();
  // The delete removes all four rows of key 3; running it again finds none and reports 0 without
  // throwing.
  EXPECT_EQ(del.RowsAffected(), 4);
  del.ExecSQL();  // deleting a key with no rows is no error
  EXPECT_EQ(del.RowsAffected(), 0);
}

// A batch gives each set what the same statement run alone gives it: its rows, its error (the
// others still written), and with no error list the first failure once every set was tried.
TEST_F(SuiteConnection, ABatchWritesAndFailsEachSetAsAloneDoes) {
  // CLAUSULA_IN rows are private to each session, so the two connections build their rows
  // independently and their contents can be compared at the end.
  Connection batch, alone;
  Connect(batch, suite_.user, suite_.password);
  Connect(alone, suite_.user, suite_.password);
  EnableRole(batch);
  EnableRole(alone);
  const std::vector<std::string> insert = {"INSERT INTO TARVO.CLAUSULA_IN ( CHAVE , ", "NUMERO ) ",
                                           "VALUES ( :CHAVE , :DADOS )"};
  // Six values for the NUMERO column: 4 and 2.5 are numbers, "12" converts, the empty text is
  // stored as NULL, and the two texts left over are the ones that leave no row, so four rows
  // result.
  const std::vector<Value> values = {Value::Int32(4), Value::Text("abc"), Value::Text("12"),
                                     Value::Text(""), Value::Double(2.5), Value::Text("1e999x")};
  std::vector<std::vector<db::BoundParam>> sets;
  for (const Value& v : values) sets.push_back({{"CHAVE", Value::Int32(9)}, {"DADOS", v}});
  std::vector<std::string> errors;
  // With an error list the batch does not throw; it fills one entry per set, empty where the set
  // succeeded.
  batch.ExecuteBatch(insert, sets, &errors);
  ASSERT_EQ(errors.size(), sets.size());
  for (std::size_t i = 0; i < sets.size(); ++i) {
    std::string error;
    // Each set runs alone as a one-set batch without an error list, so its failure arrives as a
    // thrown DbError whose text must equal the batch's entry.
    try {
      alone.ExecuteBatch(insert, {sets[i]});
    } catch (const DbError& e) {
      error = e.what();
    }
    EXPECT_EQ(errors[i], error) << "set " << i;
  }
  EXPECT_NE(errors[1], "");
  const std::string rows =
      "SELECT LISTAGG(NVL(TO_CHAR(NUMERO), '~'), ',') WITHIN GROUP (ORDER BY NUMERO) "
      "FROM TARVO.CLAUSULA_IN WHERE CHAVE = 9";
  EXPECT_EQ(Scalar(batch, rows), Scalar(alone, rows));
  // Ascending by NUMERO with NULL last and shown as "~": 2.5, 4, 12, then the empty text's row.
  EXPECT_EQ(Scalar(batch, rows), "2.5,4,12,~");

  // Without an error list the batch throws the first failing set's message only after trying every
  // set, so the four good sets are written again and key 9 now holds 8 rows.
  try {
    batch.ExecuteBatch(insert, sets);
    ADD_FAILURE() << "the batch did not fail";
  } catch (const DbError& e) {
    EXPECT_EQ(e.what(), errors[1]);
  }
  EXPECT_EQ(Scalar(batch, "SELECT COUNT(*) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 9"), "8");

  // A text longer than its column fails its set alone, with the error the statement gives alone.
  const std::vector<std::string> insert_text = {"INSERT INTO TARVO.CLAUSULA_IN ( CHAVE , ", "CARACTER ) ",
                                                "VALUES ( :CHAVE , :DADOS )"};
  std::vector<std::vector<db::BoundParam>> texts;
  // The middle text is 4001 bytes, one past the column's 4000, so only it fails while "a" and "b"
  // are stored.
  for (const std::string& t : {std::string("a"), std::string(4001, 'x'), std::string("b")}) {
    texts.push_back({{"CHAVE", Value::Int32(8)}, {"DADOS", Value::Text(t)}});
  }
  batch.ExecuteBatch(insert_text, texts, &errors);
  std::string alone_error;
  try {
    alone.ExecuteBatch(insert_text, {texts[1]});
  } catch (const DbError& e) {
    alone_error = e.what();
  }
  EXPECT_TRUE(Contains(alone_error, "ORA-12899")) << alone_error;
  // The error list is refilled by the second batch, holding three entries for its three sets.
  EXPECT_EQ(errors, (std::vector<std::string>{"", alone_error, ""}));
  EXPECT_EQ(Scalar(batch, "SELECT LISTAGG(CARACTER, ',') WITHIN GROUP (ORDER BY CARACTER) FROM TARVO.CLAUSULA_IN "
                          "WHERE CHAVE = 8"),
            "a,b");
}

// :Valor and :VALOR are one parameter: opening before it is bound throws, and binding "valor" once
// fills both columns.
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

// Functions behave as the server's: an empty text counts as NULL for NVL, LPAD with a shorter
// length truncates ("12345" to "123"), and RPAD pads by characters, so the two-byte 'ã' still gets
// two dashes.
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
  // Each expression is wrapped as a single-row select from DUAL and read as text.
  for (const Case& k : cases) EXPECT_EQ(Scalar(c, std::string("SELECT ") + k.expression + " FROM DUAL"), k.result) << k.expression;
  double server = 0;
  {
    Query q(c);
    q.SetSQL({"SELECT SYSDATE \"Data\" FROM DUAL"});
    q.Open();
    server = q.FieldByName("Data").AsDateTime();
  }
  // SYSDATE must come within five seconds of the local clock, the tolerance written as a fraction
  // of a day.
  EXPECT_NEAR(server, NowLocal(), 5.0 / 86400);
  // A text that is not a number makes TO_NUMBER throw rather than give NULL or zero.
  EXPECT_THROW(Scalar(c, "SELECT TO_NUMBER('x') FROM DUAL"), DbError);
}

// What the server does differently from SQLite, so that tests on the embedded engine meet the
// server's behaviour: where NULLs sort, LIKE and letter case, LISTAGG, column lengths.
class ServerBehaviour : public SuiteConnection {
 protected:
  // Every test of this fixture starts with c_ logged in and the role enabled.
  void SetUp() override {
    Connect(c_, suite_.user, suite_.password);
    EnableRole(c_);
  }
  // The first column of every row, joined with ',' (null as "~").
  std::string Column(const std::string& sql) {
    Query q(c_);
    q.SetSQL({sql});
    q.Open();
    std::string out;
    for (q.First(); !q.Eof(); q.Next()) {
      // "~" stands for NULL so that a null row differs from an empty text; rows 1, NULL, 2 give
      // "1,~,2".
      out += (out.empty() ? "" : ",") + (q.Fields(0).IsNull() ? std::string("~") : q.Fields(0).AsString());
    }
    return out;
  }
  // The message of the failure, or the text "no error", so tests can compare a single string
  // either way.
  std::string Error(const std::string& sql) {
    try {
      Column(sql);
    } catch (const DbError& e) {
      return e.what();
    }
    return "no error";
  }
  // The first column of every row as Column gives it, with the value of :w bound; or the error.
  std::string ColumnWith(const std::string& sql, const Value& w) {
    // The bind sits inside the try too, so any DbError on the way comes back as the returned text.
    try {
      Query q(c_);
      q.SetSQL({sql});
      q.ParamByName("w").Set(w);
      q.Open();
      std::string out;
      for (q.First(); !q.Eof(); q.Next()) {
        out += (out.empty() ? "" : ",") + (q.Fields(0).IsNull() ? std::string("~") : q.Fields(0).AsString());
      }
      return out;
    } catch (const DbError& e) {
      return e.what();
    }
  }
  // One insert per value under the given key; the column text carries the closing parenthesis, as
  // in "CARACTER ) ", and a failing value throws after earlier ones are written.
  void FillKey(int chave, const std::vector<Value>& values, const char* column) {
    for (const Value& v : values) {
      Query q(c_);
      q.SetSQL({"INSERT INTO TARVO.CLAUSULA_IN ( CHAVE , ", column, "VALUES ( :CHAVE , :DADOS )"});
      q.ParamByName("CHAVE").AsInteger(chave);
      q.ParamByName("DADOS").Set(v);
      q.ExecSQL();
    }
  }

  Connection c_;
};

// The rows hold X = 2, NULL, 1 with Y = b, n, a; for example ORDER BY NVL(X, 0) DESC, Y takes 2,
// 1, then the NULL counted as 0, giving "b,a,n", and ORDER BY 1 DESC, X sorts by Y alone, giving
// "n,b,a".
TEST_F(ServerBehaviour, NullsSortLastAscendingAndFirstDescending) {
  const std::string rows =
      "(SELECT 2 X, 'b' Y FROM DUAL UNION ALL SELECT NULL, 'n' FROM DUAL UNION ALL SELECT 1, 'a' FROM DUAL)";
  struct Case {
    std::string sql;
    const char* result;
  } cases[] = {
      {"SELECT X FROM " + rows + " ORDER BY X", "1,2,~"},
      {"SELECT X FROM " + rows + " ORDER BY X ASC", "1,2,~"},
      {"SELECT X FROM " + rows + " ORDER BY X DESC", "~,2,1"},
      {"SELECT X FROM " + rows + " ORDER BY X NULLS FIRST", "~,1,2"},
      {"SELECT X FROM " + rows + " ORDER BY X DESC NULLS LAST", "2,1,~"},
      {"SELECT Y FROM " + rows + " ORDER BY NVL(X, 0) DESC, Y", "b,a,n"},
      {"SELECT Y FROM " + rows + " ORDER BY 1 DESC, X", "n,b,a"},
      // Every ORDER BY of the statement: subquery, window and compound.
      {"SELECT Y FROM (SELECT X, Y FROM " + rows + " ORDER BY X) Z", "a,b,n"},
      {"SELECT ROW_NUMBER() OVER (ORDER BY X) FROM " + rows + " ORDER BY Y", "1,2,3"},
      {"SELECT X FROM " + rows + " UNION ALL SELECT 0 FROM DUAL ORDER BY 1", "0,1,2,~"},
      {"SELECT X FROM " + rows + " UNION ALL SELECT 0 FROM DUAL ORDER BY 1 DESC", "~,2,1,0"},
  };
  for (const Case& k : cases) EXPECT_EQ(Column(k.sql), k.result) << k.sql;
}

// The CASE gives 1 when LIKE holds, 0 when its negation holds and NULL ("~") when neither does, so
// unknown results show separately from false ones.
TEST_F(ServerBehaviour, LikeCountsLetterCaseAndCharacters) {
  struct Case {
    const char* text;
    const char* like;
    const char* result;
  } cases[] = {
      {"'Câmara'", "LIKE 'C%'", "1"},
      {"'Câmara'", "LIKE 'c%'", "0"},
      {"'Câmara'", "LIKE 'CÂMARA'", "0"},
      {"'Câmara'", "NOT LIKE 'câmara'", "1"},
      {"'Câmara'", "LIKE 'C_mara'", "1"},  // '_' is one character, not one byte
      {"'Câmara'", "LIKE '%mar_'", "1"},
      {"'Câmara'", "LIKE '%MAR%'", "0"},
      {"'a%b'", "LIKE 'a\\%b' ESCAPE '\\'", "1"},
      {"'axb'", "LIKE 'a\\%b' ESCAPE '\\'", "0"},
      {"'a_b'", "LIKE 'a!_b' ESCAPE '!'", "1"},
      {"'aaab'", "LIKE '%%a_b'", "1"},
      {"''", "LIKE '%'", "~"},  // the empty text is NULL
      {"NULL", "LIKE '%'", "~"},
  };
  for (const Case& k : cases) {
    const std::string expression = std::string(k.text) + " " + k.like;
    EXPECT_EQ(Column("SELECT CASE WHEN " + expression + " THEN 1 WHEN NOT (" + expression + ") THEN 0 END FROM DUAL"),
              k.result)
        << expression;
  }
  // LIKE counts letter case on table data too: '%ltda.' finds nothing while '%Ltda.' finds
  // companies 2 and 3.
  EXPECT_EQ(Column("SELECT RAZAO_SOCIAL FROM TARVO_FIS.EMPRESA WHERE RAZAO_SOCIAL LIKE '%ltda.' ORDER BY 1"), "");
  EXPECT_EQ(Column("SELECT CODIGO_EMPRESA FROM TARVO_FIS.EMPRESA WHERE RAZAO_SOCIAL LIKE '%Ltda.' ORDER BY 1"), "2,3");
  // An escape of more than one character fails with ORA-01425; an escape followed by something
  // other than % or _ fails with ORA-01424; only the first nine characters are compared.
  EXPECT_EQ(Error("SELECT 1 FROM DUAL WHERE 'a' LIKE 'a' ESCAPE 'ab'").substr(0, 9), "ORA-01425");
  EXPECT_EQ(Error("SELECT 1 FROM DUAL WHERE 'ab' LIKE 'a!b' ESCAPE '!'").substr(0, 9), "ORA-01424");
}

// The server has no empty text: bound or written, '' is NULL, so no comparison with it is true.
TEST_F(ServerBehaviour, AnEmptyTextIsNull) {
  // The total count, kept as text, is the expected result for cases where every company passes.
  const std::string companies = "SELECT COUNT(*) FROM TARVO_FIS.EMPRESA WHERE RAZAO_SOCIAL ";
  const std::string all = Column("SELECT COUNT(*) FROM TARVO_FIS.EMPRESA");
  ASSERT_NE(all, "0");
  const std::string literal = " FROM DUAL WHERE :w IS NULL";  // the literal cases bind a NULL
  struct Case {
    std::string sql;
    Value w;
    std::string result;
  } cases[] = {
      {companies + "> :w", Value::Text(""), "0"},
      {companies + ">= :w", Value::Text(""), "0"},
      {companies + "<> :w", Value::Text(""), "0"},
      {companies + "= :w", Value::Text(""), "0"},
      {companies + "LIKE :w", Value::Text(""), "0"},
      {companies + "> :w", Value::AnsiText(""), "0"},
      {companies + ">= :w", Value::Text(" "), all},  // a blank is a text
      {companies + "IS NOT NULL AND :w IS NULL", Value::Text(""), all},
      {"SELECT NVL(:w, 'x') FROM DUAL", Value::Text(""), "x"},
      {"SELECT LENGTH(:w) FROM DUAL", Value::Text(""), "~"},
      {"SELECT CASE WHEN :w = :w THEN 1 ELSE 0 END FROM DUAL", Value::Text(""), "0"},
      {companies + "> '' AND :w IS NULL", Value::Null(), "0"},
      {companies + "<> '' AND :w IS NULL", Value::Null(), "0"},
      {"SELECT CASE WHEN '' = '' THEN 1 ELSE 0 END" + literal, Value::Null(), "0"},
      {"SELECT NVL('', 'x')" + literal, Value::Null(), "x"},
      {"SELECT LENGTH('')" + literal, Value::Null(), "~"},
      {"SELECT 'it''s' || '' || 'ok'" + literal, Value::Null(), "it'sok"},  // '' inside a literal stays
      {"SELECT ''''" + literal, Value::Null(), "'"},
      // REPLACE with an empty (NULL) replacement removes, with an empty search gives the text back.
      {"SELECT REPLACE('1,2,3', ',', '')" + literal, Value::Null(), "123"},
      {"SELECT REPLACE('1,2,3', ',')" + literal, Value::Null(), "123"},
      {"SELECT REPLACE('1,2', :w, 'x') FROM DUAL", Value::Text(""), "1,2"},
      {"SELECT REPLACE(',,', ',', '')" + literal, Value::Null(), "~"},
      {"SELECT REPLACE('abab', 'b', 'cd')" + literal, Value::Null(), "acdacd"},
  };
  // With an empty text bound, every comparison with it counts 0 rows and even :w = :w is not true;
  // REPLACE(',,', ',', '') leaves nothing, which reads as NULL.
  for (const Case& k : cases) EXPECT_EQ(ColumnWith(k.sql, k.w), k.result) << k.sql;
  // Stored, it is NULL too.
  FillKey(5, {Value::Text("")}, "CARACTER ) ");
  EXPECT_EQ(Column("SELECT COUNT(*) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 5 AND CARACTER IS NULL"), "1");
}

// A number compared with a text that is not a number raises ORA-01722 on the server, which
// converts the text; SQLite would merely find no row (or every row, for < and <>).
TEST_F(ServerBehaviour, ANumberComparedWithTextThatIsNoNumberFails) {
  // The wrapped form compares through an alias of an ordered subquery, as the look-ups do, and
  // must convert in the same way.
  const std::string destinations = "SELECT COUNT(*) FROM TARVO_PEC.DESTINO_ABATE DA WHERE ";
  // As the look-ups wrap their statement.
  const std::string wrapped =
      "SELECT COUNT(*) FROM (SELECT DA.ID_DESTINO_ABATE \"Código\", DA.SIGLA FROM TARVO_PEC.DESTINO_ABATE DA "
      "ORDER BY DA.PRIORIDADE) T WHERE \"Código\" ";
  const std::string invalid = "ORA-01722: invalid number";
  struct Case {
    std::string sql;
    Value w;
    std::string result;
  } cases[] = {
      {destinations + "DA.ID_DESTINO_ABATE = :w", Value::Text("ab"), invalid},
      {destinations + "DA.ID_DESTINO_ABATE < :w", Value::Text("ab"), invalid},
      {destinations + "DA.ID_DESTINO_ABATE <> :w", Value::Text("1x"), invalid},
      {destinations + "DA.ID_DESTINO_ABATE IN (:w, 2)", Value::Text("ab"), invalid},
      {wrapped + "= :w", Value::Text("ab"), invalid},
      {wrapped + ">= :w", Value::Text("Idêntico"), invalid},
      {destinations + "DA.ID_DESTINO_ABATE = 'ab' AND :w IS NULL", Value::Null(), invalid},
      // Texts that are numbers are converted, as on the server.
      {destinations + "DA.ID_DESTINO_ABATE = :w", Value::Text("3"), "1"},
      {destinations + "DA.ID_DESTINO_ABATE = :w", Value::Text(" 3 "), "1"},
      {wrapped + "= :w", Value::Text("3.0"), "1"},
      {wrapped + "< :w", Value::Text("2e0"), "1"},
      {destinations + "DA.ID_DESTINO_ABATE = '3' AND :w IS NULL", Value::Null(), "1"},
      // Text compared with text converts nothing: no error.
      {destinations + "DA.SIGLA = :w", Value::Text("ab"), "0"},
      {destinations + "UPPER(DA.ID_DESTINO_ABATE) = :w", Value::Text("AB"), "0"},
  };
  // Numeric texts such as " 3 ", "3.0" and "2e0" convert and match; comparing text with text,
  // including UPPER applied to the number, converts nothing and just counts 0.
  for (const Case& k : cases) EXPECT_EQ(ColumnWith(k.sql, k.w), k.result) << k.sql;

  // Written into a number column, the same; nothing is written.
  try {
    // The same conversion on insert fails with code 1722, and the count that follows shows no row
    // was written.
    Query q(c_);
    q.SetSQL({"INSERT INTO TARVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (6, :w)"});
    q.ParamByName("w").Set(Value::Text("ab"));
    q.ExecSQL();
    ADD_FAILURE() << "inserted 'ab' as a number";
  } catch (const DbError& e) {
    EXPECT_EQ(std::string(e.what()), invalid);
    EXPECT_EQ(e.native_code(), 1722);
  }
  EXPECT_EQ(Column("SELECT COUNT(*) FROM TARVO.CLAUSULA_IN"), "0");
}

// Case mapping covers accented, Polish, Greek and Cyrillic letters; ß, ×, ÷ and digits stay as
// they are, and a number given to UPPER comes back as its text.
TEST_F(ServerBehaviour, UpperAndLowerChangeAccentedLetters) {
  struct Case {
    const char* expression;
    const char* result;
  } cases[] = {
      {"UPPER('ação')", "AÇÃO"},
      {"UPPER('maturação à vácuo, pé, ônibus, über, niño')", "MATURAÇÃO À VÁCUO, PÉ, ÔNIBUS, ÜBER, NIÑO"},
      {"LOWER('MATURAÇÃO À VÁCUO, PÉ, ÔNIBUS, ÜBER, NIÑO')", "maturação à vácuo, pé, ônibus, über, niño"},
      {"UPPER('ÿ ß × ÷ 1a')", "Ÿ ß × ÷ 1A"},
      {"LOWER('Ÿ ŁÓDŹ ΣΩ ЖЁ')", "ÿ łódź σω жё"},
      {"UPPER('łódź σω жё')", "ŁÓDŹ ΣΩ ЖЁ"},
      {"UPPER(12)", "12"},
      {"NVL(UPPER(''), 'nulo')", "nulo"},
      {"NVL(LOWER(NULL), 'nulo')", "nulo"},
  };
  for (const Case& k : cases) EXPECT_EQ(Column(std::string("SELECT ") + k.expression + " FROM DUAL"), k.result) << k.expression;
  // The upper-cased city matches an accented upper-case literal, finding company 3 only.
  EXPECT_EQ(Column("SELECT CODIGO_EMPRESA FROM TARVO_FIS.EMPRESA WHERE UPPER(CIDADE) = 'GOIÂNIA'"), "3");
}

// Key 8 holds the numbers 30, 4, 2.5 and 30 and one text row whose NUMERO is NULL, so a LISTAGG
// over NUMERO skips that row while one over NVL(CARACTER, NUMERO) includes its text.
TEST_F(ServerBehaviour, ListaggOrdersSkipsNullsAndFailsPast4000Bytes) {
  FillKey(8, {Value::Int32(30), Value::Int32(4), Value::Double(2.5), Value::Int32(30)}, "NUMERO ) ");
  FillKey(8, {Value::Text("sem número")}, "CARACTER ) ");
  struct Case {
    const char* sql;
    const char* result;
  } cases[] = {
      {"SELECT LISTAGG(NUMERO, ',') WITHIN GROUP (ORDER BY NUMERO) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 8",
       "2.5,4,30,30"},
      {"SELECT LISTAGG(TO_CHAR(NUMERO), '; ') WITHIN GROUP (ORDER BY NUMERO DESC) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 8",
       "30; 30; 4; 2.5"},
      // The key's NULL sorts last ascending and first descending; the value's NULL is left out.
      {"SELECT LISTAGG(NVL(CARACTER, NUMERO), '|') WITHIN GROUP (ORDER BY NUMERO) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 8",
       "2.5|4|30|30|sem número"},
      {"SELECT LISTAGG(NVL(CARACTER, NUMERO), '|') WITHIN GROUP (ORDER BY NUMERO DESC) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 8",
       "sem número|30|30|4|2.5"},
      {"SELECT LISTAGG(NVL(CARACTER, NUMERO), '|') WITHIN GROUP (ORDER BY NUMERO NULLS FIRST) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 8",
       "sem número|2.5|4|30|30"},
      {"SELECT LISTAGG(CARACTER, ',') WITHIN GROUP (ORDER BY NUMERO) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 8",
       "sem número"},
      {"SELECT LISTAGG(SIGLA) WITHIN GROUP (ORDER BY TIPO_DESTINO DESC, PRIORIDADE) FROM TARVO_PEC.DESTINO_ABATE",
       "UECHNEUACHLLSTRUSMI"},
      {"SELECT NVL(LISTAGG(CARACTER, ',') WITHIN GROUP (ORDER BY CARACTER), 'nenhum') FROM TARVO.CLAUSULA_IN WHERE CHAVE = 9",
       "nenhum"},
      {"SELECT CODIGO_EMPRESA || ':' || LISTAGG(ID_LINHA_PRODUCAO, '+') WITHIN GROUP (ORDER BY ID_LINHA_PRODUCAO DESC)"
       " FROM TARVO_PCP.LINHA_PRODUCAO GROUP BY CODIGO_EMPRESA ORDER BY CODIGO_EMPRESA",
       "1:12+11+10,2:21+20,3:30"},
  };
  // LISTAGG without a delimiter joins with nothing between values, and key 9 has no rows in this
  // session, so NVL supplies 'nenhum'.
  for (const Case& k : cases) EXPECT_EQ(Column(k.sql), k.result) << k.sql;

  // 4000 bytes fit; one more fails as on the server.
  FillKey(10, {Value::Text(std::string(1999, 'x')), Value::Text(std::string(2000, 'y'))}, "CARACTER ) ");
  EXPECT_EQ(Column("SELECT LENGTH(LISTAGG(CARACTER, ',') WITHIN GROUP (ORDER BY CARACTER)) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 10"),
            "4000");
  EXPECT_EQ(Error("SELECT LISTAGG(CARACTER, ', ') WITHIN GROUP (ORDER BY CARACTER) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 10"),
            "ORA-01489: result of string concatenation is too long");
  EXPECT_EQ(Error("SELECT WM_CONCAT(CARACTER) FROM TARVO.CLAUSULA_IN"), "ORA-00904: \"WM_CONCAT\": invalid identifier");
}

TEST_F(ServerBehaviour, TextsLongerThanTheirColumnAreRefusedNamingIt) {
  // Each call that succeeds adds a row under key 11; a refused one returns the error text instead.
  auto insert = [&](const std::string& text) {
    try {
      FillKey(11, {Value::Text(text)}, "CARACTER ) ");
    } catch (const DbError& e) {
      return std::string(e.what());
    }
    return std::string("stored");
  };
  std::string a_tilde;
  for (int i = 0; i < 2000; ++i) a_tilde += "ã";
  EXPECT_EQ(insert(std::string(4000, 'x')), "stored");
  EXPECT_EQ(insert(a_tilde), "stored");  // 2000 characters, 4000 bytes
  EXPECT_EQ(insert(std::string(6000, 'x')),
            "ORA-12899: value too large for column \"TARVO\".\"CLAUSULA_IN\".\"CARACTER\" (actual: 6000, maximum: 4000)");
  // 2001 two-byte characters make 4002 bytes, and the limit and actual size are given in bytes;
  // the two refused texts leave only the two stored rows.
  EXPECT_EQ(insert(a_tilde + "ã"),
            "ORA-12899: value too large for column \"TARVO\".\"CLAUSULA_IN\".\"CARACTER\" (actual: 4002, maximum: 4000)");
  EXPECT_EQ(Column("SELECT COUNT(*) FROM TARVO.CLAUSULA_IN WHERE CHAVE = 11"), "2");

  // Updates too, on every table of the schema; the row keeps its value.
  EXPECT_EQ(Error("UPDATE TARVO_MAT.CAMARA SET DESCRICAO = DESCRICAO || ' - ' || RPAD('x', 50, 'x') WHERE ID_CAMARA = 1"),
            "ORA-12899: value too large for column \"TARVO_MAT\".\"CAMARA\".\"DESCRICAO\" (actual: 68, maximum: 60)");
  EXPECT_EQ(Error("UPDATE TARVO_PCP.LINHA_PRODUCAO SET TIPO_PROCESSO = 'Ç' WHERE ID_LINHA_PRODUCAO = 10"),
            "ORA-12899: value too large for column \"TARVO_PCP\".\"LINHA_PRODUCAO\".\"TIPO_PROCESSO\" (actual: 2, maximum: 1)");
  EXPECT_EQ(Column("SELECT DESCRICAO FROM TARVO_MAT.CAMARA WHERE ID_CAMARA = 1"), "Câmara Fria 01");
  Query ok(c_);
  ok.SetSQL({"UPDATE TARVO_MAT.CAMARA SET DESCRICAO = RPAD('Câmara', 60, '.') WHERE ID_CAMARA = 1"});
  EXPECT_THROW(ok.ExecSQL(), DbError);  // 60 characters, 61 bytes
  // 59 characters with one two-byte letter make exactly 60 bytes, so this update fits and changes
  // one row.
  ok.SetSQL({"UPDATE TARVO_MAT.CAMARA SET DESCRICAO = RPAD('Câmara', 59, '.') WHERE ID_CAMARA = 1"});
  ok.ExecSQL();
  EXPECT_EQ(ok.RowsAffected(), 1);
}

// A table's first write may come inside a transaction that is then rolled back, wholly or to a
// savepoint: its texts stay checked after that, by new statements and by ones already prepared.
TEST_F(ServerBehaviour, TextsStayCheckedAfterTheFirstWriteIsRolledBack) {
  // The raw transaction commands go straight to the SQLite backend, past the connection; the cast
  // must succeed for the test to mean anything.
  auto* backend = dynamic_cast<db::sqlite::SqliteBackend*>(c_.backend());
  ASSERT_NE(backend, nullptr);
  const std::string too_long =
      "ORA-12899: value too large for column \"TARVO_MAT\".\"CAMARA\".\"DESCRICAO\" (actual: 61, maximum: 60)";
  const std::string update = "UPDATE TARVO_MAT.CAMARA SET DESCRICAO = RPAD('x', 61, 'x') WHERE ID_CAMARA = 1";
  struct Case {
    const char* name;
    const char* begin;
    const char* end;
  } cases[] = {
      {"rollback", "BEGIN", "ROLLBACK"},
      {"savepoint", "BEGIN; SAVEPOINT first", "ROLLBACK TO first; COMMIT"},
      {"commit", "BEGIN", "COMMIT"},
  };
  // In each case the update must fail inside the transaction and again after it ends, and a second
  // update of another length checks a statement first prepared after the rollback.
  for (const Case& k : cases) {
    backend->ExecRaw(k.begin);
    EXPECT_EQ(Error(update), too_long) << k.name;
    backend->ExecRaw(k.end);
    EXPECT_EQ(Error(update), too_long) << k.name;
    EXPECT_EQ(Error("UPDATE TARVO_MAT.CAMARA SET DESCRICAO = RPAD('y', 70, 'y') WHERE ID_CAMARA = 1"),
              "ORA-12899: value too large for column \"TARVO_MAT\".\"CAMARA\".\"DESCRICAO\" (actual: 70, maximum: 60)")
        << k.name;
  }
  // Every attempt in all three cases failed, so the description is the one the suite started with.
  EXPECT_EQ(Column("SELECT DESCRICAO FROM TARVO_MAT.CAMARA WHERE ID_CAMARA = 1"), "Câmara Fria 01");
}

// A write tried first inside a read-only snapshot fails there; the same statement run after it
// is checked.
TEST_F(ServerBehaviour, AWriteTriedInAReadOnlySnapshotIsCheckedAfterIt) {
  // Inside the read-only snapshot the update fails for being read-only rather than for its length;
  // after the snapshot ends the same statement gets the length check.
  auto* backend = dynamic_cast<db::sqlite::SqliteBackend*>(c_.backend());
  ASSERT_NE(backend, nullptr);
  const std::string update = "UPDATE TARVO_MAT.CAMARA SET DESCRICAO = RPAD('x', 61, 'x') WHERE ID_CAMARA = 1";
  backend->BeginReadOnly();
  EXPECT_NE(Error(update).find("readonly"), std::string::npos) << Error(update);
  backend->EndReadOnly(false);
  EXPECT_EQ(Error(update),
            "ORA-12899: value too large for column \"TARVO_MAT\".\"CAMARA\".\"DESCRICAO\" (actual: 61, maximum: 60)");
  EXPECT_EQ(Column("SELECT DESCRICAO FROM TARVO_MAT.CAMARA WHERE ID_CAMARA = 1"), "Câmara Fria 01");
}

// DeclaredTextLength returns whether the declaration is a bounded text type, giving its limit and
// whether it counts characters: a CHAR unit or an N type counts characters, a plain length or BYTE
// counts bytes, and a missing length, a non-text type or an unknown unit gives false.
TEST(DeclaredTextLength, ReadsTheLengthAndItsUnit) {
  struct Case {
    const char* declared;
    bool text;
    int maximum;
    bool in_characters;
  } cases[] = {
      {"VARCHAR2(4000)", true, 4000, false},  {"varchar2 ( 30 )", true, 30, false},
      {"VARCHAR2(10 CHAR)", true, 10, true},  {"VARCHAR2(10 BYTE)", true, 10, false},
      {"CHAR(1)", true, 1, false},            {"NVARCHAR2(20)", true, 20, true},
      {"NCHAR(2)", true, 2, true},            {"VARCHAR(8)", true, 8, false},
      {"NUMBER(8)", false, 0, false},         {"VARCHAR2", false, 0, false},
      {"CLOB", false, 0, false},              {"VARCHAR2(10 WORDS)", false, 0, false},
      {"DATE", false, 0, false},              {"", false, 0, false},
  };
  for (const Case& k : cases) {
    int maximum = 0;
    bool in_characters = false;
    EXPECT_EQ(db::sqlite::DeclaredTextLength(k.declared, &maximum, &in_characters), k.text) << k.declared;
    // The limit and unit are only checked where the declaration is a bounded text.
    if (!k.text) continue;
    EXPECT_EQ(maximum, k.maximum) << k.declared;
    EXPECT_EQ(in_characters, k.in_characters) << k.declared;
  }
}

}  // namespace
}  // namespace r08

namespace r08 {
namespace {

// The message of the DbError that `body` raises; a failure when it raises none.
template <class Body>
std::string ErrorOf(Body&& body) {
  // Runs the body and returns the message of any DbError it throws; other exception types pass
  // through.
  try {
    body();
  } catch (const db::DbError& e) {
    return e.what();
  }
  // With no error the test is marked failed and an empty text returned, so the callers' prefix
  // checks fail as well.
  ADD_FAILURE() << "no error";
  return {};
}

// Errors of the engine and of its file say, with an ORA code, what failed and in which file,
// and stay short whatever they echo.
TEST_F(SuiteConnection, FileErrorsNameTheFileWithAServerCode) {
  // A file of 4096 'x' bytes is no database; the connection must refuse it with an ORA-12154
  // message naming the path and the engine's reason, and stay unconnected.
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

// Without the role a table read and the package call both give ORA-01031; other failures give the
// server's codes for a missing table, an unknown identifier and a syntax error, each naming what
// failed.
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
  // With the role enabled, a lot whose ID_ORDEM_COMPRA_GADO of 999 has no parent row is refused
  // with the parent-key error.
  const std::string message = ErrorOf([&] {
    Exec(c, "INSERT INTO TARVO_PEC.LOTE_ABATE (ID_LOTE_ABATE, ID_ORDEM_COMPRA_GADO, SEQUENCIA, DATA, QUANTIDADE) "
            "VALUES (1, 999, 1, 45000, 1)");
  });
  EXPECT_EQ(message.rfind("ORA-02291", 0), 0u) << message;
}

}  // namespace
}  // namespace r08
