// The column-breaking rules of flowing rows.
#include "platform/report/column_breaks.h"

namespace r08::report {
namespace {

constexpr double kEps = 1e-6;

}  // namespace

RunPlacement PlaceRun(double height, double room, double next_room, bool keep_together, bool column_holds_rows) {
  if (height <= room + kEps) return RunPlacement::Here;
  if (keep_together && column_holds_rows && height <= next_room + kEps) return RunPlacement::NextColumn;
  return RunPlacement::Broken;
}

std::size_t RowsForColumn(const std::vector<double>& rows, double room, bool column_holds_rows) {
  const std::size_t n = rows.size();
  std::size_t k = 0;
  double used = 0;
  while (k < n && used + rows[k] <= room + kEps) used += rows[k++];
  if (k < n && n > 1) {
    // Carry at least three on; then leave at least three here, or none.
    if (n - k < kMinRowsAtBreak) k = n > kMinRowsAtBreak ? n - kMinRowsAtBreak : 0;
    if (k < kMinRowsAtBreak && column_holds_rows) k = 0;
  }
  // An empty column takes a row even when it is too short for it (a row taller than a column).
  if (k == 0 && !column_holds_rows && n > 0) k = 1;
  return k;
}

}  // namespace r08::report
