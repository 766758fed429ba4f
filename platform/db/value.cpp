// Tagged database values and their conversions.
#include "platform/db/value.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/db/error.h"

namespace r08::db {
namespace {

// Finite whole values under 1e15 in magnitude print with no decimal part, so 42.0 gives "42".
// Everything else gets 15 significant digits, so 0.1 gives "0.1" and 1e20 gives "1e+20".
std::string FormatFloat(double v) {
  if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

}  // namespace

// Each factory sets the tag and fills one storage field (int_, real_ or text_) from Expr, leaving
// the other fields at their defaults.
#define R08_VALUE_FACTORY(Name, Type, Kind, Field, Expr) \
  Value Value::Name(Type v) {                            \
    Value out;                                           \
    out.type_ = VarType::Kind;                           \
    out.Field = Expr;                                    \
    return out;                                          \
  }

R08_VALUE_FACTORY(Int16, std::int16_t, Smallint, int_, v)
R08_VALUE_FACTORY(Int32, std::int32_t, Integer, int_, v)
R08_VALUE_FACTORY(Single, float, Single, real_, v)
R08_VALUE_FACTORY(Double, double, Double, real_, v)
R08_VALUE_FACTORY(Currency, double, Currency, real_, std::round(v * 10000.0) / 10000.0)
R08_VALUE_FACTORY(DateTime, double, Date, real_, v)
R08_VALUE_FACTORY(Boolean, bool, Boolean, int_, v ? 1 : 0)
R08_VALUE_FACTORY(Int8, std::int8_t, ShortInt, int_, v)
R08_VALUE_FACTORY(Byte, std::uint8_t, Byte, int_, v)
R08_VALUE_FACTORY(Word, std::uint16_t, Word, int_, v)
R08_VALUE_FACTORY(LongWord, std::uint32_t, LongWord, int_, v)
R08_VALUE_FACTORY(Int64, std::int64_t, Int64, int_, v)
R08_VALUE_FACTORY(UInt64, std::uint64_t, UInt64, int_, static_cast<std::int64_t>(v))
R08_VALUE_FACTORY(AnsiText, std::string, String, text_, std::move(v))
R08_VALUE_FACTORY(Text, std::string, UString, text_, std::move(v))
R08_VALUE_FACTORY(OleText, std::string, OleStr, text_, std::move(v))
R08_VALUE_FACTORY(Blob, std::string, ByteArray, text_, std::move(v))
#undef R08_VALUE_FACTORY

Value Value::Null() {
  Value out;
  out.type_ = VarType::Null;
  return out;
}

bool Value::IsNumber() const {
  switch (type_) {
    case VarType::Smallint: case VarType::Integer: case VarType::Single: case VarType::Double:
    case VarType::Currency: case VarType::ShortInt: case VarType::Byte: case VarType::Word:
    case VarType::LongWord: case VarType::Int64: case VarType::UInt64:
      return true;
    default:
      return false;
  }
}

static bool IsRealType(VarType t) {
  return t == VarType::Single || t == VarType::Double || t == VarType::Currency || t == VarType::Date;
}

// NULL reads as 0. Text must hold one number and nothing after it except spaces, so "2.5  " gives
// 2.5, while "2.5x" and "" throw. A value out of double's range (ERANGE) throws too.
double Value::AsFloat() const {
  if (IsNull()) return 0;
  if (IsRealType(type_)) return real_;
  if (IsText()) {
    const char* begin = text_.c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(begin, &end);
    while (end && *end == ' ') ++end;
    if (text_.empty() || end == begin || *end != '\0' || errno == ERANGE) {
      throw DbError("'" + Abbreviated(text_) + "' is not a valid floating point value");
    }
    return v;
  }
  if (type_ == VarType::ByteArray) throw DbError("A binary value cannot be read as a number");
  // Reinterpreted as unsigned, matching how the UInt64 factory stored it.
  if (type_ == VarType::UInt64) return static_cast<double>(static_cast<std::uint64_t>(int_));
  return static_cast<double>(int_);
}

std::int64_t Value::AsInt64() const {
  if (IsNull()) return 0;
  // Real kinds, Date included, round to the nearest integer with halves away from zero: 2.5 gives
  // 3 and -2.5 gives -3.
  if (IsRealType(type_)) return static_cast<std::int64_t>(std::llround(real_));
  if (IsText()) {
    const char* begin = text_.c_str();
    char* end = nullptr;
    errno = 0;
    // Unlike AsFloat, no trailing spaces are allowed here, so "12 " and "1.5" both throw.
    long long v = std::strtoll(begin, &end, 10);
    if (text_.empty() || end == begin || *end != '\0' || errno == ERANGE) {
      throw DbError("'" + Abbreviated(text_) + "' is not a valid integer value");
    }
    return v;
  }
  if (type_ == VarType::ByteArray) throw DbError("A binary value cannot be read as a number");
  return int_;
}

// Parsing is the same as AsInt64; the result must then fit 32 bits, so 3000000000 throws.
std::int32_t Value::AsInteger() const {
  std::int64_t v = AsInt64();
  if (v < INT32_MIN || v > INT32_MAX) {
    throw DbError("'" + Abbreviated(AsString()) + "' is not a valid integer value");
  }
  return static_cast<std::int32_t>(v);
}

double Value::AsDateTime() const {
  if (IsText()) {
    double days = 0;
    // Only the first ten characters go to ParseDate, so anything after them is not read. Non-text
    // values fall through to AsFloat, which yields the stored day count.
    if (ParseDate(text_.substr(0, 10), &days)) return days;
    throw DbError("'" + Abbreviated(text_) + "' is not a valid date");
  }
  return AsFloat();
}

bool Value::AsBoolean() const {
  // For text, only "", "0", "False" and "false" are false; any other text, "no" included, is true.
  // Non-text values are true when nonzero, so NULL, which reads as 0, is false.
  if (IsText()) return !text_.empty() && text_ != "0" && text_ != "False" && text_ != "false";
  return AsFloat() != 0;
}

std::string Value::AsString() const {
  switch (type_) {
    case VarType::Empty:
    case VarType::Null:
      return {};
    // A date with no fraction of a day prints as a date alone; otherwise the time is shown as
    // well.
    case VarType::Date: {
      double whole = std::trunc(real_);
      return real_ == whole ? FormatDate(real_) : FormatDateTime(real_);
    }
    case VarType::Boolean:
      return int_ ? "True" : "False";
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
      return FormatFloat(real_);
    case VarType::UInt64:
      return std::to_string(static_cast<std::uint64_t>(int_));
    case VarType::String:
    case VarType::UString:
    case VarType::OleStr:
    case VarType::ByteArray:
      return text_;
    default:
      // The remaining integer kinds print int_ as a signed number.
      return std::to_string(int_);
  }
}

// Text is quoted with inner quotes doubled, so O'Brien shows as 'O''Brien'. Blobs show only their
// size, and dates show in ISO form in quotes.
std::string Value::ToDisplay() const {
  if (IsNull()) return "NULL";
  if (type_ == VarType::ByteArray) return "<" + std::to_string(text_.size()) + " bytes>";
  if (IsText()) {
    std::string out = "'";
    for (char c : text_) {
      out += c;
      if (c == '\'') out += '\'';
    }
    return out + "'";
  }
  if (type_ == VarType::Date) return "'" + FormatIso(real_) + "'";
  return AsString();
}

// NULL equals only NULL. Text and blob values compare bytes only when both are text or both have
// the same tag, so Int32 1 differs from text "1". Mixed numeric kinds compare through AsFloat, so
// Int32 1 equals Double 1.0.
bool operator==(const Value& a, const Value& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  if (a.IsText() || b.IsText() || a.type_ == VarType::ByteArray || b.type_ == VarType::ByteArray) {
    return a.type_ == b.type_ || (a.IsText() && b.IsText()) ? a.text_ == b.text_ : false;
  }
  if (IsRealType(a.type_) || IsRealType(b.type_)) return a.AsFloat() == b.AsFloat();
  return a.int_ == b.int_;
}

// ByteArray is named "Blob"; a value outside the listed cases gives "Unknown".
const char* VarTypeName(VarType t) {
  switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Null: return "Null";
    case VarType::Smallint: return "Smallint";
    case VarType::Integer: return "Integer";
    case VarType::Single: return "Single";
    case VarType::Double: return "Double";
    case VarType::Currency: return "Currency";
    case VarType::Date: return "Date";
    case VarType::OleStr: return "OleStr";
    case VarType::Boolean: return "Boolean";
    case VarType::ShortInt: return "ShortInt";
    case VarType::Byte: return "Byte";
    case VarType::Word: return "Word";
    case VarType::LongWord: return "LongWord";
    case VarType::Int64: return "Int64";
    case VarType::UInt64: return "UInt64";
    case VarType::String: return "String";
    case VarType::UString: return "UString";
    case VarType::ByteArray: return "Blob";
  }
  return "Unknown";
}

}  // namespace r08::db
