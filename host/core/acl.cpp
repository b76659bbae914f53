/*
 * Derives the default permission table from the bridge's own list of operations, one entry per
 * operation for a given window label and origin, and answers whether a call is granted. Adding an
 * operation to that list therefore also permits it by default.
 */
#include "acl.hpp"

#include "bridge_operations.hpp"

namespace quillmor {

const std::vector<std::string_view>& permitted_operations() {
    static const std::vector<std::string_view> kNames = [] {
        std::vector<std::string_view> names;
        for (const Operation& op : bridge_operations()) names.push_back(op.name);
        return names;
    }();
    return kNames;
}

PermissionTable default_permission_table(std::string_view window_label, std::string_view origin) {
    std::vector<Permission> entries;
    for (std::string_view op : permitted_operations())
        entries.push_back({std::string(op), std::string(window_label), std::string(origin)});
    return PermissionTable(std::move(entries));
}

bool PermissionTable::allows(std::string_view operation, std::string_view window_label, std::string_view origin) const {
    // All three fields must be equal within one entry, with no wildcards; an empty table refuses
    // everything.
    for (const Permission& p : entries_) {
        if (p.operation == operation && p.window_pattern == window_label && p.origin == origin) return true;
    }
    return false;
}

std::string refusal_text(std::string_view operation) {
    return "Command " + std::string(operation) + " not allowed by ACL";
}

}  // namespace quillmor
