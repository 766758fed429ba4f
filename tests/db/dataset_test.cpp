// The client data set: cursor, filter expressions, edit/post and bookmarks.
#include <gtest/gtest.h>

#include "platform/db/dataset.h"
#include "platform/db/error.h"

namespace r08::db {
namespace {

// Four rows, with id 1 twice (sides A and B), one name holding a single quote and a null LADO on
// the last row; every count in the filter cases below is worked out against exactly these rows.
RowSet Chambers() {
  RowSet rs;
  rs.fields = {{"ID_CAMARA", FieldType::Integer}, {"NOME", FieldType::String}, {"LADO", FieldType::String}};
  rs.rows = {
      {Value::Int32(1), Value::Text("Câmara 1"), Value::Text("A")},
      {Value::Int32(2), Value::Text("Câmara 2"), Value::Text("B")},
      {Value::Int32(1), Value::Text("Câmara 1"), Value::Text("B")},
      {Value::Int32(3), Value::Text("O'Brien"), Value::Null()},
  };
  return rs;
}

TEST(DataSet, WalksAllRowsAndCountsThem) {
  DataSet ds;
  ds.Load(Chambers());
  EXPECT_EQ(ds.RecordCount(), 4);
  int seen = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) ++seen;
  EXPECT_EQ(seen, 4);
  // Last leaves the cursor on the fourth row, whose id is 3; a field name that matches nothing
  // throws rather than giving a null field.
  ds.Last();
  EXPECT_EQ(ds.FieldByName("id_camara").AsInteger(), 3);  // names without regard to case
  EXPECT_THROW(ds.FieldByName("NADA"), DbError);
}

// Names are found again after the data set is loaded with other fields or closed: what an
// earlier lookup found does not outlive the fields it was found among.
TEST(DataSet, FieldNamesFollowTheFieldsLoaded) {
  DataSet ds;
  ds.Load(Chambers());
  EXPECT_EQ(ds.FieldIndex("lado"), 2);
  EXPECT_EQ(ds.FieldIndex("Câmara"), -1);
  RowSet other;
  other.fields = {{"LADO", FieldType::String}, {"CÂMARA", FieldType::String}};
  other.rows = {{Value::Text("A"), Value::Text("1")}};
  ds.Load(other);
  EXPECT_EQ(ds.FieldIndex("lado"), 0);
  EXPECT_EQ(ds.FieldIndex("Câmara"), 1);
  EXPECT_EQ(ds.FieldByName("câmara").AsString(), "1");
  ds.Close();
  EXPECT_EQ(ds.FieldIndex("lado"), -1);
}

// A filter only counts while filtering is on, and turning it off brings back all four rows; for
// example "ID_CAMARA <> 1" keeps ids 2 and 3, "LADO = NULL" matches only the O'Brien row's null
// side, and the empty filter keeps all four.
TEST(DataSet, FilterExpressions) {
  struct Case {
    const char* filter;
    int count;
  } cases[] = {
      {"ID_CAMARA = 1", 2},
      {"ID_CAMARA = 1 AND LADO = 'B'", 1},
      {"ID_CAMARA <> 1", 2},
      {"NOME = 'O''Brien'", 1},
      {"LADO = NULL", 1},
      {"ID_CAMARA = 9", 0},
      {"", 4},
  };
  for (const Case& c : cases) {
    DataSet ds;
    ds.Load(Chambers());
    ds.SetFilter(c.filter);
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), c.count) << c.filter;
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 4) << c.filter;
  }
}

// Setting a filter while filtered applies at once and puts the cursor on a visible row, so LADO
// reads "B" from the only id-2 row; a malformed operator and an unknown field both throw.
TEST(DataSet, FilterChangesWhileFilteredAndBadFiltersAreNamed) {
  DataSet ds;
  ds.Load(Chambers());
  ds.SetFiltered(true);
  ds.SetFilter("ID_CAMARA = 2");
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("LADO").AsString(), "B");
  ds.SetFilter("ID_CAMARA = 1");
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_THROW(ds.SetFilter("ID_CAMARA == 1"), DbError);
  EXPECT_THROW(ds.SetFilter("NADA = 1"), DbError);
  EXPECT_EQ(ds.RecordCount(), 2);  // a refused filter leaves the old one in force
}

// Set outside edit state throws; Post writes the edited value into the first row of all_rows,
// while Cancel drops the pending value and the field reads the posted one again.
TEST(DataSet, EditPostAndCancel) {
  DataSet ds;
  ds.Load(Chambers());
  EXPECT_THROW(ds.FieldByName("NOME").Set(Value::Text("x")), DbError);  // not in edit state
  ds.Edit();
  ds.FieldByName("NOME").Set(Value::Text("Câmara Um"));
  ds.Post();
  EXPECT_EQ(ds.all_rows()[0][1].AsString(), "Câmara Um");
  ds.Edit();
  ds.FieldByName("NOME").Set(Value::Text("descartado"));
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NOME").AsString(), "Câmara Um");
}

// The bookmark on the third row stays usable under "ID_CAMARA = 1" because that row passes the
// filter; under "ID_CAMARA = 2" it is hidden, so it reports invalid and going to it throws.
TEST(DataSet, BookmarksSurviveFilteringAndRefuseHiddenRows) {
  DataSet ds;
  ds.Load(Chambers());
  ds.Next();
  ds.Next();  // third row: chamber 1, side B
  DataSet::Bookmark mark = ds.GetBookmark();
  ds.SetFilter("ID_CAMARA = 1");
  ds.SetFiltered(true);
  ds.GotoBookmark(mark);
  EXPECT_EQ(ds.FieldByName("LADO").AsString(), "B");
  ds.SetFilter("ID_CAMARA = 2");
  EXPECT_FALSE(ds.BookmarkValid(mark));
  EXPECT_THROW(ds.GotoBookmark(mark), DbError);
}

}  // namespace
}  // namespace r08::db
