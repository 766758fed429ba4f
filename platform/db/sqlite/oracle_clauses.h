// Clauses that the embedded engine must run the way the server does: the null placement of
// ORDER BY, LISTAGG ... WITHIN GROUP, the length of IN lists, and WM_CONCAT, which the
// supported servers no longer have.
#pragma once

#include <cstddef>
#include <string>

namespace r08::db::sqlite {

// The aggregate that LISTAGG becomes: ORA_LISTAGG(value, separator, key1, order1, ...), where
// each order is kListaggAscending or kListaggDescending, plus kListaggNullsFirst when nulls
// come first.
constexpr const char* kListaggFunction = "ORA_LISTAGG";
constexpr int kListaggAscending = 0;
constexpr int kListaggDescending = 2;
constexpr int kListaggNullsFirst = 1;

// Oracle caps a text built by LISTAGG or || at 4000 bytes (ORA-01489).
constexpr std::size_t kMaxVarchar2Bytes = 4000;

// Refuses what the server refuses (WM_CONCAT, an IN list of more than 1000 expressions, forms
// of LISTAGG that the supported servers lack), turns LISTAGG into ORA_LISTAGG and gives every
// ORDER BY key Oracle's null placement: last when ascending, first when descending.
std::string RewriteOracleClauses(const std::string& sql);

}  // namespace r08::db::sqlite
