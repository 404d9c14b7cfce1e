#pragma once
// Reading records from parsed JSON (object form). Every key is optional and
// leaves its field at the default when absent; unknown keys are skipped
// without looking at their values; members are taken in ascending byte order
// of their keys (the order nlohmann::json keeps them in); a value of the
// wrong kind fails the whole reading with one type message,
// "invalid type: {found}, expected {expected}".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/records.hpp"
#include "db/result.hpp"

namespace stralo {

// Names of expected kinds in type messages.
inline constexpr std::string_view EXPECTED_STRING = "a string";
inline constexpr std::string_view EXPECTED_SEQUENCE = "a sequence";
inline constexpr std::string_view EXPECTED_F64 = "f64";  // a number-or-null field
inline constexpr std::string_view EXPECTED_I64 = "i64";  // a list position

// What a value is, as type messages name it: null, boolean `true`,
// integer `5`, floating point `2.5`, string "abc", sequence, map.
std::string describe_found(const nlohmann::json& value);
// "invalid type: {found}, expected {expected}"
std::string type_message(const nlohmann::json& found, std::string_view expected);

// Record readers, each taking a JSON object (anything else reads as a type
// error expecting the record's name).
Result<Site> read_site(const nlohmann::json& object);
Result<Borehole> read_borehole(const nlohmann::json& object);
Result<Layer> read_layer(const nlohmann::json& object);
Result<Sample> read_sample(const nlohmann::json& object);
Result<WaterLevel> read_water_level(const nlohmann::json& object);
Result<InSituTest> read_in_situ_test(const nlohmann::json& object);
Result<CoreRun> read_core_run(const nlohmann::json& object);
Result<WellElement> read_well_element(const nlohmann::json& object);
Result<Remark> read_remark(const nlohmann::json& object);

// Key matchers: the index of the field the key names (in declaration order),
// or none when the key is no field of the record. Exact and case-sensitive.
std::optional<int> match_site_field(std::string_view key);
std::optional<int> match_borehole_field(std::string_view key);
std::optional<int> match_layer_field(std::string_view key);
std::optional<int> match_sample_field(std::string_view key);
std::optional<int> match_water_level_field(std::string_view key);
std::optional<int> match_in_situ_test_field(std::string_view key);
std::optional<int> match_core_run_field(std::string_view key);
std::optional<int> match_well_element_field(std::string_view key);

// List readers: the value must be an array; each element may be an object
// or a positional array.
Result<std::vector<Borehole>> read_borehole_list(const nlohmann::json& value);
Result<std::vector<Layer>> read_layer_list(const nlohmann::json& value);
Result<std::vector<Sample>> read_sample_list(const nlohmann::json& value);
Result<std::vector<WaterLevel>> read_water_level_list(const nlohmann::json& value);
Result<std::vector<InSituTest>> read_in_situ_test_list(const nlohmann::json& value);
Result<std::vector<CoreRun>> read_core_run_list(const nlohmann::json& value);
Result<std::vector<WellElement>> read_well_element_list(const nlohmann::json& value);
Result<std::vector<Remark>> read_remark_list(const nlohmann::json& value);

// A record argument of a command: an object by key, an array by position,
// anything else a type error expecting "struct Site" / "struct Borehole".
Result<Site> site_from_invoke_arg(const nlohmann::json& value);
Result<Borehole> borehole_from_invoke_arg(const nlohmann::json& value);

}  // namespace stralo
