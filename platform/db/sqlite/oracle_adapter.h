// Rewrites the Oracle-dialect statements of the module into SQLite's dialect: schema-qualified
// names, package routines, SYSDATE, USER, PL/SQL call blocks, SET ROLE, DELETE without FROM,
// LISTAGG and the server's null placement in ORDER BY (oracle_clauses.h).
// Anything it does not know how to run the same way is refused with a clear error.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/sql_lexer.h"

namespace r08::db::sqlite {

class OracleAdapter {
 public:
  // Owners whose objects statements name as OWNER.OBJECT (tables become "OWNER.OBJECT").
  void AddSchema(const std::string& schema);
  // A stored routine, e.g. "TARVO.PKG_TARVO.GET_EMPRESA", served by an SQLite function.
  void AddRoutine(const std::string& oracle_name, const std::string& sqlite_function);
  bool HasRoutine(const std::string& oracle_name) const;

  // Returns the SQLite statements that do what the Oracle statement does, in order.
  std::vector<std::string> Rewrite(const std::string& oracle_sql) const;

  // Name of the SQLite function that SET ROLE becomes: ORA_SET_ROLE(role, password).
  static constexpr const char* kSetRoleFunction = "ORA_SET_ROLE";

 private:
  std::string RewriteExpression(const std::string& sql) const;
  std::string RewriteToken(const std::vector<Token>& tokens, std::size_t* i, const std::string& done) const;
  std::vector<std::string> RewriteBlock(const std::string& sql) const;

  std::set<std::string> schemas_;
  std::map<std::string, std::string> routines_;  // upper-case Oracle name -> function
};

}  // namespace r08::db::sqlite
