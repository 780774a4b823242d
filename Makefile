BUILD ?= build
EXAMPLE ?= examples/z80.dsc
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build example test fuzz bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Compiles the bundled example; the disassembler file lands in $(BUILD)/.
example: build
	cd $(BUILD) && ./dscc $(CURDIR)/$(EXAMPLE)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Builds the fuzz targets in build-fuzz/ and runs each for FUZZ_SECONDS;
# fails on any finding (fuzz/run.sh).
FUZZ_SECONDS ?= 60
fuzz:
	fuzz/run.sh $(FUZZ_SECONDS)

# Times whole runs of a Release build in build-bench/ with hyperfine
# (bench/run.sh); BENCH_RUNS sets the number of runs per input.
bench:
	bench/run.sh

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-bench
