/*
 * Serializes site records to JSON text that is appended to a caller's string. Each write_*
 * function builds one object through an ObjectOut, which writes an opening brace or a comma before
 * each key, so members come out in call order. close() then ends the object. write_borehole and
 * write_site nest record arrays through write_record_list_field, which stops at the first failing
 * writer. That Status passes up through write_site_list to encode_site_list, which returns it as
 * the error of its Result. Values are formatted by the json_text helpers.
 */
#include "lib/json_write.hpp"

#include "lib/json_text.hpp"

namespace stralo {

namespace {

using json_text::append_optional_number;
using json_text::append_optional_string;
using json_text::append_string;

// Writes the separator and the key of one member; the first member opens the
// object.
class ObjectOut {
public:
    // Keeps a reference to the caller's string, so that string must outlive the ObjectOut; nothing
    // is buffered, and every call appends at once.
    explicit ObjectOut(std::string& out) : out_(out) {}

    // The first call writes '{' and later calls write ',', then the key and ':'. It returns the
    // output string so the caller appends the value itself. Exactly one value must follow each
    // key() before the next key() or close(), or the text is not valid JSON.
    std::string& key(std::string_view name) {
        out_.push_back(first_ ? '{' : ',');
        first_ = false;
        append_string(out_, name);
        out_.push_back(':');
        return out_;
    }
    void text(std::string_view name, std::string_view value) { append_string(key(name), value); }
    // The key is always written; what an empty optional becomes is decided by
    // append_optional_number.
    void number(std::string_view name, const std::optional<double>& value) {
        append_optional_number(key(name), value);
    }
    void optional_text(std::string_view name, const std::optional<std::string>& value) {
        append_optional_string(key(name), value);
    }

    // One list-valued member and its array of complete records.
    template <class Record, class Writer>
    Status write_record_list_field(std::string_view name, const std::vector<Record>& records,
                                   Writer write_one) {
        std::string& out = key(name);
        out.push_back('[');
        bool first = true;
        for (const Record& record : records) {
            if (!first) out.push_back(',');
            first = false;
            if (Status s = write_one(out, record); !s) return s;
        }
        out.push_back(']');
        return {};
    }

    // If no member was written, first_ is still true and the brace is opened here, so an empty
    // object comes out as {}.
    void close() {
        if (first_) out_.push_back('{');
        out_.push_back('}');
    }

private:
    std::string& out_;
    // Stays true until the first key() writes '{'; it chooses between the opening brace and a
    // comma.
    bool first_ = true;
};

}  // namespace

// Every record writer here returns success. Status only lets them fit the Writer parameter of
// write_record_list_field.
Status write_layer(std::string& out, const Layer& layer) {
    ObjectOut o(out);
    o.text("id", layer.id);
    o.number("to", layer.to);
    o.text("lithology", layer.lithology);
    o.text("description", layer.description);
    o.text("classification", layer.classification);
    o.text("consistency", layer.consistency);
    o.text("weathering", layer.weathering);
    o.text("stratigraphy", layer.stratigraphy);
    o.close();
    return {};
}

Status write_sample(std::string& out, const Sample& sample) {
    ObjectOut o(out);
    o.text("id", sample.id);
    o.number("from", sample.from);
    o.number("to", sample.to);
    o.text("type", sample.type);
    o.text("label", sample.label);
    o.close();
    return {};
}

Status write_water_level(std::string& out, const WaterLevel& level) {
    ObjectOut o(out);
    o.text("id", level.id);
    o.number("depth", level.depth);
    o.text("kind", level.kind);
    o.text("date", level.date);
    o.close();
    return {};
}

Status write_in_situ_test(std::string& out, const InSituTest& test) {
    ObjectOut o(out);
    o.text("id", test.id);
    o.number("depth", test.depth);
    o.text("kind", test.kind);
    o.number("value", test.value);
    o.close();
    return {};
}

Status write_core_run(std::string& out, const CoreRun& run) {
    ObjectOut o(out);
    o.text("id", run.id);
    o.number("from", run.from);
    o.number("to", run.to);
    o.number("recovery", run.recovery);
    o.number("rqd", run.rqd);
    o.close();
    return {};
}

Status write_well_element(std::string& out, const WellElement& element) {
    ObjectOut o(out);
    o.text("id", element.id);
    o.number("from", element.from);
    o.number("to", element.to);
    o.text("kind", element.kind);
    o.close();
    return {};
}

Status write_remark(std::string& out, const Remark& remark) {
    ObjectOut o(out);
    o.text("id", remark.id);
    o.number("depth", remark.depth);
    o.text("text", remark.text);
    o.close();
    return {};
}

// Scalar fields come first, then the seven arrays in a fixed order. A failing array returns before
// close(), so out is left incomplete.
Status write_borehole(std::string& out, const Borehole& b) {
    ObjectOut o(out);
    o.text("id", b.id);
    o.text("name", b.name);
    o.text("purpose", b.purpose);
    o.number("x", b.x);
    o.number("y", b.y);
    o.number("elevation", b.elevation);
    o.text("dateStart", b.dateStart);
    o.text("dateEnd", b.dateEnd);
    o.text("method", b.method);
    o.text("diameter", b.diameter);
    o.text("inclination", b.inclination);
    o.text("contractor", b.contractor);
    o.text("driller", b.driller);
    o.text("loggedBy", b.loggedBy);
    o.text("checkedBy", b.checkedBy);
    o.text("notes", b.notes);
    if (Status s = o.write_record_list_field("layers", b.layers, write_layer); !s) return s;
    if (Status s = o.write_record_list_field("samples", b.samples, write_sample); !s) return s;
    if (Status s = o.write_record_list_field("water", b.water, write_water_level); !s) return s;
    if (Status s = o.write_record_list_field("tests", b.tests, write_in_situ_test); !s) return s;
    if (Status s = o.write_record_list_field("coreRuns", b.coreRuns, write_core_run); !s) return s;
    if (Status s = o.write_record_list_field("well", b.well, write_well_element); !s) return s;
    if (Status s = o.write_record_list_field("remarks", b.remarks, write_remark); !s) return s;
    o.close();
    return {};
}

// The remote and timestamp fields go through optional_text, so an absent value is left to
// append_optional_string instead of being written as text.
Status write_site(std::string& out, const Site& site) {
    ObjectOut o(out);
    o.text("id", site.id);
    o.text("code", site.code);
    o.text("name", site.name);
    o.text("client", site.client);
    o.text("locality", site.locality);
    o.text("coordSystem", site.coordSystem);
    o.text("heightSystem", site.heightSystem);
    o.text("notes", site.notes);
    o.text("origin", site.origin);
    o.optional_text("remoteId", site.remoteId);
    o.optional_text("remoteRev", site.remoteRev);
    o.optional_text("pulledAt", site.pulledAt);
    o.optional_text("updatedAt", site.updatedAt);
    if (Status s = o.write_record_list_field("boreholes", site.boreholes, write_borehole); !s) return s;
    o.close();
    return {};
}

// The top level is a JSON array, not an object, so ObjectOut is not used; an empty vector gives
// [].
Status write_site_list(std::string& out, const std::vector<Site>& sites) {
    out.push_back('[');
    bool first = true;
    for (const Site& site : sites) {
        if (!first) out.push_back(',');
        first = false;
        if (Status s = write_site(out, site); !s) return s;
    }
    out.push_back(']');
    return {};
}

// out is local, so on failure the partial text is discarded and only the error is returned.
Result<std::string> encode_site_list(const std::vector<Site>& sites) {
    std::string out;
    if (Status s = write_site_list(out, sites); !s) return s.error();
    return out;
}

// nextToExe has no helper, so the literal true or false is appended to the string that key()
// returns. No step here reports failure, so a plain string is returned.
std::string write_db_info(const db::DbInfo& info) {
    std::string out;
    ObjectOut o(out);
    o.text("path", info.path);
    o.key("nextToExe") += info.nextToExe ? "true" : "false";
    o.text("sqliteVersion", info.sqliteVersion);
    json_text::append_integer(o.key("schemaVersion"), info.schemaVersion);
    json_text::append_integer(o.key("sites"), info.sites);
    json_text::append_integer(o.key("boreholes"), info.boreholes);
    json_text::append_integer(o.key("layers"), info.layers);
    o.close();
    return out;
}

}  // namespace stralo
