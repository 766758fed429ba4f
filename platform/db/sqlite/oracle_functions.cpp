// Oracle's functions for the embedded engine, with Oracle's treatment of NULL and of the
// empty text (which Oracle stores as NULL).
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/db/sqlite/sqlite_backend.h"

namespace r08::db::sqlite {
namespace {

bool IsOracleNull(sqlite3_value* v) {
  int t = sqlite3_value_type(v);
  return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

std::string Text(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : std::string();
}

void ResultText(sqlite3_context* ctx, const std::string& s) {
  if (s.empty()) {
    sqlite3_result_null(ctx);
  } else {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
}

void Nvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, IsOracleNull(argv[0]) ? argv[1] : argv[0]);
}

// DECODE(expr, search1, result1, ..., [default]); NULL matches NULL.
void Decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 3) {
    sqlite3_result_error(ctx, "ORA-00938: not enough arguments for function DECODE", -1);
    return;
  }
  sqlite3_value* expr = argv[0];
  int i = 1;
  for (; i + 1 < argc; i += 2) {
    sqlite3_value* search = argv[i];
    bool match;
    if (IsOracleNull(expr) || IsOracleNull(search)) {
      match = IsOracleNull(expr) && IsOracleNull(search);
    } else if (sqlite3_value_numeric_type(expr) != SQLITE_TEXT &&
               sqlite3_value_numeric_type(search) != SQLITE_TEXT) {
      match = sqlite3_value_double(expr) == sqlite3_value_double(search);
    } else {
      match = Text(expr) == Text(search);
    }
    if (match) {
      sqlite3_result_value(ctx, argv[i + 1]);
      return;
    }
  }
  if (i < argc) {
    sqlite3_result_value(ctx, argv[i]);
  } else {
    sqlite3_result_null(ctx);
  }
}

// Pads or cuts to a length counted in characters, as Oracle does.
void Pad(sqlite3_context* ctx, int argc, sqlite3_value** argv, bool left) {
  if (IsOracleNull(argv[0]) || IsOracleNull(argv[1])) {
    sqlite3_result_null(ctx);
    return;
  }
  std::u16string text = Utf8ToUtf16(Text(argv[0]));
  long long length = sqlite3_value_int64(argv[1]);
  std::u16string pad = argc > 2 ? Utf8ToUtf16(Text(argv[2])) : u" ";
  if (length <= 0 || pad.empty()) {
    sqlite3_result_null(ctx);
    return;
  }
  if (static_cast<long long>(text.size()) >= length) {
    text.resize(static_cast<std::size_t>(length));
  } else {
    std::u16string fill;
    while (static_cast<long long>(fill.size() + text.size()) < length) fill += pad;
    fill.resize(static_cast<std::size_t>(length) - text.size());
    text = left ? fill + text : text + fill;
  }
  ResultText(ctx, Utf16ToUtf8(text));
}

void Lpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { Pad(ctx, argc, argv, true); }
void Rpad(sqlite3_context* ctx, int argc, sqlite3_value** argv) { Pad(ctx, argc, argv, false); }

// TRUNC(number [, digits]) or TRUNC(date [, 'DD']): dates are day numbers here.
void Trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsOracleNull(argv[0])) {
    sqlite3_result_null(ctx);
    return;
  }
  double v = sqlite3_value_double(argv[0]);
  double digits = 0;
  if (argc > 1 && !IsOracleNull(argv[1])) {
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
      std::string fmt = UpperName(Text(argv[1]));
      if (fmt != "DD" && fmt != "DDD" && fmt != "J") {
        sqlite3_result_error(ctx, ("ORA-01898: TRUNC format '" + fmt + "' is not supported").c_str(), -1);
        return;
      }
    } else {
      digits = sqlite3_value_double(argv[1]);
    }
  }
  double scale = std::pow(10.0, digits);
  double r = std::trunc(v * scale) / scale;
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER || (digits <= 0 && std::fabs(r) < 9e15)) {
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(r));
  } else {
    sqlite3_result_double(ctx, r);
  }
}

// Oracle date format elements to our pattern letters.
std::string OracleDatePattern(const std::string& format) {
  std::string f = UpperName(format), out;
  for (std::size_t i = 0; i < f.size();) {
    auto take = [&](const char* element, const char* pattern) {
      std::size_t n = std::char_traits<char>::length(element);
      if (f.compare(i, n, element) == 0) {
        out += pattern;
        i += n;
        return true;
      }
      return false;
    };
    if (take("YYYY", "yyyy") || take("YY", "yy") || take("MM", "mm") || take("DD", "dd") ||
        take("HH24", "hh") || take("HH", "hh") || take("MI", "nn") || take("SS", "ss")) {
      continue;
    }
    out += f[i] == '"' ? "" : std::string(1, format[i]);
    ++i;
  }
  return out;
}

bool IsDateFormat(const std::string& format) {
  std::string f = UpperName(format);
  for (const char* e : {"DD", "MM", "YY", "HH", "MI", "SS"}) {
    if (Contains(f, e)) return true;
  }
  return false;
}

std::string NumberText(double v) {
  char buf[64];
  if (v == std::trunc(v) && std::fabs(v) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", v);
  } else {
    std::snprintf(buf, sizeof buf, "%.15g", v);
  }
  return buf;
}

// TO_CHAR(value [, format]): dates with date formats; numbers with 0/9 masks (FM drops padding).
void ToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsOracleNull(argv[0])) {
    sqlite3_result_null(ctx);
    return;
  }
  if (argc < 2 || IsOracleNull(argv[1])) {
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
      sqlite3_result_value(ctx, argv[0]);
    } else {
      ResultText(ctx, NumberText(sqlite3_value_double(argv[0])));
    }
    return;
  }
  std::string format = Text(argv[1]);
  double v = sqlite3_value_double(argv[0]);
  if (IsDateFormat(format)) {
    ResultText(ctx, FormatPattern(v, OracleDatePattern(format)));
    return;
  }
  std::string mask = UpperName(format);
  bool fm = mask.rfind("FM", 0) == 0;
  if (fm) mask = mask.substr(2);
  std::size_t dot = mask.find_first_of(".D");
  int decimals = dot == std::string::npos ? 0 : static_cast<int>(mask.size() - dot - 1);
  int min_digits = 0;
  for (std::size_t i = 0; i < (dot == std::string::npos ? mask.size() : dot); ++i) {
    if (mask[i] == '0') {
      min_digits = static_cast<int>((dot == std::string::npos ? mask.size() : dot) - i);
      break;
    }
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%0*.*f", min_digits + (decimals ? decimals + 1 : 0) + (v < 0 ? 1 : 0),
                decimals, v);
  std::string text = buf;
  if (!fm) {
    std::size_t width = mask.size() + 1;
    if (text.size() < width) text = std::string(width - text.size(), ' ') + text;
  }
  ResultText(ctx, text);
}

void ToNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (IsOracleNull(argv[0])) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string text = Text(argv[0]);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  while (end && *end == ' ') ++end;
  if (end == text.c_str() || (end && *end)) {
    sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
    return;
  }
  if (v == std::trunc(v) && std::fabs(v) < 9e15) {
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(v));
  } else {
    sqlite3_result_double(ctx, v);
  }
}

// TO_DATE(text, format) for formats made of DD, MM, YYYY, HH24, MI, SS and separators.
void ToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (IsOracleNull(argv[0])) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string text = Text(argv[0]);
  std::string format = argc > 1 ? UpperName(Text(argv[1])) : "DD/MM/YYYY";
  CivilTime t{0, 1, 1};
  std::size_t p = 0;
  auto number = [&](std::size_t max_len, int* out) {
    std::size_t start = p;
    while (p < text.size() && p - start < max_len && text[p] >= '0' && text[p] <= '9') ++p;
    if (p == start) return false;
    *out = std::stoi(text.substr(start, p - start));
    return true;
  };
  bool ok = true;
  for (std::size_t i = 0; i < format.size() && ok;) {
    if (format.compare(i, 4, "YYYY") == 0) { ok = number(4, &t.year); i += 4; }
    else if (format.compare(i, 4, "HH24") == 0) { ok = number(2, &t.hour); i += 4; }
    else if (format.compare(i, 2, "MM") == 0) { ok = number(2, &t.month); i += 2; }
    else if (format.compare(i, 2, "DD") == 0) { ok = number(2, &t.day); i += 2; }
    else if (format.compare(i, 2, "MI") == 0) { ok = number(2, &t.minute); i += 2; }
    else if (format.compare(i, 2, "SS") == 0) { ok = number(2, &t.second); i += 2; }
    else { ok = p < text.size() && text[p] == format[i]; ++p; ++i; }
  }
  if (!ok || p != text.size() || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
      t.hour > 23 || t.minute > 59 || t.second > 59) {
    sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
    return;
  }
  sqlite3_result_double(ctx, EncodeDateTime(t));
}

// SYSDATE is one value for the whole statement, as on the server: the backend sets the
// statement's time before running it.
void Sysdate(sqlite3_context* ctx, int, sqlite3_value**) {
  const auto* statement_time = static_cast<const double*>(sqlite3_user_data(ctx));
  sqlite3_result_double(ctx, *statement_time);
}

void User(sqlite3_context* ctx, int, sqlite3_value**) {
  const auto* user = static_cast<const std::string*>(sqlite3_user_data(ctx));
  ResultText(ctx, *user);
}

struct ConcatState {
  std::string* text;
};

void WmConcatStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* state = static_cast<ConcatState*>(sqlite3_aggregate_context(ctx, sizeof(ConcatState)));
  if (!state || IsOracleNull(argv[0])) return;
  if (!state->text) {
    state->text = new std::string(Text(argv[0]));
  } else {
    *state->text += "," + Text(argv[0]);
  }
}

void WmConcatFinal(sqlite3_context* ctx) {
  auto* state = static_cast<ConcatState*>(sqlite3_aggregate_context(ctx, 0));
  if (!state || !state->text) {
    sqlite3_result_null(ctx);
    return;
  }
  ResultText(ctx, *state->text);
  delete state->text;
  state->text = nullptr;
}

void Add(sqlite3* db, const char* name, int args, void (*fn)(sqlite3_context*, int, sqlite3_value**),
         bool deterministic = true) {
  int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
  sqlite3_create_function_v2(db, name, args, flags, nullptr, fn, nullptr, nullptr, nullptr);
}

}  // namespace

double StatementTimeNow() {
  // Oracle's DATE keeps whole seconds.
  CivilTime t = DecodeDateTime(NowLocal());
  t.millisecond = 0;
  return EncodeDateTime(t);
}

void RegisterOracleFunctions(sqlite3* db, const std::string& user, const double* statement_time) {
  Add(db, "NVL", 2, Nvl);
  Add(db, "DECODE", -1, Decode);
  Add(db, "LPAD", 2, Lpad);
  Add(db, "LPAD", 3, Lpad);
  Add(db, "RPAD", 2, Rpad);
  Add(db, "RPAD", 3, Rpad);
  Add(db, "TRUNC", 1, Trunc);
  Add(db, "TRUNC", 2, Trunc);
  Add(db, "TO_CHAR", 1, ToChar);
  Add(db, "TO_CHAR", 2, ToChar);
  Add(db, "TO_NUMBER", 1, ToNumber);
  Add(db, "TO_DATE", 1, ToDate);
  Add(db, "TO_DATE", 2, ToDate);
  sqlite3_create_function_v2(db, "ORA_SYSDATE", 0, SQLITE_UTF8, const_cast<double*>(statement_time), Sysdate,
                             nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "ORA_USER", 0, SQLITE_UTF8, new std::string(user), User, nullptr,
                             nullptr, [](void* p) { delete static_cast<std::string*>(p); });
  sqlite3_create_function_v2(db, "WM_CONCAT", 1, SQLITE_UTF8, nullptr, nullptr, WmConcatStep,
                             WmConcatFinal, nullptr);
}

}  // namespace r08::db::sqlite
