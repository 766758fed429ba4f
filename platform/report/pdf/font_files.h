// Where the Liberation Sans files are: where the build found them when they are still there
// (no font configuration read), otherwise where fontconfig says, as cairo's own text finds them.
#pragma once

#include <string>

namespace r08::report {

// The file of the face. Throws std::runtime_error naming the face when none is found.
std::string FontFile(bool bold, bool italic);
// The same with the path the build found given (empty: none); for tests.
std::string FontFile(bool bold, bool italic, const std::string& built);

}  // namespace r08::report
