#pragma once
// The bridge's operations: one table of names and handlers. The permission table is made from
// the same names, so an operation cannot be permitted without a handler or handled without a
// permission.
#include <nlohmann/json.hpp>

#include <span>
#include <string_view>

#include "host_ops.hpp"

namespace quillmor {

struct Config;

struct CallContext {
    std::string_view operation;
    HostOps& ops;
    const Config& config;
    std::string_view window_label;
    long& next_listener_id;
};

// Returns the call's value; throws std::runtime_error with the text the page's promise rejects with.
using OperationHandler = nlohmann::json (*)(CallContext& call, const nlohmann::json& args);

struct Operation {
    std::string_view name;  // "group.operation"
    OperationHandler handler;
};

std::span<const Operation> bridge_operations();
const Operation* find_operation(std::string_view name);

}  // namespace quillmor
