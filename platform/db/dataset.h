// An in-memory data set: typed fields, all rows fetched, a cursor, a client-side filter
// ("FIELD = value" terms joined by AND), edit/post and bookmarks.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/value.h"

namespace r08::db {

enum class FieldType { Unknown, Integer, Largeint, Float, DateTime, String, Blob };
const char* FieldTypeName(FieldType t);

// How a field takes part in the update statements a provider generates: written by them
// (InUpdate), in the where-clause that finds the record (InWhere), identifying it (InKey).
enum ProviderFlag : unsigned { pfInUpdate = 1, pfInWhere = 2, pfInKey = 4, pfHidden = 8 };
using ProviderFlags = unsigned;

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Unknown;
  ProviderFlags provider_flags = pfInUpdate | pfInWhere;
  bool required = false;
};

using Row = std::vector<Value>;

struct RowSet {
  std::vector<FieldDef> fields;
  std::vector<Row> rows;
  long long rows_affected = 0;
};

class DataSet;

// A handle on one field of the current record.
class Field {
 public:
  Field(DataSet* owner, int index) : owner_(owner), index_(index) {}
  const std::string& name() const;
  FieldType type() const;
  const Value& value() const;
  bool IsNull() const { return value().IsNull(); }
  std::int32_t AsInteger() const { return value().AsInteger(); }
  double AsFloat() const { return value().AsFloat(); }
  double AsDateTime() const { return value().AsDateTime(); }
  std::string AsString() const { return value().AsString(); }
  void Set(Value v);  // only in edit state
  ProviderFlags provider_flags() const;
  void set_provider_flags(ProviderFlags flags);
  bool required() const;
  void set_required(bool on);

 private:
  DataSet* owner_;
  int index_;
};

class DataSet {
 public:
  enum class State { Inactive, Browse, Edit };
  using Bookmark = long long;  // the row's position in the unfiltered rows

  virtual ~DataSet() = default;

  // Replaces the content and opens the data set on its first visible row.
  void Load(RowSet rows);
  virtual void Close();
  bool Active() const { return state_ != State::Inactive; }
  State state() const { return state_; }

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  const FieldDef& field_def(int i) const { return fields_.at(i); }
  const std::vector<FieldDef>& field_defs() const { return fields_; }
  int FieldIndex(std::string_view name) const;  // -1 when absent
  Field FieldByName(std::string_view name);     // raises DbError when absent
  Field Fields(int index);

  int RecordCount() const;  // visible rows
  bool IsEmpty() const { return RecordCount() == 0; }
  void First();
  void Last();
  void Next();
  void Prior();
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  int RecNo() const;  // 1-based among visible rows, 0 when there is none
  void SetRecNo(int recno);  // moves to the visible row recno (1-based); raises when there is none
  // The visible row at a 0-based index, without moving the cursor (grids read rows this way).
  const Row& VisibleRow(int index) const { return rows_.at(visible_.at(index)); }

  // Client-side filter; takes effect while Filtered is true.
  void SetFilter(std::string expression);
  const std::string& Filter() const { return filter_; }
  void SetFiltered(bool on);
  bool Filtered() const { return filtered_; }

  void Edit();
  void Post();
  void Cancel();

  Bookmark GetBookmark() const;
  bool BookmarkValid(Bookmark b) const;
  void GotoBookmark(Bookmark b);

  // Every row, visible or not, in order.
  const std::vector<Row>& all_rows() const { return rows_; }
  // Hands the fields and every row over (a provider to its client data set) and closes.
  RowSet TakeRows();
  const Value& CurrentValue(int field) const;

 protected:
  friend class Field;
  void SetCurrentValue(int field, Value v);

 private:
  struct Term {
    int field;
    Value value;
    bool negate;
  };
  void Refilter();
  bool Visible(const Row& row) const;
  std::vector<Term> ParseFilter(const std::string& expression) const;

  State state_ = State::Inactive;
  std::vector<FieldDef> fields_;
  std::vector<Row> rows_;
  std::vector<int> visible_;  // indexes into rows_
  int pos_ = -1;              // index into visible_
  bool eof_ = true, bof_ = true;
  std::string filter_;
  bool filtered_ = false;
  std::vector<Term> terms_;
  Row edit_buffer_;
};

}  // namespace r08::db
