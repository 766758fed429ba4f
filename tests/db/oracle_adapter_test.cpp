// The Oracle-dialect adapter: what it rewrites, and what it refuses rather than guess.
#include <gtest/gtest.h>

#include "platform/db/error.h"
#include "platform/db/sqlite/oracle_adapter.h"

namespace r08::db::sqlite {
namespace {

OracleAdapter Adapter() {
  OracleAdapter a;
  for (const char* s : {"TARVO", "TARVO_FIS", "TARVO_PEC"}) a.AddSchema(s);
  a.AddRoutine("TARVO.SET_NLS_PARAMETERS", "TARVO__SET_NLS_PARAMETERS");
  a.AddRoutine("TARVO.PKG_TARVO.SET_EMPRESA", "TARVO__PKG_TARVO__SET_EMPRESA");
  a.AddRoutine("TARVO.PKG_TARVO.GET_EMPRESA", "TARVO__PKG_TARVO__GET_EMPRESA");
  a.AddRoutine("TARVO.PERMISSAO_EMPRESA", "TARVO__PERMISSAO_EMPRESA");
  return a;
}

TEST(OracleAdapter, RewritesTheConstructsTheModuleUses) {
  struct Case {
    const char* oracle;
    std::vector<std::string> sqlite;
  } cases[] = {
      {"SET ROLE TARVO_USER IDENTIFIED BY ABC123", {"SELECT ORA_SET_ROLE('TARVO_USER', 'ABC123')"}},
      // A quoted password is taken whole, case and all.
      {"SET ROLE TARVO_USER IDENTIFIED BY \"1ABC-d'e;f\"", {"SELECT ORA_SET_ROLE('TARVO_USER', '1ABC-d''e;f')"}},
      {"BEGIN TARVO.SET_NLS_PARAMETERS; END;", {"SELECT TARVO__SET_NLS_PARAMETERS()"}},
      {"BEGIN TARVO.PKG_TARVO.SET_EMPRESA(:empresa); END;", {"SELECT TARVO__PKG_TARVO__SET_EMPRESA(:empresa)"}},
      {"begin tarvo.set_nls_parameters; tarvo.pkg_tarvo.set_empresa(1); end;",
       {"SELECT TARVO__SET_NLS_PARAMETERS()", "SELECT TARVO__PKG_TARVO__SET_EMPRESA(1)"}},
      {"SELECT LOGOTIPO FROM TARVO_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = TARVO.PKG_TARVO.GET_EMPRESA",
       {"SELECT LOGOTIPO FROM \"TARVO_FIS.EMPRESA\"\n WHERE CODIGO_EMPRESA = TARVO__PKG_TARVO__GET_EMPRESA()"}},
      {"DELETE TARVO.CLAUSULA_IN WHERE CHAVE = :Chave", {"DELETE FROM \"TARVO.CLAUSULA_IN\" WHERE CHAVE = :Chave"}},
      {"DELETE FROM TARVO.CLAUSULA_IN", {"DELETE FROM \"TARVO.CLAUSULA_IN\""}},
      {"SELECT SYSDATE \"Data\" FROM DUAL", {"SELECT ORA_SYSDATE() \"Data\" FROM DUAL"}},
      {"SELECT USER, E.USER FROM DUAL E", {"SELECT ORA_USER(), E.USER FROM DUAL E"}},
      {"SELECT 1 FROM T WHERE TARVO.PERMISSAO_EMPRESA(T.CODIGO_EMPRESA) = 1",
       {"SELECT 1 FROM T WHERE TARVO__PERMISSAO_EMPRESA(T.CODIGO_EMPRESA) = 1"}},
      // Literals and comments are never touched.
      {"SELECT 'TARVO.X SYSDATE' /* TARVO.Y */ FROM DUAL", {"SELECT 'TARVO.X SYSDATE' /* TARVO.Y */ FROM DUAL"}},
      {"SELECT A FROM T MINUS SELECT A FROM U;", {"SELECT A FROM T EXCEPT SELECT A FROM U"}},
      // || keeps Oracle's NULL-as-empty: each operand is wrapped.
      {"SELECT C.NUMERO || ' - ' || C.DESCRICAO FROM T C",
       {"SELECT IFNULL(C.NUMERO, '') || IFNULL(' - ', '') || IFNULL(C.DESCRICAO, '') FROM T C"}},
      {"SELECT SUBSTR(A, 1, 2) || (B + 1) || TARVO.PKG_TARVO.GET_EMPRESA FROM T",
       {"SELECT IFNULL(SUBSTR(A, 1, 2), '') || IFNULL((B + 1), '') || IFNULL(TARVO__PKG_TARVO__GET_EMPRESA(), '') FROM T"}},
      {"SELECT 'a' || CASE WHEN X = 1 THEN CASE WHEN Y = 2 THEN 'b' END ELSE 'c' END || 'd' FROM T",
       {"SELECT IFNULL('a', '') || IFNULL(CASE WHEN X = 1 THEN CASE WHEN Y = 2 THEN 'b' END ELSE 'c' END, '') || IFNULL('d', '') FROM T"}},
      {"SELECT 'x' || TARVO.PERMISSAO_EMPRESA(1) FROM DUAL",
       {"SELECT IFNULL('x', '') || IFNULL(TARVO__PERMISSAO_EMPRESA(1), '') FROM DUAL"}},
      // ORDER BY keys get the server's null placement, unless they name their own.
      {"SELECT A FROM T ORDER BY A, B DESC, C ASC, D NULLS FIRST, E DESC NULLS LAST",
       {"SELECT A FROM T ORDER BY A NULLS LAST, B DESC NULLS FIRST, C ASC NULLS LAST, D NULLS FIRST, E DESC NULLS LAST"}},
      {"SELECT * FROM ( SELECT A FROM T ORDER BY NVL(A, 0) /* x */ ) X ORDER BY 1 DESC",
       {"SELECT * FROM ( SELECT A FROM T ORDER BY NVL(A, 0) NULLS LAST /* x */ ) X ORDER BY 1 DESC NULLS FIRST"}},
      {"SELECT ROW_NUMBER() OVER (PARTITION BY A ORDER BY B DESC) FROM T",
       {"SELECT ROW_NUMBER() OVER (PARTITION BY A ORDER BY B DESC NULLS FIRST) FROM T"}},
      {"SELECT 'ORDER BY A' FROM T -- ORDER BY B", {"SELECT 'ORDER BY A' FROM T -- ORDER BY B"}},
      // LISTAGG becomes the engine's aggregate with the order of each key.
      {"SELECT LISTAGG(TO_CHAR(N), ',') WITHIN GROUP (ORDER BY N) FROM T",
       {"SELECT ORA_LISTAGG(TO_CHAR(N), ',', N, 0) FROM T"}},
      {"SELECT listagg(ALL A) within group (order by B desc, NVL(C, 1) nulls first, D desc nulls last) FROM T",
       {"SELECT ORA_LISTAGG(A, NULL, B, 3, NVL(C, 1), 1, D, 2) FROM T"}},
      // IN lists of up to 1000 expressions, and any subquery, run.
      {"SELECT A FROM T WHERE A IN ( SELECT B FROM U ) AND C IN ( 1, 2 )",
       {"SELECT A FROM T WHERE A IN ( SELECT B FROM U ) AND C IN ( 1, 2 )"}},
  };
  OracleAdapter a = Adapter();
  for (const Case& c : cases) EXPECT_EQ(a.Rewrite(c.oracle), c.sqlite) << c.oracle;
}

// An IN list holds at most 1000 expressions on the server (ORA-01795).
TEST(OracleAdapter, InListsOfMoreThan1000ExpressionsAreRefused) {
  auto list = [](int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += (i > 1 ? ", " : "") + std::to_string(i);
    return s;
  };
  OracleAdapter a = Adapter();
  EXPECT_NO_THROW(a.Rewrite("SELECT A FROM T WHERE A IN ( " + list(1000) + " )"));
  EXPECT_NO_THROW(a.Rewrite("SELECT A FROM T WHERE A IN ( " + list(1000) + " ) OR A IN ( " + list(1000) + " )"));
  EXPECT_NO_THROW(a.Rewrite("SELECT A FROM T WHERE A IN ( NVL(B, 1), " + list(999) + " )"));
  for (const std::string& sql : {"SELECT A FROM T WHERE A IN ( " + list(1001) + " )",
                                 "SELECT A FROM T WHERE A NOT IN (" + list(1500) + ")",
                                 "SELECT A FROM T WHERE (A, B) IN ( (0, 0), " + list(1000) + " )"}) {
    try {
      a.Rewrite(sql);
      ADD_FAILURE() << "accepted " << sql.substr(0, 40);
    } catch (const DbError& e) {
      EXPECT_STREQ(e.what(), "ORA-01795: maximum number of expressions in a list is 1000");
    }
  }
}

// An operator of || with nothing after it (the first of these once ran past the end of the
// statement's tokens) is a missing expression, never a crash.
TEST(OracleAdapter, ConcatenationWithoutARightOperandIsAMissingExpression) {
  const char* cases[] = {
      "SELECT a || -", "SELECT a || +", "SELECT a || - ", "SELECT a ||", "SELECT a || -- a comment\n",
      "SELECT a || + /* x */", "|| a", "SELECT (a) || -;",
  };
  OracleAdapter a = Adapter();
  for (const char* sql : cases) {
    try {
      a.Rewrite(sql);
      ADD_FAILURE() << "accepted: " << sql;
    } catch (const DbError& e) {
      EXPECT_NE(std::string(e.what()).find("ORA-00936"), std::string::npos) << sql << ": " << e.what();
    }
  }
  // A signed operand is still an operand, a dotted name after the sign included.
  EXPECT_EQ(a.Rewrite("SELECT a || -1 FROM T"), std::vector<std::string>{"SELECT IFNULL(a, '') || IFNULL(-1, '') FROM T"});
  EXPECT_EQ(a.Rewrite("SELECT a || - T.B FROM T"),
            std::vector<std::string>{"SELECT IFNULL(a, '') || IFNULL(- T.B, '') FROM T"});
  // A sign followed by a dot once moved past the end too: rewritten (SQLite refuses it later)
  // or refused, never a crash.
  for (const char* sql : {"SELECT a || -.b", " \xD8|| -.\x9E"}) {
    try {
      a.Rewrite(sql);
    } catch (const DbError&) {
    }
  }
}

TEST(OracleAdapter, RefusesWhatItCannotRunTheSameWay) {
  struct Case {
    const char* oracle;
    const char* message_part;
  } cases[] = {
      {"SELECT * FROM A, B WHERE A.X = B.X(+)", "(+)"},
      {"SELECT LEVEL FROM DUAL CONNECT BY LEVEL < 3", "CONNECT"},
      {"SELECT * FROM T WHERE ROWNUM < 2", "ROWNUM"},
      {"DECLARE X NUMBER; BEGIN NULL; END;", "declarations"},
      {"BEGIN TARVO.PKG_TARVO.NAO_EXISTE(1); END;", "TARVO.PKG_TARVO.NAO_EXISTE"},
      {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", "IF"},
      {"SELECT TARVO.PKG_TARVO.NAO_EXISTE FROM DUAL", "TARVO.PKG_TARVO.NAO_EXISTE"},
      {"SET TRANSACTION READ ONLY", "SET"},
      {"MERGE INTO T USING U ON (1 = 1)", "MERGE"},
      // Gone from the supported servers, or not in them yet.
      {"SELECT WM_CONCAT(A) FROM T", "ORA-00904: \"WM_CONCAT\": invalid identifier"},
      {"SELECT LISTAGG(DISTINCT A, ',') WITHIN GROUP (ORDER BY A) FROM T", "DISTINCT"},
      {"SELECT LISTAGG(A, ',' ON OVERFLOW TRUNCATE) WITHIN GROUP (ORDER BY A) FROM T", "ON OVERFLOW"},
      {"SELECT LISTAGG(A, ',') FROM T", "ORA-02000"},
      {"SELECT LISTAGG(A, ',') WITHIN GROUP (ORDER BY A) OVER (PARTITION BY B) FROM T", "analytic"},
      {"SELECT LISTAGG(A, ',', 'x') WITHIN GROUP (ORDER BY A) FROM T", "ORA-00909"},
      // An unquoted password the server cannot read is its error, not an unsupported feature.
      {"SET ROLE TARVO_USER IDENTIFIED BY 1ABC", "ORA-00988"},
      {"SET ROLE TARVO_USER IDENTIFIED BY abc-def", "ORA-00988"},
      {"SET ROLE TARVO_USER IDENTIFIED BY", "ORA-00988"},
  };
  OracleAdapter a = Adapter();
  for (const Case& c : cases) {
    try {
      a.Rewrite(c.oracle);
      ADD_FAILURE() << "accepted: " << c.oracle;
    } catch (const DbError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace r08::db::sqlite
