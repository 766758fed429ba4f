// JSON writing of data sets.
#include "tools/r08/json_output.h"

#include <cmath>
#include <cstdio>

#include "platform/base/datetime.h"

namespace r08::tool {

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

namespace {

std::string JsonValue(const db::Value& v, db::FieldType type) {
  if (v.IsNull()) return "null";
  switch (type) {
    case db::FieldType::Integer:
    case db::FieldType::Largeint:
      return std::to_string(v.AsInt64());
    case db::FieldType::Float: {
      double d = v.AsFloat();
      if (!std::isfinite(d)) return "null";
      char buf[40];
      if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", d);
      } else {
        std::snprintf(buf, sizeof buf, "%.15g", d);
      }
      return buf;
    }
    case db::FieldType::DateTime:
      return JsonString(FormatIso(v.AsDateTime()));
    case db::FieldType::Blob:
      return std::to_string(v.Bytes().size());  // size only: pictures are not data for JSON
    default:
      return JsonString(v.AsString());
  }
}

}  // namespace

void WriteJsonRows(std::ostream& out, db::DataSet& ds, const std::string& indent) {
  out << "[";
  bool first_row = true;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    out << (first_row ? "\n" : ",\n") << indent << "  {";
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const db::FieldDef& f = ds.field_def(i);
      out << (i ? ", " : "") << JsonString(f.name) << ": " << JsonValue(ds.CurrentValue(i), f.type);
    }
    out << "}";
    first_row = false;
  }
  out << (first_row ? "]" : "\n" + indent + "]");
}

}  // namespace r08::tool
