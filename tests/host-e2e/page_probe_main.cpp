// The host as shipped, with the shipped page, plus the page probe and console output: the
// build that end-to-end tests of the page inside the real host run.
#include "host_main.hpp"
#include "page_probe.hpp"

int main() {
    quillmor::HostOptions options;
    options.console_to_stdout = true;
    options.extra_document_start_script = kPageProbe;
    return quillmor::host_main(options);
}
