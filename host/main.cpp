#include "host_main.hpp"

int main(int argc, char** argv) {
    quillmor::HostOptions options;
#ifdef QUILLMOR_CONSOLE_TO_STDOUT
    options.console_to_stdout = true;
#endif
    if (!quillmor::parse_arguments(argc, argv, options)) return 2;
    return quillmor::host_main(options);
}
