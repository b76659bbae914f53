# The host's C++: clang-format (.clang-format) over the host, its end-to-end helpers and the page's
# C, listing the files that differ; then clang-tidy (.clang-tidy) over host/, through a compile
# database of its own (configured with clang and the fuzz targets, never built).
.PHONY: lint-host lint-host-format lint-host-tidy
lint-host: lint-host-format lint-host-tidy

lint-host-format:
	@clang-format --dry-run --Werror $$(git ls-files 'host/*.cpp' 'host/*.hpp' 'tests/host-e2e/*.cpp' 'page/*.c')

lint-host-tidy:
	@CC=clang CXX=clang++ cmake -S . -B build-tidy -DQUILLMOR_FUZZ=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	@run-clang-tidy -quiet -p build-tidy -j $$(nproc) $$(git ls-files 'host/*.cpp') >build-tidy/clang-tidy.log 2>&1 \
	  || { sed 's/\x1b\[[0-9;]*m//g' build-tidy/clang-tidy.log | grep -A2 -E '(warning|error):'; exit 1; }
