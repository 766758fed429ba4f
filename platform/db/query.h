// A statement object on a connection: SQL as lines, parameters bound by name (case-insensitive),
// Open fetches every row into the data set, ExecSQL runs a statement without rows.
#pragma once

#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/dataset.h"

namespace r08::db {

class Param {
 public:
  explicit Param(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  const Value& value() const { return value_; }
  void Set(Value v) { value_ = std::move(v); }
  void AsInteger(std::int32_t v) { value_ = Value::Int32(v); }
  void AsFloat(double v) { value_ = Value::Double(v); }
  void AsDateTime(double v) { value_ = Value::DateTime(v); }
  void AsString(std::string v) { value_ = Value::Text(std::move(v)); }
  void Clear() { value_ = Value::Null(); }
  bool bound() const { return !(value_.type() == VarType::Empty); }

 private:
  std::string name_;
  Value value_;
};

class Query : public DataSet {
 public:
  explicit Query(Connection& connection) : connection_(&connection) {}

  std::vector<std::string>& SQL() { return sql_; }
  const std::vector<std::string>& SQL() const { return sql_; }
  void SetSQL(std::vector<std::string> lines);
  std::string SQLText() const;  // lines joined with "\n"

  // Names of the :markers in the SQL, in order of first appearance, without duplicates.
  std::vector<std::string> ParamNames() const;
  Param& ParamByName(std::string_view name);  // created on first use
  void ClearParams() { params_.clear(); }

  void Open();     // runs the statement and loads its rows
  void ExecSQL();  // runs a statement that returns no rows
  long long RowsAffected() const { return rows_affected_; }
  Connection& connection() { return *connection_; }

 private:
  std::vector<BoundParam> Bind() const;

  Connection* connection_;
  std::vector<std::string> sql_;
  std::vector<Param> params_;
  long long rows_affected_ = 0;
};

}  // namespace r08::db
