/*
 * Writes boreholes and sites in the text JSON.stringify(value, null, 2) gives. ObjectText writes
 * the opening brace when it is built and the closing one when it is destroyed. Each key call
 * starts a member line, and list writes an array whose elements come from one writer function per
 * record kind. Members appear in the order the calls are made, so the order of calls in each
 * writer is the key order in the file. A site takes its keys from ExchangeSite::fields and writes
 * the borehole list where a field is flagged for it.
 */
#include "lib/json/exchange_text.hpp"

#include <string_view>

#include "lib/json/js_number.hpp"
#include "lib/json/json_text.hpp"

namespace stralo::json_text {

namespace {

// Example: depth 3 gives a line break and six spaces.
void line_at(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(2 * depth), ' ');
}

// The members of one object, written as they come; the object's own
// opening and closing lines are written here too.
class ObjectText {
public:
    // The object is closed only when o goes out of scope, so each writer must keep o alive until
    // its last member is written. Here that is the end of each function.
    ObjectText(std::string& out, int depth) : out_(out), depth_(depth) { out_ += '{'; }
    ~ObjectText() {
        // No member was written, so the object stays "{}" on one line, as the script writes an
        // empty object.
        if (first_) {
            out_ += '}';
        } else {
            // Otherwise the closing brace gets its own line at the object's own depth, under the
            // line that opened it.
            line_at(out_, depth_);
            out_ += '}';
        }
    }
    // A copy would write a second closing brace.
    ObjectText(const ObjectText&) = delete;
    ObjectText& operator=(const ObjectText&) = delete;

    int member_depth() const { return depth_ + 1; }

    void key(std::string_view name) {
        // The comma ends the previous member before the next line break, giving "a": 1, then a new
        // line for "b".
        if (!first_) out_ += ',';
        first_ = false;
        line_at(out_, depth_ + 1);
        append_string(out_, name);
        out_ += ": ";
    }
    void text(std::string_view name, std::string_view value) {
        key(name);
        append_string(out_, value);
    }
    void optional_text(std::string_view name, const std::optional<std::string>& value) {
        key(name);
        // An absent value is written as null, a present one as an escaped string.
        append_optional_string(out_, value);
    }
    void number(std::string_view name, const std::optional<double>& value) {
        key(name);
        // A missing number is written as null. append_js_number also writes NaN and infinity as
        // null.
        if (value) append_js_number(out_, *value);
        else out_ += "null";
    }
    // The bracket stands on the member's line at depth_+1, the elements at depth_+2, and the
    // closing bracket back at depth_+1. Example: in an object at depth 0, the key is indented 2
    // spaces, each element 4 spaces, and "]" 2 spaces.
    template <class Record, class Writer>
    void list(std::string_view name, const std::vector<Record>& records, Writer write) {
        key(name);
        if (records.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        bool first = true;
        for (const Record& r : records) {
            if (!first) out_ += ',';
            first = false;
            line_at(out_, depth_ + 2);
            // The writer gets depth_+2 as its own depth, so a nested record's closing brace lines
            // up with the line where it opened.
            write(out_, r, depth_ + 2);
        }
        line_at(out_, depth_ + 1);
        out_ += ']';
    }

private:
    std::string& out_;
    int depth_;
    bool first_ = true;
};

// Keys follow the same order as the Layer field table in json_read.cpp. That order is also what a
// positional array means.
void layer(std::string& out, const Layer& r, int depth) {
    ObjectText o(out, depth);
    o.text("id", r.id);
    o.number("to", r.to);
    o.text("lithology", r.lithology);
    o.text("description", r.description);
    o.text("classification", r.classification);
    o.text("consistency", r.consistency);
    o.text("weathering", r.weathering);
    o.text("stratigraphy", r.stratigraphy);
}

void sample(std::string& out, const Sample& r, int depth) {
    ObjectText o(out, depth);
    o.text("id", r.id);
    o.number("from", r.from);
    o.number("to", r.to);
    o.text("type", r.type);
    o.text("label", r.label);
}

void water_level(std::string& out, const WaterLevel& r, int depth) {
    ObjectText o(out, depth);
    o.text("id", r.id);
    o.number("depth", r.depth);
    o.text("kind", r.kind);
    o.text("date", r.date);
}

void in_situ_test(std::string& out, const InSituTest& r, int depth) {
    ObjectText o(out, depth);
    o.text("id", r.id);
    o.number("depth", r.depth);
    o.text("kind", r.kind);
    o.number("value", r.value);
}

void core_run(std::string& out, const CoreRun& r, int depth) {
    ObjectText o(out, depth);
    o.text("id", r.id);
    o.number("from", r.from);
    o.number("to", r.to);
    o.number("recovery", r.recovery);
    o.number("rqd", r.rqd);
}

void well_element(std::string& out, const WellElement& r, int depth) {
    ObjectText o(out, depth);
    o.text("id", r.id);
    o.number("from", r.from);
    o.number("to", r.to);
    o.text("kind", r.kind);
}

void remark(std::string& out, const Remark& r, int depth) {
    ObjectText o(out, depth);
    o.text("id", r.id);
    o.number("depth", r.depth);
    o.text("text", r.text);
}

}  // namespace

// Scalars come first and the seven lists last, in the order of the Borehole field table in
// json_read.cpp.
void append_exchange_borehole(std::string& out, const Borehole& b, int depth) {
    ObjectText o(out, depth);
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
    o.list("layers", b.layers, layer);
    o.list("samples", b.samples, sample);
    o.list("water", b.water, water_level);
    o.list("tests", b.tests, in_situ_test);
    o.list("coreRuns", b.coreRuns, core_run);
    o.list("well", b.well, well_element);
    o.list("remarks", b.remarks, remark);
}

// Keys follow site.fields, so two sites can differ in key order and in which keys they carry. The
// boreholes are written only where a field is flagged for them. Other fields write their text or
// null.
void append_exchange_site(std::string& out, const ExchangeSite& site, const std::vector<Borehole>& boreholes,
                          int depth) {
    ObjectText o(out, depth);
    for (const ExchangeSite::Field& field : site.fields) {
        if (field.boreholes) o.list(field.key, boreholes, append_exchange_borehole);
        else o.optional_text(field.key, field.value);
    }
}

}  // namespace stralo::json_text
