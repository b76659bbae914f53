# VAZAZ benchmarks against Debian's jp2a and ImageMagick (not part of `make test`).
.PHONY: bench-vazaz
bench-vazaz: page host build/bench/fps_view
	@node bench/vazaz/bench.mjs
