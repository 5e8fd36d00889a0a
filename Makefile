# Top-level commands.  Each installs what it needs first (tools/install-deps).
#   make run        build and run the game
#   make test       build and run every test: ctest, then each test binary whole
#                   in one process (tools/run-tests; in a network namespace
#                   with only loopback where one can be made)
#   make test-asan  the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   make test-tsan  the threading tests under ThreadSanitizer
#   make bench      build every benchmark in Release and write build/bench/<name>.json
#   make fuzz       build the fuzz targets with clang and libFuzzer and run each for
#                   FUZZ_SECONDS (FUZZ_PARALLEL at once; FUZZ_TARGETS to pick some,
#                   e.g. FUZZ_TARGETS="fuzz_csv fuzz_zip"); summary in build/fuzz/fuzz-work

JOBS ?= $(shell nproc)
CMAKE_GEN = -G Ninja
BUILD = build

.PHONY: all deps run test test-e2e-lan test-asan test-tsan bench build clean

all: build

deps:
	@tools/install-deps

$(BUILD)/debug/build.ninja: | deps
	cmake -S . -B $(BUILD)/debug $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug

build: deps $(BUILD)/debug/build.ninja
	cmake --build $(BUILD)/debug -j $(JOBS)

# The end-to-end tests (the whole match, and the LAN games of two copies of
# the game in a namespace of their own) run one at a time with nothing beside
# them (RUN_SERIAL); `make test-e2e-lan` runs the LAN tests alone.
test: build
	tools/run-tests $(BUILD)/debug $(JOBS) --timeout 600

test-e2e-lan: build
	RUN_TESTS_WHOLE=0 tools/run-tests $(BUILD)/debug 1 -R '^CorvaneLan'

# Under the sanitizers two copies of the game drawn by a software rasteriser
# cannot keep the pace of a LAN match, so the LAN end-to-end tests are left to
# `make test-e2e-lan`.
# LeakSanitizer leaves out what Mesa's drivers keep for the process's life
# (tests/sanitizer/lsan.supp); nothing of the project's is suppressed.
# intercept_tls_get_addr=0: g++ 12's libasan misreads the dynamic-TLS block
# of glibc 2.25 and later when the block lands at page offset 16 (it takes
# it for the older layout), and LeakSanitizer's tracer then scans a range
# that starts near address 0 and faults ("Tracer caught signal 11",
# "LeakSanitizer has encountered a fatal error").  Where the block lands
# follows the heap, so it strikes some binaries and argument lists and not
# others.  Without the interception the tracer scans no dynamic-TLS ranges;
# the project keeps no heap pointer only there, and leaks are still found.
# The same setting is the test programs' default (tests/test_main.cpp).
ASAN_RUN_OPTIONS = detect_leaks=1:intercept_tls_get_addr=0
test-asan: deps
	cmake -S . -B $(BUILD)/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRUNNER_SANITIZE=address,undefined
	cmake --build $(BUILD)/asan -j $(JOBS)
	ASAN_OPTIONS=$(ASAN_RUN_OPTIONS) UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizer/lsan.supp:print_suppressions=0 \
	  tools/run-tests $(BUILD)/asan $(JOBS) --timeout 1200 -E '^CorvaneLan'

test-tsan: deps
	cmake -S . -B $(BUILD)/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DRUNNER_SANITIZE=thread
	cmake --build $(BUILD)/tsan -j $(JOBS)
	cd $(BUILD)/tsan && ctest --output-on-failure -j $(JOBS) -R "Thread|Mutex|Concurrent" --timeout 600

bench: deps
	cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DRUNNER_BENCH=ON -DRUNNER_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)
	@mkdir -p $(BUILD)/bench
	@for b in $$(cat $(BUILD)/release/bench_targets.txt | tr ';' ' '); do \
	  echo "== $$b"; \
	  $(BUILD)/release/tests/$$b --benchmark_out=$(BUILD)/bench/$$b.json --benchmark_out_format=json || exit 1; \
	done

FUZZ_SECONDS ?= 600
FUZZ_PARALLEL ?= 2
FUZZ_TARGETS ?=

.PHONY: fuzz
fuzz: deps
	@tools/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
	  -DRUNNER_FUZZ=ON -DRUNNER_TESTS=OFF
	cmake --build $(BUILD)/fuzz -j $(JOBS)
	tools/run-fuzz $(BUILD)/fuzz $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_TARGETS)

run: deps
	cmake -S . -B $(BUILD)/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DRUNNER_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)
	$(BUILD)/release/bin/Corvane $(ARGS)

clean:
	rm -rf $(BUILD)
