/*
 * Tests reading records from JSON objects. A type error's message names the kind of value found
 * and the field kind or record expected. Members are checked in byte order of their keys. Numbers
 * become doubles and null becomes an absent value. Unknown keys are skipped, and when a key is
 * repeated the later value is taken. Lists may mix object and positional elements. The field
 * matchers give exact indexes, and a full site reads back to its own written text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json_fixture.hpp"
#include "lib/json/json_read.hpp"
#include "lib/json/json_write.hpp"

namespace {

using namespace stralo;
using nlohmann::json;
using stralo::test::borehole_text;
using stralo::test::layer_text;
using stralo::test::site_text;

// Each value is placed as a layer's "id". Integers and booleans are quoted in backticks and
// strings in double quotes. A floating value keeps its text, as in `3.0`, and the largest 64-bit
// unsigned integer is printed in full.
TEST(JsonRead, TypeMessageNamesWhatWasFound) {
    struct Case {
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"null", "invalid type: null, expected a string"},
        {"true", "invalid type: boolean `true`, expected a string"},
        {"false", "invalid type: boolean `false`, expected a string"},
        {"5", "invalid type: integer `5`, expected a string"},
        {"-12", "invalid type: integer `-12`, expected a string"},
        {"18446744073709551615", "invalid type: integer `18446744073709551615`, expected a string"},
        {"2.5", "invalid type: floating point `2.5`, expected a string"},
        {"3.0", "invalid type: floating point `3.0`, expected a string"},
        {"[1]", "invalid type: sequence, expected a string"},
        {"{}", "invalid type: map, expected a string"},
    };
    for (const auto& c : cases) {
        Result<Layer> layer = read_layer(json::parse(std::string(R"({"id":)") + c.value + "}"));
        ASSERT_FALSE(layer.ok()) << c.value;
        EXPECT_EQ(layer.message(), c.message);
    }
}

TEST(JsonRead, EachFieldKindRejectsWithItsExpectedName) {
    struct Case {
        Result<Borehole> (*read)(const json&);
        const char* input;
        const char* message;
    };
    // Adapts read_site to the table's Borehole-returning signature: it returns the site's error,
    // or an empty borehole that nothing checks.
    auto site_boreholes = [](const json& v) -> Result<Borehole> {
        Result<Site> site = read_site(v);
        if (!site) return site.error();
        return Borehole{};
    };
    // A list element of the wrong kind names the record struct it should have been. A borehole has
    // no "description" key, so only the nested layer's null description fails. In the last case
    // "checkedBy" sorts before "dateEnd" ('c' before 'd'), so the integer 1 is the value named.
    const Case cases[] = {
        {read_borehole, R"({"x":"2,5"})", R"(invalid type: string "2,5", expected f64)"},
        {read_borehole, R"({"x":true})", "invalid type: boolean `true`, expected f64"},
        {read_borehole, R"({"layers":null})", "invalid type: null, expected a sequence"},
        {read_borehole, R"({"layers":{}})", "invalid type: map, expected a sequence"},
        {read_borehole, R"({"samples":[{"id":"a"},null]})", "invalid type: null, expected struct Sample"},
        {read_borehole, R"({"layers":[5]})", "invalid type: integer `5`, expected struct Layer"},
        {read_borehole, R"({"water":["w"]})", R"(invalid type: string "w", expected struct WaterLevel)"},
        {read_borehole, R"({"tests":[true]})", "invalid type: boolean `true`, expected struct InSituTest"},
        {read_borehole, R"({"coreRuns":[1.5]})", "invalid type: floating point `1.5`, expected struct CoreRun"},
        {read_borehole, R"({"well":[null]})", "invalid type: null, expected struct WellElement"},
        {read_borehole, R"({"remarks":[[],0]})", "invalid type: integer `0`, expected struct Remark"},
        {read_borehole, R"({"description":null,"layers":[{"description":null}]})",
         "invalid type: null, expected a string"},
        {site_boreholes, R"({"remoteId":5})", "invalid type: integer `5`, expected a string"},
        {site_boreholes, R"({"boreholes":[null]})", "invalid type: null, expected struct Borehole"},
        {site_boreholes, R"({"boreholes":[{"layers":[{"to":"x"}]}]})", R"(invalid type: string "x", expected f64)"},
        // Members are read in byte order of their keys: "name" before "x".
        {read_borehole, R"({"x":"a","name":5})", "invalid type: integer `5`, expected a string"},
        // "Notes" sorts before "id" by bytes, but is no key: "id" decides.
        {read_borehole, R"({"Notes":5,"id":[],"notes":1})", "invalid type: sequence, expected a string"},
        {read_borehole, R"({"checkedBy":1,"dateEnd":2})", "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        Result<Borehole> b = c.read(json::parse(c.input));
        ASSERT_FALSE(b.ok()) << c.input;
        EXPECT_EQ(b.message(), c.message) << c.input;
    }
}

// Any argument that is neither an object nor an array is refused with a message naming the whole
// record, Site or Borehole.
TEST(JsonRead, RecordArgumentOfAnyOtherKindExpectsTheRecord) {
    struct Case {
        const char* value;
        const char* site_message;
        const char* borehole_message;
    };
    const Case cases[] = {
        {"null", "invalid type: null, expected struct Site", "invalid type: null, expected struct Borehole"},
        {"5", "invalid type: integer `5`, expected struct Site", "invalid type: integer `5`, expected struct Borehole"},
        {R"("s")", R"(invalid type: string "s", expected struct Site)",
         R"(invalid type: string "s", expected struct Borehole)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(site_from_invoke_arg(json::parse(c.value)).message(), c.site_message);
        EXPECT_EQ(borehole_from_invoke_arg(json::parse(c.value)).message(), c.borehole_message);
    }
}

// Integers and exponent forms are stored as the nearest double. 2^53 + 1 has no double of its own
// and becomes 2^53. 2^64 - 1 becomes 2^64.
TEST(JsonRead, NumbersBecomeDoublesAndNullBecomesAbsent) {
    struct Case {
        const char* value;
        std::optional<double> to;
    };
    const Case cases[] = {
        {"2", 2.0},
        {"2.5", 2.5},
        {"-12", -12.0},
        {"1e2", 100.0},
        {"null", std::nullopt},
        {"9007199254740993", 9007199254740992.0},  // 2^53 + 1 -> nearest double
        {"-9007199254740993", -9007199254740992.0},
        {"18446744073709551615", 18446744073709551616.0},
        {"1e400000000000000000000", std::nullopt},  // not parsed: checked below
    };
    for (const auto& c : cases) {
        // Parsing runs with no callback and without exceptions, so a document the parser refuses
        // comes back discarded instead of throwing. The last case therefore never reaches
        // read_layer, and its expected value is never compared.
        json doc = json::parse(std::string(R"({"to":)") + c.value + "}", nullptr, false);
        if (doc.is_discarded()) continue;  // the JSON reader itself refuses overflow
        Result<Layer> layer = read_layer(doc);
        ASSERT_TRUE(layer.ok()) << c.value;
        EXPECT_EQ(layer.value().to, c.to) << c.value;
    }
}

// An empty object gives exactly the default record, so each field's default is the same whether
// the reader leaves it untouched or the record is built with no arguments.
TEST(JsonRead, AbsentAndUnknownKeysLeaveDefaults) {
    EXPECT_EQ(layer_text(read_layer(json::object()).value()), layer_text(Layer{}));
    EXPECT_EQ(site_text(read_site(json::object()).value()), site_text(Site{}));

    // Keys differing only in case or spelling, and keys of other records, are
    // skipped whatever they hold.
    json unknown = json::parse(
        R"({"Layers":5,"coreruns":null,"ID":1,"position":"x","siteId":{},"updatedAt":[1],"extra":{"deep":[null]}})");
    Result<Borehole> b = read_borehole(unknown);
    ASSERT_TRUE(b.ok()) << b.message();
    EXPECT_EQ(borehole_text(b.value()), borehole_text(Borehole{}));

    // A null remoteId stays absent, while the empty remoteRev is present and empty. An empty
    // origin stays empty.
    Result<Site> s = read_site(json::parse(R"({"remoteId":null,"remoteRev":"","origin":""})"));
    ASSERT_TRUE(s.ok());
    EXPECT_FALSE(s.value().remoteId.has_value());
    EXPECT_EQ(s.value().remoteRev, std::optional<std::string>(""));
    EXPECT_EQ(s.value().origin, "");
}

// Escapes are decoded and the surrounding spaces kept. A layer has no "name" field, so its two
// "name" members are skipped. On a borehole, the later of two duplicate keys is the one read.
TEST(JsonRead, TextsAreTakenAsDecoded) {
    Result<Layer> layer =
        read_layer(json::parse(R"({"id":"L1","description":"  Jíl \u0161ed\u00fd\n\"x\"  ","name":"a","name":"b"})"));
    ASSERT_TRUE(layer.ok());
    EXPECT_EQ(layer.value().description, "  Jíl šedý\n\"x\"  ");

    Result<Borehole> b = read_borehole(json::parse(R"({"name":"first","name":"second"})"));
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b.value().name, "second");
}

// The third layer, [], reads as a default layer. The positional sample's null at index 2 leaves
// "to" absent.
TEST(JsonRead, ListsMixObjectAndPositionalElements) {
    Result<Borehole> b = read_borehole(json::parse(R"({
        "layers": [{"id":"a","to":1}, ["b", 2.5, "SAND"], []],
        "samples": [["s", 0.5, null, "core", "A"]],
        "remarks": [{"text":"r"}]
    })"));
    ASSERT_TRUE(b.ok()) << b.message();
    const auto& layers = b.value().layers;
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(layers[0].id, "a");
    EXPECT_EQ(layers[0].to, 1.0);
    EXPECT_EQ(layers[1].id, "b");
    EXPECT_EQ(layers[1].to, 2.5);
    EXPECT_EQ(layers[1].lithology, "SAND");
    EXPECT_EQ(layer_text(layers[2]), layer_text(Layer{}));
    ASSERT_EQ(b.value().samples.size(), 1u);
    EXPECT_EQ(b.value().samples[0].type, "core");
    EXPECT_FALSE(b.value().samples[0].to.has_value());
    EXPECT_EQ(b.value().remarks[0].text, "r");

    // An empty or missing list is no records.
    EXPECT_TRUE(read_borehole(json::parse(R"({"layers":[]})")).value().layers.empty());
}

// The indexes follow the written key order. A borehole's lists start at 16, so layers, samples,
// water and tests take 16 to 19 and coreRuns takes 20. Matching is exact: a different case, a
// trailing space or an empty key gives no index.
TEST(JsonRead, MatchersMapExactKeysToFieldIndexes) {
    EXPECT_EQ(match_site_field("id"), 0);
    EXPECT_EQ(match_site_field("boreholes"), 13);
    EXPECT_EQ(match_site_field("Boreholes"), std::nullopt);
    EXPECT_EQ(match_borehole_field("coreRuns"), 20);
    EXPECT_EQ(match_borehole_field("coreruns"), std::nullopt);
    EXPECT_EQ(match_layer_field("to"), 1);
    EXPECT_EQ(match_layer_field("to "), std::nullopt);
    EXPECT_EQ(match_sample_field("label"), 4);
    EXPECT_EQ(match_water_level_field("date"), 3);
    EXPECT_EQ(match_in_situ_test_field("value"), 3);
    EXPECT_EQ(match_core_run_field("rqd"), 4);
    EXPECT_EQ(match_well_element_field("kind"), 3);
    EXPECT_EQ(match_well_element_field(""), std::nullopt);
}

TEST(JsonRead, FullSiteReadsBackFromItsWrittenText) {
    Site site = stralo::test::full_site();
    std::string text = site_text(site);
    Result<Site> back = read_site(json::parse(text));
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(site_text(back.value()), text);
}

}  // namespace
