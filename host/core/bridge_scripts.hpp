#pragma once
#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace quillmor {

struct BridgeScripts {
    std::string world_name;    // the isolated script world holding the message handler
    std::string handler_name;  // the message handler's name in that world
    std::string page_world;    // defines __HOST__ for the page, before its own scripts
    std::string bridge_world;  // forwards calls with the document's real origin
};

// The bridge scripts with the launch key, the operating system's name, the app origin and how the
// web view composites ("gpu" or "software": the page starts its glass at a level the machine can
// draw) filled in.
BridgeScripts prepare_bridge_scripts(std::string_view launch_key, std::string_view os_name, std::string_view app_origin,
                                     std::string_view compositing = "gpu");

// Script for the bridge world that calls `method` of the host's hook object with `args` as JSON
// (bytes that are not UTF-8 become U+FFFD), if the document has the hook.
std::string bridge_world_call(std::string_view method, std::initializer_list<nlohmann::json> args);

}  // namespace quillmor
