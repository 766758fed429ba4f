// Fuzz target: any statement text through the tokenizer, the Oracle-dialect adapter and the
// trace mask. Refusing a statement (DbError) is fine; a crash, a sanitizer report or any other
// exception is a fault.
#include <cstddef>
#include <cstdint>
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
  return 0;
}
