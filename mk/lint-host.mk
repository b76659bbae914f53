# clang-format over the host's C++ and the page's C (.clang-format); lists the files that differ.
.PHONY: lint-host
lint-host:
	@clang-format --dry-run --Werror $$(git ls-files 'host/*.cpp' 'host/*.hpp' 'tests/host-e2e/*.cpp' 'page/*.c')
