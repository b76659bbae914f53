#pragma once

#include <string_view>

namespace quillmor {

struct HostOptions {
    bool console_to_stdout = false;                     // test builds read the page's console messages
    const char* extra_document_start_script = nullptr;  // benchmark probes, after the bridge
    std::string_view compositing;                       // "gpu" or "software" from the command line, "" to decide
    bool automation_allowed = false;                    // test builds only: a WebDriver server may drive the view
    bool automation_argument = false;                   // --automation was given
    const char* test_scripts_file = nullptr;            // test builds: document-start script re-read per load
};

// Starts the host and runs it until its window closes; returns the process's exit status.
int host_main(const HostOptions& options);

// Reads the command line into `options`; false (with one line on stderr) on an argument it does not know.
bool parse_arguments(int argc, char** argv, HostOptions& options);

}  // namespace quillmor
