// NAME=VALUE parameter lists with case-insensitive names; the first line of a name wins.
#include "platform/db/param_list.h"

#include "platform/base/text.h"

namespace r08::db {

// Scans the lines in order and compares only the text before each line's first '=' with SameName,
// so lines without '=' never match. Returning the first hit is what makes an earlier line shadow a
// later line of the same name.
int ParamList::Find(std::string_view name) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    std::string_view line = lines_[i];
    std::size_t eq = line.find('=');
    if (eq != std::string_view::npos && SameName(line.substr(0, eq), name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::string ParamList::Get(std::string_view name) const {
  int i = Find(name);
  if (i < 0) return {};
  const std::string& line = lines_[i];
  // The value is everything after the first '=', so the line "A=b=c" reads as "b=c".
  return line.substr(line.find('=') + 1);
}

bool ParamList::Has(std::string_view name) const { return Find(name) >= 0; }

void ParamList::Set(std::string_view name, std::string_view value) {
  // The whole line is rebuilt, so the stored name takes the spelling passed here. Only the first
  // match is replaced, and later lines of that name stay.
  std::string line = std::string(name) + "=" + std::string(value);
  int i = Find(name);
  if (i < 0) {
    lines_.push_back(std::move(line));
  } else {
    lines_[i] = std::move(line);
  }
}

void ParamList::Remove(std::string_view name) {
  int i = Find(name);
  // Only the first matching line goes, so a later line of the same name becomes the one Get
  // returns.
  if (i >= 0) lines_.erase(lines_.begin() + i);
}

}  // namespace r08::db
