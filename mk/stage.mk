# The shared stage's benchmark against Debian's ImageMagick (not part of `make test`).
.PHONY: bench-stage
bench-stage: deps
	@node bench/stage/bench.mjs
