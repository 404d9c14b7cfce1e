#pragma once

#include <glib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace stralo::shell {

// What registering the bundled fonts achieved.
struct BundledFonts {
  int faces = 0;                      // faces now known to the native text drawing
  std::vector<std::string> problems;  // faces or files that could not be used
};

// A font file and the family name the page knows it by.
struct FontFile {
  std::filesystem::path path;
  std::string family;
};

// Writes the font files of the @font-face rules in the interface's embedded
// style sheets into `dir` as TrueType or OpenType files (web fonts unpacked;
// a file already there with the same bytes is kept), one source per rule.
// A file already there is used only when it holds exactly the bytes the
// bundle gives; otherwise it is written anew. What cannot be found, read or
// written is added to `problems`; `unwritable` (when given) is set when
// `dir` could not be made to hold the right files.
std::vector<FontFile> place_bundled_fonts(const std::filesystem::path& dir, std::vector<std::string>* problems,
                                          bool* unwritable = nullptr);

// Makes the files known to the native text drawing, each under its family
// name first (whatever the file itself calls its family) and its own names
// after it. Returns how many files were taken; the rest go to `problems`.
int register_font_files(const std::vector<FontFile>& files, std::vector<std::string>* problems);

// Makes the font faces that the interface bundles (the @font-face rules of its
// embedded style sheets) available to the native drawing of sheets under the
// family names the page gives them, so a printed sheet sets its text in the
// very faces the page measured it with: place_bundled_fonts, then
// register_font_files. When `dir` is empty or cannot be made to hold the
// right files (not writable, a damaged file that cannot be replaced), the
// fonts go into a private temporary folder, which remove_private_font_dir
// removes (when the program's window goes: the program ends without
// running destructors). Does its work on the first call only (and logs its problems then);
// later calls return the first result.
const BundledFonts& register_bundled_fonts(const std::filesystem::path& dir);

// Removes the private font folder of this run, if one was made.
void remove_private_font_dir();

// Removes the private font folders in `tmp_dir` (the system's temporary
// folder by default) that runs killed before they could remove them left:
// this user's folders whose owner process is gone.
void remove_stale_private_font_dirs(const std::filesystem::path& tmp_dir = g_get_tmp_dir());

// A new private temporary folder, removed with everything in it when the
// object goes (for the program's fonts: when the program ends). Its path is
// empty when no folder could be made.
class PrivateFontDir {
 public:
  PrivateFontDir();
  ~PrivateFontDir();
  PrivateFontDir(const PrivateFontDir&) = delete;
  PrivateFontDir& operator=(const PrivateFontDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace stralo::shell
