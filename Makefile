# Two set-up commands: `make run` builds what is missing and starts vellum,
# `make test` builds a sanitizer build and runs every test.
BUILD      ?= build
TEST_BUILD ?= build-test
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
ARGS       ?=

.PHONY: run build build-deps test deps bench clean format

run: build
	$(BUILD)/bin/vellum $(ARGS)

build: build-deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUM_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

build-deps:
	@sh deps/ensure.sh deps/build-packages.txt

deps:
	@sh deps/ensure.sh deps/build-packages.txt deps/test-packages.txt

test: deps build
	@test -f $(TEST_BUILD)/CMakeCache.txt || cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVELLUM_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

bench:
	@test -f build-bench/CMakeCache.txt || cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELLUM_TESTS=OFF -DVELLUM_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	for b in build-bench/bin/bench_*; do $$b; done

format:
	find platform files loader ui formats panels ops editors config main disasm tests bench fuzz tools \
	    \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | xargs -r clang-format -i

clean:
	rm -rf $(BUILD) $(TEST_BUILD) build-bench
