#include "lib/print/fonts/sheet_fonts.hpp"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <iterator>
#include <set>
#include <string_view>
#include <system_error>

#include "lib/shell/ascii_text.hpp"
#include "lib/scheme/embedded_files.hpp"
#include "lib/print/fonts/font_faces.hpp"
#include "lib/print/fonts/font_files.hpp"
#include "lib/files/fs_commands.hpp"

namespace stralo::shell {

namespace fs = std::filesystem;

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool is_data_url(std::string_view url) {
  return ascii_lower(trim_blanks(url).substr(0, 5)) == "data:";
}

// The bytes of a base64 data: URL; nothing for any other URL.
std::optional<std::string> data_url_bytes(std::string_view url) {
  if (!is_data_url(url)) return std::nullopt;
  url = trim_blanks(url);
  std::size_t comma = url.find(',');
  if (comma == std::string_view::npos || !ends_with(ascii_lower(url.substr(0, comma)), ";base64")) return std::nullopt;
  std::string text(url.substr(comma + 1));
  gsize size = 0;
  guchar* raw = g_base64_decode(text.c_str(), &size);
  std::string bytes(reinterpret_cast<const char*>(raw), size);
  g_free(raw);
  return bytes;
}

// A file name for an inline font of a family, the same for the same bytes.
// One subset may serve several families; each gets a file of its own, since
// a file is registered under one family.
std::string inline_font_name(std::string_view family, const std::string& bytes) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  auto mix = [&hash](unsigned char c) { hash = (hash ^ c) * 1099511628211ull; };
  for (unsigned char c : family) mix(c);
  mix(0);
  for (unsigned char c : bytes) mix(c);
  char name[32];
  std::snprintf(name, sizeof name, "inline-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

std::string xml_text(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

bool same_bytes(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  if (fs::file_size(path, ec) != bytes.size() || ec) return false;
  std::ifstream in(path, std::ios::binary);
  std::string there((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return there == bytes;
}

// Writes the file unless it is there already, so that it appears whole.
std::optional<std::string> place_file(const fs::path& path, const std::string& bytes) {
  if (same_bytes(path, bytes)) return std::nullopt;
  return write_file_atomically(path, bytes);
}

}  // namespace

std::vector<FontFile> place_bundled_fonts(const fs::path& dir, std::vector<std::string>* problems, bool* unwritable) {
  std::vector<FontFile> files;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    problems->push_back("cannot create " + dir.string() + ": " + ec.message());
    if (unwritable) *unwritable = true;
    return files;
  }
  std::set<fs::path> placed;
  for (std::size_t i = 0; i < kEmbeddedFileCount; ++i) {
    const EmbeddedFile& sheet = kEmbeddedFiles[i];
    if (!ends_with(sheet.path, ".css")) continue;
    std::string_view css(reinterpret_cast<const char*>(sheet.data), sheet.size);
    for (const FontFace& face : parse_font_faces(css)) {
      const FontSource* source = readable_font_source(face);
      // Inline faces (data: URLs) are font subsets cut at build time, the
      // sheet's signs among them; they are written out like bundled files.
      std::optional<std::string> inline_font = source ? data_url_bytes(source->url) : std::nullopt;
      auto bundle_path = inline_font ? std::optional<std::string>(inline_font_name(face.family, *inline_font))
                                     : source ? resolve_bundle_url(sheet.path, source->url) : std::nullopt;
      const EmbeddedFile* font = bundle_path && !inline_font ? find_embedded_file(*bundle_path) : nullptr;
      if (!font && !inline_font) {
        problems->push_back("no font file for " + face.family + " in " + sheet.path);
        continue;
      }
      // The text drawing loads plain TrueType and OpenType files only.
      auto sfnt = sfnt_from_font_file(inline_font ? std::string_view(*inline_font)
                                                  : std::string_view(reinterpret_cast<const char*>(font->data), font->size));
      if (!sfnt) {
        problems->push_back("unreadable font file " + *bundle_path);
        continue;
      }
      fs::path target = dir / fs::path(*bundle_path).filename();
      target.replace_extension(sfnt->compare(0, 4, "OTTO") == 0 ? ".otf" : ".ttf");
      if (!placed.insert(target).second) continue;
      if (auto failed = place_file(target, *sfnt)) {
        problems->push_back(*failed);
        if (unwritable) *unwritable = true;
        continue;
      }
      files.push_back({target, face.family});
    }
  }
  return files;
}

int register_font_files(const std::vector<FontFile>& files, std::vector<std::string>* problems) {
  if (files.empty()) return 0;
  // Fontconfig applies scan rules to each file as it takes it up.
  std::string rules = "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>";
  for (const auto& file : files) {
    rules += "<match target=\"scan\"><test name=\"file\"><string>" + xml_text(file.path.string()) +
             "</string></test><edit name=\"family\" mode=\"prepend_first\"><string>" + xml_text(file.family) +
             "</string></edit></match>";
  }
  rules += "</fontconfig>";
  FcConfig* config = FcConfigGetCurrent();
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue))
    problems->push_back("the font naming rules were refused");
  int taken = 0;
  for (const auto& file : files) {
    if (FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.path.c_str())))
      ++taken;
    else
      problems->push_back("unreadable font " + file.path.string() + " (" + file.family + ")");
  }
  // Text drawing keeps its own view of the fonts: tell it they changed.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(map));
  return taken;
}

namespace {

constexpr std::string_view kPrivateFontDirPrefix = "stralo-print-fonts-";

}  // namespace

PrivateFontDir::PrivateFontDir() {
  // The owner's process id is in the name, so a later run can tell the
  // folder of a run that was killed from one still in use.
  const std::string pattern = std::string(kPrivateFontDirPrefix) + std::to_string(::getpid()) + "-XXXXXX";
  if (gchar* made = g_dir_make_tmp(pattern.c_str(), nullptr)) {
    path_ = made;
    g_free(made);
  }
}

PrivateFontDir::~PrivateFontDir() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

namespace {

// The private font folder of this run, once one was needed.
std::unique_ptr<PrivateFontDir>& private_font_dir() {
  static std::unique_ptr<PrivateFontDir> dir;
  return dir;
}

}  // namespace

void remove_private_font_dir() { private_font_dir().reset(); }

void remove_stale_private_font_dirs(const fs::path& tmp_dir) {
  std::error_code ec;
  for (fs::directory_iterator it(tmp_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kPrivateFontDirPrefix, 0) != 0) continue;
    const std::string rest = name.substr(kPrivateFontDirPrefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash) continue;
    const long pid = std::strtol(rest.c_str(), nullptr, 10);
    if (pid <= 0 || pid == ::getpid()) continue;
    // Only this user's own folders (not links), and only when their owner is gone.
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
}

const BundledFonts& register_bundled_fonts(const fs::path& dir) {
  static const BundledFonts result = [&dir] {
    BundledFonts r;
    std::vector<FontFile> files;
    bool unwritable = dir.empty();
    std::vector<std::string> cache_problems;
    if (!dir.empty()) files = place_bundled_fonts(dir, &cache_problems, &unwritable);
    if (unwritable) {
      // The cache cannot hold the right files: this run's own folder can.
      for (const auto& problem : cache_problems) g_message("print fonts: %s; using a private folder", problem.c_str());
      auto& private_dir = private_font_dir();
      private_dir = std::make_unique<PrivateFontDir>();
      if (private_dir->path().empty()) {
        r.problems = std::move(cache_problems);
        r.problems.push_back("no private folder for the print fonts");
      } else {
        files = place_bundled_fonts(private_dir->path(), &r.problems);
      }
    } else {
      r.problems = std::move(cache_problems);
    }
    r.faces = register_font_files(files, &r.problems);
    for (const auto& problem : r.problems) g_warning("print fonts: %s", problem.c_str());
    return r;
  }();
  return result;
}

}  // namespace stralo::shell
