// Shared database routines and the filter-value table.
#include "data/shared_routines.h"

#include <stdexcept>

#include "data/global_library.h"
#include "platform/db/error.h"

namespace r08::data {
namespace {

// Raises before any statement is built when the module's instance is missing.
db::Connection& MainConnection() {
  if (!Global_Library) throw std::runtime_error("The global data module does not exist");
  return Global_Library->DBXConnection;
}

// The column line of the insert statement for a value's type code; nullptr when refused.
const char* ColumnLineFor(db::VarType type) {
  // All numeric type codes share the NUMERO column, Date uses DATA, and both string kinds use
  // CARACTER.
  switch (type) {
    case db::VarType::Smallint:
    case db::VarType::Integer:
    case db::VarType::Single:
    case db::VarType::Double:
    case db::VarType::Currency:
    case db::VarType::Byte:
      return "NUMERO ) ";
    case db::VarType::Date:
      return "DATA )";
    case db::VarType::String:
    case db::VarType::UString:
      return "CARACTER ) ";
    // Any other type code is refused, both in the single insert and in the batch check.
    default:
      return nullptr;
  }
}

}  // namespace

double DataHoraServidor() {
  db::Query query(MainConnection());
  // The alias lets FieldByName find the column. The value is the server's clock, not the
  // machine's.
  query.SetSQL({"SELECT SYSDATE \"Data\"", "FROM DUAL"});
  query.Open();
  double value = query.FieldByName("Data").AsDateTime();
  query.Close();
  return value;
}

std::optional<Bitmap> CarregarLogotipoEmpresa() {
  // Every failure becomes "no logo", including a missing module, a connection error or an
  // undecodable image.
  try {
    db::Query query(MainConnection());
    // The company is whatever the session's last SET_EMPRESA call set.
    query.SetSQL({"SELECT LOGOTIPO FROM TARVO_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = TARVO.PKG_TARVO.GET_EMPRESA"});
    query.Open();
    // No row, or a null column, gives no logo.
    if (query.IsEmpty() || query.FieldByName("LOGOTIPO").IsNull()) return std::nullopt;
    return DecodeBmp(query.FieldByName("LOGOTIPO").value().Bytes());
  } catch (...) {
    return std::nullopt;
  }
}

void ApagarClausulaIn(std::int32_t chave) {
  db::Query query(MainConnection());
  query.SetSQL({"DELETE TARVO.CLAUSULA_IN WHERE CHAVE = :Chave"});
  query.ParamByName("Chave").AsInteger(chave);
  query.ExecSQL();
}

void InserirClausulaIn(std::int32_t chave, const db::Value& dados) {
  // The type is checked before a statement object exists, so a refused value runs nothing.
  const char* column = ColumnLineFor(dados.type());
  if (!column) throw std::runtime_error("Tipo de dado inválido!");
  db::Query query(MainConnection());
  query.SetSQL({"INSERT INTO TARVO.CLAUSULA_IN ( CHAVE , ", column, "VALUES ( :CHAVE , :DADOS )"});
  query.ParamByName("CHAVE").AsInteger(chave);
  query.ParamByName("DADOS").Set(dados);
  query.ExecSQL();
}

void InserirClausulaIn(std::int32_t chave, const std::vector<db::Value>& dados, std::vector<std::string>* errors) {
  for (const db::Value& v : dados) {
    // All values are checked first, so one refused type means no row is written for the key.
    if (!ColumnLineFor(v.type())) throw std::runtime_error("Tipo de dado inválido!");
  }
  // One empty slot per value. Only failed inserts fill theirs.
  if (errors) errors->assign(dados.size(), std::string());
  std::string first_error;
  // Runs of values that go to the same column, in order, so the rows keep the values' order.
  for (std::size_t from = 0; from < dados.size();) {
    const char* column = ColumnLineFor(dados[from].type());
    std::size_t to = from;
    std::vector<std::vector<db::BoundParam>> sets;
    for (; to < dados.size() && std::string(ColumnLineFor(dados[to].type())) == column; ++to) {
      sets.push_back({{"CHAVE", db::Value::Int32(chave)}, {"DADOS", dados[to]}});
    }
    std::vector<std::string> run_errors;
    MainConnection().ExecuteBatch({"INSERT INTO TARVO.CLAUSULA_IN ( CHAVE , ", column, "VALUES ( :CHAVE , :DADOS )"},
                                  sets, &run_errors);
    // run_errors is indexed within the run, so from shifts each entry to the value's index in
    // dados. The first non-empty text is kept for raising.
    for (std::size_t i = 0; i < run_errors.size(); ++i) {
      if (errors) (*errors)[from + i] = run_errors[i];
      if (first_error.empty()) first_error = run_errors[i];
    }
    from = to;
  }
  // Without errors the failure is raised only after every run was tried. Rows from successful
  // values stay written.
  if (!errors && !first_error.empty()) throw db::DbError(first_error);
}

std::string FilterTableProblem() {
  db::Query query(MainConnection());
  query.SetSQL({"SELECT TEMPORARY, DURATION FROM ALL_TABLES WHERE OWNER = 'TARVO' AND TABLE_NAME = 'CLAUSULA_IN'"});
  query.Open();
  static const std::string kEsquema =
      " O esquema deve criá-la como tabela temporária global com linhas por sessão (CREATE GLOBAL TEMPORARY TABLE "
      "TARVO.CLAUSULA_IN ... ON COMMIT PRESERVE ROWS, no dicionário TEMPORARY = 'Y' e DURATION = 'SYS$SESSION'). "
      "O relatório não foi executado.";
  if (query.IsEmpty()) {
    return "A tabela de filtros TARVO.CLAUSULA_IN não consta do dicionário (ALL_TABLES) para este usuário." + kEsquema;
  }
  // A null column is read as "", so a row with nulls reaches the last message.
  const std::string temporaria = query.FieldByName("TEMPORARY").IsNull() ? "" : query.FieldByName("TEMPORARY").AsString();
  const std::string duracao = query.FieldByName("DURATION").IsNull() ? "" : query.FieldByName("DURATION").AsString();
  // Only TEMPORARY = 'Y' with session duration is accepted.
  if (temporaria == "Y" && duracao == "SYS$SESSION") return "";
  // A 'N' table is reported as shared between users, whatever its DURATION says.
  if (temporaria == "N") {
    return "A tabela de filtros TARVO.CLAUSULA_IN é uma tabela comum (TEMPORARY = 'N'): usuários que executam o "
           "relatório ao mesmo tempo trocariam entre si as câmaras, lotes e habilitações escolhidos." +
           kEsquema;
  }
  if (duracao == "SYS$TRANSACTION") {
    return "A tabela de filtros TARVO.CLAUSULA_IN é temporária com linhas apagadas a cada COMMIT (DURATION = "
           "'SYS$TRANSACTION'): os filtros se perderiam antes de serem lidos." +
           kEsquema;
  }
  // Any other combination lands here, for example 'Y' with an empty DURATION.
  return "A tabela de filtros TARVO.CLAUSULA_IN não é privada da sessão (TEMPORARY = '" + temporaria +
         "', DURATION = '" + duracao + "')." + kEsquema;
}

// Each line is replaced on its own, so a marker split across two lines is not replaced.
void SubstituirMarcadorSQL(db::Query& query, const std::string& marcador, const std::string& substituto) {
  const std::size_t count = query.SQL().size();
  for (std::size_t i = 0; i < count; ++i) {
    query.SQL()[i] = SubstituirTexto(query.SQL()[i], marcador, substituto);
  }
}

// The empty search text is returned unchanged, because otherwise find would match at every
// position. Example: "aaa" with "aa" replaced by "b" matches at 0, continues from 2, finds nothing
// more, and returns "ba".
std::string SubstituirTexto(const std::string& texto, const std::string& procurado, const std::string& substituto) {
  if (procurado.empty()) return texto;
  std::string result;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = texto.find(procurado, from);
    if (at == std::string::npos) {
      result.append(texto, from, std::string::npos);
      return result;
    }
    result.append(texto, from, at - from);
    result += substituto;
    from = at + procurado.size();
  }
}

}  // namespace r08::data
