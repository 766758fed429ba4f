// The r08 command's JSON: one row object per line, values typed by their field, texts escaped,
// numbers to fifteen significant digits, and the layout of an empty data set.
#include "tools/r08/json_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "platform/base/datetime.h"

namespace r08::tool {
namespace {

// Loads the fields and rows into a data set and returns what WriteJsonRows writes for it with a
// two-space indent, so the expectations show each row indented two spaces more than the closing
// bracket.
std::string Json(std::vector<db::FieldDef> fields, std::vector<db::Row> rows) {
  db::DataSet ds;
  ds.Load(db::RowSet{std::move(fields), std::move(rows), 0});
  std::ostringstream out;
  WriteJsonRows(out, ds, "  ");
  return out.str();
}

TEST(JsonOutput, ValuesAreWrittenByTheirFieldType) {
  using db::FieldType;
  // The float cases show the fifteen-digit rounding: 0.1 + 0.2, held as 0.30000000000000004,
  // prints as 0.3, and infinity, which JSON cannot hold, becomes null. A blob is written as its
  // byte count, so "abc" gives 3.
  struct Case {
    FieldType type;
    db::Value value;
    const char* json;
  } cases[] = {
      {FieldType::Integer, db::Value::Int32(-42), "-42"},
      {FieldType::Largeint, db::Value::Int64(5000000000LL), "5000000000"},
      {FieldType::Float, db::Value::Double(3), "3"},
      {FieldType::Float, db::Value::Double(-12.5), "-12.5"},
      {FieldType::Float, db::Value::Double(0.1 + 0.2), "0.3"},
      {FieldType::Float, db::Value::Double(1e15), "1e+15"},
      {FieldType::Float, db::Value::Double(1.0 / 3), "0.333333333333333"},
      {FieldType::Float, db::Value::Double(std::numeric_limits<double>::infinity()), "null"},
      {FieldType::DateTime, db::Value::DateTime(EncodeDateTime({2026, 12, 14, 6, 5, 4})), "\"2026-12-14T06:05:04\""},
      {FieldType::Blob, db::Value::Blob("abc"), "3"},
      {FieldType::String, db::Value::Text("Câmara \"3\"\\\n\t\x01"), "\"Câmara \\\"3\\\"\\\\\\n\\t\\u0001\""},
      {FieldType::String, db::Value::Null(), "null"},
  };
  // Each case has one field V and one row, so the whole output is the bracketed single-row layout,
  // and the streamed c.json names the failing case.
  for (const Case& c : cases) {
    EXPECT_EQ(Json({{"V", c.type}}, {{c.value}}), std::string("[\n    {\"V\": ") + c.json + "}\n  ]") << c.json;
  }
}

TEST(JsonOutput, RowsOnALineEachAndAnEmptySetAsBrackets) {
  using db::FieldType;
  EXPECT_EQ(Json({{"A", FieldType::Integer}, {"B\"", FieldType::String}},
                 {{db::Value::Int32(1), db::Value::Text("x")}, {db::Value::Int32(2), db::Value::Null()}}),
            "[\n    {\"A\": 1, \"B\\\"\": \"x\"},\n    {\"A\": 2, \"B\\\"\": null}\n  ]");
  // With no rows the set is written as bare brackets on one line, without the indent.
  EXPECT_EQ(Json({{"A", FieldType::Integer}}, {}), "[]");
  EXPECT_EQ(JsonString("não"), "\"não\"");
  EXPECT_EQ(JsonString(std::string("a\xff") + "b"),
            "\"a\xef\xbf\xbd"
            "b\"");  // a bad byte becomes U+FFFD
}

}  // namespace
}  // namespace r08::tool
