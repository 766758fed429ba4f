// The column-breaking rules from tables of cases: heights and room in, placement and the rows
// that stay in the column out.
#include "platform/report/column_breaks.h"

#include <gtest/gtest.h>

namespace r08::report {
namespace {

TEST(PlaceRun, WholeHereWholeInTheNextColumnOrBroken) {
  struct Case {
    const char* name;
    double height, room, next_room;
    bool keep_together, column_holds_rows;
    RunPlacement expected;
  } cases[] = {
      {"fits the rest", 30, 30, 130, true, true, RunPlacement::Here},
      {"kept, moves to a next column it fits", 31, 30, 130, true, true, RunPlacement::NextColumn},
      // The demo day's lot of 45 sides: taller than page 1's second column, shorter than a column
      // of page 2. The empty column takes its first rows instead of being skipped.
      {"never skips an empty column", 134, 120, 138, true, false, RunPlacement::Broken},
      {"taller than a whole column", 200, 30, 130, true, true, RunPlacement::Broken},
      {"not kept together", 31, 30, 130, false, true, RunPlacement::Broken},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceRun(c.height, c.room, c.next_room, c.keep_together, c.column_holds_rows), c.expected) << c.name;
  }
}

TEST(RowsForColumn, AtLeastThreeOnEachSideOfABreak) {
  const std::vector<double> ten(10, 3.0);
  struct Case {
    const char* name;
    std::vector<double> rows;
    double room;
    bool column_holds_rows;
    std::size_t expected;
  } cases[] = {
      {"all fit", ten, 30, true, 10},
      {"as many as fit", ten, 16, true, 5},
      {"three at the bottom", ten, 9, true, 3},
      {"two would stay alone: none, the run starts in the next column", ten, 8, true, 0},
      {"one would stay alone", ten, 3.5, true, 0},
      {"an empty column takes what fits even under three", ten, 8, false, 2},
      {"an empty column too short for one row takes one", ten, 1, false, 1},
      {"nine fit, one would go on alone: three go on", ten, 27, true, 7},
      {"eight fit, two would go on alone: three go on", ten, 24, true, 7},
      {"four rows, three fit: none here rather than one carried", {3, 3, 3, 3}, 9, true, 0},
      {"five rows, four fit: none here (two and three would break the rule)", {3, 3, 3, 3, 3}, 12, true, 0},
      {"six rows, five fit: three and three", {3, 3, 3, 3, 3, 3}, 15, true, 3},
      {"rows of their own heights", {3, 3, 9.5, 3, 3, 3, 3}, 15.5, true, 3},
      {"a row with its total counts as one", {3, 3, 3, 3, 6.2}, 12, true, 0},
      {"nothing left", {}, 10, true, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RowsForColumn(c.rows, c.room, c.column_holds_rows), c.expected) << c.name;
}

}  // namespace
}  // namespace r08::report
