# GIF export benchmarks (not part of `make test`): figures printed side by side with the baseline.
.PHONY: bench-gif bench-render
bench-gif: page
	@node bench/gif/bench-gif.mjs
# bench-render runs the job in WebKitGTK under Xvfb (the host's engine) and in Chromium.
bench-render: page build/bench/fps_view build/bench/key_sender
	@node bench/gif/bench-render.mjs
