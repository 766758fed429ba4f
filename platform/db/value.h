// Tagged database values. Type codes follow the OLE variant codes, plus 256 (8-bit text)
// and 258 (16-bit text); date-times are days since 30 December 1899.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace r08::db {

enum class VarType : std::uint16_t {
  Empty = 0,
  Null = 1,
  Smallint = 2,
  Integer = 3,
  Single = 4,
  Double = 5,
  Currency = 6,
  Date = 7,
  OleStr = 8,
  Boolean = 11,
  ShortInt = 16,
  Byte = 17,
  Word = 18,
  LongWord = 19,
  Int64 = 20,
  UInt64 = 21,
  String = 256,
  UString = 258,
  ByteArray = 0x2011,  // array of bytes: blobs
};

// A value of one of the types above. Texts are held as UTF-8; blobs as raw bytes.
class Value {
 public:
  Value() = default;  // Empty

  static Value Null();
  static Value Int16(std::int16_t v);
  static Value Int32(std::int32_t v);
  static Value Single(float v);
  static Value Double(double v);
  static Value Currency(double v);  // rounded to four decimals
  static Value DateTime(double days);
  static Value Boolean(bool v);
  static Value Int8(std::int8_t v);
  static Value Byte(std::uint8_t v);
  static Value Word(std::uint16_t v);
  static Value LongWord(std::uint32_t v);
  static Value Int64(std::int64_t v);
  static Value UInt64(std::uint64_t v);
  static Value AnsiText(std::string utf8);  // type 256
  static Value Text(std::string utf8);      // type 258
  static Value OleText(std::string utf8);   // type 8
  static Value Blob(std::string bytes);

  VarType type() const { return type_; }
  int type_code() const { return static_cast<int>(type_); }
  bool IsNull() const { return type_ == VarType::Empty || type_ == VarType::Null; }
  bool IsText() const { return type_ == VarType::String || type_ == VarType::UString || type_ == VarType::OleStr; }
  bool IsNumber() const;  // any integer, floating or currency type

  // Conversions; a null converts to 0 or empty text. Text that is no number raises DbError.
  std::int64_t AsInt64() const;
  std::int32_t AsInteger() const;
  double AsFloat() const;
  double AsDateTime() const;
  std::string AsString() const;  // numbers in C locale, dates as "dd/mm/yyyy[ hh:mm:ss]"
  bool AsBoolean() const;
  const std::string& Bytes() const { return text_; }  // text or blob content

  friend bool operator==(const Value& a, const Value& b);
  friend bool operator!=(const Value& a, const Value& b) { return !(a == b); }

  // For traces and error texts: the value as written in SQL (texts quoted).
  std::string ToDisplay() const;

 private:
  VarType type_ = VarType::Empty;
  std::int64_t int_ = 0;
  double real_ = 0;
  std::string text_;
};

const char* VarTypeName(VarType t);

}  // namespace r08::db
