#pragma once
// Reading records from positional arrays: the elements are the record's
// fields in declaration order, without keys. A short array leaves the
// remaining fields at their defaults; a longer one fails with
// "invalid length {n}, expected fewer elements in array" once every field
// has been read. Each function takes the array value itself.
#include <nlohmann/json.hpp>

#include "db/records.hpp"
#include "db/result.hpp"

namespace stralo {

Result<Site> read_site_seq(const nlohmann::json& array);
Result<Borehole> read_borehole_seq(const nlohmann::json& array);
Result<Layer> read_layer_seq(const nlohmann::json& array);
Result<Sample> read_sample_seq(const nlohmann::json& array);
Result<WaterLevel> read_water_level_seq(const nlohmann::json& array);
Result<InSituTest> read_in_situ_test_seq(const nlohmann::json& array);
Result<CoreRun> read_core_run_seq(const nlohmann::json& array);
Result<WellElement> read_well_element_seq(const nlohmann::json& array);
Result<Remark> read_remark_seq(const nlohmann::json& array);

}  // namespace stralo
