/*
 * Turns the two embedded script templates into finished scripts and builds calls into the bridge
 * world. prepare_bridge_scripts copies the assets and swaps each @NAME@ marker for its value; what
 * the caller passes goes through js_safe first, so a bad value throws before any script is
 * returned. bridge_world_call writes a single statement whose arguments are JSON text.
 */
#include "bridge_scripts.hpp"

#include <cstdint>
#include <stdexcept>

#include "bridge.hpp"
#include "embedded_assets.hpp"

namespace quillmor {

namespace {
// Searches on from behind the inserted text, so a value that itself contains `from` is not
// replaced again and cannot make the loop endless.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Values land inside single-quoted JS strings: allow only what cannot break out of them.
std::string js_safe(std::string_view value) {
    for (char c : value) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters.
        if (c == '\'' || c == '\\' || c == '\n' || c == '\r' || static_cast<unsigned char>(c) < 0x20)
            throw std::invalid_argument("bridge script value with a character it cannot carry");
    }
    return std::string(value);
}
}  // namespace

BridgeScripts prepare_bridge_scripts(std::string_view launch_key, std::string_view os_name, std::string_view app_origin,
                                     std::string_view compositing) {
    BridgeScripts scripts;
    scripts.world_name = "quillmor-bridge";
    scripts.handler_name = "quillmor";
    scripts.page_world = std::string(assets::page_world_js());
    scripts.bridge_world = std::string(assets::bridge_world_js());
    replace_all(scripts.page_world, "@OS_NAME@", js_safe(os_name));
    replace_all(scripts.page_world, "@APP_ORIGIN@", js_safe(app_origin));
    replace_all(scripts.page_world, "@COMPOSITING@", js_safe(compositing));
    replace_all(scripts.page_world, "@MAX_ARGUMENT_BYTES@", std::to_string(kMaxCallArgumentBytes));
    replace_all(scripts.bridge_world, "@LAUNCH_KEY@", js_safe(launch_key));
    replace_all(scripts.bridge_world, "@APP_ORIGIN@", js_safe(app_origin));
    replace_all(scripts.bridge_world, "@HANDLER@", scripts.handler_name);
    return scripts;
}

std::string bridge_world_call(std::string_view method, std::initializer_list<nlohmann::json> args) {
    std::string script = "window.__quillmorHost && window.__quillmorHost.";
    script += js_safe(method);
    script += '(';
    bool first = true;
    for (const nlohmann::json& arg : args) {
        // The separator goes before every argument but the first: 1 and true give `(1, true);`,
        // and an empty list gives `();`.
        if (!first) script += ", ";
        first = false;
        script += to_json_text(arg);
    }
    script += ");";
    return script;
}

}  // namespace quillmor
