# The native host (CMake). Owned by the host work; `host` must produce build/quillmor.
#   make host        build/quillmor (and the test build build/quillmor-e2e)
#   make test-host   unit tests and end-to-end tests, the unit tests again under ASan+UBSan, the
#                    host's own end-to-end file against an ASan+UBSan build of the GTK host, and
#                    bounded libFuzzer runs (FUZZ_SECONDS each, 30 by default)
#   make bench-host  decode and start-up benchmarks against their baselines (not part of the tests)
#   make install     cmake --install build (PREFIX=/usr/local by default)
.PHONY: host test-host test-host-unit test-host-asan test-host-asan-e2e test-host-fuzz bench-host install

FUZZ_SECONDS ?= 30
PREFIX ?= /usr/local
# Warnings are errors in the tests (and in whatever they build), not in a plain `make host`.
QUILLMOR_WERROR ?= OFF
test-host: QUILLMOR_WERROR = ON

host: page
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILLMOR_WERROR=$(QUILLMOR_WERROR) >/dev/null
	@cmake --build build -j2

test-host: test-host-unit test-host-asan test-host-asan-e2e test-host-fuzz

test-host-unit: host
	@ctest --test-dir build --output-on-failure

test-host-asan:
	@cmake -S . -B build-asan -DQUILLMOR_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=Debug -DQUILLMOR_WERROR=$(QUILLMOR_WERROR) \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" >/dev/null
	@cmake --build build-asan -j2 --target host_unit_tests
	@ctest --test-dir build-asan --output-on-failure

# The GTK layer under the sanitizers: the end-to-end file that drives the bridge, the window, drops,
# downloads, navigation and crash reloads (the page's own files add time, not host code). The web
# process is WebKit's, not instrumented. Leaks are judged when the host exits by itself; those
# inside fontconfig, the accessibility bridge and JavaScriptCore are suppressed by
# host/sanitizers/lsan.supp, never ours. Any report fails the run and is printed.
SANITIZE_FLAGS := -O1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZER_REPORTS := $(CURDIR)/build-asan-e2e/sanitizer-reports
test-host-asan-e2e:
	@cmake -S . -B build-asan-e2e -DCMAKE_BUILD_TYPE=Debug -DQUILLMOR_WERROR=$(QUILLMOR_WERROR) \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" >/dev/null
	@cmake --build build-asan-e2e -j2 --target quillmor-e2e quillmor-bad-config drag_source
	@rm -rf $(SANITIZER_REPORTS) && mkdir -p $(SANITIZER_REPORTS)
	@ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=30:log_path=$(SANITIZER_REPORTS)/asan \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/host/sanitizers/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$(SANITIZER_REPORTS)/ubsan \
	  QUILLMOR_E2E_BIN=build-asan-e2e/quillmor-e2e QUILLMOR_BAD_CONFIG_BIN=build-asan-e2e/host/quillmor-bad-config \
	  QUILLMOR_DRAG_SOURCE=build-asan-e2e/host/drag_source QUILLMOR_BUILD_DIR=build-asan-e2e \
	  node --test tests/host-e2e/host.e2e.test.mjs; status=$$?; \
	  if [ -n "$$(ls -A $(SANITIZER_REPORTS))" ]; then cat $(SANITIZER_REPORTS)/*; status=1; fi; exit $$status

test-host-fuzz:
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUILLMOR_CORE_ONLY=ON -DQUILLMOR_FUZZ=ON \
	  -DQUILLMOR_FUZZ_SECONDS=$(FUZZ_SECONDS) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j2 --target request_key_fuzz bridge_fuzz
	@ctest --test-dir build-fuzz --output-on-failure -R '_fuzz$$'

bench-host: host
	@bash host/bench/run.sh

install: host
	@cmake --install build --prefix "$(PREFIX)"
