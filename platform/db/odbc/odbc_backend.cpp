// The ODBC backend through the wide ODBC API, so texts travel as UTF-16 whatever the driver's
// code page: handle owners, connection string, positional binding and typed fetching.
#ifdef _WIN32
#include <windows.h>  // sql.h needs the Windows types
#endif
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/db/error.h"
#include "platform/db/odbc/odbc_backend.h"
#include "platform/db/sql_lexer.h"

namespace r08::db {

namespace {

// SQLWCHAR units are copied one for one into and out of char16_t strings in ToWide and FromWide,
// which is only correct when the two types have the same width.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the wide ODBC API must be UTF-16");

// A null-terminated UTF-16 text in the driver manager's character type.
using WideText = std::vector<SQLWCHAR>;

// The returned vector holds every UTF-16 unit plus one trailing 0, so `size() - 1` is the text's
// length in units and `data()` can be passed with SQL_NTS.
WideText ToWide(std::string_view utf8) {
  const std::u16string u = Utf8ToUtf16(utf8);
  WideText w(u.begin(), u.end());
  w.push_back(0);
  return w;
}

// Takes an explicit length instead of relying on a terminator, because the buffers read back from
// the driver (diagnostics, column names, driver name) are only filled as far as the reported
// length.
std::string FromWide(const SQLWCHAR* text, std::size_t length) {
  std::u16string u(length, u'\0');
  for (std::size_t i = 0; i < length; ++i) u[i] = static_cast<char16_t>(text[i]);
  return Utf16ToUtf8(u);
}

// Searching resumes after the inserted replacement, so a replacement that contains `what` is not
// matched again; an empty `what` would match at every position and is ignored.
void ReplaceAll(std::string& text, std::string_view what, std::string_view by) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
    text.replace(at, what.size(), by);
}

// Every diagnostic record of a handle: "[SQLSTATE] message" lines, and the first native code.
struct Diagnostics {
  // One "[SQLSTATE] message" per diagnostic record, joined with newlines in record order.
  std::string text;
  // The native code of the first record only; later records add text but never change it.
  int native_code = 0;
};

// Reads records 1, 2, 3 and so on until SQLGetDiagRecW stops succeeding (past the last record it
// returns SQL_NO_DATA); a null handle yields empty text and code 0.
Diagnostics ReadDiagnostics(SQLSMALLINT handle_type, SQLHANDLE handle) {
  Diagnostics d;
  if (handle == SQL_NULL_HANDLE) return d;
  for (SQLSMALLINT record = 1;; ++record) {
    // Five SQLSTATE characters plus the terminator.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLWCHAR> message(1024);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRecW(handle_type, handle, record, state, &native, message.data(),
                                  static_cast<SQLSMALLINT>(message.size()), &length);
    // The reported length counts characters without the terminator; when it reaches the buffer
    // size the message was cut, so the buffer is regrown to length + 1 and the same record is read
    // again.
    if (SQL_SUCCEEDED(rc) && length >= static_cast<SQLSMALLINT>(message.size())) {
      message.assign(static_cast<std::size_t>(length) + 1, 0);
      rc = SQLGetDiagRecW(handle_type, handle, record, state, &native, message.data(),
                          static_cast<SQLSMALLINT>(message.size()), &length);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    // Clamps the reported length to what the buffer holds, leaving the terminator slot out, so a
    // negative or oversized length never reads past the data.
    const std::size_t chars = std::min<std::size_t>(std::max<SQLSMALLINT>(length, 0), message.size() - 1);
    if (record > 1)
      d.text += "\n";
    else
      d.native_code = static_cast<int>(native);
    d.text += "[" + FromWide(state, 5) + "] " + FromWide(message.data(), chars);
  }
  return d;
}

// Raises the handle's diagnostics as a DbError; `secret` (the password) is masked out.
[[noreturn]] void Fail(SQLSMALLINT handle_type, SQLHANDLE handle, const char* call, SQLRETURN rc,
                       const std::string& secret = {}) {
  // A handle whose call failed without leaving any record still produces a message naming the call
  // and its return code.
  Diagnostics d = ReadDiagnostics(handle_type, handle);
  if (d.text.empty()) d.text = std::string(call) + " failed with return code " + std::to_string(rc);
  // Masks each occurrence of the secret before the text can reach a log or the user; with an empty
  // secret ReplaceAll does nothing.
  ReplaceAll(d.text, secret, "***");
  // A driver may echo what it was given (a huge server name): the message stays bounded.
  throw DbError(Abbreviated(d.text, 2000), d.native_code);
}

// SQL_SUCCESS_WITH_INFO also counts as success here; only other return codes raise.
void Check(SQLRETURN rc, SQLSMALLINT handle_type, SQLHANDLE handle, const char* call) {
  if (!SQL_SUCCEEDED(rc)) Fail(handle_type, handle, call, rc);
}

// Owns one ODBC handle; frees it on destruction.
class Handle {
 public:
  // The handle is allocated under `parent`, whose own type is needed only to read its diagnostics
  // when allocation fails.
  Handle(SQLSMALLINT type, SQLHANDLE parent, SQLSMALLINT parent_type) : type_(type) {
    const SQLRETURN rc = SQLAllocHandle(type, parent, &handle_);
    if (!SQL_SUCCEEDED(rc)) {
      // On failure the new handle does not exist, so the diagnostics come from the parent and
      // nothing is freed later.
      handle_ = SQL_NULL_HANDLE;
      Fail(parent_type, parent, "SQLAllocHandle", rc);
    }
  }
  // The type given at construction is kept because SQLFreeHandle needs it.
  ~Handle() {
    if (handle_ != SQL_NULL_HANDLE) SQLFreeHandle(type_, handle_);
  }
  // Copying would free the same ODBC handle twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  SQLHANDLE get() const { return handle_; }

 private:
  SQLSMALLINT type_;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// ---- Parameters ----

// The storage of one bound parameter; it must stay put until the statement ran.
struct ParamBuffer {
  // The number's decimal text is bound as character data with an explicit length, with no
  // terminator needed.
  std::string number;  // decimal text
  SQL_TIMESTAMP_STRUCT timestamp = {};
  WideText wide;
  std::string bytes;
  // Gives the driver a valid address for NULL values and empty byte strings, where there is no
  // data of their own to point at.
  char null_placeholder = 0;
  // The length or SQL_NULL_DATA that the driver reads at execute time, so it lives in the buffer
  // with the data it describes.
  SQLLEN indicator = 0;
};

// Whole milliseconds become the nanoseconds the ODBC struct expects, e.g. 250 ms becomes fraction
// 250,000,000.
SQL_TIMESTAMP_STRUCT ToTimestamp(double days) {
  const CivilTime t = DecodeDateTime(days);
  SQL_TIMESTAMP_STRUCT ts = {};
  ts.year = static_cast<SQLSMALLINT>(t.year);
  ts.month = static_cast<SQLUSMALLINT>(t.month);
  ts.day = static_cast<SQLUSMALLINT>(t.day);
  ts.hour = static_cast<SQLUSMALLINT>(t.hour);
  ts.minute = static_cast<SQLUSMALLINT>(t.minute);
  ts.second = static_cast<SQLUSMALLINT>(t.second);
  ts.fraction = static_cast<SQLUINTEGER>(t.millisecond) * 1000000u;  // nanoseconds
  return ts;
}

double FromTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
  CivilTime t;
  t.year = ts.year;
  t.month = ts.month;
  t.day = ts.day;
  t.hour = ts.hour;
  t.minute = ts.minute;
  t.second = ts.second;
  // Rounds nanoseconds to the nearest millisecond but caps at 999 so a carry never produces 1000:
  // fraction 999,600,000 gives (999,600,000 + 500,000) / 1,000,000 = 1000, stored as 999.
  t.millisecond = std::min<int>(999, static_cast<int>((ts.fraction + 500000u) / 1000000u));
  return EncodeDateTime(t);
}

// How a value is bound: the one table of value types to ODBC types, for single values and for
// parameter arrays.
enum class BindKind { Null, Number, Date, Text, Bytes, None };

// Booleans and currency count as numbers and go out as decimal text; Empty is sent like Null; any
// type not listed is refused with None.
BindKind BindKindOf(const Value& value) {
  switch (value.type()) {
    case VarType::Empty:
    case VarType::Null:
      return BindKind::Null;
    case VarType::Smallint:
    case VarType::Integer:
    case VarType::ShortInt:
    case VarType::Byte:
    case VarType::Word:
    case VarType::Boolean:
    case VarType::LongWord:
    case VarType::Int64:
    case VarType::UInt64:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
      return BindKind::Number;
    case VarType::Date:
      return BindKind::Date;
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
      return BindKind::Text;
    case VarType::ByteArray:
      return BindKind::Bytes;
    default:
      return BindKind::None;
  }
}

// Oracle's driver binds SQL_DOUBLE as BINARY_DOUBLE, which makes "NUMBER column = :p" convert
// the column on every row; decimal text as SQL_DECIMAL arrives as NUMBER.
constexpr SQLSMALLINT kNumberCType = SQL_C_CHAR, kNumberSqlType = SQL_DECIMAL;
// Date-times go out as ODBC timestamps with three fractional digits, i.e. milliseconds.
constexpr SQLSMALLINT kDateCType = SQL_C_TYPE_TIMESTAMP, kDateSqlType = SQL_TYPE_TIMESTAMP;
constexpr SQLULEN kDateColumnSize = 23;  // yyyy-mm-dd hh:mm:ss.fff
constexpr SQLSMALLINT kDateDigits = 3;
// Texts are bound as UTF-16 so characters outside the driver's code page survive.
constexpr SQLSMALLINT kTextCType = SQL_C_WCHAR, kTextSqlType = SQL_WVARCHAR;

// Fills `b` with the value's converted form and binds it as input parameter `number` (1-based);
// `b` must not move until the statement has run, because the driver keeps the addresses of its
// data and indicator.
void BindParameter(SQLHSTMT stmt, SQLUSMALLINT number, const std::string& name, const Value& value, ParamBuffer& b) {
  SQLSMALLINT c_type = SQL_C_CHAR, sql_type = SQL_VARCHAR, digits = 0;
  SQLULEN column_size = 0;
  SQLPOINTER data = nullptr;
  SQLLEN buffer_length = 0;

  switch (BindKindOf(value)) {
    case BindKind::Number: {
      // Precision and scale come from the text itself, e.g. "-12.5" binds as DECIMAL(3,1).
      const OdbcDecimal decimal = OdbcDecimalOf(value, name);
      b.number = decimal.text;
      c_type = kNumberCType;
      sql_type = kNumberSqlType;
      column_size = decimal.precision;
      digits = static_cast<SQLSMALLINT>(decimal.scale);
      data = b.number.data();
      buffer_length = static_cast<SQLLEN>(b.number.size());
      // The indicator gives the byte length of the text, since it has no terminator.
      b.indicator = buffer_length;
      break;
    }
    case BindKind::Date:
      b.timestamp = ToTimestamp(value.AsDateTime());
      c_type = kDateCType;
      sql_type = kDateSqlType;
      column_size = kDateColumnSize;
      digits = kDateDigits;
      // No length is set for the timestamp: the C type is fixed-size.
      data = &b.timestamp;
      break;
    case BindKind::Text: {
      b.wide = ToWide(value.Bytes());
      // The number of UTF-16 units without the terminator that ToWide appended.
      const std::size_t chars = b.wide.size() - 1;
      c_type = kTextCType;
      sql_type = kTextSqlType;
      // Kept at least 1 so an empty text still declares a positive column size.
      column_size = std::max<std::size_t>(chars, 1);
      data = b.wide.data();
      // The buffer length counts the terminator while the indicator does not: "héllo" is 5 units,
      // giving a 12-byte buffer and indicator 10.
      buffer_length = static_cast<SQLLEN>(b.wide.size() * sizeof(SQLWCHAR));
      b.indicator = static_cast<SQLLEN>(chars * sizeof(SQLWCHAR));
      break;
    }
    case BindKind::Bytes:
      b.bytes = value.Bytes();
      c_type = SQL_C_BINARY;
      sql_type = SQL_LONGVARBINARY;
      column_size = std::max<std::size_t>(b.bytes.size(), 1);
      // An empty byte string has no data of its own, so it points at the placeholder and sends
      // length 0, which is an empty value rather than NULL.
      data = b.bytes.empty() ? static_cast<SQLPOINTER>(&b.null_placeholder) : b.bytes.data();
      buffer_length = static_cast<SQLLEN>(b.bytes.size());
      b.indicator = buffer_length;
      break;
    case BindKind::Null:
      // The default VARCHAR type with size 1 is declared; SQL_NULL_DATA in the indicator makes the
      // driver ignore the data.
      column_size = 1;
      data = &b.null_placeholder;
      b.indicator = SQL_NULL_DATA;
      break;
    case BindKind::None:
      // Nothing is bound and the statement never runs when a value has a type outside the table.
      throw DbError("Parameter :" + name + " has a type ODBC cannot bind: " + VarTypeName(value.type()));
  }

  // The statement handle keeps `data` and `&b.indicator` until execution, which is why `b` must
  // stay where it is.
  const SQLRETURN rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, c_type, sql_type, column_size, digits, data,
                                        buffer_length, &b.indicator);
  Check(rc, SQL_HANDLE_STMT, stmt, "SQLBindParameter");
}

// ---- Parameter arrays ----

// The values of one marker over all sets, laid out column-wise for one array execute.
struct ParamColumn {
  // Stays Null while every value is null; it then takes the kind of the first non-null value, and
  // any other non-null kind rejects the array.
  BindKind kind = BindKind::Null;  // Bytes and None are sent one set at a time
  std::vector<SQL_TIMESTAMP_STRUCT> timestamp;
  // The text of row i starts at unit i * width; shorter rows are padded with zeros.
  std::vector<SQLWCHAR> text;  // rows of `width` units each, NUL-terminated
  std::vector<char> number;    // decimal texts, rows of `width` bytes each, NUL-terminated
  // Width includes the terminator, e.g. for "ab" and "xyz" it is 4 units.
  std::size_t width = 1;
  // Precision is built from the largest count of whole digits plus the largest scale, so every row
  // fits the one declared DECIMAL.
  std::size_t precision = 1, scale = 0;  // of the widest number
  std::vector<SQLLEN> indicator;
};

// Fills the column from the values (one per set); false when they do not fit one array.
bool FillColumn(const std::string& name, const std::vector<const Value*>& values, ParamColumn& c) {
  using Kind = BindKind;
  // UTF-16 texts and decimal forms are computed once here and copied into the flat arrays once the
  // width is known.
  std::vector<WideText> texts;
  std::vector<OdbcDecimal> numbers;
  for (const Value* v : values) {
    const Kind kind = BindKindOf(*v);
    // Byte strings and unbindable values make the whole batch run without a parameter array.
    if (kind == Kind::None || kind == Kind::Bytes) return false;
    if (kind == Kind::Null) continue;
    if (c.kind != Kind::Null && c.kind != kind) return false;
    c.kind = kind;
  }
  // Each set gets an indicator, starting at 0 and later set to the row's length or SQL_NULL_DATA.
  const std::size_t n = values.size();
  c.indicator.assign(n, 0);
  switch (c.kind) {
    case Kind::Number: {
      numbers.resize(n);
      std::size_t whole = 0;  // digits before the point
      for (std::size_t i = 0; i < n; ++i) {
        if (BindKindOf(*values[i]) == Kind::Null) continue;
        numbers[i] = OdbcDecimalOf(*values[i], name);
        // The +1 keeps room for a terminator, e.g. "12.5" needs width 5.
        c.width = std::max(c.width, numbers[i].text.size() + 1);
        // Worked example: "12.5" (precision 3, scale 1) and "1234" (4, 0) give width 5, whole
        // digits 4, scale 1, hence DECIMAL(5,1).
        whole = std::max(whole, numbers[i].precision - numbers[i].scale);
        c.scale = std::max(c.scale, numbers[i].scale);
      }
      // With only zeros, whole digits and scale are both 0 and precision is kept at 1.
      c.precision = std::max<std::size_t>(whole + c.scale, 1);
      c.number.assign(n * c.width, '\0');
      break;
    }
    case Kind::Date:
      c.timestamp.assign(n, SQL_TIMESTAMP_STRUCT{});
      break;
    case Kind::Text:
    // A column of nulls only is bound as texts, so the Null kind shares this branch; all its rows
    // stay empty and each indicator is set to SQL_NULL_DATA below.
    case Kind::Null:
      texts.resize(n);
      for (std::size_t i = 0; i < n; ++i) {
        if (BindKindOf(*values[i]) == Kind::Null) continue;
        texts[i] = ToWide(values[i]->Bytes());
        // ToWide's size already counts the terminator, so it is the width a row needs as is.
        c.width = std::max(c.width, texts[i].size());
      }
      // Zero-filled, so each row's text keeps a terminator after it in the padding.
      c.text.assign(n * c.width, SQLWCHAR{0});
      break;
    case Kind::Bytes:
    case Kind::None:
      return false;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const Value& v = *values[i];
    if (BindKindOf(v) == Kind::Null) {
      // A null row's data is never read, so the zeros left in its slot do not matter.
      c.indicator[i] = SQL_NULL_DATA;
      continue;
    }
    switch (c.kind) {
      case Kind::Number:
        std::copy(numbers[i].text.begin(), numbers[i].text.end(),
                  c.number.begin() + static_cast<std::ptrdiff_t>(i * c.width));
        // The length of this row's own text, not the padded width, so the padding is never sent.
        c.indicator[i] = static_cast<SQLLEN>(numbers[i].text.size());
        break;
      case Kind::Date:
        c.timestamp[i] = ToTimestamp(v.AsDateTime());
        break;
      default:
        std::copy(texts[i].begin(), texts[i].end(), c.text.begin() + static_cast<std::ptrdiff_t>(i * c.width));
        // Bytes without the terminator, as in BindParameter.
        c.indicator[i] = static_cast<SQLLEN>((texts[i].size() - 1) * sizeof(SQLWCHAR));
    }
  }
  return true;
}

// Binds a column-wise parameter array: the element length is the step from one row's data to the
// next, and the indicator array holds one entry per set.
void BindColumn(SQLHSTMT stmt, SQLUSMALLINT number, ParamColumn& c) {
  using Kind = BindKind;
  SQLSMALLINT c_type = kTextCType, sql_type = kTextSqlType, digits = 0;
  // Texts are the default; the declared size is the widest text, i.e. the width minus its
  // terminator.
  SQLULEN column_size = std::max<std::size_t>(c.width - 1, 1);
  SQLPOINTER data = c.text.data();
  SQLLEN element = static_cast<SQLLEN>(c.width * sizeof(SQLWCHAR));
  switch (c.kind) {
    case Kind::Number:
      c_type = kNumberCType, sql_type = kNumberSqlType, column_size = c.precision;
      digits = static_cast<SQLSMALLINT>(c.scale);
      data = c.number.data(), element = static_cast<SQLLEN>(c.width);
      break;
    case Kind::Date:
      c_type = kDateCType, sql_type = kDateSqlType, column_size = kDateColumnSize, digits = kDateDigits;
      // Timestamps are fixed-size, so the element length is 0 and each row sits one struct further
      // on.
      data = c.timestamp.data(), element = 0;
      break;
    default:
      break;
  }
  Check(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, c_type, sql_type, column_size, digits, data, element,
                         c.indicator.data()),
        SQL_HANDLE_STMT, stmt, "SQLBindParameter");
}

}  // namespace

// ---- Numbers ----

OdbcDecimal OdbcDecimalOf(const Value& value, const std::string& name) {
  // The buffer fits the longest fixed-notation double with its sign, point and fraction digits, so
  // to_chars cannot run out of room.
  char buffer[400];  // the longest double in fixed notation has 309 digits before the point
  char* end = buffer;
  switch (value.type()) {
    case VarType::UInt64:
      // UInt64 values are read through AsInt64 and reinterpreted, so values above the signed range
      // print as the unsigned number.
      end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(value.AsInt64())).ptr;
      break;
    case VarType::Boolean:
      *end++ = value.AsBoolean() ? '1' : '0';
      break;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: {
      const double v = value.AsFloat();
      // Infinity and NaN have no decimal text and are refused before any conversion.
      if (!std::isfinite(v)) {
        throw DbError("Parameter :" + name + " holds " + value.AsString() + ", which an Oracle NUMBER cannot hold");
      }
      // The shortest text that reads back as the same binary value (a Single as the float it
      // is), so 0.1 goes as "0.1" and 42.0 as "42".
      end = value.type() == VarType::Single
                ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v), std::chars_format::fixed).ptr
                : std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
      break;
    }
    default:
      // Any other numeric type goes through AsInt64 as a whole number.
      if (!value.IsNumber()) throw DbError("Parameter :" + name + " is not a number");
      end = std::to_chars(buffer, buffer + sizeof buffer, value.AsInt64()).ptr;
      break;
  }
  OdbcDecimal d;
  d.text.assign(buffer, end);
  // A negative zero double prints as "-0" and would otherwise count a sign as part of the number.
  if (d.text == "-0") d.text = "0";
  const std::size_t digits_start = d.text[0] == '-' ? 1 : 0;
  const std::size_t point = d.text.find('.');
  std::size_t whole = (point == std::string::npos ? d.text.size() : point) - digits_start;
  // A leading lone zero is not a significant digit, so "0.25" gives whole 0, scale 2, precision 2.
  if (whole == 1 && d.text[digits_start] == '0') whole = 0;  // "0.25": no digit before the point
  d.scale = point == std::string::npos ? 0 : d.text.size() - point - 1;
  // The precision is at least 1, so "0" gives DECIMAL(1,0).
  d.precision = std::max<std::size_t>(whole + d.scale, 1);
  return d;
}

// ---- Result columns ----

FieldType OdbcFieldType(int sql_type, unsigned long long precision, int scale) {
  switch (sql_type) {
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_INTEGER:
    case SQL_BIT:
      return FieldType::Integer;
    case SQL_BIGINT:
      return FieldType::Largeint;
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      // Decimals with a fraction, an unknown precision (0) or more than 18 digits are fetched as
      // doubles.
      if (scale != 0 || precision == 0 || precision > 18) return FieldType::Float;
      // Up to 9 digits always fit a 32-bit integer (999,999,999), and up to 18 a 64-bit one.
      return precision <= 9 ? FieldType::Integer : FieldType::Largeint;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return FieldType::Float;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:  // ODBC 2 codes, from older drivers
    case SQL_TIMESTAMP:
      return FieldType::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return FieldType::Blob;
    // Anything else is fetched as text; FetchValue's default branch reads it as UTF-16.
    default:  // char and wide char types, and anything else the driver can render as text
      return FieldType::String;
  }
}

namespace {

// Builds one field per result column, in column order; a column that cannot be described raises
// DbError for the whole statement.
std::vector<FieldDef> DescribeColumns(SQLHSTMT stmt, SQLSMALLINT count) {
  std::vector<FieldDef> fields;
  fields.reserve(count);
  for (SQLUSMALLINT i = 1; i <= static_cast<SQLUSMALLINT>(count); ++i) {
    std::vector<SQLWCHAR> name(256);
    SQLSMALLINT name_length = 0, sql_type = 0, scale = 0, nullable = 0;
    SQLULEN precision = 0;
    SQLRETURN rc = SQLDescribeColW(stmt, i, name.data(), static_cast<SQLSMALLINT>(name.size()), &name_length, &sql_type,
                                   &precision, &scale, &nullable);
    // Names longer than the 256-unit buffer come back cut; the reported length is used to grow the
    // buffer and describe the column again.
    if (SQL_SUCCEEDED(rc) && name_length >= static_cast<SQLSMALLINT>(name.size())) {
      name.assign(static_cast<std::size_t>(name_length) + 1, 0);
      rc = SQLDescribeColW(stmt, i, name.data(), static_cast<SQLSMALLINT>(name.size()), &name_length, &sql_type,
                           &precision, &scale, &nullable);
    }
    Check(rc, SQL_HANDLE_STMT, stmt, "SQLDescribeColW");
    // Clamped to the buffer like the diagnostic messages, leaving out the terminator slot.
    const std::size_t chars = std::min<std::size_t>(std::max<SQLSMALLINT>(name_length, 0), name.size() - 1);
    fields.push_back(FieldDef{FromWide(name.data(), chars), OdbcFieldType(sql_type, precision, scale)});
  }
  return fields;
}

// Fixed-size values: one SQLGetData call.
template <typename T>
bool GetFixed(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT c_type, T* out) {
  SQLLEN indicator = 0;
  // The buffer length is the size of T; it matters only when the C type does not fix the size
  // itself.
  const SQLRETURN rc = SQLGetData(stmt, column, c_type, out, sizeof(T), &indicator);
  Check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
  // Returns false for a NULL column and leaves `*out` untouched.
  return indicator != SQL_NULL_DATA;
}

// Texts and blobs: SQLGetData in chunks until the driver has no more, so long values come whole.
// Texts are null-terminated in each chunk, blobs are not.
template <typename Unit>
bool GetLong(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT c_type, std::basic_string<Unit>* out) {
  // The chunk is counted in units, so texts read 8192 UTF-16 units (16 KiB) per call and blobs
  // 8192 bytes.
  constexpr std::size_t kChunk = 8192;
  // Text chunks carry a terminator that takes one unit of each chunk; binary chunks use the whole
  // buffer.
  const std::size_t terminator = c_type == SQL_C_BINARY ? 0 : 1;
  std::vector<Unit> buffer(kChunk);
  out->clear();
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc =
        SQLGetData(stmt, column, c_type, buffer.data(), static_cast<SQLLEN>(buffer.size() * sizeof(Unit)), &indicator);
    // A value that ended exactly at the end of a chunk is only confirmed finished by a further
    // call returning SQL_NO_DATA.
    if (rc == SQL_NO_DATA) break;  // everything was read by the calls before
    Check(rc, SQL_HANDLE_STMT, stmt, "SQLGetData");
    if (indicator == SQL_NULL_DATA) return false;
    const std::size_t capacity = buffer.size() - terminator;
    std::size_t got = capacity;
    // The indicator counts the bytes still remaining, which can exceed a chunk; SQL_NO_TOTAL or a
    // larger count means the chunk is full.
    if (indicator != SQL_NO_TOTAL && static_cast<std::size_t>(indicator) / sizeof(Unit) < capacity)
      got = static_cast<std::size_t>(indicator) / sizeof(Unit);
    out->append(buffer.data(), got);
    // Worked example for a 20000-byte blob: chunks of 8192, 8192 and finally 3616 bytes with
    // SQL_SUCCESS, giving 20000 bytes in all.
    if (rc == SQL_SUCCESS || got < capacity) break;  // SQL_SUCCESS_WITH_INFO: truncated, read on
  }
  return true;
}

// Each column is read with SQLGetData in column order after SQLFetch, as the FetchValue calls in
// Execute do; every field type maps to one C type.
Value FetchValue(SQLHSTMT stmt, SQLUSMALLINT column, FieldType type) {
  switch (type) {
    case FieldType::Integer: {
      SQLINTEGER v = 0;
      // A NULL column gives Value::Null whatever the declared field type.
      return GetFixed(stmt, column, SQL_C_SLONG, &v) ? Value::Int32(v) : Value::Null();
    }
    case FieldType::Largeint: {
      SQLBIGINT v = 0;
      return GetFixed(stmt, column, SQL_C_SBIGINT, &v) ? Value::Int64(v) : Value::Null();
    }
    case FieldType::Float: {
      SQLDOUBLE v = 0;
      return GetFixed(stmt, column, SQL_C_DOUBLE, &v) ? Value::Double(v) : Value::Null();
    }
    case FieldType::DateTime: {
      SQL_TIMESTAMP_STRUCT v = {};
      return GetFixed(stmt, column, SQL_C_TYPE_TIMESTAMP, &v) ? Value::DateTime(FromTimestamp(v)) : Value::Null();
    }
    case FieldType::Blob: {
      std::string bytes;
      return GetLong(stmt, column, SQL_C_BINARY, &bytes) ? Value::Blob(std::move(bytes)) : Value::Null();
    }
    default: {
      std::basic_string<char16_t> text;
      if (!GetLong(stmt, column, SQL_C_WCHAR, &text)) return Value::Null();
      return Value::Text(Utf16ToUtf8(text));
    }
  }
}

}  // namespace

// ---- Connection string ----

std::string OdbcAttributeValue(std::string_view value) {
  // Braces are needed for values with ';', '{' or '}' or with leading or trailing blanks, which
  // would otherwise be parsed away or trimmed.
  const bool needs_braces = value.find_first_of(";{}") != std::string_view::npos ||
                            (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.back() == ' ' ||
                                                value.back() == '\t'));
  if (!needs_braces) return std::string(value);
  std::string quoted = "{";
  for (char c : value) {
    quoted += c;
    // A '}' inside braces is written twice, so "x}y" becomes "{x}}y}" and "a;b" becomes "{a;b}".
    if (c == '}') quoted += '}';
  }
  return quoted + "}";
}

namespace {

// The attributes of a connection string, KEY=VALUE separated by ';', a value in braces with
// '}}' for '}' (braces dropped); keys upper-case.
std::vector<std::pair<std::string, std::string>> ConnectionAttributes(std::string_view text) {
  // The output keeps the attributes in their order and keeps duplicate keys.
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t equals = text.find_first_of("=;", i);
    // A segment without '=' before the next ';' (such as an empty one from ";;") is skipped
    // without adding an attribute.
    if (equals == std::string_view::npos || text[equals] == ';') {
      i = equals == std::string_view::npos ? text.size() : equals + 1;
      continue;
    }
    std::string_view raw_key = text.substr(i, equals - i);
    while (!raw_key.empty() && (raw_key.front() == ' ' || raw_key.front() == '\t')) raw_key.remove_prefix(1);
    while (!raw_key.empty() && (raw_key.back() == ' ' || raw_key.back() == '\t')) raw_key.remove_suffix(1);
    // Keys are compared in upper case, so "Driver" and "DRIVER" match alike.
    std::string key = UpperName(raw_key);
    std::string value;
    i = equals + 1;
    // A braced value runs to its closing single '}'; "}}" inside stands for '}', so "{a}};b}"
    // yields "a};b".
    if (i < text.size() && text[i] == '{') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '}') {
          if (i + 1 < text.size() && text[i + 1] == '}') {
            value += '}';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        value += text[i];
      }
      // Anything between the closing brace and the next ';' is dropped.
      i = std::min(text.find(';', i), text.size());
    } else {
      // An unbraced value runs to the next ';' or the end of the text and is kept as written,
      // blanks included.
      const std::size_t end = std::min(text.find(';', i), text.size());
      value = std::string(text.substr(i, end - i));
      i = end;
    }
    // Steps over the separator so the next key starts after it.
    if (i < text.size()) ++i;  // the ';'
    out.emplace_back(std::move(key), std::move(value));
  }
  return out;
}

}  // namespace

// Only the first DRIVER attribute is looked at; a driver name containing "Microsoft" is not
// counted as Oracle's even if it also says "Oracle".
bool OdbcNamesOraclesDriver(std::string_view connection) {
  for (const auto& [key, value] : ConnectionAttributes(connection)) {
    if (key != "DRIVER") continue;
    const std::string upper = UpperName(value);
    return Contains(upper, "ORACLE") && !Contains(upper, "MICROSOFT");
  }
  return false;
}

// Compares the file name without its directory, in upper case, by prefix, so
// "/opt/lib/libsqora.so" and "C:\x\SQORA32.DLL" both match.
bool OdbcIsOraclesDriverFile(std::string_view driver_file) {
  std::string name = UpperName(std::string(driver_file));
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return name.rfind("SQORA", 0) == 0 || name.rfind("LIBSQORA", 0) == 0;
}

// Returns the text unchanged when it already has a BTD attribute with any value; otherwise
// trailing blanks go, a ';' is added if needed, e.g. "DSN=x " becomes "DSN=x;BTD=T" and an empty
// text becomes "BTD=T".
std::string OdbcWithBindTimestampAsDate(std::string connection) {
  for (const auto& attribute : ConnectionAttributes(connection)) {
    if (attribute.first == "BTD") return connection;
  }
  std::size_t end = connection.find_last_not_of(" \t");
  end = end == std::string::npos ? 0 : end + 1;
  connection.resize(end);
  if (!connection.empty() && connection.back() != ';') connection += ';';
  return connection + "BTD=T";
}

std::string OdbcConnectionString(const ParamList& params) {
  // A user-supplied pattern replaces the default one entirely; the same placeholders work in it.
  std::string pattern = params.Get("ODBC CONNECTION");
  // BTD=T: the Oracle driver binds date-time parameters as DATE, not TIMESTAMP, so a comparison
  // with a DATE column stays DATE = DATE and can use the column's index.
  if (pattern.empty()) pattern = "DRIVER={%DRIVER%};DBQ=%DATABASE%;UID=%USER%;PWD=%PASSWORD%;BTD=T";

  std::string driver = params.Get("ODBC DRIVER");
  // Only '}' is doubled for the driver name, because the template already puts it between braces;
  // the other values are quoted by OdbcAttributeValue as needed.
  ReplaceAll(driver, "}", "}}");  // already inside the braces of the template
  // Placeholders match without regard to case, checked in this order at each '%'.
  const std::pair<std::string_view, std::string> fields[] = {
      {"%DRIVER%", driver},
      {"%DATABASE%", OdbcAttributeValue(params.Get("Database"))},
      {"%USER%", OdbcAttributeValue(params.Get("User_Name"))},
      {"%PASSWORD%", OdbcAttributeValue(params.Get("Password"))},
  };

  // One pass from left to right, so a value holding a placeholder's text stays as it is.
  std::string out;
  std::size_t i = 0;
  // Worked example: a password "%USER%" is inserted as is, because matching resumes after the
  // inserted value and never rescans it.
  while (i < pattern.size()) {
    bool replaced = false;
    if (pattern[i] == '%') {
      for (const auto& [placeholder, value] : fields) {
        if (StartsWithNoCase(std::string_view(pattern).substr(i), placeholder)) {
          out += value;
          i += placeholder.size();
          replaced = true;
          break;
        }
      }
    }
    // A '%' that starts no placeholder is copied as an ordinary character.
    if (!replaced) out += pattern[i++];
  }
  // A hand-written string for Oracle's driver gets BTD=T too, unless it says BTD itself.
  return OdbcNamesOraclesDriver(out) ? OdbcWithBindTimestampAsDate(std::move(out)) : out;
}

// ---- Session ----

struct OdbcBackend::Session {
  // Declared first, so it is destroyed after `dbc`: the connection handle is freed before its
  // environment.
  Handle env{SQL_HANDLE_ENV, SQL_NULL_HANDLE, SQL_HANDLE_ENV};
  // Created only after the environment has its ODBC version set, which is why it is held by
  // pointer.
  std::unique_ptr<Handle> dbc;
  // Set only after a successful connect, so the destructor disconnects only a live connection.
  bool connected = false;
  // Set when tracing was turned on, so the destructor turns it off before disconnecting.
  bool traced = false;

  // The destructor body runs before the members are destroyed, so the trace is switched off and
  // the connection closed while both handles are still valid.
  ~Session() {
    if (traced) {
      SQLSetConnectAttrW(dbc->get(), SQL_ATTR_TRACE,
                         reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_OPT_TRACE_OFF)), SQL_IS_UINTEGER);
    }
    if (connected) SQLDisconnect(dbc->get());
  }
};

OdbcBackend::OdbcBackend() = default;
OdbcBackend::~OdbcBackend() = default;

// The new session is built in a local pointer and stored only at the end, so any exception leaves
// the backend closed and the Session destructor disconnects and frees whatever was set up.
void OdbcBackend::Open(const ParamList& params) {
  Close();
  auto session = std::make_unique<Session>();
  // The ODBC 3 version must be set on the environment before a connection handle can be allocated
  // under it.
  SQLRETURN rc = SQLSetEnvAttr(session->env.get(), SQL_ATTR_ODBC_VERSION,
                               reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(SQL_OV_ODBC3)), 0);
  Check(rc, SQL_HANDLE_ENV, session->env.get(), "SQLSetEnvAttr");
  session->dbc = std::make_unique<Handle>(SQL_HANDLE_DBC, session->env.get(), SQL_HANDLE_ENV);
  SQLHDBC dbc = session->dbc->get();

  // Tracing is set before connecting so the connect itself is traced.
  const std::string trace_file = params.Get(kOdbcTraceFileParam);
  if (!trace_file.empty()) {
    WideText file = ToWide(trace_file);
    Check(SQLSetConnectAttrW(dbc, SQL_ATTR_TRACEFILE, file.data(), SQL_NTS), SQL_HANDLE_DBC, dbc,
          "SQLSetConnectAttrW(SQL_ATTR_TRACEFILE)");
    Check(SQLSetConnectAttrW(dbc, SQL_ATTR_TRACE,
                             reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_OPT_TRACE_ON)),
                             SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc, "SQLSetConnectAttrW(SQL_ATTR_TRACE)");
    session->traced = true;
  }

  // Kept apart so Fail can mask it in the driver's error message.
  const std::string password = params.Get("Password");
  std::string text = OdbcConnectionString(params);
  const auto connect = [&](const std::string& connection_string) {
    WideText connection = ToWide(connection_string);
    SQLSMALLINT out_length = 0;
    const SQLRETURN result =
        SQLDriverConnectW(dbc, nullptr, connection.data(), SQL_NTS, nullptr, 0, &out_length, SQL_DRIVER_NOPROMPT);
    // The UTF-16 copy of the connection string is zeroed as soon as the driver has it, before any
    // error is raised.
    std::fill(connection.begin(), connection.end(), SQLWCHAR{0});  // holds the password
    if (!SQL_SUCCEEDED(result)) Fail(SQL_HANDLE_DBC, dbc, "SQLDriverConnectW", result, password);
    session->connected = true;
  };
  connect(text);
  // A data source (DSN=) of Oracle's driver whose string says nothing of BTD: the driver is
  // known only now, so the session is opened again with BTD=T (date-times bound as DATE).
  const std::string with_btd = OdbcWithBindTimestampAsDate(text);
  // They differ only when the string has no BTD attribute yet.
  if (with_btd != text) {
    SQLWCHAR driver[256] = {};
    SQLSMALLINT length = 0;
    // SQLGetInfoW takes and returns byte lengths: the buffer is 512 bytes and the length is
    // divided into units, clamped to 255 so the terminator slot is never read.
    if (SQL_SUCCEEDED(SQLGetInfoW(dbc, SQL_DRIVER_NAME, driver, sizeof driver, &length)) &&
        OdbcIsOraclesDriverFile(
            FromWide(driver, std::min<std::size_t>(std::max<SQLSMALLINT>(length, 0) / sizeof(SQLWCHAR), 255)))) {
      // The flag is cleared between disconnect and reconnect, so a failing second connect does not
      // make the destructor disconnect again.
      SQLDisconnect(dbc);
      session->connected = false;
      connect(with_btd);
    }
  }
  // Zeroes the UTF-8 text that holds the password once both connect attempts are done.
  std::fill(text.begin(), text.end(), '\0');

  // Autocommit is on by default; BeginReadOnly and ExecuteBatch turn it off only for their own
  // transaction and turn it back on.
  rc = SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(SQL_AUTOCOMMIT_ON)), SQL_IS_UINTEGER);
  Check(rc, SQL_HANDLE_DBC, dbc, "SQLSetConnectAttrW");
  session_ = std::move(session);
}

// Destroying the session turns off tracing, disconnects and frees both handles.
void OdbcBackend::Close() { session_.reset(); }

bool OdbcBackend::IsOpen() const { return session_ != nullptr; }

// Named markers are turned into positional '?' markers, each value is bound, and the statement
// runs once; either a row count or every row is returned.
RowSet OdbcBackend::Execute(const std::string& sql, const std::vector<BoundParam>& params) {
  if (!session_) throw DbError("The ODBC connection is not open");

  std::vector<std::string> names;
  // `names` lists the marker names in the order their '?' markers appear, which is also the order
  // of binding.
  const std::string text = MarkersToPositional(sql, &names);
  std::vector<const BoundParam*> bound;
  bound.reserve(names.size());
  for (const std::string& name : names) {
    // Names are matched with SameName; when several parameters match, the first one in `params` is
    // used.
    auto it = std::find_if(params.begin(), params.end(), [&](const BoundParam& p) { return SameName(p.name, name); });
    if (it == params.end()) throw DbError("No value bound for parameter :" + name);
    bound.push_back(&*it);
  }

  // Declared before the statement handle so they outlive it; never resized, as the driver keeps
  // pointers into them.
  std::vector<ParamBuffer> buffers(bound.size());
  // Declared after `buffers`, so the statement handle is freed before the storage it points into.
  Handle stmt(SQL_HANDLE_STMT, session_->dbc->get(), SQL_HANDLE_DBC);
  for (std::size_t i = 0; i < bound.size(); ++i)
    BindParameter(stmt.get(), static_cast<SQLUSMALLINT>(i + 1), bound[i]->name, bound[i]->value, buffers[i]);

  WideText statement = ToWide(text);
  SQLRETURN rc = SQLExecDirectW(stmt.get(), statement.data(), SQL_NTS);
  RowSet result;
  // Such a statement returns SQL_NO_DATA rather than a row count, and an empty result with no rows
  // affected is returned without checking for errors.
  if (rc == SQL_NO_DATA) return result;  // a searched UPDATE or DELETE that touched no row
  Check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLExecDirectW");

  SQLSMALLINT column_count = 0;
  Check(SQLNumResultCols(stmt.get(), &column_count), SQL_HANDLE_STMT, stmt.get(), "SQLNumResultCols");
  if (column_count == 0) {
    SQLLEN count = 0;
    Check(SQLRowCount(stmt.get(), &count), SQL_HANDLE_STMT, stmt.get(), "SQLRowCount");
    // Drivers return -1 when they cannot give a count; that is reported as 0.
    result.rows_affected = std::max<SQLLEN>(count, 0);  // -1: the driver cannot tell
    return result;
  }

  // The field types chosen here decide how FetchValue reads each column of every row.
  result.fields = DescribeColumns(stmt.get(), column_count);
  for (;;) {
    rc = SQLFetch(stmt.get());
    // SQL_NO_DATA marks the end of the rows; any other failure raises DbError.
    if (rc == SQL_NO_DATA) break;
    Check(rc, SQL_HANDLE_STMT, stmt.get(), "SQLFetch");
    Row row;
    row.reserve(result.fields.size());
    // Columns are read left to right, as SQLGetData is called for each column in turn.
    for (std::size_t i = 0; i < result.fields.size(); ++i)
      row.push_back(FetchValue(stmt.get(), static_cast<SQLUSMALLINT>(i + 1), result.fields[i].type));
    result.rows.push_back(std::move(row));
  }
  return result;
}

namespace {
// Raises DbError when the driver refuses the attribute.
void SetAutocommit(SQLHDBC dbc, SQLULEN on) {
  Check(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(on)),
                           SQL_IS_UINTEGER),
        SQL_HANDLE_DBC, dbc, "SQLSetConnectAttrW");
}
}  // namespace

void OdbcBackend::BeginReadOnly() {
  if (!session_) throw DbError("The ODBC connection is not open");
  SQLHDBC dbc = session_->dbc->get();
  // With autocommit on, the driver would commit right after SET TRANSACTION and so end it.
  SetAutocommit(dbc, SQL_AUTOCOMMIT_OFF);
  try {
    Handle stmt(SQL_HANDLE_STMT, dbc, SQL_HANDLE_DBC);
    WideText statement = ToWide("SET TRANSACTION READ ONLY");
    // Any failure, including the statement's handle allocation, lands in the catch below.
    Check(SQLExecDirectW(stmt.get(), statement.data(), SQL_NTS), SQL_HANDLE_STMT, stmt.get(), "SQLExecDirectW");
  } catch (...) {
    // Ends the transaction begun by switching autocommit off and restores autocommit before the
    // original error is rethrown.
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    SetAutocommit(dbc, SQL_AUTOCOMMIT_ON);
    throw;
  }
}

// Must follow a successful BeginReadOnly; it commits or rolls back that transaction.
void OdbcBackend::EndReadOnly(bool commit) {
  if (!session_) throw DbError("The ODBC connection is not open");
  SQLHDBC dbc = session_->dbc->get();
  const SQLRETURN end = SQLEndTran(SQL_HANDLE_DBC, dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
  // Autocommit is restored before the end result is checked, so the connection is back in
  // autocommit mode even when SQLEndTran fails.
  SetAutocommit(dbc, SQL_AUTOCOMMIT_ON);
  Check(end, SQL_HANDLE_DBC, dbc, "SQLEndTran");
}

void OdbcBackend::ExecuteBatch(const std::string& sql, const std::vector<std::vector<BoundParam>>& sets,
                               std::vector<std::string>* errors) {
  if (!session_) throw DbError("The ODBC connection is not open");
  // Stays false unless the array execute below commits, so it tells whether the last batch ran as
  // one array.
  last_batch_was_array_ = false;
  // One entry per set, all empty at the start; an empty batch runs nothing and returns with no
  // errors.
  if (errors) errors->assign(sets.size(), std::string());
  if (sets.empty()) return;

  std::vector<std::string> names;
  const std::string text = MarkersToPositional(sql, &names);
  // Every marker needs a value in every set before anything runs.
  std::vector<std::vector<const Value*>> values(names.size(), std::vector<const Value*>(sets.size()));
  for (std::size_t m = 0; m < names.size(); ++m) {
    for (std::size_t r = 0; r < sets.size(); ++r) {
      auto it =
          std::find_if(sets[r].begin(), sets[r].end(), [&](const BoundParam& p) { return SameName(p.name, names[m]); });
      // A missing value in any set raises DbError before any statement is allocated or run.
      if (it == sets[r].end()) throw DbError("No value bound for parameter :" + names[m]);
      values[m][r] = &it->value;
    }
  }
  std::vector<ParamColumn> columns(names.size());
  for (std::size_t m = 0; m < names.size(); ++m) {
    // A marker whose values cannot share one column (mixed kinds, byte strings, unbindable types)
    // sends the whole batch through the base class's ExecuteBatch.
    if (!FillColumn(names[m], values[m], columns[m])) return Backend::ExecuteBatch(sql, sets, errors);
  }

  Handle stmt(SQL_HANDLE_STMT, session_->dbc->get(), SQL_HANDLE_DBC);
  // The array size equals the number of sets, so every set runs in one execute.
  const auto size = static_cast<SQLULEN>(sets.size());
  SQLULEN granted = 0;
  // A driver without parameter arrays refuses the size or lowers it (01S02): one by one then.
  if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt.get(), SQL_ATTR_PARAM_BIND_TYPE,
                                    reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(SQL_PARAM_BIND_BY_COLUMN)),
                                    0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(stmt.get(), SQL_ATTR_PARAMSET_SIZE,
                                    reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(size)), 0)) ||
      !SQL_SUCCEEDED(SQLGetStmtAttr(stmt.get(), SQL_ATTR_PARAMSET_SIZE, &granted, 0, nullptr)) || granted != size) {
    // Falling back here is done before anything is bound or executed.
    return Backend::ExecuteBatch(sql, sets, errors);
  }
  // The driver writes one status per set here; starting all as success gives each set a defined
  // value.
  std::vector<SQLUSMALLINT> status(sets.size(), SQL_PARAM_SUCCESS);
  Check(SQLSetStmtAttr(stmt.get(), SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0), SQL_HANDLE_STMT, stmt.get(),
        "SQLSetStmtAttr");
  // Bound after the size and status attributes; the column storage and status array live until the
  // statement handle is freed.
  for (std::size_t m = 0; m < columns.size(); ++m) BindColumn(stmt.get(), static_cast<SQLUSMALLINT>(m + 1), columns[m]);

  // The array runs in a transaction of its own: drivers differ in what they tell of the sets
  // of a failed array (the SQLite driver reports no set's outcome), so a failure rolls the
  // whole array back and the sets are sent one by one, each with its own outcome.
  SQLHDBC dbc = session_->dbc->get();
  const auto autocommit = [&](SQLULEN on) {
    Check(SQLSetConnectAttrW(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(on)),
                             SQL_IS_UINTEGER),
          SQL_HANDLE_DBC, dbc, "SQLSetConnectAttrW");
  };
  // Autocommit off opens the array's own transaction, so a failure can be rolled back as a whole.
  autocommit(SQL_AUTOCOMMIT_OFF);
  WideText statement = ToWide(text);
  const SQLRETURN rc = SQLExecDirectW(stmt.get(), statement.data(), SQL_NTS);
  // Success needs a good return code and no set marked as failed or unused; SQL_NO_DATA counts as
  // success, as with a searched UPDATE or DELETE that touched no row.
  const bool done = (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) &&
                    std::none_of(status.begin(), status.end(),
                                 [](SQLUSMALLINT s) { return s == SQL_PARAM_ERROR || s == SQL_PARAM_UNUSED; });
  // Commits the whole array or rolls back every set; autocommit is turned back on before the end
  // result is checked.
  const SQLRETURN end = SQLEndTran(SQL_HANDLE_DBC, dbc, done ? SQL_COMMIT : SQL_ROLLBACK);
  autocommit(SQL_AUTOCOMMIT_ON);
  Check(end, SQL_HANDLE_DBC, dbc, "SQLEndTran");
  // On success `errors` stays all empty, one entry per set.
  if (done) {
    last_batch_was_array_ = true;
    return;
  }
  // After the rollback, the sets are sent again through the base class's ExecuteBatch, which fills
  // `errors` with each set's own outcome.
  Backend::ExecuteBatch(sql, sets, errors);
}

}  // namespace r08::db
