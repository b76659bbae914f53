# ESLint over the page, its build tools, tests and benchmarks (eslint.config.js).
.PHONY: lint-page
lint-page: deps
	@npx --no-install eslint --max-warnings 0 .
