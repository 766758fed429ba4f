// Where the window layer writes a failure it cannot show: one caught inside a window procedure
// or hook, which must not unwind into Windows. The module points it at its daily text log at
// start-up; with no sink set, nothing is written.
#pragma once

#include <functional>
#include <string>

namespace r08::win32 {

void SetFailureLog(std::function<void(const std::string& text)> sink);

// Writes "<where>: <what the exception in flight says>" to the log; never throws. Call it only
// inside a catch block.
void LogCaughtException(const char* where) noexcept;

}  // namespace r08::win32
