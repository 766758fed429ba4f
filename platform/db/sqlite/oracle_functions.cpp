// Oracle's functions for the embedded engine, with Oracle's treatment of NULL and of the
// empty text (which Oracle stores as NULL).
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/datetime.h"
#include "platform/base/text.h"
#include "platform/db/sqlite/oracle_clauses.h"
#include "platform/db/sqlite/sqlite_backend.h"

namespace r08::db::sqlite {
namespace {

// Oracle keeps no empty strings, so a NULL and a zero-byte text are both treated as NULL by every
// function below; a zero-byte blob is not.
bool IsOracleNull(sqlite3_value* v) {
  int t = sqlite3_value_type(v);
  return t == SQLITE_NULL || (t == SQLITE_TEXT && sqlite3_value_bytes(v) == 0);
}

// sqlite3_value_text is called before sqlite3_value_bytes so the byte count matches the converted
// text; numbers come back in SQLite's text form, and a NULL pointer gives an empty string.
std::string Text(sqlite3_value* v) {
  const unsigned char* p = sqlite3_value_text(v);
  return p ? std::string(reinterpret_cast<const char*>(p), sqlite3_value_bytes(v)) : std::string();
}

// An empty result becomes SQL NULL, as on the server; SQLITE_TRANSIENT makes SQLite copy the bytes
// because s may be a temporary.
void ResultText(sqlite3_context* ctx, const std::string& s) {
  if (s.empty()) {
    sqlite3_result_null(ctx);
  } else {
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
}

// The chosen argument is passed through with its own type, so NVL('', 5) gives the integer 5.
void Nvl(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, IsOracleNull(argv[0]) ? argv[1] : argv[0]);
}

// REPLACE(text, search [, replacement]) as Oracle has it: an empty text is NULL there, so a NULL
// search gives the text back and a NULL (or omitted) replacement removes every occurrence, where
// SQLite's own REPLACE would give NULL.
void Replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // A NULL text gives NULL whatever the other arguments are.
  if (IsOracleNull(argv[0])) {
    sqlite3_result_null(ctx);
    return;
  }
  std::string text = Text(argv[0]);
  const std::string search = IsOracleNull(argv[1]) ? std::string() : Text(argv[1]);
  const std::string replacement = argc < 3 || IsOracleNull(argv[2]) ? std::string() : Text(argv[2]);
  // Matches are found left to right and do not overlap: REPLACE('a-b-c', '-') gives 'abc', and
  // REPLACE('aaa', 'aa', 'x') gives 'xa'.
  if (!search.empty()) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(search, from)) != std::string::npos; from = at + search.size()) {
      out.append(text, from, at - from);
      out += replacement;
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
  }
  // Removing everything leaves an empty text, which becomes NULL: REPLACE('--', '-') is NULL.
  if (text.empty()) {
    sqlite3_result_null(ctx);
  } else {
    sqlite3_result_text(ctx, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

// DECODE(expr, search1, result1, ..., [default]); NULL matches NULL.
void Decode(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc < 3) {
    sqlite3_result_error(ctx, "ORA-00938: not enough arguments for function DECODE", -1);
    return;
  }
  sqlite3_value* expr = argv[0];
  int i = 1;
  // Search/result pairs are taken while two arguments remain, so an even argc leaves one default.
  // DECODE(x, 1, 'a', 2, 'b', 'z') has argc 6: pairs start at 1 and 3, then i is 5 and argv[5] is
  // the default.
  for (; i + 1 < argc; i += 2) {
    sqlite3_value* search = argv[i];
    bool match;
    if (IsOracleNull(expr) || IsOracleNull(search)) {
      match = IsOracleNull(expr) && IsOracleNull(search);
    } else if (sqlite3_value_numeric_type(expr) != SQLITE_TEXT &&
               sqlite3_value_numeric_type(search) != SQLITE_TEXT) {
      match = sqlite3_value_double(expr) == sqlite3_value_double(search);
    } else {
      // Otherwise the texts must be byte for byte equal, with letter case counting.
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
  // Lengths here count UTF-16 code units.
  std::u16string text = Utf8ToUtf16(Text(argv[0]));
  long long length = sqlite3_value_int64(argv[1]);
  std::u16string pad = argc > 2 ? Utf8ToUtf16(Text(argv[2])) : u" ";
  // A non-positive length, or a pad that is NULL or empty, gives NULL.
  if (length <= 0 || pad.empty()) {
    sqlite3_result_null(ctx);
    return;
  }
  // A text at least as long as the target is cut on the right for both LPAD and RPAD:
  // LPAD('abcdef', 3) gives 'abc'.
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
  // Dates are day numbers with the time as a fraction, so truncating to zero digits drops the time
  // of day.
  double v = sqlite3_value_double(argv[0]);
  double digits = 0;
  if (argc > 1 && !IsOracleNull(argv[1])) {
    // A text second argument is taken as a date format; DD, DDD and J all keep digits at 0, which
    // truncates to the day.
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
  // TRUNC(123.456, 1) scales by 10, truncates 1234.56 to 1234 and divides back to 123.4;
  // TRUNC(1234, -2) scales by 0.01 to 12 and gives 1200.
  double scale = std::pow(10.0, digits);
  double r = std::trunc(v * scale) / scale;
  // Integer inputs stay integers. Results with no fractional digits below 9e15 are returned as
  // integers, and everything else is returned as a double.
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER || (digits <= 0 && std::fabs(r) < 9e15)) {
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(r));
  } else {
    sqlite3_result_double(ctx, r);
  }
}

// Oracle date format elements to our pattern letters.
std::string OracleDatePattern(const std::string& format) {
  // Elements are matched on an upper-cased copy, longer ones first (YYYY before YY, HH24 before
  // HH). Other characters are copied from the original format with their case, and double quotes
  // are dropped: 'DD/MM/YYYY HH24:MI' gives 'dd/mm/yyyy hh:nn'.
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

// The format counts as a date format as soon as it holds any of these elements, in any letter
// case.
bool IsDateFormat(const std::string& format) {
  std::string f = UpperName(format);
  for (const char* e : {"DD", "MM", "YY", "HH", "MI", "SS"}) {
    if (Contains(f, e)) return true;
  }
  return false;
}

// Whole values below 1e15 print without a decimal point (3.0 gives "3"); others use 15 significant
// digits, where %g drops trailing zeros (0.5 gives "0.5").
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
  // With no format, texts pass through unchanged and numbers print as NumberText writes them.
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
  // Date formats are tried first; the value is then read as a day number.
  if (IsDateFormat(format)) {
    ResultText(ctx, FormatPattern(v, OracleDatePattern(format)));
    return;
  }
  std::string mask = UpperName(format);
  bool fm = mask.rfind("FM", 0) == 0;
  if (fm) mask = mask.substr(2);
  // Decimals are the mask characters after '.' or 'D', and the first '0' before it sets the
  // minimum number of integer digits. 'FM0009.99' with 12.5 gives decimals 2, min_digits 4, width
  // 7 and "0012.50"; -12.5 gets width 8 and "-0012.50".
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
  // Without FM the text is left-padded with spaces to the mask length plus one sign place: '999'
  // with 5 gives "   5".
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
  // strtod skips leading spaces. Trailing spaces are allowed, but an empty parse or any other
  // trailing character raises ORA-01722.
  std::string text = Text(argv[0]);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  while (end && *end == ' ') ++end;
  if (end == text.c_str() || (end && *end)) {
    sqlite3_result_error(ctx, "ORA-01722: invalid number", -1);
    return;
  }
  // Whole values below 9e15 come back as integers, so TO_NUMBER('42') is the integer 42.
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
  // Reads up to max_len digits at p and fails when there are none, so '5/3/2024' matches
  // DD/MM/YYYY.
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
  // The whole text must be used. The day is only checked against 1..31, so month lengths are not
  // checked here.
  if (!ok || p != text.size() || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
      t.hour > 23 || t.minute > 59 || t.second > 59) {
    sqlite3_result_error(ctx, "ORA-01861: literal does not match format string", -1);
    return;
  }
  // The result is a day number, the same form that TRUNC and TO_CHAR take.
  sqlite3_result_double(ctx, EncodeDateTime(t));
}

// SYSDATE is one value for the whole statement, as on the server: the clock is read at the
// statement's first SYSDATE and kept until the backend starts the next statement.
void Sysdate(sqlite3_context* ctx, int, sqlite3_value**) {
  // The StatementClock comes from the caller as user data and is not owned here, so it must
  // outlive the connection; offset_days shifts the clock reading.
  auto* clock = static_cast<StatementClock*>(sqlite3_user_data(ctx));
  if (!clock->read) {
    clock->time = StatementTimeNow() + clock->offset_days;
    clock->read = true;
  }
  sqlite3_result_double(ctx, clock->time);
}

void User(sqlite3_context* ctx, int, sqlite3_value**) {
  // The string is the copy made at registration, freed by that registration's destructor.
  const auto* user = static_cast<const std::string*>(sqlite3_user_data(ctx));
  ResultText(ctx, *user);
}

// LISTAGG(value, separator) WITHIN GROUP (ORDER BY keys), as ORA_LISTAGG(value, separator,
// key1, order1, ...): null values are left out, the keys sort as ORDER BY does on the server,
// and a result over 4000 bytes fails as there (ORA-01489).
struct ListaggKey {
  // Only the fields that match type are filled in; NULL keys carry no value.
  int type = SQLITE_NULL;
  sqlite3_int64 integer = 0;
  double number = 0;
  std::string text;
};

struct ListaggRow {
  std::vector<ListaggKey> keys;
  std::string value;
};

// The separator and order codes come from the group's first row. bytes is the length the joined
// result will have.
struct ListaggState {
  std::string separator;
  std::vector<int> orders;
  std::vector<ListaggRow> rows;
  std::size_t bytes = 0;
};

ListaggKey KeyOf(sqlite3_value* v) {
  ListaggKey k;
  // An empty text key is a NULL key, so it is placed by the NULLS bit.
  k.type = IsOracleNull(v) ? SQLITE_NULL : sqlite3_value_type(v);
  if (k.type == SQLITE_INTEGER) k.integer = sqlite3_value_int64(v);
  if (k.type == SQLITE_INTEGER || k.type == SQLITE_FLOAT) k.number = sqlite3_value_double(v);
  if (k.type == SQLITE_TEXT || k.type == SQLITE_BLOB) k.text = Text(v);
  return k;
}

// <0, 0, >0 as a sorts before, with or after b under the order code.
int CompareKeys(const ListaggKey& a, const ListaggKey& b, int order) {
  // Nulls are placed by the nulls-first bit alone, before the direction is applied. With order 3
  // (descending plus nulls first), NULL keys come before all others and the rest sort high to low.
  const bool nulls_first = (order & kListaggNullsFirst) != 0;
  if (a.type == SQLITE_NULL || b.type == SQLITE_NULL) {
    if (a.type == b.type) return 0;
    return (a.type == SQLITE_NULL) == nulls_first ? -1 : 1;
  }
  int c;
  const bool a_number = a.type == SQLITE_INTEGER || a.type == SQLITE_FLOAT;
  const bool b_number = b.type == SQLITE_INTEGER || b.type == SQLITE_FLOAT;
  // Two integers compare exactly; an integer against a float compares as doubles.
  if (a_number && b_number) {
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) {
      c = a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    } else {
      c = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    }
  } else if (a_number != b_number) {
    c = a_number ? -1 : 1;
  } else {
    c = a.text.compare(b.text);
  }
  return (order & kListaggDescending) ? -c : c;
}

// The value as text, numbers written as TO_CHAR writes them.
std::string ListaggText(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      // Integers print in full and floats as NumberText writes them, so 2.0 joins as "2".
      return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return NumberText(sqlite3_value_double(v));
    default:
      return Text(v);
  }
}

void ListaggStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // Arguments are value, separator, then key/order pairs, so argc must be even and at least 4.
  if (argc < 4 || argc % 2 != 0) {
    sqlite3_result_error(ctx, "ORA-00909: invalid number of arguments for LISTAGG", -1);
    return;
  }
  // The aggregate context holds only a pointer, which SQLite zeroes on first use. The state is
  // allocated once per group and freed in ListaggFinal.
  auto** slot = static_cast<ListaggState**>(sqlite3_aggregate_context(ctx, sizeof(ListaggState*)));
  if (!slot) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  if (!*slot) {
    *slot = new ListaggState;
    if (!IsOracleNull(argv[1])) (*slot)->separator = Text(argv[1]);
    for (int i = 3; i < argc; i += 2) (*slot)->orders.push_back(sqlite3_value_int(argv[i]));
  }
  // NULL values are skipped only after the state exists, so a group of nulls still reaches
  // ListaggFinal with no rows and gives NULL.
  if (IsOracleNull(argv[0])) return;
  ListaggState& state = **slot;
  ListaggRow row;
  row.value = ListaggText(argv[0]);
  for (int i = 2; i < argc; i += 2) row.keys.push_back(KeyOf(argv[i]));
  // A separator is counted before every row but the first: 'ab' and 'c' joined by ', ' add 2 and
  // then 1 + 2, giving 5, the length of "ab, c".
  state.bytes += row.value.size() + (state.rows.empty() ? 0 : state.separator.size());
  state.rows.push_back(std::move(row));
}

void ListaggFinal(sqlite3_context* ctx) {
  // Size 0 allocates nothing, so a group where ListaggStep never ran gives a null slot and a NULL
  // result.
  auto** slot = static_cast<ListaggState**>(sqlite3_aggregate_context(ctx, 0));
  if (!slot || !*slot) {
    sqlite3_result_null(ctx);
    return;
  }
  // unique_ptr takes ownership so the state is freed on every return below; the slot is cleared so
  // it is not freed twice.
  std::unique_ptr<ListaggState> state(*slot);
  *slot = nullptr;
  if (state->rows.empty()) {
    sqlite3_result_null(ctx);
    return;
  }
  // The byte limit is checked before sorting, against kMaxVarchar2Bytes.
  if (state->bytes > kMaxVarchar2Bytes) {
    sqlite3_result_error(ctx, "ORA-01489: result of string concatenation is too long", -1);
    return;
  }
  // stable_sort keeps the input order of rows whose keys are all equal; each key uses its own
  // order code.
  std::stable_sort(state->rows.begin(), state->rows.end(), [&](const ListaggRow& a, const ListaggRow& b) {
    for (std::size_t i = 0; i < state->orders.size(); ++i) {
      int c = CompareKeys(a.keys[i], b.keys[i], state->orders[i]);
      if (c != 0) return c < 0;
    }
    return false;
  });
  std::string text;
  text.reserve(state->bytes);
  for (std::size_t i = 0; i < state->rows.size(); ++i) {
    if (i > 0) text += state->separator;
    text += state->rows[i].value;
  }
  ResultText(ctx, text);
}

// Code points of a UTF-8 text.
std::u32string CodePoints(const std::string& utf8) {
  // Surrogate pairs become one code point: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600. An unpaired surrogate is kept as it is.
  std::u16string units = Utf8ToUtf16(utf8);
  std::u32string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

// Oracle's LIKE: letter case counts, '_' is one character, '%' any run of them, and the
// escape character (one character) may only precede '_', '%' or itself. SQLite calls
// like(pattern, text [, escape]).
void Like(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // A NULL or empty pattern, text or escape gives NULL, not false.
  if (IsOracleNull(argv[0]) || IsOracleNull(argv[1]) || (argc > 2 && IsOracleNull(argv[2]))) {
    sqlite3_result_null(ctx);
    return;
  }
  enum Kind { kChar, kOne, kAny };
  struct Element {
    Kind kind;
    char32_t c;
  };
  const std::u32string pattern = CodePoints(Text(argv[0]));
  const std::u32string text = CodePoints(Text(argv[1]));
  bool escaping = false;
  char32_t escape = 0;
  if (argc > 2) {
    std::u32string e = CodePoints(Text(argv[2]));
    if (e.size() != 1) {
      sqlite3_result_error(ctx, "ORA-01425: escape character must be character string of length 1", -1);
      return;
    }
    escaping = true;
    escape = e[0];
  }
  std::vector<Element> elements;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char32_t c = pattern[i];
    // An escape must be followed by '%', '_' or itself, and that next character becomes a literal.
    if (escaping && c == escape) {
      if (i + 1 >= pattern.size() || (pattern[i + 1] != '%' && pattern[i + 1] != '_' && pattern[i + 1] != escape)) {
        sqlite3_result_error(ctx, "ORA-01424: missing or illegal character following the escape character", -1);
        return;
      }
      elements.push_back({kChar, pattern[++i]});
    } else if (c == '%') {
      // Runs of '%' collapse into one kAny element.
      if (elements.empty() || elements.back().kind != kAny) elements.push_back({kAny, 0});
    } else if (c == '_') {
      elements.push_back({kOne, 0});
    } else {
      elements.push_back({kChar, c});
    }
  }
  // Greedy match that backtracks to the last '%'.
  std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  // For 'a%c' against 'abcc', the match reaches the end of the pattern at the first 'c'. The
  // remaining 'c' sends it back to the last '%' with resume moved one character, and the final 'c'
  // then matches, giving 1.
  while (t < text.size()) {
    if (p < elements.size() && (elements[p].kind == kOne || (elements[p].kind == kChar && elements[p].c == text[t]))) {
      ++p;
      ++t;
    } else if (p < elements.size() && elements[p].kind == kAny) {
      star = p++;
      resume = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      sqlite3_result_int(ctx, 0);
      return;
    }
  }
  while (p < elements.size() && elements[p].kind == kAny) ++p;
  sqlite3_result_int(ctx, p == elements.size() ? 1 : 0);
}

// Letter case as the server changes it (UpperText, LowerText); NULL stays NULL.
void ChangeCase(sqlite3_context* ctx, sqlite3_value* v, std::string (*change)(std::string_view)) {
  if (IsOracleNull(v)) {
    sqlite3_result_null(ctx);
    return;
  }
  // Numbers are turned into text first, so UPPER(5) gives the text '5'.
  ResultText(ctx, change(ListaggText(v)));
}

void Upper(sqlite3_context* ctx, int, sqlite3_value** argv) { ChangeCase(ctx, argv[0], UpperText); }
void Lower(sqlite3_context* ctx, int, sqlite3_value** argv) { ChangeCase(ctx, argv[0], LowerText); }

// ORA_CHECK_LENGTH(table, column, maximum, in_characters, value): fails as the server does
// when a value does not fit its column (ORA-12899); lengths count bytes unless the column was
// declared in characters. Called by the length triggers of SqliteBackend.
void CheckLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // A NULL or empty value always fits. Otherwise the value is measured as text, in code points
  // when argv[3] is nonzero and in bytes when it is zero, and NULL means it fits.
  if (IsOracleNull(argv[4])) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::string value = ListaggText(argv[4]);
  const long long maximum = sqlite3_value_int64(argv[2]);
  const long long actual = sqlite3_value_int(argv[3]) ? static_cast<long long>(CodePoints(value).size())
                                                      : static_cast<long long>(value.size());
  if (actual <= maximum) {
    sqlite3_result_null(ctx);
    return;
  }
  // "OWNER.TABLE" is written as the server names it: "OWNER"."TABLE"."COLUMN".
  std::string table = Text(argv[0]), name;
  std::size_t dot = table.find('.');
  // For table "S.T", column "C", maximum 10 and actual 12, the message ends 'column "S"."T"."C"
  // (actual: 12, maximum: 10)'.
  name = dot == std::string::npos ? "\"" + table + "\"" : "\"" + table.substr(0, dot) + "\".\"" + table.substr(dot + 1) + "\"";
  const std::string message = "ORA-12899: value too large for column " + name + ".\"" + Text(argv[1]) +
                              "\" (actual: " + std::to_string(actual) + ", maximum: " + std::to_string(maximum) + ")";
  sqlite3_result_error(ctx, message.c_str(), -1);
}

void Add(sqlite3* db, const char* name, int args, void (*fn)(sqlite3_context*, int, sqlite3_value**),
         bool deterministic = true) {
  // Registered functions take UTF-8 and are marked deterministic unless asked otherwise, which
  // lets SQLite factor repeated calls.
  int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
  sqlite3_create_function_v2(db, name, args, flags, nullptr, fn, nullptr, nullptr, nullptr);
}

}  // namespace

double StatementTimeNow() {
  // Oracle's DATE keeps whole seconds.
  CivilTime t = DecodeDateTime(NowLocal());
  // Milliseconds are zeroed so that times read in the same second are equal.
  t.millisecond = 0;
  return EncodeDateTime(t);
}

void RegisterOracleFunctions(sqlite3* db, const std::string& user, StatementClock* clock) {
  // Each name is registered once per argument count it accepts. DECODE takes any count and checks
  // it itself.
  Add(db, "NVL", 2, Nvl);
  Add(db, "REPLACE", 2, Replace);
  Add(db, "REPLACE", 3, Replace);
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
  // ORA_SYSDATE is not marked deterministic, because its value changes from one statement to the
  // next.
  sqlite3_create_function_v2(db, "ORA_SYSDATE", 0, SQLITE_UTF8, clock, Sysdate,
                             nullptr, nullptr, nullptr);
  // The connection owns this copy of user and deletes it through the destructor callback.
  sqlite3_create_function_v2(db, "ORA_USER", 0, SQLITE_UTF8, new std::string(user), User, nullptr,
                             nullptr, [](void* p) { delete static_cast<std::string*>(p); });
  // Registered as an aggregate with any number of arguments; ListaggStep checks the count.
  sqlite3_create_function_v2(db, kListaggFunction, -1, SQLITE_UTF8, nullptr, nullptr, ListaggStep, ListaggFinal,
                             nullptr);
  // Registering like() for two and three arguments makes SQLite's LIKE and LIKE ... ESCAPE
  // operators use it.
  Add(db, "LIKE", 2, Like);
  Add(db, "LIKE", 3, Like);
  Add(db, "UPPER", 1, Upper);
  Add(db, "LOWER", 1, Lower);
  Add(db, kCheckLengthFunction, 5, CheckLength);
}

}  // namespace r08::db::sqlite
