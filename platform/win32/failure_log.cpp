// The window layer's failure log.
#include "platform/win32/failure_log.h"

#include <exception>
#include <utility>

namespace r08::win32 {
namespace {

std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}

}  // namespace

void SetFailureLog(std::function<void(const std::string& text)> sink) { Sink() = std::move(sink); }

void LogCaughtException(const char* where) noexcept {
  try {
    std::string what = "an exception that is not a std::exception";
    try {
      throw;
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    if (Sink()) Sink()(std::string(where) + ": " + what);
  } catch (...) {
    // The log itself failed: nothing more can be done inside a window procedure.
  }
}

}  // namespace r08::win32
