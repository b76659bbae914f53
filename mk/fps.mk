# Frame-rate benchmark (not part of the tests): the page in WebKitGTK under Xvfb and in Chromium.
#   make bench-fps     RUNS=n runs per column (3), ONLY=webkit|chromium, SECONDS=n per frame window
.PHONY: bench-fps

build/bench/fps_view: bench/fps/fps_view.cpp
	@mkdir -p build/bench
	@g++ -std=c++20 -O2 -Wall -Wextra -o $@ $< $$(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

# Sends the benchmark's key presses without a process start per key.
build/bench/key_sender: bench/fps/key_sender.cpp
	@mkdir -p build/bench
	@g++ -std=c++20 -O2 -Wall -Wextra -o $@ $< $$(pkg-config --cflags --libs x11 xtst)

bench-fps: page build/bench/fps_view build/bench/key_sender
	@node bench/fps/run.mjs
