/*
 * Turns one driver request line into one answer line. The JSON must be an object with a string cmd
 * and an optional object args. Storage commands pass the refusal callback first, and the command's
 * answer is wrapped as ok or its failure as err. Every err text passes through valid_utf8 first.
 */
#include "lib/request_line.hpp"

#include <exception>

#include <nlohmann/json.hpp>

#include "lib/commands.hpp"
#include "lib/json/json_text.hpp"

namespace stralo {

namespace {

// Parser messages quote the offending bytes, which need not be UTF-8; the
// answer line must stay valid JSON, so such bytes become U+FFFD.
std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // Length from the lead byte: 1 for 0xxxxxxx, 2 for 110xxxxx, 3 for 1110xxxx, 4 for
        // 11110xxx; a continuation byte or 0xF8 and above gives 0 and is replaced.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) >> 6) == 0x2;
        if (ok && len > 1) {
            // Reject overlong forms, surrogates and values beyond U+10FFFF.
            unsigned cp = c & (0xFF >> (len + 1));
            // The lead byte keeps its payload bits and each continuation byte adds six more: C3 A9
            // gives (0x03 << 6) | 0x29 = 0xE9.
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
            static const unsigned min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= min_for_len[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped per replacement, so a valid sequence right after a bad byte
            // is still kept.
            ++i;
        }
    }
    return out;
}

std::string err_line(std::string_view text) {
    std::string out = "{\"err\":";
    json_text::append_string(out, valid_utf8(text));
    out += '}';
    return out;
}

}  // namespace

std::string handle_request_line(DbState& db, std::string_view line, const RequestRefusal& refuse) {
    // A trailing CR is dropped so CRLF lines parse like LF lines.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
        nlohmann::json request = nlohmann::json::parse(line);
        if (!request.is_object()) return err_line("invalid request: expected an object with \"cmd\" and \"args\"");
        auto cmd = request.find("cmd");
        if (cmd == request.end() || !cmd->is_string())
            return err_line("invalid request: \"cmd\" must be a string");
        // Absent or null args mean an empty object.
        static const nlohmann::json no_args = nlohmann::json::object();
        const nlohmann::json* args = &no_args;
        if (auto a = request.find("args"); a != request.end() && !a->is_null()) {
            if (!a->is_object()) return err_line("invalid request: \"args\" must be an object");
            args = &*a;
        }
        const std::string& name = cmd->get_ref<const std::string&>();
        if (refuse && is_storage_command(name)) {
            if (std::optional<std::string> why = refuse(name)) return err_line(*why);
        }
        std::optional<CommandAnswer> answer = dispatch_command(db, name, *args);
        if (!answer) return err_line(command_not_found_text(name));
        if (!answer->ok) return err_line(answer->text);
        // answer->text is already JSON text and goes in unquoted.
        std::string out = "{\"ok\":";
        out += answer->text;
        out += '}';
        return out;
    } catch (const std::exception& e) {
        return err_line(std::string("invalid request: ") + e.what());
    }
}

}  // namespace stralo
