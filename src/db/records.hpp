// The borehole documentation as plain value records: what the database store
// loads and saves and what the command layer reads from and writes to JSON.
// Field names are the records' JSON keys; fields are declared in the order the
// JSON writer emits them. Texts are never absent ("no value" is empty text);
// measured values are optional doubles (absent = SQL NULL / JSON null). A
// record's position in its list is its index; it is not stored in the record.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace stralo {

struct Layer {
    std::string id;
    std::optional<double> to;  // base depth; the top is the previous layer's base
    std::string lithology;
    std::string description;
    std::string classification;
    std::string consistency;
    std::string weathering;
    std::string stratigraphy;
};

struct Sample {
    std::string id;
    std::optional<double> from;
    std::optional<double> to;
    std::string type;
    std::string label;
};

struct WaterLevel {
    std::string id;
    std::optional<double> depth;
    std::string kind;
    std::string date;
};

struct InSituTest {
    std::string id;
    std::optional<double> depth;
    std::string kind;
    std::optional<double> value;
};

struct CoreRun {
    std::string id;
    std::optional<double> from;
    std::optional<double> to;
    std::optional<double> recovery;
    std::optional<double> rqd;
};

struct WellElement {
    std::string id;
    std::optional<double> from;
    std::optional<double> to;
    std::string kind;
};

struct Remark {
    std::string id;
    std::optional<double> depth;
    std::string text;
};

struct Borehole {
    std::string id;
    std::string name;
    std::string purpose;
    std::optional<double> x;
    std::optional<double> y;
    std::optional<double> elevation;
    std::string dateStart;
    std::string dateEnd;
    std::string method;
    std::string diameter;
    std::string inclination;
    std::string contractor;
    std::string driller;
    std::string loggedBy;
    std::string checkedBy;
    std::string notes;
    std::vector<Layer> layers;
    std::vector<Sample> samples;
    std::vector<WaterLevel> water;
    std::vector<InSituTest> tests;
    std::vector<CoreRun> coreRuns;
    std::vector<WellElement> well;
    std::vector<Remark> remarks;
};

struct Site {
    std::string id;
    std::string code;
    std::string name;
    std::string client;
    std::string locality;
    std::string coordSystem;
    std::string heightSystem;
    std::string notes;
    std::string origin;  // "local" or "central"; empty is saved as "local"
    std::optional<std::string> remoteId;
    std::optional<std::string> remoteRev;
    std::optional<std::string> pulledAt;
    std::optional<std::string> updatedAt;  // set by the database on every save
    std::vector<Borehole> boreholes;
};

// A borehole as the site overview shows it: its own fields, its lists left
// empty, and the deepest depth recorded in those lists (0 when none is).
struct BoreholeHead {
    Borehole borehole;
    double depth = 0;
    // The borehole's lists are read and go with it (the first site's do).
    bool whole = false;
};

// A site with the heads of its boreholes (`site.boreholes` left empty).
struct SiteHeads {
    Site site;
    std::vector<BoreholeHead> boreholes;
};

}  // namespace stralo
