# QUILLMOR: one entry point for building, running and testing.
# `make run` and `make test` install what is missing first (apt packages, npm packages from the lock file).

SHELL := /bin/bash
.DEFAULT_GOAL := run

.PHONY: deps page host run lint test test-unit test-page test-page-chromium test-page-host test-host clean

deps:
	@bash tools/install-deps.sh

page: deps
	@node tools/build-page.mjs

include $(wildcard mk/*.mk)

# Each mk/lint-<part>.mk provides a target lint-<part>; `make lint` runs them all.
LINT_TARGETS := $(patsubst mk/%.mk,%,$(wildcard mk/lint-*.mk))
lint: $(LINT_TARGETS)

run: page host
	@if [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "quillmor: no display found; start it from a desktop session, or headless with: xvfb-run -a make run" >&2; exit 1; fi
	@./build/quillmor

# The unit tests beside the page's modules and the build tools (node --test, no browser); they
# read the kernels the page build makes.
UNIT_TESTS = $$(find page tools -name '*.test.mjs' -not -path '*/node_modules/*' | sort)

test-unit: page
	@node --test $(UNIT_TESTS)

# The page's unit tests and its end-to-end files in Chromium, then the end-to-end files again in
# the real host (WebKitGTK through WebKitWebDriver), which needs the host's test build. The host's
# files run two at a time: each page there is its own host and desktop, and a page mostly waits
# on the driver and on the page's own clock.
test-page: test-page-chromium test-page-host

test-page-chromium: page
	@node --test $(UNIT_TESTS) $$(find tests/e2e -name '*.test.mjs' | sort)

test-page-host: page host
	@ENGINE=host node --test --test-concurrency=2 $$(find tests/e2e -name '*.test.mjs' | sort)

test: lint test-host test-page test-deb

clean:
	rm -rf build build-* dist
