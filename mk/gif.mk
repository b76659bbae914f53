# GIF export benchmarks (not part of `make test`): figures printed side by side with the baseline.
.PHONY: bench-gif bench-render
bench-gif: page
	@node bench/gif/bench-gif.mjs
bench-render: page
	@node bench/gif/bench-render.mjs
