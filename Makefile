# Thin front end: install what is missing, configure, build, run.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo bench fuzz clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300 --repeat until-pass:2

demo: build
	@bash scripts/demo $(BUILD)

bench:
	@bash scripts/install-deps bench
	@test -f build-bench/build.ninja || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEL_SANITIZE=OFF -DZEL_TESTS=OFF -DZEL_BENCH=ON
	@cmake --build build-bench -j $(JOBS)
	@bash scripts/bench build-bench

# Builds the fuzz targets with clang in build-fuzz and runs each for
# FUZZ_TIME seconds (FUZZ_TARGETS: a subset; FUZZ_JOBS: targets at once).
FUZZ_TIME ?= 60
FUZZ_JOBS ?= 1
FUZZ_TARGETS ?=
fuzz:
	@bash scripts/install-deps fuzz
	@test -f build-fuzz/build.ninja || CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZEL_FUZZ=ON -DZEL_TESTS=OFF
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@FUZZ_TIME=$(FUZZ_TIME) FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz build-fuzz $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) build-bench build-fuzz
