// The database layer's exception: a message, as the server or driver gave it.
#pragma once

#include <stdexcept>
#include <string>

namespace r08::db {

class DbError : public std::runtime_error {
 public:
  // `session_lost`: the backend knows the session is gone (its file damaged or changed under it);
  // the connection also reads the server's own codes for a lost session.
  explicit DbError(const std::string& message, int native_code = 0, bool session_lost = false)
      : std::runtime_error(message), native_code_(native_code), session_lost_(session_lost) {}
  int native_code() const { return native_code_; }
  bool session_lost() const { return session_lost_; }

 private:
  int native_code_;
  bool session_lost_;
};

}  // namespace r08::db
