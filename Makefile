# The README's commands: `make play` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test play bench sanitize clean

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

sanitize:
	@$(MAKE) test BUILD_DIR=build-asan CMAKE_FLAGS=-DVK2_SANITIZE=ON

clean:
	@rm -rf $(BUILD_DIR) build-asan
