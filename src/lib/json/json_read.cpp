// Object and positional readers share one field table per record: the object
// reader looks a key up in it, the positional reader walks it by index, so
// both forms accept exactly the same kinds in the same field order.
#include "lib/json/json_read.hpp"

#include <span>

#include "lib/json/json_positional.hpp"
#include "lib/json/json_text.hpp"

namespace stralo {

using nlohmann::json;

// Names the value found, for type errors. Numbers use the host's format_number, so 3 read as a
// float shows as the host writes it, not as the script does.
std::string describe_found(const json& value) {
    // Used only by the string case.
    std::string out;
    switch (value.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return value.get<bool>() ? "boolean `true`" : "boolean `false`";
        case json::value_t::number_integer:
            return "integer `" + std::to_string(value.get<json::number_integer_t>()) + "`";
        case json::value_t::number_unsigned:
            return "integer `" + std::to_string(value.get<json::number_unsigned_t>()) + "`";
        case json::value_t::number_float:
            return "floating point `" + json_text::format_number(value.get<double>()) + "`";
        case json::value_t::string:
            // Escaped like a JSON string so the message stays one readable line.
            out = "string ";
            json_text::append_string(out, value.get_ref<const std::string&>());
            return out;
        case json::value_t::array: return "sequence";
        case json::value_t::object: return "map";
        // Kinds without a case of their own, such as binary or discarded values, all read
        // "unexpected value".
        default: return "unexpected value";
    }
}

// Example: found 5 where a string was wanted gives "invalid type: integer `5`, expected " followed
// by EXPECTED_STRING.
std::string type_message(const json& found, std::string_view expected) {
    std::string out = "invalid type: " + describe_found(found) + ", expected ";
    out.append(expected);
    return out;
}

namespace {

// ---- field kinds -----------------------------------------------------------

Status read_text(const json& v, std::string& out) {
    // Only a string is accepted. Null is refused here, unlike in read_optional_text.
    if (!v.is_string()) return Error{type_message(v, EXPECTED_STRING)};
    out = v.get_ref<const std::string&>();
    return {};
}

// Null clears the field rather than failing. Strings, booleans, arrays and objects are refused,
// even when a string holds digits.
Status read_number(const json& v, std::optional<double>& out) {
    switch (v.type()) {
        case json::value_t::null: out.reset(); return {};
        // Integers become the nearest double (exact up to 2^53).
        case json::value_t::number_integer:
            // Example: the integer 2^53 + 1 reads as 2^53, because the double cannot hold it.
            out = static_cast<double>(v.get<json::number_integer_t>());
            return {};
        case json::value_t::number_unsigned:
            out = static_cast<double>(v.get<json::number_unsigned_t>());
            return {};
        case json::value_t::number_float: out = v.get<double>(); return {};
        default: return Error{type_message(v, EXPECTED_F64)};
    }
}

// The only text kind that accepts null; null leaves the field absent.
Status read_optional_text(const json& v, std::optional<std::string>& out) {
    if (v.is_null()) {
        out.reset();
        return {};
    }
    if (!v.is_string()) return Error{type_message(v, EXPECTED_STRING)};
    out = v.get_ref<const std::string&>();
    return {};
}

// ---- field tables ----------------------------------------------------------

template <class R>
struct Field {
    // The JSON member name. The macros below make it the C++ member's own name.
    std::string_view key;
    // A plain function pointer, so every field of a record fits one table. Captureless lambdas
    // convert to it.
    Status (*read)(R& record, const json& value);
};

// Each record's specialization gives the name used in its type errors and its field table. The
// table's order is the positional order.
template <class R>
struct RecordKind;

template <class R>
std::optional<int> match_field(std::string_view key) {
    auto fields = RecordKind<R>::fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].key == key) return static_cast<int>(i);
    return std::nullopt;
}

template <class R>
Result<R> read_object(const json& object) {
    // Anything but an object fails with the record's name as the expected kind, e.g. "expected
    // struct Layer".
    if (!object.is_object()) return Error{type_message(object, RecordKind<R>::name)};
    auto fields = RecordKind<R>::fields();
    // Value-initialized, so no key is required and each missing key leaves its field at its
    // default.
    R record{};
    // The object keeps its members sorted by key, so they are read in
    // ascending byte order; a repeated key was already collapsed to its last
    // value by the parser.
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<int> index = match_field<R>(it.key());
        if (!index) continue;  // unknown key: its value is never looked at
        // The first field that fails ends the read. Which error is reported depends on the order
        // the members are visited.
        if (Status s = fields[static_cast<std::size_t>(*index)].read(record, it.value()); !s)
            return s.error();
    }
    return record;
}

template <class R>
Result<R> read_positional(const json& array) {
    if (!array.is_array()) return Error{type_message(array, RecordKind<R>::name)};
    auto fields = RecordKind<R>::fields();
    R record{};
    const std::size_t n = array.size();
    // Reads at most as many elements as there are fields, so a surplus element is never looked at.
    for (std::size_t i = 0; i < n && i < fields.size(); ++i)
        if (Status s = fields[i].read(record, array[i]); !s) return s.error();
    // The length is checked only after the fields were read, so a wrong kind among the first
    // elements is reported instead of the length. Example: four elements for Remark give "invalid
    // length 4, …".
    if (n > fields.size())
        return Error{"invalid length " + std::to_string(n) + ", expected fewer elements in array"};
    return record;
}

template <class R>
Result<R> read_any_form(const json& value) {
    if (value.is_array()) return read_positional<R>(value);
    return read_object<R>(value);  // a non-object fails there, expecting the record
}

template <class R>
Result<std::vector<R>> read_list(const json& value) {
    if (!value.is_array()) return Error{type_message(value, EXPECTED_SEQUENCE)};
    std::vector<R> records;
    records.reserve(value.size());
    for (const json& item : value) {
        Result<R> record = read_any_form<R>(item);
        if (!record) return record.error();
        records.push_back(std::move(record).value());
    }
    return records;
}

template <class R, class E, std::vector<E> R::*Member>
Status read_list_into(R& record, const json& value) {
    Result<std::vector<E>> list = read_list<E>(value);
    if (!list) return list.error();
    record.*Member = std::move(list).value();
    return {};
}

// #name makes the key the member's own spelling, e.g. "dateStart". Renaming a member therefore
// renames its JSON key.
#define TEXT(R, name) Field<R>{#name, [](R& r, const json& v) { return read_text(v, r.name); }}
#define NUMBER(R, name) Field<R>{#name, [](R& r, const json& v) { return read_number(v, r.name); }}
#define OPTIONAL_TEXT(R, name) \
    Field<R>{#name, [](R& r, const json& v) { return read_optional_text(v, r.name); }}
// Points straight at the read_list_into instance, whose signature already matches Field.
#define LIST(R, E, name) Field<R>{#name, &read_list_into<R, E, &R::name>}

// Same order as the layer writer in exchange_text.cpp. Reordering this table changes what the
// positional arrays mean.
template <>
struct RecordKind<Layer> {
    static constexpr std::string_view name = "struct Layer";
    static std::span<const Field<Layer>> fields() {
        static const Field<Layer> table[] = {
            TEXT(Layer, id),          NUMBER(Layer, to),          TEXT(Layer, lithology),
            TEXT(Layer, description), TEXT(Layer, classification), TEXT(Layer, consistency),
            TEXT(Layer, weathering),  TEXT(Layer, stratigraphy),
        };
        return table;
    }
};

template <>
struct RecordKind<Sample> {
    static constexpr std::string_view name = "struct Sample";
    static std::span<const Field<Sample>> fields() {
        static const Field<Sample> table[] = {
            TEXT(Sample, id), NUMBER(Sample, from), NUMBER(Sample, to), TEXT(Sample, type), TEXT(Sample, label),
        };
        return table;
    }
};

template <>
struct RecordKind<WaterLevel> {
    static constexpr std::string_view name = "struct WaterLevel";
    static std::span<const Field<WaterLevel>> fields() {
        static const Field<WaterLevel> table[] = {
            TEXT(WaterLevel, id), NUMBER(WaterLevel, depth), TEXT(WaterLevel, kind), TEXT(WaterLevel, date),
        };
        return table;
    }
};

template <>
struct RecordKind<InSituTest> {
    static constexpr std::string_view name = "struct InSituTest";
    static std::span<const Field<InSituTest>> fields() {
        static const Field<InSituTest> table[] = {
            TEXT(InSituTest, id), NUMBER(InSituTest, depth), TEXT(InSituTest, kind), NUMBER(InSituTest, value),
        };
        return table;
    }
};

template <>
struct RecordKind<CoreRun> {
    static constexpr std::string_view name = "struct CoreRun";
    static std::span<const Field<CoreRun>> fields() {
        static const Field<CoreRun> table[] = {
            TEXT(CoreRun, id),         NUMBER(CoreRun, from), NUMBER(CoreRun, to),
            NUMBER(CoreRun, recovery), NUMBER(CoreRun, rqd),
        };
        return table;
    }
};

template <>
struct RecordKind<WellElement> {
    static constexpr std::string_view name = "struct WellElement";
    static std::span<const Field<WellElement>> fields() {
        static const Field<WellElement> table[] = {
            TEXT(WellElement, id), NUMBER(WellElement, from), NUMBER(WellElement, to), TEXT(WellElement, kind),
        };
        return table;
    }
};

template <>
struct RecordKind<Remark> {
    static constexpr std::string_view name = "struct Remark";
    static std::span<const Field<Remark>> fields() {
        static const Field<Remark> table[] = {
            TEXT(Remark, id), NUMBER(Remark, depth), TEXT(Remark, text),
        };
        return table;
    }
};

// Same order as append_exchange_borehole writes. The lists come last, so a short array can leave
// them all empty.
template <>
struct RecordKind<Borehole> {
    static constexpr std::string_view name = "struct Borehole";
    static std::span<const Field<Borehole>> fields() {
        static const Field<Borehole> table[] = {
            TEXT(Borehole, id),
            TEXT(Borehole, name),
            TEXT(Borehole, purpose),
            NUMBER(Borehole, x),
            NUMBER(Borehole, y),
            NUMBER(Borehole, elevation),
            TEXT(Borehole, dateStart),
            TEXT(Borehole, dateEnd),
            TEXT(Borehole, method),
            TEXT(Borehole, diameter),
            TEXT(Borehole, inclination),
            TEXT(Borehole, contractor),
            TEXT(Borehole, driller),
            TEXT(Borehole, loggedBy),
            TEXT(Borehole, checkedBy),
            TEXT(Borehole, notes),
            LIST(Borehole, Layer, layers),
            LIST(Borehole, Sample, samples),
            LIST(Borehole, WaterLevel, water),
            LIST(Borehole, InSituTest, tests),
            LIST(Borehole, CoreRun, coreRuns),
            LIST(Borehole, WellElement, well),
            LIST(Borehole, Remark, remarks),
        };
        return table;
    }
};

// The only record with optional text fields. Null is accepted only in those four fields; null in
// any other text field is a type error.
template <>
struct RecordKind<Site> {
    static constexpr std::string_view name = "struct Site";
    static std::span<const Field<Site>> fields() {
        static const Field<Site> table[] = {
            TEXT(Site, id),
            TEXT(Site, code),
            TEXT(Site, name),
            TEXT(Site, client),
            TEXT(Site, locality),
            TEXT(Site, coordSystem),
            TEXT(Site, heightSystem),
            TEXT(Site, notes),
            TEXT(Site, origin),
            OPTIONAL_TEXT(Site, remoteId),
            OPTIONAL_TEXT(Site, remoteRev),
            OPTIONAL_TEXT(Site, pulledAt),
            OPTIONAL_TEXT(Site, updatedAt),
            LIST(Site, Borehole, boreholes),
        };
        return table;
    }
};

#undef TEXT
#undef NUMBER
#undef OPTIONAL_TEXT
#undef LIST

}  // namespace

// Objects only: an array is refused with a type error.
Result<Site> read_site(const json& object) { return read_object<Site>(object); }
Result<Borehole> read_borehole(const json& object) { return read_object<Borehole>(object); }
Result<Layer> read_layer(const json& object) { return read_object<Layer>(object); }
Result<Sample> read_sample(const json& object) { return read_object<Sample>(object); }
Result<WaterLevel> read_water_level(const json& object) { return read_object<WaterLevel>(object); }
Result<InSituTest> read_in_situ_test(const json& object) { return read_object<InSituTest>(object); }
Result<CoreRun> read_core_run(const json& object) { return read_object<CoreRun>(object); }
Result<WellElement> read_well_element(const json& object) { return read_object<WellElement>(object); }
Result<Remark> read_remark(const json& object) { return read_object<Remark>(object); }

// The index is the field's position in the table, so it also tells where the field stands in an
// array.
std::optional<int> match_site_field(std::string_view key) { return match_field<Site>(key); }
std::optional<int> match_borehole_field(std::string_view key) { return match_field<Borehole>(key); }
std::optional<int> match_layer_field(std::string_view key) { return match_field<Layer>(key); }
std::optional<int> match_sample_field(std::string_view key) { return match_field<Sample>(key); }
std::optional<int> match_water_level_field(std::string_view key) { return match_field<WaterLevel>(key); }
std::optional<int> match_in_situ_test_field(std::string_view key) { return match_field<InSituTest>(key); }
std::optional<int> match_core_run_field(std::string_view key) { return match_field<CoreRun>(key); }
std::optional<int> match_well_element_field(std::string_view key) { return match_field<WellElement>(key); }

// Each element may be an object or a positional array.
Result<std::vector<Borehole>> read_borehole_list(const json& v) { return read_list<Borehole>(v); }
Result<std::vector<Layer>> read_layer_list(const json& v) { return read_list<Layer>(v); }
Result<std::vector<Sample>> read_sample_list(const json& v) { return read_list<Sample>(v); }
Result<std::vector<WaterLevel>> read_water_level_list(const json& v) { return read_list<WaterLevel>(v); }
Result<std::vector<InSituTest>> read_in_situ_test_list(const json& v) { return read_list<InSituTest>(v); }
Result<std::vector<CoreRun>> read_core_run_list(const json& v) { return read_list<CoreRun>(v); }
Result<std::vector<WellElement>> read_well_element_list(const json& v) { return read_list<WellElement>(v); }
Result<std::vector<Remark>> read_remark_list(const json& v) { return read_list<Remark>(v); }

// Arrays only: an object is refused with a type error.
Result<Site> read_site_seq(const json& array) { return read_positional<Site>(array); }
Result<Borehole> read_borehole_seq(const json& array) { return read_positional<Borehole>(array); }
Result<Layer> read_layer_seq(const json& array) { return read_positional<Layer>(array); }
Result<Sample> read_sample_seq(const json& array) { return read_positional<Sample>(array); }
Result<WaterLevel> read_water_level_seq(const json& array) { return read_positional<WaterLevel>(array); }
Result<InSituTest> read_in_situ_test_seq(const json& array) { return read_positional<InSituTest>(array); }
Result<CoreRun> read_core_run_seq(const json& array) { return read_positional<CoreRun>(array); }
Result<WellElement> read_well_element_seq(const json& array) { return read_positional<WellElement>(array); }
Result<Remark> read_remark_seq(const json& array) { return read_positional<Remark>(array); }

// Accepts either form, chosen by whether the value is an array.
Result<Site> site_from_invoke_arg(const json& value) { return read_any_form<Site>(value); }
Result<Borehole> borehole_from_invoke_arg(const json& value) { return read_any_form<Borehole>(value); }

}  // namespace stralo
