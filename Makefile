# The README's commands: `make play` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test play bench sanitize sanitize-thread clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

play: build
	@cd data && ../$(BUILD_DIR)/bin/vk2chess

bench: build
	@cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)

# Leak detection stays on; the suppressions list only what outside
# libraries keep on purpose.
sanitize:
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp $(MAKE) test BUILD_DIR=build-asan CMAKE_FLAGS=-DVK2_SANITIZE=ON

# The suppressions list only races wholly inside outside libraries.
sanitize-thread:
	@TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_OPTIONS)" $(MAKE) test BUILD_DIR=build-tsan CMAKE_FLAGS=-DVK2_SANITIZE_THREAD=ON

clean:
	@rm -rf $(BUILD_DIR) build-asan build-tsan
