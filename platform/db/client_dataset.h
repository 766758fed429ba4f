// A client data set fed by a provider query: opening it runs the query, takes every row into
// memory and closes the query again. Filter and filtered state survive a reopen.
#pragma once

#include "platform/db/query.h"

namespace r08::db {

class ClientDataSet : public DataSet {
 public:
  explicit ClientDataSet(Query& provider) : provider_(&provider) {}
  void Open() {
    Close();
    provider_->Open();
    Load(provider_->TakeRows());
  }
  Query& provider() { return *provider_; }

 private:
  Query* provider_;
};

}  // namespace r08::db
