// JSON writing of data sets, with nlohmann-json for the values; the layout (one row per line)
// is the command's own.
#include "tools/r08/json_output.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/base/datetime.h"

namespace r08::tool {

namespace {

// Text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes rather than
// refused: a data set is shown whole.
std::string Dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json JsonValue(const db::Value& v, db::FieldType type) {
  if (v.IsNull()) return nullptr;
  switch (type) {
    case db::FieldType::Integer:
    case db::FieldType::Largeint:
      return v.AsInt64();
    case db::FieldType::Float: {
      double d = v.AsFloat();
      if (!std::isfinite(d)) return nullptr;
      if (d == std::trunc(d) && std::fabs(d) < 1e15) return static_cast<long long>(d);
      // Fifteen significant digits, the most a stored number keeps: 0.1 + 0.2 is written 0.3.
      char buf[40];
      std::snprintf(buf, sizeof buf, "%.15g", d);
      return std::strtod(buf, nullptr);
    }
    case db::FieldType::DateTime:
      return FormatIso(v.AsDateTime());
    case db::FieldType::Blob:
      return v.Bytes().size();  // size only: pictures are not data for JSON
    default:
      return v.AsString();
  }
}

}  // namespace

std::string JsonString(const std::string& utf8) { return Dump(utf8); }

void WriteJsonRows(std::ostream& out, db::DataSet& ds, const std::string& indent) {
  out << "[";
  bool first_row = true;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    out << (first_row ? "\n" : ",\n") << indent << "  {";
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const db::FieldDef& f = ds.field_def(i);
      out << (i ? ", " : "") << JsonString(f.name) << ": " << Dump(JsonValue(ds.CurrentValue(i), f.type));
    }
    out << "}";
    first_row = false;
  }
  out << (first_row ? "]" : "\n" + indent + "]");
}

}  // namespace r08::tool
