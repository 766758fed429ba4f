// The ODBC backend: a session through the platform's ODBC driver manager (odbc32 on Windows,
// unixODBC elsewhere), statements sent unchanged except that :name markers become '?'.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/backend.h"
#include "platform/db/param_list.h"

namespace r08::db {

// Connection parameter: a file for the driver manager's trace of the session's ODBC calls
// (SQL_ATTR_TRACE), as the driver manager names it (under Wine, a path of the Linux side).
inline constexpr const char* kOdbcTraceFileParam = "ODBC TRACE FILE";

class OdbcBackend : public Backend {
 public:
  OdbcBackend();
  ~OdbcBackend() override;
  OdbcBackend(const OdbcBackend&) = delete;
  OdbcBackend& operator=(const OdbcBackend&) = delete;

  // Connects with the connection string from OdbcConnectionString(params), without prompting,
  // autocommit on. The password never appears in an error text. With kOdbcTraceFileParam the
  // driver manager writes every ODBC call of the session, with the types of each bound
  // parameter, to that file.
  void Open(const ParamList& params) override;
  void Close() override;
  bool IsOpen() const override;
  RowSet Execute(const std::string& sql, const std::vector<BoundParam>& params) override;
  // One execute with column-wise parameter arrays (SQL_ATTR_PARAMSET_SIZE), in a transaction
  // of its own. The sets are sent one by one instead when the driver takes no arrays, when a
  // marker's values are not all of one kind (numbers, dates, texts; NULL fits any) or are byte
  // strings, and after the array failed (rolled back): then each set has its own outcome.
  void ExecuteBatch(const std::string& sql, const std::vector<std::vector<BoundParam>>& sets,
                    std::vector<std::string>* errors) override;
  // Autocommit off and SET TRANSACTION READ ONLY sent to the server; EndReadOnly ends the
  // transaction with SQLEndTran and turns autocommit on again (also when the end fails).
  void BeginReadOnly() override;
  void EndReadOnly(bool commit) override;
  // How the last ExecuteBatch went to the server: true for one array execute.
  bool last_batch_was_array() const { return last_batch_was_array_; }

 private:
  struct Session;  // the environment and connection handles
  std::unique_ptr<Session> session_;
  bool last_batch_was_array_ = false;
};

// A connection-string attribute value as ODBC wants it: enclosed in braces, '}' doubled, when
// it holds ';', '{', '}' or leading/trailing blanks; otherwise unchanged.
std::string OdbcAttributeValue(std::string_view value);

// True when the connection string's DRIVER names Oracle's driver ("Oracle in OraClient19Home1",
// not Microsoft's driver for Oracle).
bool OdbcNamesOraclesDriver(std::string_view connection);
// True for the file of Oracle's driver as SQLGetInfo(SQL_DRIVER_NAME) names it (SQORA32.DLL,
// libsqora.so.19.1).
bool OdbcIsOraclesDriverFile(std::string_view driver_file);
// The connection string with ";BTD=T" added, unless it already sets BTD (to anything).
std::string OdbcWithBindTimestampAsDate(std::string connection);

// The connection string: the "ODBC CONNECTION" template (or, when that is empty,
// "DRIVER={%DRIVER%};DBQ=%DATABASE%;UID=%USER%;PWD=%PASSWORD%;BTD=T" with %DRIVER% from
// "ODBC DRIVER") with %DATABASE%, %USER% and %PASSWORD% replaced by the attribute values of
// "Database", "User_Name" and "Password". BTD=T makes the Oracle driver bind date-time
// parameters (SQL_TYPE_TIMESTAMP) as DATE, so "DATE column = :param" compares DATE with DATE;
// a hand-written template whose DRIVER names Oracle's driver and that does not set BTD gets
// ";BTD=T" added. (A DSN= template of Oracle's driver gets it when Open learns the driver.)
std::string OdbcConnectionString(const ParamList& params);

// A number as it is bound: decimal text (SQL_C_CHAR) of parameter type SQL_DECIMAL, which
// Oracle's driver sends as NUMBER (SQL_DOUBLE would arrive as BINARY_DOUBLE and make a NUMBER
// column be converted on every row, past its index). Whole values have no decimal part
// ("42"); fractions are the shortest text that reads back as the same binary value ("0.1").
// precision counts the digits (leading zeros of a fraction excepted), scale those after the
// point. A value that is not finite, which NUMBER cannot hold, raises DbError naming :name.
struct OdbcDecimal {
  std::string text;
  std::size_t precision = 1;
  std::size_t scale = 0;
};
OdbcDecimal OdbcDecimalOf(const Value& value, const std::string& name);

// The field type of a result column from what SQLDescribeCol reports: its SQL type code,
// column size (the precision of numeric types) and decimal digits (the scale).
FieldType OdbcFieldType(int sql_type, unsigned long long precision, int scale);

}  // namespace r08::db
