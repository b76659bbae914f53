#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace quillmor {

struct Permission {
    std::string operation;       // "group.operation"
    std::string window_pattern;  // matches exactly one label
    std::string origin;          // the only origin whose pages may call it
};

class PermissionTable {
public:
    PermissionTable() = default;
    explicit PermissionTable(std::vector<Permission> entries) : entries_(std::move(entries)) {}

    bool allows(std::string_view operation, std::string_view window_label, std::string_view origin) const;
    const std::vector<Permission>& entries() const { return entries_; }

private:
    std::vector<Permission> entries_;
};

// The operations the page may call, grouped as the bridge groups them.
const std::vector<std::string_view>& permitted_operations();

PermissionTable default_permission_table(std::string_view window_label, std::string_view origin);

std::string refusal_text(std::string_view operation);

}  // namespace quillmor
