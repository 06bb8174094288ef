# The front door: `make run` and `make test` are all a new user needs.
JOBS ?= $(shell nproc)
# Tests run two to a core: many of them spend much of their time waiting on
# other processes (X servers, children killed and recovered, timers).
TEST_JOBS ?= $(shell echo $$((2 * $(JOBS))))

.PHONY: setup build run test bench fuzz clean

setup:
	@scripts/setup

build: setup
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

run: build
	build/release/ui/vorna-explorer

test: setup
	@cmake --preset test >/dev/null
	@cmake --build --preset test -j $(JOBS)
	@JOBS=$(JOBS) scripts/gcc-asan-smoke build
	@JOBS=$(JOBS) ctest --preset test -j $(TEST_JOBS)

# Every fuzz target for FUZZ_SECONDS each (default ten minutes).
FUZZ_SECONDS ?= 600
fuzz: setup
	@JOBS=$(JOBS) scripts/fuzz-smoke --seconds $(FUZZ_SECONDS)

# Every part pinned to the same cores (BENCH_CORES, taskset): a benchmark's
# peers are its children or run beside it in the same script, so both sides
# of each row share those cores, whatever else the machine runs.
BENCH_CORES ?= 0,1,2
bench: build
	@scripts/setup scripts/bench-packages.txt
	@# Each part with the load before and after it and its length: the
	@# machine may be shared, and the ratios are read beside the load.
	@set -e; export CORES=$(BENCH_CORES); for part in build/release/bench/vorna_bench \
	    "bench/side_by_side build/release/bench/vorna-jobs" "bench/first_window build/release" \
	    "bench/listing_memory build/release"; do \
	    echo "== $$part on cores $(BENCH_CORES): load $$(cut -d' ' -f1-3 /proc/loadavg)"; start=$$(date +%s); \
	    taskset -c $(BENCH_CORES) $$part; \
	    echo "== $$part: $$(($$(date +%s) - start)) s, load $$(cut -d' ' -f1-3 /proc/loadavg)"; done

clean:
	rm -rf build
