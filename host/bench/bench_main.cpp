// The host as shipped, plus the start-up probe and console output for the start-up benchmark.
#include "bench/probe.hpp"
#include "host_main.hpp"

int main() {
    quillmor::HostOptions options;
    options.console_to_stdout = true;
    options.extra_document_start_script = kStartupProbe;
    return quillmor::host_main(options);
}
