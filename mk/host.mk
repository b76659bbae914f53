# The native host (CMake). Owned by the host work; `host` must produce build/quillmor.
#   make host        build/quillmor (and the test build build/quillmor-e2e)
#   make test-host   unit tests and end-to-end tests, the unit tests again under ASan+UBSan,
#                    and a bounded libFuzzer run (FUZZ_SECONDS, 30 by default)
#   make bench-host  decode and start-up benchmarks against their baselines (not part of the tests)
#   make install     cmake --install build (PREFIX=/usr/local by default)
.PHONY: host test-host test-host-unit test-host-asan test-host-fuzz bench-host install

FUZZ_SECONDS ?= 30
PREFIX ?= /usr/local
# Warnings are errors in the tests (and in whatever they build), not in a plain `make host`.
QUILLMOR_WERROR ?= OFF
test-host: QUILLMOR_WERROR = ON

host: page
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQUILLMOR_WERROR=$(QUILLMOR_WERROR) >/dev/null
	@cmake --build build -j2

test-host: test-host-unit test-host-asan test-host-fuzz

test-host-unit: host
	@ctest --test-dir build --output-on-failure

test-host-asan:
	@cmake -S . -B build-asan -DQUILLMOR_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=Debug -DQUILLMOR_WERROR=$(QUILLMOR_WERROR) \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" >/dev/null
	@cmake --build build-asan -j2 --target host_unit_tests
	@ctest --test-dir build-asan --output-on-failure

test-host-fuzz:
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUILLMOR_CORE_ONLY=ON -DQUILLMOR_FUZZ=ON \
	  -DQUILLMOR_FUZZ_SECONDS=$(FUZZ_SECONDS) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j2 --target request_key_fuzz
	@ctest --test-dir build-fuzz --output-on-failure -R request_key_fuzz

bench-host: host
	@bash host/bench/run.sh

install: host
	@cmake --install build --prefix "$(PREFIX)"
