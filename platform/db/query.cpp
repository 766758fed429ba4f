// Query: SQL lines, named parameters, Open/ExecSQL through the connection.
#include "platform/db/query.h"

#include "platform/base/text.h"
#include "platform/db/error.h"
#include "platform/db/sql_lexer.h"

namespace r08::db {

void Query::SetSQL(std::vector<std::string> lines) {
  // Closing first keeps rows already loaded from standing under SQL they did not come from.
  if (Active()) Close();
  sql_ = std::move(lines);
}

std::string Query::SQLText() const {
  std::string text;
  for (std::size_t i = 0; i < sql_.size(); ++i) {
    if (i) text += "\n";
    text += sql_[i];
  }
  return text;
}

std::vector<std::string> Query::ParamNames() const {
  std::vector<std::string> names;
  // Markers come from the joined text, and repeats are dropped by case-insensitive comparison with
  // the first spelling kept: ":A ... :a" yields just "A".
  for (std::string& name : MarkerNames(SQLText())) {
    bool seen = false;
    for (const std::string& n : names) seen = seen || SameName(n, name);
    if (!seen) names.push_back(std::move(name));
  }
  return names;
}

Param& Query::ParamByName(std::string_view name) {
  for (Param& p : params_) {
    if (SameName(p.name(), name)) return p;
  }
  params_.emplace_back(std::string(name));
  return params_.back();
}

std::vector<BoundParam> Query::Bind() const {
  std::vector<BoundParam> bound;
  for (const std::string& name : ParamNames()) {
    const Param* found = nullptr;
    for (const Param& p : params_) {
      // There is no break, so found ends on the last match. Params are only added by ParamByName
      // after a failed search, so there is at most one.
      if (SameName(p.name(), name)) found = &p;
    }
    // Only a Param never given a value (Empty) fails here. Clear() stores Null, which counts as
    // bound and is sent as NULL.
    if (!found || !found->bound()) throw DbError("Parameter '" + name + "' has no value");
    // One entry per distinct name, in order of first appearance, not one per marker occurrence.
    bound.push_back(BoundParam{name, found->value()});
  }
  return bound;
}

void Query::Open() {
  if (Active()) Close();
  // The connection gets the raw lines and the bound values. rows_affected is taken before Load
  // consumes the row set.
  RowSet rows = connection_->Execute(sql_, Bind());
  rows_affected_ = rows.rows_affected;
  Load(std::move(rows));
}

void Query::ExecSQL() {
  if (Active()) Close();
  RowSet rows = connection_->Execute(sql_, Bind());
  // Any rows the statement returns are dropped; only the affected count is kept.
  rows_affected_ = rows.rows_affected;
}

}  // namespace r08::db
