#pragma once
// Streaming JSON writer for the records: each record is appended straight
// from its structure to one growing buffer, compact, with every key in field
// order, absent values as null and numbers in the host's fixed form. Writing
// the same records twice gives byte-identical text.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.hpp"
#include "db/result.hpp"
#include "db/settings.hpp"

namespace stralo {

// No record content makes writing fail; the writers still return a Status so
// a future failing value stops the writing and reaches the command's answer.
Status write_site_list(std::string& out, const std::vector<Site>& sites);
Status write_site(std::string& out, const Site& site);
Status write_borehole(std::string& out, const Borehole& borehole);
Status write_layer(std::string& out, const Layer& layer);
Status write_sample(std::string& out, const Sample& sample);
Status write_water_level(std::string& out, const WaterLevel& level);
Status write_in_situ_test(std::string& out, const InSituTest& test);
Status write_core_run(std::string& out, const CoreRun& run);
Status write_well_element(std::string& out, const WellElement& element);
Status write_remark(std::string& out, const Remark& remark);

// The answer of db_load_all: the site list written into a fresh buffer.
Result<std::string> encode_site_list(const std::vector<Site>& sites);

// The first part of the start-up load: {"sites":[...]} with every site as
// write_site writes it, except that each borehole holds its own fields and
// then "depth", without its seven lists.
Result<std::string> encode_start_heads(const std::vector<SiteHeads>& sites);
// The second part, one line per borehole: {"id":...} and the seven lists as
// write_borehole writes them. Strings escape every control character, so a
// line never holds a line break. The lines are appended to `out`, joined by
// "\n", with none before the first or after the last.
Status write_borehole_lists_lines(std::string& out, std::span<const Borehole> boreholes);

// The answer of db_info: its eight keys in their fixed order.
std::string write_db_info(const db::DbInfo& info);

}  // namespace stralo
