/*
 * Serves the page's file commands and holds the atomic writer behind every file the host writes
 * for it. run_fs_command picks the command by name, refuses the open database and any path outside
 * the scope, then reads through read_whole, which applies the size limit and refuses non-UTF-8
 * bytes, or writes through write_file_atomically. AtomicFile writes into a temporary file next to
 * the target, keeps the old file's permission bits, and at commit syncs, checks the target again
 * and renames the temporary over it. Its destructor removes the temporary unless a commit
 * succeeded.
 */
#include "lib/files/fs_commands.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "db/failure_text.hpp"
#include "lib/files/database_guard.hpp"

namespace stralo::shell {

namespace fs = std::filesystem;
using nlohmann::json;

// A missing key and a key of the wrong type give different error texts; `error` is only written
// when nothing is returned.
std::optional<std::string> string_arg(const json& args, std::string_view command, const char* key,
                                      std::string* error) {
  auto it = args.find(key);
  if (it == args.end()) {
    *error = "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
             "`: command " + std::string(command) + " missing required key " + key;
    return std::nullopt;
  }
  if (!it->is_string()) {
    *error = "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
             "`: expected a string";
    return std::nullopt;
  }
  return it->get<std::string>();
}

bool is_valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    // The lead byte gives the count n of continuation bytes. For "é", C3 A9: n = 1, cp = 0x03,
    // then (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80 and so accepted.
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
    else return false;
    // The last continuation byte must lie inside the text: a lone C3 at the end (i = 0, n = 1,
    // size 1) fails.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not text.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

namespace {

std::string write_error(const fs::path& path, int err) { return db::file_write_failure_text(path, err); }

std::string read_error(const fs::path& path, int err) { return db::file_read_failure_text(path, err); }

// What a name leads to when it is not a plain file, in the dative of "k …".
const char* not_regular_kind(mode_t mode) {
  if (S_ISDIR(mode)) return "složce";
  if (S_ISFIFO(mode)) return "pojmenované rouře";
  if (S_ISSOCK(mode)) return "soketu";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "zařízení";
  return "jinému objektu než souboru";
}

// A write goes through a new file renamed over the name: onto a device, a
// pipe or a socket that would replace the node with a plain file (what was
// meant to be read from a pipe never arrives, a device is gone). Such a
// target is refused and stays as it is.
std::optional<std::string> not_regular_refusal(const fs::path& path) {
  struct stat st {};
  // stat follows links, and a path that does not exist yet is no refusal, so a new file may be
  // created.
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return std::nullopt;
  return "cesta " + path.string() + " nevede k běžnému souboru, ale k " + not_regular_kind(st.st_mode) +
         ": program ji souborem nenahradí";
}

// A link to a plain file stays a link: the file it leads to is replaced.
fs::path through_links(const fs::path& path) {
  std::error_code ec;
  // Only a name that is itself a link is resolved; if canonical fails, as for a dangling link, the
  // given path is kept and the rename later replaces the link itself.
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  fs::path target = fs::canonical(path, ec);
  return ec ? path : target;
}

std::optional<std::string> read_whole(const fs::path& path, std::uint64_t max_bytes, std::string* error) {
  // O_NOFOLLOW: the path was resolved, so a link here appeared since.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    *error = read_error(path, errno);
    return std::nullopt;
  }
  struct stat st {};
  // If fstat fails, st stays zeroed: neither a folder nor a regular file, so the reading below
  // runs with no size check and no reserve.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    *error = "soubor " + path.string() + " nelze přečíst: je to složka";
    return std::nullopt;
  }
  // The size is known before a byte is read: a file past the limit costs nothing.
  if (S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    *error = too_large_text(max_bytes);
    return std::nullopt;
  }
  std::string out;
  // A file of a known size is read into one buffer, not into ones doubling.
  if (S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A read interrupted by a signal is retried rather than taken as a failure.
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      *error = read_error(path, e);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // The whole text is checked at once, after the last read.
  if (!is_valid_utf8(out)) {
    *error = "soubor " + path.string() + " nelze přečíst: není to text v UTF-8";
    return std::nullopt;
  }
  return out;
}

// Partial writes are continued from where they stopped; on failure errno is still the one set by
// write, which append passes to fail.
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}


}  // namespace

std::optional<std::uint64_t> whole_number(const json& value) {
  // Non-negative integers are accepted whether stored as unsigned or signed; -1 and 3.0 both give
  // nothing.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return std::nullopt;
}

std::string too_large_text(std::uint64_t max_bytes) {
  return "too large: the file has more than " + std::to_string(max_bytes) + " bytes";
}

// The database is refused on the name as given, before the link is followed; the temporary name
// sits in the same folder, so the final rename does not cross filesystems.
AtomicFile::Opened AtomicFile::open(const fs::path& given) {
  if (auto refused = database_refusal(given.string())) return {nullptr, *refused};
  const fs::path path = through_links(given);
  if (auto refused = not_regular_refusal(path)) return {nullptr, *refused};
  mode_t mode = 0644;
  struct stat st {};
  // An existing file's permission bits, setuid, setgid and sticky included, carry over; a new file
  // gets 0644.
  if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  std::string tmpl = path.string() + ".XXXXXX";
  // mkostemp creates the file with mode 0600; the kept mode is only applied at commit.
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return {nullptr, write_error(path, errno)};
  return {std::unique_ptr<AtomicFile>(new AtomicFile(path, std::move(tmpl), fd, mode)), {}};
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temp_.c_str());
}

std::optional<std::string> AtomicFile::append(std::string_view data) {
  if (fd_ < 0) return "soubor " + path_.string() + " nelze zapsat: zápis už skončil";
  // The write failure's errno becomes the error text, and fail closes and removes the temporary.
  if (!write_all(fd_, data)) return fail(errno);
  // Only bytes of successful appends are counted; write_exchange_file checks its limit against
  // this.
  written_ += data.size();
  return std::nullopt;
}

std::optional<std::string> AtomicFile::commit() {
  if (fd_ < 0) return "soubor " + path_.string() + " nelze zapsat: zápis už skončil";
  // If fchmod fails, fsync is skipped; errno is captured at once, and a later close error only
  // counts when these steps succeeded, so the first error is the one reported.
  bool ok = ::fchmod(fd_, mode_) == 0 && ::fsync(fd_) == 0;
  int err = errno;
  if (::close(fd_) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // From here fd_ is -1, so fail does not close again and any later append or commit reports that
  // the write is over.
  fd_ = -1;
  // Checked again at the rename: the name may lead elsewhere by now.
  auto refused = database_refusal(path_.string());
  if (!refused) refused = not_regular_refusal(path_);
  if (refused) {
    ::unlink(temp_.c_str());
    return refused;
  }
  if (ok && ::rename(temp_.c_str(), path_.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  // fd_ is already -1, so fail only removes the temporary and builds the text.
  if (!ok) return fail(err);
  committed_ = true;
  return std::nullopt;
}

std::string AtomicFile::fail(int err) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  return write_error(path_, err);
}

std::optional<std::string> write_file_atomically(const fs::path& path, std::string_view contents) {
  auto [file, error] = AtomicFile::open(path);
  // On any later failure `file` goes out of scope and its destructor removes the temporary.
  if (!file) return error;
  if (auto failed = file->append(contents)) return failed;
  return file->commit();
}

std::optional<std::string> optional_string_arg(const json& args, std::string_view command, const char* key,
                                               std::string* error) {
  auto it = args.find(key);
  // Absent and null both give an empty text, which the caller cannot tell apart from a given "".
  if (it == args.end() || it->is_null()) return std::string();
  if (!it->is_string()) {
    *error = "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: expected a string";
    return std::nullopt;
  }
  return it->get<std::string>();
}

std::optional<std::uint64_t> read_limit(const json& args, std::string_view command, std::string* error) {
  auto it = args.find("maxBytes");
  // The largest uint64_t stands for no limit; 0 allows only empty regular files.
  if (it == args.end() || it->is_null()) return std::numeric_limits<std::uint64_t>::max();
  auto given = whole_number(*it);
  if (!given) *error = "invalid args `maxBytes` for command `" + std::string(command) + "`: expected a whole number";
  return given;
}

Answer read_text_answer(const fs::path& path, std::uint64_t max_bytes) {
  std::string error;
  auto text = read_whole(path, max_bytes, &error);
  if (!text) return Answer::error(error);
  // dump quotes and escapes the text as a JSON string; with its default handler it throws on
  // invalid UTF-8, which read_whole has already refused.
  return Answer::value(json(*text).dump());
}

Answer read_json_answer(const fs::path& path, std::uint64_t max_bytes) {
  std::string error;
  auto text = read_whole(path, max_bytes, &error);
  if (!text) return Answer::error(error);
  // A byte order mark is no part of the document.
  static constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // Only the three bytes at the very start are removed.
  if (text->starts_with(kBom)) text->erase(0, kBom.size());
  return Answer::value(std::move(*text));
}

std::optional<Answer> run_fs_command(const FsScope& scope, std::string_view name, const json& args) {
  static const std::string_view kNames[] = {"fs_exists", "fs_create_dir", "fs_read_dir",
                                            "fs_read_text", "fs_read_lines", "fs_write_text"};
  // Other names give nothing, so the caller can pass them on to other handlers.
  if (std::find(std::begin(kNames), std::end(kNames), name) == std::end(kNames)) return std::nullopt;

  std::string error;
  auto raw = string_arg(args, name, "path", &error);
  if (!raw) return Answer::error(error);
  // The open database is SQLite's alone: no other open and close in this
  // process (they could cost SQLite its locks), and no write.
  if (auto refused = database_refusal(*raw)) return Answer::error(*refused);
  // The scope check comes after the database refusal and yields the resolved path used by every
  // branch below.
  auto checked = scope.check(*raw);
  if (!checked.path) return Answer::error(checked.error);
  const fs::path& path = *checked.path;
  std::error_code ec;

  if (name == "fs_exists") {
    bool exists = fs::exists(path, ec);
    // A missing path is an answer of false, not an error; any other failure is reported.
    if (ec && ec != std::errc::no_such_file_or_directory) return Answer::error(read_error(path, ec.value()));
    return Answer::value(exists ? "true" : "false");
  }
  if (name == "fs_create_dir") {
    // Missing parent folders are created too, and a folder that already exists is no error.
    fs::create_directories(path, ec);
    if (ec) return Answer::error(write_error(path, ec.value()));
    return Answer::value("null");
  }
  if (name == "fs_read_dir") {
    json list = json::array();
    std::vector<std::pair<std::string, bool>> entries;
    // Iteration stops at the first error; a failure to tell an entry's type is dropped and that
    // entry gets isDir false.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code dir_ec;
      entries.emplace_back(it->path().filename().string(), it->is_directory(dir_ec));
    }
    if (ec) return Answer::error(read_error(path, ec.value()));
    // Sorted by name bytes, then by the flag, so the listing comes in the same order each time.
    std::sort(entries.begin(), entries.end());
    for (auto& [entry_name, is_dir] : entries) {
      if (!is_valid_utf8(entry_name)) continue;  // not representable as page text
      list.push_back({{"name", entry_name}, {"isDir", is_dir}});
    }
    return Answer::value(list.dump());
  }
  if (name == "fs_read_text") {
    auto limit = read_limit(args, name, &error);
    if (!limit) return Answer::error(error);
    return read_text_answer(path, *limit);
  }
  if (name == "fs_read_lines") {
    // No size limit applies to this command.
    auto text = read_whole(path, std::numeric_limits<std::uint64_t>::max(), &error);
    if (!text) return Answer::error(error);
    json lines = json::array();
    std::size_t start = 0;
    // Lines split at "\n", and one "\r" before it is dropped: "a\r\nb\n" gives ["a", "b"],
    // "a\n\nb" gives ["a", "", "b"], and an empty file gives [].
    while (start < text->size()) {
      auto nl = text->find('\n', start);
      auto end = nl == std::string::npos ? text->size() : nl;
      auto line = std::string_view(*text).substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines.push_back(std::string(line));
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    return Answer::value(lines.dump());
  }
  // fs_write_text
  auto contents = string_arg(args, name, "contents", &error);
  if (!contents) return Answer::error(error);
  if (auto failed = write_file_atomically(path, *contents)) return Answer::error(*failed);
  return Answer::value("null");
}

}  // namespace stralo::shell
