// The host as shipped, with the shipped page and console output: the build that end-to-end tests
// of the page inside the real host run. Started by X input tests it adds the page probe; started
// by the WebDriver server (--automation) it is the shipped page exactly, driven by the session.
#include <cstdlib>

#include "host_main.hpp"
#include "page_probe.hpp"

int main(int argc, char** argv) {
    quillmor::HostOptions options;
    options.console_to_stdout = true;
    options.automation_allowed = true;
    if (!quillmor::parse_arguments(argc, argv, options)) return 2;
    if (!options.automation_argument) options.extra_document_start_script = kPageProbe;
    options.test_scripts_file = std::getenv("QUILLMOR_E2E_INIT_SCRIPTS");
    return quillmor::host_main(options);
}
