// Where rows flowing down columns break: the rules the engine follows when a run of rows (a lot,
// a legend) does not fit the rest of a column. Pure functions of heights, so they are tested
// from tables of cases.
#pragma once

#include <cstddef>
#include <vector>

namespace r08::report {

// Rows of a run broken over columns stay at least this many on each side of the break.
constexpr std::size_t kMinRowsAtBreak = 3;

enum class RunPlacement {
  Here,        // it fits the rest of the column
  NextColumn,  // kept together: moves whole to the next column
  Broken,      // goes row by row (RowsForColumn says how many stay in each column)
};

// A run `height` high, with `room` left in the column and `next_room` in a fresh next column.
// A kept-together run moves whole only from a column that already holds rows of the list, and
// only when it fits the next column whole: a column is never skipped while rows remain.
RunPlacement PlaceRun(double height, double room, double next_room, bool keep_together, bool column_holds_rows);

// How many of `rows` (heights, the rows of a run still to place, each with what must stay with
// it) go into the rest of this column: as many as fit, but at least three at the bottom of a
// column and at least three carried on. 0 means none: the run starts in the next column (only
// when this column already holds rows). A column holding nothing of the list takes at least one
// row, so no column stays empty.
std::size_t RowsForColumn(const std::vector<double>& rows, double room, bool column_holds_rows);

}  // namespace r08::report
