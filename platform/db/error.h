// The database layer's exception: a message, as the server or driver gave it.
#pragma once

#include <stdexcept>
#include <string>

namespace r08::db {

class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message, int native_code = 0)
      : std::runtime_error(message), native_code_(native_code) {}
  int native_code() const { return native_code_; }

 private:
  int native_code_;
};

}  // namespace r08::db
