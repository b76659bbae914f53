# The native host (CMake). Owned by the host work; `host` must produce build/quillmor.
.PHONY: host test-host
host: page
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build -j2
test-host: host
	@ctest --test-dir build --output-on-failure
