// The exchange file written from the database: byte for byte the page's
// JSON.stringify(document, null, 2) of the same records, one site read at a
// time; past its limit, on a refused path or when the database does not hold
// what the window shows, an error and the user's file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "command_fixture.hpp"
#include "lib/files/database_guard.hpp"
#include "lib/files/exchange_export.hpp"

namespace stralo::shell {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using test::read_file;

// Records with every kind of value the file must write as the page does:
// quotes, backslash, tab and other controls, Czech letters and one outside
// the basic plane; whole numbers, 0.1, 1e21, 1e-7, the smallest and largest
// doubles. Site A came from storage (storage keys, boreholes last), site B
// was made in the window (no storage keys, boreholes before `origin`).
const char* kSiteA = R"JSON({"id":"site-a","code":"2026-041","name":"Alfa","client":"","locality":"Praha – Libeň","coordSystem":"S-JTSK","heightSystem":"Bpv","notes":"","origin":"local","remoteId":null,"remoteRev":"r\"1","pulledAt":null,"updatedAt":"2026-12-01T10:00:00.000Z"})JSON";
const char* kBorehole1 = R"JSON({"id":"b-1","name":"J-1 \"nový\"","purpose":"back\\slash","x":0.1,"y":1e+21,"elevation":-0.5,"dateStart":"2026-10-12","dateEnd":"","method":"Rotační\tjádrové","diameter":"ctl\u0001\u001f","inclination":"svislý","contractor":"line\nbreak\r\b\f","driller":"Žluťoučký kůň","loggedBy":"😀","checkedBy":"","notes":"","layers":[{"id":"l-1","to":12,"lithology":"CL","description":"Hlína","classification":"F6 \"CL\"","consistency":"tuhá","weathering":"","stratigraphy":"Kvartér"},{"id":"l-2","to":123456789012345680000,"lithology":"CL","description":"x","classification":"F6 \"CL\"","consistency":"tuhá","weathering":"","stratigraphy":"Kvartér"}],"samples":[{"id":"s-1","from":1e-7,"to":0.000001,"type":"core","label":""}],"water":[{"id":"w-1","depth":null,"kind":"struck","date":""}],"tests":[{"id":"t-1","depth":1.5,"kind":"SPT","value":5e-324}],"coreRuns":[{"id":"c-1","from":0,"to":1.7976931348623157e+308,"recovery":100,"rqd":null}],"well":[],"remarks":[{"id":"r-1","depth":100000000000000000000,"text":"a/b"}]})JSON";
// The second borehole has every list empty, so both the writer's "[]" form and the comma between
// two boreholes are checked.
const char* kBorehole2 = R"JSON({"id":"b-2","name":"J-2","purpose":"back\\slash","x":0.1,"y":1e+21,"elevation":-0.5,"dateStart":"2026-10-12","dateEnd":"","method":"Rotační\tjádrové","diameter":"ctl\u0001\u001f","inclination":"svislý","contractor":"line\nbreak\r\b\f","driller":"Žluťoučký kůň","loggedBy":"😀","checkedBy":"","notes":"","layers":[],"samples":[],"water":[],"tests":[],"coreRuns":[],"well":[],"remarks":[]})JSON";
// In the expected text site-b keeps "boreholes" before "origin", so the writer follows the field
// order that kSites gives, not the order of a stored record.
const char* kSiteB = R"JSON({"id":"site-b","code":"","name":"Nová lokalita","client":"","locality":"","coordSystem":"S-JTSK","heightSystem":"Bpv","notes":"","boreholes":[],"origin":"local"})JSON";
// The sites as the page names them: each record's own fields in its key
// order, its boreholes by id.
const char* kSites = R"JSON([{"fields":[["id","site-a"],["code","2026-041"],["name","Alfa"],["client",""],["locality","Praha – Libeň"],["coordSystem","S-JTSK"],["heightSystem","Bpv"],["notes",""],["origin","local"],["remoteId",null],["remoteRev","r\"1"],["pulledAt",null],["updatedAt","2026-12-01T10:00:00.000Z"],["boreholes",["b-1","b-2"]]]},{"fields":[["id","site-b"],["code",""],["name","Nová lokalita"],["client",""],["locality",""],["coordSystem","S-JTSK"],["heightSystem","Bpv"],["notes",""],["boreholes",[]],["origin","local"]]}])JSON";
// kHead ends at the opening bracket of the sites list. The writer adds the list's contents and
// closing bracket, then appends the tail.
const char* kHead = "{\n  \"app\": \"Stralo\",\n  \"version\": 2,\n  \"sites\": [";
// The raw literal holds a quoted JSON string; json::parse in args turns it into the text that
// follows the closing bracket of sites.
const char* kTail = R"JSON(",\n  \"options\": {\n    \"paper\": \"A4\",\n    \"scale\": 0.5\n  },\n  \"templates\": []\n}")JSON";

// What JSON.stringify({app, version, sites, options, templates}, null, 2)
// gives for these records in the page's script engine.
const char* kExpected = R"JSON({
  "app": "Stralo",
  "version": 2,
  "sites": [
    {
      "id": "site-a",
      "code": "2026-041",
      "name": "Alfa",
      "client": "",
      "locality": "Praha – Libeň",
      "coordSystem": "S-JTSK",
      "heightSystem": "Bpv",
      "notes": "",
      "origin": "local",
      "remoteId": null,
      "remoteRev": "r\"1",
      "pulledAt": null,
      "updatedAt": "2026-12-01T10:00:00.000Z",
      "boreholes": [
        {
          "id": "b-1",
          "name": "J-1 \"nový\"",
          "purpose": "back\\slash",
          "x": 0.1,
          "y": 1e+21,
          "elevation": -0.5,
          "dateStart": "2026-10-12",
          "dateEnd": "",
          "method": "Rotační\tjádrové",
          "diameter": "ctl\u0001\u001f",
          "inclination": "svislý",
          "contractor": "line\nbreak\r\b\f",
          "driller": "Žluťoučký kůň",
          "loggedBy": "😀",
          "checkedBy": "",
          "notes": "",
          "layers": [
            {
              "id": "l-1",
              "to": 12,
              "lithology": "CL",
              "description": "Hlína",
              "classification": "F6 \"CL\"",
              "consistency": "tuhá",
              "weathering": "",
              "stratigraphy": "Kvartér"
            },
            {
              "id": "l-2",
              "to": 123456789012345680000,
              "lithology": "CL",
              "description": "x",
              "classification": "F6 \"CL\"",
              "consistency": "tuhá",
              "weathering": "",
              "stratigraphy": "Kvartér"
            }
          ],
          "samples": [
            {
              "id": "s-1",
              "from": 1e-7,
              "to": 0.000001,
              "type": "core",
              "label": ""
            }
          ],
          "water": [
            {
              "id": "w-1",
              "depth": null,
              "kind": "struck",
              "date": ""
            }
          ],
          "tests": [
            {
              "id": "t-1",
              "depth": 1.5,
              "kind": "SPT",
              "value": 5e-324
            }
          ],
          "coreRuns": [
            {
              "id": "c-1",
              "from": 0,
              "to": 1.7976931348623157e+308,
              "recovery": 100,
              "rqd": null
            }
          ],
          "well": [],
          "remarks": [
            {
              "id": "r-1",
              "depth": 100000000000000000000,
              "text": "a/b"
            }
          ]
        },
        {
          "id": "b-2",
          "name": "J-2",
          "purpose": "back\\slash",
          "x": 0.1,
          "y": 1e+21,
          "elevation": -0.5,
          "dateStart": "2026-10-12",
          "dateEnd": "",
          "method": "Rotační\tjádrové",
          "diameter": "ctl\u0001\u001f",
          "inclination": "svislý",
          "contractor": "line\nbreak\r\b\f",
          "driller": "Žluťoučký kůň",
          "loggedBy": "😀",
          "checkedBy": "",
          "notes": "",
          "layers": [],
          "samples": [],
          "water": [],
          "tests": [],
          "coreRuns": [],
          "well": [],
          "remarks": []
        }
      ]
    },
    {
      "id": "site-b",
      "code": "",
      "name": "Nová lokalita",
      "client": "",
      "locality": "",
      "coordSystem": "S-JTSK",
      "heightSystem": "Bpv",
      "notes": "",
      "boreholes": [],
      "origin": "local"
    }
  ],
  "options": {
    "paper": "A4",
    "scale": 0.5
  },
  "templates": []
})JSON";

// SetUp stores site A with its two boreholes at positions 0 and 1, then site B at position 1,
// using db_save_site and db_save_borehole through test::run. It also writes a placeholder into
// target, so each test can check that a failed export leaves that file unchanged.
class ExchangeExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = test::open_state(dir.path() / "stralo.db");
    // ASSERT_TRUE returns only from the lambda, so a failed save marks the test failed while SetUp
    // goes on.
    auto save = [&](std::string_view cmd, json args) {
      CommandAnswer a = test::run(*db, cmd, args.dump());
      ASSERT_TRUE(a.ok) << cmd << ": " << a.text;
    };
    save("db_save_site", {{"site", json::parse(kSiteA)}, {"position", 0}});
    save("db_save_borehole", {{"siteId", "site-a"}, {"borehole", json::parse(kBorehole1)}, {"position", 0}});
    save("db_save_borehole", {{"siteId", "site-a"}, {"borehole", json::parse(kBorehole2)}, {"position", 1}});
    save("db_save_site", {{"site", json::parse(kSiteB)}, {"position", 1}});
    std::ofstream(target) << "the user's file";
  }

  // Builds a valid request. maxBytes defaults to 1 << 20 = 1048576 bytes, far above kExpected's
  // size, and tests change single keys from this base.
  json args(std::uint64_t max_bytes = 1 << 20) const {
    return {{"path", target.string()}, {"maxBytes", max_bytes}, {"head", kHead}, {"tail", json::parse(kTail)},
            {"sites", json::parse(kSites)}};
  }

  // Runs both stages: read_exchange_export checks the shape of the arguments, and
  // write_exchange_file reads the stored boreholes and writes target. It returns nullopt on
  // success or an error text; shape errors are prefixed with "arguments: ".
  std::optional<std::string> write(const json& a) const {
    Result<ExchangeExport> request = read_exchange_export(a);
    if (!request) return "arguments: " + request.message();
    return write_exchange_file(*db, target, request.value());
  }

  // Counts entries in the test folder, to show that a failed write leaves no extra file behind.
  std::size_t files() const { return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()); }

  test::TempDir dir;
  std::unique_ptr<DbState> db;
  // target is declared after dir, so dir already exists when this initializer calls dir.path().
  fs::path target = dir.path() / "export.stralo.json";
};

// Success returns nullopt and the file equals kExpected byte for byte. Every file in the folder is
// then checked for ".tmp" in its name.
TEST_F(ExchangeExportTest, WritesExactlyThePagesTextOfTheRecords) {
  EXPECT_EQ(write(args()), std::nullopt);
  EXPECT_EQ(read_file(target), kExpected);
  // The database, its companions and the file: no temporary file is left.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// With no sites and a tail of "\n}", the output is the head, "]" and the tail. The writer closes
// the list itself and writes nothing inside an empty list.
TEST_F(ExchangeExportTest, AnEmptyProjectIsAnEmptyList) {
  json a = args();
  a["sites"] = json::array();
  a["tail"] = "\n}";
  EXPECT_EQ(write(a), std::nullopt);
  EXPECT_EQ(read_file(target), "{\n  \"app\": \"Stralo\",\n  \"version\": 2,\n  \"sites\": []\n}");
}

// maxBytes counts bytes of the whole file. At exactly kExpected's size the write succeeds, and one
// byte less fails with an error that starts with "too large:"; rfind at position 0 tests for that
// prefix. The placeholder is rewritten and the entry count taken first, so after the failure the
// target must be unchanged and no new file may appear.
TEST_F(ExchangeExportTest, TheLimitIsTheFilesSizeInBytes) {
  const std::uint64_t size = std::string(kExpected).size();
  EXPECT_EQ(write(args(size)), std::nullopt);
  EXPECT_EQ(read_file(target).size(), size);

  std::ofstream(target) << "the user's file";
  const std::size_t before = files();
  auto failed = write(args(size - 1));
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->rfind("too large:", 0), 0u) << *failed;
  EXPECT_EQ(read_file(target), "the user's file");
  EXPECT_EQ(files(), before);
}

// The ids named for site-a must be exactly the stored boreholes in stored order. A missing id, a
// swapped order or an id never stored each fail with a text starting with NOT_SAVED_PREFIX, and
// the target keeps its placeholder.
TEST_F(ExchangeExportTest, BoreholesTheDatabaseDoesNotHoldAsShownAreNotWritten) {
  struct Case {
    const char* what;
    json boreholes;
  };
  for (const Case& c : {Case{"one missing", {"b-1"}}, Case{"another order", {"b-2", "b-1"}},
                        Case{"one not stored", {"b-1", "b-2", "b-3"}}}) {
    json a = args();
    // back() is site-a's ["boreholes", ids] pair, since kSites lists it last, and [1] is its list
    // of ids.
    a["sites"][0]["fields"].back()[1] = c.boreholes;
    auto failed = write(a);
    ASSERT_TRUE(failed) << c.what;
    EXPECT_EQ(failed->rfind(NOT_SAVED_PREFIX, 0), 0u) << c.what << ": " << *failed;
    EXPECT_EQ(read_file(target), "the user's file") << c.what;
  }
}

// With the guard on stralo.db, naming the database as the target fails with the Czech refusal and
// leaves its bytes unchanged. The guard is cleared before the assertions, so a failed ASSERT
// cannot leave it set for later tests.
TEST_F(ExchangeExportTest, TheOpenDatabaseIsRefusedAsATarget) {
  guard_database_files(dir.path() / "stralo.db");
  const std::string before = read_file(dir.path() / "stralo.db");
  Result<ExchangeExport> request = read_exchange_export(args());
  ASSERT_TRUE(request);
  auto failed = write_exchange_file(*db, dir.path() / "stralo.db", request.value());
  guard_database_files({});
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->find("patří otevřené databázi"), std::string::npos) << *failed;
  EXPECT_EQ(read_file(dir.path() / "stralo.db"), before);
}

// Each case changes one part of the valid arguments, and read_exchange_export must refuse every
// one. The changes are: no path, a negative limit, a non-string tail, sites that are not a list, a
// site without fields, a number as a field value, borehole ids that are not strings, and a site
// missing its boreholes or id pair.
TEST_F(ExchangeExportTest, ArgumentsOfAnotherShapeAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    json patch;
  };
  auto site = [](json fields) { return json::array({json{{"fields", std::move(fields)}}}); };
  auto pair = [](json key, json value) { return json::array({std::move(key), std::move(value)}); };
  const Case cases[] = {
      {"no path", {{"path", nullptr}}},
      {"negative limit", {{"maxBytes", -1}}},
      {"no tail", {{"tail", 5}}},
      {"sites not a list", {{"sites", json::object()}}},
      {"a site without fields", {{"sites", json::array({json::object()})}}},
      {"a number field", {{"sites", site(json::array({pair("id", "x"), pair("code", 5), pair("boreholes", json::array())}))}}},
      {"boreholes not ids", {{"sites", site(json::array({pair("id", "x"), pair("boreholes", json::array({1}))}))}}},
      {"no boreholes", {{"sites", site(json::array({pair("id", "x")}))}}},
      {"no id", {{"sites", site(json::array({pair("boreholes", json::array())}))}}},
  };
  for (const Case& c : cases) {
    json a = args();
    // merge_patch deletes a key whose patch value is null, so "no path" removes path. A patched
    // array replaces the whole array.
    a.merge_patch(c.patch);
    EXPECT_FALSE(read_exchange_export(a)) << c.what;
  }
  // Only argument reading ran, so the target still holds the placeholder.
  EXPECT_EQ(read_file(target), "the user's file");
}

}  // namespace
}  // namespace stralo::shell
