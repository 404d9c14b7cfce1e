// Internal helpers of the store's .cpp files: reading a row's columns into
// record fields and binding fields to parameters, stopping at the first error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/result.hpp"
#include "db/sqlite.hpp"

namespace stralo::db::rows {

inline Status get(const Statement& s, int i, std::string& out) {
    auto r = column_text(s, i);
    if (!r) return r.error();
    out = std::move(r).value();
    return {};
}

inline Status get(const Statement& s, int i, std::optional<std::string>& out) {
    auto r = column_optional_text(s, i);
    if (!r) return r.error();
    out = std::move(r).value();
    return {};
}

inline Status get(const Statement& s, int i, std::optional<double>& out) {
    auto r = column_optional_number(s, i);
    if (!r) return r.error();
    out = r.value();
    return {};
}

// Reads column 0 into the first field, column 1 into the second, ...
template <class... Fields>
Status read_columns(const Statement& s, Fields&... fields) {
    int i = 0;
    Status st;
    (void)((st = get(s, i++, fields), st.ok()) && ...);
    return st;
}

inline Status put(Statement& s, int i, std::string_view v) { return s.bind_text(i, v); }
inline Status put(Statement& s, int i, const std::string& v) { return s.bind_text(i, v); }
inline Status put(Statement& s, int i, std::int64_t v) { return s.bind_int64(i, v); }
inline Status put(Statement& s, int i, const std::optional<double>& v) { return s.bind_optional(i, v); }
inline Status put(Statement& s, int i, const std::optional<std::string>& v) {
    return s.bind_optional(i, v);
}

// Binds ?1, ?2, ... in order.
template <class... Values>
Status bind_all(Statement& s, const Values&... values) {
    int i = 1;
    Status st;
    (void)((st = put(s, i++, values), st.ok()) && ...);
    return st;
}

}  // namespace stralo::db::rows
