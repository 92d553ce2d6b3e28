# Front door: `make run` builds and starts the program, `make test` builds
# and runs every test (optimised and sanitizer builds), `make bench` runs the
# benchmarks.

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs: briefly in `make test`, longer in `make fuzz`.
FUZZ_SECONDS ?= 20
PREFIX     ?= /usr/local
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
TBEAM_WERROR ?= OFF
CMAKE_FLAGS = -DTBEAM_WERROR=$(TBEAM_WERROR)

.PHONY: all deps build run test test-release test-asan test-fuzz fuzz bench install package clean

all: build

deps:
	@sh scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTBEAM_SANITIZE=ON -DTBEAM_BUILD_BENCH=OFF $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/tbeam

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

$(FUZZ_BUILD)/CMakeCache.txt:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTBEAM_FUZZ=ON \
	      -DTBEAM_BUILD_TESTS=OFF -DTBEAM_BUILD_BENCH=OFF $(CMAKE_FLAGS)

test-fuzz: deps $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_keys fuzz_page fuzz_csv
	sh fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz:
	$(MAKE) test-fuzz FUZZ_SECONDS=300

test: test-release test-asan test-fuzz

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	cd $(BUILD) && cpack -G DEB
	cp $(BUILD)/tbeam_*.deb .

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	./$(BUILD)/bench/bench_stress_check
	./$(BUILD)/bench/bench_report
	./$(BUILD)/bench/bench_table_open
	./$(BUILD)/bench/terminal_bench ./$(BUILD)/tbeam ./$(BUILD)/bench/bare_screen tests/cups/print-server
	./$(BUILD)/bench/batch_bench ./$(BUILD)/tbeam ./$(BUILD)/bench/batch_floor ./$(BUILD)/bench/make_cases
	./$(BUILD)/bench/table_bench ./$(BUILD)/tbeam $(BUILD)/table-bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
