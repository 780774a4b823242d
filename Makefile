BUILD ?= build
EXAMPLE ?= examples/z80.dsc
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps build example test install package fuzz bench clean

all: build

# Installs the Debian packages that the goal needs and the machine lacks
# (scripts/packages lists them); does nothing when all are there. The
# groups are set per goal below and passed on to its prerequisites.
DEPS = build
deps:
	scripts/install-deps $(DEPS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Compiles the bundled example; the disassembler file lands in $(BUILD)/.
example: build
	cd $(BUILD) && ./dscc $(CURDIR)/$(EXAMPLE)

test: DEPS = build test
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Installs the programs, templates, man pages, docs, Vim files and bash
# completion under $(PREFIX) (DESTDIR is honoured as well).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package and a .tar.gz of the installed tree, in $(BUILD)/.
package: DEPS = build test
package: build
	cd $(BUILD) && cpack

# Builds the fuzz targets in build-fuzz/ and runs each for FUZZ_SECONDS
# with FUZZ_WORKERS workers (fuzz/run.sh chooses when empty); fails on any
# finding.
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?=
fuzz: DEPS = build ci
fuzz: deps
	fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_WORKERS)

# Times whole runs of a Release build in build-bench/ with hyperfine
# (bench/run.sh); BENCH_RUNS sets the number of runs per input.
bench: DEPS = build bench
bench: deps
	bench/run.sh

clean:
	rm -rf $(BUILD) build-sanitize build-fuzz build-bench
