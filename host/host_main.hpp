#pragma once

namespace quillmor {

struct HostOptions {
    bool console_to_stdout = false;  // test builds read the page's console messages
    const char* extra_document_start_script = nullptr;  // benchmark probes, after the bridge
};

// Starts the host and runs it until its window closes; returns the process's exit status.
int host_main(const HostOptions& options);

}  // namespace quillmor
