BUILD ?= build
EXAMPLE ?= examples/z80.dsc
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

.PHONY: all deps build example test install package fuzz bench windows test-windows clean

all: build

# Installs the Debian packages that the goal needs and the machine lacks
# (scripts/packages lists them); does nothing when all are there. The
# groups are set per goal below and passed on to its prerequisites.
DEPS = build
deps:
	scripts/install-deps $(DEPS)

build: deps
	cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=Release
	cmake --build "$(BUILD)" -j $(JOBS)

# Compiles the bundled example; the disassembler file lands in $(BUILD)/.
# EXAMPLE may be relative to this directory or absolute. Every path is
# quoted: the checkout may lie in a directory with blanks in its name.
example: build
	case "$(EXAMPLE)" in /*) e="$(EXAMPLE)" ;; *) e="$(CURDIR)/$(EXAMPLE)" ;; esac; \
	cd "$(BUILD)" && ./dscc "$$e"

test: DEPS = build test
test: build
	ctest --test-dir "$(BUILD)" --output-on-failure -j $(JOBS)

# Installs the programs, templates, man pages, docs, Vim files and bash
# completion under $(PREFIX) (DESTDIR is honoured as well).
install: build
	cmake --install "$(BUILD)" --prefix "$(PREFIX)"

# A Debian package and a .tar.gz of the installed tree, in $(BUILD)/.
package: DEPS = build test
package: build
	cd "$(BUILD)" && cpack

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

# Cross-builds dscc.exe and disdump.exe for 64-bit Windows in
# $(WINDOWS_BUILD)/, with the templates beside them, and packs them with
# the guide, the message reference and the examples into
# dscc-<version>-windows-x64.zip there.
WINDOWS_BUILD ?= build-windows
# The toolchain is chosen when the build directory is made; CMake keeps it.
windows: DEPS = build windows
windows: deps
	[ -f "$(WINDOWS_BUILD)/CMakeCache.txt" ] || toolchain=-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake; \
	case "$(BUILD)" in /*) linux="$(BUILD)" ;; *) linux="$(CURDIR)/$(BUILD)" ;; esac; \
	cmake -S . -B "$(WINDOWS_BUILD)" $$toolchain -DCMAKE_BUILD_TYPE=Release -DDSCC_LINUX_BUILD="$$linux"
	cmake --build "$(WINDOWS_BUILD)" -j $(JOBS) --target windows_zip

# Runs the test suite, cross-built, under Wine, and compares the Windows
# programs with the Linux ones, which it builds first (only those). Now and
# then Wine fails to start a program at all (no output, an exit within
# milliseconds): such a test is run again, up to three times in all; a test
# that really fails fails every time.
test-windows: DEPS = build test windows
test-windows: windows
	cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=Release
	cmake --build "$(BUILD)" -j $(JOBS) --target dscc disdump dscc-lsp templates bench_generate
	cmake --build "$(WINDOWS_BUILD)" -j $(JOBS)
	ctest --test-dir "$(WINDOWS_BUILD)" --output-on-failure -j $(JOBS) --repeat until-pass:3

clean:
	rm -rf "$(BUILD)" build-sanitize build-fuzz build-bench "$(WINDOWS_BUILD)"
