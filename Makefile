BUILD ?= build
EXAMPLE ?= examples/z80.dsc
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build example test clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# Compiles the bundled example; the disassembler file lands in $(BUILD)/.
example: build
	cd $(BUILD) && ./dscc $(CURDIR)/$(EXAMPLE)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) build-sanitize
