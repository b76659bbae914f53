// Sends key presses to the X display for the frame-rate benchmark, one per line of stdin (an X
// keysym name: "a", "space", "Return", "BackSpace"), and answers each with the wall-clock time
// (milliseconds since the epoch, as JavaScript's Date.now()) at which the press went to the X
// server, or "error …". It stays running, so a key costs no process start: xdotool takes
// 40–80 ms on this kind of machine to start and connect before it sends anything, which a
// latency timed from the moment it was launched would count as the page's.
//
//   key_sender          (DISPLAY from the environment)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

double epochMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main() {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "key_sender: cannot open the display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor)) {
        std::fprintf(stderr, "key_sender: the display has no XTEST extension\n");
        return 1;
    }
    std::string name;
    while (std::getline(std::cin, name)) {
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display.get(), sym);
        if (code == 0) {
            std::printf("error no key for \"%s\"\n", name.c_str());
            std::fflush(stdout);
            continue;
        }
        const double at = epochMs();
        XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
        XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
        // Answer only once the server has taken both events.
        XSync(display.get(), False);
        std::printf("%.1f\n", at);
        std::fflush(stdout);
    }
    return 0;
}
