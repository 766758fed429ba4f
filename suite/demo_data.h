// Deterministic demo data for the embedded suite database: one slaughter day of the three
// companies (orders, lots, registrations, typifications, storage, anomalies, chamber history).
#pragma once

#include <cstdint>
#include <string>

namespace r08::suite {

struct DemoOptions {
  int animals = 600;       // animals slaughtered on the day, 0..200000
  std::uint64_t seed = 1;  // the same options always give the same table contents
  double date = 0;         // day number; 0 = today (r08::NowLocal() truncated)
};

// What was written for the day itself (the few rows of the previous day are not counted).
struct DemoSummary {
  int lots = 0;           // TARVO_PEC.LOTE_ABATE rows dated the day
  int registrations = 0;  // TARVO_PEC.REGISTRO_ABATE rows of the day (= animals)
  int sides = 0;          // carcass sides hung on a storage address
  int anomalies = 0;      // TARVO_PEC.HISTORICO_ANOMALIA rows of the day's registrations
  double date = 0;        // the day number used
};

// Fills a database made by CreateSuiteDatabase with one slaughter day; raises db::DbError.
// The database must not hold slaughter data yet. Everything is written in one transaction.
DemoSummary GenerateSlaughterDay(const std::string& database_path, const DemoOptions& options);

}  // namespace r08::suite
