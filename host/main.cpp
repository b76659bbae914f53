#include "host_main.hpp"

int main() {
    quillmor::HostOptions options;
#ifdef QUILLMOR_CONSOLE_TO_STDOUT
    options.console_to_stdout = true;
#endif
    return quillmor::host_main(options);
}
