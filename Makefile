# Thin front end: install what is missing, configure, build, run.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test demo bench fuzz clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug

# The compiler cache's record of this build (scripts/ci-time reads it).
build: configure
	@rm -f $(BUILD)/ccache-stats.log
	@cmake --build $(BUILD) -j $(JOBS)

# Most tests wait on processes, sockets and the emulated printer rather than
# compute, so more run at once than there are cores (on two cores, four at
# once left the cores two thirds idle through the page tests); the few that
# compute for long ask for more than one slot (ctest PROCESSORS). An
# end-to-end test holds about 1 GiB (print server, agent, relay and
# application in the debug build), so no more run at once than two thirds
# of the memory's GiB.
TEST_JOBS ?= $(shell n=$$(nproc); j=$$(( 2 * n + 2 )); \
  m=$$(awk '/^MemTotal:/ { print int($$2 * 2 / 3 / 1048576) }' /proc/meminfo 2>/dev/null); \
  [ -n "$$m" ] && [ "$$m" -ge 4 ] && [ "$$j" -gt "$$m" ] && j=$$m; echo $$j)
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) --timeout 300 --repeat until-pass:2

# The demo runs in a network namespace of its own where one can be made, so
# that its fixed ports and addresses are its own.
demo: build
	@if bash scripts/netns-run --check; then bash scripts/netns-run bash scripts/demo $(BUILD); \
	else echo "demo: no network namespace can be made here; it runs on this computer's own ports"; \
	bash scripts/demo $(BUILD); fi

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
	@cmake --build build-fuzz -j $(JOBS) --target $(if $(FUZZ_TARGETS),$(foreach t,$(FUZZ_TARGETS),$(t)_fuzz $(t)_replay),fuzz_targets)
	@FUZZ_TIME=$(FUZZ_TIME) FUZZ_JOBS=$(FUZZ_JOBS) bash scripts/fuzz build-fuzz $(FUZZ_TARGETS)

clean:
	rm -rf $(BUILD) build-bench build-fuzz
