#include "lib/request_line.hpp"

#include <exception>

#include <nlohmann/json.hpp>

#include "lib/commands.hpp"
#include "lib/json_text.hpp"

namespace stralo {

namespace {

std::string err_line(std::string_view text) {
    std::string out = "{\"err\":";
    json_text::append_string(out, text);
    out += '}';
    return out;
}

}  // namespace

std::string handle_request_line(DbState& db, std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
        nlohmann::json request = nlohmann::json::parse(line);
        if (!request.is_object()) return err_line("invalid request: expected an object with \"cmd\" and \"args\"");
        auto cmd = request.find("cmd");
        if (cmd == request.end() || !cmd->is_string())
            return err_line("invalid request: \"cmd\" must be a string");
        static const nlohmann::json no_args = nlohmann::json::object();
        const nlohmann::json* args = &no_args;
        if (auto a = request.find("args"); a != request.end() && !a->is_null()) {
            if (!a->is_object()) return err_line("invalid request: \"args\" must be an object");
            args = &*a;
        }
        const std::string& name = cmd->get_ref<const std::string&>();
        std::optional<CommandAnswer> answer = dispatch_command(db, name, *args);
        if (!answer) return err_line(command_not_found_text(name));
        if (!answer->ok) return err_line(answer->text);
        std::string out = "{\"ok\":";
        out += answer->text;
        out += '}';
        return out;
    } catch (const std::exception& e) {
        return err_line(std::string("invalid request: ") + e.what());
    }
}

}  // namespace stralo
