// The host as shipped, plus the start-up probe and console output for the start-up benchmark.
#include "bench/probe.hpp"
#include "host_main.hpp"

#include <string>

int main(int argc, char** argv) {
    quillmor::HostOptions options;
    options.console_to_stdout = true;
    static const std::string probes = std::string(kStartupProbe) + kFpsProbe;
    options.extra_document_start_script = probes.c_str();
    if (!quillmor::parse_arguments(argc, argv, options)) return 2;
    return quillmor::host_main(options);
}
