# RED3O soak (not part of `make test`): renders and module switches in a row, heap and workers
# printed at the start and the end. SOAK_RENDERS / SOAK_SWITCHES / SOAK_BASE scale it.
.PHONY: bench-soak
bench-soak: page
	@node bench/red3o/soak.mjs
