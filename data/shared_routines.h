// Routines every screen shares, each on Global_Library's DBXConnection with its own statement
// object: the server clock, the company logo, the filter-value table TARVO.CLAUSULA_IN, and
// marker substitution in statement text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/bitmap.h"
#include "platform/db/query.h"
#include "platform/db/value.h"

namespace r08::data {

// The database server's current date and time (days since 30 December 1899).
double DataHoraServidor();

// The session company's logo; nothing when there is none or it is no readable bitmap.
// Never raises.
std::optional<Bitmap> CarregarLogotipoEmpresa();

// Deletes the rows of a key of the filter-value table.
void ApagarClausulaIn(std::int32_t chave);

// Inserts one value under a key, in the column that the value's type code selects; raises
// "Tipo de dado inválido!" for other types before anything runs.
void InserirClausulaIn(std::int32_t chave, const db::Value& dados);

// Inserts the values under a key as InserirClausulaIn does, one request per run of values of
// the same column (on ODBC one array execute). Every value's type is checked before anything
// runs. With `errors`, a value whose insert failed gets its text there (empty: written) and
// the others are written; without, the first failure is raised after all were tried.
void InserirClausulaIn(std::int32_t chave, const std::vector<db::Value>& dados,
                       std::vector<std::string>* errors = nullptr);

// The kind of the filter-value table as the dictionary tells it (ALL_TABLES.TEMPORARY and
// DURATION of TARVO.CLAUSULA_IN): empty when it is a global temporary table whose rows last for
// the session, as the report needs; otherwise the message that refuses to run a report on it,
// naming the table, what it is and what the schema must make of it. Database errors propagate.
std::string FilterTableProblem();

// Replaces the marker in every line of the query's SQL text.
void SubstituirMarcadorSQL(db::Query& query, const std::string& marcador, const std::string& substituto);

// Replaces every occurrence, left to right, without rescanning replaced text; an empty search
// text finds nothing.
std::string SubstituirTexto(const std::string& texto, const std::string& procurado, const std::string& substituto);

}  // namespace r08::data
