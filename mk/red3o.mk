# Soaks (not part of `make test`): RED3O's renders and module switches in a row, heap and
# workers printed at the start and the end (SOAK_RENDERS / SOAK_SWITCHES / SOAK_BASE scale it);
# then VAZAZ's loads in a row, the page's process memory at the start and the end, in Chromium
# and in the real host (SOAK_LOADS scales it).
.PHONY: bench-soak
bench-soak: page host
	@node bench/red3o/soak.mjs
	@node bench/vazaz/soak.mjs
	@ENGINE=host node bench/vazaz/soak.mjs
