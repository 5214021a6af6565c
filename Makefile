# Two commands do everything on a fresh Debian 12 machine: `make run` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench clean fuzz package

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/senvix_ppg --simulate

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bin/senvix_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

clean:
	rm -rf $(BUILD_DIR)

# The Debian package and .tar.gz of the program (and of the dev research server) in
# $(BUILD_DIR)/packages.
package: build
	@cmake --build $(BUILD_DIR) --target package

# libFuzzer targets (clang), each run for FUZZ_SECONDS; crashes fail the run.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@cmake -S tests/fuzz -B $(FUZZ_DIR) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)
	@bash scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# Mutation check: each change listed in scripts/mutants.txt, applied alone to a copy of the
# tree (build-mutants), must make a test fail. MUTANTS_TESTS=REGEX runs only the matching
# tests (default: the whole suite); MUTANTS_ONLY=REGEX picks changes by their description.
.PHONY: mutants
mutants:
	@JOBS=$(JOBS) bash scripts/mutants.sh
