# make run    builds the program and runs it on the bundled example board
# make test   installs what is missing, builds, and runs every test
# make bench  builds the release program and measures it
# make format applies .clang-format

# The day the example's logs begin on.
EXAMPLE_DATE := 2024-03-14 12:00:00
FUZZ_SECONDS ?= 30

RUN_PACKAGES  := cmake ninja-build g++ faketime tzdata
TEST_PACKAGES := $(RUN_PACKAGES) libgtest-dev clang libclang-rt-14-dev util-linux coreutils
BENCH_PACKAGES := $(RUN_PACKAGES) libbenchmark-dev hyperfine time gawk

.PHONY: run test bench format deps-run deps-test deps-bench

run: deps-run
	cmake --preset release
	cmake --build --preset release --target country-count
	@tmp=$$(mktemp -d) && trap 'rm -rf "$$tmp"' EXIT && \
	  cp -R examples/bbs/. "$$tmp" && \
	  (cd "$$tmp" && faketime '$(EXAMPLE_DATE)' "$(CURDIR)/build/release/tally/country-count") && \
	  cat "$$tmp/vornak.rpt"

test: deps-test
	cmake --preset release
	cmake --build --preset release
	ctest --preset release
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset fuzz
	cmake --build --preset fuzz
	tools/run-fuzzers build/fuzz $(FUZZ_SECONDS)

bench: deps-bench
	cmake --preset release
	cmake --build --preset release --target country-count
	cmake --preset bench
	cmake --build --preset bench
	bench/run build/release/tally/country-count build/bench/bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

deps-run:
	@tools/install-packages $(RUN_PACKAGES)
deps-test:
	@tools/install-packages $(TEST_PACKAGES)
deps-bench:
	@tools/install-packages $(BENCH_PACKAGES)
