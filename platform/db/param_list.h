// A connection's parameter list: NAME=VALUE lines, names compared without regard to case,
// the first line of a name wins, an absent name reads as empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace r08::db {

class ParamList {
 public:
  ParamList() = default;
  explicit ParamList(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // Value of the first line whose name matches; empty when there is none.
  std::string Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Replaces the value of the first matching line, or appends a line.
  void Set(std::string_view name, std::string_view value);
  // Removes the first matching line.
  void Remove(std::string_view name);
  void Clear() { lines_.clear(); }

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  int Find(std::string_view name) const;
  std::vector<std::string> lines_;
};

}  // namespace r08::db
