/*
 * Maps system error numbers and SQLite result codes onto a small set of failure kinds, then turns
 * a kind and a path into a Czech sentence. failure_kind_of_sqlite handles most codes on its own,
 * but for open and I/O errors it hands over to the errno mapping, so both sources end in the same
 * kinds. failure_text builds the sentence from the private helpers and appends the system text in
 * parentheses when there is any. The read and write helpers use the common sentence when the errno
 * maps to a kind, and otherwise fall back to a generic "cannot write" or "cannot read" sentence.
 */
#include "db/failure_text.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

namespace stralo::db {

namespace fs = std::filesystem;

namespace {

std::string shown(const fs::path& path) { return path.string(); }

// The folder a file lies in, as the user would name it.
std::string folder_of(const fs::path& path) {
    fs::path folder = path.parent_path();
    // A bare name such as "x.db" has an empty parent_path, so it shows as ".", the current folder,
    // rather than as nothing.
    return folder.empty() ? std::string(".") : folder.string();
}

// Nominative/accusative and genitive/dative of "the file", which is all
// the sentences below need.
std::string file_noun(FileRole role, const fs::path& path) {
    // Only the noun phrase depends on the role; the path is appended unchanged in both cases.
    return (role == FileRole::database ? "soubor databáze " : "soubor ") + shown(path);
}

// The dative form is needed after the preposition "k" in the no_permission sentence.
std::string file_noun_dative(FileRole role, const fs::path& path) {
    return (role == FileRole::database ? "souboru databáze " : "souboru ") + shown(path);
}

std::string sentence(FailureKind kind, FileRole role, const fs::path& path) {
    switch (kind) {
        case FailureKind::disk_full:
            return "na disku není místo pro " + file_noun(role, path);
        case FailureKind::busy:
            return file_noun(role, path) + " právě zamyká jiný program";
        case FailureKind::read_only:
            return file_noun(role, path) + " nebo jeho složka " + folder_of(path) + " je jen pro čtení";
        case FailureKind::no_permission:
            return "program nemá oprávnění k " + file_noun_dative(role, path);
        case FailureKind::missing_folder:
            return "složka " + folder_of(path) + " neexistuje";
        case FailureKind::outside_allowed_folders:
            return "cesta " + shown(path) + " leží mimo složky, se kterými program smí pracovat";
    }
    // Reached only if kind holds a value outside the six enumerators, because every case above
    // returns; the bare noun phrase is the fallback.
    return file_noun(role, path);
}

}  // namespace

std::optional<FailureKind> failure_kind_of_errno(int err) {
    // ENOENT is taken to mean a missing folder, which fits creating or writing a file;
    // file_read_failure_text catches ENOENT before it gets here.
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return FailureKind::disk_full;
        case EBUSY:
        case ETXTBSY:
        case EWOULDBLOCK:
            return FailureKind::busy;
        case EROFS:
            return FailureKind::read_only;
        case EACCES:
        case EPERM:
            return FailureKind::no_permission;
        case ENOENT:
            return FailureKind::missing_folder;
        default:
            return std::nullopt;
    }
}

std::optional<FailureKind> failure_kind_of_sqlite(int code, int system_errno) {
    // Extended codes keep the primary code in the low byte. For example, SQLITE_IOERR_WRITE (778,
    // that is 10 | 3<<8) masks to SQLITE_IOERR (10).
    switch (code & 0xff) {
        case SQLITE_FULL:
            return FailureKind::disk_full;
        case SQLITE_BUSY:
            return FailureKind::busy;
        case SQLITE_READONLY:
            return FailureKind::read_only;
        case SQLITE_PERM:
            return FailureKind::no_permission;
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
            // The system's own reason decides; SQLite's code alone is too vague.
            return system_errno != 0 ? failure_kind_of_errno(system_errno) : std::nullopt;
        default:
            return std::nullopt;
    }
}

// With an empty system_text the bare sentence is returned, with no empty "()" after it.
std::string failure_text(FailureKind kind, FileRole role, const fs::path& path, std::string_view system_text) {
    std::string out = sentence(kind, role, path);
    if (!system_text.empty()) {
        out += " (";
        out.append(system_text);
        out += ')';
    }
    return out;
}

std::string file_write_failure_text(const fs::path& path, int err) {
    // An errno outside the mapping, such as EIO, gets the generic write sentence; strerror's text
    // is attached either way.
    if (auto kind = failure_kind_of_errno(err)) return failure_text(*kind, FileRole::other, path, std::strerror(err));
    return "soubor " + shown(path) + " nelze zapsat (" + std::strerror(err) + ")";
}

std::string file_read_failure_text(const fs::path& path, int err) {
    // Reading, a missing name is the file itself, not its folder.
    if (err == ENOENT) return "soubor " + shown(path) + " neexistuje (" + std::strerror(err) + ")";
    if (auto kind = failure_kind_of_errno(err)) return failure_text(*kind, FileRole::other, path, std::strerror(err));
    return "soubor " + shown(path) + " nelze přečíst (" + std::strerror(err) + ")";
}

}  // namespace stralo::db
