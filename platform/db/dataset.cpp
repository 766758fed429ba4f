// In-memory data set: cursor over visible rows, filter terms, edit buffer, bookmarks.
#include "platform/db/dataset.h"

#include "platform/base/text.h"
#include "platform/db/error.h"
#include "platform/db/sql_lexer.h"

namespace r08::db {

const char* FieldTypeName(FieldType t) {
  switch (t) {
    case FieldType::Unknown: return "Unknown";
    case FieldType::Integer: return "Integer";
    case FieldType::Largeint: return "Largeint";
    case FieldType::Float: return "Float";
    case FieldType::DateTime: return "DateTime";
    case FieldType::String: return "String";
    case FieldType::Blob: return "Blob";
  }
  return "Unknown";
}

const std::string& Field::name() const { return owner_->field_def(index_).name; }
FieldType Field::type() const { return owner_->field_def(index_).type; }
const Value& Field::value() const { return owner_->CurrentValue(index_); }
void Field::Set(Value v) { owner_->SetCurrentValue(index_, std::move(v)); }
ProviderFlags Field::provider_flags() const { return owner_->field_def(index_).provider_flags; }
// field_def gives only a const reference, so the setters write into fields_ directly through
// friend access.
void Field::set_provider_flags(ProviderFlags flags) { owner_->fields_.at(index_).provider_flags = flags; }
bool Field::required() const { return owner_->field_def(index_).required; }
void Field::set_required(bool on) { owner_->fields_.at(index_).required = on; }

// fields_ must be in place before ParseFilter, because FieldIndex resolves each term's name to an
// index in the new fields; the lookup cache is cleared for the same reason, since it holds indexes
// of the old fields.
void DataSet::Load(RowSet rows) {
  fields_ = std::move(rows.fields);
  field_lookups_.clear();
  rows_ = std::move(rows.rows);
  state_ = State::Browse;
  terms_ = filtered_ ? ParseFilter(filter_) : std::vector<Term>{};
  Refilter();
  First();
}

// fields_ and rows_ are moved out before Close, so Close only clears emptied vectors;
// rows_affected of the handed-over set is always 0.
RowSet DataSet::TakeRows() {
  RowSet taken{std::move(fields_), std::move(rows_), 0};
  Close();
  return taken;
}

// filter_ and filtered_ are kept, so a later Load applies the same filter again.
void DataSet::Close() {
  state_ = State::Inactive;
  fields_.clear();
  field_lookups_.clear();
  rows_.clear();
  visible_.clear();
  terms_.clear();
  pos_ = -1;
  eof_ = bof_ = true;
}

// The cache is keyed by the exact text asked for and also remembers misses as -1; once it holds
// 256 names, new names are searched linearly on every call.
int DataSet::FieldIndex(std::string_view name) const {
  if (const auto found = field_lookups_.find(name); found != field_lookups_.end()) return found->second;
  int index = -1;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (SameName(fields_[i].name, name)) {
      index = static_cast<int>(i);
      break;
    }
  }
  constexpr std::size_t kMostNames = 256;  // names made up at run time do not grow it for ever
  if (field_lookups_.size() < kMostNames) field_lookups_.emplace(std::string(name), index);
  return index;
}

Field DataSet::FieldByName(std::string_view name) {
  int i = FieldIndex(name);
  if (i < 0) throw DbError("Field '" + Abbreviated(name) + "' not found");
  return Field(this, i);
}

Field DataSet::Fields(int index) {
  if (index < 0 || index >= FieldCount()) throw DbError("Field index out of range");
  return Field(this, index);
}

int DataSet::RecordCount() const { return state_ == State::Inactive ? 0 : static_cast<int>(visible_.size()); }

// With no visible rows, pos_ is -1 and both Eof and Bof are true.
void DataSet::First() {
  pos_ = visible_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = visible_.empty();
}

void DataSet::Last() {
  pos_ = visible_.empty() ? -1 : static_cast<int>(visible_.size()) - 1;
  eof_ = true;
  bof_ = visible_.empty();
}

// A pending edit is posted before the move; on the last row the cursor stays put and only eof_ is
// set, e.g. three rows with pos_ 2 keep pos_ 2.
void DataSet::Next() {
  if (state_ == State::Edit) Post();
  bof_ = false;
  if (pos_ + 1 < static_cast<int>(visible_.size())) {
    ++pos_;
  } else {
    eof_ = true;
  }
}

void DataSet::Prior() {
  if (state_ == State::Edit) Post();
  eof_ = false;
  if (pos_ > 0) {
    --pos_;
  } else {
    bof_ = true;
  }
}

int DataSet::RecNo() const { return pos_ < 0 ? 0 : pos_ + 1; }

// The range check runs before Post, so an invalid recno throws with the edit still pending.
void DataSet::SetRecNo(int recno) {
  if (recno < 1 || recno > static_cast<int>(visible_.size())) throw DbError("Record not found");
  if (state_ == State::Edit) Post();
  pos_ = recno - 1;
  eof_ = bof_ = false;
}

// The expression is parsed before it is stored, so an invalid one throws and leaves filter_ and
// terms_ unchanged; while the filter is off or the set is closed it is only stored and parsed
// later by SetFiltered or Load.
void DataSet::SetFilter(std::string expression) {
  std::vector<Term> terms = filtered_ && Active() ? ParseFilter(expression) : terms_;
  filter_ = std::move(expression);
  if (filtered_ && Active()) {
    terms_ = std::move(terms);
    Refilter();
    First();
  }
}

// Parsing comes before filtered_ changes, so a bad filter leaves the flag as it was; switching off
// keeps terms_, which Refilter then ignores.
void DataSet::SetFiltered(bool on) {
  if (on && Active()) terms_ = ParseFilter(filter_);
  filtered_ = on;
  if (Active()) {
    Refilter();
    First();
  }
}

// A second Edit keeps the changes already in the buffer instead of copying the row again.
void DataSet::Edit() {
  if (state_ == State::Inactive) throw DbError("Cannot perform this operation on a closed dataset");
  if (pos_ < 0) throw DbError("Cannot edit an empty dataset");
  if (state_ == State::Edit) return;
  edit_buffer_ = rows_[visible_[pos_]];
  state_ = State::Edit;
}

// After Refilter pos_ keeps its index, so it lands on the following visible row: visible {0, 2, 5}
// at pos_ 1, row 2 stops matching, visible becomes {0, 5} and pos_ 1 now shows row 5; if nothing
// stays visible pos_ becomes -1.
void DataSet::Post() {
  if (state_ != State::Edit) return;
  int row = visible_[pos_];
  rows_[row] = std::move(edit_buffer_);
  state_ = State::Browse;
  // A posted row that no longer matches the filter leaves the visible rows.
  if (filtered_ && !Visible(rows_[row])) {
    Refilter();
    if (pos_ >= static_cast<int>(visible_.size())) pos_ = static_cast<int>(visible_.size()) - 1;
    eof_ = visible_.empty();
  }
}

void DataSet::Cancel() {
  if (state_ == State::Edit) state_ = State::Browse;
  edit_buffer_.clear();
}

// A bookmark is an index into rows_, so it outlives any refiltering as long as the rows themselves
// are not replaced.
DataSet::Bookmark DataSet::GetBookmark() const { return pos_ < 0 ? -1 : visible_[pos_]; }

bool DataSet::BookmarkValid(Bookmark b) const {
  for (int v : visible_) {
    if (v == b) return true;
  }
  return false;
}

// A pending edit is posted only once the row is found; an unknown bookmark throws with the edit
// still pending.
void DataSet::GotoBookmark(Bookmark b) {
  // Going back to the row just left (a look at the next row) is found without a search.
  for (int i : {pos_, pos_ - 1}) {
    if (i >= 0 && i < static_cast<int>(visible_.size()) && visible_[static_cast<std::size_t>(i)] == b) {
      if (state_ == State::Edit) Post();
      pos_ = i;
      eof_ = bof_ = false;
      return;
    }
  }
  for (std::size_t i = 0; i < visible_.size(); ++i) {
    if (visible_[i] == b) {
      if (state_ == State::Edit) Post();
      pos_ = static_cast<int>(i);
      eof_ = bof_ = false;
      return;
    }
  }
  throw DbError("Record not found");
}

// In edit state reads come from the buffer, so fields show unposted values; with no current row a
// shared null is returned.
const Value& DataSet::CurrentValue(int field) const {
  static const Value kNull = Value::Null();
  if (state_ == State::Edit) return edit_buffer_.at(field);
  if (pos_ < 0) return kNull;
  return rows_[visible_[pos_]].at(field);
}

void DataSet::SetCurrentValue(int field, Value v) {
  if (state_ != State::Edit) throw DbError("Dataset not in edit or insert mode");
  edit_buffer_.at(field) = std::move(v);
}

void DataSet::Refilter() {
  visible_.clear();
  visible_.reserve(rows_.size());
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (!filtered_ || Visible(rows_[i])) visible_.push_back(static_cast<int>(i));
  }
}

// Every term must hold. A term fails when its equality equals its negate flag, so "F = x" needs
// equal and "F <> x" needs not equal.
bool DataSet::Visible(const Row& row) const {
  for (const Term& t : terms_) {
    const Value& v = row.at(t.field);
    bool equal;
    // A null equals only a null, so "F <> NULL" keeps exactly the rows where F is not null.
    if (v.IsNull() || t.value.IsNull()) {
      equal = v.IsNull() && t.value.IsNull();
    } else if (t.value.IsText()) {
      // Two texts compare as they are, without a copy of either.
      equal = v.IsText() ? v.Bytes() == t.value.Bytes() : v.AsString() == t.value.AsString();
    } else {
      // A text row value meets a numeric term only when its string form matches the term's string
      // form and the numbers are also equal; other values compare as floats.
      equal = !v.IsText() || v.AsString() == t.value.AsString() ? v.AsFloat() == t.value.AsFloat() : false;
    }
    if (equal == t.negate) return false;
  }
  return true;
}

// Parses terms "FIELD = value" or "FIELD <> value" joined by AND; values are numbers,
// 'quoted texts' or NULL. An empty expression shows every row.
std::vector<DataSet::Term> DataSet::ParseFilter(const std::string& expression) const {
  std::vector<Token> tokens;
  for (Token& t : Tokenize(expression)) {
    if (t.kind != TokenKind::Space) tokens.push_back(std::move(t));
  }
  std::vector<Term> terms;
  std::size_t i = 0;
  auto fail = [&]() -> DbError {
    return DbError("Invalid filter expression: " + Abbreviated(expression));
  };
  while (i < tokens.size()) {
    if (!terms.empty()) {
      if (!SameName(tokens[i].text, "AND")) throw fail();
      ++i;
    }
    // Each term needs at least a name and an operator after the optional AND.
    if (i + 1 >= tokens.size()) throw fail();
    const Token& name = tokens[i];
    std::string field_name = name.text;
    // Quoted or bracketed names lose their first and last character.
    if (name.kind == TokenKind::QuotedName || (name.text.size() > 1 && name.text.front() == '[')) {
      field_name = name.text.substr(1, name.text.size() - 2);
    } else if (name.kind != TokenKind::Word) {
      throw fail();
    }
    int field = FieldIndex(field_name);
    if (field < 0) throw DbError("Field '" + Abbreviated(field_name) + "' not found");
    const Token& op = tokens[i + 1];
    bool negate;
    if (op.text == "=") {
      negate = false;
    } else if (op.text == "<>" || op.text == "!=") {
      negate = true;
    } else {
      throw fail();
    }
    std::size_t j = i + 2;
    Value value;
    bool minus = false;
    // A leading minus is accepted only before a number.
    if (j < tokens.size() && tokens[j].text == "-") {
      minus = true;
      ++j;
    }
    if (j >= tokens.size()) throw fail();
    const Token& v = tokens[j];
    if (v.kind == TokenKind::Number) {
      value = Value::Double(std::stod(v.text) * (minus ? -1 : 1));
    } else if (v.kind == TokenKind::String && !minus) {
      // The outer quotes are dropped and a doubled quote becomes one: 'it''s' gives it's, as k
      // skips the second quote.
      std::string text;
      for (std::size_t k = 1; k + 1 < v.text.size(); ++k) {
        text += v.text[k];
        if (v.text[k] == '\'') ++k;
      }
      value = Value::Text(text);
    } else if (v.kind == TokenKind::Word && SameName(v.text, "NULL") && !minus) {
      value = Value::Null();
    } else {
      throw fail();
    }
    terms.push_back(Term{field, value, negate});
    i = j + 1;
  }
  return terms;
}

}  // namespace r08::db
