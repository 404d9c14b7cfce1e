/*
 * Tests reading records from positional arrays, where the element at index i fills field i of the
 * record. A short array leaves the missing trailing fields at their defaults, and a long one is
 * refused. When an array has both a wrong element type and too many elements, the type error is
 * the one reported. Lists inside a borehole may mix arrays and objects. Every written record, once
 * turned into positional form, reads back to the same text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json_fixture.hpp"
#include "lib/json/json_positional.hpp"
#include "lib/json/json_read.hpp"
#include "lib/json/json_write.hpp"

namespace {

using namespace stralo;
using nlohmann::json;
using nlohmann::ordered_json;
using stralo::test::borehole_text;
using stralo::test::layer_text;
using stralo::test::site_text;

// Each expected text is the layer as written again, so the integer 2 shows up as the double 2.0 in
// "2.0". The empty array gives id "" and to null. A layer writes eight keys, so any array of nine
// or more elements is refused.
TEST(JsonPositional, LayerArraysReadByPosition) {
    struct Case {
        const char* array;
        const char* expected;  // written layer, or the error message
    };
    const Case cases[] = {
        {R"(["L1",2.5])",
         R"({"id":"L1","to":2.5,"lithology":"","description":"","classification":"","consistency":"","weathering":"","stratigraphy":""})"},
        {R"(["L1",2])",
         R"({"id":"L1","to":2.0,"lithology":"","description":"","classification":"","consistency":"","weathering":"","stratigraphy":""})"},
        {R"(["L1",null])",
         R"({"id":"L1","to":null,"lithology":"","description":"","classification":"","consistency":"","weathering":"","stratigraphy":""})"},
        {R"([])",
         R"({"id":"","to":null,"lithology":"","description":"","classification":"","consistency":"","weathering":"","stratigraphy":""})"},
        {R"(["L1","2.5"])", R"(invalid type: string "2.5", expected f64)"},
        {R"([null])", "invalid type: null, expected a string"},
        {R"(["a",1,"","","","","","",""])", "invalid length 9, expected fewer elements in array"},
        {R"(["a",1,"","","","","","",null,null,null])", "invalid length 11, expected fewer elements in array"},
        // A type error stops the reading before the length is looked at.
        {R"(["a",1,"","","","","",5,"x"])", "invalid type: integer `5`, expected a string"},
    };
    for (const auto& c : cases) {
        // On failure the message takes the place of the written text, so both outcomes can be
        // compared against one string.
        Result<Layer> layer = read_layer_seq(json::parse(c.array));
        EXPECT_EQ(layer.ok() ? layer_text(layer.value()) : layer.message(), c.expected) << c.array;
    }
}

// "ok", or the reading's message.
template <auto Read>
std::string outcome(const json& array) {
    // Read is a reader function passed as a template argument, so each outcome<...> becomes a
    // plain function that fits Case::read, whatever record type the reader returns.
    auto result = Read(array);
    return result.ok() ? std::string("ok") : result.message();
}

TEST(JsonPositional, EveryRecordChecksKindsAndLength) {
    struct Case {
        std::string (*read)(const json&);
        const char* array;
        const char* message;
    };
    // Site arrays follow the written key order: index 9 is remoteId, 12 is updatedAt and 13 is
    // boreholes. So 5 at index 12 expects a string, {} at index 13 expects a sequence, and 15
    // elements is one too many. A borehole has 16 scalar fields and 7 lists, so index 16 is layers
    // and 24 elements is too many.
    const Case cases[] = {
        // The type error of element 1 wins over the excess length.
        {outcome<read_remark_seq>, R"(["r","x","t","extra"])", R"(invalid type: string "x", expected f64)"},
        {outcome<read_remark_seq>, R"(["r",1,"t","extra"])", "invalid length 4, expected fewer elements in array"},
        {outcome<read_sample_seq>, R"(["s",1,2,"core","A",0])", "invalid length 6, expected fewer elements in array"},
        {outcome<read_water_level_seq>, R"(["w",1,"struck","2026-01-01"])", "ok"},
        {outcome<read_in_situ_test_seq>, R"(["t",1,"SPT","17"])", R"(invalid type: string "17", expected f64)"},
        {outcome<read_core_run_seq>, R"(["c",0,1,100,null,0])", "invalid length 6, expected fewer elements in array"},
        {outcome<read_well_element_seq>, R"(["e",0,1,null])", "invalid type: null, expected a string"},
        {outcome<read_site_seq>, R"(["","","","","","","","","",null,null,null,null,{}])",
         "invalid type: map, expected a sequence"},
        {outcome<read_site_seq>, R"(["","","","","","","","","",null,null,null,5])",
         "invalid type: integer `5`, expected a string"},
        {outcome<read_site_seq>, R"(["","","","","","","","","",null,null,null,null,[],1])",
         "invalid length 15, expected fewer elements in array"},
        {outcome<read_borehole_seq>, R"(["b","","",null,null,null,"","","","","","","","","","",[5]])",
         "invalid type: integer `5`, expected struct Layer"},
        {outcome<read_borehole_seq>, R"(["b","","",null,null,null,"","","","","","","","","","",[],[],[],[],[],[],[],0])",
         "invalid length 24, expected fewer elements in array"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(json::parse(c.array)), c.message) << c.array;
}

// Nine strings reach origin at index 8, so "central" lands in origin. The empty string at index 9
// makes remoteId present but empty, while null at index 9 leaves it absent.
TEST(JsonPositional, SiteDefaultsAndRemoteFields) {
    Result<Site> empty = read_site_seq(json::array());
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(site_text(empty.value()), site_text(Site{}));

    Result<Site> present = read_site_seq(json::parse(R"(["s","","","","","","","","central",""])"));
    ASSERT_TRUE(present.ok());
    EXPECT_EQ(present.value().remoteId, std::optional<std::string>(""));
    EXPECT_EQ(present.value().origin, "central");

    Result<Site> absent = read_site_seq(json::parse(R"(["s","","","","","","","","",null])"));
    ASSERT_TRUE(absent.ok());
    EXPECT_FALSE(absent.value().remoteId.has_value());
}

// One layer is given as an array and the other as an object. The integer 3 in the object is read
// as 3.0.
TEST(JsonPositional, BoreholeListsMixBothForms) {
    Result<Borehole> b = read_borehole_seq(
        json::parse(R"(["b","","",null,null,null,"","","","","","","","","","",[["L1",1.5],{"id":"L2","to":3}]])"));
    ASSERT_TRUE(b.ok()) << b.message();
    ASSERT_EQ(b.value().layers.size(), 2u);
    EXPECT_EQ(b.value().layers[0].id, "L1");
    EXPECT_EQ(b.value().layers[0].to, 1.5);
    EXPECT_EQ(b.value().layers[1].id, "L2");
    EXPECT_EQ(b.value().layers[1].to, 3.0);
}

// Replaces every object by the array of its values in key order.
ordered_json to_positional(const ordered_json& v) {
    // ordered_json keeps the written key order, so the value of the i-th key lands at index i,
    // which is where the positional reader looks for that field.
    if (v.is_object()) {
        ordered_json arr = ordered_json::array();
        for (const auto& item : v) arr.push_back(to_positional(item));
        return arr;
    }
    // Arrays are rebuilt element by element, so records nested inside lists become arrays too. Any
    // other value is returned unchanged.
    if (v.is_array()) {
        ordered_json arr = ordered_json::array();
        for (const auto& item : v) arr.push_back(to_positional(item));
        return arr;
    }
    return v;
}

// The default Site{} is included to check empty strings, null optionals and empty lists in
// positional form. The invoke-arg readers accept the resulting arrays, which shows they take this
// form as well as objects.
TEST(JsonPositional, WrittenRecordsReadBackFromPositionalText) {
    const Site sites[] = {stralo::test::full_site("s1"), Site{}};
    for (const Site& site : sites) {
        std::string text = site_text(site);
        std::string positional = to_positional(ordered_json::parse(text)).dump();
        Result<Site> back = site_from_invoke_arg(json::parse(positional));
        ASSERT_TRUE(back.ok()) << back.message();
        EXPECT_EQ(site_text(back.value()), text);
    }
    Borehole b = stralo::test::full_borehole();
    std::string text = borehole_text(b);
    Result<Borehole> back = borehole_from_invoke_arg(json::parse(to_positional(ordered_json::parse(text)).dump()));
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_EQ(borehole_text(back.value()), text);
}

}  // namespace
