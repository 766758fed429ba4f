// Fuzz target: any statement text through the tokenizer, the Oracle-dialect adapter and the
// trace mask, and the same text as a role password, which the trace must hide whole. Refusing a
// statement (DbError) is fine; a crash, a sanitizer report, any other exception or a password
// that shows in the trace is a fault.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/error.h"
#include "platform/db/sql_lexer.h"
#include "platform/db/sqlite/oracle_adapter.h"

namespace {

const r08::db::sqlite::OracleAdapter& Adapter() {
  static const r08::db::sqlite::OracleAdapter adapter = [] {
    r08::db::sqlite::OracleAdapter a;
    for (const char* schema : {"SYS", "TARVO", "TARVO_FIS", "TARVO_PEC", "TARVO_PCP", "TARVO_MAT"}) a.AddSchema(schema);
    a.AddRoutine("TARVO.SET_NLS_PARAMETERS", "TARVO__SET_NLS_PARAMETERS");
    a.AddRoutine("TARVO.PKG_TARVO.SET_EMPRESA", "TARVO__PKG_TARVO__SET_EMPRESA");
    a.AddRoutine("TARVO.PKG_TARVO.GET_EMPRESA", "TARVO__PKG_TARVO__GET_EMPRESA");
    a.AddRoutine("TARVO_PEC.PKG_LOTE_ABATE.NOME_PECUARISTA_LOTE", "TARVO_PEC__PKG_LOTE_ABATE__NOME_PECUARISTA_LOTE");
    return a;
  }();
  return adapter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  try {
    Adapter().Rewrite(sql);
  } catch (const r08::db::DbError&) {
  }
  try {
    std::vector<std::string> names;
    r08::db::MarkersToPositional(sql, &names);
  } catch (const r08::db::DbError&) {
  }
  static r08::db::Connection connection("fuzz");
  connection.MaskedTrace(sql, {});

  // The same text as a password on one line: the trace shows none of it, whatever it holds.
  if (sql.find_first_of("\r\n") == std::string::npos && sql.find_first_not_of(" \t\v\f") != std::string::npos) {
    const std::string prefix = "SET ROLE TARVO_USER IDENTIFIED BY ";
    const std::string trace = connection.MaskedTrace(prefix + sql, {});
    std::string shown = trace.substr(trace.find('\n') + 1);
    if (shown.rfind(prefix, 0) != 0) std::abort();
    shown = shown.substr(prefix.size());
    shown = shown.substr(std::min(shown.size(), shown.find_first_not_of(" \t\v\f")));
    if (shown != "********\n") std::abort();
  }
  return 0;
}
