/*
 * Serialises the records to compact JSON through one Cursor, which keeps a write position inside
 * the caller's string. Each record writer emits fixed member prefixes holding the separator, the
 * quoted key and the colon, and the first prefix opens the object with "{". The borehole and site
 * writers build on the smaller writers through write_record_list_field. Each public function
 * creates a Cursor and calls a writer, and the Cursor's destructor then trims the string to what
 * was written. While a Cursor is alive the string may hold unused bytes past that position. A
 * failed Status from any nested writer is returned at once, leaving the text written so far.
 */
#include "lib/json/json_write.hpp"

#include <algorithm>
#include <cstring>

#include "lib/json/json_text.hpp"

namespace stralo {

namespace {

using json_text::max_string_chars;
using json_text::MAX_NUMBER_CHARS;

// Writes straight into the caller's string: room is made ahead of each piece
// (growing geometrically) and the string is cut to what was written when the
// cursor goes away, so there is one buffer and no per-piece reallocation.
class Cursor {
public:
    // Writing starts at the string's current end, so existing contents are kept and appended to.
    explicit Cursor(std::string& out) : out_(out), len_(out.size()) {}
    // room() may have enlarged the string past len_; this cut removes that unused tail, also when
    // a writer returns early with an error.
    ~Cursor() { out_.resize(len_); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Invariant: len_ never exceeds out_.size(); room guarantees n writable bytes at
    // out_.data()+len_, and each writer then advances len_ past what it wrote.
    void raw(std::string_view text) {
        char* p = room(text.size());
        std::memcpy(p, text.data(), text.size());
        len_ += text.size();
    }
    void ch(char c) { *room(1) = c; ++len_; }

    // `member` is the member's prefix: separator, quoted key and colon.
    void text(std::string_view member, std::string_view value) {
        // Reserves the worst case for the prefix plus the escaped value, then takes the real end
        // from write_string through done().
        char* p = room(member.size() + max_string_chars(value.size()));
        std::memcpy(p, member.data(), member.size());
        done(json_text::write_string(p + member.size(), value));
    }
    // An absent value is written as null; a present non-finite value also comes out as null
    // through write_number.
    void number(std::string_view member, const std::optional<double>& value) {
        char* p = room(member.size() + MAX_NUMBER_CHARS);
        std::memcpy(p, member.data(), member.size());
        p += member.size();
        if (value) {
            done(json_text::write_number(p, *value));
        } else {
            std::memcpy(p, "null", 4);
            done(p + 4);
        }
    }
    void optional_text(std::string_view member, const std::optional<std::string>& value) {
        if (value) {
            text(member, *value);
        } else {
            raw(member);
            raw("null");
        }
    }
    void integer(std::string_view member, long long value) {
        raw(member);
        // Integers go through a temporary string because append_integer appends to a std::string
        // rather than to raw room.
        std::string digits;
        json_text::append_integer(digits, value);
        raw(digits);
    }

private:
    // The returned pointer is valid only until the next call that can grow the string, so each
    // writer takes room once and writes its whole piece there.
    char* room(std::size_t n) {
        if (out_.size() - len_ < n) grow(n);
        return out_.data() + len_;
    }
    void done(char* end) { len_ = static_cast<std::size_t>(end - out_.data()); }
    // If capacity already covers the need (as after the reserve in encode_site_list), the string
    // is only resized into its capacity, with no reallocation. Example otherwise: an empty string
    // with capacity under 20 and n 20 becomes max(20 + 4096, 0) = 4116 bytes long.
    void grow(std::size_t n) {
        // Use reserved capacity first; beyond it, grow geometrically.
        std::size_t need = len_ + n;
        out_.resize(out_.capacity() >= need ? out_.capacity() : std::max(need + 4096, out_.size() * 2));
    }

    std::string& out_;
    std::size_t len_;
};

// One list-valued member and its array of complete records; a failing
// element stops the writing at once.
template <class Record, class Writer>
Status write_record_list_field(Cursor& out, std::string_view member, const std::vector<Record>& records,
                               Writer write_one) {
    // member carries the leading comma except where the list is an object's first key, as in
    // encode_start_heads with "{\"sites\":". An empty vector writes "[]".
    out.raw(member);
    out.ch('[');
    bool first = true;
    for (const Record& record : records) {
        if (!first) out.ch(',');
        first = false;
        // The comma goes before every element after the first; on failure the array is left
        // unclosed.
        if (Status s = write_one(out, record); !s) return s;
    }
    out.ch(']');
    return {};
}

// As written, these record writers always return success; they return Status to fit the writer
// shape that write_record_list_field and write_one take. Keys follow field order, and every prefix
// after the first starts with a comma.
Status layer(Cursor& o, const Layer& r) {
    o.text("{\"id\":", r.id);
    o.number(",\"to\":", r.to);
    o.text(",\"lithology\":", r.lithology);
    o.text(",\"description\":", r.description);
    o.text(",\"classification\":", r.classification);
    o.text(",\"consistency\":", r.consistency);
    o.text(",\"weathering\":", r.weathering);
    o.text(",\"stratigraphy\":", r.stratigraphy);
    o.ch('}');
    return {};
}

Status sample(Cursor& o, const Sample& r) {
    o.text("{\"id\":", r.id);
    o.number(",\"from\":", r.from);
    o.number(",\"to\":", r.to);
    o.text(",\"type\":", r.type);
    o.text(",\"label\":", r.label);
    o.ch('}');
    return {};
}

Status water_level(Cursor& o, const WaterLevel& r) {
    o.text("{\"id\":", r.id);
    o.number(",\"depth\":", r.depth);
    o.text(",\"kind\":", r.kind);
    o.text(",\"date\":", r.date);
    o.ch('}');
    return {};
}

Status in_situ_test(Cursor& o, const InSituTest& r) {
    o.text("{\"id\":", r.id);
    o.number(",\"depth\":", r.depth);
    o.text(",\"kind\":", r.kind);
    o.number(",\"value\":", r.value);
    o.ch('}');
    return {};
}

Status core_run(Cursor& o, const CoreRun& r) {
    o.text("{\"id\":", r.id);
    o.number(",\"from\":", r.from);
    o.number(",\"to\":", r.to);
    o.number(",\"recovery\":", r.recovery);
    o.number(",\"rqd\":", r.rqd);
    o.ch('}');
    return {};
}

Status well_element(Cursor& o, const WellElement& r) {
    o.text("{\"id\":", r.id);
    o.number(",\"from\":", r.from);
    o.number(",\"to\":", r.to);
    o.text(",\"kind\":", r.kind);
    o.ch('}');
    return {};
}

Status remark(Cursor& o, const Remark& r) {
    o.text("{\"id\":", r.id);
    o.number(",\"depth\":", r.depth);
    o.text(",\"text\":", r.text);
    o.ch('}');
    return {};
}

// The borehole's own fields, opening its object.
void borehole_fields(Cursor& o, const Borehole& b) {
    // The object is left open so the caller can add either the seven lists or "depth" before
    // closing it.
    o.text("{\"id\":", b.id);
    o.text(",\"name\":", b.name);
    o.text(",\"purpose\":", b.purpose);
    o.number(",\"x\":", b.x);
    o.number(",\"y\":", b.y);
    o.number(",\"elevation\":", b.elevation);
    o.text(",\"dateStart\":", b.dateStart);
    o.text(",\"dateEnd\":", b.dateEnd);
    o.text(",\"method\":", b.method);
    o.text(",\"diameter\":", b.diameter);
    o.text(",\"inclination\":", b.inclination);
    o.text(",\"contractor\":", b.contractor);
    o.text(",\"driller\":", b.driller);
    o.text(",\"loggedBy\":", b.loggedBy);
    o.text(",\"checkedBy\":", b.checkedBy);
    o.text(",\"notes\":", b.notes);
}

// The borehole's seven list members, each after a comma.
Status borehole_lists(Cursor& o, const Borehole& b) {
    // The lists go in fixed order; the first failing one stops the rest.
    if (Status s = write_record_list_field(o, ",\"layers\":", b.layers, layer); !s) return s;
    if (Status s = write_record_list_field(o, ",\"samples\":", b.samples, sample); !s) return s;
    if (Status s = write_record_list_field(o, ",\"water\":", b.water, water_level); !s) return s;
    if (Status s = write_record_list_field(o, ",\"tests\":", b.tests, in_situ_test); !s) return s;
    if (Status s = write_record_list_field(o, ",\"coreRuns\":", b.coreRuns, core_run); !s) return s;
    if (Status s = write_record_list_field(o, ",\"well\":", b.well, well_element); !s) return s;
    return write_record_list_field(o, ",\"remarks\":", b.remarks, remark);
}

Status borehole(Cursor& o, const Borehole& b) {
    borehole_fields(o, b);
    if (Status s = borehole_lists(o, b); !s) return s;
    o.ch('}');
    return {};
}

Status borehole(Cursor& o, const Borehole& b);

Status borehole_head(Cursor& o, const BoreholeHead& head) {
    // whole selects the full borehole with its lists; otherwise only its own fields and then depth
    // are written.
    if (head.whole) return borehole(o, head.borehole);
    borehole_fields(o, head.borehole);
    o.number(",\"depth\":", head.depth);
    o.ch('}');
    return {};
}

// The site's own fields, opening its object.
void site_fields(Cursor& o, const Site& s) {
    o.text("{\"id\":", s.id);
    o.text(",\"code\":", s.code);
    o.text(",\"name\":", s.name);
    o.text(",\"client\":", s.client);
    o.text(",\"locality\":", s.locality);
    o.text(",\"coordSystem\":", s.coordSystem);
    o.text(",\"heightSystem\":", s.heightSystem);
    o.text(",\"notes\":", s.notes);
    o.text(",\"origin\":", s.origin);
    // These four optional strings write null when absent; the fields before them are always
    // strings.
    o.optional_text(",\"remoteId\":", s.remoteId);
    o.optional_text(",\"remoteRev\":", s.remoteRev);
    o.optional_text(",\"pulledAt\":", s.pulledAt);
    o.optional_text(",\"updatedAt\":", s.updatedAt);
}

Status site(Cursor& o, const Site& s) {
    site_fields(o, s);
    // Each borehole goes in full through borehole, lists included.
    if (Status st = write_record_list_field(o, ",\"boreholes\":", s.boreholes, borehole); !st) return st;
    o.ch('}');
    return {};
}

Status site_heads(Cursor& o, const SiteHeads& s) {
    site_fields(o, s.site);
    // The same site fields, but each borehole goes through borehole_head.
    if (Status st = write_record_list_field(o, ",\"boreholes\":", s.boreholes, borehole_head); !st) return st;
    o.ch('}');
    return {};
}

template <class Record>
Status write_one(std::string& out, const Record& record, Status (*writer)(Cursor&, const Record&)) {
    // The Cursor lives only for the writer call, so the string is trimmed before the caller sees
    // it.
    Cursor cursor(out);
    return writer(cursor, record);
}

}  // namespace

Status write_layer(std::string& out, const Layer& r) { return write_one(out, r, layer); }
Status write_sample(std::string& out, const Sample& r) { return write_one(out, r, sample); }
Status write_water_level(std::string& out, const WaterLevel& r) { return write_one(out, r, water_level); }
Status write_in_situ_test(std::string& out, const InSituTest& r) { return write_one(out, r, in_situ_test); }
Status write_core_run(std::string& out, const CoreRun& r) { return write_one(out, r, core_run); }
Status write_well_element(std::string& out, const WellElement& r) { return write_one(out, r, well_element); }
Status write_remark(std::string& out, const Remark& r) { return write_one(out, r, remark); }
Status write_borehole(std::string& out, const Borehole& r) { return write_one(out, r, borehole); }
Status write_site(std::string& out, const Site& r) { return write_one(out, r, site); }

Status write_site_list(std::string& out, const std::vector<Site>& sites) {
    // One Cursor serves all sites, so the string is grown and trimmed once. No sites gives "[]".
    Cursor o(out);
    o.ch('[');
    bool first = true;
    for (const Site& s : sites) {
        if (!first) o.ch(',');
        first = false;
        if (Status st = site(o, s); !st) return st;
    }
    o.ch(']');
    return {};
}

// An upper estimate of the written size from the text lengths alone (escapes
// aside), so the answer buffer is allocated once instead of regrown and
// copied several times on a large load.
std::size_t estimated_size(const std::vector<Site>& sites) {
    // Each number is counted as 24 bytes, and each record gets a fixed allowance for its keys and
    // punctuation. Absent optional strings count as zero. Strings needing escapes can exceed this
    // sum; Cursor::grow then takes over.
    constexpr std::size_t number = 24;
    std::size_t total = 2;
    for (const Site& s : sites) {
        total += 260 + s.id.size() + s.code.size() + s.name.size() + s.client.size() + s.locality.size() +
                 s.coordSystem.size() + s.heightSystem.size() + s.notes.size() + s.origin.size() +
                 s.remoteId.value_or("").size() + s.remoteRev.value_or("").size() +
                 s.pulledAt.value_or("").size() + s.updatedAt.value_or("").size();
        for (const Borehole& b : s.boreholes) {
            total += 320 + 3 * number + b.id.size() + b.name.size() + b.purpose.size() + b.dateStart.size() +
                     b.dateEnd.size() + b.method.size() + b.diameter.size() + b.inclination.size() +
                     b.contractor.size() + b.driller.size() + b.loggedBy.size() + b.checkedBy.size() +
                     b.notes.size();
            for (const Layer& l : b.layers)
                total += 120 + number + l.id.size() + l.lithology.size() + l.description.size() +
                         l.classification.size() + l.consistency.size() + l.weathering.size() +
                         l.stratigraphy.size();
            for (const Sample& r : b.samples) total += 60 + 2 * number + r.id.size() + r.type.size() + r.label.size();
            for (const WaterLevel& r : b.water) total += 50 + number + r.id.size() + r.kind.size() + r.date.size();
            for (const InSituTest& r : b.tests) total += 50 + 2 * number + r.id.size() + r.kind.size();
            for (const CoreRun& r : b.coreRuns) total += 60 + 4 * number + r.id.size();
            for (const WellElement& r : b.well) total += 50 + 2 * number + r.id.size() + r.kind.size();
            for (const Remark& r : b.remarks) total += 40 + number + r.id.size() + r.text.size();
        }
    }
    return total;
}

Result<std::string> encode_site_list(const std::vector<Site>& sites) {
    std::string out;
    // With the reserve, Cursor::grow finds the capacity already there and resizes into it without
    // reallocating while the estimate holds.
    out.reserve(estimated_size(sites));
    if (Status s = write_site_list(out, sites); !s) return s.error();
    return out;
}

Result<std::string> encode_start_heads(const std::vector<SiteHeads>& sites) {
    std::string out;
    {
        // The Cursor sits in its own scope so it is destroyed, trimming out, before out is
        // returned.
        Cursor o(out);
        if (Status s = write_record_list_field(o, "{\"sites\":", sites, site_heads); !s) return s.error();
        o.ch('}');
    }
    return out;
}

Status write_borehole_lists_lines(std::string& out, std::span<const Borehole> boreholes) {
    Cursor o(out);
    bool first = true;
    // Each line is the id, then the seven lists, then "}"; "\n" is written before every line but
    // the first, and nothing after the last.
    for (const Borehole& b : boreholes) {
        if (!first) o.ch('\n');
        first = false;
        o.text("{\"id\":", b.id);
        if (Status s = borehole_lists(o, b); !s) return s;
        o.ch('}');
    }
    return {};
}

std::string write_db_info(const db::DbInfo& info) {
    std::string out;
    {
        Cursor o(out);
        o.text("{\"path\":", info.path);
        // Booleans are written as fixed literal members; schemaVersion and the counts go through
        // integer.
        o.raw(info.nextToExe ? ",\"nextToExe\":true" : ",\"nextToExe\":false");
        o.text(",\"sqliteVersion\":", info.sqliteVersion);
        o.integer(",\"schemaVersion\":", info.schemaVersion);
        o.integer(",\"sites\":", info.sites);
        o.integer(",\"boreholes\":", info.boreholes);
        o.integer(",\"layers\":", info.layers);
        o.raw(info.inUserFolder ? ",\"inUserFolder\":true" : ",\"inUserFolder\":false");
        o.ch('}');
    }
    return out;
}

}  // namespace stralo
