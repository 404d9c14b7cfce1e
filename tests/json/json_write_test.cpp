/*
 * Tests writing records as JSON text. Every key is written in field order even for default
 * records. Numbers take the fixed form, and NaN, infinities and absent optionals become null. The
 * site list encoding gives the same compact text on every call and nests complete records. The
 * database info is written as eight keys.
 */
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "json_fixture.hpp"
#include "lib/json/json_write.hpp"

namespace {

using namespace stralo;
using stralo::test::full_site;

// Runs the writer into a fresh string and expects success. The text is returned either way, so a
// failure also shows up as a mismatch in the caller's comparison.
template <class R, class W>
std::string written(const R& record, W writer) {
    std::string out;
    EXPECT_TRUE(writer(out, record).ok());
    return out;
}

// A default record writes "" for strings, null for absent optionals and [] for lists. A site has
// 14 keys, including updatedAt, which the readers shown here never fill.
TEST(JsonWrite, DefaultRecordsWriteEveryKeyInFieldOrder) {
    struct Case {
        std::string text;
        const char* expected;
    };
    const Case cases[] = {
        {written(Layer{}, write_layer),
         R"({"id":"","to":null,"lithology":"","description":"","classification":"","consistency":"","weathering":"","stratigraphy":""})"},
        {written(Sample{}, write_sample), R"({"id":"","from":null,"to":null,"type":"","label":""})"},
        {written(WaterLevel{}, write_water_level), R"({"id":"","depth":null,"kind":"","date":""})"},
        {written(InSituTest{}, write_in_situ_test), R"({"id":"","depth":null,"kind":"","value":null})"},
        {written(CoreRun{}, write_core_run), R"({"id":"","from":null,"to":null,"recovery":null,"rqd":null})"},
        {written(WellElement{}, write_well_element), R"({"id":"","from":null,"to":null,"kind":""})"},
        {written(Remark{}, write_remark), R"({"id":"","depth":null,"text":""})"},
        {written(Borehole{}, write_borehole),
         R"({"id":"","name":"","purpose":"","x":null,"y":null,"elevation":null,"dateStart":"","dateEnd":"","method":"","diameter":"","inclination":"","contractor":"","driller":"","loggedBy":"","checkedBy":"","notes":"","layers":[],"samples":[],"water":[],"tests":[],"coreRuns":[],"well":[],"remarks":[]})"},
        {written(Site{}, write_site),
         R"({"id":"","code":"","name":"","client":"","locality":"","coordSystem":"","heightSystem":"","notes":"","origin":"","remoteId":null,"remoteRev":null,"pulledAt":null,"updatedAt":null,"boreholes":[]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
}

// to 2.0 is written "2.0", a NaN depth and a negative infinite value both become null, and an
// empty remoteId is written as "" rather than null.
TEST(JsonWrite, ValuesTakeTheirKindsForm) {
    Layer layer{"L\"1", 2.0, "CLAY", "jíl\nšedý\t\\ 1/2", "", "", "", ""};
    EXPECT_EQ(written(layer, write_layer),
              R"({"id":"L\"1","to":2.0,"lithology":"CLAY","description":"jíl\nšedý\t\\ 1/2","classification":"","consistency":"","weathering":"","stratigraphy":""})");

    CoreRun run{"c", 0.1, 0.1 + 0.2, 100.0, std::nullopt};
    EXPECT_EQ(written(run, write_core_run),
              R"({"id":"c","from":0.1,"to":0.30000000000000004,"recovery":100.0,"rqd":null})");

    InSituTest test{"t", std::numeric_limits<double>::quiet_NaN(), "SPT", -std::numeric_limits<double>::infinity()};
    EXPECT_EQ(written(test, write_in_situ_test), R"({"id":"t","depth":null,"kind":"SPT","value":null})");

    Site site;
    site.remoteId = "";
    site.updatedAt = "2026-03-09T07:05:41.127Z";
    std::string text = written(site, write_site);
    EXPECT_NE(text.find(R"("remoteId":"","remoteRev":null,"pulledAt":null,"updatedAt":"2026-03-09T07:05:41.127Z","boreholes":[]})"),
              std::string::npos)
        << text;
}

TEST(JsonWrite, SiteListNestsCompleteRecordsAndIsStable) {
    std::vector<Site> sites = {full_site("s1"), Site{}, full_site("s2")};
    Result<std::string> first = encode_site_list(sites);
    Result<std::string> second = encode_site_list(sites);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(first.value(), second.value());

    // Compact and complete: an independent reader that keeps key order and
    // writes compactly gives back the same text (no exponent forms here).
    auto doc = nlohmann::ordered_json::parse(first.value());
    // Re-dumping with ordered_json adds no whitespace and keeps key order, so equal text shows the
    // list was already compact and in field order. The values checked below are those that
    // full_site puts in.
    EXPECT_EQ(doc.dump(), first.value());
    ASSERT_EQ(doc.size(), 3u);
    const auto& bh = doc[0]["boreholes"][0];
    EXPECT_EQ(bh["notes"], "řádek 1\nřádek \"2\"\t\\");
    EXPECT_EQ(bh["layers"].size(), 2u);
    EXPECT_TRUE(bh["layers"][1]["to"].is_null());
    EXPECT_EQ(bh["coreRuns"][0]["recovery"].get<double>(), 100.0);
    EXPECT_EQ(doc[0]["boreholes"][1]["remarks"], nlohmann::ordered_json::array());
    std::vector<std::string> keys;
    for (auto it = doc[0].begin(); it != doc[0].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys.front(), "id");
    EXPECT_EQ(keys.back(), "boreholes");
    // 14 keys, as in a default site, so updatedAt is written even when it is absent.
    EXPECT_EQ(keys.size(), 14u);
}

TEST(JsonWrite, EmptyListIsTwoBrackets) {
    Result<std::string> text = encode_site_list({});
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), "[]");
}

TEST(JsonWrite, DbInfoHasEightKeysInOrder) {
    db::DbInfo info{"C:\\data\\stralo.db", false, "3.54.1", 1, 0, 0, 0, true};
    // Counts are written as integers without ".0", including both int64 extremes. Backslashes in
    // the path are escaped, and the keys follow the DbInfo field order.
    EXPECT_EQ(write_db_info(info),
              R"({"path":"C:\\data\\stralo.db","nextToExe":false,"sqliteVersion":"3.54.1","schemaVersion":1,"sites":0,"boreholes":0,"layers":0,"inUserFolder":true})");
    db::DbInfo big{"/x", true, "3", -7, 9223372036854775807, -9223372036854775807 - 1, 24, false};
    EXPECT_EQ(write_db_info(big),
              R"({"path":"/x","nextToExe":true,"sqliteVersion":"3","schemaVersion":-7,"sites":9223372036854775807,"boreholes":-9223372036854775808,"layers":24,"inUserFolder":false})");
}

}  // namespace
