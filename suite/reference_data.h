// The suite's reference data: companies, lines, qualifications, anomaly reasons, control points,
// chambers and their storage addresses, cattle owners and farms.
#pragma once

namespace r08::suite {

extern const char* const kReferenceData;

}  // namespace r08::suite
