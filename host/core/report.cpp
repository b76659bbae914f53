/*
 * Builds the whole line first, flattening CR and LF to spaces, so one write carries prefix,
 * message and newline.
 */
#include "report.hpp"

#include <cstdio>
#include <string>

namespace quillmor {

void report(std::string_view message) {
    std::string line = "quillmor: ";
    line += message;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace quillmor
