// The seam between the connection and a database engine: open a session, run one statement.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/dataset.h"
#include "platform/db/param_list.h"
#include "platform/db/value.h"

namespace r08::db {

struct BoundParam {
  std::string name;  // without the colon
  Value value;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Opens the session with the connection's parameters; raises DbError on failure.
  virtual void Open(const ParamList& params) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Runs one statement, written in the server's dialect with :name markers. Returns the
  // result rows (none for statements that return none).
  virtual RowSet Execute(const std::string& sql, const std::vector<BoundParam>& params) = 0;
  // Runs one statement that returns no rows once for each set of values, as one request where
  // the engine can take them together. Every set is tried. With `errors`, it receives one text
  // per set (empty: done); without, the first failure is raised once all were tried. This
  // default sends the sets one by one.
  virtual void ExecuteBatch(const std::string& sql, const std::vector<std::vector<BoundParam>>& sets,
                            std::vector<std::string>* errors);
  // A read-only transaction: the statements between the two calls read one snapshot of the
  // database and may write nothing. This default raises: an engine without one cannot promise it.
  virtual void BeginReadOnly();
  // Ends it: commit (nothing to keep, so both ends are alike) or roll back. Autocommit again after.
  virtual void EndReadOnly(bool commit);
};

}  // namespace r08::db
