#pragma once
#include <string_view>

namespace quillmor {

// Writes "quillmor: <message>" as one line on stderr: messages from libraries may carry newlines,
// and whoever reads the host's stderr reads it line by line.
void report(std::string_view message);

}  // namespace quillmor
