# Frame-rate benchmark (not part of the tests): the page in WebKitGTK under Xvfb and in Chromium.
#   make bench-fps     RUNS=n runs per column (3), ONLY=webkit|chromium, SECONDS=n per frame window
.PHONY: bench-fps

build/bench/fps_view: bench/fps/fps_view.cpp
	@mkdir -p build/bench
	@g++ -std=c++20 -O2 -Wall -Wextra -o $@ $< $$(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1)

bench-fps: page build/bench/fps_view
	@node bench/fps/run.mjs
