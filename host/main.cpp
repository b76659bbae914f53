/*
 * Parses the command line and runs the host; an unknown argument exits with 2.
 */
#include "host_main.hpp"

int main(int argc, char** argv) {
    quillmor::HostOptions options;
#ifdef QUILLMOR_TEST_BUILD
    options.console_to_stdout = true;
    options.automation_allowed = true;
#endif
    if (!quillmor::parse_arguments(argc, argv, options)) return 2;
    return quillmor::host_main(options);
}
