# The README's commands: `make play` and `make test`.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
FUZZ_DIR ?= build-fuzz
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps configure build fuzzers test play bench sanitize sanitize-thread sanitize-smoke sanitize-smoke-thread \
	sanitize-smoke-address clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The fuzz targets are compiled (not run) with clang, so that they follow
# the readers they feed; run one as fuzz/CMakeLists.txt shows.
fuzzers: deps
	@if command -v clang++ >/dev/null 2>&1; then \
	  cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DVK2_BUILD_FUZZERS=ON -DVK2_BUILD_TESTS=OFF -DVK2_BUILD_BENCH=OFF >/dev/null && \
	  cmake --build $(FUZZ_DIR) --target fuzzers -j $(JOBS); \
	else \
	  echo "clang++ not found: the fuzz targets are not compiled"; \
	fi

test: build fuzzers
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

play: build
	@cd data && ../$(BUILD_DIR)/bin/vk2chess

bench: build
	@cmake --build $(BUILD_DIR) --target benchmarks -j $(JOBS)

# Leak detection stays on; the suppressions list only what outside
# libraries keep on purpose.
sanitize:
	@LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp $(MAKE) test BUILD_DIR=$(ASAN_DIR) CMAKE_FLAGS=-DVK2_SANITIZE=ON

# The suppressions list only races wholly inside outside libraries.
sanitize-thread:
	@TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_OPTIONS)" $(MAKE) test BUILD_DIR=$(TSAN_DIR) CMAKE_FLAGS=-DVK2_SANITIZE_THREAD=ON

# The short sanitizer set (CTest label sanitize-smoke: the thread hand-overs
# and the parsers) in both sanitizer trees, each building only what the set
# runs. CI runs it after `make test`.
SMOKE_TARGETS = core_tests net_tests render_tests game_tests vk2chess shader_cache chess_data opening_book \
	german_fallback sound_data terrain_data
sanitize-smoke: sanitize-smoke-thread sanitize-smoke-address

sanitize-smoke-thread: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVK2_SANITIZE_THREAD=ON >/dev/null
	@cmake --build $(TSAN_DIR) --target $(SMOKE_TARGETS) -j $(JOBS)
	@cd $(TSAN_DIR) && TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_OPTIONS)" \
	  ctest -L sanitize-smoke --output-on-failure -j $(JOBS)

sanitize-smoke-address: deps
	@cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVK2_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_DIR) --target $(SMOKE_TARGETS) -j $(JOBS)
	@cd $(ASAN_DIR) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest -L sanitize-smoke --output-on-failure -j $(JOBS)

clean:
	@rm -rf $(BUILD_DIR) $(FUZZ_DIR) $(ASAN_DIR) $(TSAN_DIR)
